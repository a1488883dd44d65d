#!/usr/bin/env python3
"""Console tests: zmien on fresh copies of the sample host folder, natively or zmien.exe under
Wine, one table of cases for both. Each case checks the exit code, what the program wrote to each
stream (UTF-8; CR LF under Wine, where the streams are pipes) and the sets on disk afterwards.
Exit code 77 means skipped. Needs no display.

The Wine backend uses WINEPREFIX, or else the prefix given, booted on first use."""

import argparse
import contextlib
import datetime
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field, replace
from pathlib import Path
from typing import Callable

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "lib"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
import wine_loader  # noqa: E402
from host_sets import (ACTIVE, MARKER, SKIP, Skipped, hold_switch_lock, marker_value,  # noqa: E402
                       remove_host, set_contents)



@dataclass(frozen=True)
class Backend:
    name: str
    program_name: str
    launcher: tuple[str, ...]
    separator: str
    line_end: bytes

    def shown(self, path: Path) -> str:
        """A folder as the program names it: Wine maps the Unix root to drive Z:."""
        return str(path) if self.name == "linux" else "Z:" + str(path).replace("/", "\\")


BACKENDS = {
    "linux": Backend("linux", "zmien", (), "/", b"\n"),
    "wine": Backend("wine", "zmien.exe", (), "\\", b"\r\n"),  # the loader: wine_environment
}


class Host:
    """A fresh copy of the sample host folder (winter active) named `name`, in a temporary folder
    that also holds the current directory "elsewhere" and, unless the program is to lie in the
    host folder, the program under "bin"."""

    def __init__(self, sample: Path, program: Path, backend: Backend, name: str,
                 program_in_host: bool):
        self.temp = Path(tempfile.mkdtemp(prefix=f"zmieniacz-console-{backend.name}-"))
        self.root = self.temp / name
        self.elsewhere = self.temp / "elsewhere"
        self.elsewhere.mkdir()
        shutil.copytree(sample, self.root, symlinks=True)
        if marker_value(self.root / ACTIVE) != "zima":
            raise AssertionError(f"{sample} no longer holds the sets these tests expect")
        bin_folder = self.root if program_in_host else self.temp / "bin"
        bin_folder.mkdir(exist_ok=True)
        self.program = bin_folder / backend.program_name
        shutil.copy2(program, self.program)

    def close(self) -> None:
        remove_host(self.temp, self.root)

    def sets(self) -> dict[str, tuple]:
        """Every set folder by name ("Textures" too), identified by its contents whatever it is
        called."""
        return {path.name: set_contents(path) for path in self.root.iterdir()
                if path.is_dir() and path.name.lower().startswith(ACTIVE)}

    def rename(self, old: str, new: str) -> None:
        (self.root / old).rename(self.root / new)

    def write_marker(self, folder: str, text: str) -> None:
        (self.root / folder / MARKER).write_bytes(text.encode() + b"\r\n")

    def write_marker_bytes(self, folder: str, data: bytes) -> None:
        (self.root / folder / MARKER).write_bytes(data)


@dataclass
class Case:
    name: str
    arguments: list[str]
    code: int
    stdout: list[str] = field(default_factory=list)  # texts the output holds, in this order
    stderr: list[str] = field(default_factory=list)
    # Old name to new name of every set folder that moves; the rest stay where they are.
    renamed: dict[str, str] = field(default_factory=dict)
    arrange: Callable[[Host], None] = lambda host: None
    host_name: str = "host"
    program_in_host: bool = True
    cwd: str = "elsewhere"  # relative to the temporary folder
    backends: tuple[str, ...] = tuple(BACKENDS)
    hold_lock: bool = False  # hold the host folder as a running swap does meanwhile
    # Wine only: the lines of a batch file written into the host folder and run through
    # "cmd /c" instead of the program; {zmien} is the program's full path. Its exit code is the
    # program's.
    batch: tuple[str, ...] = ()
    drive_root: bool = False  # Wine only: drive {drive} is the host folder meanwhile
    # Linux only: the host folder's mode while the program runs, and the program run as another
    # user (nobody) when these tests run as root, whom no mode stops.
    host_mode: int | None = None
    # Every line of both streams leaves the cursor on an 80-column console's line, counted in
    # characters: a longer one is wrapped mid-word.
    fits_console: bool = False
    # Checks the host folder afterwards, beyond the sets' contents.
    after: Callable[[Host], None] = lambda host: None
    # The host folder made immutable meanwhile (chattr +i, which stops root too); skipped where
    # the file system or the user cannot.
    immutable: bool = False
    # Wine only: a Wine process (cmd) with its working folder in this folder of the host meanwhile.
    wine_process_in: str | None = None


SWAP_TO_SUMMER = {ACTIVE: "textures_zima", "textures_lato": ACTIVE}
SUMMARY_LINES = ["Katalog symulatora: {dir}\n",
                 "Aktywny zestaw (pora roku z pliku !dontremove.txt):\n  textures: zima\n",
                 "Odłożone zestawy:\n  textures_jesien: jesien\n  textures_lato: lato\n"
                 "  textures_wiosna: wiosna\n"]
SHORT_USAGE = "Użycie: zmien ["


def swap_to(season: str) -> dict[str, str]:
    return {} if season == "zima" else {ACTIVE: "textures_zima", f"textures_{season}": ACTIVE}


# The date table: the first day of every season and the day before it, in both hemispheres.
DATES = [
    ("2025-03-20", "północna", "zima"), ("2025-03-21", "północna", "wiosna"),
    ("2025-06-21", "północna", "wiosna"), ("2025-06-22", "północna", "lato"),
    ("2025-09-22", "północna", "lato"), ("2025-09-23", "północna", "jesien"),
    ("2025-12-21", "północna", "jesien"), ("2025-12-22", "północna", "zima"),
    ("2025-03-20", "południowa", "lato"), ("2025-03-21", "południowa", "jesien"),
    ("2025-06-21", "południowa", "jesien"), ("2025-06-22", "południowa", "zima"),
    ("2025-09-23", "południowa", "wiosna"), ("2025-12-22", "południowa", "lato"),
    ("2024-02-29", "południowa", "lato"),
]


# By the meteorological count: its first days, and a day it differs from the solstices.
METEO_DATES = [
    ("2025-02-28", "północna", "zima"), ("2025-03-01", "północna", "wiosna"),
    ("2025-06-01", "północna", "lato"), ("2025-09-01", "północna", "jesien"),
    ("2025-11-30", "północna", "jesien"), ("2025-12-01", "północna", "zima"),
    ("2025-12-01", "południowa", "lato"), ("2025-06-01", "południowa", "zima"),
]


def date_case(date: str, hemisphere: str, season: str, meteo: bool = False) -> Case:
    extra = ["--poludnie"] if hemisphere == "południowa" else []
    if meteo:
        extra.append("--meteo")
    count = ", pory meteorologiczne" if meteo else ""
    # A sentence names the season as the season table writes it.
    word = "jesień" if season == "jesien" else season
    done = ("Pora roku zima jest już aktywna: nic nie zostało zmienione.\n" if season == "zima"
            else f"Aktywna pora roku: {word}.\n")
    name = f"auto_{date}_{'south' if hemisphere == 'południowa' else 'north'}"
    return Case(name + ("_meteo" if meteo else ""), ["auto", *extra, "--data", date],
                0, [f"Data {date}, półkula {hemisphere}{count}: pora roku {word}.\n", done],
                renamed=swap_to(season))


def batch_case(name: str, lines: tuple[str, ...], code: int, stdout: list[str] = (),
               **more) -> Case:
    """A batch file in a host folder whose name has a space, zmien.exe in another folder."""
    return Case(f"batch_{name}", [], code, list(stdout), batch=lines, host_name="my host",
                program_in_host=False, backends=("wine",), **more)


# The forms batch files and shortcuts give paths in, each followed by more arguments.
BATCH_CASES = [
    batch_case("dp0", ('"{zmien}" --katalog "%~dp0" lato',), 0, ["Aktywna pora roku: lato.\n"],
               renamed=SWAP_TO_SUMMER),
    batch_case("dp0_last", ('"{zmien}" stan --katalog "%~dp0"',), 0, ["Katalog symulatora: {dir}\n"]),
    batch_case("dp0_equals", ('"{zmien}" --katalog="%~dp0" lato',), 0,
               ["Aktywna pora roku: lato.\n"], renamed=SWAP_TO_SUMMER),
    batch_case("cd_separator", ('cd /d "%~dp0"', '"{zmien}" --katalog "%CD%\\" lato'), 0,
               ["Aktywna pora roku: lato.\n"], renamed=SWAP_TO_SUMMER),
    batch_case("dp0_escaped_separator", ('"{zmien}" --katalog "%~dp0\\" stan',), 0,
               ["Katalog symulatora: {dir}\n"]),
    batch_case("drive_root", ('"{zmien}" --katalog "{drive}\\" lato',), 0,
               ["Aktywna pora roku: lato.\n"], renamed=SWAP_TO_SUMMER, drive_root=True),
    batch_case("drive_root_unquoted", ('"{zmien}" --katalog {drive}\\ stan',), 0,
               ["Katalog symulatora: {drive}\\\n"], drive_root=True),
    # Windows' own rule for an argument that really holds a quote.
    batch_case("quote_inside", ('"{zmien}" "a \\"b\\"" --katalog "%~dp0"',), 2,
               stderr=["zmien: nieznane polecenie ani pora roku „a \"b\"”"]),
]


