/*
 * Exposes the score model to plug-ins through COM-style interfaces. Every interface has a constant
 * function table, and a descriptor joins that table to an interface id and to the wrapper of a
 * model class. A call comes in with an interface pointer, goes from there to the wrapper and its
 * model object, and runs inside PluginCall, PluginGet or PluginGetText. Element setters write
 * straight into the object's record and note its score in a shared run state. BeginPluginRun opens
 * that state, and the matching EndPluginRun hands back the scores that were changed.
 */
#include "model/pluginwrappers.h"

#include "model/bend.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/elementfields.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/sound.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "model/voice.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <new>

namespace qv {

// --- the IUnknown slots -------------------------------------------------------

TQVPluginWrapper* TQVPluginWrapper::FromInterface(const void* iface, const QVGUID& iid) noexcept {
    // The id is read through the wrapper, so a non-null pointer must already be an interface of
    // some wrapper; the comparison only tells which kind it is.
    if (!iface) return nullptr;
    TQVPluginWrapper* wrapper = FromInterface(iface);
    // Only the wrapper's own interface id matches. The general item id, which QueryInterface
    // accepts for items, gives null here.
    return QVIsEqualGUID(wrapper->FDescriptor->Iid, &iid) ? wrapper : nullptr;
}

QVHRESULT TQVPluginWrapper::QueryInterface(void* iface, const QVGUID* iid, void** object) noexcept {
    // Without a place for the answer nothing can be cleared, so this test comes first. From the
    // next line on, every failure leaves the caller a null pointer.
    if (!object) return QV_E_POINTER;
    *object = nullptr;
    if (!iface || !iid) return QV_E_POINTER;
    TQVPluginWrapper* wrapper = FromInterface(iface);
    const TQVPluginDescriptor& descriptor = *wrapper->FDescriptor;
    // The unknown is a separate pointer from the interface, and every query for it gives the same
    // one, which COM clients compare to tell whether two interfaces belong to one object. Wrappers
    // marked as items also answer to the general item id, with the same pointer as for their own.
    if (QVIsEqualGUID(iid, &IID_IQVUnknown)) {
        *object = wrapper->Unknown();
    } else if (QVIsEqualGUID(iid, descriptor.Iid) || (descriptor.IsItem && QVIsEqualGUID(iid, &IID_IQVItem))) {
        *object = wrapper->Interface();
    } else {
        return QV_E_NOINTERFACE;
    }
    return QV_S_OK;
}

QVHRESULT TQVPluginWrapper::QueryUnknown(IQVUnknown* unknown, const QVGUID* iid, void** object) noexcept {
    if (!unknown) {
        // This path never reaches QueryInterface, so it has to clear the result itself.
        if (object) *object = nullptr;
        return QV_E_POINTER;
    }
    // The IUnknown is the wrapper's second pointer.
    auto* wrapper = reinterpret_cast<TQVPluginWrapper*>(reinterpret_cast<char*>(unknown) - sizeof(void*));
    // Passing on the main interface makes both pointers of a wrapper answer every id alike.
    return QueryInterface(wrapper->Interface(), iid, object);
}

// --- errors and texts ----------------------------------------------------------------

namespace {

// Created on first use, so it does not depend on the order in which static objects are set up.
// There is one text for the whole process, and a new error replaces the old one.
std::string& LastError() {
    static std::string text;
    return text;
}

// Runs can nest: Depth counts those that are open, and all of them collect into the one set. The
// score pointers are not owned.
struct TQVRunState {
    int Depth = 0;
    std::set<TQVScore*> Scores;
};

TQVRunState& RunState() {
    static TQVRunState state;
    return state;
}

} // namespace

const std::string& PluginErrorText() { return LastError(); }

void SetPluginError(const std::string& text) noexcept {
    try {
        LastError() = text;
    } catch (...) {
        // Copying the text can run out of memory, and an exception must not leave a noexcept
        // function. An empty text is better than the previous error passing for this one.
        LastError().clear();
    }
}

void ClearPluginError() noexcept { LastError().clear(); }

std::string PluginTextToUtf8(const QVOLECHAR* text) {
    // A null text counts as an empty one, as is usual for strings of this kind.
    if (!text) return {};
    // The length before the text counts, not a terminating zero.
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), QVSysStringLen(text)));
}

// The units are allocated with an explicit length, so zeros inside the text survive, just as
// PluginTextToUtf8 keeps them on the way in.
QVBSTR NewPluginText(const std::string& utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    QVBSTR text = QVSysAllocStringLen(reinterpret_cast<const QVOLECHAR*>(units.data()),
                                      static_cast<uint32_t>(units.size()));
    // Turning a failed allocation into an exception means that a returned text is never null, even
    // when it is empty.
    if (!text) throw std::bad_alloc();
    return text;
}

