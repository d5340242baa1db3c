/*
 * qvplugin.h: everything a program plug-in for Quavertone needs.
 *
 * A plug-in is a shared library that exports
 *
 *     void CreatePlugin(IQVPlugin** plugin);
 *
 * with C linkage. The program loads it when the user chooses its entry in
 * the Plugins menu, calls CreatePlugin, hands the object it returns the
 * program object (SetProgram), runs it (Execute), releases it and unloads
 * the library again. Everything happens on the program's main thread,
 * inside that one call: keep no interface pointer from one run to the next.
 *
 * The plug-in is described by an INI file in the program's "Plugins" folder:
 *
 *     [Name]
 *     ENU=My plug-in            ; menu caption, by interface language code
 *     [Section]
 *     ENU=Tools                 ; optional: the submenu of Plugins
 *     [Library]
 *     Name=myplugin.so          ; inside "Plugins", or an absolute path
 *
 * Interfaces. Every interface is a struct whose first member points to its
 * function table: three IUnknown slots (QueryInterface, AddRef, Release),
 * then the interface's own operations, called as
 *
 *     score->lpVtbl->GetItemCount(score, &count);
 *
 * with the platform's C calling convention. Every operation returns a
 * QVHRESULT: QV_S_OK on success, QV_E_POINTER for a nil out pointer
 * (nothing is written then), QV_E_FAIL when the program refused the
 * operation (a file that cannot be read or written, an invalid name, ...).
 * No exception ever crosses into the plug-in.
 *
 * The host objects are not reference counted: AddRef and Release do nothing
 * and return 0xFFFFFFFF. An interface pointer stays valid as long as the
 * object it stands for: closing a document, loading a file, undo, redo or
 * deleting an element frees the objects replaced and their interfaces.
 *
 * Elements are handed out as IQVItem (IQVScore.GetItem for the score's page
 * objects, IQVNote.GetChild and IQVPause.GetChild for what is attached to a
 * note or rest); read GetType and ask QueryInterface for the interface of
 * that kind. An element interface answers IID_IQVItem and its own id with
 * the same pointer. Element setters change the element's record only; the
 * program lays out, repaints and marks modified every score changed that
 * way when the plug-in's run has ended.
 *
 * Values: Byte and Word arguments travel in a uint32_t of which the low 8
 * or 16 bits count; truth values in are int32_t (non-zero is true), out as
 * int32_t (-1 true, 0 false) or, where the out pointer is a uint8_t*, 1 and
 * 0. Texts are QVBSTR (below). Lists are a count and an indexed getter
 * (index from 0; an index outside the list gives nil and QV_S_OK).
 *
 * Texts: a QVBSTR points to UTF-16 code units that follow a 32-bit byte
 * length and end with a zero unit; nil is the empty text. Texts passed in
 * stay the caller's. A text returned through a QVBSTR* is the caller's: the
 * operation overwrites the variable (it does not free what it held) and the
 * caller frees the new text with QVSysFreeString. Make and free texts only
 * with the helpers below, which use the C library's malloc and free.
 *
 * Operations named ReservedN take their arguments and do nothing (those with
 * an out pointer write nil through it).
 */
#ifndef QUAVERTONE_QVPLUGIN_H
#define QUAVERTONE_QVPLUGIN_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define QV_PLUGIN_UNUSED __attribute__((unused))
#define QV_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define QV_PLUGIN_UNUSED
#define QV_PLUGIN_EXPORT
#endif

/* ---- results ----------------------------------------------------------- */

typedef int32_t QVHRESULT;
#define QV_S_OK ((QVHRESULT)0)
#define QV_E_NOINTERFACE ((QVHRESULT)0x80004002L)
#define QV_E_POINTER ((QVHRESULT)0x80004003L)
#define QV_E_FAIL ((QVHRESULT)0x80004005L)
#define QV_E_INVALIDARG ((QVHRESULT)0x80070057L)
#define QV_SUCCEEDED(hr) ((QVHRESULT)(hr) >= 0)
#define QV_FAILED(hr) ((QVHRESULT)(hr) < 0)
/* What AddRef and Release of the host objects return. */
#define QV_NO_REFCOUNT ((uint32_t)0xFFFFFFFFu)

/* ---- interface identifiers --------------------------------------------- */

typedef struct QVGUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} QVGUID;

static inline int QVIsEqualGUID(const QVGUID* a, const QVGUID* b) {
    return memcmp(a, b, sizeof(QVGUID)) == 0;
}

/* ---- texts ------------------------------------------------------------- */

typedef uint16_t QVOLECHAR;
typedef QVOLECHAR* QVBSTR;

/* A new text of `length` code units copied from `text` (zeros when `text`
   is nil); nil when memory runs out or the length is too large. */
static inline QVBSTR QVSysAllocStringLen(const QVOLECHAR* text, uint32_t length) {
    uint32_t* block;
    QVBSTR result;
    if (length > (UINT32_MAX - 8u) / 2u) return NULL;
    block = (uint32_t*)malloc(sizeof(uint32_t) + ((size_t)length + 1u) * sizeof(QVOLECHAR));
    if (!block) return NULL;
    block[0] = length * 2u;
    result = (QVBSTR)(block + 1);
    if (text)
        memcpy(result, text, (size_t)length * sizeof(QVOLECHAR));
    else
        memset(result, 0, (size_t)length * sizeof(QVOLECHAR));
    result[length] = 0;
    return result;
}

/* A new text copied from a zero-terminated UTF-16 string; nil for nil. */
static inline QVBSTR QVSysAllocString(const QVOLECHAR* text) {
    uint32_t length = 0;
    if (!text) return NULL;
    while (text[length]) ++length;
    return QVSysAllocStringLen(text, length);
}

/* Frees a text made by these helpers or returned by the program; nil is
   allowed. */
static inline void QVSysFreeString(QVBSTR text) {
    if (text) free(((uint32_t*)text) - 1);
}

/* The number of code units of a text (0 for nil). */
static inline uint32_t QVSysStringLen(const QVOLECHAR* text) {
    return text ? ((const uint32_t*)text)[-1] / 2u : 0u;
}

/* ---- interfaces -------------------------------------------------------- */

