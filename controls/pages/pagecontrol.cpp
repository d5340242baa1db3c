// The page control's model: settings, sheets joining and leaving, page
// changes and their events, input and the docking of forms.
#include "controls/pages/pagecontrol.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "controls/common/imagelist.h"
#include "controls/language/propertypath.h"
#include "platform/graphics/canvas.h"

namespace qv {

namespace {

// SetSheetProperty refuses each value that is not of the Text kind by returning false, leaving the
// sheet unchanged.
bool IsTranslatableText(const TECLanguageValue& value) { return value.Kind == TECLanguageValue::Text; }

// Both sides are compared as QString without regard to case, so "caption" matches "Caption". The
// size is passed along because a string_view need not end in a zero byte.
bool SameName(std::string_view a, const char* b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())).compare(QLatin1String(b),
                                                                                    Qt::CaseInsensitive) == 0;
}

// Returns true once the property name is known, even if the setter then finds an equal value and
// does nothing. An unknown name or a value that is not text gives false.
bool SetSheetProperty(TECTabSheet& sheet, std::string_view property, const TECLanguageValue& value) {
    if (!IsTranslatableText(value)) return false;
    if (SameName(property, "Caption")) return sheet.SetCaption(value.String), true;
    if (SameName(property, "Hint")) return sheet.SetHint(value.String), true;
    return false;
}

// The localisation sets sheet captions and hints, by the sheet's name or as
// Pages[i] of the page control.
void RegisterWithLanguage() {
    // Both the sheet and the page control constructors call this, so whichever object is built
    // first registers both classes and later calls pass straight through.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLanguageControl<TECTabSheet>(
            [](QObject& control, std::string_view property, const TECLanguageValue& value) {
                return SetSheetProperty(static_cast<TECTabSheet&>(control), property, value);
            });
        // The page control has no translatable property of its own, so the first callback refuses
        // everything and only the second one, for collections, can succeed.
        RegisterLanguageControl<TECPageControl>(
            [](QObject&, std::string_view, const TECLanguageValue&) { return false; },
            [](QObject& control, std::string_view collection, int index, std::string_view property,
               const TECLanguageValue& value) {
                auto& pages = static_cast<TECPageControl&>(control);
                // The index is checked here because GetPage throws for one outside the list; an
                // entry for a page that does not exist is just reported as not applied.
                if (!SameName(collection, "Pages") || index < 0 || index >= pages.GetPageCount()) return false;
                return SetSheetProperty(*pages.GetPage(index), property, value);
            });
    });
}

// The first line of a title: cut at the first carriage return or line feed.
QString FirstLine(const QString& text) {
    // "Report\r\nDraft" gives "Report", since the match is at the first of the two break
    // characters. A text that begins with a break gives an empty string, and one without a break
    // comes back whole.
    const qsizetype cut = text.indexOf(QRegularExpression("[\r\n]"));
    return cut < 0 ? text : text.left(cut);
}

} // namespace

// --- settings -----------------------------------------------------------------------

void TECPageSetting::Changed() {
    // The page control's constructor puts a call to its SettingChanged in OnChange, which is how a
    // setting reaches the layout. Without a handler the new value is simply stored.
    if (OnChange) OnChange(*this);
}

void TECPageSetting::SetBrush(const TQVBrush& value) {
    if (FBrush == value) return;
    FBrush = value;
    Changed();
}

void TECPageSetting::SetDoubleSheet(bool value) {
    if (FDoubleSheet == value) return;
    FDoubleSheet = value;
    Changed();
}

void TECPageSetting::SetOrientation(TECPageOrientation value) {
    if (FOrientation == value) return;
    FOrientation = value;
    Changed();
}

// Writes the fields directly instead of through the setters, so listeners hear of one change
// instead of up to three. It notifies even when source holds equal values.
void TECPageSetting::Assign(const TECPageSetting& source) {
    FBrush = source.FBrush;
    FDoubleSheet = source.FDoubleSheet;
    FOrientation = source.FOrientation;
    Changed();
}

void TECTabSetting::Changed() {
    if (OnChange) OnChange(*this);
}

// Makes a setter that ignores an equal value, stores a new one and then notifies.
// QV_TAB_SETTER(Height, int) becomes SetHeight, which works on FHeight, so each name used needs a
// field of that name with an F in front.
#define QV_TAB_SETTER(Name, Type)                                                                            \
    void TECTabSetting::Set##Name(Type value) {                                                              \
        if (F##Name == value) return;                                                                        \
        F##Name = value;                                                                                     \
        Changed();                                                                                           \
    }
