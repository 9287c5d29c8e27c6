#!/usr/bin/env bash
# Measures the fixed run of pelvor side by side with the floor (bench/floor.c, a C program that
# only writes the same bytes) and prints one table, in Markdown.
#
#   bash bench/run.sh                 # RUNS=3000 timed rounds by default
#   RUNS=1000 bash bench/run.sh
#
# Builds into build-perf/: pelvor as the default preset builds it (static), the same program
# linked dynamically (only so that valgrind can see the C library's allocator), the program as
# the Debian package has it (the package preset: Debian's build flags, the C library shared, the
# C++ run-time linked in), the floor three ways (cc -O2, linked dynamically, for the instruction
# counts; cc -O2 -static, against which the static build's time is measured; and with Debian's
# build flags, linked dynamically, against which the package's is), and the timing driver. Every
# measured run has /dev/null as standard input, a fresh directory as its working directory and
# the same two-variable environment, so that the instruction counts do not depend on the
# caller's environment. The table is also left in build-perf/table.md.
#
# The wall times are only as good as the machine is quiet: each comparison carries an A/A
# control (two copies of its floor, bench/wall_time.c), and when a control lies outside 0.98 to
# 1.02 the table says it is not valid and the script ends with status 3.
#
# Needs cmake, a C and C++ compiler, valgrind, strace, gdb and dpkg-buildflags (Debian packages
# cmake, g++, valgrind, strace, gdb, dpkg-dev).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${PELVOR_PERF_DIR:-$root/build-perf}
runs=${RUNS:-3000}
golden=$root/tests/e2e/golden
cc=${CC:-cc}

for tool in cmake "$cc" valgrind callgrind_annotate strace gdb dpkg-buildflags; do
    if ! command -v "$tool" >/dev/null; then
        echo "bench/run.sh needs $tool: apt-get install cmake g++ valgrind strace gdb dpkg-dev" >&2
        exit 2
    fi
done

mkdir -p "$out"
log=$out/build.log
: >"$log"

# --- Builds ----------------------------------------------------------------------------------
echo "building into $out (log: $log)" >&2
cd "$root"
cmake --preset default -B "$out/static" -DPELVOR_BUILD_TESTS=OFF >>"$log"
cmake --build "$out/static" --target pelvor -j 8 >>"$log"
cmake --preset default -B "$out/dynamic" -DPELVOR_BUILD_TESTS=OFF -DPELVOR_STATIC=OFF >>"$log"
cmake --build "$out/dynamic" --target pelvor -j 8 >>"$log"
cmake --preset package -B "$out/package" >>"$log"
cmake --build "$out/package" --target pelvor -j 8 >>"$log"

# The floor's bytes: the golden copies as C arrays.
mkdir -p "$out/floor"
byteArray() {
    echo "static const unsigned char $1[] = {"
    od -An -v -tx1 "$2" | sed -E 's/ ([0-9a-f]{2})/0x\1,/g'
    echo "};"
}
{
    byteArray screenBytes "$golden/fixed_run.stdout"
    byteArray reportBytes "$golden/fixed_run.doc"
} >"$out/floor/floor_bytes.h.new"
mv "$out/floor/floor_bytes.h.new" "$out/floor/floor_bytes.h"
"$cc" -O2 -I "$out/floor" -o "$out/floor/floor" "$root/bench/floor.c"
"$cc" -O2 -static -I "$out/floor" -o "$out/floor/floor-static" "$root/bench/floor.c"
# The package's flags, as the package preset takes them from dpkg-buildflags.
debianFlags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# shellcheck disable=SC2046 # the flags are words
"$cc" $(debianFlags CPPFLAGS) $(debianFlags CFLAGS) -I "$out/floor" -o "$out/floor/floor-debian" \
    "$root/bench/floor.c" $(debianFlags LDFLAGS)
"$cc" -O2 -o "$out/wall_time" "$root/bench/wall_time.c"
# One more small shared object, to weigh what valgrind's own preloaded object costs the floor.
echo 'int perfProbe(void) { return 0; }' >"$out/floor/probe.c"
"$cc" -O2 -shared -fPIC -o "$out/floor/libprobe.so" "$out/floor/probe.c"

pelvor=$out/static/pelvor
pelvorDynamic=$out/dynamic/pelvor
pelvorPackage=$out/package/pelvor
floor=$out/floor/floor
floorStatic=$out/floor/floor-static
floorDebian=$out/floor/floor-debian

work=$(mktemp -d "${TMPDIR:-/tmp}/pelvor-perf.XXXXXX")
trap 'rm -rf "$work"' EXIT
clean=(env -i PATH=/usr/bin:/bin)

