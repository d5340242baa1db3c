#!/usr/bin/env python3
"""Compares the lengths of MIDI files opened and saved again, with mido.

Usage: midi_length_check.py TEST_PROGRAM SUITE_FOLDER FOLDER

Runs TEST_PROGRAM's MidiSuite.SavesTheFilesAgainForAnotherReader with
QV_MIDI_RESAVE_DIR=FOLDER: every file of SUITE_FOLDER is opened and saved
again there as NAME.saved.mid, and the test's own songs are written there as
NAME.mid with theirs. Every original that mido reads and times (formats 0
and 1) must come back as a file mido reads, lasting as long within 3 %
(mido's MidiFile.length). A first note inside a measure makes a pick-up: the
silence before it is left out, so it is left out of the original's length
too. A file of no length opens as one empty measure and is not compared.
Exits 77 (skipped) when mido is not installed.
"""
import os
import subprocess
import sys

try:
    import mido
except ImportError:
    print("python3-mido is not installed: skipped")
    sys.exit(77)


def lead_in(midi):
    """The seconds before the first note when that note is not on a bar line
    (by the file's first time signature, 4/4 without one); else 0."""
    first = None
    time = 0
    measure = 4 * midi.ticks_per_beat
    signature_seen = False
    for message in mido.merge_tracks(midi.tracks):
        time += message.time
        if message.type == "time_signature" and not signature_seen and time == 0:
            measure = message.numerator * 4 * midi.ticks_per_beat // message.denominator
            signature_seen = True
        if message.type == "note_on" and message.velocity > 0:
            first = time
            break
    if first is None or measure <= 0 or first % measure == 0:
        return 0.0
    seconds = 0.0
    tempo = 500000
    time = 0
    for message in mido.merge_tracks(midi.tracks):
        if time + message.time > first:
            break
        seconds += mido.tick2second(message.time, midi.ticks_per_beat, tempo)
        time += message.time
        if message.type == "set_tempo":
            tempo = message.tempo
    return seconds + mido.tick2second(first - time, midi.ticks_per_beat, tempo)


def main():
    program, suite, folder = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    env = dict(os.environ, QV_MIDI_RESAVE_DIR=folder, QT_QPA_PLATFORM="offscreen")
    subprocess.run([program, "--gtest_filter=MidiSuite.SavesTheFilesAgainForAnotherReader"], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    compared = 0
    failures = 0
    for saved_name in sorted(n for n in os.listdir(folder) if n.endswith(".saved.mid")):
        name = saved_name[: -len(".saved.mid")] + ".mid"
        original_path = os.path.join(suite, name)
        if not os.path.exists(original_path):
            original_path = os.path.join(folder, name)
        try:
            original = mido.MidiFile(original_path)
            expected = original.length
        except Exception:  # mido reads it not, or cannot time it (format 2)
            continue
        if expected == 0:
            continue
        expected -= lead_in(original)
        try:
            saved = mido.MidiFile(os.path.join(folder, saved_name)).length
        except Exception as error:
            failures += 1
            print("%s: mido does not read the saved file: %s" % (name, error))
            continue
        compared += 1
        if abs(saved - expected) > 0.03 * expected:
            failures += 1
            print("%s: %.3f s saved again, %.3f s in the file" % (name, saved, expected))
    if compared == 0:
        print("no file was compared")
        return 1
    print("%d files timed by mido %s, %d with another length" % (compared, mido.__version__, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