QV_TAB_SETTER(AutoSize, TECAutoSize)
QV_TAB_SETTER(LeftOffset, int)
QV_TAB_SETTER(RightOffset, int)
QV_TAB_SETTER(Style, TECTabStyle)
QV_TAB_SETTER(Height, int)
QV_TAB_SETTER(LeftBend, int)
QV_TAB_SETTER(RightBend, int)
QV_TAB_SETTER(Visible, bool)
#undef QV_TAB_SETTER

void TECTabSetting::Assign(const TECTabSetting& source) {
    FAutoSize = source.FAutoSize;
    FHeight = source.FHeight;
    FLeftOffset = source.FLeftOffset;
    FRightOffset = source.FRightOffset;
    FLeftBend = source.FLeftBend;
    FRightBend = source.FRightBend;
    FStyle = source.FStyle;
    Changed();
}

// --- the sheet ----------------------------------------------------------------------

TECTabSheet::TECTabSheet(QWidget* parent) : QWidget(nullptr) {
    // The base constructor gets no parent because a virtual call made while it runs cannot reach
    // this class's event(). Setting the parent in the body lets the ParentChange event arrive
    // there and add the sheet to the page list.
    RegisterWithLanguage();
    FTabFont.Name = "Arial";
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Placing the sheet on a page control makes it a page (see event()).
    if (parent) setParent(parent);
}

TECTabSheet::~TECTabSheet() {
    // A sheet deleted on its own must leave FPages, or the list would keep a dangling pointer.
    // After RemovePage or during the end of the page control FPageControl is already null and
    // nothing happens.
    if (FPageControl && !FPageControl->FDestroying) FPageControl->RemovePage(this);
}

// Answers only when the pointer, the widget parent and the page list all agree. Halfway through a
// move between controls they may differ, and the sheet then counts as belonging to none.
TECPageControl* TECTabSheet::GetPageControl() const {
    if (!FPageControl || parentWidget() != FPageControl) return nullptr;
    return FPageControl->IndexOfPage(this) >= 0 ? FPageControl.data() : nullptr;
}

// Moves the sheet in a fixed order: out of the old list, then to the new parent, then into the new
// list. A call that names the control the sheet already sits on changes nothing.
void TECTabSheet::SetPageControl(TECPageControl* control) {
    if (FPageControl == control && (!control || parentWidget() == control)) return;
    if (FPageControl) {
        TECPageControl* old = FPageControl;
        // Cleared before RemovePage, so that handlers called from there already see a sheet
        // without a page control.
        FPageControl = nullptr;
        old->RemovePage(this);
    }
    if (parentWidget() != control) {
        // setParent delivers ParentChange at once, and event() would call SetPageControl again in
        // the middle of this move. The flag stops that, and TClear resets it even if an exception
        // leaves the block.
        FReparenting = true;
        struct TClear {
            bool& Flag;
            ~TClear() { Flag = false; }
        } clear{FReparenting};
        setParent(control);
    }
    if (control) control->InsertPage(this);
}

bool TECTabSheet::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && !FReparenting) {
        auto* control = dynamic_cast<TECPageControl*>(parentWidget());
        // A sheet moved onto another widget leaves its page control too, so
        // that the list never holds a sheet that is not its child.
        if (control || FPageControl) {
            // Exceptions must not travel through Qt's event dispatch, and the handlers run by
            // RemovePage and InsertPage may throw. The base class still receives the event
            // afterwards.
            try {
                SetPageControl(control);
            } catch (...) {
            }
        }
    }
    return QWidget::event(event);
}

int TECTabSheet::GetPageIndex() const {
    TECPageControl* control = GetPageControl();
    return control ? control->IndexOfPage(this) : -1;
}

void TECTabSheet::SetPageIndex(int value) {
    if (TECPageControl* control = GetPageControl()) {
        // Only a different index inside the list moves the sheet; the others, such as 5 with three
        // pages, are just remembered below.
        if (value != control->IndexOfPage(this) && value >= 0 && value < control->GetPageCount()) {
            control->MovePage(this, value);
            control->Invalidate();
        }
    }
    // Stored in every case, also while the sheet has no page control, because Loaded orders the
    // pages by this value.
    FStoredPageIndex = value;
}

