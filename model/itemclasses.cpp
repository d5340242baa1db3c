#include "model/itemclasses.h"

#include "model/item.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/rest.h"

namespace qv {

void RegisterModelItemClasses() {
    // The element classes register here as they are added to the model.
    RegisterItemClass({20, 43}, [](TQVObject* owner) { return new TQVNote(owner); });
    RegisterItemClass({21}, [](TQVObject* owner) { return new TQVPause(owner); });
    RegisterItemClass({32}, [](TQVObject* owner) { return new TQVVorschlag(owner); });
    for (int t = 0; t < 256; ++t) {
        if (!IsMarkType(static_cast<uint8_t>(t))) continue;
        RegisterItemClass({static_cast<uint8_t>(t)}, [](TQVObject* owner) { return new TQVMark(owner); });
    }
}

} // namespace qv
