#!/usr/bin/env bash
# The Linux program on other processors: aarch64, big-endian s390x and 32-bit x86 with x87
# arithmetic, each cross-compiled with Debian's cross compiler and tested under qemu's user-mode
# emulator through its preset (CMakePresets.json: linux-aarch64, linux-s390x, linux-i686). The
# unit tests and the end-to-end tests run as on the build machine; the bytes of the fixed run are
# compared with the same golden files.
#
# Left out by the test presets' filters, on every target: the include-order and constant-format
# checks (they compile the sources a second time and test nothing of the target). On linux-i686
# also the tests of a delivered floating-point trap: qemu-i386 keeps the x87's and SSE's exception
# masks but never raises the trap, so there the faults are shown by the flag test's cases only.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "cross.sh: $*"; }

# Free space first: the compilers and qemu take about 800 MB, each target's build about 100 MB.
source .ci/disk.sh
skip_unless_disk 2048 "the cross stage" "aarch64, s390x and i686 were"

# target, GNU triple of its compilers, qemu's name for its processor
targets=("aarch64 aarch64-linux-gnu aarch64" "s390x s390x-linux-gnu s390x" "i686 i686-linux-gnu i386")

need=()
for entry in "${targets[@]}"; do
    read -r target triple qemu <<<"$entry"
    command -v "$triple-g++" >/dev/null || need+=("g++-$triple")
    command -v "qemu-$qemu" >/dev/null || need+=(qemu-user)
done
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -x /usr/bin/python3 ] || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
    say "installing ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -q && apt-get install -y -q --no-install-recommends "${need[@]}"; }; then
        say "could not install ${need[*]}; the targets that lack a tool are skipped below"
    fi
fi

jobs=$(nproc)
passed=()
skipped=()
for entry in "${targets[@]}"; do
    read -r target triple qemu <<<"$entry"
    missing=()
    command -v "$triple-g++" >/dev/null || missing+=("$triple-g++ (package g++-$triple)")
    command -v "qemu-$qemu" >/dev/null || missing+=("qemu-$qemu (package qemu-user)")
    [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=("/usr/src/googletest (package googletest)")
    [ -x /usr/bin/python3 ] || missing+=("/usr/bin/python3 (package python3)")
    if [ ${#missing[@]} -gt 0 ]; then
        say "SKIPPED: linux-$target was NOT built or tested: this machine lacks ${missing[*]}."
        skipped+=("$target")
        continue
    fi
    say "linux-$target: build"
    cmake --preset "linux-$target"
    cmake --build --preset "linux-$target" -j "$jobs"
    say "linux-$target: unit and end-to-end tests under qemu-$qemu"
    ctest --preset "linux-$target" -j "$jobs"
    passed+=("$target")
done

[ ${#passed[@]} -eq 0 ] || say "passed: ${passed[*]}"
if [ ${#skipped[@]} -gt 0 ]; then
    say "SKIPPED, for a missing tool: ${skipped[*]}"
fi
