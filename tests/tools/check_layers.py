#!/usr/bin/env python3
"""The house rules of src/, checked on the sources.

1. Every #include "folder/..." of a folder names a folder that it may use: the
   dependencies point downwards only (driver on top, base and the host interfaces at
   the bottom), so the folder graph has no cycle.
2. Outside the host layer and the decoder library, no POSIX, SDL, libpng or stdio
   header is included and the environment is not read (main.cpp, the process entry,
   reads it for its test aid).
3. Outside the host layer the machine is reached through its accessors (host::video(),
   host::session() ...), never through the registry's members.

Prints every breach and exits 1 when there is one.

usage: check_layers.py SRC-DIR
"""
import os
import re
import sys

# What each folder may include besides itself. `host` is the interfaces only; its
# implementations in host/linux and host/emulation are for the host layer alone.
MAY_USE = {
    "base": set(),
    "host": {"base"},
    "host/emulation": {"host", "base"},
    "host/linux": {"host", "host/emulation", "base"},
    "runtime": {"base", "host"},
    "riff": {"runtime", "base", "host"},
    "soundfile": {"riff", "runtime", "base", "host"},
    "ui": {"runtime", "base", "host"},
    "decoder": {"runtime", "base", "host"},
    "decoderlib": {"host", "base"},  # base's header-only parts: it is built apart
    "driver": {"decoder", "soundfile", "ui", "riff", "runtime", "base", "host"},
    "main.cpp": {"driver", "host"},
    # zarysek-envelope: a Linux tool beside the program, on top of it; it reads its
    # files and writes its picture itself, in the program's font.
    "envelope_viewer": {"driver", "ui", "host", "host/emulation", "base"},
}

# Folders that talk to the system and third-party libraries.
SYSTEM_FOLDERS = {"host", "host/emulation", "host/linux", "decoderlib", "envelope_viewer"}
# The process entry may also read the environment (its test aid).
ENVIRONMENT_READERS = SYSTEM_FOLDERS | {"main.cpp"}
SYSTEM_HEADER = re.compile(
    r"#include\s*<(unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|dlfcn\.h|link\.h|signal\.h|csignal"
    r"|termios\.h|poll\.h|pthread\.h|SDL[^>]*|png\.h|cstdio|stdio\.h|iostream|fstream)>")
ENVIRONMENT = re.compile(r"\b(getenv|secure_getenv|setenv|environ)\b")
INCLUDE = re.compile(r'#include\s*"([^"]+)"')
MACHINE_MEMBERS = re.compile(r"\bCurrentMachine\(\)")


def folder_of(relative):
    parts = relative.split("/")
    if len(parts) == 1:
        return parts[0]
    if parts[0] == "host" and len(parts) > 2:
        return "host/" + parts[1]
    return parts[0]


def main(src):
    breaches = []
    for directory, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            folder = folder_of(relative)
            allowed = MAY_USE.get(folder)
            if allowed is None:
                breaches.append(f"{relative}: folder {folder} has no place in the layers")
                continue
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                where = f"{relative}:{number}"
                include = INCLUDE.search(line)
                if include:
                    target = folder_of(include.group(1))
                    if target != folder and target not in allowed:
                        breaches.append(f"{where}: {folder} may not include {include.group(1)}")
                if folder not in SYSTEM_FOLDERS and SYSTEM_HEADER.search(line):
                    breaches.append(f"{where}: a system header outside the host layer")
                code = line.split("//", 1)[0]
                if folder not in ENVIRONMENT_READERS and ENVIRONMENT.search(code):
                    breaches.append(f"{where}: the environment read outside the host layer")
                if folder not in SYSTEM_FOLDERS and MACHINE_MEMBERS.search(code):
                    breaches.append(f"{where}: the machine's members reached outside the host layer")
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
