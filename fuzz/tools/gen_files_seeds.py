#!/usr/bin/env python3
"""Seeds for the sequences harness: the file services with files that exist.

The generated file rows draw their names as random texts, which never name a
file of the simulated card, USB memory or flash ROM, and their buffers fill
from the input, so a transfer never gets past its start. Each seed here is a
short script of file rows with honest answers that names the machine's own
files (PROGA and PARAMB in the flash ROM, O0001 and O0002 on the card, \\DATA
and its A.NC and B.NC on the USB memory): a flash get read in chunks and ended
early or whole, a put of a new image, a delete, card checks, comments and
deletes, USB folder and file work and listings. The bytes follow the
harness's reading of its input (fuzz/sequences.cpp, fuzz/support/calls.h and
the rows of fuzz/calls_files.inc and fuzz/calls_manual.inc): numbers are taken
from the input's end, buffer contents and texts from its front. A row whose
buffer is larger than an input holds (kByteBuffer, kCountMax records) takes
the rest of the input and so ends its seed.

    gen_files_seeds.py [--family N] OUT_DIR

N is the files family's index among the harness's families.
"""
import argparse
import hashlib
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.dirname(HERE)

LEN_SIZES = [0, 1, 2, 4, 8, 12, 16, 32, 64, 100, 256, 512, 1024, 4096]


def rows(path):
    names = []
    for line in open(path):
        m = re.match(r"NCL_CALLN?\((\w+),", line)
        if m:
            names.append(m.group(1))
    return names


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order they are taken from the end

    def number(self, lo, hi, value):
        span = hi - lo
        n = 0
        while n < 8 and (span >> (8 * n)) > 0:
            n += 1
        v = value - lo
        assert 0 <= v <= span
        self.back += v.to_bytes(n, "big") if n else b""

    def flag(self, on):
        self.back.append(1 if on else 0)

    def buffer(self, data):
        self.front += data

    def zeros(self, size):
        self.front += bytes(size)

    def text(self, s):
        # ConsumeRandomLengthString: a backslash doubles, one before any
        # other byte ends the text.
        self.front += s.encode().replace(b"\\", b"\\\\") + b"\\\x00"

    def any_small(self, v):  # fz::Any, case 0 (-1 to 3)
        self.number(0, 5, 0)
        self.number(-1, 3, v)

    def len_pick(self, n):  # fz::Len from the table of sizes
        self.flag(True)
        self.number(0, len(LEN_SIZES) - 1, LEN_SIZES.index(n))

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def image_chunk(name, blocks, size):
    """The first bytes of a flash image: its name at +256, its blocks at +267."""
    b = bytearray(size)
    b[256:256 + len(name)] = name.encode()
    b[267] = blocks
    return bytes(b)


# Each call: (row, arguments); the argument encoders below follow each row.
def encode(x, row, args):
    if row in ("cnc_fromgetstart", "cnc_fromremove"):
        x.any_small(args[0])
        x.text(args[1])
    elif row == "cnc_fromget":
        x.len_pick(args[0])
        x.zeros(160)  # the more flag: kCountMax words
        x.number(0, 5, 1)
        x.number(0, 16, 0)
        x.zeros(args[0] + 4)  # the data and the length word
    elif row == "cnc_fromput":  # the row by hand: exactly the length's bytes
        x.len_pick(len(args[0]))
        x.buffer(args[0])
        x.zeros(4)
    elif row == "cnc_fromputstart":
        x.any_small(args[0])
    elif row in ("cnc_fromgetend", "cnc_fromputend", "cnc_canmcdfinfo"):
        pass
    elif row in ("cnc_delmcdfile", "cnc_usbmkdir", "cnc_usbrmdir", "cnc_usbremove"):
        x.text(args[0])
    elif row == "cnc_usbrename":
        x.text(args[0])
        x.text(args[1])
    elif row in ("cnc_chkmcdfile", "cnc_rdmcdprgcmnt", "cnc_chkusbfile", "cnc_rdusbdevinfo"):
        x.text(args[0])  # then a buffer that takes the rest
    elif row == "cnc_rdmcdfinfo":
        x.any_small(args[0])  # then records that take the rest
    elif row == "cnc_getfrominfo":
        x.any_small(args[0])  # then the devices and records take the rest
    elif row == "cnc_rdusbfilelist":
        path, first, count, kind, longnames = args
        x.buffer(path.encode().ljust(256, b"\0") + struct.pack("<IHHBBBB", first, count, 0, kind, longnames, 0, 0))
    elif row == "cnc_searchusbfile":
        path, name = args
        x.buffer(path.encode().ljust(256, b"\0") + name.encode().ljust(36, b"\0") + struct.pack("<HBB", 0, 0, 0))
    else:
        raise SystemExit("no encoder for " + row)


