"""The pause after iteration 10 and the stop, against the built program.

Replies come through a pipe, a file, a pseudo-terminal and the null device; the bytes between the
prompt and row 11 are compared exactly, and so is everything else the run writes.
"""

import errno
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import faults
from pelvor_run import command, golden, run, stdin_sources

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
STOP = b"Stop - Program terminated.\r\n"
LAST_SOLUTION_LINE = b"  Error de F = .167246E-08"
ROWS_0_TO_10 = 195 + 81 * 10  # the report file's bytes up to the pause
F6501 = b"\r\nrun-time error F6501: WRITE(CON)\r\n- "
F6500 = b"\r\nrun-time error F6500: WRITE(CON)\r\n- "

def reply_of(n):
    """A reply of exactly n characters whose command prints X: ": ppp...; echo X"."""
    tail = b"; echo X"
    return b": " + b"p" * (n - 2 - len(tail)) + tail



class PauseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A directory on PATH with a command "c", to see whether a one-letter reply is run.
        cls.bin_dir = tempfile.mkdtemp(prefix="pelvor-bin-")
        c = os.path.join(cls.bin_dir, "c")
        with open(c, "w") as f:
            f.write("#!/bin/sh\necho \"ran c\"\n")
        os.chmod(c, 0o755)
        cls.env = dict(os.environ, PATH=cls.bin_dir + os.pathsep + os.environ.get("PATH", ""))

        cls.plain = run(stdin=b"\r\n", env=cls.env)
        assert cls.plain.status == 0, cls.plain
        cls.before, prompt, after = cls.plain.stdout.partition(PROMPT)
        assert prompt == PROMPT, cls.plain.stdout
        # Row 11 comes with its advance right after the reply: the screen goes on from there.
        assert after.startswith(b"\r\n11 "), after
        cls.after = after
        rows = cls.plain.doc[:-2].split(b"\r\n")[4:]
        cls.row10 = rows[10][1:]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.bin_dir)

    def assertGoesOn(self, result, shown=b""):
        """The run went on after the pause, with shown between the prompt and row 11."""
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, self.before + PROMPT + shown + self.after)
        self.assertEqual(result.doc, self.plain.doc)

    def assertInputEnded(self, result, report):
        self.assertTrue(result.stderr.startswith(report), result.stderr)
        self.assertTrue(result.stderr.endswith(b"\r\n"), result.stderr)
        self.assertEqual(result.stderr.count(b"run-time error"), 1)
        self.assertEqual(result.status, 1)
        # The prompt, then the end of its line from the end of the run, and nothing more.
        self.assertEqual(result.stdout, self.before + PROMPT + b"\r\n")
        self.assertEqual(len(result.doc), ROWS_0_TO_10)
        self.assertEqual(result.doc, self.plain.doc[:ROWS_0_TO_10])

    def test_screen_around_the_pause(self):
        # Row 10's text, CR LF, the prompt with its CR LF; then CR LF and row 11's text.
        self.assertTrue(self.before.endswith(b"\r\n" + self.row10 + b"\r\n"), self.before)

    def test_replies_that_are_not_run(self):
        for reply in [b"\n", b"\r\n", b"   \r\n", b"\t\n", b" \t \n", b"c\r\n", b"c\n", b"c   \r\n",
                      b"c\t\n", b"c", b"c  ", b"\r"]:
            for how, stdin in stdin_sources(reply):
                with self.subTest(reply=reply, stdin=how):
                    self.assertGoesOn(run(stdin=stdin, env=self.env))

    def test_replies_that_are_run(self):
        cases = [
            (b" c\r\n", b"ran c\n"),  # a blank and c are two characters
            (b" c   \r\n", b"ran c\n"),
            (b"echo hello there\r\n", b"hello there\n"),
            (b"echo hello there\n", b"hello there\n"),
            (b"echo no line end", b"no line end\n"),
            (b"echo one; echo two\r\necho never\r\n", b"one\ntwo\n"),
            (b"  echo leading blanks stay\r\n", b"leading blanks stay\n"),
            (b"echo to standard error >&2; echo out\r\n", b"out\n"),
            (b"exit 3\r\n", b""),  # the command's result is not looked at
            (b"no-such-command-here 2>/dev/null\r\n", b""),
            (reply_of(121) + b"\r\n", b"X\n"),
            (reply_of(121) + b"  \t \r\n", b"X\n"),  # trailing blanks are cut before the limit
            (reply_of(122) + b"\r\n", b""),  # too long for the interpreter: not run, no word
            (reply_of(128) + b"\r\n", b""),
            # Only the first 128 characters of a long line are the reply; here they end in blanks,
            # so "echo KEPT" is run and the rest of the line is dropped.
            (b"echo KEPT" + b" " * 119 + b"; echo DROPPED" + b"z" * 58 + b"\r\n", b"KEPT\n"),
        ]
        for reply, shown in cases:
            for how, stdin in stdin_sources(reply):
                with self.subTest(reply=reply, stdin=how):
                    result = run(stdin=stdin, env=self.env)
                    if reply.startswith(b"echo to standard error"):
                        self.assertEqual(result.stderr, b"to standard error\n")
                        result.stderr = b""
                    self.assertGoesOn(result, shown)

    def test_the_command_runs_in_the_current_directory_with_the_environment(self):
        with tempfile.TemporaryDirectory() as cwd:
            env = dict(self.env, PELVOR_PAUSE_TEST="from the environment")
            result = run(stdin=b'pwd; echo "$PELVOR_PAUSE_TEST"; ls\r\n', cwd=cwd, env=env)
            self.assertGoesOn(result, os.path.realpath(cwd).encode()
                              + b"\nfrom the environment\npelvor.doc\n")

    def test_an_interpreter_that_cannot_be_started_is_passed_over(self):
        # /bin/sh replaced, in a mount namespace of the run's own, by an empty file that is no
        # program: the start fails, nothing is reported, the run goes on.
        faults.skip_unless(faults.cannot_mount())
        with tempfile.NamedTemporaryFile(prefix="pelvor-nosh-") as empty:
            hide = faults.mount_namespace() + [
                "/bin/sh", "-c", 'mount --bind "$0" /bin/sh && exec "$@"', empty.name]
            probe = subprocess.run(hide + ["true"], capture_output=True)
            if probe.returncode != 0:
                self.skipTest(f"cannot hide /bin/sh in a mount namespace: {probe.stderr!r}")
            result = run(stdin=b"echo never shown\r\n", env=self.env, prefix=hide)
        self.assertGoesOn(result)

    def test_the_command_writes_to_a_broken_pipe_and_dies_of_it(self):
        # The program ignores SIGPIPE for its own writes; the command must not inherit that, so
        # "yes" ends at once when its reader has gone instead of running forever.
        result = run(stdin=b"yes | head -c 3; echo done\r\n", env=self.env)
        self.assertGoesOn(result, b"y\nydone\n")

    def test_end_of_input(self):
        # 129 characters and the Ctrl-Z line fill the console buffer's 132 bytes: one read takes
        # them all, and the whole read goes with the end.
        for data in [b"", b"\x1a\r\n", b"\x1a\n", b"echo never\r\n\x1a\r\n", b"\x1a", b"\x00\x1a",
                     b"X" * 129 + b"\x1a\r\n"]:
            for how, stdin in stdin_sources(data):
                with self.subTest(input=data, stdin=how):
                    self.assertInputEnded(run(stdin=stdin, env=self.env), F6501)

    def test_a_trailing_ctrl_z_is_no_part_of_the_reply(self):
        for how, stdin in stdin_sources(b"echo before the end\r\n\x1a"):
            with self.subTest(stdin=how):
                self.assertGoesOn(run(stdin=stdin, env=self.env), b"before the end\n")

    def test_a_failed_read(self):
        # A directory as standard input: neither a character device nor readable.
        with tempfile.TemporaryDirectory() as d:
            fd = os.open(d, os.O_RDONLY)
            try:
                result = run(stdin=fd, env=self.env)
            finally:
                os.close(fd)
        self.assertInputEnded(result, F6500)

    def test_null_device_gives_an_empty_reply(self):
        self.assertGoesOn(run(stdin=None, env=self.env))

    def test_a_device_without_line_ends_is_not_drained(self):
        # /dev/zero: one read of 128 NULs, a reply far too long to run, and the run goes on.
        with open("/dev/zero", "rb") as zero:
            self.assertGoesOn(run(stdin=zero, env=self.env))

    def test_interrupt_at_the_pause_keeps_the_report_file(self):
        with tempfile.TemporaryDirectory() as cwd:
            proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, cwd=cwd)
            try:
                shown = read_until(proc.stdout.fileno(), PROMPT)
                self.assertTrue(shown.endswith(PROMPT), shown)
                with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                    self.assertEqual(f.read(), b"")  # rows 0 to 10 are still in the buffer
                proc.send_signal(signal.SIGINT)
                proc.stdout.read()
                proc.stderr.read()
                status = proc.wait()
            finally:
                if proc.poll() is None:
                    proc.kill()
                proc.stdin.close()
                proc.stdout.close()
                proc.stderr.close()
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        self.assertEqual(status, -signal.SIGINT)
        self.assertEqual(len(doc), ROWS_0_TO_10)
        self.assertEqual(doc, self.plain.doc[:ROWS_0_TO_10])

    def test_stop(self):
        out = self.plain.stdout
        # The stop's line right below the last solution line, then the end's empty line.
        self.assertTrue(out.endswith(b"\r\n" + LAST_SOLUTION_LINE + b"\r\n" + STOP + b"\r\n"),
                        out[-120:])
        self.assertEqual(out.count(STOP), 1)
        self.assertEqual(self.plain.status, 0)
        self.assertEqual(self.plain.stderr, b"")
        self.assertEqual(out, golden("fixed_run.stdout"))