void BeginPluginRun() {
    // Only the outermost run clears the set; an inner one must keep what the outer run has
    // collected.
    if (RunState().Depth++ == 0) RunState().Scores.clear();
}

// Only the end of the outermost run returns the scores. After two begins, the first end gives an
// empty set and the second gives everything noted in both runs.
std::set<TQVScore*> EndPluginRun() {
    TQVRunState& state = RunState();
    // With no run open the depth stays at 0 instead of going negative, and the set handed back is
    // empty.
    if (state.Depth > 0 && --state.Depth > 0) return {};
    return std::exchange(state.Scores, {});
}

bool PluginRunActive() { return RunState().Depth > 0; }

void NotePluginChange(const TQVObject* object) {
    // Outside a run nothing is collected, so setters can call this without checking first.
    if (!PluginRunActive() || !object) return;
    // The set holds a score once however often it is noted; an object that belongs to no score
    // leaves no trace.
    if (TQVScore* score = ItemScore(object)) RunState().Scores.insert(score);
}

namespace {

// --- helpers of the operations ---------------------------------------------------------

template <class M, class I>
M* Of(I* self) {
    // The cast is unchecked. It holds because each function table is bound to one model class in
    // the wrapper definitions at the end, so M has to be the class named there for interface I.
    return static_cast<M*>(TQVPluginWrapper::FromInterface(self)->Object());
}

// The interface of a child's wrapper (nil for no child).
template <class I, class Child>
I* ChildInterface(Child* child) {
    // A missing child is passed on as a null interface and does not raise an error here.
    return child ? child->PluginWrapper().Interface() : nullptr;
}

// The cast fits because items' wrappers answer to the item interface with their main pointer.
IQVItem* ItemInterface(TQVItem* item) { return item ? static_cast<IQVItem*>(item->GetPluginInterface()) : nullptr; }

// True has all bits set, the convention of COM automation, so a plug-in should test for non-zero
// and not for 1.
int32_t Bool32(bool value) { return value ? -1 : 0; }

// A component name: empty, or a letter or underscore followed by letters,
// digits and underscores.
bool IsValidIdentifier(const std::string& name) {
    // An empty name is allowed and leaves the component unnamed.
    if (name.empty()) return true;
    // Only ASCII letters count, whatever the locale: the bytes of an accented letter in UTF-8 lie
    // above 127 and are refused. "Part_1" passes, "1st" and "Part 1" do not.
    const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) {
        return letter(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9');
    });
}

// --- IQVScore -------------------------------------------------------------------------

using S = IQVScore;
TQVScore* ScoreOf(S* self) { return Of<TQVScore>(self); }

// Plug-ins call these functions by their place in the table, so the order has to follow the
// declaration of IQVScoreVtbl. The lambdas capture nothing, which is what lets them convert to
// plain function pointers. The yes/no slots here give a byte of 1 or 0, not the -1 of Bool32.
const IQVScoreVtbl ScoreVtbl = {
    QV_PLUGIN_UNKNOWN(S),
    [](S*) { return QV_S_OK; },
    [](S*, IQVUnknown*) { return QV_S_OK; },
    [](S*, void** out) {
        // The result is cleared, so the caller does not go on to use an uninitialised pointer.
        if (out) *out = nullptr;
        return QV_S_OK;
    },
    [](S*, void** out) {
        if (out) *out = nullptr;
        return QV_S_OK;
    },
    [](S* self, QVBSTR name) { return PluginCall([&] { ScoreOf(self)->LoadFromFile(PluginTextToUtf8(name)); }); },
    [](S* self, QVBSTR name) { return PluginCall([&] { ScoreOf(self)->SaveToFile(PluginTextToUtf8(name)); }); },
    [](S*, uint32_t) { return QV_S_OK; },
    [](S*, uint32_t, IQVUnknown*) { return QV_S_OK; },
    [](S* self, int32_t count) { return PluginCall([&] { ScoreOf(self)->Undo(count); }); },
    [](S* self, uint8_t* out) { return PluginGet(out, [&] { return ScoreOf(self)->CanUndo() ? 1 : 0; }); },
    [](S* self, int32_t count) { return PluginCall([&] { ScoreOf(self)->Redo(count); }); },
    [](S* self, uint8_t* out) { return PluginGet(out, [&] { return ScoreOf(self)->CanRedo() ? 1 : 0; }); },
    [](S* self, uint8_t* out) { return PluginGet(out, [&] { return ScoreOf(self)->Modified() ? 1 : 0; }); },
    [](S*) { return QV_S_OK; },
    [](S* self, int32_t* out) { return PluginGet(out, [&] { return ScoreOf(self)->GetItemCount(); }); },
    [](S* self, int32_t index, IQVItem** out) {
        return PluginGet(out, [&] { return ItemInterface(ScoreOf(self)->GetItem(index)); });
    },
    [](S*, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) { return QV_S_OK; },
    [](S*, uint32_t, const uint8_t*, uint32_t) { return QV_S_OK; },
    [](S*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, QVBSTR) { return QV_S_OK; },
    [](S*, uint32_t, QVBSTR, QVBSTR, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return QV_S_OK; },
};

