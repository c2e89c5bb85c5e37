#!/usr/bin/env python3
"""Seeds for the sequences harness: display rows over both work areas.

Each seed is a short script of display rows, each on work area 0 or 1, with
honest answers: opens on both areas, a stop posted on one and polled or
closed on the other, status reads beside the other area's calls. The bytes
follow the harness's reading of its input (seed_input.py and the display rows
of fuzz/calls_display.inc); the family and row indexes come from the tables,
so a change there needs only a rerun. NCL_SEQUENCES_COUNTS=1 makes the
harness print what the seeds reach.

    gen_display_seeds.py OUT_DIR
"""
import argparse

from seed_input import DISPLAY, Script, write

# Front bytes (buffer contents) each row takes after its work area, and
# whether it ends with an `Any` number (the unused last argument).
SHAPES = {
    "display_open": (0, True), "display_close": (0, True), "display_start": (16, True),
    "display_post_stop": (0, True), "display_poll_stop": (0, True), "display_attach": (0, True),
    "display_read_status": (22, False), "display_close_file_default": (0, True),
    "display_end_listing_default": (0, True), "display_bump_counter": (0, True),
    "display_wait_file_request": (2 + 197, False), "display_answer_pending": (0, True),

    "display_update_map": (0, True),
}

# The viewer's request of a display mode (register 290): the next map update
# lays out the mode's channel tables, and the stream then walks them. A
# descriptor's state word (+2) of 2 and then 0 enables its channel.
MODE_REQUEST_AT = 290
DESCRIPTORS_AT = 512
DESCRIPTOR_BYTES = 32

# The viewer's one write of apply_writes: the file block's request flag 1
# and, in the word at +20, request code 3 (open a file to read) in both bytes.
FILE_REQUEST_AT = 0x11000
FILE_REQUEST_WORDS = [1] + [0] * 9 + [0x0303]


def apply_writes(x, offset, words):
    x.flag(True)  # records built from the input
    x.number(0, 4, 1)
    x.number(0, 16, len(words))
    x.number(0, 15, 1)  # the length its words give
    x.flag(False)  # an offset of any value
    x.number(0, 0x19100, offset)
    for w in words:
        x.number(0, 255, w >> 8)
        x.number(0, 255, w & 0xFF)
    x.zeros(2 + 6 + 2 * len(words))  # the request's room, overwritten by the records

SEEDS = {
    # A stop posted on area 0: area 1's poll and close leave it, area 0 collects it.
    "stop_posted_on_one_polled_on_other": [
        ("display_open", 0), ("display_open", 1), ("display_start", 0), ("display_post_stop", 0),
        ("display_poll_stop", 1), ("display_close", 1), ("display_poll_stop", 0)],
    # The same the other way round, with a reopen on the area that did not post.
    "stop_kept_across_reopen_of_other": [
        ("display_start", 1), ("display_post_stop", 1), ("display_open", 0), ("display_poll_stop", 0),
        ("display_post_stop", 0), ("display_close", 0), ("display_poll_stop", 1), ("display_read_status", 0)],
    # A start on area 1 while area 0 holds its stop: the start is refused
    # (the stop's mailbox is held), and area 0 still collects its stop.
    "start_on_other_while_stop_held": [
        ("display_start", 0), ("display_post_stop", 0), ("display_start", 1), ("display_poll_stop", 0)],
    # A file opened by a request on area 0 stays area 0's: area 1's close of
    # a file and its own wait leave area 0's fields, and area 0 reads on.
    "file_open_on_one_beside_other": [
        ("display_start", 0), ("apply_file_request", 0), ("display_wait_file_request", 0),
        ("display_close_file_default", 1), ("display_read_status", 1), ("display_wait_file_request", 1),
        ("display_poll_stop", 0), ("display_read_status", 0)],
    # Status reads on one area around the other's start, attach and close.
    "status_beside_other_start_and_close": [
        ("display_open", 0), ("display_read_status", 1), ("display_start", 0), ("display_read_status", 1),
        ("display_attach", 1), ("display_close", 0), ("display_read_status", 1), ("display_read_status", 0)],
    # File-service ends on one area while the other is attached.
    "file_ends_beside_other": [
        ("display_attach", 0), ("display_close_file_default", 1), ("display_end_listing_default", 1),
        ("display_bump_counter", 0), ("display_close_file_default", 0), ("display_read_status", 1)],
}

