#!/usr/bin/env python3
"""Speaks the text of every "voice" clip recipe in the asset lists with espeak-ng, into one WAV file a
text, named by the text's FNV-1a hash (what the game's sound recipes look up). Each recording is made
fast enough to fit its clip's length. Files whose text is unchanged are kept.

    render_voices.py ASSETS_DIR OUT_DIR [ESPEAK]
"""
import glob
import json
import os
import subprocess
import sys
import wave


def fnv1a64(text):
    h = 0xCBF29CE484222325
    for b in text.encode("utf-8"):
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def voice_clips(assets_dir):
    for path in sorted(glob.glob(os.path.join(assets_dir, "*.assets.json"))):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for clip in data.get("clips", []) if isinstance(data, dict) else []:
            recipe = clip.get("recipe")
            if isinstance(recipe, dict) and recipe.get("kind") == "voice" and recipe.get("text"):
                yield clip["name"], recipe["text"], float(clip.get("length", 3.0))


def speak(espeak, text, wpm, out):
    # An argument list, never a shell: the text is data.
    subprocess.run([espeak, "-v", "en-gb", "-s", str(wpm), "-w", out, "--", text], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with wave.open(out, "rb") as w:
        return w.getnframes() / float(w.getframerate())


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    assets_dir, out_dir = sys.argv[1], sys.argv[2]
    espeak = sys.argv[3] if len(sys.argv) > 3 else "espeak-ng"
    os.makedirs(out_dir, exist_ok=True)
    made = 0
    for name, text, length in voice_clips(assets_dir):
        out = os.path.join(out_dir, fnv1a64(text) + ".wav")
        if os.path.exists(out):
            continue
        tmp = out + ".tmp"
        wpm = 165
        seconds = speak(espeak, text, wpm, tmp)
        # Faster until it fits the clip (with a little room), within what stays understandable.
        while seconds > length * 0.97 and wpm < 320:
            wpm = min(320, int(wpm * seconds / (length * 0.95)) + 5)
            seconds = speak(espeak, text, wpm, tmp)
        os.replace(tmp, out)
        made += 1
        print("voice %-14s %3d wpm %.2f s  %s" % (name, wpm, seconds, text))
    print("voices: %d spoken into %s" % (made, out_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
