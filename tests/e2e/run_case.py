"""Lists and runs the end-to-end cases one at a time, so that CTest counts each case.

    run_case.py --list FILE...      prints "module class.method" for every test method, read from
                                    the files' source without importing them
    run_case.py MODULE CLASS.METHOD runs one case; its status is 0 when it passed, 1 when it
                                    failed, and 77 (CTest's skip status) when nothing of it ran:
                                    the case, or every one of its subtests, was skipped, or the
                                    module itself found it cannot run here

A case that skips only some of its subtests passes, and prints what it skipped.
"""

import ast
import os
import sys
import unittest

from pelvor_run import SKIP


def cases_in(path):
    """The test methods of the file's TestCase classes, in the order they are written."""
    with open(path, encoding="utf-8") as source:
        tree = ast.parse(source.read(), path)
    module = os.path.splitext(os.path.basename(path))[0]
    for node in tree.body:
        if not isinstance(node, ast.ClassDef):
            continue
        for item in node.body:
            if isinstance(item, ast.FunctionDef) and item.name.startswith("test"):
                yield module, f"{node.name}.{item.name}"


class CountingResult(unittest.TextTestResult):
    """Counts what ran: a subtest that passes or fails counts, a skip does not."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.ran_something = False

    def addSuccess(self, test):
        super().addSuccess(test)
        self.ran_something = True

    def addSubTest(self, test, subtest, outcome):
        super().addSubTest(test, subtest, outcome)
        self.ran_something = True


def run(module, name):
    try:
        suite = unittest.defaultTestLoader.loadTestsFromName(f"{module}.{name}")
    except SystemExit as end:
        return end.code  # the module's own verdict on the machine, SKIP among them
    runner = unittest.TextTestRunner(verbosity=2, resultclass=CountingResult)
    result = runner.run(suite)
    if not result.wasSuccessful():
        return 1
    for test, reason in result.skipped:
        print(f"skipped: {test}: {reason}", file=sys.stderr)
    if result.skipped and not result.ran_something:
        return SKIP
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "--list":
        for path in argv[2:]:
            for module, name in cases_in(path):
                print(module, name)
        return 0
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return run(argv[1], argv[2])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
