// The drawing-style popups (see stylepopups.h).
#include "editor/tools/popups/stylepopups.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QSizeGrip>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace qv {

namespace {

// Colours here are 0x00BBGGRR, with red in the lowest byte, so 0xEED8D2 is red 0xD2, green 0xD8,
// blue 0xEE: a pale blue. Read as RRGGBB it would come out pinkish, and Navy below would be dark
// red.
constexpr TQVColor PopupColor = 0xEED8D2;
constexpr TQVColor Navy = 0x800000;
// Both the height of a sample button and the step from one to the next. The samples use fixed
// offsets down to top + 9, so a smaller height would cut them off.
constexpr int SampleButtonHeight = 14;

// Takes red from the low byte and blue from the third: 0x800000 becomes QColor(0, 0, 128).
QColor QtColor(TQVColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

void ShowPopupError(const QWidget& popup, const std::exception& error) {
    ShowMessageBlock(popup.windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
}

// The shapes at the ends of a point-style sample: End is the x of the
// line's end, Inward +1 at the left end and -1 at the right end.
void DrawPointShape(TQVCanvas& canvas, int shape, int end, int inward, int top) {
    // The shapes are centred on the row top + 5, where the line runs. Code 0 and codes above 3
    // draw nothing, which leaves the line's end bare.
    switch (shape) {
    case 1:
        // The tip sits on the line's end and the base nine pixels inward: end 2 at the left gives
        // (2, 5), (11, 2), (11, 8) with top 0.
        canvas.Polygon({{double(end), top + 5.0}, {double(end + 9 * inward), top + 2.0}, {double(end + 9 * inward), top + 8.0}});
        break;
    case 2: {
        // At the right end Inward is -1, so the other side has the smaller x: end 95 gives 87. The
        // min and max below put the two in left-to-right order for Ellipse.
        const int other = end + 8 * inward;
        canvas.Ellipse(std::min(end, other), top + 1, std::max(end, other), top + 9);
        break;
    }
    case 3:
        canvas.Polygon({{double(end), top + 5.0},
                        {double(end + 5 * inward), top + 2.0},
                        {double(end + 10 * inward), top + 5.0},
                        {double(end + 5 * inward), top + 8.0}});
        break;
    default: break;
    }
}

// Splits the style into its two halves: 18 is 0x12, so shape 1 (arrow) goes to the left end and
// shape 2 (circle) to the right end.
void DrawPointStyleSample(TQVCanvas& canvas, const QRect& r, int style) {
    // QRect::right() is the last pixel inside, so the 1 is added to get the outer edge before the
    // inset of 2. A rectangle at 0 that is 97 wide gives a line from 2 to 95.
    const int left = r.left() + 2, right = r.right() + 1 - 2, top = r.top();
    canvas.SetPen(clBlack);
    canvas.Line(left, top + 5, right, top + 5);
    canvas.SetBrush(clBlack);
    DrawPointShape(canvas, (style >> 4) & 0x0F, left, 1, top);
    DrawPointShape(canvas, style & 0x0F, right, -1, top);
}

// The table holds the first and last pixel row for each width, kept near the middle of the button:
// width 3 fills rows 4 to 6, width 5 rows 3 to 7. The pair at index 0 lets the width index the
// table directly.
void DrawLineWidthSample(TQVCanvas& canvas, const QRect& r, int width) {
    static const int rows[6][2] = {{0, 0}, {5, 5}, {5, 6}, {4, 6}, {4, 7}, {3, 7}};
    // Keeps the index inside the table whatever width comes in: 0 is drawn as 1 and 9 as 5.
    const int w = std::clamp(width, 1, 5);
    canvas.SetBrush(clBlack);
    canvas.FillRect(r.left() + 2, r.top() + rows[w][0], r.right() + 1 - 2, r.top() + rows[w][1] + 1);
}

void DrawFillSample(TQVCanvas& canvas, const QRect& r, int style) {
    canvas.SetPen(Navy);
    // The style is clamped before the cast, so the canvas gets one of the eight brush styles 0 to
    // 7 and no other number.
    canvas.SetBrush(Navy, static_cast<TQVBrushStyle>(std::clamp(style, 0, 7)));
    canvas.Rectangle(r.left() + 2, r.top() + 2, r.right() + 1 - 2, r.bottom() + 1 - 2);
}

} // namespace

// --- the line-style sample ---------------------------------------------------------------------

void DrawLineStyleSample(TQVCanvas& canvas, const QRect& rect, int style) { DrawLineStyleSample(canvas, rect, style, false); }

void DrawLineStyleSample(TQVCanvas& canvas, const QRect& rect, int style, bool hot) {
    if (style < 0 || style > 4) return;   // 5 is the clear pen: nothing shows
    // Half of the real height, not a whole pixel: a 14 pixel button has its line at top + 7, and
    // an odd height gives a half.
    const double y = rect.top() + rect.height() / 2.0;
    const double left = rect.left() + 2, right = rect.right() + 1 - 2;
    // Save and Restore keep the antialiasing and the pen from leaking into what the caller draws
    // next on the same canvas. The early return above comes before Save, so the two stay paired.
    canvas.Save();
    canvas.SetAntialias(true);
    if (hot) {
        // Drawn before the navy line, which then covers it except for the pixel that sticks out
        // below and to the right.
        canvas.SetPen(clGray, 2, static_cast<TQVPenStyle>(style));
        canvas.Line(left + 1, y + 1, right + 1, y + 1);
    }
    canvas.SetPen(Navy, 2, static_cast<TQVPenStyle>(style));
    canvas.Line(left, y, right, y);
    canvas.Restore();
}

// --- the frame ---------------------------------------------------------------------------------

TQVStylePopup::TQVStylePopup(const char* name, const QString& caption, bool toolWindow)
    : QWidget(nullptr, Qt::Popup) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    // close() also deletes the popup, so it must be created with new, and an opener must not use
    // its pointer after a pick, Esc or a loss of focus.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    // Only popups made with toolWindow true get the tint here. The page-number popup passes false
    // and sets the same colour itself; the date popup keeps the default one.
    if (toolWindow) colours.setColor(QPalette::Window, QtColor(PopupColor));
    setPalette(colours);
    ApplyFormSkin(this, 2);
}

// Runs the opener's handler directly, before returning. The callers that close the popup do so
// afterwards, so the handler still finds the popup alive as its sender.
void TQVStylePopup::Select(int value) {
    if (!OnSelect) return;
    // Select is called from Qt event handlers, and an exception must not travel through Qt's event
    // loop. A std::exception is shown with its text; anything else is dropped without a message.
    try {
        OnSelect(this, value);
    } catch (const std::exception& error) {
        ShowPopupError(*this, error);
    } catch (...) {
    }
}

// The visibility test keeps a hidden popup from being closed here, as when OtherClick hides the
// colour popup while its dialog is open.
void TQVStylePopup::FocusLost() {
    if (!FBusy && isVisible()) ClosePopup();
}

void TQVStylePopup::ClosePopup() {
    // Closing frees the popup later (deleteLater): safe inside its handlers.
    close();
}

// The row number itself is the value reported, so the list's items must stand in the order of the
// style numbers. One list is watched per popup: a second call would replace FPickList.
void TQVStylePopup::WatchList(QListWidget* list) {
    FPickList = list;
    list->installEventFilter(this);
    QObject::connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Select(FPickList->row(item));
        ClosePopup();
    });
}

