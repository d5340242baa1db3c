// The clipboard of the score windows: notes, measures and whole pieces travel
// between windows (and between documents of one program run) as the bytes of
// three private MIME types on the system clipboard.
//
// Copying a clip replaces what the clipboard held; copying text keeps the
// private formats that are there. When more than one private format is on
// the clipboard, the one placed last (the last of them in formats()) is the
// one a paste takes.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qv {

class TQVWindow;

class TQVNotesClipboard {
public:
    static inline const QString NotesFormat = QStringLiteral("application/x-qv-notes");
    static inline const QString MeasuresFormat = QStringLiteral("application/x-qv-measures");
    static inline const QString SectionFormat = QStringLiteral("application/x-qv-section");

    // Whether the newest private format on the clipboard is the one asked for.
    static bool HasNotes();
    static bool HasMeasures();
    static bool HasSection();
    // The clipboard offers text.
    static bool HasText();

    // The window's clip of each kind, replacing what the clipboard held.
    static void CopyNotes(TQVWindow& window);
    static void CopyMeasures(TQVWindow& window);
    static void CopySection(TQVWindow& window);
    // Hands the clip of each kind to the window's reader; nothing when the
    // clipboard holds no such data.
    static void PasteNotes(TQVWindow& window);
    static void PasteMeasures(TQVWindow& window);
    static void PasteSection(TQVWindow& window);

    // Puts bytes on the clipboard under a format, replacing what it held.
    static void SetBuffer(const QString& format, const std::vector<uint8_t>& bytes);
    // The bytes of a format; empty when the clipboard has none.
    static std::vector<uint8_t> GetBuffer(const QString& format);
    // Puts text on the clipboard; the private formats there stay.
    static void SetText(const QString& text);
    static QString Text();

private:
    static bool IsNewest(const QString& format);
};

} // namespace qv
