#!/usr/bin/env python3
"""The tar.gz as a player on another distribution or a Steam Deck gets it: made by cpack from the
linux-portable preset's tree (built first by the `tree` case, the fixture of the others) and
unpacked into a temporary folder whose name holds a space, quotes, a dollar, a percent sign and a
backslash. Its programs start through the dynamic loader told to look for libraries only in a
folder holding the pinned ones (app/linux/portable_libraries.txt: glibc, X11 and the font
libraries, and what those load themselves): `zmien --version`, a switch and a refusal in a copy
of the sample host folder, and the window under X, switching and showing a failure. Its
`zainstaluj` writes the menu entry and the icon under a temporary XDG_DATA_HOME and nothing
elsewhere, the entry valid and naming the tree's program as the desktop reads it (GLib's own
`gio launch` starts it), mended after the tree moves, and `zainstaluj --usun` leaves nothing
behind. The guide's Steam Deck launch option runs as Steam runs it, with the tree's zmien and
its window. One case per run; exit code 77 means skipped."""

import argparse
import configparser
import dataclasses
import datetime
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
sys.path.insert(0, str(SOURCE / "tests" / "support"))
sys.path.insert(0, str(SOURCE / "scripts" / "lib"))
sys.path.insert(0, str(SOURCE / "tests" / "console"))
import launcher_test as launcher  # noqa: E402
import portable  # noqa: E402
import window_test as harness  # noqa: E402
import xwindows as x  # noqa: E402
from host_sets import ACTIVE, MARKER, SKIP, Skipped, marker_value  # noqa: E402

APP_ID = "pl.zmieniacz.Zmieniacz"
PRESET = "linux-portable"
# A folder name with what the desktop entry's quoting must escape, and a space. GLib (gio launch)
# looks for Exec's program before it reads %% as a percent sign, and so finds no program under
# a folder with a "%" in its name: the launch case takes a folder without it.
AWKWARD = 'Gry "$HOME" 100% \\`x`'
LAUNCHED = 'Gry "$HOME" \\`x`'


def run(command: list[str], **options) -> subprocess.CompletedProcess:
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **options)


def must(command: list[str], **options) -> subprocess.CompletedProcess:
    result = run(command, **options)
    assert result.returncode == 0, \
        f"{' '.join(command)}: exit {result.returncode}\n{result.stdout}{result.stderr}"
    return result


def case_tree(args) -> None:
    """Builds the linux-portable preset's tree and makes the tar.gz the release makes from it."""
    must(["cmake", "--preset", PRESET], cwd=SOURCE)
    must(["cmake", "--build", "--preset", PRESET, "-j", "4"], cwd=SOURCE)
    shutil.rmtree(args.packages, ignore_errors=True)
    must(["cpack", "--config", str(SOURCE / "build" / PRESET / "CPackConfig.cmake"), "-G", "TGZ",
          "-B", str(args.packages)])
    made = sorted(args.packages.glob("*.tar.gz"))
    assert len(made) == 1, f"cpack made {[path.name for path in made]}"
    print(f"made {made[0]} ({made[0].stat().st_size} bytes)")


class Unpacked:
    """The tar.gz unpacked into a folder of its own, and a folder of the pinned libraries."""

    def __init__(self, packages: Path, folder: str = AWKWARD):
        made = sorted(packages.glob("*.tar.gz"))
        if len(made) != 1:
            raise AssertionError(f"{packages} holds {[p.name for p in made]}: run the case tree")
        self.temp = Path(tempfile.mkdtemp(prefix="zmieniacz-portable-"))
        (self.temp / folder).mkdir()
        must(["tar", "-xzf", str(made[0]), "-C", str(self.temp / folder)])
        tops = list((self.temp / folder).iterdir())
        assert len(tops) == 1, f"the tar.gz holds {[p.name for p in tops]}, not one folder"
        self.tree = tops[0]
        self.libraries = portable.library_folder(self.temp / "libraries")

    def program(self, name: str) -> Path:
        return self.tree / "bin" / name

    def loader(self, name: str, *arguments: str) -> list[str]:
        return portable.loader_command(self.libraries, self.program(name), *arguments)

    def close(self) -> None:
        shutil.rmtree(self.temp, ignore_errors=True)


