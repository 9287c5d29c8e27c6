"""The report file and the screen meeting real faults: refused access, no descriptor left, missing
paths, full filesystems, limits on the file size, dead, closed or slow standard output.

Every fault here is produced by the machine; where it cannot be, the test says why and is skipped.
"""

import fcntl
import itertools
import os
import resource
import select
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import faults
from pelvor_run import Run, command, golden, run

DOC = golden("fixed_run.doc")
SCREEN = golden("fixed_run.stdout")
TITLE_RECORD = DOC[:DOC.index(b"\r\n") + 2]  # the report file's first line, its title
SCREEN_TITLE = b"Tabla de valores para el metodo de Newton modificado"
ROWS_0_TO_10 = 195 + 81 * 10  # the report file's bytes when the pause comes
BLOCK = 1024
PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"

OPEN, WRITE, CLOSE = b": OPEN(", b": WRITE(", b": CLOSE("
MESSAGES = {
    6412: b"invalid file request",
    6414: b"access denied",
    6416: b"file not found",
    6417: b"too many open files",
    6421: b"access denied",
    6422: b"disk full",
    6423: b"write failed",
}


def report(number, statement, unit=b"pelvor.doc"):
    return (b"\r\nrun-time error F%d" % number + statement + unit + b")\r\n- " + MESSAGES[number]
            + b"\r\n")


def screen_through_row(k):
    """The fixed run's screen up to the end of row k's text."""
    start = SCREEN.index(b"\r\n%2d " % k) + 2
    return SCREEN[:SCREEN.index(b"\r\n", start)]


def read_until(stream, marker, limit=60):
    """Reads a pipe until marker has come or it ends; limit only guards against a hang."""
    got = b""
    fd = stream.fileno()
    while marker not in got:
        ready, _, _ = select.select([fd], [], [], limit)
        if not ready:
            break
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        got += chunk
    return got


class ReportTest(unittest.TestCase):
    def assertEndsWithReport(self, result, expected_report, stdout=b"", doc=None):
        self.assertEqual(result.stderr, expected_report)
        self.assertEqual(result.status, 1)
        self.assertEqual(result.stdout, stdout)
        self.assertEqual(result.doc, doc)

    def runOnFilesystem(self, kind, cwd):
        """The run with an empty reply, its working directory cwd on the file system that
        faults.prepare_fill sets up as kind; the (sub)test is skipped where that cannot be made."""
        try:
            prefix = faults.prepare_fill(kind, cwd)
        except unittest.SkipTest as skip:
            self.skipTest(f"{kind}: {skip}")
        return run(stdin=b"\n", cwd=cwd, prefix=prefix)

    def assertFixedRun(self, result):
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, SCREEN)
        self.assertEqual(result.doc, DOC)


class OpenFaults(ReportTest):
    """The report file cannot be opened: the run ends before any line, with nothing on the
    screen and no file left behind."""

    def test_paths_that_lead_nowhere(self):
        def dangling_link(cwd):
            os.symlink(os.path.join("missing", "directory", "pelvor.doc"),
                       os.path.join(cwd, "pelvor.doc"))
            return cwd, {}

        def link_to_a_missing_file(cwd):
            os.symlink("target.doc", os.path.join(cwd, "pelvor.doc"))
            return cwd, {}

        def removed_directory(cwd):
            # Removed by the child once it stands in it, just before the program starts.
            gone = os.path.join(cwd, "gone")
            os.mkdir(gone)
            return gone, {"preexec_fn": lambda: os.rmdir(gone)}

        def directory(cwd):
            os.mkdir(os.path.join(cwd, "pelvor.doc"))
            return cwd, {}

        def link_to_itself(cwd):
            os.symlink("pelvor.doc", os.path.join(cwd, "pelvor.doc"))
            return cwd, {}

        cases = [
            ("a link into a missing directory", dangling_link, 6416),
            ("a link to a file that does not exist", link_to_a_missing_file, 6416),
            ("a working directory that was removed", removed_directory, 6416),
            ("a directory of that name", directory, 6412),
            ("a link to itself", link_to_itself, 6412),
        ]
        for name, make, number in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as cwd:
                where, popen = make(cwd)
                result = run(stdin=b"\n", cwd=where, **popen)
                self.assertEndsWithReport(result, report(number, OPEN))
                # The open follows no link to create what it names.
                self.assertFalse(os.path.lexists(os.path.join(cwd, "target.doc")))

    def test_no_descriptor_left(self):
        # Standard input, output and error take the three descriptors the limit allows.
        prefix, env = faults.open_files_limit(3)
        result = run(stdin=b"\n", prefix=prefix, env=dict(os.environ, **env))
        self.assertEndsWithReport(result, report(6417, OPEN))