def read_until(fd, marker=None, limit=60):
    """Reads fd until marker has come (with no marker: until the stream ends), the stream ends,
    or nothing came for limit seconds (a guard against a hang, not a measurement)."""
    got = b""
    while marker is None or marker not in got:
        ready, _, _ = select.select([fd], [], [], limit)
        if not ready:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError as e:
            if e.errno == errno.EIO:  # a terminal whose other side has closed
                break
            raise
        if not chunk:
            break
        got += chunk
    return got


def read_watched(fd, done, stuck, shown, limit=60):
    """Reads fd until done(what it read) is true, the stream ends or limit seconds have passed,
    and returns what it read. Whenever a moment passes with nothing to read, asks stuck
    (everything shown so far, shown and what was read); stuck true at five such moments in a row
    fails at once."""
    got = b""
    seen = 0
    deadline = time.monotonic() + limit
    while not done(got) and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError as e:
                if e.errno == errno.EIO:
                    break
                raise
            if not chunk:
                break
            got += chunk
            seen = 0
            continue
        seen = seen + 1 if stuck(shown + got) else 0
        if seen == 5:
            raise AssertionError("the program waits for input that was never needed; shown: %r"
                                 % (shown + got)[-300:])
    return got


def queued(fd):
    """How many bytes the terminal of descriptor fd holds for its reader."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.TIOCINQ, b"\0" * 4))[0]


# The numbers of the read system call, on this machine's table.
READ_CALLS = {"x86_64": ("0",), "aarch64": ("63",)}.get(os.uname().machine)


def sleeps_in(pid, calls, fd=None):
    """True when process pid sleeps in one of the system calls numbered calls (on descriptor
    fd, when given)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            words = f.read().split()
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rpartition(")")[2].split()[0]
    except (OSError, IndexError):
        return False
    if state != "S" or len(words) < 2 or words[0] not in calls:
        return False
    return fd is None or int(words[1], 16) == fd