def case_libraries(unpacked: Unpacked, args) -> None:
    """The programs need what app/linux/portable_libraries.txt pins, glibc no newer than its
    floor, and the loader finds every library they need in the folder of the pinned ones; the
    guide in the tar.gz states that floor."""
    programs = {name: unpacked.program(name) for name in portable.PROGRAMS}
    problems = portable.problems(programs, "the tar.gz")
    assert not problems, "\n".join(problems)
    for name, program in programs.items():
        outside = portable.loaded_from_outside(unpacked.libraries, program)
        assert not outside, f"{name} loads {outside} from outside the pinned libraries"
    # The players read the floor in the guide at the top of the tree.
    _, floor = portable.pinned()
    stated = set(re.findall(r"glibc (\d+\.\d+)", (unpacked.tree / "CZYTAJ-LINUX.md").read_text()))
    assert stated == {floor}, f"CZYTAJ-LINUX.md states glibc {sorted(stated)}, the floor is {floor}"


def case_zmien(unpacked: Unpacked, args) -> None:
    """zmien through the loader with the pinned libraries alone: --version; a switch of a host
    folder named by --katalog; a refusal (the chosen set's marker names another season), which
    goes through the C++ runtime's exceptions, renames nothing and says why."""
    shown = must(unpacked.loader("zmien", "--version"))
    assert re.fullmatch(r"zmien \d+\.\d+(\.\d+)*\n", shown.stdout), shown.stdout
    host = harness.Host(args.sample_host, unpacked.program("zmien"), harness.BACKENDS["linux"],
                        beside=False)
    try:
        def zmien(*arguments: str) -> subprocess.CompletedProcess:
            return run(unpacked.loader("zmien", *arguments, "--katalog", str(host.root)),
                       cwd=host.elsewhere, stdin=subprocess.DEVNULL)

        switched = zmien("zima")
        assert switched.returncode == 0, f"zmien zima: {switched}"
        host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")
        (host.root / "textures_lato" / MARKER).write_text("zima\n", encoding="ascii")
        before = host.tree()
        refused = zmien("lato")
        assert refused.returncode == 1 and "textures_lato" in refused.stderr, \
            f"zmien lato with the summer set marked zima: {refused}"
        assert host.tree() == before, "the refusal renamed something"
    finally:
        host.close()


def mapped_libraries(pid: int) -> set[Path]:
    """The shared objects a running process has mapped."""
    maps = Path(f"/proc/{pid}/maps").read_text().splitlines()
    return {Path(line.split(None, 5)[5]) for line in maps
            if len(line.split(None, 5)) == 6 and ".so" in line.split(None, 5)[5]}


def case_window(unpacked: Unpacked, args) -> None:
    """The window through the loader with the pinned libraries alone, told the host's folder:
    it maps no library from elsewhere (the loader aside), switches, and ends with 0. Told a
    folder that is not there, it says so in an error box (a failure that the C++ runtime
    unwinds) and ends with 1."""
    backend = dataclasses.replace(
        harness.BACKENDS["linux"],
        launcher=tuple(unpacked.loader("zmieniacz")[:-1]))
    program = unpacked.program("zmieniacz")
    harness.check_environment(backend, program)
    args.artifacts.mkdir(parents=True, exist_ok=True)
    layout = harness.Layout(args.layout_dump)
    host = harness.Host(args.sample_host, program, backend, beside=False)
    started = []
    try:
        environment = {**os.environ, "HOME": str(host.temp),
                       "XDG_CONFIG_HOME": str(host.temp / ".config")}
        window = harness.Program(backend, host, layout, args.artifacts, "portable-window",
                                 (str(host.root),), environment=environment)
        started.append(window)
        window.main_window()
        allowed = {Path(portable.LOADER).resolve(),
                   *(link.resolve() for link in unpacked.libraries.iterdir())}
        stray = sorted(str(path) for path in mapped_libraries(window.process.pid)
                       if path.resolve() not in allowed
                       and not any(path.name.startswith(name) for name in portable.OPTIONAL))
        assert not stray, f"the window mapped libraries from elsewhere: {stray}"
        harness.swap_and_dismiss(window, "zima")
        assert window.exit_code() == 0, "exit code after the swap"
        host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")

        missing = harness.Program(backend, host, layout, args.artifacts, "portable-missing",
                                  (str(host.temp / "nie-ma"),), environment=environment)
        started.append(missing)
        # Started by the loader, the program reads its name as the loader's, which the box then
        # bears as its caption: the box is the one window it shows.
        box = x.poll("the error box", lambda: next(iter(missing.windows()), None), 15)
        missing.dismiss(box)
        assert missing.exit_code() == 1, "exit code after a folder that is not there"
    finally:
        for window in started:
            window.stop()
        host.close()


