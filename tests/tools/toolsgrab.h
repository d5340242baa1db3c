// Pictures of the element tools' forms: build/pages/tools/NAME.png.
#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

#include <string>

namespace qvtest {

inline bool SaveToolsGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/tools";
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

} // namespace qvtest
