// The viewer's main form on a book in a temporary program folder: each
// element in its pane, paging through the scores, the paths a book may
// not reach, the missing book, the window's stored places, the list's
// width and the keys the score window lets through.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bench/benchscore.h"
#include "controls/buttons/charbutton.h"
#include "controls/grids/propertyview.h"
#include "editor/tools/popups/pagepopups.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"
#include "tests/viewer/fakemedia.h"
#include "viewer/bookpaths.h"
#include "viewer/viewerbrowser.h"
#include "viewer/viewermodule.h"
#include "viewer/viewerplaying.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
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
#include <QProcess>
#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qv::TFViewerModule;


// Writes the bytes over whatever the path held, making the parent folders first. The assertion is
// fatal inside this helper only: when the file cannot be opened, the failure is recorded and the
// helper returns, but the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds a score of the given number of measures with the bench builder and saves it through the
// program's own writer, so that the tests open files in the real format without keeping samples of
// it.
void WriteScore(const QString& path, int measures) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    qv::TQVScore score;
    qvbench::BuildScore(score, measures);
    score.SaveToFile(path.toStdString());
}

// Makes a document of exactly two pages, the count the Notes entry is checked against. The painter
// is declared after the writer and so is destroyed first, which ends the drawing before the writer
// finishes the file.
void WritePdf(const QString& path) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 40));
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, "PDF page one");
    // Starts the second page under the same painter; without it both texts would land on one page
    // and the page count would be 1.
    writer.newPage();
    painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, "PDF page two");
}

void WritePicture(const QString& path) {
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(QColor(70, 120, 200));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, "Cover");
    // Ends the painting before the image is saved, so that no painter is still active on it.
    painter.end();
    image.save(path);
}

// The program folder of the tests: the book, its scores (one the bench
// score), a picture, a PDF, a sound and a Word file; the outside folder
// holds a score a book must not reach.
class TViewerFolder {
public:
    // Folder ends with a slash and Outside does not, which is why names are added to the one
    // directly and to the other with a slash in front. The constructor needs both strings set and
    // both folders made before the first file is written.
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
        // The file begins like a score and then holds plain words, so that it has the right
        // extension but cannot be read as a score. The space after the escape also ends it, so the
        // following letters are not taken as hex digits.
        WriteFile(Folder + "Scores/broken.sfd", QByteArray("SFD\x01 not a score at all"));
        WriteFile(Folder + "page.html", QByteArray("<html><body>Page</body></html>"));
        // A symbolic link whose own path lies inside the book's folder while its target lies
        // outside. A check of the path's text alone would let it through; it has to be resolved to
        // be refused.
        QFile::link(Outside + "/x.sfd", Folder + "Scores/link.sfd");
    }
    // Replaces book.xml, the name under which the viewer looks for its book in the program folder.
    // It must be called before a form is built, since the form reads the book while it is
    // constructed.
    void WriteBook(const std::string& text) { WriteFile(Folder + "book.xml", QByteArray::fromStdString(text)); }

    // Owns everything on disk: its destructor removes the whole tree, the outside folder included.
    // It is declared first because the constructor derives the two other paths from it.
    QTemporaryDir Root;
    QString Folder;
    QString Outside;
};

// The tests address entries by row, so the order is fixed: 0 bench, 1 short, 2 middle, 3 picture,
// 4 PDF, 5 the folder with sound (0) and Word file (1) inside it, 6 the path leading out, 7 the
// link leading out. A new entry belongs at the end, or the row numbers and the count of 8 must
// follow.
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

// The program folder is built once for the suite and shared, so a file one test writes is still
// there for the next; tests that need a file absent or fresh remove or rewrite it. The messages
// are per test, since the framework makes a new fixture object for each.
class ViewerForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Shared = new TViewerFolder; }
    // Deleting the folder object removes the temporary files; the pointer is cleared so that a
    // repeated run of the suite starts from null again.
    static void TearDownTestSuite() {
        delete Shared;
        Shared = nullptr;
    }

    // Gives a shown form on the book text, with no stored settings and a fixed size. Tests about
    // the first start or a stored window place cannot use it, since it removes the settings file
    // and takes the window out of its maximised state; they build the form from Start themselves.
    std::unique_ptr<TFViewerModule> Make(const std::string& book = kBook) {
        Shared->WriteBook(book);
        // Settings left by an earlier form would decide this one's window place and list width,
        // and make the tests depend on their order.
        QFile::remove(Shared->Folder + "QuavertonePagora.ini");
        auto form = std::make_unique<TFViewerModule>(Start());
        // Without stored settings the form opens maximised. It is set normal before the resize, so
        // that the 1100 by 760 holds and the saved pictures and measured widths do not depend on
        // the screen.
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
        // The language texts come from the real program folder, not from the temporary one: the
        // tests compare whole messages, so they need the texts as they ship.
        start.LanguageBase = std::string(QV_PROGRAM_DIR) + "/QuavertonePagora";
        // No web engine is started for these tests. An Html entry therefore shows a message in the
        // pane, which one of the failure cases expects.
        start.WebPane = false;
        start.MakeMedia = [](QWidget*) { return std::make_unique<qvtest::TFakeMedia>(); };
        // Messages are recorded as caption, colon and text, the form in which the tests spell
        // them. The text is stored before OnMessage runs, so the callback already finds it in the
        // list. The lambda holds the fixture's address, so a form must not outlive its fixture.
        start.Message = [this](const std::string& caption, const std::string& text) {
            Messages.push_back(caption + ": " + text);
            if (OnMessage) OnMessage();
        };
        return start;
    }

    // Chooses an entry as the tree would and then lets queued events run, so that work the
    // selection left to the event loop is done before the test looks. Choosing the entry that is
    // already current changes nothing in the tree and so does not load it again.
    static void Select(TFViewerModule& form, const QModelIndex& index) {
        form.TVElements->setCurrentIndex(index);
        QApplication::processEvents();
    }

    // Saves a picture of the widget for a person to look at. It is not compared with anything, and
    // a failure to save it does not fail the test.
    static void Grab(QWidget& widget, const std::string& name) {
        QDir().mkpath(QV_PAGES_DIR "/viewer");
        widget.grab().save(QString::fromStdString(std::string(QV_PAGES_DIR) + "/viewer/" + name + ".png"));
    }

    // Set for the length of the suite only: made before its first test and deleted after its last.
    static TViewerFolder* Shared;
    // In the order they came. Tests that go through several cases clear it before each, so that a
    // count of 1 means one message from that case.
    std::vector<std::string> Messages;
    // Runs as each message opens.
    std::function<void()> OnMessage;
};

// The definition the static member needs; the object itself is made when the suite starts.
TViewerFolder* ViewerForm::Shared = nullptr;

// Goes from pane to pane and back to a score, checking at each stop which pane is visible, whether
// the track list shows and whether Play is enabled. A second pass then looks at the contents of
// the panes.
TEST_F(ViewerForm, ShowsEachElementInItsPane) {
    auto form = Make();
    EXPECT_EQ(form->windowTitle().toStdString(), "Test book");
    // Counts the top level only: the sound and the Word file inside the folder belong to that
    // folder's own rows.
    ASSERT_EQ(form->Elements->rowCount(), 8);
    // The first element is selected and shown at start.
    EXPECT_EQ(form->VisiblePane(), form->CMWindow);
    // A score shown in the viewer is protected from changes, although it is drawn by the same
    // window class the editor uses.
    EXPECT_TRUE(form->QVScore->Protected());
    EXPECT_GT(form->PVTracks->GetNodeCount(), 0);
    Grab(*form, "bench-score");

    // The folder's index is kept because it is the parent from which the two nested entries are
    // addressed.
    const QModelIndex more = form->Elements->index(5, 0);
    // A null pane means that no pane is visible, as for a folder and for a sound, which is heard
    // and not seen. PlayEnabled is true for the sound and the score.
    struct TCase {
        QModelIndex Index;
        QWidget* Pane;
        const char* Grab;
        bool PlayEnabled;
    };
    // The list ends on a score, so that the way back from the other panes is covered too: the
    // track list must return and Play must be enabled again.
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
        // The track list belongs to the score pane: it has to be visible exactly when that pane
        // is, so this one comparison checks both its appearing and its disappearing.
        EXPECT_EQ(form->PVTracks->isVisible(), c.Pane == static_cast<QWidget*>(form->CMWindow)) << c.Grab;
        EXPECT_EQ(form->APlay->isEnabled(), c.PlayEnabled) << c.Grab;
        // The PDF pane draws its pages on a thread of its own.
        if (c.Pane == static_cast<QWidget*>(form->PPdf)) QTest::qWait(400);
        Grab(*form, c.Grab);
    }
    // What each pane holds.
    Select(*form, form->Elements->index(3, 0));
    // A pane being visible does not show that it holds anything, so the entries are chosen once
    // more and their contents are looked at: the pixmap, the page count, the file name and the
    // label.
    EXPECT_FALSE(form->IImage->pixmap().isNull());
    Select(*form, form->Elements->index(4, 0));
    EXPECT_EQ(form->PdfDocument->pageCount(), 2);
    Select(*form, form->Elements->index(0, 0, more));
    EXPECT_TRUE(form->MPMediaPlayer->FileName().endsWith("intro.wav"));
    Select(*form, form->Elements->index(1, 0, more));
    EXPECT_EQ(form->LWord->text().toStdString(), "letter.doc");
    // Showing these kinds of entry must not open a single message, the folder and the sound
    // without a pane included.
    EXPECT_TRUE(Messages.empty());
}

