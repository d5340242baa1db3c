/*
 * Holds the named hot keys in one vector and translates key codes both ways between Qt and the
 * virtual-key numbering. A caller builds the built-in entries first and then lays a file over
 * them, since building them empties the table. Lookups and the file reader share Find, so a name
 * matches in the same way everywhere. The two translators work apart from the table, on constant
 * ranges and two key lists searched from the top.
 */
#include "controls/settings/hotkeys.h"

#include "model/routines.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"

#include <algorithm>

namespace qv {

namespace {

constexpr const char* NoteNames[8] = {"NOTE",   "NOTE2",  "NOTE4",  "NOTE8",
                                      "NOTE16", "NOTE32", "NOTE64", "NOTE128"};

constexpr uint16_t VkNumpad0 = 96;

// Keys of the main keyboard and their codes; a shifted character of a US
// keyboard has the code of its key.
struct TKeyCode {
    int Key;
    uint16_t Code;
};
// The order matters for the way back: VirtualKeyToQtKey takes the first row of a code, so 9 gives
// Tab and 13 gives Return.
constexpr TKeyCode MainKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    // The shifted digits.
    {Qt::Key_ParenRight, 48},
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
};

// The keypad's operators.
constexpr TKeyCode KeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},
    {Qt::Key_Comma, 110},    {Qt::Key_Slash, 111}, {Qt::Key_Enter, 13},
};

// The code read from a field of the file: a 16-bit code, else 0.
uint16_t KeyCode(int value) {
    // A bare cast would wrap: 65585 would become 49, the digit 1. Here it becomes 0.
    return value >= 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}

} // namespace

void TQVHotKeys::SetDefaultHotKeys(bool noteDuration) {
    FEntries.clear();
    for (int i = 0; i < 8; ++i) {
        // With noteDuration, "NOTE" gets 49 and 97; without it, digit is 7 and "NOTE" gets 56 and
        // 104, while "NOTE128" gets the digit 1.
        const int digit = noteDuration ? i : 7 - i;
        FEntries.push_back(
            {NoteNames[i],
             {static_cast<uint16_t>('1' + digit), static_cast<uint16_t>(VkNumpad0 + 1 + digit), {}}});
    }
}

// The pointer leads into FEntries and is lost once an entry is added or the table is cleared.
TQVHotKeys::TEntry* TQVHotKeys::Find(const std::string& name) {
    const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                                 [&](const TEntry& e) { return SameText(e.Name, name); });
    return it == FEntries.end() ? nullptr : &*it;
}

const TQVHotKeys::TEntry* TQVHotKeys::Find(const std::string& name) const {
    // The cast only reuses the search, which changes nothing, and the result is const again.
    return const_cast<TQVHotKeys*>(this)->Find(name);
}

uint16_t TQVHotKeys::GetHotKey(const std::string& name) const {
    const TEntry* entry = Find(name);
    // An entry whose code is 0 looks the same to the caller as a missing one.
    return entry ? entry->HotKey.Key : 0;
}

uint16_t TQVHotKeys::GetHotKeyAlt(const std::string& name) const {
    const TEntry* entry = Find(name);
    return entry ? entry->HotKey.Key2 : 0;
}

bool TQVHotKeys::LoadHotKeys(const std::string& fileName) {
    TQVIniFile ini;
    try {
        // Reading comes before any change to the table, so a failure leaves it whole.
        ini.LoadFromFile(fileName);
    } catch (const EQVError&) {
        return false;
    }
    const int count = ini.ReadInteger("HotKeys", "Count", 0);
    // The numbered values the section holds bound the walk, so that a huge
    // Count reads only what is there.
    int last = 0;
    for (const std::string& key : ini.ReadSection("HotKeys")) {
        const int n = StrToIntDefault(key, 0);
        // Only plain spellings count, so "01" is passed over. With Count 1000000 and the values 1,
        // 2 and 5, last is 5; the gaps 3 and 4 then read as empty and are skipped.
        if (n > last && n <= count && key == std::to_string(n)) last = n;
    }
    for (int i = 1; i <= last; ++i) {
        std::string line = ini.ReadString("HotKeys", std::to_string(i), "");
        std::string name;
        ExtractStrToken(',', line, "", name);
        if (name.empty()) continue;
        TEntry* entry = Find(name);
        // A new name is found again on later lines, so of two lines with one name the later wins.
        if (!entry) entry = &FEntries.emplace_back(TEntry{name, {}});
        ExtractStrToken(',', line, "", entry->HotKey.Text);
        // A code out of range is stored as 0 and so replaces the built-in one.
        entry->HotKey.Key = KeyCode(ExtractIntToken(',', line, 0));
        entry->HotKey.Key2 = KeyCode(ExtractIntToken(',', line, 0));
    }
    return true;
}

uint16_t QtKeyToVirtualKey(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        // Keypad 7 gives 96 + 7 = 103.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(VkNumpad0 + key - Qt::Key_0);
        for (const TKeyCode& k : KeypadKeys)
            if (k.Key == key) return k.Code;
        // Without Num Lock the keypad gives the cursor keys: as the main ones.
    }
    // Qt numbers these keys by their ASCII codes, which are also the virtual-key codes.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<uint16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(112 + key - Qt::Key_F1);
    for (const TKeyCode& k : MainKeys)
        if (k.Key == key) return k.Code;
    return 0;
}

// The way back is not exact: keypad Enter becomes 13 and returns as the main Return.
QKeyCombination VirtualKeyToQtKey(uint16_t virtualKey) {
    const int vk = virtualKey;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QKeyCombination(static_cast<Qt::Key>(vk));
    if (vk >= VkNumpad0 && vk <= VkNumpad0 + 9)
        return QKeyCombination(Qt::KeypadModifier, static_cast<Qt::Key>(Qt::Key_0 + vk - VkNumpad0));
    // 116 gives F5, as 116 - 112 = 4 steps after F1.
    if (vk >= 112 && vk <= 135) return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + vk - 112));
    // The first key of a code is its unshifted one.
    for (const TKeyCode& k : KeypadKeys)
        if (k.Code == vk && vk != 13) return QKeyCombination(Qt::KeypadModifier, static_cast<Qt::Key>(k.Key));
    // 13 was held back from the keypad list above so that it ends here as Return.
    for (const TKeyCode& k : MainKeys)
        if (k.Code == vk) return QKeyCombination(static_cast<Qt::Key>(k.Key));
    return QKeyCombination(Qt::Key_unknown);
}

} // namespace qv
