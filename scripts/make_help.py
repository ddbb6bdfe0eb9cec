#!/usr/bin/env python3
"""Writes the help files in samples/ from their UTF-8 sources in docs/:

  docs/help.txt   -> samples/LIBRIX.HLP  the pages of the Instructions screen
  docs/manual.txt -> samples/LIBRIX.DOC  the complete manual, paged for a printer

Both are code page 437 with CR LF line ends, as librix reads its help file
and writes its printable files. Deterministic: the same files every run.
Fails (exit 1) on a line too long, a page too full or a character that code
page 437 lacks.

help.txt: "@page Title" starts a page; the page gets a heading line and a rule,
then at most 21 lines of text, and is padded to the 23 lines that the
Instructions screen shows at once. Lines are at most 70 columns.

manual.txt: "# Title" is a chapter, "## Title" a section, "@contents" the table
of contents, "@newpage" a forced page break, and the lines from "@keep" to
"@end" one block, blank lines included. Blank lines separate blocks; a
block stays on one page when it fits, and a heading stays with the block after
it. Each page is a title line with the page number, a blank line and at most
55 lines (57 in all, as the marked-entries files have), and every page, the
last one included, ends with a line holding only a form feed.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..")

HELP_LINES = 23
HELP_WIDTH = 70
HELP_TEXT_LINES = HELP_LINES - 2
PAGE_LINES = 57
PAGE_BODY = PAGE_LINES - 2
DOC_WIDTH = 79
FORM_FEED = "\x0c"

# The IBM PC glyphs of the control range, which Python's cp437 codec leaves
# as control characters. 0x1A is not among them: at the end of a help line
# the reader drops it as the DOS end-of-file mark.
GLYPHS = {"►": 0x10, "◄": 0x11, "↑": 0x18, "↓": 0x19, "←": 0x1B}


def fail(where, message):
    sys.exit("make_help: %s: %s" % (where, message))


def encode(line, where):
    out = bytearray()
    for ch in line:
        if ch in GLYPHS:
            out.append(GLYPHS[ch])
        elif ch == "→":
            out.append(0x1A)
        elif ord(ch) < 0x20 and ch != FORM_FEED:
            fail(where, "control character %r" % ch)
        else:
            try:
                out += ch.encode("cp437")
            except UnicodeEncodeError:
                fail(where, "%r is not in code page 437" % ch)
    if out.endswith(b"\x1a"):
        fail(where, "a line must not end in →, which reads as the end-of-file mark")
    return bytes(out)


def write(name, lines):
    data = b"".join(encode(line, "%s line %d" % (name, i + 1)) + b"\r\n"
                    for i, line in enumerate(lines))
    with open(os.path.join(TOP, "samples", name), "wb") as f:
        f.write(data)


def read_source(name):
    with open(os.path.join(TOP, "docs", name), encoding="utf-8") as f:
        return [line.rstrip() for line in f.read().split("\n")]


def version():
    with open(os.path.join(TOP, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(librix VERSION (\d+)\.(\d+)", f.read())
    return "%s.%s" % (m.group(1), m.group(2))


def make_help():
    pages = []
    for n, line in enumerate(read_source("help.txt"), 1):
        if line.startswith("@page "):
            pages.append((line[6:], []))
        elif pages:
            pages[-1][1].append((n, line))
        elif line:
            fail("help.txt line %d" % n, "text before the first @page")
    out = []
    for number, (title, text) in enumerate(pages, 1):
        while text and not text[-1][1]:
            text.pop()
        if len(text) > HELP_TEXT_LINES:
            fail("help.txt page %d" % number, "%d lines, at most %d fit" % (len(text), HELP_TEXT_LINES))
        left = "LIBRIX Help ─ " + title
        right = "Page %d of %d" % (number, len(pages))
        page = [left + " " * (HELP_WIDTH - len(left) - len(right)) + right, "─" * HELP_WIDTH]
        for n, line in text:
            if len(line) > HELP_WIDTH:
                fail("help.txt line %d" % n, "%d columns, at most %d" % (len(line), HELP_WIDTH))
            page.append(line)
        out += page + [""] * (HELP_LINES - len(page))
    write("LIBRIX.HLP", out)


def manual_blocks():
    """The source as a list of blocks: ("text", lines), ("heading", lines),
    ("contents", None) or ("newpage", None)."""
    blocks, current = [], []

    def flush():
        if current:
            blocks.append(("text", current[:]))
            current.clear()

    keep = False
    for n, line in enumerate(read_source("manual.txt"), 1):
        if len(line) > DOC_WIDTH:
            fail("manual.txt line %d" % n, "%d columns, at most %d" % (len(line), DOC_WIDTH))
        if line in ("@keep", "@end"):
            flush()
            keep = line == "@keep"
        elif keep:
            current.append(line)
        elif line in ("@contents", "@newpage"):
            flush()
            blocks.append((line[1:], None))
        elif line.startswith("# "):
            flush()
            blocks.append(("chapter", [line[2:], "=" * len(line[2:])]))
        elif line.startswith("## "):
            flush()
            blocks.append(("section", [line[3:], "-" * len(line[3:])]))
        elif not line:
            flush()
        else:
            current.append(line)
    flush()
    return blocks


def paginate(blocks, contents):
    """Pages of body lines, and the page number of each chapter."""
    pages, page, chapter_pages = [], [], []

    def room():
        return PAGE_BODY - len(page)

    def new_page():
        nonlocal page
        if page:
            pages.append(page)
        page = []

    def glued(i):
        # A heading, or a text that leads in to what follows with a colon,
        # stays on the page of the first lines of the next block.
        kind, lines = blocks[i]
        return kind in ("chapter", "section") or (kind == "text" and lines[-1].endswith(":"))

    held = False  # the block before this one is glued to it
    for i, (kind, lines) in enumerate(blocks):
        if kind == "newpage":
            new_page()
            held = False
            continue
        if kind == "contents":
            lines = contents
        gap = (2 if kind == "chapter" else 1) if page else 0
        # The room this block needs on its page: itself, and the blocks glued
        # to it up to the first lines of the first block that is not.
        need, j = len(lines), i
        while glued(j) and j + 1 < len(blocks) and blocks[j + 1][1]:
            j += 1
            follow = len(blocks[j][1])
            need += 1 + (follow if glued(j) or follow <= 12 else 4)
        if not held and gap + need > room() and need <= PAGE_BODY:
            new_page()
            gap = 0
        if kind == "chapter":
            chapter_pages.append(len(pages) + 1)
        page += [""] * min(gap, room())
        for line in lines:
            if room() == 0:
                new_page()
            page.append(line)
        held = glued(i)
    new_page()
    return pages, chapter_pages


def make_manual():
    blocks = manual_blocks()
    chapters = [lines[0] for kind, lines in blocks if kind == "chapter"]
    # Two passes: the contents take the same room whatever their numbers.
    contents = [c for c in chapters]
    pages, chapter_pages = paginate(blocks, contents)
    contents = []
    for title, number in zip(chapters, chapter_pages):
        dots = " " + "." * (66 - len(title)) + " "
        contents.append("   " + title + dots + "%3d" % number)
    pages, again = paginate(blocks, contents)
    assert again == chapter_pages
    title = "LIBRIX   Forum Catalog Libraries: Manual of version %s" % version()
    out = []
    for number, body in enumerate(pages, 1):
        heading = title + " " * (67 - len(title)) + "Page  %d" % number
        out += [heading, ""] + body + [FORM_FEED]
    write("LIBRIX.DOC", out)


def main():
    make_help()
    make_manual()


if __name__ == "__main__":
    main()
