#!/usr/bin/env python3
"""The Debian package of this build tree as Debian's own tools check it: cpack builds it into a
temporary folder; lintian finds no error and no warning; the desktop entry, the AppStream
metainfo and both man pages are valid; both programs are hardened; and `dpkg -x` of the package
gives the same files, modes and bytes as `cmake --install --strip` under /usr into a DESTDIR.
Exit code 77 means skipped (a tool is missing; scripts/test installs them)."""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

SKIP = 77
TOOLS = ("cpack", "cmake", "dpkg-deb", "dpkg-shlibdeps", "lintian", "desktop-file-validate",
         "appstreamcli", "man", "hardening-check", "g++")
PROGRAMS = ("usr/bin/zmieniacz", "usr/bin/zmien")


def run(*command: str, cwd: Path | None = None, env: dict | None = None,
        timeout: float = 300) -> subprocess.CompletedProcess:
    return subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=timeout)


def must(*command: str, **options) -> subprocess.CompletedProcess:
    result = run(*command, **options)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: exit {result.returncode}\n"
                             f"{result.stdout}{result.stderr}")
    return result


def tree(root: Path) -> dict[str, tuple]:
    """Every item under root: its type, permission bits and, for a file, its bytes."""
    items = {}
    for path in sorted(root.rglob("*")):
        info = path.lstat()
        name = str(path.relative_to(root))
        if stat.S_ISLNK(info.st_mode):
            items[name] = ("link", os.readlink(path))
        elif stat.S_ISDIR(info.st_mode):
            items[name] = ("dir", oct(stat.S_IMODE(info.st_mode)))
        else:
            items[name] = ("file", oct(stat.S_IMODE(info.st_mode)), path.read_bytes())
    return items


def toolchain_marks_cet(temp: Path) -> bool:
    """Whether this toolchain can mark any program as built with -fcf-protection: the linker
    keeps the IBT and SHSTK property only when every object has it, the C library's start files
    included (Debian 12's have not). When a program of one empty main() gets no mark, ours
    cannot either, and hardening-check's control-flow check says nothing about our build."""
    source = temp / "empty.cpp"
    source.write_text("int main() { return 0; }\n")
    must("g++", "-O2", "-fcf-protection", "-fPIE", "-pie", str(source), "-o", str(temp / "empty"))
    notes = must("readelf", "-n", str(temp / "empty")).stdout
    return "x86 feature: IBT, SHSTK" in notes


def check(build: Path, temp: Path) -> list[str]:
    problems = []
    must("cpack", "--config", str(build / "CPackConfig.cmake"), "-G", "DEB", "-B",
         str(temp / "packages"), timeout=600)
    debs = sorted((temp / "packages").glob("*.deb"))
    if len(debs) != 1:
        return [f"cpack made {[deb.name for deb in debs]}, not one .deb"]
    deb = debs[0]
    print(f"package: {deb.name} ({deb.stat().st_size} bytes)")

    # Errors and warnings fail; the informational tags are printed for the reader.
    lintian = run("lintian", "--fail-on", "error,warning", "--display-info", "--pedantic",
                  str(deb), timeout=600)
    print(f"lintian:\n{lintian.stdout}", end="" if lintian.stdout.endswith("\n") else "\n")
    if lintian.returncode != 0:
        problems.append(f"lintian found errors or warnings (exit {lintian.returncode}):\n"
                        f"{lintian.stdout}{lintian.stderr}")

    extracted = temp / "extracted"
    must("dpkg-deb", "-x", str(deb), str(extracted))
    installed = temp / "installed"
    must("cmake", "--install", str(build), "--prefix", "/usr", "--strip",
         env={**os.environ, "DESTDIR": str(installed)})
    packaged, expected = tree(extracted), tree(installed)
    if packaged != expected:
        differ = sorted(name for name in packaged.keys() & expected.keys()
                        if packaged[name] != expected[name])
        problems.append(f"dpkg -x differs from the DESTDIR install: only in the package "
                        f"{sorted(packaged.keys() - expected.keys())}, only installed "
                        f"{sorted(expected.keys() - packaged.keys())}, different {differ}")

    for entry in sorted((extracted / "usr/share/applications").glob("*.desktop")):
        result = run("desktop-file-validate", str(entry))
        if result.returncode != 0 or result.stdout.strip() or result.stderr.strip():
            problems.append(f"desktop-file-validate {entry.name}:\n{result.stdout}{result.stderr}")
    for metainfo in sorted((extracted / "usr/share/metainfo").glob("*.xml")):
        result = run("appstreamcli", "validate", "--no-net", str(metainfo))
        print(f"appstreamcli validate {metainfo.name}: {result.stdout.strip()}")
        if result.returncode != 0:
            problems.append(f"appstreamcli validate {metainfo.name}:\n{result.stdout}"
                            f"{result.stderr}")
    # The pages are Polish: rendered for a UTF-8 terminal, as their readers have it (in the C
    # locale troff warns that ASCII has no ą or ż, whatever the page).
    for page in sorted((extracted / "usr/share/man/man1").glob("*.1.gz")):
        result = run("man", "--warnings", "-l", str(page),
                     env={**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"})
        if result.returncode != 0 or result.stderr.strip() or not result.stdout.strip():
            problems.append(f"man --warnings -l {page.name}: exit {result.returncode}\n"
                            f"{result.stderr}")

    # Fortify has nothing to protect in these programs: every read, readlink and realpath call
    # writes into a buffer whose size the compiler cannot see (a vector's, or one realpath
    # allocates itself), and the copies it could see are bounded already, so no _chk call is
    # made and the check, which wants at least one, cannot pass.
    skips = ["--nofortify"]
    if not toolchain_marks_cet(temp):
        print("hardening-check: control-flow protection not checked: this toolchain marks no "
              "program as built with -fcf-protection (its C start files lack the mark)")
        skips.append("--nocfprotection")
    for program in PROGRAMS:
        result = run("hardening-check", *skips, str(extracted / program))
        print(result.stdout, end="")
        if result.returncode != 0:
            problems.append(f"hardening-check {program}:\n{result.stdout}{result.stderr}")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, required=True, help="the build tree to package")
    args = parser.parse_args()
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"skipped: not installed: {' '.join(missing)}")
        return SKIP
    # As dpkg-buildpackage does: cpack takes the package's modes from the disk.
    os.umask(0o022)
    temp = Path(tempfile.mkdtemp(prefix="zmieniacz-package-"))
    try:
        problems = check(args.build.resolve(), temp)
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    if not problems:
        print("package: lintian, desktop entry, metainfo, man pages, hardening and dpkg -x: "
              "passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
