#!/usr/bin/env python3
"""Window tests: the real program in a fresh copy of the sample host folder, started from another
folder, clicked under X at the control centres the form resource gives, and the folders on disk
checked afterwards. One case per run; exit code 77 means skipped.

Needs DISPLAY (scripts/test starts Xvfb) and, for the Wine backend, WINEPREFIX (scripts/test
prepares build/wineprefix; without it the prefix of this build tree is used)."""

import argparse
import contextlib
import functools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, replace
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "lib"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import wine_loader  # noqa: E402
from host_sets import (ACTIVE, MARKER, PARKED, SKIP, Skipped, marker_value,  # noqa: E402
                       remove_host, set_contents)
import xwindows as x  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
NOTICE_CAPTION = "Komunikat"
# The form gives no title, so the window shows the program's name, which taskbars show.
WINDOW_TITLE = "Zmieniacz"
BUTTON_ROW = 40  # the height of a message box's button row, in pixels, on either backend
DIALOG_PROBE: Path | None = None  # set from the command line


@dataclass(frozen=True)
class Backend:
    name: str
    program_name: str  # as placed in the host folder
    title: str  # the application title: the error boxes' caption
    launcher: tuple[str, ...]  # for Wine, the loader of the program's width, chosen at start
    tools: tuple[str, ...]
    start_timeout: float  # the first start in a Wine prefix is slow
    # For Wine, the 64-bit loader: it boots the 64-bit prefix and writes the registry's own view
    # (a 32-bit reg.exe would write the WoW64 one).
    prefix_launcher: tuple[str, ...] = ()


BACKENDS = {
    # One title on both: the program's name as the desktop shows it.
    "linux": Backend("linux", "zmieniacz", "Zmieniacz", (), (), 15),
    "wine": Backend("wine", "Zmieniacz.exe", "Zmieniacz", (), ("wineserver",), 90),
}


class Layout:
    """The form resource as layout_dump prints it."""

    def __init__(self, dump: str):
        data = json.loads(subprocess.run([dump], capture_output=True, text=True, check=True,
                                         timeout=10).stdout)
        self.form = data["form"]
        self.controls = {control["name"]: control for control in data["controls"]}

    def free_point(self) -> tuple[int, int]:
        """A point of the client area that no control covers."""
        margin = 2
        for top in range(margin, self.form["clientHeight"] - margin):
            for left in range(self.form["clientWidth"] - margin - 1, margin - 1, -1):
                if not any(c["left"] - margin <= left < c["left"] + c["width"] + margin and
                           c["top"] - margin <= top < c["top"] + c["height"] + margin
                           for c in self.controls.values()):
                    return left, top
        raise AssertionError("the controls cover the whole form")

    def centre(self, name: str) -> tuple[int, int]:
        control = self.controls[name]
        return control["left"] + control["width"] // 2, control["top"] + control["height"] // 2


class Host:
    """A fresh copy of the sample host folder with the program beside the sets, arranged so that
    a swap has work to do: the autumn set active, the winter set parked."""

    def __init__(self, sample: Path, program: Path, backend: Backend, beside: bool = True):
        """beside: the program is copied into the host folder, as on Windows; otherwise it stays
        where it is (an installed program) and is told the folder or asks for it."""
        self.temp = Path(tempfile.mkdtemp(prefix=f"zmieniacz-e2e-{backend.name}-"))
        self.root = self.temp / "host"
        self.elsewhere = self.temp / "elsewhere"  # the current directory of the program
        self.elsewhere.mkdir()
        shutil.copytree(sample, self.root, symlinks=True)
        if marker_value(self.root / ACTIVE) != "zima" or (self.root / "textures_zima").exists():
            raise AssertionError(f"{sample} no longer holds the sets this test arranges")
        (self.root / ACTIVE).rename(self.root / "textures_zima")
        (self.root / "textures_jesien").rename(self.root / ACTIVE)
        self.program = self.root / backend.program_name if beside else program
        if beside:
            shutil.copy2(program, self.program)
        self.initial_sets = self.sets()

    def close(self) -> None:
        remove_host(self.temp, self.root)

    def sets(self) -> dict[str, tuple]:
        return {path.name: set_contents(path) for path in self.root.iterdir()
                if path.is_dir() and path.name.startswith(ACTIVE)}

    def tree(self) -> dict[str, tuple]:
        """Every item under the host folder: folders by name, files with size and mtime."""
        items = {}
        for path in self.root.rglob("*"):
            name = str(path.relative_to(self.root))
            info = path.lstat()
            items[name] = ("dir",) if path.is_dir() else ("file", info.st_size, info.st_mtime_ns)
        return items

    def expect_sets(self, renamed: dict[str, str], active_season: str) -> None:
        """Every set is present under its expected name (renamed: old name to new), with its
        marker inside naming the season its folder name says."""
        expected = {renamed.get(name, name): contents
                    for name, contents in self.initial_sets.items()}
        actual = self.sets()
        assert actual == expected, (f"sets on disk {sorted(actual)} differ from the expected "
                                    f"{sorted(expected)} or their contents moved: {actual}")
        for name in actual:
            season = active_season if name == ACTIVE else name[len(PARKED):]
            value = marker_value(self.root / name)
            assert value == season, f"{name}/{MARKER} names {value!r}, expected {season!r}"