# Runs "$@" in the work directory after removing the report file, standard input /dev/null.
fresh() {
    rm -f "$work/pelvor.doc"
    (cd "$work" && "${clean[@]}" "$@" </dev/null)
}

# --- Every program must leave exactly the golden bytes ---------------------------------------
for program in "$pelvor" "$pelvorDynamic" "$pelvorPackage" "$floor" "$floorStatic" "$floorDebian"; do
    fresh "$program" >"$out/stdout"
    if ! cmp -s "$out/stdout" "$golden/fixed_run.stdout" ||
        ! cmp -s "$work/pelvor.doc" "$golden/fixed_run.doc"; then
        echo "$program does not write the fixed run's bytes" >&2
        exit 1
    fi
done

# --- Instructions (callgrind) ----------------------------------------------------------------
callgrind() { # program output-file extra-env...
    local program=$1 file=$2
    shift 2
    fresh "$@" valgrind --tool=callgrind --run-libc-freeres=no --run-cxx-freeres=no \
        --callgrind-out-file="$file" "$program" 2>&1 >/dev/null |
        sed -nE 's/.*Collected : ([0-9]+).*/\1/p'
}
fromMain() { # callgrind-file: instructions spent in main and below
    callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
        sed -nE 's/^ *([0-9,]+) .*:main( \[.*)?$/\1/p' | head -1 | tr -d ,
}
irPelvor=$(callgrind "$pelvor" "$out/callgrind.pelvor.out")
irPelvorDynamic=$(callgrind "$pelvorDynamic" "$out/callgrind.pelvor-dynamic.out")
irPelvorPackage=$(callgrind "$pelvorPackage" "$out/callgrind.pelvor-package.out")
irFloor=$(callgrind "$floor" "$out/callgrind.floor.out")
irFloorStatic=$(callgrind "$floorStatic" "$out/callgrind.floor-static.out")
irFloorDebian=$(callgrind "$floorDebian" "$out/callgrind.floor-debian.out")
irFloorProbe=$(callgrind "$floor" /dev/null env LD_PRELOAD="$out/floor/libprobe.so")
mainPelvor=$(fromMain "$out/callgrind.pelvor.out")
mainFloor=$(fromMain "$out/callgrind.floor.out")
# valgrind preloads an object of its own into every dynamically linked program, the floor
# included, and the loader's work on it is counted; a static program has no loader to do it.
preload=$((irFloorProbe - irFloor))
irFloorNative=$((irFloor - preload))

# --- Heap ------------------------------------------------------------------------------------
memcheck() { # program: "A allocs, B bytes"
    fresh valgrind --tool=memcheck "$1" 2>&1 >/dev/null |
        sed -nE 's/.*total heap usage: ([0-9,]+) allocs, [0-9,]+ frees, ([0-9,]+) bytes.*/\1 allocs, \2 B/p'
}
mcPelvor=$(memcheck "$pelvor")
mcPelvorDynamic=$(memcheck "$pelvorDynamic")
mcFloor=$(memcheck "$floor")

# Every call of malloc, calloc and realloc, counted by a breakpoint on it, split at the entry of
# main; for those before main, the function that called.
cat >"$out/heap.gdb" <<'EOF'
set pagination off
set confirm off
set breakpoint pending on
set $before = 0
set $after = 0
set $inMain = 0
break main
commands
silent
set $inMain = 1
continue
end
break malloc
break calloc
break realloc
commands 2-4
silent
if $inMain
set $after = $after + 1
else
set $before = $before + 1
bt 2
end
continue
end
run </dev/null >/dev/null
printf "count %d %d\n", $before, $after
EOF
heap() { # program: sets heapBefore heapAfter heapCallers
    local report
    report=$(fresh gdb -nx -batch -x "$out/heap.gdb" "$1" 2>/dev/null)
    read -r heapBefore heapAfter < <(sed -nE 's/^count ([0-9]+) ([0-9]+)$/\1 \2/p' <<<"$report")
    heapCallers=$(sed -nE 's/^#1 +0x[0-9a-f]+ in ([^ ]+) .*/\1/p' <<<"$report" | sort -u | paste -sd, - |
        sed 's/,/, /g')
}
heap "$pelvor"
heapPelvor=("$heapBefore" "$heapAfter" "$heapCallers")
heap "$pelvorDynamic"
heapPelvorDynamic=("$heapBefore" "$heapAfter")
heap "$floor"
heapFloor=("$heapBefore" "$heapAfter")

