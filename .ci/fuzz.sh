#!/usr/bin/env bash
# Fuzzing: each target of fuzz/ built by clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build of its own, then run for a bounded time (FUZZ_SECONDS,
# 30 by default) from its committed corpus. Any crash, sanitizer report, hang or mismatch with the
# target's model fails the run; the input that caused it is kept under build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-30}

need=()
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${need[@]}"
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
cmake --build "$build" -j 8 >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/artifacts"
failed=0
for target in reply_reader_fuzz field_editors_fuzz format_walk_fuzz; do
    # New inputs go into a scratch corpus, read first; the committed one is only read.
    work=$build/corpus/$target
    rm -rf "$work"
    mkdir -p "$work"
    log=$build/$target.log
    status=0
    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
    echo "$target: ${runs:-?} executions, ${rate:-?} per second, ${added:-?} new inputs, status $status"
    if [ "$status" -ne 0 ]; then
        grep -E 'mismatch|ERROR|runtime error|SUMMARY|^  ' "$log" | head -40 >&2 || true
        ls "$build/artifacts/$target-"* >&2 2>/dev/null || true
        failed=1
    fi
done
exit $failed
