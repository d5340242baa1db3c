// The objects through which program plug-ins reach the score model: one
// wrapper per model object, a member of the object it wraps (made and freed
// with it, never reference counted), each answering one interface of
// model/qvplugin.h. The shell and the score window build their own wrappers
// on the same base (TQVPluginWrapper) and call helpers.
#pragma once

#include "model/qvplugin.h"

#include <cstdint>
#include <exception>
#include <set>
#include <string>

namespace qv {

class TQVArc;
class TQVBend;
class TQVChord;
class TQVColumn;
class TQVEffect;
class TQVFrame;
class TQVImage;
class TQVLiga;
class TQVLine;
class TQVLyric;
class TQVMIDIEvent;
class TQVMark;
class TQVMeasure;
class TQVNote;
class TQVObject;
class TQVOleObject;
class TQVPageMark;
class TQVPart;
class TQVPause;
class TQVPiece;
class TQVRectangle;
class TQVScore;
class TQVSound;
class TQVStaff;
class TQVText;
class TQVUserSymbol;
class TQVVoice;
class TQVVorschlag;

// What a wrapper class answers: its IUnknown's function table (first, so
// that a pointer to the descriptor is the IUnknown's table), its interface
// id and function table, and whether it is an element (answers IQVItem too).
struct TQVPluginDescriptor {
    IQVUnknownVtbl Unknown;
    const QVGUID* Iid;
    const void* Vtbl;
    bool IsItem;
};

// The common shape of every wrapper: the interface (a pointer to its
// function table), the IUnknown (a pointer to the descriptor) and the
// wrapped object. Derived classes add no data, so the interface pointer is
// the wrapper's address.
class TQVPluginWrapper {
public:
    TQVPluginWrapper(const TQVPluginDescriptor& descriptor, void* object) noexcept
        : FVtbl(descriptor.Vtbl), FDescriptor(&descriptor), FObject(object) {}
    TQVPluginWrapper(const TQVPluginWrapper&) = delete;
    TQVPluginWrapper& operator=(const TQVPluginWrapper&) = delete;

    // The wrapper's own interface (and IQVItem for elements).
    void* Interface() noexcept { return &FVtbl; }
    // The wrapper's IUnknown: stable, and not the interface's pointer.
    IQVUnknown* Unknown() noexcept { return reinterpret_cast<IQVUnknown*>(&FDescriptor); }
    const TQVPluginDescriptor& Descriptor() const noexcept { return *FDescriptor; }
    void* Object() const noexcept { return FObject; }

    // The wrapper behind an interface pointer handed out by the program.
    static TQVPluginWrapper* FromInterface(const void* iface) noexcept {
        return const_cast<TQVPluginWrapper*>(reinterpret_cast<const TQVPluginWrapper*>(iface));
    }
    // The same, nil unless the pointer is nil-free and of that interface.
    static TQVPluginWrapper* FromInterface(const void* iface, const QVGUID& iid) noexcept;

