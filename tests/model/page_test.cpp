/*
 * Checks the page's lengths, units, pictures and change reports, and then the save and load of
 * sound clips and terminal data. A page stores its lengths in tenths of a millimetre and converts
 * them to the current unit when they are set or read, so the tests compare both forms. A page that
 * belongs to a score passes its changes on through OnChanged, while one made with a null owner
 * stands alone. Sizes that run past their block must load nothing and leave the stream at the
 * block's end.
 */
#include "model/block.h"
#include "model/page.h"
#include "model/score.h"
#include "model/sounddata.h"
#include "model/termdata.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(Page, NewPageDefaults) {
    TQVPage page(nullptr);
    // Stored in tenths of a millimetre, shown in millimetres.
    const std::vector<std::pair<int, double>> tenths = {
        {PageDim::Width, 1000},       {PageDim::Height, 800},      {PageDim::LeftMargin, 100},
        {PageDim::TopMargin, 100},    {PageDim::RightMargin, 100}, {PageDim::BottomMargin, 100},
        {PageDim::Interval, 120},     {PageDim::LineSpace, 17.5}};
    for (const auto& [index, value] : tenths) {
        EXPECT_EQ(page.TenthsMM(index), value) << index;
        EXPECT_DOUBLE_EQ(page.GetDimension(index), value / 10) << index;
    }
    EXPECT_EQ(page.PaperSize(), TQVPaperSize::Custom);
    EXPECT_EQ(page.Color(), 0xFFFFFFu);
    // The lengths have indexes 0 to 7; an index outside that range reads as 0.
    EXPECT_EQ(page.GetDimension(8), 0);
    EXPECT_EQ(page.GetDimension(-1), 0);
}

TEST(Page, PaperSizeOrientationAndUnits) {
    TQVScore score;
    TQVPage& page = *score.Page();
    int changes = 0;
    score.OnChanged = [&](TQVObject*) { ++changes; };
    auto size = [&] { return std::make_pair(page.TenthsMM(PageDim::Width), page.TenthsMM(PageDim::Height)); };

    page.SetPaperSize(TQVPaperSize::A4);
    EXPECT_EQ(size(), std::make_pair(2100.0, 2970.0));
    EXPECT_TRUE(page.SizeChanged());
    // Turning the page swaps width and height, and turning it back restores them exactly.
    page.SetOrientation(TQVPrinterOrientation::poLandscape);
    EXPECT_EQ(size(), std::make_pair(2970.0, 2100.0));
    page.SetOrientation(TQVPrinterOrientation::poPortrait);
    EXPECT_EQ(size(), std::make_pair(2100.0, 2970.0));

    // A paper size chosen in landscape is taken landscape.
    page.SetOrientation(TQVPrinterOrientation::poLandscape);
    page.SetPaperSize(TQVPaperSize::Letter);
    EXPECT_DOUBLE_EQ(size().first, 2794);
    EXPECT_DOUBLE_EQ(size().second, 2159);
    // Five setter calls so far, two for the paper size and three for the orientation, and one
    // report for each.
    EXPECT_EQ(changes, 5);

    page.SetOrientation(TQVPrinterOrientation::poPortrait);
    page.SetPaperSize(TQVPaperSize::A4);
    EXPECT_DOUBLE_EQ(page.Width(), 210);
    page.SetMetrix(TQVMetrix::rmInches);
    EXPECT_NEAR(page.Width(), 2100.0 / 254.0, 1e-9);
    EXPECT_EQ(page.GetPixelWidth(), 794); // 210 mm at 96 per inch
    page.SetBook(true);
    // A book shows half the width, 794 / 2 = 397. The pixel width does not depend on the chosen
    // unit, which is still inches.
    EXPECT_EQ(page.GetPixelWidth(), 397);

    // The unit is changed for a while and then put back: PopMetrix returns to the inches set
    // before.
    page.PushMetrix(TQVMetrix::rmMM);
    EXPECT_DOUBLE_EQ(page.Width(), 210);
    page.PopMetrix();
    EXPECT_EQ(page.Metrix(), TQVMetrix::rmInches);
}

