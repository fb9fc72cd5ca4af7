#!/usr/bin/env python3
"""Installs the build into a temporary prefix, checks what a desktop reads (the entry, the icons)
and starts the installed program the way the desktop does, from the prefix made read-only, with a
home of its own.

    install_test.py CMAKE BUILD_DIR DESKTOP_FILE_VALIDATE
"""
import os
import shlex
import stat
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PROGRAMS = ("Palodrem", "ctt", "dvdmaker", "dvdmux", "dvdencoder", "dvdcompress", "dvdburner",
            "extractpic", "dvdinformation")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def entry_fields(path):
    fields = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                fields[key] = value
    return fields


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def snapshot(root):
    """Every path under root with its type, size and modification time."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            seen[path] = (stat.S_IFMT(st.st_mode), st.st_size, st.st_mtime_ns)
    return seen


def set_writable(root, writable):
    for folder, dirs, files in os.walk(root):
        for name in dirs + files + [""]:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            mode = os.lstat(path).st_mode
            os.chmod(path, (mode | stat.S_IWUSR) if writable else (mode & ~0o222))


def main():
    cmake, build, validate = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="palodrem-install-") as tmp:
        prefix = os.path.join(tmp, "the prefix")  # a blank in the path: the entry must quote it
        subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)

        bundle = os.path.join(prefix, "lib/palodrem/Palodrem.app/Contents")
        for program in PROGRAMS:
            check(os.access(os.path.join(bundle, "MacOS", program), os.X_OK), "program " + program)
        for data in ("config.ini", "lang/English.lang", "skin/Default/skin.ini", "MenuTpl/menus"):
            check(os.path.exists(os.path.join(bundle, "Resources", data)), "resource " + data)
        command = os.path.join(prefix, "bin/palodrem")
        check(os.access(command, os.X_OK), "bin/palodrem")

        entry = os.path.join(prefix, "share/applications/palodrem.desktop")
        result = subprocess.run([validate, entry], capture_output=True, text=True)
        check(result.returncode == 0 and not (result.stdout + result.stderr).strip(),
              "desktop-file-validate: " + result.stdout + result.stderr)
        fields = entry_fields(entry)
        check(fields.get("Categories") == "AudioVideo;Video;DiscBurning;", "categories")
        check(fields.get("Icon") == "palodrem", "icon name")
        check(fields.get("Name") and fields.get("Comment"), "name and comment")
        exec_line = shlex.split(fields.get("Exec", ""))
        check(exec_line == [command], "Exec names the installed command: %r" % exec_line)
        for size in ICON_SIZES:
            icon = os.path.join(prefix, "share/icons/hicolor/%dx%d/apps/palodrem.png" % (size, size))
            check(os.path.exists(icon) and png_size(icon) == (size, size), "icon %d" % size)

        # The user's folders, and a runtime folder of its own for the single-instance check.
        home = os.path.join(tmp, "home")
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(home, 0o700)
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1",
                   PALODREM_EXIT_AFTER_FIRST_PAINT="1")
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env.pop(name, None)
        set_writable(prefix, False)
        before = snapshot(prefix)
        try:
            started = subprocess.run(exec_line, env=env, cwd="/", capture_output=True, text=True,
                                     timeout=300)
        finally:
            after = snapshot(prefix)
            set_writable(prefix, True)
        check(started.returncode == 0, "the installed program exits 0: %d\n%s" %
              (started.returncode, started.stderr))
        check(any(line.startswith("first-paint ") for line in started.stdout.splitlines()),
              "the main window painted: " + started.stdout)
        check(before == after, "nothing written into the prefix")
        config = os.path.join(home, ".config/palodrem/config.ini")
        check(os.path.isfile(config), "the user's settings in ~/.config/palodrem")
        check(os.path.isfile(os.path.join(home, ".local/state/palodrem/Palodrem_ctl.log")),
              "the logs' counter in ~/.local/state/palodrem")

    if failures:
        sys.exit(1)
    print("installed, validated and started")


if __name__ == "__main__":
    main()
