#!/usr/bin/env python3
"""Writes the committed seed corpus of each fuzz target (fuzz/corpus/<target>/<name>).

A fuzz target reads its input through a FuzzedDataProvider: numbers from the back of the input,
bytes from the front. A seed is built here as the target reads it, so each one is a named case
(a reply split across reads, a field of the program's own formats) rather than opaque bytes.
Run it again after a change to a target's input layout.
"""

import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the target takes the bytes

    def byte(self, value):
        self.back.append(value & 0xFF)

    def in_range(self, value, low, high):
        """ConsumeIntegralInRange(low, high) for a range of at most 65535."""
        span, offset = high - low, value - low
        assert 0 <= offset <= span
        width = 1 if span < 0x100 else 2
        for shift in reversed(range(width)):
            self.byte(offset >> (8 * shift))

    def int32(self, value):
        for b in struct.pack(">I", (value + 2**31) % 2**32):
            self.byte(b)

    def uint64(self, value):
        for b in struct.pack(">Q", value):
            self.byte(b)

    def data(self, payload):
        self.front += payload

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def reply_seed(reads, reply_size=128, failing=0):
    """reads: the bytes of each read, in order."""
    s = Seed()
    s.byte(0 if reply_size == 128 else 1)
    if reply_size != 128:
        s.in_range(reply_size, 0, 160)
    s.in_range(failing, 0, 255)
    for read in reads:
        assert 1 <= len(read) <= 132
        s.in_range(len(read), 1, 132)
        s.data(read)
    return s.bytes()


def line_reads(text, size):
    return [text[i:i + size] for i in range(0, len(text), size)]


REPLIES = {
    "fixed_run_empty_line": reply_seed([b"\n"]),
    "empty_input": reply_seed([]),
    "command_crlf": reply_seed([b"dir\r\n"]),
    "lines_in_3_byte_reads": reply_seed(line_reads(b"echo hi\r\nnext\nlast", 3)),
    "crlf_split_between_reads": reply_seed([b"a\r", b"\nb\r\n"]),
    "cr_alone_ends_lines": reply_seed([b"dir\rls\r"]),
    "ctrl_z_line_ends_input": reply_seed([b"a\r\n\x1a\r\n", b"never\r\n"]),
    "ctrl_z_lf_ends_input": reply_seed([b"a\n", b"\x1a\n"]),
    "trailing_ctrl_z_and_nul": reply_seed([b"a\r\n\x1a", b"b\n\x00\x00", b"\x00"]),
    "line_of_200": reply_seed(line_reads(b"a" * 128 + b"b" * 72 + b"\r\nnext\r\n", 132)),
    "line_of_128_reply_of_127": reply_seed([b"c" * 128 + b"\n"], reply_size=127),
    "reply_of_nothing": reply_seed([b"abc\n"], reply_size=0),
    "read_fails_mid_line": reply_seed([b"one\r\ntw"], failing=2),
    "read_fails_first": reply_seed([b"x\n"], failing=1),
}

A, I, F, E = 0, 1, 2, 3
PROGRAM_EDITS = ["A2", "A3", "A5", "A9", "A15", "I1", "I3", "F11.8", "F12.8", "E12.6", "E13.5"]


def field_seed(code, real=0.0, integer=0, text=b"", edit=None, params=None, owed=0,
               other_kind=False, tie=None):
    """edit: one of PROGRAM_EDITS; params: ((mode, value) for w, d and e), mode 0 small,
    2 middle, 3 any 32-bit value. tie: (n, k) for the real n * 2^-k."""
    s = Seed()
    s.in_range(code, 0, 3)
    s.in_range(7 if other_kind else 0, 0, 7)
    s.in_range(owed, 0, 40)
    if edit is not None:
        s.in_range(0, 0, 3)
        s.in_range(PROGRAM_EDITS.index(edit), 0, len(PROGRAM_EDITS) - 1)
    else:
        s.in_range(1, 0, 3)
        for mode, value in params:
            s.in_range(mode, 0, 3)
            if mode in (0, 1):
                s.in_range(value, -2, 40)
            elif mode == 2:
                s.in_range(value, -2, 1100)
            else:
                s.int32(value)
    if tie is None:
        s.byte(1)
        s.uint64(struct.unpack("<Q", struct.pack("<d", real))[0])
    else:
        s.byte(0)
        s.int32(tie[0])
        s.in_range(tie[1], -64, 64)
    s.int32(integer)
    s.data(text)
    return s.bytes()


def small(w, d=1, e=2):
    return ((0, w), (0, d), (0, e))


