#!/usr/bin/env bash
# The program under memcheck: no memory error, and no allocation at all in a whole run.
#
# The release binary is fully static, and memcheck cannot see the allocator of a static binary: it
# would report "0 allocs" whatever the program did. So the check runs on a build of its own that
# links the C library dynamically, where memcheck replaces malloc and counts every call. The C++
# run-time is linked statically into it (PELVOR_STATIC_CXX_RUNTIME, as in the package): a shared libstdc++
# allocates its emergency exception pool (72,704 bytes here) in its own initialiser, before main,
# whether or not the program uses it; linked statically, only the parts the program references come
# in, and the program, built without exceptions, references none of the pool. What is counted is
# then the program and the C library it calls.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-valgrind

command -v valgrind >/dev/null || {
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q valgrind
}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELVOR_WARNINGS_AS_ERRORS=ON \
    -DPELVOR_BUILD_TESTS=OFF -DPELVOR_STATIC=OFF -DPELVOR_STATIC_CXX_RUNTIME=ON >/dev/null
cmake --build "$build" --target pelvor -j 8 >/dev/null
bin=$build/pelvor

# Memcheck counts allocations only through a shared C library: make sure it is one.
if ! readelf -d "$bin" | grep -q 'NEEDED.*libc\.so'; then
    echo "valgrind.sh: $bin does not link the C library dynamically" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME STDIN-BYTES EXPECTED-STATUS ERROR-EXITCODE
# The error exit code differs from the status the run ends with, so a memory error is never
# mistaken for the run's own ending.
check() {
    local name=$1 input=$2 expected=$3 errcode=$4
    local dir=$work/$name
    mkdir "$dir"
    printf '%b' "$input" >"$dir/stdin"
    local status=0
    (cd "$dir" && valgrind --error-exitcode="$errcode" --leak-check=full --errors-for-leak-kinds=all \
        --track-origins=yes --log-file="$dir/memcheck.log" "$bin" \
        <"$dir/stdin" >"$dir/stdout" 2>"$dir/stderr") || status=$?
    local heap errors
    heap=$(grep -o 'total heap usage: .*' "$dir/memcheck.log" || echo 'no heap summary')
    errors=$(grep -o 'ERROR SUMMARY: [0-9]* errors' "$dir/memcheck.log" || echo 'no error summary')
    echo "$name: status $status, $heap; $errors"
    if [ "$status" -ne "$expected" ] || [[ $heap != 'total heap usage: 0 allocs,'* ]] ||
        [ "$errors" != 'ERROR SUMMARY: 0 errors' ]; then
        cat "$dir/memcheck.log" >&2
        failed=1
    fi
}

# The fixed run: converges at iteration 18 and stops with status 0.
check fixed-run '\n' 0 1
if ! cmp -s "$work/fixed-run/stdout" "$root/tests/e2e/golden/fixed_run.stdout"; then
    echo "fixed-run: standard output differs from tests/e2e/golden/fixed_run.stdout" >&2
    failed=1
fi
# The pause hands its reply to the command interpreter (the child is not traced).
check command-at-the-pause 'exit 3\n' 0 99
# Standard input ends at the pause: the F6501 report and status 1.
check end-of-input '' 1 99
if ! grep -q 'F6501' "$work/end-of-input/stderr"; then
    echo "end-of-input: no F6501 report on standard error" >&2
    failed=1
fi

exit $failed
