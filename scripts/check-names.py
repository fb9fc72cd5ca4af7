#!/usr/bin/env python3
"""Fails when a language text or a setting is used by anything but its name.

    check-names.py ROOT             checks the source tree under ROOT
    check-names.py --planted ROOT   checks that planted faults of each kind are caught

The language texts: services/TextIds.h names every id (txt::k...), and the table of
services/LangIds.cpp has one row per name, written with the name; no other source file holds a
number equal to an id. The settings: services/Settings.cpp declares every key of config.ini; no
other source file holds a section or key name as a string, nor reads or writes g_pref's keys.
Comments are not checked. The tests (tests/ folders, testsupport/) may spell ids and keys: they
check the numbers and the file independently.
"""

import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
TEXT_IDS = "services/TextIds.h"
TEXT_TABLE = "services/LangIds.cpp"
SETTINGS = "services/Settings.cpp"
# Key names that are also other things' names: the work folder "temp" under the temporary root.
SHARED_WORDS = {"temp"}

NAME_LINE = re.compile(r"constexpr\s+unsigned\s+long\s+(k\w+)\s*=\s*(0[xX][0-9a-fA-F]+|\d+)\s*;")
TABLE_ROW = re.compile(r"\{\s*([^,{}]+?)\s*,\s*(LANG_\w+)\s*,")
SECTION_LINE = re.compile(r'constexpr\s+char\s+(k\w+)\[\]\s*=\s*"([^"]*)"\s*;')
KEY_LINE = re.compile(r'Key\s+const\s+k\w+\s*\{\s*(k\w+)\s*,\s*"([^"]*)"')
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F']+|\d[\d']*)(?:[uUlL]*)(?![\w.])")
PREF_ACCESS = re.compile(r"\bg_pref\s*->\s*(?:Get|Put)(?:String|Int|DWord|Double|Binary)\s*\(")


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def is_test(relpath):
    return relpath.startswith("testsupport/") or "/tests/" in "/" + relpath


def lex(text):
    """The code without comments and literals (each literal becomes "" or ''), and the string
    literals as (line, value) pairs."""
    code, strings = [], []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            code.append("\n" * text.count("\n", i, end))
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 else end + len(delimiter)
            strings.append((line, text[open_paren + 1:end - len(delimiter)]))
            line += text.count("\n", i, end)
            code.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_"))):
            j, value = i + 1, []
            while j < n and text[j] != c and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n:
                    value.append(text[j:j + 2])
                    j += 2
                else:
                    value.append(text[j])
                    j += 1
            if c == '"':
                strings.append((line, "".join(value)))
            code.append(c + c)
            i = j + 1
        else:
            if c == "\n":
                line += 1
            code.append(c)
            i += 1
    return "".join(code), strings


def read(root, relpath):
    with open(os.path.join(root, relpath), encoding="utf-8", errors="replace") as source:
        return source.read()


def number_value(token):
    token = token.replace("'", "")
    return int(token, 16) if token[:2].lower() == "0x" else int(token, 10) if token.isdigit() else None


def text_ids(root, problems):
    """The named ids {value: [names]}, after checking the names against the table."""
    names = {}
    for name, number in NAME_LINE.findall(lex(read(root, TEXT_IDS))[0]):
        if name in names:
            problems.append(f"{TEXT_IDS}: {name} is named twice")
        names[name] = number_value(number)
    if not names:
        problems.append(f"{TEXT_IDS}: no names found")
    used = {}
    for row, kind in TABLE_ROW.findall(lex(read(root, TEXT_TABLE))[0]):
        if not row.startswith("txt::"):
            problems.append(f"{TEXT_TABLE}: the row of {row} ({kind}) is not written with a name")
            continue
        name = row[len("txt::"):]
        if name not in names:
            problems.append(f"{TEXT_TABLE}: {name} is not named in {TEXT_IDS}")
            continue
        if name in used:
            problems.append(f"{TEXT_TABLE}: {name} has two rows")
        used[name] = kind
    for name in names:
        if name not in used:
            problems.append(f"{TEXT_IDS}: {name} has no row in {TEXT_TABLE}")
    seen = {}
    for name, kind in used.items():
        other = seen.setdefault((names[name], kind), name)
        if other != name:
            problems.append(f"{TEXT_IDS}: {other} and {name} are the same {kind} text")
    values = {}
    for name, value in names.items():
        values.setdefault(value, []).append(name)
    return values


