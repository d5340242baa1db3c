/*
 * Keeps pictures of one size in a vector and tells listeners when it changes. Incoming pictures
 * pass through Fitted, so Draw can paint them without scaling, and edits end in Changed. An index
 * is a position in the vector: Delete moves the later pictures down by one.
 */
#include "controls/common/imagelist.h"

#include "platform/graphics/canvas.h"

#include <algorithm>

namespace qv {

// The lower bound of 1 also keeps the step in AddStrip above zero, without which its loop would
// not end.
TECImageList::TECImageList(int width, int height, QObject* owner)
    : QObject(owner), FWidth(std::max(width, 1)), FHeight(std::max(height, 1)) {}

QImage TECImageList::Fitted(const QImage& image) const {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.width() != FWidth || result.height() != FHeight)
        result = result.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

int TECImageList::Add(const QImage& image) {
    FImages.push_back(Fitted(image));
    Changed();
    return Count() - 1;
}

void TECImageList::AddStrip(const QImage& strip) {
    // Only full widths are taken: at width 16 a strip of 40 gives pictures at 0 and 16, and the
    // last 8 columns are dropped. A taller strip is cropped, a lower one stretched.
    for (int x = 0; x + FWidth <= strip.width(); x += FWidth)
        FImages.push_back(Fitted(strip.copy(x, 0, FWidth, std::min(FHeight, strip.height()))));
    Changed();
}

void TECImageList::Replace(int index, const QImage& image) {
    if (index < 0 || index >= Count()) return;
    FImages[static_cast<size_t>(index)] = Fitted(image);
    Changed();
}

void TECImageList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    FImages.erase(FImages.begin() + index);
    Changed();
}

void TECImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    Changed();
}

QImage TECImageList::Image(int index) const {
    return index >= 0 && index < Count() ? FImages[static_cast<size_t>(index)] : QImage();
}

void TECImageList::Draw(TQVCanvas& canvas, double x, double y, int index, bool enabled) const {
    if (index < 0 || index >= Count()) return;
    const QImage& image = FImages[static_cast<size_t>(index)];
    canvas.DrawImage(x, y, enabled ? image : DisabledImage(image));
}

// Numbers start at 1 and are not reused, so a holder can keep 0 for no listener.
int TECImageList::AddChangeListener(std::function<void()> listener) {
    FListeners.emplace_back(FNextListener, std::move(listener));
    return FNextListener++;
}

void TECImageList::RemoveChangeListener(int id) {
    std::erase_if(FListeners, [id](const auto& entry) { return entry.first == id; });
}

void TECImageList::Changed() {
    // A listener may remove itself or others while it is told.
    const auto listeners = FListeners;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}

QImage DisabledImage(const QImage& image) {
    // Without premultiplied alpha the grey can be set freely, whatever the pixel's transparency.
    // Halving and adding 128 maps black to 128 and white to 255.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return result;
}

} // namespace qv