// --- IQVSection ---------------------------------------------------------------------------

using Sec = IQVSection;
TQVPiece* PieceOf(Sec* self) { return Of<TQVPiece>(self); }

// The tempo arrives in 32 bits and only its low 16 are kept: 0x10078 becomes 0x78, which is 120.
const IQVSectionVtbl SectionVtbl = {
    QV_PLUGIN_UNKNOWN(Sec),
    [](Sec* self, QVBSTR name) { return PluginCall([&] { PieceOf(self)->SetName(PluginTextToUtf8(name)); }); },
    [](Sec* self, QVBSTR* out) { return PluginGetText(out, [&] { return PieceOf(self)->Name(); }); },
    [](Sec* self, uint32_t tempo) { return PluginCall([&] { PieceOf(self)->SetTempo(tempo & 0xFFFF); }); },
    [](Sec* self, uint16_t* out) { return PluginGet(out, [&] { return PieceOf(self)->Tempo(); }); },
    [](Sec* self, int32_t* out) { return PluginGet(out, [&] { return PieceOf(self)->GetPartCount(); }); },
    [](Sec* self, int32_t index, IQVPart** out) {
        return PluginGet(out, [&] { return ChildInterface<IQVPart>(PieceOf(self)->GetPart(index)); });
    },
};

// Systems and measures offer just the IUnknown slots: a plug-in can hold one and query its
// identity, but reads nothing through it.
const IQVSystemVtbl SystemVtbl = {QV_PLUGIN_UNKNOWN(IQVSystem)};
const IQVMeasureVtbl MeasureVtbl = {QV_PLUGIN_UNKNOWN(IQVMeasure)};

// --- IQVPart, IQVStaff, IQVVoice ------------------------------------------------------------

using P = IQVPart;
TQVPart* PartOf(P* self) { return Of<TQVPart>(self); }

// Timbre, channel, volume and pan arrive as 32-bit values and are cut to their low byte, so 300 is
// set as 44. For mute any non-zero value means true, and it reads back as -1.
const IQVPartVtbl PartVtbl = {
    QV_PLUGIN_UNKNOWN(P),
    [](P* self, QVBSTR name) {
        return PluginCall([&] {
            const std::string text = PluginTextToUtf8(name);
            // Setting the current name again succeeds before the check, so a stored name that is
            // no valid identifier can be written back unchanged.
            if (text == PartOf(self)->ComponentName) return;
            // The exception comes before the assignment, so a refused name leaves the old one in
            // place.
            if (!IsValidIdentifier(text)) throw EQVError("''" + text + "'' is not a valid component name");
            PartOf(self)->ComponentName = text;
        });
    },
    [](P* self, QVBSTR* out) { return PluginGetText(out, [&] { return PartOf(self)->ComponentName; }); },
    [](P* self, uint32_t value) { return PluginCall([&] { PartOf(self)->SetTimbre(uint8_t(value)); }); },
    [](P* self, uint8_t* out) { return PluginGet(out, [&] { return PartOf(self)->Timbre(); }); },
    [](P* self, uint32_t value) { return PluginCall([&] { PartOf(self)->SetChannel(uint8_t(value)); }); },
    [](P* self, uint8_t* out) { return PluginGet(out, [&] { return PartOf(self)->Channel(); }); },
    [](P* self, uint32_t value) { return PluginCall([&] { PartOf(self)->SetVolume(uint8_t(value)); }); },
    [](P* self, uint8_t* out) { return PluginGet(out, [&] { return PartOf(self)->Volume(); }); },
    [](P* self, uint32_t value) { return PluginCall([&] { PartOf(self)->SetPan(uint8_t(value)); }); },
    [](P* self, uint8_t* out) { return PluginGet(out, [&] { return PartOf(self)->Pan(); }); },
    [](P* self, int32_t value) { return PluginCall([&] { PartOf(self)->SetMute(value != 0); }); },
    [](P* self, int32_t* out) { return PluginGet(out, [&] { return Bool32(PartOf(self)->Mute()); }); },
    [](P* self, int32_t* out) { return PluginGet(out, [&] { return PartOf(self)->GetStaffCount(); }); },
    [](P* self, int32_t index, IQVStaff** out) {
        return PluginGet(out, [&] { return ChildInterface<IQVStaff>(PartOf(self)->GetStaff(index)); });
    },
};

