// The layout runs on every edit: once a column has been laid out, laying it
// out again takes nothing from the heap (the item pool, the position entries
// and the working lists are reused) and nothing from the canvas (every
// width comes from the measuring cache).
#include "layout/measurecanvas.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

} // namespace

// Counts the allocations of the test program while counting is on.
void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace qv;
using qvtest::PassTree;

TEST(SteadyState, ASecondLayoutAllocatesNothing) {
    PassTree tree(2, {512, 384});
    tree.AddVoice(0, 0);
    tree.Reprepare();
    tree.CarryClef(0, 0, 0, 1);
    tree.CarryClef(1, 0, 0, 1);
    for (int column = 0; column < 2; ++column) {
        TQVMeasure* m = tree.Measure(0, column);
        for (uint16_t tick = 0; tick < 384; tick += 64) {
            // A chord of two and a second voice.
            tree.PitchNote(m, static_cast<uint8_t>(0x50 + tick / 64), tick, 64, 0x00);
            tree.PitchNote(m, static_cast<uint8_t>(0x52 + tick / 64), tick, 64, 0x00)
                ->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
            tree.PitchNote(m, 0x40, tick, 64, 0x01);
        }
        auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, m));
        group->Data().SetU16(GraceRec::Position, 128);
        tree.PitchNote(group, 0x55, 0, 64);
        tree.PitchNote(group, 0x56, 64, 64);
        tree.Mark(itArpeggio, m, 64)->SetValueWord(2);
        tree.PitchNote(tree.Measure(1, column), 0x34, 0, 256);
        tree.Mark(itTempo, tree.Column(column), 128, 2)->SetValueWord(100);
        tree.Mark(itMeasureNumber, tree.Column(column), 0, 0);
    }
    tree.Mark(itKeySignature, tree.Column(1), 0, 3);

    auto layout = [&] {
        for (int c = 0; c < 2; ++c) tree.LayoutColumn(c);
    };
    layout();
    layout();
    const int calls = tree.ctx.Canvas->CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(tree.ctx.Canvas->CanvasCalls(), calls);
}

} // namespace
