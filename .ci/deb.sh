#!/usr/bin/env bash
# The Debian package: built three times by README.md's own command (the package preset: Debian's
# build flags, every hardening feature on), from three copies of the source in different
# directories, at different times, in different time zones and languages, under the umasks 022,
# 002 and 077, with no SOURCE_DATE_EPOCH set: the build takes its time stamps from the changelog
# itself and its modes from the packaging. The three packages must be the same bytes.
# Then lintian at the pedantic level (any tag that is not overridden with its reason fails), the
# package installed by dpkg into a scratch root of its own, and the installed program run once.
# Nothing is installed into, or removed from, this machine's own package database: a pelvor the
# user installed stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

say() { echo "deb.sh: $*"; }
fail() {
    echo "deb.sh: $*" >&2
    exit 1
}

# lintian checks the package; dpkg-dev gives dpkg-buildflags, dpkg-parsechangelog,
# dpkg-shlibdeps (the package's Depends) and dpkg-gencontrol, which the package's build uses.
need=()
command -v lintian >/dev/null || need+=(lintian)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v groff >/dev/null || need+=(groff-base)
if [ ${#need[@]} -gt 0 ]; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || fail "installing ${need[*]} needs root or sudo"
        as_root=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q "${need[@]}"
fi

# Every time stamp in the package must be the newest changelog entry's, as dpkg-parsechangelog
# reads it; the builds are not told it.
unset SOURCE_DATE_EPOCH
changelogTime=$(dpkg-parsechangelog -l cmake/changelog.Debian -STimestamp)
say "the changelog's time: $changelogTime ($(date -u -d "@$changelogTime" '+%F %T UTC'))"

out=${PELVOR_DEB_DIR:-build-deb}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pelvor-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One build: the source copied to DIR/NAME, configured, built and packaged there. Build trees,
# the version control's directory and earlier packages are left out of the copy.
buildOnce() { # dir name time-zone language umask
    local dir=$1 tree=$1/$2
    mkdir -p "$tree"
    tar -C "$source" --exclude='./build*' --exclude=./.git --exclude='./*.deb' -cf - . |
        tar -C "$tree" -xf -
    (
        cd "$tree"
        umask "$5"
        export TZ=$3 LC_ALL=$4
        { cmake --preset package && cmake --build --preset package && cpack --preset package; } \
            >"$dir/build.log"
    ) || {
        cat "$dir/build.log" >&2
        fail "the package build in $tree failed"
    }
    local debs=("$tree"/build-deb/pelvor_*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        fail "expected one package, found: ${debs[*]}"
    fi
    cp "${debs[0]}" "$dir/"
}
# Each build starts at another second of the clock, whatever the one before took.
nextSecond() {
    local stamp
    stamp=$(date +%s)
    while [ "$(date +%s)" = "$stamp" ]; do sleep 0.2; done
}
buildOnce "$work/first" source UTC C.UTF-8 022
nextSecond
buildOnce "$work/second" another-place Pacific/Kiritimati C 002
nextSecond
buildOnce "$work/third" a-third-place America/St_Johns C.UTF-8 077

first=("$work"/first/pelvor_*.deb)
say "built under umask 022 (first), 002 (second) and 077 (third):"
sha256sum "${first[0]}" "$work"/second/pelvor_*.deb "$work"/third/pelvor_*.deb | sed "s|$work/||"
# Each later build against the first; one that differs is shown member by member, and kept.
for build in second third; do
    other=("$work/$build"/pelvor_*.deb)
    [ "$(basename "${first[0]}")" = "$(basename "${other[0]}")" ] || fail "the builds name their packages differently"
    cmp -s "${first[0]}" "${other[0]}" && continue
    echo "deb.sh: the first and the $build build differ (both kept in $out):" >&2
    listing() { # deb: its members and the members of its two archives, in full
        TZ=UTC0 ar tv "$1"
        dpkg-deb --ctrl-tarfile "$1" | TZ=UTC0 tar -tv --full-time --numeric-owner
        dpkg-deb --fsys-tarfile "$1" | TZ=UTC0 tar -tv --full-time --numeric-owner
    }
    diff <(listing "${first[0]}") <(listing "${other[0]}") >&2 || true
    for deb in "${first[0]}" "${other[0]}"; do
        mkdir -p "$deb.x"
        dpkg-deb -R "$deb" "$deb.x"
    done
    diff -r "${first[0]}.x" "${other[0]}.x" >&2 || true
    cp "${first[0]}" "$out/first.deb"
    cp "${other[0]}" "$out/$build.deb"
    fail "the package is not reproducible"
done
say "the three builds give the same package byte for byte"
deb=$out/$(basename "${first[0]}")
cp "${first[0]}" "$deb"
say "built $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# What a build could leave in the package of the machine that made it: its directories, anywhere;
# its host name and the day of the build, in what the build made (the documents and the manual
# page are copied as they are, and may well bear the day they were written).
# Looked for in the files the archive holds, compressed ones uncompressed, and in its members'
# headers below.
files=$work/files
mkdir -p "$files"
dpkg-deb -x "$deb" "$files"
dpkg-deb -e "$deb" "$files/DEBIAN"
paths=("$work" "$source" "$out")
made=("$(date -u +%F)" "$(date -u '+%d %b %Y')" "$(date -u '+%b %e %Y')")
# A host name of a few letters ("vm") is found in any binary; only a longer one says anything.
host=$(hostname)
[ ${#host} -lt 5 ] || made+=("$host")
while IFS= read -r -d '' file; do
    leaks=("${paths[@]}")
    case ${file##*/} in
    *.md | pelvor.1.gz) ;;
    *) leaks+=("${made[@]}") ;;
    esac
    for leak in "${leaks[@]}"; do
        if case $file in *.gz) zcat "$file" ;; *) cat "$file" ;; esac | grep -aqF -- "$leak"; then
            fail "${file#"$files"/} holds \"$leak\" of the build"
        fi
    done
done < <(find "$files" -type f -print0)
# The members of both tar archives: owned by root and dated by the changelog, every directory
# 0755; the members of the outer ar archive 0644, owned by root and dated by the changelog.
stamp=$(TZ=UTC0 date -d "@$changelogTime" '+%F %T')
listing=$( (dpkg-deb --fsys-tarfile "$deb" && dpkg-deb --ctrl-tarfile "$deb") |
    TZ=UTC0 tar -tv --full-time --numeric-owner)
members=$(awk '{ print $2, $4, $5 }' <<<"$listing" | sort -u)
[ "$members" = "0/0 $stamp" ] || fail "the archives' members are not all 0/0 and $stamp: $members"
directories=$(awk '/^d/ { print $1 }' <<<"$listing" | sort -u)
[ "$directories" = drwxr-xr-x ] || fail "the package's directories are not all 0755: $directories"
arMembers=$(TZ=UTC0 ar tv "$deb" | awk '{ print $1, $2, $4, $5, $6, $7 }' | sort -u)
[ "$arMembers" = "rw-r--r-- 0/0 $(TZ=UTC0 date -d "@$changelogTime" '+%b %e %H:%M %Y')" ] ||
    fail "the package's ar members are not all 0644, 0/0 and dated by the changelog: $arMembers"
say "no build directory, host name or build date in the package; its members owned by root, dated $stamp"

# lintian at the pedantic level, informational and experimental tags shown: any tag that is not
# overridden fails. Then the overridden ones, each with its reason (cmake/lintian-overrides),
# listed apart: shown overrides count as failures to lintian's exit status.
say "lintian $(lintian --version)"
if ! lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic "$deb"; then
    fail "lintian finds tags in the package"
fi
say "lintian: no tag but the overridden ones:"
lintian --pedantic --display-info --show-overrides "$deb" || true

# The package installed by dpkg into a scratch root with a database of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --force-bad-path)
say "installed into the scratch root $root: its database has no libc6, so dpkg names the dependency and installs anyway"
"${dpkg_root[@]}" -i "$deb" >/dev/null
for path in /usr/bin/pelvor /usr/share/man/man1/pelvor.1.gz /usr/share/doc/pelvor/README.md \
    /usr/share/doc/pelvor/copyright /usr/share/doc/pelvor/changelog.Debian.gz; do
    "${dpkg_root[@]}" -L pelvor | grep -qx "$path" || fail "the package lacks $path"
done
# The installed README's links, and those of the documents it links, resolve where they are.
cmake -DCHECK=links -DROOT="$root/usr/share/doc/pelvor" -P tests/doc_checks.cmake ||
    fail "the installed documents' links do not all resolve"
say "the installed documents' links resolve: $(cd "$root/usr/share/doc/pelvor" && find . -name '*.md' | sort | tr '\n' ' ')"
program=$root/usr/bin/pelvor
warnings=$(zcat "$root/usr/share/man/man1/pelvor.1.gz" | groff -ww -z -man 2>&1)
[ -z "$warnings" ] || fail "the installed man page has warnings: $warnings"

# Stripped, position-independent, bound at start-up, and linked with nothing but the shared C
# library and its loader.
kind=$(file -b "$program")
say "/usr/bin/pelvor: $kind"
libraries=$(ldd "$program")
say "ldd /usr/bin/pelvor:"
echo "$libraries"
case $kind in
*"pie executable"*"dynamically linked"*", stripped"*) ;;
*) fail "the installed program is not a stripped, dynamically linked position-independent executable" ;;
esac
others=$(awk '{ print $1 }' <<<"$libraries" | grep -vE '^(linux-vdso\.so\.1|libc\.so\.6|/lib64/ld-linux-x86-64\.so\.2|/lib/ld-linux[-a-z0-9_.]*\.so\.[0-9])$' || true)
[ -z "$others" ] || fail "the installed program needs more than the C library: $others"
grep -q 'libc\.so\.6' <<<"$libraries" || fail "the installed program does not link the shared C library"
version=$("$program" --version)
say "/usr/bin/pelvor --version: $version"
[ "$version" = "pelvor $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] ||
    fail "the installed program's version is not the package's"

# The installed program, once, where it may write its report file.
run=$work/run
mkdir -p "$run"
status=0
(cd "$run" && "$program" </dev/null >stdout 2>stderr) || status=$?
size=$(stat -c %s "$run/pelvor.doc" 2>/dev/null || echo missing)
say "/usr/bin/pelvor ended with status $status and left a report file of $size bytes"
if [ "$status" -ne 0 ] || [ "$size" != 1653 ]; then
    cat "$run/stderr" >&2
    fail "expected status 0 and 1653 bytes"
fi
cmp "$run/pelvor.doc" tests/e2e/golden/fixed_run.doc
cmp "$run/stdout" tests/e2e/golden/fixed_run.stdout
say "the installed package runs"
