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

    # The players' documents; the developers' README.md stays with the source.
    for name, source in (("README", SOURCE / "app/linux/README"), ("LICENSE", SOURCE / "LICENSE"),
                         ("CZYTAJ-LINUX.md", SOURCE / "app/linux/CZYTAJ-LINUX.md")):
        path = installed / f"{DOC}/{name}"
        assert path.is_file() and path.read_bytes() == source.read_bytes(), \
            f"{path} is not {source}"
    assert not (installed / f"{DOC}/README.md").exists(), "the developers' README.md is installed"
    copyright_file = (installed / f"{DOC}/copyright").read_text(encoding="utf-8")
    assert copyright_file.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                                     "copyright-format/1.0/"), "copyright is not machine-readable"
    changelog = gzip.decompress((installed / f"{DOC}/changelog.gz").read_bytes()).decode()
    assert changelog.startswith("zmieniacz ("), f"changelog starts {changelog[:40]!r}"


def case_zmien(installed: Installed, args) -> None:
    """The installed zmien, started elsewhere, reads and switches a folder named by --katalog;
    run in the host's folder without --katalog, it works there; run in a folder without a set,
    it says that neither its own folder nor that one holds a set, and how to name the host's."""
    program = installed / "usr/bin/zmien"
    host = harness.Host(args.sample_host, program, harness.BACKENDS["linux"], beside=False)
    try:
        def zmien(*arguments: str, cwd: Path = host.elsewhere) -> subprocess.CompletedProcess:
            return subprocess.run([str(program), *arguments], cwd=cwd,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=30)

        here = zmien("stan", cwd=host.root)
        assert here.returncode == 0, f"zmien stan in the host's folder: {here}"
        assert f"Katalog symulatora: {host.root}/\n" in here.stdout, here.stdout
        for command in ("stan", "lato"):
            lost = zmien(command)
            assert lost.returncode == 1 and not lost.stdout, f"zmien {command} elsewhere: {lost}"
            assert lost.stderr.startswith(
                f"Ani folder programu {program.parent}/, ani bieżący folder {host.elsewhere}/ "
                "nie zawiera zestawu tekstur"), lost.stderr
            assert f"zmien {command} --katalog KATALOG" in lost.stderr, lost.stderr

        before = host.tree()
        state = zmien("--katalog", str(host.root), "stan")
        assert state.returncode == 0, f"zmien stan: exit {state.returncode}\n{state.stderr}"
        assert f"Katalog symulatora: {host.root}/\n" in state.stdout, state.stdout
        assert "  textures: jesien\n" in state.stdout, state.stdout
        assert host.tree() == before, "zmien stan changed the folder"
        switch = zmien("zima", "--katalog", str(host.root))
        assert switch.returncode == 0, f"zmien zima: exit {switch.returncode}\n{switch.stderr}"
        host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")
        assert "  textures: zima\n" in zmien("--katalog", str(host.root)).stdout
        assert not any(host.elsewhere.iterdir()), "files appeared in the current directory"
        moved = zmien("jesien", cwd=host.root)
        assert moved.returncode == 0, f"zmien jesien in the host's folder: {moved}"
        host.expect_sets({}, "jesien")
    finally:
        host.close()


def fltk_home(folder: Path, hosts: Path) -> dict[str, str]:
    """An environment whose HOME is folder, with FLTK told to use its own folder chooser: the one
    that can be typed into, where GTK's would be shown when GTK is installed. Nothing the window
    toolkit reads or writes in the tester's own HOME either. Its Wine prefix's drive_c is hosts,
    the folder that holds the host's, where the chooser then opens."""
    prefs = folder / ".fltk" / "fltk.org" / "fltk.prefs"
    prefs.parent.mkdir(parents=True)
    prefs.write_text("; FLTK preferences file format 1.0\n; vendor: fltk.org\n"
                     "; application: fltk\n\n[.]\n\n[./options]\n\nFNFCUsesGTK:0\n")
    (folder / ".wine").mkdir()
    (folder / ".wine" / "drive_c").symlink_to(hosts)
    return {**os.environ, "HOME": str(folder), "XDG_CONFIG_HOME": str(folder / ".config")}


def remembered_file(home: Path) -> Path:
    """Where the window keeps its folder, under the XDG_CONFIG_HOME that fltk_home sets."""
    return home / ".config" / "zmieniacz" / "katalog"