# --- System calls ----------------------------------------------------------------------------
syscalls() { # program: total count
    fresh strace -f -c -o "$out/strace.summary" "$1" >/dev/null
    awk '$NF == "total" { print $4 }' "$out/strace.summary"
}
writes() { # program fd: the sizes of its writes to fd, joined by " + "
    fresh strace -f -e trace=write -s 0 -o "$out/strace.writes" "$1" >/dev/null
    sed -nE "s/^([0-9]+ +)?write\($2, .*\) += ([0-9]+)$/\2/p" "$out/strace.writes" |
        paste -sd+ - | sed 's/+/ + /g'
}
count() { # "a + b + c" -> 3
    awk -F' [+] ' '{ print NF }' <<<"$1"
}
scPelvor=$(syscalls "$pelvor")
scFloor=$(syscalls "$floor")
screenPelvor=$(writes "$pelvor" 1)
screenFloor=$(writes "$floor" 1)
reportPelvor=$(writes "$pelvor" 3)
reportFloor=$(writes "$floor" 3)

# What the program is to write: on the screen every record carries the CR LF of its advance,
# except the very first, and so do the pause's and the stop's lines; the report file goes out in
# full 1024-byte blocks and one last part block.
crlf=$(grep -c $'\r$' "$golden/fixed_run.stdout" || true)
screenExpected=$((crlf + 1))
docSize=$(wc -c <"$golden/fixed_run.doc")
reportExpected=$(
    for ((i = 0; i < docSize / 1024; ++i)); do echo 1024; done
    if ((docSize % 1024)); then echo $((docSize % 1024)); fi
)
reportExpected=$(paste -sd+ - <<<"$reportExpected" | sed 's/+/ + /g')

# --- Wall time and peak resident memory ------------------------------------------------------
# Like against like: the static build against the static floor, the package's program against
# the floor built with the package's flags. Each in rounds of a fresh random order, with its A/A
# control. wall_time ends with 3 when its control is out of bounds; the table then says so.
wallTime() { # floor program: prints wall_time's lines
    local status=0
    "${clean[@]}" "$out/wall_time" "$runs" "$work" "$1" "$2" || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || exit 1
}
echo "timing $runs rounds: static pelvor, static floor twice" >&2
timingStatic=$(wallTime "$floorStatic" "$pelvor")
echo "timing $runs rounds: packaged pelvor, floor with the package's flags twice" >&2
timingPackage=$(wallTime "$floorDebian" "$pelvorPackage")
field() { # timing program key
    awk -v p="$2" -v k="$3" '$1 == "program" && $2 == p { for (i = 3; i < NF; i += 2) if ($i == k) print $(i + 1) }' <<<"$1"
}
wallRatio() { awk '$1 == "ratio" { print $3 }' <<<"$1"; }
control() { awk '$1 == "control" { print $2 }' <<<"$1"; }
valid() { awk '$1 == "control" { print $4 }' <<<"$1"; }
wallPelvor=$(field "$timingStatic" "$pelvor" median_ns)
wallFloorStatic=$(field "$timingStatic" "$floorStatic" median_ns)
wallPackage=$(field "$timingPackage" "$pelvorPackage" median_ns)
wallFloorDebian=$(field "$timingPackage" "$floorDebian" median_ns)
rssPelvor=$(field "$timingStatic" "$pelvor" peak_rss_kib)
rssFloor=$(field "$timingStatic" "$floorStatic" peak_rss_kib)
rssPackage=$(field "$timingPackage" "$pelvorPackage" peak_rss_kib)
rssFloorDebian=$(field "$timingPackage" "$floorDebian" peak_rss_kib)
validity="valid: both A/A controls within 0.98 to 1.02"
if [ "$(valid "$timingStatic")$(valid "$timingPackage")" != yesyes ]; then
    validity="**NOT VALID**: an A/A control lies outside 0.98 to 1.02 (the machine was too busy); the wall times below say nothing"
fi

# --- The table -------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
us() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1000 }'; }
thousands() { sed -E ':a; s/^([0-9]+)([0-9]{3})/\1,\2/; ta' <<<"$1"; }
verdict() { if [ "$1" = 1 ]; then echo yes; else echo "**no**"; fi; }
le() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
eq() { [ "$1" = "$2" ] && echo 1 || echo 0; }

cat <<EOF | tee "$out/table.md"

Wall times $validity.