using St = IQVStaff;
TQVStaff* StaffOf(St* self) { return Of<TQVStaff>(self); }

// The line count is set from the low byte of its argument but read back as a 32-bit number:
// setting 261 passes 5 on to the staff.
const IQVStaffVtbl StaffVtbl = {
    QV_PLUGIN_UNKNOWN(St),
    [](St* self, int32_t value) { return PluginCall([&] { StaffOf(self)->SetMute(value != 0); }); },
    [](St* self, int32_t* out) { return PluginGet(out, [&] { return Bool32(StaffOf(self)->Mute()); }); },
    [](St* self, uint32_t value) { return PluginCall([&] { StaffOf(self)->SetLineCount(uint8_t(value)); }); },
    [](St* self, int32_t* out) { return PluginGet(out, [&] { return int32_t(StaffOf(self)->LineCount()); }); },
    [](St* self, double value) { return PluginCall([&] { StaffOf(self)->SetScale(value); }); },
    [](St* self, double* out) { return PluginGet(out, [&] { return StaffOf(self)->Scale(); }); },
    [](St* self, int32_t* out) { return PluginGet(out, [&] { return StaffOf(self)->GetVoiceCount(); }); },
    [](St* self, int32_t index, IQVVoice** out) {
        return PluginGet(out, [&] { return ChildInterface<IQVVoice>(StaffOf(self)->GetVoice(index)); });
    },
};

using V = IQVVoice;
TQVVoice* VoiceOf(V* self) { return Of<TQVVoice>(self); }

// Timbre and channel are cut to a byte and mute is converted in the same way as for a part.
const IQVVoiceVtbl VoiceVtbl = {
    QV_PLUGIN_UNKNOWN(V),
    [](V* self, uint32_t value) { return PluginCall([&] { VoiceOf(self)->SetTimbre(uint8_t(value)); }); },
    [](V* self, uint8_t* out) { return PluginGet(out, [&] { return VoiceOf(self)->Timbre(); }); },
    [](V* self, uint32_t value) { return PluginCall([&] { VoiceOf(self)->SetChannel(uint8_t(value)); }); },
    [](V* self, uint8_t* out) { return PluginGet(out, [&] { return VoiceOf(self)->Channel(); }); },
    [](V* self, int32_t value) { return PluginCall([&] { VoiceOf(self)->SetMute(value != 0); }); },
    [](V* self, int32_t* out) { return PluginGet(out, [&] { return Bool32(VoiceOf(self)->Mute()); }); },
};

// --- element interfaces ------------------------------------------------------------------------
//
// The operations read and write fields of the element's record. Setters
// note the element's score for the end of a plug-in's run and do nothing
// else (no layout, undo, event or modified flag).

// The fixed data record of an element (MIDI events hide it behind their
// message) or of a user symbol.
TQVRecord& RecordOf(TQVItem* item) { return item->Data(); }
// A user symbol is no TQVItem, so it needs its own overload. Element calls RecordOf with the
// concrete class and lets overload resolution choose.
TQVRecord& RecordOf(TQVUserSymbol* symbol) { return symbol->Data(); }

template <class I, class M>
struct Element {
    static M* Object(I* self) { return Of<M>(self); }
    static TQVRecord& Data(I* self) { return RecordOf(Object(self)); }
    template <class F>
    static QVHRESULT Change(I* self, F&& body) {
        // The score is noted after the body has run, so a write that throws does not mark it as
        // changed.
        return PluginCall([&] {
            body(Data(self));
            NotePluginChange(Object(self));
        });
    }

