// The Chords palette: buttons and keys that build a chord byte string and
// write it at the score cursor of the active document as a chord symbol, a
// chord of notes or the name of a chord frame; the user's chord library as a
// row of buttons; in quick input the chord at the cursor on its buttons.
//
// The palette knows the program only through TQVChordsHost, which the
// program shell fills; the shell's tool panel puts the palette on the
// "Chords" tab or lets it float. The widget itself is the palette's client
// area (PClient): the chord-building buttons, the scroll panel SPChords with
// the library buttons, and the corner panel PRotate.
#pragma once

#include "editor/chords/chordlibrary.h"
#include "editor/chords/chordtones.h"
#include "editor/chords/forms/guitarkindpopup.h"
#include "editor/chords/forms/modechooser.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QScrollArea;
class QFrame;

namespace qv {

class TECCharButton;
class TFChooseChordMode;
class TFFileEditor;
class TFGuitarName;
class TQVItem;
class TQVSettingsStore;
class TQVWindow;

// What the palette needs of the program.
class TQVChordsHost {
public:
    virtual ~TQVChordsHost() = default;

    // The active document; nil without one.
    virtual TFFileEditor* ActiveEditor() = 0;
    // True when the active document is locked against editing; the program
    // has then shown its message.
    virtual bool DocumentLocked() = 0;
    // The settings the palette reads and writes (section "Chords").
    virtual TQVSettingsStore& Store() = 0;
    // Where the library's chord files and list file live.
    virtual TQVChordFolders ChordFolders() = 0;

    // The palette becomes the active tool.
    virtual void MakeActiveTool() {}
    virtual void StopPlayback() {}
    // Every window shows the active tool's insertion level.
    virtual void ApplyInsertLevel() {}
    // The option that sounds new chords.
    virtual bool PlayPiano() { return false; }
    // Every window of the active document gets a new insertion prototype of
    // the item type (none for 0), set up by Init. The default does it here.
    virtual void SetInsertItem(uint8_t kind, const std::function<void(TQVItem*)>& init);
    // The tool area's tabs are on the left or right.
    virtual bool ToolsVertical() { return false; }
    // The space the tool area keeps below (or right of) a palette.
    virtual int PaletteMargin() { return 0; }
    // The palette sits on its tool tab.
    virtual bool Attached() { return true; }
    virtual void SetAttached(bool value) {}
    // The main form's client size (a floating palette asks for no more).
    virtual QSize MainClientSize() { return {1200, 800}; }
    // Topic of the help bubble beside a rectangle (the mode chooser's), and
    // back to the main form's topics once that is closed.
    virtual void ShowHelpTopic(const std::string& topic, const QRect& rect) {}
    virtual void HelpTopicDone() {}
};

// The palette's insertion modes.
enum class TQVChordMode : int { cmNone = -1, cmText = 0, cmNotes = 1, cmFrame = 2 };

// The choosers of a chord part that a drop part opens (their popups are
// made by the program: OnChoosePart).
enum class TQVChordPart : int { cpRoot, cpExtension, cpMinor, cpMajor, cpOmit, cpAlteration, cpBass };

class TFChords : public QWidget {
public:
    explicit TFChords(TQVChordsHost& host, QWidget* parent = nullptr);
    ~TFChords() override;
    TFChords(const TFChords&) = delete;
    TFChords& operator=(const TFChords&) = delete;

    // --- the chord ----------------------------------------------------------------
    // The chord of the buttons as a chord record (20 bytes).
    std::vector<uint8_t> GetPaletteChordBytes() const;
    // The buttons show the chord (nil or empty: every chord-building button
    // and No chord released).
    void ShowChordFromBytes(const uint8_t* bytes, size_t size);
    void ShowChordFromBytes(const std::vector<uint8_t>& bytes) { ShowChordFromBytes(bytes.data(), bytes.size()); }

