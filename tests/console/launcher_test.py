#!/usr/bin/env python3
"""zmien as a launcher's prefix, "zmien auto|SEASON [options] -- PROGRAM [ARGS...]": the host
starts after the switch or a refusal, with its arguments as given, and its exit code comes back;
a refusal the player would not see on standard error is shown in a window first, and the host
starts only once it is acknowledged; with no display, standard error only and the host at once.

Each line the players' guides document is taken from the guide itself and run as written: Steam's
launch option through `sh -c` with %command% replaced by a Proton-style command line (a fake
`proton` that records what it runs) in the install folder, Lutris's command prefix, the desktop
entry's Exec= in its Path= with the host under Wine, and CZYTAJ.txt's shortcut target in its
"Rozpocznij w" folder and its batch file under Wine, with test_host.exe as the host.

--backend linux runs the native zmien (and the window program's notice under Xvfb when DISPLAY is
set); --backend wine runs zmien.exe under Wine. Exit code 77 means skipped."""

import argparse
import datetime
import os
import pty
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from console_test import (BACKENDS, Host, expect_in_order, run_checks,  # noqa: E402
                          wine_environment)
from host_sets import ACTIVE, SKIP, Skipped, marker_value  # noqa: E402
from xwindows import windows_of  # noqa: E402

SEASON_STARTS = [((3, 21), "wiosna"), ((6, 22), "lato"), ((9, 23), "jesien"), ((12, 22), "zima")]
WORDS = {"wiosna": "wiosna", "lato": "lato", "jesien": "jesień", "zima": "zima"}


def season_of(day: datetime.date) -> str:
    """The season `auto` takes on that day in the northern hemisphere."""
    season = "zima"
    for (month, first), key in SEASON_STARTS:
        if (day.month, day.day) >= (month, first):
            season = key
    return season


def refusing_host(host: Host, season: str) -> None:
    """The host as a switch to season refuses it: that season's set is gone. Winter stays
    active, unless winter is the season: then summer is made the active set."""
    if season == "zima":
        host.rename(ACTIVE, "textures_zima")
        host.rename("textures_lato", ACTIVE)
    shutil.rmtree(host.root / f"textures_{season}")


# The documents' lines.

def indented_lines(text: str, contains: str) -> list[str]:
    """The lines of a guide's indented examples (four spaces) that contain a text, stripped."""
    return [line.strip() for line in text.splitlines()
            if line.startswith("    ") and contains in line]


def man_examples(page: str) -> list[str]:
    """The lines of the page's .EX blocks, troff's escapes read as a reader sees them."""
    lines, inside = [], False
    for line in page.splitlines():
        if line.startswith(".EX"):
            inside = True
        elif line.startswith(".EE"):
            inside = False
        elif inside:
            lines.append(line.replace("\\-", "-"))
    return lines


def in_this_tree(line: str, program: Path) -> str:
    """The line with zmien named by its path in the unpacked tar.gz, quoted for sh as zainstaluj
    prints it or bare, given program's path in its place."""
    return re.sub(r"^(?:'[^']*/bin/zmien'|\S*/bin/zmien) ",
                  lambda _: f"{shlex.quote(str(program))} ", line)


def one(lines: list[str], what: str) -> str:
    assert len(lines) == 1, f"expected one line of {what}, found {lines}"
    return lines[0]


