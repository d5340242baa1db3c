// The plug-in window: a tool window on top, its place restored within the
// screen and written when it goes, its plug-in taken from the host's loaded
// ones and freed with it, closing that only hides it.
#include "vstformsfixture.h"

#include "platform/base/exception.h"
#include "platform/vst/lv2plugin.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace qv::test {
namespace {

using VSTEditor = TVSTFormsTest;

TEST_F(VSTEditor, IsAToolWindowOnTopCaptionedWithItsEntry) {
    TQVVSTDescription* entry = AddEntry("Organ");
    TFVSTEditor editor;
    EXPECT_TRUE(editor.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(editor.windowTitle(), "VST");
    // The unknown URI makes Attach throw, yet the caption and the entry's Editor pointer are
    // expected to be set afterwards: a failed open must still leave the window bound to its entry.
    EXPECT_THROW(editor.Attach(entry), EQVError);
    EXPECT_EQ(editor.windowTitle(), "Organ");
    EXPECT_EQ(entry->Editor, &editor);
}

TEST_F(VSTEditor, ItsPlaceIsRestoredWithinTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        std::string Bounds;
        QPoint Expected;
    };
    // Bounds read left, top, width, height. With left -400 and width 300 the right edge lies at
    // -100, so nothing would show and left becomes 0. With left -100 the right edge lies at 200,
    // part of the window shows, and left is only raised to -20.
    const Case cases[] = {
        {"100,50,300,200", {100, 50}},
        // Entirely left of or above the screen: moved to 0.
        {"-400,30,300,200", {0, 30}},
        {"40,-250,300,200", {40, 0}},
        // Partly left of the screen: the usual limit of -20.
        {"-100,30,300,200", {-20, 30}},
        // Beyond the screen: its size less 20.
        {"99999,99999,300,200", {screen.width() - 20, screen.height() - 20}},
    };
    for (const Case& c : cases) {
        // The constructor reads this setting, so it has to be set first. Each window also writes
        // its own place back here when it is destroyed, which is why every round sets it anew.
        VSTFormSettings().VSTEditorBounds = c.Bounds;
        TFVSTEditor editor;
        EXPECT_EQ(editor.pos(), c.Expected) << c.Bounds;
    }
}

TEST_F(VSTEditor, ADamagedPlaceIsIgnored) {
    // Built on the settings SetUp has just reset, so it shows where a window lands without a
    // stored place. Comparing with it avoids fixing that default position in the test.
    TFVSTEditor reference;
    for (const std::string bounds : {"", "10,20,30", "a,b,c,d", "1,2,3,4,5"}) {
        VSTFormSettings().VSTEditorBounds = bounds;
        TFVSTEditor editor;
        EXPECT_EQ(editor.pos(), reference.pos()) << bounds;
    }
}

TEST_F(VSTEditor, GoingItWritesItsPlaceFreesItsPlugInAndLeavesItsEntry) {
    TQVVSTDescription* entry = AddEntry("Organ");
    std::vector<std::string> written;
    // Records each write, so the comparison at the end also proves that moving, resizing and the
    // failed Attach wrote nothing: the single write comes from the destructor.
    VSTFormSettings().OnWrite = [&](const std::string& section, const std::string& bounds) {
        written.push_back(section + "=" + bounds);
    };
    auto* editor = new TFVSTEditor();
    editor->move(70, 80);
    editor->resize(320, 240);
    // A plug-in that cannot be opened stays loaded, inactive, in the window.
    EXPECT_THROW(editor->Attach(entry), EQVError);
    TQVPlugIn* plugIn = editor->PlugIn();
    ASSERT_NE(plugIn, nullptr);
    EXPECT_FALSE(plugIn->Active());
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(UnknownUri), plugIn);

