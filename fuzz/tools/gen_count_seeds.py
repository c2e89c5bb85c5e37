#!/usr/bin/env python3
"""Seeds for the sequences harness: the alarm and message readers whose count
goes in and out, asked for 0, 1 and 2 records.

The fuzzing machine holds several pending alarms of several types (three of
type 2, two of type 0, two of type 4 naming axes, one of type 9) and operator
messages of four types, so a reader asked for fewer records than there are
has more to give than its caller's count: one that asks the controller for a
record more than that count, writes it or says it wrote it, shows (the
canaries after exactly `count` records, and the harness's check that the
count comes back no larger than it went in). Each seed reads through one
family's readers with counts 0, 1 and 2, for all types (-1) and for one type
that holds several. The bytes follow the harness's reading of its input
(seed_input.py), so a change of the tables or of fuzz/support/calls.h needs
only a rerun.

    gen_count_seeds.py OUT_DIR
"""
import argparse

from seed_input import Script, write

# Bytes of one record of each reader (the headers' records).
RECORD = {
    "cnc_rdalmmsg": 44,
    "cnc_rdalmmsg2": 76,
    "cnc_rdopmsg3": 262,
    "cnc_rdopmsg3m": 262,
    "cnc_mdg_rdalminfo": 12,
    "cnc_mdg_rdmsgordr": 444,
    "cnc_robo_rdalmmsg": 152,
}


def encode(x, row, args):
    if row in ("cnc_rdalmmsg", "cnc_rdalmmsg2"):
        kind, n = args
        x.draw_count(n)
        x.any(kind)
        x.zeros(2)  # the count, in and out
        x.zeros(RECORD[row] * n)
    elif row in ("cnc_rdopmsg3", "cnc_rdopmsg3m"):
        kind, n = args
        x.draw_count(n)
        x.count(kind)
        x.zeros(2)
        x.zeros(RECORD[row] * n)
    elif row == "cnc_mdg_rdalminfo":
        start, n = args
        x.draw_count(n)
        x.any(start)
        x.zeros(4)
        x.zeros(RECORD[row] * n)
    elif row == "cnc_mdg_rdmsgordr":
        kind, start, n = args
        x.draw_count(n)
        x.any(kind)
        x.any(start)
        x.zeros(4)
        x.zeros(RECORD[row] * n)
    elif row == "cnc_robo_rdalmmsg":
        start, n = args
        x.draw_count(n, signed=False)
        x.any(start)
        x.zeros(2)
        x.zeros(RECORD[row] * n)
    elif row == "pmc_rdalmmsg":
        first, n = args
        x.draw_count(n)
        x.any(first)
        x.zeros(2)  # the count
        x.zeros(2)  # the status word
        x.zeros(128 * n)
    else:
        raise SystemExit("no encoder for " + row)


def reads(row, kinds, counts=(0, 1, 2)):
    return [(row, (k, n)) for k in kinds for n in counts]


SEEDS = {
    # (family, calls)
    "alarms_by_count": ("state", reads("cnc_rdalmmsg", (2, -1)) + [("cnc_rdalmmsg", (0, 1))]),
    "alarms2_by_count": ("state", reads("cnc_rdalmmsg2", (2, -1)) + [("cnc_rdalmmsg2", (0, 1))]),
    "messages_by_count": ("state", reads("cnc_rdopmsg3", (-1,)) + [("cnc_rdopmsg3", (0, 1))]),
    "messages_m_by_count": ("state", reads("cnc_rdopmsg3m", (-1,)) + [("cnc_rdopmsg3m", (1, 1))]),
    "messages_one_type": ("state", reads("cnc_rdopmsg3", (0, 2), (0, 1))),
    "maintenance_alarms_by_count": ("maintenance", reads("cnc_mdg_rdalminfo", (0, 1)) +
                                    [("cnc_mdg_rdmsgordr", (0, 0, 0)), ("cnc_mdg_rdmsgordr", (0, 0, 1))]),
    "maintenance_messages_by_count": ("maintenance", [("cnc_mdg_rdmsgordr", (k, 0, n)) for k, n in ((0, 1), (0, 2), (1, 1))]),
    "robot_alarms_by_count": ("robot", reads("cnc_robo_rdalmmsg", (0, 1))),
    "pmc_alarms_by_count": ("state", reads("pmc_rdalmmsg", (1, 2))),
}


def seed(family, calls):
    script = Script(family)
    for i, (row, args) in enumerate(calls):
        script.add(row, i % 2, lambda x, row=row, args=args: encode(x, row, args))
    return script.seed()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    for name, (family, calls) in SEEDS.items():
        data = seed(family, calls)
        assert len(data) <= 2048, (name, len(data))
        write(a.out, name, data)


if __name__ == "__main__":
    main()
