#!/usr/bin/env python3
"""Writes the adversary harness's table of calls from the family headers.

    fuzz/tools/gen_calls.py            every include/nclink_*.h
    fuzz/tools/gen_calls.py tools      only include/nclink_tools.h

Each header include/nclink_FAMILY.h gives fuzz/calls_FAMILY.inc: one row per
export, with arguments a caller could pass (the open handle, small numbers,
counts and lengths within the buffers given, caller buffers with canaries on
both sides). fuzz/calls.inc lists the families. An export whose row needs
more care than these rules give is written by hand in fuzz/calls_manual.inc;
the generator leaves out every name found there. fuzz/calls_headers.inc
includes the family headers. Run it again after a family
adds exports, and look at the rows it wrote.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INCLUDE = os.path.join(ROOT, "include")
FUZZ = os.path.join(ROOT, "fuzz")

INTS = {"uint8_t", "int8_t", "uint16_t", "int16_t", "uint32_t", "int32_t", "int64_t", "uint64_t", "double", "float"}
# Numbers that name an item or give a maximum, never a caller's room.
NOT_ROOM = re.compile(r"^(number|no|max)$", re.I)
# Rows whose count or length argument does not state the room of their
# outputs (the calibration mode names them: NCL_FUZZ_CALIBRATE): they keep
# buffers as large as any count allows until a row by hand says better.
KEEP_ROOM = {
    # The length is not used: entry n lies at (n - 1) x 24 of a buffer of 20 entries.
    "cnc_wrscdldat",
}
# Rows with more than one count or length: each output (by name) and the
# count or length that states its room. Each of these is drawn once, and
# every output holds exactly its own room.
ROOMS = {
    # One write-enable byte per index.
    "cnc_rdrtmiowrenbl": {"bytes": "count"},
    "cnc_wrrtmiowrenbl": {"bytes": "count"},
    # Entries of the subprogram list.
    "pmc_get_subprogram_list": {"entries": "count"},
    # One program number per locked program.
    "cnc_rdpglockstat": {"numbers": "count"},
    # The length is the text's room in bytes; the lines are only asked for.
    "cnc_rdpdf_line": {"buffer": "length"},
    "cnc_rdpdf_execline": {"buffer": "length"},
    "cnc_rdpdf_line_bgedt": {"buffer": "length"},
    "cnc_rdprogline": {"buffer": "length"},
    "cnc_rdprogdata": {"buffer": "length"},
    "cnc_rdprogline2": {"buffer": "length"},
}
# Rows whose length argument counts records, not bytes.
ROOM_IN_RECORDS = {"cnc_rdsvmeter", "cnc_nextdistance_bg"}
# Handle life, process state and what other harnesses drive.
SKIP_NAMES = {"cnc_allclibhndl", "cnc_allclibhndl2", "cnc_freelibhndl", "PmcProcessCB"}
SKIP_TYPES = ("GatewayWorkArea", "LibHandle", "uintptr_t", "**")

LEN = re.compile(r"(^|_)(len|length|size|bytes|room|buffer_size|text_size)$|size$|length$|len$", re.I)
COUNT = re.compile(r"(^|_)(count|cnt|num|max|items|entries|lines|records|elements)$|count$|^num", re.I)
PLURAL = re.compile(r"(values|data|list|table|buffer|buf|words|bytes|modes|items|array|numbers|flags|states)$", re.I)


def declarations(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    for m in re.finditer(r"NCL_API\s+([A-Za-z_0-9]+)\s+([A-Za-z_0-9]+)\s*\(([^;]*?)\)\s*;", text, flags=re.S):
        yield m.group(1), m.group(2), " ".join(m.group(3).split())


def parse_param(p):
    p = p.strip()
    if p in ("", "void"):
        return None
    m = re.match(r"^(.*?)([A-Za-z_][A-Za-z_0-9]*)(\s*\[\s*\d*\s*\])?$", p)
    typ, name, arr = m.group(1).strip(), m.group(2), m.group(3)
    if arr:
        typ += "*"
    const = typ.startswith("const ")
    base = typ.replace("const ", "").replace("struct ", "").replace("*", "").strip()
    return {"raw": p, "type": typ, "name": name, "const": const, "base": base, "ptr": typ.count("*")}


# A wait the caller asks for is the caller's: a few seconds at most.
WAIT = re.compile(r"(timeout|wait|seconds|_ms)(_s)?$", re.I)


def kind_of(name):
    if WAIT.search(name):
        return "fz::Count"
    if LEN.search(name):
        return "fz::Len"
    if COUNT.search(name):
        return "fz::Count"
    return "fz::Any"


def drawn_args(unit, record):
    """The draw's arguments: the kind, and for a count the size of the
    record it counts (its edges pass the mailbox's room in those records)."""
    return "%s, sizeof(%s)" % (unit, record) if unit == "fz::Count" and record else unit


def row(ret, name, params, pointered):
    ps = [parse_param(p) for p in params.split(",")] if params.strip() else []
    ps = [p for p in ps if p]
    if name in SKIP_NAMES or any(s in params for s in SKIP_TYPES):
        return None
    if any(p["base"] in pointered for p in ps):
        return None
    # The one count or length argument that states the room of the outputs:
    # it and the buffers come from one draw, and the buffers hold exactly
    # that room (records of their element for a count, bytes for a length).
    sizers = [i for i, p in enumerate(ps) if p["base"] in INTS and p["base"] not in ("double", "float")
              and not WAIT.search(p["name"]) and not NOT_ROOM.search(p["name"]) and kind_of(p["name"]) != "fz::Any"
              and (p["ptr"] == 0 or (p["ptr"] == 1 and not p["const"]))]
    sizer = sizers[0] if len(sizers) == 1 and name not in KEEP_ROOM and name not in ROOMS else None
    # A row of ROOMS: its counts and lengths, each drawn once (n, m, ...),
    # and the outputs each of them sizes.
    index = {p["name"]: i for i, p in enumerate(ps)}
    drawn, sized_by = {}, {}
    for buf, by in ROOMS.get(name, {}).items():
        drawn.setdefault(index[by], "nmkl"[len(drawn)])
        sized_by[index[buf]] = index[by]
    scaled = any(p["ptr"] == 0 and kind_of(p["name"]) != "fz::Any" for p in ps) or any(
        p["ptr"] == 1 and p["base"] in INTS and not p["const"] and kind_of(p["name"]) != "fz::Any" for p in ps)
    def sized_output(i, p):
        return (i != sizer and not p["const"] and p["ptr"] == 1 and (
            p["base"] in ("char", "void", "uint8_t", "int8_t") or p["base"] not in INTS or PLURAL.search(p["name"])))
    if sizer is not None and not any(sized_output(i, p) for i, p in enumerate(ps)):
        sizer = None
    args = []
    exact = 0
    # The record each draw sizes first: a count's edges are told in its records.
    record_of = {}
    unit = kind_of(ps[sizer]["name"]) if sizer is not None else None
    if name in ROOM_IN_RECORDS:
        unit = "fz::Count"
    for i, p in enumerate(ps):
        b, n = p["base"], p["name"]
        if i == 0 and p["ptr"] == 0 and b == "uint16_t" and n in ("handle", "h", "FlibHndl"):
            args.append("c.h()")
        elif i in drawn:
            args.append("static_cast<%s>(%s)" % (b, drawn[i]) if p["ptr"] == 0 else "c.held<%s>(%s)" % (b, drawn[i]))
        elif i in sized_by:
            by = ps[sized_by[i]]["name"]
            t = "uint8_t" if b == "void" else b
            args.append("c.%s<%s>(%s)" % ("outl" if kind_of(by) == "fz::Len" else "outc", t, drawn[sized_by[i]]))
            record_of.setdefault(sized_by[i], t)
            exact += 1
        elif i == sizer:
            args.append("static_cast<%s>(n)" % b if p["ptr"] == 0 else "c.held<%s>(n)" % b)
        elif sizer is not None and sized_output(i, p):
            t = "uint8_t" if b == "void" else b
            args.append("c.%s<%s>(n)" % ("outl" if unit == "fz::Len" else "outc", t))
            record_of.setdefault(sizer, t)
            exact += 1
        elif p["ptr"] == 0 and b in INTS:
            args.append("c.num<%s>(%s)" % (b, kind_of(n)))
        elif p["ptr"] == 0:
            return None  # a record passed by value: by hand
        elif p["const"] and b == "char":
            # A text whose length an argument gives has that many bytes;
            # names and paths end at their 0.
            # (the length argument may be a number or a number it points at).
            sized = any(kind_of(q["name"]) == "fz::Len" and (q["ptr"] == 0 or (q["ptr"] == 1 and q["base"] in INTS))
                        for q in ps)
            named = re.search(r"(path|name|file|dir|folder|host|key)", n, re.I)
            args.append("c.chars()" if sized and not named else "c.text()")
        elif p["const"]:
            t = "uint8_t" if b == "void" else b
            args.append("c.in<%s>(%s)" % (t, "true" if scaled or b in ("void", "uint8_t", "char") else "false"))
        elif b in ("char", "void", "uint8_t", "int8_t"):
            args.append("c.bytes<%s>()" % b)
        elif b in INTS:
            many = "true" if PLURAL.search(n) else "false"
            args.append("c.io<%s>(%s, %s)" % (b, kind_of(n), many))
        else:
            args.append("c.out<%s>(%s)" % (b, "true" if scaled else "false"))
    if exact and drawn:
        draw = "; ".join("const int64_t %s = c.draw<%s>(%s)" % (v, ps[i]["base"], drawn_args(kind_of(ps[i]["name"]), record_of.get(i)))
                         for i, v in drawn.items())
        return "NCL_CALLN(%s, %s, %s)" % (name, draw, ", ".join(args))
    if exact:
        draw = "const int64_t n = c.draw<%s>(%s)" % (ps[sizer]["base"], drawn_args(unit, record_of.get(sizer)))
        return "NCL_CALLN(%s, %s, %s)" % (name, draw, ", ".join(args))
    return "NCL_CALL(%s, %s)" % (name, ", ".join(args))


def pointer_records():
    """Records that carry pointers: the caller sets them, so their rows are
    written by hand."""
    found = set()
    for f in os.listdir(INCLUDE):
        text = re.sub(r"/\*.*?\*/", "", open(os.path.join(INCLUDE, f)).read(), flags=re.S)
        for m in re.finditer(r"typedef\s+(?:struct|union)\s+\w*\s*\{(.*?)\}\s*(\w+)\s*;", text, re.S):
            if re.search(r"\b[A-Za-z_]\w*\s*\*+\s*[A-Za-z_]\w*\s*(\[\s*\w*\s*\])?\s*;", m.group(1)):
                found.add(m.group(2))
    return found


def manual_names():
    path = os.path.join(FUZZ, "calls_manual.inc")
    if not os.path.exists(path):
        return set()
    return set(re.findall(r"NCL_CALL\w*\(\s*([A-Za-z_0-9]+)", open(path).read()))


def main(argv):
    manual = manual_names()
    pointered = pointer_records()
    headers = sorted(f for f in os.listdir(INCLUDE) if f.startswith("nclink_") and f.endswith(".h"))
    families = [h[len("nclink_"):-2] for h in headers]
    wanted = argv or families
    for fam in families:
        if fam not in wanted:
            continue
        text = open(os.path.join(INCLUDE, "nclink_%s.h" % fam)).read()
        rows, skipped = [], []
        for ret, name, params in declarations(text):
            if name in manual:
                continue
            r = row(ret, name, params, pointered)
            (rows if r else skipped).append(r or name)
        if not rows and not skipped:
            continue
        out = ["// The adversary harness's calls of include/nclink_%s.h, written by" % fam,
               "// fuzz/tools/gen_calls.py (rows that need care: fuzz/calls_manual.inc)."]
        if skipped:
            out.append("// Not called here: " + ", ".join(skipped) + ".")
        out += rows
        with open(os.path.join(FUZZ, "calls_%s.inc" % fam), "w") as f:
            f.write("\n".join(out) + "\n")
    listed = [f for f in families if os.path.exists(os.path.join(FUZZ, "calls_%s.inc" % f))]
    with open(os.path.join(FUZZ, "calls.inc"), "w") as f:
        f.write("// Every family's calls, for the adversary harness (fuzz/adversary.cpp).\n")
        f.write('NCL_FAMILY(manual)\n')
        f.write('#include "fuzz/calls_manual.inc"\n')
        for fam in listed:
            # NCL_FAMILY marks where a family's rows begin (the sequence harness draws its calls from one family).
            f.write('NCL_FAMILY(%s)\n' % fam)
            f.write('#include "fuzz/calls_%s.inc"\n' % fam)
        # The display emulation's entries are the library's own (no header of
        # include/): their rows are written by hand, on a gateway work area.
        f.write('NCL_FAMILY(display)\n')
        f.write('#include "fuzz/calls_display.inc"\n')
    with open(os.path.join(FUZZ, "calls_headers.inc"), "w") as f:
        f.write("// The family headers of the calls in fuzz/calls.inc.\n")
        for fam in listed:
            f.write('#include "nclink_%s.h"\n' % fam)
        f.write('#include "src/display/display_entries.h"\n')


if __name__ == "__main__":
    main(sys.argv[1:])
