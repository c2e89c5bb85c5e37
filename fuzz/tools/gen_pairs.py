#!/usr/bin/env python3
"""Writes the round-trip harness's table of pairs from the family headers.

    fuzz/tools/gen_pairs.py            writes fuzz/pairs.inc
    fuzz/tools/gen_pairs.py --list     prints every pair found and its shape

A pair is an export that writes a value and the export that reads it back,
found by name (cnc_wrX and cnc_rdX, pmc_write_X and pmc_read_X, X_set_Y and
X_get_Y, ...) and kept when both take the same records. A pair whose two
exports take the same arguments (the read's outputs are the write's inputs)
gets a row here: the harness (fuzz/roundtrip.cpp) reads, puts values of the
input in, writes, reads back and compares. A pair whose arguments differ (the
write takes the record, the read its number and axis) is written by hand in
fuzz/pairs_manual.inc, which this script then leaves alone; the pairs neither
here nor there are listed in the file's head, and DROPPED says why a pair
that looks like one is none.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_calls  # noqa: E402  (the header parser the call table uses)

ROOT = gen_calls.ROOT
INCLUDE = gen_calls.INCLUDE
FUZZ = gen_calls.FUZZ
INTS = gen_calls.INTS

# Write and read prefixes (the write's, the read's), tried in this order.
PREFIXES = [("_wr_", "_rd_"), ("_wr", "_rd"), ("_write_", "_read_"), ("_set_", "_get_"), ("_set", "_get")]

# Pairs by name that are no write and read of one value: the reason, shown
# in the generated file's head.
DROPPED = {
    # A start or an end of a parameter transfer, no value.
    "pmc_wrprmstart": "starts a parameter transfer; no value",
    "pmc_wrprmend": "ends a parameter transfer; no value",
    # The read takes its record as an input: a transfer request, not a value.
    "cnc_wrwvtprmtp": "the read takes the record as its request",
    # Flash-ROM writes store a program or message image; the read gives a status.
    "pmc_flashrom_write_message": "writes the flash ROM from the PMC's memory; the read gives a status",
    "pmc_flashrom_write_seq_program": "writes the flash ROM from the PMC's memory; the read gives a status",
    # The library's own error detail: the setter is for tests of the caller's
    # error path, the getter gives the controller's last detail.
    "cnc_setdtailerr": "the getter gives the controller's last error detail, not what was set",
}


# Per pair, what a read or write does to the record (from the family
# headers): "fixed" fields a read sets whatever was written (a mask of the
# items written, which the write then takes as every item), never changed
# but compared; "ignored" fields the write does not send or the read does
# not fill (and padding), neither changed nor compared; "text" fields are
# compared up to their 0. A size of 0: to the record's end.
MASKS = {
    "cnc_wrtdicubedata": [("ignored", "cBytes[1]", 0)],
    "cnc_wrtdicylinderdata": [("ignored", "cBytes[1]", 0)],
    "cnc_wrtdiplanedata": [("ignored", "cBytes[1]", 0)],
    "cnc_wrtlctldata": [("fixed", "wMask", 2), ("ignored", "wPad", 2), ("fixed", "cItem4Decimals", 1),
                        ("ignored", "cReserved", 0)],
    "cnc_wrsafetyzone": [("fixed", "wMask", 2)],
    "cnc_wrtoolzone": [("fixed", "wMask", 2)],
    "cnc_robo_wrselectedsignals": [("ignored", "cByte", 1)],
    "cnc_wrtooldata": [("fixed", "wMask", 2), ("ignored", "wPad", 2), ("ignored", "Pad10", 3),
                       ("fixed", "Decimals", 8), ("ignored", "wZero", 4)],
    "cnc_wrmultitldt": [("fixed", "wMask", 2), ("ignored", "Pad22", 3), ("fixed", "Decimals", 7),
                        ("ignored", "Zero", 21)],
    "cnc_wrfromservoid": [("text", "szField%d" % i, n) for i, n in
                          enumerate((20, 10, 22, 9, 22, 12, 22, 12), 1)],
    "cnc_wrfromspindleid": [("text", "szField%d" % i, n) for i, n in
                            enumerate((20, 10, 20, 10, 22, 12, 22, 12), 1)],
}
# Pairs of one value whose masks are not worked out yet (the read back
# differs where the controller normalises or does not keep what the record
# holds): left out of the table until they are.
PENDING = {
    "cnc_wrwaveprm": "the trigger letter and channels come back normalised",
    "cnc_wrwaveprm2": "the trigger letter and channels come back normalised",
    "cnc_wrpdf_curdir": "the controller keeps the folder ending in a / (one is added where the text lacks it) and at most "
                        "212 characters, so the read gives a byte the write did not send where the written text ends",
    "cnc_wrtooldata": "items the controller does not keep as written",
    "cnc_wrmultitldt": "items the controller does not keep as written",
    "cnc_wrtolmmem": "raw memory at any address: keys within the laid-out areas wanted",
    "cnc_wrcncmem": "raw memory at any address: keys within the laid-out areas wanted",
    "cnc_wrcncmem2": "raw memory at any address: keys within the laid-out areas wanted",
}
# The embedded Ethernet board's settings: the simulated board takes every
# write and answers every read with a word of its own (the board defines
# the values), so nothing written comes back; left out like the pending ones.
for _name in ("eth_wrdsm198dir", "eth_wrhost", "eth_wrrmdinquiry", "eth_wrunsolicmode", "eth_wrembdev"):
    PENDING[_name] = "the simulated board keeps nothing it is sent"

# The quick-set numbers: the set is a request (0x108F, 0x1090) the simulated
# controller accepts and keeps nothing of; the get reads data table 101 or
# 102, which no request changes.
for _name in ("cnc_settolnum_qset", "cnc_setzofsnum_qset"):
    PENDING[_name] = "the set is a request the simulated controller keeps nothing of; the get reads a data table"

# The work shift's other set and banks: the machine's lathe path keeps the
# controller's kind word at 1 (only its type word says lathe), so the library
# takes every path as a machining centre's and refuses them all at the first
# read; the first set's pair by hand reaches no comparison for the same reason.
for _name in ("cnc_wrwkcdsfms", "cnc_wrwkcdsfms2", "cnc_wrwkcdsfms3", "cnc_wrwkcdshft2", "cnc_wrwkcdshft3"):
    PENDING[_name] = ("the machine's lathe path has kind word 1 (a machining centre's), so every read is refused "
                      "(not available)")

# The tool-length data: the simulated controller takes the write and keeps
# nothing; the read gives a fixed answer.
PENDING["cnc_wrtldata"] = "the simulated controller keeps nothing the write sends; the read gives a fixed answer"

# One-number writes whose value the controller keeps within a range (a bit: 0 or 1).
VALUE_RANGE = {"pmc_write_vio_address_bit": (0, 1), "pmc_write_pmc_address_bit": (0, 1)}

# Keys of the generated rows within what the controller has (argument
# place: low, high), where a number of any size would only be refused.
KEY_RANGE = {"cnc_wrscdldat": {1: (1, 20), 2: (1, 20)}}

# Buffers whose room is fixed, whatever the length argument says (bytes).
FIXED_ROOM = {"cnc_wrscdldat": 20 * 24}


def declarations():
    decl = {}
    for f in sorted(os.listdir(INCLUDE)):
        if not (f.startswith("nclink_") and f.endswith(".h")):
            continue
        for ret, name, params in gen_calls.declarations(open(os.path.join(INCLUDE, f)).read()):
            ps = [gen_calls.parse_param(p) for p in params.split(",")] if params.strip() else []
            decl[name] = (f[len("nclink_"):-2], [p for p in ps if p])
    return decl


def pairs(decl):
    found = []
    for w in sorted(decl):
        for a, b in PREFIXES:
            if a not in w:
                continue
            r = w.replace(a, b, 1)
            if r in decl:
                found.append((w, r))
                break
    return found


def same_width(a, b):
    return a.replace("uint", "int") == b.replace("uint", "int")


def shape(wp, rp):
    """'same' when both take the same arguments (the write's records const
    or not), 'value' when the write takes the value the read gives back
    through its last argument, else 'differs'."""
    if len(wp) != len(rp):
        return "differs"
    w_last, r_last = wp[-1], rp[-1]
    if (len(wp) >= 2 and w_last["ptr"] == 0 and r_last["ptr"] == 1 and not r_last["const"] and w_last["base"] in INTS
            and same_width(w_last["base"], r_last["base"])
            and all(p["ptr"] == q["ptr"] == 0 and same_width(p["base"], q["base"]) for p, q in zip(wp[:-1], rp[:-1]))):
        return "value"
    for p, q in zip(wp, rp):
        if p["base"] != q["base"] or p["ptr"] != q["ptr"]:
            return "differs"
        if q["const"] and q["ptr"] and not p["base"] in ("char",):
            return "read-input"
    return "same"


def row(w, r, ps):
    """The argument expressions of a pair of the same arguments."""
    counts = [i for i, p in enumerate(ps) if p["ptr"] == 1 and p["base"] in INTS and not p["const"]
              and gen_calls.kind_of(p["name"]) == "fz::Count" and not gen_calls.PLURAL.search(p["name"])]
    lens = [i for i, p in enumerate(ps) if p["ptr"] == 0 and p["base"] in INTS
            and gen_calls.kind_of(p["name"]) == "fz::Len"]
    held_lens = [i for i, p in enumerate(ps) if p["ptr"] == 1 and p["base"] in INTS
                 and gen_calls.kind_of(p["name"]) == "fz::Len"]
    scalar_counts = [i for i, p in enumerate(ps) if p["ptr"] == 0 and p["base"] in INTS
                     and gen_calls.kind_of(p["name"]) == "fz::Count" and not gen_calls.WAIT.search(p["name"])]
    args = []
    masks = []
    # Counts of items whose size another argument gives: room for any.
    big = (w in gen_calls.KEEP_ROOM or r in gen_calls.KEEP_ROOM) and w not in FIXED_ROOM
    for i, p in enumerate(ps):
        b, n = p["base"], p["name"]
        t = "uint8_t" if b == "void" else b
        if i == 0 and p["ptr"] == 0 and b == "uint16_t" and n in ("handle", "h"):
            args.append("t.h()")
        elif p["ptr"] == 0 and b in INTS and i in KEY_RANGE.get(w, {}):
            args.append("t.range<%s>(%d, %d, %d)" % ((b, i) + KEY_RANGE[w][i]))
        elif p["ptr"] == 0 and b in INTS:
            if i in scalar_counts:
                args.append("t.key<%s>(%d, fz::Count)" % (b, i))
            else:
                args.append("t.key<%s>(%d, %s)" % (b, i, gen_calls.kind_of(n)))
        elif p["ptr"] == 0:
            return None
        elif i in counts:
            args.append("t.count<%s>(%d)" % (b, i))
        elif i in held_lens:
            args.append("t.count<%s>(%d)" % (b, i))
        elif b == "char":
            args.append("t.text(%d)" % i)
        elif p["ptr"] > 1:
            return None
        elif big and t in ("uint8_t", "char", "int8_t"):
            args.append("t.buf<uint8_t>(%d, fz::kByteBuffer)" % i)
        elif counts:
            args.append("t.recs<%s>(%d, %d)" % (t, i, counts[0]))
            masks += [(i, t, m) for m in MASKS.get(w, [])]
        elif held_lens and t in ("uint8_t", "char", "int8_t"):
            args.append("t.recs<%s>(%d, %d)" % (t, i, held_lens[0]))
        elif w in FIXED_ROOM and t in ("uint8_t", "char", "int8_t"):
            args.append("t.buf<uint8_t>(%d, %d)" % (i, FIXED_ROOM[w]))
        elif lens and t in ("uint8_t", "char", "int8_t"):
            args.append("t.sized<%s>(%d, %d)" % (t, i, lens[0]))
        elif scalar_counts:
            args.append("t.buf<%s>(%d, fz::kCountMax)" % (t, i))
            masks += [(i, t, m) for m in MASKS.get(w, [])]
        elif b in INTS and gen_calls.PLURAL.search(n):
            args.append("t.buf<%s>(%d, 64)" % (t, i))
        elif b == "void":
            args.append("t.buf<uint8_t>(%d, 512)" % i)
        else:
            args.append("t.buf<%s>(%d)" % (t, i))
            masks += [(i, t, m) for m in MASKS.get(w, [])]
    # A brace block, so that the macro takes it as one argument however many
    # statements it holds (commas inside parentheses only).
    mask = " ".join("t.%s_each(%d, sizeof(%s), offsetof(%s, %s), %s);" % (
        how, i, t, t, field, size or "sizeof(%s) - offsetof(%s, %s)" % (t, t, field)) for i, t, (how, field, size) in masks)
    return "NCL_PAIR(%s, %s, {%s}, %s)" % (w, r, mask, ", ".join(args))


def value_row(w, r, wp, rp):
    """A write of one number that the read gives back: the keys alike,
    the value the read's last argument."""
    args = []
    for i, p in enumerate(wp[:-1]):
        if i == 0 and p["base"] == "uint16_t" and p["name"] in ("handle", "h"):
            args.append("t.h()")
        else:
            args.append("t.key<%s>(%d, %s)" % (p["base"], i, gen_calls.kind_of(p["name"])))
    low, high = VALUE_RANGE.get(w, (None, None))
    mask = "{t.field(%d, 0, sizeof(%s), %d, %d);}" % (len(wp) - 1, rp[-1]["base"], low, high) if low is not None else "{}"
    return "NCL_PAIR_VALUE(%s, %s, %s, %s, %d, %s)" % (w, r, mask, rp[-1]["base"], len(wp) - 1, ", ".join(args))


