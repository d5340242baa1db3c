/*
 * Builds and adjusts score content for the setup dialogs straight on the model. BuildSkeleton
 * makes a piece with its first column, BuildPartsFromInstruments fills a piece with parts, and
 * both rely on the small Add functions, which create a mark under its owner and take its look from
 * the host. Braces, clefs and name labels are put in a part's first measure, and the lookup
 * functions and RenumberStaffGroups read them back from there. Functions that create a mark return
 * null when it could not be made. The larger changes run between BeginUpdate and EndUpdate.
 */
#include "editor/setup/scorebuild.h"

#include "controls/settings/programsettings.h"
#include "editor/document/documenthost.h"
#include "editor/document/palette.h"
#include "editor/palettes/notetool.h"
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

// Channels count from 0 here, so this is MIDI channel 10, the percussion channel of General MIDI.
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

// Rounds halves away from zero and clamps instead of wrapping: -200.5 gives -201, and 40000 gives
// 32767.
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
        // Text carries the font name in these marks, as the other branch shows, so copying it
        // copies the font and not any visible wording.
        mark.Text = style->Text;
        mark.SetFontSize(style->FontSize());
        r.SetU8(MarkRec::FontStyle, style->Data().U8(MarkRec::FontStyle));
    } else {
        mark.Text = p.FontName;
        mark.SetFontSize(p.FontSize);
        r.SetU8(MarkRec::FontStyle, p.FontStyle);
    }
    // The two views are copied one by one because a style can hold different offsets for each.
    // With End and no style mark, the end offsets stay as they were created.
    for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
        if (offsets == TStyleOffsets::End && style) {
            mark.SetEndOffsetX(vs, style->GetEndOffsetX(vs));
            mark.SetEndOffsetY(vs, style->GetEndOffsetY(vs));
        } else if (offsets == TStyleOffsets::Start && style) {
            mark.SetOffsetX(vs, style->GetOffsetX(vs));
            mark.SetOffsetY(vs, style->GetOffsetY(vs));
        }
    }
    // Only a Start mark without a style mark falls back on the settings. When the host has no
    // settings either, it gets 0 and -200 in all views.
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

// CreateItem may give an item of another class; that one is deleted so it does not stay behind
// under the owner. Callers have to test for null.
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
    // The beats sit in the high byte and the beat value in the low one: 3 x 256 + 8 = 776 is 3/8.
    mark->SetValueWord(value);
    // Bit 7 is masked off, so a style of 0x82 would be stored as 2.
    mark->SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>(style & 0x7F));
    ApplyMarkLook(host, *mark, SetupStyle::TimeSignature, TStyleOffsets::End);
    return mark;
}

TQVMark* AddMeasureNumberMark(TQVDocumentHost& host, TQVColumn& column) {
    TQVMark* mark = NewMark(itMeasureNumber, &column);
    if (!mark) return nullptr;
    mark->SetValueWord(1);
    ApplyMarkLook(host, *mark, SetupStyle::MeasureNumber, TStyleOffsets::Start);
    // Without a symbols palette the number is still made, with its view flags at 0.
    TQVPaletteAccess* symbols = host.GetPalette(TQVPaletteKind::pkSymbols);
    const int flags = symbols ? symbols->MeasureNumberFlags() : 0;
    mark->SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>(flags));
    return mark;
}

namespace {

// A key code of the key catalog (20 + n) takes the catalog key's entries,
// as a key the notes palette enters does.
TQVMark* NewKeyMark(TQVDocumentHost& host, TQVObject* owner, uint8_t key) {
    TQVMark* mark = NewMark(itKeySignature, owner);
    if (!mark) return nullptr;
    TQVNoteToolState state;
    state.Tone = key;
    TQVNoteToolContext context;
    context.Tones = host.KeyCatalog();
    InitNoteToolItem(state, context, mark);
    // Written after InitNoteToolItem, so the program's music font wins over any symbol set the
    // tool may have put there.
    mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(host.MusicFontIndex()));
    return mark;
}

} // namespace

