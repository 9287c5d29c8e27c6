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

wine_loader=/usr/lib/wine/wine64
# Every wine start of the stage goes through this: Debian's wine64 has no preloader and loads at a
# fixed address, and with address-space randomisation its heap now and then lands on the page
# wine needs for its shared user data, so that wine fails to start ("failed to map the shared
# user data", hidden by WINEDEBUG=-all). cmake/toolchains/windows.cmake starts the unit tests the same way.
wine=(setarch x86_64 -R "$wine_loader")
need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64 mingw-w64-tools)
[ -x "$wine_loader" ] || need+=(wine wine64)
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
"${wine[@]}" wineboot -i </dev/null >/dev/null 2>&1
[ -f "$WINEPREFIX/drive_c/windows/system32/cmd.exe" ] || { say "the wine prefix has no cmd.exe"; exit 1; }

cmake --preset windows

# Everything the build defines: the program, the probe and every unit test executable (test
# sources that use POSIX process calls are left out of the Windows build by tests/CMakeLists.txt),
# so any that stops building is a failure.
cmake --build --preset windows

# What wine itself says goes to each failed case's output when it is run again: its errors only
# (its many notes of things it does not implement would bury them).
wine_messages=fixme-all

# The unit tests under wine; the end-to-end tests are run below, with the command for wine.
if ! ctest --preset windows -E "^e2e\."; then
    say "the failed unit tests again, with wine's own errors"
    WINEDEBUG=$wine_messages ctest --test-dir build-win --rerun-failed --output-on-failure || true
    exit 1
fi

run_e2e() {
    local log
    log=$(mktemp)
    if ! (cd tests/e2e && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m unittest -v "$@") 2>&1 | tee "$log"; then
        # The failed cases by their full names, "module.Class.test", once each.
        local failed
        mapfile -t failed < <(sed -n -E 's/^(FAIL|ERROR): [^ ]+ \(([A-Za-z0-9_.]+)\).*/\2/p' "$log" | sort -u)
        if [ ${#failed[@]} -gt 0 ]; then
            say "the failed cases again, with wine's own errors on their standard error"
            (cd tests/e2e && WINEDEBUG=$wine_messages PYTHONDONTWRITEBYTECODE=1 \
                /usr/bin/python3 -m unittest -v "${failed[@]}") || true
        fi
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
PELVOR_CMD="${wine[*]} $root/build-win/pelvor.exe" \
PELVOR_PROBE_CMD="${wine[*]} $root/build-win/tests/runtime_probe.exe" \
PELVOR_WINDOWS_LAUNCHER="$root/build-win/tests/windows_launcher.exe" \
PELVOR_WINDOWS_SLEEPER="$root/build-win/tests/windows_sleeper.exe" \
    run_e2e test_fixed_run test_windows_pause test_windows_events test_windows_traps test_options \
        test_report_file_held.TwoRunsInOneDirectory \
        test_report_file_held.ThePausesCommand.test_a_run_the_command_starts_in_the_same_directory_is_refused

linux_probe=build-ci/tests/runtime_probe
if [ -x "$linux_probe" ]; then
    say "the same trap expectations against the Linux probe"
    PELVOR_PROBE_CMD="$root/$linux_probe" run_e2e test_windows_traps
else
    say "skipped: the same trap expectations against the Linux probe, which is not built" \
        "($linux_probe; cmake --workflow --preset test builds it)"
fi

say "the Windows build passes"
