#!/usr/bin/env python3
"""Deterministic CSV for the text-reading benchmarks (never committed: the files
go to bench/data/, which git ignores).

  bench/gen_csv.py SIZE_MIB OUT [--utf16] [--ansi-every=N]

Writes about SIZE_MIB mebibytes of comma-separated rows: an id, a date, a name,
a city, an amount, a flag and a comment, with some non-ASCII letters, some quoted
fields holding commas and doubled quotes, CR LF line ends and a header line. The
same arguments always give the same bytes. --utf16 writes UTF-16 little-endian
with a byte order mark (the same text, so about twice the bytes). --ansi-every=N
writes every Nth row in windows-1252 instead of UTF-8 (a UTF-8 file with a few
lines that are not UTF-8).
"""
import random
import sys

NAMES = ["M\u00fcller", "Dupont", "Garc\u00eda", "Smith", "Nowak", "Rossi", "Jensen", "O'Brien",
         "Ivanova", "Kov\u00e1\u010d", "Lef\u00e8vre", "Andersson", "Silva", "Yamada", "Papadopoulos"]
CITIES = ["K\u00f6ln", "Paris", "S\u00e3o Paulo", "London", "Krak\u00f3w", "Milano", "\u00c5rhus",
          "Dublin", "Z\u00fcrich", "Gen\u00e8ve", "New York", "Lisboa"]
WORDS = ["alpha", "beta", "gamma", "delta", "order", "shipped", "returned", "paid", "open",
         "invoice", "credit", "\u20ac", "caf\u00e9", "na\u00efve", "r\u00e9sum\u00e9", "express"]


def tails(rng, count):
    out = []
    for _ in range(count):
        date = "%04d-%02d-%02d" % (rng.randint(2000, 2025), rng.randint(1, 12), rng.randint(1, 28))
        amount = "%d.%02d" % (rng.randint(0, 99999), rng.randint(0, 99))
        comment = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 8)))
        r = rng.random()
        if r < 0.15:
            comment = '"' + comment.replace(" ", ", ", 1) + '"'
        elif r < 0.20:
            comment = '"said ""' + comment + '"""'
        out.append("%s,%s,%s,%s,%s,%s\r\n" % (date, rng.choice(NAMES), rng.choice(CITIES), amount,
                                               rng.choice("YN"), comment))
    return out


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    size = int(sys.argv[1]) * 1024 * 1024
    out_name = sys.argv[2]
    utf16 = "--utf16" in sys.argv[3:]
    ansi_every = 0
    for a in sys.argv[3:]:
        if a.startswith("--ansi-every="):
            ansi_every = int(a.split("=", 1)[1])
    rng = random.Random(20261212)
    pool = tails(rng, 20011)
    encoding = "utf-16-le" if utf16 else "utf-8"
    written = 0
    row = 0
    with open(out_name, "wb") as out:
        head = "id,date,name,city,amount,flag,comment\r\n"
        data = (b"\xff\xfe" if utf16 else b"") + head.encode(encoding)
        out.write(data)
        written += len(data)
        while written < size:
            rows = []
            for _ in range(20000):
                row += 1
                line = "%d,%s" % (row, pool[(row * 7919) % len(pool)])
                if ansi_every and row % ansi_every == 0:
                    rows.append(line.encode("cp1252", errors="replace"))
                else:
                    rows.append(line.encode(encoding))
            data = b"".join(rows)
            out.write(data)
            written += len(data)


if __name__ == "__main__":
    main()
