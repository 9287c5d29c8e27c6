"""Termination signals against the built program, sent for real while it waits on a device.

A signal ends the run whatever the program is doing: blocked in a screen write to a pipe nobody
reads or to a terminal whose output is stopped, blocked in a report file write to a FIFO nobody
drains, or waiting at the pause on a terminal that hangs up. Every case ends by the signal, with
the report file complete up to what the run had written, and without a hang.
"""

import fcntl
import os
import select
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from pelvor_run import command, ended, fill_pipe, golden, never_left_running, read_waiting
from test_pause import read_until, take_controlling_terminal

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
ROWS_0_TO_10 = 195 + 81 * 10  # the report file's bytes up to the pause
F6423_CLOSE_DOC = b"\r\nrun-time error F6423: CLOSE(pelvor.doc)\r\n- write failed\r\n"

# Longer than any of these runs takes when it works; a run still there after it hangs.
HANG = 20

# Busy processes beside the runs that race: more of them than there are processors, so that the
# runs are preempted at varying points.
BUSY = (os.cpu_count() or 1) + 2


def raw_output(fd):
    """The terminal shows the program's bytes as they are."""
    attrs = termios.tcgetattr(fd)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


def wait_for_write(pid, fd, limit=HANG):
    """Waits until process pid is blocked in a write to its descriptor fd."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/syscall") as f:
                words = f.read().split()
        except OSError:
            words = []
        # The write system call's number and its first argument, on this machine's table.
        if len(words) > 1 and words[0] == str(WRITE_CALL) and int(words[1], 16) == fd:
            # Seen twice a moment apart: waiting there, not passing through.
            time.sleep(0.05)
            with open(f"/proc/{pid}/syscall") as f:
                if f.read().split()[:2] == words[:2]:
                    return True
        time.sleep(0.02)
    return False


WRITE_CALL = {"x86_64": 1, "aarch64": 64}.get(os.uname().machine)


def end_by(proc, sig):
    """Sends sig and returns how the run ended (None: it hung) and its standard error."""
    proc.send_signal(sig)
    return ended(proc, HANG), proc.stderr.read()


class BlockedScreen(unittest.TestCase):
    """Row 11's screen write, after the pause, waits for room that never comes; a signal ends
    the run all the same, and the end's own line end, which cannot go out either, does not hold
    it."""

    def setUp(self):
        if WRITE_CALL is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

    def run_blocked(self, screen, sig):
        """screen: (the program's standard output, the test's end of it, what makes it take no
        more bytes)."""
        out, reader, block = screen
        with tempfile.TemporaryDirectory() as cwd:
            proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=out,
                                    stderr=subprocess.PIPE, cwd=cwd, start_new_session=True)
            try:
                with never_left_running(proc):
                    shown = read_until(reader, PROMPT, HANG)
                    self.assertTrue(shown.endswith(PROMPT), shown[-200:])
                    block()
                    proc.stdin.write(b"\r\n")
                    proc.stdin.close()
                    self.assertTrue(wait_for_write(proc.pid, 1), "the screen write never waited")
                    status, err = end_by(proc, sig)
            finally:
                os.close(reader)
                os.close(out)
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        return status, err, doc

    @staticmethod
    def pipe_nobody_reads():
        """A pipe read up to the prompt, then filled to the last byte and read no more."""
        r, w = os.pipe()

        return w, r, lambda: fill_pipe(w)

    @staticmethod
    def terminal_stopped():
        """A terminal whose output is stopped with Ctrl-S after the prompt."""
        master, slave = os.openpty()
        raw_output(slave)

        def stop():
            os.write(master, b"\x13")
            # The terminal takes the keystroke in a moment of its own.
            writable = select.poll()
            writable.register(slave, select.POLLOUT)
            deadline = time.monotonic() + HANG
            while writable.poll(0) and time.monotonic() < deadline:
                time.sleep(0.01)

        return slave, master, stop

    def test_a_signal_ends_a_run_whose_screen_cannot_take_its_bytes(self):
        for how, make in [("a pipe nobody reads", self.pipe_nobody_reads),
                          ("a terminal stopped with Ctrl-S", self.terminal_stopped)]:
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(screen=how, signal=sig.name):
                    status, err, doc = self.run_blocked(make(), sig)
                    self.assertEqual(status, -sig, "None: the run hung")
                    self.assertEqual(err, b"")
                    self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


class BlockedReportFile(unittest.TestCase):
    """pelvor.doc is a FIFO whose reader never reads, full before the run starts: the block
    write during row 11 waits for room. A signal ends the run; the end's own last write cannot go
    out either and is reported, and the run still ends by the signal."""

    def setUp(self):
        if WRITE_CALL is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

    def test_a_signal_ends_a_run_whose_report_file_cannot_take_its_block(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as cwd:
                filled = 0

                def fill(held):
                    nonlocal filled
                    try:
                        while True:
                            filled += os.write(held, b"f" * 4096)
                    except BlockingIOError:
                        pass

                status, err, screen, left = signal_a_run_that_waits_on_a_fifo(self, cwd, fill, sig)
                self.assertEqual(status, -sig, "None: the run hung")
                self.assertEqual(err, F6423_CLOSE_DOC)
                # The FIFO holds what the test put in and nothing of the run.
                self.assertEqual(left, b"f" * filled)
                # Row 11 went to the screen before its report record found the buffer full;
                # the end ended its line.
                before, _, after = golden("fixed_run.stdout").partition(PROMPT)
                row11 = after.split(b"\r\n")[1]
                self.assertEqual(screen, before + PROMPT + b"\r\n" + row11 + b"\r\n")


class BlockLandedInPart(unittest.TestCase):
    """A block of the report file that has landed in part when a signal stops its write: a limit
    on the file size lets the first block's write store 600 of its bytes, and the signal comes
    with the write of the rest (strace stops that write with EINTR and sends SIGTERM, holding the
    program a moment first, while the test lifts the limit). The end finishes the block from
    where it stands, then the record being stored, and the file is the fixed run's through row
    11, no byte of it twice."""

    LANDED = 600
    HOLD = 1  # seconds: time enough to lift the limit

    def test_the_end_finishes_the_block_from_where_it_stands(self):
        strace, prlimit = shutil.which("strace"), shutil.which("prlimit")
        if strace is None or prlimit is None:
            self.skipTest("strace or prlimit is not installed")
        if os.environ.get("PELVOR_CMD") or os.environ.get("PELVOR_EMULATOR"):
            self.skipTest("the program is started through a runner: its calls are not its own")
        limited = [prlimit, f"--fsize={self.LANDED}:"] + command()
        with tempfile.TemporaryDirectory() as cwd:
            # The writes up to the one that stores the block's first part, counted as strace
            # counts them.
            log = os.path.join(cwd, "log")
            subprocess.run([strace, "-qq", "-o", log, "-e", "trace=write"] + limited,
                           input=b"\n", capture_output=True, cwd=cwd, timeout=60)
            with open(log, "rb") as f:
                writes = [line for line in f.read().splitlines() if line.startswith(b"write(")]
            os.remove(os.path.join(cwd, "pelvor.doc"))
            landed = [i for i, w in enumerate(writes, 1)
                      if w.startswith(b"write(3,") and w.endswith(b"= %d" % self.LANDED)]
            if not landed:
                self.skipTest(f"the file size limit stored no part of a block: {writes[-3:]!r}")
            rest = landed[0] + 1
            inject = (f"inject=write:error=EINTR:signal=SIGTERM:delay_exit={self.HOLD * 1000000}"
                      f":when={rest}")
            proc = subprocess.Popen([strace, "-qq", "-o", log, "-e", "trace=write", "-e", inject]
                                    + limited, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, cwd=cwd)
            with never_left_running(proc):
                proc.stdin.write(b"\n")
                proc.stdin.close()
                doc = os.path.join(cwd, "pelvor.doc")
                deadline = time.monotonic() + HANG
                while time.monotonic() < deadline and not (
                        os.path.exists(doc) and os.path.getsize(doc) == self.LANDED):
                    time.sleep(0.01)
                with open(f"/proc/{proc.pid}/task/{proc.pid}/children") as f:
                    program = f.read().split()[0]
                subprocess.run([prlimit, "--pid", program, "--fsize=unlimited"], check=True)
                proc.stdout.read()
                err = proc.stderr.read()
                status = ended(proc, HANG)
            with open(doc, "rb") as f:
                kept = f.read()
        self.assertEqual((status, err), (-signal.SIGTERM, b""))
        through_row_11 = ROWS_0_TO_10 + 81
        self.assertEqual(kept, golden("fixed_run.doc")[:through_row_11])


class SignalDuringTheEnd(unittest.TestCase):
    """pelvor.doc is a FIFO with room for one block, whose reader never reads: the block of row
    11 goes in, and the end's last write, after the stop, waits for room. One signal, the first
    the run gets, ends it at once: the end it comes to gives up waiting, reports the write it
    could not make, and the run ends by the signal."""

    def setUp(self):
        if WRITE_CALL is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

    def test_one_signal_ends_an_end_that_waits_on_the_report_file(self):
        def room_for_one_block(held):
            # One page of a pipe, three quarters full.
            self.assertEqual(fcntl.fcntl(held, fcntl.F_SETPIPE_SZ, 4096), 4096)
            self.assertEqual(os.write(held, b"f" * 3072), 3072)

        with tempfile.TemporaryDirectory() as cwd:
            status, err, screen, left = signal_a_run_that_waits_on_a_fifo(
                self, cwd, room_for_one_block, signal.SIGTERM,
                shown_first=b"Stop - Program terminated.\r\n")
        self.assertEqual(status, -signal.SIGTERM, "None: the run hung")
        self.assertEqual(err, F6423_CLOSE_DOC)
        self.assertEqual(left, b"f" * 3072 + golden("fixed_run.doc")[:1024])
        self.assertEqual(screen, golden("fixed_run.stdout"))


def signal_a_run_that_waits_on_a_fifo(test, cwd, fill, sig, shown_first=None):
    """Runs the program in cwd, pelvor.doc a FIFO that the test holds open for both (so neither
    side waits for the other) and fills with fill(its descriptor, non-blocking), the reply an
    empty line. Once the screen has shown shown_first (when given) and the program waits in a
    write to the FIFO, sends sig. Returns how the run ended (None: it hung), its standard error,
    its screen, and what the FIFO holds after it."""
    fifo = os.path.join(cwd, "pelvor.doc")
    os.mkfifo(fifo)
    held = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
    try:
        fill(held)
        out_r, out_w = os.pipe()
        proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=out_w,
                                stderr=subprocess.PIPE, cwd=cwd)
        os.close(out_w)
        try:
            with never_left_running(proc):
                proc.stdin.write(b"\r\n")
                proc.stdin.close()
                screen = b""
                if shown_first is not None:
                    screen = read_until(out_r, shown_first, HANG)
                    test.assertTrue(screen.endswith(shown_first), screen[-200:])
                fd = report_file_descriptor(proc.pid)
                test.assertIsNotNone(fd, "the report file was not opened")
                test.assertTrue(wait_for_write(proc.pid, fd), "the write never waited")
                status, err = end_by(proc, sig)
                screen += read_until(out_r, None, HANG)
        finally:
            os.close(out_r)
        return status, err, screen, read_waiting(held)
    finally:
        os.close(held)


def report_file_descriptor(pid, limit=HANG):
    """The descriptor process pid has pelvor.doc open on, once it has."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            for name in os.listdir(f"/proc/{pid}/fd"):
                try:
                    if os.readlink(f"/proc/{pid}/fd/{name}").endswith("/pelvor.doc"):
                        return int(name)
                except OSError:
                    pass
        except OSError:
            pass
        time.sleep(0.02)
    return None