class UnprivilegedFaults(ReportTest):
    """Access refused by file modes, for a user they bind (faults.ModeBoundUser): the test's own
    user, or nobody when the tests run as root. The cases of a file that another user owns need
    root to make it; the user's own files stand for them everywhere else."""

    OWN, OTHER = "the user's own", "another user's"

    @classmethod
    def setUpClass(cls):
        cls.user = faults.ModeBoundUser()

    @classmethod
    def tearDownClass(cls):
        cls.user.close()

    def run_as_user(self, cwd):
        """The run with an empty reply; its doc is the report file as the run left it, read by
        the test, which may have to lend itself the right for that (a file of its own, 0200)."""
        argv = self.user.prefix + (self.user.argv or command())
        proc = subprocess.run(argv, input=b"\n", capture_output=True, cwd=cwd, timeout=60)
        path = os.path.join(cwd, "pelvor.doc")
        doc = None
        if os.path.exists(path):
            mode = os.stat(path).st_mode
            if not os.access(path, os.R_OK):
                os.chmod(path, mode | 0o400)
            with open(path, "rb") as f:
                doc = f.read()
            os.chmod(path, mode)
        return Run(proc.returncode, proc.stdout, proc.stderr, doc)

    def old_file(self, cwd, content, owner, mode):
        """cwd's pelvor.doc holding content, owned by the user or by another (root), or SkipTest."""
        if owner == self.OTHER:
            faults.skip_unless(faults.another_users_file())
        path = os.path.join(cwd, "pelvor.doc")
        with open(path, "wb") as f:
            f.write(content)
        if owner == self.OWN:
            self.user.own(path)
        os.chmod(path, mode)
        return path

    def test_a_directory_without_write_access(self):
        with self.user.directory(0o555) as cwd:
            result = self.run_as_user(cwd)
            self.assertEndsWithReport(result, report(6414, OPEN))
            self.assertEqual(os.listdir(cwd), [])

    def test_an_existing_file_the_user_may_not_write(self):
        old = b"an old report that must stay as it is\r\n" * 40
        cases = [
            # (owner, mode, the expected report)
            (self.OTHER, 0o644, report(6421, WRITE)),
            (self.OTHER, 0o444, report(6421, WRITE)),
            (self.OWN, 0o444, report(6421, WRITE)),
            (self.OTHER, 0o600, report(6414, OPEN)),
            (self.OWN, 0o000, report(6414, OPEN)),
        ]
        for owner, mode, expected in cases:
            with self.subTest(f"{owner}, mode {mode:04o}"), self.user.directory() as cwd:
                path = self.old_file(cwd, old, owner, mode)
                before = os.stat(path)
                result = self.run_as_user(cwd)
                # The report file's title comes before the screen's: the screen stays empty.
                self.assertEndsWithReport(result, expected, doc=old)
                after = os.stat(path)
                self.assertEqual((after.st_size, after.st_mtime_ns, after.st_ino),
                                 (before.st_size, before.st_mtime_ns, before.st_ino))

    def test_an_existing_file_the_user_may_only_write(self):
        # Opening for reading and writing is refused, and so is reading: the file is opened for
        # writing alone, cut and written in full.
        for owner, mode in ((self.OTHER, 0o602), (self.OWN, 0o200)):
            with self.subTest(f"{owner}, mode {mode:04o}"), self.user.directory() as cwd:
                path = self.old_file(cwd, b"x" * 5000, owner, mode)
                inode = os.stat(path).st_ino
                self.assertFixedRun(self.run_as_user(cwd))
                self.assertEqual(os.stat(path).st_ino, inode)


