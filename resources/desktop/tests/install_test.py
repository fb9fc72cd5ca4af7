#!/usr/bin/env python3
"""Installs the build into a temporary prefix under a tight umask, checks the modes of every
installed file, what a desktop reads (the entry, the icons), and starts the installed program the
way the desktop does, from the prefix made read-only, with a home of its own: as another account
("nobody") when the test runs as root.

    install_test.py CMAKE BUILD_DIR DESKTOP_FILE_VALIDATE
"""
import os
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PROGRAMS = ("Palodrem", "ctt", "dvdmaker", "dvdmux", "dvdencoder", "dvdcompress", "dvdburner",
            "extractpic", "dvdinformation")
OTHER_ACCOUNT = 65534  # "nobody"
START_LIMIT = 60  # seconds: a box of the toolkit would hold the program open for good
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


def check_modes(root):
    """Folders and the programs in Contents/MacOS 0755, every other file 0644 (links aside)."""
    for folder, dirs, files in os.walk(root):
        for name in [""] + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                continue
            program = os.path.basename(folder) == "MacOS" and name
            wanted = 0o755 if stat.S_ISDIR(st.st_mode) or program else 0o644
            check(stat.S_IMODE(st.st_mode) == wanted,
                  "mode %o of %s" % (stat.S_IMODE(st.st_mode), os.path.relpath(path, root)))


def private_folder(path, owner):
    os.mkdir(path, 0o700)
    if owner is not None:
        os.chown(path, owner, owner)
    return path


def start(command, env, as_account):
    """Runs the program until it ends by itself; its exit code (None: it could not start), its
    standard output and error."""
    try:
        program = subprocess.Popen(command, env=env, cwd="/", stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, **as_account)
    except OSError as error:
        return None, "", str(error)
    try:
        out, err = program.communicate(timeout=START_LIMIT)
    except subprocess.TimeoutExpired:
        check(False, "the program stayed after its first paint: a box held it")
        program.send_signal(signal.SIGTERM)
        try:
            out, err = program.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            program.kill()
            out, err = program.communicate()
    return program.returncode, out, err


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
        os.chmod(tmp, 0o711)  # the other account passes through to its home and the prefix
        prefix = os.path.join(tmp, "the prefix")  # a blank in the path: the entry must quote it
        umask = os.umask(0o077)  # what the install makes is open to all all the same
        try:
            subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
        finally:
            os.umask(umask)
        check_modes(os.path.join(build, "Palodrem.app"))
        check_modes(prefix)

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

        # The user's folders, and a runtime folder of its own for the single-instance check, for
        # another account when there is one to become.
        account = OTHER_ACCOUNT if os.geteuid() == 0 else None
        home = private_folder(os.path.join(tmp, "home"), account)
        runtime = private_folder(os.path.join(tmp, "runtime"), account)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1",
                   PALODREM_EXIT_AFTER_FIRST_PAINT="1")
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env.pop(name, None)
        as_account = {}
        if account is not None:
            as_account = dict(user=account, group=account, extra_groups=[])
            if env.get("XAUTHORITY"):  # the display's cookie, readable by that account
                env["XAUTHORITY"] = shutil.copy(env["XAUTHORITY"], os.path.join(home, ".Xauthority"))
                os.chown(env["XAUTHORITY"], account, account)
        set_writable(prefix, False)
        before = snapshot(prefix)
        try:
            code, out, err = start(exec_line, env, as_account)
        finally:
            after = snapshot(prefix)
            set_writable(prefix, True)
        check(code == 0, "the installed program exits 0: %s\n%s" % (code, err))
        check(any(line.startswith("first-paint ") for line in out.splitlines()),
              "the main window painted: " + out)
        check("Failed to load image" not in out + err, "a picture of the bundle could not be read")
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
