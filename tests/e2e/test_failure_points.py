"""Every system call of the fixed run made to fail, one call at a time, with strace's injection of a
real error number into the real program.

A first run, traced and left alone, finds the calls: each write, read, open and close of the
standard handles and of the report file, and the calls that start the pause's command and wait
for it. strace counts calls for its injection per call name and per process, so the N-th write
of the program is named "write N" in that process whatever its children do. The program's own
calls, the command's start and the wait for it included, are injected with strace following the
program alone (no -f): its N-th write is then the one that fails, never the command's. The
command's own execve is injected with -f, at the first execve of each new process: the program's
own execve, the one strace started it with, is not counted, and the only new process is the
command's.

Then every call is made to fail alone, in a run of its own, with each error it can meet, and what
the user sees must be one of two things: the fixed run as the golden files hold it (status 0,
nothing on standard error, the command run); or an I/O error report in the fixed form alone on
standard error with status 1, the screen and the report file holding a beginning of the fixed
run's. Where the error is a clear one (access denied, no handle, no room, a device that failed),
the report is the one error number that says so, for the unit the call was made on. An interrupted call or one that would block is retried: it must come to the fixed run.
Never a signal, never a hang. Standard input is once a file holding a command as the pause's
reply, so that the command is started, and once the null device.

The module exits with the skip status when strace is missing or may not trace here, and when the
program is started through a runner or an emulator, whose calls are not the program's.
"""

import concurrent.futures
import dataclasses
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from pelvor_run import SKIP, command, emulator, golden

STDOUT = golden("fixed_run.stdout")
DOC = golden("fixed_run.doc")

REPORT = re.compile(
    rb"\r\nrun-time error F\d{4}: (OPEN|WRITE|CLOSE)\((pelvor\.doc|CON)\)\r\n- [^\r\n]+\r\n")

# The pause's reply: a command that leaves a mark, so that a run can tell whether it was run.
REPLY = b": > ran\n"
MARK = "ran"

REPORT_FILE = "pelvor.doc"
# The console's calls by name and descriptor: standard input read, the screen and standard error
# written.
STANDARD_HANDLES = {("read", 0): "standard input read", ("write", 1): "screen write",
                    ("write", 2): "screen write"}
SPAWN_CALLS = ("clone", "clone3", "vfork", "fork")
# Every call of these names is traced, so that the N of each is the one strace counts.
TRACED = ("write", "read", "open", "openat", "close", "flock", "wait4", "execve") + SPAWN_CALLS

RUN_TIMEOUT = 30  # seconds: a run that takes longer hangs


@dataclasses.dataclass(frozen=True)
class Kind:
    """A kind of call: the errors it meets, those of them that must be retried to the fixed run,
    and whether the command runs when the call succeeds at last."""
    errors: tuple
    transient: tuple = ()
    command_runs: bool = True


KINDS = {
    "screen write": Kind(("EINTR", "EAGAIN", "EIO", "EPIPE", "ENOSPC", "EFBIG", "EBADF"),
                         ("EINTR", "EAGAIN")),
    "report file write": Kind(("EINTR", "EAGAIN", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EPERM",
                               "EACCES"), ("EINTR", "EAGAIN")),
    "standard input read": Kind(("EINTR", "EAGAIN", "EIO", "EBADF", "EISDIR", "EINVAL"),
                                ("EINTR", "EAGAIN")),
    "report file open": Kind(("EINTR", "EACCES", "EROFS", "ENOSPC", "EDQUOT", "EMFILE", "ENFILE",
                              "ENOMEM", "EIO"), ("EINTR",)),
    # Linux has freed the descriptor whatever close says; an interrupted close lost nothing.
    "report file close": Kind(("EINTR", "EIO", "ENOSPC", "EDQUOT", "EFBIG"), ("EINTR",)),
    # The file held by another run; a file system without locks holds nothing, and the run goes
    # on unheld.
    "report file lock": Kind(("EAGAIN", "EINTR", "ENOLCK", "EOPNOTSUPP", "EINVAL"),
                             ("EINTR", "ENOLCK", "EOPNOTSUPP", "EINVAL")),
    # A new process refused for want of memory or under the process limit is no transient fault:
    # the command is not run, as a shell that cannot fork does not run it.
    "command start": Kind(("EAGAIN", "ENOMEM"), command_runs=False),
    "command wait": Kind(("EINTR",), ("EINTR",)),
    "command's program": Kind(("EACCES", "ENOENT", "ENOEXEC", "ENOMEM", "E2BIG"),
                              command_runs=False),
}