class FullFilesystem(ReportTest):
    """The report file on a filesystem without room: the block that does not fit is dropped and
    the run ends with the report of the statement that wrote it."""

    def test_full_filesystems(self):
        at_row_11 = (report(6422, WRITE), screen_through_row(11) + b"\r\n", b"", 0)
        cases = [
            # (filesystem, (report, screen, report file, free blocks before the run))
            ("tmpfs without room", at_row_11),
            ("ext4 without room", at_row_11),
            # The first block fits; the last one, written after the stop, does not.
            ("ext4 with one block left", (report(6422, CLOSE), SCREEN, DOC[:BLOCK], 1)),
            # Room for blocks but none for a new file: the open itself fails, before any line.
            ("tmpfs without an inode", (report(6422, OPEN), b"", None, 16)),
        ]
        for kind, (expected, stdout, doc, free) in cases:
            with self.subTest(kind), tempfile.TemporaryDirectory() as cwd:
                result = self.runOnFilesystem(kind, cwd)
                self.assertEqual(faults.free_blocks(cwd), free, "the filesystem was not filled")
                self.assertEndsWithReport(result, expected, stdout=stdout, doc=doc)


class ReadOnlyFilesystem(ReportTest):
    """The working directory on a filesystem mounted read-only: a new report file cannot be
    created (access denied at the open); an old one opens for reading only and cannot be cut,
    so the run ends at the title, its old bytes kept."""

    def test_read_only_filesystems(self):
        cases = [
            ("read-only tmpfs", report(6414, OPEN), None),
            ("read-only tmpfs with an old report file", report(6421, WRITE), b"old\r\n"),
        ]
        for kind, expected, doc in cases:
            with self.subTest(kind), tempfile.TemporaryDirectory() as cwd:
                result = self.runOnFilesystem(kind, cwd)
                self.assertEndsWithReport(result, expected, doc=doc)


class FileSizeLimit(ReportTest):
    """A write refused for another reason than room (a limit on the file size): the run ends
    with a report all the same, never with a silent loss. The program ignores SIGXFSZ itself, so
    the limit is a failed write whether or not the caller ignored that signal."""

    def test_limits_on_the_file_size(self):
        prlimit = faults.tool("prlimit")
        if prlimit is None:
            self.skipTest("prlimit is not installed")
        cases = [
            # (limit, the expected report, screen, report file)
            # The first block is stored in part and the rest refused, during row 11.
            (1000, report(6423, WRITE), screen_through_row(11) + b"\r\n", DOC[:1000]),
            # The first block fits exactly; the last, at the end, is refused.
            (BLOCK, report(6423, CLOSE), SCREEN, DOC[:BLOCK]),
            (len(DOC), None, SCREEN, DOC),
        ]
        dispositions = [("default", signal.SIG_DFL), ("ignored", signal.SIG_IGN)]
        for (limit, expected, stdout, doc), (name, disposition) in itertools.product(
                cases, dispositions):
            with self.subTest(limit=limit, sigxfsz=name):
                result = run(stdin=b"\n", prefix=[prlimit, f"--fsize={limit}"],
                             preexec_fn=lambda: signal.signal(signal.SIGXFSZ, disposition))
                if expected is None:
                    self.assertFixedRun(result)
                else:
                    self.assertEndsWithReport(result, expected, stdout=stdout, doc=doc)


