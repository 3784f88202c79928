#!/usr/bin/env python3
"""Fails on an #include that climbs the layer order of src/.

A folder may include itself and the folders below it. Folders on one floor
(batch and cmdline) may not include each other. Inside dbtarget, a database
kind's folder (sqlite/, postgres/) includes the kind-neutral bases but never
another kind's folder, and the bases include no server kind. Prints file:line for each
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
KIND_INCLUDE = re.compile(r'^\s*#\s*include\s+"dbtarget/([A-Za-z0-9_]+)/')
KINDS = ["sqlite", "postgres"]
# The bases still carry the file engine's own data-access path (its function
# table and statements); a server kind is reached through the provider only.
BASE_MAY_INCLUDE = {"sqlite"}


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
            k = KIND_INCLUDE.match(line)
            if k and here == "dbtarget" and k.group(1) in KINDS:
                parts = path.relative_to(root).parts
                mine = parts[1] if len(parts) > 2 and parts[1] in KINDS else None
                there_kind = k.group(1)
                if mine and there_kind != mine:
                    faults.append(f"{path.relative_to(root.parent)}:{no}: kind '{mine}' includes kind '{there_kind}'")
                elif not mine and there_kind not in BASE_MAY_INCLUDE:
                    faults.append(f"{path.relative_to(root.parent)}:{no}: a dbtarget base includes kind '{there_kind}'")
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