typedef struct IQVUnknown IQVUnknown;
typedef struct IQVUnknownVtbl IQVUnknownVtbl;
struct IQVUnknown {
    const IQVUnknownVtbl* lpVtbl;
};
typedef struct IQVScore IQVScore;
typedef struct IQVScoreVtbl IQVScoreVtbl;
struct IQVScore {
    const IQVScoreVtbl* lpVtbl;
};
typedef struct IQVSection IQVSection;
typedef struct IQVSectionVtbl IQVSectionVtbl;
struct IQVSection {
    const IQVSectionVtbl* lpVtbl;
};
typedef struct IQVSystem IQVSystem;
typedef struct IQVSystemVtbl IQVSystemVtbl;
struct IQVSystem {
    const IQVSystemVtbl* lpVtbl;
};
typedef struct IQVWindow IQVWindow;
typedef struct IQVWindowVtbl IQVWindowVtbl;
struct IQVWindow {
    const IQVWindowVtbl* lpVtbl;
};
typedef struct IQVPart IQVPart;
typedef struct IQVPartVtbl IQVPartVtbl;
struct IQVPart {
    const IQVPartVtbl* lpVtbl;
};
typedef struct IQVStaff IQVStaff;
typedef struct IQVStaffVtbl IQVStaffVtbl;
struct IQVStaff {
    const IQVStaffVtbl* lpVtbl;
};
typedef struct IQVVoice IQVVoice;
typedef struct IQVVoiceVtbl IQVVoiceVtbl;
struct IQVVoice {
    const IQVVoiceVtbl* lpVtbl;
};
typedef struct IQVMeasure IQVMeasure;
typedef struct IQVMeasureVtbl IQVMeasureVtbl;
struct IQVMeasure {
    const IQVMeasureVtbl* lpVtbl;
};
typedef struct IQVItem IQVItem;
typedef struct IQVItemVtbl IQVItemVtbl;
struct IQVItem {
    const IQVItemVtbl* lpVtbl;
};
typedef struct IQVNote IQVNote;
typedef struct IQVNoteVtbl IQVNoteVtbl;
struct IQVNote {
    const IQVNoteVtbl* lpVtbl;
};
typedef struct IQVPause IQVPause;
typedef struct IQVPauseVtbl IQVPauseVtbl;
struct IQVPause {
    const IQVPauseVtbl* lpVtbl;
};
typedef struct IQVChord IQVChord;
typedef struct IQVChordVtbl IQVChordVtbl;
struct IQVChord {
    const IQVChordVtbl* lpVtbl;
};
typedef struct IQVVorschlag IQVVorschlag;
typedef struct IQVVorschlagVtbl IQVVorschlagVtbl;
struct IQVVorschlag {
    const IQVVorschlagVtbl* lpVtbl;
};
typedef struct IQVLiga IQVLiga;
typedef struct IQVLigaVtbl IQVLigaVtbl;
struct IQVLiga {
    const IQVLigaVtbl* lpVtbl;
};
typedef struct IQVLyric IQVLyric;
typedef struct IQVLyricVtbl IQVLyricVtbl;
struct IQVLyric {
    const IQVLyricVtbl* lpVtbl;
};
typedef struct IQVMark IQVMark;
typedef struct IQVMarkVtbl IQVMarkVtbl;
struct IQVMark {
    const IQVMarkVtbl* lpVtbl;
};
typedef struct IQVBend IQVBend;
typedef struct IQVBendVtbl IQVBendVtbl;
struct IQVBend {
    const IQVBendVtbl* lpVtbl;
};
typedef struct IQVFrame IQVFrame;
typedef struct IQVFrameVtbl IQVFrameVtbl;
struct IQVFrame {
    const IQVFrameVtbl* lpVtbl;
};
typedef struct IQVEffect IQVEffect;
typedef struct IQVEffectVtbl IQVEffectVtbl;
struct IQVEffect {
    const IQVEffectVtbl* lpVtbl;
};
typedef struct IQVImage IQVImage;
typedef struct IQVImageVtbl IQVImageVtbl;
struct IQVImage {
    const IQVImageVtbl* lpVtbl;
};
typedef struct IQVLine IQVLine;
typedef struct IQVLineVtbl IQVLineVtbl;
struct IQVLine {
    const IQVLineVtbl* lpVtbl;
};
typedef struct IQVRectangle IQVRectangle;
typedef struct IQVRectangleVtbl IQVRectangleVtbl;
struct IQVRectangle {
    const IQVRectangleVtbl* lpVtbl;
};
typedef struct IQVArc IQVArc;
typedef struct IQVArcVtbl IQVArcVtbl;
struct IQVArc {
    const IQVArcVtbl* lpVtbl;
};
typedef struct IQVText IQVText;
typedef struct IQVTextVtbl IQVTextVtbl;
struct IQVText {
    const IQVTextVtbl* lpVtbl;
};
typedef struct IQVPageMark IQVPageMark;
typedef struct IQVPageMarkVtbl IQVPageMarkVtbl;
struct IQVPageMark {
    const IQVPageMarkVtbl* lpVtbl;
};
typedef struct IQVMIDIEvent IQVMIDIEvent;
typedef struct IQVMIDIEventVtbl IQVMIDIEventVtbl;
struct IQVMIDIEvent {
    const IQVMIDIEventVtbl* lpVtbl;
};
typedef struct IQVSound IQVSound;
typedef struct IQVSoundVtbl IQVSoundVtbl;
struct IQVSound {
    const IQVSoundVtbl* lpVtbl;
};
typedef struct IQVOleObject IQVOleObject;
typedef struct IQVOleObjectVtbl IQVOleObjectVtbl;
struct IQVOleObject {
    const IQVOleObjectVtbl* lpVtbl;
};
typedef struct IQVUserSymbol IQVUserSymbol;
typedef struct IQVUserSymbolVtbl IQVUserSymbolVtbl;
struct IQVUserSymbol {
    const IQVUserSymbolVtbl* lpVtbl;
};
typedef struct IQVFileEditor IQVFileEditor;
typedef struct IQVFileEditorVtbl IQVFileEditorVtbl;
struct IQVFileEditor {
    const IQVFileEditorVtbl* lpVtbl;
};
typedef struct IQVProgram IQVProgram;
typedef struct IQVProgramVtbl IQVProgramVtbl;
struct IQVProgram {
    const IQVProgramVtbl* lpVtbl;
};
typedef struct IQVPlugin IQVPlugin;
typedef struct IQVPluginVtbl IQVPluginVtbl;
struct IQVPlugin {
    const IQVPluginVtbl* lpVtbl;
};


#define QV_UNKNOWN_SLOTS(T)                                                     \
    QVHRESULT (*QueryInterface)(T* self, const QVGUID* iid, void** object); /* 0 */ \
    uint32_t (*AddRef)(T* self);                                      /* 1 */ \
    uint32_t (*Release)(T* self);                                     /* 2 */

struct IQVUnknownVtbl {
    QV_UNKNOWN_SLOTS(IQVUnknown)
};

/* Score-level objects. IQVSection stands for a piece of the score,
   IQVSystem for a measure column; the operations that return them are not
   part of this interface set. Window positions are pixels; cursor indexes
   count from 0, ticks are 128 to a quarter note. Element positions and
   durations are in the same ticks (512 a whole note); offsets and sizes of
   page objects are in eighths of a pixel at 100 %. */

