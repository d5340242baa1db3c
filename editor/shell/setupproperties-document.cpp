// "Document properties": the factory behind the command, over the active
// document's score.
#include "editor/setup/compositionproperties.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QLineEdit>
#include <QPointer>

namespace qv {

void InstallDocumentProperties(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    form.Dialogs.CompositionProperties = [owner](TQVScore& score, const std::string& fileName) {
        if (!owner) return;
        // A dialog of its own for each showing, without owner.
        TFCompositionProperties dialog(*owner);
        dialog.SetScore(&score);
        dialog.EFileName->setText(QString::fromStdString(fileName));
        DialogServices().Exec(dialog);
    };
}

} // namespace qv
