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

    def choose(self, environ=None, machine="x86-64"):
        debian = {"x86-64": "usr/lib/wine/wine64", "i386": "usr/lib/wine/wine"}[machine]
        return wine_loader.choose(machine, environ=environ or {},
                                  debian_loaders=(str(self.root / debian),),
                                  search_path=str(self.root / "bin"))

    def test_picks_the_32_bit_loader_for_a_32_bit_program(self):
        cases = [
            # installed files, the one expected
            ("both widths", ["usr/lib/wine/wine", "usr/lib/wine/wine64", "bin/wine"],
             "usr/lib/wine/wine"),
            ("Debian's before PATH", ["usr/lib/wine/wine", "bin/wine"], "usr/lib/wine/wine"),
            ("only wine on PATH", ["bin/wine", "bin/wine64"], "bin/wine"),
        ]
        for name, installed, expected in cases:
            with self.subTest(name):
                self.fresh()
                for relative in installed:
                    self.install(relative)
                self.assertEqual(self.choose(machine="i386").path, str(self.root / expected))

    def test_64_bit_wine_alone_cannot_start_a_32_bit_program(self):
        self.install("usr/lib/wine/wine64")
        self.install("bin/wine64")
        with self.assertRaises(LookupError) as raised:
            self.choose(machine="i386")
        for place in ("ZMIENIACZ_WINE32", "usr/lib/wine/wine,", "wine32:i386",
                      "dpkg --add-architecture i386"):
            self.assertIn(place, str(raised.exception))

    def test_each_width_has_its_own_override(self):
        self.install("usr/lib/wine/wine")
        self.install("usr/lib/wine/wine64")
        mine = self.install("opt/wine/bin/wine")
        self.assertEqual(self.choose({"ZMIENIACZ_WINE32": mine}, machine="i386").path, mine)
        self.assertEqual(self.choose({"ZMIENIACZ_WINE32": mine}).path,
                         str(self.root / "usr/lib/wine/wine64"))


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


class ProgramMachine(unittest.TestCase):
    """The width is read from the program's PE header, as the loader itself reads it."""

    def program(self, content: bytes) -> str:
        file = tempfile.NamedTemporaryFile(suffix=".exe", delete=False)
        self.addCleanup(os.unlink, file.name)
        with file:
            file.write(content)
        return file.name

    @staticmethod
    def pe(machine: int, at: int = 0x80) -> bytes:
        head = bytearray(at + 24)
        head[:2] = b"MZ"
        head[0x3C:0x40] = at.to_bytes(4, "little")
        head[at:at + 4] = b"PE\0\0"
        head[at + 4:at + 6] = machine.to_bytes(2, "little")
        return bytes(head)

    def test_machines(self):
        for machine, expected in ((0x14C, "i386"), (0x8664, "x86-64")):
            with self.subTest(expected):
                self.assertEqual(wine_loader.machine_of(self.program(self.pe(machine))), expected)

    def test_what_is_no_program_of_ours_is_refused(self):
        cases = [
            ("ARM64", self.pe(0xAA64), "machine 0xaa64"),
            ("no MZ", b"#!/bin/sh\n" + bytes(100), "no MZ header"),
            ("PE header past the end", self.pe(0x14C)[:0x60], "no PE header"),
        ]
        for name, content, message in cases:
            with self.subTest(name), self.assertRaisesRegex(LookupError, message):
                wine_loader.machine_of(self.program(content))


if __name__ == "__main__":
    unittest.main()