// Walks the first pages of the three scores with the keyboard and then uses the page chooser on
// the longest one. Page numbers in the window count from 0.
TEST_F(ViewerForm, PagesThroughEachScore) {
    auto form = Make();
    for (int element : {0, 1, 2}) {
        Select(*form, form->Elements->index(element, 0));
        ASSERT_EQ(form->VisiblePane(), form->CMWindow);
        qv::TQVWindow& window = *form->CMWindow;
        // Read again for each score: it is one window throughout, and its page count changes with
        // the score it shows.
        const int pages = window.FPageCount;
        EXPECT_EQ(window.FCursorPage, 0) << element;
        // At most three key presses, and never past the last page: a score of one page gets none,
        // one of two pages gets one, and one of four pages or more gets three.
        for (int step = 1; step < std::min(pages, 4); ++step) {
            QTest::keyClick(&window, Qt::Key_PageDown);
            EXPECT_EQ(window.FCursorPage, step) << element;
        }
        // Back to the first page, so that the two presses below end on page index 2, the third
        // page, whatever the loop above did.
        QTest::keyClick(&window, Qt::Key_Home, Qt::ControlModifier);
        if (element == 0) {
            // The bench score has to be long enough for the third page to exist and for the loop
            // above to have taken all its three steps.
            EXPECT_GT(pages, 3);
            QTest::keyClick(&window, Qt::Key_PageDown);
            QTest::keyClick(&window, Qt::Key_PageDown);
            Grab(*form, "bench-score-page3");
            // The page chooser of the status bar: a button for each page; the
            // last one moves the cursor there.
            window.OnChoosePage();
            // The chooser is a window of its own and the call does not return it, so it is looked
            // for by type among the application's top-level widgets. Hidden ones are passed over,
            // and the search keeps the last visible match.
            qv::TFChoosePage* chooser = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<qv::TFChoosePage*>(widget); found && found->isVisible())
                    chooser = found;
            ASSERT_NE(chooser, nullptr);
            ASSERT_EQ(int(chooser->PageButtons().size()), pages);
            // Asks for at least 10 pixels of width for each page button, counting no more than 12
            // of them: 5 pages need 50 pixels, 30 pages need 120.
            EXPECT_GE(chooser->width(), std::min(pages, 12) * 10);
            Grab(*chooser, "page-chooser");
            // Calls the button's handler directly, handing it the button itself, in place of a
            // mouse click. The last button stands for page index pages - 1.
            chooser->PageButtons().back()->OnClick(*chooser->PageButtons().back());
            EXPECT_EQ(window.FCursorPage, pages - 1);
            // Lets what the click left in the event queue finish before the next score is chosen
            // in the form.
            QApplication::processEvents();
        }
    }
}

// A score paged down with Page Down or scrolled down with its scroll bar,
// and the next score shown (another one, or the same again): each opens at
// its first page, the view at its top.
TEST_F(ViewerForm, EachScoreOpensAtItsFirstPage) {
    // The window is taken once, since the form keeps it for all the scores it shows; that is also
    // why a position could carry over from one score to the next.
    auto form = Make();
    qv::TQVWindow& window = *form->CMWindow;
    for (bool paged : {true, false})
        for (int element : {1, 0, 1, 0}) {
            // The entries alternate, so each selection really changes the score, and each finds
            // the view where the round before left it. The first is entry 1 because entry 0 is
            // already shown at the start.
            Select(*form, form->Elements->index(element, 0));
            ASSERT_EQ(form->VisiblePane(), form->CMWindow);
            EXPECT_EQ(window.FCursorPage, 0) << element;
            // Looked at before anything moves in this round: the cursor's page and the scroll bars
            // are separate states, and each must be back at its start. The page may be 0 while the
            // view still stands further down.
            EXPECT_EQ(window.VertScrollBar()->value(), 0) << element << " paged " << paged;
            EXPECT_EQ(window.HorzScrollBar()->value(), 0) << element << " paged " << paged;
            // With paged set, Page Down moves the cursor and the view follows; otherwise only the
            // scroll bar is moved, a page step at a time, without a key press. Both leave a
            // position behind that the next score must not inherit.
            for (int step = 1; step < std::min(window.FPageCount, 4); ++step)
                if (paged) QTest::keyClick(&window, Qt::Key_PageDown);
                else window.VertScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            // Confirms that the long score was really scrolled; otherwise the zeros expected in
            // the next round would hold without anything having been reset. The short score is
            // left out, as it may have no further page to go to.
            if (element == 0) {
                EXPECT_GT(window.VertScrollBar()->value(), 0);
            }
        }
}

// A page's link to a file of the book: an entry's file selects that entry
// (in a folder of the tree too); a file of the book that is no entry is not
// opened and the form says so, as for a missing file; a page and a file
// through a link leading out are the page pane's to follow or refuse.
TEST_F(ViewerForm, APageLinkToAnEntrySelectsItAndOtherFilesAreRefusedSayingSo) {
    auto form = Make();
    const QString folder = Shared->Folder;
    // A page hands over full file addresses, so the cases name files relative to the book and are
    // turned into such addresses here.
    const auto link = [&](const QString& file) { return QUrl::fromLocalFile(folder + file); };
    // Taken is what the form answers: true when it has dealt with the link itself, by selecting an
    // entry or by saying why not, and false when the page pane is to go on with it. An existing
    // page gives false, while a missing page gives true and a message.
    const struct {
        QString File;
        bool Taken;
        QModelIndex Selected; // invalid: the selection stays
        std::string Says;
    } cases[] = {
        {"Scores/short.sfd", true, form->Elements->index(1, 0), ""},
        {"Scores/../notes.pdf", true, form->Elements->index(4, 0), ""},
        {"intro.wav", true, form->Elements->index(0, 0, form->Elements->index(5, 0)), ""},
        {"Scores/broken.sfd", true, {},
         "Warning: The link leads to Scores/broken.sfd, which is no entry of this book: the viewer does not open it."},
        {"page.html", false, {}, ""},
        {"Scores/gone.sfd", true, {}, "Warning: The link leads to Scores/gone.sfd, which is missing from this book."},
        {"gone.html", true, {}, "Warning: The link leads to gone.html, which is missing from this book."},
    };
    for (const auto& c : cases) {
        // Every case starts from the middle score, which no link here leads to, so that both a
        // changed selection and an unchanged one can be told. The messages are cleared after this
        // selection, not before.
        Select(*form, form->Elements->index(2, 0));
        Messages.clear();
        EXPECT_EQ(form->FollowBookLink(link(c.File)), c.Taken) << c.File.toStdString();
        QApplication::processEvents();
        // An invalid index in the table means that the selection must still be on the entry chosen
        // above.
        const QModelIndex expected = c.Selected.isValid() ? c.Selected : form->Elements->index(2, 0);
        EXPECT_EQ(form->TVElements->currentIndex(), expected) << c.File.toStdString();
        // Compares the whole list: an empty text in the table asks for no message at all, any
        // other for that one message and no second.
        EXPECT_EQ(Messages, c.Says.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Says})
            << c.File.toStdString();
    }
    // The entry shows as if chosen in the tree.
    form->FollowBookLink(link("cover.png"));
    QApplication::processEvents();
    EXPECT_EQ(form->VisiblePane(), form->PImage);
    EXPECT_FALSE(form->IImage->pixmap().isNull());
}