# The report each clear error gets: (kind of call, error) -> its number. The unit is the report
# file's name or the console's, by the call; the statement word is that of the call, but for the
# report file's last block, which the close writes.
NUMBERS = {
    ("report file open", "EACCES"): 6414,
    ("report file open", "EROFS"): 6414,
    ("report file open", "ENFILE"): 6417,
    ("report file open", "EMFILE"): 6417,
    ("report file open", "ENOSPC"): 6422,
    ("report file open", "EDQUOT"): 6422,
    ("report file lock", "EAGAIN"): 6414,  # EWOULDBLOCK
    ("report file write", "ENOSPC"): 6422,
    ("report file write", "EDQUOT"): 6422,
    ("report file write", "EACCES"): 6421,
    ("report file write", "EPERM"): 6421,
    ("report file write", "EIO"): 6423,
    ("report file write", "EFBIG"): 6423,
    ("report file close", "ENOSPC"): 6422,
    ("report file close", "EDQUOT"): 6422,
    ("report file close", "EIO"): 6423,
    ("report file close", "EFBIG"): 6423,
    ("screen write", "ENOSPC"): 6422,
    ("screen write", "EIO"): 6423,
    ("screen write", "EFBIG"): 6423,
    ("screen write", "EBADF"): 6421,  # a screen open for reading only
}
MESSAGES = {6414: b"access denied", 6417: b"too many open files", 6421: b"access denied",
            6422: b"disk full", 6423: b"write failed"}
STATEMENTS = {"report file open": (b"OPEN",), "report file lock": (b"OPEN",),
              "report file write": (b"WRITE", b"CLOSE"), "report file close": (b"CLOSE",),
              "screen write": (b"WRITE", b"CLOSE")}


def exact_report(kind, error, seen_stderr):
    """What is wrong with the report of a clear error; None when it is the one it must be."""
    number = NUMBERS.get((kind, error))
    if number is None:
        return None
    unit = b"CON" if kind == "screen write" else b"pelvor.doc"
    allowed = [b"\r\nrun-time error F%d: %s(%s)\r\n- %s\r\n" % (number, word, unit, MESSAGES[number])
               for word in STATEMENTS[kind]]
    if seen_stderr in allowed:
        return None
    return f"not the report F{number} for {unit.decode()}"


@dataclasses.dataclass(frozen=True)
class Point:
    name: str  # the system call's name
    n: int  # strace's count of it in its process
    kind: str
    in_command: bool  # made by the command's process, not the program's
    call: str  # the call as the first run's trace shows it, for the messages
    report_bytes: int  # what the report file held when the call returned in the first run

    def __str__(self):
        return f"{self.name} {self.n} ({self.kind}: {self.call})"


@dataclasses.dataclass
class Seen:
    status: int | None  # None: no end within RUN_TIMEOUT
    stdout: bytes
    stderr: bytes
    doc: bytes | None
    command_ran: bool
    trace: str


def strace():
    return shutil.which("strace") or shutil.which("strace", path="/usr/bin:/bin")


