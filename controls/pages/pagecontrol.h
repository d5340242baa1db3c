// The notebook page control: sheets stacked in one page area, a strip of tabs
// along one edge that picks the sheet shown, an optional spiral binding along
// the opposite edge and a double-sheet mode that shows two neighbouring pages
// like an open book, with tabs on both outer edges.
//
// The control paints everything itself into a back buffer. Only the
// displayed sheet (and, in double-sheet mode, its companion) is shown as a
// widget; only the active page is enabled. A sheet's Visible flag (whether it
// has a tab) is its own and has nothing to do with Qt's visibility.
//
// Geometry and painting live in tabstrips.cpp and pagepaint.cpp; the model,
// page changes, input and docking in pagecontrol.cpp.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "controls/common/imagelist.h"
#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/picture.h"

class QTimer;

namespace qv {

class TECImageList;
class TECPageControl;
class TQVBitmapCanvas;
class TQVCanvas;

// The edge that carries the binding; the tabs run along the opposite edge
// (poLeft: tabs on the right; poTop: along the bottom; poRight: on the left;
// poBottom: along the top).
enum class TECPageOrientation { poLeft, poTop, poRight, poBottom };
// asNone sizes each tab to its text; the other two share the strip equally.
enum class TECAutoSize { asNone, asAlignSize, asAlignPosition };
enum class TECTabStyle { tsNormal, tsRound, tsXP };

// Colours of the control's look (0x00BBGGRR).
constexpr TQVColor kPageButtonFace = 0xF0F0F0;
constexpr TQVColor kPageActiveCaption = 0x000080;   // maroon

// The page settings: binding side and double-sheet mode.
class TECPageSetting {
public:
    const TQVBrush& Brush() const { return FBrush; }
    void SetBrush(const TQVBrush& value);   // stored with the form, never drawn
    bool DoubleSheet() const { return FDoubleSheet; }
    void SetDoubleSheet(bool value);
    TECPageOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECPageOrientation value);
    // Copies brush, DoubleSheet and Orientation, then notifies once.
    void Assign(const TECPageSetting& source);

    std::function<void(TECPageSetting&)> OnChange;

private:
    void Changed();
    TQVBrush FBrush;
    bool FDoubleSheet = false;
    TECPageOrientation FOrientation = TECPageOrientation::poBottom;
};

// The tab settings: sizes, offsets, bends and look of the tab strips.
class TECTabSetting {
public:
    TECAutoSize AutoSize() const { return FAutoSize; }
    void SetAutoSize(TECAutoSize value);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int value);
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int value);
    TECTabStyle Style() const { return FStyle; }
    void SetStyle(TECTabStyle value);
    // The strip's thickness as set; 0 or less means 20 (GetTabHeight).
    int Height() const { return FHeight; }
    void SetHeight(int value);
    int LeftBend() const { return FLeftBend; }
    void SetLeftBend(int value);
    int RightBend() const { return FRightBend; }
    void SetRightBend(int value);
    // False hides the tab strips (their thickness becomes 0).
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    int GetTabHeight() const { return FHeight > 0 ? FHeight : 20; }
    // Copies everything but Visible, then notifies once.
    void Assign(const TECTabSetting& source);

    std::function<void(TECTabSetting&)> OnChange;

private:
    void Changed();
    TECAutoSize FAutoSize = TECAutoSize::asNone;
    int FLeftOffset = 0;
    int FRightOffset = 0;
    TECTabStyle FStyle = TECTabStyle::tsNormal;
    int FHeight = 0;
    int FLeftBend = 0;
    int FRightBend = 0;
    bool FVisible = true;
};

// One page. Placing it on a page control by any means (constructor parent,
// setParent, SetPageControl) makes it a page of that control.
class TECTabSheet : public QWidget {
public:
    explicit TECTabSheet(QWidget* parent = nullptr);
    ~TECTabSheet() override;

    // The page control whose page list holds this sheet, or none.
    TECPageControl* GetPageControl() const;
    void SetPageControl(TECPageControl* control);
    // The list index in its page control, -1 without one.
    int GetPageIndex() const;
    // Moves the sheet in the list when the index is inside it; always
    // remembered as StoredPageIndex (the order restored by Loaded).
    void SetPageIndex(int value);
    int StoredPageIndex() const { return FStoredPageIndex; }

