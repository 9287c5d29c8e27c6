#!/usr/bin/env bash
# The Debian package: built with CPack from the package preset, checked by lintian (any error or
# warning fails), installed into this machine with dpkg, the installed program run once, and the
# package removed again.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deb.sh: installing the package needs root or sudo" >&2; exit 1; }
    as_root=(sudo)
fi

# lintian checks the package; dpkg-shlibdeps (dpkg-dev) computes its Depends.
need=()
command -v lintian >/dev/null || need+=(lintian)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q "${need[@]}"
fi

build=${PELVOR_DEB_DIR:-build-deb}
rm -rf "$build"
cmake --preset package -B "$build"
cmake --build "$build" -j 8
(cd "$build" && cpack -G DEB)
debs=("$build"/pelvor_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "deb.sh: expected one package, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "deb.sh: built $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "deb.sh: lintian $(lintian --version)"
if ! lintian --fail-on error,warning --display-info "$deb"; then
    echo "deb.sh: lintian finds errors or warnings in the package" >&2
    exit 1
fi

work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
    if dpkg-query -W -f='${Status}' pelvor 2>/dev/null | grep -q "install ok installed"; then
        "${as_root[@]}" dpkg -r pelvor >/dev/null
    fi
}
trap cleanup EXIT

"${as_root[@]}" dpkg -i "$deb"
for path in /usr/bin/pelvor /usr/share/man/man1/pelvor.1.gz /usr/share/doc/pelvor/README.md \
    /usr/share/doc/pelvor/copyright /usr/share/doc/pelvor/changelog.Debian.gz; do
    dpkg -L pelvor | grep -qx "$path" || { echo "deb.sh: the package lacks $path" >&2; exit 1; }
done
warnings=$(zcat /usr/share/man/man1/pelvor.1.gz | groff -ww -z -man 2>&1)
[ -z "$warnings" ] || { echo "deb.sh: the installed man page has warnings:" >&2; echo "$warnings" >&2; exit 1; }

# Stripped, linked with the shared C library and without the shared C++ run-time.
kind=$(file -b /usr/bin/pelvor)
echo "deb.sh: /usr/bin/pelvor: $kind"
libraries=$(ldd /usr/bin/pelvor)
echo "$libraries"
case $kind in
*"dynamically linked"*", stripped"*) ;;
*) echo "deb.sh: the installed program is not a stripped, dynamically linked one" >&2; exit 1 ;;
esac
if grep -q 'libstdc++' <<<"$libraries" || ! grep -q 'libc\.so' <<<"$libraries"; then
    echo "deb.sh: the installed program must link the shared C library and not the C++ one" >&2
    exit 1
fi
version=$(/usr/bin/pelvor --version)
echo "deb.sh: /usr/bin/pelvor --version: $version"
[ "$version" = "pelvor $(dpkg-query -W -f='${Version}' pelvor | sed 's/-[^-]*$//')" ] ||
    { echo "deb.sh: the installed program's version is not the package's" >&2; exit 1; }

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
