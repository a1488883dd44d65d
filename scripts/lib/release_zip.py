#!/usr/bin/env python3
"""The release zip for players, the same bytes every time: each shipped program the windows
build made (app/windows/shipped_programs.txt), 32-bit for every Windows, CZYTAJ.txt and LICENSE.txt for Windows Notepad
(UTF-8 with BOM, CR LF) and SHA256SUMS of them all, with fixed time stamps, order and
permissions.

    release_zip.py make ROOT BUILD VERSION EPOCH OUT.zip    writes the zip, prints the checksums
    release_zip.py verify ROOT BUILD OUT.zip                 the zip holds what it should"""

import hashlib
import io
import sys
import time
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from pe_machine import machine_of  # noqa: E402

BOM = b"\xef\xbb\xbf"
SUMS = "SHA256SUMS"


def shipped_programs(root: Path) -> list[str]:
    lines = (root / "app/windows/shipped_programs.txt").read_text(encoding="utf-8").splitlines()
    return [line.split()[0] for line in lines if line.strip() and not line.startswith("#")]


def for_notepad(text: str) -> bytes:
    """Notepad before Windows 10 shows LF-only files on one line and guesses the code page."""
    return BOM + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def sums(files: list[tuple[str, bytes]]) -> bytes:
    # CR LF for Notepad; sha256sum -c reads it all the same.
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\r\n" for name, data in files).encode()


def contents(root: Path, build: Path, version: str) -> list[tuple[str, bytes]]:
    files = []
    for program in shipped_programs(root):
        path = build / program
        if not path.is_file():
            raise SystemExit(f"FAIL: {path} is listed in app/windows/shipped_programs.txt but "
                             f"was not built")
        files.append((program, path.read_bytes()))
    readme = (root / "app/windows/CZYTAJ.txt").read_text(encoding="utf-8")
    files.append(("CZYTAJ.txt", for_notepad(readme.replace("@VERSION@", version))))
    files.append(("LICENSE.txt", for_notepad((root / "LICENSE").read_text(encoding="utf-8"))))
    files.append((SUMS, sums(files)))
    return files


def make(root: Path, build: Path, version: str, epoch: int, out: Path) -> None:
    # Zip time stamps are local date and time without a zone, 1980 or later, in 2 s steps.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, data in contents(root, build, version):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the permissions below count
            info.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(buffer.getvalue())
    with zipfile.ZipFile(out) as archive:
        print(archive.read(SUMS).decode().replace("\r\n", "\n"), end="")
    print(f"{hashlib.sha256(out.read_bytes()).hexdigest()}  {out}")


def verify(root: Path, build: Path, zip_path: Path) -> list[str]:
    """What is wrong with the zip; empty when nothing is."""
    problems = []
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        expected = [*shipped_programs(root), "CZYTAJ.txt", "LICENSE.txt", SUMS]
        if names != expected:
            problems.append(f"holds {names}, expected {expected}")
        for program in shipped_programs(root):
            if program in names and archive.read(program) != (build / program).read_bytes():
                problems.append(f"its {program} is not {build / program}, the one tested")
            # One program for 32-bit and 64-bit Windows alike: an x64 one would not start on the
            # former.
            try:
                machine = machine_of(str(build / program))
            except LookupError as unreadable:
                machine = str(unreadable)
            if machine != "i386":
                problems.append(f"its {program} is not a 32-bit (i386) program: {machine}")
        for text in ("CZYTAJ.txt", "LICENSE.txt"):
            if text not in names:
                continue
            data = archive.read(text)
            if not data.startswith(BOM):
                problems.append(f"{text} does not start with a UTF-8 BOM")
            if data.count(b"\n") != data.count(b"\r\n") or b"\r\n" not in data:
                problems.append(f"{text} does not end every line with CR LF")
            try:
                data.decode("utf-8")
            except UnicodeDecodeError as error:
                problems.append(f"{text} is not UTF-8: {error}")
        if SUMS in names:
            listed = [line.split("  ", 1) for line in archive.read(SUMS).decode().splitlines()]
            if [name for _, name in listed] != names[:-1]:
                problems.append(f"{SUMS} lists {[name for _, name in listed]}, not the other files")
            for digest, name in listed:
                if name in names and hashlib.sha256(archive.read(name)).hexdigest() != digest:
                    problems.append(f"{SUMS} gives a wrong checksum for {name}")
        for info in archive.infolist():
            if info.date_time != archive.infolist()[0].date_time:
                problems.append(f"{info.filename} has another time stamp")
    return problems


def main(arguments: list[str]) -> int:
    if len(arguments) == 6 and arguments[0] == "make":
        root, build, version, epoch, out = arguments[1:]
        make(Path(root), Path(build), version, int(epoch), Path(out))
        return 0
    if len(arguments) == 4 and arguments[0] == "verify":
        root, build, zip_path = (Path(argument) for argument in arguments[1:])
        problems = verify(root, build, zip_path)
        for problem in problems:
            print(f"FAIL: {zip_path}: {problem}", file=sys.stderr)
        return 1 if problems else 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
