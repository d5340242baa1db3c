// Cut, Copy and Paste in the score window through the clipboard (offscreen
// Qt keeps it in the process): whole measures, a whole piece, text being
// edited and a picture; the private formats; and damaged clips, which are
// refused before anything of the score changes.
#include <gtest/gtest.h>

#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "scorewindow/measuresclipreader.h"
#include "scorewindow/notesclipboard.h"
#include "scorewindow/window.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

const bool ServicesInstalled = (InstallLayoutEngine(), true);

using TBytes = std::vector<uint8_t>;

// One piece of Parts parts (one staff each) in Measures 4/4 measures; every
// measure holds a quarter note whose pitch tells its part and measure, and a
// drag offset that tells them too. Shown in a window.
struct TClipScore {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TQVWindow* window = nullptr;
    int pasteChanged = 0;

    explicit TClipScore(int parts, int measures = 6) {
        for (int p = 0; p < parts; ++p) {
            auto* part = new TQVPart(piece);
            auto* staff = new TQVStaff(part);
            if (staff->GetVoiceCount() < 1) staff->AddNewVoice();
            part->EnsureMeasure(measures - 1);
            for (int m = 0; m < measures; ++m) {
                TQVMeasure* measure = part->GetMeasure(m);
                measure->Data().SetI16(MeasureRec::DragOffset, static_cast<int16_t>(10 * p + m + 1));
                AddNote(part, measure, 0x30 + 8 * p + m);
            }
            score.InitDefaultClef(CreateItem(itClef, part->GetMeasure(0)));
        }
        piece->EnsureColumn(measures - 1);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        score.Relayout(0, -1, -1);
        host->resize(1000, 700);
        window = new TQVWindow(host.get());
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&score);
        window->UpdatePages();
        score.SetActiveWindow(window);
        window->OnPasteChanged = [this] { ++pasteChanged; };
    }
    ~TClipScore() { host.reset(); }

    static void AddNote(TQVPart* part, TQVMeasure* measure, int pitch) {
        TQVItem* item = CreateItem(itNote, measure);
        TQVRecord& r = item->Data();
        r.SetU16(NoteRec::Position, 0);
        r.SetU16(NoteRec::Duration, 128);
        r.SetU16(NoteRec::Length, 128);
        r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
        r.SetU8(NoteRec::VoiceCode, 0);
        TQVVoiceRef ref;
        ref.VoiceIndex = 0;
        ref.VoiceId = static_cast<uint16_t>(part->GetStaff(0)->GetVoice(0)->VoiceId());
        item->VoiceRef = ref;
    }

    TQVPart* Part(int p) const { return piece->GetPart(p); }
    // What tells a measure apart: its drag offset (10 x part + measure + 1
    // as made) and the pitch of its first note (0 without one).
    std::pair<int, int> Mark(int part, int measure) const {
        const TQVMeasure* m = Part(part)->GetMeasure(measure);
        int pitch = 0;
        for (const TQVItem* item : m->Items())
            if (item->ItemType() == itNote) {
                pitch = item->Data().U8(NoteRec::Pitch);
                break;
            }
        return {m->Data().I16(MeasureRec::DragOffset), pitch};
    }
    static TBytes MeasureBytes(const TQVMeasure* measure) {
        TQVMemoryStream s;
        measure->SaveToStream(s);
        return s.Data();
    }
    TBytes Bytes() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
    // Selects the measure area of a part's measure.
    void SelectMeasure(int part, int column) {
        TQVColumnLayout& c = *piece->ColumnLayouts()[static_cast<size_t>(column)];
        const TQVMeasure* measure = Part(part)->GetMeasure(column);
        for (size_t i = 0; i < c.ItemCount; ++i)
            if (c.Items[i]->Kind == CalcKind::MeasureHandle && c.Items[i]->Item == measure) {
                window->SelectItem(c.Items[i].get(), false);
                return;
            }
        FAIL() << "no measure area for part " << part << " column " << column;
    }
    void SelectColumn(int column) {
        for (int p = 0; p < piece->GetPartCount(); ++p)
            SelectMeasure(p, column);
    }
    void Cursor(int measure) {
        window->FCursorPiece = 0;
        window->FCursorPart = 0;
        window->FCursorMeasure = measure;
        window->FCursorTick = 0;
    }
    // The entries of the selection lists.
    int SelectedEntries() const {
        int n = 0;
        for (const auto& record : window->FSelPieces)
            for (int m = 0; m < record->MeasureCount(); ++m)
                if (const auto* list = record->MeasureList(m)) n += static_cast<int>(list->size());
        return n;
    }
    // Every part holds as many measures as the piece has columns.
    void ExpectAligned() const {
        for (int p = 0; p < piece->GetPartCount(); ++p)
            EXPECT_EQ(Part(p)->GetMeasureCount(), piece->GetColumnCount()) << "part " << p;
    }
};