def run_environment():
    env = {"PATH": "/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    # LeakSanitizer stops the process by tracing it, which a traced process does not allow.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def traced_run(options, stdin_path):
    """Runs the program under strace with options, in a fresh directory."""
    with tempfile.TemporaryDirectory(prefix="pelvor-failpoint-") as top:
        cwd = os.path.join(top, "run")
        os.mkdir(cwd)
        trace = os.path.join(top, "trace")
        argv = [strace(), "-qq", "-o", trace] + list(options) + ["--"] + command()
        with open(stdin_path, "rb") as stdin:
            proc = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, cwd=cwd, env=run_environment(),
                                    start_new_session=True)
            try:
                out, err = proc.communicate(timeout=RUN_TIMEOUT)
                status = proc.returncode
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)  # strace, the program and its command
                out, err = proc.communicate()
                status = None
        doc_path = os.path.join(cwd, REPORT_FILE)
        doc = None
        if os.path.isfile(doc_path):
            with open(doc_path, "rb") as f:
                doc = f.read()
        with open(trace, errors="replace") as f:
            text = f.read()
        return Seen(status, out, err, doc, os.path.exists(os.path.join(cwd, MARK)), text)


# strace's lines with -f: "PID name(arguments) = result", a call another process interrupts in
# two lines, "PID name(arguments <unfinished ...>" and "PID <... name resumed>rest".
LINE = re.compile(r"(\d+)\s+(.*)")
RESUMED = re.compile(r"<\.\.\. (\w+) resumed>(.*)")
CALL = re.compile(r"(\w+)\((.*)")
UNFINISHED = " <unfinished ...>"
PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')


def calls(trace):
    """The traced calls in the order they were made: (pid, name, whole text, result or None)."""
    made = []
    unfinished = {}
    for line in trace.splitlines():
        m = LINE.fullmatch(line)
        if not m:
            continue
        pid, text = int(m.group(1)), m.group(2)
        resumed = RESUMED.match(text)
        if resumed:
            if pid in unfinished:
                made[unfinished.pop(pid)][2] += resumed.group(2)
            continue
        call = CALL.match(text)
        if not call:
            continue  # a signal or an exit
        if text.endswith(UNFINISHED):
            unfinished[pid] = len(made)
            text = text[:-len(UNFINISHED)]
        made.append([pid, call.group(1), text])
    return [(pid, name, text, result(text)) for pid, name, text in made]


def result(text):
    """A finished call's result: the number after its last " = "."""
    m = re.search(r" = (-?\d+)(?: [^=]*)?$", text)
    return int(m.group(1)) if m else None


def descriptor(text):
    """The descriptor a call is made on, its first argument; None when that is no number."""
    m = re.match(r"\w+\((-?\d+)[,)]", text)
    return int(m.group(1)) if m else None


def failure_points(trace):
    """The calls of the standard handles, the report file and the command, from a first run's
    trace. Calls of other files (a dynamic loader's, a sanitizer's) are left alone."""
    made = calls(trace)
    program = made[0][0]
    counts = {}
    report_files = set()
    report_bytes = 0
    points = []
    for pid, name, text, result in made:
        counts[pid, name] = n = counts.get((pid, name), 0) + 1
        kind = None
        if pid != program:
            kind = "command's program" if name == "execve" else None
        elif name in ("open", "openat"):
            path = PATH.search(text)
            if path and path.group(1) == REPORT_FILE:
                kind = "report file open"
                if result is not None and result >= 0:
                    report_files.add(result)
        elif name in ("write", "read", "close", "flock"):
            fd = descriptor(text)
            if fd in report_files:
                kind = "report file " + ("lock" if name == "flock" else name)
                if name == "close":
                    report_files.discard(fd)
                elif name == "write" and result is not None and result > 0:
                    report_bytes += result
            elif (name, fd) in STANDARD_HANDLES:
                kind = STANDARD_HANDLES[name, fd]
        elif name in SPAWN_CALLS:
            kind = "command start"
        elif name == "wait4":
            kind = "command wait"
        if kind in KINDS:
            call = re.sub(r"\s+", " ", text)
            call = call if len(call) <= 60 else call[:57] + "..."
            points.append(Point(name, n, kind, pid != program, call, report_bytes))
    return points


