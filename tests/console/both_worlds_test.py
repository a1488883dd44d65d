#!/usr/bin/env python3
"""The Linux zmien and the Windows zmien.exe under Wine on one host folder: each world's looks
(`stan`) while the other world switches back and forth. A look either waits the switch out and
finds the sets whole, or says that a switch runs; never a false report of sets half moved.

Usage: both_worlds_test.py --linux-program zmien --wine-program zmien.exe --sample-host DIR
                           [--wine-prefix DIR]"""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
from console_test import BACKENDS, wine_environment  # noqa: E402 - also sets the paths below
from host_sets import (ACTIVE, SKIP, Skipped, hold_switch_lock, lock_file,  # noqa: E402
                       marker_value, remove_host)

SWITCHES = 40
LOOKERS = 2
WHOLE = "Nie znaleziono problemów."
SWITCH_RUNS = "trwa właśnie zmiana zestawu tekstur"
NOBODY = 65534
RUNTIME = "XDG_RUNTIME_DIR"


class World:
    def __init__(self, name: str, command: list[str], shown: str):
        self.name = name
        self.command = command
        self.shown = shown  # the host folder as this world names it

    def run(self, arguments: list[str]) -> tuple[int, str]:
        """The exit code and both streams, as text. The streams go to a file, not a pipe: Wine's
        own services, started along with the program, would hold a pipe open after it exits."""
        with tempfile.TemporaryFile() as output:
            code = subprocess.run([*self.command, *arguments, "--katalog", self.shown],
                                  stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                  timeout=60).returncode
            output.seek(0)
            return code, output.read().decode("utf-8", "replace").replace("\r\n", "\n")


def false_report(code: int, text: str) -> bool:
    return not ((code == 0 and WHOLE in text) or (code == 1 and SWITCH_RUNS in text))


def looks_while_switching(looking: World, switching: World, host: Path) -> str:
    """Looks of one world alongside at least SWITCHES switches of the other. The switching world
    goes on switching while the looks it was to meet have not all run (a native switch takes
    milliseconds, a look under Wine far longer)."""
    stop = threading.Event()
    looks: list[tuple[int, str]] = []
    lock = threading.Lock()

    def look() -> None:
        while not stop.is_set():
            result = looking.run(["stan"])
            with lock:
                looks.append(result)

    lookers = [threading.Thread(target=look) for _ in range(LOOKERS)]
    for looker in lookers:
        looker.start()
    refused = []
    switches = 0
    deadline = time.monotonic() + 120
    try:
        while switches < SWITCHES or (len(looks) < SWITCHES and time.monotonic() < deadline):
            season = "lato" if switches % 2 == 0 else "zima"
            code, text = switching.run([season])
            if code != 0:
                refused.append(f"{switching.name} switch {switches} to {season}: exit {code}: "
                               f"{text.strip()}")
            switches += 1
    finally:
        stop.set()
        for looker in lookers:
            looker.join(120)
    # Every switch is undone by the next but the last one when the count is odd.
    if switches % 2 == 1:
        code, text = switching.run(["zima"])
        assert code == 0, f"the last switch back failed: {text}"
    false = [text for code, text in looks if false_report(code, text)]
    assert not refused, f"{len(refused)} of {switches} switches failed, the first: {refused[0]}"
    assert not false, (f"{len(false)} of {len(looks)} {looking.name} looks were false, the "
                       f"first:\n{false[0]}")
    assert marker_value(host / ACTIVE) == "zima", "the sets did not end where the switches left them"
    return f"{len(looks)} {looking.name} looks during {switches} {switching.name} switches, 0 false"


