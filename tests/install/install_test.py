#!/usr/bin/env python3
"""The installed programs: `cmake --install` of this build tree under /usr into a DESTDIR in a
temporary folder, the files a desktop, man and AppStream look for there, and the installed zmien
and window at work on a copy of the sample host folder that lies apart from them: the window told
the folder as its argument, or started bare and asking for it in the folder chooser. One case per
run; exit code 77 means skipped. The window cases reuse the window harness (tests/e2e) and need
DISPLAY (scripts/test starts Xvfb)."""

import argparse
import configparser
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
sys.path.insert(0, str(SOURCE / "tests" / "support"))
import window_test as harness  # noqa: E402
import xwindows as x  # noqa: E402
from host_sets import ACTIVE, SKIP, Skipped  # noqa: E402

APP_ID = "pl.zmieniacz.Zmieniacz"
DOC = "usr/share/doc/zmieniacz"
CHOOSER_TITLE = "Wskaż katalog symulatora: ten, w którym leży folder textures"
# The folders the installed files belong in; anything else installed is a stray.
INSTALLED_FOLDERS = ("usr/bin", "usr/share/applications", "usr/share/icons/hicolor",
                     "usr/share/man/man1", "usr/share/metainfo", DOC)


class Installed:
    """This build tree installed under /usr into a DESTDIR of its own."""

    def __init__(self, build: Path):
        self.temp = Path(tempfile.mkdtemp(prefix="zmieniacz-install-"))
        self.root = self.temp / "root"
        result = subprocess.run(["cmake", "--install", str(build), "--prefix", "/usr"],
                                env={**os.environ, "DESTDIR": str(self.root)},
                                capture_output=True, text=True, timeout=120)
        assert result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}"

    def __truediv__(self, relative: str) -> Path:
        return self.root / relative

    def close(self) -> None:
        shutil.rmtree(self.temp, ignore_errors=True)

    def desktop_entry(self) -> configparser.SectionProxy:
        entries = sorted((self.root / "usr/share/applications").glob("*.desktop"))
        assert [entry.name for entry in entries] == [f"{APP_ID}.desktop"], \
            f"desktop entries installed: {[entry.name for entry in entries]}"
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str  # the keys are case-sensitive
        parser.read(entries[0], encoding="utf-8")
        return parser["Desktop Entry"]


def png_size(path: Path) -> tuple[int, int]:
    data = path.read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path} is no PNG"
    return struct.unpack(">II", data[16:24])


def man_page(installed: Installed, name: str) -> str:
    pages = sorted((installed / "usr/share/man/man1").glob(f"{name}.1*"))
    assert [page.name for page in pages] == [f"{name}.1.gz"], \
        f"man pages of {name}: {[page.name for page in pages]}"
    return gzip.decompress(pages[0].read_bytes()).decode("utf-8")


def case_files(installed: Installed, args) -> None:
    """Everything lands where the desktop, man and AppStream look, and nothing else is
    installed."""
    stray = [str(path.relative_to(installed.root)) for path in installed.root.rglob("*")
             if path.is_file() and not any(path.relative_to(installed.root).is_relative_to(folder)
                                           for folder in INSTALLED_FOLDERS)]
    assert not stray, f"installed outside {INSTALLED_FOLDERS}: {stray}"
    for program in ("zmieniacz", "zmien"):
        path = installed / f"usr/bin/{program}"
        assert path.is_file() and not path.is_symlink(), f"{path} is not installed"
        assert path.stat().st_mode & 0o777 == 0o755, f"{path} has mode {path.stat().st_mode:o}"

    entry = installed.desktop_entry()
    assert entry.get("Type") == "Application", dict(entry)
    assert (installed / f"usr/bin/{entry['Exec'].split()[0]}").is_file(), \
        f"Exec={entry['Exec']} names no installed program"
    assert entry.get("StartupWMClass"), "the desktop entry names no StartupWMClass"

    icons = {}
    for icon in (installed / "usr/share/icons/hicolor").glob("*/apps/*.png"):
        assert icon.stem == entry["Icon"], f"{icon} is not the entry's Icon={entry['Icon']}"
        folder = icon.parent.parent.name
        width, height = png_size(icon)
        assert folder == f"{width}x{height}", f"{icon} is {width}x{height}"
        icons[width] = icon
    # 48x48 is the size every icon theme must have.
    assert 48 in icons, f"no 48x48 icon among the sizes {sorted(icons)}"

    for name in ("zmieniacz", "zmien"):
        page = man_page(installed, name)
        assert re.search(rf'^\.TH {name.upper()} 1 "\d{{4}}-\d{{2}}-\d{{2}}"', page, re.M), \
            f"{name}.1 does not start with its .TH line and a date"
        assert "@" not in page.split("\n", 1)[1].replace("\\@", ""), \
            f"{name}.1 holds an unreplaced @VARIABLE@"

    metainfo = installed / f"usr/share/metainfo/{APP_ID}.metainfo.xml"
    component = ElementTree.parse(metainfo).getroot()
    assert component.findtext("id") == APP_ID, f"{metainfo}: id {component.findtext('id')!r}"
    assert component.findtext("launchable") == f"{APP_ID}.desktop", "launchable"
    for binary in component.iter("binary"):
        assert (installed / f"usr/bin/{binary.text}").is_file(), f"provides {binary.text}"
    release = component.find("releases/release")
    assert release is not None and not release.get("version", "@").startswith("@"), \
        "the metainfo names no release"

    for name, source in (("README.md", SOURCE / "README.md"), ("LICENSE", SOURCE / "LICENSE"),
                         ("CZYTAJ-LINUX.md", SOURCE / "app/linux/CZYTAJ-LINUX.md")):
        path = installed / f"{DOC}/{name}"
        assert path.is_file() and path.read_bytes() == source.read_bytes(), \
            f"{path} is not {source}"
    copyright_file = (installed / f"{DOC}/copyright").read_text(encoding="utf-8")
    assert copyright_file.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                     "copyright-format/1.0/"), "copyright is not machine-readable"
    changelog = gzip.decompress((installed / f"{DOC}/changelog.gz").read_bytes()).decode()
    assert changelog.startswith("zmieniacz ("), f"changelog starts {changelog[:40]!r}"


