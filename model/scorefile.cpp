// The native score file ("Brasvel data file"), the score settings stream, and
// loading and saving score files.
#include "model/block.h"
#include "model/column.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "platform/base/inifile.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr uint8_t PlainMarker = 251;
constexpr uint8_t LockedMarker = 252;
constexpr uint8_t LegacyMarkers[] = {245, 250};
const std::string Signature = "Brasvel data file";
constexpr uint16_t FileSections = 21;
constexpr uint16_t SettingsSections = 11;
constexpr uint16_t MaxPieces = 10000;
constexpr uint16_t MaxScoreItems = 10000;

// Line widths that files before version 1040 held only as eighths.
constexpr std::pair<size_t, size_t> OldLineWidths[] = {
    {ScoreRec::StaffLineEighths, ScoreRec::StaffLineWidth},     {ScoreRec::StemEighths, ScoreRec::StemWidth},
    {ScoreRec::BeamEighths, ScoreRec::BeamWidth},               {ScoreRec::TupletBracketEighths, ScoreRec::TupletBracketWidth},
    {ScoreRec::BeamSpaceEighths, ScoreRec::BeamSpace},          {ScoreRec::ThinEndLineEighths, ScoreRec::ThinEndLine},
    {ScoreRec::BoldEndLineEighths, ScoreRec::BoldEndLine},      {ScoreRec::EndLineSpaceEighths, ScoreRec::EndLineSpace},
    {ScoreRec::MeasureLineEighths, ScoreRec::MeasureLineWidth},
};

// The settings record section: u16 stored length and the bytes; a longer
// record is cut, a shorter one leaves the rest as it is.
uint16_t ReadSettingsRecord(TQVStream& s, TQVRecord& record) {
    const uint16_t length = s.ReadU16();
    s.CheckAvailable(length);
    const size_t own = record.Size();
    s.ReadBuffer(record.Data(), std::min<size_t>(length, own));
    if (length > own) s.Skip(length - own);
    if (record.I32(ScoreRec::PageCount) > 1000) record.SetI32(ScoreRec::PageCount, 0);
    return length;
}

void WriteFonts(TQVStream& s, const std::vector<TQVTextFont>& fonts) {
    const size_t count = std::min<size_t>(fonts.size(), 0xFFFF);
    s.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        WriteScoreString(s, fonts[i].Name);
        s.WriteU32(static_cast<uint32_t>(fonts[i].Size));
    }
}

// Entry i's name (and, when takeValues, its value) replaces that of the
// score's entry i; entries beyond the stored count keep theirs.
void ReadFonts(TQVStream& s, std::vector<TQVTextFont>& fonts, bool takeValues) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 6);
    for (uint16_t i = 0; i < count; ++i) {
        while (fonts.size() <= i) fonts.push_back(TQVTextFont{"", 0});
        std::string name = fonts[i].Name;
        ReadScoreString(s, name);
        fonts[i].Name = name;
        const uint32_t value = s.ReadU32();
        if (takeValues) fonts[i].Size = static_cast<int>(value);
    }
}

template <class List>
void WriteNamedList(TQVStream& s, const List& list) {
    const size_t count = std::min<size_t>(list.size(), 0xFFFF);
    s.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        WriteScoreString(s, list[i].Name);
        list[i].Data->SaveToStream(s);
    }
}

template <class List, class Data>
void ReadNamedList(TQVStream& s, List& list) {
    const uint16_t count = s.ReadU16();
    s.CheckAvailable(count, 6);
    for (uint16_t i = 0; i < count; ++i) {
        typename List::value_type entry;
        entry.Data = std::make_unique<Data>();
        ReadScoreString(s, entry.Name);
        list.push_back(std::move(entry));
        list.back().Data->LoadFromStream(s);
    }
}

} // namespace

// --- the settings stream ------------------------------------------------------

void TQVScore::SaveSettingsToStream(TQVStream& s) {
    s.WriteU16(SettingsSections);
    s.WriteU16(static_cast<uint16_t>(FSettings.Size()));
    s.WriteBuffer(FSettings.Data(), FSettings.Size());
    FPage->SaveToStream(s);
    WriteScoreString(s, Composer);
    WriteScoreString(s, Poet);
    WriteScoreString(s, Rights);
    WriteStringList(s, FDescription);
    WriteDrumStyles(s);
    WriteDrumMap(s);
    // The same layout from section 9 on for writer and reader: the fonts,
    // the terms and the second page settings.
    WriteFonts(s, FTextFonts);
    WriteNamedList(s, FTerms);
    FSecondPage->SaveToStream(s);
}