class ScreenFaults(ReportTest):
    """Standard output that cannot be written: the report names the console, and the report file
    is complete up to its last line."""

    def test_standard_output_refused_from_the_start(self):
        def full_device():
            return open("/dev/full", "wb")

        def pipe_without_reader():
            read_end, write_end = os.pipe()
            os.close(read_end)
            return os.fdopen(write_end, "wb")

        cases = [
            ("a full device", full_device, 6422),
            # The program ignores SIGPIPE and reports the failed write instead of dying of it.
            ("a pipe whose reader has gone", pipe_without_reader, 6423),
        ]
        for name, make, number in cases:
            with self.subTest(name), make() as stdout:
                result = run(stdin=b"\n", stdout=stdout)
                # The report file's title went first and stays; the screen's title failed.
                self.assertEndsWithReport(result, report(number, WRITE, b"CON"),
                                          doc=TITLE_RECORD)

    def test_the_reader_leaves_at_the_pause(self):
        with tempfile.TemporaryDirectory() as cwd, tempfile.TemporaryFile() as stderr:
            proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=stderr, cwd=cwd)
            try:
                shown = read_until(proc.stdout, PROMPT)
                proc.stdout.close()
                proc.stdin.write(b"\n")
                proc.stdin.close()
                status = proc.wait(timeout=60)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            stderr.seek(0)
            errors = stderr.read()
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        self.assertTrue(shown.endswith(PROMPT), shown[-200:])
        self.assertTrue(SCREEN.startswith(shown))
        self.assertEqual(errors, report(6423, WRITE, b"CON"))
        self.assertEqual(status, 1)
        # Row 11 failed on the screen before it reached the report file.
        self.assertEqual(doc, DOC[:ROWS_0_TO_10])


FILLER = b"." * 256


def fill(fd):
    """Writes to the non-blocking descriptor fd until it takes no more; returns the bytes written."""
    filled = b""
    while True:
        try:
            filled += FILLER[:os.write(fd, FILLER)]
        except BlockingIOError:
            return filled


def full_pipe():
    """A pipe of the smallest size, non-blocking and already full."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
    os.set_blocking(write_end, False)
    return read_end, write_end, fill(write_end)


def slow_socket():
    """A non-blocking TCP connection on the loopback with the smallest buffers at both ends, full
    already. It queues no unsent byte beyond the segment being filled: a write that meets the end
    of that segment is taken only up to there."""
    with socket.socket() as listener:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        writer = socket.socket()
        writer.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1)
        writer.setsockopt(socket.IPPROTO_TCP, socket.TCP_NOTSENT_LOWAT, 1)
        writer.connect(listener.getsockname())
        reader, _ = listener.accept()
    writer.setblocking(False)
    write_end, read_end = writer.detach(), reader.detach()
    return read_end, write_end, fill(write_end)


class SlowStandardOutput(ReportTest):
    """Standard output that takes the screen's bytes only slowly: the writes wait for room, asleep,
    and go on after a write taken in part, so the screen is the fixed run's, byte for byte."""

    HOLD = 1.0  # seconds before the reader begins

    def test_slow_readers(self):
        cases = [
            # (name, the output and its filler, bytes per read, seconds between reads)
            # Every write first finds no room, until the reader comes.
            ("a full non-blocking pipe read late", full_pipe, 4096, 0),
            ("a non-blocking socket read a little at a time", slow_socket, 64, 0.002),
        ]
        for name, make, chunk, pause in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as cwd, \
                    tempfile.TemporaryFile() as stderr:
                try:
                    read_end, write_end, filled = make()
                except OSError as e:
                    self.skipTest(f"{name}: {e}")
                proc = None
                try:
                    before = resource.getrusage(resource.RUSAGE_CHILDREN)
                    proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=write_end,
                                            stderr=stderr, cwd=cwd)
                    os.close(write_end)
                    write_end = None
                    proc.stdin.write(b"\n")
                    proc.stdin.close()
                    time.sleep(self.HOLD)
                    shown = read_slowly(read_end, chunk, pause)
                    status = proc.wait(timeout=60)
                    after = resource.getrusage(resource.RUSAGE_CHILDREN)
                finally:
                    if proc is not None and proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    os.close(read_end)
                    if write_end is not None:
                        os.close(write_end)
                stderr.seek(0)
                with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                    doc = f.read()
                self.assertEqual(shown[:len(filled)], filled)
                self.assertFixedRun(Run(status, shown[len(filled):], stderr.read(), doc))
                if not os.environ.get("PELVOR_CMD"):  # a runner's time is not the program's
                    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
                    self.assertLess(cpu, self.HOLD / 2, "the program did not sleep while waiting")


def read_slowly(fd, chunk, pause):
    """Reads fd to its end, chunk bytes at most per read and pause seconds after each."""
    got = b""
    while True:
        ready, _, _ = select.select([fd], [], [], 60)
        if not ready:
            return got
        data = os.read(fd, chunk)
        if not data:
            return got
        got += data
        time.sleep(pause)


