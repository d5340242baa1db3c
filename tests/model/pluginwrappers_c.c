/* The plug-in interfaces called from C, as a plug-in calls them; the model
   tests hand in the wrappers' interfaces and read the failures back. Each
   check returns NULL when it held, else what went wrong. */
#include "model/qvplugin.h"

#include <stddef.h>

/* Counts entries by size, which works only while a table holds nothing but function pointers of
   equal size. */
#define SLOTS(T) (sizeof(T##Vtbl) / sizeof(void (*)(void)))

/* The function-table size of each interface, by name; 0 for an unknown name. */
size_t qvc_slot_count(const char* name) {
    static const struct {
        const char* Name;
        size_t Slots;
    } table[] = {
        {"IQVProgram", SLOTS(IQVProgram)},     {"IQVFileEditor", SLOTS(IQVFileEditor)},
        {"IQVScore", SLOTS(IQVScore)},         {"IQVSection", SLOTS(IQVSection)},
        {"IQVSystem", SLOTS(IQVSystem)},       {"IQVWindow", SLOTS(IQVWindow)},
        {"IQVPart", SLOTS(IQVPart)},           {"IQVStaff", SLOTS(IQVStaff)},
        {"IQVVoice", SLOTS(IQVVoice)},         {"IQVMeasure", SLOTS(IQVMeasure)},
        {"IQVItem", SLOTS(IQVItem)},           {"IQVNote", SLOTS(IQVNote)},
        {"IQVPause", SLOTS(IQVPause)},         {"IQVChord", SLOTS(IQVChord)},
        {"IQVVorschlag", SLOTS(IQVVorschlag)}, {"IQVLiga", SLOTS(IQVLiga)},
        {"IQVLyric", SLOTS(IQVLyric)},         {"IQVMark", SLOTS(IQVMark)},
        {"IQVBend", SLOTS(IQVBend)},           {"IQVFrame", SLOTS(IQVFrame)},
        {"IQVEffect", SLOTS(IQVEffect)},       {"IQVImage", SLOTS(IQVImage)},
        {"IQVLine", SLOTS(IQVLine)},           {"IQVRectangle", SLOTS(IQVRectangle)},
        {"IQVArc", SLOTS(IQVArc)},             {"IQVText", SLOTS(IQVText)},
        {"IQVPageMark", SLOTS(IQVPageMark)},   {"IQVMIDIEvent", SLOTS(IQVMIDIEvent)},
        {"IQVSound", SLOTS(IQVSound)},         {"IQVOleObject", SLOTS(IQVOleObject)},
        {"IQVUserSymbol", SLOTS(IQVUserSymbol)}, {"IQVPlugin", SLOTS(IQVPlugin)},
    };
    size_t i, j;
    for (i = 0; i < sizeof(table) / sizeof(table[0]); ++i) {
        /* Stops at the first difference or at the end of the name, so neither string is read past
           its terminator. */
        for (j = 0; name[j] && name[j] == table[i].Name[j]; ++j) {
        }
        /* Both strings must end at the same place. "IQVPause" against "IQVPart" stops at index 5
           with letters left, and a mere prefix fails as well. */
        if (!name[j] && !table[i].Name[j]) return table[i].Slots;
    }
    /* 0 can't be mistaken for a real answer, since an interface has at least the three IUnknown
       slots. */
    return 0;
}

/* Returns from the calling function at the first failure, so later steps may rely on earlier ones.
   The do-while makes it a single statement, usable in an unbraced if. */
#define CHECK(condition, text) \
    do {                       \
        if (!(condition)) return text; \
    } while (0)

/* The IUnknown slots of any wrapper through its own interface. */
const char* qvc_check_unknown(IQVUnknown* iface, const QVGUID* own, int isItem) {
    static const QVGUID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    /* The value 1 is a marker: a call that leaves the out pointer alone can't pass for one that
       returned NULL or the interface. */
    void *object = (void*)1, *unknown = NULL, *again = NULL, *back = NULL;
    IQVUnknown* u;
    int i;
    CHECK(iface->lpVtbl->QueryInterface(iface, own, &object) == QV_S_OK && object == iface, "own id");
    /* Set back to the marker, because the previous call left the interface in it. */
    object = (void*)1;
    if (isItem) {
        CHECK(iface->lpVtbl->QueryInterface(iface, &IID_IQVItem, &object) == QV_S_OK && object == iface, "IQVItem");
    } else {
        /* A refusal has to clear the out pointer besides returning the error. */
        CHECK(iface->lpVtbl->QueryInterface(iface, &IID_IQVItem, &object) == QV_E_NOINTERFACE && !object,
              "IQVItem on a non-element");
    }
    CHECK(iface->lpVtbl->QueryInterface(iface, &IID_IQVUnknown, &unknown) == QV_S_OK && unknown && unknown != iface,
          "IUnknown differs from the interface");
    /* COM identity: asking again for IUnknown must give the same pointer, since clients compare it
       to tell objects apart. */
    CHECK(iface->lpVtbl->QueryInterface(iface, &IID_IQVUnknown, &again) == QV_S_OK && again == unknown,
          "IUnknown stable");
    u = (IQVUnknown*)unknown;
    /* The way back from the separate IUnknown must lead to the very interface it came from. */
    CHECK(u->lpVtbl->QueryInterface(u, own, &back) == QV_S_OK && back == iface, "own id from the IUnknown");
    object = (void*)1;
    CHECK(iface->lpVtbl->QueryInterface(iface, &other, &object) == QV_E_NOINTERFACE && object == NULL, "other id");
    CHECK(iface->lpVtbl->QueryInterface(iface, own, NULL) == QV_E_POINTER, "nil out pointer");
    /* Repeated to show that nothing is counted: u is released three times without any AddRef, and
       the answer stays the same constant. */
    for (i = 0; i < 3; ++i) {
        CHECK(iface->lpVtbl->AddRef(iface) == QV_NO_REFCOUNT, "AddRef");
        CHECK(iface->lpVtbl->Release(iface) == QV_NO_REFCOUNT, "Release");
        CHECK(u->lpVtbl->Release(u) == QV_NO_REFCOUNT, "Release of the IUnknown");
    }
    return NULL;
}