def killed_wine_switch_leaves_no_lock(linux: World, wine: World, holder: list[str]) -> str:
    """A Windows program under Wine holding the folder as a running switch does, killed: the
    Linux programs' look saw its switch, and their next switch is not refused."""
    process = subprocess.Popen([*holder, "hold", wine.shown.encode("utf-8").hex()],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        while True:
            code, text = linux.run(["stan"])
            if code == 1 and SWITCH_RUNS in text:
                break
            assert process.poll() is None, f"the holder ended with {process.returncode}"
            assert time.monotonic() < deadline, f"the Linux look never saw the hold:\n{text}"
            time.sleep(0.2)
    finally:
        process.kill()
        process.wait(30)
    code, text = linux.run(["lato"])
    assert code == 0, f"the switch after the killed one: exit {code}: {text}"
    code, text = linux.run(["zima"])
    assert code == 0, f"the switch back: exit {code}: {text}"
    return "the Linux switch after it was not refused"


def odd_item_for_the_lock_file(linux: World, wine: World, host: Path) -> str:
    """A link to nothing where the folder's lock file belongs: each world's switch says the lock
    failed, at once, and renames nothing."""
    odd = lock_file(host)
    odd.unlink(missing_ok=True)
    odd.symlink_to(host.parent / "nothing here")
    try:
        for world in (linux, wine):
            code, text = world.run(["lato"])
            assert code == 1 and "Nie można użyć pliku blokady" in text and odd.name in text \
                and "usuń go" in text, f"{world.name}: exit {code}: {text}"
            assert marker_value(host / ACTIVE) == "zima", f"{world.name} switched"
    finally:
        odd.unlink()
    return "both refused, naming the lock"


def same_lock_file(linux: World, wine: World, host: Path, expected: Path) -> str:
    """The Windows program's look makes the folder's lock file where the Linux programs look for
    it, in a folder of this user's own: a Linux switch holding it is seen by the Windows look."""
    lock = expected / f"{host.stat().st_ino:016x}"
    code, text = wine.run(["stan"])
    assert code == 0 and WHOLE in text, f"the Wine look: exit {code}: {text}"
    for item, mode in ((expected, 0o700), (lock, 0o600)):
        info = item.lstat()
        assert info.st_uid == os.geteuid() and stat.S_IMODE(info.st_mode) == mode, \
            f"{item} is not this user's with mode {mode:o}: {info}"
    assert lock_file(host) == lock, f"the Linux programs lock {lock_file(host)}, not {lock}"
    fd = hold_switch_lock(host)
    try:
        code, text = wine.run(["stan"])
        assert code == 1 and SWITCH_RUNS in text, f"the Wine look missed the switch: {text}"
    finally:
        os.close(fd)
    lock.unlink()
    return f"both at {lock}"


def runtime_folder_cases(temp: Path) -> list[tuple[str, str | None, Path]]:
    """The runtime folder that each case names, made as the case says, and the folder where the
    lock files must then lie."""
    temporary = Path(f"/tmp/zmieniacz-{os.geteuid()}")
    own = temp / "run"
    own.mkdir(mode=0o700)
    open_to_all = temp / "run-open"
    open_to_all.mkdir()
    open_to_all.chmod(0o777)
    link = temp / "run-link"
    link.symlink_to(own)
    cases = [("no runtime folder", None, temporary),
             ("the player's runtime folder", str(own), own / "zmieniacz-locks"),
             ("a runtime folder others may write to", str(open_to_all), temporary),
             ("a runtime folder reached by a link", str(link), temporary)]
    if os.geteuid() == 0:
        other = temp / "run-other"
        other.mkdir(mode=0o700)
        os.chown(other, NOBODY, NOBODY)
        cases.append(("another user's runtime folder", str(other), temporary))
    return cases


def lock_folder_by_runtime(linux: World, wine: World, host: Path, temp: Path) -> str:
    """Both worlds pick the same lock folder, whatever $XDG_RUNTIME_DIR names."""
    before = os.environ.get(RUNTIME)
    done = []
    try:
        for name, runtime, expected in runtime_folder_cases(temp):
            if runtime is None:
                os.environ.pop(RUNTIME, None)
            else:
                os.environ[RUNTIME] = runtime
            try:
                same_lock_file(linux, wine, host, expected)
            except AssertionError as error:
                raise AssertionError(f"{name}: {error}") from None
            done.append(name)
    finally:
        if before is None:
            os.environ.pop(RUNTIME, None)
        else:
            os.environ[RUNTIME] = before
    return ", ".join(done)


def prefix_copy(prefix: Path) -> Path:
    """A copy of the prefix for a Wine server of another /tmp: linked files, but registry files
    of its own, which the server rewrites in place."""
    copy = Path(tempfile.mkdtemp(prefix="wineprefix-both-worlds-", dir=prefix.parent))
    subprocess.run(["cp", "-al", f"{prefix}/.", str(copy)], check=True, timeout=120)
    for registry in copy.glob("*.reg"):
        registry.unlink()
        shutil.copy2(prefix / registry.name, registry)
    return copy


# Where the namespace keeps the outer /tmp once its own covers it: the tree under test, its
# build and the prefix may lie in /tmp (a clone there), and stay reachable through it.
OUTER_TMP = Path("/mnt")


def outer_path(path: Path) -> str:
    """The path as the namespace reaches it once its own /tmp covers the outer one."""
    absolute = Path(os.path.abspath(path))
    if absolute.is_relative_to("/tmp"):
        return str(OUTER_TMP / absolute.relative_to("/tmp"))
    return str(absolute)


def fallback_past_another_users_folder(args: argparse.Namespace) -> str:
    """Another user holds /tmp/zmieniacz-<uid>: both worlds pass it by and share the next one.
    Run in a mount namespace with a /tmp of its own, and so with a Wine server of its own on a
    copy of the prefix."""
    prefix = Path(os.environ["WINEPREFIX"])
    copy = prefix_copy(prefix)
    try:
        inner = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
             f'mount --bind /tmp {OUTER_TMP} && mount -t tmpfs -o mode=1777 tmpfs /tmp && '
             'exec "$@"', "sh",
             sys.executable, outer_path(Path(__file__)), "--in-private-tmp",
             "--linux-program", outer_path(args.linux_program),
             "--wine-program", outer_path(args.wine_program),
             "--sample-host", outer_path(args.sample_host)],
            env={**os.environ, "WINEPREFIX": outer_path(copy)}, stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=240)
    finally:
        shutil.rmtree(copy, ignore_errors=True)
    assert inner.returncode == 0, f"exit {inner.returncode}: {inner.stdout}{inner.stderr}"
    return inner.stdout.strip()