void TECTabSheet::TabChanged() {
    if (FPageControl) FPageControl->SheetTabChanged(*this);
}

void TECTabSheet::VisibleChanged() {
    if (FPageControl) FPageControl->SheetVisibleChanged(*this);
}

void TECTabSheet::SetCaption(const QString& value) {
    if (FCaption == value) return;
    FCaption = value;
    // -1 marks the measured width as out of date. It is reset before TabChanged, so that a tab
    // size asked for during that call is measured from the new caption.
    FCaptionWidth = -1;
    TabChanged();
}

void TECTabSheet::SetHint(const QString& value) { FHint = value; }

void TECTabSheet::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    VisibleChanged();
}

void TECTabSheet::SetTabVisible(bool value) {
    if (FTabVisible == value) return;
    FTabVisible = value;
    VisibleChanged();
}

void TECTabSheet::SetBrush(const TQVBrush& value) {
    if (FBrush == value) return;
    FBrush = value;
    update();
}

void TECTabSheet::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    update();
    TabChanged();
}

void TECTabSheet::SetTabBrush(const TQVBrush& value) {
    if (FTabBrush == value) return;
    FTabBrush = value;
    TabChanged();
}

void TECTabSheet::SetTabFont(const TQVFont& value) {
    if (FTabFont == value) return;
    FTabFont = value;
    FCaptionWidth = -1;
    TabChanged();
}

void TECTabSheet::SetTabWidth(int value) {
    if (FTabWidth == value) return;
    FTabWidth = value;
    TabChanged();
}

void TECTabSheet::SetImage(int value) {
    if (FImage == value) return;
    FImage = value;
    TabChanged();
}

void TECTabSheet::SetNotActiveImage(int value) {
    if (FNotActiveImage == value) return;
    FNotActiveImage = value;
    TabChanged();
}

void TECTabSheet::SetPicture(const TQVPicture& value) {
    FPicture = value;
    TabChanged();
}

// Measures on first use and keeps the result until the caption or the tab font changes. The font
// is forced to bold, so the width does not depend on whether FTabFont itself is bold.
int TECTabSheet::CaptionWidth() const {
    if (FCaptionWidth < 0) {
        TQVCanvas screen(96);
        TQVFont bold = FTabFont;
        bold.Bold = true;
        screen.SetFont(bold);
        FCaptionWidth = screen.TextWidth(FCaption.toStdString());
    }
    return FCaptionWidth;
}

// The tab's extent along the row. A nonzero FTabWidth is returned as it is, without the minimum of
// 20. Otherwise the parts add up: round style 8, a caption measuring 50 plus 12, and an image 16
// long plus 4 give 90.
int TECTabSheet::GetTabSize() const {
    if (FTabWidth != 0) return FTabWidth;
    TECPageControl* control = GetPageControl();
    int size = control && control->TabSetting().Style() == TECTabStyle::tsRound ? 8 : 0;
    if (!FCaption.isEmpty()) size += 12;
    size += CaptionWidth();
    if (control && FImage >= 0 && control->Images() && FImage < control->Images()->Count()) {
        const bool horizontal = control->Horizontal();
        size += (horizontal ? control->Images()->Width() : control->Images()->Height()) + 4;
    }
    return std::max(size, 20);
}

void TECTabSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill;
    if (FParentColor && parentWidget()) {
        auto* control = dynamic_cast<TECPageControl*>(parentWidget());
        fill = control ? QColor(RedOf(control->Color()), GreenOf(control->Color()), BlueOf(control->Color()))
                       : parentWidget()->palette().color(QPalette::Window);
    } else {
        fill = QColor(RedOf(FBrush.Color), GreenOf(FBrush.Color), BlueOf(FBrush.Color));
    }
    // The fill has to cover the whole sheet, because WA_OpaquePaintEvent tells Qt not to erase the
    // background first.
    painter.fillRect(rect(), fill);
}

// --- the page control: the page list ------------------------------------------------------

TECPageControl::TECPageControl(QWidget* parent) : QWidget(parent) {
    RegisterWithLanguage();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and the hot tab and the
    // hints in mouseMoveEvent would not follow a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(300, 200);
    FPageSetting.OnChange = [this](TECPageSetting&) { SettingChanged(false); };
    FTabSetting.OnChange = [this](TECTabSetting&) { SettingChanged(true); };
}