def injected_run(point, error, stdin_path):
    inject = f"inject={point.name}:error={error}:when={point.n}"
    follow = ["-f"] if point.in_command else []
    return traced_run(follow + ["-e", f"trace={point.name}", "-e", inject], stdin_path)


def shown(got, want):
    if got is None:
        return "none"
    if got == want:
        return "the fixed run's"
    if want.startswith(got):
        return f"its first {len(got)} bytes"
    same = next(i for i, (a, b) in enumerate(zip(got + b"\0", want + b"\1")) if a != b)
    return f"{len(got)} bytes, unlike the fixed run's from byte {same}"


def what_the_user_saw(seen):
    if seen.status is None:
        return f"no end within {RUN_TIMEOUT} s"
    ending = f"status {seen.status}" if seen.status >= 0 else f"killed by signal {-seen.status}"
    return (f"{ending}; standard error {seen.stderr!r}; screen {shown(seen.stdout, STDOUT)}; "
            f"report file {shown(seen.doc, DOC)}")


def is_fixed_run(seen, command_runs):
    return (seen.status == 0 and seen.stdout == STDOUT and seen.stderr == b"" and seen.doc == DOC
            and (seen.command_ran or not command_runs))


def faults(point, error, seen, reply):
    """What is wrong with what a run with the call failing showed; empty when nothing is."""
    kind = KINDS[point.kind]
    command_runs = reply and kind.command_runs
    if seen.status is None:
        return "a hang"
    if seen.status < 0:
        return "a crash"
    if "(INJECTED)" not in seen.trace:
        return "the call was not made: the first run's calls were not counted as strace counts"
    if error in kind.transient:
        return None if is_fixed_run(seen, command_runs) else "not retried to the fixed run"
    if seen.status == 0:
        return None if is_fixed_run(seen, command_runs) else "status 0 without the fixed run"
    if seen.status != 1 or not REPORT.fullmatch(seen.stderr):
        return "an ending other than the fixed form of an I/O error report"
    if (wrong := exact_report(point.kind, error, seen.stderr)) is not None:
        return wrong
    screen = seen.stdout.removesuffix(b"\r\n")
    if not STDOUT.startswith(screen):
        return "a screen that is not a beginning of the fixed run's"
    if seen.doc is not None and not DOC.startswith(seen.doc):
        return "a report file that is not a beginning of the fixed run's"
    return None


# The calls at which a termination signal is sent: strace delivers SIGTERM as the call is made,
# once letting the call run and once stopping it with EINTR, as a signal that interrupts a call
# that waits does.
SIGNALLED = ("screen write", "report file write", "standard input read")


def signalled_run(point, interrupted, stdin_path):
    error = "error=EINTR:" if interrupted else ""
    inject = f"inject={point.name}:{error}signal=SIGTERM:when={point.n}"
    return traced_run(["-e", f"trace={point.name}", "-e", inject], stdin_path)


def signal_faults(point, seen):
    """What is wrong with a run that a termination signal ended at the call; empty when nothing
    is: it ends by the signal, with no report, the screen a beginning of the fixed run's with its
    last line ended, and the
    report file whole records of the fixed run's, every byte it held after the call included."""
    if seen.status is None:
        return "a hang"
    # A signal delivered by the injection alone shows as one the kernel sent.
    if "(INJECTED)" not in seen.trace and "si_code=SI_KERNEL" not in seen.trace:
        return "the call was not made: the first run's calls were not counted as strace counts"
    if seen.status != -signal.SIGTERM or seen.stderr:
        return "an ending other than by the signal, in silence"
    # Every point comes once the first screen line has begun: the end ends it, even when the
    # signal stopped that line's own write.
    if not seen.stdout.endswith(b"\r\n"):
        return "a screen line the end left open"
    if not STDOUT.startswith(seen.stdout[:-2]):
        return "a screen that is not a beginning of the fixed run's"
    doc = seen.doc or b""
    if not DOC.startswith(doc) or (doc and not doc.endswith(b"\r\n")):
        return "a report file that is not whole records of the fixed run's"
    if len(doc) < point.report_bytes:
        return f"a report file that lost bytes: {point.report_bytes} were written by the call"
    return None


