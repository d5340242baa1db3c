/*
 * Keeps a page's set-up in one fixed-layout record, with a brush and a picture beside it, and
 * tells the score what a change affects. A setter compares with the stored value, writes the new
 * one and asks the score for a new layout, fresh rulers, a repaint or the changed event, as the
 * setting needs; without a score these requests do nothing. Lengths are stored in tenths of a
 * millimetre and converted to the page's unit on the way in and out. Loading fills the record and
 * picture without reporting to the score.
 */
#include "model/page.h"

#include "model/block.h"
#include "model/score.h"
#include "platform/base/units.h"

#include <cmath>

namespace qv {

namespace {

struct PaperDims {
    double Width;
    double Height;
};

// Millimetres of the paper sizes Letter .. ESheet, in the enumeration's order.
constexpr PaperDims PaperTable[] = {
    {215.9, 279.4}, {215.9, 279.4}, {279.4, 431.8}, {431.8, 279.4}, {215.9, 355.6}, {139.7, 215.9},
    {190.5, 254},   {297, 420},     {210, 297},     {210, 297},     {148, 210},     {250, 354},
    {182, 257},     {215.9, 330.2}, {215, 275},     {254, 355.6},   {279.4, 431.8}, {215.9, 279},
    {98.43, 225.4}, {104.8, 241.3}, {114.3, 263.5}, {101.6, 279.4}, {127, 292.1},   {100, 100},
    {100, 100},     {100, 100},
};

// Cap on a length in the caller's unit, applied before conversion, so the limit in tenths of a
// millimetre differs from unit to unit.
constexpr double MaxDimension = 100000;

} // namespace

// Default is 0 and has no row, so size v is found at v - 1: A4 has the value 9 and reads row 8,
// 210 x 297. On false, width and height stay as the caller set them.
bool PaperSizeMM(TQVPaperSize size, double& width, double& height) {
    const int v = static_cast<int>(size);
    if (v < 1 || v > 26) return false;
    width = PaperTable[v - 1].Width;
    height = PaperTable[v - 1].Height;
    return true;
}

// --- brush and picture ---------------------------------------------------------

void TQVPageBrush::SetColor(uint32_t color) {
    if (color == FColor) return;
    FColor = color;
    if (OnChange) OnChange();
}

void TQVPageBrush::SetStyle(uint8_t style) {
    if (style == FStyle) return;
    FStyle = style;
    if (OnChange) OnChange();
}

void TQVPageBrush::Assign(const TQVPageBrush& source) {
    FColor = source.FColor;
    FStyle = source.FStyle;
    if (OnChange) OnChange();
}

void TQVPagePicture::SetGraphic(uint16_t kind, std::vector<uint8_t> bytes) {
    FKind = kind;
    FBytes = std::move(bytes);
    if (OnChange) OnChange();
}

// Clearing an empty picture is no change and fires no event.
void TQVPagePicture::Clear() {
    if (FKind == 0 && FBytes.empty()) return;
    FKind = 0;
    FBytes.clear();
    if (OnChange) OnChange();
}

void TQVPagePicture::Assign(const TQVPagePicture& source) {
    FKind = source.FKind;
    FBytes = source.FBytes;
    if (OnChange) OnChange();
}

// --- TQVPage -------------------------------------------------------------------

TQVPage::TQVPage(TQVScore* score) : FScore(score) {
    FData.SetU32(PageRec::Color, 0xFFFFFF);
    // Tenths of a millimetre: a page of 100 x 80 mm with margins of 10 mm. The values go straight
    // into the record, so no layout is triggered while the page is being built.
    SetTenthsMM(PageDim::Width, 1000);
    SetTenthsMM(PageDim::Height, 800);
    SetTenthsMM(PageDim::TopMargin, 100);
    SetTenthsMM(PageDim::LeftMargin, 100);
    SetTenthsMM(PageDim::RightMargin, 100);
    SetTenthsMM(PageDim::BottomMargin, 100);
    SetTenthsMM(PageDim::Interval, 120);
    SetTenthsMM(PageDim::LineSpace, 17.5);
    FData.SetU8(PageRec::PaperSize, static_cast<uint8_t>(TQVPaperSize::Custom));
    auto changed = [this] {
        Repaint();
        ScoreChanged();
    };
    FBrush.OnChange = changed;
    FPicture.OnChange = changed;
}

// The index order differs from the record order (LeftMargin is index 2, yet TopMargin comes first
// in the record), so the offset can't be computed from the index. An index outside the range would
// fall to LineSpace; callers check it first.
size_t TQVPage::DimensionOffset(int index) {
    switch (index) {
    case PageDim::Width: return PageRec::Width;
    case PageDim::Height: return PageRec::Height;
    case PageDim::LeftMargin: return PageRec::LeftMargin;
    case PageDim::TopMargin: return PageRec::TopMargin;
    case PageDim::RightMargin: return PageRec::RightMargin;
    case PageDim::BottomMargin: return PageRec::BottomMargin;
    case PageDim::Interval: return PageRec::Interval;
    default: return PageRec::LineSpace;
    }
}

void TQVPage::Relayout() {
    if (FScore) FScore->Relayout(0, -1, -1);
}

void TQVPage::RefreshRulers() {
    if (FScore) FScore->InvalidateRulers();
}

void TQVPage::Repaint() {
    if (FScore) FScore->InvalidateViews();
}

void TQVPage::ScoreChanged() {
    if (FScore) FScore->Changed();
}

void TQVPage::Assign(const TQVPage& source) {
    FData = source.FData;
    FData.Resize(PageRec::Size);
    // Copy quietly: the relayout and the one change below cover brush and
    // picture.
    auto brushEvent = std::move(FBrush.OnChange);
    auto pictureEvent = std::move(FPicture.OnChange);
    // A moved-from std::function is in an unspecified state, so both are emptied explicitly before
    // the copies.
    FBrush.OnChange = nullptr;
    FPicture.OnChange = nullptr;
    FBrush.Assign(source.FBrush);
    FPicture.Assign(source.FPicture);
    FBrush.OnChange = std::move(brushEvent);
    FPicture.OnChange = std::move(pictureEvent);
    FSizeChanged = source.FSizeChanged;
    if (FScore) {
        Relayout();
        RefreshRulers();
        Repaint();
        ScoreChanged();
    }
}

void TQVPage::SetColor(uint32_t value) {
    if (value == Color()) return;
    FData.SetU32(PageRec::Color, value);
    Repaint();
    ScoreChanged();
}

// Width and height trade places while the margins keep their sides: 2100 x 2970 becomes 2970 x
// 2100. Writing the record directly avoids a layout of the half-swapped page, which SetDimension
// would cause.
void TQVPage::SetOrientation(TQVPrinterOrientation value) {
    if (value == Orientation()) return;
    FData.SetU8(PageRec::Orientation, static_cast<uint8_t>(value));
    const double w = TenthsMM(PageDim::Width);
    SetTenthsMM(PageDim::Width, TenthsMM(PageDim::Height));
    SetTenthsMM(PageDim::Height, w);
    // The marks placed at the margins (the page number) find them again.
    FSizeChanged = true;
    if (FScore) {
        Relayout();
        RefreshRulers();
        Repaint();
        ScoreChanged();
    }
}

void TQVPage::SetPaperSize(TQVPaperSize value) {
    if (value == PaperSize()) return;
    FData.SetU8(PageRec::PaperSize, static_cast<uint8_t>(value));
    double w = 0, h = 0;
    // Default, Custom and unknown sizes have no table row and keep the present width and height.
    if (PaperSizeMM(value, w, h)) {
        // The table knows nothing of orientation, so landscape swaps the pair: A4 is stored as
        // 2970 x 2100.
        if (Orientation() == TQVPrinterOrientation::poLandscape) std::swap(w, h);
        SetTenthsMM(PageDim::Width, w * 10);
        SetTenthsMM(PageDim::Height, h * 10);
    }
    Relayout();
    RefreshRulers();
    Repaint();
    ScoreChanged();
    FSizeChanged = true;
}

// Stored lengths do not depend on the unit, so only the rulers are refreshed.
void TQVPage::SetMetrix(TQVMetrix value) {
    if (value == Metrix()) return;
    FData.SetU8(PageRec::Metrix, static_cast<uint8_t>(value));
    RefreshRulers();
}

// There is one slot for the saved unit, so a pushed unit must be popped before the next push.
void TQVPage::PushMetrix(TQVMetrix value) {
    FSavedMetrix = Metrix();
    FData.SetU8(PageRec::Metrix, static_cast<uint8_t>(value));
}

void TQVPage::PopMetrix() { FData.SetU8(PageRec::Metrix, static_cast<uint8_t>(FSavedMetrix)); }

double TQVPage::TenthsMM(int index) const {
    if (index < PageDim::Width || index > PageDim::LineSpace) return 0;
    return FData.Extended(DimensionOffset(index));
}

double TQVPage::GetDimension(int index) const {
    if (index < PageDim::Width || index > PageDim::LineSpace) return 0;
    return TenthsMMToMetric(Metrix(), TenthsMM(index));
}

void TQVPage::SetDimension(int index, double value) {
    if (index < PageDim::Width || index > PageDim::LineSpace) return;
    if (value > MaxDimension) value = MaxDimension;
    const double tenths = MetricToTenthsMM(Metrix(), value);
    if (tenths == TenthsMM(index)) return;
    SetTenthsMM(index, tenths);
    Relayout();
    Repaint();
    if (index == PageDim::Width || index == PageDim::Height || index == PageDim::LeftMargin ||
        index == PageDim::RightMargin)
        RefreshRulers();
    ScoreChanged();
    if (index == PageDim::Width || index == PageDim::Height) FSizeChanged = true;
}

void TQVPage::SetFlag(size_t offset, bool value, bool sizeChange, bool relayout) {
    if ((FData.U8(offset) != 0) == value) return;
    FData.SetU8(offset, value ? 1 : 0);
    if (relayout) Relayout();
    Repaint();
    ScoreChanged();
    if (sizeChange) FSizeChanged = true;
}

// The third argument marks the page size as changed, the fourth asks for a new layout; stretching
// the picture needs neither, just a repaint.
void TQVPage::SetBook(bool value) { SetFlag(PageRec::Book, value, true, true); }
void TQVPage::SetTurn(bool value) { SetFlag(PageRec::Turn, value, true, true); }
void TQVPage::SetTurnFirst(bool value) { SetFlag(PageRec::TurnFirst, value, true, true); }
void TQVPage::SetAutoSize(bool value) { SetFlag(PageRec::AutoSize, value, false, true); }
void TQVPage::SetPictureStretch(bool value) { SetFlag(PageRec::PictureStretch, value, false, false); }

namespace {
int Pixels(double tenths) { return static_cast<int>(Round(TenthsMMToMetric(TQVMetrix::rmPixels, tenths))); }
} // namespace

int TQVPage::GetPixelWidth() const {
    double px = TenthsMMToMetric(TQVMetrix::rmPixels, TenthsMM(PageDim::Width));
    // Halved before rounding: 2970 tenths are about 1122.5 pixels, and a book page gets 561.
    if (Book()) px /= 2;
    return static_cast<int>(Round(px));
}
int TQVPage::GetPixelHeight() const { return Pixels(TenthsMM(PageDim::Height)); }
int TQVPage::GetPixelLeftMargin() const { return Pixels(TenthsMM(PageDim::LeftMargin)); }
int TQVPage::GetPixelTopMargin() const { return Pixels(TenthsMM(PageDim::TopMargin)); }
int TQVPage::GetPixelRightMargin() const { return Pixels(TenthsMM(PageDim::RightMargin)); }
int TQVPage::GetPixelBottomMargin() const { return Pixels(TenthsMM(PageDim::BottomMargin)); }

void TQVPage::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    const bool hasPicture = !FPicture.Empty();
    // Flag, kind and size are written even without a picture, as zeros, so the section is never
    // shorter than 8 bytes.
    stream.WriteU16(hasPicture ? 1 : 0);
    stream.WriteU16(hasPicture ? FPicture.Kind() : 0);
    stream.WriteU32(hasPicture ? static_cast<uint32_t>(FPicture.Bytes().size()) : 0);
    if (hasPicture) stream.WriteBytes(FPicture.Bytes());
    block.Finish();
}

void TQVPage::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (!block.Has(2)) return;
        const uint16_t flag = stream.ReadU16();
        const uint16_t kind = stream.ReadU16();
        const uint32_t size = stream.ReadU32();
        // An absent picture or an unknown kind leaves the picture held untouched.
        if (flag != 1 || !TQVPagePicture::IsKnownKind(kind)) return;
        // The size comes from the stream, so it is checked against what is left before a buffer of
        // that size is made.
        stream.CheckAvailable(size);
        auto bytes = stream.ReadBytes(size);
        auto event = std::move(FPicture.OnChange);
        FPicture.OnChange = nullptr;
        FPicture.SetGraphic(kind, std::move(bytes));
        FPicture.OnChange = std::move(event);
    });
}

} // namespace qv
