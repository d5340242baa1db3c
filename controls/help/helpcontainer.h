// The help container (".xcf"): one file holding many help pages and their
// pictures behind two directories. The reader keeps the file's bytes and
// checks every offset and length against them: a record that does not fit
// the file, or is larger than a record may be, is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/picture.h"

namespace qv {

inline constexpr int64_t HelpMaxFileBytes = 16 * 1024 * 1024;
inline constexpr int64_t HelpMaxRecordBytes = 4 * 1024 * 1024;

// ASCII comparison without regard to case, as help names are compared.
bool HelpSameName(std::string_view a, std::string_view b);

class THelpContainer {
public:
    struct TEntry {
        std::string Name;   // single-byte, as stored
        uint32_t Offset = 0;
    };
    enum class TRecord { Ok, NoMarker, Bad };

    // Reads a file of at most HelpMaxFileBytes; false (and empty) when it is
    // missing, unreadable or larger.
    bool LoadFromFile(const std::string& fileName);
    void LoadFromBytes(std::vector<uint8_t> bytes);
    void Clear();

    // The page directory sorted by name without regard to case, repeated
    // names dropped; empty when the file lacks the page directory marker.
    const std::vector<TEntry>& Pages() const { return FPages; }
    // The picture directory in file order.
    const std::vector<TEntry>& Pictures() const { return FPictures; }

    // The first page of that name (without regard to case), or -1.
    int FindPage(std::string_view name) const;
    // A page's markup, pointing into the file's bytes. NoMarker: the record
    // lacks the page marker; Bad: it lies outside the file or is too long.
    TRecord PageMarkup(int index, std::string_view& markup) const;
    // The first picture of that name: its kind and bytes. False when it is
    // not listed, its record is damaged, too long, of an unknown kind or a
    // metafile (not shown).
    bool PictureBytes(std::string_view name, TQVGraphicKind& kind, std::string_view& bytes) const;

private:
    void ReadDirectories();
    std::vector<uint8_t> FBytes;
    std::vector<TEntry> FPages;
    std::vector<TEntry> FPictures;
};

} // namespace qv
