#!/usr/bin/env python3
"""Checks the include graph of src/ against the layering the README describes.

Each folder of src/ is a node; an #include "folder/..." from a file in another folder is an
edge.  The built-in data tables (folder/tables/*.inc) are data only: they include nothing, so
they are nodes of their own and can close no cycle.

Rules:
  platform/  includes no other folder of src/;
  startup/   includes platform/ and data tables only;
  app/       is included by nothing but src/main.cpp;
  no cycle of the graph passes through platform/, startup/ or app/.
Cycles among the game modules above startup/ are listed but not counted as failures.

  tools/include_layers.py [src-dir] [--graph]     exit status 1 when a rule is broken
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def node_of(rel):
    parts = pathlib.PurePosixPath(rel).parts
    if len(parts) == 1:
        return parts[0]  # a file at the top of src/ (main.cpp)
    if len(parts) >= 3 and parts[1] == "tables":
        return parts[0] + "/tables"
    return parts[0]


def graph(src):
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".inc") or not path.is_file():
            continue
        here = node_of(path.relative_to(src).as_posix())
        edges.setdefault(here, set())
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            if not (src / target).exists():
                continue  # a header beside the file, or one of the tests' own
            there = node_of(target)
            if there != here:
                edges[here].add(there)
                edges.setdefault(there, set())
    return edges


def strongly_connected(edges):
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = set()
            while True:
                w = stack.pop()
                on.discard(w)
                part.add(w)
                if w == v:
                    break
            if len(part) > 1:
                out.append(sorted(part))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return out


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    src = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent / "src")
    edges = graph(src)
    if "--graph" in argv:
        for v in sorted(edges):
            print(f"{v} -> {', '.join(sorted(edges[v])) or '(nothing)'}")
    broken = []
    for v, targets in edges.items():
        for w in targets:
            if v == "platform":
                broken.append(f"platform/ includes {w}/")
            if v == "startup" and w != "platform" and not w.endswith("/tables"):
                broken.append(f"startup/ includes {w}/")
            if w == "app" and v != "main.cpp":
                broken.append(f"{v} includes app/")
    for part in strongly_connected(edges):
        if {"platform", "startup", "app"} & set(part):
            broken.append("a cycle through " + ", ".join(part))
        else:
            print("note: modules that include each other: " + ", ".join(part))
    for b in broken:
        print("broken: " + b)
    if not broken:
        print("include layers hold")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
