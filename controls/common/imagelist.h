// An image list: pictures of one size that buttons, menus and editors draw by
// index. Holders keep it by QPointer and hear of its changes through
// listeners, so a list freed before its users is never drawn from.
#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <vector>

namespace qv {

class TQVCanvas;

class TECImageList : public QObject {
public:
    TECImageList(int width, int height, QObject* owner = nullptr);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Adds an image, scaled to the list's size when it has another; its index.
    int Add(const QImage& image);
    // Adds the pictures of a strip laid side by side, each the list's width.
    void AddStrip(const QImage& strip);
    void Replace(int index, const QImage& image);
    void Delete(int index);
    void Clear();
    // The image at an index; a null image outside the list.
    QImage Image(int index) const;

    // Draws an image with its top-left corner at (x, y); a disabled one in
    // grey, lighter. An index outside the list draws nothing.
    void Draw(TQVCanvas& canvas, double x, double y, int index, bool enabled = true) const;

    // A listener hears every change of the images; the returned number
    // removes it.
    int AddChangeListener(std::function<void()> listener);
    void RemoveChangeListener(int id);

private:
    int FWidth;
    int FHeight;
    std::vector<QImage> FImages;
    std::vector<std::pair<int, std::function<void()>>> FListeners;
    int FNextListener = 1;

    QImage Fitted(const QImage& image) const;
    void Changed();
};

// The disabled look of an image: grey, lighter, its transparency kept.
QImage DisabledImage(const QImage& image);

} // namespace qv
