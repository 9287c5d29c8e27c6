"""The command line: --help, --version and the refusal of anything else, byte for byte.

None of these runs the job: an existing report file keeps its bytes and its time of change, a
missing one is not created, and standard input is left unread.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from pelvor_run import command, golden, run

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(pelvor VERSION ([0-9.]+)", f.read()).group(1)


# The program's text ends its lines the system's way: CR LF on Windows.
WINDOWS = os.environ.get("PELVOR_SYSTEM") == "windows"


def text(lines):
    return lines.replace(b"\n", b"\r\n") if WINDOWS else lines


HELP = text(golden("help.stdout"))
VERSION = text(b"pelvor " + project_version().encode() + b"\n")
WRITE_ERROR = text(b"pelvor: write error\n")


def refusal(what, argument):
    return b"pelvor: " + what + b" '" + argument + text(b"'\nTry 'pelvor --help'.\n")


def unrecognized(argument):
    return refusal(b"unrecognized option", argument)


def extra(argument):
    return refusal(b"extra operand", argument)


# (arguments, standard output, standard error, status)
ANSWERS = [
    (["--help"], HELP, b"", 0),
    (["--hel"], HELP, b"", 0),
    (["--h"], HELP, b"", 0),
    (["--version"], VERSION, b"", 0),
    (["--vers"], VERSION, b"", 0),
    (["--v"], VERSION, b"", 0),
    # The first option decides, wherever the operands stand.
    (["--help", "--version"], HELP, b"", 0),
    (["--version", "--help"], VERSION, b"", 0),
    (["operand", "--help"], HELP, b"", 0),
    (["--help", "--bogus"], HELP, b"", 0),
    (["--bogus", "--help"], b"", unrecognized(b"--bogus"), 2),
    (["operand", "--bogus"], b"", unrecognized(b"--bogus"), 2),
    # No short options, no option arguments, no third dash.
    (["-h"], b"", unrecognized(b"-h"), 2),
    (["-V"], b"", unrecognized(b"-V"), 2),
    (["--help=yes"], b"", unrecognized(b"--help=yes"), 2),
    (["--helpme"], b"", unrecognized(b"--helpme"), 2),
    (["---help"], b"", unrecognized(b"---help"), 2),
    (["--x"], b"", unrecognized(b"--x"), 2),
    # Operands: the first is named. "-" is an operand, and so is everything after "--".
    (["pelvor.doc"], b"", extra(b"pelvor.doc"), 2),
    (["one", "two"], b"", extra(b"one"), 2),
    (["-"], b"", extra(b"-"), 2),
    ([""], b"", extra(b""), 2),
    (["--", "--help"], b"", extra(b"--help"), 2),
    (["--", "--"], b"", extra(b"--"), 2),
    (["a b\tc"], b"", extra(b"a b\tc"), 2),
]
if not WINDOWS:
    # The argument's bytes as they came, whatever the locale. (Windows hands a program its
    # arguments converted to its code page.)
    ANSWERS.append(([b"\xe9"], b"", extra(b"\xe9"), 2))

OLD_REPORT = b"an old report file\r\n"
OLD_TIME_NS = 1_000_000_000 * 1_000_000_000  # September 2001


def broken_pipe(test):
    """The write end of a pipe whose read end is already closed, closed at the test's end."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    test.addCleanup(os.close, write_end)
    return write_end


class CommandLine(unittest.TestCase):
    def assertAnswers(self, arguments, out, err, status, result):
        self.assertEqual((result.stdout, result.stderr, result.status), (out, err, status),
                         arguments)

    def test_each_form_answers_and_leaves_the_report_file_as_it_was(self):
        for arguments, out, err, status in ANSWERS:
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as cwd:
                doc = os.path.join(cwd, "pelvor.doc")
                with open(doc, "wb") as f:
                    f.write(OLD_REPORT)
                os.utime(doc, ns=(OLD_TIME_NS, OLD_TIME_NS))
                result = run(stdin=None, cwd=cwd, program=command() + arguments)
                self.assertAnswers(arguments, out, err, status, result)
                self.assertEqual(result.doc, OLD_REPORT)
                self.assertEqual(os.stat(doc).st_mtime_ns, OLD_TIME_NS)
                self.assertEqual(os.listdir(cwd), ["pelvor.doc"])

    def test_no_report_file_is_created(self):
        for arguments, out, err, status in ANSWERS:
            with self.subTest(arguments=arguments), tempfile.TemporaryDirectory() as cwd:
                result = run(stdin=None, cwd=cwd, program=command() + arguments)
                self.assertAnswers(arguments, out, err, status, result)
                self.assertEqual(os.listdir(cwd), [])

    def test_standard_input_is_not_read(self):
        waiting = b"\nthe reply for a run that never comes\n"
        for arguments in [["--help"], ["--version"], ["--bogus"], ["operand"]]:
            with self.subTest(arguments=arguments):
                read_end, write_end = os.pipe()
                try:
                    os.write(write_end, waiting)
                    os.close(write_end)
                    write_end = None
                    result = run(stdin=read_end, program=command() + arguments)
                    self.assertIn(result.status, (0, 2))
                    self.assertEqual(os.read(read_end, 1024), waiting)
                finally:
                    os.close(read_end)
                    if write_end is not None:
                        os.close(write_end)

    def test_a_lone_double_dash_is_a_run(self):
        result = run(stdin=b"\n", program=command() + ["--"])
        self.assertEqual((result.status, result.stderr), (0, b""))
        self.assertEqual(result.stdout, golden("fixed_run.stdout"))
        self.assertEqual(result.doc, golden("fixed_run.doc"))

    def test_an_answer_that_cannot_be_written_is_an_error(self):
        cases = [
            ("a full device", {"stdout": "/dev/full"}),
            ("standard output closed", {"close_stdout": True}),
            # SIGPIPE is ignored, as in a run: the write fails and says so.
            ("a pipe whose reader has gone", {"broken_pipe": True}),
        ]
        for arguments in [["--help"], ["--version"]]:
            for how, where in cases:
                with self.subTest(arguments=arguments, stdout=how):
                    if "stdout" in where:
                        with open(where["stdout"], "wb") as full:
                            result = run(stdin=None, stdout=full,
                                         program=command() + arguments)
                    elif "broken_pipe" in where:
                        result = run(stdin=None, stdout=broken_pipe(self),
                                     program=command() + arguments)
                    else:
                        result = run(stdin=None, program=command() + arguments,
                                     preexec_fn=lambda: os.close(1), stdout=None)
                    self.assertEqual((result.stderr, result.status),
                                     (WRITE_ERROR, 1))

    def test_a_refusal_without_standard_error_still_ends_with_status_2(self):
        result = run(stdin=None, program=command() + ["--bogus"], preexec_fn=lambda: os.close(2))
        self.assertEqual((result.stdout, result.status), (b"", 2))
        # Nor does a standard error whose reader has gone end it by SIGPIPE.
        dead = broken_pipe(self)
        result = run(stdin=None, program=command() + ["--bogus"],
                     preexec_fn=lambda: os.dup2(dead, 2))
        self.assertEqual((result.stdout, result.status), (b"", 2))