# The stream in every display mode: a start, the viewer's mode request, the
# map update that lays the mode's tables out, channels enabled, one read.
for mode in (1, 2, 3, 4):
    SEEDS["stream_in_mode_%d" % mode] = [
        ("display_start", 0), ("request_mode_%d" % mode, 0), ("display_update_map", 0),
        ("enable_channel_1", 0), ("enable_channel_2", 0), ("display_read_stream", 0)]
SEEDS["stream_in_mode_0"] = [("display_start", 0), ("enable_channel_1", 0), ("display_read_status", 0),
                             ("display_read_stream", 0)]


def seed(calls):
    script = Script("display")
    emulation = [False, False]

    def area_flags(x, area, opens):
        x.flag(area == 1)
        if opens and not emulation[area]:
            emulation[area] = True
            x.flag(True)  # the emulation opened with the machine's answers

    def add(name, area, writes=()):
        row = "display_apply_writes" if name == "apply_file_request" or name.startswith(("request_mode_", "enable_channel_")) else name
        if name.startswith("enable_channel_"):
            # Two writes, each a row of its own.
            ch = int(name[len("enable_channel_"):])
            for v in (2, 0):
                def body(x, v=v):
                    area_flags(x, area, True)
                    apply_writes(x, DESCRIPTORS_AT + DESCRIPTOR_BYTES * ch + 2, [v])
                script.add(row, 0, body, writes if v == 2 else ())
            return

        def body(x):
            area_flags(x, area, name != "display_open")
            if name == "apply_file_request":
                apply_writes(x, FILE_REQUEST_AT, FILE_REQUEST_WORDS)
            elif name.startswith("request_mode_"):
                apply_writes(x, MODE_REQUEST_AT, [int(name[len("request_mode_"):])])
            elif name == "display_read_stream":
                x.flag(True)  # a new buffer: no bytes of it used
            elif name == "display_write_file_data":
                x.length(16)
                x.zeros(16)
            elif name == "display_put_dir_entries":
                x.number(0, 4, 1)  # one entry
                x.number(0, 2, 0)
                x.zeros(2 + 268)
                x.flag(True)  # its count word fits the list
            elif name == "display_answer_file_request":
                x.any(1)
                x.any(0)
                x.zeros(25)
                x.any(0)
            elif name == "display_close_file":
                x.any(0)  # the code
                x.any(0)
            elif name == "display_read_file_data":
                x.fill(1450 + 4)  # the data and the more flag
            else:
                front, last = SHAPES[name]
                x.zeros(front)
                if last:
                    x.any(0)
        script.add(row, 0, body, writes)

    for call in calls:
        add(*call)
    return script.seed(selector=3 if any(len(c) > 2 and c[2] for c in calls) else 0)


# What the controller draws (the sequences harness's drawing variant: its
# writes into the area before a row). The map update lays the channels out
# at these places (graphic channel G, its parameters P = G + 128 and data
# D = G + 1216; text channel X with row flags at +0, cells at +4864 and
# commands at +14464, +14592 and +14624; byte ring R with its indexes at +0
# and +2; descriptor Y with the text geometry at +24 and +26).
def graphic(ch):
    return 1024 + DISPLAY["kGraphicBytes"] * ch


def text(ch, mode=0):
    return (32256 if mode == 2 else 17408) + DISPLAY["kTextBytes"] * ch


def ring(ch):
    return 62464 + DISPLAY["kRingBytes"] * ch


def descriptor(ch):
    return 512 + DISPLAY["kDescriptorBytes"] * ch


# Parameter words for the register form: P+6 bit 9 (a block), P+40 and
# P+42 (width and height), P+50 (a count of data), P+112 (a colour index),
# P+124; the rest small numbers.
LOW_PARAMS = [1, 2, 3, 0x200, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]
HIGH_PARAMS = [17, 18, 19, 20, 8, 2, 21, 22, 23, 2, 24, 25, 26, 27, 28, 29]
TOP_PARAMS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]
TOP2_PARAMS = [1, 2, 3, 4, 5, 6, 7, 8, 3, 10, 11, 12, 13, 14, 1, 16]


