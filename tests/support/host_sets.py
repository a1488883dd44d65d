"""What the end-to-end harnesses (tests/e2e, tests/console) share about a host folder: the names
of the convention, how a set is recognised whatever its folder is called, and the skip code."""

import fcntl
import hashlib
import os
import shutil
import stat
import struct
from pathlib import Path

SKIP = 77  # the exit code CTest reads as "skipped"
ACTIVE = "textures"
PARKED = "textures_"
MARKER = "!dontremove.txt"


class Skipped(Exception):
    pass


def marker_value(folder: Path) -> str:
    """The marker's last line that holds text, as the samples and the tests write it (Latin-1,
    CR LF or LF, perhaps after a UTF-8 byte-order mark)."""
    data = (folder / MARKER).read_bytes().removeprefix(b"\xef\xbb\xbf")
    lines = data.decode("latin-1").replace("\r", "").split("\n")
    return next((line for line in reversed(lines) if line.strip(" \t")), "")


def set_contents(folder: Path) -> tuple:
    """What makes a set this set, whatever its folder is called: its files and their bytes."""
    return tuple(sorted((str(path.relative_to(folder)), hashlib.sha1(path.read_bytes()).hexdigest())
                        for path in folder.rglob("*") if path.is_file()))


F_OFD_SETLK = 37  # Linux; the fcntl module does not name it
TURN, SWITCHING = 0, 1  # the bytes a switch locks
TEMPORARY_FOLDERS = 16


def own_folder(path: Path, others_may: int) -> bool:
    """Whether the item is a real folder of this user's, reached by no link, that grants others
    none of `others_may`."""
    try:
        info = os.lstat(path)
    except OSError:
        return False
    return (stat.S_ISDIR(info.st_mode) and info.st_uid == os.geteuid()
            and not info.st_mode & others_may and os.path.realpath(path) == str(path))


def lock_files() -> Path:
    """This user's lock files' folder, as the programs choose it and make it when missing
    (platform/files/folder_lock_file.h)."""
    runtime = os.environ.get("XDG_RUNTIME_DIR", "").rstrip("/")
    candidates = []
    if runtime.startswith("/") and own_folder(Path(runtime), 0o022):
        candidates.append(Path(runtime) / "zmieniacz-locks")
    uid = os.geteuid()
    candidates += [Path(f"/tmp/zmieniacz-{uid}" + (f"-{index}" if index else ""))
                   for index in range(TEMPORARY_FOLDERS)]
    for folder in candidates:
        try:
            folder.mkdir(mode=0o700)
        except FileExistsError:
            pass
        if own_folder(folder, 0o077):
            return folder
    raise RuntimeError("no lock folder of this user's")


def lock_file(folder: Path) -> Path:
    """The folder's lock file, which locking the folder makes (platform/files/folder_lock_file.h)."""
    return lock_files() / f"{folder.stat().st_ino:016x}"


def remove_host(temp: Path, host: Path) -> None:
    """Removes a test's temporary folder, and first the lock file of the host folder in it, while
    that still has its inode: no other folder can have that file yet."""
    if host.is_dir():
        lock_file(host).unlink(missing_ok=True)
    shutil.rmtree(temp, ignore_errors=True)


def hold_switch_lock(folder: Path) -> int:
    """Holds the folder as a running switch of the native program does (platform/files/files_posix.cpp):
    write locks on the switches' bytes of the folder's lock file, which the Windows programs
    under Wine see too. Closing the descriptor ends it."""
    fd = os.open(lock_file(folder), os.O_RDWR | os.O_CREAT, 0o600)
    for byte in (TURN, SWITCHING):
        # struct flock: l_type, l_whence, l_start, l_len, l_pid
        fcntl.fcntl(fd, F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, byte, 1, 0))
    return fd
