/*
 * Finds the target that a dotted path names below a form and writes a text, a string list or a
 * font to it. SetPropertyByPath splits the path and decides between the form itself, one of its
 * components and an item of a component's collection; SetProperty and SetItemProperty then do the
 * writing. Both ask the registered setters first, newest to oldest, and turn to the built-in cases
 * for Qt's classes only when none of them took the value. The registrations sit in one list shared
 * by the whole program, so a control's setters must be registered before a path that needs them is
 * set. Every step answers with a bool, and a false travels back to the caller as "nothing was
 * set".
 */
#include "controls/language/propertypath.h"

#include "model/routines.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <charconv>
#include <vector>

namespace qv {

namespace {

// Either setter may be empty, and the loops test for that before calling it. Matches is called
// without such a test, so it must hold a callable.
struct TRegistration {
    std::function<bool(const QObject&)> Matches;
    TECPropertySetter SetProperty;
    TECItemPropertySetter SetItemProperty;
};

// The list is built on the first call rather than at namespace level, because registrations also
// arrive while other files' static objects are initialised (the menu items register that way) and
// must find a constructed vector.
std::vector<TRegistration>& Registrations() {
    static std::vector<TRegistration> registrations;
    return registrations;
}

bool Same(std::string_view a, std::string_view b) {
    return SameText(std::string(a), std::string(b));
}

// The properties a path may end in.
bool IsTranslatable(std::string_view name) {
    for (const char* known : {"Caption", "Hint", "Text", "Items", "Lines", "Font"})
        if (Same(name, known)) return true;
    return false;
}

// Name is a view into the caller's path, so a segment must not outlive the string it was parsed
// from.
struct TSegment {
    std::string_view Name;
    bool Indexed = false;
    int Index = -1; // -1 also for an index that is not a number
};

// "Columns[1]" gives Name "Columns", Indexed true and Index 1: the bracket is at 7 of 10
// characters, so one digit is read from position 8. "Caption" keeps its whole text as Name with
// Indexed false.
TSegment ParseSegment(std::string_view text) {
    TSegment segment{text};
    const size_t bracket = text.find('[');
    if (bracket == std::string_view::npos) return segment;
    segment.Name = text.substr(0, bracket);
    segment.Indexed = true;
    // The index runs to the segment's last character, the closing bracket.
    const std::string_view digits =
        bracket + 1 < text.size() ? text.substr(bracket + 1, text.size() - bracket - 2) : std::string_view();
    int index = 0;
    // from_chars stops at the first character that is no digit, so comparing its end with the end
    // of the digits refuses "1x", and a number too large for int comes back as an error. "-3" does
    // parse, and SetItemProperty turns it away as negative.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size())
        segment.Index = index;
    return segment;
}

// Gives the widget's texts the application's default colours, as a newly
// made font would.
void ResetTextColour(QWidget& widget) {
    // Only the three text roles are taken from the standard palette, in each of the three groups;
    // backgrounds and other colours of the widget stay as they are.
    QPalette palette = widget.palette();
    const QPalette standard = QApplication::palette(&widget);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, standard.color(group, role));
    widget.setPalette(palette);
}

void SetItems(QComboBox& box, const QStringList& items) {
    // A translation keeps the choice where the list keeps its length.
    const int current = box.currentIndex();
    // Without the blocker, clearing and refilling would report selection changes to the program's
    // handlers though the user chose nothing.
    const QSignalBlocker quiet(box);
    box.clear();
    box.addItems(items);
    // The choice is taken back by position, not by text: row 2 of three returns in another list of
    // three, but in a list of two the test 2 < 2 fails and it is not restored.
    if (current >= 0 && current < box.count()) box.setCurrentIndex(current);
}

void SetItems(QListWidget& list, const QStringList& items) {
    const int current = list.currentRow();
    const QSignalBlocker quiet(list);
    // Clearing deletes the old items, so icons, check states or data attached to them are gone;
    // the new ones carry only their text.
    list.clear();
    list.addItems(items);
    if (current >= 0 && current < list.count()) list.setCurrentRow(current);
}

// The kind of value must fit the property: a font for Font, a list for Items and Lines, a text for
// the others. A mismatch returns false before the widget is touched.
bool SetWidgetProperty(QWidget& widget, bool isForm, std::string_view property,
                       const TECLanguageValue& value) {
    if (Same(property, "Font")) {
        if (value.Kind != TECLanguageValue::Font) return false;
        widget.setFont(value.FontValue);
        ResetTextColour(widget);
        return true;
    }
    if (Same(property, "Items") || Same(property, "Lines")) {
        if (value.Kind != TECLanguageValue::Lines) return false;
        if (Same(property, "Items")) {
            if (auto* box = qobject_cast<QComboBox*>(&widget)) return SetItems(*box, value.List), true;
            if (auto* list = qobject_cast<QListWidget*>(&widget)) return SetItems(*list, value.List), true;
            return false;
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget))
            return edit->setPlainText(value.List.join('\n')), true;
        if (auto* edit = qobject_cast<QTextEdit*>(&widget))
            return edit->setPlainText(value.List.join('\n')), true;
        return false;
    }
    if (value.Kind != TECLanguageValue::Text) return false;
    const QString& text = value.String;
    if (Same(property, "Hint")) {
        widget.setToolTip(text);
        return true;
    }
    if (Same(property, "Caption")) {
        // The form is settled before any cast, so its caption is the window title whatever class
        // it has.
        if (isForm) return widget.setWindowTitle(text), true;
        if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return button->setText(text), true;
        if (auto* label = qobject_cast<QLabel*>(&widget)) return label->setText(text), true;
        if (auto* group = qobject_cast<QGroupBox*>(&widget)) return group->setTitle(text), true;
        if (auto* menu = qobject_cast<QMenu*>(&widget)) return menu->setTitle(text), true;
        // This test has to follow the QMenu cast: a menu is a window of its own to Qt, and its
        // caption would otherwise end up as a window title.
        if (widget.isWindow()) return widget.setWindowTitle(text), true;
        return false;
    }
    if (Same(property, "Text")) {
        if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->setText(text), true;
        // A combo box with a fixed list has no edit text to set, so it falls through to false and
        // keeps its choice.
        if (auto* box = qobject_cast<QComboBox*>(&widget); box && box->isEditable())
            return box->setEditText(text), true;
        if (auto* edit = qobject_cast<QPlainTextEdit*>(&widget)) return edit->setPlainText(text), true;
        if (auto* edit = qobject_cast<QTextEdit*>(&widget)) return edit->setPlainText(text), true;
    }
    return false;
}

