"""Real faults for the end-to-end tests: another user, a full filesystem, a limit on open files.

Each fault is made by the machine itself, never imitated. Every probe answers with None when the
fault can be made here, or with the reason it cannot, so a test can skip with that reason instead of
passing without having met the fault.
"""

import functools
import os
import shutil
import subprocess
import tempfile
import unittest

from pelvor_run import command, emulator

NOBODY = 65534
DROP_PRIVILEGES = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]

# A directory every user can reach: a per-user TMPDIR may be closed to others.
SHARED_TMP = "/tmp"


def tool(name):
    """The path of a system tool, looked for in the administrator's directories too."""
    path = os.environ.get("PATH", os.defpath) + os.pathsep + "/usr/sbin:/sbin"
    return shutil.which(name, path=path)


def _quiet(argv, **kwargs):
    try:
        return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60, **kwargs)
    except OSError as e:
        return subprocess.CompletedProcess(argv, 127, str(e).encode())


def skip_unless(reason):
    if reason is not None:
        raise unittest.SkipTest(reason)


# Running as another user -----------------------------------------------------------------------

@functools.cache
def cannot_drop_privileges():
    if os.geteuid() != 0:
        return "not running as root: cannot run the program as another user"
    if tool("setpriv") is None:
        return "setpriv is not installed"
    probe = _quiet(DROP_PRIVILEGES + ["/bin/sh", "-c", "id -u"])
    if probe.returncode != 0 or probe.stdout.strip() != str(NOBODY).encode():
        return f"setpriv cannot switch to user {NOBODY}: {probe.stdout!r}"
    with shared_directory() as d:
        # A directory of root's with mode 0755 must refuse the other user a new file.
        probe = _quiet(DROP_PRIVILEGES + ["/bin/sh", "-c", "echo > x"], cwd=d)
        if probe.returncode == 0:
            return "the other user can write where file modes say it may not"
    return None


def another_users_file():
    """None when the test may make a file that another user owns (root owns it, and the program
    runs as nobody), else the reason."""
    if os.geteuid() != 0:
        return "not running as root: cannot make a file that another user owns"
    return None


class ModeBoundUser:
    """The user the permission cases run the program as: one whom file modes bind. A user other
    than root is one already and runs the program as it is, in directories of its own; root, whom
    file modes refuse nothing, runs it as nobody (setpriv), from a copy that nobody can reach, in
    directories of root's that every user may enter. Raises SkipTest when neither can be."""

    def __init__(self):
        self._program = None
        if os.geteuid() != 0:
            self.uid, self.prefix, self.argv = os.geteuid(), [], None
            return
        skip_unless(cannot_drop_privileges())
        self._program = ReachableProgram()
        self.uid, self.prefix, self.argv = NOBODY, DROP_PRIVILEGES, self._program.argv

    def directory(self, mode=0o755):
        """A temporary directory that the user may enter, of another user's when run as root."""
        if self._program is not None:
            return shared_directory(mode)
        d = tempfile.TemporaryDirectory(prefix="pelvor-faults-")
        os.chmod(d.name, mode)
        return d

    def own(self, path):
        """Makes path the user's own."""
        if os.stat(path).st_uid != self.uid:
            os.chown(path, self.uid, self.uid)

    def close(self):
        if self._program is not None:
            self._program.close()
            self._program = None


def shared_directory(mode=0o755):
    """A temporary directory of root's that every user can enter."""
    d = tempfile.TemporaryDirectory(prefix="pelvor-faults-", dir=SHARED_TMP)
    os.chmod(d.name, mode)
    return d


class ReachableProgram:
    """A copy of the built program that another user can run, in a directory of its own."""

    def __init__(self):
        self._dir = None
        cmd = command()
        if os.environ.get("PELVOR_CMD"):
            self.argv = cmd  # a runner's command line: used as it is
            return
        runner = emulator()  # the copy is started through the same emulator, if any
        self._dir = shared_directory()
        copy = os.path.join(self._dir.name, "pelvor")
        shutil.copy(cmd[len(runner)], copy)
        os.chmod(copy, 0o755)
        self.argv = runner + [copy]

    def close(self):
        if self._dir is not None:
            self._dir.cleanup()
            self._dir = None


# A limit on open files -------------------------------------------------------------------------

def is_static(path):
    """True for an ELF executable without a program interpreter: it opens no library before main,
    so a low limit on descriptors reaches the program's own open."""
    with open(path, "rb") as f:
        header = f.read(64)
        if header[:4] != b"\x7fELF" or header[4] != 2 or header[5] != 1:
            return False  # only 64-bit little-endian executables are looked at
        phoff = int.from_bytes(header[32:40], "little")
        phentsize = int.from_bytes(header[54:56], "little")
        phnum = int.from_bytes(header[56:58], "little")
        for i in range(phnum):
            f.seek(phoff + i * phentsize)
            if int.from_bytes(f.read(4), "little") == 3:  # PT_INTERP
                return False
    return True


