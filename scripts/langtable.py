#!/usr/bin/env python3
"""Language tables: UTF-8 drafts for translators, and the table format the
program carries (UTF-16LE with byte-order mark, CR LF after each of 79 lines).

  langtable.py encode DRAFT.txt resources/lang/German.txt   UTF-8 draft -> table
  langtable.py decode resources/lang/English.txt DRAFT.txt  table -> UTF-8 draft
  langtable.py check resources/lang/*.txt                   tables are well formed

A draft is a plain UTF-8 text file of exactly 79 lines: line n of the draft is
text line n of the table. Lines that stay empty in every language must be
empty in the draft too; every other line must carry text.
"""
import sys
import unicodedata

LINE_COUNT = 79
EMPTY_LINES = {15, 17, 21, 28, 30, 33, 36, 40, 57, 65, 67, 73, 77}
AGREEMENT_LINES = range(66, 80)
AGREEMENT_WIDTH = 62  # characters; the agreement is drawn in a 14-pixel font in a 406-pixel box
BOM = "\ufeff"


def width(text):
    """Characters that take room of their own: combining marks (Thai vowels
    above and below, Hebrew points) sit on the letter before them."""
    return sum(1 for c in text if not unicodedata.combining(c) and unicodedata.category(c) != "Mn")


def problems(lines):
    """What is wrong with a table's 79 lines (empty list when nothing)."""
    found = []
    if len(lines) != LINE_COUNT:
        found.append(f"{len(lines)} lines instead of {LINE_COUNT}")
    for n, text in enumerate(lines, start=1):
        if n in EMPTY_LINES and text:
            found.append(f"line {n} must be empty")
        if n not in EMPTY_LINES and not text:
            found.append(f"line {n} must not be empty")
        if "\r" in text or "\n" in text:
            found.append(f"line {n} holds a line break")
        if n in AGREEMENT_LINES and width(text) > AGREEMENT_WIDTH:
            found.append(f"line {n} is {width(text)} characters wide (agreement lines at most {AGREEMENT_WIDTH})")
    return found


def read_draft(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        text = f.read().replace("\r\n", "\n")
    if text.endswith("\n"):
        text = text[:-1]
    return text.split("\n")


def read_table(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\xff\xfe"):
        raise SystemExit(f"{path}: no UTF-16LE byte-order mark")
    if len(data) % 2:
        raise SystemExit(f"{path}: odd number of bytes")
    text = data.decode("utf-16-le")[len(BOM):]
    if not text.endswith("\r\n"):
        raise SystemExit(f"{path}: the last line has no CR LF (it would be lost)")
    lines = text[:-2].split("\r\n")
    if any("\r" in l or "\n" in l for l in lines):
        raise SystemExit(f"{path}: a line ends in a lone CR or LF")
    return lines


def encode(draft, table):
    lines = read_draft(draft)
    found = problems(lines)
    if found:
        raise SystemExit(f"{draft}: " + "; ".join(found))
    with open(table, "wb") as f:
        f.write((BOM + "".join(l + "\r\n" for l in lines)).encode("utf-16-le"))


def decode(table, draft):
    lines = read_table(table)
    with open(draft, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(l + "\n" for l in lines))


def check(tables):
    bad = False
    for table in tables:
        found = problems(read_table(table))
        for p in found:
            print(f"{table}: {p}")
        bad = bad or bool(found)
    return 1 if bad else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "encode":
        encode(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "decode":
        decode(argv[2], argv[3])
    elif len(argv) >= 3 and argv[1] == "check":
        return check(argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
