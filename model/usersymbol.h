// A named group of free objects and marks that the user saved as a symbol of
// the score: an entry of the score's user-symbol list, not an item.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

namespace UserSymbolRec {
constexpr size_t Size = 12;
constexpr size_t SymbolWidth = 0;  // i16
constexpr size_t SymbolHeight = 2; // i16
constexpr size_t SymbolKind = 4;
} // namespace UserSymbolRec

class TQVUserSymbol : public TQVObject, public TQVItemOwner {
public:
    TQVUserSymbol();
    ~TQVUserSymbol() override;
    const char* ClassName() const override { return "TQVUserSymbol"; }

    TQVRecord& Data() { return FData; }
    const TQVRecord& Data() const { return FData; }
    int16_t SymbolWidth() const { return FData.I16(UserSymbolRec::SymbolWidth); }
    int16_t SymbolHeight() const { return FData.I16(UserSymbolRec::SymbolHeight); }
    void SetSymbolSize(int16_t width, int16_t height) {
        FData.SetI16(UserSymbolRec::SymbolWidth, width);
        FData.SetI16(UserSymbolRec::SymbolHeight, height);
    }

    const TQVItemList& Items() const { return FItems; }
    void ClearItems() { FItems.Clear(); }
    // Appends a copy of each item (types without a class are left out).
    void AddItemCopies(const std::vector<const TQVItem*>& items);

    void SaveToStream(TQVStream& stream) const;
    // The items get the version of the stream being read.
    void LoadFromStream(TQVStream& stream, uint16_t streamVersion = 0);

    // TQVItemOwner: the copies are created with the symbol as owner.
    bool ItemListLocked() const override { return false; }
    void AttachItem(TQVItem* item) override { FItems.Add(item); }
    void DetachItem(TQVItem* item) override { FItems.Remove(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return FItems.IndexOf(item); }

private:
    TQVRecord FData{UserSymbolRec::Size};
    TQVItemList FItems;

    // Plug-in interface
public:
    TIQVUserSymbol& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVUserSymbol FPluginWrapper{this};
};

struct TQVUserSymbolEntry {
    std::string Name;
    std::unique_ptr<TQVUserSymbol> Symbol;
};
using TQVUserSymbolList = std::vector<TQVUserSymbolEntry>;

} // namespace qv
