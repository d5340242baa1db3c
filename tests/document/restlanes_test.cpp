// The lanes' remaining controls on an open document: the verse field of the
// lyric lane (docked and in its window), the event lane window's own
// buttons, the style bar's values going to and coming from the lyric lane,
// the playing times handed to the playback panel, and the split view's
// sounds going to the document's playback.
#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/lyriclane.h"

#include "tests/document/entryfakes.h"
#include "tests/document/lanefixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/styleaccess.h"
#include "model/column.h"
#include "model/lyric.h"
#include "model/midievent.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>

#include <array>
#include <mutex>

using namespace qv;

namespace qvtest {
namespace {

// Every short message the program's playback sent.
class TShortRoute final : public TQVOutputRoute {
public:
    int ChoiceCount() override { return 1; }
    TQVOutput GetOutput(int, int) override { return {nullptr, &Port}; }
    bool OpenRows(int) override { return true; }
    void CloseRows(int) override {}
    void SendShort(const TQVOutput&, uint8_t status, uint8_t data1, uint8_t, int) override {
        std::lock_guard lock(Lock);
        Sent.push_back({status, data1});
    }
    void SendLong(const TQVOutput&, const uint8_t*, int, int) override {}
    std::vector<std::array<int, 2>> Programs() {
        std::lock_guard lock(Lock);
        std::vector<std::array<int, 2>> programs;
        for (const auto& m : Sent)
            if ((m[0] & 0xF0) == 0xC0) programs.push_back(m);
        return programs;
    }

private:
    TQVMidiOutput Port;
    std::mutex Lock;
    std::vector<std::array<int, 2>> Sent;
};

// The style bar as the form sees it: what it shows, and whether a value
// came as the shown style of a selection (not the user's own).
class TShownStyle : public TQVStyleAccess {
public:
    TQVStyleValues Values;
    int Snapshots = 0, Restores = 0;
    bool ShowingSelection = false;
    std::vector<bool> ShownAsSelection;

