#include "model/mark.h"
#include "model/score.h"

namespace qv {

// A new part's clef: treble, in the insertion style of the score.
void TQVScore::InitDefaultClef(TQVItem* clef) {
    auto* mark = dynamic_cast<TQVMark*>(clef);
    if (!mark) return;
    mark->SetValue(1);
    mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(NoteStyle()));
    mark->SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(FontScale(), 0, 255)));
    mark->Data().SetI32(MarkRec::Color, static_cast<int32_t>(NewItemColor));
}

} // namespace qv
