#!/usr/bin/env python3
"""Checks the parts of the guides that restate the code against the code itself: the call
orders of HACKING.md and the label table of tests/README.md.

Call orders.  A span of HACKING.md between

  <!-- in order, every call of FUNCTION in FILE -->  ...  <!-- end -->
  <!-- in order, calls of FUNCTION in FILE -->  ...  <!-- end -->

names functions in backticks (`Name`; paths and other backticked text are passed over).  The
first form must name every call FUNCTION's body in FILE makes, in the body's order and
nothing else; the second names some of them, each one a call of that body and in the order
the body makes them.

The label table.  The table of tests/README.md after

  <!-- labels: checked against the build's tests -->

has a row for each label (its `label` column; a row whose label holds `<...>` stands for
many and is passed over) and a `tests by name` column.  The tests CMake names (add_test; not
GoogleTest's cases, Suite.Case, which CTest finds when it runs) are read from the build
folder's CTestTestfile.cmake files.  Every such test that carries a label must be named in
that label's row; a name in a row must be a test of the build that carries the label, or,
when the build has no test of that name (one registered only in the sanitizer build, or only
where a tool was found), a word of some CMakeLists.txt of the source; every label of the
build has a row, but the folders' own (a folder of tests/).

  tools/hacking_matches_code.py SOURCE_DIR [--build BUILD_DIR]
      exit status 1 when the guides and the code part; without a build folder the label table
      is left unchecked (said so)
"""
import pathlib
import re
import sys

ORDER = re.compile(r"<!--\s*in\s+order,\s+(every\s+call|calls)\s+of\s+(\w+)\s+in\s+(\S+)\s*-->(.*?)<!--\s*end\s*-->",
                   re.S)
LABELS = re.compile(r"<!--\s*labels:\s+checked\s+against\s+the\s+build's\s+tests\s*-->")
BACKTICKED = re.compile(r"`([^`]+)`")
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*$")
# What looks like a call but is none: statements and functional casts to a built-in type.
NOT_CALLS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "alignof", "decltype", "noexcept",
             "int", "float", "double", "bool", "char", "long", "short", "unsigned", "auto"}


