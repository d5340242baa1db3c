// Help containers and page folders written by the tests, the benchmarks and
// the demo (no help file is shipped with them).
#pragma once

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvhelptest {

inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}
inline void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}

// A container of pages and pictures in the order given. After Build, the
// positions of the directory's offset fields and of the records' length
// fields are known, so that a test can damage them.
struct TContainer {
    struct TPage { std::string Name, Markup; bool Marker = true; };
    struct TPicture { std::string Name; uint16_t Type; std::string Bytes; uint16_t Version = 1; };
    std::vector<TPage> Pages;
    std::vector<TPicture> Pictures;
    bool PictureDirectory = true;
    std::vector<size_t> PageOffsetFields, PageLengthFields, PictureOffsetFields, PictureLengthFields;

    std::vector<uint8_t> Build() {
        std::vector<uint8_t> out;
        out.push_back(0xF0);
        PutU16(out, static_cast<uint32_t>(Pages.size()));
        PageOffsetFields.clear();
        for (const auto& page : Pages) {
            PutU16(out, static_cast<uint32_t>(page.Name.size()));
            out.insert(out.end(), page.Name.begin(), page.Name.end());
            PageOffsetFields.push_back(out.size());
            PutU32(out, 0);
        }
        PictureOffsetFields.clear();
        if (PictureDirectory) {
            out.push_back(0xF2);
            PutU16(out, static_cast<uint32_t>(Pictures.size()));
            for (const auto& picture : Pictures) {
                PutU16(out, static_cast<uint32_t>(picture.Name.size()));
                out.insert(out.end(), picture.Name.begin(), picture.Name.end());
                PictureOffsetFields.push_back(out.size());
                PutU32(out, 0);
            }
        }
        PageLengthFields.clear();
        for (size_t i = 0; i < Pages.size(); ++i) {
            SetU32(out, PageOffsetFields[i], static_cast<uint32_t>(out.size()));
            out.push_back(Pages[i].Marker ? 0xF1 : 0x00);
            PageLengthFields.push_back(out.size());
            PutU32(out, static_cast<uint32_t>(Pages[i].Markup.size()));
            out.insert(out.end(), Pages[i].Markup.begin(), Pages[i].Markup.end());
        }
        PictureLengthFields.clear();
        for (size_t i = 0; i < Pictures.size() && PictureDirectory; ++i) {
            SetU32(out, PictureOffsetFields[i], static_cast<uint32_t>(out.size()));
            PutU16(out, Pictures[i].Version);
            PutU16(out, Pictures[i].Type);
            PictureLengthFields.push_back(out.size());
            PutU32(out, static_cast<uint32_t>(Pictures[i].Bytes.size()));
            out.insert(out.end(), Pictures[i].Bytes.begin(), Pictures[i].Bytes.end());
        }
        return out;
    }
};

// The bytes of a picture file of one colour in a format ("BMP", "PNG", "GIF"...).
inline std::string PictureFile(int width, int height, QColor color, const char* format = "BMP") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace qvhelptest
