// Score files of the two older layouts of the native file (marker bytes 245
// and 250). They are read, never written: the reader builds one piece of the
// current model from them, with its parts, staves, voices and measures, the
// measure columns and their marks, the page objects, the page settings, the
// drum tables and a few score settings.
//
// The file is read like the native one: every count and length is checked
// against the bytes left in its block before anything is made from it, the
// parts, staves and measures are blocks whose reader keeps what was read and
// goes on at the block's end after damage, and an error outside the blocks
// goes to the caller of LoadFromStream. A part block longer than the rest of
// the file is a file cut short: it is refused with a read error, as a cut
// file of the current layout is.
//
// Records are a length and that many bytes; the first byte of a record of the
// notes, items, column marks and page objects is its code. A field beyond a
// record's length reads as 0. Where the layout names a field only by its
// place among the others, these positions are taken (N: a file of version
// 850 or later, whose positions are 16-bit values):
// - marks, tuplets, chord symbols, bends and the other item records: variant
//   at 1, second value at 2 (N: i16, else a byte), position at 4 (N: i16,
//   else a byte at 3), staff step at 6 and octave at 7 (else 4 and 5), voice
//   at 16 and flags at 17 (else 12 and 13), the four bend values from 18 as
//   i16 (else from 14);
// - lyrics (L: version 852 or later): position at 1 (L: i16), size, flags,
//   staff step and octave, horizontal offset, a flag byte, an i32 and the
//   rotation (i16) in this order;
// - effects (E: version 864 or later): pitch step + 1 at 1, octave at 2,
//   start at 3 and length at 5 as i16 (else bytes at 3 and 4), kind at 8
//   (else 6);
// - page objects: x and y at 1 and 3, the width and height of pictures,
//   rectangles and arcs at 5 and 7, then the colour (i32) and the flags
//   (texts: x, y, colour at 5, flags, size, style, an i32 and an i16 from 16;
//   lines: four coordinates, colour at 9, flags, width; arcs: the two angles
//   at 9 and 11 before the colour at 13).
#include "model/bend.h"
#include "model/block.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"
#include "platform/base/units.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace qv {

namespace {

constexpr uint8_t PartMarker = 251;
constexpr uint8_t StaffMarker = 252;
constexpr uint8_t MeasureMarker = 253;
constexpr uint8_t FullLayoutMarker = 245; // with signature, version and rests
constexpr int ShortLayoutVersion = 768;   // the version a marker-250 file is read as

// The score sections of the file, by number.
namespace Section {
constexpr int Tempo = 6, Metrix = 7, Zoom = 8, Time = 9, Page = 10, PieceValue = 12, OldBars = 13,
              AlignStaves = 14, AlignMeasures = 15, Composer = 16, Description = 17, EmptyMeasures = 18,
              MeasureNumbers = 19, Scale = 20, EmptyLines = 21, AutoJoin = 22, StartNumber = 23,
              DrumStyles = 25, Align = 26, AlignNarrow = 27, AlignMeasuresPerSystem = 28, DrumMap = 29,
              TimeSymbol = 30, Rights = 31, TempoScale = 32, AutoJoinCount = 33;
}

// The special time-signature codes of files with fewer than 30 sections.
constexpr uint16_t CommonTimeCode = 0x0101;
constexpr uint16_t CutTimeCode = 0x0102;
constexpr uint8_t CommonTimeSymbol = 1;
constexpr uint8_t CutTimeSymbol = 2;
constexpr int SymbolsSectionCount = 30;

// The most entries a layout array stores (its count is a u16).
constexpr int MaxArrayEntries = 0xFFFF;
constexpr int MaxTick = 0xFFFF;

// One record: its bytes; a field past its end reads as 0.
struct TRecord {
    std::vector<uint8_t> Bytes;

    uint8_t Code() const { return U8(0); }
    uint8_t U8(size_t at) const { return at < Bytes.size() ? Bytes[at] : 0; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }
    int16_t I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16)); }
};

// A byte length and that many bytes.
TRecord ReadByteRecord(TQVStream& s) {
    TRecord record;
    record.Bytes = s.ReadBytes(s.ReadU8());
    return record;
}

// A u16 length and that many bytes.
TRecord ReadWordRecord(TQVStream& s) {
    TRecord record;
    record.Bytes = s.ReadBytes(s.ReadU16());
    return record;
}

// A record read into a buffer of Size bytes: the rest of its stated length is
// skipped.
TRecord ReadCappedRecord(TQVStream& s, size_t size) {
    const uint8_t length = s.ReadU8();
    TRecord record;
    record.Bytes = s.ReadBytes(std::min<size_t>(length, size));
    s.Skip(length - static_cast<int64_t>(record.Bytes.size()));
    return record;
}

int16_t ToI16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

// An offset stored in one byte with a bias, in eighths of a layout unit.
int BiasedOffset(uint8_t b) { return b < 128 ? b * 8 : b * 8 - 2040; }

// The length in ticks of a time signature (numerator in the high byte,
// denominator in the low byte); a zero part counts as 4/4.
int TimeLength(uint16_t time) {
    const int numerator = time >> 8;
    const int denominator = time & 0xFF;
    if (numerator == 0 || denominator == 0) return 512;
    return std::max(1, numerator * 512 / denominator);
}

// The beam flags of a note value.
uint8_t BeamFlagsOf(int duration) {
    switch (duration) {
    case 4: return 0x40;
    case 8: return 0x30;
    case 16: return 0x20;
    case 32: return 0x10;
    default: return 0;
    }
}

// The accidental mark value of a grace note's accidental code (flat, sharp,
// natural); -1 for other codes.
int GraceAccidental(uint8_t code) {
    switch (code) {
    case 103: return AccidentalKind::Flat;
    case 105: return AccidentalKind::Sharp;
    case 107: return AccidentalKind::Natural;
    default: return -1;
    }
}

// The mark type and variant of an item record with another code; a variant of
// -1 takes the record's first data byte.
struct TMarkCode {
    uint8_t Type;
    int Variant;
};

TMarkCode MeasureMarkOf(uint8_t code) {
    if (code >= 160 && code <= 172) return {itDynamic, code - 160};
    if (code >= 184 && code <= 187) return {itTrill, code - 183};
    if (code >= 188 && code <= 191) return {itMordent, code - 188};
    if (code >= 216 && code <= 220) return {itFingering, code - 215};
    switch (code) {
    case 20: return {itClef, -1};
    case 131: return {itArpeggio, -1};
    case 132: return {itTremolo, -1};
    case 133:
    case 134: return {itHang, 1};
    case 175: return {itStringNumber, -1};
    case 179:
    case 180: return {itPedal, code - 179};
    case 195:
    case 196: return {itFermata, code - 195};
    case 198: return {itArticulation, 0};
    case 199: return {itArticulation, 3};
    case 221: return {itDynamic, 50};
    case 222: return {itDynamic, 51};
    case 223:
    case 224: return {itOctaveLine, code - 223};
    case 225: return {itVibrato, -1};
    case 226:
    case 227: return {itBracket, code - 226};
    case 229: return {itGuitarLine, -1};
    default: return {itHang, -1};
    }
}

// Column marks that count as already present only at the same position
// (76, 80 and 88 are types of no mark class of this build).
bool IsPositionalColumnMark(uint8_t type) {
    return (type >= itTempo && type <= itSwing) || type == 76 || type == 80 || type == 88 || type == itSegno ||
           type == itCoda || (type >= itDaCapo && type <= itPieceStart) || type == itVolta;
}

// The beat note code of a tempo mark from the old note value.
uint8_t TempoNoteCode(int value) {
    switch (value) {
    case 2: return 6;
    case 4: return 5;
    case 8: return 4;
    case 16: return 3;
    case 32: return 2;
    case 64: return 1;
    case 128: return 0;
    default: return 2;
    }
}

// Where an item of a measure stands in the measure's time order: its voice,
// position and pitch.
struct TOrderKey {
    int Voice = -1;
    int Position = 0;
    int Pitch = 0;
    bool Before(const TOrderKey& other) const {
        return Position < other.Position || (Position == other.Position && Pitch < other.Pitch);
    }
};

TOrderKey OrderKeyOf(const TQVItem& item) {
    const TQVRecord& d = item.Data();
    const uint8_t t = item.ItemType();
    if (IsNoteType(t)) return {d.U8(NoteRec::VoiceCode), d.U16(NoteRec::Position), d.U8(NoteRec::Pitch)};
    if (t == itRest) return {d.U8(RestRec::VoiceCode), d.U16(RestRec::Position), 0};
    if (t == itGraceGroup) return {d.U8(GraceRec::VoiceCode), d.U16(GraceRec::Position), 0};
    if (t == itChordSymbol) return {d.U8(ChordRec::VoiceCode), d.U16(ChordRec::Position), 0};
    if (t == itLyric) return {d.U8(LyricRec::VoiceCode), d.U16(LyricRec::Position), 0};
    if (t == itBend) return {d.U8(BendRec::VoiceCode), d.U16(BendRec::Position), 0};
    if (IsMarkType(t)) return {d.U8(MarkRec::VoiceCode), d.U16(MarkRec::Position), 0};
    return {};
}