// Checks the refusal at two levels: through the form, where choosing such an entry must not
// replace the score in the window, and directly in the function that turns a book's file name into
// a path.
TEST_F(ViewerForm, PathsLeadingOutAreRefused) {
    auto form = Make();
    Select(*form, form->Elements->index(1, 0));
    // The page count of the score shown last before the refused entries, kept to compare the
    // window against.
    const int shortPages = form->CMWindow->FPageCount;
    // "../outside/x.sfd" and a link leading out: the score stays as it was,
    // the track list is emptied.
    for (int element : {6, 7}) {
        Select(*form, form->Elements->index(element, 0));
        // An empty path is how a refusal is reported; the same convention holds for BookFilePath
        // below.
        EXPECT_EQ(form->ElementPath(qv::BookElementOf(form->Elements->item(element))).toStdString(), "");
        EXPECT_EQ(form->PVTracks->GetNodeCount(), 0) << element;
        EXPECT_EQ(form->CMWindow->FPageCount, shortPages) << element;
    }
    const QString folder = Shared->Folder;
    // Allowed is true for a plain relative name of an existing file only. A name with .. in it is
    // refused even if it ends inside the folder, and so is a full path to a file inside; a folder,
    // a missing file and an empty name give no path either.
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

// Covers the two checks for web pages without building a form: which address an entry may open,
// and which requests a page that is open may make. The folder is made here, so the test does not
// need the shared one.
TEST(BookPaths, HtmlAddressesAndRequests) {
    QTemporaryDir root;
    const QString folder = root.path() + "/book/";
    QDir().mkpath(folder);
    WriteFile(folder + "page.html", "<html></html>");
    // Lies beside the book's folder, one level up, so that it is an existing file that only its
    // place forbids.
    WriteFile(root.path() + "/secret.html", "<html></html>");
    struct TCase {
        std::string Path;
        std::string Url; // empty: refused
    };
    // A page inside the folder comes out as the same address whether the book names it by a
    // relative path or by a file address. The expected text uses the canonical path, so it also
    // holds where the temporary folder is reached through a link. The script scheme is refused in
    // either spelling, and so is an http address without a host.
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
        // A refused address is an invalid one, compared here as an empty text so that the table
        // needs no separate flag.
        EXPECT_EQ(url.isValid() ? url.toString().toStdString() : std::string(), c.Url) << c.Path;
    }
    // The same local page appears twice in the table: asked for by a local page it is allowed,
    // asked for by a remote page it is not. FromRemote is the only difference, so a page from the
    // network cannot read the book's files.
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

// Each book breaks one limit and stays within those checked before it, so that the message names
// the limit meant. In all cases the form still starts, without entries and with one message.
TEST_F(ViewerForm, UnreadableBookStartsEmptyWithAMessage) {
    struct TCase {
        const char* What;
        std::string Book;
        const char* Says;
    };
    // Twice the limit of 100,000 tags, yet only 800,005 bytes (200,000 times 4, and 5 for the
    // opening tag), well below 4 MiB: the size check cannot be the one that answers.
    std::string tooMany = "<xml>";
    for (int i = 0; i < 200000; ++i) tooMany += "<e/>";
    // 99,000 elements never closed: each would nest in the one before.
    std::string tooDeep = "<xml>";
    // 99,000 opening tags stay below the limit on tags, so the depth limit of 256 has to stop the
    // reading.
    for (int i = 0; i < 99000; ++i)
        tooDeep += "<element>a.sfd";
    // The same behind 99,002 closing tags that close nothing (1.78 MB).
    std::string closedFirst;
    // If each closing tag lowered the depth, the 99,000 opening ones after them would bring it no
    // higher than -2 and the limit would not be reached. The 257th opening tag is tag 99,259 with
    // the closing ones counted, still below 100,000, so the nesting is what must be reported.
    for (int i = 0; i < 99002; ++i) closedFirst += "</a>";
    for (int i = 0; i < 99000; ++i) closedFirst += "<element>a.sfd";
    // The byte counts follow from the texts: 5 MiB is 5,242,880 bytes, and the first book adds 46
    // bytes of tags and a name, giving 5,242,926. The second makes 5,242,876, 4 bytes under 5 MiB,
    // which still rounds to 5.0; the exact count tells the two apart. The first also holds a good
    // entry, which must not appear.
    const std::vector<TCase> cases = {
        {"missing", "", "Book: The book %s cannot be found. The viewer starts without it."},
        {"too large",
         "<xml><element name=a>cover.png</element>" + std::string(5 * 1024 * 1024, ' ') + "</xml>",
         "Book: The book %s cannot be read: it is larger than 4 MiB (it has 5.0 MiB, 5242926 bytes). The viewer "
         "starts without it."},
        {"a little under 5 MiB", "<xml>" + std::string(5 * 1024 * 1024 - 4 - 11, ' ') + "</xml>",
         "Book: The book %s cannot be read: it is larger than 4 MiB (it has 5.0 MiB, 5242876 bytes). The viewer "
         "starts without it."},
        {"too many tokens", tooMany,
         "Book: The book %s cannot be read: it holds more than 100000 tags and attributes. The viewer starts "
         "without it."},
        {"nested too deep", tooDeep,
         "Book: The book %s cannot be read: its tags are nested deeper than 256 levels. The viewer "
         "starts without it."},
        {"nested too deep behind closing tags", closedFirst,
         "Book: The book %s cannot be read: its tags are nested deeper than 256 levels. The viewer "
         "starts without it."},
    };
    // The path as the form builds it from its program folder, put into the expected texts below.
    const std::string book = (Shared->Folder + "book.xml").toStdString();
    for (const TCase& c : cases) {
        Messages.clear();
        // An empty text stands for no book at all. Make cannot be used here, because it would
        // write the file. The form is neither shown nor given events, so its message has to come
        // without either.
        if (c.Book.empty()) {
            QFile::remove(Shared->Folder + "book.xml");
            auto form = std::make_unique<TFViewerModule>(Start());
            EXPECT_EQ(form->Elements->rowCount(), 0);
            EXPECT_EQ(form->VisiblePane(), nullptr);
        } else {
            auto form = Make(c.Book);
            EXPECT_EQ(form->Elements->rowCount(), 0) << c.What;
            EXPECT_EQ(form->VisiblePane(), nullptr) << c.What;
            // Without a caption read from the book, the window has the title Book.
            EXPECT_EQ(form->windowTitle().toStdString(), "Book") << c.What;
        }
        // Caption text 8 and the book's texts of the viewer's language file,
        // with the book's full path.
        ASSERT_EQ(Messages.size(), 1u) << c.What;
        std::string expected = c.Says;
        // Puts the path in place of the two characters %s. Each text in the table has the marker
        // once; a text without it would make replace throw.
        expected.replace(expected.find("%s"), 2, book);
        EXPECT_EQ(Messages[0], expected);
    }
}

TEST_F(ViewerForm, BookCutShortShowsWhatItHoldsAndSaysSo) {
    // The file ends inside the second element's name.
    auto form =
        Make("<xml>\r\n<caption>Cut</caption>\r\n\t<element name=\"Cover\" kind=Picture>\r\n\t\tcover.png\r\n"
             "\t</element>\r\n\t<element name=\"Sco");
    // The finished element is kept and the one cut off inside its name is dropped, unlike the
    // books over a limit, which give no entries at all. The entry that is kept is also shown as
    // usual.
    ASSERT_EQ(form->Elements->rowCount(), 1);
    EXPECT_EQ(form->Elements->item(0)->text().toStdString(), "Cover");
    EXPECT_EQ(form->VisiblePane(), form->PImage);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
              "Book: The book " + (Shared->Folder + "book.xml").toStdString() +
                  " ends before all its tags are closed: it may have been cut short. The entries read "
                  "before the end are shown.");
}

// A BMP header that gives a picture far over the image reader's limit.
QByteArray HugeBitmapHeader(int width, int height) {
    // 54 bytes are the two headers of the format, 14 for the file and 40 for the picture's
    // description. All of it starts as zero, so only the fields that matter are set below.
    QByteArray bytes(54, '\0');
    // Stores a number with its lowest byte first, as the format wants: 16000 is 0x3E80 and becomes
    // 80 3E 00 00.
    auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file's length as the header gives it, 70 bytes, matches the bytes really returned; the
    // pixels are then said to begin at 54, right behind the headers.
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    bytes[26] = 1;
    bytes[28] = 32;
    // A mere 16 bytes of pixels follow, though 16000 by 16000 at 4 bytes each would be
    // 1,024,000,000. The size message must therefore come from the header, before the pixels are
    // read.
    bytes.append(16, '\0');
    return bytes;
}