TBytes ClipboardBytes(const QString& format) {
    return TQVNotesClipboard::GetBuffer(format);
}

void PutOnClipboard(const QString& format, const TBytes& bytes) {
    TQVNotesClipboard::SetBuffer(format, bytes);
}

// Writes a valid clip as a seed of the clip readers' fuzz target when the
// environment asks for it (QV_WRITE_FUZZ_CLIPS names the folder).
void WriteSeed(const std::string& name, const TBytes& bytes) {
    const char* dir = std::getenv("QV_WRITE_FUZZ_CLIPS");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutU16(TBytes& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(TBytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Measures 3 and 5 of every part copied and pasted at measure 1 land at 1
// and 2 with the bytes they had, in one undo step that gives the score back.
TEST(Clipboard, MeasuresCopiedAndPastedInColumnOrder) {
    TClipScore s(4, 7);
    const std::vector<TBytes> three = {TClipScore::MeasureBytes(s.Part(0)->GetMeasure(3)),
                                       TClipScore::MeasureBytes(s.Part(3)->GetMeasure(3))};
    const TBytes five = TClipScore::MeasureBytes(s.Part(2)->GetMeasure(5));
    s.SelectColumn(5);
    s.SelectColumn(3);
    s.Cursor(0);
    s.window->CopyMeasuresToClipboard();
    EXPECT_EQ(s.pasteChanged, 1);
    ASSERT_TRUE(TQVNotesClipboard::HasMeasures());
    EXPECT_TRUE(s.window->CanPasteMeasures());
    EXPECT_TRUE(s.window->CanPaste());
    const TBytes clip = ClipboardBytes(TQVNotesClipboard::MeasuresFormat);
    WriteSeed("measures-two-columns-four-parts.bin", clip);
    const TQVMeasuresClipLayout layout = ParseMeasuresClip(clip.data(), clip.size());
    ASSERT_EQ(layout.Columns.size(), 2u);
    EXPECT_EQ(layout.Columns[0].TimeSignature, 0x0404);
    for (const auto& column : layout.Columns) {
        EXPECT_TRUE(column.HasColumn);
        ASSERT_EQ(column.Parts.size(), 4u);
        for (const auto& part : column.Parts)
            EXPECT_TRUE(part.Present);
    }

    const TBytes before = s.Bytes();
    const int undo = s.score.GetUndoCount();
    s.Cursor(1);
    s.window->PasteMeasuresFromClipboard();
    EXPECT_EQ(s.piece->GetColumnCount(), 9);
    s.ExpectAligned();
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(s.Mark(p, 0), std::make_pair(10 * p + 1, 0x30 + 8 * p)) << p;
        EXPECT_EQ(s.Mark(p, 1), std::make_pair(10 * p + 4, 0x30 + 8 * p + 3)) << p;
        EXPECT_EQ(s.Mark(p, 2), std::make_pair(10 * p + 6, 0x30 + 8 * p + 5)) << p;
        EXPECT_EQ(s.Mark(p, 3), std::make_pair(10 * p + 2, 0x30 + 8 * p + 1)) << p;
    }
    EXPECT_EQ(TClipScore::MeasureBytes(s.Part(0)->GetMeasure(1)), three[0]);
    EXPECT_EQ(TClipScore::MeasureBytes(s.Part(3)->GetMeasure(1)), three[1]);
    EXPECT_EQ(TClipScore::MeasureBytes(s.Part(2)->GetMeasure(2)), five);
    // The pasted columns are laid out.
    EXPECT_GE(s.piece->PlacedColumns(), 9);
    ASSERT_EQ(s.score.GetUndoCount(), undo + 1);
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == before);
}

// Copy measure with part 1's measure not selected: flag 0 for it, and the
// paste gives it an empty measure; with no whole measure selected the
// cursor's column goes with every flag 0. A column without a layout record
// writes time signature 0.
TEST(Clipboard, MeasureFlagsAndEmptyMeasures) {
    TClipScore s(2);
    s.SelectMeasure(0, 2);
    s.window->CopyMeasuresToClipboard();
    TBytes clip = ClipboardBytes(TQVNotesClipboard::MeasuresFormat);
    WriteSeed("measures-one-part-selected.bin", clip);
    TQVMeasuresClipLayout layout = ParseMeasuresClip(clip.data(), clip.size());
    ASSERT_EQ(layout.Columns.size(), 1u);
    ASSERT_EQ(layout.Columns[0].Parts.size(), 2u);
    EXPECT_TRUE(layout.Columns[0].Parts[0].Present);
    EXPECT_FALSE(layout.Columns[0].Parts[1].Present);

    s.window->ClearSelection(true);
    s.Cursor(0);
    s.window->PasteMeasuresFromClipboard();
    s.ExpectAligned();
    EXPECT_EQ(s.Mark(0, 0), std::make_pair(3, 0x32));
    EXPECT_EQ(s.Part(1)->GetMeasure(0)->GetItemCount(), 0);
    EXPECT_EQ(s.Mark(1, 1), std::make_pair(11, 0x38));

    // Nothing selected: the cursor's column, every part flag 0.
    s.window->ClearSelection(true);
    s.Cursor(4);
    TQVMemoryStream stream;
    s.window->WriteMeasuresClip(stream);
    layout = ParseMeasuresClip(stream.Data().data(), stream.Data().size());
    ASSERT_EQ(layout.Columns.size(), 1u);
    EXPECT_TRUE(layout.Columns[0].HasColumn);
    for (const auto& part : layout.Columns[0].Parts)
        EXPECT_FALSE(part.Present);

    // A column past the laid-out ones: time signature 0, and no column block.
    s.Cursor(s.piece->GetColumnCount() + 3);
    TQVMemoryStream past;
    s.window->WriteMeasuresClip(past);
    layout = ParseMeasuresClip(past.Data().data(), past.Data().size());
    ASSERT_EQ(layout.Columns.size(), 1u);
    EXPECT_EQ(layout.Columns[0].TimeSignature, 0);
    EXPECT_FALSE(layout.Columns[0].HasColumn);
}

// A copy in one window pastes the same measure bytes into a window of
// another score: four parts into two (the data of parts 2 and 3 skipped),
// two into four (parts 2 and 3 get empty measures).
TEST(Clipboard, MeasuresBetweenScoresOfOtherPartCounts) {
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{4, 2}, Case{2, 4}}) {
        SCOPED_TRACE(std::to_string(c.from) + " parts into " + std::to_string(c.to));
        TClipScore source(c.from);
        TClipScore target(c.to);
        source.SelectColumn(4);
        source.window->CopyMeasuresToClipboard();
        const int columns = target.piece->GetColumnCount();
        const TBytes before = target.Bytes();
        target.Cursor(2);
        target.window->PasteMeasuresFromClipboard();
        EXPECT_EQ(target.piece->GetColumnCount(), columns + 1);
        target.ExpectAligned();
        for (int p = 0; p < c.to; ++p) {
            if (p < c.from)
                EXPECT_EQ(TClipScore::MeasureBytes(target.Part(p)->GetMeasure(2)),
                          TClipScore::MeasureBytes(source.Part(p)->GetMeasure(4)))
                    << p;
            else
                EXPECT_EQ(target.Part(p)->GetMeasure(2)->GetItemCount(), 0) << p;
            EXPECT_EQ(target.Mark(p, 3).first, 10 * p + 3) << p;
        }
        target.score.Undo(1);
        EXPECT_TRUE(target.Bytes() == before);
    }
}

