// The new piece wizard's stored piece: the default preview built from the
// values of its settings section, and those values written back from the
// piece when the wizard closes.
#include "editor/setup/newmovement.h"

#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/setup/scorebuild.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/catalogs/tones.h"

#include <algorithm>

namespace qv {

namespace {

// Highest staff count accepted for part 0. Together with the voice limit it also bounds the stored
// position of a voice on its second staff, 15 * 10 = 150.
constexpr int MaxStaves = 10;
constexpr int MaxVoices = 15;

// The line counts the parts tree offers.
bool ListedLineCount(int lines) { return (lines >= 0 && lines <= 7) || lines == 12; }

// Accepts three separate ranges: 0..7, 11..17, and from 20 up one number per entry of the tone
// catalog, so three entries make 20..22 valid. With no catalog only the first two ranges pass.
bool ValidKey(int key, const TQVTones* tones) {
    if ((key >= 0 && key <= 7) || (key >= 11 && key <= 17)) return true;
    return tones && key >= 20 && key < 20 + tones->GetCount();
}

// Reads stored values with the wizard's defaults when there is no store.
class TStoredValues {
public:
    // The store is borrowed, not owned, and may be null; each read then returns the caller's
    // default.
    explicit TStoredValues(const TQVSettingsStore* store) : FStore(store) {}
    int Integer(const std::string& name, int defaultValue) const {
        return FStore ? FStore->ReadRegInteger(NewPieceSection, name, defaultValue) : defaultValue;
    }
    bool Bool(const std::string& name, bool defaultValue) const {
        return FStore ? FStore->ReadRegBool(NewPieceSection, name, defaultValue) : defaultValue;
    }
    // A value held to [low, high]; one outside takes the default.
    int Ranged(const std::string& name, int low, int high, int defaultValue) const {
        // Nothing is clamped to the nearest bound: a StaffCount0 of 12 gives the default 1, not
        // 10.
        const int value = Integer(name, defaultValue);
        return value >= low && value <= high ? value : defaultValue;
    }

private:
    const TQVSettingsStore* FStore;
};

// The setting names end in bare zero-based indexes with no separator, in the order part, staff,
// voice: staff 1, voice 2 of part 0 reads "VoiceTembr012". Reading and writing must both build
// names here, or stored values are no longer found.
std::string Key(const char* name, int a) { return name + std::to_string(a); }
std::string Key(const char* name, int a, int b) { return Key(name, a) + std::to_string(b); }
std::string Key(const char* name, int a, int b, int c) { return Key(name, a, b) + std::to_string(c); }

} // namespace

// Beats sit in the high byte and the beat value in the low byte. Each half is checked separately,
// so 774 (3 * 256 + 6) keeps its 3 beats and becomes 3/4, while a number that doesn't fit 16 bits
// becomes 4/4.
uint16_t HeldTimeSignature(int stored) {
    int beats = (stored >> 8) & 0xFF;
    int value = stored & 0xFF;
    if (stored < 0 || stored > 0xFFFF || beats < 1 || beats > 20) beats = 4;
    if (stored < 0 || stored > 0xFFFF || (value != 2 && value != 4 && value != 8 && value != 16)) value = 4;
    return static_cast<uint16_t>(beats * 256 + value);
}

std::string TranspositionCaption(const std::string& name, int semitones) {
    static const char* const Notes[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    // C4 is key 48 here, so a shift of 3 gives 51: 51 % 12 = 3 is Eb and 51 / 12 = 4 is the
    // octave. The clamp keeps the key from going negative, which would index before the start of
    // Notes.
    const int key = std::clamp(semitones + 48, 0, 127);
    return name + " (C4->" + Notes[key % 12] + std::to_string(key / 12) + ")";
}

TQVPiece* BuildStoredPiece(TQVDocumentHost& host, TQVScore& score, const TQVSettingsStore* store) {
    const TStoredValues stored(store);
    TQVSkeleton skeleton;
    skeleton.TimeSignature = stored.Bool("SizeUse", true);
    // The default 1028 is 4 * 256 + 4, or 4/4.
    skeleton.Value = HeldTimeSignature(stored.Integer("Size", 1028));
    skeleton.Style = static_cast<uint8_t>(stored.Ranged("SizeStyle", 0, 2, 0));
    skeleton.Tempo = true;

    // Every path out of the build must match this call with one EndUpdate, hence the catch below
    // that ends the update and rethrows.
    score.BeginUpdate();
    TQVPiece* piece = nullptr;
    try {
        piece = BuildSkeleton(host, score, skeleton);
        TQVColumn* column = piece ? piece->EnsureColumn(0) : nullptr;
        if (column) {
            const int key = stored.Integer("Tone0", 0);
            AddKeySignatureMark(host, *column, static_cast<uint8_t>(ValidKey(key, host.KeyCatalog()) ? key : 0), 0);
        }
        if (piece) {
            TQVPart* part = piece->AddPart();
            TQVMeasure* measure = part->EnsureMeasure(0);
            const int staves = stored.Ranged("StaffCount0", 1, MaxStaves, 1);
            for (int s = 0; s < staves; ++s) {
                // Each staff gets its own clef in the part's first measure, addressed by staff
                // index.
                AddClefMark(host, *measure, s, static_cast<uint8_t>(stored.Ranged(Key("Clef", 0, s), 1, 18, 1)));
                TQVStaff* staff = part->AddNewStaff();
                const int voices = stored.Ranged(Key("VoiceCount", 0, s), 1, MaxVoices, 1);
                for (int v = 0; v < voices; ++v) {
                    TQVVoice* voice = staff->AddNewVoice();
                    // A second staff that the part lacks, or the voice's own, counts as none.
                    int second = stored.Integer(Key("VoiceStaffIndex", 0, s, v), 0);
                    // Stored staff numbers count from 1 so that 0 can mean none; s is zero-based,
                    // so s + 1 is the voice's own staff.
                    if (second < 1 || second > staves || second == s + 1) second = 0;
                    voice->Data().SetU16(VoiceRec::SecondStaffNumber, static_cast<uint16_t>(second));
                    voice->Data().SetU16(VoiceRec::SecondStaffPosition,
                                         static_cast<uint16_t>(second ? stored.Ranged(Key("VoiceIndex", 0, s, v), 0,
                                                                                       MaxVoices * MaxStaves, 0)
                                                                      : 0));
                    // Anything outside 0..127 falls back to OwnTimbreNone, which is also the
                    // default for a missing value.
                    const int timbre = stored.Integer(Key("VoiceTembr", 0, s, v), OwnTimbreNone);
                    voice->SetTimbre(static_cast<uint8_t>(timbre >= 0 && timbre <= 127 ? timbre : OwnTimbreNone));
                }
                const int lines = stored.Integer(Key("LineCount", 0, s), 5);
                staff->SetLineCount(static_cast<uint8_t>(ListedLineCount(lines) ? lines : 5));
                staff->SetTablature(stored.Ranged(Key("Tab", 0, s), 0, 1, 0) == 1);
            }
            if (staves > 1) AddBraceMark(host, *measure, 0);
            // Linking waits until all staves exist, because a voice may name a second staff that
            // comes after its own.
            part->LinkCrossStaffVoices();
        }
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
    return piece;
}

void WriteStoredPiece(TQVSettingsStore& store, const TQVPiece& piece) {
    auto write = [&store](const std::string& name, int value) { store.WriteRegInteger(NewPieceSection, name, value); };
    // Without a time signature in column 0, the stored Size and SizeStyle keep their earlier
    // values. The const_cast only satisfies ColumnMark's parameter; the mark is just read here.
    if (TQVMark* time = ColumnMark(const_cast<TQVPiece&>(piece), 0, itTimeSignature)) {
        write("Size", time->ValueWord());
        write("SizeStyle", time->GetViewFlags(TQVViewStyle::vsComposition) & 0x7F);
    }
    write("Tempo", piece.Tempo());
    write("Auftakt", piece.Pickup());
    write("PartCount", piece.GetPartCount());
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVPart* part = piece.GetPart(p);
        write(Key("StaffCount", p), part->GetStaffCount());
        // A part without measures writes no key or clef, but its staves and voices are still
        // stored.
        TQVMeasure* first = part->GetMeasureCount() > 0 ? part->GetMeasure(0) : nullptr;
        for (int i = 0; first && i < first->GetItemCount(); ++i) {
            auto* mark = dynamic_cast<TQVMark*>(first->GetItem(i));
            if (!mark) continue;
            if (mark->ItemType() == itKeySignature) write(Key("Tone", p), mark->Value());
            // The bits above the low four of the voice code give the staff index, so 0x21 is
            // stored under staff 2.
            if (mark->ItemType() == itClef) write(Key("Clef", p, mark->VoiceCode() >> 4), mark->Value());
        }
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            TQVStaff* staff = part->GetStaff(s);
            // Counts only voices that belong to this staff, so stored voice numbers have no gaps.
            // With a foreign voice at index 1 of three, the others are stored as 0 and 1 and
            // VoiceCount is 2, matching the loop that reads them back.
            int own = 0;
            for (int i = 0; i < staff->GetVoiceCount(); ++i) {
                TQVVoice* voice = staff->GetVoice(i);
                if (voice->Staff() != staff) continue; // spread here from another staff
                TQVStaff* second = voice->SecondStaff();
                write(Key("VoiceStaffIndex", p, s, own), second ? second->StaffIndex() + 1 : 0);
                // A voice not found on its second staff has a negative index, stored as 0 to stay
                // within the range accepted on reading.
                write(Key("VoiceIndex", p, s, own), second ? std::max(0, second->IndexOfVoice(voice)) : 0);
                write(Key("VoiceTembr", p, s, own), voice->Timbre());
                ++own;
            }
            write(Key("VoiceCount", p, s), own);
            write(Key("LineCount", p, s), staff->LineCount());
            write(Key("Tab", p, s), staff->Tablature() ? 1 : 0);
        }
    }
}

} // namespace qv
