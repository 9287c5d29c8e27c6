"""The pause's command and the end of the input at the pause, for the Linux and the Windows build.

The program under test is started by the harness's command (PELVOR_CMD or PELVOR_BIN). With
PELVOR_SYSTEM=windows it is the Windows build, PELVOR_CMD its command under wine, say
"/usr/lib/wine/wine64 /src/build-win/pelvor.exe": its command interpreter is found through COMSPEC
and "command.com". The Linux build hands its replies to /bin/sh.

The Windows cases set up the program's environment through a cmd.exe of their own, since wine
gives every process the system's spelling "ComSpec" whatever the caller's environment holds. The
program finds COMSPEC in any spelling, as the system's own look-up does.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from pelvor_run import command, golden, run, stdin_sources

WINDOWS = os.environ.get("PELVOR_SYSTEM") == "windows"

PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
ROWS_0_TO_10 = 195 + 81 * 10  # the report file's bytes up to the pause
F6501 = b"\r\nrun-time error F6501: WRITE(CON)\r\n- "

SYSTEM_CMD = "C:\\windows\\system32\\cmd.exe"
# What the interpreter's echo ends its line with.
LINE_END = b"\r\n" if WINDOWS else b"\n"


def windows_program(settings):
    """The command that starts the Windows build with settings, (name, value) pairs applied to
    its environment in order; a value of None removes the variable, whatever its spelling."""
    *runner, program = command()
    if program.startswith("/"):
        program = windows_path(program)  # wine takes either name, cmd.exe only its own
    steps = ["set %s=%s&& " % (name, "" if value is None else value) for name, value in settings]
    return runner + [SYSTEM_CMD, "/c", "".join(steps) + program]


def launched_program(settings):
    """The same, through the test launcher (PELVOR_WINDOWS_LAUNCHER), which starts the program
    with an environment block that holds each value exactly as given, characters that cmd.exe
    would take as its own (quotes, "<") included."""
    launcher = os.environ.get("PELVOR_WINDOWS_LAUNCHER")
    if not launcher:
        raise unittest.SkipTest("PELVOR_WINDOWS_LAUNCHER is not set")
    *runner, program = command()
    if program.startswith("/"):
        program = windows_path(program)
    changes = [name if value is None else f"{name}={value}" for name, value in settings]
    return runner + [launcher] + changes + ["--", program]


def with_interpreter():
    """The program's command line with the system's interpreter where the program looks for it."""
    if not WINDOWS:
        return None
    return windows_program([("ComSpec", None), ("COMSPEC", SYSTEM_CMD)])



def echo_reply(length):
    """A command of exactly length characters that prints its own length's worth of x."""
    return b"echo " + b"x" * (length - 5)


