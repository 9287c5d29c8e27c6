"""The pause's command as a shell user expects it, against the built program.

The command inherits what the caller left ignored; the program waits for it as the C library's
system() does, so Ctrl-C at the terminal stops the command and not the run, and once the command
has ended the program's own handling of the keyboard's signals is back; a termination signal sent
to the program reaches the command's shell and is waited out, so nothing that shell does happens
after the program has gone, while the programs the shell started are their own and may outlive
the run; a descriptor the caller passed to the program reaches the command, as with system(); and
a reply holding a NUL is not run.

The tests wait for events, not for the clock: a word from the command, a signal no longer
pending, a call the program waits in, a FIFO's reader.
"""

import errno
import os
import resource
import signal
import subprocess
import tempfile
import time
import unittest

from pelvor_run import command, emulator, ended, golden, never_left_running, run, stdin_sources
from test_pause import read_until
from test_signals import WRITE_CALL, BlockedScreen, end_by, on_a_terminal, wait_for_write

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
ROWS_0_TO_10 = 195 + 81 * 10  # the report file's bytes up to the pause
HANG = 20  # longer than any of these runs takes when it works


def ignoring(signals):
    """A preexec_fn that starts the program with signals ignored, as `trap '' ...` or nohup do."""
    def start():
        for sig in signals:
            signal.signal(sig, signal.SIG_IGN)
    return start


def bits(signals):
    mask = 0
    for sig in signals:
        mask |= 1 << (sig - 1)
    return mask


# The signals the program changes for itself, one way or the other.
ITS_OWN = (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM,
           signal.SIGHUP, signal.SIGFPE)


class InheritedDispositions(unittest.TestCase):
    # qemu's user-mode emulator keeps a signal its program ignores as caught by a handler of its
    # own, which the command's execve resets: the command gets the emulator's dispositions, not
    # the program's.
    @unittest.skipIf(emulator(), "under an emulator the command inherits the emulator's dispositions")
    def test_signals_ignored_at_start_stay_ignored_in_the_command(self):
        # The command writes down what it runs with ignored. Of the signals the program handles
        # itself, exactly those the caller left ignored are ignored there too.
        for ignored in [(), (signal.SIGHUP,), (signal.SIGHUP, signal.SIGINT),
                        (signal.SIGPIPE, signal.SIGXFSZ), (signal.SIGTERM, signal.SIGQUIT)]:
            with self.subTest(ignored=[s.name for s in ignored]), \
                    tempfile.TemporaryDirectory() as cwd:
                result = run(stdin=b"grep SigIgn /proc/self/status > dispositions\r\n", cwd=cwd,
                             preexec_fn=ignoring(ignored))
                self.assertEqual(result.status, 0, result.stderr)
                with open(os.path.join(cwd, "dispositions")) as f:
                    mask = int(f.read().split()[1], 16)
                self.assertEqual(mask & bits(ITS_OWN), bits(ignored), hex(mask))


def pending(pid):
    """The signals waiting for process pid, shared and its own thread's, as a bit mask."""
    mask = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("SigPnd:", "ShdPnd:")):
                mask |= int(line.split()[1], 16)
    return mask


def delivered(proc, sig, limit=HANG):
    """Sends sig to the run and waits until the kernel has handed it to the program (no longer
    pending): its handler has then run, or runs, before any later signal of the same kind."""
    proc.send_signal(sig)
    deadline = time.monotonic() + limit
    while pending(proc.pid) & bits([sig]):
        if time.monotonic() > deadline:
            raise AssertionError(f"{sig.name} still pending after {limit} s")
        time.sleep(0.005)


def no_reader(fifo):
    """True when no process has fifo open for reading (or waits in its open to read it). A
    reader that there is meets the end of its input: this is for a gate no one may pass."""
    try:
        fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError as e:
        if e.errno == errno.ENXIO:
            return True
        raise
    os.close(fd)
    return False


def open_gate(fifo, limit=HANG):
    """Lets a command waiting in "read x < gate" go on, once it is there to read. False when no
    reader came within limit seconds."""
    deadline = time.monotonic() + limit
    while True:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO or time.monotonic() > deadline:
                return False
        time.sleep(0.005)
    os.write(fd, b"go\n")
    os.close(fd)
    return True


