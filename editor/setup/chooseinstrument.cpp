/*
 * Shows a small popup with a tree of the catalog's instruments and reports the one the user
 * clicks. A click on an instrument node makes it current, calls OnInstrumentSelected, whose
 * handler can read the choice through GetSelected, and then closes the popup. Escape or loss of
 * focus closes it without that call. Closing also deletes the object.
 */
#include "editor/setup/chooseinstrument.h"

#include "controls/messageblock.h"
#include "editor/setup/instrumentpicker.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {
constexpr int PopupWidth = 232;
constexpr int PopupHeight = 258;
// Layout margin around the tree; paintEvent's dark fill stays visible there as the border. The
// tree gets 228 by 254 pixels.
constexpr int FrameWidth = 2;
} // namespace

TFChooseInstrument::TFChooseInstrument(TQVInstruments* catalog, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), FCatalog(catalog) {
    setObjectName("FChooseInstrument");
    // The popup must be created with new, and holders of a pointer must not use it after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(PopupWidth, PopupHeight);
    TVInstruments = new QTreeWidget(this);
    TVInstruments->setObjectName("TVInstruments");
    TVInstruments->setHeaderHidden(true);
    TVInstruments->setColumnCount(1);
    TVInstruments->setFrameShape(QFrame::NoFrame);
    TVInstruments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVInstruments->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    layout->addWidget(TVInstruments);
    setFocusProxy(TVInstruments);
    connect(TVInstruments, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { NodeClicked(node); });
    Fill({});
}

void TFChooseInstrument::Fill(const std::string& language) { FillCatalogTree(*TVInstruments, FCatalog, language); }

// Follows the tree's current item, which the arrow keys move too, not just the last click.
const TQVInstrumentDescription* TFChooseInstrument::GetSelected() const {
    return NodeDescription(TVInstruments->currentItem());
}

void TFChooseInstrument::NodeClicked(const QTreeWidgetItem* node) {
    // Nodes without a description are not instruments; clicking one leaves the popup open.
    if (!NodeDescription(node)) return;
    TVInstruments->setCurrentItem(const_cast<QTreeWidgetItem*>(node));
    try {
        // Exceptions are caught here because they must not travel through Qt's signal delivery.
        // After the message the popup still closes.
        if (OnInstrumentSelected) OnInstrumentSelected(*this);
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    }
    close();
}

void TFChooseInstrument::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
}

void TFChooseInstrument::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFChooseInstrument::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TVInstruments && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // Focus lost to another popup, such as a context menu, does not count. The visibility test
    // prevents a second close when hiding itself takes the focus away.
    if (watched == TVInstruments && event->type() == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        close();
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
