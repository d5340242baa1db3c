// Setting a translated property of a form by its path ("Caption",
// "BBOk.Caption", "LVVST.Columns[1].Caption"): the first segment is a
// property of the form or the objectName of one of its descendants; then
// only Caption, Hint, Text, Items, Lines and Font, or an indexed collection
// the control declares (Columns[i], Pages[i]) followed by one of them. Qt's
// own widgets are set through their properties; the library's controls
// register setters of their own. Any other path sets nothing.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

class QObject;
class QWidget;

namespace qv {

// The value of an entry: a text, a string list or a font.
struct TECLanguageValue {
    enum TKind { Text, Lines, Font };
    TKind Kind = Text;
    QString String;
    QStringList List;
    QFont FontValue;
};

// Sets what `path` names on `form`; false when nothing was set (no such
// component or property, a value of the wrong kind, an index outside the
// collection). A font replaces the whole font (a bold label turns regular)
// and gives the text its default colour back.
bool SetPropertyByPath(QWidget& form, std::string_view path, const TECLanguageValue& value);

// A library control's setters: one for its own properties and one for a
// property of an item of its collections (Columns, Pages ...). Each answers
// whether it set something; a control whose setter sets nothing is tried as
// the Qt widget it is.
using TECPropertySetter =
    std::function<bool(QObject& control, std::string_view property, const TECLanguageValue& value)>;
using TECItemPropertySetter = std::function<bool(QObject& control, std::string_view collection, int index,
                                                 std::string_view property, const TECLanguageValue& value)>;

// Registers the setters for the controls `matches` accepts; the latest
// registration that matches is asked first.
void RegisterLanguageControl(std::function<bool(const QObject&)> matches, TECPropertySetter setProperty,
                             TECItemPropertySetter setItemProperty = {});

template <class TControl>
void RegisterLanguageControl(TECPropertySetter setProperty, TECItemPropertySetter setItemProperty = {}) {
    RegisterLanguageControl(
        [](const QObject& object) { return dynamic_cast<const TControl*>(&object) != nullptr; },
        std::move(setProperty), std::move(setItemProperty));
}

} // namespace qv
