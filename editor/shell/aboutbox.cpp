/*
 * Builds and runs the modal about box. The constructor loads the picture, takes the window's size
 * and outline from it and places the version, credits, arrows and link relative to its bottom and
 * right edges. A click or key ends in reject, and a clicked link closes the box first and then
 * passes its address to the OpenUrl callback. AAboutExecute creates the box on the stack, connects
 * that callback to the program's own and runs it.
 */
#include "editor/shell/aboutbox.h"

#include "controls/scroll/scrolltext.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/splashoutline.h"
#include "editor/shell/weblinks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <filesystem>

namespace qv {

namespace {

// The box's colour behind the picture (RGB 179, 202, 206).
const QColor AboutColor(0xB3, 0xCA, 0xCE);

// The credits, one line each.
const char* const Credits[] = {
    "Quavertone Calvero 7",
    "",
    "Score editor and engraving:",
    "    the Quavertone team",
    "Playback and sound:",
    "    the Quavertone team",
    "Music fonts:",
    "    Corvant Glyphs, Corvant Glyphs Jazz (SIL OFL 1.1)",
    "Help and lessons:",
    "    the Quavertone team",
    "Interface translations:",
    "    the Quavertone translators",
    "Built with Qt 6 on Debian",
    "",
    "Thank you for making music",
    "with Quavertone.",
};

} // namespace

// The codes are compared exactly, so an empty, unknown or lower-case code such as "rus" gets the
// English text.
std::string AboutVersionText(const std::string& languageCode) {
    if (languageCode == "RUS") return std::string("Версия ") + ProgramVersion;
    if (languageCode == "UKR") return std::string("Версiя ") + ProgramVersion; // a Latin "i"
    return std::string("Version ") + ProgramVersion;
}

TFAboutModule::TFAboutModule(const std::string& pictureFile, const std::string& languageCode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("FAboutModule");
    setModal(true);
    // With an error code passed in, is_regular_file reports a missing or unreadable path as false
    // and does not throw. The picture then stays null and the design size of 577 by 484 applies.
    std::error_code error;
    if (std::filesystem::is_regular_file(pictureFile, error)) FPicture.load(QString::fromStdString(pictureFile));
    const QSize size = FPicture.isNull() ? QSize(DesignWidth, DesignHeight) : FPicture.size();
    setFixedSize(size);
    setMask(SplashOutline(size.width(), size.height()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AboutColor);
    setPalette(palette);
    setAutoFillBackground(false);

    LVersion = new QLabel(QString::fromStdString(AboutVersionText(languageCode)), this);
    LVersion->setObjectName("LVersion");
    // The texts stand in the free band at the bottom of the picture, below
    // its staff.
    const int band = size.height() - 72;
    // At the design size the band starts at 484 - 72 = 412 and the label spans 387 to 547, which
    // leaves 30 pixels at the right. The link labels below, 250 from the edge and 220 wide, end at
    // the same 547.
    LVersion->setGeometry(size.width() - 190, band, 160, 22);
    LVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont versionFont = LVersion->font();
    versionFont.setBold(true);
    versionFont.setPointSize(10);
    LVersion->setFont(versionFont);
    // Clicks on the version fall through to the box, so they close it like clicks on the picture.
    LVersion->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette ink = LVersion->palette();
    ink.setColor(QPalette::WindowText, QColor(0x1d, 0x2f, 0x52));
    LVersion->setPalette(ink);

    STDevelopers = new TECScrollText(this);
    STDevelopers->setObjectName("STDevelopers");
    STDevelopers->setGeometry(110, band + 2, 257, 64);
    TQVFont font;
    font.Name = "DejaVu Sans";
    font.Size = 9;
    font.Color = 0x00523F1D; // the picture's ink
    STDevelopers->SetFont(font);
    std::vector<TECTextItem> lines;
    for (const char* text : Credits) {
        TECTextItem item;
        item.SetFont(font);
        item.SetText(text);
        lines.push_back(item);
    }
    STDevelopers->SetText(lines);
    // Whole lines only: the list shows as many as fit in the band.
    const int line = STDevelopers->TextHeight() / static_cast<int>(lines.size());
    // The integer division drops a partly visible line: with lines of 15 pixels, 64 / 15 * 15
    // gives 60. A line taller than 64 would give 0, so the height is at least one line.
    if (line > 0) STDevelopers->setFixedHeight(std::max(line, 64 / line * line));
    STDevelopers->OnClick = [this](TECScrollText&) { reject(); };

    const auto arrow = [this](const char* name, Qt::ArrowType type, int y) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(type);
        button->setAutoRaise(true);
        button->setGeometry(STDevelopers->geometry().right() + 4, y, 20, 20);
        return button;
    };
    CBDevelopersUp = arrow("CBDevelopersUp", Qt::UpArrow, STDevelopers->y());
    // Both arrows read the list's geometry, so they have to be placed after its height is fixed.
    // QRect's bottom is the last row inside, so a 20-pixel button starting at bottom - 19 ends
    // level with the list.
    CBDevelopersDown = arrow("CBDevelopersDown", Qt::DownArrow, STDevelopers->geometry().bottom() - 19);
    connect(CBDevelopersUp, &QToolButton::clicked, this, [this] { PageUp(); });
    connect(CBDevelopersDown, &QToolButton::clicked, this, [this] { PageDown(); });

    const auto link = [this, size](const char* name, int y) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(size.width() - 250, y, 220, 20);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->hide();
        return label;
    };
    LMail1 = link("LMail1", band + 24);
    LMail2 = link("LMail2", band + 44);
    connect(LMail1, &QLabel::linkActivated, this, [this](const QString& address) {
        // The box is closed before the address goes out, so the modal window is not left open in
        // front of what the link opens.
        reject();
        if (OpenUrl && TQVWebLinks::IsWebAddress(address.toStdString())) OpenUrl(QUrl(address, QUrl::StrictMode));
    });
    SetWebAddress(TQVWebLinks().Address(wlHomePage));
}