    // --- the buttons -----------------------------------------------------------------
    TECCharButton* Button(const std::string& name) const;
    bool Down(const std::string& name) const;
    // Presses (or for a latched button, toggles) the button and runs its
    // click handler, as a click does.
    void Click(const std::string& name);
    // The drop part of a button, as a click on its arrow.
    void DropClick(const std::string& name);
    // The chord-building buttons are released (not No chord, Frame name,
    // the root letter or the extension).
    void ReleaseChordButtons();

    // --- state ---------------------------------------------------------------------
    TQVChordMode Mode() const { return FMode; }
    void SetMode(TQVChordMode mode);
    // Quick input (true) or multiple input.
    bool QuickInput() const { return FQuick; }
    void SetQuickInput(bool quick);
    int RootIndex() const { return FRoot; }
    int Extension() const { return FExtension; }
    int MinorVariant() const { return FMinorVariant; }
    int MajorVariant() const { return FMajorVariant; }
    int OmitVariant() const { return FOmitVariant; }
    int AlterationNotation() const { return FAddStyle; }
    // Fifth, seventh, ninth, eleventh, thirteenth: 0 plain, 1 raised, 2 lowered.
    int Alteration(int degree) const { return FAlter.at(static_cast<size_t>(degree)); }
    int BassIndex() const { return FBass; }
    int Duration() const { return FDuration; }
    void SetDuration(int duration);
    int GuitarKind() const { return FGuitarKind; }
    void SetGuitarKind(int index);
    // A chooser's result: the value of a chord part (Alteration: Degree
    // 0..4 with its value, or Degree -1 with the notation). Captions follow,
    // the value is stored and the chord applied.
    void SetPartValue(TQVChordPart part, int value, int degree = 0);

    // --- the palette as a tool --------------------------------------------------------
    // The chord level, in frame mode the frame level.
    int GetInsertLevel() const;
    void SetInsertLevel(int level);
    // The score windows' insertion tool for the mode and regime.
    void SelectTool();
    void ApplyTool();
    // In quick input the buttons show the chord at the cursor.
    void FollowCursor();
    // The main form's reset of all palettes.
    void ResetTool();
    // A click into the score while the palette is the active tool.
    void InsertAtCursor(TFFileEditor& editor);
    // Sets up a new chord symbol of the insertion tool.
    void InitChordItem(TQVItem* item);
    // A key while the palette is the active tool; true when it was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The point tool is pressed.
    bool PointDown() const;
    // The apply step of every chord-building button.
    void CBChordNoteClick();
    // A chord frame at the cursor with the palette's chord and a diagram:
    // three bytes per string, the counts, the first fret and the fret-row
    // flags (called after every change of the diagram popup).
    void InsertUserFrame(const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount,
                         uint8_t fretCount, uint8_t rowCount, uint8_t firstFret,
                         const std::vector<uint8_t>& fretFlags);

    // --- the library -----------------------------------------------------------------
    TQVChordLibrary& Library() { return *FLibrary; }
    // Loads the library (at creation); returns what was dropped.
    std::vector<std::string> LoadLibrary();
    void RebuildChordButtons();
    void UpdateLibraryCaptions();
    // The library buttons, in library order (fewer than entries when the
    // row is full).
    const std::vector<TECCharButton*>& LibraryButtons() const { return FLibraryButtons; }
    // Inserts the library entry at the cursor on the palette's root.
    void InsertLibraryChord(const TQVChordDescription& entry);

    // --- the window --------------------------------------------------------------------
    // Column arrangement (tall and narrow) rather than rows.
    bool ColumnArrangement() const;
    void ArrangeButtons();
    // The size the palette asks for.
    QSize NaturalSize() const { return FNatural; }
    int ButtonAlign() const { return FButtonAlign; }
    void ToggleButtonAlign();
    void Attach();
    // The mode chooser under CBChordMode (made once, reused while open).
    TFChooseChordMode* ShowModeChooser();
    TFChooseChordMode* ModeChooser() const { return FModeChooser; }
    // The guitar kind popup under CBGuitarKind.
    TFGuitarName* ShowGuitarKind();
    // Fits SPChords and PRotate into the client area.
    void FitClient();