class Documents:
    def __init__(self, root: Path):
        self.czytaj = (root / "app/windows/CZYTAJ.txt").read_text(encoding="utf-8")
        self.linux = (root / "app/linux/CZYTAJ-LINUX.md").read_text(encoding="utf-8")
        self.man = man_examples((root / "app/linux/zmien.1.in").read_text(encoding="utf-8"))
        self.programs = (root / "docs/programs.md").read_text(encoding="utf-8")

    def same_in_all(self, pick: Callable[[list[str]], str], what: str) -> str:
        """The line as the Linux guide writes it; the man page and docs/programs.md say the
        same."""
        guide = pick([line.strip() for line in self.linux.splitlines() if line.startswith("    ")])
        page = pick(self.man)
        assert guide == page, f"{what}: the guide says {guide!r}, man zmien {page!r}"
        assert guide in self.programs, f"{what}: docs/programs.md lacks {guide!r}"
        return guide

    def steam(self) -> list[str]:
        """Every launch option the Linux guide gives (the tar.gz's and the Steam Deck's name zmien
        by its path in the unpacked tar.gz); the plain one is the man page's and docs/programs.md's
        too."""
        guide = indented_lines(self.linux, "%command%")
        page = one([line for line in self.man if "%command%" in line], "Steam's option")
        assert page in guide, f"man zmien's {page!r} is not among the guide's {guide}"
        assert page in self.programs, f"docs/programs.md lacks {page!r}"
        return guide

    def lutris(self) -> list[str]:
        """Every command prefix the Linux guide gives (the tar.gz's names zmien by its path);
        the plain one is the man page's and docs/programs.md's too."""
        self.same_in_all(lambda lines: one([l for l in lines if l.endswith(" --") and
                                            l.startswith("zmien ")], "Lutris's prefix"), "Lutris")
        return [line for line in indented_lines(self.linux, "zmien") if line.endswith(" --")]

    def desktop(self) -> tuple[str, str]:
        exec_line = self.same_in_all(
            lambda lines: one([l for l in lines if l.startswith("Exec=zmien")], "Exec="), "Exec")
        path_line = self.same_in_all(
            lambda lines: one([l for l in lines if l.startswith("Path=")], "Path="), "Path")
        return exec_line[len("Exec="):], path_line[len("Path="):]

    def shortcut(self) -> tuple[str, str]:
        """CZYTAJ.txt's target line and its "Rozpocznij w" folder."""
        target = one([line for line in indented_lines(self.czytaj, "zmien.exe\" auto -- ")
                      if "%command%" not in line], "the shortcut's target")
        at = self.czytaj.index(target)
        start = re.search(r"„Rozpocznij w”:\s*\n\s*\n    (.+)\n", self.czytaj[at:])
        assert start, "CZYTAJ.txt gives no „Rozpocznij w” after the shortcut's target"
        return target, start.group(1).strip()

    def steam_windows(self) -> str:
        """CZYTAJ.txt's launch option for Steam on Windows."""
        return one(indented_lines(self.czytaj, "%command%"), "Steam's launch option")

    def batch(self) -> list[str]:
        """CZYTAJ.txt's batch file that starts the host: its lines from "@echo off" on."""
        lines = self.czytaj.splitlines()
        at = next(index for index, line in enumerate(lines)
                  if line.strip() == "@echo off" and "-- " in lines[index + 2])
        return [line.strip() for line in lines[at:at + 3]]


# Running it.

class Run:
    def __init__(self, process: subprocess.Popen, err: Path):
        self.process = process
        self.err = err

    def wait(self, timeout: float = 60) -> int:
        return self.process.wait(timeout=timeout)

    def stderr(self) -> str:
        return self.err.read_text(encoding="utf-8", errors="replace").replace("\r\n", "\n")

    def end(self) -> None:
        """Ends it and what it started (the notice's window) if still running: a failed check
        leaves nothing on the display for the next one."""
        for pid in [*descendants(self.process.pid), self.process.pid]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()


def descendants(pid: int) -> list[int]:
    """The processes started by pid and by them, children first found first."""
    found = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            children = (task / "children").read_text().split()
        except OSError:
            continue  # ended meanwhile
        for child in map(int, children):
            found += [child, *descendants(child)]
    return found


def start(command: list[str], cwd: Path, temp: Path, env: dict[str, str] | None = None,
          terminal: bool = False) -> Run:
    """Started with standard error going to a file (as Steam's log) or a terminal."""
    err = temp / f"stderr-{time.monotonic_ns()}.txt"
    environment = {**os.environ, **(env or {})}
    for name, value in list(environment.items()):
        if value is None:
            del environment[name]
    if terminal:
        leader, follower = pty.openpty()
        process = subprocess.Popen(command, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=follower)
        os.close(follower)
        err.write_text("")
        process.leader = leader  # kept open while it runs
        return Run(process, err)
    with open(err, "wb") as stream:
        process = subprocess.Popen(command, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stream)
    return Run(process, err)


def without_display() -> dict:
    return {"DISPLAY": None, "WAYLAND_DISPLAY": None}