void TQVScore::LoadSettingsFromStream(TQVStream& s) {
    const uint16_t count = s.ReadU16();
    if (count >= 1) ReadSettingsRecord(s, FSettings);
    if (count >= 2) FPage->LoadFromStream(s);
    if (count >= 3) ReadScoreString(s, Composer);
    if (count >= 4) ReadScoreString(s, Poet);
    if (count >= 5) ReadScoreString(s, Rights);
    if (count >= 6) ReadStringList(s, FDescription);
    ClearDrumStyles();
    if (count >= 7) ReadDrumStyles(s);
    ClearDrumMap();
    if (count >= 8) ReadDrumMap(s);
    if (count >= 9) ReadFonts(s, FTextFonts, true);
    if (count >= 10) {
        ClearTerms();
        ReadNamedList<TQVTermList, TQVTermData>(s, FTerms);
    }
    if (count >= 11) FSecondPage->LoadFromStream(s);
}

// --- the native file ------------------------------------------------------------

void TQVScore::SaveToStream(TQVStream& s) {
    FFileVersion = QVFileVersion;
    TQVScoreView* view = GetActiveWindow();
    const bool locked = FProtected;

    // The piece (and part) a piece or part file holds: the cursor's, or the
    // first without a window.
    TQVPiece* scopePiece = nullptr;
    TQVPart* scopePart = nullptr;
    if (FSaveScope != 0) {
        scopePiece = view ? GetActivePiece() : GetPiece(0);
        if (FSaveScope == 2 && scopePiece)
            scopePart = view ? scopePiece->GetPart(view->FCursorPart) : scopePiece->GetPart(0);
    }

    s.WriteU8(locked ? LockedMarker : PlainMarker);
    WriteScoreString(s, Signature);
    s.WriteU16(QVFileVersion);
    s.WriteU16(FileSections);

    // 1. The settings record, with the page count cleared and, for a part
    // file, the part view style.
    FSettings.SetU16(ScoreRec::PageFlagCount, static_cast<uint16_t>(std::min<size_t>(FPageFlags.size(), 0xFFFF)));
    TQVRecord stored = FSettings;
    stored.SetI32(ScoreRec::PageCount, 0);
    if (FSaveScope == 2) stored.SetU8(ScoreRec::ViewStyle, static_cast<uint8_t>(TQVViewStyle::vsPart));
    s.WriteU16(static_cast<uint16_t>(stored.Size()));
    s.WriteBuffer(stored.Data(), stored.Size());

    // 2. Page settings.
    FPage->SaveToStream(s);

    // 3 and 4. Pieces and score-level items; a locked file has the items first.
    auto writePieces = [&] {
        if (FSaveScope == 0) {
            s.WriteU16(static_cast<uint16_t>(std::min(FPieces.Count(), int(MaxPieces))));
            for (int i = 0; i < FPieces.Count() && i < MaxPieces; ++i) FPieces[i]->SaveToStream(s);
        } else if (scopePiece) {
            s.WriteU16(1);
            scopePiece->SaveToStream(s, scopePart);
        } else {
            s.WriteU16(0);
        }
    };
    auto writeItems = [&] { WriteChildItems(s, &FItems); };
    if (locked) {
        writeItems();
        writePieces();
    } else {
        writePieces();
        writeItems();
    }

    // 5 to 8. Texts.
    WriteScoreString(s, Composer);
    WriteScoreString(s, Poet);
    WriteScoreString(s, Rights);
    WriteStringList(s, FDescription);
    // 9 to 11. Drum styles, drum map, user symbols.
    WriteDrumStyles(s);
    WriteDrumMap(s);
    WriteUserSymbols(s);
    // 12, 13. The window's zoom and tempo.
    s.WriteI32(view ? view->FZoom : 100);
    s.WriteI32(view ? view->FTempoScale : 100);
    // 14, 15. Leading pages and page flags.
    s.WriteI16(FSettings.I16(ScoreRec::LeadingPages));
    s.WriteBuffer(FPageFlags.data(), FSettings.U16(ScoreRec::PageFlagCount));
    // 16. Fonts.
    WriteFonts(s, FTextFonts);
    // 17, 18. Sound clips and terms.
    WriteNamedList(s, FSounds);
    WriteNamedList(s, FTerms);
    // 19. The edit lock: a byte and the password's hash.
    s.WriteU8(0);
    WriteScoreString(s, StoredPassword());
    // 20. The part views' page settings.
    FSecondPage->SaveToStream(s);
    // 21. Bottom offsets per page.
    const size_t offsets = std::min<size_t>(FStaffBottomOffsets.size(), 0xFFFF);
    s.WriteU16(static_cast<uint16_t>(offsets));
    for (size_t i = 0; i < offsets; ++i) s.WriteI16(FStaffBottomOffsets[i]);
}