// Copy composition and Paste composition append the piece; undo removes it.
TEST(Clipboard, SectionAppendedAndUndone) {
    TClipScore s(2, 3);
    s.window->CopySectionToClipboard();
    EXPECT_EQ(s.pasteChanged, 1);
    ASSERT_TRUE(TQVNotesClipboard::HasSection());
    EXPECT_FALSE(TQVNotesClipboard::HasMeasures());
    const TBytes clip = ClipboardBytes(TQVNotesClipboard::SectionFormat);
    WriteSeed("section-two-parts.bin", clip);
    const TBytes before = s.Bytes();
    const int undo = s.score.GetUndoCount();
    s.window->PasteSectionFromClipboard();
    ASSERT_EQ(s.score.GetPieceCount(), 2);
    TQVPiece* added = s.score.GetPiece(1);
    EXPECT_EQ(added->GetPartCount(), 2);
    EXPECT_EQ(added->GetColumnCount(), 3);
    EXPECT_EQ(TClipScore::MeasureBytes(added->GetPart(1)->GetMeasure(2)),
              TClipScore::MeasureBytes(s.Part(1)->GetMeasure(2)));
    ASSERT_EQ(s.score.GetUndoCount(), undo + 1);
    s.score.Undo(1);
    EXPECT_EQ(s.score.GetPieceCount(), 1);
    EXPECT_TRUE(s.Bytes() == before);
}