def open_files_limit(limit=3):
    """(prefix, extra environment) that start the program with at most limit descriptors, or
    raise SkipTest. A static binary gets the limit from prlimit; a dynamic one would fail in the
    loader under it, so a preloaded library lowers the limit once the libraries are open."""
    if os.environ.get("PELVOR_CMD"):
        raise unittest.SkipTest("PELVOR_CMD names a runner, whose own start needs descriptors")
    if emulator():
        raise unittest.SkipTest("the program runs under an emulator, whose own start needs "
                                "descriptors")
    binary = command()[0]
    if is_static(binary):
        if tool("prlimit") is None:
            raise unittest.SkipTest("prlimit is not installed")
        return [tool("prlimit"), f"--nofile={limit}:"], {}
    library = os.environ.get("PELVOR_NOFILE_PRELOAD")
    if not library or not os.path.exists(library):
        raise unittest.SkipTest("a dynamic binary and no library to lower its descriptor limit")
    env = {"LD_PRELOAD": library, "PELVOR_NOFILE_LIMIT": str(limit)}
    # A sanitizer's run-time wants to be the first library loaded; the preloaded one comes first.
    env["ASAN_OPTIONS"] = ":".join(
        filter(None, [os.environ.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0"]))
    return [], env


# A mount namespace -------------------------------------------------------------------------------

def mount_namespace():
    """The prefix that runs a command in a mount namespace of its own, where it may mount: root's
    own (unshare -m), or for another user one inside a user namespace in which that user is root
    (unshare -r -m), which the kernel lets any user make unless it is told not to."""
    if os.geteuid() == 0:
        return [tool("unshare"), "-m"]
    return [tool("unshare"), "-r", "-m"]


@functools.cache
def cannot_mount():
    """None when a command can mount a tmpfs in a mount namespace of its own here, else why."""
    if tool("unshare") is None:
        return "unshare is not installed"
    probe = _quiet(mount_namespace() + ["/bin/sh", "-c", "mount -t tmpfs -o size=4k tmpfs /mnt"])
    if probe.returncode != 0:
        where = "" if os.geteuid() == 0 else " of a user namespace"
        return f"cannot mount in a mount namespace{where}: {probe.stdout!r}"
    return None


# A full filesystem ------------------------------------------------------------------------------

# Each way to fill a filesystem, run as root in a mount namespace of its own (mount_namespace) with
# the working directory holding "img" (for the ext4 kinds) and an empty directory "fs" to mount on.
FILLS = {
    # tmpfs counts whole 4 KiB pages: 8 KiB taken leaves no room for the first block.
    "tmpfs without room": (
        "mount -t tmpfs -o size=8k tmpfs fs && head -c 8192 /dev/zero > fs/filler"),
    # tmpfs with room for blocks but only one inode, the root's: no file can be created.
    "tmpfs without an inode": "mount -t tmpfs -o size=64k,nr_inodes=1 tmpfs fs",
    # ext4 of 1 KiB blocks: filled to its last block, nothing more fits.
    "ext4 without room": (
        "mount -o loop img fs && { dd if=/dev/zero of=fs/filler bs=1024 2>/dev/null || true; }"
        " && sync -f fs"),
    # The same with one block given back: the first 1024-byte block fits, the rest does not.
    "ext4 with one block left": (
        "mount -o loop img fs && { dd if=/dev/zero of=fs/filler bs=1024 2>/dev/null || true; }"
        " && sync -f fs && truncate -s -1024 fs/filler && sync -f fs"),
    # Not full but mounted read-only: nothing can be created or changed on it.
    "read-only tmpfs": (
        "mount -t tmpfs -o size=64k tmpfs fs && mount -t tmpfs -o remount,ro,size=64k tmpfs fs"),
    # The same, holding an old report file from before it was made read-only.
    "read-only tmpfs with an old report file": (
        "mount -t tmpfs -o size=64k tmpfs fs && printf 'old\\r\\n' > fs/pelvor.doc"
        " && mount -t tmpfs -o remount,ro,size=64k tmpfs fs"),
}

# Runs the program in the filled filesystem and copies the report file out before the namespace,
# and its mount, go away. The free blocks before the run go to "free" for the test to check.
_IN_FILLED = r"""
fill=$1; shift
eval "$fill" || exit 99
stat -f -c %a fs > free || exit 99
cd fs || exit 99
"$@"
status=$?
[ -e pelvor.doc ] && cp pelvor.doc ../pelvor.doc
exit $status
"""

EXT4_IMAGE_KIB = 512


def make_ext4_image(path):
    subprocess.run(["truncate", "-s", f"{EXT4_IMAGE_KIB}K", path], check=True)
    subprocess.run([tool("mkfs.ext4"), "-q", "-F", "-b", "1024", "-m", "0", "-O", "^has_journal",
                    path], check=True, stdout=subprocess.DEVNULL)


@functools.cache
def cannot_fill(kind):
    """None when the filesystem of this kind can be mounted and filled here, else the reason."""
    if kind.startswith("ext4") and os.geteuid() != 0:
        return "not running as root: ext4 is mounted from a loop device"
    if cannot_mount() is not None:
        return cannot_mount()
    with tempfile.TemporaryDirectory(prefix="pelvor-fill-") as d:
        os.mkdir(os.path.join(d, "fs"))
        if kind.startswith("ext4"):
            if tool("mkfs.ext4") is None:
                return "mkfs.ext4 is not installed"
            try:
                make_ext4_image(os.path.join(d, "img"))
            except (OSError, subprocess.CalledProcessError) as e:
                return f"cannot make an ext4 image: {e}"
        probe = _quiet(mount_namespace() + ["/bin/sh", "-c", _IN_FILLED, "sh", FILLS[kind],
                                            "true"], cwd=d)
        if probe.returncode != 0:
            return f"cannot mount and fill {kind} in a mount namespace: {probe.stdout!r}"
    return None


def prepare_fill(kind, cwd):
    """Readies cwd for a run in a filled filesystem; returns the prefix that runs the program
    there. After the run, cwd holds the report file and "free", the free blocks it started with."""
    skip_unless(cannot_fill(kind))
    os.mkdir(os.path.join(cwd, "fs"))
    if kind.startswith("ext4"):
        make_ext4_image(os.path.join(cwd, "img"))
    return mount_namespace() + ["/bin/sh", "-c", _IN_FILLED, "sh", FILLS[kind]]


def free_blocks(cwd):
    with open(os.path.join(cwd, "free")) as f:
        return int(f.read())


# No null device ---------------------------------------------------------------------------------

# Runs "$@" with an empty tmpfs over /dev in a mount namespace of its own, as in a container or a
# chroot with a minimal /dev: /dev/null cannot be opened there. $1 holds the redirections that
# close standard handles, applied to the program alone.
_WITHOUT_NULL_DEVICE = r"""
mount -t tmpfs -o size=4k tmpfs /dev || exit 99
[ ! -e /dev/null ] || exit 99
closing=$1; shift
eval 'exec "$@"' "$closing"
"""


@functools.cache
def cannot_hide_null_device():
    """None when /dev/null can be hidden from a run here, else the reason."""
    if cannot_mount() is not None:
        return cannot_mount()
    probe = _quiet(mount_namespace() + ["/bin/sh", "-c", _WITHOUT_NULL_DEVICE, "sh", "",
                                        "/bin/sh", "-c", "exec 3</dev/null", "sh"])
    if probe.returncode != 2:
        return f"cannot hide /dev/null in a mount namespace: {probe.stdout!r}"
    return None


def without_null_device(closing):
    """The prefix that runs the program where /dev/null cannot be opened, with the redirections
    closing (say ">&-") applied to it; or raise SkipTest."""
    skip_unless(cannot_hide_null_device())
    return mount_namespace() + ["/bin/sh", "-c", _WITHOUT_NULL_DEVICE, "sh", closing]


# The same, with something other than the null device put at /dev/null: $1 is "file" (an empty
# regular file) or "fifo" (a FIFO nobody reads or writes).
_NULL_DEVICE_REPLACED = r"""
mount -t tmpfs -o size=4k tmpfs /dev || exit 99
case $1 in
file) : > /dev/null && [ -f /dev/null ] || exit 99 ;;
fifo) mkfifo /dev/null && [ -p /dev/null ] || exit 99 ;;
*) exit 99 ;;
esac
closing=$2; shift 2
eval 'exec "$@"' "$closing"
"""


def null_device_replaced(kind, closing):
    """The prefix that runs the program with a regular file (kind "file") or a FIFO ("fifo") at
    /dev/null, with the redirections closing applied to it; or raise SkipTest."""
    skip_unless(cannot_hide_null_device())
    return mount_namespace() + ["/bin/sh", "-c", _NULL_DEVICE_REPLACED, "sh", kind, closing]
