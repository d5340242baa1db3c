// The style bar: the current style of new items and of the selection.
#include "editor/shell/stylebar.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "editor/tools/popups/stylepopups.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "playback/catalogs/fonts.h"
#include "playback/catalogs/styles.h"
#include "scorewindow/window.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <set>

namespace qv {

namespace {

constexpr const char* MusicSection = "Music";
// The style flags and their settings, bit by bit.
constexpr std::array<const char*, 5> FlagNames = {"FontBold", "FontItalic", "FontUnderlite", "FontStrikeOut",
                                                  "FontAntiAlias"};

// Zero stands for the normal scale and gives 100; other values are pulled into 50 to 150, so 30
// gives 50, 200 gives 150 and -5 gives 50.
int ClampScale(int percent)
{
    if (percent == 0)
        return 100;
    return std::clamp(percent, 50, 150);
}

// The text of a field as an integer; the fallback when it is none.
int FieldInteger(const QLineEdit* field, int fallback)
{
    // The whole trimmed text has to be an integer: " 12 " gives 12, while "12.5" or an empty field
    // gives the fallback.
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// A typed number the setter did not take as it stands: the field shows the
// held value (text that is no number stays while it is typed).
void ShowRefused(QLineEdit* field, int held)
{
    // Needed where a clamped value equals the held one: the setter then returns before touching
    // the field. With 150 held and 200 typed, this is what puts 150 back.
    bool ok = false;
    const int typed = field->text().trimmed().toInt(&ok);
    if (ok && typed != held)
        field->setText(QString::number(held));
}

// Goes through QString so that letters outside ASCII are lowered too, which a bytewise conversion
// of the UTF-8 text would miss.
std::string Lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Runs a handler of a control's event: errors go to the message box.
template <typename F>
void Guarded(F&& handler)
{
    // The handlers are called from Qt events, which exceptions must not cross. Anything not
    // derived from std::exception is dropped without a message.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowMessageBlock("Quavertone", error.what(), 0, mbOk);
    } catch (...) {
    }
}

// Enter in a field and leaving it.
class TFieldCommit : public QObject {
public:
    // The field is the parent and deletes this object with itself, so callers create one with new
    // and keep no pointer.
    TFieldCommit(QLineEdit* field, std::function<void()> commit) : QObject(field), FCommit(std::move(commit))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Leaving the field commits and then goes on to the field, which still needs the event. It
        // commits even if nothing was typed, so the commit function must cope with an unchanged
        // text.
        if (event->type() == QEvent::FocusOut)
            Guarded(FCommit);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Guarded(FCommit);
                // Enter is consumed here and reaches neither the field nor a default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FCommit;
};

} // namespace

TQVStyleBar::TQVStyleBar(TFProgramModule& owner) : QObject(&owner), FOwner(owner)
{
    setObjectName("StyleBar");
    // The order matters: the setters run by ReadSettings write into the controls, and the music
    // font menu underlines the entry that matches the text they leave in the field.
    CreateControls();
    ReadSettings();
    BuildMusicFontMenu();
    ShowNoteStyle();
    // What was just read becomes the user's own style. The setters mark a shown selection when
    // they do not write, so that mark is cleared afterwards.
    FSavedStyle = FValues;
    FSelectionShown = false;
}

TQVStyleBar::~TQVStyleBar() = default;

void TQVStyleBar::CreateControls()
{
    TBSettings = new QToolBar(&FOwner);
    TBSettings->setObjectName("TBSettings");
    TBSettings->setMovable(true);
    MTSettings = new TECMenu(TBSettings);
    MTSettings->setObjectName("MTSettings");
    MTSettings->setFixedHeight(26);
    TECMenuItem* bar = MTSettings->Item();
    bar->SetMenuStyle(TECMenuStyle::msToolbar);
    bar->SetButtonHeight(24);
    bar->SetButtonWidth(22);
    bar->BeginUpdate();
    // Makes a menu item with an edit field as its control and returns both, which std::tie below
    // stores in the two members.
    auto field = [&](const char* itemName, const char* fieldName, const char* hint, int width, TECItemKind kind) {
        TECMenuItem* item = bar->AddNew(QString());
        item->setObjectName(itemName);
        item->SetHint(hint);
        item->SetKind(kind);
        auto* edit = new QLineEdit(MTSettings);
        edit->setObjectName(fieldName);
        edit->setToolTip(hint);
        edit->setFixedSize(width, 20);
        edit->move(0, 2);
        item->SetControl(edit);
        return std::pair{item, edit};
    };
    std::tie(MINoteStyle, ENoteStyle) = field("MINoteStyle", "ENoteStyle", "Music font", 90, TECItemKind::ikDropDown);
    std::tie(MIFontName, EFontName) = field("MIFontName", "EFontName", "Font", 130, TECItemKind::ikDropDown);
    std::tie(MIFontSize, EFontSize) = field("MIFontSize", "EFontSize", "Font size", 30, TECItemKind::ikUpDown);
    std::tie(MIFontScale, EFontScale) = field("MIFontScale", "EFontScale", "Symbols scale", 34, TECItemKind::ikUpDown);
    EFontSize->setText("10");
    EFontScale->setText("100");
    auto check = [&](const char* name, const char* caption, const char* hint) {
        TECMenuItem* item = bar->AddNew(caption);
        item->setObjectName(name);
        item->SetHint(hint);
        item->SetKind(TECItemKind::ikCheckBox);
        // The five boxes share one handler, which reads all of their states afresh instead of
        // asking which one was clicked.
        item->OnClick = [this](TECMenuItem*) { Guarded([this] { MIBoldClick(); }); };
        return item;
    };
    MIBold = check("MIBold", "B", "Bold");
    MIItalic = check("MIItalic", "I", "Italic");
    MIUnderline = check("MIUnderline", "U", "Underline");
    MIStrikeOut = check("MIStrikeOut", "S", "Strikeout");
    MIAntiAlias = check("MIAntiAlias", "A", "Anti-Aliasing");
    MITextColor = bar->AddNew(QString());
    MITextColor->setObjectName("MITextColor");
    MITextColor->SetHint("Symbols color");
    MITextColor->SetKind(TECItemKind::ikDropDown);
    MITextColor->OnClick = [this](TECMenuItem*) { Guarded([this] { MITextColorClick(); }); };
    MITextColor->OnDropDownClick = [this](TECMenuItem*) { Guarded([this] { MITextColorDropDownClick(); }); };
    MITextColor->OnDrawItem = [this](TECMenuItem*, TQVCanvas& canvas, const TECItemRect& rect) {
        MITextColorDrawItem(canvas, rect);
    };
    bar->EndUpdate();
    int width = 0;
    for (int i = 0; i < bar->GetCount(); ++i) {
        const TECMenuItem* item = bar->GetItem(i);
        // A field takes 14 pixels more than its edit. The four fields come to 90 + 130 + 30 + 34 +
        // 56 = 340, and six buttons of 22 add 132, so the bar is 472 wide.
        width += item->Control() ? item->Control()->width() + 14 : bar->ButtonWidth();
    }
    // As wide as its items, like the other bars; its band is one of the
    // menu area's (shown and hidden with it, its place written with theirs).
    MTSettings->setFixedWidth(width);
    TBSettings->setFloatable(false);
    TBSettings->setContentsMargins(0, 0, 0, 0);
    TBSettings->addWidget(MTSettings);
    FOwner.addToolBarBreak(Qt::TopToolBarArea);
    FOwner.addToolBar(Qt::TopToolBarArea, TBSettings);
    FOwner.FCoolBands.push_back(TBSettings);
    TBSettings->setVisible(FOwner.FMenuVisible && !FOwner.FFullScreen);

    MINoteStyle->OnDropDownClick = [this](TECMenuItem*) { Guarded([this] { MINoteStyleDropDownClick(); }); };
    MIFontName->OnDropDownClick = [this](TECMenuItem*) { Guarded([this] { MIFontNameDropDownClick(); }); };
    MIFontSize->OnDropDownClick = [this](TECMenuItem* item) {
        Guarded([this, item] { MIFontSizeStep(!item->DownPressed()); });
    };
    MIFontScale->OnDropDownClick = [this](TECMenuItem* item) {
        Guarded([this, item] { MIFontScaleStep(!item->DownPressed()); });
    };
    // The music font can be changed through its menu only; the text font's field stays open for
    // typing.
    ENoteStyle->setReadOnly(true);
    // textEdited is sent for the user's typing but not for setText, so the setters can write into
    // the fields without starting these handlers again.
    QObject::connect(EFontSize, &QLineEdit::textEdited, this, [this] { Guarded([this] { EFontSizeChange(); }); });
    QObject::connect(EFontScale, &QLineEdit::textEdited, this, [this] { Guarded([this] { EFontScaleChange(); }); });
    // A name takes effect on Enter or on leaving the field, not while it is typed, as a half-typed
    // name seldom matches a family.
    new TFieldCommit(EFontName, [this] { EFontNameCommit(); });
    new TFieldCommit(EFontSize, [this] { EFontSizeClick(); });
    new TFieldCommit(EFontScale, [this] { EFontScaleClick(); });

    // The two entries added here hold positions 0 and 1 for good; BuildMusicFontMenu fills the
    // menu from position 2.
    CMNoteStyle = new TECContextMenu(this);
    CMNoteStyle->setObjectName("CMNoteStyle");
    MINormal = CMNoteStyle->Item()->AddNew("Classic");
    MINormal->setObjectName("MINormal");
    MIJass = CMNoteStyle->Item()->AddNew("Jazz");
    MIJass->setObjectName("MIJass");
    for (TECMenuItem* item : {MINormal, MIJass})
        item->OnClick = [this](TECMenuItem* sender) { Guarded([this, sender] { MINormalClick(sender); }); };
    CMFontName = new TECContextMenu(this);
    CMFontName->setObjectName("CMFontName");
    // This entry keeps position 0, and BuildFontMenu places the families from position 1.
    MIDefault = CMFontName->Item()->AddNew("Default");
    MIDefault->setObjectName("MIDefault");
    MIDefault->OnClick = [this](TECMenuItem*) { Guarded([this] { MIDefaultClick(); }); };
}

// --- settings and setters ------------------------------------------------------------------

void TQVStyleBar::ReadSettings()
{
    TQVSettingsStore& store = FOwner.Store();
    // Values read at start go through the setters' rules; nothing is written.
    FShowingSelection = true;
    // These values cannot come out of the setters, which turn an empty name into a caption, raise
    // a negative size to 0, clamp the scale and mask flags and colour. Each setter therefore sees
    // a change and fills its control, even when the stored value is a plain default.
    FValues.FontName.clear();
    FValues.FontSize = -1;
    FValues.FontScale = -1;
    FValues.FontStyle = 0xFF;
    FValues.Color = 0xFFFFFFFF;
    FValues.NoteStyle = -1;
    int noteStyle = store.ReadRegInteger(MusicSection, "NoteStyle", 0);
    const int fonts = FOwner.MusicFonts().GetCount();
    // Valid values are 0, 1 and 12 plus an index into the music fonts. With three fonts, 12 to 14
    // pass, while 5 or 15 falls back to 0.
    if (noteStyle < 0 || (noteStyle > 1 && noteStyle < 12) || noteStyle >= 12 + fonts)
        noteStyle = 0;
    SetNoteStyle(noteStyle);
    SetTextFontName(store.ReadRegString(MusicSection, "FontName", "Times New Roman"));
    SetFontSize(store.ReadRegFloat(MusicSection, "FontSize", 10));
    SetFontScale(store.ReadRegInteger(MusicSection, "FontScale", 100));
    uint8_t flags = 0;
    // Bit i belongs to FlagNames[i]. Only the last one is on by default, so an empty store gives
    // 0x10.
    for (size_t i = 0; i < FlagNames.size(); ++i)
        if (store.ReadRegBool(MusicSection, FlagNames[i], i == 4))
            flags |= static_cast<uint8_t>(1u << i);
    SetFontStyle(flags);
    SetTextColor(static_cast<uint32_t>(store.ReadRegInteger(MusicSection, "TextColor", 0)));
    FShowingSelection = false;
}

std::string TQVStyleBar::ScoreFontName(const std::string& name) const
{
    // Both the literal word and the menu entry's present caption mean the default font, which a
    // score receives as an empty name.
    if (name == "Default" || (MIDefault && name == MIDefault->Caption().toStdString()))
        return {};
    return name;
}

std::string TQVStyleBar::GetTextFontName() const { return ScoreFontName(FValues.FontName); }

std::string TQVStyleBar::InsertFontName() const { return ScoreFontName(InsertStyle().FontName); }

void TQVStyleBar::Changed(const std::function<void()>& write)
{
    // The setters call this after changing FValues. A change that may not be stored is marked
    // instead as a style shown for a selection, so the store keeps the user's own values.
    if (Writing())
        write();
    else
        FSelectionShown = true;
}

void TQVStyleBar::FollowScoreScale()
{
    // The scale comes from the insert style and not from FValues, which may be showing a
    // selection.
    if (TFFileEditor* editor = ActiveEditor(); editor && editor->QVScore)
        editor->QVScore->SetFontScale(InsertStyle().FontScale);
}

void TQVStyleBar::SetNoteStyle(int value)
{
    if (value == FValues.NoteStyle)
        return;
    FValues.NoteStyle = value;
    ShowNoteStyle();
    Changed([&] { FOwner.Store().WriteRegInteger(MusicSection, "NoteStyle", value); });
}

void TQVStyleBar::ShowNoteStyle()
{
    // Values from 12 up index the music fonts, so 13 shows the font at index 1. A value without a
    // record leaves the field empty.
    std::string caption;
    if (FValues.NoteStyle == 0)
        caption = MINormal->Caption().toStdString();
    else if (FValues.NoteStyle == 1)
        caption = MIJass->Caption().toStdString();
    else if (const TQVFontRecord* font = FOwner.MusicFonts().Get(FValues.NoteStyle - 12))
        caption = font->Name;
    ENoteStyle->setText(QString::fromStdString(caption));
}

void TQVStyleBar::SetTextFontName(const std::string& name)
{
    // The default font is held as the menu entry's caption, so the field has a text to show;
    // ScoreFontName turns it back into an empty name.
    const std::string value = name.empty() ? MIDefault->Caption().toStdString() : name;
    if (value == FValues.FontName)
        return;
    FValues.FontName = value;
    EFontName->setText(QString::fromStdString(value));
    QFont font = EFontName->font();
    // The field is drawn in the font it names, and the default is drawn in Times New Roman.
    font.setFamily(QString::fromStdString(GetTextFontName().empty() ? std::string("Times New Roman") : value));
    EFontName->setFont(font);
    Changed([&] { FOwner.Store().WriteRegString(MusicSection, "FontName", value); });
}

void TQVStyleBar::SetFontSize(double size)
{
    // Written as a negation so that a NaN, which fails every comparison, also becomes 0.
    if (!(size >= 0))
        size = 0;
    if (size == FValues.FontSize)
        return;
    FValues.FontSize = size;
    // The field shows whole points while the value and the store keep the fraction: 10.5 is held
    // but shown as 11.
    EFontSize->setText(QString::number(std::lround(size)));
    Changed([&] { FOwner.Store().WriteRegFloat(MusicSection, "FontSize", size); });
}

void TQVStyleBar::SetFontScale(int percent)
{
    // Clamped before the comparison, so asking for 200 while 150 is held counts as no change.
    percent = ClampScale(percent);
    if (percent == FValues.FontScale)
        return;
    FValues.FontScale = percent;
    EFontScale->setText(QString::number(percent));
    Changed([&] { FOwner.Store().WriteRegInteger(MusicSection, "FontScale", percent); });
    FollowScoreScale();
}

void TQVStyleBar::SetFontStyle(uint8_t flags)
{
    // Only the five known bits are kept, which makes equal styles compare equal whatever the upper
    // bits hold.
    flags &= 0x1F;
    if (flags == FValues.FontStyle)
        return;
    FValues.FontStyle = flags;
    ShowFontStyle();
    Changed([&] {
        // All five settings are written on any change: 0x11 stores true for the first and the last
        // and false for the three between.
        for (size_t i = 0; i < FlagNames.size(); ++i)
            FOwner.Store().WriteRegBool(MusicSection, FlagNames[i], (flags >> i) & 1);
    });
}

void TQVStyleBar::ShowFontStyle()
{
    // The order has to match FlagNames and the bit values built in MIBoldClick, since the position
    // in this list is the bit number.
    const std::array<TECMenuItem*, 5> checks = {MIBold, MIItalic, MIUnderline, MIStrikeOut, MIAntiAlias};
    for (size_t i = 0; i < checks.size(); ++i)
        checks[i]->SetChecked((FValues.FontStyle >> i) & 1);
}

void TQVStyleBar::SetTextColor(uint32_t color)
{
    // The top byte is dropped, so 0xFF112233 and 0x112233 are the same colour and the stored
    // integer is not negative.
    color &= 0xFFFFFF;
    if (color == FValues.Color)
        return;
    FValues.Color = color;
    if (MTSettings)
        MTSettings->update();
    Changed([&] { FOwner.Store().WriteRegInteger(MusicSection, "TextColor", static_cast<int32_t>(color)); });
}

void TQVStyleBar::TakeStyleSnapshot()
{
    TFFileEditor* editor = ActiveEditor();
    // A snapshot is taken only when the active editor has nothing to copy, because FValues might
    // otherwise be a selection's style and replace the user's own.
    if (editor && !editor->CanCopy()) {
        FSavedStyle = FValues;
        FSelectionShown = false;
    }
}

void TQVStyleBar::RestoreStyleSnapshot()
{
    // The setters below skip what already matches and show the rest. Closing the program calls
    // this before the settings are left as they stand.
    const TQVStyleValues saved = FSavedStyle;
    SetNoteStyle(saved.NoteStyle);
    SetFontStyle(saved.FontStyle);
    SetTextFontName(saved.FontName);
    SetFontSize(saved.FontSize);
    SetFontScale(saved.FontScale);
    SetTextColor(saved.Color);
    FSelectionShown = false;
    // SetFontScale returns early when the scale is already right, and its own call runs before the
    // selection mark is cleared, so the score is brought into line once more.
    FollowScoreScale();
}

TQVTupletOptions TQVStyleBar::TupletDefaults()
{
    TQVSettingsStore& store = FOwner.Store();
    TQVTupletOptions options;
    options.Bracket = store.ReadRegBool("Notes", "TreoleBracket", true);
    options.Format = store.ReadRegBool("Notes", "TreoleFormat", false);
    options.Number = store.ReadRegBool("Notes", "TreoleNumber", true);
    return options;
}

bool TQVStyleBar::DesignAttachToStaff()
{
    TQVToolPanel* design = FOwner.ToolPanel(tlDesign);
    TQVPaletteAccess* palette = design ? design->PaletteAccess() : nullptr;
    // True only if the design panel's palette exists and does not attach to the page; without a
    // panel or palette the answer is false.
    return palette && !palette->GetAttachToPage();
}

// --- helpers -------------------------------------------------------------------------------------

TFFileEditor* TQVStyleBar::ActiveEditor() { return FOwner.ActiveEditor(); }

void TQVStyleBar::SnapshotRule()
{
    TFFileEditor* editor = ActiveEditor();
    if (editor && !editor->CanCopy())
        TakeStyleSnapshot();
}

void TQVStyleBar::FocusWindow()
{
    // Moving the focus is a courtesy after a command that has already taken effect, so a failure
    // here is dropped.
    try {
        TFFileEditor* editor = ActiveEditor();
        // A lyric lane the bar works for keeps the keyboard (the score
        // window's focus would end its showing of the caret's style).
        if (auto* lane = editor ? dynamic_cast<TQVLyricEditor*>(editor->FFocusedLane.data()) : nullptr) {
            if (lane->isVisible())
                lane->setFocus();
            // Returns for a hidden lane too: as long as a lyric lane is the focused one, the score
            // window is not given the focus.
            return;
        }
        if (editor)
            if (TQVWindow* window = editor->GetActiveWindow())
                if (window->isVisible())
                    window->setFocus();
    } catch (...) {
    }
}

// --- music font ------------------------------------------------------------------------------------

void TQVStyleBar::MINoteStyleDropDownClick()
{
    const QPoint below = ENoteStyle->mapToGlobal(QPoint(0, ENoteStyle->height()));
    CMNoteStyle->Popup(below.x(), below.y());
}

void TQVStyleBar::MINormalClick(TECMenuItem* sender)
{
    const int value = sender == MIJass ? 1 : 0;
    ENoteStyle->setText(sender->Caption());
    SetNoteStyle(value);
    // SetNoteStyle does not touch the snapshot. Without this line, RestoreStyleSnapshot would undo
    // a choice made while a selection was shown.
    FSavedStyle.NoteStyle = value;
    ENoteStyleClick();
    if (TFFileEditor* editor = ActiveEditor())
        editor->ApplyInsertDefaults();
    FocusWindow();
}

void TQVStyleBar::MusicFontMenuItemClick(TECMenuItem* sender)
{
    // Data holds the font's index in the catalogue, not its place in the menu, so the entry for
    // index 2 gives 14.
    const int value = 12 + static_cast<int>(sender->Data);
    ENoteStyle->setText(sender->Caption());
    SetNoteStyle(value);
    FSavedStyle.NoteStyle = value;
    ENoteStyleClick();
    if (TFFileEditor* editor = ActiveEditor())
        editor->ApplyInsertDefaults();
    FocusWindow();
}

void TQVStyleBar::ENoteStyleClick()
{
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    // The selection is changed only in a score that has an active window; the snapshot and focus
    // steps below run either way.
    if (editor->QVScore && editor->GetActiveWindow())
        TQVEditing(*editor->QVScore).SetSelNoteStyle(FValues.NoteStyle);
    SnapshotRule();
    FocusWindow();
}

void TQVStyleBar::BuildMusicFontMenu()
{
    TECMenuItem* root = CMNoteStyle->Item();
    root->BeginUpdate();
    // The first two entries are the fixed ones and are kept.
    int entry = 2;
    const TQVFonts& fonts = FOwner.MusicFonts();
    for (int i = 0; i < fonts.GetCount(); ++i) {
        const TQVFontRecord* font = fonts.Get(i);
        // Fonts missing from the system are passed over, so places and indexes drift apart: with
        // fonts 0 and 2 installed, places 2 and 3 carry Data 0 and 2.
        if (!font || !IsInstalledFamily(font->Name))
            continue;
        TECMenuItem* item = entry < root->GetCount() ? root->GetItem(entry) : root->AddNew(QString());
        item->SetCaption(QString::fromStdString(font->Name));
        item->Data = i;
        item->OnClick = [this](TECMenuItem* sender) { Guarded([this, sender] { MusicFontMenuItemClick(sender); }); };
        ++entry;
    }
    // Entries left from a longer list are removed from the end, which leaves the positions of the
    // others unchanged.
    while (root->GetCount() > entry)
        root->Delete(root->GetCount() - 1);
    for (int i = 0; i < root->GetCount(); ++i) {
        TECMenuItem* item = root->GetItem(i);
        TQVFont font = item->Font();
        font.Underline = item->Caption().compare(ENoteStyle->text(), Qt::CaseInsensitive) == 0;
        item->SetFont(font);
    }
    root->EndUpdate();
}

// --- text font -----------------------------------------------------------------------------------------

std::vector<std::string> TQVStyleBar::InstalledFamilies()
{
    std::vector<std::string> families;
    std::set<std::string> seen;
    for (const QString& family : QFontDatabase::families()) {
        // On Windows a leading @ marks the variant of a family for vertical writing.
        if (family.startsWith('@'))
            continue;
        const std::string name = family.toStdString();
        // Names that differ only in case count as one family, and the first spelling met is kept.
        if (seen.insert(Lower(name)).second)
            families.push_back(name);
    }
    std::sort(families.begin(), families.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return families;
}

bool TQVStyleBar::IsInstalledFamily(const std::string& name)
{
    if (name.empty())
        return false;
    const QString wanted = QString::fromStdString(name);
    for (const QString& family : QFontDatabase::families())
        if (family.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int TQVStyleBar::BuildFontMenu()
{
    TECMenuItem* root = CMFontName->Item();
    root->BeginUpdate();
    const auto families = InstalledFamilies();
    // With the default font the text stays empty, which makes the first family count as the match
    // below.
    const QString typed = GetTextFontName().empty() ? QString() : EFontName->text();
    int underlined = 0;
    for (size_t i = 0; i < families.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        TECMenuItem* item = index < root->GetCount() ? root->GetItem(index) : nullptr;
        if (!item) {
            item = root->AddNew(QString());
            // Reused entries already have this handler, so it is set on new ones only.
            item->OnClick = [this](TECMenuItem* sender) { Guarded([this, sender] { FontMenuItemClick(sender); }); };
        }
        const QString caption = QString::fromStdString(families[i]);
        item->SetCaption(caption);
        // The shortcut column serves as a sample of letters drawn in the family itself, while the
        // caption keeps the menu's font.
        item->SetShortCutText("ABCDabcd ");
        TQVFont sample = item->ShortCutFont();
        sample.Name = families[i];
        item->SetShortCutFont(sample);
        // Only the first family that starts with the field's text is underlined. Its position is
        // returned for scrolling; 0, the default entry, is returned when none matches.
        const bool match = underlined == 0 && (typed.isEmpty() || caption.startsWith(typed, Qt::CaseInsensitive));
        if (match)
            underlined = index;
        TQVFont font = item->Font();
        font.Underline = match;
        item->SetFont(font);
    }
    // The extra one is the default entry at position 0, which is not among the families.
    while (root->GetCount() > static_cast<int>(families.size()) + 1)
        root->Delete(root->GetCount() - 1);
    root->EndUpdate();
    return underlined;
}

void TQVStyleBar::MIFontNameDropDownClick()
{
    const int top = BuildFontMenu();
    const QPoint below = EFontName->mapToGlobal(QPoint(0, EFontName->height()));
    CMFontName->Popup(below.x(), below.y());
    CMFontName->ScrollToItem(top);
}

void TQVStyleBar::FontMenuItemClick(TECMenuItem* sender)
{
    SetTextFontName(sender->Caption().toStdString());
    EFontName->setText(sender->Caption());
    // Taken from FValues after the setter, so the snapshot holds the name in the same form as the
    // bar.
    FSavedStyle.FontName = FValues.FontName;
    EFontNameClick();
    FocusWindow();
}

void TQVStyleBar::MIDefaultClick()
{
    // The empty name asks for the default font; the setter replaces it with the entry's caption.
    SetTextFontName({});
    FSavedStyle.FontName = FValues.FontName;
    EFontNameClick();
    FocusWindow();
}

void TQVStyleBar::EFontNameClick()
{
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    // The selection and the insert defaults are updated before the snapshot, as the snapshot
    // depends on what the editor can copy at that moment.
    editor->ApplySelectionFontName(GetTextFontName());
    editor->ApplyInsertDefaults();
    SnapshotRule();
}

void TQVStyleBar::EFontNameCommit()
{
    const std::string typed = EFontName->text().trimmed().toStdString();
    // Leaving the field without a change ends here and does not touch the selection.
    if (typed == FValues.FontName)
        return;
    std::string family;
    // The comparison ignores case and the installed spelling is taken, so typing "arial" sets
    // "Arial" where that is the family's name.
    for (const std::string& name : InstalledFamilies())
        if (Lower(name) == Lower(typed))
            family = name;
    if (family.empty()) {
        // Not an installed family: the field shows the current font again.
        EFontName->setText(QString::fromStdString(FValues.FontName));
        return;
    }
    SetTextFontName(family);
    FSavedStyle.FontName = FValues.FontName;
    EFontNameClick();
}

// --- size and scale --------------------------------------------------------------------------------------

void TQVStyleBar::MIFontSizeStep(bool up)
{
    // Steps from the held size and not from the rounded text, so 10.5 goes to 11.5. Below zero the
    // setter stops at 0.
    SetFontSize(FValues.FontSize + (up ? 1 : -1));
    EFontSizeClick();
    FocusWindow();
}

void TQVStyleBar::EFontSizeChange()
{
    // Text that is no integer counts as 10.
    const int typed = FieldInteger(EFontSize, 10);
    if (typed == FValues.FontSize)
        return;
    SetFontSize(typed);
    ShowRefused(EFontSize, static_cast<int>(std::lround(FValues.FontSize)));
    // A typed size is the user's own choice and goes into the snapshot even while a selection is
    // shown. The selection itself changes only on Enter or on leaving the field.
    FSavedStyle.FontSize = FValues.FontSize;
    SnapshotRule();
}

void TQVStyleBar::EFontSizeClick()
{
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    // Applies the held size, whose fraction the field does not show.
    editor->ApplySelectionFontSize(FValues.FontSize);
    SnapshotRule();
}

void TQVStyleBar::MIFontScaleStep(bool up)
{
    // The step is 5 percent and the setter clamps it: 100 goes to 105, and 150 stays at 150.
    SetFontScale(FValues.FontScale + (up ? 5 : -5));
    EFontScaleClick();
    FocusWindow();
}

void TQVStyleBar::EFontScaleChange()
{
    const int typed = FieldInteger(EFontScale, 100);
    if (typed == FValues.FontScale)
        return;
    SetFontScale(typed);
    ShowRefused(EFontScale, FValues.FontScale);
    FSavedStyle.FontScale = FValues.FontScale;
    // SetFontScale updated the score before the snapshot had the new scale; this call runs with
    // both in step.
    FollowScoreScale();
    SnapshotRule();
}

void TQVStyleBar::EFontScaleClick()
{
    SetFontScale(FieldInteger(EFontScale, 100));
    // Written in any case, because the setter leaves the text alone when the clamped value equals
    // the held one, and text that is no number has to give way too.
    EFontScale->setText(QString::number(FValues.FontScale));
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    bool changed = false;
    if (editor->QVScore && editor->GetActiveWindow())
        changed = TQVEditing(*editor->QVScore).SetSelFontScale(FValues.FontScale);
    // When the scaling changed something in the selection, the snapshot is left alone; it is tried
    // only when nothing changed.
    if (!changed)
        SnapshotRule();
}

// --- style flags and colour -------------------------------------------------------------------------------

void TQVStyleBar::MIBoldClick()
{
    // The whole set is rebuilt from the boxes, with 1, 2, 4, 8 and 16 in the order of FlagNames:
    // bold with underline gives 5.
    const uint8_t flags = static_cast<uint8_t>((MIBold->Checked() ? 1 : 0) | (MIItalic->Checked() ? 2 : 0) |
                                               (MIUnderline->Checked() ? 4 : 0) | (MIStrikeOut->Checked() ? 8 : 0) |
                                               (MIAntiAlias->Checked() ? 16 : 0));
    SetFontStyle(flags);
    FSavedStyle.FontStyle = flags;
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    editor->ApplySelectionFontStyle(flags);
    SnapshotRule();
    FocusWindow();
}

void TQVStyleBar::MITextColorDropDownClick()
{
    // The answer can arrive after the bar is gone, so the callback holds a guarded pointer and
    // then does nothing.
    auto chosen = [self = QPointer<TQVStyleBar>(this)](uint32_t color) {
        if (self)
            Guarded([&] { self->TextColorChosen(color); });
    };
    // A chooser set from outside takes the place of the popup and reports through the same
    // callback.
    if (ChooseColor) {
        ChooseColor(FValues.Color, chosen);
        return;
    }
    // The colour chooser opens below the button, its right edge at the button's.
    auto* popup = new TFColors;
    popup->SetColor(FValues.Color);
    popup->OnSelect = [chosen](QWidget*, int color) { chosen(static_cast<uint32_t>(color)); };
    const TECItemRect& r = MITextColor->ItemRect();
    // The popup is placed by its right edge: with the button's right side at x = 300 and a popup
    // 180 wide, it starts at 120.
    const QPoint corner = MTSettings->mapToGlobal(QPoint(r.Right, r.Bottom));
    popup->move(corner.x() - popup->width(), corner.y());
    popup->ShowUnder(nullptr);
}

void TQVStyleBar::TextColorChosen(uint32_t color)
{
    SetTextColor(color);
    // A colour the user picks is the user's, whatever is selected.
    FSavedStyle.Color = FValues.Color;
    MITextColorClick();
}

void TQVStyleBar::MITextColorClick()
{
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    editor->ApplySelectionColor(FValues.Color);
    SnapshotRule();
}

void TQVStyleBar::MITextColorDrawItem(TQVCanvas& canvas, const TECItemRect& rect)
{
    // The canvas belongs to the menu's drawing, so its font, pen and brush are put back at the
    // end.
    const int saved = canvas.Save();
    TQVFont font;
    font.Name = "Arial";
    font.Size = 8;
    font.PixelsPerInch = 96;
    canvas.SetFont(font);
    // A clear brush draws the letter without filling the area behind it; the brush set further
    // down fills the strip with the current colour.
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    canvas.TextOut(rect.Left + 4, rect.Top + 4, "C");
    canvas.SetPen(clBlack);
    canvas.SetBrush(FValues.Color);
    // The strip is 12 wide and 4 high, near the bottom of the item and below the letter.
    canvas.Rectangle(rect.Left + 2, rect.Bottom - 8, rect.Left + 14, rect.Bottom - 4);
    canvas.Restore(saved);
}

void TQVStyleBar::ReloadInsertStyle()
{
    try {
        // Emptied first, so that entries of an earlier load do not stay beside those from the
        // templates.
        FOwner.Style().Clear();
        FOwner.Style().LoadFromTemplate(FOwner.UserTemplates(), FOwner.ProgramTemplates());
    } catch (const std::exception& error) {
        ShowMessageBlock("Quavertone", error.what(), 0, mbOk);
    }
}

// --- the main form's side ------------------------------------------------------------------------------------

TQVStyleAccess* TFProgramModule::StyleAccess() { return FStyleBar; }

void TFProgramModule::GetPresentation(int styleId, bool coordinated, float x, float y, TQVPresentation& presentation)
{
    const TQVSettingsValues& v = FSettings.Values();
    // Has to come first, as the assignments below override part of what it fills in. Without a
    // style bar its font values stay.
    InitPresentation(coordinated && v.UseCoordinationStyle ? 1 : 0, presentation, x, y);
    presentation.UseMusicStyle = v.UseMusicStyle ? 1 : 0;
    presentation.UseFontStyle = v.UseFontStyle ? 1 : 0;
    if (FStyleBar) {
        // New items take the user's own style, not a selection's shown.
        const TQVStyleValues& style = FStyleBar->InsertStyle();
        // The note style is narrowed to eight bits, so 12 plus the font's index must not exceed
        // 255.
        presentation.MusicFont = static_cast<uint8_t>(style.NoteStyle);
        presentation.FontName = FStyleBar->InsertFontName();
        presentation.FontSize = static_cast<float>(style.FontSize);
        presentation.FontStyle = style.FontStyle;
        presentation.FontColor = style.Color;
    }
    // Zero means no style, and an unknown id leaves StyleItem as it was. The pointer is borrowed
    // from the entry, which must outlive its use in the presentation.
    if (styleId != 0 && FStyle)
        if (TQVStyleItem* entry = FStyle->Find(static_cast<uint32_t>(styleId)))
            presentation.StyleItem = entry->Item.get();
}

// Without a bar the answer is 0, the same value MINormal sets.
int TFProgramModule::MusicFontIndex() { return FStyleBar ? FStyleBar->InsertStyle().NoteStyle : 0; }

uint32_t TFProgramModule::TextColor() { return FStyleBar ? FStyleBar->InsertStyle().Color : 0; }

} // namespace qv
