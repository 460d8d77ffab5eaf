#!/usr/bin/env python3
"""scripts/screens.sh against a stand-in game: it checks every screen the game lists, sorts the
faults into new and known by the allow-list, fails with --strict only on new ones, and always on a
screen that could not be checked.

The stand-in answers `--show list` with its screens and, for `--show NAME --input-script ...`,
writes the faults the real game's `layout` command would write, with its exit status.
"""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "screens.sh")

GAME = r"""#!/usr/bin/env bash
show="" size=""
while [ $# -gt 0 ]; do
  case "$1" in
    --show) show=$2; shift ;;
    --size) size=$2; shift ;;
    --data-dir) [ -f "$2/config.json" ] || { echo "no config" >&2; exit 9; }; shift ;;
  esac
  shift
done
echo "$show $size" >> "$(dirname "$0")/ran.log"
case "$show" in
  list) printf 'CLEAN\nFAULTY\nKNOWN\n' ;;
  CLEAN) ;;
  FAULTY)
    echo "layout fault: overlap: 'Card/Title' \"Daily\" and 'Card/Body' \"Come back\"" >&2
    [ "$size" = 720x1280 ] && echo "layout fault: cut: 'Row/Name' \"Neon Harbor\" shows 1 of its 2 lines" >&2
    echo "script line 6: layout: faults" >&2
    exit 3 ;;
  KNOWN)
    echo "layout fault: cut: 'Tabs/Text' \"Favourite\" runs 7 px right of its rect" >&2
    exit 3 ;;
  BROKEN) echo "rhythmora: showing BROKEN failed: no sample run" >&2; exit 1 ;;
esac
exit 0
"""


class ScreensScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.bin = os.path.join(self.tmp.name, "build", "bin")
        os.makedirs(self.bin)
        self.game = os.path.join(self.bin, "rhythmora")
        with open(self.game, "w") as f:
            f.write(GAME)
        os.chmod(self.game, os.stat(self.game).st_mode | stat.S_IXUSR)
        self.allow = os.path.join(self.tmp.name, "allow.txt")
        self.write_allow("# known faults\nKNOWN * cut: 'Tabs/Text'  # the tab is narrow\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write_allow(self, text):
        with open(self.allow, "w") as f:
            f.write(text)

    def run_script(self, *args):
        p = subprocess.run(["bash", SCRIPT, "--check-only", "--bin", self.game, "--allow", self.allow,
                            "--sizes", "720x1280 1600x900", *args],
                           capture_output=True, text=True, timeout=60)
        return p.returncode, p.stdout + p.stderr

    def test_every_listed_screen_is_checked_at_every_size_and_faults_are_sorted(self):
        code, out = self.run_script()
        self.assertEqual(code, 0, out)  # faults fail only with --strict
        with open(os.path.join(self.bin, "ran.log")) as f:
            ran = set(f.read().split("\n"))
        for name in ("CLEAN", "FAULTY", "KNOWN"):
            for size in ("720x1280", "1600x900"):
                self.assertIn("%s %s" % (name, size), ran)
        self.assertIn("CLEAN 720x1280: clean", out)
        self.assertIn("FAULTY 720x1280: 2 fault(s)", out)
        self.assertIn("FAULTY 1600x900: 1 fault(s)", out)
        self.assertIn("  NEW:   cut: 'Row/Name' \"Neon Harbor\" shows 1 of its 2 lines", out)
        self.assertIn("  known: cut: 'Tabs/Text' \"Favourite\" runs 7 px right of its rect", out)
        self.assertIn("faults: 3 new, 2 known; errors: 0", out)

    def test_strict_fails_on_new_faults_only(self):
        code, out = self.run_script("--strict")
        self.assertEqual(code, 1, out)
        code, out = self.run_script("--strict", "--only", "KNOWN", "--only", "CLEAN")
        self.assertEqual(code, 0, out)
        # An entry for one size leaves the other size's fault new.
        self.write_allow("FAULTY 720x1280 overlap: 'Card/Title'  # x\nFAULTY * cut: 'Row/Name'  # y\n")
        code, out = self.run_script("--strict", "--only", "FAULTY")
        self.assertEqual(code, 1, out)
        self.assertIn("faults: 1 new, 2 known", out)
        self.write_allow("FAULTY * overlap: 'Card/Title'  # x\nFAULTY * cut: 'Row/Name'  # y\n")
        code, out = self.run_script("--strict", "--only", "FAULTY")
        self.assertEqual(code, 0, out)
        self.assertNotIn("matches no fault", out)

    def test_entries_whose_fault_has_gone_are_named(self):
        self.write_allow("# known\n"
                         "CLEAN * cut: 'Row/Name'  # fixed since\n"
                         "KNOWN 1600x900 cut: 'Tabs/Text'  # still there\n"
                         "KNOWN 720x1280 overlap:  # never was\n"
                         "OTHER * cut:  # a screen not checked here\n")
        code, out = self.run_script("--strict")
        self.assertEqual(code, 1, out)  # FAULTY's faults are new
        self.assertIn("allow-list line 2 matches no fault any more: CLEAN * cut: 'Row/Name'  # fixed since", out)
        self.assertIn("allow-list line 4 matches no fault any more", out)
        self.assertNotIn("line 3 matches", out)
        self.assertNotIn("line 5 matches", out)

    def test_a_screen_that_cannot_be_shown_is_an_error_even_without_strict(self):
        code, out = self.run_script("--only", "BROKEN", "--only", "CLEAN")
        self.assertEqual(code, 1, out)
        self.assertIn("BROKEN 720x1280: the check did not run (exit 1): rhythmora: showing BROKEN failed", out)
        self.assertIn("errors: 2", out)

    def test_bad_options_are_refused(self):
        for args in (["--sizes", "720"], ["--after", "soon"], ["-j", "0"], ["--frobnicate"]):
            with self.subTest(args=args):
                p = subprocess.run(["bash", SCRIPT, "--check-only", "--bin", self.game, *args],
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual(p.returncode, 2, p.stderr)


if __name__ == "__main__":
    sys.exit(unittest.main())