/* IQVScore: 20 operations after the IUnknown slots. */
struct IQVScoreVtbl {
    QV_UNKNOWN_SLOTS(IQVScore)
    QVHRESULT (*Reserved3)(IQVScore* self); /* 3 */
    QVHRESULT (*Reserved4)(IQVScore* self, IQVUnknown* object); /* 4 */
    QVHRESULT (*Reserved5)(IQVScore* self, void** out); /* 5 */
    QVHRESULT (*Reserved6)(IQVScore* self, void** out); /* 6 */
    QVHRESULT (*LoadFromFile)(IQVScore* self, QVBSTR fileName); /* 7 */
    QVHRESULT (*SaveToFile)(IQVScore* self, QVBSTR fileName); /* 8 */
    QVHRESULT (*Reserved9)(IQVScore* self, uint32_t value); /* 9 */
    QVHRESULT (*Reserved10)(IQVScore* self, uint32_t value, IQVUnknown* object); /* 10 */
    QVHRESULT (*Undo)(IQVScore* self, int32_t count); /* 11 */
    QVHRESULT (*CanUndo)(IQVScore* self, uint8_t* value); /* 12 */
    QVHRESULT (*Redo)(IQVScore* self, int32_t count); /* 13 */
    QVHRESULT (*CanRedo)(IQVScore* self, uint8_t* value); /* 14 */
    QVHRESULT (*GetModified)(IQVScore* self, uint8_t* value); /* 15 */
    QVHRESULT (*Reserved16)(IQVScore* self); /* 16 */
    QVHRESULT (*GetItemCount)(IQVScore* self, int32_t* value); /* 17 */
    QVHRESULT (*GetItem)(IQVScore* self, int32_t index, IQVItem** item); /* 18 */
    QVHRESULT (*Reserved19)(IQVScore* self, uint32_t a1, uint32_t a2, uint32_t a3, const uint8_t* bytes, uint32_t a5, uint32_t a6, uint32_t a7); /* 19 */
    QVHRESULT (*Reserved20)(IQVScore* self, uint32_t a1, const uint8_t* bytes, uint32_t a3); /* 20 */
    QVHRESULT (*Reserved21)(IQVScore* self, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, QVBSTR text); /* 21 */
    QVHRESULT (*Reserved22)(IQVScore* self, uint32_t a1, QVBSTR text2, QVBSTR text3, uint32_t a4, uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9); /* 22 */
};

/* IQVSection: 6 operations after the IUnknown slots. */
struct IQVSectionVtbl {
    QV_UNKNOWN_SLOTS(IQVSection)
    QVHRESULT (*SetName)(IQVSection* self, QVBSTR name); /* 3 */
    QVHRESULT (*GetName)(IQVSection* self, QVBSTR* name); /* 4 */
    QVHRESULT (*SetTempo)(IQVSection* self, uint32_t tempo); /* 5 */
    QVHRESULT (*GetTempo)(IQVSection* self, uint16_t* value); /* 6 */
    QVHRESULT (*GetPartCount)(IQVSection* self, int32_t* value); /* 7 */
    QVHRESULT (*GetPart)(IQVSection* self, int32_t index, IQVPart** part); /* 8 */
};

/* IQVSystem: 0 operations after the IUnknown slots. */
struct IQVSystemVtbl {
    QV_UNKNOWN_SLOTS(IQVSystem)
};

/* IQVWindow: 48 operations after the IUnknown slots. */
struct IQVWindowVtbl {
    QV_UNKNOWN_SLOTS(IQVWindow)
    QVHRESULT (*SetVisible)(IQVWindow* self, int32_t value); /* 3 */
    QVHRESULT (*GetVisible)(IQVWindow* self, int32_t* value); /* 4 */
    QVHRESULT (*SetLeft)(IQVWindow* self, int32_t value); /* 5 */
    QVHRESULT (*GetLeft)(IQVWindow* self, int32_t* value); /* 6 */
    QVHRESULT (*SetWidth)(IQVWindow* self, int32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVWindow* self, int32_t* value); /* 8 */
    QVHRESULT (*SetTop)(IQVWindow* self, int32_t value); /* 9 */
    QVHRESULT (*GetTop)(IQVWindow* self, int32_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVWindow* self, int32_t value); /* 11 */
    QVHRESULT (*GetHeight)(IQVWindow* self, int32_t* value); /* 12 */
    QVHRESULT (*Reserved13)(IQVWindow* self, uint32_t value); /* 13 */
    QVHRESULT (*Reserved14)(IQVWindow* self, uint32_t value); /* 14 */
    QVHRESULT (*SetBounds)(IQVWindow* self, int32_t left, int32_t top, int32_t width, int32_t height); /* 15 */
    QVHRESULT (*GetBounds)(IQVWindow* self, int32_t* left, int32_t* top, int32_t* width, int32_t* height); /* 16 */
    QVHRESULT (*SetZoom)(IQVWindow* self, int32_t percent); /* 17 */
    QVHRESULT (*GetZoom)(IQVWindow* self, int32_t* value); /* 18 */
    QVHRESULT (*ZoomToPageWidth)(IQVWindow* self); /* 19 */
    QVHRESULT (*ZoomToPageHeight)(IQVWindow* self); /* 20 */
    QVHRESULT (*Reserved21)(IQVWindow* self); /* 21 */
    QVHRESULT (*GotoBegin)(IQVWindow* self); /* 22 */
    QVHRESULT (*GotoEnd)(IQVWindow* self); /* 23 */
    QVHRESULT (*CanCopy)(IQVWindow* self, uint8_t* value); /* 24 */
    QVHRESULT (*HasSelectionFrame)(IQVWindow* self, uint8_t* value); /* 25 */
    QVHRESULT (*Cut)(IQVWindow* self); /* 26 */
    QVHRESULT (*Copy)(IQVWindow* self); /* 27 */
    QVHRESULT (*CopyAsBitmap)(IQVWindow* self); /* 28 */
    QVHRESULT (*Paste)(IQVWindow* self); /* 29 */
    QVHRESULT (*CanPaste)(IQVWindow* self, uint8_t* value); /* 30 */
    QVHRESULT (*IsBookmarkSet)(IQVWindow* self, uint32_t index, uint8_t* value); /* 31 */
    QVHRESULT (*SetBookmark)(IQVWindow* self, uint32_t index); /* 32 */
    QVHRESULT (*GotoBookmark)(IQVWindow* self, uint32_t index); /* 33 */
    QVHRESULT (*SetCursorPosition)(IQVWindow* self, int32_t page, int32_t piece, int32_t part, int32_t measure, int32_t staff, int32_t voice, int32_t tick, int32_t line); /* 34 */
    QVHRESULT (*GetCursorPage)(IQVWindow* self, int32_t* value); /* 35 */
    QVHRESULT (*SetCursorPage)(IQVWindow* self, int32_t value); /* 36 */
    QVHRESULT (*GetCursorPiece)(IQVWindow* self, int32_t* value); /* 37 */
    QVHRESULT (*SetCursorPiece)(IQVWindow* self, int32_t value); /* 38 */
    QVHRESULT (*GetCursorPart)(IQVWindow* self, int32_t* value); /* 39 */
    QVHRESULT (*SetCursorPart)(IQVWindow* self, int32_t value); /* 40 */
    QVHRESULT (*GetCursorMeasure)(IQVWindow* self, int32_t* value); /* 41 */
    QVHRESULT (*SetCursorMeasure)(IQVWindow* self, int32_t value); /* 42 */
    QVHRESULT (*GetCursorStaff)(IQVWindow* self, int32_t* value); /* 43 */
    QVHRESULT (*SetCursorStaff)(IQVWindow* self, int32_t value); /* 44 */
    QVHRESULT (*GetCursorVoice)(IQVWindow* self, int32_t* value); /* 45 */
    QVHRESULT (*SetCursorVoice)(IQVWindow* self, int32_t value); /* 46 */
    QVHRESULT (*GetCursorTick)(IQVWindow* self, int32_t* value); /* 47 */
    QVHRESULT (*SetCursorTick)(IQVWindow* self, int32_t value); /* 48 */
    QVHRESULT (*GetCursorLine)(IQVWindow* self, int32_t* value); /* 49 */
    QVHRESULT (*SetCursorLine)(IQVWindow* self, int32_t value); /* 50 */
};

