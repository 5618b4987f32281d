#!/usr/bin/env python3
"""What engine.exe is made of, by library and by object, from its link map.

Usage: tests/bench/engine_size.py [--build build] [--objects [LIBRARY]] [MAP [EXE]]

The engine is optimised across its objects at link time, so its own map
(build/win/engine.map) shows its code as one object. The Windows build links
the same program object by object as well (build/win/engine_nolto.map), and
that map gives the table: every byte of that file is charged to the input
section that brought it, so the rows add up to its size and a change's cost
shows as the row that grew. The last lines give what link-time optimisation
takes off and engine.exe's real size. With --objects the objects of every
library (or of one, e.g. `psengine`) follow; given MAP, only that map is read.
"""
import argparse
import os
import re
import sys
from collections import defaultdict

# Output sections by what they hold. .bss takes no room in the file.
KINDS = [
    ("code", (".text",)),
    ("data", (".rdata", ".data", ".CRT", ".tls", ".pdata", ".xdata")),
    ("unwind", (".eh_frame",)),
    ("imports", (".idata",)),
    ("resources", (".rsrc",)),
    ("relocs", (".reloc",)),
]
MEMORY_ONLY = (".bss",)
COLUMNS = [k for k, _ in KINDS] + ["other"]

# What the engine may weigh with everything it does.
ENGINE_BUDGET = 256 << 10

HEX = re.compile(r"0x[0-9a-fA-F]+$")


def kind_of(section):
    for kind, names in KINDS:
        if section in names:
            return kind
    return "other"


def origin(path):
    """(library, object) of an input file named in the map."""
    if path == "dll stuff":  # the linker's own base relocations
        return "(linker)", "base relocations"
    if path == "*fill*":
        return "(alignment)", "padding"
    m = re.match(r"(.*)\((.*)\)$", path)
    if m:
        lib = re.sub(r"^lib", "", re.sub(r"\.a$", "", os.path.basename(m.group(1))))
        obj = re.sub(r"^lib32_lib\w+?_a-", "", m.group(2))
        return lib, re.sub(r"\.(obj|o)$", "", obj)
    name = os.path.basename(path)
    if "/CMakeFiles/" in path:  # an object of a program, outside any library
        target = path.split("/CMakeFiles/")[1].split(".dir/")[0]
        return target, re.sub(r"\.(obj|o)$", "", name)
    if " " in path:  # data the linker script itself puts in, e.g. "LONG 0x0"
        return "(linker)", path
    return name, name


def parse(map_path):
    """Output sections {name: size} and input pieces [(section, file, size)]."""
    outputs = {}
    pieces = []
    current = None
    pending = None  # an input section whose name stood alone on its line
    in_map = False
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not in_map:
                in_map = line.startswith("Linker script and memory map")
                continue
            fields = line.split()
            if not fields:
                continue
            if not line[0].isspace():  # an output section
                current = fields[0]
                if len(fields) >= 3 and HEX.match(fields[1]) and HEX.match(fields[2]):
                    outputs[current] = int(fields[2], 16)
                pending = None
                continue
            if current is None or current == "/DISCARD/":
                continue
            if not line.startswith("  "):  # an input section, or a pattern
                name, rest = fields[0], fields[1:]
                if name.startswith("*") and name != "*fill*":
                    pending = None
                    continue
                if not rest:
                    pending = name
                    continue
            elif pending is not None:
                name, rest = pending, fields
            elif len(fields) >= 3 and HEX.match(fields[0]) and HEX.match(fields[1]):
                name, rest = "(data)", fields  # e.g. "0x... 0x4 LONG 0x0"
            else:
                continue  # a symbol or an assignment
            pending = None
            if len(rest) < 2 or not (HEX.match(rest[0]) and HEX.match(rest[1])):
                continue
            size = int(rest[1], 16)
            source = "*fill*" if name == "*fill*" else " ".join(rest[2:]) or "*fill*"
            if size:
                pieces.append((current, source, size))
    return outputs, pieces


def in_file(outputs):
    return sum(s for n, s in outputs.items() if n not in MEMORY_ONLY)