    // Members of a template are compiled only where they are used. That lets the user symbol share
    // this template although its table takes neither the type nor the child functions.
    static QVHRESULT GetType(I* self, uint8_t* out) {
        return PluginGet(out, [&] { return Object(self)->ItemType(); });
    }
    template <size_t Offset>
    static QVHRESULT GetByte(I* self, uint8_t* out) {
        return PluginGet(out, [&] { return Data(self).U8(Offset); });
    }
    template <size_t Offset>
    static QVHRESULT SetByte(I* self, uint32_t value) {
        // Higher bits are dropped without an error: 0x1FF is stored as 0xFF.
        return Change(self, [&](TQVRecord& data) { data.SetU8(Offset, uint8_t(value)); });
    }
    template <size_t Offset>
    static QVHRESULT GetWord(I* self, uint16_t* out) {
        return PluginGet(out, [&] { return Data(self).U16(Offset); });
    }
    template <size_t Offset>
    static QVHRESULT SetWord(I* self, uint32_t value) {
        // Only the low 16 bits are kept, so 70000 is stored as 4464.
        return Change(self, [&](TQVRecord& data) { data.SetU16(Offset, uint16_t(value)); });
    }
    // Bit groups of a byte: the low nibble (shift 0, mask 15), the high
    // nibble (shift 4, mask 15), the beam lines (shift 4, mask 7).
    template <size_t Offset, int Shift, uint8_t Mask>
    static QVHRESULT GetBits(I* self, uint8_t* out) {
        // The qv:: prefix is needed because the member of the same name hides the free function.
        // On a byte of 0x42, shift 4 with mask 15 gives 4, and shift 0 gives 2.
        return PluginGet(out, [&] { return qv::GetBits(Data(self), Offset, Mask, Shift); });
    }
    template <size_t Offset, int Shift, uint8_t Mask>
    static QVHRESULT SetBits(I* self, uint32_t value) {
        // The value is masked first, so that excess bits cannot spill into the neighbouring group:
        // 18 with mask 15 is written as 2.
        return Change(self, [&](TQVRecord& data) { qv::SetBits(data, Offset, Mask, Shift, value & Mask); });
    }
    // A flag bit as a truth value (Inverted: the bit means false).
    template <size_t Offset, int Bit, bool Inverted>
    static QVHRESULT GetFlag(I* self, int32_t* out) {
        // Comparing with Inverted flips the bit when it is true: a set bit then reads as 0 and a
        // clear one as -1.
        return PluginGet(out, [&] { return Bool32(Data(self).Bit(Offset, Bit) != Inverted); });
    }
    template <size_t Offset, int Bit, bool Inverted>
    static QVHRESULT SetFlag(I* self, int32_t value) {
        // The same flip on the way in, so that a value written reads back with the same truth:
        // writing 1 to an inverted flag clears the bit.
        return Change(self, [&](TQVRecord& data) { data.SetBit(Offset, Bit, (value != 0) != Inverted); });
    }
    static QVHRESULT GetChildCount(I* self, int32_t* out) {
        return PluginGet(out, [&] { return Object(self)->GetChildCount(); });
    }
    static QVHRESULT GetChild(I* self, int32_t index, IQVItem** out) {
        // Children come out as general item interfaces, since they can be of different kinds; a
        // plug-in finds the kind through the type slot or a query.
        return PluginGet(out, [&] { return ItemInterface(Object(self)->GetChild(index)); });
    }
};

using NoteOps = Element<IQVNote, TQVNote>;
// Getters and setters come in pairs, in slot order. The pitch byte is offered as step (low nibble)
// and octave (high nibble), the voice code as staff (high) and voice (low). The setters change
// only these bits, so after a new step or octave the note's accidentals and tab position still
// belong to the old pitch.
const IQVNoteVtbl NoteVtbl = {
    QV_PLUGIN_UNKNOWN(IQVNote),
    &NoteOps::GetType,
    &NoteOps::GetBits<NoteRec::Pitch, 0, 15>, &NoteOps::SetBits<NoteRec::Pitch, 0, 15>,
    &NoteOps::GetBits<NoteRec::Pitch, 4, 15>, &NoteOps::SetBits<NoteRec::Pitch, 4, 15>,
    &NoteOps::GetWord<NoteRec::Position>, &NoteOps::SetWord<NoteRec::Position>,
    &NoteOps::GetWord<NoteRec::Duration>, &NoteOps::SetWord<NoteRec::Duration>,
    &NoteOps::GetByte<NoteRec::Velocity>, &NoteOps::SetByte<NoteRec::Velocity>,
    &NoteOps::GetBits<NoteRec::VoiceCode, 4, 15>, &NoteOps::SetBits<NoteRec::VoiceCode, 4, 15>,
    &NoteOps::GetBits<NoteRec::VoiceCode, 0, 15>, &NoteOps::SetBits<NoteRec::VoiceCode, 0, 15>,
    &NoteOps::GetFlag<NoteRec::ViewFlags, 0, false>, &NoteOps::SetFlag<NoteRec::ViewFlags, 0, false>,
    &NoteOps::GetFlag<NoteRec::ViewFlags, 2, true>, &NoteOps::SetFlag<NoteRec::ViewFlags, 2, true>,
    &NoteOps::GetBits<NoteRec::BeamFlags, 4, 7>, &NoteOps::SetBits<NoteRec::BeamFlags, 4, 7>,
    &NoteOps::GetChildCount, &NoteOps::GetChild,
};

