"""What the end-to-end harnesses (tests/e2e, tests/console) share about a host folder: the names
of the convention, how a set is recognised whatever its folder is called, and the skip code."""

import hashlib
from pathlib import Path

SKIP = 77  # the exit code CTest reads as "skipped"
ACTIVE = "textures"
PARKED = "textures_"
MARKER = "!dontremove.txt"


class Skipped(Exception):
    pass


def marker_value(folder: Path) -> str:
    """The marker's last line, as the samples write it (Latin-1, CR LF or LF)."""
    lines = (folder / MARKER).read_bytes().decode("latin-1").replace("\r\n", "\n").split("\n")
    return lines[-2] if len(lines) > 1 and lines[-1] == "" else lines[-1]


def set_contents(folder: Path) -> tuple:
    """What makes a set this set, whatever its folder is called: its files and their bytes."""
    return tuple(sorted((str(path.relative_to(folder)), hashlib.sha1(path.read_bytes()).hexdigest())
                        for path in folder.rglob("*") if path.is_file()))