/* IQVPart: 14 operations after the IUnknown slots. */
struct IQVPartVtbl {
    QV_UNKNOWN_SLOTS(IQVPart)
    QVHRESULT (*SetName)(IQVPart* self, QVBSTR name); /* 3 */
    QVHRESULT (*GetName)(IQVPart* self, QVBSTR* name); /* 4 */
    QVHRESULT (*SetTimbre)(IQVPart* self, uint32_t value); /* 5 */
    QVHRESULT (*GetTimbre)(IQVPart* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetChannel)(IQVPart* self, uint32_t value); /* 7 */
    QVHRESULT (*GetChannel)(IQVPart* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetVolume)(IQVPart* self, uint32_t value); /* 9 */
    QVHRESULT (*GetVolume)(IQVPart* self, uint8_t* value); /* 10 */
    QVHRESULT (*SetPan)(IQVPart* self, uint32_t value); /* 11 */
    QVHRESULT (*GetPan)(IQVPart* self, uint8_t* value); /* 12 */
    QVHRESULT (*SetMute)(IQVPart* self, int32_t value); /* 13 */
    QVHRESULT (*GetMute)(IQVPart* self, int32_t* value); /* 14 */
    QVHRESULT (*GetStaffCount)(IQVPart* self, int32_t* value); /* 15 */
    QVHRESULT (*GetStaff)(IQVPart* self, int32_t index, IQVStaff** staff); /* 16 */
};

/* IQVStaff: 8 operations after the IUnknown slots. */
struct IQVStaffVtbl {
    QV_UNKNOWN_SLOTS(IQVStaff)
    QVHRESULT (*SetMute)(IQVStaff* self, int32_t value); /* 3 */
    QVHRESULT (*GetMute)(IQVStaff* self, int32_t* value); /* 4 */
    QVHRESULT (*SetLineCount)(IQVStaff* self, uint32_t value); /* 5 */
    QVHRESULT (*GetLineCount)(IQVStaff* self, int32_t* value); /* 6 */
    QVHRESULT (*SetScale)(IQVStaff* self, double value); /* 7 */
    QVHRESULT (*GetScale)(IQVStaff* self, double* value); /* 8 */
    QVHRESULT (*GetVoiceCount)(IQVStaff* self, int32_t* value); /* 9 */
    QVHRESULT (*GetVoice)(IQVStaff* self, int32_t index, IQVVoice** voice); /* 10 */
};

/* IQVVoice: 6 operations after the IUnknown slots. */
struct IQVVoiceVtbl {
    QV_UNKNOWN_SLOTS(IQVVoice)
    QVHRESULT (*SetTimbre)(IQVVoice* self, uint32_t value); /* 3 */
    QVHRESULT (*GetTimbre)(IQVVoice* self, uint8_t* value); /* 4 */
    QVHRESULT (*SetChannel)(IQVVoice* self, uint32_t value); /* 5 */
    QVHRESULT (*GetChannel)(IQVVoice* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetMute)(IQVVoice* self, int32_t value); /* 7 */
    QVHRESULT (*GetMute)(IQVVoice* self, int32_t* value); /* 8 */
};

/* IQVMeasure: 0 operations after the IUnknown slots. */
struct IQVMeasureVtbl {
    QV_UNKNOWN_SLOTS(IQVMeasure)
};

/* IQVItem: 1 operations after the IUnknown slots. */
struct IQVItemVtbl {
    QV_UNKNOWN_SLOTS(IQVItem)
    QVHRESULT (*GetType)(IQVItem* self, uint8_t* value); /* 3 */
};

/* IQVNote: 23 operations after the IUnknown slots. */
struct IQVNoteVtbl {
    QV_UNKNOWN_SLOTS(IQVNote)
    QVHRESULT (*GetType)(IQVNote* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetStep)(IQVNote* self, uint8_t* value); /* 4 */
    QVHRESULT (*SetStep)(IQVNote* self, uint32_t value); /* 5 */
    QVHRESULT (*GetOctave)(IQVNote* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetOctave)(IQVNote* self, uint32_t value); /* 7 */
    QVHRESULT (*GetPosition)(IQVNote* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetPosition)(IQVNote* self, uint32_t value); /* 9 */
    QVHRESULT (*GetDuration)(IQVNote* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetDuration)(IQVNote* self, uint32_t value); /* 11 */
    QVHRESULT (*GetVelocity)(IQVNote* self, uint8_t* value); /* 12 */
    QVHRESULT (*SetVelocity)(IQVNote* self, uint32_t value); /* 13 */
    QVHRESULT (*GetStaffIndex)(IQVNote* self, uint8_t* value); /* 14 */
    QVHRESULT (*SetStaffIndex)(IQVNote* self, uint32_t value); /* 15 */
    QVHRESULT (*GetVoiceIndex)(IQVNote* self, uint8_t* value); /* 16 */
    QVHRESULT (*SetVoiceIndex)(IQVNote* self, uint32_t value); /* 17 */
    QVHRESULT (*GetChordMember)(IQVNote* self, int32_t* value); /* 18 */
    QVHRESULT (*SetChordMember)(IQVNote* self, int32_t value); /* 19 */
    QVHRESULT (*GetStemUp)(IQVNote* self, int32_t* value); /* 20 */
    QVHRESULT (*SetStemUp)(IQVNote* self, int32_t value); /* 21 */
    QVHRESULT (*GetBeamLines)(IQVNote* self, uint8_t* value); /* 22 */
    QVHRESULT (*SetBeamLines)(IQVNote* self, uint32_t value); /* 23 */
    QVHRESULT (*GetChildCount)(IQVNote* self, int32_t* value); /* 24 */
    QVHRESULT (*GetChild)(IQVNote* self, int32_t index, IQVItem** item); /* 25 */
};

