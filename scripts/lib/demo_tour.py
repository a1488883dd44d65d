#!/usr/bin/env python3
"""A short scripted tour of the real window, for machines with no display of their own: start
the program in the demo's host folder, choose a season, press the button, dismiss the notice.
Saves a screenshot of each step."""

import json
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import xwindows as x  # noqa: E402


def main() -> int:
    launcher, program, layout_dump, shots, season = sys.argv[1:6]
    shots = Path(shots)
    shots.mkdir(parents=True, exist_ok=True)
    controls = {c["name"]: c for c in json.loads(
        subprocess.run([layout_dump], capture_output=True, text=True, check=True).stdout)["controls"]}

    def centre(name):
        c = controls[name]
        return c["left"] + c["width"] // 2, c["top"] + c["height"] // 2

    command = ([launcher] if launcher else []) + [program]
    process = subprocess.Popen(command, cwd=Path(program).parent, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def viewable():
        return [w for w in x.windows_of(process.pid) if x.is_viewable(w)]

    try:
        main_window = x.poll(f"a window of process {process.pid} ({' '.join(command)})",
                             lambda: (viewable() or [None])[0], 90)
        x.poll("the window to be painted", lambda: x.screenshot(main_window, str(shots / "1-start.png")) or True, 5)
        x.click(main_window, *centre(season))
        x.screenshot(main_window, str(shots / "2-chosen.png"))
        x.click(main_window, *centre("Button1"))
        notice = x.poll("the notice", lambda: next(
            (w for w in viewable() if w != main_window and x.title(w) == "Komunikat"), None), 30)
        x.screenshot(notice, str(shots / "3-notice.png"))
        box = x.geometry(notice)
        x.click(notice, box.width // 2, box.height // 3)
        x.key("Return")
        code = process.wait(30)
    finally:
        if process.poll() is None:
            process.kill()
    print(f"the program exited with {code}; screenshots in {shots}")
    return code


if __name__ == "__main__":
    sys.exit(main())
