#!/usr/bin/env python3
"""The Linux release, the same bytes every time: the Debian package cpack makes from the install
rules of the linux preset's tree (its times SOURCE_DATE_EPOCH's), the tar.gz of the same tree
made from the linux-portable preset's (its programs with FLTK and the C++ runtime linked in, and
the script zainstaluj at its top) under one folder with sorted entries, owner root, every time
the epoch and gzip's own name and time left out, and SHA256SUMS of every artefact in OUT
(release_sums.py: the Windows zip too, when a run before wrote it there).

    release_linux.py make BUILD PORTABLE EPOCH OUT   writes the two packages and SHA256SUMS into OUT
    release_linux.py verify EPOCH OUT                they hold what they should"""

import gzip
import io
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import portable  # noqa: E402
import release_sums  # noqa: E402

PROGRAMS = tuple(f"bin/{name}" for name in portable.PROGRAMS)
# What only the tar.gz holds: the install for one player, and at its top the players' documents,
# the same bytes as in share/doc/zmieniacz.
TAR_ONLY_PROGRAMS = ("zainstaluj",)
TOP_DOCUMENTS = ("README", "CZYTAJ-LINUX.md", "LICENSE")
TAR_ONLY = (*TAR_ONLY_PROGRAMS, *TOP_DOCUMENTS)
DOC = "share/doc/zmieniacz"
# What the .deb's programs name, as Debian's policy has them: the system's FLTK and libstdc++.
DEB_SHARED = {"bin/zmieniacz": ("libfltk.so.1.3", "libstdc++.so.6"),
              "bin/zmien": ("libstdc++.so.6",)}


def packages(out: Path) -> tuple[Path, Path]:
    debs, tars = sorted(out.glob("*.deb")), sorted(out.glob("*.tar.gz"))
    if len(debs) != 1 or len(tars) != 1:
        raise SystemExit(f"FAIL: {out} holds {[p.name for p in debs + tars]}, not one .deb and "
                         f"one .tar.gz")
    return debs[0], tars[0]


def run(*command: str, **options) -> None:
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise SystemExit(f"FAIL: {' '.join(command)}: exit {result.returncode}\n"
                         f"{result.stdout}{result.stderr}")


def make(build: Path, portable_build: Path, epoch: int, out: Path) -> None:
    # cpack gives the package's folders and its ar members the modes they have on disk, which
    # the umask decides: 022, as dpkg-buildpackage sets it, whatever the caller's.
    os.umask(0o022)
    temp = Path(tempfile.mkdtemp(prefix="zmieniacz-release-linux-"))
    try:
        made = temp / "packages"
        for tree, generator in ((build, "DEB"), (portable_build, "TGZ")):
            run("cpack", "--config", str(tree / "CPackConfig.cmake"), "-G", generator, "-B",
                str(made), env={**os.environ, "SOURCE_DATE_EPOCH": str(epoch)})
        deb, cpack_tar = packages(made)
        # cpack's tar.gz lists the tree in the order the file system gives; made again here.
        tree = temp / "tree"
        tree.mkdir()
        run("tar", "-xzf", str(cpack_tar), "-C", str(tree))
        folders = [path.name for path in tree.iterdir()]
        if len(folders) != 1:
            raise SystemExit(f"FAIL: {cpack_tar.name} holds {folders}, not one folder")
        archive = subprocess.run(
            ["tar", "--sort=name", "--format=gnu", "--owner=0", "--group=0", "--numeric-owner",
             f"--mtime=@{epoch}", "--mode=u=rwX,go=rX", "-C", str(tree), "-cf", "-", folders[0]],
            capture_output=True, check=True).stdout
        compressed = subprocess.run(["gzip", "-9n"], input=archive, capture_output=True,
                                    check=True).stdout
        out.mkdir(parents=True, exist_ok=True)
        for old in [*out.glob("*.deb"), *out.glob("*linux*.tar.gz")]:
            old.unlink(missing_ok=True)
        shutil.copyfile(deb, out / deb.name)
        (out / cpack_tar.name).write_bytes(compressed)
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    release_sums.write(out)


def path_key(name: str) -> tuple[str, ...]:
    """A path as tar --sort=name orders it: each folder's entries by name, depth first."""
    return tuple(part for part in name.split("/") if part not in ("", "."))


def members(archive: tarfile.TarFile, what: str, epoch: int, problems: list[str]) -> dict:
    """The archive's entries relative to its top folder: type, mode and bytes; the order, owners
    and times checked on the way."""
    entries = archive.getmembers()
    names = [entry.name for entry in entries]
    if names != sorted(names, key=path_key):
        problems.append(f"{what}: the entries are not in sorted order")
    for entry in entries:
        if (entry.uid, entry.gid) != (0, 0):
            problems.append(f"{what}: {entry.name} is owned by {entry.uid}:{entry.gid}")
        if entry.mtime != epoch:
            problems.append(f"{what}: {entry.name} has the time {entry.mtime}, not {epoch}")
        expected = (0o755,) if entry.isdir() else (0o644, 0o755)
        if stat.S_IMODE(entry.mode) not in expected:
            problems.append(f"{what}: {entry.name} has the mode {stat.S_IMODE(entry.mode):o}")
    found = {}
    for entry in entries:
        parts = path_key(entry.name)
        relative = "/".join(parts[1:])
        if not relative:
            continue
        data = archive.extractfile(entry).read() if entry.isfile() else None
        kind = "file" if entry.isfile() else "dir" if entry.isdir() else "other"
        found[relative] = (kind, oct(stat.S_IMODE(entry.mode)), data)
    return found