// The keys of a measure's items in list order, kept beside the measure while
// the reader fills it, with the last key of each voice so that items read in
// time order are appended at once.
struct TMeasureOrder {
    std::vector<TOrderKey> Keys;
    std::map<int, TOrderKey> Last;

    void Rebuild(const TQVMeasure& measure) {
        Keys.clear();
        Last.clear();
        for (const TQVItem* item : measure.Items()) Add(OrderKeyOf(*item));
    }
    void Add(const TOrderKey& key) {
        Keys.push_back(key);
        Note(key);
    }
    void Note(const TOrderKey& key) {
        auto it = Last.find(key.Voice);
        if (it == Last.end() || it->second.Before(key)) Last[key.Voice] = key;
    }
    // The first item of the same voice at a later position, or at the same
    // position with a higher pitch; the end when there is none. Last may
    // stand above the voice's latest item (a tuplet moved notes back), which
    // only costs the scan.
    int IndexFor(const TOrderKey& key) const {
        auto it = Last.find(key.Voice);
        if (it == Last.end() || !key.Before(it->second)) return static_cast<int>(Keys.size());
        for (size_t i = 0; i < Keys.size(); ++i)
            if (Keys[i].Voice == key.Voice && key.Before(Keys[i])) return static_cast<int>(i);
        return static_cast<int>(Keys.size());
    }
};

} // namespace

class TQVLegacyReader {
public:
    TQVLegacyReader(TQVScore& score, TQVStream& stream, uint8_t marker)
        : FScore(score), FStream(stream), FRests(marker == FullLayoutMarker) {}

    void Read(uint8_t marker);

private:
    TQVScore& FScore;
    TQVStream& FStream;
    const bool FRests;
    int FVersion = ShortLayoutVersion;
    TQVScoreView* FView = nullptr;
    TQVPiece* FPiece = nullptr;

    // What the score sections gave.
    uint16_t FTime = 0x0404;
    uint8_t FTimeSymbol = 0;
    int FStartNumber = 1;
    bool FOnePart = false;
    bool FZoomRead = false, FTempoRead = false, FRulersRead = false;

    // Time signatures set per measure column (0: none) and the measure
    // lengths they give, computed up to FLengthsValid.
    std::vector<uint16_t> FColumnTimes;
    std::vector<int> FLengths;
    size_t FLengthsValid = 0;

    // The part block being read.
    TQVPart* FPart = nullptr;
    TQVStaff* FStaff = nullptr;
    int FFileStaff = 0;
    double FUnits = 0; // vertical position of the staff, tenths of a millimetre
    std::vector<int> FStaffGroups;
    std::map<int, int32_t> FMeasureValues;
    // The notes read per file staff and measure, for the slurs that end later.
    std::map<std::pair<int, int>, std::vector<TQVNote*>> FStaffNotes;
    std::map<const TQVMeasure*, TMeasureOrder> FOrders;

    bool New() const { return FVersion > 849; }

    // Positions and durations: x 4, doubled once more below version 848.
    uint16_t Ticks(int64_t stored) const {
        int64_t value = stored * 4;
        if (FVersion < 848) value *= 2;
        return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, MaxTick));
    }

    TQVPage* PageInForce() const { return FScore.GetViewPage(0); }
    double LineSpaceTenths() const { return PageInForce()->TenthsMM(PageDim::LineSpace); }
    // A number of line spaces in eighths of a layout unit.
    int LineSpaces(int count) const {
        return static_cast<int>(Round(LineSpaceTenths() * 8 * count * PixelsPerInch / 254.0));
    }
    // The vertical offset of the old staff step of an octave and step.
    int16_t StepOffset(int octave, int step) const {
        const int staffStep = 46 - octave * 7 - step;
        const double value = (LineSpaceTenths() * staffStep / 2 + FUnits) * PixelsPerInch / 254.0 + 0.0001;
        if (!std::isfinite(value)) return 0;
        return ToI16(Round(std::clamp(value, -1e9, 1e9)) * 8);
    }

    int StaffIndex() const { return FStaff ? FPart->IndexOfStaff(FStaff) : 0; }
    uint8_t VoiceCode(int voice) const { return static_cast<uint8_t>(((StaffIndex() & 15) << 4) | (voice & 15)); }
    void EnsureVoice(int voice) {
        if (!FStaff) return;
        while (FStaff->GetVoiceCount() <= (voice & 15)) FStaff->AddNewVoice();
    }
    void SetCursorPart(int index) {
        FView->SetCursorPosition(FView->FCursorPage, FView->FCursorPiece, index, 0, 0, 0, 0, FView->FCursorLine);
    }

    // Column times and measure lengths.
    void SetColumnTime(int column, uint16_t time);
    int MeasureLength(int column);

    // Items of a measure: made under its list lock, then put at their place.
    std::unique_ptr<TQVItem> NewItem(uint8_t type, TQVMeasure* measure);
    void Place(TQVMeasure* measure, std::unique_ptr<TQVItem> item, bool first = false);
    TQVMark* AddMeasureMark(TQVMeasure* measure, uint8_t type, uint16_t position, uint8_t voiceCode, int value);
    TQVMark* AttachMark(TQVItem* owner, uint8_t type, uint16_t position, uint8_t voiceCode);

    void ReadScoreSections();
    void ReadPageBlock();
    void ReadDrumStyles();
    void BuildFirstColumn();
    void ReadPartBlock();
    void ReadPartSections(TQVBlockReader& block);
    void ReadRows();
    void ReadStaves();
    bool StartsPart(int staff, int count, int& groupIndex, int& groupSum) const;
    void ReadStaffBlock(bool newPart);
    bool ReadMeasureBlock(int index);
    void ReadMeasureHeader(TQVBlockReader& block, TQVMeasure* measure, int index);
    void ReadNotes(TQVMeasure* measure, int index);
    void ReadAttached(TQVMeasure* measure, int index, TQVNote* note);
    void ReadGraceGroup(TQVMeasure* measure, TQVNote* note, const TRecord& record);
    void ReadSlurEnd(int index, TQVNote* note, const TRecord& record);
    void ReadRests(TQVMeasure* measure);
    void ReadItems(TQVMeasure* measure);
    void ReadChord(TQVMeasure* measure, const TRecord& record);
    void ReadLyric(TQVMeasure* measure, const TRecord& record);
    void ReadTuplet(TQVMeasure* measure, const TRecord& record);
    void ReadBend(TQVMeasure* measure, const TRecord& record);
    void FinishMeasure(TQVMeasure* measure);
    void ReadColumnMarks();
    void AddColumnMark(int column, const TRecord& record);
    void ReadPageObjects();
    void AddPageObject(const TRecord& record);

    // The header fields of mark-like item records.
    uint16_t RecordPosition(const TRecord& r) const { return Ticks(New() ? r.I16(4) : r.U8(3)); }
    uint16_t RecordValue(const TRecord& r) const { return Ticks(New() ? r.I16(2) : r.U8(2)); }
    uint8_t RecordVoice(const TRecord& r) const { return New() ? r.U8(16) : r.U8(12); }
    uint8_t RecordFlags(const TRecord& r) const { return New() ? r.U8(17) : r.U8(13); }
    int16_t RecordStepOffset(const TRecord& r) const {
        return New() ? StepOffset(r.U8(7), r.U8(6)) : StepOffset(r.U8(5), r.U8(4));
    }
};

void TQVScore::LoadLegacyStream(TQVStream& stream, uint8_t marker) {
    TQVLegacyReader reader(*this, stream, marker);
    reader.Read(marker);
}

// --- the score ----------------------------------------------------------------

void TQVLegacyReader::Read(uint8_t marker) {
    if (marker == FullLayoutMarker) {
        std::string signature;
        ReadScoreString(FStream, signature);
        FVersion = FStream.ReadU16();
    }
    // What is built is the model of this build.
    FScore.FFileVersion = QVFileVersion;

    // The cursor the parts are built at: the active window's or, without a
    // window, one of the score's own for the time of the reading; the zoom,
    // tempo scale and rulers it is given then wait for the first window.
    std::unique_ptr<TQVScoreView> own;
    FView = FScore.GetActiveWindow();
    if (!FView) {
        own = std::make_unique<TQVScoreView>();
        own->SetScore(&FScore);
        FView = own.get();
    }
    struct THoldSettings {
        TQVLegacyReader& Reader;
        TQVScoreView* Own;
        ~THoldSettings() {
            if (!Own) return;
            TQVScore::TQVHeldViewSettings held;
            if (Reader.FZoomRead) held.Zoom = Own->FZoom;
            if (Reader.FTempoRead) held.TempoScale = Own->FTempoScale;
            if (Reader.FRulersRead) held.RulersVisible = Own->Rule().Visible();
            Own->SetScore(nullptr);
            if (held.Zoom || held.TempoScale || held.RulersVisible) Reader.FScore.FHeldViewSettings = held;
        }
    } hold{*this, own.get()};

    FScore.SetStemLength(24);
    FPiece = FScore.AddPiece();
    FView->SetCursorPosition(0, FPiece->PieceIndex(), 0, 0, 0, 0, 0, FView->FCursorLine);
    ReadScoreSections();
    BuildFirstColumn();

    const uint16_t parts = FStream.ReadU16();
    FStream.CheckAvailable(parts, 1);
    FOnePart = parts == 1;
    for (uint16_t i = 0; i < parts; ++i) ReadPartBlock();

    // Every measure has its column.
    int measures = 0;
    for (int i = 0; i < FPiece->GetPartCount(); ++i) measures = std::max(measures, FPiece->GetPart(i)->GetMeasureCount());
    if (measures > 0) FPiece->EnsureColumn(measures - 1);

    SetCursorPart(0);
    if (FPiece->GetPartCount() == 0) {
        // The part a file without parts gets is no step the user can undo.
        FScore.SuspendUndo(true);
        try {
            FScore.InsertPart();
        } catch (...) {
            FScore.SuspendUndo(false);
            throw;
        }
        FScore.SuspendUndo(false);
        SetCursorPart(0);
    }
    if (FScore.OnChanged) FScore.OnChanged(&FScore);
}