TECPageControl::~TECPageControl() {
    // Child sheets are deleted by the QWidget destructor, after this class's own members are gone.
    // Cutting their pointers here keeps their destructors from calling RemovePage on a
    // half-destroyed control.
    FDestroying = true;
    for (TECTabSheet* sheet : FPages) sheet->FPageControl = nullptr;
    FPages.clear();
    if (FImages && FImagesListener) FImages->RemoveChangeListener(FImagesListener);
}

TECTabSheet* TECPageControl::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FPages[static_cast<size_t>(index)];
}

int TECPageControl::IndexOfPage(const TECTabSheet* sheet) const {
    const auto it = std::find(FPages.begin(), FPages.end(), sheet);
    return it == FPages.end() ? -1 : static_cast<int>(it - FPages.begin());
}

// newIndex is the place the sheet has afterwards: in A B C D, moving A to 2 gives B C A D. It does
// not call Invalidate; SetPageIndex and Loaded do so after it.
void TECPageControl::MovePage(TECTabSheet* sheet, int newIndex) {
    const int from = IndexOfPage(sheet);
    if (from < 0 || newIndex < 0 || newIndex >= GetPageCount() || from == newIndex) return;
    FPages.erase(FPages.begin() + from);
    FPages.insert(FPages.begin() + newIndex, sheet);
    RealignSheets();
    UpdateScrollButtons();
}

int TECPageControl::GetVisibleCount() const {
    return static_cast<int>(std::count_if(FPages.begin(), FPages.end(), [](auto* s) { return s->ShowsTab(); }));
}

// Counts only sheets that show a tab. With A, a hidden B and C, the sheet C has index 1, while B
// and a sheet not in the list give -1.
int TECPageControl::GetVisibleIndex(const TECTabSheet* sheet) const {
    int n = 0;
    for (TECTabSheet* s : FPages) {
        if (!s->ShowsTab()) continue;
        if (s == sheet) return n;
        ++n;
    }
    return -1;
}

TECTabSheet* TECPageControl::GetVisiblePage(int n) const {
    if (n < 0) return nullptr;
    // The && lets n count down only on sheets with a tab, which makes this the inverse of
    // GetVisibleIndex: in A, hidden B, C, the value 1 finds C.
    for (TECTabSheet* s : FPages)
        if (s->ShowsTab() && n-- == 0) return s;
    return nullptr;
}

TECTabSheet* TECPageControl::GetDisplayedPage() const {
    if (FActivePage) return FActivePage;
    return GetVisiblePage(0);
}

// Walks the list in a circle and looks at the start page last, so it can return current itself
// when no other page qualifies. Null means an empty list or no page that passes the test.
TECTabSheet* TECPageControl::FindNextPage(TECTabSheet* current, bool goForward, bool checkTabVisible) const {
    const int count = GetPageCount();
    if (count == 0) return nullptr;
    int start = IndexOfPage(current);
    // For a page not in the list the start is chosen so that the first step lands on an end: going
    // forward count - 1 leads to 0, going back 0 leads to count - 1.
    if (start < 0) start = goForward ? count - 1 : 0;
    int i = start;
    do {
        // Adding count - 1 steps back without a negative operand: with 4 pages, 0 becomes 3 % 4 =
        // 3.
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TECTabSheet* sheet = FPages[static_cast<size_t>(i)];
        if (!checkTabVisible || sheet->ShowsTab()) return sheet;
    } while (i != start);
    return nullptr;
}

void TECPageControl::SelectNextPage() {
    TECTabSheet* next = FindNextPage(FActivePage, true, true);
    if (!next) next = FindNextPage(FActivePage, false, true);
    SetActivePage(next);
}

void TECPageControl::SelectNextPageSafely() {
    try {
        SelectNextPage();
    } catch (...) {
        // A handler's error leaves the page list as it is.
    }
}

void TECPageControl::InsertPage(TECTabSheet* sheet) {
    if (IndexOfPage(sheet) >= 0) return;
    // The sheet is listed and linked before SetActivePage runs, because that call treats an empty
    // list as a special case and sets the enabled state of the listed sheets.
    FPages.push_back(sheet);
    sheet->FPageControl = this;
    SheetBounds(sheet);
    sheet->setVisible(false);
    if (!FActivePage) SetActivePage(sheet);
    // Needed as well as the loop in SetActivePage, which does not run when another page is active
    // already or when OnPageChanging refuses the change.
    sheet->setEnabled(sheet == FActivePage);
    RealignSheets();
    UpdateScrollButtons();
    Invalidate();
    if (OnTabCountChanged) OnTabCountChanged(*this);
}