def cannot_inject():
    """None when strace can inject into the program here, else the reason."""
    if os.environ.get("PELVOR_CMD") or emulator():
        return "the program is started through a runner: its system calls are not the program's"
    if not os.environ.get("PELVOR_BIN"):
        return "PELVOR_BIN is not set"
    if strace() is None:
        return "strace is not installed"
    probe = subprocess.run([strace(), "-o", "/dev/null", "-e", "inject=write:error=EIO", "--",
                            "/bin/echo", "x"], stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=60)
    if probe.stdout or probe.returncode != 1 or probe.stderr:
        return f"strace cannot trace or inject here: {probe.stderr!r}"
    return None


class FailurePoints(unittest.TestCase):
    def check_every_point(self, stdin_path, reply):
        first = traced_run(["-f", "-e", "trace=" + ",".join("?" + name for name in TRACED)],
                           stdin_path)
        self.assertTrue(is_fixed_run(first, reply), what_the_user_saw(first))
        points = failure_points(first.trace)
        self.assertTrue(any(p.kind == "screen write" for p in points), first.trace)
        cases = [(p, e) for p in points for e in KINDS[p.kind].errors]
        workers = max(2, len(os.sched_getaffinity(0)))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            seen = list(pool.map(lambda case: injected_run(*case, stdin_path), cases))
        for (point, error), run in zip(cases, seen):
            with self.subTest(f"{point} {error}"):
                fault = faults(point, error, run, reply)
                if fault is not None:
                    self.fail(f"{fault}: {what_the_user_saw(run)}")

    def test_the_pause_answered_by_a_command(self):
        with tempfile.NamedTemporaryFile(prefix="pelvor-reply-") as reply:
            reply.write(REPLY)
            reply.flush()
            self.check_every_point(reply.name, reply=True)

    def test_the_pause_reading_the_null_device(self):
        self.check_every_point(os.devnull, reply=False)


class SignalsAtFailurePoints(unittest.TestCase):
    """A termination signal at any write or read of the run ends it by that signal, and the end
    still writes out every record stored before: a block of the report file whose write the signal
    stops is finished, neither lost nor written twice."""

    def test_a_signal_at_every_write_and_read(self):
        with tempfile.NamedTemporaryFile(prefix="pelvor-reply-") as reply:
            reply.write(REPLY)
            reply.flush()
            first = traced_run(["-f", "-e", "trace=" + ",".join("?" + name for name in TRACED)],
                               reply.name)
            self.assertTrue(is_fixed_run(first, True), what_the_user_saw(first))
            points = [p for p in failure_points(first.trace) if p.kind in SIGNALLED]
            self.assertTrue(any(p.kind == "report file write" for p in points), first.trace)
            cases = [(p, interrupted) for p in points for interrupted in (True, False)]
            workers = max(2, len(os.sched_getaffinity(0)))
            with concurrent.futures.ThreadPoolExecutor(workers) as pool:
                seen = list(pool.map(lambda case: signalled_run(*case, reply.name), cases))
        for (point, interrupted), run in zip(cases, seen):
            how = "stopped with EINTR" if interrupted else "let run"
            with self.subTest(f"{point}, {how}"):
                fault = signal_faults(point, run)
                if fault is not None:
                    self.fail(f"{fault}: {what_the_user_saw(run)}")


REASON = cannot_inject()
if REASON is not None:
    # CTest takes the status as the whole module skipped; unittest alone would call it a pass.
    print(f"skipped: {REASON}", file=sys.stderr)
    sys.exit(SKIP)

if __name__ == "__main__":
    unittest.main()