using PauseOps = Element<IQVPause, TQVPause>;
// The plain numbers here and in the tables below are byte offsets into the element's own record,
// so a change in a record's layout has to be repeated here. Byte 6 is split into nibbles, high one
// first, as the note's voice code is.
const IQVPauseVtbl PauseVtbl = {
    QV_PLUGIN_UNKNOWN(IQVPause),
    &PauseOps::GetType,
    &PauseOps::GetWord<0>, &PauseOps::SetWord<0>,
    &PauseOps::GetWord<2>, &PauseOps::SetWord<2>,
    &PauseOps::GetBits<6, 4, 15>, &PauseOps::SetBits<6, 4, 15>,
    &PauseOps::GetBits<6, 0, 15>, &PauseOps::SetBits<6, 0, 15>,
    &PauseOps::GetChildCount, &PauseOps::GetChild,
};

using ChordOps = Element<IQVChord, TQVChord>;
// The split byte lies at offset 8 in this record; it has a different place in most element
// records, so these lines cannot be copied between tables unchanged.
const IQVChordVtbl ChordVtbl = {
    QV_PLUGIN_UNKNOWN(IQVChord),
    &ChordOps::GetType,
    &ChordOps::GetWord<0>, &ChordOps::SetWord<0>,
    &ChordOps::GetBits<8, 4, 15>, &ChordOps::SetBits<8, 4, 15>,
    &ChordOps::GetBits<8, 0, 15>, &ChordOps::SetBits<8, 0, 15>,
    &ChordOps::GetByte<2>, &ChordOps::SetByte<2>,
    // The horizontal offset reads as its low byte and is set whole from a
    // byte (0 to 255).
    &ChordOps::GetByte<4>,
    [](IQVChord* self, uint32_t value) {
        // Writing the whole word clears its high byte. A plain byte write would keep it: over an
        // old offset of 0xFFFF, a new value of 5 would end up as 0xFF05.
        return ChordOps::Change(self, [&](TQVRecord& data) { data.SetU16(4, uint8_t(value)); });
    },
    &ChordOps::GetByte<6>,
    [](IQVChord*, uint32_t) { return QV_S_OK; },
};

using GraceOps = Element<IQVVorschlag, TQVVorschlag>;
// The slots do not follow the record: the word at offset 4 comes before the two nibbles of byte 2.
const IQVVorschlagVtbl VorschlagVtbl = {
    QV_PLUGIN_UNKNOWN(IQVVorschlag),
    &GraceOps::GetType,
    &GraceOps::GetWord<0>, &GraceOps::SetWord<0>,
    &GraceOps::GetWord<4>, &GraceOps::SetWord<4>,
    &GraceOps::GetBits<2, 4, 15>, &GraceOps::SetBits<2, 4, 15>,
    &GraceOps::GetBits<2, 0, 15>, &GraceOps::SetBits<2, 0, 15>,
};

using LigaOps = Element<IQVLiga, TQVLiga>;
// The words run without a gap from offset 4 to 18, but the one at offset 2 has no slot.
const IQVLigaVtbl LigaVtbl = {
    QV_PLUGIN_UNKNOWN(IQVLiga),
    &LigaOps::GetType,
    &LigaOps::GetWord<0>, &LigaOps::SetWord<0>,
    &LigaOps::GetWord<4>, &LigaOps::SetWord<4>,
    &LigaOps::GetWord<6>, &LigaOps::SetWord<6>,
    &LigaOps::GetWord<8>, &LigaOps::SetWord<8>,
    &LigaOps::GetWord<10>, &LigaOps::SetWord<10>,
    &LigaOps::GetWord<12>, &LigaOps::SetWord<12>,
    &LigaOps::GetWord<14>, &LigaOps::SetWord<14>,
    &LigaOps::GetWord<16>, &LigaOps::SetWord<16>,
    &LigaOps::GetWord<18>, &LigaOps::SetWord<18>,
};

// A lyric's further lines: a line beyond the list (or before it) reads as
// the empty text; setting one clamps the index to 0..1000 and fills the
// list with empty lines up to it.
constexpr int MaxLyricLine = 1000;

using LyricOps = Element<IQVLyric, TQVLyric>;
const IQVLyricVtbl LyricVtbl = {
    QV_PLUGIN_UNKNOWN(IQVLyric),
    &LyricOps::GetType,
    &LyricOps::GetWord<0>, &LyricOps::SetWord<0>,
    &LyricOps::GetBits<2, 4, 15>, &LyricOps::SetBits<2, 4, 15>,
    &LyricOps::GetBits<2, 0, 15>, &LyricOps::SetBits<2, 0, 15>,
    [](IQVLyric* self, int32_t index, QVBSTR* out) {
        return PluginGetText(out, [&] {
            const TQVWideStringList& lines = LyricOps::Object(self)->Lines;
            // The index is tested for a negative value before it is converted to an unsigned one.
            // The text is returned as a copy, so later changes to the list do not affect it.
            return index >= 0 && index < static_cast<int32_t>(lines.size()) ? lines[size_t(index)] : std::string();
        });
    },
    [](IQVLyric* self, int32_t index, QVBSTR text) {
        return PluginCall([&] {
            const size_t line = size_t(std::clamp(index, 0, MaxLyricLine));
            // The text is converted before the list grows, so a conversion that throws leaves the
            // lyric as it was.
            std::string value = PluginTextToUtf8(text);
            TQVLyric* lyric = LyricOps::Object(self);
            if (lyric->Lines.size() <= line) lyric->Lines.resize(line + 1);
            lyric->Lines[line] = std::move(value);
            // The lines lie outside the fixed record, so this setter does not go through Change
            // and has to note the score itself.
            NotePluginChange(lyric);
        });
    },
};