/* IQVPause: 11 operations after the IUnknown slots. */
struct IQVPauseVtbl {
    QV_UNKNOWN_SLOTS(IQVPause)
    QVHRESULT (*GetType)(IQVPause* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVPause* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVPause* self, uint32_t value); /* 5 */
    QVHRESULT (*GetDuration)(IQVPause* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetDuration)(IQVPause* self, uint32_t value); /* 7 */
    QVHRESULT (*GetStaffIndex)(IQVPause* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetStaffIndex)(IQVPause* self, uint32_t value); /* 9 */
    QVHRESULT (*GetVoiceIndex)(IQVPause* self, uint8_t* value); /* 10 */
    QVHRESULT (*SetVoiceIndex)(IQVPause* self, uint32_t value); /* 11 */
    QVHRESULT (*GetChildCount)(IQVPause* self, int32_t* value); /* 12 */
    QVHRESULT (*GetChild)(IQVPause* self, int32_t index, IQVItem** item); /* 13 */
};

/* IQVChord: 13 operations after the IUnknown slots. */
struct IQVChordVtbl {
    QV_UNKNOWN_SLOTS(IQVChord)
    QVHRESULT (*GetType)(IQVChord* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVChord* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVChord* self, uint32_t value); /* 5 */
    QVHRESULT (*GetStaffIndex)(IQVChord* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetStaffIndex)(IQVChord* self, uint32_t value); /* 7 */
    QVHRESULT (*GetVoiceIndex)(IQVChord* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetVoiceIndex)(IQVChord* self, uint32_t value); /* 9 */
    QVHRESULT (*GetViewFlags)(IQVChord* self, uint8_t* value); /* 10 */
    QVHRESULT (*SetViewFlags)(IQVChord* self, uint32_t value); /* 11 */
    QVHRESULT (*GetOffsetX)(IQVChord* self, uint8_t* value); /* 12 */
    QVHRESULT (*SetOffsetX)(IQVChord* self, uint32_t value); /* 13 */
    QVHRESULT (*GetOffsetY)(IQVChord* self, uint8_t* value); /* 14 */
    QVHRESULT (*Reserved15)(IQVChord* self, uint32_t value); /* 15 */
};

/* IQVVorschlag: 9 operations after the IUnknown slots. */
struct IQVVorschlagVtbl {
    QV_UNKNOWN_SLOTS(IQVVorschlag)
    QVHRESULT (*GetType)(IQVVorschlag* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVVorschlag* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVVorschlag* self, uint32_t value); /* 5 */
    QVHRESULT (*GetGraceDuration)(IQVVorschlag* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetGraceDuration)(IQVVorschlag* self, uint32_t value); /* 7 */
    QVHRESULT (*GetStaffIndex)(IQVVorschlag* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetStaffIndex)(IQVVorschlag* self, uint32_t value); /* 9 */
    QVHRESULT (*GetVoiceIndex)(IQVVorschlag* self, uint8_t* value); /* 10 */
    QVHRESULT (*SetVoiceIndex)(IQVVorschlag* self, uint32_t value); /* 11 */
};

/* IQVLiga: 19 operations after the IUnknown slots. */
struct IQVLigaVtbl {
    QV_UNKNOWN_SLOTS(IQVLiga)
    QVHRESULT (*GetType)(IQVLiga* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetSpan)(IQVLiga* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetSpan)(IQVLiga* self, uint32_t value); /* 5 */
    QVHRESULT (*GetStartOffsetX)(IQVLiga* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetStartOffsetX)(IQVLiga* self, uint32_t value); /* 7 */
    QVHRESULT (*GetStartOffsetY)(IQVLiga* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetStartOffsetY)(IQVLiga* self, uint32_t value); /* 9 */
    QVHRESULT (*GetEndOffsetX)(IQVLiga* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetEndOffsetX)(IQVLiga* self, uint32_t value); /* 11 */
    QVHRESULT (*GetEndOffsetY)(IQVLiga* self, uint16_t* value); /* 12 */
    QVHRESULT (*SetEndOffsetY)(IQVLiga* self, uint32_t value); /* 13 */
    QVHRESULT (*GetControl1X)(IQVLiga* self, uint16_t* value); /* 14 */
    QVHRESULT (*SetControl1X)(IQVLiga* self, uint32_t value); /* 15 */
    QVHRESULT (*GetControl1Y)(IQVLiga* self, uint16_t* value); /* 16 */
    QVHRESULT (*SetControl1Y)(IQVLiga* self, uint32_t value); /* 17 */
    QVHRESULT (*GetControl2X)(IQVLiga* self, uint16_t* value); /* 18 */
    QVHRESULT (*SetControl2X)(IQVLiga* self, uint32_t value); /* 19 */
    QVHRESULT (*GetControl2Y)(IQVLiga* self, uint16_t* value); /* 20 */
    QVHRESULT (*SetControl2Y)(IQVLiga* self, uint32_t value); /* 21 */
};

/* IQVLyric: 9 operations after the IUnknown slots. */
struct IQVLyricVtbl {
    QV_UNKNOWN_SLOTS(IQVLyric)
    QVHRESULT (*GetType)(IQVLyric* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVLyric* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVLyric* self, uint32_t value); /* 5 */
    QVHRESULT (*GetStaffIndex)(IQVLyric* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetStaffIndex)(IQVLyric* self, uint32_t value); /* 7 */
    QVHRESULT (*GetVoiceIndex)(IQVLyric* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetVoiceIndex)(IQVLyric* self, uint32_t value); /* 9 */
    QVHRESULT (*GetLine)(IQVLyric* self, int32_t index, QVBSTR* text); /* 10 */
    QVHRESULT (*SetLine)(IQVLyric* self, int32_t index, QVBSTR text); /* 11 */
};

