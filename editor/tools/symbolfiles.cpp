/*
 * Turns symbol descriptions into file bytes and back, and locates their files in the template
 * folders. Loading runs from LoadByName to LoadFromFile, which takes the file into memory, and on
 * to ReadFromStream, whose first byte decides whether ReadItems or ReadOldItems builds the items.
 * Saving runs from SaveByName through SaveToFile to WriteToStream, which writes the new layout
 * whichever kind was read. Items belong to the description as their owner. Reading adds to the
 * item list without clearing it, so a description that already holds items has to be emptied
 * first.
 */
#include "editor/tools/symbolfiles.h"

#include "editor/setup/scoretemplate.h"
#include "model/graphics.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "platform/base/exception.h"
#include "playback/catalogs/catalogfile.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

constexpr uint8_t Marker = 0xA0;
constexpr uint8_t OldMarker = 0xC8;
constexpr const char* Title = "Brasvel symbol file";
constexpr uint16_t SectionCount = 5;

bool IsSymbolItemType(uint8_t type) { return type >= itText && type <= itArcChord; }

// Old records keep whole layout units; items keep eighths.
int16_t Eighths(int16_t units) {
    // The product is an int, so it can leave the 16-bit range before the clamp: 100 gives 800,
    // while 4096 gives 32768 and is stored as 32767.
    return static_cast<int16_t>(std::clamp(units * 8, INT16_MIN + 0, INT16_MAX + 0));
}

// One record of the old kind: its bytes, read by offset.
class TOldRecord {
public:
    explicit TOldRecord(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}
    size_t Size() const { return FBytes.size(); }
    // The accessors do not test their offsets. ReadOldItems compares Size() with OldRecordSize
    // before the fields are read; a field beyond that minimum needs its own size test, like the
    // angle in FillOldText.
    uint8_t U8(size_t at) const { return FBytes[at]; }
    int16_t Coord(size_t at) const {
        return Eighths(static_cast<int16_t>(FBytes[at] | (FBytes[at + 1] << 8)));
    }
    int16_t I16(size_t at) const { return static_cast<int16_t>(FBytes[at] | (FBytes[at + 1] << 8)); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(FBytes[at]) | (static_cast<uint32_t>(FBytes[at + 1]) << 8) |
               (static_cast<uint32_t>(FBytes[at + 2]) << 16) | (static_cast<uint32_t>(FBytes[at + 3]) << 24);
    }
    // The page number an item takes: the index + 1, or 0 (every page) when
    // bit 3 of the flag byte says the object is not attached to a page.
    uint16_t Page(size_t index, size_t flags) const {
        // The sum is an int, so index 255 gives page 256 and does not wrap to 0, which would mean
        // every page.
        return (FBytes[flags] & 0x08) ? 0 : static_cast<uint16_t>(FBytes[index] + 1);
    }

private:
    std::vector<uint8_t> FBytes;
};

// The fewest bytes an old record of a kind holds; 0 for an unknown kind.
size_t OldRecordSize(char kind) {
    // Each size is the highest offset that kind must have, plus one: a line is read up to byte 19
    // and needs 20. Reading a further field means raising the size here.
    switch (kind) {
    case '=': return 16;                   // text
    case '>': return 12;                   // picture
    case '?': return 20;                   // line
    case '@': case 'A': return 27;         // rectangle, ellipse
    case 'B': case 'C': case 'D': return 35; // arc, pie, segment
    default: return 0;
    }
}

// The picture after an old picture record: u16 marker 1, u16 kind (256 to
// 260), i32 byte count, the bytes. Another marker or kind skips the bytes.
void ReadOldPicture(TQVStream& stream, TQVImage& image) {
    const uint16_t marker = stream.ReadU16();
    const uint16_t kind = stream.ReadU16();
    // Marker, kind and count are read before they are judged, so a foreign picture can be stepped
    // over by its byte count and the next record still starts in the right place.
    const int32_t count = stream.ReadI32();
    if (count < 0) throw EQVReadError("The picture's byte count is negative");
    stream.CheckAvailable(static_cast<uint64_t>(count));
    if (marker != 1 || kind < 256 || kind > 260) {
        stream.Skip(count);
        return;
    }
    TQVGraphic* graphic = image.Picture.NewGraphic(static_cast<TQVGraphicKind>(kind));
    if (count > 0) graphic->LoadFromStream(stream, count);
}