// Each failing entry is shown after a score, after a picture and after a PDF, since each of these
// leaves other contents behind. The pane must then hold the reason and nothing of the entry
// before, and no message window may open.
TEST_F(ViewerForm, FilesThatCannotBeShownSayWhyInThePane) {
    const QString folder = Shared->Folder;
    WriteFile(folder + "broken.png", "not a picture at all");
    WriteFile(folder + "huge.bmp", HugeBitmapHeader(16000, 16000));
    // The first half of a score.
    QFile whole(folder + "Scores/short.sfd");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The cut file has a sound beginning, so the damage shows itself only when the reader runs out
    // of data, unlike the file that is no score from the start.
    WriteFile(folder + "Scores/cut.sfd", whole.readAll().left(int(whole.size() / 2)));
    WriteFile(folder + "Scores/empty.sfd", "");
    // A named pipe would hold the viewer until something writes to it.
    QFile::remove(folder + "pipe.sfd");
    // Making the pipe fails when the name is taken, hence the removal before it. Without the pipe
    // its case would test a missing file, so a failure here ends the test.
    ASSERT_EQ(::mkfifo((folder + "pipe.sfd").toLocal8Bit().constData(), 0600), 0);
    WriteFile(folder + "broken.pdf", "%PDF-1.4 and nothing after it");
    WriteFile(folder + "text.mid", "a text file named as MIDI");
    // Files a Word entry must not hand to the desktop: an executable desktop
    // entry, one named as a document, a script named as a text.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Letter\nExec=touch /tmp/ran\n";
    WriteFile(folder + "tool.desktop", entry);
    // This one has the name and the permission of a program. The two files after it carry the
    // names of documents with the same kind of content, so an answer based on the extension alone
    // would let them pass.
    QFile(folder + "tool.desktop").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteFile(folder + "entry.doc", entry);
    WriteFile(folder + "script.txt", "#!/bin/sh\ntouch /tmp/ran\n");
    // Two spellings of the folder, as the messages use two: a file that was opened for reading is
    // named by its canonical path, while one that is missing, a folder or a pipe is named by the
    // path as given, merely tidied. cleanPath drops the last slash, so it is added again.
    const std::string full = QFileInfo(folder).canonicalFilePath().toStdString() + "/";
    const std::string given = QDir::cleanPath(folder).toStdString() + "/";
    // Only the start of a message is compared, because some go on with text that is not fixed
    // here, such as the image reader's own reason or its limit.
    struct TCase {
        const char* Name;
        const char* Kind;
        std::string File;
        std::string Says; // the message starts so
    };
    const std::vector<TCase> cases = {
        {"Missing score", "Quavertone", "Scores/missing.sfd",
         "The file " + given + "Scores/missing.sfd of this entry does not exist."},
        {"Damaged score", "Quavertone", "Scores/cut.sfd",
         "The file \"" + full + "Scores/cut.sfd\" is damaged: it ends in the middle of its data. A damaged score "
         "file is not opened."},
        {"Empty score", "Quavertone", "Scores/empty.sfd",
         "The file \"" + full + "Scores/empty.sfd\" is empty: it holds no score."},
        {"Text as MIDI", "Quavertone", "text.mid",
         "The file \"" + full + "text.mid\" is not a score: it is not a MIDI file."},
        {"Not a score", "Quavertone", "Scores/broken.sfd",
         "The file \"" + full + "Scores/broken.sfd\" is not a score: it is not a Quavertone score file."},
        {"Outside", "Quavertone", "../outside/x.sfd",
         "The viewer does not open ../outside/x.sfd: the files of a book lie inside its folder."},
        {"Missing picture", "Picture", "gone.png",
         "The file " + given + "gone.png of this entry does not exist."},
        {"Damaged picture", "Picture", "broken.png", "The picture " + full + "broken.png cannot be read: "},
        {"Huge picture", "Picture", "huge.bmp",
         "The picture " + full + "huge.bmp is too large to show: 16000 by 16000 pixels (at most "},
        {"Missing PDF", "Pdf", "gone.pdf", "The file " + given + "gone.pdf of this entry does not exist."},
        {"Damaged PDF", "Pdf", "broken.pdf",
         "The PDF document " + full + "broken.pdf cannot be read: it is damaged or not a PDF document."},
        {"Missing sound", "Sound", "gone.wav",
         "The file " + given + "gone.wav of this entry does not exist."},
        {"Missing movie", "Movie", "gone.mp4",
         "The file " + given + "gone.mp4 of this entry does not exist."},
        {"Folder as score", "Quavertone", "Scores", given + "Scores of this entry is a folder, not a file."},
        {"Pipe as score", "Quavertone", "pipe.sfd",
         given + "pipe.sfd of this entry is a named pipe (FIFO), not a file: the viewer reads plain files only."},
        {"Missing Word", "Word", "gone.doc", "The file " + given + "gone.doc of this entry does not exist."},
        {"Desktop entry", "Word", "tool.desktop", "The viewer does not hand tool.desktop to other programs"},
        {"Entry named as document", "Word", "entry.doc", "The viewer does not hand entry.doc to other programs"},
        {"Script named as text", "Word", "script.txt", "The viewer does not hand script.txt to other programs"},
        {"No file", "Picture", "", "This entry of the book names no file."},
        {"Page without web pane", "Html", "page.html",
         "Web pages cannot be shown: the viewer was started without its web pane."},
    };
    // Each failing element is shown after one that showed its content.
    std::string book = "<xml><element name=Short kind=Quavertone>Scores/short.sfd</element>"
                       "<element name=Cover kind=Picture>cover.png</element>"
                       "<element name=Notes kind=Pdf>notes.pdf</element>";
    // The three good entries take rows 0 to 2, so case i is row 3 + i. The row count checked after
    // the form is made guards this numbering.
    for (const TCase& c : cases)
        book += std::string("<element name=\"") + c.Name + "\" kind=" + c.Kind + ">" + c.File + "</element>";
    book += "</xml>";
    auto form = Make(book);
    ASSERT_EQ(form->Elements->rowCount(), int(3 + cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const bool score = std::string(c.Kind) == "Quavertone";
        // Which good entry came before matters: the score leaves tracks and a score, the picture a
        // pixmap and the PDF its pages.
        for (int before : {0, 1, 2}) {
            Select(*form, form->Elements->index(before, 0));
            // The good entry must really show before the failing one is tried, with no message
            // left over from the case before; otherwise the checks for leftovers below would prove
            // nothing.
            ASSERT_TRUE(form->ElementMessage().isEmpty()) << before;
            // Of the three good entries only the score, row 0, can be played.
            ASSERT_TRUE(form->APlay->isEnabled() == (before == 0)) << before;
            Select(*form, form->Elements->index(int(3 + i), 0));
            EXPECT_EQ(form->VisiblePane(), form->LMessage) << c.Name;
            // A search that may match at position 0 only, which makes it a test of how the message
            // starts.
            EXPECT_EQ(form->ElementMessage().toStdString().rfind(c.Says, 0), 0u)
                << c.Name << ": " << form->ElementMessage().toStdString();
            // Nothing of the element before shows, and nothing plays.
            EXPECT_TRUE(form->IImage->pixmap().isNull()) << c.Name;
            EXPECT_EQ(form->PdfDocument->pageCount(), 0) << c.Name;
            EXPECT_FALSE(form->CMWindow->isVisible()) << c.Name;
            EXPECT_FALSE(form->PVTracks->isVisible()) << c.Name;
            // The list is hidden for every failure, but it is required to be empty just for
            // entries of the score kind.
            if (score) {
                EXPECT_EQ(form->PVTracks->GetNodeCount(), 0) << c.Name;
            }
            EXPECT_FALSE(form->APlay->isEnabled()) << c.Name;
            EXPECT_TRUE(form->Playing->isHidden()) << c.Name;
        }
        // A sound or movie that is missing must leave the player without a file, so that no
        // earlier one could be played in its place.
        if (std::string(c.Kind) == "Sound" || std::string(c.Kind) == "Movie") {
            EXPECT_TRUE(form->MPMediaPlayer->FileName().isEmpty()) << c.Name;
        }
        Grab(*form, std::string("failure-") + std::to_string(i));
    }
    // Back on a good score, it shows and plays again.
    Select(*form, form->Elements->index(0, 0));
    // A row of failures must leave the form usable: the same score as at the start shows again
    // with its tracks.
    EXPECT_EQ(form->VisiblePane(), form->CMWindow);
    EXPECT_GT(form->PVTracks->GetNodeCount(), 0);
    EXPECT_TRUE(form->APlay->isEnabled());
    // Reasons why a single entry cannot be shown belong in the pane; none of these cases may open
    // a message.
    EXPECT_TRUE(Messages.empty());
}

// The desktop's opener stands in a folder put first on the search path: it
// notes the file it is given and ends with the code the test wrote.
class TFakeOpener {
public:
    // The old search path is saved first and restored by the destructor. The script appends its
    // first argument to the file opened beside itself, then ends with the number found in the file
    // code. The form finds the script by name along the search path, so the object must exist
    // before a document is opened.
    TFakeOpener() : FPath(qgetenv("PATH")) {
        WriteFile(Bin.path() + "/xdg-open", "#!/bin/sh\necho \"$1\" >>\"$(dirname \"$0\")/opened\"\n"
                                            "exit \"$(cat \"$(dirname \"$0\")/code\")\"\n");
        // Without the right to execute, a search along the path would pass the script over and
        // could reach the desktop's real opener.
        QFile(Bin.path() + "/xdg-open").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (Bin.path() + ":").toUtf8() + FPath);
    }
    // The search path belongs to the whole process, so later tests would otherwise look in a
    // folder that is gone.
    ~TFakeOpener() { qputenv("PATH", FPath); }
    // Must be called before the opener is started, since the script reads the code at the end of
    // its run. A later call replaces the number.
    void ExitWith(int code) { WriteFile(Bin.path() + "/code", QByteArray::number(code)); }
    // One line for each run, oldest first. No file yet means that the opener has not run and gives
    // an empty list; the empty piece after the last newline is dropped.
    QStringList Opened() const {
        QFile file(Bin.path() + "/opened");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

private:
    // Holds the script and its two files, and removes them together with the object.
    QTemporaryDir Bin;
    QByteArray FPath;
};

// Presses the button for three results of the opener and checks that the document was handed over
// once and that only a failing result leads to a message.
TEST_F(ViewerForm, WordOpenSaysWhenNoProgramOpensTheDocument) {
    TFakeOpener opener;
    auto form = Make("<xml><element name=Letter kind=Word>letter.doc</element></xml>");
    ASSERT_EQ(form->VisiblePane(), form->PWord);
    EXPECT_EQ(form->LWord->text(), "letter.doc");
    // The opener gets the full canonical path, although the label and the message show the short
    // name.
    const QString letter = QFileInfo(Shared->Folder + "letter.doc").canonicalFilePath();
    // The opener's codes: a program took it; none could (4); no method (3).
    struct TCase {
        int Code;
        bool Said;
    };
    for (const TCase c : {TCase{0, false}, TCase{4, true}, TCase{3, true}}) {
        Messages.clear();
        opener.ExitWith(c.Code);
        // The list of opened files grows over the three cases, so each compares with the count
        // before its own click.
        const int before = int(opener.Opened().size());
        // Starts the opener as a separate process and returns before its result is known, which is
        // why a wait follows.
        form->CBOpenWord->click();
        // Waits until the opener has noted the file and the form no longer has a process as its
        // child, for at most 500 times 10 ms, about 5 seconds. The note alone is not enough: the
        // script writes it before it ends, and its code is known only after that.
        for (int i = 0; i < 500 && (int(opener.Opened().size()) == before ||
                                    !form->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty());
             ++i)
            QTest::qWait(10);
        // A little more time for a message that comes right after the process is gone, or for one
        // that should not come at all.
        QTest::qWait(20);
        ASSERT_EQ(opener.Opened().size(), before + 1) << c.Code;
        EXPECT_EQ(opener.Opened().back(), letter);
        if (c.Said) {
            ASSERT_EQ(Messages.size(), 1u) << c.Code;
            EXPECT_EQ(Messages[0], "Warning: No program on this system opens letter.doc.");
        } else {
            EXPECT_TRUE(Messages.empty()) << c.Code;
        }
    }
}

// The first entry is shown while the form starts, so its failure takes another way than a later
// selection. It must end in the pane as well, and must not stop the next entry from loading.
TEST_F(ViewerForm, BrokenFirstScoreShowsItsMessageAtStart) {
    auto form = Make("<xml><element name=Broken kind=Quavertone>Scores/broken.sfd</element>"
                     "<element name=Short kind=Quavertone>Scores/short.sfd</element></xml>");
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(form->VisiblePane(), form->LMessage);
    EXPECT_FALSE(form->APlay->isEnabled());
    Select(*form, form->Elements->index(1, 0));
    EXPECT_EQ(form->VisiblePane(), form->CMWindow);
    EXPECT_GT(form->PVTracks->GetNodeCount(), 0);
    EXPECT_GT(form->CMWindow->FPageCount, 0);
}

// The book may ask for a width of its list. A width that fits is taken as it is; one wider than
// the window is held back so that the pane at its side keeps at least 240 pixels.
TEST_F(ViewerForm, ListWidthOfTheBookLeavesThePane) {
    for (int width : {180, 5000}) {
        auto form = Make("<xml><width>" + std::to_string(width) +
                         "</width><element name=Short kind=Quavertone>Scores/short.sfd</element></xml>");
        const QList<int> sizes = form->SLeft->sizes();
        // For 5000 the exact width of the list is left open: the form is 1100 wide and only what
        // remains for the pane matters.
        if (width < 500) {
            EXPECT_EQ(sizes.value(0), width);
        }
        EXPECT_GE(form->PClient->width(), 240) << width;
        EXPECT_TRUE(form->CMWindow->isVisible()) << width;
        EXPECT_TRUE(form->Playing->isVisible()) << width;
    }
}

// The picture an icon of the tree shows (null for no icon).
QImage ViewerTreeIconImage(const QIcon& icon) {
    // Icons cannot be compared with each other, pictures can. One size and one pixel format for
    // all keep two equal icons from differing by the way they are stored.
    return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// An entry takes the icon of its file's type, or of its kind when the type says nothing, and an
// entry whose file is missing or refused takes the icon for a missing file. The icons depend on
// the system's theme, so they are compared with one another and not with stored pictures.
TEST_F(ViewerForm, EachEntryShowsTheIconOfItsFileOrKindAndAMissingFileSaysSo) {
    const QString folder = Shared->Folder;
    QFile::remove(folder + "Scores/plain");
    // The copy has no extension, so its name says nothing about its type. copy does not write over
    // an existing file, which is why an older one is removed first.
    ASSERT_TRUE(QFile::copy(folder + "Scores/short.sfd", folder + "Scores/plain"));
    WriteFile(folder + "notes.unknownkind", "words");
    // The folder comes first: its icon must not stand for the files after it.
    auto form = Make("<xml>"
                     "<element name=More kind=Folder><element name=Inner kind=Picture>cover.png</element></element>"
                     "<element name=Plain kind=Quavertone>Scores/plain</element>"
                     "<element name=Short kind=Quavertone>Scores/short.sfd</element>"
                     "<element name=Gone kind=Quavertone>Scores/gone.sfd</element>"
                     "<element name=GoneBare kind=Quavertone>Scores/gone</element>"
                     "<element name=Cover kind=Picture>cover.png</element>"
                     "<element name=GonePicture kind=Picture>gone.png</element>"
                     "<element name=Unknown kind=Word>notes.unknownkind</element>"
                     "<element name=Outside kind=Quavertone>../outside/x.sfd</element>"
                     "</xml>");
    // Finds an entry by its text at any depth, as one of them lies in the folder. An unknown name
    // gives a null picture, which the checks below do not accept.
    const auto image = [&](const char* name) {
        const auto found = form->Elements->findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QImage() : ViewerTreeIconImage(found.front()->icon());
    };
    const QImage folderIcon = ViewerTreeIconImage(qv::ViewerIcon(qv::TViewerIcon::Folder));
    const QImage missing = ViewerTreeIconImage(qv::ViewerIcon(qv::TViewerIcon::Missing));
    ASSERT_FALSE(folderIcon.isNull());
    ASSERT_FALSE(missing.isNull());
    EXPECT_EQ(image("More"), folderIcon);
    // What an entry has to look like; for two of them that is the icon of another entry of the
    // same kind whose file has a known extension.
    struct TCase {
        const char* Name;
        QImage Expected;
    };
    const std::vector<TCase> cases = {
        // A file without an extension, or of a type nobody knows: the icon of its kind.
        {"Plain", image("Short")},
        {"Unknown", ViewerTreeIconImage(qv::FileTypeIcon("*.doc"))},
        {"Inner", image("Cover")},
        {"Gone", missing},
        {"GoneBare", missing},
        {"GonePicture", missing},
        {"Outside", missing},
    };
    for (const TCase& c : cases) {
        // Two null pictures are equal, so without this check a pair of entries without icons would
        // pass the comparison.
        EXPECT_FALSE(c.Expected.isNull()) << c.Name;
        EXPECT_EQ(image(c.Name), c.Expected) << c.Name;
    }
    // If one icon were used for everything, the equalities above would hold too. Entries whose
    // files exist must therefore differ from both the folder's icon and the missing one.
    for (const char* name : {"Plain", "Short", "Cover", "Inner", "Unknown"}) {
        EXPECT_NE(image(name), folderIcon) << name;
        EXPECT_NE(image(name), missing) << name;
    }
}

// Pixels of one colour in a picture of the widget.
int CountColour(QWidget& widget, QRgb colour) {
    // Converted to a fixed format so that each pixel can be read as plain red, green and blue. The
    // mask in the comparison leaves out the top byte, which holds no colour.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// Counts pixels of two colours in the score window, first in the viewer's style and then in the
// editor's, with the same score and the same size, so that the style is the only thing that
// differs.
TEST_F(ViewerForm, PagesShowAsTheyPrintWithoutTheEditorsMarks) {
    // A short score with a system break after its second measure: the
    // editor shows the break's blue sign and the empty measures that fill
    // the last system; the viewer neither.
    {
        qv::TQVScore score;
        qvbench::BuildScore(score, 4);
        // Columns count from 0, so column 1 is the second measure. With 4 measures the break
        // leaves two on each side, and the last system is too short to fill the line.
        score.GetPiece(0)->GetColumn(1)->Data().SetU8(qv::ColumnRec::SystemBreak, qv::SystemBreakKind::Break);
        score.SaveToFile((Shared->Folder + "Scores/break.sfd").toStdString());
    }
    auto form = Make("<xml><element name=Break kind=Quavertone>Scores/break.sfd</element></xml>");
    qv::TQVWindow& window = *form->CMWindow;
    ASSERT_EQ(form->VisiblePane(), &window);
    const QRgb blue = qRgb(0, 0, 255), lightLine = qRgb(217, 217, 217);
    // Taken before the style is changed below, as both counts come from the one window.
    const int viewerBlue = CountColour(window, blue), viewerLines = CountColour(window, lightLine);
    Grab(window, "as-printed");
    // The same window in the editor's style, for comparison.
    window.Style = qv::TQVWindowStyle::wsNormal;
    // Changing the style alone does not draw anything: the view is marked as out of date and the
    // events are run so that the next picture shows it.
    window.InvalidateView();
    QApplication::processEvents();
    const int editorBlue = CountColour(window, blue), editorLines = CountColour(window, lightLine);
    // Shows that the blue looked for is really the one the editor draws; without that a count of 0
    // in the viewer would say nothing.
    EXPECT_GT(editorBlue, 0);
    EXPECT_EQ(viewerBlue, 0);
    // The grey lines are not required to be absent in the viewer, just clearly fewer: the empty
    // measures must account for more than 100 pixels.
    EXPECT_GT(editorLines, viewerLines + 100);
}

// A MusicXML score of one part with `measures` whole notes, with the page
// layout of `defaults` (empty: none).
std::string PlainMusicXml(int measures, const std::string& defaults) {
    // The layout goes before the part list, the place where the format expects it; an empty text
    // leaves the file without settings of its own.
    std::string xml = "<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\">" + defaults +
                      "<part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list>"
                      "<part id=\"P1\">";
    // Measures count from 1, and only the first carries the time and the clef, which hold for
    // those after it. With 1 division to a quarter, the duration of 4 is a whole note and fills a
    // 4/4 measure.
    for (int m = 1; m <= measures; ++m) {
        xml += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 1)
            xml += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                   "<clef><sign>G</sign><line>2</line></clef></attributes>";
        xml += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><type>whole</"
               "type></note>"
               "</measure>";
    }
    return xml + "</part></score-partwise>\n";
}

// The top staff line of each row of the first page.
std::vector<int> RowTops(const qv::TQVScore& score) {
    // Stays empty when the score has no first page laid out. The loop is bounded by the list's
    // size and by the page's own count of staves, so entries beyond that count are not taken for
    // rows.
    std::vector<int> tops;
    if (const qv::TQVCalcPage* page = qv::LaidOutPage(score, 0))
        for (size_t i = 0; i < page->Staves.size() && i < page->StaffCount; ++i)
            tops.push_back(page->Staves[i]->Top);
    return tops;
}

// The settings of one score must not stay behind for the next. In the close score 40 tenths are 7
// mm, so its system distance of 5 tenths is 0.875 mm, which moves its rows far enough for a
// leftover to be noticed.
TEST_F(ViewerForm, EachScoreIsLaidOutFromItsOwnSettings) {
    // A score whose page layout sets the systems close together, then one
    // that sets nothing: it is laid out as when it is shown first.
    WriteFile(
        Shared->Folder + "close.xml",
        QByteArray::fromStdString(PlainMusicXml(
            60, "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>"
                "<page-layout><page-height>1000</page-height><page-width>2000</page-width>"
                "<page-margins><left-margin>10</left-margin><right-margin>10</right-margin>"
                "<top-margin>10</top-margin><bottom-margin>10</bottom-margin></page-margins></page-layout>"
                "<system-layout><system-distance>5</system-distance></system-layout>"
                "<staff-layout><staff-distance>5</staff-distance></staff-layout></defaults>")));
    WriteFile(Shared->Folder + "plain.xml", QByteArray::fromStdString(PlainMusicXml(40, "")));
    // A MIDI file (a karaoke file) takes the page of a new score too.
    QFile::remove(Shared->Folder + "words.kar");
    // Copied so that the book can name it, since a book's files have to lie inside its folder.
    ASSERT_TRUE(QFile::copy(QString(QV_SOURCE_DIR) + "/tests/data/viewer/words.kar", Shared->Folder + "words.kar"));
    for (const char* first : {"plain.xml", "words.kar"}) {
        auto form = Make(std::string("<xml><element name=First kind=Quavertone>") + first +
                         "</element><element name=Close kind=Quavertone>close.xml</element></xml>");
        // Measured while no other score has been shown in this form, so this is the layout to come
        // back to.
        const std::vector<int> tops = RowTops(*form->QVScore);
        const int pages = form->CMWindow->FPageCount;
        // With a single row there would be no distance between rows, and a distance left behind
        // could not be seen.
        ASSERT_GT(tops.size(), 1u) << first;
        Select(*form, form->Elements->index(1, 0));
        // The score in between must really be laid out differently, or the comparison after it
        // would hold in any case.
        ASSERT_NE(RowTops(*form->QVScore), tops) << first;
        Select(*form, form->Elements->index(0, 0));
        EXPECT_EQ(RowTops(*form->QVScore), tops) << first;
        EXPECT_EQ(form->CMWindow->FPageCount, pages) << first;
        EXPECT_TRUE(Messages.empty()) << first;
    }
}

// The names the chord symbols of the shown score read, in score order.
std::vector<std::string> ChordNames(const qv::TQVScore& score) {
    // Walks pieces, parts, measures and items, picks out the chord symbols by type and joins the
    // text of their segments, so that a name made of several pieces, such as F/E, is compared as
    // one text.
    std::vector<std::string> names;
    for (int p = 0; p < score.GetPieceCount(); ++p)
        for (int a = 0; a < score.GetPiece(p)->GetPartCount(); ++a) {
            const qv::TQVPart* part = score.GetPiece(p)->GetPart(a);
            for (int m = 0; m < part->GetMeasureCount(); ++m)
                for (int i = 0; i < part->GetMeasure(m)->GetItemCount(); ++i)
                    if (const auto* chord = dynamic_cast<const qv::TQVChord*>(part->GetMeasure(m)->GetItem(i))) {
                        std::string name;
                        for (const qv::TQVChordToken& token : chord->Segments) name += token.Text;
                        names.push_back(name);
                    }
        }
    return names;
}

TEST_F(ViewerForm, ChordSymbolsShowTheirRootKindAndBass) {
    // A kind spelled by the file with a bass, and chords written after a
    // backup: a kind of its own spelling, one named by its kind, one with
    // a bass and no kind text.
    const auto harmony = [](const std::string& root, const std::string& kind, const std::string& text,
                            const std::string& bass) {
        // A root or bass is given as one letter with an optional sign: D# becomes the step D with
        // the alteration 1, and a sign other than # becomes -1. An empty text leaves out the
        // kind's own spelling, so that the reader has to name the kind; an empty bass leaves out
        // the whole element.
        std::string xml = "<harmony><root><root-step>" + root.substr(0, 1) + "</root-step>" +
                          (root.size() > 1 ? "<root-alter>" + std::string(root[1] == '#' ? "1" : "-1") + "</root-alter>" : "") +
                          "</root><kind" + (text.empty() ? "" : " text=\"" + text + "\"") + ">" + kind + "</kind>";
        if (!bass.empty())
            xml += "<bass><bass-step>" + bass.substr(0, 1) + "</bass-step>" +
                   (bass.size() > 1 ? "<bass-alter>" + std::string(bass[1] == '#' ? "1" : "-1") + "</bass-alter>" : "") +
                   "</bass>";
        return xml + "</harmony>";
    };
    // A whole note on B below middle C, 4 divisions long, so it fills the measure and a backup of
    // 4 leads to its start.
    const std::string note = "<note><pitch><step>B</step><octave>3</octave></pitch><duration>4</duration>"
                             "<voice>1</voice><type>whole</type></note>";
    // In the second measure the note is written first and the backup returns to the beginning. The
    // three chords then stand at the first, second and third beat, each forward moving on by one
    // quarter.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\"><part-list><score-part id=\"P1\">"
        "<part-name>Guitar</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\">"
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line></clef></attributes>" +
        harmony("B", "major-seventh", "Maj7", "D#") + note + "</measure><measure number=\"2\">" + note +
        "<backup><duration>4</duration></backup>" + harmony("A", "suspended-second", "sus2", "") +
        "<forward><duration>1</duration></forward>" + harmony("C", "major-seventh", "", "") +
        "<forward><duration>1</duration></forward>" + harmony("F", "major", "", "E") +
        "</measure></part></score-partwise>\n";
    WriteFile(Shared->Folder + "chords.xml", QByteArray::fromStdString(xml));
    auto form = Make("<xml><element name=Chords kind=Quavertone>chords.xml</element></xml>");
    ASSERT_EQ(form->VisiblePane(), form->CMWindow) << form->ElementMessage().toStdString();
    // Maj7 keeps the capital of the file's own text, while Cmaj7 is spelled from the kind. A plain
    // major kind adds nothing, so F with the bass E reads F/E. The order is that of the beats, not
    // affected by the backup.
    EXPECT_EQ(ChordNames(*form->QVScore), (std::vector<std::string>{"BMaj7/D#", "Asus2", "Cmaj7", "F/E"}));
    EXPECT_TRUE(Messages.empty());
    Grab(*form, "chords");
}

// A MIDI file of two tracks of `notes` quarter notes each.
QByteArray TwoTrackMidi(int notes) {
    // A chunk is a name of four letters, the length of its data with the highest byte first, and
    // the data: the header's 6 bytes give the length 00 00 00 06.
    const auto chunk = [](const char* name, const QByteArray& data) {
        QByteArray bytes(name, 4);
        for (int shift = 24; shift >= 0; shift -= 8) bytes += char((data.size() >> shift) & 0xFF);
        return bytes + data;
    };
    // The lengths are passed along with the literals here and below because the bytes include
    // zeros, at which a plain C string would end.
    QByteArray file = chunk("MThd", QByteArray("\x00\x01\x00\x02\x00\x60", 6));
    for (int track = 0; track < 2; ++track) {
        QByteArray events;
        for (int i = 0; i < notes; ++i) {
            // Eight keys in turn, so that neighbouring notes differ: 60 to 67 in the first track
            // and 64 to 71 in the second.
            const char key = char(60 + track * 4 + i % 8);
            events += QByteArray("\x00\x90", 2) + key + char(0x64);
            // The note ends 0x60 ticks later, the number the header gives for a quarter, so the
            // next one follows without a rest. A note takes 8 bytes in all.
            events += QByteArray("\x60\x80", 2) + key + char(0x40);
        }
        events += QByteArray("\x00\xFF\x2F\x00", 4);
        file += chunk("MTrk", events);
    }
    return file;
}

// Files that are damaged in part are still shown, with one message naming what was wrong, unlike a
// damaged score file of the program's own format, which is not opened. The undamaged file in the
// list must give no message.
TEST_F(ViewerForm, DamagedFilesShowWhatCouldBeReadAndSaySoOnce) {
    // With 64 notes a track holds 516 bytes, and the file 1062: 14 for the header and 524 for each
    // track with its own 8. A third of it is 354 bytes, which ends inside the first track, after
    // 41 whole notes and half of the next.
    const QByteArray midi = TwoTrackMidi(64);
    WriteFile(Shared->Folder + "whole.mid", midi);
    // Cut inside the first track: the second is gone.
    WriteFile(Shared->Folder + "cut.mid", midi.left(midi.size() / 3));
    std::string nonsense = PlainMusicXml(4, "");
    // Changes the first place where the text is found, so just the first of the four notes gets
    // the impossible octave. A text that is not there makes replace throw, so a changed builder
    // cannot quietly leave the file undamaged.
    const auto replace = [&](const std::string& from, const std::string& to) {
        nonsense.replace(nonsense.find(from), from.size(), to);
    };
    replace("<divisions>1</divisions>", "<divisions>0</divisions><key><fifths>99</fifths></key>");
    replace("<octave>5</octave>", "<octave>99</octave>");
    WriteFile(Shared->Folder + "nonsense.xml", QByteArray::fromStdString(nonsense));
    const std::string folder = QFileInfo(Shared->Folder).canonicalFilePath().toStdString() + "/";
    struct TCase {
        const char* File;
        std::string Says; // empty: nothing
    };
    const std::vector<TCase> cases = {
        {"whole.mid", ""},
        {"cut.mid", "Warning: The file \"" + folder +
                        "cut.mid\" is damaged or holds values out of range (it ends inside a track: it was cut short; "
                        "it holds 1 of the 2 tracks its header announces). What could be read from it is shown."},
        {"nonsense.xml", "Warning: The file \"" + folder +
                             "nonsense.xml\" is damaged or holds values out of range (divisions 0; fifths 99; "
                             "octave 99). What could be read from it is shown."},
    };
    std::string book = "<xml>";
    for (const TCase& c : cases) book += std::string("<element name=x kind=Quavertone>") + c.File + "</element>";
    auto form = Make(book + "</xml>");
    // The entry shown at the start is the undamaged file, so nothing may have been said yet.
    EXPECT_TRUE(Messages.empty());
    // Each shown after the others, and again: one message each time it loads.
    for (int round = 0; round < 2; ++round)
        for (size_t i = round == 0 ? 1 : 0; i < cases.size(); ++i) {
            // The first round begins with the second entry because the first is already current,
            // and choosing it again would not load it. The second round takes all of them, which
            // shows that a message comes again with each loading.
            const TCase& c = cases[i];
            // Cleared right before the selection, so that what is found afterwards comes from this
            // loading alone.
            Messages.clear();
            Select(*form, form->Elements->index(int(i), 0));
            EXPECT_EQ(form->VisiblePane(), form->CMWindow) << c.File;
            // Something of the music has to be there, not just an empty window: more than one
            // measure in the first part, also for the file cut in its first track.
            EXPECT_GT(form->QVScore->GetPiece(0)->GetPart(0)->GetMeasureCount(), 1) << c.File;
            EXPECT_EQ(Messages, c.Says.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Says})
                << c.File;
        }
}

// A message that opened during the mouse press would stand over a tree that still highlights the
// entry before. The test looks at the selection from inside the message to see that the tree has
// changed by then.
TEST_F(ViewerForm, AMessageOfAClickedEntryOpensOnceTheTreeHighlightsIt) {
    const QByteArray midi = TwoTrackMidi(64);
    WriteFile(Shared->Folder + "cut.mid", midi.left(midi.size() / 3));
    auto form = Make("<xml><element name=Short kind=Quavertone>Scores/short.sfd</element>"
                     "<element name=Cut kind=Quavertone>cut.mid</element></xml>");
    QTreeView& tree = *form->TVElements;
    const QModelIndex cut = form->Elements->index(1, 0);
    // What the tree showed when the message opened.
    bool cutHighlighted = false;
    bool shortHighlighted = true;
    Messages.clear();
    // Runs in place of the message window, at the moment the viewer would open it.
    OnMessage = [&] {
        cutHighlighted = tree.selectionModel()->isSelected(cut);
        shortHighlighted = tree.selectionModel()->isSelected(form->Elements->index(0, 0));
    };
    // A real click into the tree's viewport, which is what visualRect's coordinates refer to.
    // Setting the current index, as Select does, would skip the press and release this is about.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualRect(cut).center());
    QApplication::processEvents();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(cutHighlighted);
    EXPECT_FALSE(shortHighlighted);
    EXPECT_EQ(tree.currentIndex(), cut);
    // The callback refers to local variables that are destroyed before the form is, so it is taken
    // away before the test ends.
    OnMessage = nullptr;
}

// The stored text is left, top, width and height. What it leaves out or what cannot be read as a
// number comes from the rectangle given as the current one.
TEST(ViewerBounds, StoredValuesOverTheCurrentRectangle) {
    const QRect current(10, 20, 800, 600);
    struct TCase {
        std::string Value;
        QRect Expected;
    };
    // With two numbers, 100 becomes the left edge and 700 the height, while the top of 20 and the
    // width of 800 stay. A place too far out is brought to 0, each edge by itself: a left edge of
    // -5000 and a top of -700 are, while -700 on the left and -500 at the top are kept.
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

// Changes the window and the list, closes the form and then reads the settings file through a
// store of its own, as the next start would.
TEST_F(ViewerForm, WindowPlaceAndListWidthAreKept) {
    {
        // The form lives in a block of its own, so that it is closed and gone before the file is
        // read again.
        auto form = Make();
        // No stored state: the window opens maximised (the fixture then sets it normal).
        EXPECT_EQ(form->Settings().ReadRegString("FProgramModule", "WindowState", ""), "");
        form->move(40, 50);
        form->resize(900, 700);
        QApplication::processEvents();
        // Hiding and showing the list: 250 until a width was written.
        form->SBHideBrowserClick();
        // A hidden list keeps its place in the splitter with a width of 0, and the button to show
        // it again takes over from the one that hides it.
        EXPECT_EQ(form->SLeft->sizes().value(0), 0);
        EXPECT_TRUE(form->SBShowBrowser->isVisibleTo(form.get()));
        EXPECT_FALSE(form->SBHideBrowser->isVisibleTo(form.get()));
        // The default asked for here is true, so false can only come from a stored value: the
        // choice is written as soon as the list is hidden, not just at the end.
        EXPECT_FALSE(form->Settings().ReadRegBool("FProgramModule", "BrowserVisible", true));
        form->SBShowBrowserClick();
        EXPECT_EQ(form->SLeft->sizes().value(0), 250);
        // Setting the sizes from code does not make the splitter report a move, so the handler is
        // called by hand to do what dragging the handle would.
        form->SLeft->setSizes({310, 590});
        form->SLeftMoved();
        form->SBHideBrowserClick();
        form->SBShowBrowserClick();
        EXPECT_EQ(form->SLeft->sizes().value(0), 310);
        form->close();
    }
    qv::TQVSettingsStore settings((Shared->Folder + "QuavertonePagora.ini").toStdString());
    EXPECT_EQ(settings.ReadRegString("FProgramModule", "WindowState", ""), "wsNormal");
    // The normal size has been kept; the position is not compared here. The empty rectangle as the
    // current one makes sure that the size can only come from the file.
    EXPECT_EQ(qv::ReadViewerBounds(settings.ReadRegString("FProgramModule", "Bounds", ""), QRect()).size(), QSize(900, 700));
}

// A pure calculation on rectangles, so it can be tested for screens this machine does not have.
TEST(ViewerBounds, PlaceKeptOnTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    struct TCase {
        QRect Stored;
        bool FirstStart;
        QRect Expected;
    };
    // The first start leaves equal margins: (1600 - 1024) / 2 is 288 and (1000 - 720) / 2 is 140.
    // A place past the right and bottom edges is pushed back until it fits, to 1600 - 800 = 800
    // and 1000 - 600 = 400. Only a window larger than the screen changes its size.
    const std::vector<TCase> cases = {
        // A first start: the default size, centred.
        {QRect(0, 0, 1024, 720), true, QRect(288, 140, 1024, 720)},
        {QRect(100, 50, 800, 600), false, QRect(100, 50, 800, 600)},
        // Above or left of the screen, or past its right and bottom edges.
        {QRect(0, -20, 1024, 720), false, QRect(0, 0, 1024, 720)},
        {QRect(-700, -500, 800, 600), false, QRect(0, 0, 800, 600)},
        {QRect(1500, 900, 800, 600), false, QRect(800, 400, 800, 600)},
        // Larger than the screen: cut to it.
        {QRect(10, 10, 3000, 2000), false, QRect(0, 0, 1600, 1000)},
    };
    for (const TCase& c : cases) EXPECT_EQ(qv::PlaceViewerWindow(c.Stored, c.FirstStart, screen), c.Expected) << c.Stored.x();
    // A screen whose free area does not start at 0 (a panel at the top).
    EXPECT_EQ(qv::PlaceViewerWindow(QRect(0, 0, 800, 600), false, QRect(0, 30, 1600, 970)), QRect(0, 30, 800, 600));
}

// Builds the forms directly, because Make removes the settings and forces the normal state, the
// two things looked at here. Each case checks the place both on the screen and in what is stored
// for the next start.
TEST_F(ViewerForm, FirstStartOpensMaximisedAndAStoredPlaceStaysOnTheScreen) {
    const QString ini = Shared->Folder + "QuavertonePagora.ini";
    Shared->WriteBook("<xml><element name=Short kind=Quavertone>Scores/short.sfd</element></xml>");
    // The part of the screen left free by panels, which may begin at some other point than 0,0;
    // the expected places below are all derived from it.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto bounds = [](const QRect& r) {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.width()) + "," +
               std::to_string(r.height());
    };
    const QRect inside = QRect(20, 30, 500, 300).translated(available.topLeft());
    // The default size of 1024 by 720, cut to a smaller screen, then centred: the place a first
    // start stores although it opens maximised.
    QRect first(0, 0, std::min(1024, available.width()), std::min(720, available.height()));
    first.moveCenter(available.center());
    struct TCase {
        std::string Bounds; // empty: none stored
        const char* State;
        bool Maximised;
        QRect Normal; // the place when not maximised
    };
    const std::vector<TCase> cases = {
        {"", "", true, first},
        {"-300,-400,500,300", "wsNormal", false, QRect(available.topLeft(), QSize(500, 300))},
        {bounds(inside), "wsNormal", false, inside},
        {bounds(inside), "wsMaximized", true, inside},
    };
    for (const TCase& c : cases) {
        QFile::remove(ini);
        // The store is closed at the end of this block, before the form opens the same file.
        if (!c.Bounds.empty()) {
            qv::TQVSettingsStore settings(ini.toStdString());
            settings.WriteRegString("FProgramModule", "Bounds", c.Bounds);
            settings.WriteRegString("FProgramModule", "WindowState", c.State);
        }
        {
            TFViewerModule form(Start());
            form.show();
            QApplication::processEvents();
            EXPECT_EQ(form.isMaximized(), c.Maximised) << c.Bounds;
            // The place is the position of the frame together with the size of the inside, the
            // same pair the expected rectangles describe. A maximised window has no such place on
            // the screen to compare.
            if (!c.Maximised) EXPECT_EQ(QRect(form.pos(), form.size()), c.Normal) << c.Bounds;
            form.close();
        }
        // The normal place is kept for the next start, also when maximised.
        qv::TQVSettingsStore settings(ini.toStdString());
        // Read back for the maximised cases too, where it has to be the normal place and not the
        // whole screen.
        EXPECT_EQ(qv::ReadViewerBounds(settings.ReadRegString("FProgramModule", "Bounds", ""), QRect()), c.Normal)
            << c.Bounds;
        EXPECT_EQ(settings.ReadRegString("FProgramModule", "WindowState", ""), c.Maximised ? "wsMaximized" : "wsNormal");
    }
}

// Covers leaving the maximised state: the form has to take its normal place even when the window
// manager offers the whole screen, and has to store that place on closing.
TEST_F(ViewerForm, UnMaximisedTheWindowTakesItsNormalPlaceAndKeepsIt) {
    const QString ini = Shared->Folder + "QuavertonePagora.ini";
    Shared->WriteBook("<xml><element name=Short kind=Quavertone>Scores/short.sfd</element></xml>");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect stored = QRect(30, 20, 400, 250).translated(available.topLeft());
    struct TCase {
        const char* Name;
        std::string Bounds; // empty: a first start
        // A stored place is known exactly. For a first start the frame's borders depend on the
        // window manager, so that case is checked by limits instead.
        std::optional<QRect> Normal; // none: the first start's size, its frame on the screen
    };
    const std::vector<TCase> cases = {
        {"first start", "", std::nullopt},
        {"stored place", std::to_string(stored.left()) + "," + std::to_string(stored.top()) + ",400,250", stored},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(ini);
        if (!c.Bounds.empty()) {
            qv::TQVSettingsStore settings(ini.toStdString());
            settings.WriteRegString("FProgramModule", "Bounds", c.Bounds);
            settings.WriteRegString("FProgramModule", "WindowState", "wsMaximized");
        }
        QRect normal;
        {
            TFViewerModule form(Start());
            form.show();
            QApplication::processEvents();
            // Both cases have to open maximised, one for lack of settings and the other because
            // they say so; otherwise there is nothing to leave.
            ASSERT_TRUE(form.isMaximized());
            // Un-maximised, the window manager gives back the size the
            // window was mapped with: the whole screen when it opened
            // maximised.
            form.setWindowState(Qt::WindowNoState);
            // Plays the window manager's part by giving the window the whole free area right after
            // the state has changed. The form must not take this for its normal place.
            form.setGeometry(available);
            // The form may correct its place after the events of the state change, so the test
            // leaves it half a second.
            QTest::qWait(500);
            normal = QRect(form.pos(), form.size());
            if (c.Normal) {
                EXPECT_EQ(normal, *c.Normal);
            } else {
                EXPECT_LE(form.width(), 1024);
                EXPECT_LE(form.height(), 720);
                // Besides the limit of 720, the window must be clearly lower than the screen, by
                // more than 20 pixels, so that one which merely kept the screen's height is found
                // out.
                EXPECT_LT(form.height(), available.height() - 20);
                // Checked with the frame, so that the title bar and the borders are within reach
                // as well as the inside.
                EXPECT_TRUE(available.contains(form.frameGeometry()));
            }
            form.close();
        }
        // That place is kept, in the normal state.
        qv::TQVSettingsStore settings(ini.toStdString());
        // What is stored is compared with the place measured before closing, so this holds for
        // both cases, whatever the window manager made of the first one.
        EXPECT_EQ(qv::ReadViewerBounds(settings.ReadRegString("FProgramModule", "Bounds", ""), QRect()), normal);
        EXPECT_EQ(settings.ReadRegString("FProgramModule", "WindowState", ""), "wsNormal");
    }
}

// The score window is the editor's and would act on editing keys, so the form looks at each key
// first. The moves pass, alone or with Ctrl for Home and End, and the same arrows with Shift or
// Alt do not.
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
        // The event is made by hand and given to the filter directly, so the answer is seen apart
        // from what the window would do with the key. True means that the filter has taken the key
        // away, hence the negation.
        QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers);
        EXPECT_EQ(!form->FilterWindowKey(&press), c.Passed) << c.Key << " " << int(c.Modifiers);
    }
    // Space runs whichever of Play and Stop is enabled, and goes no further.
    int plays = 0;
    // Counts how often the action is run, so that one press starting it twice would be noticed.
    QObject::connect(form->APlay, &QAction::triggered, [&] { ++plays; });
    ASSERT_TRUE(form->APlay->isEnabled());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The filter itself runs the action and reports the key as taken, so the window does not get
    // the space as well.
    EXPECT_TRUE(form->FilterWindowKey(&space));
    EXPECT_EQ(plays, 1);
    // Keys that would edit change nothing in the score.
    const int pages = window.FPageCount;
    // These go to the window as real key presses, through the whole way a user's keys take, in
    // addition to the direct calls above. The score must be neither marked as modified nor laid
    // out anew.
    QTest::keyClick(&window, Qt::Key_Delete);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_5);
    EXPECT_FALSE(form->QVScore->Modified());
    EXPECT_EQ(window.FPageCount, pages);
}

} // namespace

