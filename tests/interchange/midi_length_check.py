#!/usr/bin/env python3
"""Compares the lengths of MIDI files opened and saved again, with mido.

Usage: midi_length_check.py TEST_PROGRAM SUITE_FOLDER FOLDER

Runs TEST_PROGRAM's MidiSuite.SavesTheFilesAgainForAnotherReader with
QV_MIDI_RESAVE_DIR=FOLDER: every file of SUITE_FOLDER is opened and saved
again there as NAME.saved.mid, and the test's own songs are written there as
NAME.mid with theirs. Every original that mido reads and times (formats 0
and 1) must come back as a file mido reads, lasting as long within 3 %
(mido's MidiFile.length), with every note: as many per channel and key,
each starting within 30 ms of its time in the file and at its velocity. A
file of no length opens as one empty measure and is not compared.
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


def sounding(midi):
    """The notes of a file: per channel and key, the (seconds, velocity) of
    each note-on, in time order."""
    notes = {}
    time = 0.0
    for message in midi:
        time += message.time
        if message.type == "note_on" and message.velocity > 0:
            notes.setdefault((message.channel, message.note), []).append((time, message.velocity))
    return notes


def compare_notes(original, saved):
    """What differs between the notes of two files: a count per channel and
    key, or a note that starts elsewhere (by more than 30 ms) or at another
    velocity. None when they agree."""
    a, b = sounding(original), sounding(saved)
    for key in sorted(set(a) | set(b)):
        first, second = a.get(key, []), b.get(key, [])
        if len(first) != len(second):
            return "channel %d key %d: %d notes saved again, %d in the file" % (key[0], key[1], len(second), len(first))
        for (t1, v1), (t2, v2) in zip(first, second):
            if abs(t1 - t2) > 0.03 or v1 != v2:
                return "channel %d key %d: a note at %.3f s (velocity %d) comes back at %.3f s (velocity %d)" % (
                    key[0], key[1], t1, v1, t2, v2)
    return None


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
        try:
            saved_file = mido.MidiFile(os.path.join(folder, saved_name))
            saved = saved_file.length
        except Exception as error:
            failures += 1
            print("%s: mido does not read the saved file: %s" % (name, error))
            continue
        compared += 1
        if abs(saved - expected) > 0.03 * expected:
            failures += 1
            print("%s: %.3f s saved again, %.3f s in the file" % (name, saved, expected))
        difference = compare_notes(original, saved_file)
        if difference:
            failures += 1
            print("%s: %s" % (name, difference))
    if compared == 0:
        print("no file was compared")
        return 1
    print("%d files timed by mido %s, %d with another length or other notes" % (compared, mido.__version__, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
