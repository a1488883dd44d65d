#!/usr/bin/env python3
"""The players' readmes, app/windows/CZYTAJ.txt and the Linux players' guide
app/linux/CZYTAJ-LINUX.md, quote only messages the programs can show.

The readmes' convention: a message the window or zmien shows is quoted on lines of its own, each
starting with four spaces and "> "; consecutive such lines are one message. What changes from
case to case (a folder's path, a name, a number, the system's own words) is written as "…".

The messages are read from the sources that make them: every string literal there, with the
literals an expression joins by "+" kept together and any other operand (a folder name, a
function's result) left as a gap. Each part of a quote between two "…" must then be program text:
a piece of one of those literal runs, or pieces of several that meet where one message is put
into another's gap (a function's result into the caller's text). A quote starts and ends where a
message does, unless it starts or ends with "…". White space counts as one space; a quote may end
with the "." the programs add to a message that lacks one."""

import argparse
import codecs
import re
import sys
from pathlib import Path

SOURCES = [
    "texts/texts.cpp", "switching/seasons.h", "window/texts.cpp",
    "window/texts.h", "window/form.cpp", "window/layout.cpp", "app/zmien_texts.cpp",
    "app/zmien_texts.h", "app/zmien_command.cpp", "app/zmien.cpp", "app/window_start.cpp",
    "app/program_folder.cpp", "platform/ui/ui_win32.cpp",
    "platform/ui/ui_fltk.cpp",
]
# Names the message code uses for fixed texts.
CONSTANTS = {
    "kActive": "textures", "kActiveFolder": "textures", "kParkedPrefix": "textures_",
    "kMarker": "!dontremove.txt", "kMarkerFile": "!dontremove.txt",
    "kRetryAdvice": "naciśnij „Działaj” ponownie", "kNoticeCaption": "Komunikat",
}
QUOTE_PREFIX = "    > "
GAP = "…"

