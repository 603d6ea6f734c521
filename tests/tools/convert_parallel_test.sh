#!/usr/bin/env bash
# tools/convert-parallel over two shards (and over three, staged) gives the files of one
# normal run, byte for byte: plain 8.3 sources split between the shards, and the names that need aliases
# (long names, a name that differs from another only in case, a long-named directory
# that takes an alias before them) kept together.
#
# usage: convert_parallel_test.sh PROGRAM LIBRARY FIXTURES SCRIPT
set -euo pipefail
program=$(realpath "$1") library=$(realpath "$2") fixtures=$(realpath "$3") script=$(realpath "$4")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# An upper-case 8.3 name: the other names that come and go in the temporary directory
# cannot shift an alias on the way.
made=$(mktemp -d "${TMPDIR:-/tmp}/CPXXXXXX")
name=${made##*/}
scratch=${made%/*}/${name^^}
[[ $scratch == "$made" ]] || mv -nT "$made" "$scratch"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/SRC" "$scratch/ONE" "$scratch/TWO" "$scratch/RUN"
for f in ST48 JS44 MONO32 CRC48 LSF22; do cp "$fixtures/$f.MP2" "$scratch/SRC/"; done
cp "$fixtures/ST48.MP2" "$scratch/SRC/long name one.mp2"
cp "$fixtures/JS44.MP2" "$scratch/SRC/long name two.mp2"
mkdir "$scratch/SRC/long name a.mp2"  # a directory: it takes the first alias
cp "$fixtures/MONO32.MP2" "$scratch/SRC/lower.mp2"
cp "$fixtures/CRC48.MP2" "$scratch/SRC/Twin.mp2"
cp "$fixtures/LSF22.MP2" "$scratch/SRC/TWIN.MP2"
printf 'Title\r\n' >"$scratch/SRC/ST48.DAT"

# One run over the whole directory, as a user would start it.
cp "$library" "$scratch/RUN/DAZ_ADE2.BIN"
printf '%s\r\n' '[Nazwa programu]' 'Nazwa=ORVAKONWERTER' '[Konwersje]' \
  "KatZbMPG=$scratch/SRC" "KatZbWAV=$scratch/ONE" 'CzyOpusc=1' >"$scratch/RUN/ORVAKONW.INI"
(cd "$scratch/RUN" && ZARYSEK_DRIVE_C=/ ZARYSEK_VIDEO=headless "$program" </dev/null >/dev/null 2>&1)
made=$(find "$scratch/ONE" -type f | wc -l)
[[ $made == 20 ]] || fail "one run made $made files, not a WAV and an OBW for each of 10 sources"

# Two shards.
TMPDIR=$scratch "$script" -j 2 -k -p "$program" -l "$library" "$scratch/SRC" "$scratch/TWO" \
  >"$scratch/said" 2>&1 || fail "convert-parallel failed: $(cat "$scratch/said")"
diff -r "$scratch/ONE" "$scratch/TWO" >&2 || fail "the two shards' files differ from one run's"
logs=$(find "$scratch" -path '*/ZS*/S00?/RUN/ORVABOOT.TXT' | wc -l)
[[ $logs == 2 ]] || fail "$logs shards ran, not 2"
grep -q '11 source files in 2 shards' "$scratch/said" || fail "it said: $(cat "$scratch/said")"

# Staged: each shard into a directory of its own, the files moved into the WAV directory.
mkdir "$scratch/STAGED"
TMPDIR=$scratch "$script" -s -j 3 -p "$program" -l "$library" "$scratch/SRC" "$scratch/STAGED" \
  >"$scratch/said" 2>&1 || fail "convert-parallel -s failed: $(cat "$scratch/said")"
diff -r "$scratch/ONE" "$scratch/STAGED" >&2 || fail "the staged shards' files differ from one run's"

echo "1 passed, 0 failed"