| measure (fixed run, stdin /dev/null) | pelvor | floor | pelvor / floor | target | met |
|---|---:|---:|---:|---|---|
| instructions, whole process (callgrind) | $(thousands "$irPelvor") | $(thousands "$irFloor") | $(ratio "$irPelvor" "$irFloor") | ≤ 1.00 × floor | $(verdict "$(le "$irPelvor" "$irFloor")") |
| … floor less valgrind's preloaded object ($(thousands "$preload"), see below) | | $(thousands "$irFloorNative") | $(ratio "$irPelvor" "$irFloorNative") | ≤ 1.00 × floor | $(verdict "$(le "$irPelvor" "$irFloorNative")") |
| … of which in main and below | $(thousands "$mainPelvor") | $(thousands "$mainFloor") | | | |
| … pelvor linked dynamically, for comparison | $(thousands "$irPelvorDynamic") | | $(ratio "$irPelvorDynamic" "$irFloor") | | |
| … pelvor as packaged: the C library shared, the C++ run-time linked in | $(thousands "$irPelvorPackage") | $(thousands "$irFloor") | $(ratio "$irPelvorPackage" "$irFloor") | ≤ 2.50 × floor | $(verdict "$(le "$irPelvorPackage" "$(awk -v f="$irFloor" 'BEGIN { print 2.5 * f }')")") |
| wall time, static build against the static floor (instructions: $(thousands "$irPelvor") and $(thousands "$irFloorStatic")), medians of $runs shuffled rounds | $(us "$wallPelvor") µs | $(us "$wallFloorStatic") µs | $(wallRatio "$timingStatic") (A/A control $(control "$timingStatic")) | ≤ 1.05 | $(verdict "$(le "$(wallRatio "$timingStatic")" 1.05)") |
| wall time, package build against the floor with the package's flags (instructions: $(thousands "$irPelvorPackage") and $(thousands "$irFloorDebian")) | $(us "$wallPackage") µs | $(us "$wallFloorDebian") µs | $(wallRatio "$timingPackage") (A/A control $(control "$timingPackage")) | ≤ 1.05 | $(verdict "$(le "$(wallRatio "$timingPackage")" 1.05)") |
| heap allocations from main on (gdb: malloc, calloc, realloc) | ${heapPelvor[1]} (dynamic build: ${heapPelvorDynamic[1]}) | ${heapFloor[1]} | | 0 | $(verdict "$(eq "${heapPelvor[1]}${heapPelvorDynamic[1]}" 00)") |
| heap allocations before main, by the C library's and loader's start-up (gdb) | ${heapPelvor[0]} (dynamic build: ${heapPelvorDynamic[0]}) | ${heapFloor[0]} | | | |
| valgrind memcheck "total heap usage", static pelvor (malloc of a static program is invisible to it) | $mcPelvor | $mcFloor | | | |
| valgrind memcheck "total heap usage", dynamic pelvor | $mcPelvorDynamic | $mcFloor | | | |
| system calls (strace -f -c) | $scPelvor | $scFloor | $(ratio "$scPelvor" "$scFloor") | | |
| writes to standard output | $(count "$screenPelvor") | $(count "$screenFloor") | | $screenExpected (one per record, the pause's 2, the stop's 2 and the end of run's 1) | $(verdict "$(eq "$(count "$screenPelvor")" "$screenExpected")") |
| writes to the report file, bytes each | $reportPelvor | $reportFloor | | $reportExpected | $(verdict "$(eq "$reportPelvor" "$reportExpected")") |
| peak resident set (VmHWM at exit, largest of 5 runs), static build and static floor | $rssPelvor KiB | $rssFloor KiB | $((rssPelvor - rssFloor)) KiB difference | ≤ floor + 1024 KiB | $(verdict "$(le "$rssPelvor" $((rssFloor + 1024)))") |
| … package build and the floor with its flags | $rssPackage KiB | $rssFloorDebian KiB | $((rssPackage - rssFloorDebian)) KiB difference | ≤ floor + 1024 KiB | $(verdict "$(le "$rssPackage" $((rssFloorDebian + 1024)))") |

- Instructions: \`valgrind --tool=callgrind --run-libc-freeres=no --run-cxx-freeres=no\`, user-space
  instructions of the whole process from its first one (the loader's, for the floor) to its exit.
  valgrind preloads a small object of its own into every dynamically linked program; one more
  such object adds $(thousands "$preload") instructions to the floor, the second line takes that
  much off.
- Heap: the callers of the allocations before main in static pelvor: ${heapPelvor[2]:-none}.
- Wall time: bench/wall_time.c, every round in a fresh random order, every binary written afresh
  before it; a ratio is the median over the rounds of the program's time over its floor's in the
  same round, the A/A control the same for the floor's second copy over its first.
- Profiles: $out/callgrind.*.out (\`callgrind_annotate --inclusive=yes FILE\`).
EOF
[ "$(valid "$timingStatic")$(valid "$timingPackage")" = yesyes ] || exit 3
