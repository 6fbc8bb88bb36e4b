#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the expected application files of the end-to-end runs into tests/data/e2e/.

An independent statement of the file's layout, kept beside the goldens so that a reviewer can
check each rule against the bytes; the C++ writer is never run to make them."""
import pathlib

QUESTIONS = {
    1: "what medium do you use?", 2: "how would you describe your style (2 lines)?", 3: "",
    4: "how long do you spend on a pic?", 5: "how many quality pics can you do a month?",
    6: "on a scale of 1 to 10 (1=worst,10=best) rate yourself: ",
    7: "what do you usually compose (MOD,S3M,MTM,etc)?",
    8: "explin the style of music you compose in (2 lines)", 9: "",
    10: "what program do you use to make your music?", 11: "do you create your own samples?",
    12: "do you rip samples?", 13: "how long are your pieces?",
    14: "what languages do you use?", 15: "do you program in VGA/Graphics or Text mode?",
    16: "how long have you been programming?", 17: "do you rip other source code?",
    18: "do you create your own libraries?", 19: "how many lines are your programs?",
    20: "do you code intro/demos/app-gens/viewers?",
    21: "where do you get your inspiration?", 22: "", 23: "do you accompany your lits with graphics?",
    24: "color?", 25: "explain the style that you write in", 26: "",
    27: "what bbs softwares can you mod?",
    28: "do you code your own mods, or do you use internal commands?",
    29: "do you need anyone to draw ansi for you?", 30: "give some examples of your mods", 31: "",
    32: "where can you courier to?", 33: "do you have internet ftp or www access?",
    34: "how many sites could you hit in a day?",
    35: "board name", 36: "sysop", 37: "number", 38: "location", 39: "meggage", 40: "modem",
    41: "nodes", 42: "# users", 43: "networks", 44: "software", 45: "been running",
    46: "handle", 47: "real name", 48: "location", 49: "irc nick", 50: "phone #", 51: "age",
    52: "inet email addess",
    53: "essay", 54: "", 55: "", 56: "", 57: "", 58: "", 59: "",
}
POSITIONS = [  # label, first record, last record
    ("      ARTIST      ", 1, 6), ("      MUSICIAN      ", 7, 13), ("     PROGRAMMER     ", 14, 20),
    ("    WRITER (LIT)    ", 21, 26), ("     BBS MODDER     ", 27, 31), ("     COURIERING     ", 32, 34),
    ("    DISTRIBUTION    ", 35, 45),
]
BOARDS = [("Dead Pixel Alley", "313.555.0142"), ("The Rusted Modem", "248.555.0199")]
CREDITS = [
    "VASK Productions Application Generator coded by marrowby",
    "Music made possible through corvane's TUNEWRAP program",
    "Copyright (C) 1996 marrowby of VASK Productions. All rights reserved.",
]


def line(text: bytes) -> bytes:
    return text + b"\r\n"


def box(title: bytes) -> bytes:
    run = b"\xc4" * len(title)
    return line(b"\xda" + run + b"---\xf9\xfa.") + line(b"\xb3 " + title) + line(b"\xc0" + run + b"---\xf9\xfa.")


def section(answers, first, last, title: bytes) -> bytes:
    out = box(title)
    for n in range(first, last + 1):
        if QUESTIONS[n]:
            out += line(b"-" * 75) + line(QUESTIONS[n].encode("cp437"))
        answer = answers.get(n, "")
        out += line(b"> " + (answer.encode("cp437") if answer else b"omitted question"))
    return out


def application(answers, applied) -> bytes:
    out = box(("Application for " + answers[46]).ljust(70).encode("cp437"))
    out += section(answers, 46, 52, b"General Information")
    out += section(answers, 53, 59, b"Essay")
    for number, (label, first, last) in enumerate(POSITIONS, start=1):
        if number in applied:
            out += section(answers, first, last, label.encode("cp437"))
        else:
            out += box(("Applicant not applying for " + label).ljust(70).encode("cp437"))
    out += line(b"-" * 70)
    out += line(b"Take this application and upload it to the following boards: ")
    for name, number in BOARDS:
        out += line(name.ljust(19).encode() + number.encode())
    out += line(b"-" * 70)
    for credit in CREDITS:
        out += line(credit.encode())
    return out


# The answers each key script in this folder leaves behind (see the .keys files).
CASES = {
    "full": ({
        46: "Nyx Ray", 47: "Ada Vance", 48: "Detroit, MI", 49: "nyxray", 50: "313-555-0100",
        51: "19", 52: "nyx@example.net",
        53: "I draw ANSI and write code.", 54: "I would like to join VASK, 100%.", 57: "Thanks.",
        7: "MOD, S3M", 8: "Dark ambient with", 9: "some breakbeats.", 10: "FastTracker 2",
        11: "yes", 12: "no", 13: "3-5 minutes",
        14: "Pascal, asm", 15: "Text | 80x25 ",
    }, {2, 3}),
    "blank_handle": ({46: "Zed", 47: "Someone"}, set()),
    "essay_abandoned": ({46: "Kit", 47: "Kit Carson"}, set()),
    "quit_only": ({46: "Quinn"}, set()),
    "withdrawn": ({46: "Wanda", 53: "Essay line", 7: "MOD"}, {2}),
    "two_words": ({46: "  Jo  Ed  "}, set()),
    "long_handle": ({46: "Longhandle"}, set()),
}

if __name__ == "__main__":
    here = pathlib.Path(__file__).resolve().parent.parent / "data" / "e2e"
    for name, (answers, applied) in CASES.items():
        (here / f"{name}.app").write_bytes(application(answers, applied))