# The longest argument the system hands a program: Linux's limit on one argument, 128 KiB with its
# NUL; Windows' on its whole command line, 32767 characters with the program's name.
LONGEST_ARGUMENT = 32000 if WINDOWS else 128 * 1024 - 1

# A write request in strace's output with -y (the file descriptor followed by what it is open
# on), and -f (the process or thread first): "1234 write(1<pipe:[5678]>, ...".
WRITE = re.compile(rb"^(?:\d+ +)?write\(\d+<([^>]*)>, ")


class OneWriteEach(unittest.TestCase):
    """Each answer is written whole in one request, so that another writer on the same terminal or
    pipe cannot cut into it: counted with strace, which follows every thread of the program (and
    of wine, for the Windows build) and names what each descriptor written to is open on."""

    def traced(self, arguments, stdout=subprocess.PIPE):
        """Runs the program with arguments under strace; returns the status, standard output and
        error, and the write requests made to standard output and error ("stdout" or "stderr"
        for each, in order)."""
        strace = shutil.which("strace") or shutil.which("strace", path="/usr/bin:/bin")
        if strace is None:
            self.skipTest("strace is not installed")
        with tempfile.TemporaryDirectory() as cwd:
            trace = os.path.join(cwd, "trace")
            proc = subprocess.Popen([strace, "-f", "-qq", "-y", "-e", "trace=write", "-e",
                                     "signal=none", "-o", trace] + command() + arguments,
                                    stdin=subprocess.DEVNULL, stdout=stdout,
                                    stderr=subprocess.PIPE, cwd=cwd)
            streams = {b"pipe:[%d]" % os.fstat(proc.stderr.fileno()).st_ino: "stderr"}
            if proc.stdout is not None:
                streams[b"pipe:[%d]" % os.fstat(proc.stdout.fileno()).st_ino] = "stdout"
            else:
                streams[os.readlink(f"/proc/self/fd/{stdout.fileno()}").encode()] = "stdout"
            out, err = proc.communicate(timeout=120)
            if not os.path.exists(trace):
                self.skipTest("strace cannot trace here: %r" % err)
            with open(trace, "rb") as f:
                lines = f.read().splitlines()
        writes = []
        for line in lines:
            match = WRITE.match(line)
            if match and match.group(1) in streams:
                writes.append(streams[match.group(1)])
        return proc.returncode, out or b"", err, writes

    def test_each_answer_is_one_write(self):
        long_operand = b"x" * LONGEST_ARGUMENT
        cases = [
            (["--help"], HELP, b"", 0, ["stdout"]),
            (["--version"], VERSION, b"", 0, ["stdout"]),
            (["--bogus"], b"", unrecognized(b"--bogus"), 2, ["stderr"]),
            (["operand"], b"", extra(b"operand"), 2, ["stderr"]),
            ([long_operand], b"", extra(long_operand), 2, ["stderr"]),
        ]
        for arguments, out, err, status, writes in cases:
            with self.subTest(arguments=[a[:20] for a in arguments]):
                self.assertEqual(self.traced(arguments), (status, out, err, writes))

    def test_the_write_error_is_one_write(self):
        for arguments in [["--help"], ["--version"]]:
            with self.subTest(arguments=arguments), open("/dev/full", "wb") as full:
                # The answer's one request, which fails, then the report's.
                self.assertEqual(self.traced(arguments, stdout=full),
                                 (1, b"", WRITE_ERROR, ["stdout", "stderr"]))


if __name__ == "__main__":
    unittest.main()