void TECPageControl::RemovePage(TECTabSheet* sheet) {
    const int index = IndexOfPage(sheet);
    if (index < 0) return;
    // The page that follows a removed active page is the next tab after it
    // (wrapping), else the nearest one before it.
    TECTabSheet* next = nullptr;
    const bool wasActive = FActivePage == sheet;
    if (wasActive) {
        // The search has to come before the erase, since it starts from the sheet's own index. If
        // the sheet is the only one with a tab the search comes back to it, and null is used
        // instead.
        next = FindNextPage(sheet, true, true);
        if (next == sheet) next = nullptr;
    }
    FPages.erase(FPages.begin() + index);
    if (sheet->FPageControl == this) sheet->FPageControl = nullptr;
    if (FHotSheet == sheet) FHotSheet = nullptr;
    if (wasActive) {
        try {
            SetActivePage(next);
        } catch (...) {
            // A handler's error leaves the page list as it is.
        }
        // A change refused by a handler must not leave a page that is gone active.
        if (FActivePage == sheet) FActivePage = nullptr;
    }
    ClampScrollOffsets();
    RealignSheets();
    UpdateScrollButtons();
    Invalidate();
    // Raised last, so the handler sees the shortened list, the new active page and the new layout.
    if (OnTabCountChanged) OnTabCountChanged(*this);
}

void TECPageControl::Loaded() {
    // Each sheet in turn moves to the first place, at or after the scan
    // position, whose sheet remembers an index not lower than its own.
    int scan = 0;
    for (int position = 0; position < GetPageCount(); ++position) {
        TECTabSheet* sheet = FPages[static_cast<size_t>(position)];
        // The sheet passes the test against itself, so the search ends at position at the latest:
        // sheets only move towards the front and those not yet visited stay put. With stored
        // indexes 2, 0, 1 the order becomes 0, 2, 1 and then 0, 1, 2.
        for (int j = scan; j < GetPageCount(); ++j) {
            if (FPages[static_cast<size_t>(j)]->FStoredPageIndex >= sheet->FStoredPageIndex) {
                MovePage(sheet, j);
                scan = j;
                break;
            }
        }
    }
    Invalidate();
}

// --- page changes ---------------------------------------------------------------------------

bool TECPageControl::KeepFocusOffOldPage() {
    // The old page is hidden and disabled next: a focused control on it gives
    // its focus to the page control (or loses it when that takes none).
    QWidget* focused = QApplication::focusWidget();
    if (!FActivePage || !focused || !FActivePage->isAncestorOf(focused)) return true;
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
    else
        focused->clearFocus();
    return true;
}

// Order matters: ask OnPageChanging, move the focus, switch, lay out, then report. The active page
// itself returns early without events; with an empty list nobody is asked, but OnPageChange still
// fires. Handler exceptions pass to the caller.
void TECPageControl::SetActivePage(TECTabSheet* value) {
    if (value == FActivePage) return;
    if (FPages.empty()) {
        FActivePage = value;
        if (OnPageChange) OnPageChange(*this);
        return;
    }
    bool allow = true;
    if (OnPageChanging) OnPageChanging(*this, value, allow);
    if (!allow) return;
    // Must run while FActivePage is still the old page, as it looks for the focused control inside
    // that page.
    if (!KeepFocusOffOldPage()) return;
    FActivePage = value;
    RealignSheets();
    UpdateScrollButtons();
    if (value && !FPageSetting.DoubleSheet()) MakeActiveTabVisible();
    Invalidate();
    // Disabled widgets take neither focus nor input, so keyboard navigation cannot wander into the
    // controls of a page that is not active.
    for (TECTabSheet* sheet : FPages) sheet->setEnabled(sheet == FActivePage);
    if (OnPageChange) OnPageChange(*this);
}

void TECPageControl::SheetTabChanged(TECTabSheet&) {
    ClampScrollOffsets();
    RealignSheets();
    UpdateScrollButtons();
    Invalidate();
}

