#!/usr/bin/env python3
"""Every relative link in the repository's Markdown resolves: the file or folder it names exists,
and an anchor ("#one-swap-at-a-time", alone or after a Markdown file) names a heading of that
file as GitHub makes anchors of headings. Links with a scheme (https:, mailto:) are not followed;
links inside code (fenced blocks, `spans`) are no links."""

import argparse
import re
import sys
import tempfile
import unicodedata
from pathlib import Path
from urllib.parse import unquote

# Build trees and packages hold copies and generated files; they are not the repository's.
SKIPPED = {"build", "dist", "node_modules"}
FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+).+?\1")
# [text](target "title") and ![alt](target); the text may hold one level of brackets (an image).
INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
HEADING = re.compile(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text: str, spans: bool = False) -> list[tuple[int, str]]:
    """The lines outside fenced code blocks, with their code spans blanked unless kept."""
    lines, fence = [], None
    for number, line in enumerate(text.splitlines(), start=1):
        opened = FENCE.match(line)
        if fence:
            if opened and opened.group(1)[0] == fence[0] and len(opened.group(1)) >= len(fence):
                fence = None
            continue
        if opened:
            fence = opened.group(1)
            continue
        lines.append((number, line if spans else
                      CODE_SPAN.sub(lambda span: " " * len(span.group(0)), line)))
    return lines


def anchor(heading: str) -> str:
    """GitHub's anchor of a heading: its text without markup, lower case, punctuation dropped,
    spaces as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading).replace("`", "")
    text = "".join(c for c in text.lower()
                   if c in " -_" or unicodedata.category(c)[0] in "LNM")
    return text.replace(" ", "-")


def anchors(text: str) -> set[str]:
    found: dict[str, int] = {}
    result = set()
    for _, line in prose_lines(text, spans=True):
        heading = HEADING.match(line)
        if heading:
            name = anchor(heading.group(1))
            seen = found.get(name, 0)
            result.add(name if not seen else f"{name}-{seen}")
            found[name] = seen + 1
    return result


def links(text: str) -> list[tuple[int, str]]:
    found = []
    for number, line in prose_lines(text):
        found += [(number, match.group(1)) for match in INLINE.finditer(line)]
        definition = DEFINITION.match(line)
        if definition:
            found.append((number, definition.group(1)))
    return found


def broken(document: Path, text: str) -> list[tuple[int, str, str]]:
    """The links of a document that resolve to nothing: line, link and what is wrong."""
    problems = []
    for number, target in links(text):
        if not target or SCHEME.match(target):
            continue
        path, _, fragment = unquote(target).partition("#")
        named = document.parent / path
        if path and not named.exists():
            problems.append((number, target, f"no {named.name} there"))
        elif fragment and (not path or named.suffix == ".md" and named.is_file()) and \
                fragment not in anchors(named.read_text(encoding="utf-8") if path else text):
            problems.append((number, target, f"no heading #{fragment} there"))
    return problems


def documents(root: Path) -> list[Path]:
    return sorted(path for path in root.rglob("*.md")
                  if not any(part in SKIPPED or part.startswith(".")
                             for part in path.relative_to(root).parts[:-1]))


def self_check(scratch: Path) -> list[str]:
    """The check itself: links that resolve pass, and each kind of broken link is found."""
    (scratch / "other.md").write_text("# Zażółć gęślą jaźń\n## The `lock`, once\n",
                                      encoding="utf-8")
    good = ("[a](other.md) [b](other.md#zażółć-gęślą-jaźń) [c](other.md#the-lock-once) "
            "[d](https://example.org/none) [e](#here) ![f](.)\n# Here\n`[g](none.md)`\n"
            "```\n[h](none.md)\n```\n[i]: other.md\n")
    bad = "[a](none.md)\n[b](other.md#nowhere)\n[c](#nowhere)\n[d]: gone/\n"
    wrong = [f"the check takes {line} for broken" for line, _, _ in
             broken(scratch / "good.md", good)]
    found = broken(scratch / "bad.md", bad)
    if [line for line, _, _ in found] != [1, 2, 3, 4]:
        wrong.append(f"the check finds {found} in {bad!r}")
    return wrong


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", type=Path, default=Path(__file__).resolve().parents[1])
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        failures = [f"FAIL: {problem}" for problem in self_check(Path(scratch))]
    read = documents(args.source)
    for document in read:
        for line, target, why in broken(document, document.read_text(encoding="utf-8")):
            failures.append(f"FAIL {document.relative_to(args.source)}:{line}: ({target}) {why}")
    print("\n".join(failures) or f"{len(read)} documents: every relative link resolves")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