def without_comments_and_literals(text):
    """The source with comments and string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def body_of(source, function):
    """The text between the braces of FUNCTION's definition (one that starts a line), or None."""
    code = without_comments_and_literals(source)
    head = re.search(r"(?m)^[A-Za-z_][\w:<>,*&\s]*?\b" + re.escape(function) + r"\s*\([^;{}]*\)\s*(const\s*)?\{", code)
    if not head:
        return None
    depth, start = 1, head.end()
    for i in range(start, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return code[start:i]
    return None


def calls_in(body):
    """The functions the body calls, in order (member calls, a.f() or p->f(), left out)."""
    calls = []
    for m in re.finditer(r"((?:\w+::)*[A-Za-z_]\w*)\s*\(", body):
        before = body[:m.start()].rstrip()
        if before.endswith(".") or before.endswith("->") or m.group(1) in NOT_CALLS:
            continue
        calls.append(m.group(1))
    return calls


def named_in(span):
    return [t for t in BACKTICKED.findall(span) if IDENTIFIER.match(t)]


def check_orders(guide, root, broken):
    found = 0
    for mode, function, file, span in ORDER.findall(guide):
        found += 1
        where = f"{function} ({file})"
        path = root / file
        if not path.is_file():
            broken.append(f"{where}: no such file")
            continue
        body = body_of(path.read_text(errors="replace"), function)
        if body is None:
            broken.append(f"{where}: no definition of {function} in {file}")
            continue
        calls, named = calls_in(body), named_in(span)
        if not named:
            broken.append(f"{where}: the guide's list names no function")
        elif mode.startswith("every"):
            if named != calls:
                at = next(i for i, (a, b) in enumerate(zip(named + [None], calls + [None])) if a != b)
                broken.append(f"{where}: the guide's call {at + 1} is {named[at] if at < len(named) else 'none'}, "
                              f"the code's {calls[at] if at < len(calls) else 'none'}; the guide says "
                              f"{', '.join(named)}; the code calls {', '.join(calls)}")
        else:
            at, before = 0, None
            for name in named:
                if name not in calls:
                    broken.append(f"{where}: the guide names {name}, which {function} does not call")
                    continue
                later = [i for i, c in enumerate(calls) if c == name and i >= at]
                if not later:
                    broken.append(f"{where}: the guide names {name} after {before}, and {function} calls it before "
                                  f"(the code's order: {', '.join(c for c in calls if c in named)})")
                    continue
                at, before = later[0] + 1, name
    return found


def table_after(guide, marker):
    """The rows of the markdown table after the marker, as lists of cells (header first)."""
    rows = []
    for line in guide[marker.end():].lstrip("\n").splitlines():
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if all(re.fullmatch(r":?-+:?", c) for c in cells):
            continue
        rows.append(cells)
    return rows


NAME = r'(?:\[(=*)\[(.*?)\]\1\]|"([^"]*)"|([^\s()"]+))'


def build_tests(build):
    """{test name: its labels} of the tests CMake names in the build folder (read from its
    CTestTestfile.cmake files, as CTest reads them; the GoogleTest cases, found when CTest
    runs, are left out), or None when the folder has none."""
    if not (build / "CTestTestfile.cmake").is_file():
        return None
    tests = {}

    def name_of(m, at):
        return next(g for g in (m.group(at + 1), m.group(at + 2), m.group(at + 3)) if g is not None)

    def read(folder):
        path = folder / "CTestTestfile.cmake"
        if not path.is_file():
            return
        text = path.read_text(errors="replace")
        for m in re.finditer(r"^add_test\(\s*" + NAME, text, re.M):
            tests.setdefault(name_of(m, 1), set())
        for m in re.finditer(r"^set_tests_properties\(\s*" + NAME + r"\s+PROPERTIES\b(.*)$", text, re.M):
            labels = re.search(r'\bLABELS\s+"([^"]*)"', m.group(5))
            if labels:
                tests.setdefault(name_of(m, 1), set()).update(l for l in labels.group(1).split(";") if l)
        for m in re.finditer(r'^subdirs\("([^"]+)"\)', text, re.M):
            read(folder / m.group(1))

    read(build)
    return tests


def check_labels(guide, root, tests, broken):
    marker = LABELS.search(guide)
    if not marker:
        broken.append("the label table's marker is missing from tests/README.md")
        return
    rows = table_after(guide, marker)
    if len(rows) < 2:
        broken.append("no label table after its marker")
        return
    header = [c.lower() for c in rows[0]]
    if "label" not in header or "tests by name" not in header:
        broken.append("the label table has no `label` or no `tests by name` column")
        return
    label_at, tests_at = header.index("label"), header.index("tests by name")
    cmake_words = set()
    lists = [root / "CMakeLists.txt"] + [p for d in ("src", "tests", "tools", "bench") for p in (root / d).rglob("CMakeLists.txt")]
    for path in lists:
        if path.is_file():
            cmake_words.update(re.findall(r"\w+", path.read_text(errors="replace")))
    folders = {p.name for p in (root / "tests").iterdir() if p.is_dir()} if (root / "tests").is_dir() else set()
    rowed = set()
    for cells in rows[1:]:
        names = BACKTICKED.findall(cells[label_at])
        if len(names) != 1 or "<" in names[0]:
            continue
        label = names[0]
        rowed.add(label)
        named = set(named_in(cells[tests_at]))
        carrying = {t for t, labels in tests.items() if label in labels and "." not in t}
        for t in sorted(carrying - named):
            broken.append(f"label {label}: {t} carries it, and its row does not name it")
        for t in sorted(named - carrying):
            if t in tests:
                broken.append(f"label {label}: its row names {t}, which does not carry it")
            elif t not in cmake_words:
                broken.append(f"label {label}: its row names {t}, which is neither a test here nor named by a CMakeLists.txt")
    for label in sorted(set().union(*tests.values()) - rowed - folders):
        broken.append(f"label {label}: the build's tests carry it, and the table has no row for it")


def main(argv):
    args = list(argv)
    root = pathlib.Path(args[0]) if args and not args[0].startswith("--") else pathlib.Path(__file__).resolve().parent.parent
    guide = (root / "HACKING.md").read_text()
    broken = []
    if check_orders(guide, root, broken) == 0:
        broken.append("HACKING.md marks no call order to check")
    if "--build" in args:
        build = pathlib.Path(args[args.index("--build") + 1])
        tests = build_tests(build)
        if tests is None:
            broken.append(f"{build} holds no CTestTestfile.cmake: no tests to check the label table against")
        else:
            manual = root / "tests" / "README.md"
            check_labels(manual.read_text() if manual.is_file() else "", root, tests, broken)
    else:
        print("the label table is not checked: no build named")
    for b in broken:
        print("broken: " + b)
    if not broken:
        print("HACKING.md and tests/README.md match the code")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