def case_zmien(installed: Installed, args) -> None:
    """The installed zmien, started elsewhere, reads and switches a folder named by --katalog."""
    program = installed / "usr/bin/zmien"
    host = harness.Host(args.sample_host, program, harness.BACKENDS["linux"], beside=False)
    try:
        def zmien(*arguments: str) -> subprocess.CompletedProcess:
            return subprocess.run([str(program), *arguments], cwd=host.elsewhere,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=30)

        before = host.tree()
        state = zmien("--katalog", str(host.root), "stan")
        assert state.returncode == 0, f"zmien stan: exit {state.returncode}\n{state.stderr}"
        assert f"Katalog programu: {host.root}/\n" in state.stdout, state.stdout
        assert "  textures: jesien\n" in state.stdout, state.stdout
        assert host.tree() == before, "zmien stan changed the folder"
        switch = zmien("zima", "--katalog", str(host.root))
        assert switch.returncode == 0, f"zmien zima: exit {switch.returncode}\n{switch.stderr}"
        host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")
        assert "  textures: zima\n" in zmien("--katalog", str(host.root)).stdout
        assert not any(host.elsewhere.iterdir()), "files appeared in the current directory"
    finally:
        host.close()


def fltk_home(folder: Path) -> dict[str, str]:
    """An environment whose HOME is folder, with FLTK told to use its own folder chooser: the one
    that can be typed into, where GTK's would be shown when GTK is installed. Nothing the window
    toolkit reads or writes in the tester's own HOME either."""
    prefs = folder / ".fltk" / "fltk.org" / "fltk.prefs"
    prefs.parent.mkdir(parents=True)
    prefs.write_text("; FLTK preferences file format 1.0\n; vendor: fltk.org\n"
                     "; application: fltk\n\n[.]\n\n[./options]\n\nFNFCUsesGTK:0\n")
    return {**os.environ, "HOME": str(folder), "XDG_CONFIG_HOME": str(folder / ".config")}


class Window:
    """The installed window on a copy of the sample host folder, through the window harness."""

    def __init__(self, installed: Installed, args, case: str, arguments: tuple[str, ...]):
        backend = harness.BACKENDS["linux"]
        program = installed / "usr/bin/zmieniacz"
        harness.check_environment(backend, program)
        args.artifacts.mkdir(parents=True, exist_ok=True)
        self.case = case
        self.host = harness.Host(args.sample_host, program, backend, beside=False)
        home = self.host.temp / "home"
        # Started in the folder that holds the host's: the chooser opens there.
        self.program = harness.Program(backend, self.host, harness.Layout(args.layout_dump),
                                       args.artifacts, f"installed-{case}",
                                       tuple(str(self.host.root) if a == "HOST" else a
                                             for a in arguments),
                                       cwd=self.host.temp, environment=fltk_home(home))

    def close(self, failed: bool) -> None:
        self.program.stop()
        if failed:
            output = self.program.log_path.read_text(errors="replace")
            print(f"the program's output:\n{output}" if output else "no program output")
        self.host.close()

    def chooser(self) -> int:
        def shown():
            if self.program.process.poll() is not None:
                raise AssertionError(f"the program exited with {self.program.process.returncode} "
                                     f"instead of showing the folder chooser")
            return next((window for window in self.program.windows()
                         if x.title(window) == CHOOSER_TITLE), None)

        chooser = x.poll(f"the folder chooser titled {CHOOSER_TITLE!r}", shown, 15)
        harness.wait_painted(chooser, self.program.artifacts / f"{self.case}.png")
        return chooser


