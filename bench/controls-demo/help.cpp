// The help viewer: a small help container written at start (pages with
// fonts, lists, sections, a picture drawn here, page and reference links),
// with Back and Forward buttons and the last reference clicked.
#include "demopages.h"

#include "controls/help/xmlhelp.h"
#include "tests/controls/help/helpfiles.h"

#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes a small help container to the temporary folder and shows it in the help viewer. A note is
// drawn and saved as BMP bytes in memory, packed with four marked-up pages into one container, and
// the result is written to disk, because the viewer is given a file name. The viewer then opens
// the index page and reports back through two callbacks: one keeps the Back and Forward buttons in
// step with the history, the other shows the last reference clicked. The file must be written
// before the viewer gets its name.
std::string NotePicture() {
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 40, 40));
    painter.setPen(QPen(QColor(40, 40, 40), 3));
    painter.drawEllipse(QRectF(8, 30, 16, 11));
    painter.drawLine(QPointF(23, 35), QPointF(23, 6));
    painter.drawLine(QPointF(23, 6), QPointF(36, 16));
    // Ends the painting before the image is saved, so that the drawing is complete in the bytes.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into the byte array declared above, which must therefore outlive
    // it; the return makes a copy as a string.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

std::vector<uint8_t> ContainerBytes() {
    // Pairs of page name and markup. The names are what the links and embeds in the markup refer
    // to, and the builder opens index.xml by name, so a renamed page must be changed in all those
    // places. The first three pages each embed footer.xml at their end.
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"index.xml",
         "<xml><text><font size=16 style=bold color=602000>Quavertone help</font></text><line/>"
         "<p>Welcome. The pages below are read from a help container written by this demo; the links "
         "change pages, the Back and Forward buttons walk the history.</p>"
         "<ul><li><gref url=notes.xml><font color=C00000 style=underline>Entering notes</font></gref></li>"
         "<li><gref url=sections.xml><font color=C00000 style=underline>Sections and lists</font></gref></li>"
         "<li><href url=\"https://example.org/manual\"><font color=C00000 style=underline>The manual on the web"
         "</font></href> (a reference: the host decides)</li></ul>"
         "<embed>footer.xml</embed></xml>"},
        {"notes.xml",
         "<xml><text><font size=14 style=bold>Entering notes</font></text><line/>"
         "<text><image>note.bmp</image> Pick a duration in the notes palette, then click on a staff line "
         "or space in the score: the note goes in at the cursor, and the cursor moves past it.</text>"
         "<more open=\"[+] Keys\" close=\"[-] Keys\"><ul><li>1 to 7: durations</li><li>Up, Down: pitch"
         "</li><li>Ctrl+Z: undo</li></ul></more>"
         "<text><gref url=index.xml><font color=C00000 style=underline>Back to the start</font></gref></text>"
         "<embed>footer.xml</embed></xml>"},
        {"sections.xml",
         "<xml><text><font size=14 style=bold>Sections and lists</font></text><line/>"
         "<text><lref url=\"Last paragraph\"><font color=C00000 style=underline>Go to the last paragraph"
         "</font></lref></text>"
         "<more open=\"[+] A closed section\" close=\"[-] An open section\">Its first text is a paragraph"
         "<ul><li>with a list</li><ul><li>nested one level deeper</li></ul></ul>"
         "<more open=\"[+] and a section inside\"><text>hidden until opened</text></more></more>"
         "<p>A long paragraph wraps at blanks and punctuation (like this), and a word without break "
         "positions breaks at the character that does not fit: "
         "Supercalifragilisticexpialidociousandthensomemorelettersuntilitistoowide.</p>"
         "<br/><text>Last paragraph</text><embed>footer.xml</embed></xml>"},
        {"footer.xml", "<xml><br/><line/><text><font size=7 color=808080>Quavertone controls demo</font></text></xml>"},
    };
    qvhelptest::TContainer container;
    for (const auto& [name, markup] : pages) container.Pages.push_back({name, markup});
    // The name must match the image tag in notes.xml.
    container.Pictures.push_back({"note.bmp", 256, NotePicture()});
    return container.Build();
}

QWidget* Build(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton("Back", page);
    auto* forward = new QPushButton("Forward", page);
    auto* last = new QLabel("No reference clicked yet", page);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(last, 1);
    layout->addLayout(bar);
    auto* viewer = new qv::TECXMLHelp(page);
    layout->addWidget(viewer, 1);

    // The name is fixed, so each start of the demo uses the same path instead of leaving one more
    // file behind.
    const std::string file = QDir::temp().filePath("quavertone-demo-help.xcf").toStdString();
    qvhelptest::WriteFile(file, ContainerBytes());

    // Captures the button pointers by value, since the viewer keeps a copy after this function has
    // returned. Positions count from 1 here: at 1 of 3 only Forward is enabled, at 2 of 3 both
    // are, at 3 of 3 only Back.
    const auto update = [=](qv::TECXMLHelp* help) {
        back->setEnabled(help->HistoryPos() >= 2);
        forward->setEnabled(help->HistoryPos() < help->HistoryCount());
    };
    viewer->OnHistory = update;
    // Shows the text of the reference and opens nothing, so a click on the web link in the index
    // stays inside the demo.
    viewer->OnClickRef = [last](qv::TECXMLHelp*, const std::string& ref) {
        last->setText(QString("Reference clicked: %1").arg(QString::fromStdString(ref)));
    };
    QObject::connect(back, &QPushButton::clicked, viewer, [viewer] { viewer->GoBack(); });
    QObject::connect(forward, &QPushButton::clicked, viewer, [viewer] { viewer->GoForward(); });
    // The container's first page by name is the footer: start at the index.
    viewer->BeginUpdate();
    // The topic is named before the file, and both calls stand between BeginUpdate and EndUpdate,
    // so the viewer has its start page by the time the update ends.
    viewer->AddTopic("index.xml");
    viewer->SetFileName(file);
    viewer->EndUpdate();
    // Sets the buttons once by hand, so that their first state does not depend on a history
    // callback having come during the setup.
    update(viewer);
    return page;
}

// Only stores the function at static initialisation. Build itself has to wait for main, because
// widgets cannot be made before the application object.
qvdemo::TDemoPage page("Help", Build);

} // namespace
