#!/usr/bin/env python3
"""The layer check fails on what it guards: each planted include below, put into a copy
of src/, must make check_layers.py exit 1 and name the breach; the copy as it is passes.

usage: check_layers_test.py SRC-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# (file to plant into, the include planted, a text the check must print)
PLANTED = [
    # a loop between two files of one folder
    ("ui/rect.h", '#include "ui/drawing.h"', "an include loop among ui/drawing"),
    # a kind module calling back into the dispatcher above it
    ("soundfile/wav.cpp", '#include "soundfile/sound_file.h"', "an include loop among"),
    # a folder reaching upwards
    ("riff/chunks.cpp", '#include "soundfile/wav.h"', "riff may not include soundfile/wav.h"),
    # the Linux side seen from a program folder
    ("ui/input.cpp", '#include "host/linux/linux_machine.h"', "ui may not include"),
]


def run(src):
    result = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
    return result.returncode, result.stdout


def main(src):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "src")
        shutil.copytree(src, copy)
        code, output = run(copy)
        if code != 0:
            failures.append(f"the unchanged copy fails:\n{output}")
        for relative, include, expected in PLANTED:
            path = os.path.join(copy, relative)
            with open(path, encoding="utf-8") as f:
                original = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(include + "\n" + original)
            code, output = run(copy)
            if code != 1 or expected not in output:
                failures.append(f"{include} in {relative}: exit {code}, output:\n{output}")
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
