#!/usr/bin/env python3
"""Writes the button click: a short sine with a soft attack and a quick decay, 44.1 kHz mono 16-bit.

    tools/sounds/make_button_wav.py content/sounds/button.wav
"""
import math
import struct
import sys
import wave

RATE = 44100
LENGTH_S = 0.07
PITCH_HZ = 1320.0    # the body of the click
OVERTONE_HZ = 2640.0  # a faint octave above for brightness
ATTACK_S = 0.003     # soft enough not to pop
DECAY_S = 0.014      # time constant of the fall
PEAK = 0.55


def sample(t: float) -> float:
    attack = min(1.0, t / ATTACK_S)
    attack = attack * attack * (3 - 2 * attack)  # smoothstep
    envelope = attack * math.exp(-t / DECAY_S)
    tone = math.sin(2 * math.pi * PITCH_HZ * t) + 0.25 * math.sin(2 * math.pi * OVERTONE_HZ * t)
    return PEAK * envelope * tone / 1.25


def main() -> None:
    path = sys.argv[1] if len(sys.argv) > 1 else "content/sounds/button.wav"
    count = int(RATE * LENGTH_S)
    frames = b"".join(struct.pack("<h", round(32767 * sample(i / RATE))) for i in range(count))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    main()