class ClosedStandardHandles(ReportTest):
    """Descriptors 0 to 2 closed when the program starts: the report file must not take one of
    them, or the screen's text would land in it."""

    def test_closed_handles(self):
        cases = [
            # (redirections, the run's end: None when it completes)
            (">&-", "a report naming the console"),
            ("<&- >&- 2>&-", "status 1 without a word"),
            ("2>&-", None),
            ("<&-", None),
        ]
        for closing, end in cases:
            with self.subTest(closing):
                result = run(stdin=b"\n", prefix=["/bin/sh", "-c", f'exec "$@" {closing}', "sh"])
                if end is None:
                    self.assertFixedRun(result)
                    continue
                # The screen's first write fails; the report file holds its own title, alone.
                self.assertEqual(result.doc, TITLE_RECORD)
                self.assertNotIn(SCREEN_TITLE, result.doc)
                self.assertEqual(result.status, 1)
                self.assertEqual(result.stdout, b"")
                # Descriptor 1 is then /dev/null opened for reading: the write is refused access.
                expected_report = b"" if "2>&-" in closing else report(6421, WRITE, b"CON")
                self.assertEqual(result.stderr, expected_report)


    def test_the_command_sees_the_null_device_on_a_closed_handle(self):
        # Standard error closed by the caller: the pause's command finds /dev/null there, never
        # a closed descriptor that a file it opens would take.
        before, prompt, after = SCREEN.partition(PROMPT)
        result = run(stdin=b"readlink /proc/self/fd/2\n",
                     prefix=["/bin/sh", "-c", 'exec "$@" 2>&-', "sh"])
        self.assertEqual((result.status, result.stderr, result.doc), (0, b"", DOC))
        self.assertEqual(result.stdout, before + prompt + b"/dev/null\n" + after)


class ClosedStandardHandlesWithoutNullDevice(ReportTest):
    """The same closed handles where /dev/null cannot be opened to stand in for them (a minimal
    /dev): the report file still takes none of descriptors 0 to 2, and the run ends exactly as it
    does where /dev/null exists."""

    def both_ways(self, closing, stdin=b"\n"):
        with_null = run(stdin=stdin, prefix=["/bin/sh", "-c", f'exec "$@" {closing}', "sh"])
        without = run(stdin=stdin, prefix=faults.without_null_device(closing))
        return with_null, without

    def test_closed_handles(self):
        for closing in [">&-", "<&- >&- 2>&-", "2>&-"]:
            with self.subTest(closing):
                with_null, without = self.both_ways(closing)
                self.assertEqual(without, with_null)

    # A standard input closed where no /dev/null stands in for it is read as that stand-in is:
    # a device whose failed read is an empty reply, so the run goes on.
    def test_closed_standard_input(self):
        with_null, without = self.both_ways("<&-")
        self.assertEqual(without, with_null)

    def test_closed_standard_input_is_not_the_report_file(self):
        # The reply is not read from pelvor.doc (whose end, while the rows still sit in the
        # buffer, would end the input: F6501), and the report file holds the run's rows alone.
        _, without = self.both_ways("<&-")
        self.assertNotIn(b"F6501", without.stderr)
        self.assertEqual((without.status, without.doc, without.stdout), (0, DOC, SCREEN))

    def test_the_pause_command_does_not_inherit_the_report_file(self):
        # The command lists what its shell holds open; the report file is none of it.
        reply = b"for fd in /proc/$$/fd/*; do readlink $fd; done > held\n"
        for closing in ["", "2>&-"]:
            for where, prefix in [("/dev/null", ["/bin/sh", "-c", f'exec "$@" {closing}', "sh"]),
                                  ("no /dev/null", faults.without_null_device(closing))]:
                with self.subTest(closing=closing, where=where), \
                        tempfile.TemporaryDirectory() as cwd:
                    result = run(stdin=reply, cwd=cwd, prefix=prefix)
                    self.assertEqual(result.status, 0, result.stderr)
                    with open(os.path.join(cwd, "held")) as f:
                        held = f.read().split()
                    self.assertTrue(held, "the command listed nothing")
                    self.assertFalse([f for f in held if f.endswith("pelvor.doc")], held)


