// The choosers of the note-entry palettes and of the dialogs: small popup
// forms that take a current value, let the user pick another and report it
// through their callbacks. A chooser holds no document data.
//
// Every chooser is a Qt::Popup window made the way the control library
// makes popups: placed under the calling control (PlacePopupForm), closed by
// Esc, a click outside or lost activation, and freed when it closes. The
// form sees the keys before its controls. An unset callback is skipped; an
// exception out of a callback is shown in a message box and goes no
// further. The drum and drum-name choosers can be dragged by their
// background: from then on they are Qt::Tool windows that stay open.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class QLineEdit;

namespace qv {

class TECCharButton;
class TECDrumDescription;
class TQVCanvas;
class TQVDrumStyles;
class TQVTones;

// ==== the common chooser window ====

class TQVChooserForm : public QWidget {
public:
    TQVChooserForm(const char* formName, const QString& caption);
    ~TQVChooserForm() override;

    // Places the chooser under a control (when given) and shows it.
    void ShowUnder(QWidget* control);
    // True while the chooser closes when it loses the focus or a choice is
    // made; false once it was dragged (a lasting tool window).
    bool PopupMode() const { return FPopupMode; }
    // Turns the popup into a lasting tool window at the same place.
    void EndPopupMode();

    // Runs on the chooser's way out (before it is freed).
    std::function<void()> OnClosed;

protected:
    // A key the form sees before its controls; true consumes it.
    virtual bool ChooserKey(QKeyEvent& event);
    // Called once the controls exist: language record, skin, key preview.
    void Finish();
    // Runs a step of an event handler; an exception is shown, not passed on.
    void Guarded(const std::function<void()>& step);
    // Closing is held off while a choice is being reported.
    void CloseChooser();
    // Whether a press on the form's background may drag the window.
    bool FDraggable = false;
    // Whether closing gives the help bubble back to the main form.
    bool FRestoresHelp = false;
    // Called when a drag turned the chooser into a tool window.
    virtual void PopupModeEnded() {}
    // A strip along the top showing the caption, by which a draggable
    // chooser is dragged; answers its height.
    int MakeGrip();
    // A widget whose background drags the window.
    void AddDragSurface(QWidget* surface);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    bool FPopupMode = true;
    // A faithful face for a char button: the pressed look drawn twice,
    // one pixel apart, shadow first.
    static void DrawTwice(TECCharButton& button, TQVCanvas& canvas, const QRect& rect,
                          const std::function<void(TQVCanvas&, const QRect&, bool shadow)>& paint);

private:
    const char* FFormName;
    void DragPress(QPoint global);
    void DragMove(QPoint global);
    std::vector<QWidget*> FDragSurfaces;
    int FReporting = 0;
    bool FCloseWanted = false;
    bool FDragging = false;
    QPoint FDragStart;
    QPoint FWindowStart;
};

// The music font of the choosers' glyphs.
const char* ChooserMusicFont();

// Restores the main form's help-bubble topics after a chooser that asked
// for its own; set by the program.
void SetChooserHelpRestoreHook(std::function<void()> hook);
void RestoreChooserHelpTopics();

// ==== clef chooser ====

class TFChooseClef : public TQVChooserForm {
public:
    TFChooseClef();
    // Presses the button of a clef code 1..18; other codes are ignored.
    void SetClef(int clef);
    // The pressed button's code, 0 when none.
    int GetClef() const;
    std::function<void(TFChooseClef& sender, uint8_t clef, bool repeat)> OnChoose;

    std::array<TECCharButton*, 18> Buttons{};
    QCheckBox* CBRepeat = nullptr;

protected:
    bool ChooserKey(QKeyEvent& event) override;

private:
    void Report();
};

// ==== key-signature chooser ====

class TFChooseTone : public TQVChooserForm {
public:
    // The catalog keys come from tones (may be nil).
    explicit TFChooseTone(const TQVTones* tones = nullptr);
    // Key codes: 0..7 sharps, 11..17 = 10 + flats, 20 + i catalog key i.
    void SetTone(int key);
    int GetTone() const;
    // Bit 0 minor, bit 4 "Repeat" unticked, bit 5 cancel-together ticked.
    void SetToneFlags(uint8_t flags);
    uint8_t GetToneFlags() const;
    void SetModifyMode(int index);
    int GetModifyMode() const;
    // Shows the hidden repeat box and modify group (the dialogs' variant).
    void ShowModifyOptions(bool show);
    std::function<void(TFChooseTone& sender)> OnChoose;