// The book of tests/data/viewer in a program folder of its own: karaoke
// files (one named as a plain MIDI file), a page, and files it misses.
class ReaderBook : public ::testing::Test {
protected:
    // Each test gets a fresh copy of the data, book included, so the sources are not written to.
    // Only the files directly in the data folder are taken.
    void SetUp() override {
        Folder = Root.path() + "/program/";
        QDir().mkpath(Folder);
        const QDir data(QString(QV_SOURCE_DIR) + "/tests/data/viewer");
        for (const QString& name : data.entryList(QDir::Files))
            QFile::copy(data.filePath(name), Folder + name);
    }

    // Unlike the other fixture's Make, this one can ask for the web pane and can say whether the
    // viewer counts as run by root. An empty value for root leaves that to the user the tests
    // really run as.
    std::unique_ptr<TFViewerModule> Make(bool webPane, std::optional<bool> root) {
        qv::TQVViewerStart start;
        start.ProgramFolder = Folder.toStdString();
        start.SettingsFile = (Folder + "QuavertonePagora.ini").toStdString();
        start.LanguageBase = std::string(QV_PROGRAM_DIR) + "/QuavertonePagora";
        start.WebPane = webPane;
        start.RunsAsRoot = root;
        start.MakeMedia = [](QWidget*) { return std::make_unique<qvtest::TFakeMedia>(); };
        start.Message = [this](const std::string& caption, const std::string& text) {
            Messages.push_back(caption + ": " + text);
        };
        auto form = std::make_unique<TFViewerModule>(start);
        form->setWindowState(Qt::WindowNoState);
        form->resize(1100, 760);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Counts the lyric items in all pieces, parts and measures. A word's item counts wherever it
    // stands, so the number does not depend on how the words are spread over the measures.
    static int Lyrics(const qv::TQVScore& score) {
        int count = 0;
        for (int p = 0; p < score.GetPieceCount(); ++p)
            for (int a = 0; a < score.GetPiece(p)->GetPartCount(); ++a) {
                const qv::TQVPart* part = score.GetPiece(p)->GetPart(a);
                for (int m = 0; m < part->GetMeasureCount(); ++m)
                    for (int i = 0; i < part->GetMeasure(m)->GetItemCount(); ++i)
                        count += part->GetMeasure(m)->GetItem(i)->ItemType() == qv::itLyric;
            }
        return count;
    }

    QTemporaryDir Root;
    QString Folder;
    std::vector<std::string> Messages;
};

TEST_F(ReaderBook, KaraokeFilesShowWithTheirWords) {
    auto form = Make(false, false);
    // Includes the entries whose files are not there: a missing file does not take its entry out
    // of the tree.
    ASSERT_EQ(form->Elements->rowCount(), 5);
    // Both shown at start and chosen again, as a karaoke file and as a
    // karaoke file named as a plain MIDI file: the words' own track, which
    // has no notes, leaves the score while it is read, and its row with it.
    for (int element : {0, 1, 0}) {
        // In the first round entry 0 is already shown from the start, and that loading is the one
        // to check. In the third round the current row is 1, so entry 0 is really chosen again.
        if (element != 0 || form->TVElements->currentIndex().row() != 0)
            form->TVElements->setCurrentIndex(form->Elements->index(element, 0));
        QApplication::processEvents();
        EXPECT_EQ(form->VisiblePane(), form->CMWindow) << element << form->ElementMessage().toStdString();
        EXPECT_GT(form->CMWindow->FPageCount, 0);
        // The same 7 for both files and on reloading: words lost, or kept from the score before,
        // would change the count.
        EXPECT_EQ(Lyrics(*form->QVScore), 7) << element;
        // One part, the melody, with its rows.
        ASSERT_EQ(form->PVTracks->GetNodeCount(), 1);
        // The words' track is removed during reading, so one part is left in the score and one row
        // in the track list. Looking up the row by that part shows that the list and the score
        // still agree.
        const qv::TQVPiece* piece = form->QVScore->GetPiece(0);
        ASSERT_EQ(piece->GetPartCount(), 1);
        EXPECT_EQ(form->PVTracks->GetNode(0)->GetCount(), 1);
        EXPECT_NE(form->TrackRow(piece->GetPart(0), false), nullptr);
        EXPECT_TRUE(form->APlay->isEnabled());
    }
    QDir().mkpath(QV_PAGES_DIR "/viewer");
    form->grab().save(QString(QV_PAGES_DIR) + "/viewer/karaoke.png");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ReaderBook, AsRootTheViewerStartsWithoutItsWebPaneAndSaysSo) {
    // As the tests run here (root or not), and as root whatever they run as.
    for (const std::optional<bool> root : {std::optional<bool>(), std::optional<bool>(true)}) {
        // The case without a given value means something only when the tests themselves run as
        // root; for an ordinary user it is passed over and the forced case does the work.
        if (!root && !qv::RunsAsRoot()) continue;
        // With its sandbox switched off, the engine starts even as root, and there would be no
        // refusal to see; the whole test is then skipped.
        if (qv::WebEngineRefusesToStart(true) == false) GTEST_SKIP() << "the sandbox is switched off here";
        auto form = Make(true, root);
        // The web pane was asked for and still must not be made. The first entry, a score, shows
        // as usual, so the refusal is confined to web pages.
        EXPECT_EQ(form->WBBrowser, nullptr);
        EXPECT_EQ(form->VisiblePane(), form->CMWindow);
        // The page's reason appears in the pane when it is chosen, and no message opens at the
        // start for a page nobody may look at.
        form->TVElements->setCurrentIndex(form->Elements->index(2, 0));
        QApplication::processEvents();
        EXPECT_EQ(form->VisiblePane(), form->LMessage);
        EXPECT_EQ(form->ElementMessage().toStdString(),
                  "Web pages cannot be shown: the viewer runs as the administrator (root), where its web "
                  "engine does "
                  "not start. Start the viewer as an ordinary user to see this page.");
        EXPECT_TRUE(Messages.empty());
    }
}

// The book that ships beside the viewer names files the program folder holds.
TEST(ShippedBook, OpensOnTheProgramsOwnFiles) {
    // The real program folder, used for reading. The settings go to a temporary folder instead, so
    // the test leaves no file beside the program.
    const QString folder = QString(QV_PROGRAM_DIR) + "/";
    ASSERT_TRUE(QFileInfo::exists(folder + "book.xml"));
    qv::TQVViewerStart start;
    start.ProgramFolder = folder.toStdString();
    QTemporaryDir settings;
    start.SettingsFile = (settings.path() + "/QuavertonePagora.ini").toStdString();
    start.WebPane = false;
    start.MakeMedia = [](QWidget*) { return std::make_unique<qvtest::TFakeMedia>(); };
    std::vector<std::string> messages;
    // Recorded, as in the fixtures, so that a problem with the shipped book is found here as a
    // list that is not empty.
    start.Message = [&](const std::string& caption, const std::string& text) {
        messages.push_back(caption + text);
    };
    TFViewerModule form(start);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form.windowTitle().toStdString(), "A first book");
    // The tree is walked with a list of items still to visit, taken from its end, so folders
    // inside folders need no recursion. It starts at the invisible root, which is no entry itself.
    std::vector<QStandardItem*> pending{form.Elements->invisibleRootItem()};
    int scores = 0, pages = 0;
    while (!pending.empty()) {
        QStandardItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->rowCount(); ++i)
            pending.push_back(item->child(i));
        // Skipped only after its children were added, for otherwise the walk would end at once.
        if (item == form.Elements->invisibleRootItem()) continue;
        const qv::TBookElement element = qv::BookElementOf(item);
        const std::string name = item->text().toStdString();
        if (element.Kind == qv::bkHtml) {
            ++pages;
            // The page must come out as a local file: a refused name gives an invalid address, and
            // one on the network would make the shipped book depend on it.
            EXPECT_TRUE(qv::BookHtmlUrl(folder, element.FileName).isLocalFile()) << name;
        } else if (element.Kind == qv::bkScore) {
            ++scores;
            // Each score is really loaded and laid out, not just looked for on disk. The form is
            // not shown, and the pane is still asked for by the same call as in the other tests.
            form.TVElements->setCurrentIndex(item->index());
            EXPECT_EQ(form.VisiblePane(), form.CMWindow) << name << form.ElementMessage().toStdString();
            EXPECT_GT(form.CMWindow->FPageCount, 0) << name;
        }
    }
    // The exact counts also guard the walk: with entries missed or of another kind, the checks
    // inside the loop would pass without having run.
    EXPECT_EQ(scores, 2);
    EXPECT_EQ(pages, 2);
}
