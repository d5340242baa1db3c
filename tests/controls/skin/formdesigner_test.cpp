// The form skin: the designer's construction errors, the frame it takes
// over and gives back, the caption buttons by window state, their frames,
// clicks and hot looks, the caption text's shortening, the window's mask,
// the wallpaper, and pictures of the five skins.
#include "controls/skin/formdesigner.h"
#include "controls/skin/bitmappicture.h"
#include "controls/skin/skins.h"
#include "controls/globals/globals.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/grab.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qv::TECButtonStyle;
using qv::TECFormButton;
using qv::TECFormDesigner;

// Builds the event as Qt would deliver it: a move names no button, and a release no longer lists
// the left button as held. A move sent between press and release also reports nothing held, so the
// designer has to remember the pressed button itself.
void Mouse(QWidget& widget, QEvent::Type type, QPoint point) {
    QMouseEvent event(type, QPointF(point), QPointF(widget.mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton
                                                                                       : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
    // sendEvent runs the handlers before it returns and does not take ownership, so the event can
    // live on the stack and the result can be checked on the next line.
    QApplication::sendEvent(&widget, &event);
}

// A top-level form of 300 x 160 with a skin.
struct TSkinned {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TECFormDesigner* designer;
    explicit TSkinned(int kind, const char* title = "Score properties") {
        form->resize(300, 160);
        form->setWindowTitle(title);
        // The designer belongs to the form it is made on, so the raw pointer is not deleted here
        // and is valid only as long as form.
        designer = qv::MakeSkin(form.get(), kind);
    }
    // Gives the first button of that style, or null when the skin has none. ButtonX dereferences
    // the result unchecked, so ask it only for styles the chosen skin has.
    TECFormButton* Button(TECButtonStyle style) {
        for (int i = 0; i < designer->Buttons().Count(); ++i)
            if (designer->Buttons().Items(i).Style() == style) return &designer->Buttons().Items(i);
        return nullptr;
    }
    // Where a button stands in a window state; x -1 when it does not show.
    int ButtonX(TECButtonStyle style, int state) {
        QPoint place;
        return designer->ButtonPlace(*Button(style), state, place) ? place.x() : -1;
    }
};

// Returns the message of a DException, or an empty text when nothing was thrown, so success is
// tested by comparing with "". Other exception types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& make) {
    try {
        make();
    } catch (const qv::DException& e) {
        return e.Message();
    }
    return "";
}

} // namespace

TEST(FormDesigner, ConstructionErrors) {
    QObject notAForm;
    QWidget form;
    EXPECT_EQ(ErrorOf([] { TECFormDesigner d(nullptr); }), "Component must be have class");
    // The constructor throws, so new frees the memory itself; the check of notAForm's children at
    // the end shows that the failed object did not stay attached.
    EXPECT_EQ(ErrorOf([&] { new TECFormDesigner(&notAForm); }), "Owner must be a TForm class");
    new TECFormDesigner(&form);
    EXPECT_EQ(ErrorOf([&] { new TECFormDesigner(&form); }), ""); // a second one is accepted
    EXPECT_EQ(ErrorOf([&] { new TECFormDesigner(&form); }), "May be only one TECFormDisigner component on the Form");
    // Still two after the third attempt: the refused designer is not left among the form's
    // children.
    EXPECT_EQ(form.findChildren<TECFormDesigner*>().size(), 2);
    EXPECT_TRUE(notAForm.children().isEmpty());
}

