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
# not fill, neither changed nor compared.
MASKS = {
    "cnc_wrtdicubedata": [("ignored", "cBytes[1]", 1)],
    "cnc_wrtdicylinderdata": [("ignored", "cBytes[1]", 1)],
    "cnc_wrtdiplanedata": [("ignored", "cBytes[1]", 1)],
    "cnc_wrtlctldata": [("fixed", "wMask", 2)],
    "cnc_wrsafetyzone": [("fixed", "wMask", 2)],
    "cnc_wrtoolzone": [("fixed", "wMask", 2)],
    "cnc_robo_wrselectedsignals": [("ignored", "cByte", 1)],
}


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


def shape(wp, rp):
    """'same' when both take the same arguments (the write's records const
    or not), else 'differs'."""
    if len(wp) != len(rp):
        return "differs"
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
    for i, p in enumerate(ps):
        b, n = p["base"], p["name"]
        t = "uint8_t" if b == "void" else b
        if i == 0 and p["ptr"] == 0 and b == "uint16_t" and n in ("handle", "h"):
            args.append("t.h()")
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
        elif counts:
            args.append("t.recs<%s>(%d, %d)" % (t, i, counts[0]))
            masks += [(i, t, m) for m in MASKS.get(w, [])]
        elif held_lens and t in ("uint8_t", "char", "int8_t"):
            args.append("t.recs<%s>(%d, %d)" % (t, i, held_lens[0]))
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
    mask = " ".join("t.%s_each(%d, sizeof(%s), offsetof(%s, %s), %d);" % (how, i, t, t, field, size)
                    for i, t, (how, field, size) in masks)
    return "NCL_PAIR(%s, %s, {%s}, %s)" % (w, r, mask, ", ".join(args))


def manual_names():
    path = os.path.join(FUZZ, "pairs_manual.inc")
    if not os.path.exists(path):
        return set()
    return set(re.findall(r"NCL_\w*(?:PAIR|ROW)\w*\(\s*([a-z][A-Za-z_0-9]+)", open(path).read()))


def main(argv):
    decl = declarations()
    manual = manual_names()
    rows, by_hand, other, dropped = [], [], [], []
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
        elif s == "same" and row(w, r, wp):
            rows.append(row(w, r, wp))
        else:
            other.append("%s/%s" % (w, r))
    if "--list" in argv:
        return
    out = ["// The round-trip harness's pairs of exports that take the same arguments,",
           "// written by fuzz/tools/gen_pairs.py (pairs by hand: fuzz/pairs_manual.inc).",
           "// Not pairs of one value:"] + dropped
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
    print("%d rows, %d by hand, %d dropped, %d left" % (len(rows), len(by_hand), len(dropped), len(other)))


if __name__ == "__main__":
    main(sys.argv[1:])
