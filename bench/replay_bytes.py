"""Writes replay_bytes.h for bench/replay.c: the fixed run's golden bytes, cut into the writes the
program's output rules make of them, and where the report file's blocks and the pause's read fall
among those writes.

    python3 replay_bytes.py GOLDEN_DIR OUT_FILE

The screen: one write per record, its advance (CR LF, none before the first record) and its text;
before the pause's prompt and the stop's message a CR LF of its own that ends the open line, then
the message with its CR LF in one write; the end of the run's CR LF last. The report file: 1024-
byte blocks, each written when a byte of a further record finds the buffer full, which is while
the record of a row is stored, after that row's screen record; the last part block at the end of
the run, before the end's CR LF.
"""

import sys

MESSAGES = (b"Pause - ", b"Stop - ")
BLOCK = 1024


def screen_writes(screen):
    """The sizes of the writes that make up the screen's bytes, and the index of the prompt's."""
    sizes = []
    pause = None
    first_end = screen.index(b"\r\n")
    sizes.append(first_end)
    at = first_end
    while at < len(screen):
        assert screen.startswith(b"\r\n", at)
        if any(screen.startswith(m, at + 2) for m in MESSAGES):
            if screen.startswith(MESSAGES[0], at + 2):
                pause = len(sizes) + 1
            sizes.append(2)
            end = screen.index(b"\r\n", at + 2) + 2
            sizes.append(end - at - 2)
            at = end
            continue
        end = screen.find(b"\r\n", at + 2)
        end = len(screen) if end < 0 else end
        sizes.append(end - at)
        at = end
    assert sum(sizes) == len(screen) and pause is not None
    return sizes, pause


def block_writes(screen, sizes, doc):
    """For each block of the report file, the index of the screen write it follows."""
    starts = [sum(sizes[:i]) for i in range(len(sizes))]
    records = doc.split(b"\r\n")[:-1]
    after = []
    stored = 0
    for record in records:
        size = len(record) + 2
        if stored + size > BLOCK * (len(after) + 1):
            # The row's screen record: the same text without its first character, after CR LF.
            index = starts.index(screen.index(b"\r\n" + record[1:]))
            after.append(index)
        stored += size
    if len(doc) % BLOCK:
        after.append(len(sizes) - 2)  # the end of the run: after the stop's message
    return after


def array(name, kind, values):
    return f"static const {kind} {name}[] = {{{', '.join(values)}}};\n"


def main():
    golden, out = sys.argv[1], sys.argv[2]
    with open(f"{golden}/fixed_run.stdout", "rb") as f:
        screen = f.read()
    with open(f"{golden}/fixed_run.doc", "rb") as f:
        doc = f.read()
    sizes, pause = screen_writes(screen)
    after = block_writes(screen, sizes, doc)
    with open(out, "w") as f:
        f.write(array("screenBytes", "unsigned char", [f"0x{b:02x}" for b in screen]))
        f.write(array("reportBytes", "unsigned char", [f"0x{b:02x}" for b in doc]))
        f.write(array("screenWrites", "unsigned short", [str(s) for s in sizes]))
        f.write(array("blockAfter", "unsigned short", [str(i) for i in after]))
        f.write(f"enum {{ pauseAfter = {pause} }};\n")


main()