TEST(FormDesigner, TakesTheFrameOverAndGivesItBack) {
    TSkinned s(0);
    QWidget& form = *s.form;
    EXPECT_TRUE(s.designer->Skinned());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // Order is left, top, right, bottom: 24 pixels for the caption and 7 for each of the other
    // borders.
    EXPECT_EQ(form.contentsMargins(), QMargins(7, 24, 7, 7));
    EXPECT_FALSE(form.mask().isEmpty()); // rounded corners
    EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));
    // The paint event draws the frame as the whole window's picture shows it.
    const QImage painted = form.grab().toImage();
    // The activation state is taken from the form, because the two pictures can match only if both
    // show the same active or inactive look.
    const QImage whole = s.designer->RenderWindow(form.isActiveWindow());
    // One point in the caption, one in each side border and the bottom border, and one at the
    // right end of the caption, where the close button is.
    for (QPoint p : {QPoint(150, 5), QPoint(3, 80), QPoint(296, 80), QPoint(150, 157), QPoint(290, 12)})
        EXPECT_EQ(painted.pixel(p), whole.pixel(p)) << p.x() << "," << p.y();

    // Full screen: the client is the whole window and no frame is painted.
    s.designer->SetFullScreen(true);
    EXPECT_EQ(form.contentsMargins(), QMargins());
    const QImage plain = s.designer->RenderWindow(true);
    // The same caption point is used before, during and after full screen, so its colour alone
    // tells whether the frame was drawn.
    EXPECT_EQ(plain.pixelColor(150, 5), form.palette().color(QPalette::Window));
    s.designer->SetFullScreen(false);
    EXPECT_NE(s.designer->RenderWindow(true).pixelColor(150, 5), form.palette().color(QPalette::Window));

    s.designer->SetActive(false);
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.contentsMargins(), QMargins());
    EXPECT_TRUE(form.mask().isEmpty());

    // A form's own hints stay while the skin has the frame: a stay-on-top
    // tool window stays on top (and a tool window).
    QWidget owner;
    QWidget tool(&owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    tool.resize(200, 100);
    // Saved before the skin is made, so that the last check can demand exactly the same flags,
    // including the close hint that is dropped in between.
    const Qt::WindowFlags toolFlags = tool.windowFlags();
    TECFormDesigner* toolSkin = qv::MakeSkin(&tool, 3);
    ASSERT_TRUE(toolSkin->Skinned());
    EXPECT_TRUE(tool.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(tool.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(tool.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(tool.windowType(), Qt::Tool);
    toolSkin->SetActive(false);
    EXPECT_EQ(tool.windowFlags(), toolFlags);

    // A docked form (inside another widget) is not skinned.
    QWidget host;
    auto* docked = new QWidget(&host);
    docked->resize(200, 100);
    TECFormDesigner* designer = qv::MakeSkin(docked, 0);
    // Active is the wish and Skinned the fact: the designer stays switched on while the form is
    // inside another widget, but leaves the frame alone.
    EXPECT_TRUE(designer->Active());
    EXPECT_FALSE(designer->Skinned());
    EXPECT_EQ(docked->contentsMargins(), QMargins());
    EXPECT_TRUE(docked->mask().isEmpty());
    // Undocked, it takes the skin.
    docked->setParent(nullptr);
    // Nothing is called on the designer here; it notices the change of parent by itself.
    EXPECT_TRUE(designer->Skinned());
    EXPECT_EQ(docked->contentsMargins(), QMargins(7, 24, 7, 7));
    // Docked again (as a panel made alone and put into a tab later), it
    // gives the frame back and stays a part of its host, not a window.
    auto* layout = new QVBoxLayout(&host);
    // Adding to the layout makes docked a child of host again. The event loop then runs once so
    // that queued events are handled before the checks.
    layout->addWidget(docked);
    host.show();
    QApplication::processEvents();
    EXPECT_FALSE(docked->isWindow());
    EXPECT_FALSE(designer->Skinned());
    EXPECT_FALSE(docked->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(docked->contentsMargins(), QMargins());
    EXPECT_TRUE(docked->isVisible());
    EXPECT_EQ(docked->window(), &host);
    // Deleting a child takes it off its parent's list, so host does not delete it a second time.
    delete docked;
}

TEST(FormDesigner, CaptionButtonsFollowTheWindowState) {
    TSkinned s(1);
    const int W = 300;
    // Places count from the right edge: 25 pixels of distance and 19 of button width give 300 - 25
    // - 19 = 256.
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsMaximized, qv::wsNormal), W - 25 - 19);
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsNormal, qv::wsNormal), -1);
    // Maximized: the restore button where the maximize button was.
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsNormal, qv::wsMaximized), W - 25 - 19);
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsMaximized, qv::wsMaximized), -1);
    // Minimized: the restore button 16 pixels further right, no minimize.
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsNormal, qv::wsMinimized), W - 25 - 19 + 16);
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsMinimized, qv::wsMinimized), -1);
    EXPECT_EQ(s.ButtonX(TECButtonStyle::bsMaximized, qv::wsMinimized), W - 25 - 19);

    // Clicking maximize maximizes; the hit test then finds restore there.
    s.form->show();
    // Near the middle of the button, which covers x from 256 to 274.
    const QPoint maximize(W - 25 - 10, 14);
    EXPECT_EQ(s.designer->ButtonAt(maximize), s.Button(TECButtonStyle::bsMaximized));
    Mouse(*s.form, QEvent::MouseButtonPress, maximize);
    Mouse(*s.form, QEvent::MouseButtonRelease, maximize);
    EXPECT_TRUE(s.form->windowState() & Qt::WindowMaximized);
    // The hit test uses the window state too, so the same point now means restore, and a second
    // click there brings the form back to normal.
    EXPECT_EQ(s.designer->ButtonAt(maximize), s.Button(TECButtonStyle::bsNormal));
    Mouse(*s.form, QEvent::MouseButtonPress, maximize);
    Mouse(*s.form, QEvent::MouseButtonRelease, maximize);
    EXPECT_FALSE(s.form->windowState() & Qt::WindowMaximized);
}

