#!/usr/bin/env python3
"""Reads the MIDI files the writer's tests write with another reader, mido.

Usage: midi_mido_check.py TEST_PROGRAM FOLDER

Runs TEST_PROGRAM's MidiExport.WritesFilesForAnotherReader with
QV_MIDI_EXPORT_DIR=FOLDER, then reads every file written there with mido:
each must be a format 1 file of 384 ticks to the quarter note whose note-ons
(velocity above 0) number as the writer's tests counted them, each ended by a
note-off. Exits 77 (skipped) when mido is not installed.
"""
import os
import subprocess
import sys

try:
    import mido
except ImportError:
    print("python3-mido is not installed: skipped")
    sys.exit(77)


def main():
    program, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    env = dict(os.environ, QV_MIDI_EXPORT_DIR=folder, QT_QPA_PLATFORM="offscreen")
    subprocess.run([program, "--gtest_filter=MidiExport.WritesFilesForAnotherReader"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    files = sorted(name for name in os.listdir(folder) if name.endswith(".mid"))
    if not files:
        print("no files were written")
        return 1
    failures = 0
    for name in files:
        path = os.path.join(folder, name)
        with open(path[:-4] + ".notes") as notes_file:
            expected = int(notes_file.read())
        midi = mido.MidiFile(path)
        ons = 0
        sounding = {}
        problems = []
        if midi.type != 1 or midi.ticks_per_beat != 384:
            problems.append("type %d, %d ticks a beat" % (midi.type, midi.ticks_per_beat))
        for track in midi.tracks:
            for message in track:
                if message.type == "note_on" and message.velocity > 0:
                    ons += 1
                    key = (message.channel, message.note)
                    sounding[key] = sounding.get(key, 0) + 1
                elif message.type == "note_off" or (message.type == "note_on" and message.velocity == 0):
                    key = (message.channel, message.note)
                    if sounding.get(key, 0) > 0:
                        sounding[key] -= 1
            if track and track[-1].type != "end_of_track":
                problems.append("a track without its end")
        if ons != expected:
            problems.append("%d notes, not %d" % (ons, expected))
        if any(sounding.values()):
            problems.append("notes never ended")
        if problems:
            failures += 1
            print("%s: %s" % (name, "; ".join(problems)))
    print("%d files read by mido %s, %d with faults" % (len(files), mido.__version__, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
