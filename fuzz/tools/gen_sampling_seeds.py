#!/usr/bin/env python3
"""Seeds for the sequences harness: sampling set-ups and reads over two handles.

Each seed is a short script of sampling rows, each on handle 0 or 1, with
honest answers, so that the controller delivers frames: a set-up, a start,
reads of the frames, and another handle's set-up or read between them (the
reads then get the room of their own handle's set-up); the trace channels
and the garvo stream the same way. The bytes follow the harness's reading of
its input (fuzz/sequences.cpp, fuzz/support/calls.h and the sampling rows of
fuzz/calls_manual.inc and fuzz/calls_sampling.inc): numbers from the input's
end, buffer contents from its front (seed_input.py). The family and row
indexes and the draws' shapes are read from the call tables and calls.h, so
run it again when they change.

    gen_sampling_seeds.py OUT_DIR
"""
import argparse
import struct

import seed_input
from seed_input import write


def channel(limit, flags=0x0400, axis=1, number=1, code=5):
    return struct.pack("<bbHIHh", number, axis, 0, limit, flags, code)


def trace_channel(kind=0, number=1, axis=1, attribute=0):
    return struct.pack("<hbbH", kind, number, axis, attribute)


class Script(seed_input.Script):
    """Rows on handles 0 and 1, with a model of what the harness notes of
    each handle's own set-up (so the reads' buffers are padded exactly)."""

    def __init__(self):
        super().__init__("sampling")
        self.model = Model()

    def add(self, row, handle, body=None):
        if body is None:
            return super().add(row, handle)
        return super().add(row, handle, lambda x: body(x, self.model, handle))


BASE = 10  # the machine's parameter 9800: a channel's multiple at rate 0
MOST_IN_FRAME = 1024  # the room per frame of a channel whose multiple is unknown


class Model:
    def __init__(self):
        self.limits = {0: [], 1: []}
        self.known = {0: False, 1: False}
        self.table = None  # the handle whose set-up the node holds
        self.stream = None  # the handle whose stream is open

    def set_up(self, h, limits):
        if self.stream is not None and self.stream != h:
            return  # refused: another handle's stream is open
        self.limits[h] = list(limits)
        self.known[h] = False
        self.table = h

    def start(self, h, known):
        if self.table != h or self.stream is not None or not self.limits[h]:
            return
        self.stream = h
        self.known[h] = known

    def end(self, h):
        if self.stream == h:
            self.stream = None

    def rooms(self, h, frames):
        m = BASE if self.known[h] else MOST_IN_FRAME
        return [min(frames * m, l) for l in self.limits[h]]


def setup(*limits):
    def body(x, st, h):
        x.draw_count(len(limits))
        x.buffer(b"".join(channel(l) for l in limits))
        st.set_up(h, limits)
    return body


def trace_setup(count, limit):
    def body(x, st, h):
        x.draw_count(count)
        x.any(limit)
        x.buffer(b"".join(trace_channel(number=i + 1) for i in range(count)))
        st.set_up(h, [limit] * count)
    return body


def start(x, st, h):
    x.any(1)  # path
    x.any(0)  # value
    x.buffer(bytes(16))  # the multiples
    st.start(h, True)


def start_b(x, st, h):
    for v in (0, 0, 0, 1, 0):
        x.any(v)
    st.start(h, False)


def trace_start(x, st, h):
    x.any(1)
    x.any(0)
    st.start(h, False)


def end(x, st, h):
    st.end(h)


def clear(x, st, h):
    if st.stream is None or st.stream == h:
        st.limits[h] = []
        if st.table == h:
            st.table = None


def channel_buffers(x, st, h, frames):
    """The status word, then the channel buffers: the array (one per channel
    of the handle's own set-up, at least one), each channel's samples and
    count (the harness sets the pointers; the bytes only fill them)."""
    rooms = st.rooms(h, frames) or [0]
    x.buffer(bytes(2 + 16 * len(rooms)))
    for r in rooms:
        x.buffer(bytes(2 * r + 4))


def read(frames):
    def body(x, st, h):
        x.draw_count(frames)
        channel_buffers(x, st, h, frames)
    return body


