// The small handle at a panel's edge that hides or shows the panel when
// clicked. Its window is cut to a tab: a trapezoid whose broad side lies
// against the panel edge and whose narrow side, with small chamfered corners,
// points away from it. The control draws itself, tracks the mouse and raises
// OnClick; what a click hides or shows is the form's business.
#pragma once

#include <QPointer>
#include <QPolygon>
#include <QWidget>

#include <functional>

#include "controls/common/imagelist.h"
#include "platform/graphics/graphicstypes.h"

namespace qv {

class TQVCanvas;

// The broad side of the handle (attached to the panel edge).
enum class TECHideShowOrientation { hoLeft, hoTop, hoRight, hoBottom };

class TECHideShow : public QWidget {
public:
    explicit TECHideShow(QWidget* parent = nullptr);
    ~TECHideShow() override;

    const TQVBrush& Brush() const { return FBrush; }
    void SetBrush(const TQVBrush& value);
    // How much narrower the pointing side is at each end, in pixels.
    int Bend() const { return FBend; }
    void SetBend(int value);
    TECHideShowOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECHideShowOrientation value);

    TECImageList* Images() const { return FImages; }
    void SetImages(TECImageList* value);
    int Image() const { return FImage; }
    void SetImage(int value);
    int OverImage() const { return FOverImage; }
    void SetOverImage(int value);
    int PressImage() const { return FPressImage; }
    void SetPressImage(int value);
    // Stored only: a disabled handle shows Image.
    int DisableImage() const { return FDisableImage; }
    void SetDisableImage(int value);

    // 0 normal, 1 over, 2 pressed.
    int State() const { return FState; }
    void SetState(int value);

    // Recomputes the window's shape from the size, Bend and Orientation.
    void UpdateRegion();
    // The shape's polygon and the outline's points for the client rectangle.
    QPolygon RegionPolygon() const;
    QPolygon OutlinePoints() const;

    // The face as painted, for tests and pictures.
    QImage RenderFace();

    std::function<void(TECHideShow&)> OnClick;
    std::function<void(TECHideShow&)> OnDblClick;
    std::function<void(TECHideShow&, QMouseEvent&)> OnMouseDown;
    std::function<void(TECHideShow&, QMouseEvent&)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Paint(TQVCanvas& canvas);
    void Reshape();

    TQVBrush FBrush;
    int FBend = 0;
    TECHideShowOrientation FOrientation = TECHideShowOrientation::hoLeft;
    QPointer<TECImageList> FImages;
    int FImagesListener = 0;
    int FImage = -1;
    int FOverImage = -1;
    int FPressImage = -1;
    int FDisableImage = -1;
    int FState = 0;
    bool FMouseInside = false;
    bool FButtonHeld = false;
};

} // namespace qv
