// The Piano palette's keyboard: a full repaint of the 1060-pixel keyboard
// into its back buffer, and the repaint of one highlighted key.
#include "controls/musickeyboard/musickeyboard.h"

#include <benchmark/benchmark.h>

namespace {

// The keyboard as the Piano palette sets it up.
void SetUpPianoKeyboard(qv::TECMusicKeyboard& keyboard) {
    keyboard.SetAutoTone(qv::TAutoTone::atDiesis);
    keyboard.SetMaxDuration(8);
    keyboard.SetOffsetOctave(2);
    keyboard.SetMouseTrack(true);
    keyboard.SetCtrlMove(true);
    keyboard.resize(1060, 120);
}

void BM_PianoFullRepaint(benchmark::State& state) {
    qv::TECMusicKeyboard keyboard;
    SetUpPianoKeyboard(keyboard);
    keyboard.SetThemed(state.range(0) != 0);
    keyboard.HighlightKey(5, 0, false);
    keyboard.PaintBuffer(keyboard.rect());
    for (auto _ : state) keyboard.PaintBuffer(keyboard.rect());
}
BENCHMARK(BM_PianoFullRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PianoHighlightOneKey(benchmark::State& state) {
    qv::TECMusicKeyboard keyboard;
    SetUpPianoKeyboard(keyboard);
    keyboard.PaintBuffer(keyboard.rect());
    const QRect key = keyboard.KeyRect(23, false);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        if (on)
            keyboard.HighlightKey(5, 0, false);
        else
            keyboard.UnhighlightKey(5, 0, false);
        keyboard.PaintBuffer(key);
    }
}
BENCHMARK(BM_PianoHighlightOneKey)->Unit(benchmark::kMicrosecond);

} // namespace
