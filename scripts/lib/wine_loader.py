#!/usr/bin/env python3
"""The program that starts our 64-bit Windows programs under Wine, chosen in one place for the
scripts (scripts/demo, scripts/lib/common.sh, tests/windows_binary/run_under_wine.sh) and the
window tests.

Debian's `wine` prefers the 32-bit loader once 32-bit Wine is installed; that loader starts a
64-bit program again under another process id, so whoever waits for the program's window by the
id it launched waits in vain. Debian's 64-bit loader (package wine64) starts it directly.

    wine_loader.py           prints the loader's path (exit 1 and the places looked at if none)
    wine_loader.py --why     prints the path and why it was chosen"""

import os
import shutil
import sys
from dataclasses import dataclass

OVERRIDE = "ZMIENIACZ_WINE64"
# Where Debian's wine64 package puts the loader (dpkg -L wine64).
DEBIAN_LOADERS = ("/usr/lib/wine/wine64",)


@dataclass(frozen=True)
class Loader:
    path: str
    why: str


def _executable(path: str) -> bool:
    return os.path.isfile(path) and os.access(path, os.X_OK)


def choose(environ=os.environ, debian_loaders=DEBIAN_LOADERS, search_path=None) -> Loader:
    """The loader to use: the override, else Debian's wine64, else wine64 on PATH, else plain
    wine on PATH (Wine builds without a separate 64-bit loader). Raises LookupError naming every
    place looked at."""
    override = environ.get(OVERRIDE)
    if override:
        if _executable(override):
            return Loader(override, f"set by {OVERRIDE}")
        raise LookupError(f"{OVERRIDE}={override} is not an executable file")
    for path in debian_loaders:
        if _executable(path):
            return Loader(path, "Debian's 64-bit loader (package wine64)")
    search_path = environ.get("PATH", os.defpath) if search_path is None else search_path
    found = shutil.which("wine64", path=search_path)
    if found:
        return Loader(found, "wine64 on PATH")
    found = shutil.which("wine", path=search_path)
    if found:
        return Loader(found, "wine on PATH, no 64-bit loader found: if it is the 32-bit loader, "
                             "it starts a 64-bit program again under another process id")
    raise LookupError(f"no Wine loader: looked for {OVERRIDE}, {', '.join(debian_loaders)}, then "
                      f"wine64 and wine on PATH ({search_path}); install the Debian packages wine "
                      f"and wine64")


def main(arguments) -> int:
    try:
        loader = choose()
    except LookupError as missing:
        print(f"FAIL: {missing}", file=sys.stderr)
        return 1
    print(f"{loader.path} ({loader.why})" if arguments == ["--why"] else loader.path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