def section_line(label, outputs):
    print(f"{label}: " + "  ".join(f"{n} {s:,}" for n, s in outputs.items() if s and n not in MEMORY_ONLY))


def exe_beside(map_path):
    """The program a map belongs to: beside it, or in the build's bin folder."""
    name = os.path.splitext(os.path.basename(map_path))[0] + ".exe"
    folder = os.path.dirname(os.path.abspath(map_path))
    here = os.path.join(folder, name)
    return here if os.path.exists(here) else os.path.join(os.path.dirname(folder), "bin", name)


def row(name, counts):
    cells = "".join(f"{counts.get(k, 0):>10,}" for k in COLUMNS)
    print(f"{name:<36}{cells}{sum(counts.values()):>10,}")


def table(map_path, exe, objects):
    """Prints the table of one map and answers its total."""
    outputs, pieces = parse(map_path)
    by_obj = defaultdict(lambda: defaultdict(lambda: defaultdict(int)))
    charged = defaultdict(int)
    for section, source, size in pieces:
        if section in MEMORY_ONLY or section not in outputs:
            continue
        charged[section] += size
        lib, obj = origin(source)
        by_obj[lib][obj][kind_of(section)] += size
    # Each section is rounded up to the file alignment at its end.
    for section, size in outputs.items():
        if section not in MEMORY_ONLY and size > charged[section]:
            by_obj["(alignment)"]["section ends"][kind_of(section)] += size - charged[section]
    if os.path.exists(exe):
        by_obj["(headers)"]["PE headers"]["other"] += os.path.getsize(exe) - in_file(outputs)

    section_line(map_path, outputs)
    print(f"{'library':<36}" + "".join(f"{k:>10}" for k in COLUMNS) + f"{'total':>10}")
    by_lib = {}
    for lib, objs in by_obj.items():
        counts = defaultdict(int)
        for c in objs.values():
            for k, v in c.items():
                counts[k] += v
        by_lib[lib] = counts
    grand = defaultdict(int)
    for lib, counts in sorted(by_lib.items(), key=lambda item: -sum(item[1].values())):
        row(lib, counts)
        for k, v in counts.items():
            grand[k] += v
        if objects is not None and objects in ("", lib):
            for obj, c in sorted(by_obj[lib].items(), key=lambda item: -sum(item[1].values())):
                row("    " + obj, c)
    row("total" if os.path.exists(exe) else "total (no program: no headers)", grand)
    return sum(grand.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--objects", nargs="?", const="", metavar="LIBRARY",
                        help="also list the objects of every library, or of LIBRARY")
    parser.add_argument("map", nargs="?", help="read this map alone")
    parser.add_argument("exe", nargs="?", help="the program of MAP (default: beside it)")
    args = parser.parse_args()

    if args.map:
        if not os.path.exists(args.map):
            sys.exit(f"no link map at {args.map}")
        table(args.map, args.exe or exe_beside(args.map), args.objects)
        return

    engine_map = os.path.join(args.build, "win", "engine.map")
    parts_map = os.path.join(args.build, "win", "engine_nolto.map")
    for m in (engine_map, parts_map):
        if not os.path.exists(m):
            sys.exit(f"no link map at {m}: build the Windows part first (cmake --build {args.build})")
    engine_exe = exe_beside(engine_map)
    if not os.path.exists(engine_exe):
        sys.exit(f"no engine at {engine_exe}")
    parts = table(parts_map, exe_beside(parts_map), args.objects)
    size = os.path.getsize(engine_exe)
    print(f"{'link-time optimisation':<36}{size - parts:>+80,}")
    print()
    section_line(engine_map, parse(engine_map)[0])
    print(f"{engine_exe}: {size:,} bytes ({size / 1024:.1f} KiB)")
    over = size - ENGINE_BUDGET
    print(f"budget {ENGINE_BUDGET:,} bytes (256 KiB): " + (f"{over:,} bytes over" if over > 0 else f"{-over:,} bytes to spare"))


if __name__ == "__main__":
    main()
