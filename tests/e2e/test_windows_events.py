"""Console control events against the Windows build under wine.

A Ctrl-C typed on the console (wine on a pseudo-terminal, whose terminal sends SIGINT to every
process on it), or a SIGINT sent to the wine process or to its whole process group: wine makes
each SIGINT a Ctrl-C event of the process that receives it. The program takes an event up on its own thread: it ends the run
whatever that thread waits on, except that a Ctrl-C raised while the pause's command exists (from
its creation up to a clock's tick after its end, by the system's record) is the command's,
however late the program's own thread for it runs and whatever status the command ends with: the
program waits for the command, as a POSIX shell's system() does.
"""

import contextlib
import fcntl
import os
import random
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from pelvor_run import command, ended, fill_pipe, golden, never_left_running
from test_windows_pause import launched_program, windows_path

WINDOWS = os.environ.get("PELVOR_SYSTEM") == "windows"

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command."
STOP = b"Stop - Program terminated."
ROWS_0_TO_10 = 195 + 81 * 10  # the report file's bytes up to the pause
CTRL_C_EXIT = 0xC000013A & 0xFF  # the status of a process a console event ended, as Linux sees it

# Longer than any of these runs takes when it works; a run still there after it hangs.
HANG = 30


def sleeper_path():
    path = os.environ.get("PELVOR_WINDOWS_SLEEPER")
    if not path:
        raise unittest.SkipTest("PELVOR_WINDOWS_SLEEPER is not set")
    return windows_path(path)


def sleeper(milliseconds):
    """The pause's reply that runs the test sleeper for so long, through the interpreter."""
    return (sleeper_path() + " %d" % milliseconds).encode()


def sleeper_as_interpreter():
    """The program's command line with COMSPEC naming the test sleeper: the pause's command is
    then the sleeper itself, and the reply its arguments (no interpreter between the two takes
    the Ctrl-C in its own way)."""
    return launched_program([("ComSpec", None), ("COMSPEC", sleeper_path())])


def sleeper_arguments(milliseconds, status=None):
    """A reply for sleeper_as_interpreter: the sleeper waits so long; with a status, it takes up
    a Ctrl-C itself and exits with that status."""
    return (b"%d" % milliseconds) + (b"" if status is None else b" %d" % status)


def report_file(cwd):
    path = os.path.join(cwd, "pelvor.doc")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def on_the_console():
    # In the child, after the new session is made: the terminal becomes its console.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Console:
    """The program on a pseudo-terminal of its own, as on a console window: wine's console reads
    the keys typed (Enter is CR, so the terminal must not turn it into LF first), and the terminal
    makes a typed Ctrl-C a SIGINT for every process on it, which wine makes a console event."""

    def __init__(self, cwd, program=None):
        self.master, slave = os.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[0] &= ~termios.ICRNL
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self.proc = subprocess.Popen(program or command(), stdin=slave, stdout=slave,
                                     stderr=slave, cwd=cwd, start_new_session=True,
                                     preexec_fn=on_the_console)
        os.close(slave)
        self.shown = b""

    def read_until(self, marker, limit=HANG):
        deadline = time.monotonic() + limit
        while marker not in self.shown and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], deadline - time.monotonic())
            if not ready:
                break
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # the other side has closed
                break
            if not chunk:
                break
            self.shown += chunk
        return marker in self.shown

    def type(self, keys):
        os.write(self.master, keys)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None


def ctrl_c_at_the_prompt(test):
    """Types Ctrl-C on the console at the pause's prompt; returns the status and the report file."""
    with tempfile.TemporaryDirectory() as cwd:
        console = Console(cwd)
        try:
            test.assertTrue(console.read_until(PROMPT), console.shown[-300:])
            console.type(b"\x03")
            status = ended(console.proc, HANG)
        finally:
            console.close()
        return status, report_file(cwd)


