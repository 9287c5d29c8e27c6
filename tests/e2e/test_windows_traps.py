"""Floating-point traps made for real, with the probe that links the real run-time.

PELVOR_PROBE_CMD starts the probe (tests/probe/runtime_probe.cpp), either build: say
"/usr/lib/wine/wine64 /src/build-win/tests/runtime_probe.exe" for the Windows build, where the
faults arrive as structured exceptions, or the path of the Linux probe. The same bytes and statuses
are expected from both.
"""

import os
import shlex
import sys
import unittest

from pelvor_run import SKIP, run

if not os.environ.get("PELVOR_PROBE_CMD"):
    # Without a probe no case can run: the module ends with the status CTest counts as skipped.
    print("test_windows_traps: skipped: PELVOR_PROBE_CMD is not set (.ci/windows.sh sets it)",
          file=sys.stderr)
    sys.exit(SKIP)


def probe(*args):
    return shlex.split(os.environ["PELVOR_PROBE_CMD"]) + list(args)


def math_report(number, reason):
    return (b"\r\nrun-time error " + number + b": MATH\r\n- floating-point error: " + reason
            + b"\r\n")


INVALID = math_report(b"M6101", b"invalid")
DIVIDE = math_report(b"M6103", b"divide by 0")
OVERFLOW = math_report(b"M6104", b"overflow")
EXPLICIT = math_report(b"M6112", b"explicitly generated")


class Traps(unittest.TestCase):
    def check(self, cases):
        for name, args, status, err, out in cases:
            with self.subTest(name):
                result = run(stdin=None, program=probe(*args))
                self.assertEqual((result.status, result.stderr, result.stdout),
                                 (status, err, out))

    def test_armed_traps_end_the_run_or_pass_with_the_ieee_result(self):
        # The probe prints the result, the shortest text that reads back as the same double.
        self.check([
            ("zero by zero", ["div", "0", "0"], 129, INVALID, b""),
            ("nonzero by zero", ["div", "-2", "0"], 131, DIVIDE, b""),
            ("double overflow", ["mul", "1e308", "10"], 132, OVERFLOW, b""),
            ("double stored into a float", ["narrow", "1e300"], 132, OVERFLOW, b""),
            ("largest float stored", ["narrow", "3.4028234663852886e38"], 0, b"",
             b"3.4028234663852886e+38"),
            ("underflow to zero", ["mul", "1e-300", "1e-300"], 0, b"", b"0"),
            ("gradual underflow to a denormal", ["mul", "1e-310", "0.5"], 0, b"", b"5e-311"),
            ("float store underflow", ["narrow", "1e-40"], 0, b"", b"9.99994610111476e-41"),
            ("inexact", ["div", "1", "3"], 0, b"", b"0.3333333333333333"),
            ("integer division by zero", ["intdiv", "7", "0"], 131, DIVIDE, b""),
            ("the fault raised by the program itself", ["fpe-signal"], 140, EXPLICIT, b""),
            # A flag left by a masked 0/0 before start-up: the trap names its own cause.
            ("stale flag before start-up", ["stale", "0", "0", "5", "0"], 131, DIVIDE, b""),
            ("rounding reset to nearest", ["rounding", "1", "3"], 0, b"", b"0.3333333333333333"),
        ])

    def test_the_flag_test_where_traps_are_not_armed(self):
        self.check([
            ("zero by zero", ["flags", "div", "0", "0"], 129, INVALID, b""),
            ("division before a later invalid operation",
             ["flags", "div", "1", "0", "div", "0", "0"], 131, DIVIDE, b""),
            ("overflow before a later invalid operation",
             ["flags", "mul", "1e308", "10", "div", "0", "0"], 132, OVERFLOW, b""),
            ("division before an earlier overflow",
             ["flags", "mul", "1e308", "10", "div", "1", "0"], 131, DIVIDE, b""),
            ("underflow and inexact pass",
             ["flags", "mul", "1e-300", "1e-300", "div", "1", "3"], 0, b"", b"no fault"),
        ])

    def test_a_zero_pivot_keeps_the_rows_written_before(self):
        for rows in [0, 3, 12]:
            with self.subTest(rows=rows):
                result = run(stdin=None, program=probe("pivot", str(rows), "0"))
                self.assertEqual(result.status, 131)
                self.assertEqual(result.stderr, DIVIDE)
                self.assertEqual(len(result.doc), 195 + 81 * rows)
                # The end of the run ends the screen's last line.
                self.assertTrue(result.stdout.endswith(b"\r\n"), result.stdout[-40:])
                self.assertEqual(result.stdout.count(b"\r\n"), 4 + rows + 1)

    def test_a_nonzero_pivot_ends_normally(self):
        result = run(stdin=None, program=probe("pivot", "2", "1"))
        self.assertEqual((result.status, result.stderr), (0, b""))
        self.assertEqual(len(result.doc), 195 + 81 * 2)


if __name__ == "__main__":
    unittest.main()
