/*
 * Moves parts between a score template record and a piece, in both directions. Building runs
 * inside one score update and in a fixed order: the parts with their staves, voices and marks,
 * then the transpositions, then the piece's key, which is worked out from both. Clefs, keys and
 * braces are put into a part's first measure, and taking a record reads keys and braces back from
 * there. Part, staff and voice records carry a FieldCount, and fields beyond it are not applied.
 */
#include "editor/setup/templateparts.h"

#include "editor/setup/scorebuild.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/catalogs/transports.h"

namespace qv {

namespace {

bool IsPercussionClef(uint8_t clef) {
    return clef == 14 || clef == 15;
}

// The staves of a part record, added to the part; the part's staff count is
// known beforehand, so that a percussion clef sees how many staves its part
// has.
void BuildStaves(TQVDocumentHost& host, TQVPart& part, TQVMeasure& measure, const TQVTemplatePart& record,
                 int16_t group) {
    const int count = static_cast<int>(record.Staves.size());
    for (int s = 0; s < count; ++s)
        part.AddNewStaff();
    for (int s = 0; s < count; ++s) {
        const TQVTemplateStaff& r = record.Staves[s];
        TQVStaff& staff = *part.GetStaff(s);
        staff.SetGroup(group);
        // Fields count from the front: a FieldCount of 2 sets the clef and adds the voices but
        // leaves line count and tablature alone.
        if (r.FieldCount >= 1) AddClefMark(host, measure, s, r.Clef);
        if (r.FieldCount >= 2)
            for (int v = 0; v < r.VoiceCount; ++v)
                staff.AddNewVoice();
        if (r.FieldCount >= 3) staff.SetLineCount(static_cast<uint8_t>(r.LineCount));
        if (r.FieldCount >= 1 && IsPercussionClef(r.Clef)) RoutePercussionStaff(part, staff, false);
        if (r.FieldCount >= 4) staff.SetTablature(r.Kind != 0);
        for (size_t v = 0; v < r.Voices.size(); ++v) {
            const TQVTemplateVoice& rv = r.Voices[v];
            // There may be more voice records than VoiceCount, so voices are added until index v
            // exists; a staff with two voices and three records gets one more.
            while (staff.GetVoiceCount() <= static_cast<int>(v))
                staff.AddNewVoice();
            TQVVoice& voice = *staff.GetVoice(static_cast<int>(v));
            if (rv.FieldCount >= 1) voice.SetTimbre(rv.Program);
            // Linked by LinkCrossStaffVoices once the part is whole.
            if (rv.FieldCount >= 2) {
                // The staff number counts from 1 and the position is the voice's index in that
                // second staff, as StaffRecord writes them. Only the numbers are stored here,
                // since a later staff has not got its voices yet.
                voice.Data().SetU16(VoiceRec::SecondStaffNumber, rv.SecondStaff);
                voice.Data().SetU16(VoiceRec::SecondStaffPosition, rv.SecondIndex);
            }
        }
    }
}

// One part record into a new part of the piece. Group and OpenSpan carry the
// staff group numbers from part to part: a part's first brace opens a group
// when the last one has run out.
void BuildPart(TQVDocumentHost& host, TQVPiece& piece, const TQVTemplatePart& record, int& group,
               int& openSpan) {
    TQVPart& part = *piece.AddPart();
    TQVMeasure& measure = *part.EnsureMeasure(0);
    if (record.FieldCount >= 1) part.SetName(record.Name);
    if (record.FieldCount >= 2) part.SetAbbreviation(record.Brief);
    if (record.FieldCount >= 3) part.SetTimbre(record.Program);
    if (record.FieldCount >= 4) AddKeySignatureMark(host, measure, record.Key);
    // The staves start with the group still current from earlier parts. They must exist before the
    // braces are read, because a brace that opens a group renumbers them.
    if (record.FieldCount >= 5) BuildStaves(host, part, measure, record, static_cast<int16_t>(group));
    if (record.FieldCount >= 6) {
        for (size_t b = 0; b < record.Braces.size(); ++b) {
            const TQVTemplateBrace& brace = record.Braces[b];
            AddBraceMark(host, measure, brace.Kind, brace.Span);
            if (b == 0 && openSpan <= 0) {
                // Span is the number of further parts the brace reaches. With a Span of 2 this
                // becomes 3 and drops by one per part, so this part and the next two share the
                // group and a brace on the fourth part opens a new one.
                openSpan = brace.Span + 1;
                ++group;
                for (int s = 0; s < part.GetStaffCount(); ++s)
                    part.GetStaff(s)->SetGroup(static_cast<int16_t>(group));
            }
        }
    }
    if (record.FieldCount >= 7) part.SetStaffFlags(record.StaffFlags);
    // Counted down for parts without a brace too, so it can fall below zero; hence the test for <=
    // 0 above.
    --openSpan;
    part.LinkCrossStaffVoices();
}

// The first mark of a type in the part's first measure.
const TQVMark* FirstMeasureMark(const TQVPart& part, uint8_t type) {
    if (part.GetMeasureCount() == 0) return nullptr;
    for (const TQVItem* item : part.GetMeasure(0)->Items())
        if (item->ItemType() == type)
            if (const auto* mark = dynamic_cast<const TQVMark*>(item)) return mark;
    return nullptr;
}

TQVTemplateStaff StaffRecord(TQVPart& part, const TQVStaff& staff) {
    TQVTemplateStaff r;
    const TQVMark* clef = StaffClef(part, staff.StaffIndex());
    // A staff without a clef mark is recorded with clef 1.
    r.Clef = clef ? clef->Value() : 1;
    r.VoiceCount = static_cast<uint16_t>(staff.OwnVoiceCount());
    r.LineCount = staff.LineCount();
    r.Kind = staff.Tablature() ? 1 : 0;
    for (int v = 0; v < staff.GetVoiceCount(); ++v) {
        const TQVVoice* voice = staff.GetVoice(v);
        if (voice->Staff() != &staff) continue; // listed here as its second staff
        TQVTemplateVoice rv;
        rv.Program = voice->Timbre();
        if (const TQVStaff* second = voice->SecondStaff()) {
            // Stored counting from 1: a voice whose second staff has index 1 is written as 2.
            rv.SecondStaff = static_cast<uint16_t>(second->StaffIndex() + 1);
            rv.SecondIndex = static_cast<uint16_t>(second->IndexOfVoice(voice));
        }
        r.Voices.push_back(rv);
    }
    return r;
}

} // namespace

void BuildTemplateParts(TQVDocumentHost& host, TQVScore& score, TQVPiece& piece,
                        const TQVScoreTemplate& record) {
    score.BeginUpdate();
    try {
        if (record.Has(3)) {
            piece.ClearParts();
            // The first brace raises the group to 1, so parts ahead of it stay in group 0.
            int group = 0;
            int openSpan = 0;
            for (const TQVTemplatePart& part : record.Parts)
                BuildPart(host, piece, part, group, openSpan);
        }
        // Transpositions before the key, so that each part's key is written
        // for its transposition.
        if (record.Has(28)) {
            // Entries belong to parts by position, and the loop stops at the shorter of the two
            // lists. This also runs without field 3, on the parts the piece already has.
            for (size_t p = 0; p < record.Transpositions.size() && static_cast<int>(p) < piece.GetPartCount();
                 ++p) {
                // An entry of zero semitones leaves the part's transposition as it is.
                const uint32_t entry = record.Transpositions[p];
                if (TranspositionSemitones(entry) != 0)
                    piece.GetPart(static_cast<int>(p))
                        ->SetTransposition(CatalogTransposition({entry}), nullptr);
            }
        }
        // The template keeps each part's written key: the piece's key is the
        // first part's as it sounds, which every part then writes again for
        // its transposition.
        if (record.Has(3) && piece.GetPartCount() > 0) {
            TQVPart& first = *piece.GetPart(0);
            const TQVMark* written = FirstMeasureMark(first, itKeySignature);
            // Negating the part's transposition turns the written key back into the sounding one:
            // a part transposed by -2 has its key moved by +2. The transpositions must therefore
            // be set by now. Without a key mark the key is 0.
            const uint8_t key = written ? TransposeKey(written->Value(), -first.GetTransposition(-1)) : 0;
            // An existing key mark in the first column is changed in place, so that the column
            // does not get a second one.
            if (TQVMark* mark = ColumnMark(piece, 0, itKeySignature))
                mark->SetValue(key);
            else if (TQVColumn* column = piece.EnsureColumn(0))
                AddKeySignatureMark(host, *column, key, 0);
        }
        piece.ApplyKeySignature(-1, nullptr);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on this path as well, or the score would stay in its
        // update after an exception.
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
}

void TemplatePartsFromPiece(const TQVPiece& piece, TQVScoreTemplate& record) {
    record.Parts.clear();
    record.Transpositions.clear();
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVPart& part = *piece.GetPart(p);
        TQVTemplatePart r;
        r.Name = part.Name();
        r.Brief = part.Abbreviation();
        r.Program = part.Timbre();
        // This is the key as written for the part, not the piece's sounding key; building reverses
        // the transposition for that reason.
        const TQVMark* key = FirstMeasureMark(part, itKeySignature);
        r.Key = key ? key->Value() : 0;
        for (int s = 0; s < part.GetStaffCount(); ++s)
            r.Staves.push_back(StaffRecord(part, *part.GetStaff(s)));
        // Braces keep their order in the measure, which matters because only a part's first brace
        // can open a group when the record is built.
        if (part.GetMeasureCount() > 0)
            for (const TQVItem* item : part.GetMeasure(0)->Items())
                if (const auto* brace = dynamic_cast<const TQVMark*>(item);
                    brace && item->ItemType() == itAccolade)
                    r.Braces.push_back({brace->Value(), brace->ValueWord()});
        r.StaffFlags = part.StaffFlags();
        record.Parts.push_back(std::move(r));
        const TQVTransposition& entries = part.Transposition();
        // One entry is added per part, 0 when it has no transposition, so that the list stays in
        // step with Parts. Of several transpositions only the first is kept.
        record.Transpositions.push_back(
            entries.empty() ? 0 : TranspositionEntry(entries.front().Tag, entries.front().Semitones));
    }
}

} // namespace qv