def settings_names(root, problems):
    """The section names and key names declared by the settings."""
    # The declarations are literals, which lex() blanks: read them from the text.
    text = re.sub(r"//[^\n]*", "", read(root, SETTINGS))
    sections = dict(SECTION_LINE.findall(text))
    keys = set()
    for section, key in KEY_LINE.findall(text):
        if section not in sections:
            problems.append(f"{SETTINGS}: the key {key} names no declared section")
        keys.add(key)
    if not keys:
        problems.append(f"{SETTINGS}: no keys found")
    return set(sections.values()), keys


def check(root):
    problems = []
    ids = text_ids(root, problems)
    sections, keys = settings_names(root, problems)
    for relpath in sorted(source_files(root)):
        if is_test(relpath):
            continue
        code, strings = lex(read(root, relpath))
        if relpath not in (TEXT_IDS,):
            for match in NUMBER.finditer(code):
                value = number_value(match.group(1))
                if value in ids:
                    line = code.count("\n", 0, match.start()) + 1
                    problems.append(f"{relpath}:{line}: the bare text id {match.group(1)} "
                                    f"(txt::{ids[value][0]})")
        if relpath == SETTINGS:
            continue
        for line, value in strings:
            if value in sections:
                problems.append(f'{relpath}:{line}: the section "{value}" outside {SETTINGS}')
            elif value in keys and value not in SHARED_WORDS:
                problems.append(f'{relpath}:{line}: the key "{value}" outside {SETTINGS}')
        for match in PREF_ACCESS.finditer(code):
            line = code.count("\n", 0, match.start()) + 1
            problems.append(f"{relpath}:{line}: a key of g_pref read or written outside {SETTINGS}")
    return problems


PLANTS = [
    # (file, text appended, what the problem says)
    ("app/planted.cpp", "unsigned long const planted = 30127;\n", "bare text id"),
    ("app/planted.cpp", 'char const planted[] = "DVDConfig";\n', "the section"),
    ("app/planted.cpp", 'char const planted[] = "deletetemp";\n', "the key"),
    ("app/planted.cpp", 'void f() { g_pref->GetString(k, s, d); }\n', "g_pref"),
    (TEXT_IDS, "namespace txt { constexpr unsigned long kPlanted = 0x86FFFF; }\n", "has no row"),
    (TEXT_TABLE, "LangTextInfo const planted[] = {{30999, LANG_STRING, \"\", \"\", \"\"}};\n",
     "not written with a name"),
]


def planted(root):
    """Copies the tree's sources, checks the copy is clean, then plants one fault at a time and
    checks it is the one problem found. Returns the exit code."""
    with tempfile.TemporaryDirectory() as copy:
        for relpath in source_files(root):
            os.makedirs(os.path.join(copy, os.path.dirname(relpath)), exist_ok=True)
            shutil.copy(os.path.join(root, relpath), os.path.join(copy, relpath))
        if check(copy):
            print(f"the copy has problems before planting: {check(copy)}")
            return 1
        for relpath, text, expected in PLANTS:
            path = os.path.join(copy, relpath)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            before = read(copy, relpath) if os.path.exists(path) else None
            with open(path, "a", encoding="utf-8") as source:
                source.write(text)
            problems = check(copy)
            if len(problems) != 1 or expected not in problems[0]:
                print(f"planted {text.strip()!r} in {relpath}; found: {problems}")
                return 1
            print(f"caught: {problems[0]}")
            if before is None:
                os.remove(path)
            else:
                with open(path, "w", encoding="utf-8") as source:
                    source.write(before)
        return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--planted":
        return planted(argv[2])
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
