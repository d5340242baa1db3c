// The MusicXML writer: writes the active piece of a laid-out score as a
// partwise MusicXML document (pugixml builds and writes it). The header,
// page defaults, part list and measures with their attributes, barlines and
// system breaks; inside each voice pass of a measure the notes, rests, grace
// notes, chord symbols, texts, dynamics, hairpins and pedal marks, with the
// pending ends of slurs, ties and hairpins carried across notes and measures.
#pragma once

namespace qv {

class TQVScore;
class TQVStream;

// Writes the document at the stream's position. Raises an error for a score
// without a part or one that was not laid out.
void WriteMusicXML(TQVScore& score, TQVStream& stream);

} // namespace qv
