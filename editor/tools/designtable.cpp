// The Design palette's button table (see designtable.h).
#include "editor/tools/designtable.h"

#include <string>

namespace qv {

namespace {

using K = TQVDesignButtonKind;
// The default width; Drop also takes it as the sign that a button was given no width of its own.
constexpr int W = DesignButtonWidth;
constexpr int Wide = 37;

// A tool; Staff: attached to the staff in attach-to-staff mode; Page: a
// page text.
constexpr TQVDesignButton T(const char* name, const char* hint, char key, const char* cursor, uint8_t type = 0,
                            bool staff = true, bool page = false, K kind = K::Tool, int width = W) {
    // The values are positional, here and in Command, so they must follow the member order of
    // TQVDesignButton. The two false values are flags that Drop and Hidden turn on afterwards.
    return {name, hint, kind, width, false, false, key, cursor, type, staff, page};
}
constexpr TQVDesignButton Quick(const char* name, const char* hint, char key, const char* cursor, uint8_t type,
                                bool staff, bool page) {
    // A tool that differs from T's default only in its kind. It has no defaults for the attach
    // flags, so each row must state them.
    return T(name, hint, key, cursor, type, staff, page, K::QuickText);
}
constexpr TQVDesignButton Command(const char* name, const char* hint, int width = W, bool drop = false) {
    // No key, no cursor (null) and item type 0: a command never becomes a window's tool, so code
    // reading Cursor must allow for null.
    return {name, hint, K::Command, width, drop, false, 0, nullptr, 0, false, false};
}
// Works on a copy and returns it, so the wrappers nest within one table row. Only a default-width
// button grows to 37, as CBPageNumber does; one already given another width by Width keeps it.
constexpr TQVDesignButton Drop(TQVDesignButton b) {
    b.Drop = true;
    b.Width = b.Width == W ? Wide : b.Width;
    return b;
}
// A hidden button stays in the table, and DesignButtons and FindDesignButton still return it, so
// callers have to look at the flag themselves.
constexpr TQVDesignButton Hidden(TQVDesignButton b) {
    b.Hidden = true;
    return b;
}
constexpr TQVDesignButton Width(TQVDesignButton b, int width) {
    b.Width = width;
    return b;
}

// The names link a row to its column below, to its face in DrawFace and to the keys in
// FormKeyDown, so a rename must reach them all. They must be unique, as FindDesignButton stops at
// the first match. Key letters need not be: CBLine and CBPointLine share L, which steps from one
// to the other.
const std::vector<TQVDesignButton> Table = {
    Quick("CBExpression", "Expression <B>", 'B', "DEXPRESSION", 34, false, false),
    Quick("CBLyric", "Lyrics <K>", 'K', "LYRIC", 33, false, false),
    Quick("CBInscription", "Inscription <N>", 'N', "INSCRIPTION", 34, false, false),
    Quick("CBInstrumentName", "Instrument name ", 0, "INSTRUMENTNAME", 35, false, false),
    T("CBText", "Text <T>", 'T', "TEXT", 200, true, true),
    T("CBChar", "Char", 0, "CHAR", 200, true, true),
    Quick("CBTitle", "Title", 0, "TEXT", 200, true, true),
    Quick("CBCopyright", "Copyright", 0, "TEXT", 200, false, true),
    Quick("CBComposer", "Composer", 0, "TEXT", 200, true, true),
    Quick("CBPoet", "Poet", 0, "TEXT", 200, true, true),
    Hidden(Drop(Width(T("CBGuitarFrame", "Guitar frame <R>", 'R', "FRAME"), 36))),
    Hidden(T("CBOLEObject", "OLE object <O>", 'O', "OLEOBJECT")),
    Drop(T("CBPageNumber", "Page number", 0, "PAGENUMBER", 0, false)),
    Drop(T("CBPageDate", "Date", 0, "PAGEDATE", 0, false)),
    T("CBLine", "Line <L>", 'L', "LINE"),
    T("CBPointLine", "Arrow <L>", 'L', "POINT"),
    T("CBRectangle", "Rectangle <R>", 'R', "RECTANGLE"),
    T("CBFillRectangle", "Fill rectangle <R>", 'R', "FILLRECTANGLE"),
    T("CBEllipse", "Ellipse <C>", 'C', "ELLIPSE"),
    T("CBFillEllipse", "Fill ellipse <C>", 'C', "FILLELLIPSE"),
    T("CBImage", "Picture <I>", 'I', "IMAGE"),
    T("CBArc", "Arc <A>", 'A', "ARC"),
    T("CBPie", "Pie <P>", 'P', "PIE"),
    T("CBFillPie", "Fill pie <P>", 'P', "FILLPIE"),
    T("CBSegment", "Segment <S>", 'S', "SEGMENT"),
    T("CBFillSegment", "Fill segment <S>", 'S', "FILLSEGMENT"),
    Hidden(Width(T("CBPolyline", "Polyline", 'U', "POLYLINE", 0, false), 24)),
    Hidden(Width(T("CBCurve", "Curve", 'U', "CURVE", 0, false), 24)),
    Command("CBBrushColor", "Fill color", Wide, true),
    Command("CBBrushStyle", "Fill style", Wide, true),
    Command("CBLineColor", "Line color", Wide, true),
    Command("CBLineStyle", "Line style", Wide, true),
    Command("CBLineWidth", "Line width", Wide, true),
    Command("CBPointStyles", "Point styles", Wide, true),
    Command("CBAllPages", "On all pages"),
    Command("CBCurrentPage", "On one page"),
    Command("CBAlignLeft", "Align to left"),
    Command("CBAlignCenter", "Align center"),
    Command("CBAlignRight", "Align to right"),
    Hidden(Command("CBAlignFull", "Align by width")),
    Hidden(Command("CBTextRotate", "Orientation", Wide, true)),
};

// Kept apart from Table, so FindDesignButton returns null for these names. The last four form two
// pairs, quick or multiple input and page or staff, in which a click on one changes to the other.
const std::vector<TQVDesignModeButton> Modes = {
    {"CBPointDesign", "Point <Q>", 2},       {"CBEraseDesign", "Erase <E>", 2},
    {"CBQuickDesign", "Quick input <W>", 0}, {"CBMultiplyDesign", "Multiple input <W>", 0},
    {"CBToPage", "Attach to page", 0},       {"CBToStaff", "Attach to staff", 0},
};

// Each button of Table, hidden ones included, stands in exactly one column, so a new row there
// needs a place here. The second name may be null, as beside CBTextRotate; test it before making a
// string of it. The order is not Table's: CBPolyline and CBCurve come last.
const std::vector<TQVDesignColumn> Columns = {
    {"CBExpression", "CBLyric"},     {"CBInscription", "CBInstrumentName"}, {"CBText", "CBChar"},
    {"CBTitle", "CBCopyright"},      {"CBComposer", "CBPoet"},              {"CBGuitarFrame", "CBOLEObject"},
    {"CBPageNumber", "CBPageDate"},  {"CBLine", "CBPointLine"},             {"CBRectangle", "CBFillRectangle"},
    {"CBEllipse", "CBFillEllipse"},  {"CBImage", "CBArc"},                  {"CBPie", "CBFillPie"},
    {"CBSegment", "CBFillSegment"},  {"CBBrushColor", "CBBrushStyle"},      {"CBLineColor", "CBLineStyle"},
    {"CBLineWidth", "CBPointStyles"}, {"CBAllPages", "CBCurrentPage"},      {"CBAlignLeft", "CBAlignCenter"},
    {"CBAlignRight", "CBAlignFull"}, {"CBTextRotate", nullptr},             {"CBPolyline", "CBCurve"},
};

} // namespace

// Table is filled during static initialisation, so another file's static initialiser must not
// count on finding it ready.
const std::vector<TQVDesignButton>& DesignButtons() { return Table; }

// Compares the text, case included, in a linear scan. The pointer leads into Table, which is
// constant, so it stays valid while the program runs.
const TQVDesignButton* FindDesignButton(const std::string& name) {
    for (const TQVDesignButton& b : Table)
        if (name == b.Name) return &b;
    // Null for an unknown name and for the mode buttons, so callers must test the result.
    return nullptr;
}

const std::vector<TQVDesignModeButton>& DesignModeButtons() { return Modes; }

const std::vector<TQVDesignColumn>& DesignColumns() { return Columns; }

} // namespace qv
