/*
 * Reads a picture file whole and decodes it, both to test it and to show it, then stores the
 * undecoded bytes in the page's picture with a kind taken from the file's suffix. Both failures
 * throw before the picture or the label is touched.
 */
#include "editor/setup/pagepicture.h"

#include "model/page.h"
#include "platform/base/exception.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

#include <vector>

namespace qv {

bool LoadPagePicture(QWidget* parent, const std::string& start,
                     const std::function<std::string(const std::string& start)>& choose,
                     TQVPagePicture& picture, QLabel& shown) {
    std::string file;
    if (choose)
        file = choose(start);
    else
        file = QFileDialog::getOpenFileName(parent, QString(), QString::fromStdString(start),
                                            "Pictures (*.bmp *.jpg *.jpeg *.png *.gif)")
                   .toStdString();
    if (file.empty()) return false;
    QFile input(QString::fromStdString(file));
    if (!input.open(QIODevice::ReadOnly)) throw EQVError("The picture " + file + " cannot be read.");
    const QByteArray bytes = input.readAll();
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes)) throw EQVError("The file " + file + " is not a picture.");
    // Lowercased so that JPG and jpg match. The suffix sets just the stored kind; the pixmap above
    // was decoded from the bytes without it.
    const QString suffix = QFileInfo(input).suffix().toLower();
    const uint16_t kind = suffix == "png"                         ? TQVPagePicture::Png
                          : (suffix == "jpg" || suffix == "jpeg") ? TQVPagePicture::Jpeg
                          : suffix == "gif"                       ? TQVPagePicture::Gif
                                                                  : TQVPagePicture::Bitmap;
    picture.SetGraphic(kind, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    shown.setPixmap(pixmap);
    return true;
}

} // namespace qv
