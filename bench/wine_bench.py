#!/usr/bin/env python3
"""The Windows programs under Wine against C programs of the same work, run by scripts/bench:
a zmien.exe switch and back against two_renames_win32.exe doing MoveFileW twice each way, the
check for programs holding the sets alone per process of the machine, and zmien.exe --version
against a C program on KERNEL32 and msvcrt; at the machine's process count and with 200 more
processes (sleepers). Runs interleaved, medians. Usage: wine_bench.py LOADER WINDOWS_TREE WORK"""
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROUNDS = 15
MORE = 200


def processes() -> int:
    return sum(name.isdigit() for name in os.listdir("/proc"))


def timed(command: list[str], cwd: Path) -> float:
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def interleaved(variants: dict, rounds: int = ROUNDS) -> dict[str, float]:
    """The median of each variant, each round running every variant once, in turn."""
    times: dict[str, list[float]] = {name: [] for name in variants}
    for _ in range(rounds):
        for name, run in variants.items():
            times[name].append(run())
    return {name: statistics.median(values) for name, values in times.items()}


def check_alone(loader: str, bench: Path, host: Path) -> float:
    """Seconds of one check of both sets, the median of holders_bench_win32's own 21."""
    out = subprocess.run([loader, str(bench), "Z:" + str(host / "textures").replace("/", "\\"),
                          "Z:" + str(host / "textures_lato").replace("/", "\\")],
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[0]) * 1e-6


def measure(loader: str, tree: Path, host: Path, label: str) -> None:
    count = processes()
    zmien, renames = str(host / "zmien.exe"), str(tree / "two_renames_win32.exe")
    medians = interleaved({
        "zmien": lambda: timed([loader, zmien, "lato"], host) + timed([loader, zmien, "zima"], host),
        "renames": lambda: (timed([loader, renames, ".", "zima", "lato"], host) +
                            timed([loader, renames, ".", "lato", "zima"], host)),
        "version": lambda: timed([loader, zmien, "--version"], host),
        "c_version": lambda: timed([loader, renames, "--version"], host),
    })
    check = statistics.median(check_alone(loader, tree / "holders_bench_win32.exe", host)
                              for _ in range(3))
    print(f"wine, {label} ({count} processes): switch and back, zmien.exe / C .exe doing MoveFileW "
          f"twice: {medians['zmien'] / medians['renames']:.2f} ({medians['zmien'] * 1e3:.0f} vs "
          f"{medians['renames'] * 1e3:.0f} ms; target <= 1.50)")
    print(f"wine, {label} ({count} processes): the check alone: {check * 1e6 / count:.0f} us per "
          f"process ({check * 1e3:.1f} ms; target <= 100 us)")
    print(f"wine, {label} ({count} processes): zmien.exe --version / C .exe on KERNEL32 and "
          f"msvcrt: {medians['version'] / medians['c_version']:.2f} "
          f"({medians['version'] * 1e3:.0f} vs {medians['c_version'] * 1e3:.0f} ms; "
          f"target <= 1.10)")


def main() -> int:
    loader, tree, work = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
    host = work / "wine-host"
    for folder, season in (("textures", "zima"), ("textures_lato", "lato")):
        (host / folder).mkdir(parents=True)
        (host / folder / "!dontremove.txt").write_text(season + "\r\n")
    shutil.copy2(tree / "zmien.exe", host / "zmien.exe")
    # One Wine server for every run, as a player's session has: none starts or boots meanwhile.
    server = subprocess.Popen(["wineserver", "-f", "-p"])
    sleepers: list[subprocess.Popen] = []
    try:
        timed([loader, str(host / "zmien.exe"), "--version"], host)
        measure(loader, tree, host, "as the machine is")
        sleepers = [subprocess.Popen(["sleep", "3600"]) for _ in range(MORE)]
        measure(loader, tree, host, f"{MORE} more processes")
    finally:
        for sleeper in sleepers:
            sleeper.kill()
            sleeper.wait()
        server.terminate()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