TQVMark* AddKeySignatureMark(TQVDocumentHost& host, TQVColumn& column, uint8_t key, uint8_t flags) {
    TQVMark* mark = NewKeyMark(host, &column, key);
    if (mark) mark->SetViewFlags(TQVViewStyle::vsAll, flags);
    return mark;
}

TQVMark* AddKeySignatureMark(TQVDocumentHost& host, TQVMeasure& measure, uint8_t key) {
    return NewKeyMark(host, &measure, key);
}

TQVMark* AddClefMark(TQVDocumentHost& host, TQVMeasure& measure, int staff, uint8_t clef, bool clefFlag) {
    TQVMark* mark = NewMark(itClef, &measure);
    if (!mark) return nullptr;
    mark->SetValue(clef);
    // The staff goes into the high four bits, where StaffClef looks for it: staff 2 gives 0x20.
    // Only 0 to 15 fit; 17 would be stored as 1.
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
    // The span counts the parts after this one: 0 covers only the brace's own part, 2 covers three
    // parts in all.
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

// Compares the staff with the high four bits that AddClefMark wrote, and the first match in list
// order wins. Clef changes in later measures are not looked at.
TQVMark* StaffClef(TQVPart& part, int staff) {
    TQVMeasure* first = FirstMeasure(part);
    if (!first) return nullptr;
    for (TQVMark* clef : MarksOf(first->Items(), itClef))
        if ((clef->VoiceCode() >> 4) == staff) return clef;
    return nullptr;
}

// Takes the first mark of the type in list order. A column that does not exist gives null, just as
// a missing mark does.
TQVMark* ColumnMark(TQVPiece& piece, int column, uint8_t itemType) {
    TQVColumn* c = piece.GetColumn(column);
    if (!c) return nullptr;
    const auto marks = MarksOf(c->Items(), itemType);
    return marks.empty() ? nullptr : marks.front();
}

// Steps over the percussion channel, so counting goes 7, 8, 10, 11. Once 15 is reached, further
// parts share it.
int NextSetupChannel(int channel) { return channel == 8 ? 10 : channel >= 15 ? 15 : channel + 1; }

// A part's first brace tells how many of the following parts belong to its group, and braces
// inside those parts are ignored. A part with no brace, outside such a span, forms a group of its
// own. With four parts and a single brace of span 1 on the first, the groups are 1, 1, 2, 3.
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

TQVTransposition CatalogTransposition(const std::vector<uint32_t>& values) {
    TQVTransposition entries;
    entries.reserve(values.size());
    // 0x00020001 becomes tag 1 with 2 semitones. The casts keep the sign, so 0xFFFE0000 becomes
    // tag 0 with -2 semitones.
    for (uint32_t v : values)
        entries.push_back({static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>(v >> 16)});
    return entries;
}

TQVPiece* BuildSkeleton(TQVDocumentHost& host, TQVScore& score, const TQVSkeleton& skeleton) {
    // The batch is closed on the normal and on the throwing path, because each BeginUpdate needs
    // its EndUpdate. The caller still sees the exception.
    score.BeginUpdate();
    try {
        score.ClearPieces();
        TQVPiece* piece = score.AddPiece();
        piece->Data().SetI16(PieceRec::X, FreeX);
        piece->Data().SetI16(PieceRec::Y, FreeY);
        if (skeleton.Tempo) {
            piece->SetTempo(60);
            piece->SetPickup(4);
        }
        TQVColumn* column = piece->EnsureColumn(0);
        column->Data().SetU8(ColumnFlagByte, FirstColumnFlags);
        if (skeleton.TimeSignature) AddTimeSignatureMark(host, *column, skeleton.Value, skeleton.Style);
        AddMeasureNumberMark(host, *column);
        score.EndUpdate();
        return piece;
    } catch (...) {
        score.EndUpdate();
        throw;
    }
}

namespace {

// The group brace the instrument build keeps open, with its part.
struct TOpenGroup {
    // Null when the instrument has no brace; the group still counts as open and keeps its number.
    TQVMark* Brace = nullptr;
    TQVPart* Part = nullptr;
    // Needed besides the name: a first part whose group name is empty would otherwise match the
    // empty Name and open no group.
    bool Open = false;
    std::string Name;
    int Count = 0; // groups opened so far

    // A group of one single-staff part shows no brace.
    void Close() {
        // Runs when the next group opens or after the last part, when the span and the staff count
        // are final. A span of 0 means that no second part joined.
        if (Brace && Brace->ValueWord() == 0 && Part && Part->GetStaffCount() < 2) delete Brace;
        Brace = nullptr;
        Part = nullptr;
    }
};

void TuneTablature(TQVStaff& staff) {
    for (int i = 0; i < 6; ++i) staff.SetStringTuning(i, SetupTabTuning[i]);
}

void BuildPart(TQVDocumentHost& host, TQVPiece& piece, const TQVInstrumentDescription& d,
               const TQVInstrumentBuild& options, TOpenGroup& group, int& channel) {
    // Parts are grouped by the name in the chosen language, and by the default name only when that
    // one is empty.
    std::string groupName = d.GetGroupName(options.Language);
    if (groupName.empty()) groupName = d.GroupName;
    TQVPart* part = piece.AddPart();
    TQVMeasure* measure = part->EnsureMeasure(0);

    // Braces: a group by name, a group of its own, or a brace of the
    // instrument's staves.
    const auto openGroup = [&] {
        // The previous group has to be closed first: Close may delete its brace, and the next line
        // overwrites the pointer to it.
        group.Close();
        group.Brace = d.HasBrace() ? AddBraceMark(host, *measure, d.BraceKind()) : nullptr;
        group.Part = part;
        group.Open = true;
        group.Name = groupName;
        ++group.Count;
    };
    if (options.Groups) {
        if (d.GroupKind() == igByName) {
            // A part joins as long as its group name is that of the open group, and each one that
            // joins adds 1 to the span. Three such parts in a row end with a span of 2.
            if (!group.Open || groupName != group.Name) openGroup();
            else if (group.Brace) group.Brace->SetValueWord(static_cast<uint16_t>(group.Brace->ValueWord() + 1));
        } else if (d.GroupKind() == igOwn) {
            // Opens a new group even when the name equals that of the open one.
            openGroup();
        }
    } else if (d.StaffCount() > 1 && d.HasBrace()) {
        // With groups switched off, a brace only ties together the staves of one instrument, and
        // its span stays 0.
        AddBraceMark(host, *measure, d.BraceKind());
    }

    std::string name = d.GetName(options.Language);
    part->SetName(name.empty() ? d.Name : name);
    std::string brief = d.GetBrief(options.Language);
    part->SetAbbreviation(brief.empty() ? d.Brief : brief);
    part->SetTimbre(d.Program());
    part->SetInstrumentId(d.BankWord());
    part->SetTransposition(CatalogTransposition(d.Transposition), nullptr);
    part->SetRangeTop(d.RangeTop());
    part->SetRangeBottom(d.RangeBottom());
    if (d.Synchronized()) part->SetStaffFlags(static_cast<uint8_t>(part->StaffFlags() | 0x10));
    if (options.InstrumentKey) AddKeySignatureMark(host, *measure, d.KeyCode());

    const int staves = d.StaffCount();
    for (int s = 0; s < staves; ++s) {
        TQVStaff* staff = part->AddNewStaff();
        // The number of groups opened so far, so the parts of one group share it. With groups
        // switched off it stays 0.
        staff->SetGroup(static_cast<int16_t>(group.Count));
        const uint8_t clef = d.GetStaffClef(s);
        AddClefMark(host, *measure, s, clef, d.ClefFlag());
        TQVVoice* voice = staff->AddNewVoice();
        if (IsDrumClef(clef)) {
            // A one-staff part goes to the drum channel as a whole. With more staves only this
            // staff's voice does, with the part's program set on it, and the part itself still
            // takes a channel from the counter.
            if (staves < 2) {
                part->SetChannel(DrumChannel);
            } else {
                voice->SetTimbre(part->Timbre());
                voice->SetChannel(DrumChannel);
            }
        }
        // Only the last staff can become a tablature. The staves above it take the same line
        // count, or 5 when synchronized, so a synchronized two-staff instrument with a line count
        // of 6 gets 5 and 6.
        if (s == staves - 1) {
            staff->SetLineCount(d.LineCount());
            staff->SetTablature(d.StaffKind() == 1);
            if (staff->Tablature()) TuneTablature(*staff);
        } else {
            staff->SetLineCount(d.Synchronized() ? 5 : d.LineCount());
        }
    }
    // A part on the drum channel does not use up a number: a piano, a one-staff drum kit and a
    // bass get 0, 9 and 1.
    if (part->Channel() != DrumChannel) {
        part->SetChannel(static_cast<uint8_t>(channel));
        channel = NextSetupChannel(channel);
    }
}

} // namespace

void BuildPartsFromInstruments(TQVDocumentHost& host, TQVScore& score, TQVPiece& piece,
                               const std::vector<const TQVInstrumentDescription*>& chosen,
                               const TQVInstrumentBuild& options) {
    score.BeginUpdate();
    TOpenGroup group;
    try {
        piece.ClearParts();
        int channel = 0;
        // Null entries are skipped and use up neither a channel nor a group.
        for (const TQVInstrumentDescription* d : chosen)
            if (d) BuildPart(host, piece, *d, options, group, channel);
        // Has to follow the loop, since a part added afterwards would miss the key signature.
        piece.ApplyKeySignature(-1, nullptr);
        group.Close();
    } catch (const std::exception&) {
        // The preview keeps what was built.
    }
    score.EndUpdate();
}

void SetTablatureStaff(TQVDocumentHost&, TQVPart& part, TQVStaff& staff, bool tablature) {
    TQVMark* clef = StaffClef(part, staff.StaffIndex());
    if (tablature) {
        // A staff that is already a tablature is left alone, so its present tuning and line count
        // survive.
        if (staff.Tablature()) return;
        staff.SetTablature(true);
        staff.SetLineCount(6);
        TuneTablature(staff);
        if (clef) clef->SetValue(TablatureClef);
    } else {
        // There is no early return on this side: a staff that is already standard also goes back
        // to 5 lines and the treble clef.
        staff.SetTablature(false);
        staff.SetLineCount(5);
        if (clef) clef->SetValue(TrebleClef);
    }
    if (TQVScore* score = part.Score()) {
        score->Relayout(0, -1, -1);
        score->InvalidateViews();
    }
}

void RoutePercussionStaff(TQVPart& part, TQVStaff& staff, bool allVoicesProgramZero) {
    // The part's own channel serves its single staff, so the voices are not changed.
    if (part.GetStaffCount() < 2) {
        part.SetChannel(DrumChannel);
        return;
    }
    for (int v = 0; v < staff.GetVoiceCount(); ++v) {
        TQVVoice* voice = staff.GetVoice(v);
        if (voice->Staff() != &staff) continue; // spread here from another staff
        voice->SetTimbre(allVoicesProgramZero ? 0 : part.Timbre());
        voice->SetChannel(DrumChannel);
        if (!allVoicesProgramZero) break;
    }
}

// --- part-name labels --------------------------------------------------------------------------

namespace {

// A label's text cut after every line feed (kept with its line); empty
// pieces dropped.
TQVWideStringList LabelLines(const std::string& text) {
    TQVWideStringList lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string::npos ? text.size() : feed + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

struct TLabelTexts {
    std::string Full, Brief;
};

TLabelTexts LabelTexts(TQVDocumentHost& host, const TQVPart& part, TQVBriefFallback fallback) {
    TLabelTexts texts;
    // Only an empty name is replaced by the program's name, while an abbreviation made of blanks
    // or line feeds already counts as missing.
    texts.Full = part.Name().empty() ? host.GetInstrumentName(part.Timbre()) : part.Name();
    if (!IsBlank(part.Abbreviation())) texts.Brief = part.Abbreviation();
    else if (fallback == TQVBriefFallback::NameThenInstrument) texts.Brief = texts.Full;
    return texts;
}

void SetLabel(TQVLyric& label, const std::string& text, bool brief) {
    label.Lines = LabelLines(text);
    // Measured again: the system start makes room for the new text.
    label.Data().SetU16(LyricRec::WidthCache, 0);
    label.Data().SetU16(LyricRec::HeightCache, 0);
    // Only the abbreviation bit changes; the other view flags of an existing label are kept.
    label.Data().SetU8(LyricRec::ViewFlags, static_cast<uint8_t>(
                                                (label.Data().U8(LyricRec::ViewFlags) & ~BriefLabelFlag) |
                                                (brief ? BriefLabelFlag : 0)));
    label.ResetNameOffset();
}

} // namespace

void UpdatePartNames(TQVDocumentHost& host, TQVScore& score, TQVPiece& piece, const TQVPartNames& options) {
    TQVPresentation p;
    host.GetPresentation(SetupStyle::PartName, false, 0, 0, p);
    const auto* style = dynamic_cast<const TQVLyric*>(p.StyleItem);
    // When the style's font is not in use, new labels take the presentation's font and existing
    // labels keep the one they have.
    const bool styled = style && p.UseFontStyle;
    // The scale is a percentage: a style size of 12 at scale 75 gives 9. A scale that is zero,
    // negative or not finite counts as 100.
    const double scale = std::isfinite(score.Scale()) && score.Scale() > 0 ? score.Scale() : 100;
    const float styledSize = styled ? static_cast<float>(std::lround(style->FontSize() * scale / 100)) : 0;

    score.BeginUpdate();
    try {
        for (int i = 0; i < piece.GetPartCount(); ++i) {
            TQVPart& part = *piece.GetPart(i);
            TQVMeasure* measure = FirstMeasure(part);
            if (!measure) continue;
            // Gathered first, so that deleting and creating labels below cannot disturb the walk
            // by index. The walk runs backwards, so labels[0], which gets the full name, is the
            // label nearest the end of the measure's items.
            std::vector<TQVLyric*> labels;
            for (int k = measure->GetItemCount() - 1; k >= 0; --k)
                if (measure->GetItem(k)->ItemType() == itPartName)
                    if (auto* label = dynamic_cast<TQVLyric*>(measure->GetItem(k))) labels.push_back(label);
            if (!options.Show) {
                for (TQVLyric* label : labels) delete label;
                continue;
            }
            const TLabelTexts texts = LabelTexts(host, part, options.Fallback);
            for (size_t k = 0; k < labels.size(); ++k) {
                // Any label after the first takes the abbreviation, even a third one.
                SetLabel(*labels[k], k == 0 ? texts.Full : texts.Brief, k != 0);
                if (styled) labels[k]->SetFontSize(styledSize);
            }
            // The missing ones of the full name and the abbreviation.
            for (size_t k = labels.size(); k < 2; ++k) {
                TQVItem* item = CreateItem(itPartName, measure);
                auto* label = dynamic_cast<TQVLyric*>(item);
                if (!label) {
                    // An item of another class is deleted again, and the loop stops without trying
                    // the second label of this part.
                    delete item;
                    break;
                }
                if (styled) {
                    label->Text = style->Text;
                    label->Data().SetU8(LyricRec::FontStyle, style->Data().U8(LyricRec::FontStyle));
                    label->SetFontSize(styledSize);
                } else {
                    label->Text = p.FontName;
                    label->Data().SetU8(LyricRec::FontStyle, p.FontStyle);
                    // The presentation's size is taken as it is; only a style's size is scaled.
                    label->SetFontSize(p.FontSize);
                }
                SetLabel(*label, k == 0 ? texts.Full : texts.Brief, k != 0);
            }
        }
        score.Relayout(0, -1, -1);
        score.InvalidateViews();
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
    // Runs after the batch is closed, and not at all when the work above threw. With Show off,
    // Force still gives an offset of 0 instead of 160.
    score.ChangeStaffLeftOffset(options.Show || options.Force ? 0 : NamelessIndent, options.System, nullptr, true);
}

} // namespace qv