class Program:
    """The program started from the host's copy, in another current directory."""

    def __init__(self, backend: Backend, host: Host, layout: Layout, artifacts: Path, case: str,
                 arguments: tuple[str, ...] = (), cwd: Path | None = None,
                 environment: dict[str, str] | None = None):
        self.backend = backend
        self.layout = layout
        self.artifacts = artifacts
        self.log_path = artifacts / f"{backend.name}-{case}.log"
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen([*backend.launcher, str(host.program), *arguments],
                                        cwd=cwd or host.elsewhere, env=environment,
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.main = None
        self.sample = None  # the harness's Sample

    def stop(self) -> None:
        """Ends the program if a failed case left it running."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
            if self.backend.name == "wine":
                subprocess.run(["wineserver", "-k"], timeout=30, check=False)
        if not self.log.closed:
            self.log.close()

    def windows(self) -> list[int]:
        """The program's viewable top-level windows."""
        return [window for window in x.windows_of(self.process.pid) if x.is_viewable(window)]

    def started_as(self) -> str:
        """What was started, for failure messages: a window is looked for by this process id."""
        return f"process {self.process.pid}: {' '.join(self.process.args)}"

    def main_window(self) -> int:
        def started():
            if self.process.poll() is not None:
                raise AssertionError(f"the program exited with {self.process.returncode} "
                                     f"before showing its window ({self.started_as()})")
            windows = self.windows()
            return windows[0] if len(windows) == 1 else None

        self.main = x.poll(f"the main window, one viewable window of {self.started_as()}",
                           started, self.backend.start_timeout)
        return self.main

    def first_look_ended(self) -> None:
        """Waits for the window's first look at the folder, which it begins once on the screen:
        until it ends, Label5 says that it looks, and the options are as created."""
        looking = self.sample.looking_row()
        shot = self.artifacts / f"row-first-look-{self.backend.name}.png"

        def ended():
            painted_row(self.main, self.layout, shot)
            return (int(x.tool("identify", "-format", "%k", str(shot))) > 1
                    and not same_pixels(shot, looking))
        x.poll(f"the first look to end (Label5 still as {looking})", ended,
               self.backend.start_timeout, interval=0.1)

    def click(self, control: str) -> None:
        x.click(self.main, *self.layout.centre(control))

    def dialog(self, caption: str, timeout: float = 15) -> int:
        def shown():
            for window in self.windows():
                if window != self.main and x.title(window) == caption:
                    return window
            return None

        return x.poll(f"a message box captioned {caption!r}", shown, timeout)

    def dismiss(self, dialog: int) -> None:
        """Clicks into the box and presses Return for its default button."""
        box = x.geometry(dialog)
        x.click(dialog, box.width // 2, box.height // 3)
        x.key("Return")
        x.poll("the message box to close", lambda: dialog not in self.windows(), 10)

    def question_buttons(self, caption: str) -> list[tuple[str, bool]] | None:
        """Under Wine, the question's buttons as dialog_probe.exe reads them from the dialog:
        each button's text and whether Enter presses it (the default push button, which also has
        the focus). None on Linux: FLTK's buttons are no windows of their own."""
        if self.backend.name != "wine":
            return None
        return self.probe_dialog(caption)[0]

    def probe_dialog(self, caption: str) -> tuple[list[tuple[str, bool]], list[str]]:
        """Under Wine, what dialog_probe.exe reads from the dialog captioned caption: its buttons
        as question_buttons gives them, and the texts of its static controls (a message box's
        message)."""
        buttons, texts, _ = self.probe_dialog_lines(caption)
        return buttons, texts

    def probe_dialog_lines(self, caption: str) \
            -> tuple[list[tuple[str, bool]], list[str], list[int]]:
        """probe_dialog's answer, and for each static text the number of lines the system's
        word wrap lays it out in at the control's width."""
        if DIALOG_PROBE is None or not DIALOG_PROBE.is_file():
            raise AssertionError(f"dialog_probe.exe is not built ({DIALOG_PROBE})")
        with tempfile.TemporaryDirectory() as folder:
            listing, texts = Path(folder) / "buttons.txt", Path(folder) / "texts.txt"
            laid_out = Path(folder) / "lines.txt"
            shown = ["Z:" + str(path).replace("/", "\\") for path in (listing, texts, laid_out)]
            code = subprocess.run([*self.backend.launcher, str(DIALOG_PROBE), caption, *shown],
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=60).returncode
            assert code == 0, f"dialog_probe found no dialog captioned {caption!r} (exit {code})"
            rows = [line.split("\t") for line in
                    listing.read_text(encoding="utf-8").splitlines()]
            statics = texts.read_text(encoding="utf-8").split("\0")[:-1]
            lines = [int(n) for n in laid_out.read_text(encoding="utf-8").split()]
        for text, default, focus in rows:
            assert (default == "default") == (focus == "focus"), \
                f"button {text!r}: the default push button and the focus differ: {rows}"
        return [(text, default == "default") for text, default, _ in rows], statics, lines

    def expect_names_whole(self, caption: str, *names: str) -> None:
        """Under Wine, the box captioned caption shows each name whole on one line of its text,
        and the system's wrap breaks no line of that text again (it would break after the "!" of
        "!dontremove.txt")."""
        if self.backend.name != "wine":
            return
        _, texts, lines = self.probe_dialog_lines(caption)
        message = max(texts, key=len)
        for name in names:
            if name in message.replace("\n", ""):
                assert any(name in line for line in message.split("\n")), \
                    f"{name!r} is not whole on one line of {message!r}"
        drawn = lines[texts.index(message)]
        assert drawn == message.count("\n") + 1, \
            f"the system lays out {drawn} lines of the {message.count(chr(10)) + 1} in {message!r}"

    def expect_polish_question(self, question: int, yes_is_default: bool) -> None:
        buttons = self.question_buttons(x.title(question))
        if buttons is not None:
            expected = [("Tak", yes_is_default), ("Nie", not yes_is_default)]
            assert buttons == expected, f"the question's buttons are {buttons}, not {expected}"

    def exit_code(self, timeout: float = 15) -> int:
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program still runs {timeout:g} s later") from None

    def stays_quiet(self, seconds: float) -> None:
        """Nothing is shown and the program does not exit for a while after an input that must
        do nothing."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            assert self.process.poll() is None, "the program exited"
            assert self.windows() == [self.main], "a new window appeared"
            time.sleep(0.1)


class Sample:
    """status_sample of the same backend: the real form with a given status text, or the message
    box of a folder's state, to compare the program's pixels with."""

    def __init__(self, backend: Backend, path: Path, layout: "Layout", artifacts: Path):
        self.backend, self.path, self.layout, self.artifacts = backend, path, layout, artifacts

    def _start(self, mode: str, argument: str) -> subprocess.Popen:
        return subprocess.Popen([*self.backend.launcher, str(self.path), mode,
                                 argument.encode().hex()], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _window(self, process: subprocess.Popen, what: str) -> int:
        def shown():
            windows = [w for w in x.windows_of(process.pid) if x.is_viewable(w)]
            return windows[0] if len(windows) == 1 else None
        return x.poll(f"{what} of status_sample (process {process.pid})", shown,
                      self.backend.start_timeout)

    def _stop(self, process: subprocess.Popen) -> None:
        process.kill()
        process.wait(10)

    def activate_again(self, program: "Program") -> None:
        """Another window becomes the active one, then the program's window again: a click into
        each, as a player would. Xvfb has no window manager to move the input focus on a click,
        so the test moves it as a click-to-focus one would, then gives it back to the pointer."""
        process = self._start("row", "")
        try:
            other = self._window(process, "the form")
            for window in (other, program.main):
                x.click(window, *self.layout.free_point())
                x.focus(window)
                time.sleep(0.3)
        finally:
            x.focus(None)
            self._stop(process)

    def looking_row(self) -> Path:
        """Label5 as the form is created, while its first look runs; drawn once per build of
        the sample and kept among the artifacts for the other cases."""
        built = int(self.path.stat().st_mtime)
        kept = self.artifacts / f"expected-looking-{self.backend.name}-{built}.png"
        if not kept.exists():
            self.row(self.layout.controls["Label5"]["text"], "looking").replace(kept)
        return kept

    def row(self, text: str, name: str) -> Path:
        """The form's Label5 with text, as the program would draw it."""
        process = self._start("row", text)
        try:
            window = self._window(process, "the form")
            shot = self.artifacts / f"expected-{name}-{self.backend.name}.png"

            def drawn():
                # The form may be painted before its row's text is.
                painted_row(window, self.layout, shot)
                return not text or int(x.tool("identify", "-format", "%k", str(shot))) > 1
            x.poll(f"status_sample's row to show {text!r}", drawn, 10, interval=0.2)
            return shot
        finally:
            self._stop(process)

    def controls(self) -> tuple[tuple[int, int], list[tuple]]:
        """Under Wine, the form this backend builds, measured from inside its process (only it
        can use the form's font): the client size, and each control's text, whether it is a
        radio button, its bounds in the client area and the extent of its text."""
        with tempfile.TemporaryDirectory() as folder:
            listing = Path(folder) / "controls.txt"
            code = subprocess.run([*self.backend.launcher, str(self.path), "controls",
                                   shown_path(self.backend, listing)], stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60).returncode
            assert code == 0, f"status_sample controls: exit {code}"
            rows = [line.split("\t") for line in listing.read_text(encoding="utf-8").splitlines()]
        client = (int(rows[0][0]), int(rows[0][1]))
        return client, [(text, kind == "radio", *map(int, numbers))
                        for text, kind, *numbers in rows[1:]]

    def rows(self) -> tuple[int, str]:
        """Every kind of status row set in this backend's form, with and without a folder's
        name: the exit code (1: a row cut) and a line per row of what the label shows."""
        with tempfile.TemporaryDirectory() as folder:
            listing = Path(folder) / "rows.txt"
            code = subprocess.run([*self.backend.launcher, str(self.path), "rows",
                                   shown_path(self.backend, listing)], stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=120).returncode
            return code, listing.read_text(encoding="utf-8") if listing.exists() else ""

    def report(self, folder: Path, name: str, named: bool = False) -> Path:
        """The message box of folder's state, as a click on the row should show it: for the
        program's own folder, or for one named on the command line."""
        process = self._start("named" if named else "report", shown_path(self.backend, folder))
        try:
            box = self._window(process, "the message box")
            shot = self.artifacts / f"expected-{name}-{self.backend.name}.png"
            wait_painted(box, shot)
            return without_buttons(shot)
        finally:
            self._stop(process)


    @contextlib.contextmanager
    def holding(self, folder: Path):
        """Holds folder as another program's running swap does, until the block ends."""
        process = self._start("hold", shown_path(self.backend, folder))
        try:
            self._window(process, "the box saying the folder is held")
            yield
        finally:
            self._stop(process)

    def question(self, program: "Program", text: str) -> tuple[list[tuple[str, bool]], int]:
        """Under Wine, the question text where the common controls lack TaskDialogIndirect, "Nie"
        its default: its buttons as dialog_probe reads them, and status_sample's exit code
        after Return (10 for yes, 11 for no)."""
        process = self._start("question", text)
        try:
            box = self._window(process, "the question")
            buttons = program.question_buttons(x.title(box))
            geometry = x.geometry(box)
            x.click(box, geometry.width // 2, geometry.height // 3)
            x.key("Return")
            return buttons, process.wait(15)
        finally:
            if process.poll() is None:
                self._stop(process)


def shown_path(backend: Backend, folder: Path) -> str:
    """folder as the program of backend is given it."""
    return f"Z:{folder}".replace("/", "\\") if backend.name == "wine" else str(folder)


def wait_painted(window: int, shot: Path) -> None:
    def painted():
        x.screenshot(window, str(shot))
        return int(x.tool("identify", "-format", "%k", str(shot))) > 2
    x.poll("the window to be painted", painted, 10, interval=0.2)


def painted_row(window: int, layout: "Layout", shot: Path) -> Path:
    """Label5's pixels in window, which shows the main form: a screenshot cut to its bounds
    (scaled as the window is)."""
    whole = shot.with_suffix(".whole.png")
    wait_painted(window, whole)
    geometry = x.geometry(window)
    scale = geometry.width / layout.form["clientWidth"]
    row = layout.controls["Label5"]
    left, top = round(row["left"] * scale), round(row["top"] * scale)
    right = round((row["left"] + row["width"]) * scale)
    bottom = round((row["top"] + row["height"]) * scale)
    x.tool("convert", str(whole), "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
           "+repage", str(shot))
    return shot


def without_buttons(shot: Path) -> Path:
    """A message box's picture without its bottom row, the OK button: Wine draws that button
    lit while it has the focus or the pointer, which says nothing about the text."""
    cut = shot.with_suffix(".text.png")
    width, height = (int(n) for n in x.tool("identify", "-format", "%w %h", str(shot)).split())
    x.tool("convert", str(shot), "-crop", f"{width}x{height - BUTTON_ROW}+0+0", "+repage", str(cut))
    return cut


def same_pixels(a: Path, b: Path) -> bool:
    """Whether two pictures are alike pixel for pixel."""
    result = subprocess.run(["compare", "-metric", "AE", str(a), str(b), "null:"],
                            capture_output=True, text=True, timeout=x.TOOL_TIMEOUT)
    return result.returncode == 0 and result.stderr.strip().split()[0] == "0"


def expect_row(program: "Program", sample: Sample, text: str, name: str) -> None:
    """Label5 shows text: its pixels are those of the same form showing it."""
    expected = sample.row(text, name)
    shot = program.artifacts / f"row-{name}-{program.backend.name}.png"

    def shows():
        return same_pixels(painted_row(program.main, program.layout, shot), expected)
    x.poll(f"Label5 to show {text!r} (compare {shot} with {expected})", shows, 10, interval=0.2)


def swap_and_dismiss(program: Program, *options: str, screenshot: Path | None = None,
                     row_during_notice: str | None = None) -> None:
    """The options clicked, then Button1, and the completion notice dismissed; row_during_notice:
    what Label5 says while the notice is up."""
    for option in options:
        program.click(option)
    program.click("Button1")
    notice = program.dialog(NOTICE_CAPTION)
    if screenshot:
        x.screenshot(notice, str(screenshot))
    if row_during_notice is not None:
        move_aside(notice, program.main)
        expect_row(program, program.sample, row_during_notice, "during-notice")
    program.dismiss(notice)


# The cases. Each gets the started program and its host folder; the program's main window is
# found before the case runs.

def case_window(program: Program, host: Host, artifacts: Path) -> None:
    """The window: client size as the form resource says, the program's name as its title; a
    screenshot for the eye."""
    form = program.layout.form
    window = x.geometry(program.main)
    assert (window.width, window.height) == (form["clientWidth"], form["clientHeight"]), (
        f"client area {window.width}x{window.height}, "
        f"expected {form['clientWidth']}x{form['clientHeight']}")
    assert form["title"] == "" and x.title(program.main) == WINDOW_TITLE, \
        f"title {x.title(program.main)!r}"
    shot = artifacts / f"window-{program.backend.name}.png"
    previous = shot.with_suffix(".previous.png")

    def painted():
        # Painted when two shots in a row are alike: Wine draws the labels after the rest.
        if shot.exists():
            shot.replace(previous)
        x.screenshot(program.main, str(shot))
        size, colours = x.tool("identify", "-format", "%wx%h %k", str(shot)).split()
        assert size == f"{window.width}x{window.height}", f"screenshot of {size}"
        return int(colours) > 2 and previous.exists() and same_pixels(previous, shot)

    shot.unlink(missing_ok=True)
    x.poll("the window to be painted", painted, 10, interval=0.3)
    x.request_close(program.main)
    assert program.exit_code() == 0


# Wine's button control draws a radio button's text this far in, at 96 dpi: its 13-pixel round
# box and a gap of 4.
RADIO_TEXT_LEFT = 17


def case_captions(program: Program, host: Host, artifacts: Path) -> None:
    """Every caption is drawn whole in whatever face the form's font resolved to: each control
    of the form lies inside the client area, each label is as wide as its text, each radio button
    has room for its box and its text; the program's window is the size of that form. (In the
    prepared prefix the window case checks the designed size too.)"""
    (client_width, client_height), controls = program.sample.controls()
    window = x.geometry(program.main)
    assert (window.width, window.height) == (client_width, client_height), \
        f"the window is {window.width}x{window.height}, the form {client_width}x{client_height}"
    assert len(controls) == len(program.layout.controls), f"controls {controls}"
    form = program.layout.form
    assert client_width >= form["clientWidth"] and client_height == form["clientHeight"], \
        f"client area {client_width}x{client_height}"
    for text, radio, left, top, width, height, text_width, text_height in controls:
        assert 0 <= left and left + width <= client_width and 0 <= top and \
            top + height <= client_height, \
            f"{text!r} at {left},{top} {width}x{height}, outside {client_width}x{client_height}"
        room = width - (RADIO_TEXT_LEFT if radio else 0)
        assert text_width <= room, f"{text!r} is {text_width} px wide, its control has {room}"
        assert text_height <= height, f"{text!r} is {text_height} px high in {height}"
    shot = artifacts / f"captions-{program.backend.name}-{Path(os.environ['WINEPREFIX']).name}.png"
    wait_painted(program.main, shot)
    print(f"client area {client_width}x{client_height}; screenshot {shot}")
    x.request_close(program.main)
    assert program.exit_code() == 0


def case_icon(program: Program, host: Host, artifacts: Path) -> None:
    """The window shows the application icon, app/windows/Zmieniacz.ico, not the toolkit's or
    the system's: each size it gives the window manager is the icon's picture of that size."""
    sys.path.insert(0, str(SOURCE / "app" / "icon"))
    import seasons_icon  # noqa: E402
    with open(SOURCE / "app" / "windows" / "Zmieniacz.ico", "rb") as source:
        expected = dict(seasons_icon.unico(source.read()))
    shown = x.poll("the window's icon (_NET_WM_ICON)", lambda: x.icons(program.main), 10)
    compared = [size for size in shown if size in expected]
    assert compared, f"the window's icon has the sizes {sorted(shown)}, none of {sorted(expected)}"
    for size in compared:
        # Colours weighed by coverage, so that a fully transparent pixel's colour does not count.
        difference = max(abs(a * a_alpha - b * b_alpha) / 255
                         for pixel in range(0, len(expected[size]), 4)
                         for a, b, a_alpha, b_alpha in
                         [(shown[size][pixel + c], expected[size][pixel + c],
                           shown[size][pixel + 3], expected[size][pixel + 3]) for c in range(4)])
        assert difference <= 8, f"the {size} px icon differs from Zmieniacz.ico's by {difference:.0f}"
    x.request_close(program.main)
    assert program.exit_code() == 0


def case_disabled_button(program: Program, host: Host, artifacts: Path) -> None:
    """The action button does nothing before a season is chosen; the same click works after."""
    before = host.tree()
    program.click("Button1")
    program.stays_quiet(1.0)
    assert host.tree() == before, "a click on the disabled button changed the folder"
    swap_and_dismiss(program, "zima")
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")


def move_aside(box: int, main: int) -> None:
    """Moves a message box off the main window, so that a screenshot of the main window holds
    only its own pixels."""
    form, shown = x.geometry(main), x.geometry(box)
    width, height = x.screen_size()
    if form.left + form.width + shown.width <= width:
        place = (form.left + form.width, form.top)
    else:
        place = (0, max(0, min(form.top + form.height, height - shown.height)))
    x.tool("xdotool", "windowmove", "--sync", str(box), str(place[0]), str(place[1]))


def case_swap(program: Program, host: Host, artifacts: Path) -> None:
    """Summer, then winter: the last choice counts; the former set is parked under its marker's
    season, the row says the new season while the notice is up, and the program ends after the
    notice."""
    swap_and_dismiss(program, "lato", "zima",
                     screenshot=artifacts / f"notice-{program.backend.name}.png",
                     row_during_notice="Teraz: zima")
    assert program.exit_code() == 0, "exit code after the swap"
    host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")


def case_missing_marker(program: Program, host: Host, artifacts: Path) -> None:
    """A missing marker: an error box captioned with the application title, nothing renamed, the
    window stays; once the marker is back the same press works."""
    marker = host.root / ACTIVE / MARKER
    saved = marker.read_bytes()
    marker.unlink()
    before = host.tree()
    program.click("lato")
    program.click("Button1")
    error = program.dialog(program.backend.title)
    x.screenshot(error, str(artifacts / f"error-{program.backend.name}.png"))
    assert host.tree() == before, "the failed swap changed the folder"
    program.dismiss(error)
    assert program.process.poll() is None, "the program ended after the error"
    assert program.windows() == [program.main], "the main window is gone after the error"
    marker.write_bytes(saved)
    program.click("Button1")
    program.dismiss(program.dialog(NOTICE_CAPTION))
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def case_immutable_folder(program: Program, host: Host, artifacts: Path) -> None:
    """Under Wine the window renames as zmien.exe does, with MoveFileExW: a host folder that may
    not be changed (chattr +i, which stops root too) is the permission failure, not the "File not
    found" that Wine's shell gives for every failure; nothing renamed, and once the folder may
    be changed the same press switches."""
    if subprocess.run(["chattr", "+i", str(host.root)], capture_output=True).returncode != 0:
        raise Skipped("chattr +i is not available here (needs root and ext4, XFS or Btrfs)")
    try:
        before = host.tree()
        program.click("lato")
        program.click("Button1")
        error = program.dialog(program.backend.title)
        # The box wraps its text.
        texts = [" ".join(text.split()) for text in program.probe_dialog(program.backend.title)[1]]
        assert any("Nie masz uprawnień do zmian w katalogu" in text for text in texts), texts
        assert host.tree() == before, "the failed swap changed the folder"
        program.dismiss(error)
    finally:
        subprocess.run(["chattr", "-i", str(host.root)], check=False)
    program.click("Button1")
    program.dismiss(program.dialog(NOTICE_CAPTION))
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def case_close(program: Program, host: Host, artifacts: Path) -> None:
    """Closing the window with a season chosen but no swap leaves every folder as it was."""
    before = host.tree()
    program.click("lato")
    x.request_close(program.main)
    assert program.exit_code() == 0, "exit code after closing"
    assert host.tree() == before, "closing the window changed the folder"


def case_writes_no_files(program: Program, host: Host, artifacts: Path) -> None:
    """A swap renames two folders and writes nothing: every other name, size and modification
    time in the host folder stays, and the current directory stays empty."""
    before = host.tree()
    swap_and_dismiss(program, "zima")
    assert program.exit_code() == 0
    renamed = {ACTIVE: "textures_jesien", "textures_zima": ACTIVE}

    def moved(name: str) -> str:
        top, _, rest = name.partition(os.sep)
        return os.path.join(renamed.get(top, top), rest) if rest else renamed.get(top, top)

    expected = {moved(name): item for name, item in before.items()}
    after = host.tree()
    changed = sorted(name for name in after if name in expected and after[name] != expected[name])
    assert after == expected, (f"added {sorted(set(after) - set(expected))}, missing "
                               f"{sorted(set(expected) - set(after))}, changed {changed}")
    assert not any(host.elsewhere.iterdir()), "files appeared in the current directory"


def case_keyboard(program: Program, host: Host, artifacts: Path) -> None:
    """Tab walks the controls in the form's tab order and Space operates them (FLTK: every
    option is a tab stop; Windows walks a radio group with the arrow keys instead). Escape does
    not close the form."""
    program.click("wiosna")  # gives the window and this option the keyboard focus
    x.key("Escape")
    for _ in range(3):
        x.key("Tab")
    x.key("space")  # the fourth option
    x.key("Tab")  # wraps around to the button, first in the order
    x.key("space")
    program.dismiss(program.dialog(NOTICE_CAPTION))
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")


def case_restore(program: Program, host: Host, artifacts: Path) -> None:
    """No active set, as an interrupted swap leaves it: the program asks whether to make the
    chosen set active, "Tak" being the default, and one rename brings the host back."""
    (host.root / ACTIVE).rename(host.root / "textures_jesien")
    program.click("lato")
    program.click("Button1")
    question = program.dialog(program.backend.title)
    x.screenshot(question, str(artifacts / f"question-{program.backend.name}.png"))
    program.expect_polish_question(question, yes_is_default=True)
    program.dismiss(question)
    program.dismiss(program.dialog(NOTICE_CAPTION))
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def case_unknown_value(program: Program, host: Host, artifacts: Path) -> None:
    """A marker naming no season: the question before parking has "Nie" as its default, so
    Enter renames nothing, nor does Escape; the window stays for another choice."""
    (host.root / ACTIVE / MARKER).write_bytes(b"zima2\r\n")
    before = host.tree()
    program.click("lato")
    for answer in ("Return", "Escape"):
        program.click("Button1")
        question = program.dialog(program.backend.title)
        if answer == "Return":
            x.screenshot(question, str(artifacts / f"question-no-{program.backend.name}.png"))
            program.expect_polish_question(question, yes_is_default=False)
        box = x.geometry(question)
        x.click(question, box.width // 2, box.height // 3)
        x.key(answer)
        x.poll(f"the question to close on {answer}", lambda: question not in program.windows(), 10)
        program.stays_quiet(1)
        assert host.tree() == before, f"answering the question with {answer} renamed a set"
    x.request_close(program.main)
    assert program.exit_code() == 0


def case_long_value(program: Program, host: Host, artifacts: Path) -> None:
    """A marker with a 300-character value: the refusal shows its start, the box fits the screen
    and its button can be reached; nothing is renamed and the window stays."""
    # UTF-8 on Linux; in Wine's Western ANSI code page ż is no character, so "é" there.
    letter = "é" if program.backend.name == "wine" else "ż"
    encoding = "cp1252" if program.backend.name == "wine" else "utf-8"
    (host.root / ACTIVE / MARKER).write_bytes((letter * 300 + "*").encode(encoding))
    before = host.tree()
    program.click("lato")
    program.click("Button1")
    error = program.dialog(program.backend.title)
    x.screenshot(error, str(artifacts / f"long-value-{program.backend.name}.png"))
    box, (width, height) = x.geometry(error), x.screen_size()
    assert box.left >= 0 and box.top >= 0 and box.left + box.width <= width and \
        box.top + box.height <= height, f"the box {box} does not fit the {width}x{height} screen"
    program.dismiss(error)
    assert program.windows() == [program.main], "the main window is gone after the error"
    assert host.tree() == before, "the refused swap changed the folder"
    x.request_close(program.main)
    assert program.exit_code() == 0


def no_sets_line(backend: Backend) -> str:
    """The row for a folder without sets: "Połóż <program> obok textures (kliknij)" is too wide
    for the window on both backends, so the row shows its shorter whole form, "(kliknij)" kept."""
    return f"Połóż obok {ACTIVE} (kliknij)"


def options_do_nothing(program: Program, host: Host, *options: str) -> None:
    """Each option is disabled: a click on it and then on Button1 does nothing."""
    before = host.tree()
    for option in options:
        program.click(option)
        program.click("Button1")
    program.stays_quiet(1.0)
    assert host.tree() == before, "a click on a disabled option or button changed the folder"


def arrange_problems(host: Host) -> None:
    """Two problems: a parked set without its marker, and a folder that no option reaches,
    which has no marker either (one problem: moved away or renamed, it takes its marker along)."""
    (host.root / "textures_wiosna" / MARKER).unlink()
    (host.root / "textures_old").mkdir()


def arrange_no_sets(host: Host) -> None:
    away = host.temp / "away"
    away.mkdir()
    for path in list(host.root.iterdir()):
        if path.name.startswith(ACTIVE):
            path.rename(away / path.name)


def case_status_row(program: Program, host: Host, artifacts: Path) -> None:
    """Label5 says what the folder holds, read again each time the window is activated again:
    the active season of a healthy folder, the number of problems, and for a folder with no set
    at all where the program belongs, every option disabled then."""
    sample = program.sample
    expect_row(program, sample, "Teraz: jesień", "healthy")
    arrange_problems(host)
    sample.activate_again(program)
    expect_row(program, sample, "Uwaga: 2 problemy (kliknij)", "problems")
    arrange_no_sets(host)
    sample.activate_again(program)
    expect_row(program, sample, no_sets_line(program.backend), "no-sets")
    options_do_nothing(program, host, "wiosna", "lato", "jesien", "zima")
    x.request_close(program.main)
    assert program.exit_code() == 0


def case_row_forms(program: Program, host: Host, artifacts: Path) -> None:
    """No status row is cut, in the program's own folder or with a folder's name, measured in
    the form's real font: a row too wide shows its shorter whole form, "(kliknij)" kept."""
    code, listing = program.sample.rows()
    (artifacts / f"row-forms-{program.backend.name}.txt").write_text(listing, encoding="utf-8")
    cut = [line for line in listing.splitlines() if not line.startswith("whole\t")]
    assert code == 0 and listing and not cut, f"exit {code}; rows cut:\n" + "\n".join(cut)
    x.request_close(program.main)
    assert program.exit_code() == 0


def long_path(host: Host, spaced: bool) -> Path:
    """A folder that is not there, 5,025 characters long: one word, or words a space apart."""
    folder, number = host.temp, 0
    while len(str(folder)) < 5025:
        folder = folder / (f"gra {number}" if spaced else f"katalog_symulatora_{number}")
        number += 1
    return Path(str(folder)[:5025])


def case_tall_box(program: Program, host: Host, artifacts: Path) -> None:
    """Given a folder of a path longer than the screen can show, the program's box fits the
    screen (OK on it): the path loses its middle to "…", in one word or in many, and standard
    error has it whole."""
    width, height = x.screen_size()
    for spaced in (False, True):
        shown = program if not spaced else Program(
            program.backend, host, program.layout, artifacts, "tall_box-spaced",
            (shown_path(program.backend, long_path(host, True)),))
        try:
            box = shown.dialog(program.backend.title, timeout=program.backend.start_timeout)
            x.screenshot(box, str(artifacts / f"tall-box-{spaced}-{program.backend.name}.png"))
            frame = x.geometry(box)
            assert 0 <= frame.top and frame.top + frame.height <= height and frame.height > 60, (
                f"the box at {frame} on a {width}x{height} screen")
            shown.dismiss(box)
            assert shown.exit_code() != 0
            # Under Wine too: the Windows program writes to the standard error it was given.
            shown.log.flush()
            said = shown.log_path.read_text(errors="replace")
            assert shown_path(program.backend, long_path(host, spaced)) in said, \
                "the whole path not on standard error"
        finally:
            shown.stop()


def case_held_set(program: Program, host: Host, artifacts: Path) -> None:
    """A program holding a file of the active set ("sleep", the file its standard input): once the
    window is active again its row says to close it, before any click; a press then brings the
    error box and renames nothing; with the program gone the same press switches. The Win32
    window under Wine reads the same process table through drive Z:."""
    sample = program.sample
    with open(host.root / ACTIVE / MARKER, "rb") as held:
        holder = subprocess.Popen(["sleep", "120"], stdin=held)
    try:
        sample.activate_again(program)
        expect_row(program, sample, "Zamknij sleep (kliknij)", "held-set")
        before = host.tree()
        program.click("lato")
        program.click("Button1")
        error = program.dialog(program.backend.title)
        x.screenshot(error, str(artifacts / f"held-set-error-{program.backend.name}.png"))
        assert host.tree() == before, "the switch under a holding program changed the folder"
        program.dismiss(error)
    finally:
        holder.kill()
        holder.wait()
    sample.activate_again(program)
    expect_row(program, sample, "Teraz: jesień", "held-set-released")
    program.click("Button1")
    program.dismiss(program.dialog(NOTICE_CAPTION))
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def control_pixels(program: Program, name: str) -> x.Pixels:
    """The control's pixels in the main window, scaled as the window is."""
    scale = x.geometry(program.main).width / program.layout.form["clientWidth"]
    control = program.layout.controls[name]
    left, top = round(control["left"] * scale), round(control["top"] * scale)
    return x.Pixels(program.main, left, top, round(control["width"] * scale),
                    round(control["height"] * scale))


RESPONSE_LIMIT = 0.1  # seconds from a click to the window drawing what it did


def response_to_click(program: Program, option: str) -> float:
    """Seconds from a click on option, as the X server has it, to the option drawn checked."""
    pixels = control_pixels(program, option)
    try:
        before = pixels.read()
        program.click(option)  # returns once the X server has the click
        clicked = time.monotonic()
        while pixels.read() == before:
            if time.monotonic() - clicked > 10:
                raise AssertionError(f"the option {option} was not drawn checked 10 s after a click")
        return time.monotonic() - clicked
    finally:
        pixels.close()


def case_swap_elsewhere(program: Program, host: Host, artifacts: Path) -> None:
    """Another program's swap holds the folder when the window becomes active again: the row says
    so at once, the window draws and takes a click while that swap lasts, and once it ends the
    row says what it left, without another activation. status_sample holds the folder through
    the platform's lock, as a swap does, while the test makes the swap's renames."""
    sample = program.sample
    expect_row(program, sample, "Teraz: jesień", "before-swap-elsewhere")
    with sample.holding(host.root):
        (host.root / ACTIVE).rename(host.root / "textures_jesien")
        (host.root / "textures_lato").rename(host.root / ACTIVE)
        sample.activate_again(program)
        response = response_to_click(program, "zima")
        print(f"a click answered {response * 1000:.1f} ms after it, while a swap held the folder")
        assert response < RESPONSE_LIMIT, \
            f"the window took {response * 1000:.0f} ms to answer a click during the swap"
        # The shorter form where the longer does not fit (FLTK's font).
        running = ("Trwa zmiana zestawu tekstur" if program.backend.name == "wine"
                   else "Trwa zmiana zestawu")
        expect_row(program, sample, running, "swap-elsewhere")
    expect_row(program, sample, "Teraz: lato", "after-swap-elsewhere")
    x.request_close(program.main)
    assert program.exit_code() == 0


def expect_state_list(program: Program, artifacts: Path, expected: Path, name: str) -> None:
    """A click on Label5 opens the state's box, which shows what the sample shows (the button row
    left out: Wine lights the button under the pointer), and is dismissed."""
    program.click("Label5")
    box = program.dialog(program.backend.title)
    shot = artifacts / f"{name}-{program.backend.name}.png"

    def shows():
        wait_painted(box, shot)
        return same_pixels(without_buttons(shot), expected)
    x.poll(f"the list {shot} to be the state's {expected}", shows, 10, interval=0.2)
    program.expect_names_whole(program.backend.title, "!dontremove.txt")
    program.dismiss(box)


def case_state_list(program: Program, host: Host, artifacts: Path) -> None:
    """A click on Label5 shows the whole state, every problem, in a box captioned with the
    title; the window stays."""
    arrange_problems(host)
    program.sample.activate_again(program)
    expect_state_list(program, artifacts, program.sample.report(host.root, "state-list"),
                      "state-list")
    assert program.windows() == [program.main], "the main window is gone after the list"
    x.request_close(program.main)
    assert program.exit_code() == 0


def case_missing_season(program: Program, host: Host, artifacts: Path) -> None:
    """Spring has no set: its option is disabled, the others work."""
    options_do_nothing(program, host, "wiosna")
    swap_and_dismiss(program, "lato")
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def case_activated_again(program: Program, host: Host, artifacts: Path) -> None:
    """Summer's set comes back while the window is open: once the window is activated again,
    its option works."""
    options_do_nothing(program, host, "lato")
    (host.temp / "textures_lato").rename(host.root / "textures_lato")
    program.sample.activate_again(program)
    swap_and_dismiss(program, "lato")
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def case_after_refusal(program: Program, host: Host, artifacts: Path) -> None:
    """A refusal (the active marker went after the window read the folder): once it is
    dismissed, Label5 shows the problem, and the same press works once the marker is back."""
    marker = host.root / ACTIVE / MARKER
    saved = marker.read_bytes()
    program.click("lato")
    marker.unlink()
    program.click("Button1")
    program.dismiss(program.dialog(program.backend.title))
    expect_row(program, program.sample, "Uwaga: 1 problem (kliknij)", "after-refusal")
    marker.write_bytes(saved)
    program.click("Button1")
    program.dismiss(program.dialog(NOTICE_CAPTION))
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def write_marker(folder: Path, value: str) -> None:
    (folder / MARKER).write_bytes(value.encode() + b"\r\n")


def decline_each_way(program: Program, host: Host, questions: int, name: str) -> None:
    """Button1 twice: each time the questions before the last are answered with Return (their
    default, "Tak"), the last one, whose default is "Nie", with Return the first time and Escape
    the second; neither renames anything, and the window stays for another choice."""
    before = host.tree()
    for answer in ("Return", "Escape"):
        program.click("Button1")
        for number in range(questions):
            question = program.dialog(program.backend.title)
            last = number == questions - 1
            if answer == "Return":
                x.screenshot(question, str(program.artifacts /
                                           f"{name}-{number + 1}-{program.backend.name}.png"))
                program.expect_polish_question(question, yes_is_default=not last)
                program.expect_names_whole(program.backend.title, "textures_lato",
                                           "!dontremove.txt")
            box = x.geometry(question)
            x.click(question, box.width // 2, box.height // 3)
            x.key(answer if last else "Return")
            x.poll(f"question {number + 1} to close", lambda: question not in program.windows(),
                   10)
        program.stays_quiet(1.0)
        assert host.tree() == before, f"answering the last question with {answer} renamed a set"
    x.request_close(program.main)
    assert program.exit_code() == 0


# The chosen set's marker names another season, or there is none: the program asks before making
# that set active, on either way a swap goes: with an active "textures", which is parked first,
# and back without one, where "make the chosen set active?" ("Tak" its default) comes first.
CHOSEN_MARKER_CASES = {
    # case: (an active "textures", the chosen set's marker value or None for none)
    "mismatched_marker": (True, "zima"),
    "mismatched_marker_restore": (False, "zima"),
    "missing_chosen_marker": (True, None),
    "missing_marker_restore": (False, None),
}


def case_chosen_marker(program: Program, host: Host, artifacts: Path, *, name: str) -> None:
    with_active, value = CHOSEN_MARKER_CASES[name]
    if not with_active:
        (host.root / ACTIVE).rename(host.root / "textures_jesien")
    chosen = host.root / "textures_lato"
    if value is None:
        (chosen / MARKER).unlink()
    else:
        write_marker(chosen, value)
    program.sample.activate_again(program)
    program.click("lato")
    decline_each_way(program, host, 1 if with_active else 2, name.replace("_", "-"))


def case_collision(program: Program, host: Host, artifacts: Path) -> None:
    """The active set's folder name is taken by another set: the program asks before parking it
    under "textures_jesien (2)", "Nie" being the default. Only a swap with an active "textures"
    parks a set, so only that way asks this."""
    shutil.copytree(host.root / "textures_wiosna", host.root / "textures_jesien")
    write_marker(host.root / "textures_jesien", "jesien")
    program.sample.activate_again(program)
    program.click("lato")
    decline_each_way(program, host, 1, "collision")


# A folder named on the command line, its name too long for the row; the program's own folder
# holds no set.
NAMED_FOLDER = "Symulator_pociagow_2026"


def arrange_named_folder(host: Host) -> None:
    named = host.temp / NAMED_FOLDER
    named.mkdir()
    for path in list(host.root.iterdir()):
        if path.name.startswith(ACTIVE):
            path.rename(named / path.name)
    host.root = named
    host.initial_sets = host.sets()


def case_named_folder(program: Program, host: Host, artifacts: Path) -> None:
    """Started with a folder argument, the window works there and Label5 ends with the folder's
    name where the row has room for it, else shows the state alone; the list names the whole
    folder."""
    sample = program.sample
    expect_row(program, sample, f"Teraz: jesień – {NAMED_FOLDER}\nTeraz: jesień", "named-healthy")
    spring_marker = host.root / "textures_wiosna" / MARKER
    saved = spring_marker.read_bytes()
    arrange_problems(host)
    sample.activate_again(program)
    expect_row(program, sample, f"2 problemy (kliknij) – {NAMED_FOLDER}\n2 problemy (kliknij)",
               "named-problems")
    expect_state_list(program, artifacts, sample.report(host.root, "named-list", named=True),
                      "named-list")
    (host.root / "textures_old").rmdir()
    spring_marker.write_bytes(saved)
    swap_and_dismiss(program, "zima")
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")


def expect_only_ok(program: Program, box: int) -> None:
    """Under Wine, an error or information box has the one button OK, the default."""
    buttons = program.question_buttons(x.title(box))
    if buttons is not None:
        assert buttons == [("OK", True)], f"the box's buttons are {buttons}, not OK alone"


def case_buttons(program: Program, host: Host, artifacts: Path) -> None:
    """The buttons of every kind of box: an error has OK alone; the question whether to make the
    chosen set active, with "Tak" as its default, is answered "Nie" by Escape and by its close
    button, renaming nothing, and "Tak" by Return; the notice after the swap has OK alone."""
    marker = host.root / ACTIVE / MARKER
    saved = marker.read_bytes()
    marker.unlink()
    program.click("lato")
    program.click("Button1")
    error = program.dialog(program.backend.title)
    expect_only_ok(program, error)
    program.dismiss(error)
    marker.write_bytes(saved)
    (host.root / ACTIVE).rename(host.root / "textures_jesien")
    before = host.tree()
    for answer in ("Escape", "close"):
        program.click("Button1")
        question = program.dialog(program.backend.title)
        program.expect_polish_question(question, yes_is_default=True)
        box = x.geometry(question)
        x.click(question, box.width // 2, box.height // 3)
        if answer == "close":
            x.request_close(question)
        else:
            x.key(answer)
        x.poll(f"the question to close on {answer}", lambda: question not in program.windows(), 10)
        program.stays_quiet(1)
        assert host.tree() == before, f"answering the question with {answer} renamed a set"
    program.click("Button1")
    program.dismiss(program.dialog(program.backend.title))
    notice = program.dialog(NOTICE_CAPTION)
    expect_only_ok(program, notice)
    program.dismiss(notice)
    assert program.exit_code() == 0
    host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")


def case_question_without_task_dialog(program: Program, host: Host, artifacts: Path) -> None:
    """Where the common controls lack TaskDialogIndirect (version 5.82, bound when the manifest is
    not honoured), a question is still asked: MessageBoxW's two buttons, with the system's words
    in place of "Tak" and "Nie", and the question's own default, so that Return renames
    nothing."""
    buttons, code = program.sample.question(program, "Zamienić zestaw?")
    assert [default for _, default in buttons] == [False, True], \
        f"the question's buttons are {buttons}, not two with the second the default"
    assert buttons != [("Tak", False), ("Nie", True)], \
        f"the buttons are the task dialog's ({buttons}): TaskDialogIndirect was not hidden"
    assert code == 11, f"Return on the question answered {code}, not 11 (no)"


# Windows: an option's message box (a GUI program has no console) by what its text starts with,
# and the exit code once it is closed.
OPTION_BOXES = {
    "--pomoc": ("Użycie: Zmieniacz.exe [KATALOG]\n", 0),
    "--help": ("Użycie: Zmieniacz.exe [KATALOG]\n", 0),
    "--wersja": ("Zmieniacz.exe ", 0),
    "--nieznana": ("Nieznana opcja „--nieznana”. ", 2),
}


def case_options(program: Program, host: Host, artifacts: Path) -> None:
    """Windows: --pomoc and --help show the help, --wersja the version, in a message box with OK
    alone and no form, and the program ends with 0 once it is closed; an unknown option shows
    an error box naming it and ends with 2. The help leaves out the Linux window's --wybierz."""
    started = program
    for option, (start, exit_code) in OPTION_BOXES.items():
        if started is None:
            started = Program(program.backend, host, program.layout, artifacts,
                              f"options{option}", (option,))
            started.main_window()
        try:
            # The one window it shows is a dialog (dialog_probe finds only those), not the form.
            buttons, texts = started.probe_dialog(program.backend.title)
            assert buttons == [("OK", True)], f"{option}: the box's buttons are {buttons}"
            assert len(texts) == 1 and texts[0].startswith(start), f"{option}: {texts}"
            if option == "--pomoc":
                assert "--wybierz" not in texts[0] and "--wersja" in texts[0], texts[0]
                # The box's proportional font lines up no columns of spaces.
                assert "  " not in texts[0], f"spaces line up columns in {texts[0]!r}"
            started.dismiss(started.main)
            assert started.exit_code() == exit_code, \
                f"{option}: exit code {started.process.returncode}, not {exit_code}"
        finally:
            started.stop()
        started = None
    assert host.sets() == host.initial_sets, "an option renamed a set"


def arrange_windows_markers(host: Host) -> None:
    """Markers as players write them on Windows: a byte-order mark, CR LF, the season in another
    letter case, a blank last line; the winter set parked in textures_Zima."""
    (host.root / ACTIVE / MARKER).write_bytes(b"\xef\xbb\xbfJesien\r\n\r\n")
    (host.root / "textures_zima").rename(host.root / "textures_Zima")
    (host.root / "textures_Zima" / MARKER).write_bytes(b"\xef\xbb\xbfZima\r\n \t\r\n")
    host.initial_sets = host.sets()


def case_windows_markers(program: Program, host: Host, artifacts: Path) -> None:
    """Such sets are healthy on both platforms: the row names the season, winter's option works
    and nothing asks. Linux parks the autumn set under the season's own name, Windows under the
    value, which names that same folder there."""
    expect_row(program, program.sample, "Teraz: jesień", "windows-markers")
    swap_and_dismiss(program, "zima")
    assert program.exit_code() == 0
    parked = "textures_jesien" if program.backend.name == "linux" else "textures_Jesien"
    expected = {{ACTIVE: parked, "textures_Zima": ACTIVE}.get(name, name): contents
                for name, contents in host.initial_sets.items()}
    assert host.sets() == expected, \
        f"sets on disk {sorted(host.sets())}, expected {sorted(expected)}"
    assert marker_value(host.root / ACTIVE) == "Zima"
    assert marker_value(host.root / parked) == "Jesien"


def arrange_missing_season(host: Host) -> None:
    shutil.rmtree(host.root / "textures_wiosna")
    host.initial_sets = host.sets()


# Arranged before the program starts.
ARRANGE = {
    "missing_season": arrange_missing_season,
    "windows_markers": arrange_windows_markers,
    "named_folder": arrange_named_folder,
    "activated_again": lambda host: (host.root / "textures_lato").rename(host.temp /
                                                                          "textures_lato"),
}

# The program shows a box and no form: found by the case itself, or as the main window.
BOX_FIRST = {"tall_box"}
NO_FORM = {*BOX_FIRST, "options"}

# The program's command line, from the arranged host.
ARGUMENTS = {
    "named_folder": lambda backend, host: (shown_path(backend, host.root),),
    "options": lambda backend, host: (next(iter(OPTION_BOXES)),),
    "tall_box": lambda backend, host: (shown_path(backend, long_path(host, False)),),
}

CASES = {
    "named_folder": case_named_folder,
    "status_row": case_status_row,
    "tall_box": case_tall_box,
    "row_forms": case_row_forms,
    "swap_elsewhere": case_swap_elsewhere,
    "held_set": case_held_set,
    "state_list": case_state_list,
    "missing_season": case_missing_season,
    "windows_markers": case_windows_markers,
    "activated_again": case_activated_again,
    "after_refusal": case_after_refusal,
    **{name: functools.partial(case_chosen_marker, name=name) for name in CHOSEN_MARKER_CASES},
    "collision": case_collision,
    "window": case_window,
    "icon": case_icon,
    "captions": case_captions,
    "disabled_button": case_disabled_button,
    "swap": case_swap,
    "missing_marker": case_missing_marker,
    "immutable_folder": case_immutable_folder,
    "close": case_close,
    "writes_no_files": case_writes_no_files,
    "keyboard": case_keyboard,
    "restore": case_restore,
    "long_value": case_long_value,
    "unknown_value": case_unknown_value,
    "buttons": case_buttons,
    "question_without_task_dialog": case_question_without_task_dialog,
    "options": case_options,
}


def wine_environment(backend: Backend, default_prefix: Path, program: Path) -> Backend:
    """The Wine backend with the loader of program's width; raises Skipped when Wine is
    missing."""
    if not program.is_file():
        raise Skipped(f"{program} is not built")
    try:
        loader = wine_loader.choose_for(str(program))
        prefix_loader = wine_loader.choose()
    except LookupError as missing:
        raise Skipped(str(missing)) from None
    print(f"Wine loader: {loader.path} ({loader.why})")
    os.environ["WINELOADER"] = loader.path
    os.environ.setdefault("WINEPREFIX", str(default_prefix))
    os.environ.setdefault("WINEDEBUG", "-all")
    os.environ.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return replace(backend, launcher=(loader.path,), prefix_launcher=(prefix_loader.path,))


def install_wine_fonts(prefix: Path) -> None:
    """Debian's Wine looks for the fonts it ships (MS Sans Serif among them) under a path it
    cannot open; in the prefix's own Fonts folder it finds them. scripts/lib/common.sh does the
    same for the prefix it prepares."""
    shipped = Path("/usr/share/wine/fonts")
    fonts = prefix / "drive_c" / "windows" / "Fonts"
    if shipped.is_dir() and not (fonts / "sserife.fon").exists():
        fonts.mkdir(parents=True, exist_ok=True)
        for font in shipped.iterdir():
            shutil.copy2(font, fonts / font.name)


# Wine loads a raster font of its Fonts folder only when the registry names it, and names only
# the locale's: MS Sans Serif in the Western code page, which has no ł or ń. The Central European
# one is named beside it, so that the form can take the character set that holds its texts, as
# it does on a Polish Windows.
CENTRAL_EUROPEAN_SANS = ("MS Sans Serif 8,10,12,14,18,24 (Central European)", "sserifee.fon")


def register_wine_fonts(backend: Backend, prefix: Path) -> None:
    name, file = CENTRAL_EUROPEAN_SANS
    if file in (prefix / "system.reg").read_text(errors="replace"):
        return
    subprocess.run([*backend.prefix_launcher, "reg", "add",
                    r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts", "/v", name,
                    "/d", file, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=True)
    subprocess.run(["wineserver", "-w"], timeout=120, check=False)


def prepare_wine(backend: Backend, stock: bool) -> None:
    """Boots the prefix once per test run; a booted prefix is left as it is. stock: as a
    player's own prefix is, booted by wineboot and nothing else, without the fonts the prepared
    prefix is given."""
    prefix = Path(os.environ["WINEPREFIX"])
    if (prefix / "system.reg").exists():
        if not stock:
            install_wine_fonts(prefix)
            register_wine_fonts(backend, prefix)
        return
    prefix.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    subprocess.run([*backend.prefix_launcher, "wineboot", "-i"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240, check=False)
    subprocess.run(["wineserver", "-w"], timeout=120, check=False)
    if not (prefix / "system.reg").exists():
        raise AssertionError(f"wineboot did not set up {prefix}")
    if not stock:
        install_wine_fonts(prefix)
        register_wine_fonts(backend, prefix)
    print(f"booted {prefix} in {time.monotonic() - started:.0f} s")


def check_environment(backend: Backend, program: Path) -> None:
    if not os.environ.get("DISPLAY"):
        raise Skipped("DISPLAY is not set: the window tests need an X server "
                      "(scripts/test starts Xvfb)")
    for tool in ("xdpyinfo", "xdotool", "xwininfo", "xprop", "import", *backend.tools):
        if shutil.which(tool) is None:
            raise Skipped(f"{tool} is not installed")
    if subprocess.run(["xdpyinfo"], capture_output=True, timeout=10).returncode != 0:
        raise AssertionError(f"cannot reach the X server at DISPLAY={os.environ['DISPLAY']}")
    if not program.is_file():
        raise Skipped(f"{program} is not built")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--backend", choices=BACKENDS, required=True)
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--layout-dump", required=True)
    parser.add_argument("--sample", type=Path, required=True,
                        help="status_sample of the same backend")
    parser.add_argument("--sample-host", type=Path, required=True)
    parser.add_argument("--artifacts", type=Path, required=True)
    parser.add_argument("--wine-prefix", type=Path, help="used when WINEPREFIX is not set")
    parser.add_argument("--stock-prefix", type=Path,
                        help="a prefix booted by wineboot alone, used whatever WINEPREFIX says")
    parser.add_argument("--dialog-probe", type=Path,
                        help="dialog_probe.exe of the Windows tree, which reads a question's buttons")
    parser.add_argument("case", choices=[*CASES, "prepare"])
    args = parser.parse_args()
    global DIALOG_PROBE
    DIALOG_PROBE = args.dialog_probe
    backend = BACKENDS[args.backend]
    try:
        if backend.name == "wine" and args.stock_prefix:
            os.environ["WINEPREFIX"] = str(args.stock_prefix)
        if backend.name == "wine":
            backend = wine_environment(backend, args.wine_prefix or args.artifacts / "wineprefix",
                                       args.program)
        check_environment(backend, args.program)
        if args.case == "prepare":
            prepare_wine(backend, stock=args.stock_prefix is not None)
            return 0
        args.artifacts.mkdir(parents=True, exist_ok=True)
        layout = Layout(args.layout_dump)
        host = Host(args.sample_host, args.program, backend)
        program = None
        try:
            if args.case in ARRANGE:
                ARRANGE[args.case](host)
            arguments = ARGUMENTS[args.case](backend, host) if args.case in ARGUMENTS else ()
            program = Program(backend, host, layout, args.artifacts, args.case, arguments)
            program.sample = Sample(backend, args.sample, layout, args.artifacts)
            if args.case not in BOX_FIRST:
                program.main_window()
            if args.case not in NO_FORM:
                program.first_look_ended()
            CASES[args.case](program, host, args.artifacts)
        except Exception:
            if program is not None:
                program.stop()
                output = program.log_path.read_text(errors="replace")
                print(f"the program's output:\n{output}" if output else "no program output")
            raise
        finally:
            if program is not None:
                program.stop()
            host.close()
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP
    print(f"{backend.name} {args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
