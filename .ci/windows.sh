#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64 and tested under wine. The unit tests run
# through CTest, the end-to-end tests are the Linux build's own Python tests, given the command
# that starts the Windows program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

say() { echo "windows.sh: $*"; }

# Free space first: the tools take about 1.5 GB, a wine prefix about 700 MB, the build the rest.
source .ci/disk.sh
skip_unless_disk 3072 "the Windows stage" "the Windows build was"

wine=/usr/lib/wine/wine64
need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64 mingw-w64-tools)
[ -x "$wine" ] || need+=(wine wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -x /usr/bin/python3 ] || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    say "installing ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${need[@]}"
fi

# One prefix of its own, its server started before anything else runs: wine's background services
# keep the first wine process's standard error, and a pipe there would hold up every reader.
export WINEPREFIX="$root/build-win/.wine" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true # fails only when one is running already
trap 'wineserver -k || true' EXIT
"$wine" wineboot -i </dev/null >/dev/null 2>&1
[ -f "$WINEPREFIX/drive_c/windows/system32/cmd.exe" ] || { say "the wine prefix has no cmd.exe"; exit 1; }

cmake --preset windows

# Everything the build defines: the program, the probe and every unit test executable (test
# sources that use POSIX process calls are left out of the Windows build by tests/CMakeLists.txt),
# so any that stops building is a failure.
cmake --build --preset windows

# The unit tests under wine; the end-to-end tests are run below, with the command for wine.
ctest --preset windows -E "^e2e\."

run_e2e() {
    local log
    log=$(mktemp)
    if ! (cd tests/e2e && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m unittest -v "$@") 2>&1 | tee "$log"; then
        rm -f "$log"
        return 1
    fi
    # Every case is meant to run here: a skipped one would pass without testing anything.
    if grep -q "skipped" "$log"; then
        say "end-to-end tests were skipped:"
        grep "skipped" "$log"
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

say "end-to-end tests of the Windows program"
PELVOR_SYSTEM=windows \
PELVOR_CMD="$wine $root/build-win/pelvor.exe" \
PELVOR_PROBE_CMD="$wine $root/build-win/tests/runtime_probe.exe" \
PELVOR_WINDOWS_LAUNCHER="$root/build-win/tests/windows_launcher.exe" \
    run_e2e test_fixed_run test_windows_pause test_windows_traps test_options \
        test_report_file_held.TwoRunsInOneDirectory \
        test_report_file_held.ThePausesCommand.test_a_run_the_command_starts_in_the_same_directory_is_refused

linux_probe=build-ci/tests/runtime_probe
if [ -x "$linux_probe" ]; then
    say "the same trap expectations against the Linux probe"
    PELVOR_PROBE_CMD="$root/$linux_probe" run_e2e test_windows_traps
fi

say "the Windows build passes"