    // The key buttons in arrow order: C..C#, F..Cb, then the catalog keys.
    std::vector<TECCharButton*> Keys;
    QRadioButton* RBMajor = nullptr;
    QRadioButton* RBMinor = nullptr;
    QCheckBox* CBBecarreTogether = nullptr;
    QCheckBox* CBRepeat = nullptr;
    QButtonGroup* RGModify = nullptr;
    QWidget* GBModify = nullptr;
    QLineEdit* Edit1 = nullptr;

protected:
    bool ChooserKey(QKeyEvent& event) override;

private:
    void UpdateCatalogHints();
    void Choose();
    int CodeAt(int index) const;
    int IndexOf(int code) const;
    const TQVTones* FTones;
};

// ==== brace chooser ====

class TFChooseAccolade : public TQVChooserForm {
public:
    TFChooseAccolade();
    // 0..3 the brace kinds, 4 and 255 the blank button.
    void SetAccolade(int brace);
    // 0..3, 255 for the blank button, 0 when none is down.
    int GetAccolade() const;
    // Shows the blank "no brace" button; the form widens to 108 pixels.
    void ShowNoneButton();
    std::function<void(TFChooseAccolade& sender)> OnChoose;

    std::array<TECCharButton*, 4> Braces{};
    TECCharButton* CBAccolade0 = nullptr;
};

// ==== note-value chooser ====

class TFDuration : public TQVChooserForm {
public:
    TFDuration();
    // Presses the button of a duration (512 whole .. 4 1/128).
    void SetDuration(int duration);
    // The pressed button's duration; 8 when none is down.
    int GetDuration() const;
    std::function<void(TFDuration& sender, int duration)> OnChoose;

    std::array<TECCharButton*, 8> Notes{};
};

// ==== drum-style chooser ====

class TFChooseDrum : public TQVChooserForm {
public:
    // Drums is the notes palette's list of drum styles (may be nil).
    explicit TFChooseDrum(TQVDrumStyles* drums);
    ~TFChooseDrum() override;

    // The variants; call them before BuildDrumButtons.
    void ShowHeadRow(bool show);
    void ShowNormalButton(bool show);
    void SetLeadingEntry(bool show);
    // (Re)builds a button per drum style of the list, in its order.
    void BuildDrumButtons();
    void SetDrum(int code);
    // The code a click on the pressed button reports; -1 when none is down.
    int GetDrum() const;
    // What a click on this button reports.
    int CodeOf(const TECCharButton* button) const;
    std::function<void(TFChooseDrum& sender, int code)> OnChoose;

    bool FFromNotesPalette = false;
    QScrollArea* SBDrums = nullptr;
    TECCharButton* CBStandard = nullptr;
    TECCharButton* CBSmallNote = nullptr;
    TECCharButton* CBBlankNote = nullptr;
    TECCharButton* CBFlazholetNote = nullptr;
    TECCharButton* CBRhythmicNote = nullptr;
    std::vector<TECCharButton*> DrumButtons;
    int ButtonsPerRow() const { return FPerRow; }

    // The drum chooser the notes palette opened; nil once it closed.
    static TFChooseDrum* NotesChooser();
    static void SetNotesChooser(TFChooseDrum* chooser);

protected:
    bool ChooserKey(QKeyEvent& event) override;
    void PopupModeEnded() override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<TECCharButton*> VisibleButtons() const;
    TECCharButton* PressedButton() const;
    void Press(TECCharButton* button);
    void Report(int code);
    void ButtonClick(TECCharButton& button);
    void PaintButton(TECCharButton& button, TQVCanvas& canvas, const QRect& rect);
    static TECDrumDescription* DescriptionOf(const TECCharButton* button);
    std::vector<TECDrumDescription*> Descriptions() const;
    bool AnyVariant() const { return FHeadRow || FNormalButton || FLeadingEntry; }
    TQVDrumStyles* FDrums;
    QWidget* FArea = nullptr;
    bool FHeadRow = false, FNormalButton = false, FLeadingEntry = false;
    int FPerRow = 4;
    int FGrip = 0;
};

// ==== time-signature chooser ====

class TFChooseSize : public TQVChooserForm {
public:
    TFChooseSize();
    // Numerator x 256 + denominator.
    int GetSize() const;
    void SetSize(int value);
    // Bits 0-1 symbol (1 common, 2 cut), bits 2-3 placement (0, 4, 8).
    int GetSizeFlags() const;
    void SetSizeFlags(int flags);
    std::function<void(TFChooseSize& sender, int size, int flags)> OnChoose;

    QButtonGroup* RGPlacement = nullptr;
    QSpinBox* UDNotes = nullptr;
    QComboBox* CBSize = nullptr;
    TECCharButton* CBSymbol1 = nullptr;
    TECCharButton* CBSymbol2 = nullptr;

protected:
    bool ChooserKey(QKeyEvent& event) override;

private:
    void UpdateSymbols();
    int Denominator() const;
    // Reports the meter and the flags.
    void Choose();
    void MeterChanged();
    int FValue = 4 * 256 + 4;
    bool FSetting = false;
};

// ==== tempo chooser ====

class TFChooseTempo : public TQVChooserForm {
public:
    TFChooseTempo();
    // 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth; 2 when none.
    int GetTempoNote() const;
    void SetTempoNote(int code);
    int GetTempo() const;
    void SetTempo(int tempo);
    bool GetTempoDot() const;
    // Down only for 1.
    void SetTempoDot(int dot);
    std::function<void(TFChooseTempo& sender)> OnChange;