class Window:
    """The installed window on a copy of the sample host folder, through the window harness."""

    def __init__(self, installed: Installed, args, case: str, arguments: tuple[str, ...] | None,
                 arrange=None):
        """arguments: None to start nothing yet. arrange(home): prepares the home folder
        before the start."""
        backend = harness.BACKENDS["linux"]
        self.installed = installed
        self.executable = installed / "usr/bin/zmieniacz"
        harness.check_environment(backend, self.executable)
        args.artifacts.mkdir(parents=True, exist_ok=True)
        self.args = args
        self.case = case
        self.host = harness.Host(args.sample_host, self.executable, backend, beside=False)
        self.home = self.host.temp / "home"
        self.home.mkdir()
        self.environment = fltk_home(self.home, self.host.temp)
        if arrange is not None:
            arrange(self.home)
        self.program = self.start(arguments) if arguments is not None else None

    def start(self, arguments: tuple[str, ...], name: str = "") -> harness.Program:
        """The installed window, started in the folder that holds the host's."""
        return harness.Program(harness.BACKENDS["linux"], self.host,
                               harness.Layout(self.args.layout_dump), self.args.artifacts,
                               f"installed-{self.case}{name}",
                               tuple(str(self.host.root) if a == "HOST" else a
                                     for a in arguments),
                               cwd=self.host.temp, environment=self.environment)

    def close(self, failed: bool) -> None:
        if self.program is None:
            self.host.close()
            return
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

    def choose(self, folder: str) -> None:
        """Chooses folder in the chooser: a name in the folder it shows, or a full path."""
        chooser = self.chooser()
        type_into_chooser(chooser, folder)
        typed = self.program.artifacts / f"{self.case}-typed.png"
        x.screenshot(chooser, str(typed))
        # Return on another folder's name opens it in the chooser; on the folder shown, it is
        # the choice.
        x.key("Return")
        opened = self.program.artifacts / f"{self.case}-opened.png"

        def shows_folder():
            x.screenshot(chooser, str(opened))
            return not harness.same_pixels(opened, typed)
        x.poll(f"the chooser to open {folder}", shows_folder, 10, interval=0.2)
        x.key("Return")
        x.poll("the chooser to close", lambda: chooser not in self.program.windows(), 10)

    def cancel_chooser(self) -> None:
        chooser = self.chooser()
        box = x.geometry(chooser)
        x.tool("xdotool", "mousemove", "--sync", "--window", str(chooser), str(box.width // 2),
               str(box.height // 2))
        x.key("Escape")


def with_window(installed: Installed, args, case: str, arguments: tuple[str, ...] | None, body,
                arrange=None) -> None:
    window = Window(installed, args, case, arguments, arrange)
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
    the one the desktop entry names, so that the desktop ties the window to the entry, and its
    title is the program's name, which X11 taskbars show."""
    startup_class = installed.desktop_entry()["StartupWMClass"]

    def body(window: Window) -> None:
        main = window.program.main_window()
        assert window_class(main)[1] == startup_class, \
            f"WM_CLASS {window_class(main)}, the desktop entry's StartupWMClass={startup_class}"
        assert x.title(main) == "Zmieniacz", f"title {x.title(main)!r}"
        harness.swap_and_dismiss(window.program, "zima")
        assert window.program.exit_code() == 0, "exit code after the swap"
        window.host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")

    with_window(installed, args, "window", ("HOST",), body)


def case_options(installed: Installed, args) -> None:
    """--help, --pomoc, --version and --wersja print to standard output and end with 0 without
    a window: with no X server to open one, they still work. An unknown option is wrong usage
    (exit code 2, the error on standard error), never a folder's name."""
    program = str(installed / "usr/bin/zmieniacz")
    environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}

    def run(*arguments: str) -> subprocess.CompletedProcess:
        return subprocess.run([program, *arguments], env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=30)

    for option in ("--help", "--pomoc", "-h"):
        shown = run(option)
        assert shown.returncode == 0 and not shown.stderr, f"{option}: {shown}"
        assert shown.stdout.startswith("Użycie: zmieniacz [KATALOG]\n"), shown.stdout
        assert "--wybierz" in shown.stdout and "~/.config/zmieniacz/katalog" in shown.stdout
    for option in ("--version", "--wersja"):
        shown = run(option)
        assert shown.returncode == 0 and not shown.stderr, f"{option}: {shown}"
        assert re.fullmatch(r"zmieniacz \d+\.\d+(\.\d+)*\n", shown.stdout), shown.stdout
    for arguments, unknown in ((("--katalog", "/tmp"), "--katalog"), (("-x",), "-x"),
                               (("--wybierz", "--nieznana"), "--nieznana")):
        wrong = run(*arguments)
        assert wrong.returncode == 2 and not wrong.stdout, f"{arguments}: {wrong}"
        assert wrong.stderr.startswith(f"Nieznana opcja „{unknown}”."), wrong.stderr
        assert wrong.stderr.endswith("zmieniacz --pomoc\n"), wrong.stderr


def case_remembered(installed: Installed, args) -> None:
    """A run with the host's folder as its argument remembers it; a bare start after it opens
    that folder at once, without the chooser, and switches it. --wybierz (the desktop entry's
    action) asks again even so."""
    def body(window: Window) -> None:
        window.program.main_window()
        x.request_close(window.program.main)
        assert window.program.exit_code() == 0
        file = remembered_file(window.home)
        assert file.read_text(encoding="utf-8") == f"{window.host.root}\n", \
            f"{file} holds {file.read_bytes()!r}"

        window.program = window.start((), "-bare")
        main = window.program.main_window()
        assert x.title(main) == "Zmieniacz", f"title {x.title(main)!r}"
        harness.swap_and_dismiss(window.program, "zima")
        assert window.program.exit_code() == 0, "exit code after the swap"
        window.host.expect_sets({ACTIVE: "textures_jesien", "textures_zima": ACTIVE}, "zima")

        window.program = window.start(("--wybierz",), "-choose")
        window.cancel_chooser()
        assert window.program.exit_code() == 0, "exit code after cancelling the chooser"

    with_window(installed, args, "remembered", ("HOST",), body)


def case_chooser_again(installed: Installed, args) -> None:
    """A chosen folder without a texture set is said to be one, and the chooser opens again, in
    that folder; the folder chosen then is the one switched, and remembered. (Names are typed
    relative to the folder shown: FLTK's chooser completes a typed path as it goes.)"""
    def body(window: Window) -> None:
        empty = window.host.temp / "pusty"
        empty.mkdir()
        # The way on from the folder without a set: a link to the host's folder, no set itself.
        (empty / "host").symlink_to(window.host.root)
        window.choose(empty.name)
        box = window.program.dialog(harness.BACKENDS["linux"].title)
        window.program.dismiss(box)
        window.choose(window.host.root.name)
        window.program.main_window()
        harness.swap_and_dismiss(window.program, "lato")
        assert window.program.exit_code() == 0, "exit code after the swap"
        window.host.expect_sets({ACTIVE: "textures_jesien", "textures_lato": ACTIVE}, "lato")
        assert remembered_file(window.home).read_text(encoding="utf-8") == \
            f"{window.host.root}\n"

    with_window(installed, args, "chooser-again", (), body)


# A remembered file that cannot lead to a host's folder: the window asks, as if there were none.
DAMAGED_MEMORIES = {
    "empty": b"",
    "garbage": bytes(range(256)) * 4,
    "relative": b"host\n",
    "not UTF-8": b"/tmp/\xff\xfe\n",
    "two lines": b"/tmp\n/tmp\n",
    "a folder gone": b"/tmp/zmieniacz-nie-ma-takiego-katalogu\n",
    "a folder without a set": b"/tmp\n",
    "a folder in its place": None,
}


def case_damaged_memory(installed: Installed, args) -> None:
    """A remembered file that is empty, garbage, names a folder that is gone or holds no set, or
    is a folder itself: the bare start shows the chooser, and cancelling it ends with 0. So does
    a start without HOME, where nothing can be remembered."""
    def body(window: Window) -> None:
        file = remembered_file(window.home)
        for name, content in DAMAGED_MEMORIES.items():
            if file.is_dir():
                file.rmdir()
            file.parent.mkdir(parents=True, exist_ok=True)
            if content is None:
                file.unlink(missing_ok=True)
                file.mkdir()
            else:
                file.write_bytes(content)
            window.program = window.start((), f"-{name.replace(' ', '-')}")
            window.cancel_chooser()
            assert window.program.exit_code() == 0, f"{name}: exit code after cancelling"
        del window.environment["HOME"]
        del window.environment["XDG_CONFIG_HOME"]
        window.program = window.start((), "-no-home")
        window.cancel_chooser()
        assert window.program.exit_code() == 0, "without HOME: exit code after cancelling"

    with_window(installed, args, "damaged-memory", None, body)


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
    asks for the host's folder, the chooser opening in the Wine prefix's drive_c; the folder
    chosen is the one it then switches."""
    def body(window: Window) -> None:
        # Typed as a name in the folder shown: the chooser opens in ~/.wine/drive_c.
        window.choose(window.host.root.name)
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
        window.cancel_chooser()
        assert window.program.exit_code() == 0, "exit code after cancelling the chooser"
        assert window.host.tree() == before, "cancelling the chooser changed the folder"

    with_window(installed, args, "chooser-cancel", (), body)


CASES = {
    "files": case_files,
    "zmien": case_zmien,
    "window": case_window,
    "chooser": case_chooser,
    "chooser_cancel": case_chooser_cancel,
    "options": case_options,
    "remembered": case_remembered,
    "chooser_again": case_chooser_again,
    "damaged_memory": case_damaged_memory,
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
