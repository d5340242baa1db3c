#include "editor/setup/scorebuild.h"

#include "controls/settings/programsettings.h"
#include "editor/document/documenthost.h"
#include "editor/document/palette.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/catalogs/instruments.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr int DrumChannel = 9;
constexpr uint8_t TrebleClef = 1;
constexpr uint8_t TablatureClef = 13;
constexpr uint8_t ClefFlagBit = 0x40;
// The flag byte of a new piece's first column.
constexpr size_t ColumnFlagByte = 38;
constexpr uint8_t FirstColumnFlags = 64;
// Where a new piece sits when it is placed apart from the flow.
constexpr int16_t FreeX = 500;
constexpr int16_t FreeY = 700;
// The settings' placement offsets of new measure numbers, and their defaults.
constexpr size_t NumberOffsetIndex = 13;
constexpr float DefaultNumberOffsetY = -200;
// The first system's indent without part names, in eighths.
constexpr int NamelessIndent = 160;
// The line flag of an abbreviation label.
constexpr uint8_t BriefLabelFlag = 0x01;

bool IsDrumClef(uint8_t clef) { return clef == 14 || clef == 15; }

int16_t Rounded16(float value) {
    return static_cast<int16_t>(std::clamp<long>(std::lround(value), INT16_MIN, INT16_MAX));
}

// Which offsets a mark takes from its style's item.
enum class TStyleOffsets { None, Start, End };

// Every mark made here takes the program's music font; the font of its
// style's item when that item is a mark, else the presentation's font.
// Start: the style item's offsets, else the settings' measure-number
// offsets; End: the style item's end offsets.
void ApplyMarkLook(TQVDocumentHost& host, TQVMark& mark, int styleId, TStyleOffsets offsets) {
    TQVPresentation p;
    host.GetPresentation(styleId, false, 0, 0, p);
    TQVRecord& r = mark.Data();
    r.SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(host.MusicFontIndex()));
    const auto* style = dynamic_cast<const TQVMark*>(p.StyleItem);
    if (style) {
        mark.Text = style->Text;
        mark.SetFontSize(style->FontSize());
        r.SetU8(MarkRec::FontStyle, style->Data().U8(MarkRec::FontStyle));
    } else {
        mark.Text = p.FontName;
        mark.SetFontSize(p.FontSize);
        r.SetU8(MarkRec::FontStyle, p.FontStyle);
    }
    for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
        if (offsets == TStyleOffsets::End && style) {
            mark.SetEndOffsetX(vs, style->GetEndOffsetX(vs));
            mark.SetEndOffsetY(vs, style->GetEndOffsetY(vs));
        } else if (offsets == TStyleOffsets::Start && style) {
            mark.SetOffsetX(vs, style->GetOffsetX(vs));
            mark.SetOffsetY(vs, style->GetOffsetY(vs));
        }
    }
    if (offsets == TStyleOffsets::Start && !style) {
        float x = 0;
        float y = DefaultNumberOffsetY;
        if (TQVProgramSettings* settings = host.ProgramSettings()) {
            x = static_cast<float>(settings->Values().OffsetX[NumberOffsetIndex]);
            y = static_cast<float>(settings->Values().OffsetY[NumberOffsetIndex]);
        }
        mark.SetOffsetX(TQVViewStyle::vsAll, Rounded16(x));
        mark.SetOffsetY(TQVViewStyle::vsAll, Rounded16(y));
    }
}

TQVMark* NewMark(uint8_t type, TQVObject* owner) {
    TQVItem* item = CreateItem(type, owner);
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) delete item;
    return mark;
}

TQVMeasure* FirstMeasure(TQVPart& part) { return part.GetMeasureCount() > 0 ? part.GetMeasure(0) : nullptr; }

} // namespace

// --- marks -------------------------------------------------------------------------------------

TQVMark* AddTimeSignatureMark(TQVDocumentHost& host, TQVColumn& column, uint16_t value, uint8_t style) {
    TQVMark* mark = NewMark(itTimeSignature, &column);
    if (!mark) return nullptr;
    mark->SetValueWord(value);
    mark->SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>(style & 0x7F));
    ApplyMarkLook(host, *mark, SetupStyle::TimeSignature, TStyleOffsets::End);
    return mark;
}

TQVMark* AddMeasureNumberMark(TQVDocumentHost& host, TQVColumn& column) {
    TQVMark* mark = NewMark(itMeasureNumber, &column);
    if (!mark) return nullptr;
    mark->SetValueWord(1);
    ApplyMarkLook(host, *mark, SetupStyle::MeasureNumber, TStyleOffsets::Start);
    TQVPaletteAccess* symbols = host.GetPalette(TQVPaletteKind::pkSymbols);
    const int flags = symbols ? symbols->MeasureNumberFlags() : 0;
    mark->SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>(flags));
    return mark;
}

