// Pictures of controls for looking at: a widget (or a rendered image) saved
// as build/pages/controls/NAME.png.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <string>

namespace qvtest {

inline QString ControlGrabPath(const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/controls";
    QDir().mkpath(dir);
    return dir + "/" + QString::fromStdString(name) + ".png";
}

inline bool SaveControlGrab(const QImage& image, const std::string& name) {
    return image.save(ControlGrabPath(name));
}

inline bool SaveControlGrab(QWidget& widget, const std::string& name) {
    return widget.grab().toImage().save(ControlGrabPath(name));
}

} // namespace qvtest