/* IQVMark: 9 operations after the IUnknown slots. */
struct IQVMarkVtbl {
    QV_UNKNOWN_SLOTS(IQVMark)
    QVHRESULT (*GetType)(IQVMark* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVMark* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVMark* self, uint32_t value); /* 5 */
    QVHRESULT (*GetValueWord)(IQVMark* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetValueWord)(IQVMark* self, uint32_t value); /* 7 */
    QVHRESULT (*GetStaffIndex)(IQVMark* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetStaffIndex)(IQVMark* self, uint32_t value); /* 9 */
    QVHRESULT (*GetVoiceIndex)(IQVMark* self, uint8_t* value); /* 10 */
    QVHRESULT (*SetVoiceIndex)(IQVMark* self, uint32_t value); /* 11 */
};

/* IQVBend: 7 operations after the IUnknown slots. */
struct IQVBendVtbl {
    QV_UNKNOWN_SLOTS(IQVBend)
    QVHRESULT (*GetType)(IQVBend* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVBend* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVBend* self, uint32_t value); /* 5 */
    QVHRESULT (*GetStaffIndex)(IQVBend* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetStaffIndex)(IQVBend* self, uint32_t value); /* 7 */
    QVHRESULT (*GetVoiceIndex)(IQVBend* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetVoiceIndex)(IQVBend* self, uint32_t value); /* 9 */
};

/* IQVFrame: 7 operations after the IUnknown slots. */
struct IQVFrameVtbl {
    QV_UNKNOWN_SLOTS(IQVFrame)
    QVHRESULT (*GetType)(IQVFrame* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVFrame* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVFrame* self, uint32_t value); /* 5 */
    QVHRESULT (*GetStaffIndex)(IQVFrame* self, uint8_t* value); /* 6 */
    QVHRESULT (*SetStaffIndex)(IQVFrame* self, uint32_t value); /* 7 */
    QVHRESULT (*GetVoiceIndex)(IQVFrame* self, uint8_t* value); /* 8 */
    QVHRESULT (*SetVoiceIndex)(IQVFrame* self, uint32_t value); /* 9 */
};

/* IQVEffect: 5 operations after the IUnknown slots. */
struct IQVEffectVtbl {
    QV_UNKNOWN_SLOTS(IQVEffect)
    QVHRESULT (*GetType)(IQVEffect* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetStart)(IQVEffect* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetStart)(IQVEffect* self, uint32_t value); /* 5 */
    QVHRESULT (*GetLength)(IQVEffect* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetLength)(IQVEffect* self, uint32_t value); /* 7 */
};

/* IQVImage: 9 operations after the IUnknown slots. */
struct IQVImageVtbl {
    QV_UNKNOWN_SLOTS(IQVImage)
    QVHRESULT (*GetType)(IQVImage* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX)(IQVImage* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX)(IQVImage* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY)(IQVImage* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY)(IQVImage* self, uint32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVImage* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetWidth)(IQVImage* self, uint32_t value); /* 9 */
    QVHRESULT (*GetHeight)(IQVImage* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVImage* self, uint32_t value); /* 11 */
};

/* IQVLine: 9 operations after the IUnknown slots. */
struct IQVLineVtbl {
    QV_UNKNOWN_SLOTS(IQVLine)
    QVHRESULT (*GetType)(IQVLine* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX1)(IQVLine* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX1)(IQVLine* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY1)(IQVLine* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY1)(IQVLine* self, uint32_t value); /* 7 */
    QVHRESULT (*GetX2)(IQVLine* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetX2)(IQVLine* self, uint32_t value); /* 9 */
    QVHRESULT (*GetY2)(IQVLine* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetY2)(IQVLine* self, uint32_t value); /* 11 */
};

/* IQVRectangle: 9 operations after the IUnknown slots. */
struct IQVRectangleVtbl {
    QV_UNKNOWN_SLOTS(IQVRectangle)
    QVHRESULT (*GetType)(IQVRectangle* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX)(IQVRectangle* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX)(IQVRectangle* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY)(IQVRectangle* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY)(IQVRectangle* self, uint32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVRectangle* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetWidth)(IQVRectangle* self, uint32_t value); /* 9 */
    QVHRESULT (*GetHeight)(IQVRectangle* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVRectangle* self, uint32_t value); /* 11 */
};

/* IQVArc: 17 operations after the IUnknown slots. */
struct IQVArcVtbl {
    QV_UNKNOWN_SLOTS(IQVArc)
    QVHRESULT (*GetType)(IQVArc* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX)(IQVArc* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX)(IQVArc* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY)(IQVArc* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY)(IQVArc* self, uint32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVArc* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetWidth)(IQVArc* self, uint32_t value); /* 9 */
    QVHRESULT (*GetHeight)(IQVArc* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVArc* self, uint32_t value); /* 11 */
    QVHRESULT (*GetStartX)(IQVArc* self, uint16_t* value); /* 12 */
    QVHRESULT (*SetStartX)(IQVArc* self, uint32_t value); /* 13 */
    QVHRESULT (*GetStartY)(IQVArc* self, uint16_t* value); /* 14 */
    QVHRESULT (*SetStartY)(IQVArc* self, uint32_t value); /* 15 */
    QVHRESULT (*GetEndX)(IQVArc* self, uint16_t* value); /* 16 */
    QVHRESULT (*SetEndX)(IQVArc* self, uint32_t value); /* 17 */
    QVHRESULT (*GetEndY)(IQVArc* self, uint16_t* value); /* 18 */
    QVHRESULT (*SetEndY)(IQVArc* self, uint32_t value); /* 19 */
};

/* IQVText: 9 operations after the IUnknown slots. */
struct IQVTextVtbl {
    QV_UNKNOWN_SLOTS(IQVText)
    QVHRESULT (*GetType)(IQVText* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX)(IQVText* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX)(IQVText* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY)(IQVText* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY)(IQVText* self, uint32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVText* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetWidth)(IQVText* self, uint32_t value); /* 9 */
    QVHRESULT (*GetHeight)(IQVText* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVText* self, uint32_t value); /* 11 */
};

/* IQVPageMark: 9 operations after the IUnknown slots. */
struct IQVPageMarkVtbl {
    QV_UNKNOWN_SLOTS(IQVPageMark)
    QVHRESULT (*GetType)(IQVPageMark* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX)(IQVPageMark* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX)(IQVPageMark* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY)(IQVPageMark* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY)(IQVPageMark* self, uint32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVPageMark* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetWidth)(IQVPageMark* self, uint32_t value); /* 9 */
    QVHRESULT (*GetHeight)(IQVPageMark* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVPageMark* self, uint32_t value); /* 11 */
};