// The private format placed last wins; text goes on with the private
// formats kept.
TEST(Clipboard, NewestPrivateFormatWins) {
    TClipScore s(1, 2);
    auto put = [](std::vector<QString> formats) {
        auto* data = new QMimeData;
        for (const QString& f : formats)
            data->setData(f, QByteArray("x"));
        QGuiApplication::clipboard()->setMimeData(data);
    };
    put({TQVNotesClipboard::NotesFormat, TQVNotesClipboard::MeasuresFormat});
    EXPECT_FALSE(TQVNotesClipboard::HasNotes());
    EXPECT_TRUE(TQVNotesClipboard::HasMeasures());
    EXPECT_FALSE(TQVNotesClipboard::HasSection());
    put({TQVNotesClipboard::MeasuresFormat, QStringLiteral("text/plain"), TQVNotesClipboard::SectionFormat});
    EXPECT_TRUE(TQVNotesClipboard::HasSection());
    EXPECT_FALSE(TQVNotesClipboard::HasMeasures());
    put({QStringLiteral("text/plain")});
    EXPECT_FALSE(TQVNotesClipboard::HasNotes() || TQVNotesClipboard::HasMeasures() ||
                 TQVNotesClipboard::HasSection());
    EXPECT_FALSE(s.window->CanPaste());

    s.window->CopyMeasuresToClipboard();
    TQVNotesClipboard::SetText(QStringLiteral("words"));
    EXPECT_TRUE(TQVNotesClipboard::HasMeasures());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("words"));
}

// Text while editing: Copy puts the selected text on, Paste takes at most
// 9999 UTF-16 units and never half a surrogate pair, Cut deletes the
// selection.
TEST(Clipboard, TextWhileEditing) {
    qvtest::WindowFixture f("marks-and-texts");
    int pasteChanged = 0;
    f.window->OnPasteChanged = [&] { ++pasteChanged; };
    TQVItem* text = nullptr;
    for (auto& column : f.score.GetPiece(0)->ColumnLayouts())
        for (size_t i = 0; i < column->ItemCount && !text; ++i)
            if (TQVCalcItem* c = column->Items[i].get(); c && c->Item && c->Item->ItemType() == itText)
                text = c->Item;
    ASSERT_NE(text, nullptr);
    auto& lines = dynamic_cast<TQVText*>(text)->Lines;
    auto edit = [&](const std::string& line, int from, int to) {
        if (TQVMeasure* m = text->GetMeasure()) {
            f.window->FCursorPiece = m->Part()->Piece()->GetIndex();
            f.window->FCursorPart = m->Part()->PartIndex();
            f.window->FCursorMeasure = m->Index();
        }
        lines = {line};
        f.window->SetTextEditItem(text);
        f.window->FTextCaretLine = 0;
        f.window->FTextCaretColumn = to;
        f.window->SetTextSelection(0, from, to, 0);
    };

    edit("hello world", 0, 5);
    EXPECT_TRUE(f.window->CanCopy());
    pasteChanged = 0;
    f.window->CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_EQ(pasteChanged, 1);

    const std::u16string note = u"\U0001D15F"; // a pair of UTF-16 units
    struct Case {
        const char* name;
        QString clip;
        size_t utf8Bytes; // of the line after the paste
    };
    const std::vector<Case> cases = {
        {"12000 characters paste 9999", QString(12000, QChar('a')), 9999},
        {"a pair across the limit stays out",
         QString(9998, QChar('a')) + QString::fromStdU16String(note + note), 9998},
        {"a pair inside the limit goes in",
         QString(9997, QChar('a')) + QString::fromStdU16String(note + note), 9997 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit("", 0, 0);
        QGuiApplication::clipboard()->setText(c.clip);
        EXPECT_TRUE(f.window->CanPaste());
        f.window->PasteFromClipboard(0);
        EXPECT_EQ(f.window->FPasteMode, 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), c.utf8Bytes);
    }

    // Cut: the text goes on the clipboard and out of the line.
    edit("hello world", 5, 11);
    pasteChanged = 0;
    f.window->CutToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" world"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "hello");
    f.window->SetTextEditItem(nullptr);
}