void TQVLegacyReader::ReadScoreSections() {
    TQVStream& s = FStream;
    TQVRecord& settings = FScore.FSettings;
    const uint16_t count = s.ReadU16();
    auto has = [&](int section) { return count >= section; };

    // 1 to 4: the cursor page, part, measure and tick; read and reset to 0.
    for (int section = 1; section <= 4; ++section)
        if (has(section)) s.ReadI32();
    if (has(5)) s.ReadU16();
    if (has(Section::Tempo)) FPiece->SetTempo(std::max(10, s.ReadI32()));
    if (has(Section::Metrix)) {
        const uint8_t metrix = static_cast<uint8_t>(s.ReadU16());
        if (metrix <= static_cast<uint8_t>(TQVMetrix::rmPixels)) PageInForce()->SetMetrix(static_cast<TQVMetrix>(metrix));
    }
    if (has(Section::Zoom)) {
        FView->SetZoom(s.ReadI32());
        FZoomRead = true;
    }
    if (has(Section::Time)) {
        FTime = s.ReadU16();
        if (count < SymbolsSectionCount && FTime == CommonTimeCode) {
            FTime = 0x0404;
            FTimeSymbol = CommonTimeSymbol;
        } else if (count < SymbolsSectionCount && FTime == CutTimeCode) {
            FTime = 0x0204;
            FTimeSymbol = CutTimeSymbol;
        }
    }
    if (has(Section::Page)) ReadPageBlock();
    if (has(11)) s.ReadU8();
    // A value of the piece's record whose field the layout does not name.
    if (has(Section::PieceValue)) s.ReadU16();
    if (has(Section::OldBars)) {
        const uint16_t entries = s.ReadU16();
        const int bytes = 2 * (TimeLength(FTime) / 8);
        s.CheckAvailable(entries, bytes);
        s.Skip(static_cast<int64_t>(entries) * bytes);
    }
    if (has(Section::AlignStaves)) settings.SetU8(ScoreRec::AlignStaves, s.ReadU8());
    if (has(Section::AlignMeasures)) settings.SetU8(ScoreRec::AlignMeasures, s.ReadU8());
    if (has(Section::Composer)) ReadScoreString(s, FScore.Composer);
    if (has(Section::Description)) ReadStringList(s, FScore.FDescription);
    if (has(Section::EmptyMeasures)) settings.SetU8(ScoreRec::PrintEmptyMeasures, s.ReadU8());
    if (has(Section::MeasureNumbers)) settings.SetU8(ScoreRec::PrintMeasureNumbers, s.ReadU8());
    if (has(Section::Scale)) {
        const int32_t scale = s.ReadI32();
        settings.SetI32(ScoreRec::ScaleRounded, scale);
        if (scale != 0) settings.SetDouble(ScoreRec::Scale, scale);
    }
    if (has(Section::EmptyLines)) settings.SetU8(ScoreRec::PrintEmptyLines, s.ReadU8());
    if (has(Section::AutoJoin)) {
        const uint8_t value = s.ReadU8();
        settings.SetU8(ScoreRec::AutoJoin, value == 0 ? 1 : value == 3 ? 0 : 2);
    }
    if (has(Section::StartNumber)) FStartNumber = static_cast<int>(static_cast<uint16_t>(s.ReadI32() + 1));
    if (has(24)) s.ReadU8();
    if (has(Section::DrumStyles)) ReadDrumStyles();
    if (has(Section::Align)) {
        switch (s.ReadU8()) {
        case 0: settings.SetU8(ScoreRec::Align, 10); break;
        case 1: settings.SetU8(ScoreRec::Align, 50); break;
        case 2: settings.SetU8(ScoreRec::Align, 101); break;
        default: break;
        }
    }
    if (has(Section::AlignNarrow) && s.ReadU8() == 0 && settings.U8(ScoreRec::Align) == 10)
        settings.SetU8(ScoreRec::Align, 12);
    if (has(Section::AlignMeasuresPerSystem)) {
        const int32_t value = s.ReadI32();
        if (settings.U8(ScoreRec::Align) == 101) settings.SetU8(ScoreRec::Align, static_cast<uint8_t>(100 + (value & 0xFF)));
    }
    if (has(Section::DrumMap)) FScore.ReadDrumMap(s);
    if (has(Section::TimeSymbol)) FTimeSymbol = s.ReadU8();
    if (has(Section::Rights)) ReadScoreString(s, FScore.Rights);
    if (has(Section::TempoScale)) {
        // Playback divides by the tempo percentage: kept in a usable range.
        FView->SetTempoScale(std::clamp(s.ReadI32(), 10, 1000));
        FTempoRead = true;
    }
    if (has(Section::AutoJoinCount)) {
        const int32_t value = s.ReadI32();
        if (value > 2) settings.SetU8(ScoreRec::AutoJoin, static_cast<uint8_t>(value + 1));
    }
}

// The page settings in force: the six lengths (in the page's unit), the
// orientation, paper size, rulers, unit and system interval.
void TQVLegacyReader::ReadPageBlock() {
    TQVStream& s = FStream;
    TQVPage* page = PageInForce();
    const uint16_t count = s.ReadU16();
    const int lengths[] = {PageDim::Width,     PageDim::Height,      PageDim::LeftMargin,
                           PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin};
    auto setLength = [&](int index, double value) {
        if (std::isfinite(value) && value >= 0) page->SetDimension(index, value);
    };
    for (int i = 0; i < 6 && i < count; ++i) setLength(lengths[i], s.ReadExtended());
    if (count >= 7) {
        const uint8_t orientation = static_cast<uint8_t>(s.ReadU16());
        if (orientation <= static_cast<uint8_t>(TQVPrinterOrientation::poLandscape))
            page->Data().SetU8(PageRec::Orientation, orientation);
    }
    if (count >= 8) {
        const uint8_t size = static_cast<uint8_t>(s.ReadU16());
        if (size <= static_cast<uint8_t>(TQVPaperSize::Custom)) page->Data().SetU8(PageRec::PaperSize, size);
    }
    if (count >= 9) {
        FView->Rule().SetVisible(s.ReadU16() != 0);
        FRulersRead = true;
    }
    if (count >= 10) {
        const uint8_t metrix = static_cast<uint8_t>(s.ReadU16());
        if (metrix <= static_cast<uint8_t>(TQVMetrix::rmPixels)) page->SetMetrix(static_cast<TQVMetrix>(metrix));
    }
    if (count >= 11) setLength(PageDim::Interval, s.ReadExtended());
}

// Drum styles: the old record's values at bytes 0, 4 and 8, the name, and
// sub-entries of which one beginning with "=" carries the glyph.
void TQVLegacyReader::ReadDrumStyles() {
    TQVStream& s = FStream;
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 5);
    for (uint16_t i = 0; i < count; ++i) {
        const TRecord old = ReadByteRecord(s);
        auto style = std::make_unique<TQVDrumStyle>();
        style->Data.SetU16(DrumStyleRec::Value0, static_cast<uint16_t>(old.I32(0)));
        style->Data.SetI16(DrumStyleRec::Value2, static_cast<int16_t>(old.I32(4)));
        style->Data.SetU8(DrumStyleRec::Value4, static_cast<uint8_t>(old.I32(8)));
        style->Data.SetU8(DrumStyleRec::SizePercent, 100);
        style->FontName = FScore.MusicFontName();
        ReadScoreString(s, style->Name);
        const uint16_t entries = s.ReadU16();
        s.CheckAvailable(entries, 1);
        for (uint16_t e = 0; e < entries; ++e) {
            const TRecord entry = ReadByteRecord(s);
            if (entry.Code() != '=') continue;
            std::string ignored;
            ReadScoreString(s, ignored);
            const uint16_t strings = s.ReadU16();
            s.CheckAvailable(strings, 2);
            int glyph = -1;
            for (uint16_t k = 0; k < strings; ++k) {
                const uint16_t length = s.ReadU16();
                s.CheckAvailable(length);
                glyph = length > 0 ? s.ReadU8() : -1;
                if (length > 0) s.Skip(length - 1);
            }
            if (glyph >= 0) style->Data.SetU16(DrumStyleRec::Glyph, static_cast<uint16_t>(glyph));
        }
        FScore.FDrumStyles.push_back(std::move(style));
    }
}