class Desktop:
    """A home folder and an XDG_DATA_HOME of their own for zainstaluj."""

    def __init__(self, unpacked: Unpacked):
        self.home = unpacked.temp / "home"
        self.data = unpacked.temp / "data"
        self.home.mkdir()
        self.data.mkdir()
        self.environment = {**os.environ, "HOME": str(self.home), "XDG_DATA_HOME": str(self.data)}

    def zainstaluj(self, tree: Path, *arguments: str, code: int = 0,
                   environment: dict | None = None) -> subprocess.CompletedProcess:
        # Started from elsewhere, as a file manager does: the script finds its tree itself.
        result = run([str(tree / "zainstaluj"), *arguments], cwd=self.home,
                     env=environment or self.environment, stdin=subprocess.DEVNULL)
        assert result.returncode == code, \
            f"zainstaluj {' '.join(arguments)}: exit {result.returncode}, not {code}\n" \
            f"{result.stdout}{result.stderr}"
        return result

    def entry(self, data: Path | None = None) -> Path:
        return (data or self.data) / "applications" / f"{APP_ID}.desktop"


def snapshot(folder: Path) -> dict[str, tuple]:
    items = {}
    for path in sorted(folder.rglob("*")):
        info = path.lstat()
        items[str(path.relative_to(folder))] = (
            "dir" if path.is_dir() and not path.is_symlink() else "other",
            path.read_bytes() if path.is_file() and not path.is_symlink() else None,
            info.st_mode)
    return items


def desktop_string(value: str) -> str:
    """A string value of a desktop entry with its escapes read (\\s, \\n, \\t, \\r, \\\\)."""
    return re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(
        m.group(1), m.group(1)), value)


def exec_arguments(value: str) -> list[str]:
    """Exec's arguments as the Desktop Entry rules read them: the string's escapes
    first, then double-quoted arguments with \\", \\`, \\$ and \\\\ escaped, %% a percent."""
    text = desktop_string(value)
    arguments, current, quoted, index, started = [], "", False, 0, False
    while index < len(text):
        char = text[index]
        if quoted:
            if char == "\\" and index + 1 < len(text) and text[index + 1] in '"`$\\':
                current += text[index + 1]
                index += 1
            elif char == '"':
                quoted = False
            else:
                current += char
        elif char == '"':
            quoted, started = True, True
        elif char == " ":
            if started:
                arguments.append(current)
            current, started = "", False
        else:
            current += char
            started = True
        index += 1
    assert not quoted, f"Exec={value} leaves a quote open"
    if started:
        arguments.append(current)
    return [argument.replace("%%", "%") for argument in arguments]


def read_entry(path: Path) -> configparser.ConfigParser:
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # the keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser


def expect_installed(desktop: Desktop, tree: Path) -> None:
    """The entry is valid, starts the tree's window (its action with --wybierz), and the icon
    is there at every size the tree has."""
    entry = desktop.entry()
    validated = run(["desktop-file-validate", str(entry)])
    assert validated.returncode == 0 and not validated.stdout.strip(), \
        f"desktop-file-validate:\n{validated.stdout}{validated.stderr}"
    parser = read_entry(entry)
    program = str(tree / "bin" / "zmieniacz")
    main = parser["Desktop Entry"]
    assert exec_arguments(main["Exec"]) == [program], f"Exec={main['Exec']}"
    assert desktop_string(main["TryExec"]) == program, f"TryExec={main['TryExec']}"
    action = parser["Desktop Action wybierz-katalog"]
    assert action["Name"] == "Wybierz inny katalog symulatora", dict(action)
    assert exec_arguments(action["Exec"]) == [program, "--wybierz"], f"Exec={action['Exec']}"
    shipped = read_entry(tree / "share" / "applications" / f"{APP_ID}.desktop")
    for group in shipped.sections():
        for key, value in shipped[group].items():
            if key not in ("Exec", "TryExec"):
                assert parser[group].get(key) == value, f"[{group}] {key}: {parser[group].get(key)}"
    icons = sorted(path.relative_to(tree / "share").as_posix()
                   for path in (tree / "share" / "icons").rglob("*.png"))
    assert icons, "the tree holds no icon"
    for icon in icons:
        assert (desktop.data / icon).read_bytes() == (tree / "share" / icon).read_bytes(), \
            f"{icon} is not installed under {desktop.data}"