// Cut outside text editing raises no OnPasteChanged, Copy raises it; both
// put the notes format on (the notes clip itself is the notes clip writer's).
TEST(Clipboard, CutRaisesNoPasteChanged) {
    TClipScore s(1, 3);
    s.SelectMeasure(0, 1);
    s.window->CopyToClipboard();
    EXPECT_EQ(s.pasteChanged, 1);
    EXPECT_TRUE(TQVNotesClipboard::HasNotes());
    QGuiApplication::clipboard()->clear();
    s.SelectMeasure(0, 1);
    s.window->CutToClipboard();
    EXPECT_EQ(s.pasteChanged, 1);
    EXPECT_TRUE(TQVNotesClipboard::HasNotes());
}

// Copy as picture: nothing for a frame of zero height; else an image of the
// frame's size on the clipboard, and the style back to normal.
TEST(Clipboard, CopyAsPicture) {
    TClipScore s(2, 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    s.window->FSelFrame = {100, 200, 900, 200};
    EXPECT_FALSE(s.window->HasSelectionFrame());
    s.window->CopyAsBitmap();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

    s.window->FSelFrame = {100, 100, 900, 500};
    ASSERT_TRUE(s.window->HasSelectionFrame());
    s.window->CopyAsBitmap();
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), s.window->UnitsToPixels(800));
    EXPECT_EQ(image.height(), s.window->UnitsToPixels(400));
    EXPECT_EQ(s.window->Style, TQVWindowStyle::wsNormal);
    // Something of the page is drawn: not every pixel is white.
    bool ink = false;
    for (int y = 0; y < image.height() && !ink; ++y)
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(ink);
}

// A preview window ignores every command, and a protected score refuses Cut
// and every Paste; the score, its undo stack and the clipboard stay.
TEST(Clipboard, PreviewAndProtectedRefuse) {
    TClipScore s(2, 4);
    s.SelectColumn(1);
    s.window->CopyMeasuresToClipboard();
    const TBytes clip = ClipboardBytes(TQVNotesClipboard::MeasuresFormat);
    const TBytes before = s.Bytes();
    const int undo = s.score.GetUndoCount();
    const std::vector<std::pair<const char*, std::function<void(TQVWindow&)>>> commands = {
        {"Cut", [](TQVWindow& w) { w.CutToClipboard(); }},
        {"Copy", [](TQVWindow& w) { w.CopyToClipboard(); }},
        {"Paste", [](TQVWindow& w) { w.PasteFromClipboard(0); }},
        {"Paste to active staff", [](TQVWindow& w) { w.PasteFromClipboard(1); }},
        {"Copy measure", [](TQVWindow& w) { w.CopyMeasuresToClipboard(); }},
        {"Copy composition", [](TQVWindow& w) { w.CopySectionToClipboard(); }},
        {"Paste measure", [](TQVWindow& w) { w.PasteMeasuresFromClipboard(); }},
        {"Paste composition", [](TQVWindow& w) { w.PasteSectionFromClipboard(); }},
        {"Copy as picture", [](TQVWindow& w) { w.CopyAsBitmap(); }},
    };
    s.window->FSelFrame = {100, 100, 900, 500};
    s.window->Style = TQVWindowStyle::wsPreview;
    s.pasteChanged = 0;
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        run(*s.window);
        EXPECT_TRUE(s.Bytes() == before);
        EXPECT_EQ(s.score.GetUndoCount(), undo);
        EXPECT_EQ(ClipboardBytes(TQVNotesClipboard::MeasuresFormat), clip);
        EXPECT_EQ(s.pasteChanged, 0);
    }

    s.window->Style = TQVWindowStyle::wsNormal;
    s.window->CopySectionToClipboard();
    const TBytes section = ClipboardBytes(TQVNotesClipboard::SectionFormat);
    s.score.SetProtected(true);
    const TBytes protectedBytes = s.Bytes();
    int told = 0;
    s.score.TellProtect = [&](TQVObject*) { ++told; };
    for (const auto& [name, run] : commands) {
        const std::string n = name;
        if (n.rfind("Paste", 0) != 0 && n != "Cut") continue;
        SCOPED_TRACE(name);
        if (n == "Paste composition")
            PutOnClipboard(TQVNotesClipboard::SectionFormat, section);
        else
            PutOnClipboard(TQVNotesClipboard::MeasuresFormat, clip);
        s.SelectColumn(1);
        const int toldBefore = told;
        run(*s.window);
        EXPECT_TRUE(s.Bytes() == protectedBytes);
        EXPECT_EQ(s.score.GetUndoCount(), undo);
        EXPECT_EQ(told, toldBefore + 1);
    }
}

