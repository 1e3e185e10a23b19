#!/usr/bin/env python3
"""The guide check's own cases: small made-up trees whose guides and code agree or part.

  tools/hacking_matches_code_test.py     exit status 1 when the check judges a tree wrongly
"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "hacking_matches_code.py"

GUIDE = """# Guide

1. `Frame`, in this order: <!-- in order, every call of Frame in
   src/game/loop.cpp -->`Clear`, `Move` (by `Speed`, `src/game/speed.cpp`), `Ready`,
   `Draw`<!-- end -->. The `Show...` calls draw.

Start-up (<!-- in order, calls of StartUp in src/app/app.cpp -->`Register`, then the
pictures, `LoadPictures`, and the window, `Open`<!-- end -->).
"""

MANUAL = """# Tests

<!-- labels: checked against the build's tests -->
| label | what | tests by name | needs |
| --- | --- | --- | --- |
| `unit` | the fast ones | `layers`; the GoogleTest cases | – |
| `layout` | the checks | `layers` | Python |
| `<folder>` | a folder's | – | – |
| `e2e` | real windows (`DISPLAY`) | `e2e_one`, `e2e_two` | Xvfb |
| `sanitized` | only in the sanitizer build | `soak` | clang |
"""

GOOD = {
    "HACKING.md": GUIDE,
    "tests/README.md": MANUAL,
    "src/game/loop.cpp": """// Frame() { Ignored(); } is only a comment.
void Helper() { Other(); }

void Frame() {
    Clear();
    Move(Speed(2));  /* Hidden(); */
    if (Ready()) Draw("Frame(); Quoted();");
    items.clear();
    sound->Stop();
}
""",
    "src/app/app.cpp": """void StartUp() {
    Register();
    Prepare();
    LoadPictures();
    for (int i = 0; i < 3; ++i) Open(float(i));
    Sounds();
}
""",
    "CMakeLists.txt": "add_test(NAME layers COMMAND check)\nadd_test(NAME soak COMMAND soak)\n",
    # A folder of tests/: its label (the icon test's) needs no row.
    "tests/level/level_test.cpp": "",
    "build/CTestTestfile.cmake": """include("/somewhere/test_level[1]_include.cmake")
add_test([=[layers]=] "/usr/bin/python3" "check.py")
set_tests_properties([=[layers]=] PROPERTIES  LABELS "unit;layout" TIMEOUT "120" _BACKTRACE_TRIPLES "x;1;add_test")
add_test([=[icon]=] "icon.sh")
set_tests_properties([=[icon]=] PROPERTIES  LABELS "level" _BACKTRACE_TRIPLES "x;2;add_test")
subdirs("tests/e2e")
""",
    "build/tests/e2e/CTestTestfile.cmake": """add_test([=[e2e_one]=] "one.sh")
set_tests_properties([=[e2e_one]=] PROPERTIES  LABELS "e2e" TIMEOUT "900")
add_test([=[e2e_two]=] "two.sh")
set_tests_properties([=[e2e_two]=] PROPERTIES  COST "1000" LABELS "e2e" TIMEOUT "4200")
""",
}


def edit(path, old, new):
    """GOOD's file with one piece of it replaced."""
    assert old in GOOD[path], old
    return {path: GOOD[path].replace(old, new)}


E2E = "build/tests/e2e/CTestTestfile.cmake"
ROOT_TESTS = "build/CTestTestfile.cmake"

# name: (files changed from GOOD's, whether the check must pass)
CASES = {
    "the guide as the code is": ({}, True),
    "the frame's calls in another order than the guide's":
        (edit("src/game/loop.cpp", "    Clear();\n    Move(Speed(2));", "    Move(Speed(2));\n    Clear();"), False),
    "a call of the frame the guide leaves out": (edit("src/game/loop.cpp", "    items.clear();", "    Extra();"), False),
    "a call the guide names that the frame no longer makes":
        (edit("src/game/loop.cpp", "if (Ready()) Draw(", "if (ready) Draw("), False),
    "a call renamed in the code": (edit("src/game/loop.cpp", "    Clear();", "    ClearScreen();"), False),
    "the start-up's calls in another order than the guide's":
        (edit("src/app/app.cpp", "    Register();\n    Prepare();\n    LoadPictures();",
              "    LoadPictures();\n    Register();\n    Prepare();"), False),
    "a call the guide names that the start-up does not make": (edit("HACKING.md", "the window, `Open`",
                                                                    "the window, `Show`"), False),
    "a marked function without its definition": (edit("src/app/app.cpp", "void StartUp() {", "void Begin() {"), False),
    "a marked file that is gone": (edit("HACKING.md", "in src/app/app.cpp -->", "in src/app/start.cpp -->"), False),
    "one call order unmarked, the other still checked":
        ({"HACKING.md": GOOD["HACKING.md"].replace("<!-- in order, calls of StartUp", "<!-- calls of StartUp"),
          "src/game/loop.cpp": GOOD["src/game/loop.cpp"].replace("    Clear();", "    ClearScreen();")}, False),
    "a labelled test its row leaves out":
        ({E2E: GOOD[E2E] + 'add_test([=[e2e_three]=] "three.sh")\n'
                           'set_tests_properties([=[e2e_three]=] PROPERTIES  LABELS "e2e")\n'}, False),
    "a row naming a test without that label": (edit("tests/README.md", "`e2e_one`, `e2e_two`", "`e2e_one`, `e2e_two`, `layers`"),
                                               False),
    "a row naming a test that is nowhere": (edit("tests/README.md", "| `soak` |", "| `soak`, `soak_gone` |"), False),
    "a test renamed in the build and still named in its row":
        ({E2E: GOOD[E2E].replace("e2e_two", "e2e_second")}, False),
    "a label of the build without a row":
        (edit(ROOT_TESTS, 'LABELS "level"', 'LABELS "bench"'), False),
    "the label table's marker gone": (edit("tests/README.md", "<!-- labels: checked against the build's tests -->\n", ""),
                                      False),
    # The table is read from the tests' manual only: one left in HACKING.md is checked for nothing.
    "the label table in HACKING.md, not in the tests' manual":
        ({"HACKING.md": GUIDE + "\n" + MANUAL.split("\n", 2)[2], "tests/README.md": "# Tests\n"}, False),
    "no tests' manual at all": ({"tests/README.md": None}, False),
    "a row without the tests' column":
        (edit("tests/README.md", "| label | what | tests by name | needs |", "| label | what | tests | needs |"), False),
    # Without its markers the guide would be checked for nothing: a failure, not a pass.
    "no call order marked at all":
        ({"HACKING.md": GOOD["HACKING.md"].replace("<!-- in order, calls of StartUp", "<!-- calls of StartUp")
          .replace("<!-- in order, every call of Frame", "<!-- calls of Frame")}, False),
}


def write_tree(root, files):
    for rel, text in files.items():
        if text is None:  # a file the case leaves out
            continue
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def main():
    wrong = 0
    for name, (changes, should_pass) in CASES.items():
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            write_tree(root, {**GOOD, **changes})
            run = subprocess.run([sys.executable, str(CHECK), str(root), "--build", str(root / "build")],
                                 capture_output=True, text=True)
            passed = run.returncode == 0
            if passed != should_pass:
                wrong += 1
                print(f"wrong: {name}: the check {'passed' if passed else 'failed'}\n{run.stdout}{run.stderr}")
            else:
                print(f"ok: {name}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