void TECPageControl::SheetVisibleChanged(TECTabSheet& sheet) {
    // The variant that swallows handler errors is used so that the layout steps below run in any
    // case.
    if (&sheet == FActivePage) SelectNextPageSafely();
    ClampScrollOffsets();
    RealignSheets();
    UpdateScrollButtons();
    Invalidate();
}

void TECPageControl::SettingChanged(bool tabSetting) {
    ClampScrollOffsets();
    RealignSheets();
    if (tabSetting) UpdateScrollButtons();
    Invalidate();
}

// --- properties -----------------------------------------------------------------------------

void TECPageControl::SetBrush(const TQVBrush& value) {
    if (FBrush == value) return;
    FBrush = value;
    Invalidate();
    // Sheets with ParentColor fill themselves with the page control's colour, and repainting the
    // control alone does not redraw these child widgets.
    for (TECTabSheet* sheet : FPages)
        if (sheet->ParentColor()) sheet->update();
}

void TECPageControl::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    Invalidate();
}

void TECPageControl::SetSpiralBrush(const TQVBrush& value) {
    if (FSpiralBrush == value) return;
    FSpiralBrush = value;
    Invalidate();
}

void TECPageControl::SetSpiralVisible(bool value) {
    if (FSpiralVisible == value) return;
    FSpiralVisible = value;
    RealignSheets();
    Invalidate();
}

void TECPageControl::SetBeveled(bool value) {
    if (FBeveled == value) return;
    FBeveled = value;
    Invalidate();
}

void TECPageControl::SetImaging(bool value) {
    if (FImaging == value) return;
    FImaging = value;
    Invalidate();
}

void TECPageControl::SetPicture(const TQVPicture& value) {
    FPicture = value;
    Invalidate();
}

void TECPageControl::SetPictureVertical(const TQVPicture& value) {
    FPictureVertical = value;
    Invalidate();
}

void TECPageControl::SetImages(TECImageList* value) {
    if (FImages == value) return;
    // Done while FImages still points to the old list, the one this listener number belongs to.
    // The listener captures this and must not outlive the link.
    if (FImages && FImagesListener) FImages->RemoveChangeListener(FImagesListener);
    FImagesListener = 0;
    FImages = value;
    if (value) {
        FImagesListener = value->AddChangeListener([this] { Invalidate(); });
        QObject::connect(value, &QObject::destroyed, this, [this] {
            FImagesListener = 0;
            Invalidate();
        });
    }
    UpdateScrollButtons();
    Invalidate();
}

void TECPageControl::Invalidate() {
    FBufferDirty = true;
    update();
}

void TECPageControl::InvalidateRect(const QRect& rect) {
    FBufferDirty = true;
    // The update area grows by one pixel on each side, so a 20 x 20 rectangle at (10, 10) repaints
    // 22 x 22 at (9, 9). The buffer as a whole is marked out of date.
    update(rect.adjusted(-1, -1, 1, 1));
}

// --- input ----------------------------------------------------------------------------------

void TECPageControl::mousePressEvent(QMouseEvent* event) {
    try {
        const QPoint p = event->position().toPoint();
        TECTabSheet* sheet = TabAt(p.x(), p.y());
        if (event->button() == Qt::LeftButton) {
            if (sheet) {
                SetActivePage(sheet);
                // Fires for each left click on a tab, also when the page was active already or a
                // handler refused the change. A right click activates the page without it.
                if (OnTabClick) OnTabClick(*this);
                if (FTabSetting.Style() == TECTabStyle::tsXP) {
                    FPressed = true;
                    Invalidate();
                }
            }
        } else if (event->button() == Qt::RightButton) {
            if (sheet) SetActivePage(sheet);
        }
    } catch (...) {
        // A handler's error ends the click here.
    }
    QWidget::mousePressEvent(event);
}

void TECPageControl::mouseReleaseEvent(QMouseEvent* event) {
    try {
        if (event->button() == Qt::LeftButton) {
            const QPoint p = event->position().toPoint();
            // The tab under the pointer at release counts too: pressing on one tab and letting go
            // over another ends on the second.
            if (TECTabSheet* sheet = TabAt(p.x(), p.y())) SetActivePage(sheet);
            if (FTabSetting.Style() == TECTabStyle::tsXP && FPressed) {
                FPressed = false;
                Invalidate();
            }
        }
    } catch (...) {
    }
    QWidget::mouseReleaseEvent(event);
}

void TECPageControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    TECTabSheet* sheet = TabAt(p.x(), p.y());
    if (FShowHint && sheet && sheet != FHotSheet && !sheet->Hint().isEmpty()) {
        setToolTip(sheet->Hint());
        QToolTip::hideText();
    }
    // sheet is null away from the tabs, so moving off them clears the hot tab as well.
    if (FHotTrack && sheet != FHotSheet) {
        FHotSheet = sheet;
        Invalidate();
    }
    QWidget::mouseMoveEvent(event);
}

void TECPageControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // No move event follows once the pointer is outside, so the hot tab has to be cleared here.
    if (FHotSheet) {
        FHotSheet = nullptr;
        Invalidate();
    }
}

void TECPageControl::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    const int key = event->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    if ((!back && !forward) || !FActivePage) return;
    // QWidget's handler, called above, marks the event as ignored; accepting it afterwards keeps
    // the arrow keys from going on to the parent widget.
    event->accept();
    const int index = IndexOfPage(FActivePage);
    if (index < 0) return;
    try {
        // Skips pages without a tab and stops at the ends instead of wrapping. With page 1 hidden,
        // Right goes from 0 to 2.
        for (int i = back ? index - 1 : index + 1; i >= 0 && i < GetPageCount(); i += back ? -1 : 1) {
            if (FPages[static_cast<size_t>(i)]->ShowsTab()) {
                SetActivePage(FPages[static_cast<size_t>(i)]);
                return;
            }
        }
    } catch (...) {
    }
}

void TECPageControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Invalidate();
}

void TECPageControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    Invalidate();
}

void TECPageControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && FParentColor) Invalidate();
}

void TECPageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ClampScrollOffsets();
    RealignSheets();
    UpdateScrollButtons();
    Invalidate();
}

// --- docking --------------------------------------------------------------------------------

TECTabSheet* TECPageControl::DockClient(QWidget* form) {
    if (!form) return nullptr;
    // Read before setParent, which hides the form. isHidden reports the form's own state, so a
    // form shown inside a window not yet visible still counts as visible.
    const bool wasVisible = !form->isHidden();
    auto* sheet = new TECTabSheet;
    try {
        if (form->isWindow()) sheet->SetCaption(FirstLine(form->windowTitle()));
        sheet->SetPageControl(this);
        form->setParent(sheet, Qt::Widget);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
    } catch (...) {
        // The sheet's destructor takes it out of the page list if it had already been added.
        delete sheet;
        throw;
    }
    sheet->SetTabVisible(wasVisible);
    if (wasVisible) {
        form->show();
        SetActivePage(sheet);
    }
    // Installed last, so the show() above does not reach eventFilter; from here on the sheet
    // follows the form's title and visibility.
    form->installEventFilter(this);
    return sheet;
}

bool TECPageControl::UndockClient(QWidget* form) {
    if (!form) return false;
    auto* sheet = dynamic_cast<TECTabSheet*>(form->parentWidget());
    if (!sheet || IndexOfPage(sheet) < 0) return false;
    const bool wasVisible = !form->isHidden();
    // Removed first, because the reparenting below hides the form and the filter would pass that
    // on to the sheet.
    form->removeEventFilter(this);
    // The form must leave the sheet before the sheet is deleted, since Qt deletes a widget's
    // children with it.
    form->setParent(nullptr, Qt::Window);
    if (wasVisible) form->show();
    RemovePage(sheet);
    delete sheet;
    return true;
}

bool TECPageControl::eventFilter(QObject* watched, QEvent* event) {
    auto* form = qobject_cast<QWidget*>(watched);
    auto* sheet = form ? dynamic_cast<TECTabSheet*>(form->parentWidget()) : nullptr;
    if (sheet && IndexOfPage(sheet) >= 0) {
        try {
            switch (event->type()) {
            case QEvent::WindowTitleChange: sheet->SetCaption(FirstLine(form->windowTitle())); break;
            // The ToParent events tell of the form being shown or hidden itself. Hiding the whole
            // sheet on a page change does not send them, so inactive pages keep their tabs.
            case QEvent::ShowToParent:
                sheet->SetVisible(true);
                sheet->SetTabVisible(true);
                break;
            case QEvent::HideToParent:
                sheet->SetVisible(false);
                sheet->SetTabVisible(false);
                break;
            default: break;
            }
        } catch (...) {
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
