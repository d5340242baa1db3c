// Demo page: glyph buttons, hide/show handles, the credits list, the scroll
// box, the scroll panel, the guitar neck and the radio group.
#include "demopages.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/buttons/charbutton.h"
#include "controls/buttons/hideshow.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/fretboard/guitar.h"
#include "controls/scroll/scrollbox.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/scroll/scrolltext.h"
#include "platform/graphics/fonts.h"

namespace {

using namespace qv;

// Builds the demo tab for buttons, scrolling controls and the guitar neck. The page object at the
// end registers a builder at static initialisation, and main runs it once the application exists.
// The builder first registers the music fonts, trying the bin folder next to the program's folder
// and then the program's own folder, and stops at the first that does not throw; if both throw,
// the page is built all the same. It then stacks five rows, one from each function here. Every
// widget gets a parent, so Qt deletes the whole page with its tab.
void RegisterFonts() {
    for (const char* folder : {"/../bin", ""}) {
        try {
            RegisterMusicFonts((QCoreApplication::applicationDirPath() + folder).toStdString());
            return;
        } catch (...) {
        }
    }
}

// The buttons are placed by hand, without a layout, so the row must state its own height: they end
// at 4 + 28 = 32, inside the 34 set here.
QWidget* GlyphButtons(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setMinimumHeight(34);
    TQVFont music;
    music.Name = MusicFontName;
    music.Size = 16;
    const uint8_t codes[] = {42, 43, 44, 45, 46, 64, 66, 68};
    for (int i = 0; i < 8; ++i) {
        auto* button = new TECCharButton(row);
        // A step of 26 leaves 2 pixels between buttons 24 wide. The last starts at 4 + 7 * 26 =
        // 186 and is 34 wide: the 10 extra pixels are the drop width it gets below.
        button->setGeometry(4 + i * 26, 4, i == 7 ? 34 : 24, 28);
        button->SetFlat(true);
        button->SetBlackBorder(true);
        button->SetFont(music);
        button->SetByte(codes[i]);
        button->SetPosX(7);
        button->SetPosY(-12);
        // Buttons 0 to 4 share group 1 and get the texts 1 to 5; the last three get group 0 and an
        // empty text.
        button->SetGroupIndex(i < 5 ? 1 : 0);
        button->SetExpandText(i < 5 ? std::to_string(i + 1) : "");
        if (i == 7) button->SetDropWidth(10);
        button->setToolTip(i < 5 ? "Duration (a group: one stays down)" : "Accidental");
    }
    return row;
}

QWidget* Handles(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setMinimumSize(200, 50);
    auto* label = new QLabel("Click a handle", row);
    label->setGeometry(100, 15, 200, 20);
    const TECHideShowOrientation orientations[] = {TECHideShowOrientation::hoLeft, TECHideShowOrientation::hoTop,
                                                   TECHideShowOrientation::hoRight, TECHideShowOrientation::hoBottom};
    // Paired by index with the orientations above: the left and right handles are upright, 8 by
    // 35, and the top and bottom ones lie flat, 35 by 8. Change both arrays together.
    const QRect places[] = {{4, 6, 8, 35}, {40, 6, 35, 8}, {20, 6, 8, 35}, {40, 33, 35, 8}};
    for (int i = 0; i < 4; ++i) {
        auto* handle = new TECHideShow(row);
        handle->setGeometry(places[i]);
        handle->SetBend(4);
        handle->SetOrientation(orientations[i]);
        // The index is captured by value because the loop is over when a click comes. The label is
        // a child of the same row as the handles, so the pointer stays good while they can be
        // clicked.
        handle->OnClick = [label, i](TECHideShow&) { label->setText(QString("Handle %1 clicked").arg(i)); };
    }
    return row;
}

QWidget* Credits(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    auto* text = new TECScrollText(box);
    text->setMinimumSize(260, 80);
    std::vector<TECTextItem> items;
    // Collects the lines in a vector that goes to the control in one call. The capture by
    // reference is fine only because the lambda is not kept after this function returns. Headings
    // start at x 4 and names at 24, which makes the indent.
    auto add = [&](const std::string& line, double size, bool bold, int x) {
        TECTextItem item;
        TQVFont font;
        font.Name = "Arial";
        font.Size = size;
        font.Bold = bold;
        item.SetFont(font);
        item.SetText(line);
        item.SetX(x);
        items.push_back(item);
    };
    add("Quavertone", 16, true, 4);
    for (const char* heading : {"Programming", "Music fonts", "Translations", "Testing"}) {
        add(heading, 11, true, 4);
        for (int i = 1; i <= 3; ++i) add(std::string("Contributor ") + std::to_string(i), 9, false, 24);
    }
    text->SetText(items);
    auto* buttons = new QVBoxLayout;
    auto* up = new QPushButton("Up", box);
    auto* down = new QPushButton("Down", box);
    // Stops at the top: from an offset of 30, a step of 40 gives max(0, -10) = 0.
    QObject::connect(up, &QPushButton::clicked, text, [text] { text->SetOffsetY(std::max(0, text->OffsetY() - 40)); });
    QObject::connect(down, &QPushButton::clicked, text, [text] {
        // The largest offset is the text height less the visible height. With a text of 300 in a
        // view of 80 that is 220, so a step from 200 ends at 220, not 240. The inner max gives 0
        // when the text is shorter than the view.
        text->SetOffsetY(std::min(std::max(0, text->TextHeight() - text->height()), text->OffsetY() + 40));
    });
    buttons->addWidget(up);
    buttons->addWidget(down);
    layout->addWidget(text);
    layout->addLayout(buttons);
    return box;
}

QWidget* Scrolling(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    auto* box = new TECScrollWinControl(row);
    box->setMinimumSize(185, 60);
    for (int i = 0; i < 12; ++i) {
        // The scroll box takes its children through Content(), while the scroll panel below is
        // itself the parent of its buttons. The last button here ends at 4 + 11 * 84 + 80 = 1008,
        // far beyond the minimum width of 185, so there is something to scroll.
        auto* button = new QPushButton(QString("Button %1").arg(i + 1), box->Content());
        button->setGeometry(4 + i * 84, 4, 80, 24);
    }
    box->HorzScrollBar().SetSmooth(true);
    auto* panel = new TECScrollPanel(row);
    panel->setMinimumSize(185, 60);
    panel->SetStep(25);
    panel->SetTimeOut(100);
    for (int i = 0; i < 12; ++i) {
        auto* button = new QPushButton(QString("Tool %1").arg(i + 1), panel);
        button->setGeometry(4 + i * 64, 8, 60, 24);
    }
    layout->addWidget(box);
    layout->addWidget(panel);
    layout->addStretch();
    return row;
}

QWidget* Fretboard(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    auto* guitar = new TECGuitar(row);
    guitar->setFixedSize(697, 85);
    // The neck asks this callback for the text of a note; the demo answers with the fret number,
    // so fret 3 reads "3".
    guitar->OnGetNoteName = [](TECGuitar&, int, int fret) { return std::to_string(fret); };
    guitar->SetFret(0, 3);
    guitar->SetFret(2, 5);
    auto* group = new TECRadioGroup(row);
    group->setTitle("String");
    group->SetItems({"1", "2", "3", "4", "5", "6"});
    group->SetColumns(3);
    group->SetItemIndex(0);
    auto* check = new TECCheckBox("Chord", row);
    layout->addWidget(guitar);
    layout->addWidget(group);
    layout->addWidget(check);
    return row;
}

static qvdemo::TDemoPage page("Buttons and scrolling", [](QWidget* parent) -> QWidget* {
    // Must come before the rows, since the glyph buttons use the music font by name.
    RegisterFonts();
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GlyphButtons(page));
    layout->addWidget(Handles(page));
    layout->addWidget(Credits(page));
    layout->addWidget(Scrolling(page));
    layout->addWidget(Fretboard(page));
    layout->addStretch();
    return page;
});

} // namespace
