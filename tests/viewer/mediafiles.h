// Sound and movie files made for the viewer's media tests: a WAV of a tone
// and an MJPEG AVI whose frames are drawn by Qt.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qvtest::media {

// RIFF files store numbers with the low byte first. Shifting gives that order on any machine:
// 0x1234 is written as 34 12.
inline void PutU16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
inline void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
inline void SetU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A mono 16-bit WAV of an A (440 Hz) at half level.
inline void WriteToneWav(const std::string& path, double seconds, int rate = 22050) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string out = "RIFF";
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus two bytes per sample.
    PutU32(out, 36 + frames * 2);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes, so 44,100 at the default rate. The block size
    // and the bits per sample after it must agree with this.
    PutU32(out, static_cast<uint32_t>(rate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out += "data";
    PutU32(out, frames * 2);
    // The sample is made signed first and then reinterpreted, since converting a negative double
    // straight to an unsigned type is undefined. -16000 becomes 0xC180 and is stored as 80 C1.
    for (uint32_t i = 0; i < frames; ++i)
        PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * i / rate))));
    std::ofstream(path, std::ios::binary) << out;
}

// An AVI of Motion-JPEG frames: a green field with a red bar that moves
// across it, `frames` frames at `fps`.
inline void WriteMjpegAvi(const std::string& path, int width, int height, int frames, int fps) {
    // All frames are encoded before any header is written, because the headers need the size of
    // the largest one.
    std::vector<QByteArray> jpegs;
    for (int f = 0; f < frames; ++f) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0, 160, 0));
        QPainter painter(&image);
        // Multiplying before dividing keeps the integer steps: at width 320 and 10 frames the bar
        // starts at 0, 32, 64 and so on.
        painter.fillRect(f * width / frames, 0, width / 8, height, QColor(220, 0, 0));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        jpegs.push_back(bytes);
    }
    uint32_t largest = 0;
    for (const QByteArray& jpeg : jpegs) largest = std::max<uint32_t>(largest, static_cast<uint32_t>(jpeg.size()));

    std::string hdrl = "hdrl";
    hdrl += "avih";
    PutU32(hdrl, 56);
    // Microseconds per frame, 40,000 at 25 frames a second; `fps` must not be zero.
    PutU32(hdrl, static_cast<uint32_t>(1000000 / fps));
    PutU32(hdrl, largest * static_cast<uint32_t>(fps));
    PutU32(hdrl, 0);
    PutU32(hdrl, 0x10); // has an index
    PutU32(hdrl, static_cast<uint32_t>(frames));
    PutU32(hdrl, 0);
    PutU32(hdrl, 1);
    PutU32(hdrl, largest);
    PutU32(hdrl, static_cast<uint32_t>(width));
    PutU32(hdrl, static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i) PutU32(hdrl, 0);
    std::string strl = "strl";
    strl += "strh";
    PutU32(strl, 56);
    strl += "vidsMJPG";
    PutU32(strl, 0);
    PutU16(strl, 0);
    PutU16(strl, 0);
    PutU32(strl, 0);
    // Scale 1 and then the rate: their quotient is the frame rate.
    PutU32(strl, 1);
    PutU32(strl, static_cast<uint32_t>(fps));
    PutU32(strl, 0);
    PutU32(strl, static_cast<uint32_t>(frames));
    PutU32(strl, largest);
    PutU32(strl, 0xFFFFFFFF);
    PutU32(strl, 0);
    PutU16(strl, 0);
    PutU16(strl, 0);
    PutU16(strl, static_cast<uint16_t>(width));
    PutU16(strl, static_cast<uint16_t>(height));
    strl += "strf";
    PutU32(strl, 40);
    PutU32(strl, 40);
    PutU32(strl, static_cast<uint32_t>(width));
    PutU32(strl, static_cast<uint32_t>(height));
    PutU16(strl, 1);
    PutU16(strl, 24);
    strl += "MJPG";
    PutU32(strl, static_cast<uint32_t>(width * height * 3));
    for (int i = 0; i < 4; ++i) PutU32(strl, 0);
    hdrl += "LIST";
    // The list's type is already the first four bytes of `strl`, so its length is the size the
    // list needs.
    PutU32(hdrl, static_cast<uint32_t>(strl.size()));
    hdrl += strl;

    std::string movi = "movi";
    std::string index = "idx1";
    PutU32(index, static_cast<uint32_t>(16 * jpegs.size()));
    for (const QByteArray& jpeg : jpegs) {
        index += "00dc";
        PutU32(index, 0x10);
        // The offset counts from the "movi" tag and is taken before the chunk is added. The first
        // is 4; after a frame of 1001 bytes the next is 4 + 8 + 1001 + 1 = 1014.
        PutU32(index, static_cast<uint32_t>(movi.size()));
        PutU32(index, static_cast<uint32_t>(jpeg.size()));
        movi += "00dc";
        PutU32(movi, static_cast<uint32_t>(jpeg.size()));
        movi.append(jpeg.constData(), static_cast<size_t>(jpeg.size()));
        // Chunks start at even offsets, while the size fields keep the length without the padding
        // byte.
        if (jpeg.size() % 2) movi.push_back('\0');
    }
    std::string body = "AVI ";
    body += "LIST";
    PutU32(body, static_cast<uint32_t>(hdrl.size()));
    body += hdrl;
    body += "LIST";
    PutU32(body, static_cast<uint32_t>(movi.size()));
    body += movi;
    body += index;
    std::string out = "RIFF";
    PutU32(out, static_cast<uint32_t>(body.size()));
    out += body;
    std::ofstream(path, std::ios::binary) << out;
}

} // namespace qvtest::media