def item_in_the_way(kind: str, name: str) -> Callable[[Host], None]:
    """Puts a file, a link to nothing or a link to a file at name, in place of any set there."""
    def arrange(host: Host) -> None:
        path = host.root / name
        if path.is_dir():
            shutil.rmtree(path)
        if kind == "file":
            path.write_bytes(b"")
        elif kind == "broken_link":
            path.symlink_to("nowhere")
        else:
            (host.root / "target.txt").write_bytes(b"")
            path.symlink_to("target.txt")
    return arrange


IN_THE_WAY = {
    "file": ("jest plikiem, a nie folderem", "Przenieś ten plik w inne miejsce"),
    "broken_link": ("jest zepsutym dowiązaniem (prowadzi do czegoś, czego nie ma), a nie folderem",
                    "Przenieś to dowiązanie w inne miejsce"),
    "link_to_file": ("jest plikiem, a nie folderem", "Przenieś ten plik w inne miejsce"),
}

# A file or a link where a set belongs: the state names it as what it is, and the swap that
# meets it refuses in the same words, renaming nothing. Wine shows a Unix link to nothing to
# Windows programs as nothing at all, so that one is Linux's.
ITEM_CASES = [
    replace(case, backends=("linux",)) if kind == "broken_link" else case
    for kind, (what, advice) in IN_THE_WAY.items()
    for case in (
        Case(f"state_{kind}_at_a_set", ["stan"], 1,
             ["Problemy:\n", f"  textures_jesien {what}, i zajmuje miejsce zestawu tekstur. "
              f"{advice} albo zmień jego nazwę.\n"],
             arrange=item_in_the_way(kind, "textures_jesien")),
        Case(f"switch_{kind}_at_the_chosen_set", ["jesien"], 1,
             stderr=[f"W katalogu symulatora {{dir}} textures_jesien {what} z zestawem tekstur. "
                     f"{advice} albo zmień jego nazwę i spróbuj "
                     "ponownie.\n"],
             arrange=item_in_the_way(kind, "textures_jesien")),
        Case(f"switch_{kind}_at_the_parking_name", ["lato"], 1,
             stderr=[f"W katalogu symulatora {{dir}} textures_zima {what} z zestawem tekstur."],
             arrange=item_in_the_way(kind, "textures_zima")),
        Case(f"state_{kind}_at_a_collision_name", ["stan"], 1,
             ["Problemy:\n", f"  textures_jesien (2) {what}, i zajmuje miejsce zestawu "
              f"tekstur. {advice} albo zmień jego nazwę.\n"],
             arrange=item_in_the_way(kind, "textures_jesien (2)")),
        Case(f"state_{kind}_as_textures", ["stan"], 1,
             ["Problemy:\n", f"  textures {what}, więc nie ma aktywnego zestawu tekstur. "
              f"{advice}.\n"],
             arrange=lambda host, kind=kind: (host.rename(ACTIVE, "textures_zima"),
                                              item_in_the_way(kind, ACTIVE)(host))),
    )
]


def linked(folder: str) -> Callable[[Host], None]:
    """Moves the set at folder to another place and links it back, as for a set kept on
    another disk."""
    def arrange(host: Host) -> None:
        target = host.temp / "disk" / folder
        target.parent.mkdir(exist_ok=True)
        (host.root / folder).rename(target)
        (host.root / folder).symlink_to(target)
    return arrange


def still_linked(folder: str, name: str) -> Callable[[Host], None]:
    """The link made by linked(folder) lies at name and leads where it led; its target stayed."""
    def check(host: Host) -> None:
        target = host.temp / "disk" / folder
        link = host.root / name
        assert link.is_symlink() and link.readlink() == target, f"{link} is no longer the link"
        assert target.is_dir() and not target.is_symlink(), f"{target} moved"
    return check


# Markers as players write them on Windows: a byte-order mark, CR LF, any letter case, an Enter
# too many. Linux parks the set under the season's own name; Windows, whose file system ignores
# case, under the value, which names that same folder there.
# (name, the marker's bytes, its value)
WINDOWS_MARKERS = [
    ("bom_other_case", b"\xef\xbb\xbfZima\r\n", "Zima"),
    ("bom_other_case_blank_last_line", b"\xef\xbb\xbfZima\r\n\r\n", "Zima"),
    ("bom_other_case_spaces_last_line", b"\xef\xbb\xbfZIMA\r\n \t  \r\n", "ZIMA"),
]


def windows_marker_cases(name: str, data: bytes, value: str) -> list[Case]:
    def arrange(host: Host) -> None:
        host.write_marker_bytes(ACTIVE, data)

    parked = {"linux": "textures_zima", "wine": f"textures_{value}"}
    return [*[Case(f"switch_marker_{name}_{backend}", ["lato"], 0,
                   [f"Zmieniono nazwę folderu textures na {folder}.\n",
                    "Aktywna pora roku: lato.\n"],
                   renamed={ACTIVE: folder, "textures_lato": ACTIVE}, backends=(backend,),
                   arrange=arrange) for backend, folder in parked.items()],
            Case(f"state_marker_{name}", ["stan"], 0,
                 [f"  textures: {value}\n", "Nie znaleziono problemów.\n"], arrange=arrange)]


def active_in_another_case(host: Host, spelling: str) -> None:
    """Winter active in `spelling`, summer its only parked set."""
    host.rename(ACTIVE, spelling)
    for season in ("wiosna", "jesien"):
        shutil.rmtree(host.root / f"textures_{season}")


def winter_parked_as(folder: str) -> Callable[[Host], None]:
    """Summer active, winter parked in `folder` with a marker written on Windows."""
    def arrange(host: Host) -> None:
        host.rename(ACTIVE, folder)
        host.write_marker_bytes(folder, b"\xef\xbb\xbfZima\r\n")
        host.rename("textures_lato", ACTIVE)
    return arrange


# A set whose folder names its season in another letter case is that season's set: both worlds
# rename the folder as it lies, and name it so.
# (season, the folder, its marker's value, how it gets there, the active set's season)
OTHER_CASE_FOLDERS = [
    ("lato", "textures_Lato", "lato", lambda host: host.rename("textures_lato", "textures_Lato"),
     "zima"),
    ("zima", "textures_Zima", "Zima", winter_parked_as("textures_Zima"), "lato"),
]


def other_case_folder_cases(season: str, folder: str, value: str,
                            arrange: Callable[[Host], None], active: str) -> list[Case]:
    return [Case(f"switch_to_{folder}", [season], 0,
                 [f"Zmieniono nazwę folderu textures na textures_{active}.\n"
                  f"Zmieniono nazwę folderu {folder} na textures.\n"
                  f"Aktywna pora roku: {season}.\n"],
                 renamed={ACTIVE: f"textures_{active}", folder: ACTIVE}, arrange=arrange),
            Case(f"state_{folder}", ["stan"], 0,
                 [f"  {folder}: {value}\n", "Nie znaleziono problemów.\n"], arrange=arrange)]


