/*
 * Fills the item factory with the model's own classes, pairing type bytes with creators that
 * construct one class each. The factory runs it once on first use, and CreateItem later picks a
 * creator by byte. No two registrations here share a byte, so their order does not matter.
 */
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
// The new item attaches itself to the owner in its constructor; CreateItem sets the type byte
// afterwards.
template <class T>
TQVItemCreator Creator() {
    return [](TQVObject* owner) -> TQVItem* { return new T(owner); };
}
} // namespace

// Meant to run from EnsureBuiltInClasses. A direct call later would overwrite classes registered
// since as replacements.
void RegisterModelItemClasses() {
    // Notes, rests, grace-note groups and the marks.
    RegisterItemClass({itNote, itAuxNote}, Creator<TQVNote>());
    RegisterItemClass({itRest}, Creator<TQVPause>());
    RegisterItemClass({itGraceGroup}, Creator<TQVVorschlag>());
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int t = 0; t < 256; ++t)
        if (IsMarkType(static_cast<uint8_t>(t))) RegisterItemClass({static_cast<uint8_t>(t)}, Creator<TQVMark>());

    // Slurs, lyrics, chord symbols, texts, graphic objects, MIDI events,
    // sound clips and OLE objects.
    RegisterItemClass({itEffect}, Creator<TQVEffect>());
    RegisterItemClass({itLiga}, Creator<TQVLiga>());
    RegisterItemClass({itChordSymbol}, Creator<TQVChord>());
    RegisterItemClass({itLyric, itExpression, itPartName}, Creator<TQVLyric>());
    RegisterItemClass({itChordFrame}, Creator<TQVFrame>());
    RegisterItemClass({itBend}, Creator<TQVBend>());
    RegisterItemClass({itOleObject}, Creator<TQVOleObject>());
    RegisterItemClass({itText}, Creator<TQVText>());
    RegisterItemClass({itImage}, Creator<TQVImage>());
    RegisterItemClass({itLine}, Creator<TQVLine>());
    RegisterItemClass({itRectangle, itEllipse}, Creator<TQVRectangle>());
    RegisterItemClass({itArc, itPie, itArcChord}, Creator<TQVArc>());
    RegisterItemClass({itPolyline, itCurve}, Creator<TQVPolyline>());
    RegisterItemClass({itPageMark}, Creator<TQVPageMark>());
    RegisterItemClass({itMidiEvent}, Creator<TQVMIDIEvent>());
    RegisterItemClass({itSound}, Creator<TQVSound>());
}

} // namespace qv