def on_a_terminal(cwd):
    """The program started in cwd on a new terminal of its own, its standard input and output,
    as a login's: returns the run and the terminal's other side. Standard error is a pipe."""
    master, slave = os.openpty()
    raw_output(slave)
    proc = subprocess.Popen(command(), stdin=slave, stdout=slave, stderr=subprocess.PIPE, cwd=cwd,
                            start_new_session=True, preexec_fn=take_controlling_terminal)
    os.close(slave)
    return proc, master


class Hangup(unittest.TestCase):
    """The terminal goes away while the pause waits for the reply (its master side is closed):
    the run ends by SIGHUP. The end's line end fails on the dead terminal, and that is no I/O
    error of the run's: no report, no status of its own."""

    def test_the_terminal_hangs_up_at_the_pause(self):
        with tempfile.TemporaryDirectory() as cwd:
            proc, master = on_a_terminal(cwd)
            with never_left_running(proc):
                shown = read_until(master, PROMPT, HANG)
                os.close(master)
                self.assertTrue(shown.endswith(PROMPT), shown[-200:])
                status = ended(proc, HANG)
                err = proc.stderr.read()
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        self.assertEqual(status, -signal.SIGHUP)
        self.assertEqual(err, b"")
        self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])

    def test_a_hangup_races_no_end_into_an_error_under_load(self):
        # The terminal's hang-up reaches the program twice, as SIGHUP and as a read that ends and
        # writes that fail, in either order. With busy processes beside it, the order varies from
        # run to run; every run still ends by SIGHUP, with no report.
        busy = [subprocess.Popen(["/usr/bin/python3", "-c", "while True: pass"],
                                 stdin=subprocess.DEVNULL) for _ in range(BUSY)]
        try:
            for attempt in range(100):
                with self.subTest(attempt=attempt):
                    self.test_the_terminal_hangs_up_at_the_pause()
        finally:
            for proc in busy:
                proc.kill()
                proc.wait()


