"""The fixed run, byte for byte: standard output, the report file and the exit status."""

import os
import subprocess
import tempfile
import unittest

from pelvor_run import golden, run

TITLE = b"Tabla de valores para el metodo de Newton modificado"
FILE_TITLE = b"Tabla de valores para el m\xe9todo de Newton modificado"
HEADING = (b"  k       x1           x2           x3           x4"
           b"        Err X        Err F")
ROW0 = b"  0    1.50000000  1.25000000  1.00000000   .75000000"
ROW1 = (b"  1    1.07971035   .88026521   .72663001   .60194263"
        b"   .38926E+00   .45041E-01")
ROW18 = (b" 18     .97891067   .78881590   .66076729   .56891300"
         b"   .70541E-08   .16725E-08")
PROMPT = b"Pause - Please enter a blank line (to continue) or a DOS command.\r\n"
STOP = b"Stop - Program terminated.\r\n"
SOLUTION = [b"Solucion del sistema", b"x(1)=  .97891067", b"x(2)=  .78881590",
            b"x(3)=  .66076729", b"x(4)=  .56891300", b"  Error de X = .705405E-08",
            b"  Error de F = .167246E-08"]


class FixedRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.result = run(stdin=b"\n")

    def test_status_and_no_report_on_standard_error(self):
        self.assertEqual(self.result.status, 0)
        self.assertEqual(self.result.stderr, b"")

    def test_report_file_is_the_worked_example(self):
        doc = self.result.doc
        self.assertEqual(len(doc), 1653)
        self.assertEqual(len(doc), 195 + 81 * 18)
        self.assertTrue(doc.endswith(b"\r\n"))
        lines = doc[:-2].split(b"\r\n")
        self.assertEqual(len(lines), 5 + 18)
        self.assertEqual(lines[0], b" " + FILE_TITLE)
        self.assertEqual(lines[1], b" ")
        self.assertEqual(lines[2], HEADING)
        self.assertEqual(lines[3], b" ")
        self.assertEqual(lines[4], ROW0)
        self.assertEqual(lines[5], ROW1)
        self.assertEqual(lines[-1], ROW18)
        for k, line in enumerate(lines[5:], start=1):
            self.assertEqual(len(line), 79)
            self.assertEqual(line[:3], b"%3d" % k)
        self.assertNotIn(b"Solucion", doc)
        self.assertEqual(doc, golden("fixed_run.doc"))

    def test_screen_is_the_worked_example(self):
        out = self.result.stdout
        rows = self.result.doc[:-2].split(b"\r\n")[4:]
        expected = (TITLE + b"\r\n" + b"\r\n" + HEADING[1:] + b"\r\n" + b"\r\n"
                    + rows[0][1:])
        for k in range(1, 19):
            expected += b"\r\n" + rows[k][1:]
            if k == 10:
                expected += b"\r\n" + PROMPT
        for line in SOLUTION:
            expected += b"\r\n" + line
        expected += b"\r\n" + STOP + b"\r\n"
        self.assertEqual(out, expected)
        self.assertEqual(out, golden("fixed_run.stdout"))

    def test_screen_redirected_to_a_file_gets_the_same_bytes(self):
        with tempfile.TemporaryFile() as out:
            result = run(stdin=b"\n", stdout=out)
            out.seek(0)
            self.assertEqual(out.read(), self.result.stdout)
        self.assertEqual(result.status, 0)

    def test_an_old_longer_report_file_keeps_nothing(self):
        with tempfile.TemporaryDirectory() as cwd:
            with open(os.path.join(cwd, "pelvor.doc"), "wb") as f:
                f.write(b"old content\n" * 1000)
            result = run(stdin=b"\n", cwd=cwd)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.doc, self.result.doc)

    def test_null_device_as_standard_input_continues(self):
        result = run(stdin=None)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, self.result.stdout)
        self.assertEqual(result.doc, self.result.doc)


if __name__ == "__main__":
    unittest.main()