// The first column: the time signature of the score sections and the
// measure numbering from the start number.
void TQVLegacyReader::BuildFirstColumn() {
    TQVColumn* column = FPiece->EnsureColumn(0);
    if (auto* time = dynamic_cast<TQVMark*>(CreateItem(itTimeSignature, column))) {
        time->SetValueWord(FTime);
        time->SetViewFlags(TQVViewStyle::vsAll, FTimeSymbol & 0x0F);
    }
    if (auto* number = dynamic_cast<TQVMark*>(CreateItem(itMeasureNumber, column))) {
        number->SetValueWord(static_cast<uint16_t>(FStartNumber));
        number->SetOffsetY(TQVViewStyle::vsAll, -50);
    }
    FColumnTimes.assign(1, FTime);
    FLengthsValid = 0;
}

// --- column times ---------------------------------------------------------------

void TQVLegacyReader::SetColumnTime(int column, uint16_t time) {
    if (column < 0 || column > MaxTick) return;
    if (FColumnTimes.size() <= static_cast<size_t>(column)) FColumnTimes.resize(column + 1, 0);
    if (FColumnTimes[column] == time) return;
    FColumnTimes[column] = time;
    FLengthsValid = std::min<size_t>(FLengthsValid, column);
}

int TQVLegacyReader::MeasureLength(int column) {
    if (column < 0) return TimeLength(FTime);
    column = std::min(column, MaxTick);
    if (FLengths.size() <= static_cast<size_t>(column)) FLengths.resize(column + 1, 0);
    for (size_t k = FLengthsValid; k <= static_cast<size_t>(column); ++k) {
        const uint16_t time = k < FColumnTimes.size() ? FColumnTimes[k] : 0;
        FLengths[k] = time != 0 ? TimeLength(time) : k > 0 ? FLengths[k - 1] : TimeLength(FTime);
    }
    FLengthsValid = std::max<size_t>(FLengthsValid, column + 1);
    return FLengths[column];
}

// --- items of a measure -----------------------------------------------------------

std::unique_ptr<TQVItem> TQVLegacyReader::NewItem(uint8_t type, TQVMeasure* measure) {
    return std::unique_ptr<TQVItem>(measure->NewUnlistedItem(type));
}

void TQVLegacyReader::Place(TQVMeasure* measure, std::unique_ptr<TQVItem> item, bool first) {
    TMeasureOrder& order = FOrders[measure];
    if (order.Keys.size() != static_cast<size_t>(measure->GetItemCount())) order.Rebuild(*measure);
    const TOrderKey key = OrderKeyOf(*item);
    const int index = first ? 0 : order.IndexFor(key);
    measure->InsertItem(index, item.get());
    item.release();
    order.Keys.insert(order.Keys.begin() + index, key);
    order.Note(key);
}

TQVMark* TQVLegacyReader::AddMeasureMark(TQVMeasure* measure, uint8_t type, uint16_t position, uint8_t voiceCode,
                                         int value) {
    std::unique_ptr<TQVItem> item = NewItem(type, measure);
    auto* mark = dynamic_cast<TQVMark*>(item.get());
    if (!mark) return nullptr;
    mark->SetPosition(position);
    mark->Data().SetU8(MarkRec::VoiceCode, voiceCode);
    mark->SetValue(static_cast<uint8_t>(value));
    Place(measure, std::move(item));
    return mark;
}

TQVMark* TQVLegacyReader::AttachMark(TQVItem* owner, uint8_t type, uint16_t position, uint8_t voiceCode) {
    TQVItem* item = CreateItem(type, owner);
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark) {
        delete item;
        return nullptr;
    }
    mark->SetPosition(position);
    mark->Data().SetU8(MarkRec::VoiceCode, voiceCode);
    return mark;
}

// --- parts ----------------------------------------------------------------------

void TQVLegacyReader::ReadPartBlock() {
    if (FStream.ReadU8() != PartMarker) return;
    TQVBlockReader block(FStream);
    // A part that runs past the end of the file: the file was cut inside
    // its music. The part's readers would keep what there is, and the score
    // would look whole; it is refused as a cut file of the current layout.
    if (block.Cut()) throw EQVReadError();
    FPart = new TQVPart(FPiece);
    SetCursorPart(FPart->PartIndex());
    FStaff = nullptr;
    FUnits = 0;
    FStaffGroups.clear();
    FMeasureValues.clear();
    FStaffNotes.clear();
    FOrders.clear();
    try {
        ReadPartSections(block);
        FPart->EnsureMeasure(0);
        ReadStaves();
        ReadColumnMarks();
        ReadPageObjects();
    } catch (const std::exception&) {
        // A damaged part: what was read stays, reading goes on after it.
    }
    FOrders.clear();
    FStaffNotes.clear();
    block.Finish();
}

void TQVLegacyReader::ReadPartSections(TQVBlockReader& block) {
    TQVStream& s = FStream;
    TQVRecord& data = FPart->Data();
    if (block.Has(1)) data.SetU8(PartRec::Timbre, static_cast<uint8_t>(s.ReadI32()));
    if (block.Has(2)) {
        std::string name;
        ReadScoreString(s, name);
        FPart->SetName(name);
    }
    if (block.Has(3)) data.SetU8(PartRec::Channel, static_cast<uint8_t>(s.ReadI32()));
    if (block.Has(4)) data.SetU8(PartRec::Mute, s.ReadU8());
    if (block.Has(5)) s.ReadI32();
    if (block.Has(6)) ReadRows();
    if (block.Has(7)) {
        // Read and not kept.
        const uint16_t count = s.ReadU16();
        s.CheckAvailable(count, 2);
        for (uint16_t i = 0; i < count; ++i) {
            s.ReadU16();
            if (FVersion > 640) s.ReadU8();
            const int pairs = FVersion >= 640 ? s.ReadU16() : TimeLength(FTime);
            s.CheckAvailable(pairs, 2);
            s.Skip(static_cast<int64_t>(pairs) * 2);
        }
    }
    if (block.Has(8)) s.ReadU8();
    if (block.Has(9)) {
        const uint16_t count = s.ReadU16();
        s.CheckAvailable(count, 2);
        FStaffGroups.resize(count);
        for (uint16_t i = 0; i < count; ++i) FStaffGroups[i] = s.ReadU16();
    }
    if (block.Has(10)) s.ReadU8();
    if (block.Has(11)) data.SetU8(PartRec::Volume, static_cast<uint8_t>(s.ReadI32()));
    if (block.Has(12)) data.SetU8(PartRec::Pan, static_cast<uint8_t>(s.ReadI32()));
}

// The system rows: offsets and alignment per system and the staff offsets per
// row, for the piece (a file of one part) or the part.
void TQVLegacyReader::ReadRows() {
    TQVStream& s = FStream;
    const uint16_t rows = s.ReadU16();
    s.CheckAvailable(rows, FVersion >= 853 ? 3 : FVersion >= 640 ? 14 : 24);
    TQVLayoutArray<int16_t>& left = FOnePart ? FPiece->SystemLeftOffsets() : FPart->SystemLeftOffsets();
    TQVLayoutArray<int16_t>& right = FOnePart ? FPiece->SystemRightOffsets() : FPart->SystemRightOffsets();
    TQVLayoutArray<int16_t>& offsets = FOnePart ? FPiece->RowOffsets() : FPart->RowOffsets();
    TQVSystemAlignment& alignment = FOnePart ? FPiece->SystemAlignment() : FPart->SystemAlignment();
    for (uint16_t row = 0; row < rows; ++row) {
        TRecord record;
        if (FVersion >= 853) {
            record = ReadByteRecord(s);
        } else {
            record.Bytes = s.ReadBytes(12);
        }
        std::vector<int32_t> staffOffsets;
        if (FVersion >= 640) {
            const uint16_t count = s.ReadU16();
            s.CheckAvailable(count, 4);
            staffOffsets.resize(count);
            for (int32_t& offset : staffOffsets) offset = s.ReadI32();
        } else {
            staffOffsets.resize(3);
            for (int32_t& offset : staffOffsets) offset = s.ReadI32();
        }
        uint8_t flag = 0;
        if (record.U8(12) != 0) {
            if (record.U8(14) == 1) flag = 50;
            else if (record.U8(14) == 2) flag = static_cast<uint8_t>(100 + record.U8(15));
            else flag = record.U8(13) != 0 ? 10 : 12;
        }
        left.Set(row, ToI16(int64_t{record.I32(0)} * 8));
        right.Set(row, ToI16(int64_t{record.I32(4)} * (FOnePart ? -8 : 8)));
        alignment.Set(row, flag, 0);
        const int64_t staves = static_cast<int64_t>(staffOffsets.size());
        for (int64_t staff = 0; staff < staves; ++staff) {
            const int64_t index = row * staves + staff;
            if (index >= MaxArrayEntries) break;
            offsets.Set(static_cast<int>(index), ToI16(int64_t{staffOffsets[staff]} * 8));
        }
    }
}

