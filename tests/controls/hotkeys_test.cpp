/*
 * Pins down the hot key table and the translation between Qt keys and 16-bit key codes. Each table
 * test builds the built-in entries with SetDefaultHotKeys before anything else; those about files
 * then have LoadHotKeys lay an ini file over them and read the result by name. That order matters,
 * because building the set again discards what a file had set. The translation test needs no
 * table: it calls two free functions and checks that one undoes the other.
 */
#include "controls/settings/hotkeys.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using namespace qv;

namespace {

// dir must stay declared before path, whose initialiser asks it for the file name. The file itself
// does not exist until Write is called, which the test of a missing file relies on.
struct HotKeysFile {
    QTemporaryDir dir;
    std::string path = dir.filePath("HotKeys.ini").toStdString();
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // loader opens the file.
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
};

} // namespace

TEST(HotKeys, TheBuiltInSetFollowsTheNoteDurationOption) {
    TQVHotKeys keys;
    keys.SetDefaultHotKeys(true);
    ASSERT_EQ(keys.Entries().size(), 8u);
    EXPECT_EQ(keys.Entries()[0].Name, "NOTE");
    // Lookup ignores letter case. With true, NOTE has the digit 1 (49, keypad 97) and NOTE128 the
    // digit 8 (56, keypad 104); false turns the row round.
    EXPECT_EQ(keys.GetHotKey("note"), 49);
    EXPECT_EQ(keys.GetHotKeyAlt("NOTE"), 97);
    EXPECT_EQ(keys.GetHotKey("NOTE128"), 56);
    EXPECT_EQ(keys.GetHotKeyAlt("NOTE128"), 104);
    keys.SetDefaultHotKeys(false);
    EXPECT_EQ(keys.GetHotKey("NOTE"), 56);
    EXPECT_EQ(keys.GetHotKeyAlt("NOTE8"), 101);
    EXPECT_EQ(keys.GetHotKey("NOTE128"), 49);
    EXPECT_EQ(keys.GetHotKey("MISSING"), 0);
    EXPECT_EQ(keys.GetHotKeyAlt("MISSING"), 0);
}

TEST(HotKeys, TheFileOverridesTheBuiltInSet) {
    struct Case {
        const char* entries;
        const char* name;
        uint16_t key, key2;
        std::string text;
    };
    // The fields are name, text, key and second key. A key that is no number, or like 70000 does
    // not fit 16 bits, becomes 0; an entry without a name changes nothing, so NOTE keeps 49 and
    // 97.
    const Case cases[] = {
        {"1=NOTE8,,56,104,", "NOTE8", 56, 104, ""},
        // Without the final comma the last field is not taken.
        {"1=NOTE8,,56,104", "NOTE8", 56, 0, ""},
        // An entry is found by its name wherever it stands.
        {"1=NOTE128,,50,98,\n2=NOTE,whole,65,66,", "NOTE", 65, 66, "whole"},
        {"1=NOTE4,,x,70000,", "NOTE4", 0, 0, ""},
        {"1=,,65,66,", "NOTE", 49, 97, ""},
        {"1=TRANSPOSE,Up,38,0,", "TRANSPOSE", 38, 0, "Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        HotKeysFile file;
        file.Write(std::string("[HotKeys]\nCount=2\n") + c.entries + "\n");
        TQVHotKeys keys;
        keys.SetDefaultHotKeys(true);
        EXPECT_TRUE(keys.LoadHotKeys(file.path));
        EXPECT_EQ(keys.GetHotKey(c.name), c.key);
        EXPECT_EQ(keys.GetHotKeyAlt(c.name), c.key2);
        for (const auto& entry : keys.Entries()) {
            if (entry.Name == c.name) {
                EXPECT_EQ(entry.HotKey.Text, c.text);
            }
        }
    }
}

TEST(HotKeys, RebuildingTheBuiltInSetDropsWhatTheFileSet) {
    HotKeysFile file;
    file.Write("[HotKeys]\nCount=1\n1=NOTE,,65,66,\n");
    TQVHotKeys keys;
    keys.SetDefaultHotKeys(true);
    keys.LoadHotKeys(file.path);
    EXPECT_EQ(keys.GetHotKey("NOTE"), 65);
    keys.SetDefaultHotKeys(false);
    EXPECT_EQ(keys.GetHotKey("NOTE"), 56);
}

TEST(HotKeys, AMissingHugeOrUnreadableFileLeavesTheBuiltInSet) {
    HotKeysFile file;
    TQVHotKeys keys;
    keys.SetDefaultHotKeys(true);
    EXPECT_TRUE(keys.LoadHotKeys(file.path));
    // A count of two thousand million reads only the entries there are.
    file.Write("[HotKeys]\nCount=2147483647\n3=NOTE2,,70,71,\n");
    // Entry 3 is found although 1 and 2 are absent, so gaps in the numbering do not end the
    // reading.
    EXPECT_TRUE(keys.LoadHotKeys(file.path));
    EXPECT_EQ(keys.GetHotKey("NOTE2"), 70);
    EXPECT_EQ(keys.Entries().size(), 8u);
    // A folder in the file's place cannot be read.
    QTemporaryDir folder;
    EXPECT_FALSE(keys.LoadHotKeys(folder.path().toStdString()));
    EXPECT_EQ(keys.Entries().size(), 8u);
}

TEST(HotKeys, QtKeysAndVirtualKeysTranslateBothWays) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint16_t code;
    };
    const Case cases[] = {
        {Qt::Key_1, Qt::NoModifier, 49},          {Qt::Key_8, Qt::KeypadModifier, 104},
        {Qt::Key_0, Qt::KeypadModifier, 96},      {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_F1, Qt::NoModifier, 112},        {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},  {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Slash, Qt::KeypadModifier, 111}, {Qt::Key_Left, Qt::NoModifier, 37},
        {Qt::Key_Delete, Qt::NoModifier, 46},     {Qt::Key_Space, Qt::NoModifier, 32},
        {Qt::Key_Escape, Qt::NoModifier, 27},     {Qt::Key_Semicolon, Qt::NoModifier, 186},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QtKeyToVirtualKey(c.key, c.modifiers), c.code);
        const QKeyCombination back = VirtualKeyToQtKey(c.code);
        EXPECT_EQ(back.key(), c.key);
        EXPECT_EQ(back.keyboardModifiers(), c.modifiers);
    }
    // Shifted characters have their key's code; the keypad without Num Lock
    // gives the cursor keys; the keypad's Enter is Return.
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Asterisk, Qt::ShiftModifier), 56);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Home, Qt::KeypadModifier), 36);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Enter, Qt::KeypadModifier), 13);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_VolumeUp, Qt::NoModifier), 0);
    EXPECT_EQ(VirtualKeyToQtKey(0).key(), Qt::Key_unknown);
    EXPECT_EQ(VirtualKeyToQtKey(255).key(), Qt::Key_unknown);
}
