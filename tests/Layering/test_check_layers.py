#!/usr/bin/env python3
"""The module-order check on small trees made for each case, and on the real tree."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check_layers.py")


def run(root):
    p = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


class Tree:
    """A throw-away source tree: files given by path relative to its root."""

    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        for rel, text in files.items():
            path = os.path.join(self.dir.name, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(textwrap.dedent(text))

    def __enter__(self):
        return self.dir.name

    def __exit__(self, *exc):
        self.dir.cleanup()


# Records below Songmaking below Run, all on Engine, the tools on Songmaking: a tree that keeps
# the order.
CLEAN = {
    "src/Engine/Core/Log.h": "#pragma once\n#include <SDL2/SDL.h>\n",
    "src/Records/SongData.h": '#pragma once\n#include "Engine/Core/Log.h"\n',
    "src/Run/Ball.h": '#pragma once\n#include "Records/SongData.h"\n#include "Engine/Core/Log.h"\n',
    "tools/content/Chart.h": '#pragma once\n#include "Records/SongData.h"\n',
    "src/Songmaking/Import/SongImporter.h": '#pragma once\n#include "Records/SongData.h"\n',
    "tools/content/Import.cpp": '#include "Songmaking/Import/SongImporter.h"\n',
    "src/Run/Level.cpp": '#include "Songmaking/Import/SongImporter.h"\n',
    "src/Records/CMakeLists.txt": "rh_module(game_records ${DIR} LINKS engine_core simdjson::simdjson)\n",
    "src/Run/CMakeLists.txt": "rh_module(game_run ${DIR}\n  LINKS engine_core game_records)\n",
}


class CheckLayersTest(unittest.TestCase):
    def test_the_real_tree_keeps_the_order(self):
        code, out = run(ROOT)
        self.assertEqual(code, 0, out)
        self.assertIn("module order kept", out)

    def test_a_tree_of_downward_uses_passes(self):
        with Tree(CLEAN) as root:
            code, out = run(root)
        self.assertEqual(code, 0, out)

    def test_faults_name_the_file_the_line_and_both_modules(self):
        cases = [
            # (what is added to the clean tree, text the report must hold)
            ({"src/Records/NoteData.h": '#pragma once\n\n#include "Run/Ball.h"\n'},
             "src/Records/NoteData.h:3: Records includes Run/Ball.h of Run"),
            ({"tools/content/Build.cpp": '#include "Run/Ball.h"\n'},
             "tools/content/Build.cpp:1: Tools includes Run/Ball.h of Run"),
            ({"src/Records/CMakeLists.txt": "# records\nrh_module(game_records ${DIR}\n  LINKS engine_core game_run)\n"},
             "src/Records/CMakeLists.txt:2: game_records (Records) links game_run (Run)"),
            ({"tools/content/CMakeLists.txt": "add_executable(rhythmora-content main.cpp)\n"
                                              "target_link_libraries(rhythmora-content PRIVATE game_run)\n"},
             "rhythmora-content (Tools) links game_run (Run)"),
            ({"src/Songmaking/Import/Level.cpp": '#include "Run/Ball.h"\n'},
             "src/Songmaking/Import/Level.cpp:1: Songmaking includes Run/Ball.h of Run"),
            ({"src/Songmaking/CMakeLists.txt": "add_library(game_songmaking_import STATIC a.cpp)\n"
                                               "target_link_libraries(game_songmaking_import PUBLIC content_build)\n"},
             "game_songmaking_import (Songmaking) links content_build (Tools)"),
            ({"src/Run/Window.cpp": '#include "Run/Ball.h"\n#include <SDL2/SDL.h>\n'},
             "src/Run/Window.cpp:2: Run includes a platform header"),
            ({"src/Engine/Core/Scene.h": '#pragma once\n#include "Records/SongData.h"\n'},
             "src/Engine/Core/Scene.h:2: Engine includes Records/SongData.h of Records"),
        ]
        for extra, expected in cases:
            with self.subTest(expected=expected), Tree({**CLEAN, **extra}) as root:
                code, out = run(root)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_cycle_is_reported_with_each_of_its_steps(self):
        extra = {"src/Records/Event.h": '#pragma once\n#include "Run/Ball.h"\n'}
        with Tree({**CLEAN, **extra}) as root:
            code, out = run(root)
        self.assertEqual(code, 1, out)
        self.assertIn("cycle Records -> Run -> Records", out)
        self.assertIn("Records -> Run at src/Records/Event.h:2", out)


if __name__ == "__main__":
    unittest.main()
