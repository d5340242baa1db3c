// The message box: wrap widths by text length, lines cut at the screen's
// width, the buttons' order, margin and results, Escape and the window's
// close, the icons, and the box as a report routine.
#include "controls/messageblock.h"
#include "controls/globals/globals.h"
#include "controls/skin/skins.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/textroutines.h"
#include "tests/controls/grab.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using qv::TFMessageBlock;

// Builds text with a blank at each fifth place, so that it can be wrapped: Words(10) gives "abcd
// fghi " with the blank at the end. The length is exact, because the wrap width depends on it.
std::string Words(int length) {
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < length; ++i) text += (i % 5 == 4) ? ' ' : char('a' + i % 26);
    text.resize(length);
    return text;
}

// Measures a line in the font that the size checks assume for the box. If the box changes its
// font, the name and size here have to follow, or the expected widths no longer fit.
int LineWidth(const std::string& line) {
    qv::TQVCanvas canvas;
    qv::TQVFont font;
    font.Name = "MS Sans Serif";
    font.Size = 8;
    canvas.SetFont(font);
    return canvas.TextWidth(line);
}

// Sorts the captions by the buttons' x position, so the result reads as the user sees it.
// Buttons() itself runs from right to left, with the rightmost button in front.
std::vector<std::string> Captions(const TFMessageBlock& box) {
    std::vector<std::pair<int, std::string>> placed;
    for (QPushButton* b : box.Buttons()) placed.emplace_back(b->x(), b->text().toStdString());
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> captions;
    for (auto& p : placed) captions.push_back(p.second);
    return captions;
}

// Runs the box and does `act` on it once it is shown.
int RunBox(const std::string& text, uint16_t flags, std::function<void(TFMessageBlock&)> act) {
    // ShowMessageBlock returns once the box is closed, so act has to close it in some way or the
    // test hangs.
    return qv::ShowMessageBlock(
        "Question", text, 1,
        [&](void*, TFMessageBlock& form) {
            // The callback runs before the box is shown. A timer of zero puts act off until the
            // box's event loop is running, and with the form as its context it cannot fire after
            // the form is gone.
            QTimer::singleShot(0, &form, [&form, act] { act(form); });
        },
        nullptr, flags);
}

