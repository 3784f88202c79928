#!/usr/bin/env python3
"""Deterministic CSV files for the end-to-end import benchmark (written under
bench/data/, which git ignores; the same arguments always give the same bytes).

  bench/gen_import.py narrow ROWS OUT   id, name, born (yyyy-mm-dd), amount, flag, city
  bench/gen_import.py wide   ROWS OUT   id and 29 more columns: text, integers, reals, dates
  bench/gen_import.py messy  ROWS OUT   quoted fields with delimiters, doubled quotes and line breaks

Each file has a header line and CR LF line ends.
"""
import random
import sys

NAMES = ["Ann", "Bob", "Chlo\u00e9", "Dmitri", "Eve", "Fran\u00e7ois", "Greta", "Hiro", "Ines", "Jan"]
CITIES = ["Oslo", "Rome", "Lyon", "Kyiv", "K\u00f6ln", "Lisboa", "Dublin", "Z\u00fcrich"]


def narrow(rng, rows, out):
    out.write("id,name,born,amount,flag,city\r\n")
    for i in range(1, rows + 1):
        out.write("%d,%s %d,%04d-%02d-%02d,%d.%02d,%d,%s\r\n" % (
            i, rng.choice(NAMES), rng.randint(1, 999), rng.randint(1950, 2020), rng.randint(1, 12),
            rng.randint(1, 28), rng.randint(0, 99999), rng.randint(0, 99), rng.randint(0, 1), rng.choice(CITIES)))


def wide(rng, rows, out):
    cols = ["id"] + ["c%02d" % k for k in range(1, 30)]
    out.write(",".join(cols) + "\r\n")
    for i in range(1, rows + 1):
        vals = [str(i)]
        for k in range(1, 30):
            kind = k % 4
            if kind == 0:
                vals.append(rng.choice(NAMES))
            elif kind == 1:
                vals.append(str(rng.randint(-100000, 100000)))
            elif kind == 2:
                vals.append("%d.%03d" % (rng.randint(0, 9999), rng.randint(0, 999)))
            else:
                vals.append("%04d-%02d-%02d" % (rng.randint(1990, 2025), rng.randint(1, 12), rng.randint(1, 28)))
        out.write(",".join(vals) + "\r\n")


def messy(rng, rows, out):
    out.write("id,title,note,amount\r\n")
    for i in range(1, rows + 1):
        title = '"%s, %s ""the %d"""' % (rng.choice(NAMES), rng.choice(CITIES), rng.randint(1, 99))
        lines = rng.randint(1, 3)
        note = '"' + "\r\n".join("line %d of %s" % (n, rng.choice(NAMES)) for n in range(lines)) + '"'
        out.write("%d,%s,%s,%d.%02d\r\n" % (i, title, note, rng.randint(0, 9999), rng.randint(0, 99)))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("narrow", "wide", "messy"):
        sys.exit(__doc__)
    rng = random.Random(20261212)
    with open(sys.argv[3], "w", encoding="utf-8", newline="") as out:
        {"narrow": narrow, "wide": wide, "messy": messy}[sys.argv[1]](rng, int(sys.argv[2]), out)


if __name__ == "__main__":
    main()
