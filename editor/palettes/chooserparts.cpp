/*
 * Small factories and helpers from which chooser forms build their controls. The button makers
 * stack: MakeGlyphButton takes a plain button from MakeChooserButton and gives it a font, a byte
 * and an offset. MakeRadioGroup numbers its buttons from 0, and CheckedIndex and CheckIndex rely
 * on that numbering. Widgets made here belong to their Qt parent, so callers must not delete the
 * returned pointers while the parent lives.
 */
#include "editor/palettes/chooserparts.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "editor/shell/painters/painters.h"
#include "platform/graphics/canvas.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>
#include <sstream>

namespace qv {

TQVFont ChooserFont(const std::string& name, double size, bool bold, bool italic, TQVColor color) {
    // The colour goes before bold and italic here, unlike in this function's own parameters.
    return painters::MakeButtonFont(name, size, color, bold, italic);
}

TECCharButton* MakeChooserButton(QWidget* parent, const char* name, const QRect& place, int group) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetFlat(true);
    button->SetGroupIndex(group);
    button->setGeometry(place);
    return button;
}

TECCharButton* MakeGlyphButton(QWidget* parent, const char* name, const QRect& place, int group, uint8_t glyph,
                               int posX, int posY, double size) {
    TECCharButton* button = MakeChooserButton(parent, name, place, group);
    button->SetFont(ChooserFont(ChooserMusicFont(), size));
    button->SetAntialiased(true);
    button->SetByte(glyph);
    button->SetPosX(posX);
    button->SetPosY(posY);
    return button;
}

QButtonGroup* MakeRadioGroup(QWidget* parent, QBoxLayout* layout, const char* name, const QString& caption,
                             const QStringList& items) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 2, 6, 2);
    column->setSpacing(1);
    // The group is a child of the box and is freed with it. Both carry the same object name, so a
    // lookup by name has to state the type.
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        // The id is given explicitly because Qt would otherwise assign negative ones.
        group->addButton(button, i);
        column->addWidget(button);
    }
    // Without a layout the box is still a child of parent, and the caller has to place it.
    if (layout) layout->addWidget(box);
    return group;
}

// checkedId() is -1 when nothing is checked, which max raises to 0, so that case looks the same as
// the first button being checked.
int CheckedIndex(const QButtonGroup* group) { return group ? std::max(0, group->checkedId()) : 0; }

void CheckIndex(QButtonGroup* group, int index) {
    // An index without a button leaves the current choice as it is.
    if (QAbstractButton* button = group ? group->button(index) : nullptr) button->setChecked(true);
}

void WrappedText(TQVCanvas& canvas, const QRect& rect, const std::string& text) {
    // Splitting at whitespace also turns line breaks and runs of blanks into single blanks.
    std::istringstream words(text);
    std::vector<std::string> lines;
    std::string word, line;
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        // The check for an empty line keeps an overlong first word from producing a blank line
        // before it.
        if (!line.empty() && canvas.TextWidth(longer) > rect.width()) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    const int height = std::max(1, static_cast<int>(canvas.TextMetrics().Height));
    int y = rect.top();
    for (const std::string& l : lines) {
        // A word wider than the rectangle sticks out equally on both sides: a width of 60 in 50
        // starts 5 to the left. Lines below the bottom edge are drawn as well, since the height
        // isn't checked.
        canvas.TextOut(rect.left() + (rect.width() - canvas.TextWidth(l)) / 2, y, l);
        y += height;
    }
}

} // namespace qv