def ctrl_c_during_the_command(test, reply, program=None):
    """Runs the reply's command at the pause on a console (the program started by program, a
    command line, or command()) and, once it has said "sleeping", types Ctrl-C; returns the
    status, what the console showed and the report file."""
    with tempfile.TemporaryDirectory() as cwd:
        console = Console(cwd, program)
        try:
            test.assertTrue(console.read_until(PROMPT), console.shown[-300:])
            console.type(reply + b"\r")
            test.assertTrue(console.read_until(b"sleeping\r"), console.shown[-300:])
            console.type(b"\x03")
            status = ended(console.proc, HANG)
            if console.master is not None:
                console.read_until(STOP, limit=1 if status is None else HANG)
        finally:
            console.close()
        return status, console.shown, report_file(cwd)


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCOnTheConsole(unittest.TestCase):
    def test_ctrl_c_typed_at_the_pause_ends_the_run(self):
        status, doc = ctrl_c_at_the_prompt(self)
        self.assertEqual(status, CTRL_C_EXIT, "None: the run hung")
        self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])

    def test_ctrl_c_ends_the_command_and_the_run_goes_on(self):
        status, shown, doc = ctrl_c_during_the_command(self, sleeper(5000))
        self.assertEqual(status, 0, "None: the run hung")
        self.assertNotIn(b"slept", shown)  # the command ended of the Ctrl-C
        self.assertIn(STOP, shown)
        self.assertEqual(doc, golden("fixed_run.doc"))


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class TwoCtrlCsAtThePrompt(unittest.TestCase):
    """Two SIGINTs to the program at its prompt, some milliseconds apart, make two events: the
    first begins the run's end, the second ends the process at once should that end still be
    under way. Either way the run ends with the interrupted status and no error report, and the
    report file holds rows 0 to 10, or nothing when the second came before the first end had
    written it out; never a part of a record."""

    GAPS = (0, 0.0005, 0.001, 0.005, 0.02, 0.1)  # seconds between the two

    def test_a_second_ctrl_c_ends_the_run_as_interrupted(self):
        for gap in self.GAPS:
            with self.subTest(gap=gap), tempfile.TemporaryDirectory() as cwd:
                with run_on_a_pipe(cwd) as (proc, r):
                    self.assertIn(PROMPT, read_to_the_prompt(r))
                    proc.send_signal(signal.SIGINT)
                    time.sleep(gap)  # the moment of the second, not a wait for anything
                    with contextlib.suppress(ProcessLookupError):
                        proc.send_signal(signal.SIGINT)
                    rest = read_to_the_end(r)
                    status = ended(proc, HANG)
                    err = proc.stderr.read()
                doc = report_file(cwd)
                self.assertEqual(status, CTRL_C_EXIT, "None: the run hung")
                self.assertEqual(err, b"")
                self.assertIn(doc, (golden("fixed_run.doc")[:ROWS_0_TO_10], b""))
                self.assertIn(rest, (b"\r\n", b""))  # the prompt's line end, from the end


# Each busy process ends itself once the process that started it has gone, however that went.
BUSY_LOOP = """
import os
parent = os.getppid()
while os.getppid() == parent:
    for _ in range(1_000_000):
        pass
"""


@contextlib.contextmanager
def busy_processors():
    """Twice as many processes as the machine has processors, each running a busy loop, for the
    time of the block."""
    busy = []
    try:
        for _ in range(2 * (os.cpu_count() or 1)):
            busy.append(subprocess.Popen([sys.executable, "-c", BUSY_LOOP],
                                         stdin=subprocess.DEVNULL))
        yield
    finally:
        for proc in busy:
            proc.kill()
        for proc in busy:
            proc.wait()


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCOnABusyMachine(unittest.TestCase):
    """The system runs the program's handling of a console event on a thread it starts for it,
    which on a busy machine may run only after the command the Ctrl-C ended has been waited for;
    and a command may take up its Ctrl-C and end with any status. The Ctrl-C stays the command's
    all the same: the run goes on to its stop. Each case is tried a few times, as the order of
    the threads is the machine's."""

    ATTEMPTS = 3

    @staticmethod
    def commands():
        """(the command, what it does with its Ctrl-C, the program's command line, the reply,
        what the command shows after "sleeping")"""
        direct = sleeper_as_interpreter()
        return [
            ("the interpreter's", "the system's own handling ends both", None, sleeper(5000),
             b""),
            ("the sleeper itself", "the system's own handling ends it", direct,
             sleeper_arguments(5000), b""),
            ("the sleeper itself", "it takes it up and exits with status 0", direct,
             sleeper_arguments(5000, 0), b"stopped\r"),
            ("the sleeper itself", "it takes it up and exits with status 7", direct,
             sleeper_arguments(5000, 7), b"stopped\r"),
        ]

    @classmethod
    def setUpClass(cls):
        cls.enterClassContext(busy_processors())

    def test_the_command_s_ctrl_c_leaves_the_run_going(self):
        for command_is, what, program, reply, says in self.commands():
            for attempt in range(self.ATTEMPTS):
                with self.subTest(command=command_is, ctrl_c=what, attempt=attempt):
                    status, shown, doc = ctrl_c_during_the_command(self, reply, program)
                    self.assertEqual(status, 0, "None: the run hung")
                    self.assertNotIn(b"slept", shown)
                    self.assertIn(says, shown)
                    self.assertIn(STOP, shown)
                    self.assertEqual(doc, golden("fixed_run.doc"))

    def test_ctrl_c_at_the_prompt_still_ends_the_run(self):
        for attempt in range(self.ATTEMPTS):
            with self.subTest(attempt=attempt):
                status, doc = ctrl_c_at_the_prompt(self)
                self.assertEqual(status, CTRL_C_EXIT, "None: the run hung")
                self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