# A session leader that ignores SIGHUP for itself, as a shell does while it runs a job: it takes
# the terminal on its standard input as the session's, starts the program in its own process
# group (the terminal's foreground) with SIGHUP as given, waits for it and writes how it ended to
# the descriptor named first. Only the program, which the kernel does not signal, can end the run.
SESSION_LEADER = r"""
import os, signal, sys
report, disposition, argv = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
signal.signal(signal.SIGHUP, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.close(report)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    signal.signal(signal.SIGHUP, signal.SIG_IGN if disposition == "ignored" else signal.SIG_DFL)
    os.execv(argv[0], argv)
_, status = os.waitpid(pid, 0)
os.write(report, b"%d" % os.waitstatus_to_exitcode(status))
"""


class HangupMetByTheRead(unittest.TestCase):
    """Standard input is a terminal in line mode, and the program's only tie to it: standard
    output and error are files, and the terminal is no controlling terminal of the program's, so
    the kernel sends no SIGHUP and no screen write fails. The terminal hangs up at the pause: the
    read alone meets it, and the run ends by SIGHUP all the same."""

    def test_the_read_alone_meets_the_hangup(self):
        master, slave = os.openpty()
        with tempfile.TemporaryDirectory() as cwd, \
                tempfile.TemporaryFile() as screen, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(command(), stdin=slave, stdout=screen, stderr=err, cwd=cwd,
                                    start_new_session=True)
            os.close(slave)
            try:
                with never_left_running(proc):
                    shown = wait_for_file(screen, PROMPT)
                    self.assertTrue(shown.endswith(PROMPT), shown[-200:])
                    os.close(master)
                    master = None
                    status = ended(proc, HANG)
            finally:
                if master is not None:
                    os.close(master)
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
            screen.seek(0)
            err.seek(0)
            shown, err = screen.read(), err.read()
        self.assertEqual(status, -signal.SIGHUP)
        self.assertEqual(err, b"")
        self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])
        # The prompt, then the end of its line from the end of the run.
        self.assertEqual(shown, golden("fixed_run.stdout").partition(PROMPT)[0] + PROMPT + b"\r\n")


