/*
 * Builds the display tokens of a chord's name from its byte string in one pass from left to right.
 * The helpers turn the two nibbles of an item into text, and ChordToTokens appends that text with
 * a level and an anchor, which is a token index. Two running values link the items: the token that
 * stacked tones anchor on and the level of the next stacked tone. InstallChordTokens makes this
 * the default text handler for chord records.
 */
#include "editor/chords/chordtokens.h"

#include "model/noteletters.h"
#include "model/score.h"

#include <array>

namespace qv {

namespace {

namespace Kind {
constexpr int None = 0, Extension = 1, Minor = 2, Major = 3, Suspended = 4, Omission = 5, Stack = 6, Bracket = 7,
              Added = 8, Fifth = 9, Unused = 10, Seventh = 11, Ninth = 12, Eleventh = 13, Thirteenth = 14,
              Augmented = 15;
}

std::string Letter(uint8_t index) {
    const size_t i = index & 0x0F;
    return i < 7 ? NoteLetters()[i] : std::string("?");
}

const char* Accidental(uint8_t code) {
    switch (code >> 4) {
    case 1: return "#";
    case 2: return "b";
    default: return "";
    }
}

// Variant 0 and variants above 5 have no text; the caller skips 0, while one above 5 still gets a
// token with empty text.
std::string ExtensionText(int variant) {
    static constexpr std::array<const char*, 6> Texts = {"", "6", "7", "9", "11", "13"};
    return variant < static_cast<int>(Texts.size()) ? Texts[static_cast<size_t>(variant)] : "";
}

std::string QualityText(int kind, int variant) {
    switch (kind) {
    case Kind::Minor: return variant == 1 ? "mi" : variant == 2 ? "min" : "m";
    case Kind::Major: return variant == 1 ? "M" : "maj";
    case Kind::Suspended: return variant == 1 ? "sus4" : variant == 2 ? "sus" : "sus2";
    case Kind::Omission:
        switch (variant) {
        case 1: return "omit5";
        case 2: return "no3";
        case 3: return "no5";
        default: return "omit3";
        }
    default: return "aug";
    }
}

// The kind decides the degree number and the variant the mark around it: a ninth of variant 6
// reads "b9". Fifths drop the number for variants 7 and 8, so variant 8 gives "dim" for a fifth
// but "dim7" for a seventh.
std::string AlterationText(int kind, int variant) {
    std::string degree;
    switch (kind) {
    case Kind::Fifth: degree = "5"; break;
    case Kind::Seventh: degree = "7"; break;
    case Kind::Ninth: degree = "9"; break;
    case Kind::Eleventh: degree = "11"; break;
    default: degree = "13"; break;
    }
    switch (variant) {
    case 1: return degree + "+";
    case 2: return degree + "-";
    case 3: return "+" + degree;
    case 4: return "-" + degree;
    case 5: return "#" + degree;
    case 6: return "b" + degree;
    case 7: return kind == Kind::Fifth ? "aug" : "aug" + degree;
    case 8: return kind == Kind::Fifth ? "dim" : "dim" + degree;
    default: return degree;
    }
}

} // namespace

void ChordToTokens(TQVChordBytes bytes, TQVChordTokenList& tokens) {
    tokens.clear();
    tokens.emplace_back();
    const size_t n = bytes.empty() ? 0 : bytes[0];
    if (n == 0 || bytes.size() < 3) {
        tokens[0].Text = "N.C.";
        return;
    }
    const size_t b = bytes.size() > 1 ? bytes[1] : 0;
    auto append = [&](std::string text, int16_t level, size_t anchor) -> TQVChordToken& {
        TQVChordToken& t = tokens.emplace_back();
        t.Text = std::move(text);
        t.Level = level;
        t.Anchor = static_cast<uint8_t>(anchor);
        return t;
    };
    auto previous = [&] { return tokens.size() - 1; };

    const uint8_t root = bytes[2];
    tokens[0].Text = Letter(root);
    if ((root >> 4) == 1 || (root >> 4) == 2) append(Accidental(root), 0, 0).Style = 2;

    // 0 means no stacking. Once a stack item sets it to -1 it falls by 3 with each altered tone
    // (levels -1, -4, -7) until another stack item restarts it, and it never returns to 0.
    int stack = 0;
    bool bracket = false;
    size_t main = previous();
    const size_t last = std::min(n + 1, bytes.size() - 1);
    for (size_t i = 3; i <= last; ++i) {
        const int kind = bytes[i] >> 4;
        const int variant = bytes[i] & 0x0F;
        switch (kind) {
        case Kind::None: case Kind::Unused: break;
        case Kind::Stack: stack = -1; break;
        case Kind::Extension:
            // The argument is evaluated before the token is added, so tokens.size() is the new
            // token's own index: an extension anchors on itself, the other items on an earlier
            // token.
            if (variant != 0) append(ExtensionText(variant), 1, tokens.size());
            break;
        case Kind::Minor: case Kind::Major: case Kind::Suspended: case Kind::Omission: case Kind::Augmented:
            append(QualityText(kind, variant), 1, previous());
            main = previous();
            break;
        case Kind::Bracket:
            append("(", -2, previous());
            bracket = true;
            main = previous();
            break;
        case Kind::Added:
            append("add", -2, previous());
            main = previous();
            break;
        default: { // the altered tones
            if (stack != 0) {
                append(AlterationText(kind, variant), static_cast<int16_t>(stack), main);
                stack -= 3;
            } else {
                append(AlterationText(kind, variant), -2, previous());
            }
            break;
        }
        }
    }
    if (bracket) append(")", -2, previous());
    // The bass follows the last announced item. In 3, 1, 0x10, 0x20, 0x12, 0x04 the items are
    // bytes 3 and 4 and the bass is byte 5, which gives the tokens C, #, m, 7, / and G. When the
    // bass byte is not there, the slash is left out too.
    if (b != 0 && n + 2 < bytes.size()) {
        append("/", 0, previous());
        const uint8_t bass = bytes[n + 2];
        append(Letter(bass) + Accidental(bass), 0, previous());
    }
}

void InstallChordTokens() {
    SetDefaultChordTextHandler([](TQVObject*, const TQVChordRecord& data, TQVChordTokenList& list) {
        ChordToTokens(data, list);
    });
}

} // namespace qv
