#!/usr/bin/env python3
"""Writes a dBASE III table of N records (name, amount, day, flag, count and, with --memos, a
memo note) as plain bytes, for the read comparison. Usage: make_dbf.py PATH N [--memos]"""
import struct
import sys


def main():
    path, n = sys.argv[1], int(sys.argv[2])
    memos = "--memos" in sys.argv[3:]
    fields = [("NAME", b"C", 20, 0), ("AMOUNT", b"N", 10, 2), ("DAY", b"D", 8, 0),
              ("FLAG", b"L", 1, 0), ("COUNT", b"N", 8, 0)]
    if memos:
        fields.append(("NOTE", b"M", 10, 0))
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    memo_file = None
    next_block = 1
    if memos:
        memo_file = open(path[:-3] + "dbt", "wb")
        memo_file.write(b"\0" * 512)
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBBIHH20x", 0x83 if memos else 3, 124, 1, 1, n, header_length,
                              record_length))
        for name, kind, width, decimals in fields:
            out.write(struct.pack("<11sc4xBB14x", name.encode(), kind, width, decimals))
        out.write(b"\r")
        chunk = []
        for r in range(1, n + 1):
            rec = [b" ", ("Name %d" % r).encode().ljust(20),
                   ("%.2f" % (r + (r % 100) / 100.0)).encode().rjust(10)[-10:],
                   b"20240315", b"T" if r % 2 else b"F", str(r).encode().rjust(8)]
            if memos:
                note = ("Memo of record %d: " % r + "m" * (60 + r % 200)).encode() + b"\x1a\x1a"
                blocks = (len(note) + 511) // 512
                memo_file.write(note.ljust(blocks * 512, b"\0"))
                rec.append(str(next_block).encode().rjust(10))
                next_block += blocks
            chunk.append(b"".join(rec))
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))
        out.write(b"\x1a")
    if memo_file:
        memo_file.seek(0)
        memo_file.write(struct.pack("<I", next_block))
        memo_file.close()


main()
