/*
 * Turns numeric style ids into preconfigured score elements and keeps a list of them that can be
 * loaded and saved. PresetOf maps an id to an item type and presets, CreateStyleElement builds the
 * item and applies the presets that suit its class, and a style entry holds the result. Loading
 * starts from that same default element and then reads the stored one over it. Get creates entries
 * on demand and marks the style modified, while Save clears the mark once the file is written.
 */
#include "playback/catalogs/styles.h"

#include "model/lyric.h"
#include "model/mark.h"
#include "model/score.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "playback/catalogs/catalogfile.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

const TQVCatalogKind StyleKind{StyleMarker, "File is not Style", "Error reading Style file"};
// Set on every element built here and set again after an element is loaded.
constexpr uint8_t StyleTemplateFlag = 0x08; // run-time flag bit 3

// What a style id builds: the item type and the presets it sets.
struct TStylePreset {
    // Type 0 means that the id names no element. In the other presets, -1 or a zero offset means
    // that a mark keeps the value it was created with.
    uint8_t Type = 0;
    int TextKind = -1;     // texts
    float FontSize = 0;    // texts, lyrics, page marks (whole points)
    bool Bold = false;     // texts
    int OptionBits = -1;   // marks: the view flags of both views
    int Value = -1;        // marks: the value byte
    int PresetByte = -1;   // marks: the variant byte
    int16_t OffsetY = 0;   // marks, syllables
    int PageMarkKind = -1; // page marks
};

// Ids with presets have their own case; the rest of 11 to 24 and 26 to 39 need only a type and
// come from the tables. Id 25 lies between the two ranges because it has presets.
TStylePreset PresetOf(uint32_t id) {
    static const uint8_t marks11to24[] = {117, 50, 45, 141, 142, 143, 116, 122, 133, 149, 70, 71, 72, 131};
    static const uint8_t marks26to39[] = {151, 113, 114, 115, 118, 121, 123, 170, 130, 172, 120, 119, 31, 111};
    TStylePreset p;
    switch (id) {
    case 1: p = {.Type = itText, .TextKind = 1, .FontSize = 26, .Bold = true}; break;
    case 2: case 3: p = {.Type = itText, .TextKind = 1, .FontSize = 13, .Bold = true}; break;
    // A syllable under the staff, where the settings' positions put a
    // lyric (270 below the staff's top line).
    case 4: p = {.Type = itLyric, .FontSize = 11, .OffsetY = 270}; break;
    case 5: p = {.Type = itExpression, .FontSize = 12}; break;
    case 6: p = {.Type = itDynamic, .OptionBits = 3}; break;
    case 7: p = {.Type = itTempo, .OffsetY = -140}; break;
    // A page number (kind 0) in 12 points.
    case 8: p = {.Type = itPageMark, .FontSize = 12, .PageMarkKind = 0}; break;
    case 9: p = {.Type = itMeasureNumber, .OptionBits = 2, .Value = 10}; break;
    case 10: p = {.Type = itPartName, .FontSize = 12}; break;
    case 25: p = {.Type = itOctaveLine, .OptionBits = 2, .PresetByte = 1}; break;
    case 40: p = {.Type = itTimeSignature, .OptionBits = 1}; break;
    case 41: p = {.Type = itMultiRest, .OptionBits = 1}; break;
    case 42: p = {.Type = itRehearsal}; break;
    case 43: p = {.Type = itClef, .OptionBits = 1}; break;
    case 44: p = {.Type = itDaCapo, .OptionBits = 3, .Value = 10}; break;
    case 45: p = {.Type = itNote}; break;
    case 46: p = {.Type = itRest}; break;
    case 47: p = {.Type = itText, .TextKind = 2, .FontSize = 11}; break;
    case 48: p = {.Type = itHang}; break;
    case 49: p = {.Type = itStopped}; break;
    case 50: p = {.Type = itFingering}; break;
    case 51: p = {.Type = itVolta}; break;
    case 52: p = {.Type = itTuplet, .OptionBits = 2, .Value = 8}; break;
    default:
        // The tables start at the first id of their range: id 12 gives index 1 and type 50, id 27
        // gives index 1 and type 113. Other ids, such as 0 or 53, keep type 0.
        if (id >= 11 && id <= 24) p.Type = marks11to24[id - 11];
        else if (id >= 26 && id <= 39) p.Type = marks26to39[id - 26];
        break;
    }
    return p;
}

} // namespace

