#!/usr/bin/env python3
"""Checks the include graph of src/ against the layering HACKING.md describes.

Each folder of src/ is a node; an #include "folder/..." from a file in another folder is an
edge.  The built-in data tables (folder/tables/*.inc) are data only: they include nothing, so
they are nodes of their own and can close no cycle.

Rules for src/:
  platform/  includes no other folder of src/;
  startup/   includes platform/ and data tables only;
  app/       is included by nothing but src/main.cpp;
  the folders form a graph without a cycle: every layer includes only layers below it;
  the platform's own headers (backend.h, internal.h, mixer.h, audio_internal.h,
  audio_device.h, stream_types.h) are included by no folder but platform/: the game sees platform.h only;
  so is the network clock's seam (network_clock.h, which network.cpp reads);
  no file of src/ includes the test-support libraries (harness/, support/): the harness and
  the headless backend are built for the tests and benchmarks only, never into the program.

Rules for the programs beside src/ (tests/ and bench/, read when they stand beside it):
  a platform-internal header is included only by the harness (tests/harness/, whose headless
  backend is one of the platform's backends), the platform's tests (tests/platform/) and the
  benchmarks (bench/), which measure the backends and the mixer from inside; the same three
  alone include the harness's seam to its backend (harness/hooks.h); every other test goes
  through platform.h and the harness's own header like the game does.
  The network clock's seam is included only by the tests' support (tests/support/), where its
  one setter is: a test sets the network's clock through that, and the program never does.
  With --graph, the files outside src/ that include a platform-internal header are listed.

  tools/include_layers.py [src-dir] [--graph]     exit status 1 when a rule is broken
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
PLATFORM_INTERNAL = {"platform/backend.h", "platform/internal.h", "platform/mixer.h",
                     "platform/audio_internal.h", "platform/audio_device.h", "platform/stream_types.h"}
HARNESS_SEAM = "harness/hooks.h"
# The clock the network reads in place of the steady clock; set by the tests' support alone.
NETWORK_CLOCK_SEAM = "platform/network_clock.h"
PLATFORM_ONLY = PLATFORM_INTERNAL | {NETWORK_CLOCK_SEAM}
# The folders of tests/ that build the test-support libraries, which src/ never includes.
TEST_SUPPORT = ("harness/", "support/")
SOURCE_SUFFIXES = (".cpp", ".h", ".inc")
# Beside src/: the folders whose programs may reach into the platform, and the other readers.
OUTSIDE_READERS = ("tests", "bench")
MAY_INCLUDE_INTERNAL = ("tests/harness/", "tests/platform/", "bench/")
MAY_SET_THE_NETWORK_CLOCK = ("tests/support/",)


def node_of(rel):
    parts = pathlib.PurePosixPath(rel).parts
    if len(parts) == 1:
        return parts[0]  # a file at the top of src/ (main.cpp)
    if len(parts) >= 3 and parts[1] == "tables":
        return parts[0] + "/tables"
    return parts[0]


def sources(root):
    for path in sorted(root.rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield path, INCLUDE.findall(path.read_text(errors="replace"))


def graph(src, broken):
    edges = {}
    for path, targets in sources(src):
        here = node_of(path.relative_to(src).as_posix())
        edges.setdefault(here, set())
        for target in targets:
            if target.startswith(TEST_SUPPORT) and not (src / target).exists():
                broken.append(f"{path.relative_to(src).as_posix()} includes {target}, which is test support")
                continue
            if not (src / target).exists():
                continue  # a header beside the file
            there = node_of(target)
            if here != "platform" and target in PLATFORM_ONLY:
                broken.append(f"{path.relative_to(src).as_posix()} includes {target}")
            if there != here:
                edges[here].add(there)
                edges.setdefault(there, set())
    return edges


def outside_includers(src, broken):
    """Files of tests/ and bench/ that include a platform-internal header, the harness's seam
    or the network clock's seam."""
    found = []
    root = src.parent
    for folder in OUTSIDE_READERS:
        if not (root / folder).is_dir():
            continue
        for path, targets in sources(root / folder):
            rel = path.relative_to(root).as_posix()
            internal = sorted(t for t in targets if t in PLATFORM_ONLY or t == HARNESS_SEAM)
            if not internal:
                continue
            found.append((rel, internal))
            for t in internal:
                allowed = MAY_SET_THE_NETWORK_CLOCK if t == NETWORK_CLOCK_SEAM else MAY_INCLUDE_INTERNAL
                if not rel.startswith(allowed):
                    broken.append(f"{rel} includes {t}")
    return found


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
    broken = []
    edges = graph(src, broken)
    outside = outside_includers(src, broken)
    if "--graph" in argv:
        for v in sorted(edges):
            print(f"{v} -> {', '.join(sorted(edges[v])) or '(nothing)'}")
        for rel, internal in outside:
            print(f"{rel} -> {', '.join(internal)}")
    for v, targets in edges.items():
        for w in targets:
            if v == "platform":
                broken.append(f"platform/ includes {w}/")
            if v == "startup" and w != "platform" and not w.endswith("/tables"):
                broken.append(f"startup/ includes {w}/")
            if w == "app" and v != "main.cpp":
                broken.append(f"{v} includes app/")
    for part in strongly_connected(edges):
        broken.append("modules that include each other: " + ", ".join(part))
    for b in broken:
        print("broken: " + b)
    if not broken:
        print("include layers hold")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
