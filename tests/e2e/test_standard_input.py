"""Standard input as the caller left it: a pipe shared in non-blocking mode, and a regular file
that the program shares with whatever runs after it.

The terminal's modes (line mode, character mode, non-blocking) are in test_pause.py, with the
other replies typed on a pseudo-terminal.
"""

import os
import tempfile
import unittest

from pelvor_run import golden, run
from test_pause import POLL_CALLS, waits_for_input
from test_report_faults import run_through_the_pause

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
SCREEN = golden("fixed_run.stdout")
DOC = golden("fixed_run.doc")


def screen_with(shown):
    """The fixed run's screen with shown between the prompt and row 11."""
    return SCREEN.replace(PROMPT, PROMPT + shown)


class NonBlockingPipe(unittest.TestCase):
    """The read end of the pipe is non-blocking, as the caller (who shares it) left it: the pause
    waits for its reply all the same, asleep, and leaves the caller's flags as they were."""

    def test_the_pause_waits_for_a_reply_that_comes_late(self):
        read_end, write_end = os.pipe()
        os.set_blocking(read_end, False)
        # A runner's process is not the program: its waits cannot be told apart.
        can_see = (POLL_CALLS is not None and not os.environ.get("PELVOR_CMD")
                   and os.path.exists(f"/proc/{os.getpid()}/syscall"))

        def reply_late(proc):
            # The reply comes only once the program is seen asleep in its wait for it: a read
            # that found nothing and spins, or gives up, never gets there.
            asleep = waits_for_input(proc.pid) if can_see else None
            os.write(write_end, b"echo typed late\r\n")
            os.close(write_end)
            return asleep

        with tempfile.TemporaryDirectory() as cwd:
            try:
                asleep, result = run_through_the_pause(cwd, reply_late, stdin=read_end)
                still_non_blocking = not os.get_blocking(read_end)
            finally:
                os.close(read_end)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, screen_with(b"typed late\n"))
        self.assertEqual(result.doc, DOC)
        self.assertTrue(still_non_blocking, "the program changed the caller's flags")
        if can_see:
            self.assertTrue(asleep, "the program did not sleep while waiting")


# Runs the program with the shared input, then shows what is left of that input for the next
# program, after a marker; the status is the program's.
THEN_THE_NEXT_PROGRAM = '"$@"; status=$?; printf "\\n[left]"; cat; exit $status'


class SharedInputFile(unittest.TestCase):
    """A regular file as standard input, shared with what runs after the program, as in
    `(pelvor; next) < file`: the program reads the file in blocks, but leaves its offset just
    after the reply line, whatever way the run ends. The pause's command, which runs before the
    program's end, finds the input there too."""

    def run_sharing(self, data, start=0, prefix=(), env=None):
        """(the run, what the next program got) for data on standard input, read from start on."""
        with tempfile.TemporaryFile() as f:
            f.write(data)
            f.seek(start)
            result = run(stdin=f, env=env,
                         prefix=["/bin/sh", "-c", THEN_THE_NEXT_PROGRAM, "sh"] + list(prefix))
        result.stdout, marker, left = result.stdout.rpartition(b"\n[left]")
        self.assertEqual(marker, b"\n[left]", result.stdout[-200:])
        return result, left

    def test_the_rest_of_the_file_is_left_to_the_next_program(self):
        long_line = b"x" * 131  # too long to be run; 131 characters and the CR fill one read
        cases = [
            # (the file, where the program starts reading it, shown by the reply's command,
            #  what the next program gets)
            (b"\r\nline two\r\nline three\n", 0, b"", b"line two\r\nline three\n"),
            (b"\nline two\n", 0, b"", b"line two\n"),
            (b"\r\n", 0, b"", b""),
            (b"echo hello\r\nthe rest\n", 0, b"hello\n", b"the rest\n"),
            # Read from where the caller left the file, not from its start.
            (b"skipped\necho from here\r\nthe rest\n", 8, b"from here\n", b"the rest\n"),
            # A line longer than the console buffer: the rest of it is dropped, not left.
            (b"y" * 200 + b"\r\nthe rest\n", 0, b"", b"the rest\n"),
            # A CR alone ends the line; what follows it is the next line's.
            (b"\rthe rest\n", 0, b"", b"the rest\n"),
            # The CR is the last byte of the first read: the LF after it still belongs to it.
            (long_line + b"\r\nthe rest\n", 0, b"", b"the rest\n"),
            (long_line + b"\rthe rest\n", 0, b"", b"the rest\n"),
            # A last line without a line end: a Ctrl-Z after it is not input, and stays.
            (b"echo last\x1a", 0, b"last\n", b"\x1a"),
            # The pause's command reads its own input there, and leaves the rest in turn.
            (b"head -n 1\r\nfor the command\nfor the next\n", 0, b"for the command\n",
             b"for the next\n"),
        ]
        for data, start, shown, left in cases:
            with self.subTest(data=data, start=start):
                result, got = self.run_sharing(data, start)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)
                self.assertEqual(result.stdout, screen_with(shown))
                self.assertEqual(result.doc, DOC)
                self.assertEqual(got, left)

    def test_an_end_by_a_failure_or_a_signal_leaves_the_rest_too(self):
        prlimit = "/usr/bin/prlimit"
        if not os.path.exists(prlimit):
            self.skipTest("prlimit is not installed")
        cases = [
            # (what ends the run, the prefix, the reply, its standard error, its status)
            # The report file may not pass 1000 bytes: the block written at row 11 fails.
            ("a failed write", [prlimit, "--fsize=1000"], b"\r\n",
             b"\r\nrun-time error F6423: WRITE(pelvor.doc)\r\n- write failed\r\n", 1),
            # Standard error not looked at: the shell around the program may say "Terminated".
            ("a termination signal sent by the command", [], b"kill -TERM $PPID\r\n", None,
             128 + 15),
        ]
        for name, prefix, reply, errors, status in cases:
            with self.subTest(name):
                result, left = self.run_sharing(reply + b"the rest\n", prefix=prefix)
                if errors is not None:
                    self.assertEqual(result.stderr, errors)
                self.assertEqual(result.status, status)
                # What the screen showed up to the end, its open line ended.
                self.assertTrue(result.stdout.endswith(b"\r\n"), result.stdout[-100:])
                self.assertTrue(SCREEN.startswith(result.stdout[:-2]), result.stdout[-100:])
                self.assertEqual(left, b"the rest\n")


if __name__ == "__main__":
    unittest.main()
