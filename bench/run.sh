#!/usr/bin/env bash
# Measures the fixed run of pelvor side by side with the floor (bench/floor.c, a C program that
# only writes the same bytes) and the replay (bench/replay.c, a C program that makes the system
# calls pelvor's observable behaviour requires, in the same form, with the same bytes), and prints
# one table, in Markdown.
#
#   bash bench/run.sh                 # RUNS=3000 timed rounds by default
#   RUNS=1000 bash bench/run.sh
#
# Builds into build-perf/: pelvor as the default preset builds it (static), the same program
# linked dynamically (only so that valgrind can see the C library's allocator), the program as
# the Debian package has it (the package preset: Debian's build flags, the C library shared, the
# C++ run-time linked in), the floor and the replay each two ways (cc -O2 -static, against which
# the static build is measured; and with Debian's build flags, linked dynamically, against which
# the package is), and the timing driver. Like is measured against like only: instructions and
# wall times of the static build against the static floor and replay, of the package against the
# two built with its flags. Every measured run has /dev/null as standard input, a fresh directory
# as its working directory and the same two-variable environment, so that the instruction counts
# do not depend on the caller's environment. The table is also left in build-perf/table.md.
#
# The wall times are only as good as the machine is quiet: every program runs as two copies
# (bench/wall_time.c), each ratio stands beside the A/A control of what it is measured against,
# and when a control lies outside 0.98 to 1.02 the table says it is not valid and the script ends
# with status 3.
#
# Needs cmake, a C and C++ compiler, python3, valgrind, strace, gdb, dpkg-buildflags, size and nm
# (Debian packages cmake, g++, python3, valgrind, strace, gdb, dpkg-dev, binutils).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${PELVOR_PERF_DIR:-$root/build-perf}
runs=${RUNS:-3000}
golden=$root/tests/e2e/golden
cc=${CC:-cc}

for tool in cmake "$cc" python3 valgrind callgrind_annotate strace gdb dpkg-buildflags size nm; do
    if ! command -v "$tool" >/dev/null; then
        echo "bench/run.sh needs $tool: apt-get install cmake g++ python3 valgrind strace gdb dpkg-dev binutils" >&2
        exit 2
    fi
done

mkdir -p "$out"
log=$out/build.log
: >"$log"

# --- Builds ----------------------------------------------------------------------------------
echo "building into $out (log: $log)" >&2
cd "$root"
{
    cmake --preset default -B "$out/static" -DPELVOR_BUILD_TESTS=OFF
    cmake --build "$out/static" --target pelvor -j 8
    cmake --preset default -B "$out/dynamic" -DPELVOR_BUILD_TESTS=OFF -DPELVOR_STATIC=OFF
    cmake --build "$out/dynamic" --target pelvor -j 8
    cmake --preset package -B "$out/package"
    cmake --build "$out/package" --target pelvor -j 8
} >>"$log"

# The floor's bytes: the golden copies as C arrays; the replay's: the same, cut into its writes.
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
python3 "$root/bench/replay_bytes.py" "$golden" "$out/floor/replay_bytes.h.new"
mv "$out/floor/replay_bytes.h.new" "$out/floor/replay_bytes.h"
# The package's flags, as the package preset takes them from dpkg-buildflags.
debianFlags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
for c in floor replay; do
    "$cc" -O2 -static -I "$out/floor" -o "$out/floor/$c-static" "$root/bench/$c.c"
    # shellcheck disable=SC2046 # the flags are words
    "$cc" $(debianFlags CPPFLAGS) $(debianFlags CFLAGS) -I "$out/floor" -o "$out/floor/$c-debian" \
        "$root/bench/$c.c" $(debianFlags LDFLAGS)
done
"$cc" -O2 -o "$out/wall_time" "$root/bench/wall_time.c"

pelvor=$out/static/pelvor
pelvorDynamic=$out/dynamic/pelvor
pelvorPackage=$out/package/pelvor
floorStatic=$out/floor/floor-static
floorDebian=$out/floor/floor-debian
replayStatic=$out/floor/replay-static
replayDebian=$out/floor/replay-debian

work=$(mktemp -d "${TMPDIR:-/tmp}/pelvor-perf.XXXXXX")
trap 'rm -rf "$work"' EXIT
clean=(env -i PATH=/usr/bin:/bin)

