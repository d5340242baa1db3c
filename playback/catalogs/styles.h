// The element styles (".stl"): per style id the default element that new
// elements of that kind take their look from.
#pragma once

#include "model/item.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Builds the default element of a style id, marked as a style template
// element; nil for an id that names no element.
std::unique_ptr<TQVItem> CreateStyleElement(uint32_t id);

// One entry of a style: its id and its default element (nil when the id
// names none).
class TQVStyleItem : public TQVObject {
public:
    // With the id's default element.
    explicit TQVStyleItem(uint32_t id);
    const char* ClassName() const override { return "TQVStyleItem"; }

    uint32_t Id = 0;
    std::unique_ptr<TQVItem> Item;
};

class TQVStyle {
public:
    TQVStyle() = default;
    TQVStyle(const TQVStyle&) = delete;
    TQVStyle& operator=(const TQVStyle&) = delete;

    // The template's base name.
    std::string Name = "Default";
    uint16_t Version = 0;
    bool Modified = false;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TQVStyleItem* GetEntry(int index) const;
    // The entry of an id; nil when absent.
    TQVStyleItem* Find(uint32_t id) const;
    // The entry of an id; an absent id gets a new entry with its default
    // element, appended, and marks the style modified.
    TQVStyleItem* Get(uint32_t id);
    void SetModified() { Modified = true; }
    void Clear() { FItems.clear(); }

    // Replaces the entries by the file's; a file that is not a style, too new
    // or damaged raises EQVError and leaves the style as it was. An entry
    // that fails inside its record is skipped.
    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;
    // Reads Name.stl from the user's templates folder, else the program's;
    // when neither has it the style stays as it is.
    void LoadFromTemplate(const std::string& userTemplates, const std::string& programTemplates);
    // Writes Name.stl into the user's templates folder (made when missing)
    // through a complete new file, and clears Modified.
    void Save(const std::string& userTemplates);

private:
    std::vector<std::unique_ptr<TQVStyleItem>> FItems;
};

} // namespace qv