// Damaged measures and section clips (cut at every offset, counts of 65535,
// a block or item length past the end, a bad flag) are refused with an
// error; the score's bytes, its undo stack and the selection stay.
TEST(Clipboard, DamagedClipsAreRefused) {
    TClipScore s(2, 4);
    s.SelectColumn(1);
    s.SelectColumn(2);
    s.window->CopyMeasuresToClipboard();
    const TBytes measures = ClipboardBytes(TQVNotesClipboard::MeasuresFormat);
    s.window->CopySectionToClipboard();
    const TBytes section = ClipboardBytes(TQVNotesClipboard::SectionFormat);
    const TQVMeasuresClipLayout layout = ParseMeasuresClip(measures.data(), measures.size());
    ASSERT_EQ(layout.Columns.size(), 2u);
    ASSERT_TRUE(layout.Columns[0].Parts[1].Present);

    struct Damage {
        std::string name;
        QString format;
        TBytes bytes;
    };
    std::vector<Damage> cases;
    for (size_t cut = 0; cut < measures.size(); ++cut)
        cases.push_back({"measures cut at " + std::to_string(cut), TQVNotesClipboard::MeasuresFormat,
                         TBytes(measures.begin(), measures.begin() + static_cast<std::ptrdiff_t>(cut))});
    for (size_t cut = 0; cut < section.size(); ++cut)
        cases.push_back({"section cut at " + std::to_string(cut), TQVNotesClipboard::SectionFormat,
                         TBytes(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(cut))});
    auto changed = [&](const std::string& name, const TBytes& from, auto&& change) {
        TBytes b = from;
        change(b);
        cases.push_back(
            {name, &from == &measures ? TQVNotesClipboard::MeasuresFormat : TQVNotesClipboard::SectionFormat,
             b});
    };
    const size_t secondColumn = layout.Columns[1].Column.Offset - 4; // its time signature
    const size_t partCount = layout.Columns[0].Column.Offset + layout.Columns[0].Column.Size;
    const size_t measure = layout.Columns[0].Parts[1].Measure.Offset;
    changed("column count 65535", measures, [](TBytes& b) { PutU16(b, 0, 65535); });
    changed("column count one too many", measures, [](TBytes& b) { PutU16(b, 0, 3); });
    changed("part count 65535", measures, [&](TBytes& b) { PutU16(b, partCount, 65535); });
    changed("column flag 2", measures, [&](TBytes& b) { PutU16(b, secondColumn + 2, 2); });
    changed("column block past the end", measures,
            [&](TBytes& b) { PutU32(b, layout.Columns[1].Column.Offset, 0x7FFFFFFF); });
    changed("measure block past the end", measures, [&](TBytes& b) { PutU32(b, measure, 0x00FFFFFF); });
    changed("measure block too short", measures, [&](TBytes& b) { PutU32(b, measure, 1); });
    changed("measure item count 65535", measures, [&](TBytes& b) {
        const size_t items = measure + 6 + 2 + (b[measure + 6] | (b[measure + 7] << 8));
        PutU16(b, items, 65535);
    });
    changed("measure item length past its block", measures, [&](TBytes& b) {
        const size_t items = measure + 6 + 2 + (b[measure + 6] | (b[measure + 7] << 8));
        PutU32(b, items + 3, 0x10000);
    });
    changed("piece length past the end", section,
            [](TBytes& b) { PutU32(b, 0, static_cast<uint32_t>(b.size())); });
    changed("piece part count 65535", section, [](TBytes& b) {
        const size_t record = 6 + 2 + (b[6] | (b[7] << 8));
        const size_t name = record + 2 + (b[record] | (b[record + 1] << 8));
        PutU16(b, name, 65535);
    });

    const TBytes before = s.Bytes();
    const int undo = s.score.GetUndoCount();
    const int selected = s.SelectedEntries();
    ASSERT_GT(selected, 0);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        PutOnClipboard(d.format, d.bytes);
        EXPECT_THROW(s.window->PasteFromClipboard(0), EQVError);
        EXPECT_TRUE(s.Bytes() == before);
        EXPECT_EQ(s.score.GetUndoCount(), undo);
        EXPECT_EQ(s.SelectedEntries(), selected);
        EXPECT_TRUE(s.window->HasSelectedMeasures());
        EXPECT_EQ(s.window->FPasteMode, 0);
    }
    // Ctrl+V with a damaged clip tells the user and changes nothing.
    std::string told;
    s.score.OnShowMessage = [&](const std::string& text) { told = text; };
    PutOnClipboard(cases.back().format, cases.back().bytes);
    EXPECT_TRUE(s.window->KeyDown(Qt::Key_V, TQVKeyShift{.Ctrl = true}));
    EXPECT_FALSE(told.empty());
    EXPECT_TRUE(s.Bytes() == before);
    EXPECT_EQ(s.score.GetUndoCount(), undo);
    s.score.OnShowMessage = nullptr;
    // The whole clips paste, also with bytes after them.
    TBytes longer = measures;
    longer.resize(longer.size() + 16, 0xEE);
    PutOnClipboard(TQVNotesClipboard::MeasuresFormat, longer);
    s.Cursor(0);
    EXPECT_NO_THROW(s.window->PasteMeasuresFromClipboard());
    EXPECT_EQ(s.piece->GetColumnCount(), 6);
    s.ExpectAligned();
}