    // The tab text, and the tab's hint (shown by the page control).
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value);

    // Whether the sheet has a tab: both Visible and TabVisible.
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    bool ShowsTab() const { return FVisible && FTabVisible; }

    // The client fill (its colour is the sheet's Color).
    const TQVBrush& Brush() const { return FBrush; }
    void SetBrush(const TQVBrush& value);
    TQVColor Color() const { return FBrush.Color; }
    // Paint with the parent's colour in place of the brush.
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    const TQVBrush& TabBrush() const { return FTabBrush; }
    void SetTabBrush(const TQVBrush& value);
    const TQVFont& TabFont() const { return FTabFont; }
    void SetTabFont(const TQVFont& value);
    // 0: the tab's length comes from its caption.
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    // Indexes in the page control's Images (-1: none).
    int Image() const { return FImage; }
    void SetImage(int value);
    int NotActiveImage() const { return FNotActiveImage; }
    void SetNotActiveImage(int value);
    // Drawn on the tab while the sheet is the page shown.
    const TQVPicture& Picture() const { return FPicture; }
    void SetPicture(const TQVPicture& value);

    // The object this sheet stands for (a document or tool form); not owned.
    QObject* Data() const { return FData; }
    void SetData(QObject* value) { FData = value; }

    // A tab's length along the strip.
    int GetTabSize() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TECPageControl;
    void TabChanged();
    void VisibleChanged();
    int CaptionWidth() const;

    QPointer<TECPageControl> FPageControl;
    bool FReparenting = false;
    QString FCaption;
    QString FHint;
    bool FVisible = true;
    bool FTabVisible = true;
    bool FParentColor = false;
    TQVBrush FBrush{kPageButtonFace, TQVBrushStyle::Solid};
    TQVBrush FTabBrush{kPageButtonFace, TQVBrushStyle::Solid};
    TQVFont FTabFont;
    int FTabWidth = 0;
    int FImage = -1;
    int FNotActiveImage = -1;
    TQVPicture FPicture;
    int FStoredPageIndex = -1;
    QPointer<QObject> FData;
    mutable int FCaptionWidth = -1;   // bold caption width, measured on demand
};

// The tab strip's arrow button: clicks, and repeats every RepeatInterval
// while held.
class TECTabScrollButton : public QWidget {
public:
    // Direction: 0 left, 1 up, 2 right, 3 down.
    TECTabScrollButton(QWidget* parent, int direction, int repeatInterval);
    ~TECTabScrollButton() override;

    int Direction() const { return FDirection; }
    void SetDirection(int value);
    bool Pressed() const { return FPressed; }
    bool Repeated() const { return FRepeated; }
    // The repeat timer while the button is held, else none; its tick
    // (TimerTick) is what a test drives in place of the clock.
    const QTimer* RepeatTimer() const;
    void TimerTick();

    std::function<void(TECTabScrollButton&)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StopTimer();
    int FDirection;
    int FRepeatInterval;
    bool FPressed = false;
    bool FRepeated = false;
    QTimer* FTimer = nullptr;
};

class TECPageControl : public QWidget {
public:
    static constexpr int SpiralSize = 20;       // binding margin with the spiral
    static constexpr int RepeatInterval = 20;   // ms between scroll repeats

    explicit TECPageControl(QWidget* parent = nullptr);
    ~TECPageControl() override;

    // --- the page list ---
    int GetPageCount() const { return static_cast<int>(FPages.size()); }
    // Throws std::out_of_range outside the list.
    TECTabSheet* GetPage(int index) const;
    int IndexOfPage(const TECTabSheet* sheet) const;
    void MovePage(TECTabSheet* sheet, int newIndex);
    int GetVisibleCount() const;
    int GetVisibleIndex(const TECTabSheet* sheet) const;
    TECTabSheet* GetVisiblePage(int n) const;
    // ActivePage when set, else the first sheet with a tab, else none.
    TECTabSheet* GetDisplayedPage() const;
    TECTabSheet* FindNextPage(TECTabSheet* current, bool goForward, bool checkTabVisible) const;
    void SelectNextPage();
    // Restores the order of the StoredPageIndex values (after loading a form).
    void Loaded();

    TECTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TECTabSheet* value);

    // --- settings ---
    TECPageSetting& PageSetting() { return FPageSetting; }
    TECTabSetting& TabSetting() { return FTabSetting; }
    const TECPageSetting& PageSetting() const { return FPageSetting; }
    const TECTabSetting& TabSetting() const { return FTabSetting; }

    const TQVBrush& Brush() const { return FBrush; }
    void SetBrush(const TQVBrush& value);
    TQVColor Color() const { return FBrush.Color; }
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    const TQVBrush& SpiralBrush() const { return FSpiralBrush; }
    void SetSpiralBrush(const TQVBrush& value);
    bool SpiralVisible() const { return FSpiralVisible; }
    void SetSpiralVisible(bool value);
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value) { FHotTrack = value; }
    bool Imaging() const { return FImaging; }
    void SetImaging(bool value);
    bool NeedVisible() const { return FNeedVisible; }
    void SetNeedVisible(bool value) { FNeedVisible = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    // Band pictures of horizontal and of vertical strips.
    const TQVPicture& Picture() const { return FPicture; }
    void SetPicture(const TQVPicture& value);
    const TQVPicture& PictureVertical() const { return FPictureVertical; }
    void SetPictureVertical(const TQVPicture& value);
    TECImageList* Images() const { return FImages; }
    void SetImages(TECImageList* value);

    // --- geometry ---
    int GetStripThickness() const;
    int GetBindingMargin() const;
    int GetTotalTabLength() const;
    QRect GetPageRect(const TECTabSheet* sheet) const;
    TECTabSheet* TabAt(int x, int y) const;
    QRect GetTabRect(const TECTabSheet* sheet) const;
    // The tab of the first sheet whose objectName equals name, ignoring case.
    QRect GetTabRectByName(const QString& name) const;
    QRect GetStripRect(bool first) const;
    // Scroll position of the first or second strip.
    int ScrollOffset(int strip) const { return FScrollOffset[strip]; }
    void UpdateScrollButtons();
    void MakeActiveTabVisible();
    void RealignSheets();
    // Back (0, 1) and forward (2, 3) buttons of the first and second strip,
    // or none before they were needed: index strip * 2 + (forward ? 1 : 0).
    TECTabScrollButton* ScrollButton(int index) const { return FScrollButtons[index]; }
    void ScrollButtonClick(TECTabScrollButton& button);

    TECTabSheet* HotSheet() const { return FHotSheet; }

    // --- docking of forms ---
    // Makes a sheet for the form, captioned with its title, moves the form
    // onto it (filling it) and activates it when the form was visible. The
    // sheet then follows the form's title and visibility.
    TECTabSheet* DockClient(QWidget* form);
    // Takes a docked form off its sheet (back to a window of its own) and
    // frees the sheet. False when the form is not docked here.
    bool UndockClient(QWidget* form);

    // --- events ---
    std::function<void(TECPageControl&, TECTabSheet* sheet, bool& allowChange)> OnPageChanging;
    std::function<void(TECPageControl&)> OnPageChange;
    std::function<void(TECPageControl&)> OnTabClick;
    std::function<void(TECPageControl&)> OnTabCountChanged;

    // The back buffer as last painted (for pictures of the control).
    QImage RenderImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TECTabSheet;

    // One tab of a strip as the geometry sees it.
    struct TTab {
        TECTabSheet* Sheet;
        int Size;       // w(k)
        int Position;   // P(k), scroll offset applied
        int Strip;      // 0 first, 1 second
    };
    struct TStrips {
        std::vector<TTab> Tabs;
        int V = -1;       // visible index of the displayed page
        int E2 = 0;       // first tab of the second strip (double-sheet mode)
        int S = 0;        // start offset
        int Th = 0;
    };
    TStrips Strips() const;
    bool Horizontal() const;
    int StripLength() const;
    QRect Cell(const TStrips& strips, const TTab& tab) const;
    QRect HitArea(const TStrips& strips, const TTab& tab) const;
    QRect TabRectOf(const TStrips& strips, int k) const;
    QRect ButtonStripRect(int strip) const;
    void ClampScrollOffsets();
    void SheetBounds(TECTabSheet* sheet);

    void InsertPage(TECTabSheet* sheet);
    void RemovePage(TECTabSheet* sheet);
    void SheetTabChanged(TECTabSheet& sheet);
    void SheetVisibleChanged(TECTabSheet& sheet);
    void SettingChanged(bool tabSetting);
    void Invalidate();
    void InvalidateRect(const QRect& rect);
    void SelectNextPageSafely();
    bool KeepFocusOffOldPage();

    // Painting (pagepaint.cpp).
    void Paint(TQVCanvas& canvas);
    void DrawPage(TQVCanvas& canvas, int side, QRect rect);
    void DrawSpiral(TQVCanvas& canvas, bool vertical, int kind, int line);
    void DrawTabStrips(TQVCanvas& canvas, const TStrips& strips);
    void DrawTab(TQVCanvas& canvas, const TStrips& strips, const TTab& tab, int side, int sx, int ex);
    bool ValidImage(int index) const;

    std::vector<TECTabSheet*> FPages;
    QPointer<TECTabSheet> FActivePage;
    QPointer<TECTabSheet> FHotSheet;
    TECPageSetting FPageSetting;
    TECTabSetting FTabSetting;
    TQVBrush FBrush{kPageButtonFace, TQVBrushStyle::Solid};
    TQVBrush FSpiralBrush{clWhite, TQVBrushStyle::Solid};
    bool FParentColor = false;
    bool FSpiralVisible = false;
    bool FBeveled = false;
    bool FHotTrack = true;
    bool FImaging = true;
    bool FNeedVisible = false;
    bool FShowHint = false;
    bool FPressed = false;
    bool FDestroying = false;
    TQVPicture FPicture;
    TQVPicture FPictureVertical;
    QPointer<TECImageList> FImages;
    int FImagesListener = 0;
    int FScrollOffset[2] = {0, 0};
    TECTabScrollButton* FScrollButtons[4] = {nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<TQVBitmapCanvas> FBuffer;
    bool FBufferDirty = true;
};

} // namespace qv
