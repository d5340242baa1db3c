// The instrument popup of the new part dialog: the catalog by group in a
// small frameless popup; a click on an instrument reports it and closes.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TQVInstrumentDescription;
class TQVInstruments;

class TFChooseInstrument : public QWidget {
public:
    // 232 x 258 pixels; closes on Escape and when it loses the focus, and
    // frees itself once closed.
    TFChooseInstrument(TQVInstruments* catalog, QWidget* parent = nullptr);

    void Fill(const std::string& language);
    // The selected instrument; nil for none or a group.
    const TQVInstrumentDescription* GetSelected() const;
    std::function<void(TFChooseInstrument& sender)> OnInstrumentSelected;

    QTreeWidget* TVInstruments = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NodeClicked(const QTreeWidgetItem* node);

    TQVInstruments* FCatalog;
};

} // namespace qv