// A notes clip travels through the clipboard from a window of one score into
// a window of another; the same clip cut short anywhere is refused with the
// score, its undo stack and the selection left as they were.
TEST(Clipboard, NotesClipBetweenWindowsAndDamaged) {
    TClipScore source(1, 4);
    TQVItem* note = nullptr;
    for (TQVItem* item : source.Part(0)->GetMeasure(2)->Items())
        if (item->ItemType() == itNote) note = item;
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->LayoutItem, nullptr);
    source.window->SelectItem(note->LayoutItem, false);
    source.window->CopyToClipboard();
    ASSERT_TRUE(TQVNotesClipboard::HasNotes());
    const TBytes clip = ClipboardBytes(TQVNotesClipboard::NotesFormat);
    ASSERT_FALSE(clip.empty());

    TClipScore target(2, 4);
    target.SelectMeasure(1, 3);
    const TBytes before = target.Bytes();
    const int undo = target.score.GetUndoCount();
    const int selected = target.SelectedEntries();
    for (size_t cut = 0; cut < clip.size(); ++cut) {
        SCOPED_TRACE("notes cut at " + std::to_string(cut));
        PutOnClipboard(TQVNotesClipboard::NotesFormat,
                       TBytes(clip.begin(), clip.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_THROW(target.window->PasteFromClipboard(0), EQVError);
        EXPECT_TRUE(target.Bytes() == before);
        EXPECT_EQ(target.score.GetUndoCount(), undo);
        EXPECT_EQ(target.SelectedEntries(), selected);
    }

    PutOnClipboard(TQVNotesClipboard::NotesFormat, clip);
    target.window->ClearSelection(true);
    target.Cursor(1);
    target.window->FCursorPart = 1;
    target.window->PasteFromClipboard(0);
    EXPECT_FALSE(target.Bytes() == before);
    ASSERT_EQ(target.score.GetUndoCount(), undo + 1);
    target.score.Undo(1);
    EXPECT_TRUE(target.Bytes() == before);
}
