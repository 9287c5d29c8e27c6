#!/usr/bin/env bash
# The Debian package: built with CPack, installed into this machine with dpkg, the installed
# program run once, and the package removed again.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deb.sh: installing the package needs root or sudo" >&2; exit 1; }
    as_root=(sudo)
fi

build=build-deb
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELVOR_BUILD_TESTS=OFF
cmake --build "$build" -j 8
(cd "$build" && cpack -G DEB)
debs=("$build"/pelvor_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "deb.sh: expected one package, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "deb.sh: built $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
    if dpkg-query -W -f='${Status}' pelvor 2>/dev/null | grep -q "install ok installed"; then
        "${as_root[@]}" dpkg -r pelvor >/dev/null
    fi
}
trap cleanup EXIT

"${as_root[@]}" dpkg -i "$deb"
for path in /usr/bin/pelvor /usr/share/man/man1/pelvor.1 /usr/share/doc/pelvor/README.md; do
    dpkg -L pelvor | grep -qx "$path" || { echo "deb.sh: the package lacks $path" >&2; exit 1; }
done
warnings=$(groff -ww -z -man /usr/share/man/man1/pelvor.1 2>&1)
[ -z "$warnings" ] || { echo "deb.sh: the installed man page has warnings:" >&2; echo "$warnings" >&2; exit 1; }

# The installed program, once, where it may write its report file.
status=0
(cd "$work" && /usr/bin/pelvor </dev/null >stdout 2>stderr) || status=$?
size=$(stat -c %s "$work/pelvor.doc" 2>/dev/null || echo missing)
echo "deb.sh: /usr/bin/pelvor ended with status $status and left a report file of $size bytes"
if [ "$status" -ne 0 ] || [ "$size" != 1653 ]; then
    echo "deb.sh: expected status 0 and 1653 bytes; standard error was:" >&2
    cat "$work/stderr" >&2
    exit 1
fi
cmp "$work/pelvor.doc" tests/e2e/golden/fixed_run.doc
cmp "$work/stdout" tests/e2e/golden/fixed_run.stdout
echo "deb.sh: the installed package runs"