class PauseOnBothSystems(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plain = run(stdin=b"\r\n")
        assert cls.plain.status == 0, cls.plain
        cls.before, prompt, cls.after = cls.plain.stdout.partition(PROMPT)
        assert prompt == PROMPT, cls.plain.stdout
        assert cls.after.startswith(b"\r\n11 "), cls.after

    def assertGoesOn(self, result, shown=b""):
        """The run went on after the pause, with shown between the prompt and row 11, and the
        rest of the screen and the report file are those of the fixed run."""
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, self.before + PROMPT + shown + self.after)
        self.assertEqual(result.doc, golden("fixed_run.doc"))

    def test_the_fixed_run_without_a_command_is_the_golden_one(self):
        self.assertEqual(self.plain.stdout, golden("fixed_run.stdout"))
        self.assertEqual(self.plain.doc, golden("fixed_run.doc"))

    def test_a_reply_runs_through_the_interpreter(self):
        for reply in [b"echo hi\r\n", b"echo hi\n", b"echo hi", b"echo hi  \t\r\n"]:
            for how, stdin in stdin_sources(reply):
                with self.subTest(reply=reply, stdin=how):
                    self.assertGoesOn(run(stdin=stdin, program=with_interpreter()),
                                      b"hi" + LINE_END)

    def test_the_longest_reply_the_interpreter_takes(self):
        # " /c " and the reply make the argument text, which holds at most 125 characters.
        for length, shown in [(121, b"x" * 116 + LINE_END), (122, b"")]:
            with self.subTest(length=length):
                result = run(stdin=echo_reply(length) + b"\r\n", program=with_interpreter())
                self.assertGoesOn(result, shown)

    def test_end_of_input_at_the_pause(self):
        for how, stdin in stdin_sources(b""):
            with self.subTest(stdin=how):
                result = run(stdin=stdin)
                self.assertTrue(result.stderr.startswith(F6501), result.stderr)
                self.assertTrue(result.stderr.endswith(b"\r\n"), result.stderr)
                self.assertEqual(result.stderr.count(b"run-time error"), 1)
                self.assertEqual(result.status, 1)
                # The prompt, then the end of its line from the end of the run.
                self.assertEqual(result.stdout, self.before + PROMPT + b"\r\n")
                self.assertEqual(result.doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


def wine_system_file(name):
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    return os.path.join(prefix, "drive_c", "windows", "system32", name)


def windows_path(path):
    """The name wine gives a Linux path: the whole Linux tree is drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


@unittest.skipUnless(WINDOWS, "the interpreter search of the Windows build")
class InterpreterSearch(unittest.TestCase):
    """Where the Windows build looks for its interpreter, with copies of the system's cmd.exe
    under the names the program tries."""

    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="pelvor-")
        self.addCleanup(shutil.rmtree, self.cwd)
        self.cmd = wine_system_file("cmd.exe")
        if not os.path.exists(self.cmd):
            self.skipTest("no cmd.exe in the wine prefix")

    def interpreter(self, *path):
        """A copy of cmd.exe at path under the working directory; returns its full path."""
        target = os.path.join(self.cwd, *path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(self.cmd, target)
        return target

    def no_program(self, *path):
        """A file that is not a program, at path under the working directory."""
        target = os.path.join(self.cwd, *path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(b"no program\r\n")
        return target

    def shown(self, settings, reply=b"echo hi\r\n", start=windows_program):
        """What the reply's command showed between the prompt and row 11."""
        result = run(stdin=reply, cwd=self.cwd, program=start(settings))
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.doc, golden("fixed_run.doc"))
        before, prompt, after = result.stdout.partition(PROMPT)
        self.assertEqual(prompt, PROMPT, result.stdout)
        shown, row11, _ = after.partition(b"\r\n11 ")
        self.assertEqual(row11, b"\r\n11 ", after)
        return shown

    HI = b"hi\r\n"
    UNSET = [("ComSpec", None)]

    def test_the_name_is_found_in_any_spelling(self):
        # The system's own environment spells it ComSpec: a stock installation runs the command.
        self.assertEqual(self.shown([]), self.HI)
        self.assertEqual(self.shown([("ComSpec", None), ("comspec", SYSTEM_CMD)]), self.HI)

    def test_comspec_names_the_interpreter(self):
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", SYSTEM_CMD)]), self.HI)

    def test_a_name_without_extension_is_tried_with_the_program_extensions(self):
        system_cmd_without_extension = SYSTEM_CMD[: -len(".exe")]
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", system_cmd_without_extension)]),
                         self.HI)

    def test_com_comes_before_exe(self):
        # shell.exe would end the attempt: it is no program.
        self.interpreter("shell.com")
        self.no_program("shell.exe")
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "shell")]), self.HI)

    def test_exe_comes_before_bat(self):
        self.interpreter("shell.exe")
        self.no_program("shell.bat")
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "shell")]), self.HI)

    def test_a_period_in_a_directory_name_is_no_extension(self):
        self.interpreter("tools.d", "shell.exe")
        comspec = windows_path(os.path.join(self.cwd, "tools.d", "shell"))
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", comspec)]), self.HI)

    def test_a_missing_comspec_falls_back_to_command_com(self):
        # A name that cannot exist is not found either: too long for a name (the program's own
        # check, with or without the extension it adds), or one the system calls invalid.
        self.interpreter("command.com")
        too_long = "Z:\\" + "d" * 300 + "\\cmd.exe"
        fits_but_not_with_an_extension = "Z:\\" + "d" * 250 + "\\shell"
        for comspec in ["missing.exe", "missing", "Z:\\no\\such\\directory\\cmd.exe", too_long,
                        fits_but_not_with_an_extension, '"' + SYSTEM_CMD + '"', "shell<1>.exe",
                        "shell*.exe"]:
            with self.subTest(comspec=comspec):
                self.assertEqual(self.shown(self.UNSET + [("COMSPEC", comspec)],
                                            start=launched_program), self.HI)

    def test_any_other_failure_of_comspec_ends_the_attempt(self):
        self.interpreter("command.com")
        self.no_program("notes.exe")
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "notes.exe")]), b"")

    def test_a_directory_is_no_interpreter_and_the_search_goes_on(self):
        # A directory where COMSPEC's extensions are tried, a directory that COMSPEC names with
        # its extension, and a directory called command.com before the one on PATH.
        os.makedirs(os.path.join(self.cwd, "sh.com"))
        self.interpreter("sh.exe")
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "sh")]), self.HI)

        os.makedirs(os.path.join(self.cwd, "dir.exe"))
        self.interpreter("elsewhere", "command.com")
        path = windows_path(os.path.join(self.cwd, "elsewhere"))
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "dir.exe"), ("PATH", path)]),
                         self.HI)

        os.makedirs(os.path.join(self.cwd, "command.com"))
        self.assertEqual(self.shown(self.UNSET + [("PATH", path)]), self.HI)

    def test_an_empty_comspec_is_as_if_unset(self):
        # Taken as a name, the empty value would start ".com" or ".exe" here.
        for name in [".com", ".exe"]:
            with self.subTest(present=name):
                self.interpreter(name)
                self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "")],
                                            start=launched_program), b"")
                self.interpreter("command.com")
                self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "")],
                                            start=launched_program), self.HI)
                os.remove(os.path.join(self.cwd, name))
                os.remove(os.path.join(self.cwd, "command.com"))

    def test_names_are_matched_in_any_case(self):
        self.interpreter("Shell.COM")
        self.assertEqual(self.shown(self.UNSET + [("COMSPEC", "shell")]), self.HI)
        self.interpreter("elsewhere", "Command.Com")
        path = windows_path(os.path.join(self.cwd, "elsewhere"))
        self.assertEqual(self.shown(self.UNSET + [("PATH", path)]), self.HI)

    def test_without_comspec_command_com_in_the_current_directory(self):
        self.interpreter("command.com")
        self.assertEqual(self.shown(self.UNSET), self.HI)

    def test_without_comspec_command_com_on_path(self):
        self.interpreter("second", "command.com")
        os.makedirs(os.path.join(self.cwd, "first"))
        # An empty entry, a directory without it, one whose name ends in its separator.
        path = ";".join(["", windows_path(os.path.join(self.cwd, "first")),
                         windows_path(os.path.join(self.cwd, "second")) + "\\"])
        self.assertEqual(self.shown(self.UNSET + [("PATH", path)]), self.HI)

    def test_a_path_entry_is_read_without_its_quotes(self):
        # As the system reads PATH: quotes anywhere in an entry are dropped, and an entry of
        # quotes only names no directory.
        self.interpreter("p d", "command.com")
        directory = windows_path(os.path.join(self.cwd, "p d"))
        os.makedirs(os.path.join(self.cwd, "first"))
        first = windows_path(os.path.join(self.cwd, "first"))
        for path in ['"%s"' % directory, '"%s\\"' % directory, '%s"\\"' % directory,
                     '"";"%s";%s' % (first, directory)]:
            with self.subTest(path=path):
                self.assertEqual(self.shown(self.UNSET + [("PATH", path)],
                                            start=launched_program), self.HI)

    def test_the_current_directory_comes_before_path(self):
        # The one found first is started; that it is no program ends the search.
        self.no_program("command.com")
        self.interpreter("elsewhere", "command.com")
        path = windows_path(os.path.join(self.cwd, "elsewhere"))
        self.assertEqual(self.shown(self.UNSET + [("PATH", path)]), b"")

    def test_no_interpreter_anywhere_runs_nothing(self):
        self.assertEqual(self.shown(self.UNSET + [("PATH", windows_path(self.cwd))]), b"")

    def test_the_command_has_the_program_s_environment_directory_and_arguments(self):
        shown = self.shown(self.UNSET + [("COMSPEC", SYSTEM_CMD), ("PELVOR_PAUSE_TEST", "set")],
                           b"echo %PELVOR_PAUSE_TEST%& cd& dir /b\r\n")
        self.assertEqual(shown, b"set\r\n" + windows_path(self.cwd).encode()
                         + b"\r\npelvor.doc\r\n")