    const TQVStyleValues& Current() const override { return Values; }
    std::string GetTextFontName() const override { return Values.FontName; }
    void SetNoteStyle(int value) override { Set(Values.NoteStyle, value); }
    void SetTextFontName(const std::string& name) override { Set(Values.FontName, name); }
    void SetFontSize(double size) override { Set(Values.FontSize, size); }
    void SetFontScale(int percent) override { Set(Values.FontScale, percent); }
    void SetFontStyle(uint8_t flags) override { Set(Values.FontStyle, flags); }
    void SetTextColor(uint32_t color) override { Set(Values.Color, color); }
    void TakeStyleSnapshot() override { ++Snapshots; }
    void SetShowingSelection(bool showing) override { ShowingSelection = showing; }
    void RestoreStyleSnapshot() override { ++Restores; }
    TQVTupletOptions TupletDefaults() override { return {}; }
    bool DesignAttachToStaff() override { return false; }

private:
    template <class T, class V> void Set(T& field, const V& value) {
        field = value;
        ShownAsSelection.push_back(ShowingSelection);
    }
};

class TRestHost : public TEntryHost {
public:
    explicit TRestHost(const fs::path& ini) : TEntryHost(ini) { Module.SetRoute(&Route); }
    ~TRestHost() override { Module.SetRoute(nullptr); }
    TShortRoute Route;
    TQVPlaybackModule Module;
    TShownStyle Style;
    bool WithPlayback = true;
    TQVPlaybackModule* PlaybackModule() override { return WithPlayback ? &Module : nullptr; }
    TQVStyleAccess* StyleAccess() override { return &Style; }
};

class RestLanesTest : public TEntryTest {
protected:
    TRestHost& Rest() {
        if (!Host) Host = std::make_unique<TRestHost>(Ini);
        return static_cast<TRestHost&>(*Host);
    }
    // A form over a laid-out score, shown, the main window the active one.
    TFFileEditor& Shown(int measures = 2) {
        Rest();
        TFFileEditor& editor = OpenEntryScore(measures);
        editor.PClient->resize(1280, 800);
        editor.PClient->show();
        editor.QVScore->SetActiveWindow(editor.QVWindow);
        QApplication::processEvents();
        return editor;
    }
    // A syllable of a verse (0-based) on the first part's note.
    static TQVLyric* Syllable(TFFileEditor& editor, int measure, int tick, int verse, const std::string& text) {
        TQVMeasure* m = editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(measure);
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, m));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
        lyric->Data().SetU8(LyricRec::Verse, static_cast<uint8_t>(verse));
        lyric->Lines = {text};
        return lyric;
    }
    // Two verses over the notes of two measures ("-": joined to the one
    // before).
    static void TwoVerses(TFFileEditor& editor) {
        const char* first[] = {"Twin", "-kle", "twin", "-kle", "lit", "-tle", "star", "how"};
        const char* second[] = {"Up", "a", "-bove", "the", "world", "so", "high", "like"};
        for (int i = 0; i < 8; ++i)
            for (int verse = 0; verse < 2; ++verse) {
                std::string text = (verse ? second : first)[i];
                const bool joined = text[0] == '-';
                TQVLyric* lyric = Syllable(editor, i / 4, (i % 4) * 128, verse, joined ? text.substr(1) : text);
                if (joined) lyric->Data().SetU8(LyricRec::ViewFlags, LyricFlag::Hyphen);
            }
    }
    static std::string Texts(const TQVLyricEditor& lane) {
        std::string out;
        for (const auto& entry : lane.Entries())
            out += (out.empty() ? "" : " ") + TQVLyricEditor::Syllable(*entry.Lyric).toStdString();
        return out;
    }
    template <class T> static T* Child(QWidget* parent, const char* name) {
        return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static void SavePicture(QWidget* widget, const char* name) {
        QDir().mkpath(QV_PAGES_DIR "/document");
        widget->grab().save(QString(QV_PAGES_DIR "/document/") + name);
    }
    std::string Saved(TFFileEditor& editor, const std::string& name) {
        const fs::path file = Folder / (name + ".sfd");
        editor.QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
};

// --- the verse field ------------------------------------------------------------------------------

TEST_F(RestLanesTest, TheVerseFieldChoosesTheVerseDockedAndFloating) {
    TFFileEditor& editor = Shown();
    TwoVerses(editor);
    editor.ToggleLyricLane();
    auto* lane = dynamic_cast<TQVLyricEditor*>(editor.FirstLane(TQVLaneKind::lkLyrics));
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(Texts(*lane), "Twin kle twin kle lit tle star how");

    // The form's own field on the docked panel.
    auto* docked = Child<QSpinBox>(editor.PLyric, "UDVerse");
    ASSERT_NE(docked, nullptr);
    ASSERT_NE(Child<QLineEdit>(docked, "EVerse"), nullptr);
    EXPECT_EQ(docked->minimum(), 1);
    EXPECT_EQ(docked->maximum(), 16);
    EXPECT_EQ(docked->value(), 1);
    docked->stepUp();
    EXPECT_EQ(editor.LyricVerse(), 2);
    EXPECT_EQ(Texts(*lane), "Up a bove the world so high like") << "one verse shown";
    docked->setValue(16);
    EXPECT_EQ(Texts(*lane), "") << "a verse without syllables";
    docked->stepUp();
    EXPECT_EQ(docked->value(), 16) << "no wrap past the last verse";
    docked->setValue(2);
    SavePicture(editor.PClient, "lyric-docked-verse2.png");

    // Floating: the window's field shows the form's verse and sets it.
    editor.SetAttachedEditors(false);
    auto* host = dynamic_cast<TFLyric*>(editor.LaneHost(lane));
    ASSERT_NE(host, nullptr);
    host->show();
    QApplication::processEvents();
    auto* floating = Child<QSpinBox>(host->PButtons, "UDVerse");
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->value(), 2);
    EXPECT_EQ(floating->geometry().left() + host->PButtons->x(), 0) << "the panel stands at the left edge";
    SavePicture(host, "lyric-host-verse2.png");
    floating->stepDown();
    EXPECT_EQ(editor.LyricVerse(), 1);
    EXPECT_EQ(Texts(*lane), "Twin kle twin kle lit tle star how");

    // The lane follows the score: a new syllable of the verse shown appears
    // after the next layout.
    Syllable(editor, 1, 0, 0, "up")->Data().SetU16(LyricRec::Position, 64);
    editor.QVScore->Relayout(0, -1, -1);
    EXPECT_EQ(Texts(*lane), "Twin kle twin kle lit up tle star how");

    // Docked again, the form's field shows the verse the window chose.
    host->AttachCommand();
    ASSERT_EQ(editor.DockedLane(), lane);
    QApplication::processEvents();
    EXPECT_EQ(docked->value(), 1);
}

// --- the event lane's window --------------------------------------------------------------------

TEST_F(RestLanesTest, TheEventWindowsButtonsRunTheFormsCommands) {
    TFFileEditor& editor = Shown(3);
    editor.SetAttachedEditors(false);
    editor.ToggleEventLane();
    auto* lane = dynamic_cast<TQVEventEditor*>(editor.FirstLane(TQVLaneKind::lkEvents));
    ASSERT_NE(lane, nullptr);
    auto* host = dynamic_cast<TFEvent*>(editor.LaneHost(lane));
    ASSERT_NE(host, nullptr);
    host->show();
    QApplication::processEvents();
    EXPECT_EQ(host->PButtons->objectName(), "PEvent");
    EXPECT_EQ(host->PButtons->x(), 31);
    EXPECT_EQ(host->CBDeleteEvent->x(), 32);
    EXPECT_FALSE(host->CBEditEvent->isEnabled());
    EXPECT_FALSE(host->CBDeleteEvent->isEnabled());

    // Event items listed (the filter of expanded events, through the
    // window's filter button).
    std::vector<TECCharButton*> filters = {host->CBAllEvents, host->CBScoreEvents, host->CBInvisibleEvents};
    while (editor.EventStyle != 2) {
        TECCharButton* shown = filters[static_cast<size_t>(editor.EventStyle)];
        LaneClick(shown, shown->rect().center());
    }
    // Add at the lane's tick; the new event is chosen, so edit and delete
    // become available in the window.
    editor.QVWindow->MoveCursorTo(1, 128, false);
    lane->SyncToCursor();
    Dialogs().EventAnswer = "B00764";
    LaneClick(host->CBAddEvent, host->CBAddEvent->rect().center());
    TQVColumn* column = editor.QVScore->GetPiece(0)->GetColumn(1);
    auto events = [&] {
        std::vector<TQVMIDIEvent*> found;
        for (int i = 0; i < column->GetItemCount(); ++i)
            if (auto* e = dynamic_cast<TQVMIDIEvent*>(column->GetItem(i))) found.push_back(e);
        return found;
    };
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0]->Data(), (std::vector<uint8_t>{0xB0, 0x07, 0x64}));
    EXPECT_TRUE(host->CBEditEvent->isEnabled());
    EXPECT_TRUE(host->CBDeleteEvent->isEnabled());
    SavePicture(host, "event-host.png");

    Dialogs().EventAnswer = "C105";
    LaneClick(host->CBEditEvent, host->CBEditEvent->rect().center());
    EXPECT_EQ(events()[0]->Data(), (std::vector<uint8_t>{0xC1, 0x05}));

    Host->Answers = {mrYes};
    LaneClick(host->CBDeleteEvent, host->CBDeleteEvent->rect().center());
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(host->CBEditEvent->isEnabled()) << "nothing left to edit";
    EXPECT_FALSE(host->CBDeleteEvent->isEnabled());
    editor.QVScore->Undo(1);
    ASSERT_EQ(events().size(), 1u) << "the delete is one step";

    // The filter button on one place: each click advances the form's filter
    // and stores it; the window shows the button of the new filter.
    const int start = editor.EventStyle;
    for (int click = 1; click <= 3; ++click) {
        TECCharButton* shown = filters[static_cast<size_t>(editor.EventStyle)];
        ASSERT_FALSE(shown->isHidden());
        EXPECT_EQ(shown->x(), 48);
        LaneClick(shown, shown->rect().center());
        const int style = (start + click) % 3;
        EXPECT_EQ(editor.EventStyle, style);
        EXPECT_EQ(Host->Store.ReadRegInteger("FFileEditor", "EventStyle", -1), style);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(filters[static_cast<size_t>(i)]->isHidden(), i != style) << click;
    }

    // The zoom buttons step this lane.
    const int zoom = lane->Zoom();
    LaneClick(Child<TECCharButton>(host->PButtons, "CBZoomIn"), {8, 8});
    EXPECT_EQ(lane->Zoom(), zoom + 25);
    LaneClick(Child<TECCharButton>(host->PButtons, "CBZoomOut"), {8, 8});
    EXPECT_EQ(lane->Zoom(), zoom);
}

