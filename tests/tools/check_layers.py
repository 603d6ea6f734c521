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
4. No include cycle among the files of src/, inside a folder too. A header and the .cpp
   of the same name are one module: drawing.cpp including input.h while input.h
   includes drawing.h is a loop.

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
    "main.cpp": {"driver", "host", "host/linux"},  # it installs the Linux machine
    # zarysek-envelope: a Linux tool beside the program, on top of it; it reads its
    # files and writes its picture itself, in the program's font.
    "envelope_viewer": {"driver", "ui", "host", "host/emulation", "base"},
    # zarysek-library: a Linux tool that runs the program; it sees the sources through
    # the host's Linux DOS.
    "library": {"host", "host/linux", "base"},
}

# Folders that talk to the system and third-party libraries.
SYSTEM_FOLDERS = {"host", "host/emulation", "host/linux", "decoderlib", "envelope_viewer", "library"}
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


def module_of(relative):
    return relative.rsplit(".", 1)[0]


def include_cycles(includes):
    """The loops of the module graph, each as the modules of one strongly connected part."""
    graph = {}
    for relative, targets in includes.items():
        edges = graph.setdefault(module_of(relative), set())
        for target in targets:
            if target in includes and module_of(target) != module_of(relative):
                edges.add(module_of(target))
    index, low, on_stack, stack, cycles = {}, {}, set(), [], []

    def visit(module):  # Tarjan's, iterative so that a deep chain needs no recursion
        work = [(module, iter(sorted(graph.get(module, ()))))]
        index[module] = low[module] = len(index)
        stack.append(module)
        on_stack.add(module)
        while work:
            current, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph.get(successor, ())))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[current] = min(low[current], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[current])
            if low[current] == index[current]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == current:
                        break
                if len(part) > 1:
                    cycles.append(sorted(part))

    for module in sorted(graph):
        if module not in index:
            visit(module)
    return cycles


def main(src):
    breaches = []
    includes = {}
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
            includes[relative] = [m.group(1) for m in map(INCLUDE.search, lines) if m]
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
    for cycle in include_cycles(includes):
        breaches.append("an include loop among " + ", ".join(cycle))
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