def trace_read(length):
    def body(x, st, h):
        x.draw_len(length)
        channel_buffers(x, st, h, length // 8)
    return body


def garvo_start(channels):
    def body(x, st, h):
        x.count(len(channels), signed=False)
        x.buffer(bytes(channels))
    return body


def garvo_read(records):
    def body(x, st, h):
        x.draw_count(records, signed=False)
        x.buffer(bytes(16 * records + 4))
    return body


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    s = Script

    seeds = {
        # Set-up, start, two reads that take the frames, the end.
        "frames_one_handle": s().add("cnc_sdsetchnl", 0, setup(10, 0xFFFFFFFF)).add("cnc_sdstartsmpl", 0, start)
        .add("cnc_sdreadsmpl", 0, read(2)).add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdcancelsmpl", 0, end),
        # A start without multiples (the buffers then hold a frame's most, up
        # to the limits).
        "frames_start_b": s().add("cnc_sdsetchnl", 0, setup(4, 30, 100)).add("cnc_sdstartsmplb", 0, start_b)
        .add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdcancelsmpl", 0, end),
        # The other handle asks for more channels while the first's stream
        # is open (refused) and reads (refused); the first reads on.
        "frames_other_setup_between": s().add("cnc_sdsetchnl", 0, setup(6)).add("cnc_sdstartsmpl", 0, start)
        .add("cnc_sdreadsmpl", 0, read(1)).add("cnc_sdsetchnl", 1, setup(64, 64, 64))
        .add("cnc_sdreadsmpl", 1, read(8)).add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdcancelsmpl", 0, end)
        .add("cnc_sdreadsmpl", 0, read(8)),
        # After the first's end the other sets up more, starts and reads; the
        # first's read by its own smaller set-up is refused.
        "frames_setup_replaced": s().add("cnc_sdsetchnl", 0, setup(3)).add("cnc_sdstartsmpl", 0, start)
        .add("cnc_sdcancelsmpl", 0, end).add("cnc_sdsetchnl", 1, setup(50, 50)).add("cnc_sdstartsmpl", 1, start)
        .add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdreadsmpl", 1, read(8)).add("cnc_sdcancelsmpl", 1, end),
        # The trace channels: one limit for all.
        "trace_frames": s().add("cnc_sdtsetchnl", 0, trace_setup(2, 16)).add("cnc_sdtstartsmpl", 0, trace_start)
        .add("cnc_sdtreadsmpl", 0, trace_read(64)).add("cnc_sdtreadsmpl", 1, trace_read(64))
        .add("cnc_sdtcancelsmpl", 0, end),
        # Garvo: a start of 3 channels, reads on both handles, the other's
        # start of 6 between them.
        "garvo_two_handles": s().add("cnc_stgarvosmpl", 0, garvo_start([1, 2, 3]))
        .add("cnc_rdgarvosmpl", 0, garvo_read(5)).add("cnc_stgarvosmpl", 1, garvo_start(range(1, 7)))
        .add("cnc_rdgarvosmpl", 0, garvo_read(5)).add("cnc_rdgarvosmpl", 1, garvo_read(5))
        .add("cnc_edgarvosmpl", 0),
        # Set-ups that shrink: the node's table keeps the earlier set-up's
        # values past the new count, and a read must size itself by the
        # calling handle's own count. Eight channels, then two, on one handle.
        "setup_shrinks": s().add("cnc_sdsetchnl", 0, setup(40, 40, 40, 40, 40, 40, 40, 40))
        .add("cnc_sdsetchnl", 0, setup(12, 12)).add("cnc_sdstartsmpl", 0, start)
        .add("cnc_sdreadsmpl", 0, read(2)).add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdcancelsmpl", 0, end),
        # Six on one handle, then one on the other: the other starts and reads
        # by its one channel, the first's read (refused) by its own six.
        "setup_shrinks_on_the_other_handle": s().add("cnc_sdsetchnl", 1, setup(30, 30, 30, 30, 30, 30))
        .add("cnc_sdsetchnl", 0, setup(20)).add("cnc_sdstartsmpl", 0, start).add("cnc_sdreadsmpl", 0, read(4))
        .add("cnc_sdreadsmpl", 1, read(4)).add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdcancelsmpl", 0, end),
        # Three, then one, on one handle, a start without multiples, then the
        # other handle's larger set-up after the end and a read of the first.
        "setup_shrinks_start_b": s().add("cnc_sdsetchnl", 0, setup(100, 100, 100)).add("cnc_sdsetchnl", 0, setup(9))
        .add("cnc_sdstartsmplb", 0, start_b).add("cnc_sdreadsmpl", 0, read(8)).add("cnc_sdcancelsmpl", 0, end)
        .add("cnc_sdsetchnl", 1, setup(64, 64, 64, 64)).add("cnc_sdreadsmpl", 0, read(8)),
        # The trace channels: four, then one.
        "trace_setup_shrinks": s().add("cnc_sdtsetchnl", 0, trace_setup(4, 16)).add("cnc_sdtsetchnl", 0, trace_setup(1, 16))
        .add("cnc_sdtstartsmpl", 0, trace_start).add("cnc_sdtreadsmpl", 0, trace_read(64))
        .add("cnc_sdtreadsmpl", 1, trace_read(64)).add("cnc_sdtcancelsmpl", 0, end),
    }
    for name, script in seeds.items():
        write(a.out, name, script.seed())


if __name__ == "__main__":
    main()