def wait_for_blocked_write(pid, pipe, limit=HANG, interval=0.05):
    """Waits until a thread of process pid has been in a write to the pipe (whichever
    descriptor of its own it writes through) for two looks interval seconds apart."""
    target = os.readlink(f"/proc/self/fd/{pipe}")
    deadline = time.monotonic() + limit
    seen = set()
    while time.monotonic() < deadline:
        now = set()
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            return False
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/syscall") as f:
                    words = f.read().split()
                # write(fd, ...) on x86-64
                if len(words) > 1 and words[0] == "1" and \
                        os.readlink(f"/proc/{pid}/fd/{int(words[1], 16)}") == target:
                    now.add(task)
            except OSError:
                continue
        if now & seen:
            return True
        seen = now
        time.sleep(interval)
    return False


@contextlib.contextmanager
def run_on_a_pipe(cwd):
    """The program with its standard output a pipe: yields the process and the pipe's read end,
    and at the block's end leaves the process not running and closes the pipe."""
    r, w = os.pipe()
    proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=w, stderr=subprocess.PIPE,
                            cwd=cwd)
    os.close(w)
    try:
        with never_left_running(proc):
            yield proc, r
    finally:
        os.close(r)


def read_to_the_prompt(pipe):
    """What the program shows up to its pause's prompt."""
    shown = b""
    while PROMPT not in shown:
        ready, _, _ = select.select([pipe], [], [], HANG)
        chunk = os.read(pipe, 4096) if ready else b""
        if not chunk:
            break
        shown += chunk
    return shown


def read_to_the_end(pipe):
    """What the pipe holds and is written to it, up to the end of its last writer."""
    shown = b""
    while True:
        ready, _, _ = select.select([pipe], [], [], HANG)
        chunk = os.read(pipe, 65536) if ready else b""
        if not chunk:
            return shown
        shown += chunk


@contextlib.contextmanager
def screen_held_back(test, cwd, reply):
    """The program on a pipe read up to the pause's prompt and then filled and read no more, so
    that row 11's screen write waits for ever; given the reply. Yields the process and the pipe's
    read end."""
    with run_on_a_pipe(cwd) as (proc, r):
        test.assertIn(PROMPT, read_to_the_prompt(r))
        fill_pipe(r)
        proc.stdin.write(reply)
        proc.stdin.close()
        yield proc, r


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCWhileTheScreenWaits(unittest.TestCase):
    """Row 11's screen write waits for ever. Ctrl-C ends the run at once all the same, with rows
    0 to 10 in the report file; the end's own line end, which cannot go out either, does not hold
    it."""

    def setUp(self):
        if not os.path.exists(f"/proc/{os.getpid()}/task"):
            self.skipTest("cannot see which call a process waits in")

    def test_ctrl_c_ends_a_run_whose_screen_cannot_take_its_bytes(self):
        with tempfile.TemporaryDirectory() as cwd:
            with screen_held_back(self, cwd, b"\r\n") as (proc, r):
                self.assertTrue(wait_for_blocked_write(proc.pid, r), "the screen write never waited")
                proc.send_signal(signal.SIGINT)
                status = ended(proc, HANG)
                err = proc.stderr.read()
            doc = report_file(cwd)
        self.assertEqual(status, CTRL_C_EXIT, "None: the run hung")
        self.assertEqual(err, b"")
        self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