// The key goes straight to the widget, so it arrives even if the window system has not made the
// box active.
void Escape(QWidget& widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

TEST(MessageBlock, WrapsByTextLengthAndKeepsInsideTheScreen) {
    struct TCase {
        std::string text;
        int wrap;
        bool oneLine;
    };
    std::string unbroken;
    while (unbroken.size() < 120) unbroken += "il";
    // The wrap width grows with the number of characters: 30 give 200 pixels, 60 give 300 and 120
    // give 400. The last case has 120 characters without a blank and stays on one line, so
    // wrapping at the given width needs a blank to break at.
    const TCase cases[] = {{Words(30), 200, true}, {Words(60), 300, true}, {Words(120), 400, false},
                           {unbroken, 400, true}};
    for (const TCase& c : cases) {
        TFMessageBlock box("Caption", c.text, 0, qv::mbOk, false);
        EXPECT_EQ(box.WrapWidth(), c.wrap) << c.text.size();
        EXPECT_EQ(box.Lines().size() == 1, c.oneLine) << c.text.size();
        int widest = 0;
        for (const std::string& line : box.Lines()) widest = std::max(widest, LineWidth(line));
        // The wrap adds up the widths of single characters; the whole line
        // may measure a pixel or two more.
        if (c.text != unbroken) {
            EXPECT_LE(widest, c.wrap + 4);
        }
        // The text field is 10 pixels wider than its widest line but at least 114, and the box
        // adds 80. A widest line of 150 gives a field of 160 and a box of 240, while one of 90
        // gives 114 and 194.
        EXPECT_EQ(box.MMessageBlock->width(), std::max(114, widest + 10));
        EXPECT_EQ(box.width(), box.MMessageBlock->width() + 80);
    }
    // A short text counts as 36 pixels high, with its icons 48 high.
    TFMessageBlock small("Caption", Words(30), 0, qv::mbOk, false);
    EXPECT_EQ(small.height(), 36 + 80);
    EXPECT_EQ(small.IWarning->height(), 48);
    EXPECT_EQ(small.MMessageBlock->y(), 20);

    // 2000 characters without a break are cut at the screen's width.
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    TFMessageBlock wide("Caption", std::string(2000, 'w'), 0, qv::mbOk, false);
    EXPECT_GT(wide.Lines().size(), 1u);
    EXPECT_LE(wide.width(), screen);
    std::string joined;
    for (const std::string& line : wide.Lines()) joined += line;
    // Joined again, the pieces give the whole text: a cut inside a word neither drops a character
    // nor adds a hyphen.
    EXPECT_EQ(joined, std::string(2000, 'w'));
    qv::TQVCanvas canvas;
    qv::TQVFont font;
    font.Name = "MS Sans Serif";
    font.Size = 8;
    canvas.SetFont(font);
    // Once the text is higher than the minimum, the field is as high as its lines together, and
    // the icons grow along with it.
    EXPECT_EQ(wide.MMessageBlock->height(), static_cast<int>(wide.Lines().size()) * canvas.TextHeight("A"));
    EXPECT_EQ(wide.IWarning->height(), wide.MMessageBlock->height());

    // A line break starts a new line, and no line keeps it.
    TFMessageBlock broken("Caption", "Cannot open \"/home/user/song.sfd\":\nStream read error", 0, qv::mbOk, false);
    EXPECT_EQ(broken.Lines(), (std::vector<std::string>{"Cannot open \"/home/user/song.sfd\":", "Stream read error"}));

    // A long path keeps the words before it on its line.
    const std::string path = "\"/work/shared/midi-testfiles/midi/test-corrupt-file-missing-byte-of-the-track.mid\"";
    TFMessageBlock named("Caption",
                         "The file " + path + " is damaged or holds values out of range (it ends inside a track: it "
                         "was cut short). What could be read from it is shown.",
                         0, qv::mbOk, false);
    ASSERT_FALSE(named.Lines().empty());
    // The search is tied to position 0, so this asks whether the first line starts with the words
    // and the full path. A wrap that moved the long path to a line of its own would leave just
    // "The file" there.
    EXPECT_EQ(named.Lines()[0].rfind("The file " + path, 0), 0u) << named.Lines()[0];
}

TEST(MessageBlock, ButtonsReadFromLeftToRightWithAMargin) {
    // 0x76 has five bits set and yields five buttons.
    TFMessageBlock all("Five", Words(30), 1, 0x76, false);
    EXPECT_EQ(Captions(all), (std::vector<std::string>{"Yes", "No", "Ok", "Cancel", "More..."}));
    const QPushButton* leftmost = all.Buttons().back();
    // Five buttons need more room than the short text, so they decide the box's width and leave a
    // margin of 20 on the left.
    EXPECT_EQ(leftmost->x(), 20);
    // A button is 80 wide, so starting 84 pixels from the right edge leaves 4 pixels free beside
    // it.
    EXPECT_EQ(all.Buttons().front()->x(), all.width() - 84);
    EXPECT_EQ(leftmost->y(), all.height() - 30);
    EXPECT_EQ(leftmost->width(), 80);

    TFMessageBlock two("Two", Words(120), 1, qv::mbYes | qv::mbNo, false);
    EXPECT_EQ(Captions(two), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_GT(two.Buttons().back()->x(), 20); // wide enough already
    // Anchored to the right and bottom edges.
    two.show();
    // The box is shown before this, because Qt holds back the resize event of a hidden widget
    // until it is shown. The buttons' places are read right after the resize.
    two.resize(two.width() + 50, two.height() + 30);
    EXPECT_EQ(two.Buttons().front()->x(), two.width() - 84);
    EXPECT_EQ(two.Buttons().front()->y(), two.height() - 30);

    TFMessageBlock none("None", Words(30), 1, 0, false);
    EXPECT_TRUE(none.Buttons().empty());
}

TEST(MessageBlock, AnswersTheButtonsResult) {
    struct TCase {
        uint16_t flags;
        const char* press; // a button, or nullptr for Escape
        int result;
    };
    // Escape answers Cancel even when the box has no Cancel button, or no button at all.
    const TCase cases[] = {
        {qv::mbOk, "BOk", qv::mrOk},        {0x34, "BCancel", qv::mrCancel}, {0x30, "BYes", qv::mrYes},
        {0x30, "BNo", qv::mrNo},            {0, nullptr, qv::mrCancel},      {0x30, nullptr, qv::mrCancel},
    };
    for (const TCase& c : cases) {
        const int result = RunBox("Save the changes?", c.flags, [&](TFMessageBlock& form) {
            if (c.press)
                form.findChild<QPushButton*>(c.press)->click();
            else
                Escape(form);
        });
        EXPECT_EQ(result, c.result) << c.flags << " " << (c.press ? c.press : "Escape");
    }
    // Return presses the button with the focus: the first one as the box
    // opens, the next one after Tab.
    for (const auto& [tabs, answer] : {std::pair{0, qv::mrYes}, std::pair{1, qv::mrNo}}) {
        const int result = RunBox("Save the changes?", 0x30, [tabs](TFMessageBlock& form) {
            // Moving the focus with the Tab reason stands in for pressing Tab once.
            if (tabs > 0) form.findChild<QPushButton*>("BNo")->setFocus(Qt::TabFocusReason);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // The key is sent to the widget that holds the focus in the box, where a real key
            // press would go.
            QApplication::sendEvent(form.focusWidget(), &press);
            // Without this a box that ignored Return would keep the test waiting for ever. Closing
            // it answers Cancel, and the comparison below fails instead.
            if (form.isVisible()) form.close(); // Return did nothing
        });
        EXPECT_EQ(result, answer) << tabs << " tabs";
    }
    // The extra button closes nothing; the window's close answers Cancel.
    bool stillOpen = false;
    const int result = RunBox("More?", qv::mbExtra, [&](TFMessageBlock& form) {
        form.findChild<QPushButton*>("BExtra")->click();
        // The state is read between the click and the close, since after the close it would prove
        // nothing.
        stillOpen = form.isVisible();
        form.close();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, qv::mrCancel);
}

TEST(MessageBlock, CallbackSeesThePlacedButtonsAndFocusStartsLeftmost) {
    void* seen = nullptr;
    int data = 0;
    QWidget* focused = nullptr;
    QPushButton* yes = nullptr;
    // The steps run in this order: the callback sees the finished buttons and connects its
    // handler, the box opens and gives out the focus, then the timer notes the focus and clicks
    // the extra button. The handler ends the box with 42, which comes back as the result.
    const int result = qv::ShowMessageBlock(
        "Caption", "Text", 1,
        [&](void* userData, TFMessageBlock& form) {
            seen = userData;
            EXPECT_EQ(form.Buttons().size(), 3u);
            yes = form.findChild<QPushButton*>("BYes");
            // A caller's handler for the extra button.
            QObject::connect(form.findChild<QPushButton*>("BExtra"), &QPushButton::clicked, &form,
                             [&form] { form.done(42); });
            QTimer::singleShot(0, &form, [&] {
                focused = form.focusWidget();
                form.findChild<QPushButton*>("BExtra")->click();
            });
        },
        &data, qv::mbYes | qv::mbNo | qv::mbExtra);
    EXPECT_EQ(seen, &data);
    // Just the two pointers are compared. Neither is followed, as the box need not exist any more.
    EXPECT_EQ(focused, yes);
    EXPECT_EQ(result, 42);
}

TEST(MessageBlock, IconKindsShowTheirPicture) {
    struct TCase {
        int kind;
        bool warning, question, information;
    };
    // Kinds 1 and 2 both show the question mark. Kind 7, outside the range 0 to 3, shows the
    // warning and the question together.
    for (const TCase& c : {TCase{0, true, false, false}, TCase{1, false, true, false}, TCase{2, false, true, false},
                           TCase{3, false, false, true}, TCase{7, true, true, false}}) {
        TFMessageBlock box("Caption", "Text", c.kind, qv::mbOk, false);
        // The box is never shown here, and isVisible would be false for its children whatever the
        // kind. isHidden tells whether the icon itself was switched off.
        EXPECT_EQ(!box.IWarning->isHidden(), c.warning) << c.kind;
        EXPECT_EQ(!box.IQuestion->isHidden(), c.question) << c.kind;
        EXPECT_EQ(!box.IInformation->isHidden(), c.information) << c.kind;
    }
}

TEST(MessageBlock, ReporterShowsAWarningWithOk) {
    int shown = 0;
    // The timer is set before the report, because the report call blocks until somebody closes the
    // box.
    QTimer::singleShot(0, [&] {
        // The cast gives null if no message box is up. Then nothing is counted and the check on
        // shown fails.
        if (auto* box = dynamic_cast<TFMessageBlock*>(QApplication::activeModalWidget())) {
            ++shown;
            EXPECT_EQ(box->windowTitle(), "Settings");
            EXPECT_EQ(box->Buttons().size(), 1u);
            box->Buttons().front()->click();
        }
    });
    // MessageBlockReporter takes the title and returns a routine that takes the message.
    qv::MessageBlockReporter("Settings")("The settings file could not be written.");
    EXPECT_EQ(shown, 1);
}

TEST(MessageBlock, Grabs) {
    const struct {
        const char* name;
        std::string text;
        int kind;
        uint16_t flags;
    } boxes[] = {
        {"messageblock-warning", "The file could not be saved.", 0, qv::mbOk},
        {"messageblock-question",
         "The score has been changed. Do you want to save the changes before you close it (all parts, layout "
         "and the playback settings)?",
         1, 0x34},
        {"messageblock-five", "Choose one of the answers.", 1, 0x76},
    };
    for (const auto& b : boxes) {
        TFMessageBlock box("Quavertone", b.text, b.kind, b.flags, false);
        qvtest::SaveControlGrab(box, b.name);
    }
    // The skinned box: the own interface style on, the skins installed.
    qv::InstallFormSkins();
    qv::SetOwnInterfaceStyle(true);
    TFMessageBlock skinned("Quavertone", "The file could not be saved.", 0, qv::mbOk | qv::mbCancel, true);
    EXPECT_EQ(skinned.contentsMargins(), QMargins(7, 24, 7, 7));
    // The frame's margins are added to the usual place of the text, which is 50 from the left and
    // 20 from the top.
    EXPECT_EQ(skinned.MMessageBlock->pos(), QPoint(7 + 50, 24 + 20));
    // QRect::right() is the last pixel inside the rectangle. An 80 pixel wide button that starts
    // 84 before the inner edge therefore ends at its left edge plus 79.
    EXPECT_EQ(skinned.Buttons().front()->geometry().right(), skinned.width() - 7 - 84 + 79);
    qvtest::SaveControlGrab(skinned, "messageblock-skinned");
    // The style is a global setting, so it is switched off again for whatever runs after this
    // test.
    qv::SetOwnInterfaceStyle(false);
}