def windows_named(name: str) -> list[int]:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                           capture_output=True, text=True, timeout=15).stdout
    return [int(window) for window in found.split()]


def window_of(run: Run, name: str) -> list[int]:
    """The visible windows named name of the programs run started (their _NET_WM_PID), not
    another program's window of the same name on the display."""
    named = windows_named(name)
    return [window for pid in [run.process.pid, *descendants(run.process.pid)]
            for window in windows_of(pid) if window in named]


def wait_until(done: Callable[[], object], what: str, timeout: float = 60) -> object:
    deadline = time.monotonic() + timeout
    while True:
        value = done()
        if value:
            return value
        assert time.monotonic() < deadline, f"no {what} within {timeout:.0f} s"
        time.sleep(0.2)


def acknowledge(window: int) -> None:
    """A click into the box and Return for its OK, as a player would."""
    subprocess.run(["xdotool", "mousemove", "--sync", "--window", str(window), "60", "20",
                    "click", "1"], check=True, timeout=15)
    subprocess.run(["xdotool", "key", "Return"], check=True, timeout=15)


class Native:
    """The Linux checks: zmien and zmieniacz in a bin folder of a temporary tree, apart from the
    host, and recording stand-ins for proton, wine and the host."""

    def __init__(self, args):
        self.args = args
        self.backend = BACKENDS["linux"]

    def host(self, name: str = "Symulator") -> Host:
        host = Host(self.args.sample_host, self.args.program, self.backend, name, False)
        if self.args.window_program and self.args.window_program.is_file():
            shutil.copy2(self.args.window_program, host.program.parent / "zmieniacz")
        return host

    def stand_in(self, host: Host, name: str, code: int = 0) -> Path:
        """A program that writes its working folder and arguments, one a line, to name.rec."""
        script = host.temp / "bin" / name
        script.write_text(f'#!/bin/sh\n{{ pwd; for word in "$@"; do printf "%s\\n" "$word"; done; }}'
                          f' > "{host.temp}/{name}.rec"\nexit {code}\n')
        script.chmod(0o755)
        return script

    def record(self, host: Host, name: str) -> list[str] | None:
        path = host.temp / f"{name}.rec"
        return path.read_text().split("\n")[:-1] if path.exists() else None

    def path_env(self, host: Host, display: bool = False) -> dict:
        env = {"PATH": f"{host.temp / 'bin'}:{os.environ['PATH']}"}
        return env if display else {**env, **without_display()}

    def steam(self, docs: Documents) -> None:
        """Steam's launch options, %command% a Proton game's line, in the install folder: the
        host's folder is found behind proton, switched to today's season, and proton runs. A
        line that names zmien by its path in the unpacked tar.gz gets this tree's."""
        for line in docs.steam():
            host = self.host("Sim Folder")
            try:
                proton = self.stand_in(host, "proton", 3)
                sim = host.root / "sim.exe"
                sim.write_bytes(b"MZ")
                command = " ".join(shlex.quote(word) for word in
                                   [str(proton), "waitforexitandrun", str(sim)])
                shell = in_this_tree(line, host.program)
                run = start(["sh", "-c", shell.replace("%command%", command)], host.root,
                            host.temp, self.path_env(host))
                assert run.wait() == 3, f"{line}: exit code {run.process.returncode}: " \
                                        f"{run.stderr()}"
                assert self.record(host, "proton") == [str(host.root), "waitforexitandrun",
                                                       str(sim)], line
                assert marker_value(host.root / ACTIVE) == season_of(datetime.date.today()), line
            finally:
                host.close()

    def lutris(self, docs: Documents) -> None:
        """Lutris puts the prefix's words before its own command: wine and the host's path. A
        prefix that names zmien by its path in the unpacked tar.gz gets this tree's."""
        for line in docs.lutris():
            host = self.host()
            try:
                prefix = shlex.split(in_this_tree(line, host.program))
                wine = self.stand_in(host, "wine", 5)
                sim = host.root / "sim.exe"
                sim.write_bytes(b"MZ")
                run = start([*prefix, str(wine), str(sim)], host.temp, host.temp,
                            self.path_env(host))
                assert run.wait() == 5, f"{line}: {run.stderr()}"
                assert self.record(host, "wine") == [str(host.temp), str(sim)], line
                assert marker_value(host.root / ACTIVE) == season_of(datetime.date.today()), line
            finally:
                host.close()

    def desktop(self, docs: Documents) -> None:
        """The desktop entry's Exec= in its Path=, with the host under Wine: test_host.exe as
        symulator.exe, through the loader of its width."""
        exec_line, folder = docs.desktop()
        if not self.args.test_host or not self.args.test_host.is_file():
            raise Skipped("test_host.exe is not built")
        host = self.host()
        try:
            backend = wine_environment(BACKENDS["wine"], self.args.wine_prefix, self.args.test_host)
            shutil.copy2(self.args.test_host, host.root / "symulator.exe")
            wine = host.temp / "bin" / "wine"
            wine.write_text(f'#!/bin/sh\nexec "{backend.launcher[0]}" "$@"\n')
            wine.chmod(0o755)
            record = host.temp / "host.rec"
            words = shlex.split(exec_line)
            assert folder.startswith("/home/gracz/"), folder
            run = start(words, host.root, host.temp, {
                **self.path_env(host), "TEST_HOST_EXIT": "4",
                "TEST_HOST_RECORD": backend.shown(record)})
            assert run.wait(120) == 4, run.stderr()
            lines = record.read_text(encoding="utf-8").splitlines()
            assert f"cwd {backend.shown(host.root)}" in lines, lines
            assert marker_value(host.root / ACTIVE) == season_of(datetime.date.today())
        finally:
            host.close()

    def arguments(self, _docs: Documents) -> None:
        """Arguments with spaces, quotes, an empty one and options reach the host unchanged; its
        exit code comes back; one that is missing or cannot run gives 127 or 126."""
        host = self.host()
        try:
            program = self.stand_in(host, "host", 9)
            words = ["a  b", "", "c'd \"e\"", "--katalog", "x", "--", "-h", "ź ż"]
            run = start([str(host.program), "lato", "--katalog", str(host.root), "--",
                         str(program), *words], host.temp, host.temp, without_display())
            assert run.wait() == 9, run.stderr()
            assert self.record(host, "host") == [str(host.temp), *words]
            assert marker_value(host.root / ACTIVE) == "lato"
            for target, code, said in [("nie-ma-takiego", 127,
                                        "nie ma takiego programu. Sprawdź jego ścieżkę po --"),
                                       (str(host.root / ACTIVE / "!dontremove.txt"), 126,
                                        "Permission denied. Sprawdź, czy po -- podano plik "
                                        "programu")]:
                run = start([str(host.program), "lato", "--katalog", str(host.root), "--", target],
                            host.temp, host.temp, without_display())
                assert run.wait() == code, f"{target}: {run.process.returncode} {run.stderr()}"
                expect_in_order("stderr", run.stderr(),
                                [f"zmien: nie można uruchomić programu „{target}”: {said}"])
        finally:
            host.close()

    def refusal_without_display(self, _docs: Documents) -> None:
        """No display, a display that cannot be opened, and Steam's Game Mode, which shows the
        game alone (on this display, when there is one): standard error only, host at once."""
        for env in (without_display(), {"DISPLAY": ":987", "WAYLAND_DISPLAY": None},
                    {"XDG_CURRENT_DESKTOP": "gamescope"}):
            host = self.host()
            try:
                refusing_host(host, "wiosna")
                program = self.stand_in(host, "host", 6)
                begun = time.monotonic()
                run = start([str(host.program), "wiosna", "--", str(program)], host.root,
                            host.temp, {**self.path_env(host, True), **env})
                assert run.wait() == 6, run.stderr()
                assert time.monotonic() - begun < 8, "the host waited for a window"
                assert self.record(host, "host") == [str(host.root)], self.record(host, "host")
                expect_in_order("stderr", run.stderr(), [
                    "Nie ma folderu textures_wiosna z wybraną porą roku.",
                    "Symulator uruchomi się teraz z zestawem tekstur pory roku zima.\n"])
            finally:
                host.close()

    def refusal_window(self, _docs: Documents) -> None:
        """With a display and standard error in a log, the refusal's window comes first, and the
        host starts only once it is acknowledged; with standard error on a terminal, no window
        and the host at once."""
        if not os.environ.get("DISPLAY") or not self.args.window_program:
            raise Skipped("needs DISPLAY and the window program")
        host = self.host()
        runs = []
        try:
            refusing_host(host, "wiosna")
            program = self.stand_in(host, "host", 8)
            run = start([str(host.program), "wiosna", "--", str(program), "a b"], host.root,
                        host.temp, self.path_env(host, True))
            runs.append(run)
            window = wait_until(lambda: window_of(run, "Zmieniacz"), "refusal window")[0]
            time.sleep(1)
            assert self.record(host, "host") is None, "the host started before the window's OK"
            assert run.process.poll() is None
            expect_in_order("stderr", run.stderr(), ["Nie ma folderu textures_wiosna",
                                                     "pory roku zima.\n"])
            acknowledge(window)
            assert run.wait() == 8, run.stderr()
            assert self.record(host, "host") == [str(host.root), "a b"], self.record(host, "host")

            (host.temp / "host.rec").unlink()
            run = start([str(host.program), "wiosna", "--", str(program)], host.root, host.temp,
                        self.path_env(host, True), terminal=True)
            runs.append(run)
            try:
                assert run.wait(30) == 8
            except subprocess.TimeoutExpired:
                raise AssertionError("a window though standard error is a terminal") from None
            assert self.record(host, "host") == [str(host.root)]
        finally:
            for run in runs:
                run.end()
            host.close()

    def checks(self) -> list[tuple[str, Callable[[Documents], None]]]:
        return [("steam_launch_option", self.steam), ("lutris_command_prefix", self.lutris),
                ("desktop_entry_under_wine", self.desktop), ("host_arguments", self.arguments),
                ("refusal_without_display", self.refusal_without_display),
                ("refusal_window", self.refusal_window)]