    // The choosers and dialogs the program makes; unset, the drop part
    // does nothing.
    std::function<void(TFChords& palette, TQVChordPart part, TECCharButton& button)> OnChoosePart;
    std::function<void(TFChords& palette, TECCharButton& button)> OnAllChords;
    std::function<void(TFChords& palette, TECCharButton& button)> OnCreateDiagram;
    // After the library buttons were rebuilt (the tool panel fits itself).
    std::function<void()> OnArranged;

    // The panels of the glyph buttons (a button group's buttons share a
    // parent that holds buttons only).
    QWidget* PButtons = nullptr;
    QWidget* PChordButtons = nullptr;
    QScrollArea* SPChords = nullptr;
    QWidget* PChords = nullptr;
    QWidget* PFrames = nullptr;
    QFrame* BChords = nullptr;
    QWidget* PRotate = nullptr;

    // The texts of the parts' captions.
    static const char* ExtensionText(int extension);
    static std::string AlterationText(int degree, int value, int notation);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TECCharButton* MakeButton(QWidget* parent, const std::string& name, const std::string& caption,
                              const std::string& hint, int group, int width = 24, int height = 18);
    void CreateButtons();
    void ReadSettings();
    int ReadInt(const char* name, int defaultValue) const;
    void WriteInt(const char* name, int value);
    void UpdateCaptions();
    void SetDown(const std::string& name, bool down);
    void ChordButtonClick(TECCharButton& button);
    void ButtonHandler(const std::function<void()>& body);
    void Toggle(const std::string& name);
    void ReleaseLibraryButtons();
    void PointClick();
    void MultiplyClick();
    void QuickClick();
    void NoChordClick();
    void FrameNameClick();
    void RemoveChordClick();
    void DurationClick();
    void LibraryButtonClick(TECCharButton& button);
    void ModeButtonClick();
    void NextMode();
    void ShowModeButtons();
    void StepDuration(bool up);
    void CycleAlteration(int value);
    // The symbol at the cursor of the editor with the chord record.
    void SetChordSymbolAtCursor(TFFileEditor& editor, const std::vector<uint8_t>& bytes, float level,
                                bool coordinated, uint8_t kind, const TQVChordTokenList* tokens = nullptr);
    void InsertChordTones(TFFileEditor& editor, std::vector<TQVChordTone>& tones, int count);
    void SoundChord(TFFileEditor& editor, const std::vector<uint8_t>& bytes);
    TQVWindow* ActiveWindow() const;
    int WindowLevel() const;
    void PlaceLibraryButtons();
    static void FitToButtons(QWidget* panel);

    TQVChordsHost& FHost;
    std::unique_ptr<TQVChordLibrary> FLibrary;
    std::map<std::string, TECCharButton*> FButtons;
    std::vector<TECCharButton*> FLibraryButtons;
    // The entry of each library button.
    std::map<TECCharButton*, TQVChordDescription*> FLibraryEntries;
    TQVChordMode FMode = TQVChordMode::cmNone;
    bool FQuick = true;
    int FRoot = 0, FExtension = 0, FMinorVariant = 0, FMajorVariant = 0, FOmitVariant = 0, FAddStyle = 0;
    std::array<int, 5> FAlter{};
    int FBass = 0;
    int FDuration = 64;
    // The chord level's default: 25 units above the staff's top line.
    static constexpr int DefaultChordLevel = -200;
    int FChordLevel = DefaultChordLevel, FFrameLevel = -320;
    int FGuitarKind = 0;
    int FButtonAlign = 0;
    bool FButtonsBuilt = false;
    QSize FNatural{64, 64};
    QPointer<TFChooseChordMode> FModeChooser;
    QPointer<TFGuitarName> FGuitarName;
};

// Keeps a floating palette's stored rectangle on the screen: left at least
// -20 and at most the screen width less 30, top at least 0 and at most the
// screen height less 30.
QRect KeepChordsBoundsOnScreen(const QRect& bounds, const QSize& screen);
// "Bounds" as stored: four comma-separated integers; parts missing or not
// numbers keep those of Fallback.
QRect ParseChordsBounds(const std::string& text, const QRect& fallback);

} // namespace qv