// The address stands both in the href and as the visible text, so it is escaped first: a quote or
// an ampersand in it would otherwise break the markup. An address that IsWebAddress refuses is
// still set as text, but the label is hidden.
void TFAboutModule::SetWebAddress(const std::string& address) {
    const QString text = QString::fromStdString(address).toHtmlEscaped();
    LMail1->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(text));
    LMail1->setVisible(TQVWebLinks::IsWebAddress(address));
}

// Rounds the visible height down to whole lines, so that a page turn does not cut through a line:
// a height of 64 with 15-pixel lines steps by 60. With no items or a line height of 0 it falls
// back to the full height, which also avoids dividing by zero.
int TFAboutModule::PageStep() const {
    const auto& items = STDevelopers->Items();
    const int line = items.empty() ? 0 : STDevelopers->TextHeight() / static_cast<int>(items.size());
    return line > 0 ? STDevelopers->height() / line * line : STDevelopers->height();
}

void TFAboutModule::PageUp() {
    if (STDevelopers->OffsetY() < 12) return;
    // Stops at the top: from offset 40 a step of 60 gives 0, not -20.
    STDevelopers->SetOffsetY(std::max(0, STDevelopers->OffsetY() - PageStep()));
}

void TFAboutModule::PageDown() {
    if (STDevelopers->OffsetY() > STDevelopers->TextHeight() - STDevelopers->height()) return;
    STDevelopers->SetOffsetY(STDevelopers->OffsetY() + PageStep());
}

// Automatic background filling is switched off, so the whole area is filled here first; the colour
// shows when there is no picture.
void TFAboutModule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AboutColor);
    if (!FPicture.isNull())
        painter.drawImage(QPoint((width() - FPicture.width()) / 2, (height() - FPicture.height()) / 2), FPicture);
}

void TFAboutModule::mousePressEvent(QMouseEvent* event) {
    event->accept();
    reject();
}

void TFAboutModule::keyPressEvent(QKeyEvent* event) {
    event->accept();
    reject();
}

void TFAboutModule::showEvent(QShowEvent* event) {
    // The centring happens at show time, when the screen is known. On a 1920 by 1080 screen at 0,
    // 0 a box of 577 by 484 goes to x 671 and y 298 - 40 = 258.
    QDialog::showEvent(event);
    // Centred, 40 pixels above the middle of the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2 - 40);
    }
}

// --- the command ------------------------------------------------------------------------------

void TFProgramModule::AAboutExecute() {
    // The folder and file name are joined without a separator, so FProgramFolder has to end with
    // one. The box dies when this method returns, so an ExecAboutBox callback must be done with it
    // by then.
    TFAboutModule box(FProgramFolder + "About.bmp", InterfaceLanguageCode());
    box.SetWebAddress(WebLinks.Address(wlHomePage));
    box.OpenUrl = [this](const QUrl& url) {
        if (OpenUrl) OpenUrl(url);
    };
    if (ExecAboutBox) ExecAboutBox(box);
    else box.exec();
}

} // namespace qv