class Wine:
    """The Windows checks: zmien.exe under Wine, test_host.exe as the host, start_line.exe
    starting a line as a shortcut does."""

    def __init__(self, args):
        self.args = args
        self.backend = wine_environment(BACKENDS["wine"], args.wine_prefix, args.program)
        self.tools = args.program.resolve().parent

    def host(self) -> Host:
        host = Host(self.args.sample_host, self.args.program, self.backend, "my host", True)
        shutil.copy2(self.args.test_host, host.root / "symulator.exe")
        return host

    def record(self, host: Host) -> list[str] | None:
        path = host.temp / "host.rec"
        return path.read_text(encoding="utf-8").splitlines() if path.exists() else None

    def host_env(self, host: Host, code: int, wait_ms: int = 0) -> dict:
        return {"TEST_HOST_RECORD": self.backend.shown(host.temp / "host.rec"),
                "TEST_HOST_EXIT": str(code), "TEST_HOST_WAIT_MS": str(wait_ms)}

    def shortcut_line(self, docs: Documents, host: Host) -> tuple[str, str]:
        target, folder = docs.shortcut()
        windows_root = self.backend.shown(host.root)
        return (target.replace("C:\\Gry\\Symulator", windows_root),
                folder.strip('"').replace("C:\\Gry\\Symulator", windows_root))

    def start_line(self, host: Host, line: str, folder: str, env: dict) -> Run:
        return start([*self.backend.launcher, str(self.tools / "start_line.exe")], host.temp,
                     host.temp, {**env, "START_LINE": line, "START_FOLDER": folder})

    def console_of_zmien(self) -> bool:
        """Whether a zmien.exe process has a console (console_probe.exe finds it)."""
        screen = Path(tempfile.mkdtemp()) / "screen.txt"
        code = subprocess.run([*self.backend.launcher, str(self.tools / "console_probe.exe"),
                               "zmien.exe", self.backend.shown(screen)],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60).returncode
        shutil.rmtree(screen.parent, ignore_errors=True)
        return code == 0

    def shortcut(self, docs: Documents) -> None:
        """CZYTAJ.txt's shortcut: zmien.exe in a console of its own switches, lets the console
        go, and waits for the host, whose exit code comes back."""
        host = self.host()
        try:
            line, folder = self.shortcut_line(docs, host)
            run = self.start_line(host, line, folder, self.host_env(host, 12, 4000))
            wait_until(lambda: self.record(host), "host start")
            if os.environ.get("DISPLAY"):
                assert not self.console_of_zmien(), "zmien.exe keeps a console while the host runs"
            assert run.process.poll() is None, "zmien.exe did not wait for the host"
            assert run.wait(120) == 12, run.stderr()
            assert f"cwd {folder}" in self.record(host), self.record(host)
            assert marker_value(host.root / ACTIVE) == season_of(datetime.date.today())
        finally:
            host.close()

    def steam(self, docs: Documents) -> None:
        """CZYTAJ.txt's Steam launch option as Steam on Windows runs it: %command% the quoted
        path of the game's program and its arguments, started in the game's folder; zmien.exe
        in that folder and, as the guide allows, elsewhere. The host gets its arguments as
        Steam gave them, today's season is switched, and the host's exit code comes back."""
        option = docs.steam_windows()
        written = re.match(r'"([^"]*)\\zmien\.exe"', option)
        assert written, f"CZYTAJ.txt's Steam option names no quoted zmien.exe: {option!r}"
        for elsewhere in (False, True):
            host = self.host()
            try:
                root = self.backend.shown(host.root)
                program = host.program
                if elsewhere:
                    program = host.temp / "Narzedzia" / "zmien.exe"
                    program.parent.mkdir()
                    host.program.rename(program)
                sim = self.backend.shown(host.root / "symulator.exe")
                command = f'"{sim}" -okno "a b"'
                line = option.replace(written.group(1), self.backend.shown(program.parent), 1)
                line = line.replace("%command%", command)
                run = self.start_line(host, line, root, self.host_env(host, 9))
                assert run.wait(120) == 9, run.stderr()
                assert self.record(host) == [f"line {command}", "arg -okno", "arg a b",
                                             f"cwd {root}"], self.record(host)
                assert marker_value(host.root / ACTIVE) == season_of(datetime.date.today())
            finally:
                host.close()

    def batch(self, docs: Documents) -> None:
        """CZYTAJ.txt's batch file: the host starts in its folder, the batch file's own console
        done at once."""
        host = self.host()
        try:
            batch = host.root / "symulator.bat"
            batch.write_bytes("\r\n".join([*docs.batch(), ""]).encode("ascii"))
            env = {**os.environ, **self.host_env(host, 0)}
            subprocess.run([*self.backend.launcher, "cmd", "/c", self.backend.shown(batch)],
                           cwd=host.temp, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            wait_until(lambda: self.record(host), "host start")
            assert f"cwd {self.backend.shown(host.root)}" in self.record(host), self.record(host)
            assert marker_value(host.root / ACTIVE) == season_of(datetime.date.today())
        finally:
            host.close()

    def arguments(self, _docs: Documents) -> None:
        """The rest of zmien.exe's command line after " -- " is the host's, exactly as written;
        its exit code comes back, a host that is missing gives 127 and a file that is no program
        126."""
        host = self.host()
        try:
            sim = self.backend.shown(host.root / "symulator.exe")
            rest = f'"{sim}" "a  b" c\\"d "e f\\\\" "" -h -- \\\\x'
            line = f'"{self.backend.shown(host.program)}" lato -- {rest}'
            run = self.start_line(host, line, self.backend.shown(host.temp),
                                  {**self.host_env(host, 7), **without_display()})
            assert run.wait(120) == 7, run.stderr()
            assert self.record(host) == [f"line {rest}", "arg a  b", 'arg c"d', "arg e f\\",
                                         "arg ", "arg -h", "arg --", "arg \\\\x",
                                         f"cwd {self.backend.shown(host.temp)}"], self.record(host)
            assert marker_value(host.root / ACTIVE) == "lato"
            # The system's reason for a file that is no program names it where the system's
            # words have an insert: no "%1" for the player.
            notes = host.root / "notatki.txt"
            notes.write_text("notatki\n", encoding="utf-8")
            shown = self.backend.shown(notes)
            for target, code, said in [("brak.exe", 127, ["nie ma takiego programu"]),
                                       (shown, 126, [shown, "Sprawdź, czy po -- podano plik "
                                                     "programu"])]:
                run = start([*self.backend.launcher, str(host.program), "zima", "--", target],
                            host.temp, host.temp, without_display())
                assert run.wait(120) == code, f"{target}: {run.process.returncode} {run.stderr()}"
                expect_in_order("stderr", run.stderr(),
                                [f"nie można uruchomić programu „{target}”: ", *said])
                assert "%1" not in run.stderr(), run.stderr()
        finally:
            host.close()

    def refusal_without_display(self, _docs: Documents) -> None:
        host = self.host()
        try:
            refusing_host(host, "wiosna")
            run = start([*self.backend.launcher, str(host.program), "wiosna", "--",
                         self.backend.shown(host.root / "symulator.exe")], host.temp, host.temp,
                        {**self.host_env(host, 6), **without_display()})
            assert run.wait(120) == 6, run.stderr()
            assert self.record(host), "the host did not start"
            expect_in_order("stderr", run.stderr(), ["Nie ma folderu textures_wiosna",
                                                     "pory roku zima.\n"])
        finally:
            host.close()

    def refusal_box(self, docs: Documents) -> None:
        """The shortcut after a refusal: the console goes, a message box gives the refusal and
        the season, and the host starts only after OK."""
        if not os.environ.get("DISPLAY"):
            raise Skipped("needs DISPLAY")
        host = self.host()
        try:
            season = season_of(datetime.date.today())
            refusing_host(host, season)
            line, folder = self.shortcut_line(docs, host)
            run = self.start_line(host, line, folder, self.host_env(host, 2))
            box = wait_until(lambda: windows_named("Zmieniacz"), "refusal box")[0]
            texts = host.temp / "texts.txt"
            probe = subprocess.run([*self.backend.launcher, str(self.tools / "dialog_probe.exe"),
                                    "Zmieniacz", self.backend.shown(host.temp / "buttons.txt"),
                                    self.backend.shown(texts)], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=60)
            assert probe.returncode == 0, "dialog_probe.exe finds no box captioned Zmieniacz"
            shown = texts.read_text(encoding="utf-8").replace("\r\n", "\n")
            expect_in_order("the box", shown, [f"Nie ma folderu textures_{season}",
                                               "Symulator uruchomi się teraz z zestawem "
                                               "tekstur pory roku"])
            time.sleep(1)
            assert self.record(host) is None, "the host started before the box's OK"
            assert not self.console_of_zmien(), "zmien.exe's console stays with the box"
            acknowledge(box)
            assert run.wait(120) == 2, run.stderr()
            assert self.record(host), "the host did not start after OK"
        finally:
            host.close()

    def checks(self) -> list[tuple[str, Callable[[Documents], None]]]:
        return [("shortcut", self.shortcut), ("steam_windows", self.steam),
                ("batch_file", self.batch),
                ("host_arguments", self.arguments),
                ("refusal_without_display", self.refusal_without_display),
                ("refusal_box", self.refusal_box)]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--backend", choices=BACKENDS, required=True)
    parser.add_argument("--program", type=Path, required=True, help="zmien or zmien.exe")
    parser.add_argument("--window-program", type=Path, help="the Linux zmieniacz")
    parser.add_argument("--test-host", type=Path, help="test_host.exe")
    parser.add_argument("--sample-host", type=Path, required=True)
    parser.add_argument("--source", type=Path, required=True, help="the source tree")
    parser.add_argument("--wine-prefix", type=Path, required=True)
    parser.add_argument("checks", nargs="*", help="the checks to run (default: all)")
    args = parser.parse_args()
    os.environ["LC_ALL"] = "C.UTF-8"
    try:
        if not args.program.is_file():
            raise Skipped(f"{args.program} is not built")
        if args.backend == "wine" and not (args.test_host and args.test_host.is_file()):
            raise Skipped("test_host.exe is not built")
        runner = Native(args) if args.backend == "linux" else Wine(args)
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP
    docs = Documents(args.source)
    return run_checks(args.backend, [(name, lambda check=check: check(docs))
                                     for name, check in runner.checks()
                                     if not args.checks or name in args.checks], "checks")


if __name__ == "__main__":
    sys.exit(main())
