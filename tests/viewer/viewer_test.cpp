// The viewer's main form on a book in a temporary program folder: each
// element in its pane, paging through the scores, the paths a book may
// not reach, the missing book, the window's stored places, the list's
// width and the keys the score window lets through.
#include <gtest/gtest.h>

#include "bench/benchscore.h"
#include "controls/grids/propertyview.h"
#include "model/score.h"
#include "scorewindow/window.h"
#include "viewer/bookpaths.h"
#include "tests/viewer/fakemedia.h"
#include "viewer/viewermodule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QPdfView>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

namespace {

using qv::TFViewerModule;


void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void WriteScore(const QString& path, int measures) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    qv::TQVScore score;
    qvbench::BuildScore(score, measures);
    score.SaveToFile(path.toStdString());
}

void WritePdf(const QString& path) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 40));
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, "PDF page one");
    writer.newPage();
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, "PDF page two");
}

void WritePicture(const QString& path) {
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(QColor(70, 120, 200));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, "Cover");
    painter.end();
    image.save(path);
}

// The program folder of the tests: the book, its scores (one the bench
// score), a picture, a PDF, a sound and a Word file; the outside folder
// holds a score a book must not reach.
class TViewerFolder {
public:
    TViewerFolder() {
        Outside = Root.path() + "/outside";
        Folder = Root.path() + "/program/";
        QDir().mkpath(Outside);
        QDir().mkpath(Folder);
        WriteScore(Folder + "Scores/bench.sfd", qvbench::Measures);
        WriteScore(Folder + "Scores/short.sfd", 6);
        WriteScore(Folder + "Scores/middle.sfd", 60);
        WriteScore(Outside + "/x.sfd", 6);
        WritePicture(Folder + "cover.png");
        WritePdf(Folder + "notes.pdf");
        WriteFile(Folder + "intro.wav", QByteArray("RIFF"));
        WriteFile(Folder + "letter.doc", QByteArray("doc"));
        WriteFile(Folder + "Scores/broken.sfd", QByteArray("SFD\x01 not a score at all"));
        WriteFile(Folder + "page.html", QByteArray("<html><body>Page</body></html>"));
        QFile::link(Outside + "/x.sfd", Folder + "Scores/link.sfd");
    }
    void WriteBook(const std::string& text) { WriteFile(Folder + "book.xml", QByteArray::fromStdString(text)); }

    QTemporaryDir Root;
    QString Folder;
    QString Outside;
};

const char* const kBook = "<xml>\r\n"
                          "<caption>Test book</caption>\r\n"
                          "\t<element name=\"Bench score\" kind=Quavertone>\r\n\t\tScores/bench.sfd\r\n\t</element>\r\n"
                          "\t<element name=\"Short score\" kind=Quavertone>\r\n\t\tScores/short.sfd\r\n\t</element>\r\n"
                          "\t<element name=\"Middle score\" kind=Quavertone>\r\n\t\tScores/middle.sfd\r\n\t</element>\r\n"
                          "\t<element name=\"Cover\" kind=Picture>\r\n\t\tcover.png\r\n\t</element>\r\n"
                          "\t<element name=\"Notes\" kind=Pdf>\r\n\t\tnotes.pdf\r\n\t</element>\r\n"
                          "\t<element name=\"More\" kind=Folder>\r\n"
                          "\t\t<element name=\"Intro\" kind=Sound>\r\n\t\t\tintro.wav\r\n\t\t</element>\r\n"
                          "\t\t<element name=\"Letter\" kind=Word>\r\n\t\t\tletter.doc\r\n\t\t</element>\r\n"
                          "\t</element>\r\n"
                          "\t<element name=\"Outside\" kind=Quavertone>\r\n\t\t../outside/x.sfd\r\n\t</element>\r\n"
                          "\t<element name=\"Link out\" kind=Quavertone>\r\n\t\tScores/link.sfd\r\n\t</element>\r\n"
                          "</xml>\r\n";

class ViewerForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Shared = new TViewerFolder; }
    static void TearDownTestSuite() {
        delete Shared;
        Shared = nullptr;
    }

    std::unique_ptr<TFViewerModule> Make(const std::string& book = kBook) {
        Shared->WriteBook(book);
        QFile::remove(Shared->Folder + "QuavertonePagora.ini");
        auto form = std::make_unique<TFViewerModule>(Start());
        form->setWindowState(Qt::WindowNoState);
        form->resize(1100, 760);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // The shared folder as the program folder, its own settings, the fake
    // player, and the messages recorded.
    qv::TQVViewerStart Start() {
        qv::TQVViewerStart start;
        start.ProgramFolder = Shared->Folder.toStdString();
        start.SettingsFile = (Shared->Folder + "QuavertonePagora.ini").toStdString();
        start.LanguageBase = std::string(QV_PROGRAM_DIR) + "/QuavertonePagora";
        start.WebPane = false;
        start.MakeMedia = [](QWidget*) { return std::make_unique<qvtest::TFakeMedia>(); };
        start.Message = [this](const std::string& caption, const std::string& text) {
            Messages.push_back(caption + ": " + text);
        };
        return start;
    }

    static void Select(TFViewerModule& form, const QModelIndex& index) {
        form.TVElements->setCurrentIndex(index);
        QApplication::processEvents();
    }

    static void Grab(QWidget& widget, const std::string& name) {
        QDir().mkpath(QV_PAGES_DIR "/viewer");
        widget.grab().save(QString::fromStdString(std::string(QV_PAGES_DIR) + "/viewer/" + name + ".png"));
    }

    static TViewerFolder* Shared;
    std::vector<std::string> Messages;
};

TViewerFolder* ViewerForm::Shared = nullptr;

TEST_F(ViewerForm, ShowsEachElementInItsPane) {
    auto form = Make();
    EXPECT_EQ(form->windowTitle().toStdString(), "Test book");
    ASSERT_EQ(form->Elements->rowCount(), 8);
    // The first element is selected and shown at start.
    EXPECT_EQ(form->VisiblePane(), form->CMWindow);
    EXPECT_TRUE(form->QVScore->Protected());
    EXPECT_GT(form->PVTracks->GetNodeCount(), 0);
    Grab(*form, "bench-score");

    const QModelIndex more = form->Elements->index(5, 0);
    struct TCase {
        QModelIndex Index;
        QWidget* Pane;
        const char* Grab;
        bool PlayEnabled;
    };
    const std::vector<TCase> cases = {
        {form->Elements->index(3, 0), static_cast<QWidget*>(form->PImage), "picture", false},
        {form->Elements->index(4, 0), static_cast<QWidget*>(form->PPdf), "pdf", false},
        {more, nullptr, "folder", false},
        {form->Elements->index(0, 0, more), nullptr, "sound", true},
        {form->Elements->index(1, 0, more), form->PWord, "word", false},
        {form->Elements->index(1, 0), static_cast<QWidget*>(form->CMWindow), "short-score", true},
    };
    for (const TCase& c : cases) {
        Select(*form, c.Index);
        EXPECT_EQ(form->VisiblePane(), c.Pane) << c.Grab;
        EXPECT_EQ(form->PVTracks->isVisible(), c.Pane == static_cast<QWidget*>(form->CMWindow)) << c.Grab;
        EXPECT_EQ(form->APlay->isEnabled(), c.PlayEnabled) << c.Grab;
        // The PDF pane draws its pages on a thread of its own.
        if (c.Pane == static_cast<QWidget*>(form->PPdf)) QTest::qWait(400);
        Grab(*form, c.Grab);
    }
    // What each pane holds.
    Select(*form, form->Elements->index(3, 0));
    EXPECT_FALSE(form->IImage->pixmap().isNull());
    Select(*form, form->Elements->index(4, 0));
    EXPECT_EQ(form->PdfDocument->pageCount(), 2);
    Select(*form, form->Elements->index(0, 0, more));
    EXPECT_TRUE(form->MPMediaPlayer->FileName().endsWith("intro.wav"));
    Select(*form, form->Elements->index(1, 0, more));
    EXPECT_EQ(form->LWord->text().toStdString(), "letter.doc");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ViewerForm, PagesThroughEachScore) {
    auto form = Make();
    for (int element : {0, 1, 2}) {
        Select(*form, form->Elements->index(element, 0));
        ASSERT_EQ(form->VisiblePane(), form->CMWindow);
        qv::TQVWindow& window = *form->CMWindow;
        const int pages = window.FPageCount;
        EXPECT_EQ(window.FCursorPage, 0) << element;
        for (int step = 1; step < std::min(pages, 4); ++step) {
            QTest::keyClick(&window, Qt::Key_PageDown);
            EXPECT_EQ(window.FCursorPage, step) << element;
        }
        QTest::keyClick(&window, Qt::Key_Home, Qt::ControlModifier);
        if (element == 0) {
            EXPECT_GT(pages, 3);
            QTest::keyClick(&window, Qt::Key_PageDown);
            QTest::keyClick(&window, Qt::Key_PageDown);
            Grab(*form, "bench-score-page3");
        }
    }
}