void TQVScore::LoadFromStream(TQVStream& s) {
    BeginUpdate();
    const bool wasLoading = FLoading;
    FLoading = true;
    try {
        ReadNativeFile(s);
    } catch (...) {
        FLoading = wasLoading;
        EndUpdate();
        RebuildDrumLookup();
        throw;
    }
    FLoading = wasLoading;
    EndUpdate();
    RebuildDrumLookup();
}

void TQVScore::ReadNativeFile(TQVStream& s) {
    FSettings.SetU8(ScoreRec::StyleFlags, 0);
    FSettings.SetU8(ScoreRec::AlignLastSystem, 1);
    FSettings.SetU8(ScoreRec::AlignLastPage, 1);
    for (int i = 0; i < 10; ++i) FSettings.SetU8(ScoreRec::SystemInterval + i, 0);
    FFileVersion = 0;
    FHeldViewSettings.reset();
    ClearPieces();
    ClearItems();

    const uint8_t marker = s.ReadU8();
    if (std::find(std::begin(LegacyMarkers), std::end(LegacyMarkers), marker) != std::end(LegacyMarkers)) {
        LoadLegacyStream(s, marker);
        return;
    }
    if (marker != PlainMarker && marker != LockedMarker) throw EQVError("This is not Brasvel file");
    std::string signature;
    ReadScoreString(s, signature);
    if (signature != Signature) throw EQVError("This is not Brasvel file");
    const uint16_t version = s.ReadU16();
    FFileVersion = version;
    FProtected = marker == LockedMarker;
    const uint16_t sections = s.ReadU16();

    if (sections >= 1) {
        const uint16_t length = ReadSettingsRecord(s, FSettings);
        if (length <= 105) FSettings.SetU8(ScoreRec::AlignLastPage, FSettings.U8(ScoreRec::AlignStaves));
    }
    TQVScoreView* view = GetActiveWindow();
    if (sections >= 2) FPage->LoadFromStream(s);

    auto readPieces = [&] {
        if (sections < 3) return;
        const uint16_t count = s.ReadU16();
        if (count > MaxPieces) throw EQVError("Error reading pieces");
        s.CheckAvailable(count, 6);
        for (uint16_t i = 0; i < count; ++i) AddPiece()->LoadFromStream(s);
    };
    auto readItems = [&] {
        if (sections < 4) return;
        const uint16_t count = s.ReadU16();
        if (count > MaxScoreItems) throw EQVError("Error reading score items");
        s.CheckAvailable(count, 5);
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t type = s.ReadU8();
            TQVItem* item = CreateItem(type, this);
            if (!item) {
                SkipBlock(s);
                continue;
            }
            std::unique_ptr<TQVItem> orphan(item->InOwnerList() ? nullptr : item);
            item->SetStreamVersion(version);
            item->LoadFromStream(s);
            if (type == itLyric) { // score-level lyrics are dropped
                orphan.release();
                delete item;
            }
        }
    };
    if (marker == LockedMarker) {
        readItems();
        readPieces();
    } else {
        readPieces();
        readItems();
    }

    if (sections >= 5) ReadScoreString(s, Composer);
    if (sections >= 6) ReadScoreString(s, Poet);
    if (sections >= 7) ReadScoreString(s, Rights);
    if (sections >= 8) ReadStringList(s, FDescription);
    if (sections >= 9) ReadDrumStyles(s);
    if (sections >= 10) ReadDrumMap(s);
    if (sections >= 11) ReadUserSymbols(s);
    if (sections >= 12) {
        const int32_t zoom = s.ReadI32();
        if (view && zoom < 1000) view->SetZoom(zoom);
    }
    if (sections >= 13) {
        // Playback divides by the tempo percentage: keep it in a usable range.
        const int32_t tempo = s.ReadI32();
        if (view) view->SetTempoScale(std::clamp(tempo, 10, 1000));
    }
    if (sections >= 14) FSettings.SetI16(ScoreRec::LeadingPages, s.ReadI16());
    if (sections >= 15) {
        FPageFlags = s.ReadBytes(FSettings.U16(ScoreRec::PageFlagCount));
    } else {
        FPageFlags.clear();
    }
    if (sections >= 16) ReadFonts(s, FTextFonts, version >= 1077);
    if (sections >= 17) ReadNamedList<TQVSoundList, TQVSoundData>(s, FSounds);
    if (sections >= 18) ReadNamedList<TQVTermList, TQVTermData>(s, FTerms);
    if (sections >= 19) {
        s.ReadU8();
        std::string password;
        ReadScoreString(s, password);
        FPassword = password;
    }
    if (sections >= 20) FSecondPage->LoadFromStream(s);
    if (sections >= 21) {
        const uint16_t count = s.ReadU16();
        s.CheckAvailable(count, 2);
        FStaffBottomOffsets.assign(count, 0);
        for (uint16_t i = 0; i < count; ++i) FStaffBottomOffsets[i] = s.ReadI16();
    }

    // Fix-ups of older versions.
    if (version < 1033) {
        FSecondPage->Assign(*FPage);
        FSecondPage->SetPaperSize(TQVPaperSize::A4);
    }
    if (FPageFlags.empty()) FSettings.SetU16(ScoreRec::PageFlagCount, 0);
    if (version < 1040)
        for (auto [eighths, tenths] : OldLineWidths)
            FSettings.SetSingle(tenths, static_cast<float>(EighthsToTenths(FSettings.U16(eighths))));
    FSettings.SetI32(ScoreRec::StemLength, 21);
    const int32_t rounded = FSettings.I32(ScoreRec::ScaleRounded);
    if (rounded != 0 && rounded != Round(Scale())) FSettings.SetDouble(ScoreRec::Scale, rounded);
}

