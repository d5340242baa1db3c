// The pictures of the tool bars' buttons, drawn in code.
#pragma once

#include <QImage>
#include <QString>

namespace qv {

class TECMenu;

// The 16 x 16 picture of a command by its action's name (ANew, AOpen,
// ASave, AUndo, ARedo, ACut, ACopy, APaste, the transport's APlay, APause,
// AStop and the others, ASettings, ABassList); a null image for another name.
QImage ToolBarPicture(const QString& actionName);

// Gives a tool bar an image list of its buttons' pictures: each button
// whose action has one shows it (centred) in place of its caption.
void SetToolBarPictures(TECMenu& bar);

} // namespace qv