    // The IUnknown slots of every interface and of the IUnknown itself.
    static QVHRESULT QueryInterface(void* iface, const QVGUID* iid, void** object) noexcept;
    static QVHRESULT QueryUnknown(IQVUnknown* unknown, const QVGUID* iid, void** object) noexcept;

private:
    const void* FVtbl;
    const TQVPluginDescriptor* FDescriptor;
    void* FObject;
};

template <class I>
QVHRESULT PluginQueryInterface(I* self, const QVGUID* iid, void** object) noexcept {
    return TQVPluginWrapper::QueryInterface(self, iid, object);
}
template <class I>
uint32_t PluginNoRefCount(I*) noexcept {
    return QV_NO_REFCOUNT;
}
// The three IUnknown slots of a function table of interface I.
#define QV_PLUGIN_UNKNOWN(I) &::qv::PluginQueryInterface<I>, &::qv::PluginNoRefCount<I>, &::qv::PluginNoRefCount<I>
// A descriptor for a wrapper of interface I with the given function table.
#define QV_PLUGIN_DESCRIPTOR(I, vtbl, isItem)                                                       \
    ::qv::TQVPluginDescriptor {                                                                      \
        {&::qv::TQVPluginWrapper::QueryUnknown, &::qv::PluginNoRefCount<IQVUnknown>,                  \
         &::qv::PluginNoRefCount<IQVUnknown>},                                                        \
            &IID_##I, &vtbl, isItem                                                                  \
    }

// --- calls from plug-ins ----------------------------------------------------

// The text of the last error an operation turned into QV_E_FAIL (kept until
// the next one or until cleared).
const std::string& PluginErrorText();
void SetPluginError(const std::string& text) noexcept;
void ClearPluginError() noexcept;

// Runs an operation's body: an exception becomes QV_E_FAIL with its text kept.
template <class F>
QVHRESULT PluginCall(F&& body) noexcept {
    try {
        body();
        return QV_S_OK;
    } catch (const std::exception& error) {
        SetPluginError(error.what());
    } catch (...) {
        SetPluginError("Unknown error");
    }
    return QV_E_FAIL;
}

// A getter: QV_E_POINTER (nothing written) for a nil out pointer, else the
// value read.
template <class T, class F>
QVHRESULT PluginGet(T* out, F&& read) noexcept {
    if (!out) return QV_E_POINTER;
    return PluginCall([&] { *out = static_cast<T>(read()); });
}

// Texts: a plug-in's text as the model's UTF-8 (nil is empty), and a new
// plug-in text from UTF-8.
std::string PluginTextToUtf8(const QVOLECHAR* text);
QVBSTR NewPluginText(const std::string& utf8);

// A text getter: the variable is set to nil first, then to the new text.
template <class F>
QVHRESULT PluginGetText(QVBSTR* out, F&& read) noexcept {
    if (!out) return QV_E_POINTER;
    *out = nullptr;
    return PluginCall([&] { *out = NewPluginText(read()); });
}

// --- a plug-in's run -----------------------------------------------------------

// Element setters change records only. While a run is open, each setter
// notes the score of its element; the run's end hands back the scores
// noted (for the caller to lay out, repaint and mark modified).
void BeginPluginRun();
std::set<TQVScore*> EndPluginRun();
bool PluginRunActive();
void NotePluginChange(const TQVObject* object);

// --- the wrappers of the score model -------------------------------------------

#define QV_DECLARE_PLUGIN_WRAPPER(Wrapper, Model, Iface)                                      \
    class Wrapper : public TQVPluginWrapper {                                                 \
    public:                                                                                   \
        explicit Wrapper(Model* object) noexcept;                                              \
        Iface* Interface() noexcept { return static_cast<Iface*>(TQVPluginWrapper::Interface()); } \
        Model* Wrapped() const noexcept { return static_cast<Model*>(Object()); }              \
    };

QV_DECLARE_PLUGIN_WRAPPER(TIQVScore, TQVScore, IQVScore)
QV_DECLARE_PLUGIN_WRAPPER(TIQVSection, TQVPiece, IQVSection)
QV_DECLARE_PLUGIN_WRAPPER(TIQVSystem, TQVColumn, IQVSystem)
QV_DECLARE_PLUGIN_WRAPPER(TIQVPart, TQVPart, IQVPart)
QV_DECLARE_PLUGIN_WRAPPER(TIQVStaff, TQVStaff, IQVStaff)
QV_DECLARE_PLUGIN_WRAPPER(TIQVVoice, TQVVoice, IQVVoice)
QV_DECLARE_PLUGIN_WRAPPER(TIQVMeasure, TQVMeasure, IQVMeasure)
QV_DECLARE_PLUGIN_WRAPPER(TIQVNote, TQVNote, IQVNote)
QV_DECLARE_PLUGIN_WRAPPER(TIQVPause, TQVPause, IQVPause)
QV_DECLARE_PLUGIN_WRAPPER(TIQVChord, TQVChord, IQVChord)
QV_DECLARE_PLUGIN_WRAPPER(TIQVVorschlag, TQVVorschlag, IQVVorschlag)
QV_DECLARE_PLUGIN_WRAPPER(TIQVLiga, TQVLiga, IQVLiga)
QV_DECLARE_PLUGIN_WRAPPER(TIQVLyric, TQVLyric, IQVLyric)
QV_DECLARE_PLUGIN_WRAPPER(TIQVMark, TQVMark, IQVMark)
QV_DECLARE_PLUGIN_WRAPPER(TIQVBend, TQVBend, IQVBend)
QV_DECLARE_PLUGIN_WRAPPER(TIQVFrame, TQVFrame, IQVFrame)
QV_DECLARE_PLUGIN_WRAPPER(TIQVEffect, TQVEffect, IQVEffect)
QV_DECLARE_PLUGIN_WRAPPER(TIQVImage, TQVImage, IQVImage)
QV_DECLARE_PLUGIN_WRAPPER(TIQVLine, TQVLine, IQVLine)
QV_DECLARE_PLUGIN_WRAPPER(TIQVRectangle, TQVRectangle, IQVRectangle)
QV_DECLARE_PLUGIN_WRAPPER(TIQVArc, TQVArc, IQVArc)
QV_DECLARE_PLUGIN_WRAPPER(TIQVText, TQVText, IQVText)
QV_DECLARE_PLUGIN_WRAPPER(TIQVPageMark, TQVPageMark, IQVPageMark)
QV_DECLARE_PLUGIN_WRAPPER(TIQVMIDIEvent, TQVMIDIEvent, IQVMIDIEvent)
QV_DECLARE_PLUGIN_WRAPPER(TIQVSound, TQVSound, IQVSound)
QV_DECLARE_PLUGIN_WRAPPER(TIQVOleObject, TQVOleObject, IQVOleObject)
QV_DECLARE_PLUGIN_WRAPPER(TIQVUserSymbol, TQVUserSymbol, IQVUserSymbol)

} // namespace qv