# Runs "$@" in the work directory after removing the report file, standard input /dev/null.
fresh() {
    rm -f "$work/pelvor.doc"
    (cd "$work" && "${clean[@]}" "$@" </dev/null)
}

# Runs "$@" in the work directory over an old report file, the golden one.
existing() {
    cp "$golden/fixed_run.doc" "$work/pelvor.doc"
    (cd "$work" && "${clean[@]}" "$@" </dev/null)
}

# --- Every program must leave exactly the golden bytes, over no report file and over an old one --
for program in "$pelvor" "$pelvorDynamic" "$pelvorPackage" "$floorStatic" "$floorDebian" \
    "$replayStatic" "$replayDebian"; do
    for run in fresh existing; do
        "$run" "$program" >"$out/stdout"
        if ! cmp -s "$out/stdout" "$golden/fixed_run.stdout" ||
            ! cmp -s "$work/pelvor.doc" "$golden/fixed_run.doc"; then
            echo "$program does not write the fixed run's bytes ($run)" >&2
            exit 1
        fi
    done
done

# --- Instructions (callgrind) ----------------------------------------------------------------
callgrind() { # program output-file
    fresh valgrind --tool=callgrind --run-libc-freeres=no --run-cxx-freeres=no \
        --callgrind-out-file="$2" "$1" 2>&1 >/dev/null |
        sed -nE 's/.*Collected : ([0-9]+).*/\1/p'
}
fromMain() { # callgrind-file: instructions spent in main and below
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
        sed -nE 's/^ *([0-9,]+) .*:main( \[.*)?$/\1/p' | head -1 | tr -d ,
}
irPelvor=$(callgrind "$pelvor" "$out/callgrind.pelvor.out")
irPelvorPackage=$(callgrind "$pelvorPackage" "$out/callgrind.pelvor-package.out")
irFloorStatic=$(callgrind "$floorStatic" "$out/callgrind.floor-static.out")
irFloorDebian=$(callgrind "$floorDebian" "$out/callgrind.floor-debian.out")
irReplayStatic=$(callgrind "$replayStatic" "$out/callgrind.replay-static.out")
irReplayDebian=$(callgrind "$replayDebian" "$out/callgrind.replay-debian.out")
mainPelvor=$(fromMain "$out/callgrind.pelvor.out")
mainFloor=$(fromMain "$out/callgrind.floor-static.out")
mainReplay=$(fromMain "$out/callgrind.replay-static.out")
mainPackage=$(fromMain "$out/callgrind.pelvor-package.out")
mainReplayDebian=$(fromMain "$out/callgrind.replay-debian.out")

# --- Heap ------------------------------------------------------------------------------------
memcheck() { # program: "A allocs, B bytes"
    fresh valgrind --tool=memcheck "$1" 2>&1 >/dev/null |
        sed -nE 's/.*total heap usage: ([0-9,]+) allocs, [0-9,]+ frees, ([0-9,]+) bytes.*/\1 allocs, \2 B/p'
}
mcPelvor=$(memcheck "$pelvor")
mcPelvorDynamic=$(memcheck "$pelvorDynamic")
mcFloor=$(memcheck "$floorDebian")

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
heap "$floorDebian"
heapFloor=("$heapBefore" "$heapAfter")

# --- System calls ----------------------------------------------------------------------------
# The count leaves out brk: the static C library's start-up makes one more or one fewer from run
# to run, with where the kernel places the heap.
syscalls() { # fresh|existing program: the count of calls other than brk
    "$1" strace -f -c -o "$out/strace.summary" "$2" >/dev/null
    awk '$1 ~ /^[0-9.]+$/ && $NF != "total" && $NF != "brk" { n += $4 } END { print n }' \
        "$out/strace.summary"
}
writes() { # program fd: the sizes of its writes to fd, joined by " + "
    fresh strace -f -e trace=write -s 0 -o "$out/strace.writes" "$1" >/dev/null
    sed -nE "s/^([0-9]+ +)?write\($2, .*\) += ([0-9]+)$/\2/p" "$out/strace.writes" |
        paste -sd+ - | sed 's/+/ + /g'
}
count() { # "a + b + c" -> 3
    awk -F' [+] ' '{ print NF }' <<<"$1"
}
scPelvor=$(syscalls fresh "$pelvor")
scFloor=$(syscalls fresh "$floorStatic")
scReplay=$(syscalls fresh "$replayStatic")
scPelvorOld=$(syscalls existing "$pelvor")
scFloorOld=$(syscalls existing "$floorStatic")
scReplayOld=$(syscalls existing "$replayStatic")
scPackage=$(syscalls fresh "$pelvorPackage")
scFloorDebian=$(syscalls fresh "$floorDebian")
scReplayDebian=$(syscalls fresh "$replayDebian")
screenPelvor=$(writes "$pelvor" 1)
screenReplay=$(writes "$replayStatic" 1)
reportPelvor=$(writes "$pelvor" 3)
reportReplay=$(writes "$replayStatic" 3)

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