def case_desktop(unpacked: Unpacked, args) -> None:
    """zainstaluj writes the entry and the icons under XDG_DATA_HOME and nothing else: the home
    folder, the tree and all else stay as they were, and a second run changes nothing. Once
    the tree has moved, running it from there mends the paths. `--usun` leaves XDG_DATA_HOME
    as it found it, a second `--usun` says there is nothing to remove; a relative XDG_DATA_HOME
    is ignored for ~/.local/share; an unknown option is wrong usage."""
    desktop = Desktop(unpacked)
    (desktop.data / "applications").mkdir()
    (desktop.data / "applications" / "inny.desktop").write_text("[Desktop Entry]\n")
    data_before = snapshot(desktop.data)
    # Everything else of the test's folder: the home folder and the tree among it.
    def elsewhere() -> dict[str, tuple]:
        return {name: item for name, item in snapshot(unpacked.temp).items()
                if not (unpacked.temp / name).is_relative_to(desktop.data)}
    elsewhere_before = elsewhere()
    installed = desktop.zainstaluj(unpacked.tree)
    assert str(unpacked.tree / "bin" / "zmieniacz") in installed.stdout, installed.stdout
    # The folder's name holds a "%", which GNOME's menu cannot take: the player is told.
    assert "menu GNOME nie pokaże wpisu" in installed.stderr, installed.stderr
    expect_installed(desktop, unpacked.tree)
    changed = sorted(set(elsewhere().items()) ^ set(elsewhere_before.items()))
    assert not changed, f"zainstaluj wrote outside XDG_DATA_HOME: {[name for name, _ in changed]}"
    once = snapshot(desktop.data)
    desktop.zainstaluj(unpacked.tree)
    assert snapshot(desktop.data) == once, "a second run changed what the first wrote"

    moved = unpacked.temp / "przeniesiony" / unpacked.tree.name
    moved.parent.mkdir()
    unpacked.tree.rename(moved)
    desktop.zainstaluj(moved)
    expect_installed(desktop, moved)

    removed = desktop.zainstaluj(moved, "--usun")
    assert "Usunięto" in removed.stdout, removed.stdout
    assert snapshot(desktop.data) == data_before, \
        f"--usun left {sorted(set(snapshot(desktop.data)) - set(data_before))}"
    again = desktop.zainstaluj(moved, "--usun")
    assert "nic nie usunięto" in again.stdout, again.stdout
    assert snapshot(desktop.data) == data_before

    relative = {**desktop.environment, "XDG_DATA_HOME": "dane"}
    desktop.zainstaluj(moved, environment=relative)
    assert desktop.entry(desktop.home / ".local" / "share").is_file(), \
        "a relative XDG_DATA_HOME was not ignored for ~/.local/share"
    assert not (desktop.home / "dane").exists()
    desktop.zainstaluj(moved, "--usun", environment=relative)
    assert not desktop.entry(desktop.home / ".local" / "share").exists()

    wrong = desktop.zainstaluj(moved, "--nieznana", code=2)
    assert wrong.stderr.startswith("Nieznana opcja --nieznana."), wrong.stderr
    unpacked.tree = moved


def processes_of(program: Path) -> list[int]:
    found = []
    for folder in Path("/proc").iterdir():
        if folder.name.isdigit():
            try:
                if Path(os.readlink(folder / "exe")) == program:
                    found.append(int(folder.name))
            except OSError:
                continue
    return found


def shown_by(program: Path, title: str | None = None) -> tuple[int, int] | None:
    """A process of program and its viewable window (of that title), if one is up."""
    for pid in processes_of(program):
        for window in x.windows_of(pid):
            if x.is_viewable(window) and title in (None, x.title(window)):
                return pid, window
    return None