def wait_for_file(path, text, limit=HANG):
    """Waits until the file at path holds text (limit 0: whether it does now)."""
    deadline = time.monotonic() + limit
    while True:
        with contextlib.suppress(FileNotFoundError), open(path, "rb") as f:
            if text in f.read():
                return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.01)


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCAtTheCommandsEdges(unittest.TestCase):
    """A Ctrl-C is the pause's command's from the moment the system created the command up to one
    tick of the system's clock (15.625 ms) after it ended, and the run's before and after. The
    command is the test sleeper, run by the interpreter with its output to a file of its own; the
    screen is held back, so that the run waits in row 11's screen write from the moment the
    command has ended; the Ctrl-C is a SIGINT to the program alone, which the command never
    sees."""

    SLEEP = 1000  # milliseconds
    # After the command: long enough past its end for no clock's tick to reach, and more.
    AFTER = (0.03, 0.1, 0.3)

    def setUp(self):
        if not os.path.exists(f"/proc/{os.getpid()}/task"):
            self.skipTest("cannot see which call a process waits in")

    @contextlib.contextmanager
    def command_run(self):
        """The run with its pause's command, the screen held back: yields the process, the
        screen's read end and the file the command's output goes to."""
        with tempfile.TemporaryDirectory() as cwd:
            reply = sleeper(self.SLEEP) + b" >sleeper.out\r\n"
            with screen_held_back(self, cwd, reply) as (proc, screen):
                yield proc, screen, os.path.join(cwd, "sleeper.out")

    def test_a_ctrl_c_well_inside_the_command_is_the_command_s(self):
        with self.command_run() as (proc, screen, said):
            self.assertTrue(wait_for_file(said, b"sleeping"), "the command never started")
            time.sleep(self.SLEEP / 4000)  # the moment of the event, not a wait for one
            proc.send_signal(signal.SIGINT)
            self.assertTrue(wait_for_blocked_write(proc.pid, screen),
                            "the run did not go on to row 11")
            shown = read_to_the_end(screen)
            status = ended(proc, HANG)
            err = proc.stderr.read()
            doc = report_file(os.path.dirname(said))
            self.assertTrue(wait_for_file(said, b"slept", limit=0), "the command was cut short")
        self.assertEqual(status, 0, "58: the run took the command's Ctrl-C")
        self.assertEqual(err, b"")
        rows_11_on = golden("fixed_run.stdout").partition(PROMPT + b"\r\n")[2]
        self.assertTrue(shown.endswith(rows_11_on), shown[-200:])
        self.assertEqual(doc, golden("fixed_run.doc"))

    def test_a_ctrl_c_after_the_command_has_ended_ends_the_run(self):
        for after in self.AFTER:
            with self.subTest(seconds_after=after), self.command_run() as (proc, screen, said):
                # The run waits in row 11's write once it has seen the command end: the moment
                # it is first seen there is the command's end or a moment after.
                self.assertTrue(wait_for_blocked_write(proc.pid, screen, interval=0.001),
                                "the run did not go on to row 11")
                self.assertTrue(wait_for_file(said, b"slept", limit=0))
                time.sleep(after)  # the moment of the event, not a wait for one
                proc.send_signal(signal.SIGINT)
                try:
                    status = proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    # Taken for the command's: the run is let go on, to say how it ends.
                    read_to_the_end(screen)
                    status = ended(proc, HANG)
                err = proc.stderr.read()
                doc = report_file(os.path.dirname(said))
                self.assertEqual(status, CTRL_C_EXIT, "the command's: the run went on")
                self.assertEqual(err, b"")
                self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