// Keys go to the list while it has the focus, so the popup filters them before the list handles
// them. Returning true stops the list from acting on the same key.
bool TQVStylePopup::eventFilter(QObject* watched, QEvent* event) {
    // Enter picks the list's row, Esc closes.
    if (watched == FPickList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current row this reports -1, so an opener has to be ready for a negative
            // value.
            Select(FPickList->currentRow());
            ClosePopup();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TQVStylePopup::ShowUnder(QWidget* control) {
    // Opened from a modal dialog, the popup belongs to it: the dialog's
    // modality would otherwise block the popup's window.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // setParent moves a widget to the origin of its new parent, so the position is noted first
        // and put back. Passing the window flags again keeps the popup a window instead of an
        // embedded child.
        const QPoint at = pos();
        setParent(modal, windowFlags());
        move(at);
    }
    // Placed before it is shown, so it does not appear elsewhere first. Without a control the
    // popup stays at the position it already has.
    if (control) PlacePopupForm(control, this);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

// The button's place follows from how many were added before: the first is at y 1, the third at 1
// + 14 * 2 = 29. The calls must therefore run from top to bottom, and the popup's fixed height
// must leave room for the last one.
TECCharButton* TQVStylePopup::AddSampleButton(const char* name, int width, int value,
                                              std::function<void(TQVCanvas&, const QRect&, int)> draw) {
    auto* button = Named(new TECCharButton(this), name);
    button->setGeometry(4, 1 + SampleButtonHeight * static_cast<int>(FButtons.size()), width, SampleButtonHeight);
    button->SetGroupIndex(1);
    button->SetFlat(true);
    button->SetCustomDraw(true);
    // Each button keeps its own copy of the drawing function and its value, so one function can
    // serve the whole column.
    button->OnDrawCharButton = [draw = std::move(draw), value](TECCharButton&, TQVCanvas& canvas, const QRect& r) {
        draw(canvas, r, value);
    };
    // Select comes first because ClosePopup starts the deletion of the popup that owns this
    // button.
    button->OnClick = [this, value](TECCharButton&) {
        Select(value);
        ClosePopup();
    };
    // FButtons and FValues run in parallel: the same index means the same button, and
    // ButtonOfValue relies on it. Add to both or to neither.
    FButtons.push_back(button);
    FValues.push_back(value);
    return button;
}

TECCharButton* TQVStylePopup::ButtonOfValue(int value) const {
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FValues[i] == value) return FButtons[i];
    return nullptr;
}

// Searches the child widgets instead of FButtons, because the colour popup keeps its buttons in
// its own vector. The cast skips children that are not buttons, such as the bevel.
TECCharButton* TQVStylePopup::PressedButton() const {
    for (QObject* child : children())
        if (auto* button = dynamic_cast<TECCharButton*>(child); button && button->Down()) return button;
    return nullptr;
}

// A value without a button leaves the buttons as they are; nothing is released.
void TQVStylePopup::PressValue(int value) {
    if (TECCharButton* button = ButtonOfValue(value)) button->SetDown(true);
}

// Handles Esc when the key reaches the popup itself; for a watched list eventFilter catches it
// earlier.
void TQVStylePopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Losing activation closes the popup through FocusLost. A Qt popup can take input without being
// the active window, so it is left open while Qt still names it as the active popup.
void TQVStylePopup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        QApplication::activePopupWidget() != this)
        FocusLost();
}