TEST_F(ViewerForm, PathsLeadingOutAreRefused) {
    auto form = Make();
    Select(*form, form->Elements->index(1, 0));
    const int shortPages = form->CMWindow->FPageCount;
    // "../outside/x.sfd" and a link leading out: the score stays as it was,
    // the track list is emptied.
    for (int element : {6, 7}) {
        Select(*form, form->Elements->index(element, 0));
        EXPECT_EQ(form->ElementPath(qv::BookElementOf(form->Elements->item(element))).toStdString(), "");
        EXPECT_EQ(form->PVTracks->GetNodeCount(), 0) << element;
        EXPECT_EQ(form->CMWindow->FPageCount, shortPages) << element;
    }
    const QString folder = Shared->Folder;
    struct TCase {
        std::string Path;
        bool Allowed;
    };
    const std::vector<TCase> files = {
        {"Scores/short.sfd", true},
        {"Scores/../Scores/short.sfd", false},
        {"../outside/x.sfd", false},
        {(Shared->Outside + "/x.sfd").toStdString(), false},
        {(folder + "Scores/short.sfd").toStdString(), false},
        {"Scores/link.sfd", false},
        {"Scores/missing.sfd", false},
        {"Scores", false},
        {"", false},
    };
    for (const TCase& c : files) EXPECT_EQ(!qv::BookFilePath(folder, c.Path).isEmpty(), c.Allowed) << c.Path;
}