TEST_F(RestLanesTest, TheEventWindowKeepsAFarOffRectangleAndItsDesignSize) {
    Rest().Store.WriteRegString("FEvent", "Bounds", "-900,-50,300,150");
    TFFileEditor& editor = Shown();
    TFEvent host(&editor, &Host->Store, editor.PClient);
    EXPECT_EQ(host.pos(), QPoint(-20, 0)) << "only the screen limits";
    EXPECT_EQ(host.size(), QSize(300, 150));
    Host->Store.WriteRegString("FEvent", "Bounds", "x");
    TFEvent fresh(&editor, &Host->Store, editor.PClient);
    EXPECT_EQ(fresh.size(), QSize(721, 149));
}

// --- the style bar and the lyric lane ------------------------------------------------------------

TEST_F(RestLanesTest, TheStyleBarShowsTheCaretSyllableAndStylesTheSelection) {
    TFFileEditor& editor = Shown();
    TQVLyric* plain = Syllable(editor, 0, 0, 0, "la");
    TQVLyric* styled = Syllable(editor, 0, 128, 0, "lo");
    styled->Text = "Courier New";
    styled->SetFontSize(14);
    styled->Data().SetU8(LyricRec::FontStyle, 2);
    styled->Data().SetI32(LyricRec::Color, 0x0000FF);
    editor.QVScore->Relayout(0, -1, -1);
    editor.ToggleLyricLane();
    auto* lane = dynamic_cast<TQVLyricEditor*>(editor.FirstLane(TQVLaneKind::lkLyrics));
    ASSERT_NE(lane, nullptr);
    TShownStyle& bar = Rest().Style;
    lane->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(lane->hasFocus());
    ASSERT_EQ(editor.FFocusedLane.data(), lane);

    // The caret syllable's style, shown, the user's own kept once.
    lane->MoveCaret(1, 0, false, true);
    EXPECT_EQ(bar.Values.FontName, "Courier New");
    EXPECT_EQ(bar.Values.FontSize, 14);
    EXPECT_EQ(bar.Values.FontStyle, 2);
    EXPECT_EQ(bar.Values.Color, 0x0000FFu);
    lane->MoveCaret(0, 1, false, true);
    EXPECT_EQ(bar.Values.Color, static_cast<uint32_t>(plain->Data().I32(LyricRec::Color)));
    ASSERT_FALSE(bar.ShownAsSelection.empty());
    EXPECT_EQ(std::count(bar.ShownAsSelection.begin(), bar.ShownAsSelection.end(), false), 0)
        << "shown values are never the user's own";
    EXPECT_EQ(bar.Snapshots, 1) << "caret moves keep the snapshot of the user's style";

    // The bar's values go to the selected syllables, one step each, and
    // leave the score's defaults alone.
    const std::string before = Saved(editor, "before");
    const std::string defaultFont = editor.QVScore->FDefaultFontName;
    const auto defaultStyle = editor.QVScore->FDefaultFontStyle;
    lane->SelectAll();
    editor.ApplySelectionFontStyle(1);
    editor.ApplySelectionColor(0x00FF00);
    editor.ApplySelectionFontName("Arial");
    editor.ApplySelectionFontSize(20);
    TQVLyric* first = lane->Entries()[0].Lyric;
    TQVLyric* second = lane->Entries()[1].Lyric;
    for (TQVLyric* lyric : {first, second}) {
        EXPECT_EQ(lyric->Data().U8(LyricRec::FontStyle) & 0x0F, 1);
        EXPECT_EQ(lyric->Data().I32(LyricRec::Color), 0x00FF00);
        EXPECT_EQ(lyric->Text, "Arial");
        EXPECT_EQ(lyric->FontSize(), 20);
    }
    EXPECT_EQ(editor.QVScore->FDefaultFontName, defaultFont);
    EXPECT_EQ(editor.QVScore->FDefaultFontStyle, defaultStyle);
    {
        TQVScore copy;
        const fs::path file = Folder / "styled.sfd";
        editor.QVScore->SaveToFile(file.string());
        copy.LoadFromFile(file.string());
        int arial = 0;
        TQVMeasure* m = copy.GetPiece(0)->GetPart(0)->GetMeasure(0);
        for (int i = 0; i < m->GetItemCount(); ++i)
            if (auto* lyric = dynamic_cast<TQVLyric*>(m->GetItem(i))) arial += lyric->Text == "Arial";
        EXPECT_EQ(arial, 2) << "kept on reopening";
    }
    editor.QVScore->Undo(4);
    EXPECT_TRUE(Saved(editor, "undone") == before) << "four steps, all undone";

    // Back in the score window: the user's own style returns.
    const int restores = bar.Restores;
    editor.QVWindow->setFocus();
    QApplication::processEvents();
    EXPECT_NE(editor.FFocusedLane.data(), lane);
    EXPECT_GT(bar.Restores, restores);
}

