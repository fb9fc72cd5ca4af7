#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer, or of a lower layer that its
layer may not use.

    check-layers.py [--uses=LAYER=BELOW,...]... ROOT LAYER...
        the layers lowest first, as folders under ROOT; a --uses layer may include only its own
        headers and those of the layers it names
    check-layers.py --planted [--uses=...]... ROOT LAYER...
        checks that a planted upward include is caught, and for each --uses layer a planted
        include of a layer below it that it does not name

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


def check(root, layers, uses=None):
    """The upward includes under root and those a --uses layer may not make, as text lines.
    uses maps a layer's index to the indexes of the layers below it that it may include."""
    uses = uses or {}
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
            other = layer_of(target, layers)
            if other is None or other == own:
                continue
            if other > own:
                problems.append(f"{relpath}: includes {name} of {layers[other]} from the lower "
                                f"layer {layers[own]}")
            elif own in uses and other not in uses[own]:
                problems.append(f"{relpath}: includes {name} of {layers[other]}, which "
                                f"{layers[own]} may not use")
    return problems


def parse_uses(options, layers):
    """The --uses options as {layer index: set of layer indexes}; raises ValueError on a layer
    that is not listed or not below."""
    uses = {}
    for option in options:
        layer, _, below = option[len("--uses="):].partition("=")
        own = layers.index(layer)
        allowed = {layers.index(b) for b in below.split(",") if b}
        if any(b >= own for b in allowed):
            raise ValueError(f"{layer} may use only layers below it")
        uses[own] = allowed
    return uses


def plant(copy, lower, upper):
    """Appends an include of the header upper to the source lower of the copy."""
    with open(os.path.join(copy, lower), "a", encoding="utf-8") as source:
        source.write(f'\n#include "{os.path.basename(upper)}"\n')


def caught(copy, layers, uses, lower, upper):
    """Plants upper in lower and checks that it is the one problem found; restores lower."""
    path = os.path.join(copy, lower)
    with open(path, encoding="utf-8") as source:
        before = source.read()
    plant(copy, lower, upper)
    problems = check(copy, layers, uses)
    with open(path, "w", encoding="utf-8") as source:
        source.write(before)
    if len(problems) != 1 or not problems[0].startswith(lower + ":"):
        print(f"planted {os.path.basename(upper)} in {lower}; found: {problems}")
        return False
    print(f"caught: {problems[0]}")
    return True


def planted(root, layers, uses):
    """Copies the layers' sources, plants an upward include in the lowest one, and in each --uses
    layer an include of a lower layer it does not name, and checks that each is the one problem
    found. Returns the exit code."""
    with tempfile.TemporaryDirectory() as copy:
        for relpath in source_files(root):
            if layer_of(relpath, layers) is None and not relpath.startswith(SHARED_FOLDERS):
                continue
            os.makedirs(os.path.join(copy, os.path.dirname(relpath)), exist_ok=True)
            shutil.copy(os.path.join(root, relpath), os.path.join(copy, relpath))
        if check(copy, layers, uses):
            print("the copy has problems before planting")
            return 1
        # Sources to plant in (a header-only layer has none) and headers found by their name alone.
        sources = sorted(f for f in source_files(copy) if f.endswith(".cpp") and layer_of(f, layers) is not None)
        headers = [f for f in source_files(copy) if f.endswith(".h")]
        unique = [h for h in headers if layer_of(h, layers) is not None and
                  sum(os.path.basename(o) == os.path.basename(h) for o in headers) == 1]
        lower = min(sources, key=lambda f: (layer_of(f, layers), f))
        upper = max(unique, key=lambda h: layer_of(h, layers))
        ok = caught(copy, layers, uses, lower, upper)
        for own, allowed in sorted(uses.items()):
            source = next(f for f in sources if layer_of(f, layers) == own)
            banned = [h for h in unique if layer_of(h, layers) < own and layer_of(h, layers) not in allowed]
            if not banned:
                print(f"{layers[own]} may use every layer below it")
                ok = False
                continue
            ok = caught(copy, layers, uses, source, banned[0]) and ok
        return 0 if ok else 1


def main(argv):
    args = argv[1:]
    planting = bool(args) and args[0] == "--planted"
    if planting:
        args = args[1:]
    options = [a for a in args if a.startswith("--uses=")]
    args = [a for a in args if not a.startswith("--uses=")]
    if len(args) < 2:
        print(__doc__)
        return 2
    root, layers = args[0], args[1:]
    try:
        uses = parse_uses(options, layers)
    except ValueError as error:
        print(f"bad --uses: {error}")
        return 2
    if planting:
        return planted(root, layers, uses)
    problems = check(root, layers, uses)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
