/*
 * Stateless helpers turn the numeric codes of a score (tuplets, pitches, keys, clefs, volta
 * numbers) into durations, alterations, staff offsets and match results, read page and flag fields
 * from item records, and split tagged text into tokens. The sign lookups and the cancelling of
 * signs share KeyAlteration, which reads sharp keys, flat keys and free-key entries alike, while
 * TransposeKey works on a signed count of sharps instead. Formatted text is the one job with
 * running state: a scanner lives for a single ParseFormattedText call and writes straight into the
 * caller's token list.
 */
#include "model/musichelpers.h"

#include "model/chord.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/oleobject.h"
#include "model/qvtypes.h"
#include "model/text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace qv {

// --- tuplets -----------------------------------------------------------------

int GetTupletBase(int number, int base) {
    // A nonzero base from the caller wins over the table; numbers the table does not list get 1,
    // which leaves a scaled duration unchanged.
    if (base != 0) return base;
    switch (number) {
    case 2:
    case 4:
        return 3;
    case 3:
        return 2;
    case 5:
    case 6:
    case 7:
        return 4;
    case 8:
    case 11:
        return 6;
    case 9:
    case 10:
    case 12:
        return 8;
    case 21:
        return 24;
    case 22:
        return 12;
    default:
        return 1;
    }
}

// Does the multiplying half only, without dividing by the tuplet number. For a triplet of 480 the
// result is 480 * 2 = 960, which TupletNoteDuration with an explicit base then divides by 3 to
// give 320.
int ScaleTupletDuration(int number, int base, int duration) {
    return duration * GetTupletBase(number, base);
}

int TupletNoteDuration(int number, bool explicitBase, int duration) {
    if (number == 0) return duration;
    // Only the division is done here, so the base must already be contained in the duration, as
    // ScaleTupletDuration leaves it.
    if (explicitBase) return duration / number;
    // This table is separate from GetTupletBase and not interchangeable with it: 7 takes the
    // factor 8 here but 4 there. Multiplying before dividing keeps the rounding loss small: 50 * 4
    // / 6 gives 33, while 50 / 6 * 4 would give 32.
    switch (number) {
    case 2:
    case 4:
    case 21:
    case 22:
        return duration * 3 / number;
    case 3:
        return duration * 2 / number;
    case 5:
    case 6:
        return duration * 4 / number;
    case 7:
    case 9:
    case 10:
    case 12:
        return duration * 8 / number;
    case 8:
        return duration * 6 / number;
    default:
        return duration / number;
    }
}

// --- pitch -------------------------------------------------------------------

void ClampNotePitch(int& octave, int& step) {
    // The allowed range runs from octave 1 step 5 to octave 9 step 0. Octave and step are replaced
    // together, so octave 0 step 6 becomes octave 1 step 5, not octave 1 step 6. Between the two
    // ends the step itself is not checked.
    if (octave <= 0 || (octave == 1 && step < 5)) {
        octave = 1;
        step = 5;
    } else if (octave > 9 || (octave == 9 && step > 0)) {
        octave = 9;
        step = 0;
    }
}