TEST(Page, SetDimensionClampsAndStoresTenthsOfAMillimetre) {
    TQVPage page(nullptr);
    page.SetMetrix(TQVMetrix::rmInches);
    page.SetDimension(PageDim::LineSpace, 200000);
    // The limit of 100000 applies in the current unit, before the conversion, so the expected
    // value is 100000 inches in tenths of a millimetre.
    EXPECT_EQ(page.TenthsMM(PageDim::LineSpace), MetricToTenthsMM(TQVMetrix::rmInches, 100000));
    EXPECT_EQ(page.TenthsMM(PageDim::Width), 1000);
    // Only the page's own size counts as a size change. The line space does not, while the height
    // set next does: 10 inches are 2540 tenths.
    EXPECT_FALSE(page.SizeChanged());
    page.SetDimension(PageDim::Height, 10);
    EXPECT_EQ(page.TenthsMM(PageDim::Height), 2540);
    EXPECT_TRUE(page.SizeChanged());
    page.SetDimension(9, 5); // no such length
}

TEST(Page, BlockKeepsExtendedLengthsBitForBit) {
    TQVPage page(nullptr);
    // A third has no exact binary form, so a loss of precision anywhere between setting, saving
    // and loading would show in the exact comparison below.
    page.SetDimension(PageDim::Interval, 1.0 / 3.0);
    page.SetDimension(PageDim::LineSpace, 17.123456789012345);
    page.SetTurn(true);
    TQVMemoryStream s;
    page.SaveToStream(s);
    // length, section count, record length, record, picture flag, kind, size
    EXPECT_EQ(s.Size(), 4 + 2 + 2 + 136 + 2 + 2 + 4);
    // A length takes a 16-byte slot, a 10-byte extended number and 6 bytes of padding. The padding
    // has to be written as zeros so that equal pages give equal bytes.
    s.SetPosition(4 + 2 + 2 + PageRec::Interval + 10);
    EXPECT_EQ(s.ReadBytes(6), std::vector<uint8_t>(6, 0)); // slot padding
    s.SetPosition(0);
    TQVPage copy(nullptr);
    copy.LoadFromStream(s);
    EXPECT_EQ(copy.Data(), page.Data());
    EXPECT_EQ(copy.Interval(), 1.0 / 3.0);
    EXPECT_TRUE(copy.Turn());
    EXPECT_TRUE(copy.Picture().Empty());
}

TEST(Page, PicturesKeepTheirBytesAndUnknownKindsAreSkipped) {
    // This is no complete picture, and it need not be: the bytes are kept as they come, including
    // the 0 and the 0xFF.
    const std::vector<uint8_t> image = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 0xFF};
    struct Case {
        uint16_t flag;
        uint16_t kind;
        bool loaded;
    };
    std::vector<Case> cases;
    // Kinds 256 to 261 load when the flag is 1. The cases added after the loop take the kinds just
    // outside and at 0, and a known kind with flag 2.
    for (uint16_t kind = 256; kind <= 261; ++kind) cases.push_back({1, kind, true});
    cases.push_back({1, 262, false});
    cases.push_back({1, 0, false});
    cases.push_back({2, 258, false});
    for (const Case& c : cases) {
        TQVPage page(nullptr);
        TQVMemoryStream s;
        {
            TQVBlockWriter block(s, 2);
            WriteRecordSection(s, page.Data());
            s.WriteU16(c.flag);
            s.WriteU16(c.kind);
            s.WriteU32(static_cast<uint32_t>(image.size()));
            s.WriteBytes(image);
            block.Finish();
        }
        s.WriteU8(0x5A);
        s.SetPosition(0);
        TQVPage copy(nullptr);
        copy.LoadFromStream(s);
        EXPECT_EQ(s.ReadU8(), 0x5A);
        EXPECT_EQ(!copy.Picture().Empty(), c.loaded) << c.kind;
        if (!c.loaded) continue;
        EXPECT_EQ(copy.Picture().Kind(), c.kind);
        EXPECT_EQ(copy.Picture().Bytes(), image);
        TQVMemoryStream again;
        copy.SaveToStream(again);
        // Saving the loaded page must repeat the whole block. The last byte of the source is left
        // out, since it is the 0x5A written after the block.
        EXPECT_EQ(std::vector<uint8_t>(s.Data().begin(), s.Data().end() - 1), again.Data());
    }

    // A picture size beyond the block loads nothing and stays in step.
    TQVPage page(nullptr);
    TQVMemoryStream s;
    {
        TQVBlockWriter block(s, 2);
        WriteRecordSection(s, page.Data());
        s.WriteU16(1);
        s.WriteU16(261);
        // Flag and kind are valid here, so the size, with no bytes behind it, is the only reason
        // to refuse the picture.
        s.WriteU32(0x7FFFFFFF);
        block.Finish();
    }
    s.WriteU8(0x5A);
    s.SetPosition(0);
    TQVPage copy(nullptr);
    copy.LoadFromStream(s);
    EXPECT_TRUE(copy.Picture().Empty());
    EXPECT_EQ(s.ReadU8(), 0x5A);
}

