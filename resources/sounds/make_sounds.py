#!/usr/bin/env python3
"""Writes the two result sounds as 16-bit mono WAV files.

Sound_ring5: a short rising two-tone chime for a successful update.
Sound_alarm1: three low buzzes for a failed one.

Usage: make_sounds.py <output folder>
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def tone(frequency, seconds, volume=0.5, shape="sine"):
    samples = []
    count = int(RATE * seconds)
    fade = max(1, int(RATE * 0.01))
    for n in range(count):
        phase = 2 * math.pi * frequency * n / RATE
        if shape == "square":
            value = 1.0 if math.sin(phase) >= 0 else -1.0
            value *= 0.6
        else:
            value = math.sin(phase) + 0.3 * math.sin(2 * phase)
        # Short fades at both ends keep the speaker from clicking.
        envelope = min(1.0, n / fade, (count - n) / fade)
        samples.append(value * volume * envelope)
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        peak = max(1e-9, max(abs(s) for s in samples))
        scale = 0.8 / peak if peak > 0.8 else 1.0
        frames = b"".join(
            struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples
        )
        out.writeframes(frames)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    ring = tone(880, 0.15) + tone(1320, 0.35)
    alarm = []
    for _ in range(3):
        alarm += tone(220, 0.18, shape="square") + silence(0.08)
    write(os.path.join(folder, "Sound_ring5.wav"), ring)
    write(os.path.join(folder, "Sound_alarm1.wav"), alarm)


if __name__ == "__main__":
    main()