// The font name and the lines follow the fixed record in the stream. They must be read to their
// end, or ReadOldItems would take leftover bytes for the length of the next record.
void FillOldText(TQVStream& stream, const TOldRecord& r, TQVText& text) {
    text.SetX(TQVViewStyle::vsAll, r.Coord(2));
    text.SetY(TQVViewStyle::vsAll, r.Coord(4));
    text.Data().SetU16(TextRec::Page, r.Page(6, 9));
    text.SetFontSize(static_cast<float>(r.U8(7)));
    text.Data().SetU8(TextRec::FontStyle, r.U8(8));
    text.Data().SetU8(TextRec::DrawFlags, r.U8(9));
    text.Data().SetU32(TextRec::Color, r.U32(12));
    if (r.Size() >= 18) text.Data().SetI16(TextRec::Angle, r.I16(16));
    ReadStreamString(stream, text.FontName);
    const uint16_t lines = stream.ReadU16();
    stream.CheckAvailable(lines, 2);
    for (uint16_t i = 0; i < lines; ++i) {
        std::string line;
        ReadStreamString(stream, line);
        text.Lines.push_back(std::move(line));
    }
}

// Fills what rectangles, ellipses and arcs share. The two record layouts hold these fields at
// different offsets, so the caller passes them. ItemType() chooses between RectRec and ArcRec, so
// SetType has to come first.
void FillOldBox(const TOldRecord& r, TQVBoxItem& box, size_t widthByte, size_t colour, size_t style,
                size_t fill, size_t fillStyle, size_t flags, size_t page) {
    box.SetX(TQVViewStyle::vsAll, r.Coord(2));
    box.SetY(TQVViewStyle::vsAll, r.Coord(4));
    box.SetLineWidth(static_cast<float>(r.U8(widthByte)));
    TQVRecord& d = box.Data();
    d.SetU32(box.ItemType() >= itArc ? ArcRec::LineColor : RectRec::LineColor, r.U32(colour));
    d.SetU8(box.ItemType() >= itArc ? ArcRec::PenStyle : RectRec::PenStyle, r.U8(style));
    d.SetU32(box.ItemType() >= itArc ? ArcRec::FillColor : RectRec::FillColor, r.U32(fill));
    d.SetU8(box.ItemType() >= itArc ? ArcRec::BrushStyle : RectRec::BrushStyle, r.U8(fillStyle));
    d.SetU16(box.ItemType() >= itArc ? ArcRec::Page : RectRec::Page, r.Page(page, flags));
}

} // namespace

bool IsSymbolBaseName(const std::string& name) {
    return IsValidTemplateName(name) && name.find("..") == std::string::npos;
}

// Whatever follows the last dot is replaced: "flute" gives "flute.smb", but "v1.2" gives "v1.smb".
// Folder parts stay, which save-as relies on.
std::string SymbolFileName(const std::string& typed) {
    return std::filesystem::path(typed).replace_extension(".smb").string();
}

TQVSymbolDescription::~TQVSymbolDescription() { FItems.Clear(); }

// The item enters FItems through SetOwner and AttachItem, so nothing is added here. One that
// already has this owner is left alone and is not listed twice; null is ignored.
void TQVSymbolDescription::AddItem(TQVItem* item) {
    if (item && item->Owner() != this) item->SetOwner(this);
}

// CreateItem attaches the copy through its owner argument, so no AddItem is needed; a type it
// returns null for is left out. Name, Group and FileName stay as they were.
void TQVSymbolDescription::AssignSymbol(const TQVUserSymbol& symbol) {
    ClearItems();
    for (int i = 0; i < symbol.Items().Count(); ++i) {
        const TQVItem* source = symbol.Items()[i];
        if (TQVItem* copy = CreateItem(source->ItemType(), this)) copy->Assign(*source);
    }
    Width = symbol.SymbolWidth();
    Height = symbol.SymbolHeight();
    Loaded = true;
}

