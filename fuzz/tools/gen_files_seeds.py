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
harness's reading of its input (seed_input.py: the family and row indexes
and the draws' shapes come from the call tables and fuzz/support/calls.h, so
a change there needs only a rerun). A row whose buffer is larger than an
input holds (kByteBuffer, kCountMax records) takes the rest of the input and
so ends its seed.

    gen_files_seeds.py OUT_DIR
"""
import argparse
import os
import struct

from seed_input import COUNT_MAX, Script, write


def image_chunk(name, blocks, size):
    """The first bytes of a flash image: its name at +256, its blocks at +267."""
    b = bytearray(size)
    b[256:256 + len(name)] = name.encode()
    b[267] = blocks
    return bytes(b)


# Each call: (row, arguments); the argument encoders below follow each row.
def encode(x, row, args):
    if row in ("cnc_fromgetstart", "cnc_fromremove"):
        x.any(args[0])
        x.text(args[1])
    elif row == "cnc_fromget":
        x.draw_len(args[0])
        x.zeros(2 * COUNT_MAX)  # the more flag: kCountMax words
        x.any(0)
        x.zeros(args[0] + 4)  # the data and the length word
    elif row == "cnc_fromput":  # the row by hand: exactly the length's bytes
        x.draw_len(len(args[0]))
        x.buffer(args[0])
        x.zeros(4)
    elif row == "cnc_fromputstart":
        x.any(args[0])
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
        x.any(args[0])  # then records that take the rest
    elif row == "cnc_getfrominfo":
        x.any(args[0])  # then the devices and records take the rest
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


def seed(calls):
    script = Script("files")
    for row, args in calls:
        script.add(row, 0, lambda x, row=row, args=args: encode(x, row, args))
    return script.seed()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    a = p.parse_args()
    for name, calls in SEEDS.items():
        data = seed(calls)
        assert len(data) <= 2048, name
        write(a.out, name, data)


if __name__ == "__main__":
    main()
