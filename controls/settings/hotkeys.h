// The note-duration hot keys: a table of named entries, each with two key
// codes, that the notes palette and the recording panel compare pressed keys
// with. Key codes are the virtual-key codes the file HotKeys.ini holds (49 to
// 56 the digits 1 to 8 of the main keyboard, 97 to 104 the keypad's 1 to 8);
// QtKeyToVirtualKey and VirtualKeyToQtKey translate between them and Qt's
// keys.
//
// The table starts with the built-in set, whose order follows the option
// Effects\NoteDuration, and is then overridden from "HotKeys.ini" in the
// program folder (section "HotKeys", "Count" and the values "1".."Count",
// each "Name,Text,Key,Key2," with every field ended by a comma). The file is
// only read.
#pragma once

#include <QKeyCombination>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TQVHotKey {
    uint16_t Key = 0;
    uint16_t Key2 = 0;
    std::string Text;
};

class TQVHotKeys {
public:
    // The built-in set: "NOTE" (whole) to "NOTE128" on the digits 1 to 8
    // and the keypad's 1 to 8, in reverse when noteDuration is false.
    void SetDefaultHotKeys(bool noteDuration);
    void ClearHotKeys() { FEntries.clear(); }
    // Applies the file over the table: a named entry takes the file's text
    // and keys, a new name is appended. A missing file changes nothing; one
    // that cannot be read changes nothing and returns false.
    bool LoadHotKeys(const std::string& fileName);
    // Key and Key2 of the entry with that name (letter case aside); 0 when
    // there is none.
    uint16_t GetHotKey(const std::string& name) const;
    uint16_t GetHotKeyAlt(const std::string& name) const;

    struct TEntry {
        std::string Name;
        TQVHotKey HotKey;
    };
    // In the order of insertion.
    const std::vector<TEntry>& Entries() const { return FEntries; }

private:
    TEntry* Find(const std::string& name);
    const TEntry* Find(const std::string& name) const;

    std::vector<TEntry> FEntries;
};

// The virtual-key code of a Qt key; the keypad's keys by KeypadModifier
// (the digits 96 to 105 and the operators 106 to 111). 0 for a key without
// a code.
uint16_t QtKeyToVirtualKey(int key, Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual-key code, with KeypadModifier for the keypad's;
// Qt::Key_unknown without modifiers for a code without a key.
QKeyCombination VirtualKeyToQtKey(uint16_t virtualKey);

} // namespace qv