@contextlib.contextmanager
def started_run(cwd):
    """The program, once its first screen bytes have come: its own start is done, and with it
    the handling of console events (before it, wine's start takes the event in ways of its own).
    Yields the process and the read end of its standard output, as run_on_a_pipe does."""
    with run_on_a_pipe(cwd) as (proc, r):
        proc.stdin.write(b"\r\n")
        proc.stdin.close()
        select.select([r], [], [], HANG)
        yield proc, r


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCAtRandomMoments(unittest.TestCase):
    """Runs interrupted at moments spread over the whole run, from its first screen bytes to past
    its exit: none may hang, each ends with the fixed run or by the event, and the report file
    holds whole records of the fixed run's only."""

    RUNS = 100

    def test_no_run_hangs_and_every_report_file_is_whole_records(self):
        full = golden("fixed_run.doc")
        # How long a run takes here from its first bytes on, to spread the moments over.
        with tempfile.TemporaryDirectory() as cwd:
            with started_run(cwd) as (proc, r):
                began = time.monotonic()
                self.assertEqual(ended(proc, HANG), 0)
                whole_run = time.monotonic() - began
        chosen = random.Random(21)
        outcomes = {0: 0, CTRL_C_EXIT: 0}
        for attempt in range(self.RUNS):
            delay = chosen.uniform(0, whole_run * 1.2)
            with tempfile.TemporaryDirectory() as cwd:
                with started_run(cwd) as (proc, r):
                    time.sleep(delay)  # the moment of the event, not a wait for one
                    if proc.poll() is None:
                        proc.send_signal(signal.SIGINT)
                    status = ended(proc, HANG)
                    err = proc.stderr.read()
                doc = report_file(cwd)
            with self.subTest(attempt=attempt, delay=round(delay, 4)):
                self.assertIn(status, outcomes, "None: the run hung")
                outcomes[status] += 1
                self.assertEqual(err, b"")
                if status == 0:
                    self.assertEqual(doc, full)
                else:
                    self.assertEqual(doc, full[:len(doc)])
                    self.assertTrue(doc == b"" or doc.endswith(b"\r\n"), doc[-100:])



def group_members(group):
    """The processes of the process group, with the first word of each one's command line."""
    members = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        with contextlib.suppress(OSError):
            if os.getpgid(int(entry)) == group:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    members[int(entry)] = f.read().split(b"\0")[0]
    return members


