/*
 * Builds and runs a modal message dialog with an icon, a wrapped text and a row of buttons chosen
 * by flags, and returns the result code of the button that closed it. The constructor measures the
 * text first and sizes the window from it, then adds the buttons, which may widen the window
 * again. The ShowMessageBlock functions create the dialog, let an optional callback change it,
 * centre it on the screen and run it. Measuring and painting use the same font and the same stored
 * lines, so the text box fits what is drawn in it.
 */
#include "controls/messageblock.h"

#include "controls/common/imagelist.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/textroutines.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// The same colour twice, for the Qt palette and for the canvas. They have to stay equal, or the
// text box would stand out from the dialog behind it.
const QColor Cream(255, 251, 240);
constexpr TQVColor CreamColor = RGBColor(255, 251, 240);

TQVFont TextFont() {
    TQVFont font;
    font.Name = "MS Sans Serif";
    font.Size = 8;
    font.Color = clBlack;
    return font;
}

// The text box: the wrapped lines drawn with the font they were measured in.
class TMessageText : public QWidget {
public:
    TMessageText(QWidget* parent, std::vector<std::string> lines, int lineHeight)
        : QWidget(parent), FLines(std::move(lines)), FLineHeight(lineHeight) {
        // Qt does not clear the box before painting, so paintEvent fills it all with the dialog's
        // colour.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Clicks on the text go to the dialog behind it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        TQVBitmapCanvas canvas(std::max(1, width()), std::max(1, height()));
        canvas.SetBrush(CreamColor);
        canvas.FillRect(0, 0, width(), height());
        // This has to be the font LayoutText measures with, or lines could run past the box.
        canvas.SetFont(TextFont());
        canvas.SetBrush(CreamColor, TQVBrushStyle::Clear);
        for (size_t i = 0; i < FLines.size(); ++i)
            canvas.TextOut(0, static_cast<double>(i) * FLineHeight, FLines[i]);
        QPainter(this).drawImage(0, 0, canvas.Image());
    }

private:
    std::vector<std::string> FLines;
    int FLineHeight;
};

// The code points of a UTF-8 text, each as its own string.
std::vector<std::string> CodePoints(const std::string& text) {
    std::vector<std::string> result;
    // Going through UTF-32 keeps a character of several bytes whole; cutting the UTF-8 text by
    // bytes could split it.
    const std::u32string points = QString::fromStdString(text).toStdU32String();
    for (char32_t c : points) result.push_back(QString::fromUcs4(&c, 1).toStdString());
    return result;
}

// Cuts a line wider than `limit` into pieces that fit (at least one
// character each).
void CutLine(const TQVCanvas& canvas, const std::string& line, int limit, std::vector<std::string>& out) {
    // Fills each piece greedily by adding up the widths of single characters. With a limit of 100
    // and characters 30 wide, a piece takes three (90), since a fourth would make 120. A character
    // wider than the limit still gets a piece of its own, because an empty piece is never closed;
    // an empty line adds nothing.
    std::string piece;
    int width = 0;
    for (const std::string& c : CodePoints(line)) {
        const int w = canvas.TextWidth(c);
        if (!piece.empty() && width + w > limit) {
            out.push_back(piece);
            piece.clear();
            width = 0;
        }
        piece += c;
        width += w;
    }
    if (!piece.empty()) out.push_back(piece);
}

// The available area leaves out space the desktop reserves, such as a task bar. The fixed size
// serves only when there is no screen to ask.
QRect AvailableScreen(const QWidget* widget) {
    if (widget && widget->screen()) return widget->screen()->availableGeometry();
    if (const QScreen* primary = QGuiApplication::primaryScreen()) return primary->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

// The pictures of the form, drawn in code.
QImage WarningIcon() {
    QImage image(36, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(18, 2);
    triangle.lineTo(34, 32);
    triangle.lineTo(2, 32);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 0), 1.5));
    p.setBrush(QColor(255, 206, 40));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(16.5, 11, 3, 13), 1.5, 1.5);
    p.drawEllipse(QRectF(16.5, 26, 3, 3));
    return image;
}

// The information icon is this same disc with "i" as its sign.
QImage QuestionIcon(const char* sign = "?") {
    QImage image(36, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 60, 140), 1.5));
    p.setBrush(QColor(60, 120, 210));
    p.drawEllipse(QRectF(2, 2, 32, 32));
    QFont font("Liberation Sans");
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 32, 32), Qt::AlignCenter, sign);
    return image;
}

// 0 accept, 1 cancel, 2 no, 3 the extra button.
QImage ButtonGlyph(int index) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
        p.setPen(QPen(QColor(30, 140, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case 1:
        p.setPen(QPen(QColor(200, 40, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 2:
        p.setPen(QPen(QColor(200, 40, 30), 2));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
        break;
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 180));
        for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(2 + 4.5 * i, 6.5, 3, 3));
        break;
    }
    return image;
}

struct TButtonKind {
    uint16_t Flag;
    int Text;  // language text of the form; -1: "Ok"
    int Glyph;
    // The code the dialog returns when the button is clicked; with mrNone the click is not
    // connected to closing.
    int Result;
    const char* Name;
    // Used as the caption when the language text comes back empty.
    const char* English;
};

// From the right edge to the left.
const TButtonKind ButtonKinds[] = {
    {mbExtra, 0, 3, mrNone, "BExtra", "More..."}, {mbCancel, 1, 1, mrCancel, "BCancel", "Cancel"},
    {mbOk, -1, 0, mrOk, "BOk", "Ok"},             {mbNo, 3, 2, mrNo, "BNo", "No"},
    {mbYes, 2, 0, mrYes, "BYes", "Yes"},
};

constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 25;

} // namespace

