// The drawing-style popups (see stylepopups.h).
#include "editor/tools/popups/stylepopups.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

namespace qv {

void DrawLineStyleSample(TQVCanvas&, const QRect&, int) {}

TQVStylePopup::TQVStylePopup(const char* name, const QString& caption, bool toolWindow)
    : QWidget(nullptr, toolWindow ? Qt::Tool : Qt::Window) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

void TQVStylePopup::Select(int value) {
    if (OnSelect) OnSelect(this, value);
}

void TQVStylePopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQVStylePopup::changeEvent(QEvent* event) { QWidget::changeEvent(event); }

TFColors::TFColors() : TQVStylePopup("FColors", "Colors", true) {}
void TFColors::SetColor(uint32_t color) { FCurrentColor = color; }
TECCharButton* TFColors::ColorButton(int) const { return nullptr; }

TFBrushStyles::TFBrushStyles() : TQVStylePopup("FBrushStyles", "Brush styles", true) {}
void TFBrushStyles::SetBrushStyle(uint8_t) {}

TFLineStyles::TFLineStyles() : TQVStylePopup("FLineStyles", "Line style", true) {}
void TFLineStyles::SetLineStyle(uint8_t) {}

TFLineWidth::TFLineWidth() : TQVStylePopup("FLineWidth", "Line width", true) {}
void TFLineWidth::SetLineWidth(int) {}

TFPointStyles::TFPointStyles() : TQVStylePopup("FPointStyles", "Point style", true) {}
void TFPointStyles::SetPointStyle(int) {}

TOrientation::TOrientation(QWidget* parent) : QWidget(parent) {}
void TOrientation::SetAngle(int angle) { FAngle = angle; }
int TOrientation::AngleAtPoint(int, int) const { return 0; }

TFTextRotate::TFTextRotate() : TQVStylePopup("FTextRotate", "Orientation", true) {}
void TFTextRotate::SetAngle(int) {}

TFChoosePageNumber::TFChoosePageNumber() : TQVStylePopup("FChoosePageNumber", "Number Style", false) {}
void TFChoosePageNumber::SetNumberStyle(uint8_t) {}
void TFChoosePageNumber::SetAlignment(uint8_t) {}
int TFChoosePageNumber::GetNumberStyle() const { return -1; }
uint8_t TFChoosePageNumber::GetAlignment() const { return 0; }

TFChoosePageDate::TFChoosePageDate(std::function<int64_t()>) : TQVStylePopup("FChoosePageDate", "Date format", false) {}
void TFChoosePageDate::SetDateStyle(uint8_t) {}
int TFChoosePageDate::GetDateStyle() const { return -1; }

} // namespace qv