TEST(BookPaths, HtmlAddressesAndRequests) {
    QTemporaryDir root;
    const QString folder = root.path() + "/book/";
    QDir().mkpath(folder);
    WriteFile(folder + "page.html", "<html></html>");
    WriteFile(root.path() + "/secret.html", "<html></html>");
    struct TCase {
        std::string Path;
        std::string Url; // empty: refused
    };
    const std::vector<TCase> pages = {
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"http://example.org/", "http://example.org/"},
        {"page.html", QUrl::fromLocalFile(QFileInfo(folder + "page.html").canonicalFilePath()).toString().toStdString()},
        {QUrl::fromLocalFile(folder + "page.html").toString().toStdString(),
         QUrl::fromLocalFile(QFileInfo(folder + "page.html").canonicalFilePath()).toString().toStdString()},
        {"javascript:alert(1)", ""},
        {"JavaScript:alert(1)", ""},
        {"data:text/html,<b>x</b>", ""},
        {"ftp://example.org/", ""},
        {"file:///etc/passwd", ""},
        {QUrl::fromLocalFile(root.path() + "/secret.html").toString().toStdString(), ""},
        {"../secret.html", ""},
        {(root.path() + "/secret.html").toStdString(), ""},
        {"http://", ""},
    };
    for (const TCase& c : pages) {
        const QUrl url = qv::BookHtmlUrl(folder, c.Path);
        EXPECT_EQ(url.isValid() ? url.toString().toStdString() : std::string(), c.Url) << c.Path;
    }
    struct TRequest {
        QUrl Url;
        bool FromRemote;
        bool Allowed;
    };
    const std::vector<TRequest> requests = {
        {QUrl("https://example.org/x.js"), true, true},
        {QUrl::fromLocalFile(folder + "page.html"), false, true},
        {QUrl::fromLocalFile(folder + "page.html"), true, false},
        {QUrl::fromLocalFile(root.path() + "/secret.html"), false, false},
        {QUrl("file:///etc/passwd"), false, false},
        {QUrl("javascript:alert(1)"), false, false},
        {QUrl("qrc:/x"), false, false},
    };
    for (const TRequest& r : requests)
        EXPECT_EQ(qv::BookUrlAllowed(folder, r.Url, r.FromRemote), r.Allowed) << r.Url.toString().toStdString();
}

TEST_F(ViewerForm, UnreadableBookStartsEmptyWithAMessage) {
    struct TCase {
        const char* What;
        std::string Book;
    };
    std::string tooMany = "<xml>";
    for (int i = 0; i < 200000; ++i) tooMany += "<e/>";
    const std::vector<TCase> cases = {
        {"missing", ""},
        {"too large", "<xml><element name=a>cover.png</element>" + std::string(5 * 1024 * 1024, ' ') + "</xml>"},
        {"too many tokens", tooMany},
    };
    for (const TCase& c : cases) {
        Messages.clear();
        if (c.Book.empty()) {
            QFile::remove(Shared->Folder + "book.xml");
            auto form = std::make_unique<TFViewerModule>(Start());
            EXPECT_EQ(form->Elements->rowCount(), 0);
            EXPECT_EQ(form->VisiblePane(), nullptr);
        } else {
            auto form = Make(c.Book);
            EXPECT_EQ(form->Elements->rowCount(), 0) << c.What;
            EXPECT_EQ(form->VisiblePane(), nullptr) << c.What;
            EXPECT_EQ(form->windowTitle().toStdString(), "Book") << c.What;
        }
        ASSERT_EQ(Messages.size(), 1u) << c.What;
        EXPECT_NE(Messages[0].find((Shared->Folder + "book.xml").toStdString()), std::string::npos) << Messages[0];
        EXPECT_EQ(Messages[0].rfind("Book: ", 0), 0u) << Messages[0];
    }
}

TEST_F(ViewerForm, ScoreThatCannotBeReadIsReported) {
    auto form = Make("<xml><element name=Broken kind=Quavertone>Scores/broken.sfd</element>"
                     "<element name=Short kind=Quavertone>Scores/short.sfd</element></xml>");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(form->VisiblePane(), form->CMWindow);
    Select(*form, form->Elements->index(1, 0));
    EXPECT_GT(form->PVTracks->GetNodeCount(), 0);
    EXPECT_GT(form->CMWindow->FPageCount, 0);
    Select(*form, form->Elements->index(0, 0));
    EXPECT_EQ(Messages.size(), 2u);
}

TEST(ViewerBounds, StoredValuesOverTheCurrentRectangle) {
    const QRect current(10, 20, 800, 600);
    struct TCase {
        std::string Value;
        QRect Expected;
    };
    const std::vector<TCase> cases = {
        {"", current},
        {"1,2,300,400", QRect(1, 2, 300, 400)},
        {"100,700", QRect(100, 20, 800, 700)},
        {"-5000,30,800,600", QRect(0, 30, 800, 600)},
        {"-700,-500,800,600", QRect(-700, -500, 800, 600)},
        {"5,-700,800,600", QRect(5, 0, 800, 600)},
        {"a,b,c,d", current},
    };
    for (const TCase& c : cases) EXPECT_EQ(qv::ReadViewerBounds(c.Value, current), c.Expected) << c.Value;
}