// The order matters: AddButtons reads the language texts and the image list, LayoutText places the
// three icons, and AddButtons checks its row against the width LayoutText has set.
TFMessageBlock::TFMessageBlock(const std::string& caption, const std::string& text, int iconKind,
                               uint16_t flags, bool skinned) {
    FLMessageBlock = CreateFormLanguage(this, "FMessageBlock");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    if (skinned) ApplyFormSkin(this, 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Cream);
    setPalette(palette);
    setAutoFillBackground(true);
    setWindowTitle(QString::fromStdString(caption));

    ILMessageBlock = new TECImageList(16, 16, this);
    for (int i = 0; i < 4; ++i) ILMessageBlock->Add(ButtonGlyph(i));

    IQuestion = Named(new QLabel(this), "IQuestion");
    IQuestion->setPixmap(QPixmap::fromImage(QuestionIcon()));
    IWarning = Named(new QLabel(this), "IWarning");
    IWarning->setPixmap(QPixmap::fromImage(WarningIcon()));
    IInformation = Named(new QLabel(this), "IInformation");
    IInformation->setPixmap(QPixmap::fromImage(QuestionIcon("i")));
    for (QLabel* icon : {IQuestion, IWarning, IInformation}) icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    LayoutText(text);
    // All three icons lie in the same place, so the others are hidden: kind 0 leaves the warning,
    // 1 and 2 the question, 3 the information.
    if (iconKind != 3) IInformation->hide();
    if (iconKind == 0)
        IQuestion->hide();
    else if (iconKind == 1 || iconKind == 2)
        IWarning->hide();
    else if (iconKind == 3)
        for (QLabel* icon : {IQuestion, IWarning}) icon->hide();
    AddButtons(flags);
    FLMessageBlock->Loaded();
}

TFMessageBlock::~TFMessageBlock() = default;

// Counts code points, not bytes, so accented text is not taken for longer than it is. 50
// characters give a width of 200, 51 give 300 and 101 give 400.
int TFMessageBlock::WrapWidthFor(const std::string& text) {
    const qsizetype count = QString::fromStdString(text).toStdU32String().size();
    return count <= 50 ? 200 : count <= 100 ? 300 : 400;
}

QRect TFMessageBlock::ClientRect() const {
    return contentsRect();
}

// Wraps the text into FLines, creates the text box from them, places the icons beside it and sizes
// the window. It needs the icons to exist already.
void TFMessageBlock::LayoutText(const std::string& text) {
    TQVCanvas canvas;
    canvas.SetFont(TextFont());
    FWrapWidth = WrapWidthFor(text);
    // A line break in the text starts a new line (it was drawn as nothing,
    // gluing "...sfd\":" to the reason after it); each line is wrapped.
    std::vector<std::string> wrapped;
    for (const QString& paragraph : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        // A word nearly as wide as the wrap width (a file's path) would
        // leave the words before it on a line of their own: its paragraph
        // wraps a quarter of the width wider than the word.
        int longest = 0;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longest = std::max(longest, canvas.TextWidth(word.toStdString()));
        // At a wrap width of 200, a longest word of 180 is over the threshold of 150, so its
        // paragraph wraps at 180 + 50 = 230; a word of 150 leaves it at 200.
        const int width = longest > FWrapWidth * 3 / 4 ? longest + FWrapWidth / 4 : FWrapWidth;
        std::vector<std::string> lines;
        WrapTextToWidth(canvas, paragraph.toStdString(), width, lines);
        wrapped.insert(wrapped.end(), lines.begin(), lines.end());
    }
    // Never wider than the screen: a run without a break is cut where the
    // box would pass the screen's available width.
    const int limit = std::max(40, AvailableScreen(this).width() - 80 - 10);
    // The limit takes off the 80 pixels the window adds round the text and the 10 the box adds to
    // its widest line. On a screen 1024 wide it is 934, which gives a box of 944 and a window of
    // 1024.
    for (const std::string& line : wrapped) {
        if (canvas.TextWidth(line) > limit)
            CutLine(canvas, line, limit, FLines);
        else
            FLines.push_back(line);
    }
    int widest = 0;
    for (const std::string& line : FLines) widest = std::max(widest, canvas.TextWidth(line));
    const int textWidth = std::max(114, widest + 10);
    const int lineHeight = canvas.TextHeight("A");
    int textHeight = static_cast<int>(FLines.size()) * lineHeight;

    MMessageBlock = Named(new TMessageText(this, FLines, lineHeight), "MMessageBlock");
    const QRect client = ClientRect();
    const QPoint origin = client.topLeft();
    if (textHeight >= 36) {
        MMessageBlock->setGeometry(origin.x() + 50, origin.y() + 10, textWidth, textHeight);
        for (QLabel* icon : {IQuestion, IWarning, IInformation})
            icon->setGeometry(origin.x() + 5, origin.y() + 10, 36, textHeight);
    } else {
        MMessageBlock->setGeometry(origin.x() + 50, origin.y() + 20, textWidth, textHeight);
        for (QLabel* icon : {IQuestion, IWarning, IInformation})
            icon->setGeometry(origin.x() + 5, origin.y() + 10, 36, 48);
        // For the window's height a short text counts as tall as the icon, so the icon keeps its
        // room above the buttons.
        textHeight = 36;
    }
    resize(textWidth + 80, textHeight + 80);
}