// Adds up the first n + 1 scale steps, so n = 0 already gives 2 and n = 6 a full 12. For n = 9 the
// count is 10: one octave gives 12, the three remaining steps 2 + 2 + 1 give 5, together 17.
// Negative n gives 0.
int MajorScaleSemitones(int n) {
    static constexpr int Steps[7] = {2, 2, 1, 2, 2, 2, 1};
    if (n < 0) return 0;
    // Whole octaves first, so a large N costs nothing.
    const int64_t count = static_cast<int64_t>(n) + 1;
    int64_t sum = count / 7 * 12;
    for (int i = 0; i < count % 7; ++i)
        sum += Steps[i];
    // The 64-bit sum can pass the int range for a very large n, so it is capped before the cast.
    return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

// --- key signatures ----------------------------------------------------------

namespace {

// The alteration of a free-key entry's accidental kind; false for an empty
// entry and for kinds outside 1..5.
bool EntryAlteration(uint16_t entry, int& alteration) {
    // The kind sits in the low byte. On false the output keeps the value the caller put there.
    switch (entry & 0xFF) {
    case 1:
        alteration = -1;
        return true;
    case 2:
        alteration = -2;
        return true;
    case 3:
        alteration = 1;
        return true;
    case 4:
        alteration = 2;
        return true;
    case 5:
        // A natural sign is a real entry with alteration 0, distinct from an entry that says
        // nothing; callers that care must test the value as well as the result.
        alteration = 0;
        return true;
    default:
        return false;
    }
}

int EntryStep(uint16_t entry) {
    // The step is in bits 8 to 11; the top four bits are ignored.
    return (entry >> 8) & 0x0F;
}

// The count must not exceed 7, or the search would run past the end of the array.
bool AmongFirst(const std::array<uint8_t, 7>& order, int count, int step) {
    return std::find(order.begin(), order.begin() + count, step) != order.begin() + count;
}

// The key's alteration of the step; false when the key leaves it alone. Only
// the key values 1..7, 11..17 and 20 alter steps, so no count reaches past the
// seven-entry orders.
bool KeyAlteration(int step, int key, const TQVKeyEntries& entries, int& alteration) {
    if (key == FreeKey) {
        // The first entry for a step decides; later entries for the same step are not looked at.
        for (uint16_t entry : entries) {
            int a = 0;
            if (EntryAlteration(entry, a) && EntryStep(entry) == step) {
                alteration = a;
                return true;
            }
        }
        return false;
    }
    if (key >= 1 && key <= 7 && AmongFirst(SharpOrder, key, step)) {
        alteration = 1;
        return true;
    }
    // Flat keys are the number of flats plus 10, so key 13 checks the first three steps of the
    // flat order.
    if (key >= 11 && key <= 17 && AmongFirst(FlatOrder, key - 10, step)) {
        alteration = -1;
        return true;
    }
    return false;
}

} // namespace

// A natural sign in a free key counts as an accidental here too, since KeyAlteration returns true
// for it.
bool KeyHasAccidental(int step, int key, const TQVKeyEntries& entries) {
    int alteration = 0;
    return KeyAlteration(step, key, entries, alteration);
}

// The alteration is written only when the key affects the step, so the caller must set a starting
// value first. Bit 0 of the flags set means not major.
void GetKeyAccidental(int key, const TQVKeyEntries& entries, uint8_t flags, int step, int& alteration,
                      bool& isMajor) {
    isMajor = (flags & 1) == 0;
    KeyAlteration(step, key, entries, alteration);
}

// Returns a bit mask in which bit k stands for the k-th sign of the previous key, not for step k.
// Going from three sharps to one keeps the first sharp and cancels the second and third, giving
// binary 110, or 6. A step the new key alters the other way is not reported, because it is not
// left natural.
uint8_t CancelledKeySigns(int previousKey, const TQVKeyEntries& previousEntries, int key,
                          const TQVKeyEntries& entries) {
    auto leftNatural = [&](int step) {
        int alteration = 0;
        return !KeyAlteration(step, key, entries, alteration) || alteration == 0;
    };
    uint8_t cancelled = 0;
    if (previousKey == FreeKey) {
        for (size_t k = 0; k < previousEntries.size(); ++k) {
            const uint16_t entry = previousEntries[k];
            int alteration = 0;
            // An empty entry and a natural sign have nothing to cancel.
            if ((entry & 0xFF) == 0 || (EntryAlteration(entry, alteration) && alteration == 0)) continue;
            if (leftNatural(EntryStep(entry))) cancelled |= static_cast<uint8_t>(1u << k);
        }
        return cancelled;
    }
    // The count is capped at 7 because the sign orders have seven entries. Key 0 gives a count of
    // 0 and so an empty mask.
    const bool sharps = previousKey >= 1 && previousKey <= 10;
    const int count = sharps             ? std::min(previousKey, 7)
                      : previousKey > 10 ? std::min(previousKey - 10, 7)
                                         : 0;
    for (int k = 0; k < count; ++k)
        if (leftNatural(sharps ? SharpOrder[static_cast<size_t>(k)] : FlatOrder[static_cast<size_t>(k)]))
            cancelled |= static_cast<uint8_t>(1u << k);
    return cancelled;
}

// --- clefs -------------------------------------------------------------------

namespace {

// Runs parallel to ClefDefaultLines, both indexed by clef kind. A new kind needs its value at the
// same index in both, since a missing one at the end would silently become 0.
constexpr int ClefBaseOffsets[ClefKindCount] = {0,  0,   -12, -6, 7, -7, -19, -10, -8, -2,
                                                -4, -10, 0,   0,  0, 0,  14,  -14, -26};
constexpr int ClefDefaultLines[ClefKindCount] = {2, 2, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

int GetClefLineOffset(int clefIndex, int line, int octaveShift) {
    if (clefIndex < 0 || clefIndex >= ClefKindCount) clefIndex = 0;
    int offset = ClefBaseOffsets[clefIndex];
    if (line != 0) offset += 2 * (ClefDefaultLines[clefIndex] - line);
    switch (octaveShift) {
    case 1:
        offset += 7;
        break;
    case 2:
        offset += 14;
        break;
    case -1:
        offset -= 7;
        break;
    case -2:
        offset -= 14;
        break;
    default:
        break;
    }
    return offset;
}

// --- volta numbers -----------------------------------------------------------

namespace {

// Numbers in volta texts stop growing here, far above any pass count.
constexpr int MaxVoltaNumber = 1000000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Capping after every digit keeps the product at 10,000,009 or less, so a long run of digits
// cannot overflow the int.
int AppendDigit(int number, char c) {
    return std::min(number * 10 + (c - '0'), MaxVoltaNumber);
}

} // namespace

// Without a text the sign of the result tells whether the number lies below (-1) or above (1) the
// pass. With a text the result is only 0 for a match or -1 for none. "1-3" with pass 2 fails on
// the 1, remembers it as the start, and matches when the 3 closes the range.
int VoltaMatches(uint8_t number, const std::string& numberText, int pass) {
    if (numberText.empty()) {
        if (number == pass) return 0;
        return number < pass ? -1 : 1;
    }
    int previous = 0;
    bool range = false;
    bool collecting = false;
    int current = 0;
    // Tests the number just ended; a range that fails falls back to the number
    // alone and makes it the start of whatever follows.
    auto test = [&](int n) {
        if (range && previous <= pass && pass <= n) return true;
        // A failed range is switched off here, not at a comma. In "1-3,5" with pass 4 the test of
        // 3 fails and clears the range, so 5 is compared alone and 3 to 5 is not taken as a range.
        range = false;
        previous = n;
        return pass == n;
    };
    for (char c : numberText) {
        if (IsDigit(c)) {
            current = collecting ? AppendDigit(current, c) : c - '0';
            collecting = true;
            continue;
        }
        if (collecting) {
            collecting = false;
            if (test(current)) return 0;
        }
        // The dash is noted only after the number before it has been tested. Set earlier, the flag
        // would make that number the end of a range instead of its start.
        if (c == '-') range = true;
    }
    // A number at the end of the text has no separator after it to trigger the test in the loop.
    if (collecting && test(current)) return 0;
    return -1;
}

// A dash is just a separator here, so "1-3" gives 3. With a text the result is at least 1, even if
// the text holds no digit.
int GetVoltaMaxNumber(uint8_t number, const std::string& numberText) {
    if (numberText.empty()) return number;
    int highest = 1;
    int current = 0;
    for (char c : numberText) {
        if (IsDigit(c)) {
            current = AppendDigit(current, c);
        } else {
            highest = std::max(highest, current);
            current = 0;
        }
    }
    return std::max(highest, current);
}

// --- free-placed items -------------------------------------------------------

namespace {

// Record offsets of the page number and the drawing flags by item type; false
// for types that are not placed freely.
bool FreeItemOffsets(uint8_t type, size_t& pageOffset, size_t& flagsOffset) {
    // A type missing from this switch reads as page 0 and flags 0 through the two getters below,
    // so a new freely placed type needs a case here.
    switch (type) {
    case itOleObject:
        pageOffset = OleRec::Page;
        flagsOffset = OleRec::DrawFlags;
        return true;
    case itText:
        pageOffset = TextRec::Page;
        flagsOffset = TextRec::DrawFlags;
        return true;
    case itImage:
        pageOffset = ImageRec::Page;
        flagsOffset = ImageRec::DrawFlags;
        return true;
    case itLine:
        // A line keeps its layer bit in its caps byte.
        pageOffset = LineRec::Page;
        flagsOffset = LineRec::Caps;
        return true;
    case itRectangle:
    case itEllipse:
        pageOffset = RectRec::Page;
        flagsOffset = RectRec::DrawFlags;
        return true;
    case itPolyline:
    case itCurve:
        pageOffset = PolylineRec::Page;
        flagsOffset = PolylineRec::DrawFlags;
        return true;
    case itArc:
    case itPie:
    case itArcChord:
        pageOffset = ArcRec::Page;
        flagsOffset = ArcRec::DrawFlags;
        return true;
    case itChordFrame:
        pageOffset = FrameRec::Page;
        flagsOffset = FrameRec::ViewFlags;
        return true;
    case itPageMark:
        pageOffset = PageMarkRec::Page;
        flagsOffset = PageMarkRec::MarkFlags;
        return true;
    default:
        return false;
    }
}

} // namespace

// 0 is returned for a null item and for types that are not freely placed, so it cannot be told
// apart from a stored 0.
uint16_t GetItemPage(const TQVItem* item) {
    size_t page = 0, flags = 0;
    if (!item || !FreeItemOffsets(item->ItemType(), page, flags)) return 0;
    return item->Data().U16(page);
}

uint8_t GetItemDrawFlags(const TQVItem* item) {
    size_t page = 0, flags = 0;
    if (!item || !FreeItemOffsets(item->ItemType(), page, flags)) return 0;
    return item->Data().U8(flags);
}

// --- the insertion record ----------------------------------------------------

void InitPresentation(uint8_t coordinated, TQVPresentation& presentation, float offset1, float offset2) {
    // The whole record is reset first, so that no field survives from an earlier use of it.
    presentation = TQVPresentation{};
    presentation.Coordinated = coordinated;
    presentation.OffsetX = offset1;
    presentation.OffsetY = offset2;
}

// --- formatted texts ---------------------------------------------------------

namespace {

// The scanner of ParseFormattedText. The current token is always the last one
// of the list.
class TFormattedTextScanner {
public:
    // Both arguments are kept as references and must outlive the scanner.
    TFormattedTextScanner(const TQVWideStringList& lines, std::vector<TQVTextToken>& tokens)
        : FLines(lines), FTokens(tokens) {}

    void Run() {
        for (size_t l = 0; l < FLines.size(); ++l) {
            // The previous line's last token is closed before a new one is pushed, while it is
            // still the current one. Scanning starts anew on every line, so a tag never continues
            // onto the next line.
            if (!FTokens.empty()) CloseAtLineEnd();
            FLine = static_cast<int>(l);
            // Each line opens with an empty text token, which a tag at its
            // first character takes over.
            FTokens.push_back(TQVTextToken{0, TextTokenKind::Text, FLine, 0, -1});
            ScanLine(FLines[l]);
        }
        if (!FTokens.empty()) CloseAtLineEnd();
    }

private:
    enum State { sText, sTagName, sAttrName, sAttrValue, sAfterAttrName, sAfterEquals, sAfterValue };

    // Needs a non-empty list; Run guarantees it by pushing a token before it scans a line.
    TQVTextToken& Current() { return FTokens.back(); }

    void CloseAtLineEnd() {
        TQVTextToken& t = Current();
        // The token's own line is used for the length. An empty line gives Last = -1, which leaves
        // its token empty with First 0.
        t.Last = static_cast<int>(FLines[static_cast<size_t>(t.Line)].size()) - 1;
    }

    // Starts a token at position pos: an empty current token is taken over,
    // else a new text token holding the character at pos is appended.
    void StartToken(int pos) {
        // Last below First marks a token as empty. Taking it over keeps "<b><i>" from leaving an
        // empty text token between the two tags.
        if (!FTokens.empty() && Current().Last < Current().First) {
            TQVTextToken& t = Current();
            t = TQVTextToken{0, TextTokenKind::Text, FLine, pos, pos};
        } else {
            FTokens.push_back(TQVTextToken{0, TextTokenKind::Text, FLine, pos, pos});
        }
    }

    // Starts an empty token beginning after position pos.
    void StartTokenAfter(int pos) {
        // StartToken sets First and Last to pos; moving First one further makes the token empty,
        // so the next StartToken reuses it.
        StartToken(pos);
        Current().First = pos + 1;
    }

    // Gives the current token the code of its name: the text trimmed and
    // stripped of the "=", quote, "<", ">" and "/" around it.
    void ResolveName(const std::string& line) {
        TQVTextToken& t = Current();
        std::string_view name;
        // The check keeps substr from throwing on a start beyond the line; an empty name is then
        // looked up.
        if (t.Last >= t.First && t.First < static_cast<int>(line.size()))
            name = std::string_view(line).substr(static_cast<size_t>(t.First),
                                                 static_cast<size_t>(t.Last - t.First + 1));
        // Without the unsigned cast, bytes above 127 would be negative where char is signed and
        // would be trimmed like blanks.
        while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
            name.remove_prefix(1);
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
            name.remove_suffix(1);
        auto dropBack = [&](char c) {
            if (!name.empty() && name.back() == c) name.remove_suffix(1);
        };
        auto dropFront = [&](char c) {
            if (!name.empty() && name.front() == c) name.remove_prefix(1);
        };
        // Each call removes at most one character and the order matters: in "</b>" the "/" only
        // comes to the front once the "<" is gone, leaving "b".
        dropBack('=');
        dropBack('"');
        dropFront('<');
        dropBack('>');
        dropFront('/');
        dropFront('"');
        t.TagCode = FormattedTextTagCode(name);
    }

    // A state machine over one line. For <font size="3"> it yields the tag at 0 to 4, the
    // attribute name at 5 to 9 with its leading blank, the value at 10 to 12, and an empty text
    // token starting at 15. The value token thus includes the "=" and the opening quote but not
    // the closing one.
    void ScanLine(const std::string& line) {
        State state = sText;
        int tagFirst = 0;    // position of the "<" of the tag being read
        bool quoted = false; // the attribute value opened with a double quote
        const int n = static_cast<int>(line.size());
        for (int i = 0; i < n; ++i) {
            const char c = line[static_cast<size_t>(i)];
            switch (state) {
            case sText:
                if (c == '<') {
                    // Ends the text before the tag. At position 0 there is none, and the line's
                    // opening token stays empty for the tag to take over.
                    if (i > 0) Current().Last = i - 1;
                    StartToken(i);
                    Current().Kind = TextTokenKind::OpeningTag;
                    tagFirst = i;
                    state = sTagName;
                }
                break;
            case sTagName:
                if (c == '/') {
                    // A slash right after the "<" makes a closing tag; one later in the name makes
                    // an empty tag.
                    Current().Kind = i == tagFirst + 1 ? TextTokenKind::ClosingTag : TextTokenKind::EmptyTag;
                } else if (c == '>') {
                    // Without attributes the tag token includes its ">", which ResolveName strips
                    // again.
                    Current().Last = i;
                    ResolveName(line);
                    StartTokenAfter(i);
                    state = sText;
                } else if (c == ' ') {
                    Current().Last = i - 1;
                    ResolveName(line);
                    StartToken(i);
                    Current().Kind = TextTokenKind::AttributeName;
                    state = sAttrName;
                }
                break;
            case sAttrName:
                if (c == '>') {
                    Current().Last = i - 1;
                    ResolveName(line);
                    StartTokenAfter(i);
                    state = sText;
                } else if (c == '=') {
                    Current().Last = i - 1;
                    ResolveName(line);
                    StartToken(i);
                    Current().Kind = TextTokenKind::AttributeValue;
                    quoted = false;
                    state = sAfterEquals;
                } else if (c == ' ') {
                    Current().Last = i - 1;
                    ResolveName(line);
                    // A blank inside a tag is never text.
                    StartTokenAfter(i);
                    state = sAfterAttrName;
                }
                break;
            case sAfterAttrName:
                if (c == '=') {
                    // The token was left empty at the blank before, so it becomes the value token
                    // without a new one being started.
                    Current().Kind = TextTokenKind::AttributeValue;
                    quoted = false;
                    state = sAfterEquals;
                } else if (c == '>') {
                    StartTokenAfter(i);
                    state = sText;
                } else if (c != ' ') {
                    StartToken(i);
                    Current().Kind = TextTokenKind::AttributeName;
                    state = sAttrName;
                }
                break;
            case sAfterEquals:
                if (c == '>') {
                    StartTokenAfter(i);
                    state = sText;
                } else if (c == '"') {
                    quoted = true;
                } else if (c != ' ') {
                    // Only the state changes: the value token already began at or before the "=",
                    // and its end is set when the value closes.
                    state = sAttrValue;
                }
                break;
            case sAttrValue:
                if (c == '>') {
                    Current().Last = i - 1;
                    StartTokenAfter(i);
                    // A quoted value runs past blanks to the next quote, an unquoted one stops at
                    // the first blank.
                    state = sText;
                } else if (quoted ? c == '"' : c == ' ') {
                    Current().Last = i - 1;
                    // A blank inside a tag is never text, nor is the quote.
                    StartTokenAfter(i);
                    state = sAfterValue;
                }
                break;
            case sAfterValue:
                if (c == '>') {
                    StartTokenAfter(i);
                    state = sText;
                } else if (c != ' ') {
                    StartToken(i);
                    Current().Kind = TextTokenKind::AttributeName;
                    state = sAttrName;
                }
                break;
            }
        }
    }

    const TQVWideStringList& FLines;
    std::vector<TQVTextToken>& FTokens;
    int FLine = 0;
};

} // namespace

int ParseFormattedText(const TQVWideStringList& lines, std::vector<TQVTextToken>& tokens) {
    // Clearing is required, not just tidy: Run closes any token it finds in the list before the
    // first line, and a leftover one could name a line that these texts do not have.
    tokens.clear();
    tokens.reserve(1000);
    TFormattedTextScanner(lines, tokens).Run();
    return static_cast<int>(tokens.size());
}

// Moves the key down by the given semitones for positive values and up for negative ones: key 0
// with 2 becomes -2, stored as 12, two flats. Free keys and whole octaves come back unchanged.
uint8_t TransposeKey(uint8_t key, int semitones) {
    if (key >= FreeKey) return key;
    const int f = semitones % 12;
    if (f == 0) return key;
    int n;
    // The remainder keeps the sign of semitones, hence the separate branches for each direction.
    // The change in sharps always lies within -6 to 6: a shift of 1 gives 5, a shift of 7 gives
    // -1.
    if (semitones % 2 != 0) n = f > 0 ? 6 - f : -6 - f;
    else if (f < -6) n = -(f + 12);
    else if (f > 6) n = -(f - 12);
    else n = -f;
    int sharps = key <= 10 ? key : -(key - 10);
    sharps += n;
    // Twelve fifths lead back to the same pitch, so a key with too many signs is rewritten from
    // the other side. Key 6 with a shift of 1 reaches 11 sharps, becomes -1 and is stored as 11,
    // one flat.
    if (sharps > 7) sharps -= 12;
    if (sharps < -7) sharps += 12;
    return static_cast<uint8_t>(sharps >= 0 ? sharps : 10 - sharps);
}

} // namespace qv