# --- Code and imports -------------------------------------------------------------------------
# The code is size's text (code and read-only data); the imports are the dynamic symbols a
# program takes from shared libraries.
code() { size "$1" | awk 'NR == 2 { print $1 }'; }
imports() { nm -D --undefined-only "$1" | wc -l; }
codePelvor=$(code "$pelvor")
codeFloor=$(code "$floorStatic")
codeReplay=$(code "$replayStatic")
codePackage=$(code "$pelvorPackage")
codeFloorDebian=$(code "$floorDebian")
codeReplayDebian=$(code "$replayDebian")
importsPackage=$(imports "$pelvorPackage")
importsFloorDebian=$(imports "$floorDebian")
importsReplayDebian=$(imports "$replayDebian")

# --- Wall time and peak resident memory ------------------------------------------------------
# Like against like: the static build with the static floor and replay, the package's program
# with the floor and the replay built with the package's flags. Each in rounds of a fresh random
# order, every program as two copies, the A/A controls. wall_time ends with 3 when a control is
# out of bounds; the table then says so.
wallTime() { # programs...: prints wall_time's lines
    local status=0
    "${clean[@]}" "$out/wall_time" "$runs" "$work" "$@" || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || exit 1
}
echo "timing $runs rounds: static floor, replay and pelvor, two copies each" >&2
timingStatic=$(wallTime "$floorStatic" "$replayStatic" "$pelvor")
echo "timing $runs rounds: floor, replay and pelvor with the package's flags, two copies each" >&2
timingPackage=$(wallTime "$floorDebian" "$replayDebian" "$pelvorPackage")
field() { # timing program key
    awk -v p="$2" -v k="$3" '$1 == "program" && $2 == p { for (i = 3; i < NF; i += 2) if ($i == k) print $(i + 1) }' <<<"$1"
}
wallRatio() { awk -v a="$2" -v b="$3" '$1 == "ratio" && $2 == a && $4 == b { print $5 }' <<<"$1"; }
control() { awk -v p="$2" '$1 == "control" && $2 == p { print $3 }' <<<"$1"; }
valid() { awk '$1 == "control" && $5 != "yes" { bad = 1 } END { print bad ? "no" : "yes" }' <<<"$1"; }
us() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1000 }'; }
# "R (A/A C)": the timing's ratio of program a over b, beside b's control.
against() { echo "$(wallRatio "$1" "$2" "$3") (A/A $(control "$1" "$3"))"; }
wallPelvor=$(field "$timingStatic" "$pelvor" median_ns)
wallFloorStatic=$(field "$timingStatic" "$floorStatic" median_ns)
wallReplayStatic=$(field "$timingStatic" "$replayStatic" median_ns)
wallPackage=$(field "$timingPackage" "$pelvorPackage" median_ns)
wallFloorDebian=$(field "$timingPackage" "$floorDebian" median_ns)
wallReplayDebian=$(field "$timingPackage" "$replayDebian" median_ns)
rssPelvor=$(field "$timingStatic" "$pelvor" peak_rss_kib)
rssFloor=$(field "$timingStatic" "$floorStatic" peak_rss_kib)
rssReplay=$(field "$timingStatic" "$replayStatic" peak_rss_kib)
rssPackage=$(field "$timingPackage" "$pelvorPackage" peak_rss_kib)
rssFloorDebian=$(field "$timingPackage" "$floorDebian" peak_rss_kib)
rssReplayDebian=$(field "$timingPackage" "$replayDebian" peak_rss_kib)
pfPelvor=$(field "$timingStatic" "$pelvor" page_faults)
pfFloor=$(field "$timingStatic" "$floorStatic" page_faults)
pfReplay=$(field "$timingStatic" "$replayStatic" page_faults)
pfPackage=$(field "$timingPackage" "$pelvorPackage" page_faults)
pfFloorDebian=$(field "$timingPackage" "$floorDebian" page_faults)
pfReplayDebian=$(field "$timingPackage" "$replayDebian" page_faults)
validity="valid: every A/A control within 0.98 to 1.02"
if [ "$(valid "$timingStatic")$(valid "$timingPackage")" != yesyes ]; then
    validity="**NOT VALID**: an A/A control lies outside 0.98 to 1.02 (the machine was too busy); the wall times below say nothing"
