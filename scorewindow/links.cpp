// Links of texts and images: followed with Alt and a click, shown as the
// hint of the item under the mouse.
#include "scorewindow/window.h"

#include "model/graphics.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/routines.h"
#include "model/text.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The link a text or an image carries; empty for other items.
std::string ItemLink(const TQVCalcItem& item) {
    if (!item.Item) return "";
    switch (item.Item->ItemType()) {
    case itText:
        return static_cast<const TQVText*>(item.Item)->SecondText;
    case itImage:
        return static_cast<const TQVImage*>(item.Item)->ImageText;
    default:
        return "";
    }
}

} // namespace

bool TQVWindow::IsOpenableLink(const std::string& link) {
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") return !url.host().isEmpty();
    if (scheme == "mailto") return !url.path().isEmpty();
    if (scheme != "file") return false;
    // Score files: the program's own (and its backups) and MusicXML.
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == "sfd" || suffix == "sfb" || suffix == "xml" || suffix == "musicxml";
}

void TQVWindow::GotoLink(TQVCalcItem* item) {
    if (!item || !item->Item) return;
    const uint8_t type = item->Item->ItemType();
    if (type != itText && type != itImage) return;
    const std::string link = ItemLink(*item);
    TQVStringList list;
    ParseLinkText(link, list);
    if (list.empty() || Upper(list[0]) != "DOC://") {
        // Nothing goes to the host that it could not show as a web, mail
        // or score-file link.
        if (IsOpenableLink(link) && OnGotoLink) OnGotoLink(link);
        return;
    }
    // "doc://page:3", "doc://section:2,measure:5", "doc://measure:4":
    // numbers from 1, a missing or bad one counting as 1.
    int page = 1, section = 1, measure = 1;
    int state = 0;
    for (size_t i = 1; i < list.size(); ++i) {
        const std::string entry = Upper(list[i]);
        switch (state) {
        case 0:
            if (entry == "PAGE:")
                state = 1;
            else if (entry == "SECTION:")
                state = 2;
            else if (entry == "MEASURE:")
                state = 3;
            break;
        case 1:
            page = StrToIntDefault(list[i], 1);
            state = 5;
            break;
        case 2:
            section = StrToIntDefault(list[i], 1);
            state = 4;
            break;
        case 3:
            measure = StrToIntDefault(list[i], 1);
            state = 6;
            break;
        case 4:
            if (entry == "MEASURE:") state = 3;
            break;
        default:
            break;
        }
    }
    if (state == 5)
        SetCursorPage(page - 1);
    else if (state == 4 || state == 6)
        SetCursorPosition(FCursorPage, section - 1, FCursorPart, measure - 1, FCursorStaff, FCursorVoice,
                          FCursorTick, FCursorLine);
}

void TQVWindow::ShowLinkHint(TQVCalcItem* item) {
    if (item == FLinkHintItem) return;
    FLinkHintItem = item;
    if (!item) {
        ShowHintText(QString(), 0);
        return;
    }
    ShowHintText(QString::fromStdString(item->Text + "\r\n" + LinkText), 0);
}

} // namespace qv
