// Lyric syllables, expression texts and lyric blocks of a staff: one layout
// item each, measured with its font when it has no kept size (or always,
// where the score asks for it), placed by its alignment. Syllables join the
// column's lyric list for the lyric lines, blocks (the instrument names) the
// column's instrument names, which pagination repeats at system starts.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/pagination.h"
#include "layout/partmeasure.h"
#include "layout/textboxes.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

namespace {

// Text font entries of the three kinds.
constexpr size_t BlockFont = 23;
constexpr size_t SyllableFont = 24;
constexpr size_t ExpressionFont = 28;

class TLyricLayout {
public:
    TLyricLayout(ColumnLayoutContext& ctx, TQVLyric& lyric)
        : FCtx(ctx), FLyric(lyric), FColumn(*ctx.Column), FType(lyric.ItemType()) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVLyric& FLyric;
    TQVColumnLayout& FColumn;
    uint8_t FType;

    TQVCalcItem* BlockItem();
    void JoinBlocks(TQVCalcItem* c);
    void Measure(int& width, int& height, bool& turned);
};

void TLyricLayout::Run() {
    const TQVViewStyle view = FCtx.EffectiveViewStyle;
    FLyric.FirstLayoutItem = nullptr;
    const uint16_t tick = FLyric.Data().U16(LyricRec::Position);
    const uint8_t staffVoice = RepairStaffVoice(FCtx, &FLyric);
    const TQVVoice* voice = VoiceOf(FCtx, staffVoice);
    if (view == TQVViewStyle::vsVoice && (FLyric.Data().U8(LyricRec::PartViewFlags) & 0x30) == 0x20 &&
        !(voice && FCtx.ActiveVoice && voice->VoiceId() == FCtx.ActiveVoice->VoiceId()))
        return;

    TQVStaff* const staff = FCtx.Staff;
    if (FType == itPartName && FCtx.Part->GetStaff(0)) FCtx.Staff = FCtx.Part->GetStaff(0);
    FLyric.LayoutChannel = voice && voice->HasOwnChannel() ? voice->Channel() : FCtx.Part->Channel();
    SetVoiceAddress(FCtx, &FLyric, staffVoice);
    if (FType == itLyric)
        if (TQVPartLayout* part = PartLayoutOf(FCtx); part && (staffVoice >> 4) < part->Staves.size())
            part->Staves[staffVoice >> 4].Flags |= 1;

    // The layout item. The low nibble of the view flags measures the text
    // from the staff's bottom line, but for two bits that leave the text
    // where it is: a syllable's bit 0 is its hyphen (the syllable stays on
    // the row with the others of its verse), and bit 3 keeps a text laid out
    // while it is empty (a new one while it is typed, a syllable split off in
    // the lyric lane): it does not take the text down from the top line to
    // the bottom line and back.
    const uint8_t placement =
        static_cast<uint8_t>(0x0F & ~LyricFlag::KeepEmpty & ~(FType == itLyric ? LyricFlag::Hyphen : 0));
    const bool fromBottom = (FLyric.Data().U8(LyricRec::ViewFlags) & placement) != 0;
    const uint16_t extender = FType == itPartName ? 0 : FLyric.Data().U16(LyricRec::Extender);
    TQVCalcItem* c = nullptr;
    if (FType == itPartName) {
        c = BlockItem();
        c->Anchor = AnchorX::Start | AnchorY::BetweenRows;
    } else {
        c = NewCalcItem(FCtx, &FLyric, true, true);
        c->Members.clear();
        c->Rect2 = {};
        c->EndColumn = &FColumn;
        if (extender != 0) {
            c->Anchor = AnchorX::TickToEndTick | (fromBottom ? AnchorY::SystemSecond : AnchorY::SystemTop);
            c->Span = ClampU16(int{tick} + extender);
            if (c->Span < FColumn.Length) c->EndTick = c->Span;
            else FColumn.SpanningItems.push_back(c);
        } else {
            c->Anchor = AnchorX::AtTick | (fromBottom ? AnchorY::SystemSecond : AnchorY::SystemTop);
        }
    }
    c->Flags |= CalcFlag::StaffUnits;
    c->Tick = tick;
    FLyric.LayoutItem = c;
    if (FType == itLyric) {
        FLyric.PositionEntry = nullptr;
        AddPositionEntry(FCtx, &FLyric, tick, 1);
    }

    // Its size: kept, or measured.
    int width = FLyric.Data().U16(LyricRec::WidthCache);
    int height = FLyric.Data().U16(LyricRec::HeightCache);
    const bool always = (FType == itLyric && FCtx.Score->MeasureSyllables) ||
                        (FType == itPartName && FCtx.Score->MeasureLyricBlocks);
    if (width == 0 || height == 0 || always) {
        bool turned = false;
        Measure(width, height, turned);
        if (!turned) {
            FLyric.Data().SetU16(LyricRec::WidthCache, ClampU16(width));
            FLyric.Data().SetU16(LyricRec::HeightCache, ClampU16(height));
        }
    }

    // Its box (left, top, width, bottom), by kind and alignment.
    const int x = ScaledOffset(FCtx, FLyric.GetOffsetX(view));
    const int y = ScaledOffset(FCtx, FLyric.GetOffsetY(view));
    const int alignment = FLyric.Data().U8(LyricRec::Nibbles) >> 4;
    int left = x;
    switch (FType) {
    case itLyric: left = alignment == 1 ? x : alignment == 2 ? x - width : x - width / 2; break;
    case itExpression: left = alignment == 2 ? x - width / 2 : alignment == 3 ? x - width : x; break;
    default:
        switch (alignment) {
        case 1:
            c->Anchor = AnchorX::PageLeft | AnchorY::BetweenRows;
            left = 0;
            break;
        case 2:
            c->Anchor = AnchorX::SystemCentre | AnchorY::BetweenRows;
            left = -width / 2;
            break;
        case 3:
            c->Anchor = AnchorX::Header | AnchorY::BetweenRows;
            left = -width - FCtx.Score->LyricBlockGap;
            break;
        default: break;
        }
        break;
    }
    // An extender's line ends at its end tick: the box reaches half a space.
    const int right = extender != 0 ? FCtx.PartMeasure.StaffSpace / 2 : left + width;
    c->Rect = {left, y, right, y + height};

    if (FType == itLyric) {
        FColumn.LyricItems.push_back(c);
        c->DrawFlags = 1;
    } else if (FType == itPartName) {
        JoinBlocks(c);
    }
    // A further verse: the column puts its texts in measure order.
    if (FLyric.Data().U8(LyricRec::Verse) != 0) FCtx.StackedTexts = true;
    FCtx.Staff = staff;
}

// A block's layout item: its own, kept by the lyric, when the block asks for
// one (it shows on later systems too); else one of the column's pool.
TQVCalcItem* TLyricLayout::BlockItem() {
    if (!(FLyric.Data().U8(LyricRec::ViewFlags) & LyricFlag::OwnBlockItem)) {
        TQVCalcItem* c = NewCalcItem(FCtx, &FLyric, true, true);
        c->Members.clear();
        c->Rect2 = {};
        c->EndColumn = &FColumn;
        return c;
    }
    if (!FLyric.BlockItem) FLyric.BlockItem = std::make_unique<TQVCalcItem>();
    TQVCalcItem* c = FLyric.BlockItem.get();
    *c = TQVCalcItem{};
    c->Owner = &FColumn;
    c->Item = &FLyric;
    c->SizePercent = 100;
    c->Kind = CalcKind::LyricBlock;
    c->EndColumn = &FColumn;
    if (FCtx.Staff) {
        c->StaffRow = FCtx.Staff->FRowIndex;
        c->StaffObject = FCtx.Staff;
    }
    if (FLyric.FRunFlags & RunFlag::Selected) {
        FLyric.FRunFlags &= static_cast<uint8_t>(~RunFlag::Selected);
        if (FCtx.View) FCtx.View->SelectItem(c, false);
    }
    return c;
}

const TQVPart* NamePart(const TQVCalcItem* entry) {
    const TQVMeasure* measure = entry && entry->Item ? entry->Item->GetMeasure() : nullptr;
    return measure ? measure->Part() : nullptr;
}

// The column's instrument names (the entries pagination repeats at system
// starts): those of other measures of the part give way. A part that holds
// none yet has nothing to give way and cannot hold this one: its name joins
// at once, whatever the number of parts.
void TLyricLayout::JoinBlocks(TQVCalcItem* c) {
    auto& blocks = FColumn.InstrumentNames;
    const TQVMeasure* measure = FLyric.GetMeasure();
    TQVKeyTable<bool>& named = FCtx.NamedParts;
    if (FCtx.NamedColumn != &FColumn || FCtx.NamedCount != blocks.size()) {
        named.Clear();
        for (const TQVCalcItem* entry : blocks)
            named.Add(TableKey(NamePart(entry)), true);
        FCtx.NamedColumn = &FColumn;
        FCtx.NamedCount = blocks.size();
    }
    if (named.Add(TableKey(measure ? measure->Part() : nullptr), true)) {
        blocks.push_back(c);
        ++FCtx.NamedCount;
        return;
    }
    FCtx.NamedColumn = nullptr; // counted again at the next name
    if (FCtx.ColumnIndex > 0) {
        for (size_t i = blocks.size(); i-- > 0;) {
            const TQVItem* other = blocks[i] ? blocks[i]->Item : nullptr;
            const TQVMeasure* otherMeasure = other ? other->GetMeasure() : nullptr;
            if (otherMeasure && otherMeasure != measure && measure && otherMeasure->Part() == measure->Part())
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (std::find(blocks.begin(), blocks.end(), c) == blocks.end()) blocks.push_back(c);
}

void TLyricLayout::Measure(int& width, int& height, bool& turned) {
    const size_t entry = FType == itLyric ? SyllableFont : FType == itPartName ? BlockFont : ExpressionFont;
    const auto& fonts = FCtx.Score->TextFonts();
    TQVTextMeasure m;
    m.FontName = &FLyric.Text;
    m.FontEntry = entry;
    const float own = FLyric.FontSize();
    m.Size = own > 0 ? own : (entry < fonts.size() ? fonts[entry].Size : 8);
    m.Style = FLyric.Data().U8(LyricRec::FontStyle);
    m.Lines = &FLyric.Lines;
    m.Angle = FLyric.Data().U16(LyricRec::Rotation);
    m.TermRules = true;
    if (FType == itLyric && (FLyric.Data().U8(LyricRec::PartViewFlags) & 0x10))
        m.FirstLinePrefix = std::to_string(FLyric.Data().U8(LyricRec::Verse) + 1) + ".";
    const TQVTextSize size = MeasureTextLines(FCtx, m);
    width = size.Width;
    height = size.Height != 0 ? size.Height : 128;
    turned = m.Angle != 0;
}

} // namespace

void LayoutLyric(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* lyric = dynamic_cast<TQVLyric*>(item);
    if (!lyric || !ctx.Part || !IsLyricType(item->ItemType())) return;
    TLyricLayout(ctx, *lyric).Run();
}

// --- the verse lines of a system ---------------------------------------------------------

namespace {

bool IsSyllable(const TQVCalcItem& item) {
    return item.Item && item.Item->ItemType() == itLyric;
}

// The items of a system's row measured from the row's top line: the lyric
// lines keep below what else stands under the staff there.
struct TRowBox {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;
};

// A text of nothing but spaces, plain or no-break: it draws no ink.
bool BlankExpression(const TQVItem& item) {
    const auto& text = static_cast<const TQVLyric&>(item);
    auto blank = [](const std::string& line) {
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == ' ' || line[i] == '\t') continue;
            if (line.compare(i, 2, "\xC2\xA0") == 0) {
                ++i;
                continue;
            }
            return false;
        }
        return true;
    };
    return blank(text.Text) && std::all_of(text.Lines.begin(), text.Lines.end(), blank);
}

} // namespace