def with_window(installed: Installed, args, case: str, arguments: tuple[str, ...], body) -> None:
    window = Window(installed, args, case, arguments)
    failed = True
    try:
        body(window)
        failed = False
    finally:
        window.close(failed)


def window_class(window: int) -> tuple[str, str]:
    """WM_CLASS: the instance name and the class."""
    text = x.tool("xprop", "-id", str(window), "WM_CLASS")
    found = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    assert len(found) == 2, f"WM_CLASS is {text.strip()!r}"
    return found[0], found[1]


def case_window(installed: Installed, args) -> None:
    """The installed window told the host's folder as its argument switches it; its WM_CLASS is
    the one the desktop entry names, so that the desktop ties the window to the entry."""
    startup_class = installed.desktop_entry()["StartupWMClass"]

    def body(window: Window) -> None:
        main = window.program.main_window()
        assert window_class(main)[1] == startup_class, \
            f"WM_CLASS {window_class(main)}, the desktop entry's StartupWMClass={startup_class}"
        harness.swap_and_dismiss(window.program, "zima")
        assert window.program.exit_code() == 0, "exit code after the swap"
        window.host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")

    with_window(installed, args, "window", ("HOST",), body)


def type_into_chooser(chooser: int, text: str) -> None:
    """Replaces the chooser's file name (its focused field) with text. A name without a leading
    slash is taken in the folder the chooser shows."""
    box = x.geometry(chooser)
    # Without a window manager the keyboard follows the pointer.
    x.tool("xdotool", "mousemove", "--sync", "--window", str(chooser), str(box.width // 2),
           str(box.height // 2))
    for key in ("End", "shift+Home", "BackSpace"):
        x.key(key)
    x.tool("xdotool", "type", "--delay", "60", text)


def case_chooser(installed: Installed, args) -> None:
    """Started bare, the installed window finds no texture set in its own folder (/usr/bin) and
    asks for the host's folder; the one chosen is the one it then switches."""
    def body(window: Window) -> None:
        chooser = window.chooser()
        type_into_chooser(chooser, window.host.root.name)
        typed = window.program.artifacts / "chooser-typed.png"
        x.screenshot(chooser, str(typed))
        # Return on another folder's name opens it in the chooser; on the folder shown, it is
        # the choice.
        x.key("Return")
        opened = window.program.artifacts / "chooser-opened.png"

        def shows_host():
            x.screenshot(chooser, str(opened))
            return not harness.same_pixels(opened, typed)
        x.poll("the chooser to open the host's folder", shows_host, 10, interval=0.2)
        x.key("Return")
        x.poll("the chooser to close", lambda: chooser not in window.program.windows(), 10)
        main = window.program.main_window()
        assert x.title(main) == harness.WINDOW_TITLE, f"title {x.title(main)!r}"
        harness.swap_and_dismiss(window.program, "lato")
        assert window.program.exit_code() == 0, "exit code after the swap"
        window.host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")

    with_window(installed, args, "chooser", (), body)


def case_chooser_cancel(installed: Installed, args) -> None:
    """Cancelling the chooser ends the program with exit code 0, having shown nothing else and
    renamed nothing."""
    def body(window: Window) -> None:
        before = window.host.tree()
        chooser = window.chooser()
        box = x.geometry(chooser)
        x.tool("xdotool", "mousemove", "--sync", "--window", str(chooser), str(box.width // 2),
               str(box.height // 2))
        x.key("Escape")
        assert window.program.exit_code() == 0, "exit code after cancelling the chooser"
        assert window.host.tree() == before, "cancelling the chooser changed the folder"

    with_window(installed, args, "chooser-cancel", (), body)


CASES = {
    "files": case_files,
    "zmien": case_zmien,
    "window": case_window,
    "chooser": case_chooser,
    "chooser_cancel": case_chooser_cancel,
}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, required=True, help="the build tree to install")
    parser.add_argument("--layout-dump", required=True)
    parser.add_argument("--sample-host", type=Path, required=True)
    parser.add_argument("--artifacts", type=Path, required=True)
    parser.add_argument("case", choices=CASES)
    args = parser.parse_args()
    if shutil.which("cmake") is None:
        print("skipped: cmake is not on PATH")
        return SKIP
    installed = Installed(args.build)
    try:
        CASES[args.case](installed, args)
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP
    finally:
        installed.close()
    print(f"installed {args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