class NullDeviceReplaced(ReportTest):
    """Something other than the null device at /dev/null (a broken chroot or container): a file
    or a FIFO does not stand in for a closed handle, which stays closed, and the run ends exactly
    as where no /dev/null exists. Neither is opened so that the open waits."""

    def test_a_file_or_a_fifo_at_dev_null(self):
        for kind, closing in itertools.product(["file", "fifo"],
                                               ["<&-", ">&-", "2>&-", "<&- >&- 2>&-"]):
            with self.subTest(kind=kind, closing=closing):
                replaced = run(stdin=b"\n", prefix=faults.null_device_replaced(kind, closing),
                               timeout=30)
                without = run(stdin=b"\n", prefix=faults.without_null_device(closing))
                self.assertEqual(replaced, without)
                if closing in ("<&-", "2>&-"):
                    self.assertFixedRun(replaced)


class ARunWithoutADescriptorBesideAnother(ReportTest):
    """Run A, standard input closed and no descriptor free from 3 on, is held right after its
    open of pelvor.doc (strace delays the open's return), while run B does its whole run in the
    same directory. Whatever A has done there, B's table stays whole in pelvor.doc, and A ends
    with F6417 at its open."""

    HOLD = 2  # seconds: far longer than B's whole run

    def test_the_other_runs_file_is_kept(self):
        strace = faults.tool("strace")
        if strace is None:
            self.skipTest("strace is not installed")
        for where in ["/dev/null", "no /dev/null"]:
            with self.subTest(where), tempfile.TemporaryDirectory() as cwd, \
                    tempfile.TemporaryDirectory() as logs:
                limited, env = faults.open_files_limit(3)
                limited = limited or ["/usr/bin/env"] + [f"{k}={v}" for k, v in env.items()]
                if where == "/dev/null":
                    closing = ["/bin/sh", "-c", 'exec "$@" <&-', "sh"]
                else:
                    closing = faults.without_null_device("<&-")
                log = os.path.join(logs, "a")
                held = [strace, "-f", "-qq", "-o", log, "-e", "trace=openat",
                        "-P", "pelvor.doc", "-P", os.path.join(cwd, "pelvor.doc"),
                        "-e", f"inject=openat:delay_exit={self.HOLD * 1000000}"]
                a = subprocess.Popen(held + closing + limited + command(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=cwd)
                try:
                    # A is held at its open of the report file, or has ended without one.
                    deadline = time.monotonic() + 60
                    opened = False
                    while a.poll() is None and time.monotonic() < deadline:
                        if os.path.exists(log):
                            with open(log, "rb") as f:
                                opened = b"pelvor.doc" in f.read()
                        if opened:
                            break
                        time.sleep(0.01)
                    b = run(stdin=b"\n", cwd=cwd)
                    a_still_held = a.poll() is None
                    a_out, a_err = a.communicate(timeout=60)
                finally:
                    if a.poll() is None:
                        a.kill()
                        a.communicate()
                if opened:
                    self.assertTrue(a_still_held, "run B took longer than A was held")
                self.assertFixedRun(b)
                self.assertEqual((a.returncode, a_out, a_err), (1, b"", report(6417, OPEN)))
                with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                    self.assertEqual(f.read(), DOC)
                self.assertEqual(os.listdir(cwd), ["pelvor.doc"])


class NoDescriptorBeyondTheStandardHandles(ReportTest):
    """A closed standard handle and a descriptor limit that leaves no descriptor from 3 on: the
    report file opens on the closed handle and cannot move up. The run ends with F6417 at the
    open, whether /dev/null exists or not; a file the run created is not left behind, an old one
    keeps its bytes."""

    def test_no_descriptor_to_move_the_report_file_to(self):
        old_bytes = b"old report, kept whole\r\n" * 3
        cases = [
            # (redirections, descriptor limit): standard input closed, and descriptor 3 free
            # but beyond the limit, or within it and taken
            ("<&-", 3),
            ("<&- 3>&2", 4),
        ]
        for (closing, limit), where, old in itertools.product(
                cases, ["/dev/null", "no /dev/null"], [None, old_bytes]):
            name = f"{closing}, --nofile={limit}, {where}, {'an old' if old else 'no'} file"
            with self.subTest(name), tempfile.TemporaryDirectory() as cwd:
                limited, env = faults.open_files_limit(limit)
                # A preloaded library that lowers the limit is given to the program alone, not
                # to the shell that closes its handle.
                limited = limited or ["/usr/bin/env"] + [f"{k}={v}" for k, v in env.items()]
                if where == "/dev/null":
                    prefix = ["/bin/sh", "-c", f'exec "$@" {closing}', "sh"]
                else:
                    prefix = faults.without_null_device(closing)
                if old is not None:
                    with open(os.path.join(cwd, "pelvor.doc"), "wb") as f:
                        f.write(old)
                result = run(stdin=b"\n", cwd=cwd, prefix=prefix + limited)
                self.assertEndsWithReport(result, report(6417, OPEN), doc=old)
                self.assertEqual(os.listdir(cwd), [] if old is None else ["pelvor.doc"])


class OldReportFile(ReportTest):
    """An existing report file is kept as the same file, cut at the title and filled anew; while
    the pause waits it is empty on disk."""

    def test_old_contents(self):
        cases = [
            ("no old file", None),
            ("a longer old file", b"old line that must vanish\r\n" * 200),
            ("an old file of the same length", b"y" * len(DOC)),
            ("a shorter old file", b"short\r\n"),
            ("an empty old file", b""),
        ]
        for name, old in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as cwd:
                path = os.path.join(cwd, "pelvor.doc")
                inode = None
                if old is not None:
                    with open(path, "wb") as f:
                        f.write(old)
                    inode = os.stat(path).st_ino
                size_at_pause, result = run_through_the_pause(
                    cwd, lambda proc: os.stat(path).st_size)
                self.assertEqual(size_at_pause, 0)
                self.assertFixedRun(result)
                if inode is not None:
                    self.assertEqual(os.stat(path).st_ino, inode)


def run_through_the_pause(cwd, at_pause, stdin=subprocess.PIPE, reply=b"\n"):
    """Runs the program in cwd and, once its prompt has come, calls at_pause(proc); then gives it
    the reply, through the run's own pipe (with another stdin, at_pause gives the reply itself).
    Returns what at_pause returned and the whole run, with the report file when it is a file."""
    with tempfile.TemporaryFile() as stderr:
        proc = subprocess.Popen(command(), stdin=stdin, stdout=subprocess.PIPE, stderr=stderr,
                                cwd=cwd)
        try:
            shown = read_until(proc.stdout, PROMPT)
            if not shown.endswith(PROMPT):
                raise AssertionError(f"no prompt: {shown[-200:]!r}")
            seen = at_pause(proc)
            if proc.stdin is not None:
                proc.stdin.write(reply)
                proc.stdin.close()
            shown += proc.stdout.read()
            status = proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
        stderr.seek(0)
        path = os.path.join(cwd, "pelvor.doc")
        doc = None
        if os.path.isfile(path):
            with open(path, "rb") as f:
                doc = f.read()
        return seen, Run(status, shown, stderr.read(), doc)


class FifoReportFile(ReportTest):
    """A FIFO named pelvor.doc: the table reaches its reader byte for byte, and without a reader
    the run is a reported failure, never a wait without end, never a table poured into a pipe
    that nobody reads."""

    def run_into_fifo(self, cwd, reader, prefix=(), program=None, limit=30):
        """Runs the program on cwd's FIFO, with a reader of the test's own when reader is set;
        the Run's doc is what that reader got (None without one)."""
        fd = None
        if reader:
            fd = os.open(os.path.join(cwd, "pelvor.doc"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            argv = list(prefix) + list(program if program is not None else command())
            proc = subprocess.run(argv, input=b"\n", capture_output=True, cwd=cwd, timeout=limit)
            return Run(proc.returncode, proc.stdout, proc.stderr,
                       None if fd is None else read_all(fd))
        finally:
            if fd is not None:
                os.close(fd)

    def test_fifos(self):
        cases = [
            # (name, a reader, the expected report: None for the fixed run)
            ("without a reader", False, report(6412, OPEN)),
            ("with a reader", True, None),
        ]
        for name, reader, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as cwd:
                os.mkfifo(os.path.join(cwd, "pelvor.doc"))
                result = self.run_into_fifo(cwd, reader)
                if expected is None:
                    self.assertFixedRun(result)
                else:
                    self.assertEndsWithReport(result, expected, doc=b"" if reader else None)

    def test_a_reader_that_leaves_at_the_pause(self):
        # The first block goes out at row 11, after the reader has gone: the write fails.
        with tempfile.TemporaryDirectory() as cwd:
            path = os.path.join(cwd, "pelvor.doc")
            os.mkfifo(path)
            fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            _, result = run_through_the_pause(cwd, lambda proc: os.close(fd))
        self.assertEndsWithReport(result, report(6423, WRITE),
                                  stdout=screen_through_row(11) + b"\r\n")

    def test_fifos_by_owner_and_mode(self):
        # Run by a user whom file modes bind (faults.ModeBoundUser).
        user = faults.ModeBoundUser()
        self.addCleanup(user.close)
        own, other = UnprivilegedFaults.OWN, UnprivilegedFaults.OTHER
        cases = [
            # (owner, mode, a reader, the expected report: None for the fixed run)
            (other, 0o644, True, report(6414, OPEN)),
            (own, 0o444, True, report(6414, OPEN)),
            (other, 0o666, False, report(6412, OPEN)),
            (other, 0o666, True, None),
        ]
        for owner, mode, reader, expected in cases:
            name = f"{owner}, mode {mode:04o}, {'with' if reader else 'without'} a reader"
            with self.subTest(name), user.directory() as cwd:
                if owner == other:
                    faults.skip_unless(faults.another_users_file())
                path = os.path.join(cwd, "pelvor.doc")
                os.mkfifo(path)
                if owner == own:
                    user.own(path)
                os.chmod(path, mode)
                result = self.run_into_fifo(cwd, reader, prefix=user.prefix, program=user.argv)
                if expected is None:
                    self.assertFixedRun(result)
                else:
                    self.assertEndsWithReport(result, expected, doc=b"" if reader else None)


def read_all(fd):
    """What a non-blocking reader of a FIFO holds once its writers are gone."""
    got = b""
    while chunk := os.read(fd, 65536):
        got += chunk
    return got


class DeviceReportFile(ReportTest):
    """pelvor.doc a link to a device. A character device has no length to cut and is written as
    it is; a block device cannot be cut either, and is refused: its old bytes stay, and nothing is
    written over them."""

    def test_a_character_device(self):
        with tempfile.TemporaryDirectory() as cwd:
            os.symlink("/dev/null", os.path.join(cwd, "pelvor.doc"))
            result = run(stdin=b"\n", cwd=cwd)
        self.assertEqual((result.stderr, result.status, result.stdout), (b"", 0, SCREEN))
        self.assertEqual(result.doc, b"")  # what the null device gives back

    def test_a_block_device(self):
        losetup = faults.tool("losetup")
        if os.geteuid() != 0 or losetup is None:
            self.skipTest("needs root and losetup to make a loop device")
        old = b"the device's old bytes\n" * 2048
        with tempfile.TemporaryDirectory() as cwd:
            image = os.path.join(cwd, "image")
            with open(image, "wb") as f:
                f.write(old)
            attach = subprocess.run([losetup, "-f", "--show", image], capture_output=True)
            if attach.returncode != 0:
                self.skipTest(f"cannot attach a loop device: {attach.stderr!r}")
            device = attach.stdout.decode().strip()
            try:
                os.symlink(device, os.path.join(cwd, "pelvor.doc"))
                result = run(stdin=b"\n", cwd=cwd)
            finally:
                subprocess.run([losetup, "-d", device], check=True)
            with open(image, "rb") as f:
                after = f.read()
        # The cut is the first write statement's: nothing reaches the screen or the device.
        self.assertEndsWithReport(result, report(6423, WRITE), doc=old)
        self.assertEqual(after, old)


if __name__ == "__main__":
    unittest.main()
