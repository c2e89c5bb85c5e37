#!/usr/bin/env python3
"""Seeds for the sequences harness: answer statuses the node's decoding
refines per command.

The library turns some answer statuses into a result of its own only for
certain commands, and looks further (the path's run state and status flags,
the executing program, the words of the answer) to do so: 24 to a start, 17
to a rewind or a sequence search, 11 to a program search. Each seed is one
call behind the adversary whose first answer carries such a status (and
answer words), the later ones honest once the input has ended. The bytes
follow the harness's reading of its input (seed_input.py) and of the
adversary's (fuzz/support/input_adversary.cpp: a choice byte, then the
status from its list, then the words).

    gen_node_seeds.py OUT_DIR
"""
import argparse
import os
import re

from seed_input import FUZZ, Script, write


def statuses():
    """The adversary's list of statuses, in its order."""
    with open(os.path.join(FUZZ, "support", "input_adversary.cpp")) as f:
        m = re.search(r"uint16_t kStatuses\[\] = \{([^}]*)\}", f.read())
    return [int(v, 0) for v in m.group(1).split(",")]


STATUSES = statuses()


def answer(x, status, words=None):
    """One answer: the status from the list, and the two answer words."""
    x.number(0, 255, 1 | (16 if words else 0))
    x.flag(True)  # from the list
    x.number(0, len(STATUSES) - 1, STATUSES.index(status))
    if words:
        for w in words:
            x.number(-0x8000, 0x7FFF, w)


# (name, family, row, the row's draws, status, words)
SEEDS = [
    ("start_refused_24", "state", "cnc_start", None, 24, None),
    ("rewind_refused_17", "programs", "cnc_rewind", None, 17, None),
    ("sequence_search_refused_17", "programs", "cnc_seqsrch", lambda x: x.any(10), 17, None),
    ("program_search_protected", "programs", "cnc_searcho8", lambda x: x.count(1, signed=False), 11, None),
]


def seed(family, row, draws, status, words):
    script = Script(family)

    def body(x):
        if draws:
            draws(x)
        answer(x, status, words)
    script.add(row, 0, body)
    return script.seed(adversary=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    for name, family, row, draws, status, words in SEEDS:
        write(a.out, name, seed(family, row, draws, status, words))


if __name__ == "__main__":
    main()