TEST_F(ViewerForm, WindowPlaceAndListWidthAreKept) {
    {
        auto form = Make();
        // No stored state: the window opens maximised (the fixture then sets it normal).
        EXPECT_EQ(form->Settings().ReadRegString("FProgramModule", "WindowState", ""), "");
        form->move(40, 50);
        form->resize(900, 700);
        QApplication::processEvents();
        // Hiding and showing the list: 250 until a width was written.
        form->SBHideBrowserClick();
        EXPECT_EQ(form->SLeft->sizes().value(0), 0);
        EXPECT_TRUE(form->SBShowBrowser->isVisibleTo(form.get()));
        EXPECT_FALSE(form->SBHideBrowser->isVisibleTo(form.get()));
        EXPECT_FALSE(form->Settings().ReadRegBool("FProgramModule", "BrowserVisible", true));
        form->SBShowBrowserClick();
        EXPECT_EQ(form->SLeft->sizes().value(0), 250);
        form->SLeft->setSizes({310, 590});
        form->SLeftMoved();
        form->SBHideBrowserClick();
        form->SBShowBrowserClick();
        EXPECT_EQ(form->SLeft->sizes().value(0), 310);
        form->close();
    }
    qv::TQVSettingsStore settings((Shared->Folder + "QuavertonePagora.ini").toStdString());
    EXPECT_EQ(settings.ReadRegString("FProgramModule", "WindowState", ""), "wsNormal");
    EXPECT_EQ(qv::ReadViewerBounds(settings.ReadRegString("FProgramModule", "Bounds", ""), QRect()).size(), QSize(900, 700));
}

TEST_F(ViewerForm, ScoreWindowTakesNavigationKeysOnly) {
    auto form = Make();
    qv::TQVWindow& window = *form->CMWindow;
    struct TCase {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Passed;
    };
    const std::vector<TCase> cases = {
        {Qt::Key_PageDown, Qt::NoModifier, true}, {Qt::Key_PageUp, Qt::NoModifier, true},
        {Qt::Key_Right, Qt::NoModifier, true},    {Qt::Key_Down, Qt::NoModifier, true},
        {Qt::Key_Home, Qt::ControlModifier, true}, {Qt::Key_End, Qt::ControlModifier, true},
        {Qt::Key_Right, Qt::ShiftModifier, false}, {Qt::Key_Up, Qt::AltModifier, false},
        {Qt::Key_Delete, Qt::NoModifier, false},  {Qt::Key_Backspace, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},       {Qt::Key_5, Qt::NoModifier, false},
        {Qt::Key_V, Qt::ControlModifier, false},  {Qt::Key_Z, Qt::ControlModifier, false},
        {Qt::Key_P, Qt::ControlModifier, false},  {Qt::Key_Insert, Qt::NoModifier, false},
    };
    for (const TCase& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers);
        EXPECT_EQ(!form->FilterWindowKey(&press), c.Passed) << c.Key << " " << int(c.Modifiers);
    }
    // Space runs whichever of Play and Stop is enabled, and goes no further.
    int plays = 0;
    QObject::connect(form->APlay, &QAction::triggered, [&] { ++plays; });
    ASSERT_TRUE(form->APlay->isEnabled());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(form->FilterWindowKey(&space));
    EXPECT_EQ(plays, 1);
    // Keys that would edit change nothing in the score.
    const int pages = window.FPageCount;
    QTest::keyClick(&window, Qt::Key_Delete);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_5);
    EXPECT_FALSE(form->QVScore->Modified());
    EXPECT_EQ(window.FPageCount, pages);
}

} // namespace