// Whether a staff of a one-part file starts a part of its own.
bool TQVLegacyReader::StartsPart(int staff, int count, int& groupIndex, int& groupSum) const {
    if (staff == 0) return false;
    if (FStaffGroups.empty()) return count >= 3;
    bool start = FStaffGroups[0] >= count && count >= 3;
    if (staff == groupSum) {
        start = true;
        while (groupIndex < static_cast<int>(FStaffGroups.size()) && groupSum <= staff)
            groupSum += FStaffGroups[groupIndex++];
        if (groupSum <= staff) groupSum = INT_MAX;
    }
    return start;
}

void TQVLegacyReader::ReadStaves() {
    const uint16_t count = FStream.ReadU16();
    FStream.CheckAvailable(count, 1);
    int groupIndex = 1;
    int groupSum = FStaffGroups.empty() ? INT_MAX : FStaffGroups[0];
    while (groupSum <= 0 && groupIndex < static_cast<int>(FStaffGroups.size())) groupSum += FStaffGroups[groupIndex++];
    for (uint16_t k = 0; k < count; ++k) {
        FFileStaff = k;
        ReadStaffBlock(FOnePart && StartsPart(k, count, groupIndex, groupSum));
    }
}

// --- staves ---------------------------------------------------------------------

// A staff that starts a part of its own is made in a new part, which gets a
// first measure before it.
void TQVLegacyReader::ReadStaffBlock(bool newPart) {
    TQVStream& s = FStream;
    if (s.ReadU8() != StaffMarker) return;
    TQVBlockReader block(s);
    if (newPart) {
        FPart = new TQVPart(FPiece);
        SetCursorPart(FPart->PartIndex());
        FPart->EnsureMeasure(0);
    }
    FStaff = new TQVStaff(FPart);
    FStaff->AddNewVoice();
    int measuresRead = 0;
    try {
        TQVRecord& staff = FStaff->Data();
        TQVRecord& part = FPart->Data();
        if (block.Has(1)) staff.SetU8(StaffRec::LineCount, static_cast<uint8_t>(s.ReadU16()));
        if (block.Has(2) && s.ReadU8() != 0) staff.SetU8(StaffRec::LineCount, 5);
        if (block.Has(3)) {
            const int32_t timbre = s.ReadI32();
            if (FOnePart) part.SetU8(PartRec::Timbre, timbre >= 0 && timbre <= 128 ? static_cast<uint8_t>(timbre) : 0);
        }
        if (block.Has(4)) {
            std::string ignored;
            ReadScoreString(s, ignored);
        }
        if (block.Has(5)) {
            const int32_t channel = s.ReadI32();
            if (FOnePart) part.SetU8(PartRec::Channel, static_cast<uint8_t>(channel - 1));
        }
        if (block.Has(6)) staff.SetU8(StaffRec::Mute, s.ReadU8());
        if (block.Has(7)) s.ReadU8();
        if (block.Has(8)) {
            const int32_t volume = s.ReadI32();
            if (FOnePart) part.SetU8(PartRec::Volume, static_cast<uint8_t>(volume));
        }
        if (block.Has(9)) {
            const int32_t pan = s.ReadI32();
            if (FOnePart) part.SetU8(PartRec::Pan, static_cast<uint8_t>(pan));
        }
        const uint16_t measures = s.ReadU16();
        s.CheckAvailable(measures, 1);
        for (uint16_t i = 0; i < measures; ++i)
            if (ReadMeasureBlock(i)) ++measuresRead;
    } catch (const std::exception&) {
        // A damaged staff: what was read stays.
    }
    if (measuresRead == 0) AddMeasureMark(FPart->EnsureMeasure(0), itClef, 0, VoiceCode(0), 1);
    const TQVPage* page = PageInForce();
    FUnits += page->TenthsMM(PageDim::LineSpace) * 4 + page->TenthsMM(PageDim::Interval);
    block.Finish();
}

// --- measures -------------------------------------------------------------------

bool TQVLegacyReader::ReadMeasureBlock(int index) {
    if (FStream.ReadU8() != MeasureMarker) return false;
    TQVBlockReader block(FStream);
    TQVMeasure* measure = FPart->EnsureMeasure(index);
    try {
        ReadMeasureHeader(block, measure, index);
        ReadNotes(measure, index);
        if (FRests) ReadRests(measure);
        ReadItems(measure);
    } catch (const std::exception&) {
        // A damaged measure: what was read stays.
    }
    FinishMeasure(measure);
    block.Finish();
    return true;
}

// The clef, key signature and time signature records, as far as the section
// count reaches, then (from version 853 on) a byte and the measure's value.
void TQVLegacyReader::ReadMeasureHeader(TQVBlockReader& block, TQVMeasure* measure, int index) {
    TQVStream& s = FStream;
    const int records = FVersion >= 640 ? 3 : 2;
    for (int k = 1; k <= records && block.Has(k); ++k) {
        const TRecord record = ReadByteRecord(s);
        if (k == 1) {
            const uint8_t clef = record.U8(0);
            if (clef != 0 || index == 0) AddMeasureMark(measure, itClef, 0, VoiceCode(0), clef != 0 ? clef : 1);
        } else if (k == 2) {
            const uint8_t key = record.U8(0);
            if (key == 0 || StaffIndex() != 0) continue;
            std::unique_ptr<TQVItem> item = NewItem(itKeySignature, measure);
            if (auto* mark = dynamic_cast<TQVMark*>(item.get())) {
                mark->SetValue(static_cast<uint8_t>(key - 30));
                Place(measure, std::move(item), true);
            }
        } else {
            const uint16_t time = record.Bytes.size() >= 2 ? record.U16(0) : record.U8(0);
            if (time == 0) continue;
            SetColumnTime(index, time);
            TQVColumn* column = FPiece->EnsureColumn(index);
            TQVMark* mark = nullptr;
            for (TQVItem* item : column->Items())
                if (item->ItemType() == itTimeSignature && static_cast<TQVMark*>(item)->Position() == 0)
                    mark = static_cast<TQVMark*>(item);
            if (!mark) mark = dynamic_cast<TQVMark*>(CreateItem(itTimeSignature, column));
            if (mark) mark->SetValueWord(time);
        }
    }
    if (FVersion >= 853) {
        if (block.Has(4)) s.ReadU8();
        if (block.Has(5)) FMeasureValues[index] = s.ReadI32();
    }
}

void TQVLegacyReader::ReadNotes(TQVMeasure* measure, int index) {
    TQVStream& s = FStream;
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 1);
    const bool n = New();
    for (uint16_t i = 0; i < count; ++i) {
        const TRecord r = ReadByteRecord(s);
        if (r.Code() == 28 || r.Code() == 29) {
            const uint8_t voice = RecordVoice(r);
            if (TQVMark* mark = AddMeasureMark(measure, r.Code(), RecordPosition(r), VoiceCode(voice), 0)) {
                mark->SetValueWord(RecordValue(r));
                mark->SetViewFlags(TQVViewStyle::vsAll, RecordFlags(r));
            }
            continue;
        }
        std::unique_ptr<TQVItem> item = NewItem(itNote, measure);
        auto* note = dynamic_cast<TQVNote*>(item.get());
        if (!note) continue;
        TQVRecord& d = note->Data();
        const int factor = FVersion < 848 ? 2 : 1;
        const uint16_t position = Ticks(n ? r.I16(14) : r.U8(11));
        const uint16_t duration = Ticks(n ? r.I16(2) : r.U8(2));
        int shift;
        if (n) {
            shift = (r.U8(11) & 0x7F) * 4;
            if (r.U8(11) & 0x80) shift = -shift;
        } else {
            shift = r.U8(15) * 4;
        }
        const uint8_t voice = (n ? r.U8(16) : r.U8(12)) & 15;
        const uint8_t velocity = n ? r.U8(8) : r.U8(6);
        const uint8_t flags = n ? r.U8(17) : r.U8(13);
        const uint8_t stem = n ? r.U8(7) : r.U8(5);
        d.SetU8(NoteRec::Pitch, static_cast<uint8_t>(((r.U8(0) - 21) & 0x0F) | (r.U8(1) << 4)));
        d.SetU16(NoteRec::Position, position);
        d.SetU16(NoteRec::Duration, duration);
        d.SetU16(NoteRec::Length, Ticks(n ? r.I16(12) : r.U8(10)));
        d.SetI16(NoteRec::PlayShift, ToI16(int64_t{shift} * factor));
        d.SetU16(NoteRec::PlayLength, Ticks(n ? r.I16(9) : r.U8(8)));
        d.SetU8(NoteRec::Velocity, velocity == 0 ? 64 : velocity);
        d.SetU8(NoteRec::VoiceCode, VoiceCode(voice));
        if (flags & 0x10) d.SetU8(NoteRec::HeadStyle, static_cast<uint8_t>((n ? r.U8(20) : r.U8(17)) + 4));
        note->SetViewFlags(TQVViewStyle::vsAll,
                           static_cast<uint8_t>(((stem & 0x80) ? 1 << NoteFlag::StemDown : 0) |
                                                ((n ? r.U8(6) : r.U8(4)) != 0 ? 1 << NoteFlag::Chord : 0)));
        d.SetU8(NoteRec::BeamFlags, BeamFlagsOf(duration));
        EnsureVoice(voice);
        FillVoiceRef(*note, note->VoiceCode());
        Place(measure, std::move(item));
        FStaffNotes[{FFileStaff, index}].push_back(note);
        if (const int tremolo = (stem >> 4) & 7; tremolo != 0) {
            if (TQVMark* mark = AddMeasureMark(measure, itTremolo, position, note->VoiceCode(), 0)) {
                mark->SetValueWord(static_cast<uint16_t>(tremolo));
                mark->SetViewFlags(TQVViewStyle::vsAll, 0x10);
            }
        }
        ReadAttached(measure, index, note);
    }
}

