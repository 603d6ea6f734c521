#!/usr/bin/env python3
"""Independent computation of an .OBW peak envelope from a WAV file.

Walks the RIFF chunks itself (fmt and data), cuts the samples into blocks of
rate // 100 frames, and writes the 128-byte "levl" header and one byte per whole
block: the largest positive sample of any channel, div 256.

usage: obw_reference.py INPUT.WAV OUTPUT.OBW
"""
import struct
import sys


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a RIFF WAVE file")
    pos, fmt, pcm = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif cid == b"data":
            pcm = body
        pos += 8 + size + (size & 1)
    if fmt is None or pcm is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    _, channels, rate, _, _, bits = fmt
    if bits != 16:
        raise SystemExit(f"{path}: {bits}-bit samples")
    return channels, rate, pcm


def envelope(channels, rate, pcm):
    block_frames = rate // 100
    frame_bytes = 2 * channels
    block_bytes = block_frames * frame_bytes
    peaks = bytearray()
    for start in range(0, len(pcm) - block_bytes + 1, block_bytes):
        samples = struct.unpack_from(f"<{block_frames * channels}h", pcm, start)
        peaks.append(max(0, max(samples)) // 256)
    frames = len(pcm) // frame_bytes
    header = b"levl" + struct.pack(
        "<IIIIIIIII", 120 + len(peaks), 0, 1, 1, block_frames, 1,
        frames // block_frames + 1, 0xFFFFFFFF, 128) + bytes(88)
    return header + bytes(peaks)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    channels, rate, pcm = read_wav(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(envelope(channels, rate, pcm))


if __name__ == "__main__":
    main()