// --- colours -----------------------------------------------------------------------------------

const uint32_t TFColors::Palette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0xC0C0C0, 0x0000FF,
                                        0x00FF00, 0x00FFFF, 0x800000, 0x800080, 0x808000, 0x808080,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

TFColors::TFColors() : TQVStylePopup("FColors", "Colors", true) {
    CreateFormLanguage(this, "FColors");
    setFixedSize(115, 117);
    for (int i = 0; i < 16; ++i) {
        // The names count from 1, as ColorButton does, while i and Palette count from 0.
        const std::string name = "ECCharButton" + std::to_string(i + 1);
        auto* button = Named(new TECCharButton(this), name.c_str());
        // Four columns of 21 pixels and rows of 20: i = 6 is column 2, row 1, so it lies at x 14 +
        // 42 = 56 and y 2 + 20 = 22.
        button->setGeometry(14 + 21 * (i % 4), 2 + 20 * (i / 4), 21, 20);
        button->SetGroupIndex(1);
        button->SetFlat(true);
        button->SetCustomDraw(true);
        const uint32_t colour = Palette[i];
        button->OnDrawCharButton = [this, colour](TECCharButton&, TQVCanvas& canvas, const QRect& r) {
            if (FBusy) return;
            canvas.SetPen(clGray);
            canvas.SetBrush(colour);
            canvas.Rectangle(r.left() + 2, r.top() + 2, r.right() + 1 - 2, r.bottom() + 1 - 2);
        };
        button->OnClick = [this, colour](TECCharButton&) {
            Select(static_cast<int>(colour));
            ClosePopup();
        };
        FColorButtons.push_back(button);
    }
    // The first button is black, which matches the starting FCurrentColor of 0. SetColor(0)
    // returns early on a new popup, so without this line black would not show as pressed.
    FColorButtons.front()->SetDown(true);
    auto* bevel = Named(new QFrame(this), "Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(4, 84, 107, 2);
    CBOther = Named(new TECCharButton(this), "CBOther");
    CBOther->SetCaption("Other colors");
    CBOther->SetFlat(true);
    CBOther->setGeometry(4, 89, 107, 24);
    CBOther->OnClick = [this](TECCharButton&) { OtherClick(); };
    // The default chooser runs a modal dialog and writes to color only when the user accepts; on
    // cancel the caller's colour stays untouched. The popup is hidden by then, so the dialog takes
    // the popup's parent as its own.
    ChooseOther = [this](uint32_t& color) {
        QColorDialog dialog(QtColor(color), parentWidget());
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        dialog.setWindowTitle(windowTitle());
        if (dialog.exec() != QDialog::Accepted) return false;
        const QColor chosen = dialog.selectedColor();
        color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
        return true;
    };
    FormLanguageOf(this)->Loaded();
}

// The colour is stored even when it is not in the palette, since OtherClick opens its dialog with
// it.
void TFColors::SetColor(uint32_t color) {
    if (color == FCurrentColor) return;
    FCurrentColor = color;
    for (size_t i = 0; i < FColorButtons.size(); ++i)
        if (Palette[i] == color) {
            FColorButtons[i]->SetDown(true);
            break;
        }
}

// The index runs from 1 to 16: 1 gives Palette[0]'s button, while 0 and 17 give null.
TECCharButton* TFColors::ColorButton(int index) const {
    if (index < 1 || index > static_cast<int>(FColorButtons.size())) return nullptr;
    return FColorButtons[static_cast<size_t>(index - 1)];
}

// FBusy stays set while the dialog is open, so losing the focus to it cannot close and delete the
// popup in the middle of this method. It is cleared on the error paths too, since the exceptions
// end inside this method.
void TFColors::OtherClick() {
    FBusy = true;
    hide();
    // The chooser works on a copy, so a cancelled or failed choice leaves FCurrentColor as it was.
    uint32_t color = FCurrentColor;
    bool chosen = false;
    try {
        chosen = ChooseOther && ChooseOther(color);
    } catch (const std::exception& error) {
        ShowPopupError(*this, error);
    } catch (...) {
    }
    FBusy = false;
    // Cancel, an error or an empty ChooseOther reports nothing, but the popup closes in every
    // case.
    if (chosen) Select(static_cast<int>(color));
    ClosePopup();
}

// --- the one-column popups ---------------------------------------------------------------------

TFBrushStyles::TFBrushStyles() : TQVStylePopup("FBrushStyles", "Brush styles", true) {
    CreateFormLanguage(this, "FBrushStyles");
    // The fixed size has to hold the column: eight buttons end at 1 + 8 * 14 = 113, inside the
    // 116. A further button needs a taller popup.
    setFixedSize(115, 116);
    const char* names[] = {"CBSolid", "CBClear", "CBHorizontal", "CBVertical", "CBFDiagonal", "CBBDiagonal", "CBCross", "CBDiagCross"};
    // The loop index is the brush style, so the order of the names decides which name belongs to
    // which style.
    for (int i = 0; i < 8; ++i) AddSampleButton(names[i], 106, i, DrawFillSample);
    FormLanguageOf(this)->Loaded();
}

void TFBrushStyles::SetBrushStyle(uint8_t style) { PressValue(style); }

TFLineStyles::TFLineStyles() : TQVStylePopup("FLineStyles", "Line style", true) {
    CreateFormLanguage(this, "FLineStyles");
    setFixedSize(115, 91);
    const char* names[] = {"CBSolid", "CBDash", "CBDot", "CBDashDot", "CBDashDotDot", "CBClear"};
    // The lambda is needed because DrawLineStyleSample has two overloads, and the bare name would
    // not tell std::function which one to take. The last button, value 5, stays empty since that
    // style draws nothing.
    for (int i = 0; i < 6; ++i)
        AddSampleButton(names[i], 97, i, [](TQVCanvas& canvas, const QRect& r, int value) {
            DrawLineStyleSample(canvas, r, value);
        });
    FormLanguageOf(this)->Loaded();
}

void TFLineStyles::SetLineStyle(uint8_t style) { PressValue(style); }

TFLineWidth::TFLineWidth() : TQVStylePopup("FLineWidth", "Line width", true) {
    CreateFormLanguage(this, "FLineWidth");
    setFixedSize(115, 75);
    const char* names[] = {"CBSolid", "CBDash", "CBDot", "CBDashDot", "CBDashDotDot"};
    // Widths start at 1, so the value is one more than the index, and the width equals the
    // thickness of the sample in pixels.
    for (int i = 0; i < 5; ++i) AddSampleButton(names[i], 97, i + 1, DrawLineWidthSample);
    FormLanguageOf(this)->Loaded();
}

void TFLineWidth::SetLineWidth(int width) { PressValue(width); }

TFPointStyles::TFPointStyles() : TQVStylePopup("FPointStyles", "Point style", true) {
    CreateFormLanguage(this, "FPointStyles");
    setFixedSize(136, 130);
    const char* names[] = {"CBPoint",  "CBPointPoint",    "CBPointCircle", "CBPointRhombus",  "CBCircle",
                           "CBCircleCircle", "CBCircleRhombus", "CBRhombus", "CBRhombusRhombus"};
    // Each value is start shape * 16 + end shape, in the order of the names: 35 is 2 * 16 + 3, a
    // circle and a rhombus. A pair that is not listed, such as 33, has no button, so SetPointStyle
    // presses nothing for it.
    const int values[] = {16, 17, 18, 19, 32, 34, 35, 48, 51};
    for (int i = 0; i < 9; ++i) AddSampleButton(names[i], 97, values[i], DrawPointStyleSample);
    FormLanguageOf(this)->Loaded();
}

void TFPointStyles::SetPointStyle(int style) { PressValue(style); }

// --- the orientation dial ----------------------------------------------------------------------

TOrientation::TOrientation(QWidget* parent) : QWidget(parent), Text(QStringLiteral("Insciption")) {
    // Qt does not clear the background of an opaque widget, so paintEvent must cover every pixel.
    // It does so with the dial bitmap, which therefore has to follow the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont face(QStringLiteral("Arial"));
    face.setPointSize(8);
    setFont(face);
    DrawDial();
}

// The signs of the sine terms allow for y growing downward: Turn(53, 0, 90) gives (0, -53),
// straight up.
QPoint TOrientation::Turn(int x, int y, int angle) {
    const double t = angle * M_PI / 180.0;
    return {static_cast<int>(std::lround(x * std::cos(t) + y * std::sin(t))),
            static_cast<int>(std::lround(-x * std::sin(t) + y * std::cos(t)))};
}

// Does not call OnChange. This lets the spin box set the dial without the dial setting the spin
// box again.
void TOrientation::SetAngle(int angle) {
    if (angle == FAngle) return;
    FAngle = angle;
    DrawDial();
    update();
}

// Flips y so that up is positive, then corrects atan, which covers only the right half. A point 10
// left and 10 up gives -45 + 180 = 135; 10 right and 10 down gives -45 + 360 = 315. Results lie
// between 0 and 359.
int TOrientation::AngleAtPoint(int x, int y) const {
    const int dx = x - width() / 2;
    const int dy = height() / 2 - y;
    // A point straight above or below would divide by zero. The centre itself counts as 90.
    if (dx == 0) return dy >= 0 ? 90 : 270;
    int angle = static_cast<int>(std::lround(std::atan(double(dy) / dx) * 180.0 / M_PI));
    if (dx < 0) angle += 180;
    if (angle < 0) angle += 360;
    return angle;
}

void TOrientation::DrawDial() {
    // An empty size would give a null image that cannot be painted on, so the bitmap is at least
    // one pixel each way.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (FDialBitmap.size() != size) FDialBitmap = QImage(size, QImage::Format_RGB32);
    QPainter painter(&FDialBitmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    const QPoint centre(size.width() / 2, size.height() / 2);
    // The marks stand ten pixels in from the edge: a 126 pixel dial has radius 53, and the mark
    // for 0 degrees lies at (116, 63).
    const int r = size.width() / 2 - 10;
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int mark = 0; mark < 360; mark += 15) {
        const QPoint p = centre + Turn(r, 0, mark);
        // A mark turns red only when the angle is exactly a multiple of 15. Between marks the red
        // point drawn in paintEvent is the only sign of the angle.
        const QColor colour = mark == FAngle ? Qt::red : Qt::black;
        painter.setPen(colour);
        painter.setBrush(colour);
        if (mark % 45 == 0)
            painter.drawPolygon(QPolygon({p + QPoint(0, -3), p + QPoint(3, 0), p + QPoint(0, 3), p + QPoint(-3, 0)}));
        else
            painter.fillRect(p.x() - 1, p.y() - 1, 2, 2, colour);
    }
}

void TOrientation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, FDialBitmap);
    const QPoint centre(width() / 2, height() / 2);
    painter.setPen(Qt::red);
    // This point lies two pixels inside the ring of marks and is painted each time, so it shows at
    // every angle.
    painter.drawPoint(centre + Turn(width() / 2 - 12, 0, FAngle));
    if (Text.isEmpty()) return;
    // The text runs from the centre outward along the angle.
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    painter.setFont(font());
    const int half = QFontMetrics(font()).height() / 2;
    painter.translate(centre);
    // QPainter turns clockwise for positive angles, while FAngle counts counter-clockwise, hence
    // the minus sign. The centre is already the origin here, so the text turns around it.
    painter.rotate(-FAngle);
    painter.drawText(QRect(2, -half, width(), 2 * half), Qt::AlignLeft | Qt::AlignVCenter, Text);
}