# Run after the program on the same terminal: reads, without waiting, whatever is left in the
# terminal's input, as a shell would read its next command line.
NEXT_READER = r"""
import os
os.set_blocking(0, False)
try:
    left = os.read(0, 4096)
except BlockingIOError:
    left = b""
os.write(1, b"next reader got %r\n" % left)
"""


class TerminalTest(unittest.TestCase):
    """The reply typed on a pseudo-terminal, the program's standard input and output."""

    def type_reply(self, typed, prepare=None, at_pause=None, script=None, after=None,
                   stuck=None, one_at_a_time=None):
        """Runs the program on a new terminal, types typed after the prompt and returns
        (everything the terminal showed, pelvor's status line, what the next reader got).
        prepare, when given, is called with the terminal's descriptor before the program starts;
        at_pause, with the program's process id once the prompt has come, before typing. script
        takes the place of the shell's own script, for a next reader of its own; after is typed
        once the next reader has begun. stuck, when given, is asked while the test waits for
        the run to go on: stuck(program's process id, bytes the terminal holds for its reader,
        everything shown so far) is true when the program waits for what will never come, and
        the test fails at once instead of waiting out its limit. one_at_a_time, the terminal's
        echo of typed, has typed keystroke by keystroke, each once the program has taken the one
        before (it needs stuck)."""
        master, slave = os.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST  # show the program's bytes as they are
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        if prepare is not None:
            prepare(slave)
        if script is None:
            script = 'reader=$1; shift; "$@"; echo "status $?"; exec /usr/bin/python3 -c "$reader"'
        with tempfile.TemporaryDirectory() as cwd:
            proc = subprocess.Popen(
                ["/bin/sh", "-c", script, "sh", NEXT_READER] + command(),
                stdin=slave, stdout=slave, stderr=slave, cwd=cwd, start_new_session=True,
                preexec_fn=take_controlling_terminal)
            inspect = os.dup(slave) if stuck is not None else None
            os.close(slave)
            try:
                shown = read_until(master, PROMPT)
                self.assertIn(PROMPT, shown)
                program_pid = the_program(proc.pid) if at_pause or stuck else None
                if at_pause is not None:
                    at_pause(program_pid)
                watch = None
                if stuck is not None:
                    def watch(got):
                        return stuck(program_pid, queued(inspect), got)
                if one_at_a_time is None:
                    os.write(master, typed)
                else:
                    for i in range(len(typed)):
                        if i > 0:
                            # Once the terminal has shown the keystrokes so far, and has given
                            # them to the program.
                            def taken(got, echo=PROMPT + one_at_a_time[:i]):
                                return (shown + got).endswith(echo) and queued(inspect) == 0
                            shown += read_watched(master, taken, watch, shown)
                        os.write(master, typed[i:i + 1])
                if stuck is not None:
                    shown += read_watched(master, lambda got: b"next reader got" in got, watch,
                                          shown)
                    os.close(inspect)
                    inspect = None
                shown += read_until(master, b"next reader got")
                if after is not None:
                    os.write(master, after)
                shown += read_until(master)
                proc.wait(timeout=60)
            finally:
                if inspect is not None:
                    os.close(inspect)
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                os.close(master)
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        self.assertEqual(len(doc), 195 + 81 * 18)
        program, _, rest = shown.partition(b"status ")
        status, _, next_reader = rest.partition(b"\n")
        return program, status, next_reader

    def test_enter_continues(self):
        program, status, next_reader = self.type_reply(b"\r")
        self.assertEqual(status, b"0")
        # The terminal echoes the line end; row 11 follows with its own advance.
        self.assertIn(PROMPT + b"\n\r\n11 ", program)
        self.assertTrue(program.endswith(STOP + b"\r\n"), program[-80:])
        self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_command_runs(self):
        program, status, next_reader = self.type_reply(b"echo typed at the pause\r")
        self.assertEqual(status, b"0")
        self.assertIn(PROMPT + b"echo typed at the pause\n" + b"typed at the pause\n\r\n11 ",
                      program)
        self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_long_line_leaks_nothing_to_the_next_reader(self):
        # 200 characters: the reply is the first 126 of them, and the rest of the line must not
        # stay behind for whoever reads the terminal next.
        typed = b"echo KEPT" + b" " * 119 + b"; echo LEAKED" + b"z" * 59
        self.assertEqual(len(typed), 200)
        program, status, next_reader = self.type_reply(typed + b"\r")
        self.assertEqual(status, b"0")
        self.assertIn(PROMPT + typed + b"\n" + b"KEPT\n\r\n11 ", program)
        self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_reply_of_126_characters_is_the_most_a_terminal_gives(self):
        # The first 126 characters of a 130-character line, which ends in blanks there: what is
        # left, "echo KEPT", is run; a reply cut any later would hold the "x" and not be run.
        typed = b"echo KEPT" + b" " * 117 + b"xxxx"
        program, status, next_reader = self.type_reply(typed + b"\r")
        self.assertEqual(status, b"0")
        self.assertIn(b"\nKEPT\n\r\n11 ", program)
        self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_long_line_ended_by_ctrl_d_leaves_the_next_line(self):
        # Ctrl-D ends the long line without a line end: the line typed after it is left for the
        # next reader.
        typed = b"echo KEPT" + b" " * 119 + b"; echo LEAKED" + b"z" * 59
        program, status, next_reader = self.type_reply(typed + b"\x04" + b"echo next\n")
        self.assertEqual(status, b"0")
        self.assertIn(b"KEPT\n\r\n11 ", program)
        self.assertEqual(next_reader, b"next reader got b'echo next\\n'\n")

    def test_a_line_ends_where_the_terminal_ended_it(self):
        # Lines of the lengths around the reply's limit and the multiples of 128 and 256, ended
        # by the Enter, the terminal's eol character, or the Ctrl-D, which leaves no byte at all.
        # The run goes on at once, and neither the rest of the line nor a line typed later is
        # taken. Each reply is too long to be run.
        if READ_CALLS is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

        def eol_is_semicolon(fd):
            attrs = termios.tcgetattr(fd)
            attrs[6][termios.VEOL] = b";"
            termios.tcsetattr(fd, termios.TCSANOW, attrs)

        before, _, after = golden("fixed_run.stdout").partition(PROMPT)
        ends = [("Enter", b"\r", b"\n"), ("Ctrl-D", b"\x04", b""), ("eol", b";", b";")]
        for length in (127, 128, 129, 255, 256, 383, 384):
            for end, key, echo in ends:
                with self.subTest(length=length, end=end):
                    typed = b"x" * length

                    def waits_for_more(pid, held, shown, line=PROMPT + typed + echo):
                        # The whole line typed, taken, and the program still reading.
                        return (shown.endswith(line) and held == 0
                                and sleeps_in(pid, READ_CALLS, 0))

                    program, status, next_reader = self.type_reply(
                        typed + key, prepare=eol_is_semicolon, stuck=waits_for_more)
                    self.assertEqual(status, b"0")
                    self.assertEqual(program, before + PROMPT + typed + echo + after)
                    self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_line_typed_ahead_stays_for_the_next_reader(self):
        # The reply's line, of every length around the reply's limit and the lengths of the
        # pause's request, ended every way line mode ends a line, with the next line already
        # typed behind it: the first 126 characters are the reply, and the typed-ahead line, all
        # of it and nothing else, is what the next reader of the terminal gets. The line is
        # "echo KEPT", blanks up to 126 characters, then x: a reply of the first 126 characters
        # is run (the blanks trimmed), a reply that took any x is too long to be run. The
        # terminal keeps at most 4,095 characters of a line and its end.
        if READ_CALLS is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

        def line_ends(end, blocking):
            # eol and eol2 set only where the line ends by them: elsewhere both stay disabled,
            # as they are by default, and a NUL is no line end.
            def prepare(fd):
                attrs = termios.tcgetattr(fd)
                if end == "eol":
                    attrs[6][termios.VEOL] = b";"
                if end == "eol2":
                    attrs[6][termios.VEOL2] = b"|"
                termios.tcsetattr(fd, termios.TCSANOW, attrs)
                os.set_blocking(fd, blocking)
            return prepare

        def waits_on_nothing(pid, held, shown):
            return held == 0 and sleeps_in(pid, READ_CALLS, 0)

        head = b"echo KEPT"
        next_line = b"echo NEXT\n"
        before = golden("fixed_run.stdout").partition(PROMPT)[0]
        after = golden("fixed_run.stdout").partition(PROMPT)[2]
        for length in (1, 126, 127, 128, 129, 383, 384, 640, 4100):
            line = (head + b" " * (126 - len(head)) + b"x" * (length - 126) if length >= 126
                    else b"x" * length)
            for end in ("Enter", "Ctrl-D", "eol", "eol2", "NUL inside"):
                typed = line
                if end == "NUL inside":
                    # Where the old request of 128 bytes ended, or at the end of a shorter line.
                    at = min(127, length - 1)
                    typed = line[:at] + b"\0" + line[at + 1:]
                typed += {"Enter": b"\r", "Ctrl-D": b"\x04", "eol": b";", "eol2": b"|",
                          "NUL inside": b"\r"}[end]
                # Run when the first 126 characters are the head and its blanks, with no NUL.
                runs = length >= 126 and b"\0" not in typed[:126]
                for blocking in (True, False):
                    with self.subTest(length=length, end=end, blocking=blocking):
                        program, status, next_reader = self.type_reply(
                            typed + next_line, prepare=line_ends(end, blocking),
                            stuck=waits_on_nothing)
                        self.assertEqual(status, b"0")
                        self.assertTrue(program.startswith(before + PROMPT), program[:200])
                        self.assertTrue(program.endswith(after), program[-200:])
                        shown = program[len(before + PROMPT):-len(after)]
                        self.assertEqual(shown.count(b"KEPT\n"), 1 if runs else 0,
                                         shown[-300:])
                        self.assertEqual(next_reader, b"next reader got %r\n" % next_line)

    def test_a_read_minimum_in_either_blocking_mode(self):
        # Without line mode, with a read minimum and no timer, the terminal is readable only once
        # that many bytes wait, while a read of one byte returns as soon as one is there. Typed a
        # key at a time, each taken before the next comes, the line is read whole whether the
        # caller left the terminal blocking or not; nothing is left for the next reader.
        if POLL_CALLS is None or not os.path.exists(f"/proc/{os.getpid()}/syscall"):
            self.skipTest("cannot see which call a process waits in")

        def minimum(raw, count, blocking):
            def prepare(fd):
                if raw:
                    stty_raw(fd)
                attrs = termios.tcgetattr(fd)
                attrs[3] &= ~termios.ICANON
                attrs[6][termios.VMIN] = count
                attrs[6][termios.VTIME] = 0
                termios.tcsetattr(fd, termios.TCSANOW, attrs)
                os.set_blocking(fd, blocking)
            return prepare

        def sleeps_on_typed_bytes(pid, held, shown):
            return held > 0 and sleeps_in(pid, POLL_CALLS)

        typed = b"echo HI\r"
        for mode, raw, count, echo in [("-icanon min 5 time 0", False, 5, b"echo HI\n"),
                                       ("raw min 3 time 0", True, 3, b"echo HI^M")]:
            for blocking in (True, False):
                with self.subTest(mode=mode, blocking=blocking):
                    program, status, next_reader = self.type_reply(
                        typed, prepare=minimum(raw, count, blocking),
                        stuck=sleeps_on_typed_bytes, one_at_a_time=echo)
                    self.assertEqual(status, b"0")
                    self.assertIn(PROMPT + echo + b"HI\n\r\n11 ", program)
                    self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_terminal_left_non_blocking_is_waited_for(self):
        # O_NONBLOCK on the terminal, shared with the caller: the read finds nothing yet, and the
        # pause waits for the line all the same.
        program, status, next_reader = self.type_reply(
            b"echo typed at the pause\r", prepare=lambda fd: os.set_blocking(fd, False))
        self.assertEqual(status, b"0")
        self.assertIn(PROMPT + b"echo typed at the pause\n" + b"typed at the pause\n\r\n11 ",
                      program)
        self.assertEqual(next_reader, b"next reader got b''\n")

    def test_a_terminal_in_character_mode(self):
        # Without line mode the terminal hands over each byte as it comes: the reply is gathered
        # up to its line end, which is no part of it, and nothing typed after it is taken. A line
        # too long for a reply gives its first 126 characters, and the rest of it is read and
        # dropped, so none of it reaches the next reader.
        long_line = b"echo KEPT" + b" " * 117 + b"xxxx"
        longer_line = b"echo KEPT" + b" " * 117 + b"; echo LEAKED" + b"z" * 61
        self.assertEqual(len(longer_line), 200)
        cases = [
            # (mode, typed, the command's output, what the next reader gets)
            ("stty raw", b"echo typed\rafter\r", b"typed\n", b"after\r"),
            ("stty raw", long_line + b"\r", b"KEPT\n", b""),
            ("stty raw", longer_line + b"\r", b"KEPT\n", b""),
            ("stty raw", longer_line + b"\rafter\r", b"KEPT\n", b"after\r"),
            # A terminal that ends its lines with CR LF: the line ends at the CR, and the LF is
            # left, an empty line, as line mode leaves it; nothing waits for it.
            ("stty raw", b"echo typed\r\n", b"typed\n", b"\n"),
            ("no line mode", b"echo typed\rafter\r", b"typed\n", b"after\n"),
            ("no line mode", long_line + b"\r", b"KEPT\n", b""),
            ("no line mode", longer_line + b"\r", b"KEPT\n", b""),
            ("no line mode", longer_line + b"\rafter\r", b"KEPT\n", b"after\n"),
        ]
        for mode, typed, shown, left in cases:
            with self.subTest(mode=mode, typed=typed):
                program, status, next_reader = self.type_reply(typed, prepare=CHARACTER_MODES[mode])
                self.assertEqual(status, b"0")
                self.assertIn(shown + b"\r\n11 ", program)
                self.assertEqual(next_reader, b"next reader got %r\n" % left)

    def test_the_shell_runs_nothing_of_a_long_reply(self):
        # `stty -icanon; pelvor; stty sane`, then the shell reads its next command from the
        # terminal. The reply is too long to be run; its tail must not become the shell's command.
        script = ('shift; "$@"; echo "status $?"; stty sane; echo "next reader got"; '
                  'exec /bin/sh -c \'while read -r line; do eval "$line"; done\'')
        with tempfile.TemporaryDirectory() as home:
            tail = os.path.join(home, "TAIL_RAN")
            typed = b"echo " + b"x" * 130 + b"; touch " + tail.encode()
            program, status, next_reader = self.type_reply(
                typed + b"\r", prepare=CHARACTER_MODES["no line mode"], script=script,
                after=b"echo SHELL $((40 + 2)); exit\n")
            self.assertEqual(status, b"0")
            self.assertIn(PROMPT + typed, program)
            self.assertIn(b"SHELL 42", next_reader)
            self.assertNotIn(b"not found", next_reader)
            self.assertFalse(os.path.exists(tail), "the shell ran the rest of the reply")

    def test_a_terminal_that_returns_at_once_or_by_a_timer_waits_for_the_line(self):
        # min 0: a read returns with nothing when nothing has been typed (time 0), or when its
        # timer has run out (time 2, a fifth of a second). The pause waits for the whole line
        # all the same, as in line mode, and leaves the terminal's settings as they were.
        def settings(time):
            def prepare(fd):
                attrs = termios.tcgetattr(fd)
                attrs[3] &= ~termios.ICANON
                attrs[6][termios.VMIN] = 0
                attrs[6][termios.VTIME] = time
                termios.tcsetattr(fd, termios.TCSANOW, attrs)
            return prepare

        me = os.getpid()
        if (POLL_CALLS is None or not os.path.exists(f"/proc/{me}/syscall")
                or not os.path.exists(f"/proc/{me}/task/{me}/children")):
            self.skipTest("cannot see which call a process waits in")
        for time in (0, 2):
            with self.subTest(time=time):
                seen = []
                program, status, next_reader = self.type_reply(
                    b"echo typed\rafter\r", prepare=settings(time),
                    at_pause=lambda pid: seen.append(waits_for_input(pid)))
                self.assertEqual(seen, [True], "the program did not wait for the line")
                self.assertEqual(status, b"0")
                self.assertIn(PROMPT + b"echo typed\nafter\n" + b"typed\n\r\n11 ", program)
                self.assertEqual(next_reader, b"next reader got b'after\\n'\n")