def wait_for_program(session, name, limit=HANG):
    """Waits until a process of the session runs the program name (its execve done)."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            comm = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat[stat.rindex(")") + 2:].split()
            if comm == name and int(fields[3]) == session:
                return
        time.sleep(0.01)
    raise AssertionError(f"no {name} started within {limit} s")


class SignalsWhileTheCommandRuns(unittest.TestCase):
    def start(self, reply, cwd):
        """The program on a pipe, answering the pause with reply; returns it once the command
        has said "started"."""
        out_r, out_w = os.pipe()
        proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=out_w,
                                stderr=subprocess.PIPE, cwd=cwd)
        os.close(out_w)
        self.addCleanup(os.close, out_r)
        self.enterContext(never_left_running(proc))
        proc.stdin.write(reply + b"\r\n")
        proc.stdin.close()
        self.assertIn(PROMPT + b"started", read_until(out_r, b"started", HANG))
        return proc

    def test_a_termination_signal_reaches_the_command_and_is_waited_out(self):
        # The program ends by the signal, with the report file as at the pause, and only when the
        # command has ended: what the command itself writes, it writes before the program has
        # gone. The command waits at a gate, a FIFO, that the test opens once the signals are in.
        cases = [
            # The command's shell ends of the signal passed on: its last word never comes.
            ("dies of it", "echo started; read x < gate; echo late > marker", 1, False),
            # It ignores the signal passed on and finishes; the program waits for that.
            ("ignores it", "trap '' TERM HUP; echo started; read x < gate; echo done > marker",
             1, True),
            # It ignores it, and a second signal kills it.
            ("ignores it, killed by a second",
             "trap '' TERM HUP; echo started; read x < gate; echo late > marker", 2, False),
        ]
        for how, reply, times, marker_at_exit in cases:
            for sig in (signal.SIGTERM, signal.SIGHUP):
                with self.subTest(command=how, signal=sig.name), \
                        tempfile.TemporaryDirectory() as cwd:
                    gate = os.path.join(cwd, "gate")
                    os.mkfifo(gate)
                    proc = self.start(reply.encode(), cwd)
                    for _ in range(times):
                        delivered(proc, sig)
                    if marker_at_exit:
                        self.assertTrue(open_gate(gate), "the command never came to its gate")
                    status = ended(proc, HANG)
                    marker = os.path.join(cwd, "marker")
                    self.assertEqual(os.path.exists(marker), marker_at_exit)
                    self.assertEqual(status, -sig)
                    self.assertEqual(proc.stderr.read(), b"")
                    with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                        self.assertEqual(f.read(), golden("fixed_run.doc")[:ROWS_0_TO_10])
                    # Nor does anything of the command come later: no shell of it is left
                    # waiting at the gate to write the marker.
                    self.assertTrue(no_reader(gate))

    def test_the_commands_own_children_outlive_a_run_ended_by_a_signal(self):
        # A termination signal is passed on to the shell the program started, not to the
        # programs that shell starts in turn: as with a killed program that used system(), its
        # command's children are their own. Here an inner shell outlives the run and writes its
        # mark once the test lets it go on, after the run has ended.
        reply = "sh -c 'echo started; read x < gate; echo late > marker'; true"
        with tempfile.TemporaryDirectory() as cwd:
            gate = os.path.join(cwd, "gate")
            os.mkfifo(gate)
            proc = self.start(reply.encode(), cwd)
            delivered(proc, signal.SIGTERM)
            self.assertEqual(ended(proc, HANG), -signal.SIGTERM)
            marker = os.path.join(cwd, "marker")
            self.assertFalse(os.path.exists(marker))
            self.assertTrue(open_gate(gate), "the inner shell did not outlive the run")
            deadline = time.monotonic() + HANG
            while not os.path.exists(marker) and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertTrue(os.path.exists(marker), "the inner shell never went on")

    def test_ctrl_c_at_the_terminal_stops_the_command_and_the_run_goes_on(self):
        # The terminal's interrupt reaches its whole foreground group: the program and its
        # command. The command ends of it; the program, waiting, goes on to row 11 and the stop.
        with tempfile.TemporaryDirectory() as cwd:
            proc, master = on_a_terminal(cwd)
            try:
                with never_left_running(proc):
                    self.assertIn(PROMPT, read_until(master, PROMPT, HANG))
                    os.write(master, b"echo started; sleep 30; echo not reached\r")
                    self.assertIn(b"\nstarted\n", read_until(master, b"\nstarted\n", HANG))
                    # Typed once the sleep runs: a shell that an interrupt reaches while it starts
                    # a program (between its fork and its wait) acts on it only once that program
                    # has ended, and the sleep would run its 30 seconds.
                    wait_for_program(proc.pid, "sleep")
                    os.write(master, b"\x03")
                    shown = read_until(master, b"Stop - Program terminated.", HANG)
                    status = ended(proc, HANG)
                    err = proc.stderr.read()
            finally:
                os.close(master)
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        self.assertEqual(status, 0)
        self.assertEqual(err, b"")
        self.assertNotIn(b"not reached", shown)
        self.assertIn(b"\n11 ", shown)
        self.assertEqual(doc, golden("fixed_run.doc"))


def no_core_dump():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class SignalsAfterTheCommand(unittest.TestCase):
    """Once the command has ended, the program's own handling of the keyboard's signals is back:
    with row 11's screen write waiting on a pipe nobody reads, an interrupt ends the run by it
    (the report file written out to the pause), and a quit ends it as the signal's default does,
    as before the pause."""

    def setUp(self):
        if WRITE_CALL is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

    def test_the_keyboards_signals_after_the_command(self):
        doc = golden("fixed_run.doc")
        for sig, doc_at_end in [(signal.SIGINT, doc[:ROWS_0_TO_10]), (signal.SIGQUIT, b"")]:
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as cwd:
                out, reader, fill = BlockedScreen.pipe_nobody_reads()
                proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=out,
                                        stderr=subprocess.PIPE, cwd=cwd, start_new_session=True,
                                        preexec_fn=no_core_dump)
                try:
                    with never_left_running(proc):
                        shown = read_until(reader, PROMPT, HANG)
                        self.assertTrue(shown.endswith(PROMPT), shown[-200:])
                        fill()
                        # A command that writes nothing, so that it is not held by the full pipe.
                        proc.stdin.write(b": > ran\r\n")
                        proc.stdin.close()
                        self.assertTrue(wait_for_write(proc.pid, 1),
                                        "row 11's screen write never waited")
                        self.assertTrue(os.path.exists(os.path.join(cwd, "ran")))
                        status, err = end_by(proc, sig)
                finally:
                    os.close(reader)
                    os.close(out)
                with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                    self.assertEqual(f.read(), doc_at_end)
                self.assertEqual(status, -sig, "None: the run hung")
                # An emulator carries out a default action itself and says so on standard error.
                if not (emulator() and sig == signal.SIGQUIT):
                    self.assertEqual(err, b"")


class DescriptorsOfTheCaller(unittest.TestCase):
    def test_a_descriptor_the_caller_passed_reaches_the_command(self):
        # As with system(): what the program's caller left open beyond the standard handles is
        # the command's too. (The program's own, the report file's, is not: test_report_faults.)
        with tempfile.TemporaryDirectory() as cwd:
            result = run(stdin=b"echo through the descriptor of the caller >&9\r\n", cwd=cwd,
                         prefix=["/bin/sh", "-c", 'exec "$@" 9>passed', "sh"])
            with open(os.path.join(cwd, "passed"), "rb") as f:
                passed = f.read()
        self.assertEqual(passed, b"through the descriptor of the caller\n")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout, golden("fixed_run.stdout"))
        self.assertEqual(result.doc, golden("fixed_run.doc"))


class NulInTheReply(unittest.TestCase):
    def test_a_reply_holding_a_nul_is_not_run(self):
        # The part before the NUL would be another command: nothing is run, nothing is said.
        plain = golden("fixed_run.stdout")
        for reply in [b"echo shown\x00; echo more\r\n", b"\x00echo shown\r\n",
                      b"echo shown\x00\x00x\r\n"]:
            for how, stdin in stdin_sources(reply):
                with self.subTest(reply=reply, stdin=how):
                    result = run(stdin=stdin)
                    self.assertEqual(result.status, 0)
                    self.assertEqual(result.stderr, b"")
                    self.assertEqual(result.stdout, plain)
                    self.assertEqual(result.doc, golden("fixed_run.doc"))


if __name__ == "__main__":
    unittest.main()
