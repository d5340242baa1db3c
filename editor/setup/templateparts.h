// Score templates and the preview score: the parts of a record built into a
// piece (with their staves, voices, clefs, keys, braces, group numbers and
// percussion channels), and a record's parts taken from a piece.
#pragma once

#include "editor/setup/scoretemplate.h"

namespace qv {

class TQVDocumentHost;
class TQVPiece;
class TQVScore;

// Field 3 (and 28's transpositions) of the record into the piece, which has
// its skeleton: its parts are replaced by the record's. Then the column key
// signature is applied to every part.
void BuildTemplateParts(TQVDocumentHost& host, TQVScore& score, TQVPiece& piece,
                        const TQVScoreTemplate& record);
// Fields 3 and 28 from the piece's parts.
void TemplatePartsFromPiece(const TQVPiece& piece, TQVScoreTemplate& record);

} // namespace qv
