"""What the seed generators share: an input laid out as the sequences harness
reads it (fuzz/sequences.cpp), and the draws of fuzz/support/calls.h.

libFuzzer's data provider takes numbers from the input's end (the most
significant byte first, as few bytes as the range needs) and buffer contents
and texts from its front; a buffer larger than what is left takes the rest,
so a row with such a buffer ends its seed. The family index, the row indexes
and the constants of the draws (kCountMax, kByteBuffer, the lengths' table)
are read from the call tables and calls.h, so a change there needs only a
rerun of the generators.
"""
import hashlib
import os
import re

FUZZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_ROW = re.compile(r'^(?:NCL_CALL[NA]?|NCL_DISPLAY)\((\w+),|^\{"(\w+)", \[\]')


def _source(name):
    with open(os.path.join(FUZZ, name)) as f:
        return f.read()


def rows_of(inc):
    """The rows of one call table, in their order."""
    out = []
    for line in _source(inc).splitlines():
        m = _ROW.match(line)
        if m:
            out.append(m.group(1) or m.group(2))
    return out


def families():
    """The harness's families in table order: those with rows, without the
    rows by hand (which join every family, after its own rows)."""
    out = []
    for fam, inc in re.findall(r'NCL_FAMILY\((\w+)\)\s*#include "fuzz/(calls_\w+\.inc)"', _source("calls.inc")):
        if fam != "manual" and rows_of(inc):
            out.append((fam, inc))
    return out


def _shapes():
    text = _source("support/calls.h")
    shapes = {}
    for name in ("kCountMax", "kByteBuffer", "kDefaultRoom", "kCountLimit"):
        m = re.search(name + r"\s*=\s*([^;]+);", text)
        assert m, name
        shapes[name] = eval(m.group(1).replace("static_cast<int32_t>", ""), {}, dict(shapes))
    m = re.search(r"case Len: \{\s*static constexpr int32_t kSizes\[\] = \{([^}]*)\}", text)
    shapes["len_sizes"] = [int(v) for v in m.group(1).split(",")]
    return shapes


def display_constants():
    """The display area's layout constants of src/display/display.h."""
    with open(os.path.join(os.path.dirname(FUZZ), "src", "display", "display.h")) as f:
        text = f.read()
    out = {}
    for name, value in re.findall(r"constexpr u?int\d+_t (k\w+) = ([^;{]+);", text):
        try:
            out[name] = eval(value, {}, dict(out))
        except Exception:
            pass
    return out


def named_counts_most():
    """How many named counts the adversary of the sequences harness states at most."""
    with open(os.path.join(FUZZ, "support", "table_counts.cpp")) as f:
        m = re.search(r"for \(int k = in\.ConsumeIntegralInRange<int>\(0, (\d+)\); k > 0; --k\) \{\s*"
                      r"const NamedCount", f.read())
    return int(m.group(1))


