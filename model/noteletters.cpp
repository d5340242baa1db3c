/*
 * Holds one shared, changeable letter array, built on first use, and joins it in step order.
 */
#include "model/noteletters.h"

namespace qv {

TQVNoteLetters& NoteLetters() {
    static TQVNoteLetters letters = {"C", "D", "E", "F", "G", "A", "B"};
    return letters;
}

std::string NoteLettersText() {
    std::string text;
    for (const std::string& letter : NoteLetters()) text += letter;
    return text;
}

} // namespace qv