TEST(Page, AssignCopiesRecordBrushAndPicture) {
    TQVScore score;
    TQVPage source(nullptr);
    source.SetPaperSize(TQVPaperSize::A5);
    source.Brush().SetStyle(3);
    source.Picture().SetGraphic(TQVPagePicture::Gif, {'G', 'I', 'F'});
    score.SecondPage()->Assign(source);
    EXPECT_EQ(score.SecondPage()->Data(), source.Data());
    EXPECT_EQ(score.SecondPage()->Brush().Style(), 3);
    EXPECT_EQ(score.SecondPage()->Picture().Bytes(), source.Picture().Bytes());
    EXPECT_TRUE(score.SecondPage()->SizeChanged());

    // Brush and picture changes reach the score.
    int changes = 0;
    score.OnChanged = [&](TQVObject*) { ++changes; };
    score.Page()->Brush().SetColor(0x0000FF);
    score.Page()->Picture().Clear();
    score.SecondPage()->Picture().Clear();
    EXPECT_EQ(changes, 2);

    // An assignment is one change of the score.
    score.SetModified(false);
    score.Page()->Assign(source);
    EXPECT_TRUE(score.Modified());
    EXPECT_EQ(changes, 3);
}

TEST(SoundData, ClipRoundTripAndEmptyClip) {
    TQVSoundData empty;
    TQVMemoryStream s;
    empty.SaveToStream(s);
    // Block length, section count, record length, a 4-byte record and a 64-bit clip size, which is
    // written even when there is no clip.
    EXPECT_EQ(s.Size(), 4 + 2 + 2 + 4 + 8);
    s.SetPosition(0);
    TQVSoundData read;
    read.LoadFromStream(s);
    EXPECT_FALSE(read.HasClip());

    TQVMemoryStream file(std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3});
    TQVSoundData clip;
    clip.LoadFromFile(file);
    clip.SetFormat(1);
    TQVMemoryStream s2;
    clip.SaveToStream(s2);
    s2.SetPosition(0);
    TQVSoundData read2;
    read2.LoadFromStream(s2);
    // Has to stop the test on failure, because the next line dereferences the clip.
    ASSERT_TRUE(read2.HasClip());
    EXPECT_EQ(*read2.Clip(), file.Data());
    EXPECT_EQ(read2.Format(), 1);
    TQVSoundData copy;
    copy.Assign(read2);
    EXPECT_EQ(*copy.Clip(), file.Data());

    // A clip size beyond the block reads nothing.
    s2.SetPosition(4 + 2 + 2 + 4);
    s2.WriteU64(1ull << 40);
    s2.SetPosition(0);
    TQVSoundData damaged;
    damaged.LoadFromStream(s2);
    EXPECT_FALSE(damaged.HasClip());
    EXPECT_EQ(s2.Position(), s2.Size());
}

TEST(TermData, RoundTrip) {
    TQVTermData term;
    // The last value is negative, so reading it back without its sign would fail.
    term.SetValues(3, 1, -7);
    term.Text = "B0 07 40";
    TQVMemoryStream s;
    term.SaveToStream(s);
    s.SetPosition(0);
    TQVTermData read;
    read.LoadFromStream(s);
    EXPECT_EQ(read.Code(), 3);
    EXPECT_EQ(read.Value1(), 1);
    EXPECT_EQ(read.Value2(), -7);
    EXPECT_EQ(read.Text, term.Text);
    // Nothing may be left over: the record and the text together use up the whole block.
    EXPECT_EQ(s.Position(), s.Size());
}
