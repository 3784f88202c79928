#!/usr/bin/env python3
"""Fails on an #include that climbs the layer order of src/.

A folder may include itself and the folders below it. Folders on one floor
(batch and cmdline) may not include each other. Prints file:line for each
offending include and exits 1; exits 0 when the layers hold.
"""
import pathlib
import re
import sys

# Ground first; names on one line share a floor.
ORDER = [
    ["platform"],
    ["log"],
    ["core"],
    ["settings"],
    ["values"],
    ["textsource"],
    ["dbtarget"],
    ["session"],
    ["engine"],
    ["batch", "cmdline"],
    ["app"],
    ["ui"],
]

FLOOR = {name: i for i, names in enumerate(ORDER) for name in names}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c", ".hpp", ".in"):
            continue
        here = path.relative_to(root).parts[0]
        if here not in FLOOR:
            faults.append(f"{path.relative_to(root.parent)}: folder '{here}' has no place in the layer order")
            continue
        for no, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            there = m.group(1)
            if there not in FLOOR or there == here:
                continue
            if FLOOR[there] >= FLOOR[here]:
                faults.append(f"{path.relative_to(root.parent)}:{no}: '{here}' includes '{there}', which is not below it")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) break the layer order (ground first): "
              + " -> ".join("/".join(n) for n in ORDER), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