void TOrientation::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    DrawDial();
}

// OnChange fires even when the angle stays the same. In the text-orientation popup that does no
// harm, as a spin box emits nothing when it is given the value it already has.
void TOrientation::PointChosen(const QPoint& at) {
    SetAngle(AngleAtPoint(at.x(), at.y()));
    if (OnChange) OnChange();
}

void TOrientation::mousePressEvent(QMouseEvent* event) { PointChosen(event->position().toPoint()); }

void TOrientation::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) PointChosen(event->position().toPoint());
}

// --- text orientation --------------------------------------------------------------------------

TFTextRotate::TFTextRotate() : TQVStylePopup("FTextRotate", "Orientation", true) {
    TECFormLanguage* language = CreateFormLanguage(this, "FTextRotate");
    setFixedSize(138, 156);
    Dial = Named(new TOrientation(this), "Orientation");
    Dial->setGeometry(6, 6, 126, 126);
    UDAngle = Named(new QSpinBox(this), "UDAngle");
    // One step past the circle on each side, so that stepping down from 0 or up from 359 gives a
    // value AngleChanged can wrap.
    UDAngle->setRange(-1, 360);
    UDAngle->setValue(0);
    UDAngle->setGeometry(6, 134, 60, 20);
    EAngle = UDAngle->findChild<QLineEdit*>();
    if (EAngle) EAngle->setObjectName(QStringLiteral("EAngle"));
    QObject::connect(UDAngle, &QSpinBox::valueChanged, this, [this](int position) { AngleChanged(position); });
    // A click on the dial goes to the spin box, whose signal runs AngleChanged and so reports the
    // angle. The dial has that angle already, so its SetAngle returns at once and the circle ends
    // there.
    Dial->OnChange = [this] { UDAngle->setValue(Dial->Angle()); };
    language->Loaded();
    Dial->Text = QString::fromStdString(language->GetLanguageString(0));
}

