#!/usr/bin/env python3
"""The layer check's own cases: small made-up trees that keep or break each rule.

  tools/include_layers_test.py     exit status 1 when the check judges a tree wrongly
"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "include_layers.py"

# A tree that keeps every rule: each file and the headers it includes.
GOOD = {
    "src/main.cpp": ["app/app.h"],
    "src/app/app.h": [],
    "src/app/app.cpp": ["game/game.h", "startup/startup.h"],
    "src/game/game.h": [],
    "src/game/loop.cpp": ["level/level.h", "player/player.h"],
    "src/player/player.h": [],
    "src/player/hero.cpp": ["level/level.h"],
    "src/level/level.h": ["startup/startup.h"],
    "src/level/tables/data.inc": [],
    "src/startup/startup.h": ["platform/platform.h", "level/tables/data.inc"],
    "src/platform/platform.h": [],
    "src/platform/internal.h": [],
    "src/platform/backend.h": [],
    "src/platform/audio_internal.h": [],
    "src/platform/stream_types.h": [],
    "src/platform/streams.cpp": ["platform/stream_types.h"],
    "src/platform/display.cpp": ["platform/internal.h", "platform/backend.h"],
    "src/platform/network_clock.h": [],
    "src/platform/network.cpp": ["platform/internal.h", "platform/network_clock.h"],
    "tests/support/network_clock.cpp": ["platform/network_clock.h"],
    "tests/harness/harness.h": [],
    "tests/harness/hooks.h": [],
    "tests/harness/backend_headless.cpp": ["harness/hooks.h", "platform/backend.h", "platform/internal.h"],
    "tests/platform/display_test.cpp": ["platform/internal.h", "harness/harness.h", "harness/hooks.h"],
    "tests/level/level_test.cpp": ["level/level.h", "app/app.h", "harness/harness.h"],
    "bench/frames.cpp": ["platform/backend.h", "game/game.h"],
}

# name: (files added to or replacing GOOD's, whether the check must pass)
CASES = {
    "the layered tree": ({}, True),
    "a cycle between two game layers": ({"src/level/lift.cpp": ["player/player.h"]}, False),
    "a cycle of three": ({"src/level/lift.cpp": ["game/game.h"]}, False),
    "a cycle through the data tables' folder": ({"src/level/tables/data.inc": ["startup/startup.h"]}, False),
    "the platform including the game": ({"src/platform/display.cpp": ["level/level.h"]}, False),
    "start-up including a game layer": ({"src/startup/startup.h": ["level/level.h"]}, False),
    "a layer including app/": ({"src/game/loop.cpp": ["app/app.h"]}, False),
    "the game reaching a platform-internal header": ({"src/level/draw.cpp": ["platform/internal.h"]}, False),
    "the game reaching the audio's shared header": ({"src/startup/music.cpp": ["platform/audio_internal.h"]}, False),
    "the game reaching the platform's stream types": ({"src/scores/http.cpp": ["platform/stream_types.h"]}, False),
    "the game including the test harness": ({"src/player/hero.cpp": ["harness/harness.h"]}, False),
    "the platform including the headless backend's seam": ({"src/platform/core.cpp": ["harness/hooks.h"]}, False),
    "the game including the tests' other support": ({"src/scores/http.cpp": ["support/score_service.h"]}, False),
    "a game test reaching the harness's seam": ({"tests/level/level_test.cpp": ["harness/hooks.h"]}, False),
    "a game test reaching a platform-internal header": ({"tests/level/level_test.cpp": ["platform/backend.h"]}, False),
    "a game test reaching the platform's stream types": ({"tests/scores/http_test.cpp": ["platform/stream_types.h"]}, False),
    "a benchmark reaching a platform-internal header": ({"bench/more.cpp": ["platform/internal.h"]}, True),
    "the game reaching the network clock's seam": ({"src/scores/http.cpp": ["platform/network_clock.h"]}, False),
    "a platform test setting the network clock itself":
        ({"tests/platform/streams_test.cpp": ["platform/network_clock.h"]}, False),
    "a benchmark setting the network clock itself": ({"bench/more.cpp": ["platform/network_clock.h"]}, False),
}


def write_tree(root, files):
    for rel, includes in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f'#include "{i}"\n' for i in includes))


def main():
    wrong = 0
    for name, (changes, should_pass) in CASES.items():
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            write_tree(root, {**GOOD, **changes})
            run = subprocess.run([sys.executable, str(CHECK), str(root / "src")], capture_output=True, text=True)
            passed = run.returncode == 0
            if passed != should_pass:
                wrong += 1
                print(f"wrong: {name}: the check {'passed' if passed else 'failed'}\n{run.stdout}")
            else:
                print(f"ok: {name}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