using MarkOps = Element<IQVMark, TQVMark>;
// Two words, then the nibbles of byte 14, high one first.
const IQVMarkVtbl MarkVtbl = {
    QV_PLUGIN_UNKNOWN(IQVMark),
    &MarkOps::GetType,
    &MarkOps::GetWord<2>, &MarkOps::SetWord<2>,
    &MarkOps::GetWord<4>, &MarkOps::SetWord<4>,
    &MarkOps::GetBits<14, 4, 15>, &MarkOps::SetBits<14, 4, 15>,
    &MarkOps::GetBits<14, 0, 15>, &MarkOps::SetBits<14, 0, 15>,
};

using BendOps = Element<IQVBend, TQVBend>;
// One word at offset 2; the nibble pair sits further back than in the mark, in byte 18.
const IQVBendVtbl BendVtbl = {
    QV_PLUGIN_UNKNOWN(IQVBend),
    &BendOps::GetType,
    &BendOps::GetWord<2>, &BendOps::SetWord<2>,
    &BendOps::GetBits<18, 4, 15>, &BendOps::SetBits<18, 4, 15>,
    &BendOps::GetBits<18, 0, 15>, &BendOps::SetBits<18, 0, 15>,
};

using FrameOps = Element<IQVFrame, TQVFrame>;
const IQVFrameVtbl FrameVtbl = {
    QV_PLUGIN_UNKNOWN(IQVFrame),
    &FrameOps::GetType,
    &FrameOps::GetWord<0>, &FrameOps::SetWord<0>,
    &FrameOps::GetBits<6, 4, 15>, &FrameOps::SetBits<6, 4, 15>,
    &FrameOps::GetBits<6, 0, 15>, &FrameOps::SetBits<6, 0, 15>,
};

using EffectOps = Element<IQVEffect, TQVEffect>;
// Two words and no nibble pair, so a plug-in cannot read a staff or voice from an effect through
// this table.
const IQVEffectVtbl EffectVtbl = {
    QV_PLUGIN_UNKNOWN(IQVEffect),
    &EffectOps::GetType,
    &EffectOps::GetWord<2>, &EffectOps::SetWord<2>,
    &EffectOps::GetWord<4>, &EffectOps::SetWord<4>,
};

// The page objects: four words at offsets 0, 2, 4 and 6 (the arc four more).
#define QV_BOX_OPS(Ops)                                                                         \
    &Ops::GetType, &Ops::GetWord<0>, &Ops::SetWord<0>, &Ops::GetWord<2>, &Ops::SetWord<2>,      \
        &Ops::GetWord<4>, &Ops::SetWord<4>, &Ops::GetWord<6>, &Ops::SetWord<6>

using ImageOps = Element<IQVImage, TQVImage>;
// The macro supplies the type slot and the four get/set pairs, so every table that uses it has
// them in the same places.
const IQVImageVtbl ImageVtbl = {QV_PLUGIN_UNKNOWN(IQVImage), QV_BOX_OPS(ImageOps)};
using LineOps = Element<IQVLine, TQVLine>;
const IQVLineVtbl LineVtbl = {QV_PLUGIN_UNKNOWN(IQVLine), QV_BOX_OPS(LineOps)};
using RectangleOps = Element<IQVRectangle, TQVRectangle>;
const IQVRectangleVtbl RectangleVtbl = {QV_PLUGIN_UNKNOWN(IQVRectangle), QV_BOX_OPS(RectangleOps)};
using ArcOps = Element<IQVArc, TQVArc>;
// The additional words follow the shared slots, which keeps the first four pairs where the other
// page objects have them.
const IQVArcVtbl ArcVtbl = {
    QV_PLUGIN_UNKNOWN(IQVArc), QV_BOX_OPS(ArcOps),
    &ArcOps::GetWord<8>, &ArcOps::SetWord<8>, &ArcOps::GetWord<10>, &ArcOps::SetWord<10>,
    &ArcOps::GetWord<12>, &ArcOps::SetWord<12>, &ArcOps::GetWord<14>, &ArcOps::SetWord<14>,
};
using TextOps = Element<IQVText, TQVText>;
const IQVTextVtbl TextVtbl = {QV_PLUGIN_UNKNOWN(IQVText), QV_BOX_OPS(TextOps)};
using PageMarkOps = Element<IQVPageMark, TQVPageMark>;
const IQVPageMarkVtbl PageMarkVtbl = {QV_PLUGIN_UNKNOWN(IQVPageMark), QV_BOX_OPS(PageMarkOps)};
using OleOps = Element<IQVOleObject, TQVOleObject>;
const IQVOleObjectVtbl OleObjectVtbl = {QV_PLUGIN_UNKNOWN(IQVOleObject), QV_BOX_OPS(OleOps)};
#undef QV_BOX_OPS