// Goes through ButtonKinds from right to left, so the first entry of FButtons is the rightmost
// button and the last the leftmost. PlaceButtons and showEvent rely on this order.
void TFMessageBlock::AddButtons(uint16_t flags) {
    for (const TButtonKind& kind : ButtonKinds) {
        if (!(flags & kind.Flag)) continue;
        std::string caption = kind.Text < 0 ? std::string("Ok") : FLMessageBlock->GetLanguageString(kind.Text);
        if (caption.empty()) caption = kind.English;
        auto* button = Named(new QPushButton(QString::fromStdString(caption), this), kind.Name);
        button->setIcon(QIcon(QPixmap::fromImage(ILMessageBlock->Image(kind.Glyph))));
        // Return presses the button that has the focus, as Space does.
        button->setAutoDefault(true);
        if (kind.Result != mrNone) {
            const int result = kind.Result;
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        }
        // Each new button comes first in the tab order.
        if (!FButtons.empty()) QWidget::setTabOrder(button, FButtons.back());
        FButtons.push_back(button);
    }
    if (FButtons.empty()) return;
    const QRect client = ClientRect();
    // The left edge the last button would get. In a client area 194 wide, three buttons give 194 -
    // 84 - 160 = -50; the window then grows by 70, which brings that edge to 20.
    const int leftmost = client.width() - 84 - ButtonWidth * (static_cast<int>(FButtons.size()) - 1);
    if (leftmost < 20) resize(width() + 20 - leftmost, height());
    // Called directly because Qt holds back the resize event of a hidden window until it is shown.
    PlaceButtons();
}

void TFMessageBlock::PlaceButtons() {
    // Anchored to the right and bottom edges of the client area.
    const QRect client = ClientRect();
    // QRect::right() is the last pixel inside, hence the + 1. The 84 is the button's width and a
    // margin of 4; the 30 below is its height and a margin of 5.
    int left = client.right() + 1 - 84;
    for (QPushButton* button : FButtons) {
        button->setGeometry(left, client.bottom() + 1 - 30, ButtonWidth, ButtonHeight);
        left -= ButtonWidth;
    }
}

void TFMessageBlock::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Also runs before there are any buttons, when the loop has nothing to place.
    PlaceButtons();
}

void TFMessageBlock::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The leftmost button gets the focus, so Return presses Yes when there is one.
    if (!FButtons.empty()) FButtons.back()->setFocus(Qt::OtherFocusReason);
}

// Escape and the window's close button come here. QDialog's own reject would return its Rejected
// code; callers get mrCancel instead, even when no Cancel button is shown.
void TFMessageBlock::reject() {
    done(mrCancel);
}

namespace {

int RunMessageBlock(TFMessageBlock& form, const TMessageBlockCallback* callback, void* userData) {
    // Runs before the centring, so a size changed by the callback is taken into account. Both a
    // null pointer and an empty function are skipped.
    if (callback && *callback) (*callback)(userData, form);
    const QRect screen = AvailableScreen(&form);
    form.move(screen.left() + (screen.width() - form.width()) / 2,
              screen.top() + (screen.height() - form.height()) / 2);
    return form.exec();
}

} // namespace

int ShowMessageBlock(const std::string& caption, const std::string& text, uint8_t iconKind,
                     const TMessageBlockCallback& callback, void* userData, uint16_t flags) {
    // The form is freed when this returns, so the callback must not keep a reference to it for
    // later.
    auto form = std::make_unique<TFMessageBlock>(caption, text, iconKind, flags, true);
    return RunMessageBlock(*form, &callback, userData);
}

// The plain variant: no skin is applied and no callback runs.
int ShowMessageBlock(const std::string& caption, const std::string& text, uint8_t iconKind, uint16_t flags) {
    auto form = std::make_unique<TFMessageBlock>(caption, text, iconKind, flags, false);
    return RunMessageBlock(*form, nullptr, nullptr);
}

std::function<void(const std::string& message)> MessageBlockReporter(const std::string& caption) {
    // The caption is captured by value, so the function may outlive the argument. The six
    // arguments choose the skinned variant, where nullptr becomes an empty callback; the dialog's
    // result is dropped, as Ok is the only button.
    return [caption](const std::string& message) { ShowMessageBlock(caption, message, 0, nullptr, nullptr, mbOk); };
}

} // namespace qv
