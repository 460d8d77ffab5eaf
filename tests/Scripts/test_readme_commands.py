#!/usr/bin/env python3
"""Each command the README gives sets up what it needs by itself.

scripts/test.sh, scripts/play.sh, scripts/tsan.sh and scripts/screens.sh are copied into a scratch tree whose
scripts/setup.sh and whose cmake, ctest and built game are stand-ins that only write down that
they ran. Each command must run the set-up before anything that builds, tests or plays: on a
fresh machine the build needs the packages the set-up installs.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
COMMANDS = ["test.sh", "play.sh", "tsan.sh", "screens.sh"]


def write_tool(path, name, log):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\necho %s >> %s\n" % (name, log))
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class ReadmeCommandsSetUpFirst(unittest.TestCase):
    def run_command(self, script):
        with tempfile.TemporaryDirectory() as tree:
            log = os.path.join(tree, "ran.log")
            os.makedirs(os.path.join(tree, "scripts"))
            shutil.copy(os.path.join(ROOT, "scripts", script), os.path.join(tree, "scripts", script))
            write_tool(os.path.join(tree, "scripts", "setup.sh"), "setup", log)
            bin_dir = os.path.join(tree, "fake-bin")
            os.makedirs(bin_dir)
            for tool in ("cmake", "ctest"):
                write_tool(os.path.join(bin_dir, tool), tool, log)
            game = os.path.join(tree, "build", "release", "bin")
            os.makedirs(game)
            write_tool(os.path.join(game, "rhythmora"), "game", log)
            env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], JOBS="1")
            # tsan.sh runs its suites from build/tsan/bin: stand-ins that pass.
            tsan_bin = os.path.join(tree, "build", "tsan", "bin")
            os.makedirs(tsan_bin)
            with open(os.path.join(ROOT, "scripts", script)) as f:
                text = f.read()
            for word in text.split():
                if word.startswith("test_"):
                    write_tool(os.path.join(tsan_bin, word.strip("()")), "suite", log)
            subprocess.run(["bash", os.path.join(tree, "scripts", script)], cwd=tree, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            with open(log) as f:
                return f.read().split()

    def test_every_command_sets_up_before_it_builds(self):
        for script in COMMANDS:
            with self.subTest(script=script):
                ran = self.run_command(script)
                self.assertTrue(ran, "%s ran nothing" % script)
                self.assertEqual(ran[0], "setup", "%s ran %s before the set-up" % (script, ran))
                self.assertIn("cmake", ran, "%s never built" % script)


if __name__ == "__main__":
    sys.exit(unittest.main())