// --- the playback panel's times ----------------------------------------------------------------

TEST_F(RestLanesTest, CursorMovesAndChangesHandThePlayingTimesToThePanel) {
    TFFileEditor& editor = Shown(3);
    std::vector<double> full, played;
    TQVPlaybackHooks& hooks = Rest().Module.Hooks;
    hooks.SetFullTime = [&](double ms) { full.push_back(ms); };
    hooks.SetPlayTime = [&](double ms) { played.push_back(ms); };
    editor.QVWindow->MoveCursorTo(1, 256, false);
    QApplication::processEvents();
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(played.empty());
    EXPECT_DOUBLE_EQ(full.back(), editor.QVWindow->GetTotalTime());
    EXPECT_GT(full.back(), 0);
    EXPECT_DOUBLE_EQ(played.back(), editor.QVWindow->GetTimeAt(0, 1, 256));
    EXPECT_GT(played.back(), 0);

    // A change of the score shows the total time only.
    const double total = editor.QVWindow->GetTotalTime();
    full.clear();
    played.clear();
    editor.QVScore->Changed();
    ASSERT_EQ(full.size(), 1u);
    EXPECT_TRUE(played.empty());
    EXPECT_DOUBLE_EQ(full.back(), total);
    hooks.SetFullTime = nullptr;
    hooks.SetPlayTime = nullptr;
}