void TQVSymbolDescription::WriteToStream(TQVStream& stream) const {
    stream.WriteU8(Marker);
    WriteStreamString(stream, Title);
    stream.WriteU16(SymbolFileVersion);
    stream.WriteU16(SectionCount);
    WriteStreamString(stream, Name);
    WriteStreamString(stream, Group);
    stream.WriteI32(Width);
    stream.WriteI32(Height);
    // The count field has 16 bits. Capping it and looping to the same number keeps the count and
    // the items written in step.
    const int count = std::min(FItems.Count(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        stream.WriteU8(FItems[i]->ItemType());
        FItems[i]->SaveToStream(stream);
    }
}

// The marker selects both the version limit and the item reader. Fields are stored as they are
// read, so after an error the description can hold new and earlier values mixed, with Loaded set.
void TQVSymbolDescription::ReadFromStream(TQVStream& stream) {
    Loaded = true;
    const uint8_t marker = stream.ReadU8();
    if (marker != Marker && marker != OldMarker) throw EQVError("File is not symbol");
    std::string title;
    ReadStreamString(stream, title);
    Version = stream.ReadU16();
    const bool old = marker == OldMarker;
    if (!old && Version > SymbolFileVersion) throw EQVError("Version of file is more then 4.0");
    if (old && Version > OldSymbolFileVersion) throw EQVError("Version of file is more then 3.2");
    const uint16_t sections = stream.ReadU16();
    // Sections build on one another: a new file that declares 2 gives Name and Group and leaves
    // extent and items alone. Sections after the fifth are not read.
    if (sections >= 1) ReadStreamString(stream, Name);
    if (sections >= 2) ReadStreamString(stream, Group);
    if (sections >= 3) Width = stream.ReadI32();
    if (sections >= 4) Height = stream.ReadI32();
    if (old) {
        Width *= 9;
        Height *= 9;
    }
    if (sections >= 5) old ? ReadOldItems(stream) : ReadItems(stream);
}

void TQVSymbolDescription::ReadItems(TQVStream& stream) {
    const uint16_t count = stream.ReadU16();
    stream.CheckAvailable(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t type = stream.ReadU8();
        // A kind a symbol cannot hold ends the list; the items read stay.
        if (!IsSymbolItemType(type)) return;
        // The item readers keep what a short block holds; a symbol file
        // cut inside a block is damaged as a whole.
        const int64_t start = stream.Position();
        // The length at the head of the block is read ahead and tested; then the position goes
        // back, because LoadFromStream starts at the block's head.
        stream.CheckAvailable(stream.ReadU32());
        stream.SetPosition(start);
        // The item joins the list as it is made, before its contents are read, so a failed read
        // has to delete it again.
        TQVItem* item = CreateItem(type, this);
        if (!item) return;
        // The block is read by the layout of QVFileVersion, not by the Version from the file's
        // header.
        item->SetStreamVersion(QVFileVersion);
        try {
            item->LoadFromStream(stream);
        } catch (...) {
            delete item;
            throw;
        }
    }
}

// An entry is a length byte, a record of that length and, for texts and pictures, data behind it.
// Items are built without an owner and held by a unique_ptr, so an error halfway destroys the item
// before it reaches the list.
void TQVSymbolDescription::ReadOldItems(TQVStream& stream) {
    const uint16_t count = stream.ReadU16();
    stream.CheckAvailable(count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t length = stream.ReadU8();
        const TOldRecord r(stream.ReadBytes(length));
        const char kind = length > 0 ? static_cast<char>(r.U8(0)) : '\0';
        const size_t needed = OldRecordSize(kind);
        // An unknown kind is skipped with its record.
        if (needed == 0) continue;
        if (r.Size() < needed) throw EQVReadError("A record of the symbol file is too short");
        std::unique_ptr<TQVItem> item;
        switch (kind) {
        case '=': {
            auto text = std::make_unique<TQVText>(nullptr);
            FillOldText(stream, r, *text);
            item = std::move(text);
            break;
        }
        case '>': {
            auto image = std::make_unique<TQVImage>(nullptr);
            image->SetX(TQVViewStyle::vsAll, r.Coord(2));
            image->SetY(TQVViewStyle::vsAll, r.Coord(4));
            image->Data().SetI16(ImageRec::Width, r.Coord(6));
            image->Data().SetI16(ImageRec::Height, r.Coord(8));
            image->Data().SetU16(ImageRec::Page, r.Page(10, 11));
            image->Data().SetU8(ImageRec::DrawFlags, r.U8(11));
            ReadOldPicture(stream, *image);
            item = std::move(image);
            break;
        }
        case '?': {
            auto line = std::make_unique<TQVLine>(nullptr);
            line->SetX1(TQVViewStyle::vsAll, r.Coord(2));
            line->SetY1(TQVViewStyle::vsAll, r.Coord(4));
            line->SetX2(TQVViewStyle::vsAll, r.Coord(6));
            line->SetY2(TQVViewStyle::vsAll, r.Coord(8));
            line->SetLineWidth(static_cast<float>(r.U8(10)));
            line->Data().SetU32(LineRec::LineColor, r.U32(12));
            line->Data().SetU8(LineRec::PenStyle, r.U8(16));
            line->Data().SetU16(LineRec::Page, r.Page(19, 18));
            item = std::move(line);
            break;
        }
        case '@':
        case 'A': {
            auto box = std::make_unique<TQVRectangle>(nullptr);
            box->SetType(kind == '@' ? itRectangle : itEllipse);
            box->Data().SetI16(RectRec::Width, r.Coord(6));
            box->Data().SetI16(RectRec::Height, r.Coord(8));
            FillOldBox(r, *box, 10, 12, 16, 20, 24, 25, 26);
            item = std::move(box);
            break;
        }
        default: {
            auto arc = std::make_unique<TQVArc>(nullptr);
            // 'B', 'C' and 'D' run parallel to the item types from itArc on, so 'C' gives itArc +
            // 1.
            arc->SetType(static_cast<uint8_t>(itArc + (kind - 'B')));
            TQVRecord& d = arc->Data();
            d.SetI16(ArcRec::Width, r.Coord(6));
            d.SetI16(ArcRec::Height, r.Coord(8));
            d.SetI16(ArcRec::StartX, r.Coord(10));
            d.SetI16(ArcRec::StartY, r.Coord(12));
            d.SetI16(ArcRec::EndX, r.Coord(14));
            d.SetI16(ArcRec::EndY, r.Coord(16));
            FillOldBox(r, *arc, 18, 20, 24, 28, 32, 33, 34);
            item = std::move(arc);
            break;
        }
        }
        AddItem(item.release());
    }
}

bool TQVSymbolDescription::LoadFromFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    try {
        TQVFileStream file(path, TQVFileMode::OpenRead);
        if (file.Size() > MaxSymbolFileSize) throw EQVError("The file is larger than 16 MiB");
        TQVMemoryStream stream(file.ReadBytes(static_cast<size_t>(file.Size())));
        ReadFromStream(stream);
    } catch (const EQVError& e) {
        throw EQVError(path + ": " + e.Message());
    }
    return true;
}

