#!/usr/bin/env bash
# The habits the tools hold, over every source of the tree:
#   - clang-format 14 with the committed .clang-format: every C and C++ file as it formats it;
#   - shellcheck: every shell script (every *.sh, and every file whose #! line names a shell);
#   - clang-tidy with the committed .clang-tidy, warnings fatal: every C++ file the Linux build
#     compiles, the tests, the fuzz targets and the benchmark included (from the compile database
#     of the lint preset, configured only, with clang, into build-lint/).
# Each check runs whatever the one before found; every finding is shown, and the stage ends with
# status 1 when any check found something. Runs alone from anywhere: bash .ci/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

say() { echo "lint.sh: $*"; }
failed=()
fail() { # check message
    echo "lint.sh: FAILED: $1: $2" >&2
    failed+=("$1")
}

# The tools, and what the compile database's configure needs.
need=()
command -v clang-format-14 >/dev/null || command -v clang-format >/dev/null || need+=(clang-format)
command -v shellcheck >/dev/null || need+=(shellcheck)
command -v clang-tidy-14 >/dev/null || command -v clang-tidy >/dev/null || need+=(clang-tidy)
command -v cmake >/dev/null || need+=(cmake)
command -v clang++ >/dev/null || need+=(clang)
[ -e /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || [ -e /usr/lib/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev)
[ -e /usr/lib/x86_64-linux-gnu/cmake/benchmark/benchmarkConfig.cmake ] || [ -e /usr/lib/cmake/benchmark/benchmarkConfig.cmake ] || need+=(libbenchmark-dev)
[ -x /usr/bin/python3 ] || need+=(python3)
command -v git >/dev/null || need+=(git)
if [ ${#need[@]} -gt 0 ]; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { say "installing ${need[*]} needs root or sudo" >&2; exit 1; }
        as_root=(sudo)
    fi
    say "installing ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q "${need[@]}"
fi
clangFormat=$(command -v clang-format-14 || command -v clang-format)
clangTidy=$(command -v clang-tidy-14 || command -v clang-tidy)
jobs=$(nproc)
build=$root/build-lint
mkdir -p "$build"

# The files of the tree: those git knows, as a clean clone has them.
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    say "$root is no git checkout: the files checked are those git knows" >&2
    exit 1
fi
mapfile -t files < <(git -C "$root" ls-files)
sources=()
scripts=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    case $file in
    *.c | *.h | *.cpp | *.hpp) sources+=("$file") ;;
    *.sh) scripts+=("$file") ;;
    *) if head -n 1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then scripts+=("$file"); fi ;;
    esac
done

elapsed() { # since, in seconds with one decimal
    echo "$(($(date +%s%N) - $1))" | awk '{ printf "%.1f s", $1 / 1e9 }'
}

# clang-format: the formatting the committed .clang-format gives, by the version it is written for.
start=$(date +%s%N)
version=$("$clangFormat" --version)
if [[ $version != *"version 14."* ]]; then
    fail clang-format "$clangFormat is not clang-format 14 ($version); .clang-format is written for 14"
elif ! "$clangFormat" --dry-run -Werror "${sources[@]}" 2>"$build/clang-format.log"; then
    grep -E ': error: ' "$build/clang-format.log" | cut -d: -f1 | sort -u | sed 's/^/    /' >&2
    fail clang-format "the files above are not formatted as .clang-format says: $clangFormat -i FILE"
fi
say "clang-format: ${#sources[@]} files, $(elapsed "$start")"

# Every shell script, through shellcheck at every severity.
start=$(date +%s%N)
if ! shellcheck "${scripts[@]}" >&2; then
    fail shellcheck "shellcheck finds the above in the scripts"
fi
say "shellcheck: ${#scripts[@]} scripts (${scripts[*]}), $(elapsed "$start")"

# clang-tidy: over the compile database's own sources. The malformed constant formats are compiled
# only to see them refused (tests/formatter/format_checks.cmake), and the Windows platform's files
# and the benchmark's C programs are no part of the Linux build's database.
start=$(date +%s%N)
if ! cmake --preset lint >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    fail clang-tidy "the lint preset does not configure"
else
    database=$build/compile_commands.json
    mapfile -t tidy < <(for file in "${sources[@]}"; do
        case $file in
        *.cpp) grep -qF "\"file\": \"$root/$file\"" "$database" && echo "$file" ;;
        esac
    done | grep -v '^tests/formatter/malformed_formats/')
    log=$build/clang-tidy.log
    if ! printf '%s\n' "${tidy[@]}" |
        xargs -P "$jobs" -n 1 "$clangTidy" -p "$build" --quiet --warnings-as-errors='*' >"$log" 2>&1; then
        # Each finding once, by its file in the tree (a header's is found in every file that
        # includes it, through the build tree's include roots).
        grep -E ': (warning|error): ' "$log" | sed -e "s|$root/||" -e 's|^build-lint/include_roots/[a-z]*/||' |
            sort -u >&2 || cat "$log" >&2
        fail clang-tidy "clang-tidy finds the above (.clang-tidy; its whole output: $log)"
    fi
    say "clang-tidy: ${#tidy[@]} files, $(elapsed "$start")"
fi

if [ ${#failed[@]} -gt 0 ]; then
    say "FAILED: ${failed[*]}" >&2
    exit 1
fi
say "every source formatted, every script and every C++ file of the build clean"