FIELDS = {
    "f12_8_start_vector": field_seed(F, 1.5, edit="F12.8"),
    "f12_8_no_zero_before_point": field_seed(F, 0.75, edit="F12.8"),
    "f12_8_carry_widens": field_seed(F, 9.999999999, edit="F12.8"),
    "f12_8_too_wide": field_seed(F, 1000.0, edit="F12.8"),
    "f12_8_minus_lost": field_seed(F, -0.000000001, edit="F12.8"),
    "f11_8_solution": field_seed(F, 0.97891067, edit="F11.8"),
    "e13_5_error": field_seed(E, 0.389263, edit="E13.5"),
    "e13_5_carry_raises_exponent": field_seed(E, 0.9999996, edit="E13.5"),
    "e13_5_three_digit_exponent": field_seed(E, 1.0e-101, edit="E13.5"),
    "e12_6_error_line": field_seed(E, 7.0540509e-9, edit="E12.6"),
    "e13_5_zero": field_seed(E, 0.0, edit="E13.5"),
    "f3_0_tie": field_seed(F, tie=(5, 1), params=small(3, 0)),
    "f_tie_of_an_eighth": field_seed(F, tie=(-1, 3), params=small(6, 2)),
    "e_exponent_too_long": field_seed(E, 1.0e-300, params=small(20, 4, 1)),
    "f_largest_double": field_seed(F, 1.7976931348623157e308, params=((2, 400), (0, 3), (0, 2))),
    "f_huge_width_and_digits": field_seed(F, 0.1, params=((3, 2**31 - 1), (3, 2**31 - 1),
                                                          (0, 2))),
    "e_denormal": field_seed(E, 5e-324, params=small(15, 6, 3)),
    "i3_iteration": field_seed(I, integer=18, edit="I3"),
    "i3_zero": field_seed(I, integer=0, edit="I3"),
    "i1_too_narrow": field_seed(I, integer=10, edit="I1"),
    "i_most_negative": field_seed(I, integer=-2**31, params=small(12, 1)),
    "i_minimum_digits": field_seed(I, integer=-7, params=small(4, 3)),
    "a3_cut": field_seed(A, text=b"Err F", edit="A3"),
    "a15_label": field_seed(A, text=b"Error de X =", edit="A15"),
    "a_title_byte": field_seed(A, text=b"m\xe9todo", params=small(9), owed=4),
    "text_with_f": field_seed(A, text=b"x1", params=small(5), other_kind=True),
}


# A statement's item count, then its byte code: the program's six formats with their own items
# and with enough to revert, and byte codes the check refuses.
def walk_seed(items, code):
    return bytes([items]) + bytes(code)


WALKS = {
    "heading_screen": walk_seed(7, [0x46, 0x03, 0x2E, 0x06, 0x5D, 0x04, 0x46, 0x05, 0x5D, 0x04,
                                    0x1A, 0x1E, 0x0A, 0x00]),
    "heading_file": walk_seed(7, [0x46, 0x03, 0x2E, 0x06, 0x46, 0x09, 0x5D, 0x04, 0x1A, 0x1E,
                                  0x08, 0x00]),
    "start_row_reverting": walk_seed(13, [0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B, 0x0C, 0x08,
                                          0x1A, 0x1E, 0x07, 0x00]),
    "iteration_row": walk_seed(7, [0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B, 0x0C, 0x08, 0x1A,
                                   0x2E, 0x02, 0x8A, 0x0D, 0x05, 0x1A, 0x1E, 0x07, 0x00]),
    "solution_line": walk_seed(4, [0x46, 0x03, 0x48, 0x01, 0x46, 0x02, 0x8B, 0x0B, 0x08, 0x1E,
                                   0x0A, 0x00]),
    "error_line": walk_seed(2, [0x46, 0x0F, 0x8A, 0x0C, 0x06, 0x1E, 0x06, 0x00]),
    "reversion_within_a_group": walk_seed(9, [0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E,
                                              4, 0]),
    "reversion_to_no_data": walk_seed(5, [0x46, 1, 0x2E, 2, 0x5D, 1, 0x1A, 0x1E, 6, 0]),
    "reversion_within_a_descriptor": walk_seed(5, [0x46, 1, 0x1E, 2, 0]),
    "unknown_code": walk_seed(3, [0x46, 1, 0x07, 0x46, 1]),
    "cut_in_a_parameter": walk_seed(2, [0x46, 0x7F, 0x01]),
}


def write(target, seeds):
    directory = os.path.join(HERE, "corpus", target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for name, payload in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(payload)


if __name__ == "__main__":
    write("reply_reader_fuzz", REPLIES)
    write("field_editors_fuzz", FIELDS)
    write("format_walk_fuzz", WALKS)