CASES = [
    *ITEM_CASES,
    Case("state_clean", [], 0, [*SUMMARY_LINES, "Nie znaleziono problemów.\n"]),
    Case("state_command", ["stan"], 0, [*SUMMARY_LINES, "Nie znaleziono problemów.\n"]),
    Case("state_mislabelled", ["stan"], 1,
         ["  textures_lato: zima\n", "Problemy:\n",
          "  Folder textures_lato ma w pliku !dontremove.txt porę roku zima, a zestaw tej pory "
          "roku leży już w folderze textures. Jeśli to zestaw pory roku lato, zapisz w ostatnim "
          "wierszu jego pliku !dontremove.txt porę roku „lato”; jeśli to drugi zestaw pory roku "
          "zima, przenieś go poza ten katalog.\n"],
         arrange=lambda host: host.write_marker("textures_lato", "zima")),
    # Bytes that are not UTF-8 come out escaped, so that the output stays text; Windows reads
    # a marker in its code page, where every byte is a letter.
    Case("state_marker_bytes_not_text", ["stan"], 1,
         ["  textures_lato: „lat\\xB3”\n", "Problemy:\n",
          "podaje porę roku „lat\\xB3”, której nie ma wśród pór roku"],
         arrange=lambda host: host.write_marker_bytes("textures_lato", b"lat\xb3\r\n"),
         backends=("linux",)),
    Case("state_without_active_set", [], 1,
         ["Aktywny zestaw (pora roku z pliku !dontremove.txt):\n  brak\n",
          "  textures_zima: zima\n", "Problemy:\n",
          "  Nie ma aktywnego zestawu tekstur (folderu textures). Wybierz porę roku: folder jej "
          "zestawu dostanie nazwę textures.\n"],
         arrange=lambda host: host.rename(ACTIVE, "textures_zima")),
    Case("switch", ["lato"], 0,
         ["Zmieniono nazwę folderu textures na textures_zima.\n"
          "Zmieniono nazwę folderu textures_lato na textures.\n"
          "Aktywna pora roku: lato.\n"], renamed=SWAP_TO_SUMMER),
    Case("switch_already_active", ["zima"], 0,
         ["Pora roku zima jest już aktywna: nic nie zostało zmienione.\n"]),
    Case("switch_without_active_set", ["lato"], 0,
         ["W katalogu symulatora nie było aktywnego zestawu tekstur (folderu textures), więc "
          "aktywny został zestaw z folderu textures_lato.\n"
          "Zmieniono nazwę folderu textures_lato na textures.\n"],
         renamed={"textures_lato": ACTIVE},
         arrange=lambda host: host.rename(ACTIVE, "textures_zima")),
    Case("refused_missing_set", ["lato"], 1,
         stderr=["Nie ma folderu textures_lato z wybraną porą roku. Połóż zestaw tej pory roku w "
                 "folderze textures_lato albo wybierz inną porę roku.\n"],
         arrange=lambda host: shutil.rmtree(host.root / "textures_lato")),
    # The date chose the season: the step is to change the command, not to choose again.
    Case("auto_refused_missing_set", ["auto", "--data", "2025-07-01"], 1,
         ["Data 2025-07-01, półkula północna: pora roku lato.\n"],
         stderr=["Nie ma folderu textures_lato z wybraną porą roku. Tę porę roku wybrała data: "
                 "połóż jej zestaw w folderze textures_lato albo zamiast auto podaj w poleceniu "
                 "porę roku, której zestaw masz.\n"],
         arrange=lambda host: shutil.rmtree(host.root / "textures_lato")),
    # The system's own words follow; they differ between systems and languages.
    Case("refused_missing_marker", ["lato"], 1,
         stderr=["Nie można odczytać pliku textures{sep}!dontremove.txt: "],
         arrange=lambda host: (host.root / ACTIVE / MARKER).unlink()),
    Case("refused_unusable_marker", ["lato"], 1,
         stderr=["Plik textures{sep}!dontremove.txt podaje nieprawidłową porę roku: „zi:ma”. "
                 "Zapisz w ostatnim wierszu pliku textures{sep}!dontremove.txt porę roku tego "
                 "zestawu („wiosna”, „lato”, „jesien”, „zima”).\n"],
         arrange=lambda host: host.write_marker(ACTIVE, "zi:ma")),
    Case("refused_marker_of_no_season", ["lato"], 1,
         stderr=["Plik textures{sep}!dontremove.txt podaje porę roku „stara”, której nie ma wśród "
                 "pór roku Zmieniacza („wiosna”, „lato”, „jesien”, „zima”). Obecny zestaw tekstur "
                 "zostałby odłożony do folderu textures_stara, którego Zmieniacz nie będzie mógł "
                 "później wybrać. Nic nie zostało zmienione. Zapisz w ostatnim wierszu pliku "
                 "textures{sep}!dontremove.txt porę roku tego zestawu („wiosna”, „lato”, "
                 "„jesien”, „zima”). Możesz też zmienić porę roku w oknie Zmieniacza: zapyta o to "
                 "i po odpowiedzi „Tak” zmieni zestaw.\n"],
         arrange=lambda host: host.write_marker(ACTIVE, "stara")),
    # A set whose marker names another season is not made active: the next switch would park it
    # under the other season's name.
    Case("refused_chosen_set_of_another_season", ["lato"], 1,
         stderr=["Plik textures_lato{sep}!dontremove.txt podaje porę roku „zima”, a nie lato: gdy "
                 "ten zestaw będzie aktywny, następna zmiana odłoży go do folderu textures_zima, a "
                 "nie z powrotem do textures_lato. Nic nie zostało zmienione. Jeśli to zestaw "
                 "pory roku lato, zapisz w ostatnim wierszu pliku "
                 "textures_lato{sep}!dontremove.txt porę roku „lato”. Możesz też zmienić porę "
                 "roku w oknie Zmieniacza: zapyta o to i po odpowiedzi „Tak” zmieni zestaw.\n"],
         arrange=lambda host: host.write_marker("textures_lato", "zima")),
    Case("refused_chosen_set_without_marker", ["lato"], 1,
         stderr=["W folderze textures_lato nie ma pliku !dontremove.txt: gdy ten zestaw będzie "
                 "aktywny, następna zmiana nie będzie mogła go odłożyć. Nic nie zostało "
                 "zmienione. Jeśli to zestaw pory roku lato, utwórz w folderze textures_lato plik "
                 "!dontremove.txt z jednym wierszem: „lato”. Możesz też zmienić porę roku w oknie "
                 "Zmieniacza: zapyta o to i po odpowiedzi „Tak” zmieni zestaw.\n"],
         arrange=lambda host: (host.root / "textures_lato" / MARKER).unlink()),
    Case("refused_chosen_set_without_marker_and_active_set", ["lato"], 1,
         stderr=["W folderze textures_lato nie ma pliku !dontremove.txt"],
         arrange=lambda host: (host.rename(ACTIVE, "textures_zima"),
                               (host.root / "textures_lato" / MARKER).unlink())),
    Case("refused_parking_under_a_collision_name", ["lato"], 1,
         stderr=["Folder textures_zima już istnieje, więc obecny zestaw tekstur zostałby odłożony "
                 "do folderu textures_zima (2), którego żadna pora roku nie wybierze. Nic nie "
                 "zostało zmienione. Sprawdź zestawy w folderach textures i textures_zima"],
         arrange=lambda host: shutil.copytree(host.root / ACTIVE, host.root / "textures_zima")),
    Case("state_set_no_option_reaches", ["stan"], 1,
         ["  textures (2): lato\n", "Problemy:\n",
          "  Folderu textures (2) nie wybierze żadna pora roku (jego plik !dontremove.txt podaje "
          "porę roku lato; zestaw tej pory roku powinien leżeć w folderze textures_lato). Zmień "
          "nazwę folderu textures (2) na textures_lato albo przenieś go poza ten katalog.\n"],
         arrange=lambda host: host.rename("textures_lato", "textures (2)")),
    # While a switch holds the folder, the state says so instead of listing moving folders. The
    # lock is held as the Linux programs hold it: the Windows programs under Wine see it too.
    Case("state_while_a_switch_runs", ["stan"], 1,
         ["Katalog symulatora: {dir}\n", "trwa właśnie zmiana zestawu tekstur"],
         hold_lock=True),
    Case("refused_while_another_swap_runs", ["lato"], 1,
         stderr=["W katalogu {dir} trwa już inna zmiana zestawu tekstur. Poczekaj, aż się "
                 "skończy.\n"],
         hold_lock=True),
    *[date_case(*row) for row in DATES],
    *[date_case(*row, meteo=True) for row in METEO_DATES],
    Case("usage_invalid_date", ["auto", "--data", "2023-02-29"], 2,
         stderr=["zmien: nieprawidłowa data „2023-02-29”", SHORT_USAGE]),
    Case("usage_unknown_season", ["jesienią"], 2,
         stderr=["zmien: nieznane polecenie ani pora roku „jesienią” (pory roku: wiosna, lato, "
                 "jesień (lub jesien), zima)\n", SHORT_USAGE]),
    # Autumn as Poles write it, in any letter case; the folder on disk stays textures_jesien.
    *[Case(f"switch_polish_{index}", [word], 0, ["Aktywna pora roku: jesień.\n"],
           renamed=swap_to("jesien")) for index, word in enumerate(["jesień", "JESIEŃ", "Jesien"])],
    Case("usage_unknown_option", ["stan", "--cicho"], 2,
         stderr=["zmien: nieznana opcja „--cicho”\n", SHORT_USAGE]),
    Case("usage_missing_value", ["--katalog"], 2,
         stderr=["zmien: opcja --katalog wymaga nazwy katalogu\n", SHORT_USAGE]),
    Case("usage_two_commands", ["lato", "zima"], 2,
         stderr=["zmien: za dużo argumentów: „zima”\n", SHORT_USAGE], fits_console=True),
    Case("help", ["--pomoc"], 0, ["Użycie:\n", "zmien wiosna|lato|jesień|zima",
                                  "zmien auto [--poludnie] [--meteo] [--data RRRR-MM-DD]",
                                  "Kod wyjścia: 0"], fits_console=True),
    Case("folder_relative", ["--katalog", "host", "lato"], 0,
         ["Aktywna pora roku: lato.\n"], renamed=SWAP_TO_SUMMER, program_in_host=False, cwd="."),
    Case("folder_relative_state", ["stan", "--katalog", "../host"], 0, SUMMARY_LINES,
         program_in_host=False),
    Case("folder_absolute_polish", ["--katalog", "{host}", "stan"], 0,
         ["Katalog symulatora: {dir}\n"], host_name="gra – zażółć gęślą jaźń",
         program_in_host=False),
    Case("folder_absolute_polish_switch", ["lato", "--katalog={host}"], 0,
         ["Aktywna pora roku: lato.\n"], renamed=SWAP_TO_SUMMER,
         host_name="gra – zażółć gęślą jaźń", program_in_host=False),
    # A host folder that can be entered but not listed: the lock fails, not the marker, and the
    # messages say so.
    Case("unlistable_folder_switch", ["lato", "--katalog", "{host}"], 1,
         stderr=["Nie można zablokować katalogu {dir} na czas zmiany (żeby dwie zmiany nie "
                 "trwały naraz): Permission denied"],
         host_mode=0o333, backends=("linux",)),
    Case("unlistable_folder_state", ["stan", "--katalog", "{host}"], 1,
         stderr=["Nie można zablokować katalogu {dir}",
                 "Sprawdź, czy masz dostęp do tego katalogu, i spróbuj ponownie.\n"],
         host_mode=0o333, backends=("linux",)),
    Case("folder_missing", ["--katalog", "nie-ma-takiego", "lato"], 1,
         stderr=["Nie ma katalogu "], program_in_host=False),
    # Without --katalog: its own folder when that holds a set, else the current directory (an
    # installed zmien run in the host's folder), else a message naming both.
    Case("folder_current_directory_state", ["stan"], 0, SUMMARY_LINES, program_in_host=False,
         cwd="host"),
    Case("folder_current_directory_switch", ["lato"], 0, ["Aktywna pora roku: lato.\n"],
         renamed=SWAP_TO_SUMMER, program_in_host=False, cwd="host"),
    Case("folder_own_before_current", ["stan"], 0, ["Katalog symulatora: {dir}\n"],
         arrange=lambda host: (host.temp / "elsewhere" / ACTIVE).mkdir()),
    *[Case(f"folder_neither_{command}", [command], 1,
           stderr=["Ani folder programu {bin}, ani bieżący folder {cwd} nie zawiera zestawu "
                   "tekstur (folderu textures ani textures_<pora roku>). Uruchom zmien w "
                   "katalogu symulatora, w którym leży folder textures, albo podaj ten katalog "
                   f"opcją --katalog: zmien {command} --katalog KATALOG.\n"],
           program_in_host=False) for command in ("stan", "lato")],
    Case("folder_neither_is_own", ["auto"], 1,
         stderr=["Folder programu {bin} nie zawiera zestawu tekstur", "zmien auto --katalog"],
         program_in_host=False, cwd="bin"),
    # An Enter too many after the season, as editors leave it.
    *[Case(f"switch_marker_{name}", ["lato"], 0,
           ["Zmieniono nazwę folderu textures na textures_zima.\n", "Aktywna pora roku: lato.\n"],
           renamed=SWAP_TO_SUMMER,
           arrange=lambda host, data=data: host.write_marker_bytes(ACTIVE, data))
      for name, data in [("blank_last_line", b"zima\r\n\r\n"),
                         ("spaces_last_line", b"zima\r\n  \t \r\n"),
                         ("spaces_last_line_without_end", b"wiosna\nzima\n   ")]],
    *[case for row in WINDOWS_MARKERS for case in windows_marker_cases(*row)],
    *[case for row in OTHER_CASE_FOLDERS for case in other_case_folder_cases(*row)],
    # The active set in another spelling is the active set, as Windows and the host in Wine see
    # it: named and renamed as it lies, the new one made "textures" exactly. Beside only one
    # parked set too, where a look once found no active set and a switch made a second one.
    Case("state_active_set_in_another_case", ["stan"], 0,
         ["Aktywny zestaw (pora roku z pliku !dontremove.txt):\n  Textures: zima\n",
          "Odłożone zestawy:\n  textures_lato: lato\n", "Nie znaleziono problemów.\n"],
         arrange=lambda host: active_in_another_case(host, "Textures")),
    Case("switch_active_set_in_another_case", ["lato"], 0,
         ["Zmieniono nazwę folderu Textures na textures_zima.\n"
          "Zmieniono nazwę folderu textures_lato na textures.\n"
          "Aktywna pora roku: lato.\n"],
         renamed={"Textures": "textures_zima", "textures_lato": ACTIVE},
         arrange=lambda host: active_in_another_case(host, "Textures")),
    Case("switch_active_set_in_another_case_marker_refused", ["lato"], 1,
         stderr=["Plik TEXTURES{sep}!dontremove.txt podaje nieprawidłową porę roku: „zi:ma”."],
         arrange=lambda host: (active_in_another_case(host, "TEXTURES"),
                               host.write_marker("TEXTURES", "zi:ma"))),
    # "textures" beside "Textures" is a case pair: which one the host opens is the system's
    # choice, so no switch renames or makes active either, and the state names both.
    Case("state_two_spellings_of_the_active_set", ["stan"], 1,
         ["  textures: zima\n", "  Textures: zima\n", "Problemy:\n",
          "  Foldery Textures i textures mają nazwy, które różnią się tylko wielkością liter: to "
          "osobne zestawy, a Windows (i symulator w Wine) widzi je jako jeden folder"],
         arrange=lambda host: shutil.copytree(host.root / ACTIVE, host.root / "Textures")),
    *[Case(f"refused_two_spellings_of_the_active_set_{season}", [season], 1,
           stderr=["W katalogu symulatora {dir} foldery Textures i textures mają nazwy, które "
                   "różnią się tylko wielkością liter: to osobne zestawy, a Windows (i symulator "
                   "w Wine) widzi je jako jeden folder, więc nic nie zostało zmienione."],
           arrange=lambda host: shutil.copytree(host.root / ACTIVE, host.root / "Textures"))
      for season in ("lato", "zima")],
    # Two folders whose names differ in letter case only: a Linux disk holds both, also under
    # Wine. They are two sets, which Windows takes for one folder: the state names them, and no
    # switch renames either, on both platforms.
    Case("state_two_folders_one_season_by_case", ["stan"], 1,
         ["Problemy:\n", "  Foldery textures_Lato i textures_lato mają nazwy, które różnią się "
          "tylko wielkością liter: to osobne zestawy"],
         arrange=lambda host: shutil.copytree(host.root / "textures_lato",
                                              host.root / "textures_Lato")),
    # With an active set too: Wine's rename of the pair takes one of them all the same, and the
    # roll-back after it would fail.
    *[Case(f"refused_two_folders_by_case_{name}", ["lato"], 1,
           stderr=["W katalogu symulatora {dir} foldery textures_Lato i textures_lato mają "
                   "nazwy, które różnią się tylko wielkością liter: to osobne zestawy, a Windows "
                   "(i symulator w Wine) widzi je jako jeden folder, więc nic nie zostało "
                   "zmienione."],
           arrange=lambda host, parked=parked: (
               parked and host.rename(ACTIVE, "textures_zima"),
               shutil.copytree(host.root / "textures_lato", host.root / "textures_Lato")))
      for name, parked in [("with_active_set", False), ("without_active_set", True)]],
    # A set kept on another disk through a link: Linux renames the link itself; Wine would move
    # the link's target in its place, so the Windows programs under Wine refuse and say so.
    Case("switch_linked_set_renames_the_link", ["lato"], 0, ["Aktywna pora roku: lato.\n"],
         renamed=SWAP_TO_SUMMER, arrange=linked("textures_lato"),
         after=still_linked("textures_lato", ACTIVE), backends=("linux",)),
    *[Case(f"refused_linked_{name}", ["lato"], 1,
           stderr=[f"W katalogu symulatora {{dir}} {folder} jest dowiązaniem do folderu, który "
                   "leży gdzie indziej.", "więc nic nie zostało zmienione. Zmieniaj porę roku "
                   "linuksowym programem zmieniacz albo zmien"],
           arrange=linked(folder), after=still_linked(folder, folder), backends=("wine",))
      for name, folder in [("active_set", ACTIVE), ("parked_set", "textures_lato")]],
    Case("state_linked_set", ["stan"], 1,
         ["Problemy:\n", "  textures_lato jest dowiązaniem do folderu, który leży gdzie indziej.",
          "zmiana pory roku, która zmieniałaby jego nazwę, zostanie odrzucona."],
         arrange=linked("textures_lato"), backends=("wine",)),
    # Under Wine the rename's own code, worded as Linux words it: rights, and a program in the set.
    Case("refused_immutable_host_folder", ["lato"], 1,
         stderr=["Nie udało się zmienić nazwy folderu textures na textures_zima: ",
                 "Nic nie zostało zmienione. Nie masz uprawnień do zmian w katalogu {dir}"],
         immutable=True),
    # A Wine process working in the set is found among the holders before any rename; were it
    # missed, the rename's sharing violation would be worded as a set in use as well.
    Case("refused_set_that_is_a_wine_process_folder", ["lato"], 1,
         stderr=["Zestaw tekstur jest w użyciu: ", "cmd.exe (PID ",
                 " w folderze textures albo w nim pracuj", "Nic nie zostało zmienione."],
         wine_process_in=ACTIVE, backends=("wine",)),
    # Wine shows no link to nothing to a Windows program; the rename onto one tells.
    Case("refused_parking_onto_a_link_wine_hides", ["lato"], 1,
         stderr=["Nie udało się zmienić nazwy folderu textures na textures_zima: ",
                 "Pod nazwą textures_zima może leżeć coś, czego Wine nie pokazuje programom dla "
                 "Windows, np. dowiązanie prowadzące donikąd. Sprawdź to linuksowym poleceniem "
                 "zmien stan"],
         arrange=item_in_the_way("broken_link", "textures_zima"), backends=("wine",)),
    # The folder in the way named as it lies, in both worlds.
    Case("refused_parking_beside_a_set_of_another_case", ["lato"], 1,
         stderr=["Folder textures_Zima już istnieje, więc obecny zestaw tekstur zostałby "
                 "odłożony do folderu textures_zima (2)"],
         arrange=lambda host: (shutil.copytree(host.root / ACTIVE, host.root / "textures_Zima"))),
    *BATCH_CASES,
]