void LowerLyricLines(PaginationContext& ctx) {
    if (!ctx.Piece || ctx.Piece->Separate()) return;
    const auto& records = ctx.Piece->ColumnLayouts();
    const int end =
        std::min<int>({ctx.SystemEndColumn, ctx.Piece->FCalcColumnCount, static_cast<int>(records.size())});
    const int first = std::max(ctx.ColumnIndex, 0);
    if (first >= end) return;
    // The height of a row's staff tells what stands below it; a staff drawn
    // smaller than the piece's is lower (set for each row below).
    const int32_t fullHeight = ctx.LineDistance * 4;
    int32_t h = fullHeight;
    const int32_t gap = std::max<int32_t>(ctx.Score ? ctx.Score->FPlacementGap : 8, 8);
    constexpr int64_t MaxShift = 1 << 20;

    // The rows the system's syllables stand on.
    std::vector<int32_t>& rows = ctx.RowHeights;
    rows.clear();
    for (int i = first; i < end; ++i)
        if (const TQVColumnLayout* column = records[static_cast<size_t>(i)].get())
            for (const TQVCalcItem* item : column->LyricItems)
                if (item && std::find(rows.begin(), rows.end(), item->StaffRow) == rows.end())
                    rows.push_back(item->StaffRow);

    // The x of a tick by the column's own positions; columns follow one
    // another far apart, the system's positions not being made yet.
    auto columnX = [&](const TQVColumnLayout& column, int tick) {
        const size_t at = static_cast<size_t>(std::clamp<int>(tick, 0, column.Length));
        const int64_t x = at < column.TickX.size() ? column.TickX[at] : 0;
        return int64_t{column.Index} * (1 << 22) + x;
    };
    auto box = [&](const TQVCalcItem& item, const TQVColumnLayout& column) {
        const uint16_t code = AnchorYOf(item.Anchor);
        const int64_t x = columnX(column, item.Tick);
        const TQVCalcRect r = CollisionRect(ctx, item);
        TRowBox b{x + r.Left, r.Top, x + r.Right, r.Bottom};
        // Lines to an end tick or to a column's end.
        switch (AnchorXOf(item.Anchor)) {
        case AnchorX::TickToEndTick:
        case AnchorX::RegionsToEndTick:
        case AnchorX::KeyToEndTick:
            if (item.EndColumn) b.Right = columnX(*item.EndColumn, item.EndTick) + item.Rect.Right;
            break;
        case AnchorX::TickToEnd:
        case AnchorX::HeaderToEnd:
        case AnchorX::StartToEnd:
            if (item.EndColumn) b.Right = columnX(*item.EndColumn, item.EndColumn->Length) + item.Rect.Right;
            break;
        default:
            break;
        }
        if (code == AnchorY::SystemSecond) {
            b.Top += h;
            b.Bottom += h;
        } else if (code == AnchorY::Staff) {
            b.Bottom += h;
        }
        if (b.Top > b.Bottom) std::swap(b.Top, b.Bottom);
        if (b.Left > b.Right) std::swap(b.Left, b.Right);
        return b;
    };
    auto usable = [](const TQVCalcItem& item) {
        const uint16_t code = AnchorYOf(item.Anchor);
        return !(item.Flags & (CalcFlag::Hidden | CalcFlag::PageItem)) && item.Kind != CalcKind::BarLine &&
               (code == AnchorY::SystemTop || code == AnchorY::SystemSecond || code == AnchorY::Staff);
    };

    // Texts of a row given on one line that would run into each other stand
    // one under the other, in the order of the columns and their items: each
    // keeps below the ones before it on its line that it would meet (lines of
    // words given at close ticks). Texts given at heights of their own keep
    // them. The syllables then keep below them as below anything else.
    //
    // A text reaches over the columns after its own: they stand side by
    // side at their own widths, widened by as much as the system will be
    // spread to its full width (all but a piece's last system, unless that
    // is aligned too).
    int64_t natural = 0;
    for (int i = first; i < end; ++i)
        if (const TQVColumnLayout* column = records[static_cast<size_t>(i)].get()) natural += column->Width;
    const bool spread = end < ctx.Piece->FCalcColumnCount ||
                        (ctx.Score && ctx.Score->Settings().U8(ScoreRec::AlignLastSystem) != 0);
    const double room = double(ctx.RightEdgeX) - TenthsToEighths8(ctx.LeftMargin);
    const double widen = spread && natural > 0 && room > double(natural) ? room / double(natural) : 1.0;
    struct TPlacedText {
        const TQVCalcItem* Item;
        int64_t Line; // the top it was given
        TRowBox Box;  // where it stands
    };
    thread_local std::vector<TPlacedText> texts;
    texts.clear();
    h = fullHeight;
    int64_t columnLeft = 0;
    for (int i = first; i < end; ++i) {
        const TQVColumnLayout* column = records[static_cast<size_t>(i)].get();
        if (!column) continue;
        const int64_t left = columnLeft;
        columnLeft += column->Width;
        const size_t count = std::min<size_t>({column->ItemCount, column->ItemsDone, column->Items.size()});
        for (size_t k = 0; k < count; ++k) {
            TQVCalcItem* text = column->Items[k].get();
            // Texts placed automatically find their own room later; a text
            // of nothing but spaces draws nothing to run into.
            if (!text || !text->Item || text->Item->ItemType() != itExpression || !usable(*text) ||
                (text->Item->FRunFlags & RunFlag::AutoPlace) || BlankExpression(*text->Item))
                continue;
            TRowBox b = box(*text, *column);
            const int64_t line = b.Top;
            // In the system's frame: the column's place is the widths of the
            // ones before it, the text's tick its place in the column.
            const int64_t at = columnX(*column, text->Tick);
            const int64_t tickX = at - int64_t{column->Index} * (1 << 22);
            const int64_t x = std::llround(double(left + tickX) * widen) - at;
            b.Left += x;
            b.Right += x;
            int64_t shift = 0;
            for (bool moved = true; moved && shift < MaxShift;) {
                moved = false;
                for (const TPlacedText& earlier : texts) {
                    const TRowBox& e = earlier.Box;
                    if (earlier.Item->StaffRow != text->StaffRow || earlier.Line != line || e.Left >= b.Right ||
                        e.Right <= b.Left || e.Top >= b.Bottom || e.Bottom <= b.Top)
                        continue;
                    const int64_t d = e.Bottom + gap - b.Top;
                    shift += d;
                    b.Top += d;
                    b.Bottom += d;
                    moved = true;
                }
            }
            if (shift > 0) {
                const int32_t d = static_cast<int32_t>(std::min(shift, MaxShift));
                text->Rect.Top += d;
                text->Rect.Bottom += d;
            }
            texts.push_back({text, line, b});
        }
    }

    // Kept from one system to the next: a relayout allocates nothing.
    thread_local std::vector<TRowBox> syllables, others;
    for (const int32_t row : rows) {
        h = fullHeight;
        for (int i = first; i < end && h == fullHeight; ++i)
            if (const TQVColumnLayout* column = records[static_cast<size_t>(i)].get())
                for (const TQVCalcItem* syllable : column->LyricItems)
                    if (syllable && syllable->StaffRow == row && syllable->StaffObject) {
                        const double scale = syllable->StaffObject->Scale();
                        if (std::isfinite(scale) && scale > 0)
                            h = static_cast<int32_t>(std::lround(fullHeight * scale / 100));
                        break;
                    }
        // The boxes of the row's syllables and of what else stands under
        // its staff, in the order of the columns and their items: nothing
        // moves them while the shift is sought.
        syllables.clear();
        others.clear();
        for (int i = first; i < end; ++i) {
            const TQVColumnLayout* column = records[static_cast<size_t>(i)].get();
            if (!column) continue;
            for (const TQVCalcItem* syllable : column->LyricItems)
                if (syllable && syllable->StaffRow == row && usable(*syllable))
                    syllables.push_back(box(*syllable, *column));
            const size_t count =
                std::min<size_t>({column->ItemCount, column->ItemsDone, column->Items.size()});
            for (size_t k = 0; k < count; ++k) {
                const TQVCalcItem* other = column->Items[k].get();
                if (!other || other->StaffRow != row || IsSyllable(*other) || !usable(*other)) continue;
                if (other->Item && other->Item->ItemType() == itPartName) continue;
                const TRowBox o = box(*other, *column);
                // Only what stands under the staff.
                if (o.Bottom <= h || o.Top < h / 2) continue;
                others.push_back(o);
            }
        }
        // The shift that takes every syllable of the row below whatever
        // else under the staff it would meet; found again after each move.
        int64_t shift = 0;
        for (bool moved = true; moved && shift < MaxShift;) {
            moved = false;
            for (const TRowBox& syllable : syllables) {
                TRowBox s = syllable;
                s.Top += shift;
                s.Bottom += shift;
                for (const TRowBox& o : others) {
                    if (o.Left >= s.Right || o.Right <= s.Left || o.Top >= s.Bottom || o.Bottom <= s.Top)
                        continue;
                    shift += o.Bottom + gap - s.Top;
                    s.Bottom += o.Bottom + gap - s.Top;
                    s.Top = o.Bottom + gap;
                    moved = true;
                }
            }
        }
        if (shift <= 0) continue;
        const int32_t d = static_cast<int32_t>(std::min(shift, MaxShift));
        for (int i = first; i < end; ++i)
            if (const TQVColumnLayout* column = records[static_cast<size_t>(i)].get())
                for (TQVCalcItem* syllable : column->LyricItems)
                    if (syllable && syllable->StaffRow == row) {
                        syllable->Rect.Top += d;
                        syllable->Rect.Bottom += d;
                    }
    }
}

} // namespace qv
