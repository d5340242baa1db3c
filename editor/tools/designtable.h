// The Design palette's buttons: what each one is (a tool, a text kind that
// quick input inserts at once, a style or selection command), its hint and
// key letter, the cursor and prototype item its tool gives the score
// windows and the windows' tool target, and the columns the arrangement
// lays them out in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class TQVDesignButtonKind : uint8_t {
    Tool,       // stays down; the windows draw or place its object
    QuickText,  // a text kind: inserted at the cursor at once in quick input
    Command,    // applies the palette's style (or binding, alignment) to the selection
};

struct TQVDesignButton {
    const char* Name;
    const char* Hint;
    TQVDesignButtonKind Kind;
    int Width;
    bool Drop;          // a 12-pixel drop part opening a popup
    bool Hidden;        // reached by keys only (or not at all)
    char Key;           // the corner letter (0: none)
    const char* Cursor; // the insertion cursor's name (nullptr: none)
    uint8_t ItemType;   // the windows' prototype item (0: none)
    bool StaffTarget;   // attached to the staff under it in attach-to-staff mode
    bool PageText;      // a page text (tool target 18)
};

struct TQVDesignModeButton {
    const char* Name;
    const char* Hint;
    int Group;
};

// A column of the horizontal arrangement (a row of the vertical one).
struct TQVDesignColumn {
    const char* First;
    const char* Second;
};

constexpr int DesignButtonWidth = 25;
constexpr int DesignButtonHeight = 26;

const std::vector<TQVDesignButton>& DesignButtons();
const TQVDesignButton* FindDesignButton(const std::string& name);
const std::vector<TQVDesignModeButton>& DesignModeButtons();
const std::vector<TQVDesignColumn>& DesignColumns();

} // namespace qv
