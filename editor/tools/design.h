// The Design palette: the tools for what is drawn or written freely on the
// pages (texts and title texts, music characters, lyrics, inscriptions,
// expressions, instrument names, page numbers and dates, lines and arrows,
// rectangles, ellipses, arcs, pies and segments, pictures, polylines,
// curves) and the drawing style of new objects (line colour, style and
// width, arrow ends, fill colour and style, text orientation, page-number
// and date styles), which a click on a style button also gives the
// selection.
//
// The palette inserts nothing itself: a pressed tool button becomes the
// tool of every score window of the active document (cursor, tool target,
// prototype item) and the document form creates the object on a click or
// drag, reading the palette as a TQVPaletteAccess (kind pkDesign). In quick
// input the text-like buttons insert at the cursor at once.
//
// The widget is the palette's client area: Point, Erase, the input-mode and
// attach-mode buttons at the left (top when vertical), the scroll panel
// SPDesign with the tool, style and command buttons, and PRotate (Attach,
// Rotate) in the bottom-right corner. It reaches the program through
// TQVDocumentHost and the hooks below; the shell's Design tab
// (editor/shell/designpanel.*) docks or floats it.
#pragma once

#include "editor/document/palette.h"
#include "editor/tools/popups/stylepopups.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

class TECCharButton;
class TECScrollPanel;
class TQVCanvas;
class TQVDocumentHost;
class TQVItem;
class TQVSettingsStore;

// The stored drawing style of new objects, each held to the range its
// popup offers (a value outside reads as the default).
struct TQVDesignStyle {
    uint32_t BrushColor = 0;      // 0x00BBGGRR
    uint8_t BrushStyle = 0;       // 0 solid, 1 clear, 2..7 hatches
    uint32_t LineColor = 0;
    uint8_t LineStyle = 0;        // 0 solid .. 4 dash-dot-dot, 5 clear
    int PointStyle = 16;          // start shape << 4 | end shape
    int LineWidth = 1;            // 1..5 pixels
    int TextRotate = 0;           // 0..359 degrees
    uint8_t PageNumberStyle = 0;  // 0..4
    uint8_t PageState = 0;        // vertical alignment * 4 + horizontal
    uint8_t PageDate = 0;         // 0..9
    int GuitarKind = 0;
};

// The point-style values the popup offers.
bool IsDesignPointStyle(int style);
// Reads the drawing style of section "Design", every value held to its
// range.
TQVDesignStyle ReadDesignStyle(const TQVSettingsStore& store);