SEEDS = {
    # A get read past the image's header in chunks, then ended early.
    "flash_get_in_chunks": [("cnc_fromgetstart", (0, "PROGA")), ("cnc_fromget", (256,)), ("cnc_fromget", (1024,)),
                            ("cnc_fromgetend", ())],
    # A second get on a busy service, then its end; then a start of a file not there.
    "flash_get_twice": [("cnc_fromgetstart", (0, "PARAMB")), ("cnc_fromgetstart", (0, "PROGA")),
                        ("cnc_fromget", (64,)), ("cnc_fromgetend", ()), ("cnc_fromgetstart", (0, "NOFILE"))],
    # A put of a new image of one block: its first chunk names it, the end fills it.
    "flash_put_new_image": [("cnc_fromputstart", (0,)), ("cnc_fromput", (image_chunk("NEWIMG", 1, 512),)),
                            ("cnc_fromput", (bytes(512),)), ("cnc_fromputend", ())],
    # A put ended before its image names itself, then a delete and the directory.
    "flash_put_short_then_remove": [("cnc_fromputstart", (0,)), ("cnc_fromput", (bytes(100),)),
                                    ("cnc_fromputend", ()), ("cnc_fromremove", (0, "PARAMB")),
                                    ("cnc_getfrominfo", (0,))],
    # Card files: a comment, a delete, the directory.
    "card_comment": [("cnc_rdmcdprgcmnt", ("O0001",))],
    "card_delete_then_list": [("cnc_delmcdfile", ("O0002",)), ("cnc_delmcdfile", ("O0009",)), ("cnc_canmcdfinfo", ()),
                              ("cnc_rdmcdfinfo", (0,))],
    "card_check": [("cnc_chkmcdfile", ("O0002",))],
    # USB memory: a folder made, a file renamed and removed, the folder removed.
    "usb_folders_and_files": [("cnc_usbmkdir", ("\\DATA\\NEW",)), ("cnc_usbrename", ("\\DATA\\A.NC", "C.NC")),
                              ("cnc_usbremove", ("\\DATA\\B.NC",)), ("cnc_usbrmdir", ("\\DATA\\NEW",)),
                              ("cnc_chkusbfile", ("\\DATA\\C.NC",))],
    "usb_list_long_names": [("cnc_rdusbfilelist", ("\\DATA", 0, 4, 1, 1))],
    "usb_list_from_second": [("cnc_rdusbfilelist", ("\\", 1, 2, 0, 0))],
    "usb_search": [("cnc_searchusbfile", ("\\DATA", "B.NC"))],
    "usb_device": [("cnc_rdusbdevinfo", ("\\",))],
}


def seed(calls, family, files_rows, manual_rows):
    x = Input()
    x.number(0, family + 1, family)  # one byte, the same pick for any count of families above the index
    x.flag(False)  # honest answers
    x.number(2, 8, max(2, len(calls)))
    picks = len(files_rows) + len(manual_rows)
    for row, args in calls:
        # A generated row of the family first; a row by hand after the family's.
        if row == "cnc_fromput":
            index = len(files_rows) + manual_rows.index(row)
        else:
            index = files_rows.index(row)
        x.number(0, picks - 1, index)
        x.flag(False)  # the first handle
        encode(x, row, args)
    return x.bytes()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--family", type=int, default=2)
    p.add_argument("out")
    a = p.parse_args()
    files_rows = rows(os.path.join(FUZZ, "calls_files.inc"))
    manual_rows = rows(os.path.join(FUZZ, "calls_manual.inc"))
    os.makedirs(a.out, exist_ok=True)
    for name, calls in SEEDS.items():
        data = seed(calls, a.family, files_rows, manual_rows)
        assert len(data) <= 2048, name
        path = os.path.join(a.out, hashlib.sha1(data).hexdigest())
        with open(path, "wb") as f:
            f.write(data)
        print(path, name, len(data))


if __name__ == "__main__":
    main()