// The records attached to a note, then its effects.
void TQVLegacyReader::ReadAttached(TQVMeasure* measure, int index, TQVNote* note) {
    TQVStream& s = FStream;
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 1);
    const uint16_t position = note->Position();
    const uint8_t voiceCode = note->VoiceCode();
    for (uint16_t i = 0; i < count; ++i) {
        const TRecord r = ReadByteRecord(s);
        const uint8_t code = r.Code();
        switch (code) {
        case 120: ReadGraceGroup(measure, note, r); break;
        case 151:
        case 152: ReadSlurEnd(index, note, r); break;
        case 153:
        case 154:
            for (int k = 0; k < 3; ++k) s.ReadU16();
            break;
        case 108:
        case 109:
        case 117:
        case 118:
        case 114:
        case 119: {
            uint8_t type = itHandDirection;
            int variant = 0;
            if (code == 108) type = itPortamento;
            else if (code == 109) type = itStaccato;
            else if (code == 117) type = itOpenHiHat;
            else if (code == 118) type = itHalfOpenHiHat;
            else variant = code == 119 ? 1 : 0;
            if (TQVMark* mark = AddMeasureMark(measure, type, position, voiceCode, variant)) {
                if (type != itHandDirection) mark->SetViewFlags(TQVViewStyle::vsAll, 0x10);
                mark->SetOffsetX(TQVViewStyle::vsAll, ToI16(BiasedOffset(r.U8(1))));
                mark->SetOffsetY(TQVViewStyle::vsAll, ToI16(BiasedOffset(r.U8(2))));
            }
            break;
        }
        case 101:
        case 102:
            if (TQVMark* mark = AttachMark(note, itDots, position, voiceCode)) mark->SetValueWord(code - 101);
            break;
        default: {
            uint8_t type = 0;
            int variant = 0;
            if (code >= 103 && code <= 107) {
                type = itAccidental;
                variant = code - 103;
            } else if (code == 115 || code == 116) {
                type = itAccidental;
                variant = code - 110;
            } else if (code == 124 || code == 125) {
                type = itGlissando;
                variant = code - 124;
            } else if (code == 126 || code == 127) {
                type = itFall;
                variant = code - 126;
            } else if (code == 128) {
                type = itLift;
            }
            if (type == 0) break;
            if (TQVMark* mark = AttachMark(note, type, position, voiceCode)) mark->SetValue(static_cast<uint8_t>(variant));
            break;
        }
        }
    }
    if (FVersion <= 815) return;
    const uint16_t effects = s.ReadU16();
    s.CheckAvailable(effects, 1);
    const bool e = FVersion > 863;
    for (uint16_t i = 0; i < effects; ++i) {
        const TRecord r = ReadByteRecord(s);
        TQVItem* effect = CreateItem(itEffect, note);
        if (!effect) continue;
        TQVRecord& d = effect->Data();
        d.SetU8(EffectRec::Pitch, static_cast<uint8_t>((r.U8(2) << 4) | ((r.U8(1) - 1) & 0x0F)));
        d.SetI16(EffectRec::Start, static_cast<int16_t>(Ticks(e ? r.I16(3) : r.U8(3))));
        d.SetI16(EffectRec::Length, static_cast<int16_t>(Ticks(e ? r.I16(5) : r.U8(4))));
        d.SetU8(EffectRec::Origin, e ? r.U8(8) : r.U8(6));
    }
}

void TQVLegacyReader::ReadGraceGroup(TQVMeasure* measure, TQVNote* note, const TRecord& record) {
    TQVStream& s = FStream;
    std::unique_ptr<TQVItem> item = NewItem(itGraceGroup, measure);
    auto* group = dynamic_cast<TQVVorschlag*>(item.get());
    const uint8_t voiceCode = note->VoiceCode();
    const uint8_t flags = record.U8(1);
    if (group) {
        TQVRecord& d = group->Data();
        d.SetU16(GraceRec::Position, note->Position());
        d.SetU8(GraceRec::VoiceCode, voiceCode);
        d.SetU8(GraceRec::Flags, static_cast<uint8_t>(((flags & 0x80) ? 0x01 : 0) | ((flags & 0x40) ? 0x10 : 0)));
        Place(measure, std::move(item));
    }
    const uint16_t duration = Ticks(record.U8(2));
    const bool g = FVersion > 863;
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 3);
    for (uint16_t i = 0; i < count; ++i) {
        const TRecord r = ReadByteRecord(s);
        TQVNote* grace = group ? dynamic_cast<TQVNote*>(CreateItem(itNote, group)) : nullptr;
        auto accidental = [&](uint8_t code) {
            const int kind = GraceAccidental(code);
            if (!grace || kind < 0) return;
            if (TQVMark* mark = AttachMark(grace, itAccidental, grace->Position(), voiceCode))
                mark->SetValue(static_cast<uint8_t>(kind));
        };
        if (grace) {
            TQVRecord& d = grace->Data();
            d.SetU8(NoteRec::Pitch, static_cast<uint8_t>((r.U8(2) << 4) | (r.U8(1) & 0x0F)));
            d.SetU16(NoteRec::Position, Ticks(g ? r.I16(4) : r.U8(9)));
            d.SetU16(NoteRec::Duration, duration);
            d.SetU16(NoteRec::Length, duration);
            d.SetU8(NoteRec::Velocity, g ? r.U8(8) : r.U8(3));
            d.SetU8(NoteRec::VoiceCode, voiceCode);
            d.SetU8(NoteRec::BeamFlags, BeamFlagsOf(duration));
            if (!g) accidental(r.U8(8));
        }
        const uint16_t accidentals = s.ReadU16();
        s.CheckAvailable(accidentals, 1);
        for (uint16_t k = 0; k < accidentals; ++k) accidental(ReadByteRecord(s).Code());
    }
    // A slur from the first grace note, in the note's voice.
    if (group && (flags & 0x20) && group->GetNoteCount() > 0) {
        if (TQVItem* liga = CreateItem(itLiga, group->GetNote(0))) liga->Data().SetU8(LigaRec::EndVoice, voiceCode);
    }
}

// A slur or tie that ends at this note, from a note read earlier: its staff,
// measure and index among the notes of that staff read in that measure.
void TQVLegacyReader::ReadSlurEnd(int index, TQVNote* note, const TRecord& record) {
    TQVStream& s = FStream;
    const int staff = s.ReadU16();
    const int startMeasure = s.ReadU16();
    const size_t startIndex = s.ReadU16();
    const auto notes = FStaffNotes.find({staff, startMeasure});
    if (notes == FStaffNotes.end() || startIndex >= notes->second.size() || startMeasure > index) return;
    TQVNote* start = notes->second[startIndex];
    if (start == note) return;
    int64_t span = int64_t{note->Position()} - start->Position();
    for (int m = startMeasure; m < index && span <= MaxTick; ++m) span += MeasureLength(m);
    if (span < 0 || span > MaxTick) return;
    const int startEnd = start->Position() + start->Length();
    const bool tie = start->VoiceCode() == note->VoiceCode() &&
                     start->Data().U8(NoteRec::Pitch) == note->Data().U8(NoteRec::Pitch) &&
                     ((startMeasure == index && startEnd == note->Position()) ||
                      (startMeasure == index - 1 && startEnd == MeasureLength(startMeasure) && note->Position() == 0));
    auto* liga = dynamic_cast<TQVLiga*>(CreateItem(itLiga, start));
    if (!liga) return;
    const bool down = record.Code() == 152;
    liga->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(span));
    liga->Data().SetU8(LigaRec::EndVoice, note->VoiceCode());
    liga->SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>((tie ? 0x10 : 0) | (down ? 0x01 : 0)));
    const int curve = down ? LineSpaces(1) : -LineSpaces(1);
    liga->SetStartY(TQVViewStyle::vsAll, ToI16(curve + BiasedOffset(record.U8(1))));
    liga->SetEndY(TQVViewStyle::vsAll, ToI16(curve + BiasedOffset(record.U8(2))));
}