class TFDesign : public QWidget, public TQVPaletteAccess {
public:
    explicit TFDesign(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TFDesign() override;
    TFDesign(const TFDesign&) = delete;
    TFDesign& operator=(const TFDesign&) = delete;

    // --- the buttons ---------------------------------------------------------------
    TECCharButton* Button(const std::string& name) const;
    bool IsDown(const std::string& name) const;
    bool Shown(const std::string& name) const;
    // The tool button that is down ("" for none).
    std::string DownTool() const;

    // --- operations the program calls ------------------------------------------------
    // Installs the pressed tool in the active document's windows: cursor,
    // prototype, tool target, then the insertion level.
    void ApplyTool();
    // Cursor and prototype of the pressed tool.
    void SelectTool();
    // Point: releases every tool and applies the tool.
    void CBPointDesignClick();
    void CBEraseDesignClick();
    // The shown input-mode and attach-mode buttons: to the other mode.
    void CBMultiplyDesignClick();
    void CBQuickDesignClick();
    void CBToPageClick();
    void CBToStaffClick();
    // A tool button's click (its Down already toggled as a click does).
    void ToolClick(TECCharButton& button);
    // Sets a tool button down and acts as a click on it (the keys).
    void PressTool(const std::string& name);
    // The click part of a style button, the page-binding and align
    // buttons: applies the palette's value to the selection (one undo
    // step), after the edit lock.
    void SelectionCommand(const std::string& name);
    // The drop part of a style button: opens its popup under the button.
    void DropClick(const std::string& name);
    // The popups' reports.
    void ColorChosen(uint32_t color);
    void ColorIndexChosen(int color);
    void BrushStyleChosen(int style);
    void LineStyleChosen(int style);
    void LineWidthChosen(int width);
    void PointStyleChosen(int style);
    void TextRotateChosen(int angle);
    void PageNumberChosen(int style, int alignment);
    void PageDateChosen(int style);
    void GuitarKindChosen(int index);
    // Fills a window's prototype of a lyric (33), inscription or
    // expression (34) or instrument name (35) from its style entry.
    void InitDesignTextItem(TQVItem* item);
    // The tutorial's reset: multiple input, Point, the default styles,
    // attach to staff; nothing is written.
    void ResetTools();
    // The insertion level (held to 16 bits); a new one is stored.
    int Level() const { return FDesignLevel; }
    void SetLevel(int level);
    // A key (virtual-key code); true when it was one of the palette's.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The style buttons show the current values again (a cursor move).
    void UpdateView();

    // The score windows' tool target and the cursor name of the pressed
    // tool ("" for the default cursor).
    uint8_t ToolTarget() const;
    std::string ToolCursor() const;
    // The prototype item type of the pressed tool (0: none).
    uint8_t ToolItemType() const;

    // --- the window ----------------------------------------------------------------------
    void ArrangeButtons(bool resetScroll);
    void Rotate();
    void Attach();
    QSize PreferredSize() const { return {FPreferredWidth, FPreferredHeight}; }
    void FitClient();
    int ButtonAlign() const { return FButtonAlign; }

    // --- what the document forms read -------------------------------------------------
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkDesign; }
    bool Down(const std::string& name) override { return IsDown(name); }
    bool Quick() override;
    int Value(const std::string& name) override;
    void SetValue(const std::string& name, int value) override;
    void Click(const std::string& name) override;
    int InsertLevel() override { return FDesignLevel; }
    bool GetAttachToPage() override;

    // --- hooks the shell sets ------------------------------------------------------------
    // The palette sits on its tab (unset: docked).
    std::function<bool()> IsAttached;
    // Docks the palette.
    std::function<void()> OnAttach;
    // The edit lock with its message; true: refused (unset: the host's
    // lock and message).
    std::function<bool()> DocumentLocked;
    // The guitar chooser of the guitar-frame button's drop part (unset:
    // nothing opens).
    std::function<void(TFDesign& palette)> OnChooseGuitar;
    // After ArrangeButtons (a floating panel fits itself).
    std::function<void()> OnArranged;

    // The popup opened last (nil once closed).
    TQVStylePopup* Popup() const { return FPopup; }

    QWidget* PButtons = nullptr;
    TECScrollPanel* SPDesign = nullptr;
    QWidget* PRotate = nullptr;

    TQVDesignStyle FStyle;
    int FDesignLevel = 300;
    int FButtonAlign = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TECCharButton* MakeButton(QWidget* parent, const std::string& name, const std::string& hint, int group,
                              int width);
    void CreateButtons();
    void ReadSettings();
    TQVSettingsStore* Store() const;
    void WriteInt(const char* section, const char* name, int value);
    void ReleaseTools(const TECCharButton* except);
    void PressPoint();
    void BackToPoint();
    void QuickInsert(TECCharButton& button);
    void StepCycle(const char* first, const char* second);
    void ToggleKey(const char* name);
    void Guarded(const std::function<void()>& body);
    bool Locked();
    bool Vertical() const;
    bool Docked() const;
    void ShowPopup(TQVStylePopup* popup, const std::string& button);
    // A chosen style: stored, shown and given the selection.
    void StyleTaken(const char* button, const char* setting, int value);
    void DrawFace(TECCharButton& button, TQVCanvas& canvas, const QRect& rect);

    TQVDocumentHost& FHost;
    std::map<std::string, TECCharButton*> FButtons;
    std::string FColorSender;
    QPointer<TQVStylePopup> FPopup;
    bool FReady = false;
    int FPreferredWidth = 64;
    int FPreferredHeight = 64;
};

} // namespace qv