def manual_names():
    path = os.path.join(FUZZ, "pairs_manual.inc")
    if not os.path.exists(path):
        return set()
    return set(re.findall(r"NCL_\w*(?:PAIR|ROW)\w*\(\s*([a-z][A-Za-z_0-9]+)", open(path).read()))


def main(argv):
    decl = declarations()
    manual = manual_names()
    rows, by_hand, other, dropped, pending = [], [], [], [], []
    for w, r in pairs(decl):
        wp, rp = decl[w][1], decl[r][1]
        s = shape(wp, rp)
        if "--list" in argv:
            print("%-10s %-40s %s" % (s, w, r))
            continue
        if w in manual:
            by_hand.append(w)
        elif w in DROPPED:
            dropped.append("//   %s / %s: %s." % (w, r, DROPPED[w]))
        elif w in PENDING:
            pending.append("//   %s / %s: %s." % (w, r, PENDING[w]))
        elif s == "same" and row(w, r, wp):
            rows.append(row(w, r, wp))
        elif s == "value":
            rows.append(value_row(w, r, wp, rp))
        else:
            other.append("%s/%s" % (w, r))
    if "--list" in argv:
        return
    out = ["// The round-trip harness's pairs of exports that take the same arguments,",
           "// written by fuzz/tools/gen_pairs.py (pairs by hand: fuzz/pairs_manual.inc).",
           "// Not pairs of one value:"] + dropped + ["// Left out until their masks are worked out:"] + pending
    if other:
        text = ", ".join(other)
        out.append("// Pairs whose arguments differ, not by hand yet:")
        line = "//  "
        for word in text.split(" "):
            if len(line) + len(word) > 110:
                out.append(line)
                line = "//  "
            line += " " + word
        out.append(line)
    out += rows
    with open(os.path.join(FUZZ, "pairs.inc"), "w") as f:
        f.write("\n".join(out) + "\n")
    print("%d rows, %d by hand, %d dropped, %d pending, %d left" % (len(rows), len(by_hand), len(dropped), len(pending),
                                                                   len(other)))


if __name__ == "__main__":
    main(sys.argv[1:])