// Returns null both for an id without a type and when CreateItem yields nothing, so callers have
// to test the result.
std::unique_ptr<TQVItem> CreateStyleElement(uint32_t id) {
    const TStylePreset p = PresetOf(id);
    if (p.Type == 0) return nullptr;
    std::unique_ptr<TQVItem> item(CreateItem(p.Type, nullptr));
    if (!item) return nullptr;
    // The class of the created item, not the id, decides which presets apply. The first matching
    // branch wins, so the general mark case comes last, after the page mark.
    if (auto* text = dynamic_cast<TQVText*>(item.get())) {
        text->Data().SetU8(TextRec::TextKind, static_cast<uint8_t>(p.TextKind));
        text->SetFontSize(p.FontSize);
        if (p.Bold) text->Data().SetBit(TextRec::FontStyle, 0, true);
    } else if (auto* lyric = dynamic_cast<TQVLyric*>(item.get())) {
        lyric->SetFontSize(p.FontSize);
        if (p.OffsetY != 0) lyric->SetOffsetY(TQVViewStyle::vsAll, p.OffsetY);
    } else if (dynamic_cast<TQVPageMark*>(item.get())) {
        item->Data().SetU8(PageMarkRec::MarkKind, static_cast<uint8_t>(p.PageMarkKind));
        item->Data().SetU8(PageMarkRec::FontSize, static_cast<uint8_t>(p.FontSize));
    } else if (auto* mark = dynamic_cast<TQVMark*>(item.get())) {
        // Zero is a real value for these three presets, so they are tested against -1 rather than
        // for being nonzero.
        if (p.OptionBits >= 0) mark->SetViewFlags(TQVViewStyle::vsAll, static_cast<uint8_t>(p.OptionBits));
        if (p.Value >= 0) mark->SetValue(static_cast<uint8_t>(p.Value));
        if (p.PresetByte >= 0) mark->Data().SetU8(MarkRec::Variant, static_cast<uint8_t>(p.PresetByte));
        if (p.OffsetY != 0) mark->SetOffsetY(TQVViewStyle::vsAll, p.OffsetY);
    }
    item->FRunFlags |= StyleTemplateFlag;
    return item;
}

TQVStyleItem::TQVStyleItem(uint32_t id) : Id(id), Item(CreateStyleElement(id)) {}

// --- the style -------------------------------------------------------------------

TQVStyleItem* TQVStyle::GetEntry(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].get() : nullptr;
}

// Should a loaded file hold an id twice, both entries stay in the list, but only the first is
// found here.
TQVStyleItem* TQVStyle::Find(uint32_t id) const {
    for (const auto& entry : FItems)
        if (entry->Id == id) return entry.get();
    return nullptr;
}

// Even a pure lookup can change the style: an unknown id is added too, with a null Item, so the
// result is never null but its Item may be.
TQVStyleItem* TQVStyle::Get(uint32_t id) {
    if (TQVStyleItem* entry = Find(id)) return entry;
    FItems.push_back(std::make_unique<TQVStyleItem>(id));
    Modified = true;
    return FItems.back().get();
}

// Entries collect in a local list, and FItems and Version change only after ReadCatalog returns.
// Modified is not touched, so loading does not clear an earlier mark.
void TQVStyle::LoadFromStream(TQVStream& stream) {
    std::vector<std::unique_ptr<TQVStyleItem>> read;
    uint16_t version = 0;
    ReadCatalog(stream, StyleKind, [&](TQVStream& s) {
        std::unique_ptr<TQVStyleItem> entry;
        const bool ok = ReadCatalogRecord(s, [&](TQVStream& r, uint16_t fields) {
            // Raising here makes the record fail, so an entry without an id does not reach the
            // list.
            if (fields < 1) throw EQVReadError(); // an entry without its id
            // Building the entry from its id creates the element with the right class and
            // defaults, which the element's own data is then read into.
            entry = std::make_unique<TQVStyleItem>(r.ReadU32());
            if (fields >= 2 && entry->Item) {
                // The version has to be set before the read, since the element's loader is given
                // no version with the stream.
                entry->Item->SetStreamVersion(QVFileVersion);
                entry->Item->LoadFromStream(r);
                entry->Item->FRunFlags |= StyleTemplateFlag;
            }
        });
        if (ok && entry) read.push_back(std::move(entry));
    }, &version);
    FItems = std::move(read);
    Version = version;
}

void TQVStyle::SaveToStream(TQVStream& stream) const {
    const size_t count = std::min<size_t>(FItems.size(), 0xFFFF);
    WriteCatalogHeader(stream, StyleMarker, "Quavertone style file", static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const TQVStyleItem& entry = *FItems[i];
        // The field count tells the reader whether element data follows the id: 2 with an element,
        // 1 without.
        WriteCatalogRecord(stream, entry.Item ? 2 : 1, [&](TQVStream& s) {
            s.WriteU32(entry.Id);
            if (entry.Item) entry.Item->SaveToStream(s);
        });
    }
}

void TQVStyle::LoadFromTemplate(const std::string& userTemplates, const std::string& programTemplates) {
    const std::string file = FindTemplateFile(userTemplates, programTemplates, Name + ".stl");
    if (file.empty()) return;
    TQVFileStream stream(file, TQVFileMode::OpenRead);
    LoadFromStream(stream);
}

void TQVStyle::Save(const std::string& userTemplates) {
    std::error_code error;
    // With the error-code overload a file system error does not throw here, and control goes on to
    // the write in either case.
    std::filesystem::create_directories(userTemplates, error);
    ReplaceFile((std::filesystem::path(userTemplates) / (Name + ".stl")).string(),
                [&](TQVStream& stream) { SaveToStream(stream); });
    // Comes last so that an exception from the write leaves the style marked as modified.
    Modified = false;
}

} // namespace qv
