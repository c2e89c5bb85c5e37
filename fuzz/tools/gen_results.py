#!/usr/bin/env python3
"""Writes the harnesses' result tables: the codes each export may give.

    fuzz/tools/gen_results.py DOCS       DOCS: the folder of the library's
                                         reference text (*.md in sections
                                         headed "# ..."; overview.md is
                                         read by no row)

Every export of include/nclink_FAMILY.h (and the display emulation's entries
of src/display/display_entries.h) gets one row in fuzz/results_FAMILY.inc:
the result codes the sections that define or table it give, beside the
family's call table. The codes every export may give (the frame, the
exchange's answer mapping and the library's own rules) are not repeated per
row: fuzz/support/results.cpp adds them to every set. Only the codes the
harnesses accept at all (documented_result) are kept, so stray numbers of the
text (kinds, offsets) cannot widen a set past them. FAMILY_VIA adds the codes
a family gives through the sections it builds on, each with its reason.
Run it again after a family adds exports, and look at what it wrote.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_calls  # noqa: E402

FUZZ = os.path.join(ROOT, "fuzz")
INCLUDE = os.path.join(ROOT, "include")
DISPLAY = os.path.join(ROOT, "src", "display", "display_entries.h")

# What the harnesses accept for any export (fuzz_support.cpp's documented_result).
ACCEPTED = set(range(-11, 21)) | {-16, -17, -101, -102}
# Codes in every set (fz::kCommonResults): they are not written per row.
COMMON = set(int(x) for x in re.search(r"kCommonResults\[\] = \{([^}]*)\}", open(
    os.path.join(FUZZ, "support", "fuzz_support.h")).read()).group(1).replace(" ", "").replace("\n", "").split(","))

# What a family gives through what it builds on, where its own sections do
# not list it: the codes of the sections that define these names, and
# codes as they stand.
FAMILY_VIA = {
    # Every board function returns its one board exchange's mapped result
    # (a table of its own: 4 for board results 4 to 8, 11 for 2; the rest
    # are common).
    "boards": [4, 11],
    # The transfer starts put in err what the path selection and the
    # program, file and DNC transfer starts give.
    "gateway": ["set_current_path", "start_download", "start_named_download", "start_upload", "start_named_upload",
                "start_flash_file_put", "start_flash_file_get", "start_sram_backup_upload", "start_dnc"],
}

# Exports whose codes come through a routine their section names only in its
# steps: the codes of that routine's own section join theirs.
EXPORT_VIA = {
    # The read of the SRAM backup gives what the upload stream's read gives
    # (10 while no data are there yet).
    "cnc_sramget": ["read_upload_data"],
}

# Codes the answer decoding gives for the commands of these exports only
# (beyond the common ones): 10 for the parameter preset, validate and cancel
# requests and the torque limit write, 14 for the data server's DNC file name
# and FTP state requests.
EXPORT_CODES = {
    "cnc_preset_prm": [10], "cnc_validate_prm": [10], "cnc_cancel_prm": [10], "cnc_wrtrqlimit": [10],
    "cnc_rddsdncfile": [14], "cnc_dsftpstat": [14],
}

MINUS = "(?:-|\u2212)"
CODE = MINUS + r"?\d+"
# A code where the text gives a result: after an arrow, a result word, a
# semicolon of a result list, or any negative number (the text uses negative
# numbers for results and for "all"; -1 is common anyway).
PATTERNS = [
    re.compile(r"\u2192\s*(" + CODE + r")\b"),
    re.compile(r"->\s*(" + CODE + r")\b"),
    re.compile(r"\b(?:results?|gives?|giving|returns?|returning|answers?|refused with|refuses with|fails? with|"
               r"err(?:or)?(?: word)?(?: is| =)?|else)\s*:?\s*(" + CODE + r")\b", re.I),
    # A list of results, item by item: "- 4: the kind is not 0 or 1".
    re.compile(r"^\s*[-*]\s*(" + CODE + r")\s*:"),
    # A case and its result: "path above the node's: 11;".
    re.compile(r":\s*(" + CODE + r")\s*(?:[;,]|\.(?:\s|$)|$)"),
    re.compile(r";\s*(" + CODE + r")\b"),
    re.compile(r"(?<![\w.])(" + MINUS + r"\d+)\b"),
]
RESULT_LIST = re.compile(r"\bResults?\s*:\s*([^\n]*?)(?:\.\s|$)")


def number(text):
    return int(text.replace("\u2212", "-"))


def sections(docs):
    """Every section of the text, as its lines."""
    for f in sorted(os.listdir(docs)):
        if not f.endswith(".md") or f == "overview.md":
            continue
        lines = open(os.path.join(docs, f), encoding="utf-8").read().split("\n")
        starts = [i for i, l in enumerate(lines) if l.startswith("# ")]
        for k, i in enumerate(starts):
            end = starts[k + 1] if k + 1 < len(starts) else len(lines)
            yield lines[i:end]


def codes_of(body):
    found = set()
    result_columns = []  # of the table the line is in: the columns headed "result"
    for line in body:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if all(re.fullmatch(r":?-+:?", c) for c in cells):
                pass
            elif not result_columns and any(re.search(r"\bresults?\b", c, re.I) for c in cells) and \
                    not any(re.search(r"\d", c) for c in cells):
                result_columns = [i for i, c in enumerate(cells) if re.search(r"\bresults?\b", c, re.I)]
            else:
                for i in result_columns:
                    if i < len(cells):
                        found.update(number(x) for x in re.findall(r"(?<![\w.])(" + CODE + r")\b", cells[i]))
        else:
            result_columns = []
        for p in PATTERNS:
            found.update(number(m.group(1)) for m in p.finditer(line))
        for m in RESULT_LIST.finditer(line):
            found.update(number(x) for x in re.findall(r"(?:^|[;,]\s*|\bor\s+)(" + CODE + r")\b", m.group(1)))
    return found & ACCEPTED


def definitions(docs):
    """name -> the codes of every section that defines or tables it, and
    name -> the codes of every section that names it (for the names no
    section defines)."""
    defined, named, uses = {}, {}, {}
    head = re.compile(r"^\s*(?:\||[-*]|\d+\.)\s*`([A-Za-z_][A-Za-z_0-9]*)[`(\[ ]")
    ticked = re.compile(r"`([A-Za-z_][A-Za-z_0-9]*)[`(\[ ]")
    for body in sections(docs):
        codes = codes_of(body)
        for l in body:
            m = head.match(l)
            here = {m.group(1)} if m else set()
            # Table rows may give several names in their first cell.
            if l.startswith("|") and l.count("|") > 1:
                here.update(re.findall(r"`([A-Za-z_][A-Za-z_0-9]*)`", l.split("|")[1]))
            for n in here:
                defined.setdefault(n, set()).update(codes)
                # What the line that defines a name runs (its implementation,
                # the routine it hands its work to).
                uses.setdefault(n, set()).update(set(ticked.findall(l + " ")) - {n})
        for n in set(ticked.findall("\n".join(body))):
            named.setdefault(n, set()).update(codes)
    # One step through what each name's lines run.
    reached = {n: set().union(*(defined.get(u, set()) for u in uses.get(n, ()))) for n in defined}
    return {n: c | reached[n] for n, c in defined.items()}, named


def exports():
    """family -> its export names, in the header's order."""
    out = {}
    for f in sorted(os.listdir(INCLUDE)):
        if f.startswith("nclink_") and f.endswith(".h") and f != "nclink_common.h":
            fam = f[len("nclink_"):-2]
            text = open(os.path.join(INCLUDE, f)).read()
            out[fam] = [name for _, name, _ in gen_calls.declarations(text)]
    display = open(DISPLAY).read()
    out["display"] = sorted(set(re.findall(r"\b(display_[a-z_0-9]+)\s*\(", display)))
    return out