// --- files ----------------------------------------------------------------------

namespace {

std::string Extension(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The first bytes of an open file (fewer for a shorter one); the file is
// left at its start.
std::vector<uint8_t> ScoreFileHead(TQVFileStream& file, size_t count) {
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(file.Size(), static_cast<int64_t>(count))));
    head.resize(file.Read(head.data(), head.size()));
    file.SetPosition(0);
    return head;
}

bool HeadStartsWith(const std::vector<uint8_t>& head, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    return head.size() >= at + length && std::memcmp(head.data() + at, text, length) == 0;
}

// A native file starts with its marker; the current layout's marker is
// followed by the signature.
bool IsNativeHead(const std::vector<uint8_t>& head) {
    if (head.empty()) return false;
    const uint8_t marker = head[0];
    if (std::find(std::begin(LegacyMarkers), std::end(LegacyMarkers), marker) != std::end(LegacyMarkers)) return true;
    if (marker != PlainMarker && marker != LockedMarker) return false;
    return head.size() >= 3 && head[1] == Signature.size() && head[2] == 0 && HeadStartsWith(head, 3, Signature.c_str());
}

// A native file cut inside its head (or empty): what there is of it is the
// start of a head of the current layout.
bool IsCutNativeHead(const std::vector<uint8_t>& head) {
    if (head.size() >= 3 + Signature.size()) return false;
    if (!head.empty() && head[0] != PlainMarker && head[0] != LockedMarker) return false;
    if (head.size() > 1 && head[1] != Signature.size()) return false;
    if (head.size() > 2 && head[2] != 0) return false;
    for (size_t i = 3; i < head.size(); ++i)
        if (head[i] != static_cast<uint8_t>(Signature[i - 3])) return false;
    return true;
}

// A Standard MIDI File, or a RIFF file holding one.
bool IsMidiHead(const std::vector<uint8_t>& head) {
    return HeadStartsWith(head, 0, "MThd") || (HeadStartsWith(head, 0, "RIFF") && HeadStartsWith(head, 8, "RMID"));
}

// A Guitar Pro file: its header, a length byte and up to 30 letters, says
// "FICHIER GUITAR" (in any case), as every version's does.
constexpr size_t GuitarProHeadBytes = 31;
bool IsGuitarProHead(const std::vector<uint8_t>& head) {
    static constexpr char Start[] = "FICHIER GUITAR";
    constexpr size_t length = sizeof Start - 1;
    if (head.empty() || std::min<size_t>(head[0], head.size() - 1) < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::toupper(head[1 + i]) != Start[i]) return false;
    return true;
}