fi

# --- The table -------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
thousands() { sed -E ':a; s/^([0-9]+)([0-9]{3})/\1,\2/; ta' <<<"$1"; }
verdict() { if [ "$1" = 1 ]; then echo yes; else echo "**no**"; fi; }
le() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
eq() { [ "$1" = "$2" ] && echo 1 || echo 0; }
wallStaticReplay=$(wallRatio "$timingStatic" "$pelvor" "$replayStatic")
wallPackageReplay=$(wallRatio "$timingPackage" "$pelvorPackage" "$replayDebian")

cat <<EOF | tee "$out/table.md"

Wall times $validity.

| measure (fixed run, stdin /dev/null) | pelvor | floor | replay | pelvor / floor | pelvor / replay | target | met |
|---|---:|---:|---:|---:|---:|---|---|
| wall time, static build, static floor and replay, medians of $runs shuffled rounds | $(us "$wallPelvor") µs | $(us "$wallFloorStatic") µs | $(us "$wallReplayStatic") µs | $(against "$timingStatic" "$pelvor" "$floorStatic") | $(against "$timingStatic" "$pelvor" "$replayStatic") | ≤ 1.03 × replay | $(verdict "$(le "$wallStaticReplay" 1.03)") |
| wall time, package build, floor and replay with the package's flags | $(us "$wallPackage") µs | $(us "$wallFloorDebian") µs | $(us "$wallReplayDebian") µs | $(against "$timingPackage" "$pelvorPackage" "$floorDebian") | $(against "$timingPackage" "$pelvorPackage" "$replayDebian") | ≤ 1.03 × replay | $(verdict "$(le "$wallPackageReplay" 1.03)") |
| … the replay against the floor: static; with the package's flags | | | | $(against "$timingStatic" "$replayStatic" "$floorStatic"); $(against "$timingPackage" "$replayDebian" "$floorDebian") | | | |
| instructions, whole process (callgrind), static build, static floor and replay | $(thousands "$irPelvor") | $(thousands "$irFloorStatic") | $(thousands "$irReplayStatic") | $(ratio "$irPelvor" "$irFloorStatic") | $(ratio "$irPelvor" "$irReplayStatic") | ≤ 62,000 | $(verdict "$(le "$irPelvor" 62000)") |
| … of which in main and below | $(thousands "$mainPelvor") | $(thousands "$mainFloor") | $(thousands "$mainReplay") | | $(ratio "$mainPelvor" "$mainReplay") | | |
| instructions, whole process, package build, floor and replay with its flags | $(thousands "$irPelvorPackage") | $(thousands "$irFloorDebian") | $(thousands "$irReplayDebian") | $(ratio "$irPelvorPackage" "$irFloorDebian") | $(ratio "$irPelvorPackage" "$irReplayDebian") | | |
| … of which in main and below | $(thousands "$mainPackage") | | $(thousands "$mainReplayDebian") | | $(ratio "$mainPackage" "$mainReplayDebian") | | |
| system calls but brk (strace -f -c), static, no report file before the run | $scPelvor | $scFloor | $scReplay | | $(ratio "$scPelvor" "$scReplay") | = replay | $(verdict "$(eq "$scPelvor" "$scReplay")") |
| … over an old report file | $scPelvorOld | $scFloorOld | $scReplayOld | | $(ratio "$scPelvorOld" "$scReplayOld") | | |
| … package build, no report file before the run | $scPackage | $scFloorDebian | $scReplayDebian | | $(ratio "$scPackage" "$scReplayDebian") | | |
| writes to standard output | $(count "$screenPelvor") | 1 | $(count "$screenReplay") | | | $screenExpected (one per record, the pause's 2, the stop's 2 and the end of run's 1) | $(verdict "$(eq "$(count "$screenPelvor")" "$screenExpected")") |
| writes to the report file, bytes each | $reportPelvor | $docSize | $reportReplay | | | $reportExpected | $(verdict "$(eq "$reportPelvor" "$reportExpected")") |
| heap allocations from main on (gdb: malloc, calloc, realloc) | ${heapPelvor[1]} (dynamic build: ${heapPelvorDynamic[1]}) | ${heapFloor[1]} | | | | 0 | $(verdict "$(eq "${heapPelvor[1]}${heapPelvorDynamic[1]}" 00)") |
| heap allocations before main, by the C library's and loader's start-up (gdb) | ${heapPelvor[0]} (dynamic build: ${heapPelvorDynamic[0]}) | ${heapFloor[0]} | | | | | |
| valgrind memcheck "total heap usage", static pelvor (malloc of a static program is invisible to it) | $mcPelvor | $mcFloor | | | | | |
| valgrind memcheck "total heap usage", dynamic pelvor | $mcPelvorDynamic | $mcFloor | | | | | |
| code (size: text), static build, static floor and replay | $(thousands "$codePelvor") B | $(thousands "$codeFloor") B | $(thousands "$codeReplay") B | | $(thousands $((codePelvor - codeReplay))) B more | ≤ replay + 64 KiB | $(verdict "$(le $((codePelvor - codeReplay)) 65536)") |
| … package build, floor and replay with its flags | $(thousands "$codePackage") B | $(thousands "$codeFloorDebian") B | $(thousands "$codeReplayDebian") B | | $(thousands $((codePackage - codeReplayDebian))) B more | ≤ 64 KiB | $(verdict "$(le "$codePackage" 65536)") |
| imports from shared libraries (nm -D --undefined-only), package build | $importsPackage | $importsFloorDebian | $importsReplayDebian | | | | |
| page faults, minor and major (wait4, median of the timed runs), static | $pfPelvor | $pfFloor | $pfReplay | | $((pfPelvor - pfReplay)) more | | |
| … package build, floor and replay with its flags | $pfPackage | $pfFloorDebian | $pfReplayDebian | | $((pfPackage - pfReplayDebian)) more | | |
| peak resident set (VmHWM at exit, largest of 5 runs), static | $rssPelvor KiB | $rssFloor KiB | $rssReplay KiB | $((rssPelvor - rssFloor)) KiB more | $((rssPelvor - rssReplay)) KiB more | ≤ floor + 1024 KiB | $(verdict "$(le "$rssPelvor" $((rssFloor + 1024)))") |
| … package build, floor and replay with its flags | $rssPackage KiB | $rssFloorDebian KiB | $rssReplayDebian KiB | $((rssPackage - rssFloorDebian)) KiB more | $((rssPackage - rssReplayDebian)) KiB more | ≤ floor + 1024 KiB | $(verdict "$(le "$rssPackage" $((rssFloorDebian + 1024)))") |

- Wall time: bench/wall_time.c; every round runs two copies of each program in a fresh random
  order, every binary written afresh before it, in a fresh random order too. A ratio is the median
  over the rounds of the program's time over the other's in the same round, beside the A/A
  control of the one it is measured against: the same for that program's second copy over its
  first.
- Instructions: callgrind (\`valgrind --tool=callgrind --run-libc-freeres=no --run-cxx-freeres=no\`),
  user-space instructions of the whole process from its first one (the loader's, for a dynamic
  program) to its exit.
- Heap: the floor of these rows is the one with the package's flags, linked dynamically. The
  callers of the allocations before main in static pelvor: ${heapPelvor[2]:-none}.
- Profiles: $out/callgrind.*.out (\`callgrind_annotate --inclusive=yes FILE\`).
EOF
[ "$(valid "$timingStatic")$(valid "$timingPackage")" = yesyes ] || exit 3
