#!/usr/bin/env python3
"""Seeds for the sequences harness: history reads after a stop.

A history read takes its range from the counts a stop of the recording
reads (a read before any stop is refused as out of range), and the generated
rows rarely draw a stop, a start of 1 and an end within the count on one
handle in a row. Each seed here stops the recording on the first handle,
reads the operation, alarm and operator-message histories over ranges
within the machine's records in rooms of several sizes (whole, cut short,
one record), and starts the recording again. The bytes follow the harness's
reading of its input (seed_input.py), so a change of the tables or of
fuzz/support/calls.h needs only a rerun.

    gen_history_seeds.py OUT_DIR
"""
import argparse

from seed_input import COUNT_MAX, Script, write


def any_num(x, v):
    x.any(v)


def encode(x, row, args):
    if row in ("cnc_stopophis", "cnc_stopomhis", "cnc_startophis", "cnc_startomhis", "cnc_clearomhis"):
        return
    if row in ("cnc_rdophisno", "cnc_rdophisno3", "cnc_rdalmhisno", "cnc_rdalmhisno3", "cnc_rdomhisno"):
        x.zeros(2 * COUNT_MAX)  # kCountMax words, then the count in them
        x.count(0, signed=False)
        return
    if row in ("cnc_rdophistry2", "cnc_rdophistry3", "cnc_rdophistry4"):
        start, end, room = args
        x.draw_len(room)
        any_num(x, start)
        x.zeros(2 * COUNT_MAX)  # the end, in and out
        any_num(x, end)
        x.zeros(2)  # the room word
        x.fill(room)  # the records
        return
    if row.startswith("cnc_rdalmhistry") or row == "cnc_rdomhistry2":
        start, end, room = args
        x.draw_len(room)
        any_num(x, start)
        any_num(x, end)
        x.fill(room)
        return
    if row == "cnc_rdomhisinfo":
        return  # a buffer that takes the rest
    raise SystemExit("no encoder for " + row)


SEEDS = {
    "operations_after_stop": [("cnc_stopophis", ()), ("cnc_rdophistry4", (1, 10, 512)),
                              ("cnc_rdophistry2", (1, 5, 256)), ("cnc_rdophistry3", (2, 16, 256)),
                              ("cnc_startophis", ())],
    "operations_one_record_rooms": [("cnc_stopophis", ()), ("cnc_rdophistry4", (3, 3, 16)),
                                    ("cnc_rdophistry4", (1, 1000, 100)), ("cnc_rdophisno3", ()),
                                    ("cnc_rdophistry3", (1, 1000, 64)), ("cnc_startophis", ())],
    "alarms_after_stop": [("cnc_stopophis", ()), ("cnc_rdalmhistry", (1, 10, 512)),
                          ("cnc_rdalmhistry2", (1, 10, 256)), ("cnc_rdalmhistry3", (1, 5, 256)),
                          ("cnc_rdalmhistry4", (1, 5, 256)), ("cnc_startophis", ())],
    "alarms_cut_short": [("cnc_stopophis", ()), ("cnc_rdalmhisno3", ()), ("cnc_rdalmhistry5", (1, 3, 512)),
                         ("cnc_rdalmhistry5", (2, 1000, 100)), ("cnc_rdalmhistry", (1, 1000, 64)),
                         ("cnc_rdalmhistry3", (1, 1000, 32))],
    # Records of 516 bytes: a room of two, one of them filled.
    "alarms_long_records": [("cnc_stopophis", ()), ("cnc_rdalmhistry5", (1, 1, 1024)),
                            ("cnc_rdalmhistry4", (2, 1000, 512)), ("cnc_startophis", ())],
    "messages_after_stop": [("cnc_stopomhis", ()), ("cnc_rdomhisno", ()), ("cnc_rdomhistry2", (1, 10, 512)),
                            ("cnc_rdomhistry2", (2, 1000, 64)), ("cnc_startomhis", ()), ("cnc_rdomhisinfo", ())],
}


# The same reads on a node of transfer selector 4 (the harness's selector
# variant 1): the operation records come in the newer forms, the alarms'
# newest requests are tried first.
NEWER = {
    "operations_newer_forms": [("cnc_stopophis", ()), ("cnc_rdophistry4", (2, 1000, 1024)),
                               ("cnc_rdophistry4", (5, 6, 100)), ("cnc_rdophistry4", (1, 1, 16)),
                               ("cnc_rdophistry4", (1, 1000, 4096))],
    "operations_newer_forms_deep": [("cnc_stopophis", ()), ("cnc_rdophistry4", (4, 1000, 512)),
                                    ("cnc_rdophistry4", (7, 1000, 512)), ("cnc_rdophistry4", (9, 1000, 4096))],
    "alarms_newest_first": [("cnc_stopophis", ()), ("cnc_rdalmhistry4", (1, 5, 512)),
                            ("cnc_rdalmhistry3", (1, 5, 256)), ("cnc_rdalmhistry2", (1, 5, 512)),
                            ("cnc_rdalmhistry", (2, 5, 256)), ("cnc_rdalmhistry5", (1, 3, 4096))],
    "messages_newer_node": [("cnc_stopomhis", ()), ("cnc_rdomhistry2", (1, 10, 1024)), ("cnc_rdomhisinfo", ())],
}


def seed(calls, selector=0):
    script = Script("history")
    for row, args in calls:
        script.add(row, 0, lambda x, row=row, args=args: encode(x, row, args))
    return script.seed(selector=selector)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    for selector, seeds in ((0, SEEDS), (1, NEWER)):
        for name, calls in seeds.items():
            data = seed(calls, selector)
            assert len(data) <= 2048, name
            write(a.out, name, data)


if __name__ == "__main__":
    main()