/* IQVMIDIEvent: 3 operations after the IUnknown slots. */
struct IQVMIDIEventVtbl {
    QV_UNKNOWN_SLOTS(IQVMIDIEvent)
    QVHRESULT (*GetType)(IQVMIDIEvent* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVMIDIEvent* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVMIDIEvent* self, uint32_t value); /* 5 */
};

/* IQVSound: 3 operations after the IUnknown slots. */
struct IQVSoundVtbl {
    QV_UNKNOWN_SLOTS(IQVSound)
    QVHRESULT (*GetType)(IQVSound* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetPosition)(IQVSound* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetPosition)(IQVSound* self, uint32_t value); /* 5 */
};

/* IQVOleObject: 9 operations after the IUnknown slots. */
struct IQVOleObjectVtbl {
    QV_UNKNOWN_SLOTS(IQVOleObject)
    QVHRESULT (*GetType)(IQVOleObject* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetX)(IQVOleObject* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetX)(IQVOleObject* self, uint32_t value); /* 5 */
    QVHRESULT (*GetY)(IQVOleObject* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetY)(IQVOleObject* self, uint32_t value); /* 7 */
    QVHRESULT (*GetWidth)(IQVOleObject* self, uint16_t* value); /* 8 */
    QVHRESULT (*SetWidth)(IQVOleObject* self, uint32_t value); /* 9 */
    QVHRESULT (*GetHeight)(IQVOleObject* self, uint16_t* value); /* 10 */
    QVHRESULT (*SetHeight)(IQVOleObject* self, uint32_t value); /* 11 */
};

/* IQVUserSymbol: 5 operations after the IUnknown slots. */
struct IQVUserSymbolVtbl {
    QV_UNKNOWN_SLOTS(IQVUserSymbol)
    QVHRESULT (*GetSymbolKind)(IQVUserSymbol* self, uint8_t* value); /* 3 */
    QVHRESULT (*GetSymbolWidth)(IQVUserSymbol* self, uint16_t* value); /* 4 */
    QVHRESULT (*SetSymbolWidth)(IQVUserSymbol* self, uint32_t value); /* 5 */
    QVHRESULT (*GetSymbolHeight)(IQVUserSymbol* self, uint16_t* value); /* 6 */
    QVHRESULT (*SetSymbolHeight)(IQVUserSymbol* self, uint32_t value); /* 7 */
};

/* IQVFileEditor: 1 operations after the IUnknown slots. */
struct IQVFileEditorVtbl {
    QV_UNKNOWN_SLOTS(IQVFileEditor)
    QVHRESULT (*GetScore)(IQVFileEditor* self, IQVScore** score); /* 3 */
};

/* IQVProgram: 17 operations after the IUnknown slots. */
struct IQVProgramVtbl {
    QV_UNKNOWN_SLOTS(IQVProgram)
    QVHRESULT (*Reserved3)(IQVProgram* self); /* 3 */
    QVHRESULT (*ShowDocument)(IQVProgram* self, IQVFileEditor* document); /* 4 */
    QVHRESULT (*GetActiveDocument)(IQVProgram* self, IQVFileEditor** document); /* 5 */
    QVHRESULT (*NewDocument)(IQVProgram* self, IQVFileEditor** document); /* 6 */
    QVHRESULT (*CloseDocument)(IQVProgram* self, IQVFileEditor* document); /* 7 */
    QVHRESULT (*Reserved8)(IQVProgram* self, uint32_t value); /* 8 */
    QVHRESULT (*Reserved9)(IQVProgram* self, uint32_t value); /* 9 */
    QVHRESULT (*Reserved10)(IQVProgram* self, uint32_t value); /* 10 */
    QVHRESULT (*Reserved11)(IQVProgram* self, uint32_t value, void** out); /* 11 */
    QVHRESULT (*Reserved12)(IQVProgram* self, uint32_t value); /* 12 */
    QVHRESULT (*Reserved13)(IQVProgram* self, uint32_t value); /* 13 */
    QVHRESULT (*Reserved14)(IQVProgram* self, uint32_t value); /* 14 */
    QVHRESULT (*Reserved15)(IQVProgram* self, uint32_t value, void** out); /* 15 */
    QVHRESULT (*Reserved16)(IQVProgram* self, uint32_t value); /* 16 */
    QVHRESULT (*Play)(IQVProgram* self); /* 17 */
    QVHRESULT (*Record)(IQVProgram* self); /* 18 */
    QVHRESULT (*Stop)(IQVProgram* self); /* 19 */
};

/* IQVPlugin: 2 operations after the IUnknown slots. */
struct IQVPluginVtbl {
    QV_UNKNOWN_SLOTS(IQVPlugin)
    QVHRESULT (*SetProgram)(IQVPlugin* self, IQVProgram* program); /* 3 */
    QVHRESULT (*Execute)(IQVPlugin* self); /* 4 */
};

/* The plug-in's entry point, exported as "CreatePlugin". It stores a new
   plug-in object (with one reference for the caller) in *plugin, or leaves
   it nil. */
typedef void (*QVCreatePluginProc)(IQVPlugin** plugin);

/* ---- interface identifiers ---------------------------------------------- */