def verify(epoch: int, out: Path) -> list[str]:
    problems = []
    deb, tar = packages(out)
    problems += release_sums.check(out)

    data = tar.read_bytes()
    flags, stamp = data[3], int.from_bytes(data[4:8], "little")
    if flags & 0x08 or stamp != 0:
        problems.append(f"{tar.name}: gzip stores a file name or a time (flags {flags:#x}, "
                        f"time {stamp})")
    with tarfile.open(fileobj=io.BytesIO(gzip.decompress(data))) as archive:
        tops = {path_key(name)[0] for name in archive.getnames()}
        if tops != {tar.name.removesuffix(".tar.gz")}:
            problems.append(f"{tar.name}: top folders {sorted(tops)}, not its own name")
        in_tar = members(archive, tar.name, epoch, problems)
    fsys = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True,
                          check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(fsys)) as archive:
        in_deb = members(archive, deb.name, epoch, problems)
    # The same tree but for the programs, linked for each package's systems, and the tar.gz's
    # own script.
    only_deb = sorted(in_deb.keys() - in_tar.keys())
    only_tar = sorted(in_tar.keys() - in_deb.keys() - set(TAR_ONLY))
    differ = sorted(name for name in in_deb.keys() & in_tar.keys()
                    if in_deb[name] != in_tar[name] and name not in PROGRAMS)
    if only_deb or only_tar or differ:
        problems.append(f"the .deb's /usr and the .tar.gz differ: only in the .deb {only_deb}, "
                        f"only in the .tar.gz {only_tar}, different {differ}")
    for name in (*PROGRAMS, *TAR_ONLY_PROGRAMS):
        if in_tar.get(name, ("",))[0] != "file" or in_tar[name][1] != "0o755":
            problems.append(f"{tar.name} holds no executable {name}")
    for name in TOP_DOCUMENTS:
        if in_tar.get(name, ("",))[0] != "file" or in_tar[name] != in_tar.get(f"{DOC}/{name}"):
            problems.append(f"{tar.name}: its top holds no {name} the same as {DOC}/{name}")
    if f"{DOC}/README.md" in in_deb:
        problems.append(f"{deb.name} holds the developers' README.md")
    for name in PROGRAMS:
        if in_deb.get(name, ("",))[0] != "file" or in_deb[name][1] != "0o755":
            problems.append(f"{deb.name} holds no executable {name}")
    if problems:
        return problems
    with tempfile.TemporaryDirectory(prefix="zmieniacz-release-programs-") as folder:
        programs = Path(folder)
        for flavour, found in (("deb", in_deb), ("tar", in_tar)):
            (programs / flavour).mkdir()
            for name in PROGRAMS:
                path = programs / flavour / Path(name).name
                path.write_bytes(found[name][2])
                path.chmod(0o755)
        problems += portable.problems({name: programs / "tar" / name
                                       for name in portable.PROGRAMS}, tar.name)
        for name, libraries in DEB_SHARED.items():
            missing = set(libraries) - set(portable.needed(programs / "deb" / Path(name).name))
            if missing:
                problems.append(f"{deb.name}: {name} does not use the system's "
                                f"{sorted(missing)}")
        # Both start with the pinned libraries alone.
        libraries = portable.library_folder(programs / "libraries")
        for name in portable.PROGRAMS:
            program = programs / "tar" / name
            outside = portable.loaded_from_outside(libraries, program)
            if outside:
                problems.append(f"{tar.name}: {name} loads {outside} besides the pinned libraries")
            shown = subprocess.run(portable.loader_command(libraries, program, "--version"),
                                   capture_output=True, text=True)
            if shown.returncode != 0 or not shown.stdout.strip():
                problems.append(f"{tar.name}: {name} --version through the loader with the "
                                f"pinned libraries alone: exit {shown.returncode}\n"
                                f"{shown.stdout}{shown.stderr}")
    return problems


def main(arguments: list[str]) -> int:
    if len(arguments) == 5 and arguments[0] == "make":
        make(Path(arguments[1]), Path(arguments[2]), int(arguments[3]), Path(arguments[4]))
        return 0
    if len(arguments) == 3 and arguments[0] == "verify":
        problems = verify(int(arguments[1]), Path(arguments[2]))
        for problem in problems:
            print(f"FAIL: {problem}", file=sys.stderr)
        return 1 if problems else 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
