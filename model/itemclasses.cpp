#include "model/itemclasses.h"

#include "model/bend.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/midievent.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/rest.h"
#include "model/sound.h"
#include "model/text.h"

namespace qv {

namespace {
template <class T>
TQVItemCreator Creator() {
    return [](TQVObject* owner) -> TQVItem* { return new T(owner); };
}
} // namespace

void RegisterModelItemClasses() {
    // Notes, rests, grace-note groups and the marks.
    RegisterItemClass({20, 43}, Creator<TQVNote>());
    RegisterItemClass({21}, Creator<TQVPause>());
    RegisterItemClass({32}, Creator<TQVVorschlag>());
    for (int t = 0; t < 256; ++t)
        if (IsMarkType(static_cast<uint8_t>(t))) RegisterItemClass({static_cast<uint8_t>(t)}, Creator<TQVMark>());

    // Slurs, lyrics, chord symbols, texts, graphic objects, MIDI events,
    // sound clips and OLE objects.
    RegisterItemClass({22}, Creator<TQVEffect>());
    RegisterItemClass({30}, Creator<TQVLiga>());
    RegisterItemClass({31}, Creator<TQVChord>());
    RegisterItemClass({33, 34, 35}, Creator<TQVLyric>());
    RegisterItemClass({36}, Creator<TQVFrame>());
    RegisterItemClass({119}, Creator<TQVBend>());
    RegisterItemClass({161}, Creator<TQVOleObject>());
    RegisterItemClass({200}, Creator<TQVText>());
    RegisterItemClass({201}, Creator<TQVImage>());
    RegisterItemClass({202}, Creator<TQVLine>());
    RegisterItemClass({203, 204}, Creator<TQVRectangle>());
    RegisterItemClass({205, 206, 207}, Creator<TQVArc>());
    RegisterItemClass({208, 209}, Creator<TQVPolyline>());
    RegisterItemClass({215}, Creator<TQVPageMark>());
    RegisterItemClass({220}, Creator<TQVMIDIEvent>());
    RegisterItemClass({221}, Creator<TQVSound>());
}

} // namespace qv