def case_launch(unpacked: Unpacked, args) -> None:
    """The installed entry started as a GNOME desktop starts it (GLib's `gio launch`), with the
    host's folder remembered: the window that opens is the tree's program, on that folder."""
    if shutil.which("gio") is None:
        raise Skipped("gio is not installed (Debian package libglib2.0-bin)")
    program = unpacked.program("zmieniacz")
    harness.check_environment(harness.BACKENDS["linux"], program)
    args.artifacts.mkdir(parents=True, exist_ok=True)
    desktop = Desktop(unpacked)
    desktop.zainstaluj(unpacked.tree)
    host = harness.Host(args.sample_host, program, harness.BACKENDS["linux"], beside=False)
    config = desktop.home / ".config"
    (config / "zmieniacz").mkdir(parents=True)
    (config / "zmieniacz" / "katalog").write_text(f"{host.root}\n", encoding="utf-8")
    environment = {**desktop.environment, "XDG_CONFIG_HOME": str(config)}
    try:
        # The window inherits gio's output: a file, not a pipe that would stay open while it runs.
        with open(args.artifacts / "portable-launch.log", "wb") as log:
            launched = subprocess.run(["gio", "launch", str(desktop.entry())], env=environment,
                                      cwd=desktop.home, stdin=subprocess.DEVNULL, stdout=log,
                                      stderr=subprocess.STDOUT, timeout=60)
        log = (args.artifacts / "portable-launch.log").read_text()
        assert launched.returncode == 0, f"gio launch: exit {launched.returncode}\n{log}"

        pid, main = x.poll(f"the window of {program}",
                           lambda: shown_by(program, harness.WINDOW_TITLE), 15)
        x.request_close(main)
        x.poll("the window to close", lambda: pid not in processes_of(program), 10)
    finally:
        for pid in processes_of(program):
            os.kill(pid, 9)
        host.close()


def steam_deck_line(tree: Path) -> str:
    """The guide's Steam launch option for the Steam Deck, the tree's path in place of the
    unpacked tar.gz's in /home/deck."""
    guide = (tree / "CZYTAJ-LINUX.md").read_text()
    lines = [line.strip() for line in guide.splitlines()
             if "%command%" in line and "/home/deck/" in line]
    assert len(lines) == 1, f"the guide gives {lines} as the Steam Deck's launch option"
    # zmien's path quoted for sh, as zainstaluj prints it.
    line, replaced = re.subn(r"^'/home/deck/Zmieniacz-<wersja>-linux-x86_64/bin/zmien' ",
                             lambda _: f"{shlex.quote(str(tree / 'bin' / 'zmien'))} ", lines[0])
    assert replaced == 1, f"the launch option {lines[0]!r} names no zmien in the unpacked tree"
    return line


def case_steam(unpacked: Unpacked, args) -> None:
    """The guide's Steam Deck launch option as Steam runs it (`sh -c` in the install folder,
    %command% a Proton line) with the tree's zmien: today's season is switched to and Proton
    runs. After a refusal, in desktop mode the tree's own window shows it first and the host
    starts once it is acknowledged; in Game Mode (gamescope) no window, the host at once and the
    refusal on standard error."""
    line = steam_deck_line(unpacked.tree)
    program = unpacked.program("zmien")
    harness.check_environment(harness.BACKENDS["linux"], unpacked.program("zmieniacz"))
    season = launcher.season_of(datetime.date.today())
    host = harness.Host(args.sample_host, program, harness.BACKENDS["linux"], beside=False)
    try:
        proton = host.temp / "proton"
        record = host.temp / "proton.rec"
        proton.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{record}"\nexit 3\n')
        proton.chmod(0o755)
        sim = host.root / "sim.exe"
        sim.write_bytes(b"MZ")
        command = f"{shlex.quote(str(proton))} waitforexitandrun {shlex.quote(str(sim))}"
        desktop = {**os.environ, "XDG_CURRENT_DESKTOP": "KDE"}

        def launch(environment: dict) -> subprocess.Popen:
            record.unlink(missing_ok=True)
            return subprocess.Popen(["sh", "-c", line.replace("%command%", command)],
                                    cwd=host.root, env=environment, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=stderr)

        with open(host.temp / "stderr.txt", "wb") as stderr:
            assert launch(desktop).wait(60) == 3, (host.temp / "stderr.txt").read_text()
        assert record.read_text().split("\n")[:-1] == ["waitforexitandrun", str(sim)]
        assert marker_value(host.root / ACTIVE) == season, "today's season is not active"

        # A refusal: the chosen set's marker names another season.
        if (host.root / f"textures_{season}").exists():
            chosen = host.root / f"textures_{season}"
        else:
            parked = next(p for p in host.root.iterdir() if p.name.startswith("textures_"))
            (host.root / ACTIVE).rename(host.root / f"textures_{season}")
            parked.rename(host.root / ACTIVE)
            chosen = host.root / f"textures_{season}"
        other = "lato" if season != "lato" else "zima"
        (chosen / MARKER).write_text(f"{other}\n", encoding="ascii")
        before = host.tree()
        with open(host.temp / "stderr.txt", "wb") as stderr:
            run = launch(desktop)
            _, window = x.poll("the refusal's window of the tree's zmieniacz",
                               lambda: shown_by(unpacked.program("zmieniacz")), 15)
            assert not record.exists() and run.poll() is None, "the host started before the OK"
            launcher.acknowledge(window)
            assert run.wait(60) == 3, (host.temp / "stderr.txt").read_text()
        assert record.exists(), "the host did not start after the refusal"
        with open(host.temp / "stderr.txt", "wb") as stderr:
            game_mode = launch({**desktop, "XDG_CURRENT_DESKTOP": "gamescope"})
            assert game_mode.wait(30) == 3
        refusal = (host.temp / "stderr.txt").read_text()
        assert "textures_" in refusal, f"no refusal on standard error in Game Mode: {refusal!r}"
        assert record.exists(), "the host did not start in Game Mode"
        assert host.tree() == before, "a refusal renamed something"
    finally:
        host.close()