void TQVLegacyReader::ReadRests(TQVMeasure* measure) {
    TQVStream& s = FStream;
    const uint16_t count = s.ReadU16();
    const bool attached = FVersion >= 640;
    s.CheckAvailable(count, attached ? 3 : 1);
    const bool n = New();
    for (uint16_t i = 0; i < count; ++i) {
        const TRecord r = ReadByteRecord(s);
        std::unique_ptr<TQVItem> item = NewItem(itRest, measure);
        auto* rest = dynamic_cast<TQVPause*>(item.get());
        if (rest) {
            TQVRecord& d = rest->Data();
            const uint8_t voice = (n ? r.U8(12) : r.U8(8)) & 15;
            d.SetU16(RestRec::Position, Ticks(n ? r.I16(1) : r.U8(1)));
            d.SetU16(RestRec::Duration, Ticks(n ? r.I16(3) : r.U8(2)));
            d.SetU16(RestRec::Length, Ticks(n ? r.I16(7) : r.U8(5)));
            d.SetU8(RestRec::VoiceCode, VoiceCode(voice));
            EnsureVoice(voice);
            if (FStaff && FStaff->GetVoiceCount() > 1) {
                const int offset = FScore.FSettings.U16(ScoreRec::RestOffset);
                rest->SetOffsetY(TQVViewStyle::vsAll, ToI16(voice != 0 ? offset : -offset));
            }
            Place(measure, std::move(item));
        }
        if (!attached) continue;
        const uint16_t marks = s.ReadU16();
        s.CheckAvailable(marks, 1);
        for (uint16_t k = 0; k < marks; ++k) {
            // Only the first byte is used; the buffer holds five.
            const uint8_t code = ReadCappedRecord(s, 5).Code();
            if (rest && (code == 101 || code == 102))
                if (TQVMark* mark = AttachMark(rest, itDots, rest->Position(), rest->VoiceCode()))
                    mark->SetValueWord(code - 101);
        }
    }
}

void TQVLegacyReader::ReadItems(TQVMeasure* measure) {
    TQVStream& s = FStream;
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 1);
    for (uint16_t i = 0; i < count; ++i) {
        const TRecord r = ReadByteRecord(s);
        switch (r.Code()) {
        case 51: ReadChord(measure, r); break;
        case 240: ReadLyric(measure, r); break;
        case 140: ReadTuplet(measure, r); break;
        case 200: {
            // A group of text records: read and dropped.
            const uint16_t texts = s.ReadU16();
            s.CheckAvailable(texts, 1);
            for (uint16_t k = 0; k < texts; ++k) {
                if (ReadByteRecord(s).Code() != '=') continue;
                std::string text;
                ReadScoreString(s, text);
                TQVStringList lines;
                ReadStringList(s, lines);
            }
            break;
        }
        case 228: break; // a mark of no type this build has
        case 230: ReadBend(measure, r); break;
        default: {
            const TMarkCode mark = MeasureMarkOf(r.Code());
            const int value = mark.Variant >= 0 ? mark.Variant : r.U8(1);
            if (TQVMark* made = AddMeasureMark(measure, mark.Type, RecordPosition(r), VoiceCode(RecordVoice(r)), value))
                made->SetViewFlags(TQVViewStyle::vsAll, RecordFlags(r));
            break;
        }
        }
    }
}

// A chord symbol: its chord bytes (from version 880 on) and its text (from
// version 816 on, not kept); 8 line spaces above the staff.
void TQVLegacyReader::ReadChord(TQVMeasure* measure, const TRecord& record) {
    TQVStream& s = FStream;
    std::unique_ptr<TQVItem> item = NewItem(itChordSymbol, measure);
    auto* chord = dynamic_cast<TQVChord*>(item.get());
    if (chord) {
        chord->Data().SetU16(ChordRec::Position, RecordPosition(record));
        chord->Data().SetU8(ChordRec::VoiceCode, VoiceCode(RecordVoice(record)));
        chord->SetOffsetY(TQVViewStyle::vsAll, ToI16(LineSpaces(8)));
        Place(measure, std::move(item));
    }
    std::string text;
    if (FVersion < 880) {
        ReadScoreString(s, text);
    } else {
        const uint16_t entries = s.ReadU16();
        s.CheckAvailable(entries, 3);
        for (uint16_t i = 0; i < entries; ++i) {
            ReadByteRecord(s);
            ReadScoreString(s, text);
        }
        const std::vector<uint8_t> bytes = s.ReadBytes(s.ReadU8());
        if (chord && bytes.size() >= 2) chord->SetChordData(bytes);
    }
    if (FVersion >= 816) ReadScoreString(s, text);
}

void TQVLegacyReader::ReadLyric(TQVMeasure* measure, const TRecord& r) {
    TQVStream& s = FStream;
    const bool l = FVersion > 851;
    const size_t at = l ? 3 : 2; // the size; the fields follow it in order
    std::unique_ptr<TQVItem> item = NewItem(itLyric, measure);
    auto* lyric = dynamic_cast<TQVLyric*>(item.get());
    std::string text;
    TQVStringList lines;
    if (lyric) {
        TQVRecord& d = lyric->Data();
        d.SetU16(LyricRec::Position, Ticks(l ? r.I16(1) : r.U8(1)));
        d.SetU8(LyricRec::VoiceCode, VoiceCode(0));
        if (r.U8(at) != 0) lyric->SetFontSize(r.U8(at));
        lyric->SetViewFlags(TQVViewStyle::vsAll, r.U8(at + 1));
        lyric->SetOffsetY(TQVViewStyle::vsAll, StepOffset(r.U8(at + 3), r.U8(at + 2)));
        lyric->SetOffsetX(TQVViewStyle::vsAll, ToI16(BiasedOffset(r.U8(at + 4))));
        d.SetU16(LyricRec::Rotation, r.U16(at + 10));
        Place(measure, std::move(item));
    }
    ReadScoreString(s, text);
    ReadStringList(s, lines);
    if (lyric) {
        lyric->Text = text;
        lyric->Lines = lines;
    }
}

// A tuplet: its number, span and note values, evened out to fill the span;
// the notes of its voice inside the span take their places from them.
void TQVLegacyReader::ReadTuplet(TQVMeasure* measure, const TRecord& r) {
    TQVStream& s = FStream;
    const uint16_t count = s.ReadU16();
    const std::vector<uint8_t> values = s.ReadBytes(count);
    const uint16_t position = RecordPosition(r);
    const int span = RecordValue(r);
    const uint8_t voiceCode = VoiceCode(RecordVoice(r));
    TQVMark* mark = AddMeasureMark(measure, itTuplet, position, voiceCode, r.U8(1));
    if (!mark) return;
    int64_t total = 0;
    for (uint8_t v : values) total += v * (FVersion < 851 ? 8 : 4);
    if (values.empty() || total <= 0 || span <= 0) return;
    std::vector<uint16_t>& noteValues = mark->Slots();
    noteValues.clear();
    int64_t sum = 0, previous = 0;
    for (uint8_t v : values) {
        sum += v * (FVersion < 851 ? 8 : 4);
        const int64_t end = sum * span / total;
        noteValues.push_back(static_cast<uint16_t>(end - previous));
        previous = end;
    }
    mark->SetValueWord(static_cast<uint16_t>(span / static_cast<int>(values.size())));
    // The first positions inside the span at which notes of the voice start,
    // as many as there are note values; each takes the next value.
    auto inSpan = [&](const TQVItem* item) {
        if (!IsNoteType(item->ItemType()) || item->Data().U8(NoteRec::VoiceCode) != voiceCode) return false;
        const int at = item->Data().U16(NoteRec::Position);
        return at >= position && at < position + span;
    };
    std::set<int> starts;
    for (const TQVItem* item : measure->Items()) {
        if (!inSpan(item)) continue;
        starts.insert(item->Data().U16(NoteRec::Position));
        if (starts.size() > noteValues.size()) starts.erase(std::prev(starts.end()));
    }
    std::map<int, std::pair<int, uint16_t>> places; // old position: new position and length
    int at = position;
    size_t next = 0;
    for (int start : starts) {
        places[start] = {at, noteValues[next]};
        at += noteValues[next++];
    }
    // Notes that move take their new keys in the measure's order.
    const auto order = FOrders.find(measure);
    const bool ordered = order != FOrders.end() && order->second.Keys.size() == static_cast<size_t>(measure->GetItemCount());
    for (int i = 0; i < measure->GetItemCount(); ++i) {
        TQVItem* item = measure->GetItem(i);
        if (!inSpan(item)) continue;
        const auto place = places.find(item->Data().U16(NoteRec::Position));
        if (place == places.end()) continue;
        auto* note = static_cast<TQVNote*>(item);
        note->SetPosition(static_cast<uint16_t>(place->second.first));
        note->Data().SetU16(NoteRec::Length, place->second.second);
        if (ordered) {
            order->second.Keys[i] = OrderKeyOf(*note);
            order->second.Note(order->second.Keys[i]);
        }
    }
}

