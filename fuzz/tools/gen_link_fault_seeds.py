#!/usr/bin/env python3
"""Seeds for the sequences harness: link faults inside a transfer.

A call's handle byte of 0xFE or 0xFF (bit 0 the handle) draws a link fault
for the call: one more byte, bit 0 a fault that stays (else one failed driver
read, after which the link reads alive), the rest the driver call of the call
it comes at (1 + byte / 2). Each seed opens a download or an upload on the
first handle and has the fault meet a later call of that handle: after a
passing fault the handle must keep its stream and the stream's end step
(the call gives -9), after one that stays nothing of the handle may stay
held. The bytes follow the harness's reading of its input (seed_input.py), so
a change of the tables or of fuzz/support/calls.h needs only a rerun.

    gen_link_fault_seeds.py OUT_DIR
"""
import argparse

from seed_input import COUNT_MAX, Input, Script, write

PROGRAM = b"%\nO1234\nG0X1.\nM30\n%"


def encode(x, row, args):
    if row in ("cnc_dwnstart3",):
        x.any(args[0])
    elif row == "cnc_download3":
        x.zeros(4 * COUNT_MAX)  # the length, in and out
        x.length(len(PROGRAM))
        x.buffer(PROGRAM)  # the characters: the buffer takes the rest
    elif row == "cnc_upstart3":
        for v in args:
            x.any(v)
    elif row == "cnc_upload3":
        x.draw_len(args[0])
        x.zeros(4)
        x.fill(args[0])
    elif row in ("cnc_dwnend3", "cnc_upend3"):
        pass
    else:
        raise SystemExit("no encoder for " + row)


def seed(calls):
    """calls: (row, handle, args, fault) with fault None or (stays, at)."""
    s = Script("programs")
    x = Input()
    x.number(0, 255, s.family)
    x.flag(False)  # honest answers
    x.number(2, 8, max(2, len(calls)))
    for row, handle, args, fault in calls:
        x.number(0, len(s.own) + len(s.manual) - 1, s.pick(row))
        if fault is None:
            x.flag(handle == 1)
        else:
            stays, at = fault
            assert 1 <= at <= 128
            x.number(0, 255, 0xFE | handle)
            x.number(0, 255, (at - 1) << 1 | (1 if stays else 0))
        encode(x, row, args)
    return x.bytes()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    seeds = {}
    for at in (1, 2, 3, 5, 8):
        seeds["download_passing_fault_at_%d" % at] = [
            ("cnc_dwnstart3", 0, (0,), None), ("cnc_download3", 0, (), (False, at))]
        seeds["upload_passing_fault_at_%d" % at] = [
            ("cnc_upstart3", 0, (0, 1, 9999), None), ("cnc_upload3", 0, (256,), (False, at)),
            ("cnc_upend3", 0, (), None)]
        seeds["upload_end_passing_fault_at_%d" % at] = [
            ("cnc_upstart3", 0, (0, 1, 9999), None), ("cnc_upload3", 0, (64,), None),
            ("cnc_upend3", 0, (), (False, at)), ("cnc_upend3", 0, (), None)]
        seeds["download_staying_fault_at_%d" % at] = [
            ("cnc_dwnstart3", 0, (0,), None), ("cnc_download3", 0, (), (True, at))]
        seeds["upload_staying_fault_at_%d" % at] = [
            ("cnc_upstart3", 0, (0, 1, 9999), None), ("cnc_upload3", 0, (256,), (True, at)),
            ("cnc_upend3", 0, (), None)]
    for name, calls in seeds.items():
        write(a.out, name, seed(calls), prefix="link")


if __name__ == "__main__":
    main()