// XML text in any encoding: the first character after byte-order marks
// and blanks (and the zero bytes of UTF-16 and UTF-32) is "<". A head of
// nothing but those from a longer file is no XML either.
constexpr size_t XmlHeadBytes = 4096;
bool IsXmlHead(const std::vector<uint8_t>& head, int64_t fileSize) {
    for (const uint8_t byte : head) {
        if (byte == 0 || byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == 0xEF || byte == 0xBB ||
            byte == 0xBF || byte == 0xFE || byte == 0xFF)
            continue;
        return byte == '<';
    }
    return fileSize <= static_cast<int64_t>(head.size());
}

// Opens a score file and checks what it starts with and its size before it
// is read: `notOfKind` when the head is not of the kind, the size message
// when it is larger than `maxBytes`.
void CheckScoreFile(const std::string& fileName, const std::function<bool(const std::vector<uint8_t>&, int64_t)>& isHead,
                    size_t headBytes, const char* notOfKind, int64_t maxBytes, const char* kind) {
    TQVFileStream file(fileName, TQVFileMode::OpenRead);
    if (!isHead(ScoreFileHead(file, headBytes), file.Size())) throw EQVError(notOfKind);
    if (file.Size() > maxBytes) throw EQVFileError(FileTooLargeText(fileName, file.Size(), maxBytes, kind));
}

} // namespace

// Writes a file through a temporary file beside it: the old file is replaced
// only by a complete new one, and survives any failure. The new file keeps
// the old one's permissions.
void ReplaceFile(const std::string& fileName, const std::function<void(TQVStream&)>& write) {
    WriteFileReplacing(fileName, write);
}

void TQVScore::NoteReadProblem(const std::string& problem) {
    constexpr size_t kept = 6;
    if (ReadProblems.size() < kept && std::find(ReadProblems.begin(), ReadProblems.end(), problem) == ReadProblems.end())
        ReadProblems.push_back(problem);
}

void TQVScore::LoadFromFile(const std::string& fileName) {
    ReadProblems.clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        throw EQVFileError("Cannot open file \"" + fileName + "\". There is no such file.");
    const std::string ext = Extension(fileName);
    if (ext == ".mid" || ext == ".midi" || ext == ".rmi" || ext == ".kar") {
        if (!FImporter) throw EQVError("Reading MIDI files is not supported yet");
        LoadMIDIFile(fileName);
        return;
    }
    if (ext == ".gp3" || ext == ".gp4" || ext == ".gp5") {
        if (!FImporter) throw EQVError("Reading Guitar Pro files is not supported yet");
        CheckScoreFile(
            fileName, [](const std::vector<uint8_t>& head, int64_t) { return IsGuitarProHead(head); },
            GuitarProHeadBytes, "Unsupported Version: not a Guitar Pro file", MaxGuitarProFileBytes, "Guitar Pro file");
        TQVFileStream file(fileName, TQVFileMode::OpenRead);
        ImportFile([&] { FImporter->ReadGuitarPro(file); });
        return;
    }
    if (ext == ".mxl") throw EQVError("Reading compressed MusicXML files (.mxl) is not supported yet");
    if (ext == ".xml" || ext == ".musicxml") {
        // Without a MusicXML reader the score is left as it was.
        if (!FImporter) throw EQVError("Reading MusicXML files is not supported yet");
        LoadMusicXMLFile(fileName);
        return;
    }

    // A damaged native score is not opened: a score read in part would
    // look whole, and saving it would lose the rest for good.
    const char* const cutText =
        "Stream read error: the file ends inside its data (it is damaged or cut short); a damaged score file is "
        "not opened";
    if (std::filesystem::file_size(fileName, error) == 0 && !error)
        throw EQVReadError("The file is empty: it holds no score");
    CheckScoreFile(
        fileName,
        [cutText](const std::vector<uint8_t>& head, int64_t) {
            if (IsCutNativeHead(head)) throw EQVReadError(cutText);
            return IsNativeHead(head);
        },
        3 + Signature.size(),
        "This is not Brasvel file", MaxNativeFileBytes, "score file");
    TQVMemoryStream memory;
    memory.LoadFromFile(fileName, MaxNativeFileBytes);
    BeginUpdate();
    try {
        ClearPieces();
        ClearItems();
        ClearDrumStyles();
        memory.SetPosition(0);
        LoadFromStream(memory);
    } catch (const EQVReadError&) {
        EndUpdate();
        // The bare stream error says nothing of the file: it ends too soon.
        throw EQVReadError(cutText);
    } catch (...) {
        EndUpdate();
        throw;
    }
    RequestReadPlayData(false);
    EndUpdate();
}

