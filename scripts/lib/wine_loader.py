#!/usr/bin/env python3
"""The program that starts a Windows program of ours under Wine, chosen in one place for the
scripts (scripts/demo, scripts/lib/common.sh, tests/windows_binary/run_under_wine.sh) and the
window and console tests: the loader of the program's own width.

A loader started on a program of the other width starts it again under another process id, so
whoever waits for the program's window by the id it launched waits in vain. Debian's `wine`
prefers the 32-bit loader once 32-bit Wine is installed: the 64-bit programs start through
Debian's 64-bit loader (package wine64) and the 32-bit ones, the shipped programs, through the
32-bit loader (package wine32:i386, from the i386 architecture that multiarch adds), both in the
same 64-bit prefix, where the 32-bit ones run under WoW64 as on a 64-bit Windows.

    wine_loader.py [PROGRAM.exe]         prints the loader's path for PROGRAM (without one: for a
                                         64-bit program, as wineboot of the 64-bit prefix needs);
                                         exit 1 and the places looked at if there is none
    wine_loader.py i386|x86-64           the same for a program of that width
    wine_loader.py --why [...]           prints the path and why it was chosen"""

import os
import shutil
import sys
from dataclasses import dataclass

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pe_machine import machine_of  # noqa: E402


@dataclass(frozen=True)
class Width:
    override: str
    debian_loaders: tuple[str, ...]  # where Debian's packages put the loader (dpkg -L)
    on_path: tuple[str, ...]  # the names to look for on PATH, in order
    packages: str  # what to install when none is found


WIDTHS = {
    "x86-64": Width("ZMIENIACZ_WINE64", ("/usr/lib/wine/wine64",), ("wine64", "wine"),
                    "the Debian packages wine and wine64"),
    # Debian's own loader, not /usr/bin/wine: that script falls back on the 64-bit loader when
    # wine32 is missing, which cannot start a 32-bit program.
    "i386": Width("ZMIENIACZ_WINE32", ("/usr/lib/wine/wine",), ("wine",),
                  "the Debian package wine32:i386 (dpkg --add-architecture i386, apt-get update, "
                  "apt-get install wine32:i386)"),
}
# Kept for the callers that name the 64-bit override.
OVERRIDE = WIDTHS["x86-64"].override


@dataclass(frozen=True)
class Loader:
    path: str
    why: str


def _executable(path: str) -> bool:
    return os.path.isfile(path) and os.access(path, os.X_OK)


def choose(machine: str = "x86-64", environ=os.environ, debian_loaders=None,
           search_path=None) -> Loader:
    """The loader for a program of machine ("x86-64" or "i386"): its override, else Debian's
    loader of that width, else the width's names on PATH (a Wine built without a separate
    64-bit loader has only wine). Raises LookupError naming every place looked at."""
    width = WIDTHS[machine]
    override = environ.get(width.override)
    if override:
        if _executable(override):
            return Loader(override, f"set by {width.override}")
        raise LookupError(f"{width.override}={override} is not an executable file")
    debian_loaders = width.debian_loaders if debian_loaders is None else debian_loaders
    for path in debian_loaders:
        if _executable(path):
            return Loader(path, f"Debian's {machine} loader")
    search_path = environ.get("PATH", os.defpath) if search_path is None else search_path
    for name in width.on_path:
        found = shutil.which(name, path=search_path)
        if found:
            why = f"{name} on PATH"
            if machine == "x86-64" and name == "wine":
                why += (", no 64-bit loader found: if it is the 32-bit loader, it starts a 64-bit "
                        "program again under another process id")
            return Loader(found, why)
    raise LookupError(f"no Wine loader for {machine} programs: looked for {width.override}, "
                      f"{', '.join(debian_loaders)}, then {' and '.join(width.on_path)} on PATH "
                      f"({search_path}); install {width.packages}")


def choose_for(program: str, environ=os.environ) -> Loader:
    """The loader for the given program, by the machine its header names."""
    return choose(machine_of(program), environ)


def main(arguments) -> int:
    why = arguments[:1] == ["--why"]
    arguments = arguments[1:] if why else arguments
    if len(arguments) > 1:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        if not arguments or arguments[0] in WIDTHS:
            loader = choose(*arguments)
        else:
            loader = choose_for(arguments[0])
    except LookupError as missing:
        print(f"FAIL: {missing}", file=sys.stderr)
        return 1
    print(f"{loader.path} ({loader.why})" if why else loader.path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
