#!/usr/bin/env python3
"""Writes the sample catalogs in samples/: invented but plausible 1991-92
forum library catalogs in the long-description layout, CR LF line ends and a
final ^Z. Deterministic: the same files every run."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "samples")

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

FORUMS = {
    "UTILS": ("IBM Systems/Utilities Forum (IBMSYS)", [
        ("LIST", "Vernon Buerg's LIST file viewer", "LIST VIEW BROWSE TEXT FILE UTILITY"),
        ("4DOS", "4DOS command interpreter replacement", "4DOS COMMAND SHELL COMMAND.COM REPLACEMENT"),
        ("PKZ", "PKZIP/PKUNZIP archive utilities", "ZIP ARCHIVE COMPRESSION PKZIP PKUNZIP"),
        ("LHA", "LHarc compatible archiver", "LHA LZH ARCHIVE COMPRESSION"),
        ("CLEAN", "Virus removal program", "VIRUS SCAN CLEAN REMOVE MCAFEE"),
        ("SCAN", "Virus scanner for DOS", "VIRUS SCAN SCANNER MCAFEE"),
        ("DSKED", "Sector level disk editor", "DISK EDITOR SECTOR FAT DIRECTORY"),
        ("CACHE", "Disk cache for XT and AT", "DISK CACHE SPEED MEMORY"),
        ("TREE", "Graphic directory tree display", "TREE DIRECTORY DISPLAY UTILITY"),
        ("BACK", "Hard disk backup to floppies", "BACKUP HARD DISK FLOPPY RESTORE"),
    ]),
    "COMM": ("IBM Communications Forum (IBMCOM)", [
        ("TAPCIS", "TAPCIS automated CompuServe access", "TAPCIS CIS AUTOMATIC FORUM MESSAGES"),
        ("ATO", "AUTOSIG forum navigator", "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES"),
        ("QMDM", "Qmodem terminal program", "QMODEM TERMINAL COMMUNICATIONS MODEM"),
        ("PCOMM", "Procomm communications program", "PROCOMM TERMINAL COMMUNICATIONS MODEM"),
        ("TLX", "Telix terminal with scripts", "TELIX TERMINAL SALT SCRIPT MODEM"),
        ("ZMOD", "Zmodem file transfer driver", "ZMODEM PROTOCOL TRANSFER DSZ"),
        ("BBS", "Bulletin board system software", "BBS BULLETIN BOARD HOST SYSOP"),
        ("HAYES", "Hayes modem command reference", "HAYES MODEM AT COMMANDS REFERENCE"),
        ("FOSSL", "FOSSIL serial port driver", "FOSSIL DRIVER SERIAL PORT COM"),
        ("OZCIS", "OzCIS offline reader for CIS", "OZCIS CIS OFFLINE READER MAIL"),
    ]),
    "PROG": ("IBM Programming Forum (IBMPRO)", [
        ("TPLIB", "Turbo Pascal 6.0 unit library", "TURBO PASCAL TP6 UNIT LIBRARY SOURCE"),
        ("CTOOL", "C function library for MSC and TC", "C LIBRARY MSC TURBOC FUNCTIONS SOURCE"),
        ("ASMUT", "Assembler utilities with source", "ASSEMBLER MASM TASM SOURCE UTILITY"),
        ("QBLIB", "QuickBASIC 4.5 routines", "QUICKBASIC QB45 BASIC LIBRARY ROUTINES"),
        ("INTLS", "Ralf Brown's interrupt list", "INTERRUPT LIST BIOS DOS REFERENCE"),
        ("CLIP", "Clipper 5.0 functions", "CLIPPER DBASE XBASE FUNCTIONS LIBRARY"),
        ("MAKE", "Make utility for DOS", "MAKE BUILD UTILITY DEPENDENCY"),
        ("EDIT", "Programmer's text editor", "EDITOR TEXT PROGRAMMER MACROS"),
        ("DEBUG", "Symbolic debugger for DOS", "DEBUGGER DEBUG SYMBOLIC DOS"),
        ("GRAPH", "VGA graphics routines", "VGA EGA GRAPHICS SOURCE C"),
    ]),
}

PHRASES = [
    "Shareware. Registration brings the printed manual.",
    "Requires DOS 3.0 or later and 256K of memory.",
    "Includes full documentation and sample files.",
    "Works with EGA, VGA and Hercules displays.",
    "Fixes the problems reported in the previous version.",
    "Self-extracting archive. Run it in an empty directory.",
    "Source code is included for registered users.",
    "Uploaded with the author's permission.",
    "Please read the README file before you install it.",
    "Runs from the DOS prompt or from a batch file.",
    "Supports 2400 and 9600 baud modems.",
    "Free software; no registration is required.",
    "A memory resident version is included.",
    "An ASP member product.",
]

EXTRA_KEYWORDS = ["SHAREWARE", "FREEWARE", "DOS", "UTILITY", "ASP", "SOURCE", "DOCS",
                  "UPDATE", "NEW", "TSR", "MENU", "HELP"]


def right(n, width):
    return str(n).rjust(width)


def entry_lines(rng, stems):
    stem, title, keywords = rng.choice(stems)
    version = "%d%d" % (rng.randint(1, 6), rng.randint(0, 9))
    # Forum libraries took names of six characters, a dot and three.
    name = (stem + version)[:6]
    text_file = rng.random() < 0.2
    ext = rng.choice([".TXT", ".DOC"]) if text_file else rng.choice([".ZIP", ".ZIP", ".ARC", ".EXE", ".LZH"])
    transfer = "/Asc" if text_file else "/Bin"
    user = "[%d,%d]" % (rng.randint(70000, 76999), rng.randint(100, 3777))
    lib = rng.randint(0, 17)
    size = rng.randint(2000, 420000) if not text_file else rng.randint(1500, 90000)
    count = int(rng.expovariate(1 / 250.0))
    year = rng.choice([90, 91, 91, 92, 92])
    month = rng.randint(1, 12 if year < 92 else 3)
    day = rng.randint(1, 28)
    date = "%02d-%s-%02d" % (day, MONTHS[month - 1], year)
    words = keywords.split() + rng.sample(EXTRA_KEYWORDS, rng.randint(0, 4))
    lines = [user.ljust(16) + "Lib:" + right(lib, 3),
             (name + ext + transfer).ljust(16) + "Bytes:" + right(size, 7) + ", Count:" +
             right(count, 5) + ", " + date,
             "",
             "  Title   : " + title + " " + version[0] + "." + version[1]]
    # The first keyword line holds 67 characters; the rest continue below.
    first, rest = [], []
    width = 0
    for w in words:
        if not rest and width + len(w) + (1 if first else 0) <= 55:
            first.append(w)
            width += len(w) + (1 if len(first) > 1 else 0)
        else:
            rest.append(w)
    lines.append("  Keywords: " + " ".join(first))
    if rest:
        lines.append("            " + " ".join(rest))
    lines.append("")
    for sentence in rng.sample(PHRASES, rng.randint(2, 6)):
        lines.append("  " + sentence)
    lines.append("")
    return lines


def write_catalog(base, seed, entries):
    rng = random.Random(seed)
    forum, stems = FORUMS[base]
    lines = ["Library catalog of the " + forum,
             "Long descriptions of all libraries",
             ""]
    for _ in range(entries):
        lines.extend(entry_lines(rng, stems))
    data = "".join(line + "\r\n" for line in lines).encode("cp437") + b"\x1a"
    with open(os.path.join(OUT, base + ".CAT"), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_catalog("UTILS", 1991, 300)
    write_catalog("COMM", 1992, 250)
    write_catalog("PROG", 1990, 400)


if __name__ == "__main__":
    main()