def stty_raw(fd):
    subprocess.run(["stty", "raw"], stdin=fd, check=True)


def no_line_mode(fd):  # CR still reaches the program as LF
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ICANON
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


CHARACTER_MODES = {"stty raw": stty_raw, "no line mode": no_line_mode}


def the_program(shell_pid, limit=60):
    """The process the shell of TerminalTest started: its one child."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{shell_pid}/task/{shell_pid}/children") as f:
                children = f.read().split()
        except OSError:
            children = []
        if children:
            return int(children[0])
        time.sleep(0.01)
    return None


# The numbers of the system calls that wait for input without reading it, on this machine's table.
POLL_CALLS = {"x86_64": ("7", "271"), "aarch64": ("73",)}.get(os.uname().machine)


def waits_for_input(pid, limit=60):
    """True once process pid sleeps in a wait for input (poll, not a read with a timer), seen
    there twice a moment apart; False when it ends first, or never waits so within limit
    seconds."""
    deadline = time.monotonic() + limit
    seen = 0
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/syscall") as f:
                call = f.read().split()[:1]
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rpartition(")")[2].split()[0]
        except (OSError, IndexError):
            return False
        if state == "Z":
            return False
        seen = seen + 1 if call and call[0] in POLL_CALLS and state == "S" else 0
        if seen == 2:
            return True
        time.sleep(0.05)
    return False


class MessageWrites(unittest.TestCase):
    """The prompt and the stop's message each reach standard output in one write request, so
    nothing another writer to the same console sends can split them."""

    def test_prompt_and_stop_message_are_one_write_each(self):
        strace = shutil.which("strace")
        if strace is None:
            self.skipTest("strace is not installed")
        with tempfile.TemporaryDirectory() as d:
            trace = os.path.join(d, "trace")
            result = run(stdin=b"\r\n", prefix=(strace, "-qq", "-s", "100", "-e", "trace=write",
                                                 "-e", "signal=none", "-o", trace))
            if not os.path.exists(trace):
                self.skipTest("strace cannot trace here: %r" % result.stderr)
            with open(trace, "rb") as f:
                writes = [line for line in f.read().splitlines() if line.startswith(b"write(1,")]
        self.assertEqual(result.status, 0)
        self.assertIn(b'write(1, "Pause - Please enter a blank line (to continue) or a DOS '
                      b'command.\\r\\n", 67) = 67', writes)
        self.assertIn(b'write(1, "Stop - Program terminated.\\r\\n", 28) = 28', writes)


def take_controlling_terminal():
    # In the child, after the new session is made: the terminal on standard input becomes the
    # session's, as a login's terminal is.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


if __name__ == "__main__":
    unittest.main()
