// Names for the user: the kind of a score item (the property panel's item
// chooser) and the kind of an undo record (the Undo and Redo lists), both
// numbered texts of the form's language record.
#include "editor/document/fileeditor.h"

#include "model/item.h"
#include "model/score.h"
#include "model/undo.h"

#include <utility>

namespace qv {

namespace {

// Item type byte -> text number.
constexpr std::pair<uint8_t, int16_t> ItemKindTexts[] = {
    {1, 104},   {2, 105},   {3, 106},   {4, 109},   {6, 103},   {7, 146},   {8, 158},   {20, 97},
    {21, 99},   {22, 100},  {27, 107},  {28, 108},  {30, 101},  {31, 102},  {32, 172},  {33, 161},
    {34, 162},  {35, 163},  {36, 164},  {40, 151},  {41, 152},  {42, 153},  {43, 98},   {45, 111},
    {50, 110},  {70, 155},  {71, 156},  {72, 157},  {85, 112},  {110, 116}, {111, 117}, {112, 118},
    {113, 119}, {114, 120}, {115, 123}, {116, 124}, {117, 125}, {118, 126}, {119, 173}, {120, 122},
    {121, 131}, {122, 133}, {123, 134}, {124, 135}, {125, 132}, {130, 127}, {131, 147}, {132, 148},
    {133, 150}, {135, 281}, {141, 113}, {142, 114}, {143, 115}, {149, 149}, {150, 136}, {151, 137},
    {153, 138}, {154, 139}, {155, 141}, {156, 142}, {157, 143}, {158, 144}, {159, 145}, {160, 154},
    {161, 174}, {169, 121}, {170, 128}, {171, 140}, {172, 130}, {173, 129}, {200, 159}, {201, 165},
    {202, 166}, {203, 167}, {204, 168}, {205, 169}, {206, 170}, {207, 171}, {215, 154},
};

// Undo kind byte -> text number.
constexpr std::pair<uint8_t, int16_t> UndoKindTexts[] = {
    {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},   {8, 2},    {9, 41},   {10, 42},
    {12, 2},  {15, 7},  {16, 8},  {17, 9},  {18, 50}, {19, 10}, {20, 11}, {21, 12},  {22, 13},  {24, 14},
    {25, 15}, {27, 30}, {28, 33}, {29, 12}, {30, 16}, {31, 17}, {32, 40}, {33, 58},  {35, 39},  {36, 51},
    {37, 73}, {40, 18}, {41, 19}, {50, 20}, {51, 21}, {60, 48}, {61, 52}, {70, 49},  {71, 53},  {80, 23},
    {81, 22}, {90, 75}, {91, 74}, {95, 86}, {100, 59}, {101, 37}, {102, 15},
};

template <size_t N>
int Lookup(const std::pair<uint8_t, int16_t> (&table)[N], uint8_t key, int missing) {
    for (const auto& [listed, text] : table)
        if (listed == key) return text;
    return missing;
}

} // namespace

int TFFileEditor::ItemKindText(uint8_t type) {
    return Lookup(ItemKindTexts, type, -1);
}

int TFFileEditor::UndoKindText(uint8_t kind) {
    return Lookup(UndoKindTexts, kind, 24);
}

std::string TFFileEditor::GetItemKindName(const TQVItem& item) const {
    const int text = ItemKindText(item.ItemType());
    return text < 0 ? std::string() : Message(text);
}

void TFFileEditor::AddUndoKindName(uint8_t kind, std::vector<std::string>& strings) const {
    strings.push_back(Message(UndoKindText(kind)));
}

namespace {

// The names of one stack, newest (kept last) first: a record its operation
// gave a caption keeps it, the others are named by their kind. In-place
// text edits are named by their kind too: their caption is the first
// character typed or deleted, which names no step.
void StackNames(const TFFileEditor& editor, const TQVScore* score, bool undo, std::vector<std::string>& strings) {
    strings.clear();
    if (!score) return;
    const int count = undo ? score->GetUndoCount() : score->GetRedoCount();
    for (int i = count - 1; i >= 0; --i) {
        const TQVUndoRecord* record = undo ? score->GetUndoRecord(i) : score->GetRedoRecord(i);
        const bool textEdit = record && (record->Kind == UndoKind::TextTyping || record->Kind == UndoKind::TextDeletion ||
                                         record->Kind == UndoKind::TextPaste);
        if (!record)
            strings.emplace_back();
        else if (!record->Caption.empty() && !textEdit)
            strings.push_back(record->Caption);
        else
            editor.AddUndoKindName(record->Kind, strings);
    }
}

} // namespace

void TFFileEditor::GetUndoNames(std::vector<std::string>& strings) const {
    StackNames(*this, QVScore.get(), true, strings);
}

void TFFileEditor::GetRedoNames(std::vector<std::string>& strings) const {
    StackNames(*this, QVScore.get(), false, strings);
}

} // namespace qv