def in_private_tmp(linux: World, wine: World, host: Path) -> int:
    """The inner part of fallback_past_another_users_folder, as root in its own /tmp."""
    taken = Path(f"/tmp/zmieniacz-{os.geteuid()}")
    child = os.fork()
    if child == 0:
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        taken.mkdir(mode=0o755)
        os._exit(0)
    os.waitpid(child, 0)
    assert taken.stat().st_uid == NOBODY, "the other user's folder was not made"
    os.environ.pop(RUNTIME, None)
    try:
        print(same_lock_file(linux, wine, host, Path(f"{taken}-1")))
    finally:
        subprocess.run(["wineserver", "-k"], timeout=60, check=False)
    return 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--linux-program", type=Path, required=True)
    parser.add_argument("--wine-program", type=Path, required=True)
    parser.add_argument("--sample-host", type=Path, required=True)
    parser.add_argument("--wine-holder", type=Path,
                        help="status_sample.exe of the Windows tree, which holds a folder until "
                             "killed (it shows a box: needs a display)")
    parser.add_argument("--wine-prefix", type=Path, help="used when WINEPREFIX is not set")
    parser.add_argument("--in-private-tmp", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    try:
        for program in (args.linux_program, args.wine_program):
            if not program.is_file():
                raise Skipped(f"{program} is not built")
        wine_backend = wine_environment(BACKENDS["wine"], args.wine_prefix or
                                        Path(tempfile.gettempdir()) / "wineprefix",
                                        args.wine_program)
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP
    # Wine takes the command line's and the file names' characters from the locale.
    os.environ["LC_ALL"] = "C.UTF-8"

    temp = Path(tempfile.mkdtemp(prefix="zmieniacz-both-worlds-"))
    host = temp / "host"
    shutil.copytree(args.sample_host, host, symlinks=True)
    programs = temp / "bin"
    programs.mkdir()
    shutil.copy2(args.linux_program, programs / "zmien")
    shutil.copy2(args.wine_program, programs / "zmien.exe")
    linux = World("Linux", [str(programs / "zmien")], str(host))
    wine = World("Wine", [*wine_backend.launcher, str(programs / "zmien.exe")],
                 wine_backend.shown(host))
    checks = [(f"{looking.name.lower()}_looks_during_{switching.name.lower()}_switches",
               lambda looking=looking, switching=switching:
               looks_while_switching(looking, switching, host))
              for looking, switching in ((linux, wine), (wine, linux))]
    if args.in_private_tmp:
        try:
            return in_private_tmp(linux, wine, host)
        finally:
            remove_host(temp, host)
    checks.append(("odd_item_for_the_lock_file",
                   lambda: odd_item_for_the_lock_file(linux, wine, host)))
    checks.append(("lock_folder_by_runtime",
                   lambda: lock_folder_by_runtime(linux, wine, host, temp)))
    if os.geteuid() == 0 and shutil.which("unshare") and OUTER_TMP.is_dir():
        checks.append(("fallback_past_another_users_folder",
                       lambda: fallback_past_another_users_folder(args)))
    else:
        print(f"skip fallback_past_another_users_folder: needs root, unshare and {OUTER_TMP}")
    if args.wine_holder and args.wine_holder.is_file() and os.environ.get("DISPLAY"):
        holder = [*wine_backend.launcher, str(args.wine_holder)]
        checks.append(("killed_wine_switch_leaves_no_lock",
                       lambda: killed_wine_switch_leaves_no_lock(linux, wine, holder)))
    else:
        print("skip killed_wine_switch_leaves_no_lock: needs --wine-holder and a display")
    failures = 0
    try:
        for name, check in checks:
            try:
                print(f"ok   {name}: {check()}")
            except AssertionError as error:
                failures += 1
                print(f"FAIL {name}: {error}")
    finally:
        remove_host(temp, host)
    print(f"{len(checks) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