void TQVScore::RequestReadPlayData(bool velocities) {
    FReadPlayDataPending = true;
    FReadVelocitiesPending = FReadVelocitiesPending || velocities;
}

// The layout of the batch a file was read in is done: the dynamic levels of
// what was read (also when pagination does not work them out), the
// velocities from them (for a file of another format), then how its
// ornaments and grace notes play, laid out once more where they change what
// plays. Read inside an outer batch (a document being opened), this waits
// for that batch's end, so that the one layout there is settled.
void TQVScore::SettleReadPlayData() {
    const bool velocities = FReadVelocitiesPending;
    FReadPlayDataPending = false;
    FReadVelocitiesPending = false;
    for (TQVPiece* piece : FPieces) piece->ComputeDynamics();
    if (velocities) CalcAllVelocities();
    CalcAllEffects();
}

// The score before a file of another format is read into it: empty, with
// the page and system distance of a new score, never those of the file read
// into it before (as the native reader takes its own).
void TQVScore::ClearForImport() {
    ClearPieces();
    ClearItems();
    ClearDrumStyles();
    FPage->Assign(TQVPage(this));
    TQVRecord fresh(ScoreRec::Size);
    InitScoreSettings(fresh);
    FSettings.SetExtended(ScoreRec::SystemInterval, fresh.Extended(ScoreRec::SystemInterval));
}

// A file of another format is read into the cleared score inside one update
// batch; the batch's end lays out what was read, also after a reader's error
// (which is passed on), and the velocities are then worked out from the
// dynamics the file gave, and how its ornaments and grace notes play. Its
// page and system distance are its own or a new score's.
void TQVScore::ImportFile(const std::function<void()>& read) {
    BeginUpdate();
    auto finish = [&] {
        RequestReadPlayData(true);
        EndUpdate();
    };
    try {
        ClearForImport();
        read();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// A MusicXML file is read from the file itself.
void TQVScore::LoadMusicXMLFile(const std::string& fileName) {
    CheckScoreFile(fileName, IsXmlHead, XmlHeadBytes, "This is not MusicXML file!", MaxMusicXMLFileBytes,
                   "MusicXML file");
    TQVFileStream file(fileName, TQVFileMode::OpenRead);
    ImportFile([&] { LoadFromMusicXML(file); });
}

// A MIDI file is read whole into memory first. As ImportFile, for a file
// that gives how each note plays (its velocities, and the times and lengths
// the notes sound apart from their written values): those stay as read, not
// worked out again from marks.
void TQVScore::LoadMIDIFile(const std::string& fileName) {
    CheckScoreFile(
        fileName, [](const std::vector<uint8_t>& head, int64_t) { return IsMidiHead(head); }, 12,
        "This is not a MIDI file", MaxMidiFileBytes, "MIDI file");
    TQVMemoryStream memory;
    memory.LoadFromFile(fileName, MaxMidiFileBytes);
    memory.SetPosition(0);
    BeginUpdate();
    auto finish = [&] {
        EndUpdate();
        for (TQVPiece* piece : FPieces) piece->ComputeDynamics();
    };
    try {
        ClearForImport();
        ImportMIDI(memory);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TQVScore::SaveToFile(const std::string& fileName) {
    TQVMemoryStream memory;
    SaveToStream(memory);
    ReplaceFile(fileName, [&](TQVStream& file) { file.WriteBuffer(memory.Data().data(), memory.Data().size()); });
    FModified = false;
}

void TQVScore::SaveScopeToFile(const std::string& fileName, int scope) {
    FSaveScope = scope;
    try {
        TQVMemoryStream memory;
        SaveToStream(memory);
        FSaveScope = 0;
        ReplaceFile(fileName, [&](TQVStream& file) { file.WriteBuffer(memory.Data().data(), memory.Data().size()); });
    } catch (...) {
        FSaveScope = 0;
        throw;
    }
}

void TQVScore::SavePieceToFile(const std::string& fileName) { SaveScopeToFile(fileName, 1); }

void TQVScore::SavePartToFile(const std::string& fileName) { SaveScopeToFile(fileName, 2); }

} // namespace qv