bool SetActionProperty(QAction& action, std::string_view property, const TECLanguageValue& value) {
    if (Same(property, "Font")) {
        if (value.Kind != TECLanguageValue::Font) return false;
        action.setFont(value.FontValue);
        return true;
    }
    if (value.Kind != TECLanguageValue::Text) return false;
    if (Same(property, "Caption")) return action.setText(value.String), true;
    if (Same(property, "Hint")) return action.setToolTip(value.String), true;
    return false;
}

// The name is checked before the registrations are asked, so a registered setter is called only
// with one of the six known properties. A setter that answers false passes the request on to the
// next older match and finally to the Qt cases.
bool SetProperty(QObject& object, bool isForm, std::string_view property, const TECLanguageValue& value) {
    if (!IsTranslatable(property)) return false;
    const auto& registrations = Registrations();
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it)
        if (it->SetProperty && it->Matches(object) && it->SetProperty(object, property, value)) return true;
    if (auto* action = qobject_cast<QAction*>(&object)) return SetActionProperty(*action, property, value);
    if (auto* widget = qobject_cast<QWidget*>(&object))
        return SetWidgetProperty(*widget, isForm, property, value);
    return false;
}

// Columns of list views and grids, pages of page controls.
bool SetItemProperty(QObject& object, std::string_view collection, int index, std::string_view property,
                     const TECLanguageValue& value) {
    // Only the lower bound can be checked here, since the size depends on the collection.
    // Registered setters must compare the index with their own count.
    if (index < 0 || !IsTranslatable(property)) return false;
    const auto& registrations = Registrations();
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it)
        if (it->SetItemProperty && it->Matches(object) &&
            it->SetItemProperty(object, collection, index, property, value))
            return true;
    if (value.Kind != TECLanguageValue::Text) return false;
    if (Same(collection, "Columns") && Same(property, "Caption")) {
        if (auto* tree = qobject_cast<QTreeWidget*>(&object); tree && index < tree->columnCount()) {
            tree->headerItem()->setText(index, value.String);
            return true;
        }
        if (auto* table = qobject_cast<QTableWidget*>(&object); table && index < table->columnCount()) {
            // A column whose header was never set has no header item and shows its number; it gets
            // a new item, which the table then owns.
            if (QTableWidgetItem* header = table->horizontalHeaderItem(index))
                header->setText(value.String);
            else
                table->setHorizontalHeaderItem(index, new QTableWidgetItem(value.String));
            return true;
        }
    }
    if (Same(collection, "Pages")) {
        auto* pages = qobject_cast<QTabWidget*>(&object);
        if (!pages || index >= pages->count()) return false;
        if (Same(property, "Caption")) return pages->setTabText(index, value.String), true;
        if (Same(property, "Hint")) return pages->setTabToolTip(index, value.String), true;
    }
    return false;
}

QObject* FindComponent(QWidget& form, std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // The exact name goes first, so that of two components differing only in case the one written
    // in the path wins. The search covers descendants at every depth.
    if (QObject* exact = form.findChild<QObject*>(wanted)) return exact;
    for (QObject* child : form.findChildren<QObject*>())
        if (child->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return child;
    return nullptr;
}

} // namespace

// Entries are only appended and stay until the program ends, so whatever the callables capture
// must remain valid that long.
void RegisterLanguageControl(std::function<bool(const QObject&)> matches, TECPropertySetter setProperty,
                             TECItemPropertySetter setItemProperty) {
    Registrations().push_back({std::move(matches), std::move(setProperty), std::move(setItemProperty)});
}

bool SetPropertyByPath(QWidget& form, std::string_view path, const TECLanguageValue& value) {
    std::vector<std::string_view> segments;
    // "LVVST.Columns[1].Caption" yields three segments. An empty path yields one empty segment, so
    // segments[0] always exists.
    for (size_t from = 0;;) {
        const size_t dot = path.find('.', from);
        segments.push_back(
            path.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    const TSegment first = ParseSegment(segments[0]);
    // An empty name would match the first descendant that has no objectName.
    if (first.Name.empty()) return false;
    // A property of the form itself.
    if (!first.Indexed && IsTranslatable(first.Name))
        return segments.size() == 1 && SetProperty(form, true, first.Name, value);
    // Else a component of the form by its name (ignoring case, as names are).
    QObject* component = FindComponent(form, first.Name);
    // A component's name alone sets nothing, and a component cannot carry an index itself; only
    // its collections can.
    if (!component || first.Indexed || segments.size() < 2) return false;
    const TSegment second = ParseSegment(segments[1]);
    if (!second.Indexed) return segments.size() == 2 && SetProperty(*component, false, second.Name, value);
    return segments.size() == 3 && SetItemProperty(*component, second.Name, second.Index, segments[2], value);
}

} // namespace qv