    // From here plugIn may dangle, so the checks below ask the host by URI and no longer touch the
    // pointer. The entry belongs to the catalog and must survive with its Editor reset to null.
    delete editor;
    EXPECT_EQ(entry->Editor, nullptr);
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(UnknownUri), nullptr);
    EXPECT_EQ(VSTFormSettings().VSTEditorBounds, "70,80,320,240");
    EXPECT_EQ(written, std::vector<std::string>{"VSTEditor=70,80,320,240"});
}

TEST_F(VSTEditor, ClosingOnlyHidesIt) {
    TQVVSTDescription* entry = AddEntry("Organ");
    // The throw loses the return value, but the window stays attached to its entry and is fetched
    // from there.
    EXPECT_THROW(EnsureVSTEditor(entry), EQVError);
    QPointer<TFVSTEditor> editor = entry->Editor;
    ASSERT_TRUE(editor);
    editor->show();
    EXPECT_TRUE(editor->close());
    // Runs what the close may have queued before the QPointer is checked again; it would have
    // turned null had the window been deleted.
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(entry->Editor, editor.data());
}

TEST_F(VSTEditor, EnsureMakesOneWindowPerEntry) {
    TQVVSTDescription* entry = AddEntry("Organ");
    EXPECT_EQ(EnsureVSTEditor(nullptr), nullptr);
    EXPECT_THROW(EnsureVSTEditor(entry), EQVError);
    TFVSTEditor* first = entry->Editor;
    ASSERT_NE(first, nullptr);
    // No throw this time: the existing window is returned as it is, although its plug-in never
    // opened. Another attempt to attach would throw again for this URI.
    EXPECT_EQ(EnsureVSTEditor(entry), first);
    EXPECT_EQ(first->Entry(), entry);
}

TEST_F(VSTEditor, TwoEntriesOfOnePlugInShareItUntilTheLastWindowGoes) {
    TQVVSTDescription* a = AddEntry("Organ");
    TQVVSTDescription* b = AddEntry("Second organ");
    EXPECT_THROW(EnsureVSTEditor(a), EQVError);
    EXPECT_THROW(EnsureVSTEditor(b), EQVError);
    TQVPlugIn* shared = a->Editor->PlugIn();
    EXPECT_EQ(b->Editor->PlugIn(), shared);
    // Taken while both windows hold the plug-in and compared as a difference, so other loaded
    // plug-ins do not matter. Losing exactly one at the end shows that the two windows shared a
    // single loaded plug-in.
    const int loaded = PlugInHost().Count();

    FreeVSTEditor(a);
    EXPECT_EQ(a->Editor, nullptr);
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(UnknownUri), shared);
    FreeVSTEditor(b);
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(UnknownUri), nullptr);
    EXPECT_EQ(PlugInHost().Count(), loaded - 1);
}

TEST_F(VSTEditor, AnEntryWhoseUriChangedGetsTheNewPlugInOnItsNextAttach) {
    TQVVSTDescription* entry = AddEntry("Organ");
    EXPECT_THROW(EnsureVSTEditor(entry), EQVError);
    TFVSTEditor* editor = entry->Editor;
    entry->SetPath("urn:quavertone:test:other-unknown");
    // The entry is the one already attached, so Attach has to notice the changed URI and not just
    // the same pointer. The old plug-in has no other window and is unloaded; the new URI is
    // unknown too, hence the second throw.
    EXPECT_THROW(editor->Attach(entry), EQVError);
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(UnknownUri), nullptr);
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn("urn:quavertone:test:other-unknown"), editor->PlugIn());
}

TEST_F(VSTEditor, WithoutAnOpenPlugInShowEditorLeavesTheWindowEmpty) {
    TQVVSTDescription* entry = AddEntry("Organ");
    EXPECT_THROW(EnsureVSTEditor(entry), EQVError);
    // Must return quietly: the plug-in is loaded but inactive, so there is no editor to embed, and
    // that is no error here.
    entry->Editor->ShowEditor();
    EXPECT_FALSE(entry->Editor->EditorOpen());
}

