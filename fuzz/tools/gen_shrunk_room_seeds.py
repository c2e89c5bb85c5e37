#!/usr/bin/env python3
"""Seeds for the node_open harness's mode of shrunk mailbox rooms.

A first byte (the input's last) of 0xF8 or more lays the node's mailboxes
closer together, the stride picked by the next byte, and rewrites nothing:
the strict controller stays on, the open measures the shrunk rooms, and up to
eight calls of the table follow. The rest of each seed is fixed noise (a
seeded generator), so the calls and their sizes vary; the calls' size draws
reach the room and one past it now and then, which passes many fronts and
meets the exchange's own room check. NCL_NODE_OPEN_COUNTS=1 prints how many
calls it refused.

    gen_shrunk_room_seeds.py OUT_DIR
"""
import argparse
import random

from seed_input import write

STRIDES = 5  # kStrides of fuzz/node_open.cpp


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    rng = random.Random(80)
    for k in range(40):
        body = bytearray(rng.getrandbits(8) for _ in range(rng.randint(200, 1800)))
        body[-2] = k % STRIDES  # the stride
        body[-3] = 8  # eight calls
        body[-1] = 0xF8
        write(a.out, "shrunk_rooms_%02d" % k, bytes(body), prefix="shrunk")


if __name__ == "__main__":
    main()