TEST(FormDesigner, CloseClicksOnlyWhenReleasedOnTheButton) {
    TSkinned s(0);
    s.form->show();
    const QPoint close(300 - 4 - 10, 12);
    TECFormButton* button = s.Button(TECButtonStyle::bsClose);
    Mouse(*s.form, QEvent::MouseButtonPress, close);
    // States seen in this test: 0 normal, 1 hot, 2 pressed.
    EXPECT_EQ(button->State(), 2);
    EXPECT_EQ(s.designer->PressedButton(), button);
    Mouse(*s.form, QEvent::MouseMove, QPoint(100, 100));
    // Released away from the button, the press is dropped: no close, and PressedButton is cleared
    // so that a later release cannot trigger it.
    Mouse(*s.form, QEvent::MouseButtonRelease, QPoint(100, 100));
    EXPECT_TRUE(s.form->isVisible());
    EXPECT_EQ(button->State(), 0);
    EXPECT_EQ(s.designer->PressedButton(), nullptr);

    // Hot while the pointer is over it, normal when it leaves.
    Mouse(*s.form, QEvent::MouseMove, close);
    EXPECT_EQ(button->State(), 1);
    EXPECT_EQ(s.designer->HotButton(), button);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s.form.get(), &leave);
    EXPECT_EQ(button->State(), 0);

    Mouse(*s.form, QEvent::MouseButtonPress, close);
    Mouse(*s.form, QEvent::MouseButtonRelease, close);
    // Closing only hides the form; the object lives on in the unique_ptr, so it can still be
    // asked.
    EXPECT_FALSE(s.form->isVisible());
}

TEST(FormDesigner, DoubleClickInTheCaptionDoesNotMaximizeASkinnedForm) {
    TSkinned s(1);
    s.form->show();
    Mouse(*s.form, QEvent::MouseButtonDblClick, QPoint(150, 10));
    EXPECT_FALSE(s.form->windowState() & Qt::WindowMaximized);
}