void TFTextRotate::AngleChanged(int position) {
    // The up-down wraps round the circle.
    if (position == 360) {
        // setValue emits valueChanged again and re-enters this method with 0, which updates the
        // dial and reports. Returning here keeps 360 itself from being reported.
        UDAngle->setValue(0);
        return;
    }
    if (position == -1) {
        UDAngle->setValue(359);
        return;
    }
    Dial->SetAngle(position);
    // Reports without closing, so the opener can follow each step while the user turns the dial.
    Select(position);
}

// Goes through the spin box's signal, so a changed angle is also reported if OnSelect is already
// set. Set the angle before OnSelect to avoid that.
void TFTextRotate::SetAngle(int angle) { UDAngle->setValue(angle); }

// --- page number -------------------------------------------------------------------------------

TFChoosePageNumber::TFChoosePageNumber() : TQVStylePopup("FChoosePageNumber", "Number Style", false) {
    TECFormLanguage* language = CreateFormLanguage(this, "FChoosePageNumber");
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QtColor(PopupColor));
    setPalette(colours);
    resize(128, 253);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    RGHorizontal = Named(new TECRadioGroup(this), "RGHorizontal");
    RGHorizontal->setTitle(QStringLiteral(" Horizontal alignment "));
    RGHorizontal->SetItems({"No", "Left", "Center", "Right"});
    RGVertical = Named(new TECRadioGroup(this), "RGVertical");
    RGVertical->setTitle(QStringLiteral(" Vertical alignment "));
    RGVertical->SetItems({"No", "Top", "Center", "Bottom"});
    RGHorizontal->SetColumns(2);
    RGVertical->SetColumns(2);
    LBList = Named(new QListWidget(this), "LBList");
    LBList->addItems({"1, 2, 3 ..", "-1-, -2-, -3- ..", "a, b, c ..", "A, B, C ..", "I, II, III .."});
    WatchList(LBList);
    layout->addWidget(RGHorizontal);
    layout->addWidget(RGVertical);
    layout->addWidget(LBList, 1);
    layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    // A click on an alignment reports the list's current row, not the alignment, and leaves the
    // popup open. The alignment itself has to be read with GetAlignment.
    auto alignmentClick = [this](TECRadioGroup&) {
        if (!FSetting) Select(LBList->currentRow());
    };
    RGHorizontal->OnClick = alignmentClick;
    RGVertical->OnClick = alignmentClick;
    language->Loaded();
}

