"""Runs the built pelvor in a temporary directory and collects its exact bytes.

The program under test is PELVOR_CMD (a command line, for a binary that needs a runner) or
PELVOR_BIN (the path of the built executable, started through PELVOR_EMULATOR when that is set:
the command that runs a cross build's programs on this machine, say "/usr/bin/qemu-s390x").
"""

import contextlib
import dataclasses
import os
import shlex
import subprocess
import tempfile
import unittest

SKIP = 77  # CTest's skip status for a whole module


def command():
    cmd = os.environ.get("PELVOR_CMD")
    if cmd:
        return shlex.split(cmd)
    binary = os.environ.get("PELVOR_BIN")
    if not binary:
        raise unittest.SkipTest("PELVOR_BIN is not set")
    return emulator() + [os.path.abspath(binary)]


def emulator():
    """The words of PELVOR_EMULATOR; none when it is unset or empty."""
    return shlex.split(os.environ.get("PELVOR_EMULATOR", ""))


@dataclasses.dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    doc: bytes | None  # the report file after the run, None when there is none (or a directory)


def run(stdin=b"", cwd=None, env=None, timeout=60, prefix=(), stdout=subprocess.PIPE,
        program=None, **popen):
    """Runs pelvor once. stdin is bytes (sent through a pipe), a file object or descriptor, or
    None (/dev/null). cwd defaults to a fresh temporary directory. program, a command line, takes
    the place of command() (say a copy of the binary that another user can reach)."""
    own_dir = None
    if cwd is None:
        own_dir = tempfile.TemporaryDirectory(prefix="pelvor-")
        cwd = own_dir.name
    try:
        argv = list(prefix) + (list(program) if program is not None else command())
        if isinstance(stdin, (bytes, bytearray)):
            proc = subprocess.run(argv, input=bytes(stdin), stdout=stdout,
                                  stderr=subprocess.PIPE, cwd=cwd, env=env, timeout=timeout,
                                  **popen)
        else:
            proc = subprocess.run(argv,
                                  stdin=subprocess.DEVNULL if stdin is None else stdin,
                                  stdout=stdout, stderr=subprocess.PIPE, cwd=cwd, env=env,
                                  timeout=timeout, **popen)
        doc_path = os.path.join(cwd, "pelvor.doc")
        doc = None
        if os.path.exists(doc_path) and not os.path.isdir(doc_path):
            with open(doc_path, "rb") as f:
                doc = f.read()
        return Run(proc.returncode, proc.stdout or b"", proc.stderr, doc)
    finally:
        if own_dir is not None:
            own_dir.cleanup()


def ended(proc, limit):
    """The run's returncode, or None when it is still there after limit seconds (then killed)."""
    try:
        return proc.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


@contextlib.contextmanager
def never_left_running(proc):
    """The run, killed at the end of the block should a failure leave it running."""
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for stream in (proc.stdin, proc.stderr):
            if stream is not None:
                stream.close()


def fill_pipe(end):
    """Fills the pipe that end (either end of it) belongs to, to the last byte: the next write to
    it waits until it is read. The writes go through a description of its own, non-blocking
    here and still blocking for every other writer."""
    filler = os.open(f"/proc/self/fd/{end}", os.O_WRONLY | os.O_NONBLOCK)
    try:
        for size in (4096, 1):
            with contextlib.suppress(BlockingIOError):
                while True:
                    os.write(filler, b"x" * size)
    finally:
        os.close(filler)


def read_waiting(fd):
    """Everything a non-blocking descriptor holds now, up to its end or to what is not there yet."""
    got = b""
    try:
        while chunk := os.read(fd, 65536):
            got += chunk
    except BlockingIOError:
        pass
    return got


GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


def golden(name):
    with open(os.path.join(GOLDEN, name), "rb") as f:
        return f.read()


def stdin_sources(data):
    """The same bytes through a pipe and from a redirected file."""
    yield "pipe", data
    f = tempfile.TemporaryFile()
    f.write(data)
    f.seek(0)
    yield "file", f
    f.close()
