"""Two runs in one directory: the report file is held by the run that opened it until its close.

Run A stands at its pause, holding pelvor.doc; run B, started in the same directory, ends at its
open with the report for a lock conflict (F6414, access denied), writes nothing to the screen and
leaves the file as A has it; A then finishes with the fixed run's file, whole. The pause's command
does not hold the file and still reads and writes it, but a run it starts there is refused like
any second run. A device or a FIFO named pelvor.doc is not held: two runs share it as before.

Run for the Linux build and, with PELVOR_SYSTEM=windows, for the Windows build under wine, where
two real processes meet in the same way: the Windows build holds one byte far beyond the file's
content, which only another run asks for.
"""

import os
import shlex
import subprocess
import tempfile
import unittest

from pelvor_run import command, golden, read_waiting, run
from test_pause import read_until

WINDOWS = os.environ.get("PELVOR_SYSTEM") == "windows"

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
DOC = golden("fixed_run.doc")
SCREEN = golden("fixed_run.stdout")
HELD = b"\r\nrun-time error F6414: OPEN(pelvor.doc)\r\n- access denied\r\n"
HANG = 60  # longer than any of these runs takes when it works (wine is slow to start)
LINE_END = b"\r\n" if WINDOWS else b"\n"


def windows_path(path):
    """The name wine gives a Linux path: the whole Linux tree is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class RunAtItsPause:
    """Run A, started in cwd and standing at its pause until finish() answers it."""

    def __init__(self, test, cwd):
        self.proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=cwd)
        test.addCleanup(self.kill)
        self.shown = read_until(self.proc.stdout.fileno(), PROMPT, HANG)
        test.assertTrue(self.shown.endswith(PROMPT), self.shown[-200:])

    def finish(self, reply=b"\r\n"):
        """Answers the pause; returns (status, stdout, stderr) of the whole run."""
        out, err = self.proc.communicate(reply, timeout=HANG)
        return self.proc.returncode, self.shown + out, err

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


def doc_in(cwd):
    with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
        return f.read()


class TwoRunsInOneDirectory(unittest.TestCase):
    def test_a_second_run_is_refused_at_the_open_and_the_first_finishes_whole(self):
        # pelvor.doc missing before A (A creates it) and left from an earlier run (A cuts it at
        # its title): either way B finds it held.
        for before in (None, DOC + b"an earlier run's tail\r\n"):
            with self.subTest(old_file=before is not None), \
                    tempfile.TemporaryDirectory(prefix="pelvor-") as cwd:
                if before is not None:
                    with open(os.path.join(cwd, "pelvor.doc"), "wb") as f:
                        f.write(before)
                a = RunAtItsPause(self, cwd)
                at_pause = doc_in(cwd)  # the rows still sit in A's buffer
                self.assertEqual(at_pause, b"")
                b = run(stdin=None, cwd=cwd, timeout=HANG)
                self.assertEqual((b.status, b.stdout, b.stderr), (1, b"", HELD))
                self.assertEqual(b.doc, at_pause)
                status, out, err = a.finish()
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(out, SCREEN)
                self.assertEqual(doc_in(cwd), DOC)

    def test_once_the_first_run_has_ended_the_file_is_free(self):
        with tempfile.TemporaryDirectory(prefix="pelvor-") as cwd:
            a = RunAtItsPause(self, cwd)
            self.assertEqual(a.finish()[0], 0)
            again = run(stdin=b"\r\n", cwd=cwd, timeout=HANG)
            self.assertEqual((again.status, again.stderr), (0, b""))
            self.assertEqual(again.doc, DOC)


class ThePausesCommand(unittest.TestCase):
    def program_for_the_command(self):
        """The program's command line as the pause's interpreter takes it, its input empty."""
        if WINDOWS:
            *_, program = command()  # the runner (wine) stays outside: cmd.exe runs the program
            return f'"{windows_path(program)}" < nul'.encode()
        # An emulator, if any, runs the inner run as it runs the outer one.
        return (shlex.join(command()) + " < /dev/null").encode()

    # cmd.exe opens what it shows or appends to without sharing it for writing, which the run's
    # own handle, open for writing, refuses whether the file is held or not.
    @unittest.skipIf(WINDOWS, "cmd.exe's own opens do not share the file for writing")
    def test_the_command_reads_and_writes_the_held_file(self):
        # The hold is advisory: a program that does not ask for it is not kept from the file.
        # What the command adds lies where the run's own first block then goes.
        reply = b"echo written>> pelvor.doc && " + (b"type" if WINDOWS else b"cat") + \
            b" pelvor.doc\r\n"
        with tempfile.TemporaryDirectory(prefix="pelvor-") as cwd:
            a = RunAtItsPause(self, cwd)
            status, out, err = a.finish(reply)
            self.assertEqual((status, err), (0, b""))
            before, _, after = SCREEN.partition(PROMPT)
            self.assertEqual(out, before + PROMPT + b"written" + LINE_END + after)
            self.assertEqual(doc_in(cwd), DOC)

    def test_a_run_the_command_starts_in_the_same_directory_is_refused(self):
        with tempfile.TemporaryDirectory(prefix="pelvor-") as cwd:
            a = RunAtItsPause(self, cwd)
            status, out, err = a.finish(self.program_for_the_command() + b"\r\n")
            # The inner run's report reaches the standard error the two runs share; the outer
            # run goes on as if nothing had been run.
            self.assertEqual((status, err), (0, HELD))
            self.assertEqual(out, SCREEN)
            self.assertEqual(doc_in(cwd), DOC)


@unittest.skipIf(WINDOWS, "a device or a FIFO named in a directory is the Linux build's")
class SharedDevices(unittest.TestCase):
    def test_two_runs_write_to_one_device_at_once(self):
        with tempfile.TemporaryDirectory(prefix="pelvor-") as cwd:
            os.symlink(os.devnull, os.path.join(cwd, "pelvor.doc"))
            a = RunAtItsPause(self, cwd)
            b = run(stdin=b"\r\n", cwd=cwd, timeout=HANG)
            self.assertEqual((b.status, b.stderr, b.stdout), (0, b"", SCREEN))
            self.assertEqual(a.finish(), (0, SCREEN, b""))

    def test_two_runs_write_to_one_fifo_at_once(self):
        with tempfile.TemporaryDirectory(prefix="pelvor-") as cwd:
            fifo = os.path.join(cwd, "pelvor.doc")
            os.mkfifo(fifo)
            # The reader, opened first so that neither run's open waits or fails.
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            self.addCleanup(os.close, reader)
            keep = os.open(fifo, os.O_WRONLY)  # no end of input between the two runs
            self.addCleanup(os.close, keep)
            a = RunAtItsPause(self, cwd)
            # Not through run(), which would read the FIFO to its end: the test holds it open.
            b = subprocess.run(command(), input=b"\r\n", capture_output=True, cwd=cwd,
                               timeout=HANG)
            self.assertEqual((b.returncode, b.stderr, b.stdout), (0, b"", SCREEN))
            self.assertEqual(a.finish(), (0, SCREEN, b""))
            got = read_waiting(reader)
            # B's whole table came while A's rows waited in its buffer; then A's.
            self.assertEqual(got, DOC + DOC)


if __name__ == "__main__":
    unittest.main()