TQVMark* AddKeySignatureMark(TQVDocumentHost& host, TQVColumn& column, uint8_t key, uint8_t flags) {
    TQVMark* mark = NewMark(itKeySignature, &column);
    if (!mark) return nullptr;
    mark->SetValue(key);
    mark->SetViewFlags(TQVViewStyle::vsAll, flags);
    mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(host.MusicFontIndex()));
    return mark;
}

TQVMark* AddKeySignatureMark(TQVDocumentHost& host, TQVMeasure& measure, uint8_t key) {
    TQVMark* mark = NewMark(itKeySignature, &measure);
    if (!mark) return nullptr;
    mark->SetValue(key);
    mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(host.MusicFontIndex()));
    return mark;
}

TQVMark* AddClefMark(TQVDocumentHost& host, TQVMeasure& measure, int staff, uint8_t clef, bool clefFlag) {
    TQVMark* mark = NewMark(itClef, &measure);
    if (!mark) return nullptr;
    mark->SetValue(clef);
    mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>((staff & 15) << 4));
    mark->VoiceRef.StaffIndex = static_cast<uint8_t>(staff & 15);
    if (TQVPart* part = measure.Part()) mark->VoiceRef.PartIndex = static_cast<uint8_t>(part->PartIndex());
    if (clefFlag) mark->SetViewFlags(TQVViewStyle::vsAll, ClefFlagBit);
    ApplyMarkLook(host, *mark, SetupStyle::Clef, TStyleOffsets::None);
    return mark;
}

TQVMark* AddBraceMark(TQVDocumentHost& host, TQVMeasure& measure, uint8_t kind, uint16_t span) {
    TQVMark* mark = NewMark(itAccolade, &measure);
    if (!mark) return nullptr;
    mark->SetValue(kind);
    mark->SetValueWord(span);
    mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(host.MusicFontIndex()));
    return mark;
}

namespace {

// The marks of a type in a list of items, in order.
template <class TList>
std::vector<TQVMark*> MarksOf(const TList& items, uint8_t type) {
    std::vector<TQVMark*> marks;
    for (TQVItem* item : items)
        if (item && item->ItemType() == type)
            if (auto* mark = dynamic_cast<TQVMark*>(item)) marks.push_back(mark);
    return marks;
}

} // namespace

TQVMark* FirstBrace(TQVPart& part) {
    TQVMeasure* first = FirstMeasure(part);
    if (!first) return nullptr;
    const auto braces = MarksOf(first->Items(), itAccolade);
    return braces.empty() ? nullptr : braces.front();
}

TQVMark* LastBrace(TQVPart& part) {
    TQVMeasure* first = FirstMeasure(part);
    if (!first) return nullptr;
    const auto braces = MarksOf(first->Items(), itAccolade);
    return braces.empty() ? nullptr : braces.back();
}

TQVMark* StaffClef(TQVPart& part, int staff) {
    TQVMeasure* first = FirstMeasure(part);
    if (!first) return nullptr;
    for (TQVMark* clef : MarksOf(first->Items(), itClef))
        if ((clef->VoiceCode() >> 4) == staff) return clef;
    return nullptr;
}

TQVMark* ColumnMark(TQVPiece& piece, int column, uint8_t itemType) {
    TQVColumn* c = piece.GetColumn(column);
    if (!c) return nullptr;
    const auto marks = MarksOf(c->Items(), itemType);
    return marks.empty() ? nullptr : marks.front();
}

int NextSetupChannel(int channel) { return channel == 8 ? 10 : channel >= 15 ? 15 : channel + 1; }

void RenumberStaffGroups(TQVPiece& piece) {
    int group = 0;
    int remaining = 0;
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVPart* part = piece.GetPart(p);
        if (remaining > 0) {
            --remaining;
        } else {
            const TQVMark* brace = FirstBrace(*part);
            remaining = brace ? brace->ValueWord() : 0;
            ++group;
        }
        for (int s = 0; s < part->GetStaffCount(); ++s) part->GetStaff(s)->SetGroup(static_cast<int16_t>(group));
    }
}

// --- builds ------------------------------------------------------------------------------------

TQVPiece* BuildSkeleton(TQVDocumentHost&, TQVScore&, const TQVSkeleton&) { return nullptr; }
void BuildPartsFromInstruments(TQVDocumentHost&, TQVScore&, TQVPiece&,
                               const std::vector<const TQVInstrumentDescription*>&, const TQVInstrumentBuild&) {}
void SetTablatureStaff(TQVDocumentHost&, TQVPart&, TQVStaff&, bool) {}
void RoutePercussionStaff(TQVPart&, TQVStaff&, bool) {}
void UpdatePartNames(TQVDocumentHost&, TQVScore&, TQVPiece&, const TQVPartNames&) {}

} // namespace qv