TEST_F(RestLanesTest, WithoutPlaybackTheTimesGoNowhere) {
    Rest().WithPlayback = false;
    TFFileEditor& editor = Shown();
    editor.QVWindow->MoveCursorTo(1, 0, false);
    editor.QVScore->Changed();
    EXPECT_EQ(editor.Playback, nullptr);
}

// --- the split view's sounds ---------------------------------------------------------------------

TEST_F(RestLanesTest, TheSplitViewsSoundsGoToTheDocumentsPlayback) {
    TFFileEditor& editor = Shown();
    ASSERT_NE(editor.Playback, nullptr);
    editor.ToggleSplitWindow();
    auto* split = dynamic_cast<TQVSplitWindow*>(editor.FirstLane(TQVLaneKind::lkSplit));
    ASSERT_NE(split, nullptr);
    editor.QVScore->SetActiveWindow(split);
    ASSERT_EQ(editor.GetActiveWindow(), split);
    // The preview of a note entered in the split view sends the voice's
    // program first, as in the main window.
    editor.PlayPreviewPitch(60, 128, 0, 0);
    const auto programs = Rest().Route.Programs();
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0][0], 0xC0);
    // A stop the split view raises reaches the document's playback.
    ASSERT_TRUE(split->OnStopPlay);
    EXPECT_FALSE(editor.Playback->StopRequested());
    split->OnStopPlay();
    EXPECT_TRUE(editor.Playback->StopRequested());
    editor.ToggleSplitWindow();
}

} // namespace
} // namespace qvtest
