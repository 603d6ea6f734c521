#!/usr/bin/env python3
"""zarysek-library against single runs of the program, and its report and exit status.

A table of trees: each is converted by one zarysek-library run and, for reference, by
one normal run of the program per directory; the WAV trees must hold the same names and
the same bytes. Then the faults, each with the report's rows and the exit status, and
the plan/job/merge route under GNU parallel.

usage: library_test.py BIN-DIR FIXTURES
"""
import fcntl
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

BIN, FIXTURES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PROGRAM = os.path.join(BIN, "zarysek")
LIBRARY = os.path.join(BIN, "DAZ_ADE2.BIN")
TOOL = os.path.join(BIN, "zarysek-library")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def unescape(field):
    out, i = bytearray(), 0
    simple = {"\\": b"\\", "t": b"\t", "n": b"\n", "r": b"\r"}
    raw = field.encode("utf-8", "surrogateescape")
    while i < len(raw):
        c = raw[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        nxt = chr(raw[i + 1])
        if nxt == "x":
            out.append(int(raw[i + 2:i + 4], 16))
            i += 4
        else:
            out += simple[nxt]
            i += 2
    return bytes(out)


def report_rows(path):
    """The report's rows as dicts of bytes; the header checked."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "surrogateescape")
    lines = text.split("\n")
    check(lines[-1] == "", "the report %s ends with a whole line" % path)
    header = lines[0].split("\t")
    check(header == ["source", "wav", "obw", "status", "seconds", "stream_seconds", "code",
                     "message", "lufs", "lra", "true_peak"], "the report's header: %r" % header)
    return [dict(zip(header, map(unescape, line.split("\t")))) for line in lines[1:-1]]


def sorted_walk(top, above=()):
    """os.walk, directories in byte order, depth first, through links to directories but
    never into a directory above."""
    st = os.stat(top)
    if (st.st_dev, st.st_ino) in above:
        return
    names = sorted(os.listdir(top))
    dirs = [n for n in names if os.path.isdir(os.path.join(top, n))]
    yield top, dirs, [n for n in names if n not in dirs]
    for d in dirs:
        yield from sorted_walk(os.path.join(top, d), above + ((st.st_dev, st.st_ino),))


def tree_files(root):
    """Relative path -> bytes of every file below root (as bytes paths)."""
    out = {}
    root = os.fsencode(root)
    for dirpath, _, files in os.walk(root):
        for name in files:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, root)] = f.read()
    return out


def single_runs(scratch, mp2_tree, wav_tree, delete_wav=False, keys=b""):
    """One normal run of the program for every directory that holds sources, each through
    drives of its own so that any directory name will do, each with its report
    (ref-report-NNNN in `scratch`, in the order of the tool's walk)."""
    mp2_tree, wav_tree = os.fsencode(mp2_tree), os.fsencode(wav_tree)
    runs = 0
    for dirpath, dirnames, files in sorted_walk(mp2_tree):
        if not any(n.lower().endswith(b".mp2") for n in files):
            continue
        rel = os.path.relpath(dirpath, mp2_tree)
        out = os.path.normpath(os.path.join(wav_tree, rel))
        os.makedirs(out, exist_ok=True)
        run = os.path.join(os.fsencode(scratch), b"RUN")
        shutil.rmtree(run, ignore_errors=True)
        os.makedirs(run)
        shutil.copy(LIBRARY, os.path.join(run, b"DAZ_ADE2.BIN"))
        put(os.path.join(run, b"ORVAKONW.INI"),
            b"[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\nKatZbMPG=S:\\\r\n"
            b"KatZbWAV=W:\\\r\nCzyOpusc=1\r\nCzyKasowanieWAV=%d\r\n%s" % (delete_wav, keys))
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZARYSEK_")}
        runs += 1
        env.update(ZARYSEK_DRIVE_C=run, ZARYSEK_DRIVE_S=dirpath, ZARYSEK_DRIVE_W=out,
                   ZARYSEK_VIDEO="headless",
                   ZARYSEK_REPORT=os.path.join(os.fsencode(scratch), b"ref-report-%04d" % runs))
        subprocess.run([PROGRAM], cwd=run, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def tool(*args, **kwargs):
    return subprocess.run([TOOL, "-p", PROGRAM, "-l", LIBRARY, *args], capture_output=True,
                          **kwargs)


def complete_wav(data):
    return (len(data) >= 44 and data[:4] == b"RIFF" and
            int.from_bytes(data[4:8], "little") + 8 == len(data))


# ---- The trees -----------------------------------------------------------------------

ST48, JS44, MONO32, TAGGED = (fixture(n) for n in ("ST48.MP2", "JS44.MP2", "MONO32.MP2",
                                                     "TAGGED.MP2"))


def flat(root):
    for i, data in enumerate((ST48, JS44, MONO32, TAGGED, ST48, JS44)):
        put(os.path.join(root, "T%04d.MP2" % i), data)
    put(os.path.join(root, "T0001.DAT"), b"Opis pierwszy\r\n")


def nested(root):
    put(os.path.join(root, "A.MP2"), MONO32)
    put(os.path.join(root, "Poranek", "recording one.mp2"), ST48)
    put(os.path.join(root, "Poranek", "recording two.mp2"), JS44)
    put(os.path.join(root, "Poranek", "recording three.MP2"), MONO32)
    put(os.path.join(root, "Poranek", "recording one.dat"), b"Opis\r\n")
    os.makedirs(os.path.join(root, "Poranek", "recording aaa.mp2"))  # a directory: an alias
    put(os.path.join(root, "Poranek", "Twin.mp2"), TAGGED)
    put(os.path.join(root, "Poranek", "TWIN.MP2"), JS44)
    put(os.path.join(root, "Wieczór", "Nocne", "a b c.mp2"), ST48)
    put(os.path.join(root, "Wieczór", "Nocne", "plain.mp2"), JS44)
    # Any bytes: a newline, a tab, a backslash, a byte that is not UTF-8.
    odd = os.path.join(os.fsencode(root), b"line\nbreak\\dir")
    put(os.path.join(odd, b"take\n1.mp2"), MONO32)
    put(os.path.join(odd, b"take\t2 \xff.mp2"), ST48)
    put(os.path.join(odd, b"TAKE3.MP2"), JS44)


def linked(root):
    put(os.path.join(root, "..", "elsewhere", "far.mp2"), ST48)
    put(os.path.join(root, "Dir", "real long name.mp2"), JS44)
    os.symlink("real long name.mp2", os.path.join(root, "Dir", "relative link.mp2"))
    os.symlink(os.path.abspath(os.path.join(root, "..", "elsewhere", "far.mp2")),
               os.path.join(root, "Dir", "absolute link.mp2"))
    os.symlink("missing.mp2", os.path.join(root, "Dir", "dangling.mp2"))  # passed over
    os.symlink("/dev/null", os.path.join(root, "Dir", "DEVICE.MP2"))  # passed over
    # A programme folder kept elsewhere, linked in: converted as a single run over it
    # would; a link back up is a loop, not followed.
    put(os.path.join(root, "..", "elsewhere", "folder", "linked programme.mp2"), MONO32)
    os.symlink(os.path.join("..", "elsewhere", "folder"), os.path.join(root, "Programme link"))
    os.symlink("..", os.path.join(root, "Dir", "back up"))


def quirks(root):
    """Names the program itself does not convert cleanly (an 8.3 name that looks like an
    alias, three names that differ only in case): whatever it makes of them, the tool
    makes the same."""
    nested(root)
    put(os.path.join(root, "Poranek", "twin.mp2"), ST48)
    put(os.path.join(root, "Poranek", "RECORD~1.MP2"), MONO32)


def many_long_names(root):
    for i in range(60):
        put(os.path.join(root, "Archiwum", "audycja nr %03d z dnia.mp2" % i),
            (ST48, JS44, MONO32)[i % 3])


# Each tree, and whether a single run converts every source of it.
TREES = {"flat": (flat, True), "nested": (nested, True), "linked": (linked, True),
         "many long names": (many_long_names, True), "quirks": (quirks, False)}


def reference_rows(base, ref, wav):
    """The single runs' reports, joined, their outputs' paths in the tool's WAV tree."""
    rows = []
    for name in sorted(os.listdir(base)):
        if name.startswith("ref-report-"):
            for row in report_rows(os.path.join(base, name)):
                for column in ("wav", "obw"):
                    row[column] = row[column].replace(os.fsencode(ref), os.fsencode(wav), 1)
                rows.append(row)
    return rows


def test_trees(scratch):
    for name, (make, clean) in TREES.items():
        base = os.path.join(scratch, name.replace(" ", "_"))
        mp2, ref, wav = (os.path.join(base, d) for d in ("mp2", "ref", "wav"))
        make(mp2)
        single_runs(base, mp2, ref)
        run = tool("-j", "3", "-r", os.path.join(base, "report"), mp2, wav)
        reference = reference_rows(base, ref, wav)
        all_converted = all(r["status"] == b"converted" for r in reference)
        check(all_converted or not clean, "%s: a single run does not convert it all" % name)
        check(run.returncode == (0 if all_converted else 1),
              "%s: exit status %d: %s" % (name, run.returncode, run.stderr))
        expected, got = tree_files(ref), tree_files(wav)
        check(sorted(expected) == sorted(got),
              "%s: the names differ from single runs: %s" % (name, sorted(set(expected) ^ set(got))))
        differing = [p for p in expected if p in got and expected[p] != got[p]]
        check(not differing, "%s: bytes differ from single runs: %s" % (name, differing))
        rows = report_rows(os.path.join(base, "report"))
        check(rows == reference, "%s: the report is not the single runs'" % name)
        check((b"back up: a link to a directory above it, not followed" in run.stderr) ==
              (name == "linked"), "%s: what was said of loops: %r" % (name, run.stderr))
        if not clean:
            continue
        check(all(r["status"] == b"converted" for r in rows), "%s: statuses %s" %
              (name, [r["status"] for r in rows]))
        for r in rows:
            check(os.path.exists(r["source"]) and os.path.exists(r["wav"]) and
                  os.path.exists(r["obw"]), "%s: the row's files exist: %r" % (name, r))
        # Nothing changed: all up to date, nothing written again.
        before = {p: os.stat(os.path.join(os.fsencode(wav), p)).st_mtime_ns for p in got}
        again = tool("-r", os.path.join(base, "again"), mp2, wav)
        check(again.returncode == 0, "%s: second run exit %d" % (name, again.returncode))
        rows = report_rows(os.path.join(base, "again"))
        check([r["status"] for r in rows] == [b"up-to-date"] * len(rows),
              "%s: second run: %s" % (name, [r["status"] for r in rows]))
        after = {p: os.stat(os.path.join(os.fsencode(wav), p)).st_mtime_ns for p in got}
        check(before == after, "%s: the second run wrote outputs again" % name)
        check(b"0 converted, %d up to date, 0 not converted" % len(rows) in again.stderr,
              "%s: summary %r" % (name, again.stderr))
        # A touched source: only that one again, and the result as one run's.
        touched = rows[len(rows) // 2]["source"]
        os.utime(touched)
        third = tool("-r", os.path.join(base, "third"), mp2, wav)
        rows = report_rows(os.path.join(base, "third"))
        # A link to the touched file is newer too.
        again_converted = [r["source"] for r in rows if os.path.samefile(r["source"], touched)]
        check([r["source"] for r in rows if r["status"] == b"converted"] == again_converted,
              "%s: after touching %r: %s" % (name, touched, [(r["source"], r["status"]) for r in rows]))
        check(tree_files(wav) == expected, "%s: after the touched source" % name)


def test_keys(scratch):
    """-k turns on the description and loudness keys of every run's INI: the files and the
    report are those of single runs with the same keys."""
    mp2, ref, wav = (os.path.join(scratch, d) for d in ("mp2", "ref", "wav"))
    flat(mp2)
    single_runs(scratch, mp2, ref, keys=b"CzyOpisZrodla=1\r\nCzyPomiarGlosnosci=1\r\n")
    run = tool("-j", "3", "-k", "CzyOpisZrodla=0", "-k", "CzyPomiarGlosnosci=1", "-k",
               "CzyOpisZrodla=1", "-r", os.path.join(scratch, "report"), mp2, wav)
    check(run.returncode == 0, "keys: exit status %d: %s" % (run.returncode, run.stderr))
    check(tree_files(ref) == tree_files(wav), "keys: the files differ from single runs'")
    rows = report_rows(os.path.join(scratch, "report"))
    check(rows == reference_rows(scratch, ref, wav), "keys: the report is not the single runs'")
    check(all(r["lufs"] for r in rows), "keys: loudness not measured: %r" % rows)


def test_meter_threads(scratch):
    """The runs' loudness meters share the cores: with a run on every core each measures on
    one thread; a ZARYSEK_LOUDNESS_THREADS of the caller's own reaches every run as it is."""
    mp2 = os.path.join(scratch, "mp2")
    flat(mp2)
    seen = os.path.join(scratch, "seen")
    wrapper = os.path.join(scratch, "zarysek")
    put(wrapper, b'#!/bin/sh\necho "$ZARYSEK_LOUDNESS_THREADS" >>"%s"\nexec "%s"\n'
        % (os.fsencode(seen), os.fsencode(PROGRAM)))
    os.chmod(wrapper, 0o755)
    for given, expected in ((None, "1"), ("4", "4")):
        env = dict(os.environ)
        env.pop("ZARYSEK_LOUDNESS_THREADS", None)
        if given:
            env["ZARYSEK_LOUDNESS_THREADS"] = given
        if os.path.exists(seen):
            os.unlink(seen)
        wav = os.path.join(scratch, "wav-%s" % expected)
        run = subprocess.run([TOOL, "-p", wrapper, "-l", LIBRARY, "-k", "CzyPomiarGlosnosci=1",
                              mp2, wav], capture_output=True, env=env)
        check(run.returncode == 0, "threads: exit status %d: %s" % (run.returncode, run.stderr))
        with open(seen) as f:
            values = set(f.read().split())
        check(values == {expected}, "threads: runs saw %r, not %s" % (values, expected))


def test_in_place(scratch):
    """WAV-TREE the MP2 tree itself, a directory shared among runs: the outputs of the
    first runs come into it before the others start, and every name is still that of a
    single run in place."""
    ref, tree = os.path.join(scratch, "ref"), os.path.join(scratch, "tree")
    for root in (ref, tree):
        many_long_names(root)
        put(os.path.join(root, "Archiwum", "audycja nr 000 z dnia.dat"), b"Opis\r\n")
    single_runs(scratch, ref, ref)
    run = tool("-j", "4", tree, tree)
    check(run.returncode == 0, "in place: exit status %d: %s" % (run.returncode, run.stderr))
    expected, got = tree_files(ref), tree_files(tree)
    check(sorted(expected) == sorted(got) and all(expected[p] == got[p] for p in expected),
          "in place: the tree differs from single runs in place: %s" %
          sorted(p for p in set(expected) | set(got) if expected.get(p) != got.get(p))[:5])


# ---- Faults --------------------------------------------------------------------------

def test_faults(scratch):
    base = os.path.join(scratch, "faults")
    mp2, wav = os.path.join(base, "mp2"), os.path.join(base, "wav")
    put(os.path.join(mp2, "GOOD.MP2"), ST48)
    put(os.path.join(mp2, "GARBAGE.MP2"), fixture("GARBAGE.MP2"))
    put(os.path.join(mp2, "NOREAD.MP2"), JS44)
    os.chmod(os.path.join(mp2, "NOREAD.MP2"), 0)
    put(os.path.join(mp2, "KEPT.MP2"), MONO32)
    # A directory of the WAV tree that is a link: not written through.
    put(os.path.join(mp2, "Linked", "L.MP2"), ST48)
    os.makedirs(os.path.join(base, "elsewhere"))
    os.makedirs(wav)
    os.symlink(os.path.join(base, "elsewhere"), os.path.join(wav, "Linked"))
    put(os.path.join(wav, "KEPT.WAV"), b"an older WAV, write-protected")
    os.utime(os.path.join(wav, "KEPT.WAV"), (1, 1))
    os.chmod(os.path.join(wav, "KEPT.WAV"), 0o444)
    # Sticky, as /tmp is: a decoder library below a directory anyone may write is refused.
    for d in (base, mp2, wav):
        os.chmod(d, 0o1777)
    # Nobody may not reach the build tree everywhere: copies of the binaries beside it.
    own = os.path.join(base, "bin")
    os.makedirs(own)
    for binary in (TOOL, PROGRAM, LIBRARY):
        shutil.copy(binary, own)
    # A TMPDIR far longer than any DOS name.
    tmpdir = os.path.join(base, "t" * 200, "u" * 200)
    os.makedirs(tmpdir)
    subprocess.run(["chmod", "-R", "777", os.path.join(base, "t" * 200)])
    run = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                          os.path.join(own, "zarysek-library"), "-r", os.path.join(base, "report"),
                          mp2, wav], capture_output=True, env=dict(os.environ, TMPDIR=tmpdir))
    check(run.returncode == 1, "faults: exit status %d: %s" % (run.returncode, run.stderr))
    rows = {os.path.basename(r["source"]): r for r in report_rows(os.path.join(base, "report"))}
    want = {b"GOOD.MP2": (b"converted", b"0"), b"GARBAGE.MP2": (b"no-audio", b"215"),
            b"NOREAD.MP2": (b"failed", b"5"), b"KEPT.MP2": (b"failed", b"5"),
            b"L.MP2": (b"failed", b"0")}
    for name, (status, code) in want.items():
        row = rows.get(name, {})
        check((row.get("status"), row.get("code")) == (status, code),
              "faults: %s: %r" % (name, row))
    check(rows.get(b"NOREAD.MP2", {}).get("wav") == b"", "faults: no WAV for an unreadable source")
    with open(os.path.join(wav, "KEPT.WAV"), "rb") as f:
        check(f.read() == b"an older WAV, write-protected", "faults: the older WAV is kept")
    check(b"1 converted, 0 up to date, 4 not converted" in run.stderr, "faults: %r" % run.stderr)
    check(os.listdir(os.path.join(base, "elsewhere")) == [], "faults: written through a link")
    check(os.listdir(tmpdir) == [], "faults: the temporary directory is left behind")
    # A command line or a tree it cannot use.
    for args in ([], [mp2], ["-j", "0", mp2, wav], ["-x", mp2, wav],
                 [os.path.join(base, "missing"), wav], ["--job", os.path.join(base, "nowhere"), "1"],
                 ["-k", "KatZbWAV=/tmp", mp2, wav], ["-k", "CzyOpisZrodla=2", mp2, wav],
                 ["-k", "CzyPomiarGlosnosci", mp2, wav]):
        check(tool(*args).returncode == 2, "faults: exit status for %r" % args)


def test_full_disk(scratch):
    base = os.path.join(scratch, "full")
    mp2, wav = os.path.join(base, "mp2"), os.path.join(base, "wav")
    for i in range(6):
        put(os.path.join(mp2, "F%d.MP2" % i), ST48)
    os.makedirs(wav)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=700k", "tmpfs", wav]).returncode != 0:
        print("full disk: no tmpfs could be mounted, skipped")
        return
    try:
        run = tool("-j", "3", "-r", os.path.join(base, "report"), mp2, wav)
        check(run.returncode == 1, "full disk: exit status %d" % run.returncode)
        rows = report_rows(os.path.join(base, "report"))
        statuses = [r["status"] for r in rows]
        check(b"failed" in statuses and len(rows) == 6, "full disk: %s" % statuses)
        for r in rows:
            if r["status"] == b"failed":
                # A WAV made whole stays when only its envelope found no room.
                check(r["code"] != b"0" and r["obw"] == b"", "full disk: a failed row: %r" % r)
        for path, data in tree_files(wav).items():
            check(data[:4] in (b"RIFF", b"levl") and int.from_bytes(data[4:8], "little") + 8 ==
                  len(data), "full disk: %r is left partial" % path)
    finally:
        subprocess.run(["umount", wav])


def test_stop(scratch):
    """SIGINT in the middle: the stop reaches every run, the finished outputs stay, the
    report is whole, the exit status 1, and no process of the group is left."""
    base = os.path.join(scratch, "stop")
    mp2, wav = os.path.join(base, "mp2"), os.path.join(base, "wav")
    for i in range(12):
        put(os.path.join(mp2, "LONG%02d.MP2" % i), ST48 * 60)  # three minutes each
    report = os.path.join(base, "report")
    process = subprocess.Popen([TOOL, "-j", "3", "-p", PROGRAM, "-l", LIBRARY, "-r", report,
                                mp2, wav], stderr=subprocess.PIPE, start_new_session=True)
    deadline = time.time() + 60
    # The first outputs, wherever a run writes them.
    while time.time() < deadline and not any(
            n.endswith(".WAV") for _, _, files in os.walk(wav) for n in files):
        time.sleep(0.05)
    time.sleep(0.3)
    os.kill(process.pid, signal.SIGINT)
    _, error = process.communicate(timeout=120)
    check(process.returncode == 1, "stop: exit status %d" % process.returncode)
    left = subprocess.run(["pgrep", "-g", str(process.pid)], capture_output=True).stdout
    check(left == b"", "stop: processes left in the group: %r" % left)
    rows = report_rows(report)
    statuses = [r["status"] for r in rows]
    check(len(rows) == 12 and b"stopped" in statuses, "stop: %s" % statuses)
    check(b"(stopped)" in error, "stop: summary %r" % error)
    for r in rows:
        if r["wav"]:
            with open(r["wav"], "rb") as f:
                check(complete_wav(f.read()), "stop: %r is not complete" % r["wav"])
    # The next run takes no short WAV of a stopped file for up to date: those files are
    # converted again, the finished ones are left alone.
    again = os.path.join(base, "again")
    run = tool("-j", "3", "-r", again, mp2, wav)
    check(run.returncode == 0, "stop, again: exit status %d" % run.returncode)
    after = {r["source"]: r["status"] for r in report_rows(again)}
    for r in rows:
        expected = b"up-to-date" if r["status"] == b"converted" else b"converted"
        check(after[r["source"]] == expected,
              "stop, again: %r was %s, now %s" % (r["source"], r["status"], after[r["source"]]))


def test_stale_work_directories(scratch):
    """A tool ended by SIGKILL leaves its temporary directory; the next run removes it, and
    only such: this machine's, this user's, no link, its process gone."""
    base = os.path.join(scratch, "stale")
    mp2, wav, tmp = (os.path.join(base, d) for d in ("mp2", "wav", "tmp"))
    put(os.path.join(mp2, "LONG.MP2"), ST48 * 60)
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    process = subprocess.Popen([TOOL, "-p", PROGRAM, "-l", LIBRARY, mp2, wav], env=env,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.time() + 60
    while time.time() < deadline and not any(
            n.endswith(".WAV") for _, _, files in os.walk(wav) for n in files):
        time.sleep(0.05)
    killed = os.listdir(tmp)
    os.kill(process.pid, signal.SIGKILL)
    process.wait()
    while time.time() < deadline and subprocess.run(["pgrep", "-g", str(process.pid)],
                                                    capture_output=True).stdout:
        time.sleep(0.05)
    check(len(killed) == 1 and os.listdir(tmp) == killed,
          "stale: the killed tool's directory: %r, then %r" % (killed, os.listdir(tmp)))
    ended = subprocess.Popen(["true"])
    ended.wait()
    host = socket.gethostname().replace("/", "_").replace("-", "_")
    kept = {"live": "zarysek-library-%s-%d-aaaaaa" % (host, os.getpid()),
            "another machine's": "zarysek-library-elsewhere-%d-aaaaaa" % ended.pid,
            "another user's": "zarysek-library-%s-%d-bbbbbb" % (host, ended.pid),
            "a link": "zarysek-library-%s-%d-cccccc" % (host, ended.pid),
            "no pid": "zarysek-library-%s-x-dddddd" % host}
    removed = "zarysek-library-%s-%d-eeeeee" % (host, ended.pid)
    for name in list(kept.values()) + [removed]:
        if name != kept["a link"]:
            put(os.path.join(tmp, name, "RUN", "ORVAKONW.INI"), b"x")
    os.chown(os.path.join(tmp, kept["another user's"]), 65534, 65534)
    os.makedirs(os.path.join(base, "target"))
    put(os.path.join(base, "target", "file"), b"x")
    os.symlink(os.path.join(base, "target"), os.path.join(tmp, kept["a link"]))
    os.remove(os.path.join(mp2, "LONG.MP2"))
    put(os.path.join(mp2, "SHORT.MP2"), ST48)
    run = subprocess.run([TOOL, "-p", PROGRAM, "-l", LIBRARY, mp2, wav], env=env,
                         capture_output=True)
    check(run.returncode == 0, "stale: exit status %d: %s" % (run.returncode, run.stderr))
    left = sorted(os.listdir(tmp))
    check(left == sorted(kept.values()), "stale: left under TMPDIR: %r" % left)
    check(os.path.exists(os.path.join(base, "target", "file")), "stale: removed through a link")


# ---- Beyond one machine --------------------------------------------------------------

def test_plan_job_merge(scratch):
    base = os.path.join(scratch, "plan")
    mp2, one, many = (os.path.join(base, d) for d in ("mp2", "one", "many"))
    nested(mp2)
    put(os.path.join(mp2, "Poranek", "GARBAGE.MP2"), fixture("GARBAGE.MP2"))
    # The plan carries the runs' keys: the loudness is in the merged report too.
    run = tool("-j", "4", "-k", "CzyPomiarGlosnosci=1", "-r", os.path.join(base, "one.report"),
               mp2, one)
    check(run.returncode == 1, "plan: one run's exit status %d" % run.returncode)
    plan = os.path.join(base, "PLAN")
    planned = tool("-j", "4", "-k", "CzyPomiarGlosnosci=1", "--plan", plan, mp2, many)
    units = int(planned.stdout)
    check(planned.returncode == 0 and units > 1, "plan: %r %r" % (planned.stdout, planned.stderr))
    # Another machine need not see the WAV directories the plan made: each unit makes its own.
    shutil.rmtree(many)
    jobs = subprocess.run(["parallel", "--will-cite", "-j", "3", TOOL, "--job", plan, "{}",
                           ":::"] + [str(i) for i in range(1, units + 1)], capture_output=True)
    check(jobs.returncode == 1, "plan: parallel's exit status %d (one unit has a no-audio file)"
          % jobs.returncode)
    merged = subprocess.run([TOOL, "--merge", plan, "-r", os.path.join(base, "many.report")],
                            capture_output=True)
    check(merged.returncode == run.returncode, "plan: merge exit %d" % merged.returncode)
    check(tree_files(one) == tree_files(many), "plan: the files differ from one run's")
    with open(os.path.join(base, "one.report"), "rb") as f:
        expected = f.read().replace(os.fsencode(one), os.fsencode(many))
    with open(os.path.join(base, "many.report"), "rb") as f:
        check(f.read() == expected, "plan: the report differs from one run's")


def test_one_run_per_tree(scratch):
    """Two runs over one WAV tree would write the same outputs at once: a whole run wants
    the tree to itself, the units of a plan share it; the one refused writes nothing."""
    mp2, wav = os.path.join(scratch, "mp2"), os.path.join(scratch, "wav")
    flat(mp2)
    os.makedirs(wav)
    plan = os.path.join(scratch, "PLAN")
    planned = tool("-j", "2", "--plan", plan, mp2, wav)
    check(planned.returncode == 0, "one per tree: plan: %r" % planned.stderr)
    report = os.path.join(scratch, "report")
    holder = os.open(wav, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for lock, whole, job in ((fcntl.LOCK_EX, 2, 2), (fcntl.LOCK_SH, 2, 0)):
            fcntl.flock(holder, lock)
            run = tool("-r", report, mp2, wav)
            check(run.returncode == whole and
                  b"being converted by another zarysek-library" in run.stderr,
                  "one per tree: a whole run beside a holder of %d: %d %r" %
                  (lock, run.returncode, run.stderr))
            check(not os.path.exists(report), "one per tree: the refused run wrote a report")
            unit = subprocess.run([TOOL, "--job", plan, "1"], capture_output=True)
            check(unit.returncode == job, "one per tree: a unit beside a holder of %d: %d %r" %
                  (lock, unit.returncode, unit.stderr))
            if lock == fcntl.LOCK_EX:
                check(os.listdir(wav) == [], "one per tree: a refused run wrote %s" %
                      os.listdir(wav))
            fcntl.flock(holder, fcntl.LOCK_UN)
    finally:
        os.close(holder)
    run = tool("-r", report, mp2, wav)
    check(run.returncode == 0, "one per tree: once free: %d %r" % (run.returncode, run.stderr))


def main():
    scratch = tempfile.mkdtemp(prefix="zarysek-library-test-")
    os.chmod(scratch, 0o1777)
    try:
        for test in (test_trees, test_keys, test_meter_threads, test_in_place, test_faults, test_full_disk, test_stop,
                     test_stale_work_directories, test_plan_job_merge, test_one_run_per_tree):
            test(os.path.join(scratch, test.__name__))
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", scratch])
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