def wine_environment(backend: Backend, default_prefix: Path, program: Path) -> Backend:
    """The Wine backend with the loader of program's width, as the window tests choose it;
    boots the 64-bit prefix with the 64-bit loader on first use."""
    try:
        loader = wine_loader.choose_for(str(program))
        prefix_loader = wine_loader.choose()
    except LookupError as missing:
        raise Skipped(str(missing)) from None
    os.environ["WINELOADER"] = loader.path
    os.environ.setdefault("WINEPREFIX", str(default_prefix.resolve()))
    os.environ.setdefault("WINEDEBUG", "-all")
    os.environ.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    prefix = Path(os.environ["WINEPREFIX"])
    if not (prefix / "system.reg").exists():
        prefix.mkdir(parents=True, exist_ok=True)
        subprocess.run([prefix_loader.path, "wineboot", "-i"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=240, check=False)
        subprocess.run(["wineserver", "-w"], timeout=120, check=False)
        if not (prefix / "system.reg").exists():
            raise AssertionError(f"wineboot did not set up {prefix}")
    return replace(backend, launcher=(loader.path,))


def decoded(backend: Backend, stream: str, data: bytes) -> str:
    """The stream's text: strict UTF-8, every line ended as the backend ends lines."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise AssertionError(f"{stream} is not UTF-8 ({error}): {data!r}") from None
    bare = data.replace(b"\r\n", b"") if backend.line_end == b"\r\n" else data
    stray = b"\n" if backend.line_end == b"\r\n" else b"\r"
    assert stray not in bare, f"{stream} has lines not ended by {backend.line_end!r}: {data!r}"
    return text.replace("\r\n", "\n")


def expect_in_order(stream: str, text: str, parts: list[str]) -> None:
    at = 0
    for part in parts:
        found = text.find(part, at)
        assert found >= 0, f"{stream} lacks {part!r} (after position {at}):\n{text}"
        at = found + len(part)


def run_program(backend: Backend, host: Host, arguments: list[str],
                cwd: Path, as_another_user: bool = False) -> tuple[int, bytes, bytes]:
    """The exit code and the bytes of both streams. The streams go to files, not pipes: Wine's
    own services, started along with the program, would hold a pipe open after it exits."""
    user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] \
        if as_another_user else []
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run([*user, *backend.launcher, str(host.program), *arguments], cwd=cwd,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=60).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read(), err.read()


def run_batch(backend: Backend, host: Host, lines: list[str],
              cwd: Path) -> tuple[int, bytes, bytes]:
    """Runs a batch file of the host folder through cmd.exe, as a double-click on it would."""
    batch = host.root / "zmien-test.bat"
    text = "\r\n".join(["@echo off", *lines, "exit /b %ERRORLEVEL%", ""])
    batch.write_bytes(text.encode("ascii"))
    try:
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run([*backend.launcher, "cmd", "/c", backend.shown(batch)], cwd=cwd,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=60).returncode
            out.seek(0)
            err.seek(0)
            return code, out.read(), err.read()
    finally:
        batch.unlink()


def free_drive() -> Path:
    """A drive letter of the Wine prefix that maps nothing yet."""
    devices = Path(os.environ["WINEPREFIX"]) / "dosdevices"
    for letter in "yxwvutsrqponmlkjihgfed":
        device = devices / f"{letter}:"
        if not device.exists() and not device.is_symlink():
            return device
    raise AssertionError(f"no free drive letter in {devices}")


@contextlib.contextmanager
def held_host(case: Case, backend: Backend, host: Host):
    """The host folder immutable, or a Wine process working in one of its folders, meanwhile."""
    if case.immutable:
        if subprocess.run(["chattr", "+i", str(host.root)],
                          capture_output=True).returncode != 0:
            raise Skipped("chattr +i is not available here (needs root and ext4, XFS or Btrfs)")
        try:
            yield
        finally:
            subprocess.run(["chattr", "-i", str(host.root)], check=False)
        return
    holder = cmd_in([*backend.launcher, "cmd"], host.root / case.wine_process_in)
    try:
        yield
    finally:
        holder.kill()
        holder.wait()


def cmd_in(command: list[str], folder: Path) -> subprocess.Popen:
    """"wine cmd" working in the folder, once it says so and waits for its input: Wine's
    start.exe, cmd.exe and its conhost.exe all work there."""
    process = subprocess.Popen([*command, "/k", "echo ready"], cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    ready = threading.Timer(60, process.kill)
    ready.start()
    while b"ready" not in (process.stdout.readline() or b"ready"):
        pass
    ready.cancel()
    assert process.poll() is None, "cmd did not start in the folder"
    return process


def run_case(case: Case, backend: Backend, program: Path, sample: Path, version: str) -> None:
    host = Host(sample, program, backend, case.host_name, case.program_in_host)
    lock = None
    drive = None
    try:
        case.arrange(host)
        before = host.sets()
        if case.hold_lock:
            lock = hold_switch_lock(host.root)
        values = {"host": backend.shown(host.root),
                  "dir": backend.shown(host.root) + backend.separator,
                  "bin": backend.shown(host.program.parent) + backend.separator,
                  "cwd": backend.shown(host.temp / case.cwd) + backend.separator,
                  "sep": backend.separator, "version": version,
                  "zmien": backend.shown(host.program)}
        if case.drive_root:
            drive = free_drive()
            drive.symlink_to(host.root)
            values["drive"] = drive.name.upper()
        arguments = [argument.format(**values) for argument in case.arguments]
        if case.batch:
            code, out, err = run_batch(backend, host, [line.format(**values) for line in case.batch],
                                       host.temp / case.cwd)
        elif case.immutable or case.wine_process_in:
            with held_host(case, backend, host):
                code, out, err = run_program(backend, host, arguments, host.temp / case.cwd)
        elif case.host_mode is not None:
            as_root = os.geteuid() == 0
            if as_root:
                # The other user reaches the host folder and reads the sets, as the owner would.
                for folder, _, _ in os.walk(host.temp):
                    os.chmod(folder, 0o755)
            host.root.chmod(case.host_mode)
            try:
                code, out, err = run_program(backend, host, arguments, host.temp / case.cwd,
                                             as_root)
            finally:
                host.root.chmod(0o755)
        else:
            code, out, err = run_program(backend, host, arguments, host.temp / case.cwd)
        stdout = decoded(backend, "stdout", out)
        stderr = decoded(backend, "stderr", err)
        report = f"exit code {code}\nstdout:\n{stdout}\nstderr:\n{stderr}"
        assert code == case.code, f"expected exit code {case.code}, {report}"
        if case.fits_console:
            long = [line for line in (stdout + stderr).split("\n") if len(line) >= 80]
            assert not long, f"lines of 80 characters or more: {long}"
        expect_in_order("stdout", stdout, [part.format(**values) for part in case.stdout])
        expect_in_order("stderr", stderr, [part.format(**values) for part in case.stderr])
        if not case.stdout:
            assert stdout == "", f"unexpected output: {report}"
        if not case.stderr:
            assert stderr == "", f"unexpected error output: {report}"
        expected = {case.renamed.get(name, name): contents for name, contents in before.items()}
        assert host.sets() == expected, (f"sets on disk {sorted(host.sets())}, expected "
                                         f"{sorted(expected)} with the same contents; {report}")
        case.after(host)
        for name in host.sets():
            if name.startswith("textures_") and name not in before and name in case.renamed.values():
                assert marker_value(host.root / name).lower() == name[len("textures_"):].lower(), \
                    name
    finally:
        if lock is not None:
            os.close(lock)
        if drive is not None:
            drive.unlink()
        host.close()


def run_today(backend: Backend, program: Path, sample: Path) -> None:
    """"auto" without a date takes today's local date."""
    host = Host(sample, program, backend, "host", True)
    try:
        before = datetime.date.today()
        code, out, err = run_program(backend, host, ["auto"], host.elsewhere)
        after = datetime.date.today()
        stdout = decoded(backend, "stdout", out)
        assert code == 0, f"exit code {code}: {err!r}"
        first = stdout.split("\n", 1)[0]
        assert any(first.startswith(f"Data {day.isoformat()}, półkula północna: pora roku ")
                   for day in (before, after)), f"first line {first!r}, today is {before}"
    finally:
        host.close()


PROMPT = "Naciśnij Enter, aby zamknąć okno."


class OwnConsole:
    """A program started in a console of its own, as a double click or a shortcut starts it:
    through "start" under Wine, which gives it a console window (so it needs a display).
    console_probe.exe reads that console's screen and presses Enter in it."""

    def __init__(self, backend: Backend, probe: Path, host: Host, command: list[str]):
        self.backend = backend
        self.probe = probe
        self.screen = host.temp / "screen.txt"
        self.process = subprocess.Popen([*backend.launcher, "cmd", "/c", "start", "", "/wait",
                                         *command], cwd=host.elsewhere, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def read(self, name: str, enter: bool = False) -> str | None:
        """The screen of the console process `name` is in; None when no such process has one."""
        self.screen.unlink(missing_ok=True)
        code = subprocess.run([*self.backend.launcher, str(self.probe), name,
                               self.backend.shown(self.screen), *(["--enter"] if enter else [])],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60).returncode
        return self.screen.read_text(encoding="utf-8") if code == 0 else None

    def wait_for(self, done: Callable[[], bool], what: str) -> None:
        deadline = time.monotonic() + 60
        while not done():
            assert self.process.poll() is None, f"the console closed before {what}"
            assert time.monotonic() < deadline, f"no {what} within 60 s"
            time.sleep(0.3)

    def close(self, enter_to: str) -> int:
        """Presses Enter in the console and returns the exit code its program ends with."""
        assert self.read(enter_to, enter=True) is not None, f"{enter_to} has no console"
        return self.process.wait(timeout=60)

    def kill(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def run_own_console(backend: Backend, program: Path, sample: Path, probe: Path,
                    arguments: list[str], code: int, shown: list[str], renamed: dict[str, str]):
    """zmien.exe alone in its console waits after any command, success too, until Enter."""
    host = Host(sample, program, backend, "host", True)
    console = None
    try:
        before = host.sets()
        console = OwnConsole(backend, probe, host, [backend.shown(host.program), *arguments])
        screen = ""

        def prompted() -> bool:
            nonlocal screen
            screen = console.read(backend.program_name) or ""
            return PROMPT in screen

        console.wait_for(prompted, f"{PROMPT!r} on the screen")
        expect_in_order("the screen", screen, [*shown, PROMPT])
        time.sleep(1)
        assert console.process.poll() is None, "the console closed without Enter"
        expected = {renamed.get(name, name): contents for name, contents in before.items()}
        assert host.sets() == expected, f"sets on disk {sorted(host.sets())}"
        exit_code = console.close(backend.program_name)
        assert exit_code == code, f"exit code {exit_code}, expected {code}"
    finally:
        if console:
            console.kill()
        host.close()


def run_batch_in_own_console(backend: Backend, program: Path, sample: Path, probe: Path) -> None:
    """A batch file started in a console of its own: zmien.exe shares the console with cmd.exe
    and never waits. The batch file then waits for a line, so that its screen can be read."""
    host = Host(sample, program, backend, "host", True)
    console = None
    batch = host.root / "zmien-test.bat"
    batch.write_bytes("\r\n".join(["@echo off", f'"{backend.shown(host.program)}" lato',
                                     "set code=%ERRORLEVEL%", "set /p line=",
                                     "exit /b %code%", ""]).encode("ascii"))
    try:
        console = OwnConsole(backend, probe, host, ["cmd", "/c", backend.shown(batch)])
        screen = ""

        def past_zmien() -> bool:
            nonlocal screen
            screen = console.read("cmd.exe") or ""
            return "Aktywna pora roku: lato." in screen and console.read(
                backend.program_name) is None

        console.wait_for(past_zmien, "end of zmien.exe in the batch file")
        assert PROMPT not in screen, f"zmien.exe waited in a batch file's console:\n{screen}"
        assert ACTIVE in host.sets() and "textures_lato" not in host.sets(), sorted(host.sets())
        exit_code = console.close("cmd.exe")
        assert exit_code == 0, f"exit code {exit_code}"
    finally:
        if console:
            console.kill()
        host.close()


def run_switches_while_looking(backend: Backend, program: Path, sample: Path) -> None:
    """Switches back and forth while two other processes keep running `zmien stan` on the same
    folder: a look never turns a switch away, and the sets end where the last switch put them."""
    host = Host(sample, program, backend, "host", True)
    switches = 50
    looking = threading.Event()
    stop = threading.Event()
    looks: list[int] = []

    def look() -> None:
        while not stop.is_set():
            code, _, _ = run_program(backend, host, ["stan"], host.elsewhere)
            looks.append(code)
            looking.set()

    lookers = [threading.Thread(target=look) for _ in range(2)]
    try:
        for looker in lookers:
            looker.start()
        looking.wait(60)
        refused = []
        for number in range(switches):
            season = "lato" if number % 2 == 0 else "zima"
            code, _, err = run_program(backend, host, [season], host.elsewhere)
            if code != 0:
                refused.append(f"switch {number} to {season}: exit {code}: "
                               f"{decoded(backend, 'stderr', err).strip()}")
    finally:
        stop.set()
        for looker in lookers:
            looker.join(120)
    try:
        assert not refused, f"{len(refused)} of {switches} switches failed, the first: {refused[0]}"
        assert looks, "no look ran"
        assert marker_value(host.root / ACTIVE) == "zima", "the last switch did not stay"
        print(f"     {switches} switches, {len(looks)} looks alongside")
    finally:
        host.close()


def run_in_unix_terminal(backend: Backend, program: Path, sample: Path) -> None:
    """zmien.exe run by Wine from a Linux terminal gets a console without a window, and the
    terminal stays when it ends: it never waits for Enter, or a launcher would wait with it."""
    host = Host(sample, program, backend, "host", True)
    controller, terminal = os.openpty()
    try:
        process = subprocess.Popen([*backend.launcher, str(host.program), "stan"],
                                   cwd=host.elsewhere, stdin=terminal, stdout=terminal,
                                   stderr=terminal)
        os.close(terminal)
        terminal = -1
        screen = b""
        deadline = time.monotonic() + 60
        while process.poll() is None and time.monotonic() < deadline:
            if select.select([controller], [], [], 0.2)[0]:
                try:
                    screen += os.read(controller, 4096)
                except OSError:
                    break
        if process.poll() is None:
            process.kill()
            process.wait()
            raise AssertionError(f"no exit within 60 s; the terminal shows:\n{screen!r}")
        text = screen.decode("utf-8", "replace")
        assert PROMPT not in text, f"zmien.exe waited for Enter in a terminal:\n{text}"
        assert process.returncode == 0, f"exit code {process.returncode}:\n{text}"
    finally:
        if terminal >= 0:
            os.close(terminal)
        os.close(controller)
        host.close()


def run_cold_starts(program: Path) -> None:
    """A few rounds of the cold-start reproducer (scripts/wine-cold-starts): four zmien.exe auto
    at once right after the Wine server of a prefix of their own started; none may hang. The
    prefix's registry is its own: what Wine writes there never reaches the source prefix."""
    prefix = Path(os.environ["WINEPREFIX"])
    cold = Path(f"{prefix}-cold")
    script = Path(__file__).resolve().parents[2] / "scripts" / "wine-cold-starts"
    result = subprocess.run([sys.executable, str(script), "--rounds", "3", "--program",
                             str(program), "--prefix", str(cold), "--source-prefix",
                             str(prefix)], capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, f"exit code {result.returncode}:\n{result.stdout}{result.stderr}"
    for registry in prefix.glob("*.reg"):
        copy = cold / registry.name
        assert copy.stat().st_nlink == 1 and not copy.samefile(registry), \
            f"{copy} is a link to {registry}: Wine's writes in one prefix reach the other"
    print("     " + result.stdout.strip().splitlines()[-1])


def top_level_windows() -> set[int]:
    """The viewable top-level windows of the display."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                          timeout=15).stdout
    ids = [int(line.split()[0], 16) for line in tree.splitlines()
           if line.strip().startswith("0x")]
    return {window for window in ids
            if "IsViewable" in subprocess.run(["xwininfo", "-id", hex(window)],
                                              capture_output=True, text=True, timeout=15).stdout}


def run_failing_rename(backend: Backend, program: Path, sample: Path) -> None:
    """A rename the system refuses (the host folder made immutable, which stops root too):
    zmien.exe says why on its error stream and exits 1, and the shell opens no window that a
    batch file would wait at."""
    host = Host(sample, program, backend, "host", True)
    immutable = False
    try:
        before = host.sets()
        if subprocess.run(["chattr", "+i", str(host.root)], capture_output=True).returncode != 0:
            raise Skipped("chattr +i is not available here")
        immutable = True
        already = top_level_windows()
        process = subprocess.Popen([*backend.launcher, str(host.program), "lato"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   cwd=host.elsewhere)
        opened: set[int] = set()
        deadline = time.monotonic() + 60
        while process.poll() is None and time.monotonic() < deadline:
            opened |= top_level_windows() - already
            time.sleep(0.1)
        if process.poll() is None:
            process.kill()
        _, err = process.communicate()
        assert not opened, f"the failing rename opened {len(opened)} window(s)"
        assert process.returncode == 1, f"exit code {process.returncode}"
        text = err.decode("utf-8", "replace").replace("\r\n", "\n")
        expect_in_order("stderr", text, [
            "Nie udało się zmienić nazwy folderu textures na textures_zima",
            "Nic nie zostało zmienione"])
        assert host.sets() == before, f"sets on disk {sorted(host.sets())}"
    finally:
        if immutable:
            subprocess.run(["chattr", "-i", str(host.root)], check=False)
        host.close()


class Holder:
    """A running program that holds a set, as a host does: "sleep" with a file of the set as its
    standard input or the set as its working folder, file_holder.exe under Wine, whose file its
    Wine server holds (and, where it has read from it, the program itself), cmd working in the
    set under Wine, or stand-ins of a Wine server saving the registry and of its client
    file_holder.exe. others: the pids of programs that hold another host folder's set and must
    not be named. Ended by close()."""

    def __init__(self, kind: str, host: Host, path: Path, file_holder: Path | None = None,
                 read: bool = False):
        self.name = {"file": "sleep", "empty_file": "sleep", "cwd": "sleep",
                     "ended_main_thread": Path(sys.executable).resolve().name,
                     "wine": "file_holder.exe", "saving_server": "file_holder.exe",
                     "wine_empty": "file_holder.exe", "wine_cmd": "cmd.exe"}[kind]
        self.kind = kind
        self.outputs: list = []
        self.processes: list[subprocess.Popen] = []
        self.stand_ins: list[subprocess.Popen] = []
        if kind in ("file", "empty_file"):
            with open(path, "rb") as held:
                self.process = subprocess.Popen(["sleep", "120"], stdin=held)
        elif kind == "ended_main_thread":
            self.process = self.ended_main_thread(path)
        elif kind == "cwd":
            self.process = subprocess.Popen(["sleep", "120"], cwd=path)
        elif kind == "saving_server":
            self.process = self.saving_server(host, path)
        elif kind == "wine_cmd":
            self.process = cmd_in([wine_loader.choose().path, "cmd"], path)
            self.processes.append(self.process)
        else:
            self.process = self.file_holder(file_holder, path, host.elsewhere, read)
        self.pid = self.process.pid
        if kind == "wine_cmd":
            self.pid = self.wine_process("cmd.exe", path)

    @staticmethod
    def ended_main_thread(path: Path) -> subprocess.Popen:
        """A Python whose main thread has ended (pthread_exit) while another one runs on: the
        file is held by the process, its leader's fd/ and exe link are empty."""
        process = subprocess.Popen([sys.executable, "-c", ENDED_MAIN_THREAD, str(path)],
                                   stdout=subprocess.PIPE)
        assert process.stdout.readline() == b"ready\n", "the thread did not start"
        deadline = time.monotonic() + 30
        while True:
            try:
                os.readlink(f"/proc/{process.pid}/exe")
            except OSError:
                return process
            assert time.monotonic() < deadline, "the main thread did not end"
            time.sleep(0.05)

    def file_holder(self, file_holder: Path | None, path: Path, cwd: Path,
                    read: bool) -> subprocess.Popen:
        """file_holder.exe holding path, once it says so (with its Windows process id). Its
        standard input is a pipe that stays open until close(): then it lets go."""
        if file_holder is None or not file_holder.is_file():
            raise Skipped(f"file_holder.exe is not built ({file_holder})")
        loader = wine_loader.choose_for(str(file_holder))
        output = tempfile.TemporaryFile()
        self.outputs.append(output)
        process = subprocess.Popen([loader.path, str(file_holder), BACKENDS["wine"].shown(path),
                                    *(["read"] if read else [])],
                                   stdin=subprocess.PIPE, stdout=output,
                                   stderr=subprocess.STDOUT, cwd=cwd)
        self.processes.append(process)
        deadline = time.monotonic() + 60
        while not re.search(rb"held [0-9]+\r?\n", self.read(output)):
            assert process.poll() is None and time.monotonic() < deadline, \
                f"file_holder.exe did not open {path}: {self.read(output)!r}"
            time.sleep(0.05)
        return process

    @staticmethod
    def wine_process(program: str, folder: Path) -> int:
        """The pid of the Wine process that runs program working in folder."""
        for entry in Path("/proc").iterdir():
            try:
                first = (entry / "cmdline").read_bytes().split(b"\0")[0].decode()
                if first.lower().endswith("\\" + program) and \
                        Path(os.readlink(entry / "cwd")) == folder.resolve():
                    return int(entry.name)
            except (OSError, ValueError):
                continue
        raise AssertionError(f"no {program} works in {folder}")

    def shown(self, backend: Backend) -> str:
        """How zmien names it, the Windows programs under Wine as the Linux programs: by its Linux
        process id."""
        return f"{self.name} (PID {self.pid})"

    def saving_server(self, host: Host, path: Path) -> subprocess.Popen:
        """A Wine server saves the registry in its prefix folder, working there meanwhile (30 s
        after a change, so 30 s after a cold start, for some 30 ms: too short to meet at will),
        with its server folder open and the set's file held for its client. Stand-ins of both,
        "sleep" under their programs' names, in a prefix of their own; returns the client."""
        stand_ins = host.temp / "stand-ins"
        prefix = host.temp / "prefix"
        prefix.mkdir()
        folder = prefix.stat()
        server_folder = host.temp / "wine" / f"server-{folder.st_dev:x}-{folder.st_ino:x}"
        server_folder.mkdir(parents=True)
        stand_ins.mkdir()
        for name in ("wineserver64", "wine"):
            shutil.copy2(shutil.which("sleep"), stand_ins / name)
        held = os.open(path, os.O_RDONLY)
        opened = os.open(server_folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            self.stand_ins.append(subprocess.Popen([stand_ins / "wineserver64", "120"],
                                                   cwd=prefix, pass_fds=(held, opened)))
        finally:
            os.close(held)
            os.close(opened)
        return subprocess.Popen(["file_holder.exe", "120"], executable=stand_ins / "wine",
                                cwd=host.elsewhere,
                                env={"WINEPREFIX": str(prefix), "HOME": str(host.elsewhere)})

    @staticmethod
    def read(output) -> bytes:
        output.seek(0)
        return output.read()

    def close(self) -> None:
        for process in self.processes:
            if process.stdin is not None:
                process.stdin.close()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
        for output in self.outputs:
            output.close()
        for process in [self.process, *self.stand_ins]:
            process.kill()
            process.wait()


# Wine's own programs, which hold what they were started in: never named beside a program that
# holds the set.
WINE_OWN_PROGRAMS = ("services.exe", "explorer.exe", "start.exe", "conhost.exe", "winedevice.exe",
                     "plugplay.exe", "svchost.exe", "rpcss.exe")

# The main thread ends holding the GIL: the other thread, once its sleep ends, waits for it.
ENDED_MAIN_THREAD = """import ctypes, sys, threading, time
held = open(sys.argv[1], "rb")
threading.Thread(target=time.sleep, args=(120,)).start()
print("ready", flush=True)
ctypes.CDLL(None).pthread_exit(None)
"""

HELD_SETS = [  # kind, the set it holds, the file in it (None: the folder itself)
    ("file", ACTIVE, MARKER),
    # Held by a Linux program: a FIFO or a device is told from a file by its type.
    ("empty_file", "textures_lato", "pusta.dds"),
    # Read through one of its threads.
    ("ended_main_thread", "textures_lato", MARKER),
    ("cwd", "textures_lato", None),
    ("wine", "textures_lato", MARKER),
    ("saving_server", "textures_lato", MARKER),
    # An empty file is a file: not told from a device or a FIFO by its size.
    ("wine_empty", "textures_lato", "pusta.dds"),
    # start.exe works in the set as well as the cmd.exe it started, and is left unnamed.
    ("wine_cmd", "textures_lato", None),
]
# Held through a Wine server alone: the Linux programs name the prefix's programs that may hold it.
SERVED_ALONE = ("wine", "saving_server", "wine_empty")
# Found by zmien.exe only where it reads /proc by Linux's calls, not through drive Z: (a process
# of a single folder per pid there, read by its main thread).
DIRECT_CALLS_ONLY = ("ended_main_thread",)


def run_held_set(backend: Backend, program: Path, sample: Path, kind: str, folder: str,
                 file: str | None, file_holder: Path | None) -> None:
    """A switch to summer while a program holds the active or the chosen set: exit code 1, the
    holder named with its (Linux) process id and the step, nothing renamed; zmien stan lists it.
    zmien.exe under Wine reads the same process table through drive Z:."""
    host = Host(sample, program, backend, "host", True)
    holder = None
    try:
        path = host.root / folder / file if file else host.root / folder
        if file and not path.exists():
            path.touch()
        before = host.sets()
        holder = Holder(kind, host, path, file_holder)
        expect_held(backend, host, folder, holder)
        assert host.sets() == before, f"sets on disk {sorted(host.sets())}"
    finally:
        if holder is not None:
            holder.close()
        host.close()


def expect_held(backend: Backend, host: Host, folder: str, holder: Holder,
                others: tuple[Holder, ...] = ()) -> None:
    """zmien lato refused with the one holder named, and zmien stan naming it, none of Wine's own
    programs besides, nor the holders of other folders."""
    code, out, err = run_program(backend, host, ["lato"], host.elsewhere)
    stderr = decoded(backend, "stderr", err)
    report = f"exit code {code}\nstdout:\n{decoded(backend, 'stdout', out)}\nstderr:\n{stderr}"
    assert code == 1, report
    served = [". Pliki trzyma serwer Wine prefiksu "] \
        if holder.kind in SERVED_ALONE and not others else []
    expect_in_order("stderr", stderr, [
        "Zestaw tekstur jest w użyciu: program ",
        holder.shown(backend), f" w folderze {folder} albo w nim pracuje", *served,
        ". Nic nie zostało zmienione. Zamknij go i uruchom zmien ponownie.\n"])
    code, out, _ = run_program(backend, host, ["stan"], host.elsewhere)
    stdout = decoded(backend, "stdout", out)
    expect_in_order("stdout", stdout, [
        f"Folder {folder} jest w użyciu: program ", holder.shown(backend),
        "Zamknij go przed zmianą pory roku.\n"])
    assert code == 1, f"zmien stan exit code {code}"
    named = [name for name in WINE_OWN_PROGRAMS if name in stderr + stdout]
    assert not named, f"Wine's own {named} named:\n{report}\n{stdout}"
    for other in others:
        assert other.shown(backend) not in stderr + stdout, \
            f"another folder's holder {other.shown(backend)} named:\n{report}\n{stdout}"


def run_two_hosts(backend: Backend, program: Path, sample: Path, file_holder: Path | None) -> None:
    """Two host folders in one prefix, each with a Wine program of its own that holds its set and
    has read from it, as a host does: each folder names only its own holder."""
    hosts: list[Host] = []
    holders: list[Holder] = []
    try:
        for name in ("host", "host2"):
            hosts.append(Host(sample, program, backend, name, True))
            holders.append(Holder("wine", hosts[-1], hosts[-1].root / "textures_lato" / MARKER,
                                  file_holder, read=True))
        for host, holder in zip(hosts, holders):
            others = tuple(other for other in holders if other is not holder)
            expect_held(backend, host, "textures_lato", holder, others)
    finally:
        for holder in holders:
            holder.close()
        for host in hosts:
            host.close()


def held_set_checks(backend: Backend, program: Path, sample: Path, file_holder: Path | None,
                    wine_prefix: Path) -> list[tuple[str, Callable[[], None]]]:
    if file_holder is not None:
        file_holder = file_holder.resolve()
        if file_holder.is_file():
            wine_environment(BACKENDS["wine"], wine_prefix, file_holder)
    checks = [(f"held_set_{kind}", lambda kind=kind, folder=folder, file=file: run_held_set(
        backend, program, sample, kind, folder, file, file_holder))
        for kind, folder, file in HELD_SETS]
    checks.append(("held_set_two_hosts_one_prefix",
                   lambda: run_two_hosts(backend, program, sample, file_holder)))
    return checks


def own_console_checks(backend: Backend, program: Path, sample: Path,
                       probe: Path | None) -> list[tuple[str, Callable[[], None]]]:
    if backend.name != "wine":
        return []  # a terminal outlives the programs started in it
    if probe is None or not probe.is_file() or not os.environ.get("DISPLAY"):
        print(f"skip {backend.name} own_console: needs DISPLAY and console_probe.exe ({probe})")
        return []
    return [
        ("failing_rename_opens_no_window", lambda: run_failing_rename(backend, program, sample)),
        ("own_console_switch", lambda: run_own_console(
            backend, program, sample, probe, ["lato"], 0,
            ["Zmieniono nazwę folderu textures na textures_zima.\n", "Aktywna pora roku: lato.\n"],
            SWAP_TO_SUMMER)),
        ("own_console_state", lambda: run_own_console(
            backend, program, sample, probe, [], 0, ["Nie znaleziono problemów.\n"], {})),
        ("own_console_wrong_usage", lambda: run_own_console(
            backend, program, sample, probe, ["nieznane"], 2,
            ["zmien: nieznane polecenie ani pora roku „nieznane”"], {})),
        ("own_console_batch_file", lambda: run_batch_in_own_console(
            backend, program, sample, probe)),
    ]


def run_checks(label: str, checks: list[tuple[str, Callable[[], None]]], noun: str) -> int:
    """Runs every check, says how each went and how many passed; the exit code."""
    failures = 0
    for name, check in checks:
        try:
            check()
            print(f"ok   {label} {name}")
        except Skipped as reason:
            print(f"skip {label} {name}: {reason}")
        except Exception as error:  # noqa: BLE001 - every failed case is reported
            failures += 1
            print(f"FAIL {label} {name}: {error}")
    print(f"{len(checks) - failures} of {len(checks)} {noun} passed")
    return 1 if failures else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--backend", choices=BACKENDS, required=True)
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--sample-host", type=Path, required=True)
    parser.add_argument("--version", required=True, help="the version zmien must print")
    parser.add_argument("--wine-prefix", type=Path, help="used when WINEPREFIX is not set")
    parser.add_argument("--console-probe", type=Path,
                        help="console_probe.exe of the Windows tree, for the console of its own")
    parser.add_argument("--file-holder", type=Path,
                        help="file_holder.exe of the Windows tree, a Wine program holding a set")
    parser.add_argument("--through-drive-z", action="store_true",
                        help="the held-set cases alone, zmien.exe reading Linux's process table "
                             "through drive Z: as where Wine traps Linux's calls "
                             "(ZMIENIACZ_PROC_THROUGH_DRIVE_Z=1)")
    parser.add_argument("cases", nargs="*", help="the cases to run (default: all)")
    args = parser.parse_args()
    backend = BACKENDS[args.backend]
    cases = [case for case in CASES if backend.name in case.backends and
             (not args.cases or case.name in args.cases)]
    cases.append(Case("version", ["--wersja"], 0, [f"zmien {args.version}\n"]))
    try:
        if not args.program.is_file():
            raise Skipped(f"{args.program} is not built")
        if backend.name == "wine":
            backend = wine_environment(backend,
                                       args.wine_prefix or Path(tempfile.gettempdir()) / "wineprefix",
                                       args.program)
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP

    # Wine takes the command line's and the file names' characters from the locale.
    os.environ["LC_ALL"] = "C.UTF-8"
    if args.through_drive_z:
        os.environ["ZMIENIACZ_PROC_THROUGH_DRIVE_Z"] = "1"
        checks = [(name, check) for name, check in
                  held_set_checks(backend, args.program, args.sample_host, args.file_holder,
                                  args.wine_prefix or Path(tempfile.gettempdir()) / "wineprefix")
                  if name.removeprefix("held_set_") not in DIRECT_CALLS_ONLY and
                  (not args.cases or name in args.cases)]
        with kept_wine_server(backend):
            return run_checks(f"{backend.name} through drive Z:", checks, "cases")
    checks = [(case.name, lambda case=case: run_case(case, backend, args.program,
                                                     args.sample_host, args.version))
              for case in cases]
    if not args.cases or "today" in args.cases:
        checks.append(("auto_today", lambda: run_today(backend, args.program, args.sample_host)))
    if not args.cases or "switches_while_looking" in args.cases:
        checks.append(("switches_while_looking", lambda: run_switches_while_looking(
            backend, args.program, args.sample_host)))
    if backend.name == "wine" and (not args.cases or "unix_terminal" in args.cases):
        checks.append(("unix_terminal_never_waits", lambda: run_in_unix_terminal(
            backend, args.program, args.sample_host)))
    if backend.name == "wine" and (not args.cases or "cold_starts" in args.cases):
        checks.append(("cold_starts", lambda: run_cold_starts(args.program)))
    checks += [(name, check) for name, check in
               held_set_checks(backend, args.program, args.sample_host, args.file_holder,
                               args.wine_prefix or Path(tempfile.gettempdir()) / "wineprefix")
               if not args.cases or name in args.cases]
    checks += [(name, check) for name, check in
               own_console_checks(backend, args.program, args.sample_host, args.console_probe)
               if not args.cases or name in args.cases]
    with kept_wine_server(backend):
        return run_checks(backend.name, checks, "cases")


@contextlib.contextmanager
def kept_wine_server(backend: Backend):
    """Under Wine, a Wine process (cmd, waiting for its input) kept for the whole run: the Wine
    server would otherwise stop after every call and start again for the next one, and a call
    that starts while the last server is stopping is told "Connection reset by peer" by Wine
    before the program runs. The cold starts are tried on their own (cold_starts)."""
    if backend.name != "wine":
        yield
        return
    keeper = subprocess.Popen([*backend.launcher, "cmd"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield
    finally:
        keeper.stdin.close()
        try:
            keeper.wait(timeout=30)
        except subprocess.TimeoutExpired:
            keeper.kill()
            keeper.wait()


if __name__ == "__main__":
    sys.exit(main())