def describe(pids):
    """Each process's threads and the kernel function each waits in."""
    lines = []
    for pid in pids:
        with contextlib.suppress(OSError):
            for task in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
                with open(f"/proc/{pid}/task/{task}/wchan") as f:
                    lines.append(f"{pid}/{task} in {f.read() or '-'}")
    return "; ".join(lines)


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCToTheGroupAtTheCommandsStart(unittest.TestCase):
    """SIGINT to the whole process group, as a terminal's Ctrl-C reaches wine and every process
    it has started, at moments from the reply's sending to some milliseconds after, while the
    pause's command (the interpreter, then the test sleeper) is being started; and once it runs.
    An event raised before the command existed is the run's, as at the prompt: the run ends
    with the interrupted status and rows 0 to 10 in the report file (or a few more, when the
    event's thread comes late); one raised once it exists is the command's, and the run goes on
    to its stop. Each of the two outcomes must come up.

    Wine itself can hang here (doc/testing.md): when the SIGINT meets a copy of wine forked to
    start the command before that copy has become it, the copy waits in a lock for ever, and so
    does the start. Such a run, with the forked copy left waiting, is recorded as wine's; a second
    Ctrl-C then ends it with the interrupted status when the program's handler has seen the first
    (a second event ends the process at once, the report file's buffer unwritten), and is
    recorded as hung again when wine never let the handler run. A run that hangs without such a
    copy fails.
    """

    MOMENTS = [m / 1000 for m in range(13)]  # seconds after the reply is sent
    LIMIT = 5  # seconds: far longer than any of these runs takes

    def setUp(self):
        self.full_stdout = golden("fixed_run.stdout")
        self.before, _, self.after = self.full_stdout.partition(PROMPT + b"\r\n")

    def run_once(self, moment):
        """The run with the SIGINT at moment seconds after the reply (None: once the command has
        said "sleeping"); returns its status (None: hung), stdout, stderr, report file, what was
        found of wine's when it hung, and then the status a second Ctrl-C gave (None: none)."""
        with tempfile.TemporaryDirectory() as cwd, tempfile.TemporaryFile() as out, \
                tempfile.TemporaryFile() as err:
            r, w = os.pipe()
            proc = subprocess.Popen(command(), stdin=r, stdout=out, stderr=err, cwd=cwd,
                                    process_group=0)
            os.close(r)
            stuck = {}
            try:
                shown = lambda: os.pread(out.fileno(), 1 << 16, 0)
                deadline = time.monotonic() + HANG
                while PROMPT not in shown() and time.monotonic() < deadline:
                    time.sleep(0.005)
                program = group_members(proc.pid).get(proc.pid)
                os.write(w, sleeper(300) + b"\r\n")
                if moment is None:
                    while b"sleeping" not in shown() and time.monotonic() < deadline:
                        time.sleep(0.005)
                else:
                    time.sleep(moment)  # the moment of the event, not a wait for one
                os.killpg(proc.pid, signal.SIGINT)
                try:
                    status = proc.wait(timeout=self.LIMIT)
                except subprocess.TimeoutExpired:
                    status = None
                # Copies of wine forked for the start that never became the command.
                stuck = {pid: describe([pid]) for pid, image in group_members(proc.pid).items()
                         if pid != proc.pid and image == program}
                second = None
                if status is None:
                    stuck[proc.pid] = describe([proc.pid])
                    proc.send_signal(signal.SIGINT)
                    with contextlib.suppress(subprocess.TimeoutExpired):
                        second = proc.wait(timeout=self.LIMIT)
            finally:
                for pid in stuck:
                    with contextlib.suppress(ProcessLookupError):
                        os.kill(pid, signal.SIGKILL)
                if proc.poll() is None:
                    proc.kill()
                proc.wait()
                os.close(w)
            return (status, os.pread(out.fileno(), 1 << 16, 0),
                    os.pread(err.fileno(), 1 << 16, 0), report_file(cwd), stuck, second)

    def test_the_run_goes_on_or_ends_as_interrupted(self):
        self.assertGoesOnOrEndsAsInterrupted()

    def assertGoesOnOrEndsAsInterrupted(self):
        full = golden("fixed_run.doc")
        outcomes = {"goes on": 0, "interrupted": 0, "wine's hang, a second Ctrl-C ends it": 0,
                    "wine's hang, a second Ctrl-C as well": 0}
        for moment in self.MOMENTS + [None]:
            status, shown, err, doc, stuck, second = self.run_once(moment)
            with self.subTest(moment="the command runs" if moment is None else moment):
                self.assertTrue(status is not None or len(stuck) > 1,
                                f"the run hung, and no start of wine's with it: {stuck}")
                if status is None:
                    self.assertIn(second, (None, CTRL_C_EXIT))
                    outcomes["wine's hang, a second Ctrl-C " +
                             ("as well" if second is None else "ends it")] += 1
                    print(f"\nwine's own hang at {moment} s: {stuck}", file=sys.stderr)
                    continue
                self.assertIn(status, (0, CTRL_C_EXIT))
                self.assertEqual(err, b"")
                self.assertTrue(shown.startswith(self.before + PROMPT + b"\r\n"), shown[-300:])
                if status == 0:
                    outcomes["goes on"] += 1
                    self.assertTrue(shown.endswith(self.after), shown[-300:])
                    self.assertEqual(doc, full)
                else:
                    outcomes["interrupted"] += 1
                    self.assertGreaterEqual(len(doc), ROWS_0_TO_10)
                    self.assertEqual(doc, full[:len(doc)])
                    self.assertTrue(doc.endswith(b"\r\n"), doc[-100:])
                if moment is None:
                    self.assertEqual(status, 0, "a Ctrl-C while the command runs is its own")
        print(f"\n{type(self).__name__}: {outcomes}", file=sys.stderr)
        self.assertGreater(outcomes["goes on"], 0)
        self.assertGreater(outcomes["interrupted"], 0)


@unittest.skipUnless(WINDOWS, "console control events of the Windows build")
class CtrlCToTheGroupAtTheCommandsStartOnABusyMachine(CtrlCToTheGroupAtTheCommandsStart):
    """The same beside twice as many busy processes as the machine has processors."""

    @classmethod
    def setUpClass(cls):
        cls.enterClassContext(busy_processors())

    def test_the_run_goes_on_or_ends_as_interrupted(self):
        self.assertGoesOnOrEndsAsInterrupted()

if __name__ == "__main__":
    unittest.main()
