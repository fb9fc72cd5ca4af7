#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer.

    check-layers.py ROOT LAYER...           the layers lowest first, as folders under ROOT
    check-layers.py --planted ROOT LAYER... checks that a planted upward include is caught

A file belongs to the layer of the longest layer folder that holds it (services/gui/x.cpp is in
services/gui, services/tests/y.cpp in services). An include "name.h" resolves to the file's own
folder first, then to its own layer, then to the lowest layer holding a header of that path.
testsupport/ holds the tests' helpers and may be included from every layer.
"""

import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
SHARED_FOLDERS = ("testsupport",)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def layer_of(relpath, layers):
    """The index of the layer holding relpath, or None."""
    best = None
    for index, folder in enumerate(layers):
        if relpath.startswith(folder + "/") and (best is None or len(folder) > len(layers[best])):
            best = index
    return best


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root)


def check(root, layers):
    """The upward includes under root, as text lines."""
    files = list(source_files(root))
    headers = [f for f in files if f.endswith((".h", ".hpp"))]
    problems = []
    for relpath in files:
        own = layer_of(relpath, layers)
        if own is None:
            continue
        with open(os.path.join(root, relpath), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for name in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(relpath), name))
            if beside in headers:
                target = beside
            else:
                matches = [h for h in headers if h == name or h.endswith("/" + name)]
                if not matches or any(h.startswith(SHARED_FOLDERS) for h in matches):
                    continue
                owned = [h for h in matches if layer_of(h, layers) == own]
                target = owned[0] if owned else min(
                    matches, key=lambda h: (layer_of(h, layers) is None, layer_of(h, layers) or 0))
            higher = layer_of(target, layers)
            if higher is not None and higher > own:
                problems.append(f"{relpath}: includes {name} of {layers[higher]} from the lower "
                                f"layer {layers[own]}")
    return problems


def planted(root, layers):
    """Copies the layers' sources, plants an upward include in the lowest one and checks that it
    is the one problem found. Returns the exit code."""
    with tempfile.TemporaryDirectory() as copy:
        for relpath in source_files(root):
            if layer_of(relpath, layers) is None and not relpath.startswith(SHARED_FOLDERS):
                continue
            os.makedirs(os.path.join(copy, os.path.dirname(relpath)), exist_ok=True)
            shutil.copy(os.path.join(root, relpath), os.path.join(copy, relpath))
        if check(copy, layers):
            print("the copy has problems before planting")
            return 1
        # The lowest layer with a source file (a header-only layer has none to plant in).
        sources = [f for f in source_files(copy) if f.endswith(".cpp") and layer_of(f, layers) is not None]
        lower = min(sources, key=lambda f: (layer_of(f, layers), f))
        headers = [f for f in source_files(copy) if f.endswith(".h")]
        unique = [h for h in headers if layer_of(h, layers) is not None and
                  sum(os.path.basename(o) == os.path.basename(h) for o in headers) == 1]
        upper = max(unique, key=lambda h: layer_of(h, layers))
        with open(os.path.join(copy, lower), "a", encoding="utf-8") as source:
            source.write(f'\n#include "{os.path.basename(upper)}"\n')
        problems = check(copy, layers)
        if len(problems) != 1 or not problems[0].startswith(lower + ":"):
            print(f"planted {os.path.basename(upper)} in {lower}; found: {problems}")
            return 1
        print(f"caught: {problems[0]}")
        return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "--planted":
        return planted(argv[2], argv[3:])
    if len(argv) < 3:
        print(__doc__)
        return 2
    problems = check(argv[1], argv[2:])
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