void TFChoosePageNumber::SetNumberStyle(uint8_t style) {
    // The list has five rows, so style 4 selects the last one and 5 or more clears the selection.
    LBList->setCurrentRow(style < LBList->count() ? style : -1);
}

void TFChoosePageNumber::SetAlignment(uint8_t alignment) {
    // Giving the popup its value reports nothing to the opener.
    FSetting = true;
    // Alignment 9 is binary 1001: the low bits give 1, Left, and the next two give 2, Center.
    RGHorizontal->SetItemIndex(alignment & 3);
    RGVertical->SetItemIndex((alignment >> 2) & 3);
    FSetting = false;
}

int TFChoosePageNumber::GetNumberStyle() const { return LBList->currentRow(); }

uint8_t TFChoosePageNumber::GetAlignment() const {
    // Packs the two indexes the way SetAlignment unpacks them: Center 2 and Left 1 give 2 * 4 + 1
    // = 9. A negative index, with no item chosen, counts as 0.
    return static_cast<uint8_t>(std::max(RGVertical->ItemIndex(), 0) * 4 + std::max(RGHorizontal->ItemIndex(), 0));
}

// --- date format -------------------------------------------------------------------------------

QString TFChoosePageDate::DateStyleText(int style, int64_t millisecondsSinceEpoch) {
    if (style < 0 || style > 9) return {};
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch);
    // The time separator of the user's regional settings.
    QString timeSeparator = QStringLiteral(":");
    // Takes the first character of the short time format that is no letter, space or quote:
    // "HH.mm" gives a dot. The colon above stays when there is none.
    for (const QChar c : QLocale::system().timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            timeSeparator = c;
            break;
        }
    const QDate date = moment.date();
    const QTime time = moment.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString dd = two(date.day()), mm = two(date.month());
    const QString yyyy = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    const QString hhnn = two(time.hour()) + timeSeparator + two(time.minute());
    const QString hhnnss = hhnn + timeSeparator + two(time.second());
    static const char separators[] = {'.', '/', '.', '.', '/', '.', '/', '/'};
    // Styles 8 and 9 are times without a date and must leave here, because separators has entries
    // for 0 to 7 only.
    if (style >= 8) return style == 8 ? hhnn : hhnnss;
    const QString sep(QChar::fromLatin1(separators[style]));
    // Styles 0 to 3 put the day first, 4 to 7 the month. The remainder by 4 below then picks the
    // time part: style 6 is month first with slashes, followed by hours and minutes.
    const QString day = style < 4 ? dd + sep + mm + sep + yyyy : mm + sep + dd + sep + yyyy;
    switch (style % 4) {
    case 2: return day + u' ' + hhnn;
    case 3: return day + u' ' + hhnnss;
    default: return day;
    }
}

TFChoosePageDate::TFChoosePageDate(std::function<int64_t()> clockMilliseconds)
    : TQVStylePopup("FChoosePageDate", "Date format", false) {
    TECFormLanguage* language = CreateFormLanguage(this, "FChoosePageDate");
    resize(155, 158);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LBList = Named(new QListWidget(this), "LBList");
    WatchList(LBList);
    layout->addWidget(LBList, 1);
    layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    // The clock is read once, so all ten rows show the same moment even if a second passes while
    // they are built.
    const int64_t now = clockMilliseconds ? clockMilliseconds() : QDateTime::currentMSecsSinceEpoch();
    // Added in style order, because a row number is taken as the date style by SetDateStyle,
    // GetDateStyle and the pick itself.
    for (int style = 0; style <= 9; ++style) LBList->addItem(DateStyleText(style, now));
    language->Loaded();
}

void TFChoosePageDate::SetDateStyle(uint8_t style) { LBList->setCurrentRow(style < LBList->count() ? style : -1); }

int TFChoosePageDate::GetDateStyle() const { return LBList->currentRow(); }

} // namespace qv