def wait_for_file(f, marker, limit=HANG):
    """What the open file f holds, once marker is at its end or limit seconds have passed."""
    deadline = time.monotonic() + limit
    while True:
        f.seek(0)
        held = f.read()
        if held.endswith(marker) or time.monotonic() > deadline:
            return held
        time.sleep(0.01)


class HangupUnderAShell(unittest.TestCase):
    """The program is not its session's leader: the terminal's hang-up signals only the leader,
    and the program finds the terminal dead, at the pause's read or at the next screen write."""

    def hang_up(self, typed=None, shown_before=None, prepare=None, disposition="default"):
        """Runs the program under SESSION_LEADER; at the pause types typed (if any) and waits for
        shown_before, then closes the terminal's master. Returns (how the program ended, its
        standard error, the report file)."""
        master, slave = os.openpty()
        raw_output(slave)
        if prepare is not None:
            prepare(slave)
        report_r, report_w = os.pipe()
        with tempfile.TemporaryDirectory() as cwd:
            leader = subprocess.Popen(
                ["/usr/bin/python3", "-c", SESSION_LEADER, str(report_w), disposition]
                + command(), stdin=slave, stdout=slave, stderr=subprocess.PIPE, cwd=cwd,
                pass_fds=(report_w,), start_new_session=True, preexec_fn=take_controlling_terminal)
            os.close(slave)
            os.close(report_w)
            try:
                with never_left_running(leader):
                    shown = read_until(master, PROMPT, HANG)
                    self.assertTrue(shown.endswith(PROMPT), shown[-200:])
                    if typed is not None:
                        os.write(master, typed)
                        shown = read_until(master, shown_before, HANG)
                        self.assertIn(shown_before, shown)
                    os.close(master)
                    master = None
                    how = read_until(report_r, None, HANG)
                    self.assertEqual(ended(leader, HANG), 0)
                    err = leader.stderr.read()
            finally:
                os.close(report_r)
                if master is not None:
                    os.close(master)
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        self.assertNotEqual(how, b"", "the program never ended")
        return int(how), err, doc

    def test_a_hangup_found_by_the_program_ends_it_by_sighup(self):
        def no_line_mode(fd):
            attrs = termios.tcgetattr(fd)
            attrs[3] &= ~termios.ICANON
            termios.tcsetattr(fd, termios.TCSANOW, attrs)

        def returns_at_once(fd):
            attrs = termios.tcgetattr(fd)
            attrs[3] &= ~termios.ICANON
            attrs[6][termios.VMIN] = 0
            attrs[6][termios.VTIME] = 0
            termios.tcsetattr(fd, termios.TCSANOW, attrs)

        cases = [
            # (where the program meets the dead terminal, the terminal's mode, typed at the
            #  pause, what is shown before the terminal goes)
            ("the reply's read", None, None, None),
            ("the reply's read", no_line_mode, None, None),
            ("the reply's read", returns_at_once, None, None),
            # The pause's command is running when the terminal goes: it ends, and row 11's
            # screen write fails. What the command says of the dead terminal (its read ends or
            # fails, as the hang-up reaches it) is its own, not the program's.
            ("a screen write", None, b"echo $((6 * 7)); cat >/dev/null 2>&1\r", b"42\n"),
        ]
        for where, mode, typed, shown in cases:
            with self.subTest(where=where, mode=getattr(mode, "__name__", "line mode")):
                how, err, doc = self.hang_up(typed, shown, mode)
                self.assertEqual(how, -signal.SIGHUP)
                self.assertEqual(err, b"")
                self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])

    def test_a_caller_that_ignores_sighup_keeps_the_run_going_to_its_failed_write(self):
        # Started with SIGHUP ignored (nohup, trap '' HUP), the program was asked to outlive a
        # hang-up: the pause's read gives an empty reply, and row 11's write to the dead terminal
        # is reported as the failed write it is.
        how, err, doc = self.hang_up(disposition="ignored")
        self.assertEqual(how, 1)
        self.assertEqual(err, b"\r\nrun-time error F6423: WRITE(CON)\r\n- write failed\r\n")
        self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


if __name__ == "__main__":
    unittest.main()