// A bend: its place, its height above the staff step, and its width and
// height from the four values.
void TQVLegacyReader::ReadBend(TQVMeasure* measure, const TRecord& r) {
    std::unique_ptr<TQVItem> item = NewItem(itBend, measure);
    auto* bend = dynamic_cast<TQVBend*>(item.get());
    if (!bend) return;
    TQVRecord& d = bend->Data();
    d.SetU16(BendRec::Position, RecordPosition(r));
    d.SetU8(BendRec::VoiceCode, VoiceCode(RecordVoice(r)));
    bend->SetOffsetY(TQVViewStyle::vsAll, RecordStepOffset(r));
    const size_t at = New() ? 18 : 14;
    const int64_t x1 = int64_t{r.I16(at)} * 8 - 8000, y1 = 8000 - int64_t{r.I16(at + 2)} * 8;
    const int64_t x2 = int64_t{r.I16(at + 4)} * 8 - 8000, y2 = 8000 - int64_t{r.I16(at + 6)} * 8;
    if (x2 > x1) bend->SetSegment(1, TQVViewStyle::vsAll, ToI16(x2 - x1));
    if (y2 > y1) d.SetI16(BendRec::Height, ToI16(y2 - y1));
    Place(measure, std::move(item));
}

// Rests fill the voices, the measure is beamed, and the notes of a chord
// take the stem direction of its first note.
void TQVLegacyReader::FinishMeasure(TQVMeasure* measure) {
    measure->FillRests(false, MeasureLength(measure->Index()), false, -1, false);
    measure->Rebeam(0, -1, true, nullptr, true);
    std::map<std::pair<int, int>, const TQVNote*> chords;
    for (TQVItem* item : measure->Items()) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note) continue;
        const auto [first, added] = chords.try_emplace({note->VoiceCode(), note->Position()}, note);
        if (added) continue;
        for (TQVViewStyle vs : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
            const uint8_t down = first->second->GetViewFlags(vs) & (1 << NoteFlag::StemDown);
            note->SetViewFlags(vs, static_cast<uint8_t>((note->GetViewFlags(vs) & ~(1 << NoteFlag::StemDown)) | down));
        }
    }
}

// --- column marks -----------------------------------------------------------------

void TQVLegacyReader::ReadColumnMarks() {
    TQVStream& s = FStream;
    const uint16_t columns = s.ReadU16();
    s.CheckAvailable(columns, 2);
    for (uint16_t c = 0; c < columns; ++c) {
        const uint16_t count = s.ReadU16();
        s.CheckAvailable(count, 2);
        for (uint16_t i = 0; i < count; ++i) AddColumnMark(c, ReadWordRecord(s));
    }
}

void TQVLegacyReader::AddColumnMark(int column, const TRecord& r) {
    uint8_t type = 0;
    switch (r.Code()) {
    case 'G': type = itSegno; break;
    case 'H':
    case 'I': type = itCoda; break;
    case 'J': type = itDaCapo; break;
    case 'K': type = itDalSegno; break;
    case 'L': type = itRehearsal; break;
    case 'P': type = itMeasureNumber; break;
    case 'Q': type = itPieceEnd; break;
    case 'R': type = itSectionEnd; break;
    case 'U': type = itRepeatStart; break;
    case 'V': type = itRepeatEnd; break;
    case 'W': type = itVolta; break;
    case 'X': type = itMultiRest; break;
    case 'c': type = itTempo; break;
    default: return; // "3" and codes of no mark
    }
    const bool positional = FVersion >= 852;
    const uint16_t position = r.Code() == 'c' ? Ticks(positional ? r.I16(1) : r.U8(1)) : 0;
    TQVColumn* target = FPiece->EnsureColumn(column);
    for (const TQVItem* item : target->Items()) {
        if (item->ItemType() != type) continue;
        if (!IsPositionalColumnMark(type) || item->Data().U16(MarkRec::Position) == position) return;
    }
    auto* mark = dynamic_cast<TQVMark*>(CreateItem(type, target));
    if (!mark) return;
    mark->SetPosition(position);
    constexpr TQVViewStyle all = TQVViewStyle::vsAll;
    switch (r.Code()) {
    case 'G':
    case 'H':
    case 'I':
    case 'J':
    case 'K':
        mark->SetOffsetX(all, ToI16(BiasedOffset(r.U8(1))));
        mark->SetOffsetY(all, ToI16(BiasedOffset(r.U8(2))));
        break;
    case 'L': mark->SetOffsetY(all, ToI16(r.U8(1) * 8)); break;
    case 'P':
        mark->SetValueWord(r.U8(1));
        mark->SetOffsetY(all, ToI16(BiasedOffset(r.U8(2))));
        break;
    case 'Q':
    case 'R':
    case 'V': {
        const auto value = FMeasureValues.find(column);
        if (value != FMeasureValues.end())
            mark->SetValueWord(static_cast<uint16_t>(std::clamp<int32_t>(value->second, 0, MaxTick)));
        break;
    }
    case 'W':
        mark->SetValue(r.U8(1));
        mark->SetValueWord(r.U8(2));
        mark->SetOffsetY(all, ToI16(BiasedOffset(r.U8(3)) - LineSpaces(4)));
        break;
    case 'X': mark->SetValueWord(r.U8(1)); break;
    case 'c': {
        mark->SetValueWord(static_cast<uint16_t>(std::max<int16_t>(r.I16(4), 0)));
        const int note = positional ? r.U8(3) : r.U8(2) * (FVersion < 851 ? 2 : 1);
        mark->SetValue(TempoNoteCode(note));
        if (positional) mark->SetOffsetX(all, ToI16(static_cast<int8_t>(r.U8(7)) * 8));
        mark->SetOffsetY(all, ToI16(BiasedOffset(r.U8(6)) - 384));
        break;
    }
    default: break;
    }
}

// --- page objects -------------------------------------------------------------------

void TQVLegacyReader::ReadPageObjects() {
    const uint16_t count = FStream.ReadU16();
    FStream.CheckAvailable(count, 2);
    for (uint16_t i = 0; i < count; ++i) AddPageObject(ReadWordRecord(FStream));
}

void TQVLegacyReader::AddPageObject(const TRecord& r) {
    TQVStream& s = FStream;
    TQVObject* owner = FOnePart ? static_cast<TQVObject*>(&FScore) : static_cast<TQVObject*>(FPart);
    constexpr TQVViewStyle all = TQVViewStyle::vsAll;
    auto coordinate = [&](size_t at) { return ToI16(int64_t{r.I16(at)} * 8 - 8000); };
    auto size = [&](size_t at) { return ToI16(int64_t{r.I16(at)} * 8); };
    switch (r.Code()) {
    case 61: {
        auto* text = dynamic_cast<TQVText*>(CreateItem(itText, owner));
        std::string name;
        TQVStringList lines;
        ReadScoreString(s, name);
        ReadStringList(s, lines);
        if (!text) return;
        TQVRecord& d = text->Data();
        text->SetX(all, size(1));
        text->SetY(all, size(3));
        d.SetI32(TextRec::Color, r.I32(5));
        d.SetU8(TextRec::DrawFlags, r.U8(9));
        if (r.U8(10) != 0) text->SetFontSize(r.U8(10));
        d.SetU8(TextRec::FontStyle, r.U8(11));
        d.SetU16(TextRec::Page, 1);
        text->FontName = name;
        text->Lines = lines;
        break;
    }
    case 62: {
        auto* image = dynamic_cast<TQVImage*>(CreateItem(itImage, owner));
        TQVPicture ignored;
        ReadPictureBlock(s, image ? image->Picture : ignored);
        if (!image) return;
        TQVRecord& d = image->Data();
        image->SetX(all, coordinate(1));
        image->SetY(all, coordinate(3));
        d.SetI16(ImageRec::Width, size(5));
        d.SetI16(ImageRec::Height, size(7));
        d.SetU8(ImageRec::DrawFlags, r.U8(9));
        d.SetU16(ImageRec::Page, 1);
        break;
    }
    case 63: {
        auto* line = dynamic_cast<TQVLine*>(CreateItem(itLine, owner));
        if (!line) return;
        line->SetX1(all, coordinate(1));
        line->SetY1(all, coordinate(3));
        line->SetX2(all, coordinate(5));
        line->SetY2(all, coordinate(7));
        line->Data().SetI32(LineRec::LineColor, r.I32(9));
        line->SetLineWidth(r.U8(14));
        line->Data().SetU16(LineRec::Page, 1);
        break;
    }
    case 64:
    case 65:
    case 66:
    case 67:
    case 68: {
        const bool rectangle = r.Code() <= 65;
        const uint8_t type = static_cast<uint8_t>(rectangle ? itRectangle + (r.Code() - 64) : itArc + (r.Code() - 66));
        auto* box = dynamic_cast<TQVBoxItem*>(CreateItem(type, rectangle ? static_cast<TQVObject*>(&FScore) : owner));
        if (!box) return;
        TQVRecord& d = box->Data();
        box->SetX(all, coordinate(1));
        box->SetY(all, coordinate(3));
        d.SetI16(rectangle ? RectRec::Width : ArcRec::Width, size(5));
        d.SetI16(rectangle ? RectRec::Height : ArcRec::Height, size(7));
        const size_t colour = rectangle ? 9 : 13;
        d.SetI32(rectangle ? RectRec::LineColor : ArcRec::LineColor, r.I32(colour));
        d.SetU8(rectangle ? RectRec::DrawFlags : ArcRec::DrawFlags, r.U8(colour + 4));
        if (rectangle) box->SetLineWidth(r.U8(colour + 5));
        d.SetU16(rectangle ? RectRec::Page : ArcRec::Page, 1);
        break;
    }
    default: break;
    }
}

} // namespace qv
