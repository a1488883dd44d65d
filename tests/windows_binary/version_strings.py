#!/usr/bin/env python3
"""The strings of a program's version resource, read back from the executable and compared with
what its resource script says: Explorer shows them in the file's Properties, so a code page that
the resource compiler misread shows there too.

    version_strings.py EXE OFFSET SIZE SCRIPT VERSION

OFFSET and SIZE locate the RT_VERSION resource in EXE (check_windows_binary.sh finds them).
SCRIPT is the program's .rc; the VALUE lines of the version_info.rc it includes are evaluated
with its #define lines and version.h's ZMIENIACZ_VERSION_TEXT = VERSION. Prints one FAIL line per
difference and exits 1 when there is one."""

import re
import struct
import sys
from pathlib import Path


def _nodes(data: bytes, start: int, end: int):
    """The VS_VERSIONINFO nodes from start to end: (key, value bytes, children's start, end)."""
    at = start
    while at + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        if length == 0:
            return
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        # Text values count UTF-16 units, binary ones bytes.
        value_bytes = value_length * 2 if kind == 1 else value_length
        children = (value_at + value_bytes + 3) & ~3
        yield key, data[value_at:min(value_at + value_bytes, at + length)], children, at + length
        at = (at + length + 3) & ~3


def read_strings(data: bytes) -> dict[str, str]:
    strings = {}
    for _, _, root_children, root_end in _nodes(data, 0, len(data)):
        for key, _, children, end in _nodes(data, root_children, root_end):
            if key != "StringFileInfo":
                continue
            for _, _, table_children, table_end in _nodes(data, children, end):
                for name, value, _, _ in _nodes(data, table_children, table_end):
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return strings


def _literal_text(expression: str, macros: dict[str, str]) -> str:
    """A resource-script value: string literals and macros, concatenated as the compiler does."""
    text = ""
    for token in re.findall(r'"(?:[^"\\]|\\.)*"|\w+', expression):
        if token.startswith('"'):
            text += token[1:-1]
        elif token in macros:
            text += _literal_text(macros[token], macros)
        else:
            raise ValueError(f"unknown name {token} in {expression}")
    return text


def expected_strings(script: Path, version: str) -> dict[str, str]:
    source = script.read_text(encoding="utf-8")
    macros = dict(re.findall(r"^#define\s+(\w+)\s+(.+?)\s*$", source, re.MULTILINE))
    macros["ZMIENIACZ_VERSION_TEXT"] = f'"{version}"'
    included = re.search(r'^#include\s+"(version_info\.rc)"', source, re.MULTILINE)
    if not included:
        raise ValueError(f"{script} does not include version_info.rc")
    block = (script.parent / included.group(1)).read_text(encoding="utf-8")
    return {key: _literal_text(value, macros)
            for key, value in re.findall(r'^\s*VALUE\s+"(\w+)",\s*(.+?)\s*$', block, re.MULTILINE)
            if key != "Translation"}


def main(arguments) -> int:
    if len(arguments) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    exe, offset, size, script, version = arguments
    with open(exe, "rb") as program:
        program.seek(int(offset))
        data = program.read(int(size))
    found = read_strings(data)
    failures = 0
    for key, want in expected_strings(Path(script), version).items():
        if found.get(key) != want:
            print(f"FAIL: the version resource's {key} reads {found.get(key)!r}, {script} says "
                  f"{want!r}")
            failures += 1
    if failures == 0:
        print("; ".join(f"{key} {value}" for key, value in sorted(found.items())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