TEST(FormDesigner, CustomButtonsClickAndPlaceThemselves) {
    TSkinned s(3);
    TECFormButton& pin = s.designer->Buttons().Items(1);
    TECFormButton& menu = s.designer->Buttons().Items(2);
    int clicks = 0;
    pin.OnClick = [&](TECFormButton& sender) {
        EXPECT_EQ(&sender, &pin);
        ++clicks;
    };
    EXPECT_EQ(s.designer->ButtonAt(QPoint(300 - 28 - 7, 8)), nullptr); // hidden third button
    // The handler changes visibility and place through its references. x is again the distance
    // from the right edge, so 60 puts the button around 300 - 60 - 7 = 233, and the hit test must
    // ask the handler to find it there.
    menu.OnShow = [](TECFormButton&, bool& visible, int& x, int&) {
        visible = true;
        x = 60;
    };
    EXPECT_EQ(s.designer->ButtonAt(QPoint(300 - 60 - 7, 8)), &menu);
    s.form->show();
    const QPoint at(300 - 15 - 7, 8);
    Mouse(*s.form, QEvent::MouseButtonPress, at);
    Mouse(*s.form, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(s.form->isVisible());
}

TEST(FormDesigner, ButtonFramesFallBackToTheFirst) {
    TSkinned s(0);
    TECFormButton& button = *s.Button(TECButtonStyle::bsClose); // four frames
    struct TCase {
        int frames, state;
        bool active;
        int windowState, frame;
    };
    // Frame 3 is the inactive look and wins over normal and hot, but not over pressed, and it is
    // not used while minimized. A frame the strip lacks falls back to 0: with two frames, state 2
    // would need a third one and gives 0, while state 1 still gives 1.
    const TCase cases[] = {
        {4, 0, true, 0, 0}, {4, 0, false, 0, 3}, {4, 0, false, qv::wsMinimized, 0}, {4, 1, true, 0, 1},
        {4, 1, false, 0, 3}, {4, 2, false, 0, 2}, {2, 2, true, 0, 0}, {2, 0, false, 0, 0},
        {2, 1, true, 0, 1}, {1, 1, true, 0, 0}, {1, 2, true, 0, 0},
    };
    for (const TCase& c : cases) {
        // The frames lie side by side, 19 pixels each, so four of them make a strip of 76 x 19.
        QImage strip(19 * c.frames, 19, QImage::Format_RGB32);
        strip.fill(Qt::gray);
        button.SetPicture(qv::BitmapPicture(strip));
        button.SetState(c.state);
        EXPECT_EQ(s.designer->ButtonFrame(button, c.active, c.windowState), c.frame)
            << c.frames << " frames, state " << c.state << (c.active ? " active" : " inactive");
    }
}

TEST(FormDesigner, WideCaptionEndsInDotsAndAnEmptyOneDrawsNoText) {
    auto texts = [](TSkinned& s) {
        // The canvas records its calls as text, so the caption can be checked without comparing
        // pixels.
        qv::TQVRecordingCanvas canvas;
        s.designer->PaintFrame(canvas, true);
        std::vector<std::string> found;
        // rfind with position 0 matches only at the start of the call, which keeps the calls whose
        // name begins with TextOut.
        for (const std::string& call : canvas.Calls())
            if (call.rfind("TextOut", 0) == 0) found.push_back(call);
        return found;
    };
    TSkinned wide(2, "A caption far too wide for the small caption of this popup window");
    wide.form->resize(160, 80);
    const auto drawn = texts(wide);
    ASSERT_EQ(drawn.size(), 1u);
    // The dots are sought together with the closing quote, so they must end the text and not just
    // occur in it.
    EXPECT_NE(drawn[0].find("..\""), std::string::npos) << drawn[0];
    TSkinned fits(0, "Short");
    ASSERT_EQ(texts(fits).size(), 1u);
    EXPECT_NE(texts(fits)[0].find("\"Short\""), std::string::npos) << texts(fits)[0];
    TSkinned empty(0, "");
    EXPECT_TRUE(texts(empty).empty());
}

TEST(FormDesigner, MaskFollowsEllipseAndRegionEvent) {
    TSkinned s(0);
    QWidget& form = *s.form;
    s.designer->SetWidthEllipse(0);
    // Removes the mask the skin has already set; otherwise an unchanged mask could not be told
    // from a new one.
    form.clearMask();
    form.resize(320, 170);
    s.designer->UpdateRegion();
    EXPECT_TRUE(form.mask().isEmpty()); // one value zero: unchanged
    s.designer->OnCreateRgn = [](TECFormDesigner&) { return QRegion(0, 0, 50, 50); };
    s.designer->UpdateRegion();
    EXPECT_EQ(form.mask(), QRegion(0, 0, 50, 50));
    // An empty region from the handler takes away the 50 x 50 mask set just before.
    s.designer->OnCreateRgn = [](TECFormDesigner&) { return QRegion(); };
    s.designer->UpdateRegion();
    EXPECT_TRUE(form.mask().isEmpty());
}

TEST(FormDesigner, WallPaperTilesTheClientAndAnEmptyOneIsAbsent) {
    TSkinned s(2);
    QImage tile(10, 10, QImage::Format_RGB32);
    tile.fill(Qt::red);
    // The single blue pixel marks the origin of each tile, which shows where the tiling starts and
    // how it repeats.
    tile.setPixel(0, 0, qRgb(0, 0, 255));
    s.designer->SetWallPaper(qv::BitmapPicture(tile));
    const QImage image = s.designer->RenderWindow(true);
    const QMargins m = s.designer->ClientMargins();
    EXPECT_EQ(image.pixelColor(m.left(), m.top()), QColor(Qt::blue));
    // One tile to the right and two down from the client's corner. The next point, 15 and 15,
    // falls on pixel 5, 5 of a tile and is therefore red.
    EXPECT_EQ(image.pixelColor(m.left() + 10, m.top() + 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(m.left() + 15, m.top() + 15), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(1, 1), QColor(Qt::red)); // the caption stays
    s.designer->SetWallPaper(qv::TQVPicture());
    const QImage none = s.designer->RenderWindow(true);
    EXPECT_EQ(none.pixelColor(m.left() + 15, m.top() + 15), s.form->palette().color(QPalette::Window));
}

TEST(FormDesigner, ActivationRaisesOnChangeActive) {
    TSkinned s(0);
    std::vector<bool> seen;
    s.designer->OnChangeActive = [&](TECFormDesigner&, bool active) { seen.push_back(active); };
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(s.form.get(), &change);
    ASSERT_EQ(seen.size(), 1u);
    // The event is sent by hand and the window is not really activated, so the reported value is
    // compared with the form's actual state and not with true.
    EXPECT_EQ(seen[0], s.form->isActiveWindow());
}

TEST(FormDesigner, AssignCopiesTheLookButNotTransparency) {
    TSkinned source(1);
    QWidget other;
    // Declared after its owner so that it is destroyed first and leaves the owner's children; the
    // other way round, the owner would delete an object on the stack.
    TECFormDesigner copy(&other);
    copy.Assign(*source.designer);
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.WidthEllipse(), 9);
    EXPECT_EQ(copy.CaptionSetting().Height(), 29);
    EXPECT_EQ(copy.BorderSetting().LeftWidth(), 9);
    ASSERT_EQ(copy.Buttons().Count(), 4);
    EXPECT_EQ(copy.Buttons().Items(1).Style(), TECButtonStyle::bsMinimized);
    EXPECT_EQ(copy.Buttons().Items(1).Left(), 44);
    EXPECT_FALSE(copy.Buttons().Items(1).Transparent());
    // Assign also puts the copied look to work at once: the other form gets the border of 9 and
    // the caption height of 29 as its margins.
    EXPECT_EQ(other.contentsMargins(), QMargins(9, 29, 9, 9));
}

TEST(FormDesigner, SkinHookAppliesOnlyWithTheOwnStyle) {
    qv::InstallFormSkins();
    QWidget form;
    EXPECT_EQ(qv::ApplyFormSkin(&form, 0), nullptr);
    qv::SetOwnInterfaceStyle(true);
    // Kinds run from 0 to 4, so 5 gives null even with the own style on.
    EXPECT_EQ(qv::ApplyFormSkin(&form, 5), nullptr);
    TECFormDesigner* designer = qv::ApplyFormSkin(&form, 3);
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(236, 238, 241));
    EXPECT_EQ(designer->Buttons().Count(), 3);
    // The switch outlives this test, so it is set back for whatever runs after it in the same
    // process.
    qv::SetOwnInterfaceStyle(false);
}

// Checks nothing by itself: it saves ten pictures, five skins in two states, for looking at.
TEST(FormDesigner, GrabsOfTheFiveSkins) {
    const char* titles[] = {"Score properties", "Quavertone - Sonata.sfd", "Tempo", "Notes palette", "Lyrics"};
    for (int kind = 0; kind < 5; ++kind) {
        TSkinned s(kind, titles[kind]);
        QPixmap icon(16, 16);
        icon.fill(QColor(200, 160, 40));
        s.form->setWindowIcon(QIcon(icon));
        auto* layout = new QVBoxLayout(s.form.get());
        layout->addWidget(new QLabel("Client area", s.form.get()));
        for (bool active : {true, false}) {
            QImage image = s.designer->RenderWindow(active);
            // What the mask cuts away shows as white.
            QPainter painter(&image);
            // The clip is the image minus the mask, so the white fill reaches only the cut corners
            // and leaves the skin untouched.
            painter.setClipRegion(QRegion(image.rect()).subtracted(s.form->mask()));
            painter.fillRect(image.rect(), Qt::white);
            painter.end();
            qvtest::SaveControlGrab(image, "skin-" + std::to_string(kind) + (active ? "-active" : "-inactive"));
        }
    }
}
