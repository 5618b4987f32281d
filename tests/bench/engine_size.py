#!/usr/bin/env python3
"""What engine.exe is made of, by library and by object, from its link map.

Usage: tests/bench/engine_size.py [build/win/engine.map] [--exe build/bin/engine.exe] [--objects [LIBRARY]]

The Windows build writes the map beside itself (build/win/engine.map). Every
byte of the file is given to the input section that brought it, so the rows
add up to the file's size: a change's cost shows as the row that grew. With
--objects the objects of every library (or of one, e.g. `psengine`) follow.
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
    m = re.match(r"(.*)\((.*)\)$", path)
    if m:
        lib = os.path.basename(m.group(1))
        lib = re.sub(r"^lib", "", re.sub(r"\.a$", "", lib))
        obj = re.sub(r"^lib32_lib\w+?_a-", "", m.group(2))
        obj = re.sub(r"\.(obj|o)$", "", obj)
        return lib, obj
    name = os.path.basename(path)
    if "/CMakeFiles/" in path:  # an object of a target, outside any library
        target = path.split("/CMakeFiles/")[1].split(".dir/")[0]
        return target, re.sub(r"\.(obj|o)$", "", name)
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
            if line and not line[0].isspace():
                fields = line.split()
                current = fields[0]
                if len(fields) >= 3 and HEX.match(fields[1]) and HEX.match(fields[2]):
                    outputs[current] = int(fields[2], 16)
                pending = None
                continue
            if current is None or current == "/DISCARD/":
                continue
            fields = line.split()
            if not fields:
                continue
            if line.startswith(" ") and not line.startswith("  "):
                name = fields[0]
                rest = fields[1:]
                if name.startswith("*") and name != "*fill*":
                    pending = None
                    continue  # a pattern of the linker script
                if not rest:
                    pending = name
                    continue
            elif pending is not None:
                name, rest = pending, fields
            else:
                continue  # a symbol or an assignment
            pending = None
            if len(rest) < 2 or not (HEX.match(rest[0]) and HEX.match(rest[1])):
                continue
            size = int(rest[1], 16)
            source = " ".join(rest[2:]) if name != "*fill*" else "*fill*"
            if size:
                pieces.append((current, source or "*fill*", size))
    return outputs, pieces


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("map", nargs="?", default="build/win/engine.map")
    parser.add_argument("--exe", help="the engine, for its size on disk (default: build/bin/engine.exe beside the map)")
    parser.add_argument("--objects", nargs="?", const="", metavar="LIBRARY",
                        help="also list the objects of every library, or of LIBRARY")
    args = parser.parse_args()
    if not os.path.exists(args.map):
        sys.exit(f"no link map at {args.map}: build the Windows part first (cmake --build build)")
    exe = args.exe or os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.map))), "bin", "engine.exe")

    outputs, pieces = parse(args.map)
    kinds = [k for k, _ in KINDS] + ["other"]
    by_lib = defaultdict(lambda: defaultdict(int))
    by_obj = defaultdict(lambda: defaultdict(lambda: defaultdict(int)))
    in_sections = defaultdict(int)
    for section, source, size in pieces:
        if section in MEMORY_ONLY or section not in outputs:
            continue
        in_sections[section] += size
        if source == "*fill*":
            lib, obj = "(alignment)", "padding"
        else:
            lib, obj = origin(source)
        by_lib[lib][kind_of(section)] += size
        by_obj[lib][obj][kind_of(section)] += size
    # Each section is rounded up to the file alignment at its end.
    for section, size in outputs.items():
        if section in MEMORY_ONLY:
            continue
        rest = size - in_sections[section]
        if rest > 0:
            by_lib["(alignment)"][kind_of(section)] += rest
            by_obj["(alignment)"]["section ends"][kind_of(section)] += rest

    sections_total = sum(s for n, s in outputs.items() if n not in MEMORY_ONLY)
    file_size = os.path.getsize(exe) if os.path.exists(exe) else None
    if file_size is not None:
        by_lib["(headers)"]["other"] += file_size - sections_total
        by_obj["(headers)"]["PE headers"]["other"] += file_size - sections_total
        print(f"{exe}: {file_size:,} bytes ({file_size / 1024:.1f} KiB)")
    else:
        print(f"sections: {sections_total:,} bytes (no engine at {exe}: headers not counted)")
    print("sections: " + "  ".join(f"{n} {s:,}" for n, s in outputs.items() if s and n not in MEMORY_ONLY))
    print()

    def row(name, counts, indent=""):
        total = sum(counts.values())
        cells = "".join(f"{counts.get(k, 0):>10,}" for k in kinds)
        print(f"{indent + name:<34}{cells}{total:>10,}")

    print(f"{'library':<34}" + "".join(f"{k:>10}" for k in kinds) + f"{'total':>10}")
    grand = defaultdict(int)
    for lib, counts in sorted(by_lib.items(), key=lambda item: -sum(item[1].values())):
        row(lib, counts)
        for k, v in counts.items():
            grand[k] += v
        if args.objects is not None and args.objects in ("", lib):
            objects = by_obj[lib]
            for obj, c in sorted(objects.items(), key=lambda item: -sum(item[1].values())):
                row(obj, c, "    ")
    row("total", grand)


if __name__ == "__main__":
    main()
