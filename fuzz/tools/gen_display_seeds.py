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

from seed_input import Script, write

# Front bytes (buffer contents) each row takes after its work area, and
# whether it ends with an `Any` number (the unused last argument).
SHAPES = {
    "display_open": (0, True), "display_close": (0, True), "display_start": (16, True),
    "display_post_stop": (0, True), "display_poll_stop": (0, True), "display_attach": (0, True),
    "display_read_status": (22, False), "display_close_file_default": (0, True),
    "display_end_listing_default": (0, True), "display_bump_counter": (0, True),
    "display_wait_file_request": (2 + 197, False),
    "display_update_map": (0, True),
    # The stream buffer takes the rest of the input: a seed's last call.
    "display_read_stream": (0, False),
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

    def add(name, area):
        row = "display_apply_writes" if name == "apply_file_request" or name.startswith(("request_mode_", "enable_channel_")) else name
        if name.startswith("enable_channel_"):
            # Two writes, each a row of its own.
            ch = int(name[len("enable_channel_"):])
            for v in (2, 0):
                def body(x, v=v):
                    area_flags(x, area, True)
                    apply_writes(x, DESCRIPTORS_AT + DESCRIPTOR_BYTES * ch + 2, [v])
                script.add(row, 0, body)
            return

        def body(x):
            area_flags(x, area, name != "display_open")
            if name == "apply_file_request":
                apply_writes(x, FILE_REQUEST_AT, FILE_REQUEST_WORDS)
            elif name.startswith("request_mode_"):
                apply_writes(x, MODE_REQUEST_AT, [int(name[len("request_mode_"):])])
            else:
                front, last = SHAPES[name]
                x.zeros(front)
                if last:
                    x.any(0)
        script.add(row, 0, body)

    for name, area in calls:
        add(name, area)
    return script.seed()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    for name, calls in SEEDS.items():
        write(a.out, name, seed(calls), prefix="display")


if __name__ == "__main__":
    main()