// The test instrument's worker variant has an X11 editor that asks for
// 320 x 200 pixels and draws nothing; offscreen it is embedded as if the
// application ran on X11.
class VSTEditorEmbedded : public TVSTFormsTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE)); }
    void SetUp() override {
        // The base SetUp resets all hooks, so it has to run before CanEmbedEditors is set; the
        // other way round the hook would be lost and no editor would be embedded.
        TVSTFormsTest::SetUp();
        VSTFormHooks().CanEmbedEditors = [] { return true; };
    }
    static constexpr const char* Worker = "urn:quavertone:test:worker";
};

TEST_F(VSTEditorEmbedded, TheWindowTakesTheEditorsSizeAndKeepsItRunning) {
    TQVVSTDescription* entry = AddEntry("Worker", "", Worker);
    TFVSTEditor* editor = EnsureVSTEditor(entry);
    TQVPlugIn* plugIn = editor->PlugIn();
    ASSERT_TRUE(plugIn->Active());
    editor->ShowEditor();
    ASSERT_TRUE(editor->EditorOpen());
    EXPECT_EQ(editor->size(), QSize(320, 200));
    // The timer runs only while an editor is embedded; the next test expects it stopped for an
    // empty window.
    EXPECT_TRUE(editor->IdleTimer().isActive());
    EXPECT_EQ(editor->IdleTimer().interval(), 30);
    // The editor asks for another size.
    plugIn->Editor()->OnResize(400, 250);
    EXPECT_EQ(editor->size(), QSize(400, 250));
    // Showing it again keeps the one editor.
    TQVPlugInEditor* open = plugIn->Editor();
    editor->ShowEditor();
    EXPECT_EQ(plugIn->Editor(), open);

    FreeVSTEditor(entry);
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(Worker), nullptr);
}

TEST_F(VSTEditorEmbedded, WithoutTheEditorsPlatformOrAnX11EditorTheWindowStaysEmpty) {
    TQVVSTDescription* gtkOnly = AddEntry("Stereo", "", "urn:quavertone:test:stereo");
    EnsureVSTEditor(gtkOnly)->ShowEditor();
    EXPECT_FALSE(gtkOnly->Editor->EditorOpen());
    EXPECT_FALSE(gtkOnly->Editor->IdleTimer().isActive());

    // The worker plug-in would embed its editor with the hook answering true, so this isolates the
    // platform condition. The last check shows that no editor is even created on the plug-in, not
    // merely left out of the window.
    VSTFormHooks().CanEmbedEditors = [] { return false; };
    TQVVSTDescription* worker = AddEntry("Worker", "", Worker);
    EnsureVSTEditor(worker)->ShowEditor();
    EXPECT_FALSE(worker->Editor->EditorOpen());
    EXPECT_EQ(worker->Editor->PlugIn()->Editor(), nullptr);
}

TEST_F(VSTEditorEmbedded, TheEditorOfASharedPlugInMovesToTheWindowShowingIt) {
    TQVVSTDescription* a = AddEntry("Worker", "", Worker);
    TQVVSTDescription* b = AddEntry("Worker too", "", Worker);
    EnsureVSTEditor(a)->ShowEditor();
    EnsureVSTEditor(b)->ShowEditor();
    TQVPlugIn* plugIn = a->Editor->PlugIn();
    ASSERT_EQ(b->Editor->PlugIn(), plugIn);
    // A plug-in has one editor at a time, so showing it in the second window takes it away from
    // the first, which stays attached to the same active plug-in.
    EXPECT_FALSE(a->Editor->EditorOpen());
    EXPECT_TRUE(b->Editor->EditorOpen());

    // The window holding the editor goes: the editor closes, the plug-in stays.
    FreeVSTEditor(b);
    EXPECT_EQ(plugIn->Editor(), nullptr);
    EXPECT_TRUE(plugIn->Active());
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(Worker), plugIn);
    // Freeing the second window left the plug-in without an editor, so the first window needs its
    // own ShowEditor call to get one again.
    a->Editor->ShowEditor();
    EXPECT_TRUE(a->Editor->EditorOpen());
}

} // namespace
} // namespace qv::test