/* Step, octave, stem and beam fields of a note (pitch byte 0x52 to start). */
const char* qvc_note_fields(IQVNote* note, uint8_t* type) {
    uint8_t value = 0;
    int32_t flag = 0;
    CHECK(note->lpVtbl->GetType(note, type) == QV_S_OK, "GetType");
    /* The octave is the high half of the pitch byte and the step the low half: 0x52 becomes 0x42
       here and 0x46 after SetStep(6). */
    CHECK(note->lpVtbl->SetOctave(note, 4) == QV_S_OK, "SetOctave");
    note->lpVtbl->GetOctave(note, &value);
    CHECK(value == 4, "octave 4");
    note->lpVtbl->GetStep(note, &value);
    CHECK(value == 2, "step kept by SetOctave");
    note->lpVtbl->SetStep(note, 6);
    note->lpVtbl->GetOctave(note, &value);
    CHECK(value == 4, "octave kept by SetStep");
    note->lpVtbl->SetStemUp(note, 1);
    note->lpVtbl->GetStemUp(note, &flag);
    /* Flags are read as 0 or -1, whatever nonzero value was set; SetChordMember below passes 2 and
       also reads -1. */
    CHECK(flag == -1, "stem up");
    note->lpVtbl->SetStemUp(note, 0);
    note->lpVtbl->GetStemUp(note, &flag);
    CHECK(flag == 0, "stem down");
    note->lpVtbl->SetChordMember(note, 2);
    note->lpVtbl->GetChordMember(note, &flag);
    CHECK(flag == -1, "chord member");
    note->lpVtbl->SetBeamLines(note, 3);
    note->lpVtbl->GetBeamLines(note, &value);
    CHECK(value == 3, "beam lines");
    /* Staff and voice share one byte. The caller checks it as 0x12 after both calls. */
    note->lpVtbl->SetStaffIndex(note, 1);
    note->lpVtbl->SetVoiceIndex(note, 2);
    CHECK(note->lpVtbl->GetStaffIndex(note, NULL) == QV_E_POINTER, "nil out pointer");
    return NULL;
}

/* The chord symbol's offset: a byte in, the low byte out. */
const char* qvc_chord_offset(IQVChord* chord, uint32_t set, uint8_t* read) {
    /* The setter takes 32 bits while the getter returns a single byte, so the two don't mirror
       each other for values outside 0 to 255. */
    CHECK(chord->lpVtbl->SetOffsetX(chord, set) == QV_S_OK, "SetOffsetX");
    CHECK(chord->lpVtbl->GetOffsetX(chord, read) == QV_S_OK, "GetOffsetX");
    return NULL;
}

/* Lyric lines: line 3 of an empty list, then 5000. */
const char* qvc_lyric_lines(IQVLyric* lyric) {
    /* The umlaut is given as its UTF-16 unit, which keeps the test independent of the source
       file's encoding. */
    static const QVOLECHAR la[] = {'l', 0xE4, 0};
    static const QVOLECHAR end[] = {'z', 0};
    QVBSTR text = QVSysAllocString(la), out = NULL;
    int32_t i;
    CHECK(lyric->lpVtbl->SetLine(lyric, 3, text) == QV_S_OK, "SetLine 3");
    /* Freed before any line is read back, so the lyric must hold its own copy of the text. */
    QVSysFreeString(text);
    for (i = -1; i <= 4; ++i) {
        CHECK(lyric->lpVtbl->GetLine(lyric, i, &out) == QV_S_OK, "GetLine");
        if (i == 3) {
            CHECK(QVSysStringLen(out) == 2 && out[0] == 'l' && out[1] == 0xE4 && out[2] == 0, "line 3 text");
        } else {
            CHECK(QVSysStringLen(out) == 0, "other lines empty");
        }
        /* Each returned string belongs to the caller and is released in every round. */
        QVSysFreeString(out);
        out = NULL;
    }
    text = QVSysAllocString(end);
    /* Only success is checked here; the caller looks at the list to see which line received the
       text. */
    CHECK(lyric->lpVtbl->SetLine(lyric, 5000, text) == QV_S_OK, "SetLine 5000");
    QVSysFreeString(text);
    return NULL;
}