@unittest.skipUnless(WINDOWS, "the console's Ctrl-C, which wine makes of SIGINT")
class CtrlCAtThePause(unittest.TestCase):
    def test_ctrl_c_writes_out_the_report_file(self):
        with tempfile.TemporaryDirectory() as cwd:
            proc = subprocess.Popen(command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, cwd=cwd)
            try:
                shown = b""
                while not shown.endswith(PROMPT):
                    chunk = proc.stdout.read1(4096)
                    if not chunk:
                        break
                    shown += chunk
                self.assertTrue(shown.endswith(PROMPT), shown)
                with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                    self.assertEqual(f.read(), b"")  # rows 0 to 10 are still in the buffer
                proc.send_signal(signal.SIGINT)
                rest = proc.stdout.read()
                err = proc.stderr.read()
                status = proc.wait(timeout=60)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stdin.close()
                proc.stdout.close()
                proc.stderr.close()
            with open(os.path.join(cwd, "pelvor.doc"), "rb") as f:
                doc = f.read()
        # The console's own status for a process that Ctrl-C ended, 0xC000013A, of which the
        # Linux side sees the low byte.
        self.assertEqual(status, 0xC000013A & 0xFF)
        self.assertEqual(err, b"")
        self.assertEqual(rest, b"\r\n")  # the end of the run ends the prompt's line
        self.assertEqual(doc, golden("fixed_run.doc")[:ROWS_0_TO_10])


if __name__ == "__main__":
    unittest.main()