def main(argv):
    if len(argv) != 1:
        print(__doc__)
        return 1
    defined, named = definitions(argv[0])
    total = 0
    for fam, names in exports().items():
        rows, bare = [], []
        via = set()
        for n in FAMILY_VIA.get(fam, ()):
            via |= {n} if isinstance(n, int) else defined.get(n, named.get(n, set()))
        for name in names:
            own = defined.get(name, named.get(name))
            if own is None:
                bare.append(name)
            extra = set(EXPORT_CODES.get(name, ()))
            for n in EXPORT_VIA.get(name, ()):
                extra |= defined.get(n, named.get(n, set()))
            codes = ((own or set()) | via | extra) - COMMON
            if len(codes) > 15:
                sys.exit("%s: %d codes, more than a row of fuzz/support/results.cpp holds" % (name, len(codes)))
            rows.append("NCL_RESULTS(%s%s)" % (name, "".join(", %d" % c for c in sorted(codes))))
        total += len(rows)
        out = ["// The result codes of include/nclink_%s.h's exports beyond the ones every" % fam
               if fam != "display" else "// The result codes of the display emulation's entries beyond the ones every",
               "// export may give (fuzz/support/results.cpp), written by fuzz/tools/gen_results.py."]
        if bare:
            out.append("// Only the common codes: " + ", ".join(bare) + ".")
        out += rows
        with open(os.path.join(FUZZ, "results_%s.inc" % fam), "w") as f:
            f.write("\n".join(out) + "\n")
    with open(os.path.join(FUZZ, "results.inc"), "w") as f:
        f.write("// Every family's result table (fuzz/support/results.cpp).\n")
        for fam in exports():
            f.write('#include "fuzz/results_%s.inc"\n' % fam)
    print("%d rows" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
