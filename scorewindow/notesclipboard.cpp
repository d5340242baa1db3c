/*
 * Moves score clips and text between a window and the system clipboard through Qt's clipboard
 * object. To copy, the window writes its clip into a memory stream, whose bytes then replace the
 * clipboard content under one private format. To paste, that format's bytes are loaded into a
 * stream and handed to the window's reader. The Has queries pick among the private formats by
 * their order, which SetText therefore has to preserve.
 */
#include "scorewindow/notesclipboard.h"

#include "platform/base/streams.h"
#include "scorewindow/window.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <functional>

namespace qv {

namespace {

QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

const QStringList& PrivateFormats() {
    static const QStringList formats = {TQVNotesClipboard::NotesFormat, TQVNotesClipboard::MeasuresFormat,
                                        TQVNotesClipboard::SectionFormat};
    return formats;
}

void CopyClip(const QString& format, const std::function<void(TQVStream&)>& write) {
    TQVMemoryStream stream;
    write(stream);
    TQVNotesClipboard::SetBuffer(format, stream.Data());
}

// An absent format returns before the reader runs, so the window is not handed an empty stream
// just because the clipboard holds something else. Presence alone counts here; which format is
// newest is IsNewest's question.
void PasteClip(const QString& format, const std::function<void(TQVStream&)>& read) {
    const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
    if (!data || !data->hasFormat(format)) return;
    TQVMemoryStream stream(TQVNotesClipboard::GetBuffer(format));
    read(stream);
}

} // namespace

// Walks the formats backwards and lets the first private one decide. With notes, section and plain
// text in that order, the text is skipped and section is found, so HasSection is true and HasNotes
// false although notes data is present.
bool TQVNotesClipboard::IsNewest(const QString& format) {
    const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
    if (!data) return false;
    const QStringList formats = data->formats();
    for (auto it = formats.crbegin(); it != formats.crend(); ++it)
        if (PrivateFormats().contains(*it)) return *it == format;
    return false;
}

bool TQVNotesClipboard::HasNotes() {
    return IsNewest(NotesFormat);
}
bool TQVNotesClipboard::HasMeasures() {
    return IsNewest(MeasuresFormat);
}
bool TQVNotesClipboard::HasSection() {
    return IsNewest(SectionFormat);
}

bool TQVNotesClipboard::HasText() {
    const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
    return data && data->hasText();
}

void TQVNotesClipboard::CopyNotes(TQVWindow& window) {
    CopyClip(NotesFormat, [&](TQVStream& s) { window.WriteNotesClip(s, 0); });
}
void TQVNotesClipboard::CopyMeasures(TQVWindow& window) {
    CopyClip(MeasuresFormat, [&](TQVStream& s) { window.WriteMeasuresClip(s); });
}
void TQVNotesClipboard::CopySection(TQVWindow& window) {
    CopyClip(SectionFormat, [&](TQVStream& s) { window.WriteSectionClip(s); });
}

void TQVNotesClipboard::PasteNotes(TQVWindow& window) {
    PasteClip(NotesFormat, [&](TQVStream& s) { window.ReadNotesClip(s); });
}
void TQVNotesClipboard::PasteMeasures(TQVWindow& window) {
    PasteClip(MeasuresFormat, [&](TQVStream& s) { window.ReadMeasuresClip(s); });
}
void TQVNotesClipboard::PasteSection(TQVWindow& window) {
    PasteClip(SectionFormat, [&](TQVStream& s) { window.ReadSectionClip(s); });
}

void TQVNotesClipboard::SetBuffer(const QString& format, const std::vector<uint8_t>& bytes) {
    if (!Clipboard()) return;
    // The clipboard takes ownership in setMimeData, so the object is not deleted here.
    auto* data = new QMimeData;
    data->setData(format, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size())));
    Clipboard()->setMimeData(data);
}

std::vector<uint8_t> TQVNotesClipboard::GetBuffer(const QString& format) {
    const QMimeData* data = Clipboard() ? Clipboard()->mimeData() : nullptr;
    if (!data || !data->hasFormat(format)) return {};
    const QByteArray bytes = data->data(format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TQVNotesClipboard::SetText(const QString& text) {
    if (!Clipboard()) return;
    auto* data = new QMimeData;
    // The private formats stay in the order they were placed, the text after them.
    if (const QMimeData* old = Clipboard()->mimeData()) {
        // Copied before setMimeData below, which replaces the object that old points to. Formats
        // other than the private ones are dropped.
        for (const QString& format : old->formats())
            if (PrivateFormats().contains(format)) data->setData(format, old->data(format));
    }
    data->setText(text);
    Clipboard()->setMimeData(data);
}

QString TQVNotesClipboard::Text() {
    return Clipboard() ? Clipboard()->text() : QString();
}

} // namespace qv