def command(ch, code):
    """The runs that post one register-form command into graphic channel ch."""
    g = graphic(ch)
    p = g + 128
    if code in (33, 37, 38, 39, 40, 41):
        return [(p + 64, TOP_PARAMS), (p + 96, TOP2_PARAMS), (g + 16, [code])]
    return [(p, LOW_PARAMS), (p + 32, HIGH_PARAMS), (g + 16, [code])]


def graphic_seed(mode, ch, codes):
    calls = [("display_start", 0)]
    if mode:
        calls += [("request_mode_%d" % mode, 0), ("display_update_map", 0)]
    calls += [("enable_channel_%d" % ch, 0)]
    for code in codes:
        calls.append(("display_read_stream", 0, command(ch, code)))
    return calls


# The register form's commands that go at once, three a seed, and those
# that wait for the viewer's answer last.
GO = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 19, 20, 22, 24, 25, 26, 27, 29, 37, 38, 39, 40, 44, 45, 49,
      50, 99]
WAIT = [15, 17, 18, 21, 28, 30, 31, 33, 41]
for i in range(0, len(GO), 2):
    SEEDS["draw_mode_1_commands_%d" % GO[i]] = graphic_seed(1, 1, GO[i:i + 2] + [WAIT[(i // 2) % len(WAIT)]])
SEEDS["draw_mode_4_commands"] = graphic_seed(4, 2, [19, 22, 50])
SEEDS["draw_mode_0_commands"] = graphic_seed(0, 1, [1, 13, 24])
# Mode 2: a descriptor stands for a pair of graphic channels.
SEEDS["draw_mode_2_pairs"] = [("display_start", 0), ("request_mode_2", 0), ("display_update_map", 0),
                              ("enable_channel_1", 0),
                              ("display_read_stream", 0, command(2, 1)), ("display_read_stream", 0, command(3, 13)),
                              ("display_read_stream", 0, command(2, 24))]

PREFIX_3 = [("display_start", 0), ("request_mode_3", 0), ("display_update_map", 0), ("enable_channel_1", 0)]
X1 = text(1)
# Text (mode 3): the geometry, a row's flag and cells; attribute, block and
# text commands (a block copy, the option, a fill).
SEEDS["draw_text_rows"] = PREFIX_3 + [
    ("display_read_stream", 0, [(descriptor(1) + 24, [40, 2]), (X1, [1, 1]), (X1 + 4864, list(range(0x4100, 0x4110)))]),
    ("display_read_stream", 0, [(X1 + 14464, [1, 0, 2]), (X1 + 14496, [1, 2, 3, 4, 5, 6]),
                                (X1 + 14592, [1, 0, 0, 1, 1, 1, 1])]),
    ("display_read_stream", 0, [(X1 + 14624, [1, 0, 0, 0, 1, 0, 0, 1, 1]), (X1 + 2, [1])]),
]
SEEDS["draw_text_commands"] = PREFIX_3 + [
    ("display_read_stream", 0, [(descriptor(1) + 24, [20, 3]), (X1 + 14624, [5, 0, 0x41, 7])]),
    ("display_read_stream", 0, [(X1 + 14624, [3, 0, 1])]),
    ("display_read_stream", 0, [(X1 + 14624, [2, 0, 1, 2, 3, 4, 5, 6]), (X1 + 4, [1]), (X1 + 4880, [0x4142, 0x4344])]),
]
R1 = ring(1)
R0 = ring(0)
# Byte rings (mode 3): waiting bytes, the words at +576 to +580, ring B of
# ring 0; the registers the stream mirrors.
SEEDS["draw_rings"] = PREFIX_3 + [
    ("display_read_stream", 0, [(R1, [0, 12]), (R1 + 4, [0x3132, 0x3334, 0x3536, 0x3738, 0x3940, 0x4142]),
                                (R1 + 576, [1, 2, 3])]),
    ("display_read_stream", 0, [(R1, [250, 4]), (R1 + 4, [0x4344, 0x4546]), (R1 + 580, [0])]),
    ("display_read_stream", 0, [(R1, [4, 300]), (R1 + 576, [0, 0, 0])]),
]
SEEDS["draw_registers"] = PREFIX_3 + [
    ("display_read_stream", 0, [(288, list(range(1, 17))), (360, [5])]),
    ("display_read_stream", 0, [(306, [7]), (310, [9]), (314, [1])]),
    ("display_read_stream", 0, [(R0, [0, 6]), (R0 + 288, [0, 6]), (R0 + 4, [1, 2, 3])]),
]
# A descriptor the controller changes: its words go to the viewer.
SEEDS["draw_descriptor_states"] = [
    ("display_start", 0), ("request_mode_1", 0), ("display_update_map", 0), ("enable_channel_2", 0),
    ("display_read_stream", 0, [(descriptor(3) + 2, [2]), (descriptor(3) + 4, [1, 2, 3, 4, 5, 6])]),
    ("display_read_stream", 0, [(descriptor(4) + 2, [5]), (descriptor(5) + 2, [1])]),
    ("display_read_stream", 0, [(descriptor(6) + 2, [65535])]),
]
# The raw form: commands 46 to 48 over the channel's queue (queue codes,
# one the library does not know, one past its table) and its ring.
G1 = graphic(1)
D1 = G1 + 1216
SEEDS["draw_raw_queue"] = [
    ("display_start", 0), ("request_mode_1", 0), ("display_update_map", 0), ("enable_channel_1", 0),
    ("display_read_stream", 0, [(D1, [0, 26]), (D1 + 4, [0x0100, 1, 2, 0, 3, 4, 5, 6, 7, 8, 0x0900, 1, 2]),
                                (G1 + 16, [46])]),
    ("display_read_stream", 0, [(D1 + 30, [0x8a00, 1, 0x5000, 0, 0, 0, 0, 0]), (D1 + 2, [42]), (G1 + 16, [47])]),
    ("display_read_stream", 0, [(G1 + 16, [48])]),
]
SEEDS["draw_raw_ring"] = [
    ("display_start", 0), ("request_mode_1", 0), ("display_update_map", 0), ("enable_channel_1", 0),
    ("display_read_stream", 0, [(descriptor(1) + 2, [5]), (D1, [0, 20]), (D1 + 4, list(range(1, 11)))]),
    ("display_read_stream", 0, [(G1 + 16, [47]), (G1 + 22, [1])]),
    ("display_read_stream", 0, [(D1, [4000, 40]), (G1 + 16, [46])]),
]


# The file service (the file block at kFileBlock): requests the controller
# posts (the request flag at +0, the code byte at +21, the data count at
# +38, the name at +64), answered by the entries.
FB = DISPLAY["kFileBlock"]


def request(code, count=None, name=None):
    runs = [(FB + 20, [code << 8 | code])]
    if count is not None:
        runs.append((FB + 38, [count]))
    if name is not None:
        runs.append((FB + 64, [ord(name[0]) << 8 | ord(name[1]), 0]))
    return runs[:2] + [(FB, [1])]


SEEDS["draw_file_read"] = [
    ("display_start", 0), ("display_wait_file_request", 0, request(3, name="AB")),
    ("display_wait_file_request", 0, request(5, count=8)), ("display_close_file_default", 0, request(2)),
    ("display_wait_file_request", 0, request(4, name="CD")), ("display_read_file_data", 0, request(6, count=40))]
SEEDS["draw_file_write"] = [
    ("display_start", 0), ("display_wait_file_request", 0, request(4, name="EF")),
    ("display_write_file_data", 0, request(7, count=16)), ("display_write_file_data", 0, request(7, count=4)),
    ("display_answer_file_request", 0, request(36)), ("display_close_file", 0, request(45))]
SEEDS["draw_file_listing"] = [
    ("display_start", 0), ("display_wait_file_request", 0, request(8, name="GH")),
    ("display_put_dir_entries", 0, request(36)), ("display_put_dir_entries", 0, request(37)),
    ("display_end_listing_default", 0, request(37)), ("display_answer_pending", 0, request(38)),
    ("display_wait_file_request", 0, request(99)), ("display_wait_file_request", 0, request(1))]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    for name, calls in SEEDS.items():
        write(a.out, name, seed(calls), prefix="display")


if __name__ == "__main__":
    main()