    std::array<TECCharButton*, 5> Notes{};
    TECCharButton* CBDot = nullptr;
    QSpinBox* UDTempo = nullptr;
};

// ==== grace-note chooser ====

class TFChooseVorschlag : public TQVChooserForm {
public:
    TFChooseVorschlag();
    bool GetBefore() const;
    void SetBefore(bool before);
    bool GetShort() const;
    void SetShort(bool isShort);
    // 0 the default, else 512 div the track position (64 .. 4).
    int GetDuration() const;
    void SetDuration(int duration);
    int GetSpacing() const;
    void SetSpacing(int spacing);
    bool GetSlur() const;
    void SetSlur(bool slur);
    std::function<void(TFChooseVorschlag& sender)> OnChange;

    QButtonGroup* RGPlace = nullptr;
    QButtonGroup* RGStyle = nullptr;
    QCheckBox* CBLiga = nullptr;
    QSpinBox* UDNoteInterval = nullptr;
    QRadioButton* RBDefault = nullptr;
    QSlider* TBDuration = nullptr;
    QCheckBox* CBStrike = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Changed();
    // A digit typed while neither number has the focus goes into the size
    // (its text replaced), which then has the focus.
    bool TypeIntoSize(const QKeyEvent& event);
    bool FFilling = false;
    bool FTypingSize = false;
};

// ==== microtone chooser ====

class TFMicrotone : public TQVChooserForm {
public:
    TFMicrotone();
    // The pressed button of the active tab; 0 none.
    int GetMicrotone() const;
    void SetMicrotone(int code);
    std::function<void(TFMicrotone& sender, int code)> OnChoose;

    QTabWidget* PCTabs = nullptr;
    std::vector<TECCharButton*> Tones;   // codes 101..104, then 133..138
};

// ==== bracket-style chooser ====

class TFBracketStyles : public TQVChooserForm {
public:
    TFBracketStyles();
    // 1 "(  )", 2 "[  ]", 3 "{  }", 0 the fourth button or none.
    int GetBracketStyle() const;
    void SetBracketStyle(int code);
    std::function<void(TFBracketStyles& sender, int code)> OnChoose;

    std::array<TECCharButton*, 4> Styles{};
};

// ==== head-style chooser ====

class TFHeadStyles : public TQVChooserForm {
public:
    TFHeadStyles();
    // 1 small, 2 blank, 3 flageolet, 4 rhythmic, 0 none.
    int GetHeadStyle() const;
    void SetHeadStyle(int code);
    std::function<void(TFHeadStyles& sender, int code)> OnChoose;

    TECCharButton* CBFlazholetNote = nullptr;
    TECCharButton* CBBlankNote = nullptr;
    TECCharButton* CBSmallNote = nullptr;
    TECCharButton* CBRhythmicNote = nullptr;

protected:
    bool ChooserKey(QKeyEvent& event) override;

private:
    TECCharButton* ButtonOf(int code) const;
};

// ==== drum-name chooser ====

class TFDrumNames : public TQVChooserForm {
public:
    TFDrumNames();
    std::function<void(TFDrumNames& sender)> OnChoose;
    // Esc: the opener releases its button.
    std::function<void(TFDrumNames& sender)> OnEscape;

    QListWidget* LBList = nullptr;
    const std::string& SearchText() const { return FSearch; }

protected:
    bool ChooserKey(QKeyEvent& event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Choose();
    std::string FSearch;
};

// ==== measure-rest chooser ====

class TFChooseMeasurePause : public TQVChooserForm {
public:
    TFChooseMeasurePause();
    std::function<void(TFChooseMeasurePause& sender)> OnChange;
    QCheckBox* CBView = nullptr;
};

// ==== tuplet chooser ====

class TFChooseTreole : public TQVChooserForm {
public:
    TFChooseTreole();
    int GetNumber() const;
    void SetNumber(int number);
    int GetCount() const;
    void SetCount(int count);
    bool GetBracket() const;
    void SetBracket(bool value);
    bool GetFullFormat() const;
    void SetFullFormat(bool value);
    bool GetShowNumber() const;
    void SetShowNumber(bool value);
    std::function<void(TFChooseTreole& sender)> OnChange;
    std::function<void(TFChooseTreole& sender)> OnCancel;
    // A key that is none of the chooser's own (its numbers and their edit
    // keys, the boxes' Space, Return, Escape, keys with Ctrl or Alt): the
    // choice is taken as Return takes it, the chooser closes and the key
    // goes here, to the palette that opened it, so a note key typed at once
    // enters the note in the tuplet. Unset: the chooser keeps such keys.
    std::function<void(QKeyEvent& key)> OnPaletteKey;

    QSpinBox* UDTreole = nullptr;
    QSpinBox* UDCount = nullptr;
    QCheckBox* CBBracket = nullptr;
    QCheckBox* CBFullFormat = nullptr;
    QCheckBox* CBNumber = nullptr;

protected:
    bool ChooserKey(QKeyEvent& event) override;

private:
    void Changed();
    // A digit typed while neither number has the focus goes into the size
    // (its text replaced), which then has the focus.
    bool TypeIntoSize(const QKeyEvent& event);
    bool FFilling = false;
    bool FTypingSize = false;
};

} // namespace qv