NAMED_COUNTS_MOST = named_counts_most()
DISPLAY = display_constants()
DISPLAY_AREA_BYTES = DISPLAY["kAreaBytes"]
SHAPES = _shapes()
COUNT_MAX = SHAPES["kCountMax"]
BYTE_BUFFER = SHAPES["kByteBuffer"]
LEN_SIZES = SHAPES["len_sizes"]


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order they are taken from the end
        self.tail = 0  # zeros of a buffer that may take the rest (fill)

    def _flush(self):
        self.front += bytes(self.tail)
        self.tail = 0

    # The data provider's own reads.
    def number(self, lo, hi, value):
        self._flush()
        span = hi - lo
        n = 0
        while n < 8 and (span >> (8 * n)) > 0:
            n += 1
        v = value - lo
        assert 0 <= v <= span, (lo, hi, value)
        self.back += v.to_bytes(n, "big") if n else b""

    def flag(self, on):
        self._flush()
        self.back.append(1 if on else 0)

    def buffer(self, data):
        self._flush()
        self.front += data

    def zeros(self, size):
        self._flush()
        self.front += bytes(size)

    def fill(self, size):
        """Zeros of a buffer: left out where nothing follows them (the
        buffer then takes the rest of the input, which is nothing)."""
        self._flush()
        self.tail = size

    def string(self, s):
        """ConsumeRandomLengthString: a backslash doubles, one before any
        other byte ends the text."""
        self._flush()
        self.front += s.encode().replace(b"\\", b"\\\\") + b"\\\x00"

    # The draws of fz::Call.
    def any(self, v):
        """fz::Any: the smallest of its ranges that holds v."""
        if -1 <= v <= 3:
            self.number(0, 5, 0)
            self.number(-1, 3, v)
        elif 0 <= v <= 16:
            self.number(0, 5, 1)
            self.number(0, 16, v)
        elif 0 <= v <= 1000:
            self.number(0, 5, 2)
            self.number(0, 1000, v)
        else:
            self.number(0, 5, 3)
            self.number(0, 30000, v)

    def count(self, v, signed=True):
        """num(fz::Count): a signed type first picks whether -1 may come."""
        if signed:
            self.number(0, 15, 0 if v < 0 else 1)
        low = -1 if v < 0 else 0
        small = v <= 8
        self.flag(small)
        self.number(low, 8 if small else COUNT_MAX, v)

    def length(self, v):
        """num(fz::Len): one of the listed sizes, else any up to kLenMax."""
        if v in LEN_SIZES:
            self.number(0, 3, 0)
            self.number(0, len(LEN_SIZES) - 1, LEN_SIZES.index(v))
        else:
            self.number(0, 3, 2)
            self.number(0, BYTE_BUFFER, v)

    def draw_count(self, v, signed=True):
        """draw(fz::Count): not an edge value, then the count."""
        self.number(0, 7, 1)
        self.count(v, signed)

    draw_len = length  # draw(fz::Len) is the plain length

    def text(self, s):
        """text() and sized_text(): a text of the usual room."""
        self.number(0, 7, 1)
        self.string(s)

    def sent_text(self, s):
        self.number(0, 7, 1)  # not null
        self.text(s)

    def controller_writes(self, runs):
        """display_controller_writes: up to three runs of up to 16 words."""
        assert len(runs) <= 3, runs
        self.number(0, 3, len(runs))
        for offset, words in runs:
            assert offset % 2 == 0 and 1 <= len(words) <= 16, (offset, words)
            self.number(0, DISPLAY_AREA_BYTES // 2 - 1, offset // 2)
            self.number(1, 16, len(words))
            for v in words:
                self.number(0, 0xFFFF, v & 0xFFFF)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


class Script:
    """The head of a sequences input (the family, honest answers, the count
    of calls) and its calls, each a row of the family or by hand on handle 0
    or 1, its body encoding the row's draws."""

    def __init__(self, family):
        fams = [f for f, _ in families()]
        self.family = fams.index(family)
        self.families = len(fams)
        self.own = rows_of(dict(families())[family])
        self.manual = rows_of("calls_manual.inc")
        self.calls = []

    def add(self, row, handle=0, body=None, writes=()):
        """writes: the controller's runs (offset, [words]) into its display
        area before the row, in the drawing variant."""
        assert row in self.own or row in self.manual, row
        self.calls.append((row, handle, body, list(writes)))
        return self

    def pick(self, row):
        return self.own.index(row) if row in self.own else len(self.own) + self.manual.index(row)

    def seed(self, adversary=False, head=None, selector=0):
        """selector, the variant of the family's byte: 0 the machine's
        transfer selector, 1 a node of 4, 2 one of 1, 3 (the display family)
        a controller that draws before each row."""
        x = Input()
        x.number(0, 255, self.family + self.families * selector)
        x.flag(adversary)
        if adversary:
            x.number(0, NAMED_COUNTS_MOST, 0)  # the adversary states no counts of its own
        assert 1 <= len(self.calls) <= 8, len(self.calls)
        x.number(2, 8, max(2, len(self.calls)))
        if head is not None:
            head(x)
        for row, handle, body, writes in self.calls:
            if selector == 3:
                x.controller_writes(writes)
            else:
                assert not writes, row
            x.number(0, len(self.own) + len(self.manual) - 1, self.pick(row))
            x.flag(handle == 1)
            if body is not None:
                body(x)
        return x.bytes()


def write(out, name, data, prefix=None):
    """Writes a seed by its sha1 (or as PREFIX-NAME) and says so."""
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, prefix + "-" + name if prefix else hashlib.sha1(data).hexdigest())
    with open(path, "wb") as f:
        f.write(data)
    print(path, name, len(data))
    return path