using MidiOps = Element<IQVMIDIEvent, TQVMIDIEvent>;
// The word comes from the fixed record: RecordOf takes the event as a TQVItem, so the event's own
// Data is not the one called.
const IQVMIDIEventVtbl MIDIEventVtbl = {
    QV_PLUGIN_UNKNOWN(IQVMIDIEvent), &MidiOps::GetType, &MidiOps::GetWord<0>, &MidiOps::SetWord<0>,
};
using SoundOps = Element<IQVSound, TQVSound>;
const IQVSoundVtbl SoundVtbl = {
    QV_PLUGIN_UNKNOWN(IQVSound), &SoundOps::GetType, &SoundOps::GetWord<2>, &SoundOps::SetWord<2>,
};

// The user symbol is no item: slot 3 reads its kind byte.
using SymbolOps = Element<IQVUserSymbol, TQVUserSymbol>;
// The first slot has the same signature as the type slot of the items, but it reads byte 4 of the
// record.
const IQVUserSymbolVtbl UserSymbolVtbl = {
    QV_PLUGIN_UNKNOWN(IQVUserSymbol),
    &SymbolOps::GetByte<4>,
    &SymbolOps::GetWord<0>, &SymbolOps::SetWord<0>,
    &SymbolOps::GetWord<2>, &SymbolOps::SetWord<2>,
};

} // namespace

// --- the wrappers ------------------------------------------------------------------------------

#define QV_DEFINE_PLUGIN_WRAPPER(Wrapper, Model, Iface, vtbl, isItem)                          \
    namespace {                                                                                \
    const TQVPluginDescriptor Wrapper##Descriptor = QV_PLUGIN_DESCRIPTOR(Iface, vtbl, isItem); \
    }                                                                                          \
    Wrapper::Wrapper(Model* object) noexcept : TQVPluginWrapper(Wrapper##Descriptor, object) {}

// Each line defines a constant descriptor and the constructor that hands it to the wrapper base.
// The model class, interface and table on a line must belong together, because Of casts to the
// model class unchecked. The last argument tells QueryInterface whether to answer the general item
// id; it is false for the seven structural classes from score to measure and for the user symbol.
// A new interface needs its table above and a line here.
QV_DEFINE_PLUGIN_WRAPPER(TIQVScore, TQVScore, IQVScore, ScoreVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVSection, TQVPiece, IQVSection, SectionVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVSystem, TQVColumn, IQVSystem, SystemVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVPart, TQVPart, IQVPart, PartVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVStaff, TQVStaff, IQVStaff, StaffVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVVoice, TQVVoice, IQVVoice, VoiceVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVMeasure, TQVMeasure, IQVMeasure, MeasureVtbl, false)
QV_DEFINE_PLUGIN_WRAPPER(TIQVNote, TQVNote, IQVNote, NoteVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVPause, TQVPause, IQVPause, PauseVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVChord, TQVChord, IQVChord, ChordVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVVorschlag, TQVVorschlag, IQVVorschlag, VorschlagVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVLiga, TQVLiga, IQVLiga, LigaVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVLyric, TQVLyric, IQVLyric, LyricVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVMark, TQVMark, IQVMark, MarkVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVBend, TQVBend, IQVBend, BendVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVFrame, TQVFrame, IQVFrame, FrameVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVEffect, TQVEffect, IQVEffect, EffectVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVImage, TQVImage, IQVImage, ImageVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVLine, TQVLine, IQVLine, LineVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVRectangle, TQVRectangle, IQVRectangle, RectangleVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVArc, TQVArc, IQVArc, ArcVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVText, TQVText, IQVText, TextVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVPageMark, TQVPageMark, IQVPageMark, PageMarkVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVMIDIEvent, TQVMIDIEvent, IQVMIDIEvent, MIDIEventVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVSound, TQVSound, IQVSound, SoundVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVOleObject, TQVOleObject, IQVOleObject, OleObjectVtbl, true)
QV_DEFINE_PLUGIN_WRAPPER(TIQVUserSymbol, TQVUserSymbol, IQVUserSymbol, UserSymbolVtbl, false)

} // namespace qv