TOKEN = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8)?"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])+')
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*(?:\s*(?:::|\.|->)\s*[A-Za-z_][A-Za-z_0-9]*)*)
  | (?P<space>\s+)
  | (?P<other>.)''', re.VERBOSE | re.DOTALL)


def normalised(text: str) -> str:
    return re.sub(r"\s+", " ", text)


def unescaped(body: str) -> str:
    """A C++ literal's text with its escapes (\\n, \\", \\xC5\\x84) resolved, as UTF-8."""
    return codecs.escape_decode(body.encode("utf-8"))[0].decode("utf-8", errors="replace")


def literal_text(token: str) -> str:
    return unescaped(token[token.index('"') + 1:-1])


def tokens(source: str) -> list[tuple[str, str]]:
    found = []
    for match in TOKEN.finditer(source):
        kind = match.lastgroup
        if kind in ("comment", "space"):
            continue
        if kind == "string" and found and found[-1][0] == "string":
            found[-1] = ("string", found[-1][1] + literal_text(match.group()))  # adjacent literals
        elif kind == "string":
            found.append(("string", literal_text(match.group())))
        else:
            found.append((kind, match.group()))
    return found


def closing(items: list[tuple[str, str]], at: int) -> int:
    """The index of the bracket that closes the one at `at`."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    depth = 0
    for index in range(at, len(items)):
        value = items[index][1]
        if value in pairs:
            depth += 1
        elif value in pairs.values():
            depth -= 1
            if depth == 0:
                return index
    return len(items) - 1


def expressions(items: list[tuple[str, str]]) -> list[list[str]]:
    """Every run of operands joined by "+", as segments of literal text with gaps between them;
    the insides of brackets are read as expressions of their own."""
    found: list[list[str]] = []
    parts: list[str | None] = []  # text, or None for a gap

    def finish() -> None:
        merged: list[str | None] = []
        for part in parts:
            if part is not None and merged and merged[-1] is not None:
                merged[-1] += part
            else:
                merged.append(part)
        segments = [part for part in merged if part is not None]
        if segments:
            found.append(segments)
        parts.clear()

    index = 0
    while index < len(items):
        kind, value = items[index]
        operand: str | None = None
        is_operand = True
        if kind == "string":
            operand = value
        elif kind == "char":
            operand = unescaped(value[1:-1])
        elif kind == "name" and index + 2 < len(items) and items[index + 1][1] == "+" and \
                items[index + 2][1] == "=":
            # "text += more": more goes on after what text holds already.
            finish()
            parts.append(None)
            index += 3
            continue
        elif kind == "name" and value not in ("return", "case", "throw", "else"):
            short = re.split(r"::|\.|->", value.replace(" ", ""))[-1]
            operand = CONSTANTS.get(short)
            following = items[index + 1][1] if index + 1 < len(items) else ""
            if following in ("(", "["):
                end = closing(items, index + 1)
                inner = items[index + 2:end]
                # std::string(kActive) and the like are the constant itself.
                if short in ("string", "string_view") and len(inner) == 1:
                    inner_kind, inner_value = inner[0]
                    if inner_kind == "string":
                        operand = inner_value
                    elif inner_kind == "name":
                        operand = CONSTANTS.get(re.split(r"::|\.|->", inner_value)[-1])
                else:
                    operand = None
                found.extend(expressions(inner))
                index = end
        elif value == "(":
            end = closing(items, index)
            found.extend(expressions(items[index + 1:end]))
            index = end
        else:
            is_operand = False
        if is_operand:
            parts.append(operand)
            index += 1
            if index < len(items) and items[index][1] == "+" and \
                    (index + 1 >= len(items) or items[index + 1][1] != "="):
                index += 1
                continue
            finish()
            continue
        finish()
        index += 1
    finish()
    return found


def program_segments(root: Path) -> list[str]:
    """The literal runs of the message sources, white space as one space."""
    keys = re.findall(r'\{"([a-z]+)", "Sceneria', (root / "switching/seasons.h").read_text())
    # Calls whose result is a fixed list of the seasons.
    calls = {"seasonValues": ", ".join(f"„{key}”" for key in keys),
             "seasonWords": ", ".join("jesień (lub jesien)" if key == "jesien" else key
                                      for key in keys)}
    segments = []
    for name in SOURCES:
        source = (root / name).read_text(encoding="utf-8")
        for call, value in calls.items():
            source = re.sub(rf"\b{call}\(\)", '"' + value + '"', source)
        for expression in expressions(tokens(source)):
            segments += [normalised(segment) for segment in expression]
    return segments


def is_program_text(fragment: str, segments: list[str], starts: bool, ends: bool) -> bool:
    """Whether the fragment is a piece of one segment, or runs on over several whole segments, as
    one message goes on in another's gap or after it: each piece but the first starts where its
    segment starts, each but the last ends where its segment ends. starts: the first piece, too,
    starts where its segment does (the quote's start); ends: the last piece, too, ends where its
    segment does (the quote's end)."""
    if not fragment:
        return True
    covered = {0}  # lengths of the fragment's starts made of such pieces
    for start in range(len(fragment)):
        if start not in covered:
            continue
        for text in segments:
            # White space that ends a line of the program's text is no part of the quote.
            offsets = [0] if start else [len(text) - len(text.lstrip())] if starts else \
                [at for at in range(len(text)) if text.startswith(fragment[0], at)]
            for offset in offsets:
                length = 0
                while (offset + length < len(text) and start + length < len(fragment) and
                       text[offset + length] == fragment[start + length]):
                    length += 1
                if length and start + length == len(fragment) and \
                        (not ends or not text[offset + length:].strip()):
                    return True
                if length and offset + length == len(text):
                    covered.add(start + length)
    return False


def quotes(readme: str) -> list[tuple[int, str]]:
    found = []
    current: list[str] = []
    first_line = 0
    for number, line in enumerate(readme.splitlines() + [""], start=1):
        if line.startswith(QUOTE_PREFIX):
            if not current:
                first_line = number
            current.append(line[len(QUOTE_PREFIX):])
        elif current:
            found.append((first_line, " ".join(current)))
            current = []
    return found


def unknown_parts(quote: str, segments: list[str]) -> list[str]:
    """The parts of the quote between its gaps that no program text gives. A quote starts and
    ends where a message or a gap does; "…" at its start or end leaves out the rest."""
    unknown = []
    fragments = normalised(quote).strip().split(GAP)
    for at, fragment in enumerate(fragments):
        starts, ends = at == 0, at == len(fragments) - 1
        if not is_program_text(fragment, segments, starts, ends) and not (
                ends and fragment.endswith(".") and
                is_program_text(fragment[:-1], segments, starts, ends)):
            unknown.append(fragment)
    return unknown


READMES = ["app/windows/CZYTAJ.txt", "app/linux/CZYTAJ-LINUX.md"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", type=Path, default=Path(__file__).resolve().parents[1])
    args = parser.parse_args()
    segments = program_segments(args.source)
    # The check itself: a message that none of the programs has must be found out.
    for made_up in ("Nie udało się zmienić koloru folderu …", "Teraz: przedwiośnie",
                    "Teraz: zima jest"):
        if not unknown_parts(made_up, segments):
            print(f"FAIL: the check takes {made_up!r} for a message of the programs")
            return 1
    failures = 0
    for path in READMES:
        name = Path(path).name
        found = quotes((args.source / path).read_text(encoding="utf-8"))
        if not found:
            print(f"FAIL: {name} quotes no message (lines starting with {QUOTE_PREFIX!r})")
            failures += 1
            continue
        wrong = 0
        for line, quote in found:
            unknown = unknown_parts(quote, segments)
            if unknown:
                wrong += 1
                print(f"FAIL {name}:{line}: {quote!r}\n  no program shows {unknown!r}")
        print(f"{name}: {len(found) - wrong} of {len(found)} quoted messages are the programs' own")
        failures += wrong
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