def case_printed_lines(unpacked: Unpacked, args) -> None:
    """The Steam launch option and the Lutris prefix that zainstaluj prints, in a folder whose
    name holds a single quote among the rest, run as the launchers run them with PATH=/usr/bin:/bin
    (where no zmien is): Steam's through `sh -c` in the install folder, %command% a Proton line;
    Lutris's words before wine and the host. Each switches to today's season and starts the
    host, whose exit code comes back."""
    installed = Desktop(unpacked).zainstaluj(unpacked.tree).stdout
    steam = [line.strip() for line in installed.splitlines() if line.endswith(" auto -- %command%")]
    lutris = [line.strip() for line in installed.splitlines() if line.endswith(" auto --")]
    assert len(steam) == 1 and len(lutris) == 1, f"zainstaluj printed:\n{installed}"
    season = launcher.season_of(datetime.date.today())
    plain = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/root"), "LC_ALL": "C.UTF-8"}
    for launch in ("steam", "lutris"):
        host = harness.Host(args.sample_host, unpacked.program("zmien"), harness.BACKENDS["linux"],
                            beside=False)
        try:
            record = host.temp / "host.rec"
            stand_in = host.temp / ("proton" if launch == "steam" else "wine")
            stand_in.write_text(f'#!/bin/sh\n{{ pwd; printf "%s\\n" "$@"; }} > "{record}"\nexit 3\n')
            stand_in.chmod(0o755)
            sim = host.root / "sim.exe"
            sim.write_bytes(b"MZ")
            if launch == "steam":
                command = " ".join(shlex.quote(word) for word in
                                   [str(stand_in), "waitforexitandrun", str(sim)])
                words = ["sh", "-c", steam[0].replace("%command%", command)]
                expected = [str(host.root), "waitforexitandrun", str(sim)]
            else:
                words = [*shlex.split(lutris[0]), str(stand_in), str(sim)]
                expected = [str(host.root), str(sim)]
            ran = run(words, cwd=host.root, env=plain, stdin=subprocess.DEVNULL)
            assert ran.returncode == 3, f"{launch}: {words}: exit {ran.returncode}\n{ran.stderr}"
            assert record.read_text().split("\n")[:-1] == expected, f"{launch}: {record.read_text()}"
            assert marker_value(host.root / ACTIVE) == season, f"{launch}: {season} is not active"
        finally:
            host.close()


CASES = {
    "libraries": case_libraries,
    "zmien": case_zmien,
    "window": case_window,
    "desktop": case_desktop,
    "launch": case_launch,
    "steam": case_steam,
    "printed_lines": case_printed_lines,
}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--packages", type=Path, required=True,
                        help="where the tree case puts the tar.gz, and the others find it")
    parser.add_argument("--layout-dump")
    parser.add_argument("--sample-host", type=Path)
    parser.add_argument("--artifacts", type=Path)
    parser.add_argument("case", choices=("tree", *CASES))
    args = parser.parse_args()
    missing = [tool for tool in ("cmake", "cpack", "readelf", "objdump", "ldd",
                                 "desktop-file-validate") if shutil.which(tool) is None]
    if missing or not Path(portable.LOADER).exists():
        print(f"skipped: not installed: {' '.join(missing) or portable.LOADER}")
        return SKIP
    try:
        if args.case == "tree":
            case_tree(args)
        else:
            folder = {"launch": LAUNCHED, "printed_lines": f"{AWKWARD} it's"}.get(args.case, AWKWARD)
            unpacked = Unpacked(args.packages, folder)
            try:
                CASES[args.case](unpacked, args)
            finally:
                unpacked.close()
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP
    print(f"portable {args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
