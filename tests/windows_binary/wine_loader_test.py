#!/usr/bin/env python3
"""The choice of the Wine loader (scripts/lib/wine_loader.py) over fake installations: files in a
temporary folder stand for the loaders a machine may have."""

import os
import stat
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "lib"))
import wine_loader  # noqa: E402


class ChooseLoader(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        """An empty machine."""
        self.temp = tempfile.TemporaryDirectory()
        self.root = Path(self.temp.name)
        self.addCleanup(self.temp.cleanup)

    def install(self, relative: str, executable: bool = True) -> str:
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("#!/bin/sh\n")
        path.chmod(stat.S_IRWXU if executable else stat.S_IRUSR | stat.S_IWUSR)
        return str(path)

    def choose(self, environ=None):
        return wine_loader.choose(environ=environ or {},
                                  debian_loaders=(str(self.root / "usr/lib/wine/wine64"),),
                                  search_path=str(self.root / "bin"))

    def test_picks_the_64_bit_loader_wherever_it_is(self):
        cases = [
            # installed files, the one expected
            ("32-bit Wine beside the 64-bit one", ["usr/lib/wine/wine", "usr/lib/wine/wine64",
                                                   "bin/wine"], "usr/lib/wine/wine64"),
            ("64-bit only", ["usr/lib/wine/wine64", "bin/wine"], "usr/lib/wine/wine64"),
            ("Debian's before PATH", ["usr/lib/wine/wine64", "bin/wine64"], "usr/lib/wine/wine64"),
            ("wine64 on PATH", ["bin/wine64", "bin/wine"], "bin/wine64"),
            ("only wine on PATH", ["bin/wine"], "bin/wine"),
        ]
        for name, installed, expected in cases:
            with self.subTest(name):
                self.fresh()
                for relative in installed:
                    self.install(relative)
                self.assertEqual(self.choose().path, str(self.root / expected))

    def test_a_plain_wine_says_it_may_restart_the_program(self):
        self.install("bin/wine")
        self.assertIn("another process id", self.choose().why)

    def test_a_loader_that_cannot_run_is_passed_over(self):
        self.install("usr/lib/wine/wine64", executable=False)
        expected = self.install("bin/wine64")
        self.assertEqual(self.choose().path, expected)

    def test_the_override_wins_and_must_be_runnable(self):
        self.install("usr/lib/wine/wine64")
        mine = self.install("opt/wine/bin/wine64")
        self.assertEqual(self.choose({wine_loader.OVERRIDE: mine}).path, mine)
        os.chmod(mine, stat.S_IRUSR)
        with self.assertRaisesRegex(LookupError, "ZMIENIACZ_WINE64=.*not an executable"):
            self.choose({wine_loader.OVERRIDE: mine})

    def test_nothing_installed_names_every_place_looked_at(self):
        with self.assertRaises(LookupError) as raised:
            self.choose()
        message = str(raised.exception)
        for place in ("ZMIENIACZ_WINE64", "usr/lib/wine/wine64", "wine64 and wine on PATH",
                      str(self.root / "bin"), "wine64"):
            self.assertIn(place, message)


if __name__ == "__main__":
    unittest.main()
