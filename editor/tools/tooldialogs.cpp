// The program's entry dialogs (see tooldialogs.h): what all groups share.
#include "editor/tools/tooldialogs.h"

#include "editor/document/documenthost.h"

namespace qv {

TQVToolDialogs::TQVToolDialogs(TQVDocumentHost& host) : FHost(host) {}

QWidget* TQVToolDialogs::Parent() const { return FHost.DialogParent(); }

} // namespace qv
