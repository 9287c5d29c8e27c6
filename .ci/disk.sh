# shellcheck shell=bash
# Sourced by the stages that take much disk, after they define say(). skip_unless_disk MB STAGE
# WHAT ends the calling stage with status 0, saying so plainly, when / or the working tree has
# less than MB megabytes free; STAGE names the stage, WHAT what is then left untested.
skip_unless_disk() {
    local need_mb=$1 stage=$2 what=$3 dir free_mb
    for dir in / "$PWD"; do
        free_mb=$(df -Pm "$dir" | awk 'NR == 2 { print $4 }')
        if [ "$free_mb" -lt "$need_mb" ]; then
            say "SKIPPED: $stage needs ${need_mb} MB of free disk, and $dir has only ${free_mb} MB."
            say "SKIPPED: $what NOT built or tested for lack of disk space."
            exit 0
        fi
    done
}