// A name that fails the test gives false, like a missing file. EnsureLoaded tests the name first
// to tell the two apart.
bool TQVSymbolDescription::LoadByName(const TQVSymbolFolders& folders) {
    if (!IsSymbolBaseName(FileName)) return false;
    const std::string file = FindTemplateFile(folders.UserTemplates, folders.ProgramTemplates,
                                              SymbolFileName(FileName));
    return !file.empty() && LoadFromFile(file);
}

// FileName is not tested here. The / of std::filesystem drops the left side when the right is
// absolute, so SaveByName tests the name before asking for the path.
std::string TQVSymbolDescription::TargetPath(const TQVSymbolFolders& folders) const {
    return (std::filesystem::path(folders.UserTemplates) / SymbolFileName(FileName)).string();
}

void TQVSymbolDescription::SaveByName(const TQVSymbolFolders& folders) const {
    if (!IsSymbolBaseName(FileName)) throw EQVError("\"" + FileName + "\" is no symbol file name");
    std::error_code error;
    std::filesystem::create_directories(folders.UserTemplates, error);
    SaveToFile(TargetPath(folders));
}

void TQVSymbolDescription::SaveToFile(const std::string& path) const {
    ReplaceFile(path, [this](TQVStream& stream) { WriteToStream(stream); });
}

} // namespace qv