static const QVGUID IID_IQVUnknown QV_PLUGIN_UNUSED = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const QVGUID IID_IQVScore QV_PLUGIN_UNUSED = {0x988CA86C, 0xF604, 0x5124, {0x8D, 0x82, 0x46, 0xCA, 0x0E, 0x0F, 0xC7, 0x78}};
static const QVGUID IID_IQVSection QV_PLUGIN_UNUSED = {0xA242FB5C, 0x5A95, 0x58AD, {0xBF, 0x68, 0xFB, 0x1B, 0x24, 0xB1, 0xD7, 0xE8}};
static const QVGUID IID_IQVSystem QV_PLUGIN_UNUSED = {0x5B163ACF, 0xD397, 0x5FB6, {0x8B, 0xEA, 0xA3, 0x87, 0xCA, 0xD5, 0x78, 0x12}};
static const QVGUID IID_IQVWindow QV_PLUGIN_UNUSED = {0x6C4A454A, 0xB8F5, 0x5D78, {0xAD, 0x96, 0xD3, 0xE9, 0xDB, 0x50, 0xDB, 0x56}};
static const QVGUID IID_IQVPart QV_PLUGIN_UNUSED = {0x80A473C2, 0xA3EA, 0x5EA7, {0xA4, 0xBD, 0x88, 0x08, 0x77, 0x79, 0xB3, 0x67}};
static const QVGUID IID_IQVStaff QV_PLUGIN_UNUSED = {0x0287DAB1, 0x1D72, 0x55A2, {0xB2, 0xB4, 0x56, 0x1E, 0xF4, 0x90, 0x7A, 0xFD}};
static const QVGUID IID_IQVVoice QV_PLUGIN_UNUSED = {0x7049D4E7, 0xD96E, 0x5442, {0xAF, 0x21, 0xFA, 0x91, 0xAC, 0x3F, 0xF0, 0xC3}};
static const QVGUID IID_IQVMeasure QV_PLUGIN_UNUSED = {0x0781D707, 0xBDEB, 0x5D07, {0xB9, 0x2F, 0x86, 0x78, 0x3B, 0xA1, 0xF6, 0xCE}};
static const QVGUID IID_IQVItem QV_PLUGIN_UNUSED = {0x8C66332A, 0x7BEE, 0x50A6, {0x9E, 0xDC, 0x3D, 0x4D, 0xD3, 0xD2, 0xE9, 0x08}};
static const QVGUID IID_IQVNote QV_PLUGIN_UNUSED = {0xDCB99991, 0xC374, 0x5DA4, {0xB4, 0x70, 0x33, 0xDE, 0xFF, 0x5D, 0xDC, 0xE9}};
static const QVGUID IID_IQVPause QV_PLUGIN_UNUSED = {0x82F5A872, 0xFD72, 0x5D25, {0x92, 0x8E, 0x9C, 0xBD, 0xEC, 0xBE, 0xAB, 0xB8}};
static const QVGUID IID_IQVChord QV_PLUGIN_UNUSED = {0x63B057BE, 0x5510, 0x5531, {0x97, 0xA7, 0xA0, 0x6E, 0xED, 0x73, 0x48, 0x6E}};
static const QVGUID IID_IQVVorschlag QV_PLUGIN_UNUSED = {0x82014A5D, 0x5370, 0x5E5E, {0x99, 0xB2, 0x30, 0xF8, 0x66, 0x6A, 0xC5, 0xEA}};
static const QVGUID IID_IQVLiga QV_PLUGIN_UNUSED = {0x323F7B1B, 0xA52B, 0x542C, {0x9D, 0xFC, 0xED, 0x65, 0xFF, 0xA9, 0x77, 0x4F}};
static const QVGUID IID_IQVLyric QV_PLUGIN_UNUSED = {0x96562B84, 0x721F, 0x5E6C, {0xA3, 0xD7, 0xCD, 0xE6, 0xAD, 0x49, 0xE0, 0x04}};
static const QVGUID IID_IQVMark QV_PLUGIN_UNUSED = {0x0F081BE8, 0x30F6, 0x5162, {0x8F, 0x7E, 0x13, 0xC8, 0xCC, 0xF7, 0xC0, 0x63}};
static const QVGUID IID_IQVBend QV_PLUGIN_UNUSED = {0xB210AAF5, 0xF85F, 0x5E7C, {0xAB, 0x4B, 0xFF, 0x0B, 0xF5, 0x33, 0xF3, 0xC2}};
static const QVGUID IID_IQVFrame QV_PLUGIN_UNUSED = {0xB72D3EA6, 0x32D4, 0x5A56, {0xAC, 0x15, 0x56, 0x1A, 0x10, 0x94, 0xB4, 0x4A}};
static const QVGUID IID_IQVEffect QV_PLUGIN_UNUSED = {0x18243C47, 0xCB17, 0x5538, {0x87, 0x6A, 0x60, 0xF3, 0x6C, 0x1A, 0xE2, 0xCE}};
static const QVGUID IID_IQVImage QV_PLUGIN_UNUSED = {0x1BE80C6D, 0x4F76, 0x568A, {0x8F, 0x7D, 0xB3, 0x70, 0x38, 0xD7, 0x84, 0x70}};
static const QVGUID IID_IQVLine QV_PLUGIN_UNUSED = {0x13DDF361, 0xEC36, 0x5604, {0xAB, 0xF0, 0x0F, 0xA4, 0x2F, 0xC5, 0x9A, 0x80}};
static const QVGUID IID_IQVRectangle QV_PLUGIN_UNUSED = {0x2D2811FD, 0xA017, 0x57C5, {0xA2, 0x46, 0x29, 0xED, 0x78, 0xDA, 0x13, 0x14}};
static const QVGUID IID_IQVArc QV_PLUGIN_UNUSED = {0x46B29AC9, 0xB80C, 0x5BE8, {0x8B, 0xFD, 0xB5, 0xFC, 0xA3, 0x28, 0x54, 0x5A}};
static const QVGUID IID_IQVText QV_PLUGIN_UNUSED = {0xDBBB3AD2, 0x44AB, 0x5DE0, {0x9D, 0x91, 0x52, 0x2A, 0x0D, 0x6D, 0xBE, 0x77}};
static const QVGUID IID_IQVPageMark QV_PLUGIN_UNUSED = {0xAA20435C, 0x8B04, 0x5949, {0xAB, 0xBA, 0xBC, 0x17, 0x7D, 0xE5, 0xB4, 0xBA}};
static const QVGUID IID_IQVMIDIEvent QV_PLUGIN_UNUSED = {0x9797C089, 0xFFFC, 0x5139, {0xB6, 0x6B, 0x2A, 0x9C, 0xD0, 0x42, 0x44, 0xA2}};
static const QVGUID IID_IQVSound QV_PLUGIN_UNUSED = {0x14420EF5, 0x20B9, 0x562F, {0x8C, 0x11, 0x69, 0xBB, 0xA0, 0xB2, 0x0B, 0xD9}};
static const QVGUID IID_IQVOleObject QV_PLUGIN_UNUSED = {0x277958B7, 0x3535, 0x57EC, {0x90, 0xC6, 0x3F, 0x52, 0x7B, 0xF6, 0xE6, 0xA2}};
static const QVGUID IID_IQVUserSymbol QV_PLUGIN_UNUSED = {0x11291074, 0x2FEB, 0x5026, {0xA9, 0x4C, 0xF9, 0xE9, 0xD1, 0x76, 0x99, 0x35}};
static const QVGUID IID_IQVFileEditor QV_PLUGIN_UNUSED = {0x69E6D391, 0xA4C0, 0x5216, {0xA0, 0x70, 0x87, 0x66, 0xF8, 0xBB, 0x5D, 0xE7}};
static const QVGUID IID_IQVProgram QV_PLUGIN_UNUSED = {0x2CF34976, 0x9673, 0x5EE9, {0xAA, 0x8E, 0x1A, 0x9E, 0xD5, 0x5A, 0x48, 0x77}};
static const QVGUID IID_IQVPlugin QV_PLUGIN_UNUSED = {0x49FA2501, 0x0887, 0x569C, {0xA7, 0x62, 0x84, 0xC7, 0x87, 0x5D, 0x9D, 0xD6}};
#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUAVERTONE_QVPLUGIN_H */
