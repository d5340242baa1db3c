// A slider drawn from pictures: a track of a first end piece, a tiled centre
// piece and a last end piece, and a button whose picture is a strip of
// frames (0 normal, 1 hot, 3 disabled). Position runs from Min (left or top)
// to Max (right or bottom); a click jumps there, the button drags, the arrow
// keys step, Home and End go to the ends.
#pragma once

#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/picture.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace qv {

class TQVBitmapCanvas;

enum class TTrackOrientation : uint8_t { toHorizontal, toVertical };
enum class TImageTrackStyle : uint8_t { itsTrack, itsScroll };

class TECImageTrack : public QWidget {
public:
    explicit TECImageTrack(QWidget* parent = nullptr);

    const TQVPicture& FirstTrackPicture() const { return FFirstTrackPicture; }
    const TQVPicture& CenterTrackPicture() const { return FCenterTrackPicture; }
    const TQVPicture& LastTrackPicture() const { return FLastTrackPicture; }
    const TQVPicture& ButtonPicture() const { return FButtonPicture; }
    // The pictures are copied.
    void SetFirstTrackPicture(const TQVPicture& value);
    void SetCenterTrackPicture(const TQVPicture& value);
    void SetLastTrackPicture(const TQVPicture& value);
    void SetButtonPicture(const TQVPicture& value);

    TTrackOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackOrientation value);
    int Position() const { return FPosition; }
    // Clamped to Min..Max; OnChange fires after every accepted change.
    void SetPosition(int value);
    int Min() const { return FMin; }
    // Ignored above Max; raises Position to it.
    void SetMin(int value);
    int Max() const { return FMax; }
    // Ignored below Min; lowers Position to it (OnChange fires).
    void SetMax(int value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int value);
    TImageTrackStyle Style() const { return FStyle; }
    void SetStyle(TImageTrackStyle value);
    bool DrawProgress() const { return FDrawProgress; }
    void SetDrawProgress(bool value);
    // Insets of the track at its start and end (along it), and across it
    // for the button area when there is no button picture.
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int value);
    int RightOffset() const { return FRightOffset; }
    void SetRightOffset(int value);
    int TopOffset() const { return FTopOffset; }
    void SetTopOffset(int value);
    int BottomOffset() const { return FBottomOffset; }
    void SetBottomOffset(int value);
    // The background (0x00BBGGRR).
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);

    std::function<void(TECImageTrack& sender)> OnChange;
    // Extra marks over the painted control, before it reaches the screen.
    std::function<void(TECImageTrack& sender, TQVBitmapCanvas& canvas, const QRect& rect)> OnPaint;

    // The change of Position per arrow key (at least 1), from the range and
    // the size as they are now.
    int KeyStep() const;
    bool Hot() const { return FHot; }
    bool Dragging() const { return FDragging; }
    // The length along the track less the two offsets.
    int UsableLength() const;
    // The button's rectangle (one pixel wider than the button at each end).
    QRect ButtonRect() const;
    // The point lies on an opaque pixel of the button.
    bool ButtonHit(const QPoint& point) const;
    // The frame of the strip drawn now.
    int ButtonFrame() const;
    // The control as painted (OnPaint included).
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TQVPicture FFirstTrackPicture;
    TQVPicture FCenterTrackPicture;
    TQVPicture FLastTrackPicture;
    TQVPicture FButtonPicture;
    TTrackOrientation FOrientation = TTrackOrientation::toHorizontal;
    int FPosition = 0;
    int FMin = 0;
    int FMax = 100;
    int FButtonWidth = 0;
    int FButtonHeight = 0;
    bool FHot = false;
    TImageTrackStyle FStyle = TImageTrackStyle::itsTrack;
    bool FDrawProgress = false;
    int FLeftOffset = 0;
    int FRightOffset = 0;
    int FTopOffset = 0;
    int FBottomOffset = 0;
    TQVColor FColor = 0xF0F0F0;
    bool FDragging = false;
    bool FInside = false;
    QPoint FLastPoint;
    QPoint FGrabOffset;

    bool Horizontal() const { return FOrientation == TTrackOrientation::toHorizontal; }
    int Along(const QPoint& point) const { return Horizontal() ? point.x() : point.y(); }
    int TrackLength() const { return Horizontal() ? width() : height(); }
    // The button size along the track.
    int ButtonSize() const { return Horizontal() ? FButtonWidth : FButtonHeight; }
    // The current frame of the strip, ButtonWidth x picture height
    // (horizontal) or picture width x ButtonHeight (vertical).
    QImage ButtonImage() const;
    // The top-left corner where the button image is painted.
    QPoint ButtonImageOrigin() const;
    // The position a pointer coordinate along the track stands for.
    int PositionAt(int64_t coordinate) const;
    void SetHot(bool value);
    void Paint(TQVBitmapCanvas& canvas);
};

} // namespace qv
