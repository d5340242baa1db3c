/* A small instrument plug-in for the tests: a sine per held key, and a
 * constant level set by controller 20 (left, or the only output) and 21
 * (right): the value / 128, so 64 gives 0.5. Four variants share the code:
 * stereo, mono, one without audio outputs and one without a MIDI input (its
 * outputs hold 0.5). */
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Used in front of a string literal, which the compiler joins to it: QVTEST_URI "mono" is the
   whole URI. */
#define QVTEST_URI "urn:quavertone:test:"

enum { VARIANT_STEREO, VARIANT_MONO, VARIANT_SILENT, VARIANT_NOMIDI };

typedef struct {
    int variant;
    double rate;
    LV2_URID midi_event;
    /* Points into the host's buffer, set by connect_port, and is not owned here. */
    const LV2_Atom_Sequence* midi;
    float* out[2];
    int outputs;
    unsigned char held[128];
    /* The position in the sine in radians, kept from block to block so a held key sounds without a
       jump. */
    double phase[128];
    float level[2];
} Instrument;

static LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle_path,
                              const LV2_Feature* const* features) {
    (void)bundle_path;
    /* Event types are compared as mapped numbers, so without the host's map feature the instance
       cannot be made. The feature array ends with a null pointer. */
    LV2_URID_Map* map = NULL;
    for (int i = 0; features && features[i]; ++i)
        if (!strcmp(features[i]->URI, LV2_URID__map)) map = (LV2_URID_Map*)features[i]->data;
    if (!map) return NULL;
    /* Zeroed memory matters: run and render take a null port pointer as not connected. */
    Instrument* self = (Instrument*)calloc(1, sizeof(Instrument));
    if (!self) return NULL;
    self->rate = rate;
    self->midi_event = map->map(map->handle, LV2_MIDI__MidiEvent);
    if (!strcmp(descriptor->URI, QVTEST_URI "mono")) self->variant = VARIANT_MONO;
    else if (!strcmp(descriptor->URI, QVTEST_URI "silent")) self->variant = VARIANT_SILENT;
    else if (!strcmp(descriptor->URI, QVTEST_URI "nomidi")) self->variant = VARIANT_NOMIDI;
    else self->variant = VARIANT_STEREO;
    self->outputs = self->variant == VARIANT_MONO ? 1 : self->variant == VARIANT_SILENT ? 0 : 2;
    if (self->variant == VARIANT_NOMIDI) self->level[0] = self->level[1] = 0.5f;
    return (LV2_Handle)self;
}

/* Ports: the MIDI input first (when the variant has one), then the outputs. */
static void connect_port(LV2_Handle instance, uint32_t port, void* data) {
    Instrument* self = (Instrument*)instance;
    /* With a MIDI input port 0 is the sequence and ports 1 and 2 become outputs 0 and 1; without
       one, ports 0 and 1 are the outputs directly. */
    if (self->variant != VARIANT_NOMIDI) {
        if (port == 0) {
            self->midi = (const LV2_Atom_Sequence*)data;
            return;
        }
        --port;
    }
    if (port < 2) self->out[port] = (float*)data;
}

/* The levels are left alone, since instantiate has already set them to 0.5 for the variant without
   MIDI. */
static void activate(LV2_Handle instance) {
    Instrument* self = (Instrument*)instance;
    memset(self->held, 0, sizeof self->held);
    memset(self->phase, 0, sizeof self->phase);
}

static void render(Instrument* self, uint32_t from, uint32_t to) {
    for (uint32_t s = from; s < to; ++s) {
        float sum = 0.0f;
        for (int key = 0; key < 128; ++key) {
            if (!self->held[key]) continue;
            const double frequency = 440.0 * pow(2.0, (key - 69) / 12.0);
            sum += (float)(0.25 * sin(self->phase[key]));
            self->phase[key] += 2.0 * M_PI * frequency / self->rate;
            /* Taking off one turn is enough, as a step is below a full turn: key 127 is about
               12544 Hz, some 1.8 radians at 44100 Hz. */
            if (self->phase[key] > 2.0 * M_PI) self->phase[key] -= 2.0 * M_PI;
        }
        for (int c = 0; c < self->outputs; ++c)
            if (self->out[c]) self->out[c][s] = sum + self->level[c];
    }
}

/* The block is cut at the events: the frames before an event are rendered with the old state, then
   the event changes it. */
static void run(LV2_Handle instance, uint32_t frames) {
    Instrument* self = (Instrument*)instance;
    uint32_t done = 0;
    if (self->midi) {
        LV2_ATOM_SEQUENCE_FOREACH(self->midi, ev) {
            if (ev->body.type != self->midi_event || ev->body.size < 3) continue;
            /* An event past the block is set to its end, so it only takes effect with the next
               block. */
            const uint32_t at = ev->time.frames < frames ? (uint32_t)ev->time.frames : frames;
            /* An event earlier than the last one renders nothing and applies at the frame already
               reached: after one at 100, an event at 40 also counts from 100. */
            if (at > done) {
                render(self, done, at);
                done = at;
            }
            const uint8_t* msg = (const uint8_t*)(ev + 1);
            /* The channel in the low four bits is dropped, so the instrument answers on all
               channels. */
            const uint8_t kind = msg[0] & 0xF0;
            /* A note on with velocity 0 falls through to the next branch and releases the key, as
               MIDI defines it. */
            if (kind == 0x90 && msg[2] > 0) self->held[msg[1] & 0x7F] = 1;
            else if (kind == 0x80 || kind == 0x90) self->held[msg[1] & 0x7F] = 0;
            else if (kind == 0xB0 && (msg[1] == 20 || msg[1] == 21)) self->level[msg[1] - 20] = msg[2] / 128.0f;
            else if (kind == 0xB0 && msg[1] == 123) memset(self->held, 0, sizeof self->held);
        }
    }
    /* Renders what is left after the last event, or the whole block when there was none. */
    render(self, done, frames);
}

static void cleanup(LV2_Handle instance) { free(instance); }

/* The two null entries are deactivate and extension_data, which LV2 lets a plug-in leave out. The
   functions are shared, and instantiate tells the variants apart by URI. */
static const LV2_Descriptor Descriptors[] = {
    {QVTEST_URI "stereo", instantiate, connect_port, activate, run, NULL, cleanup, NULL},
    {QVTEST_URI "mono", instantiate, connect_port, activate, run, NULL, cleanup, NULL},
    {QVTEST_URI "silent", instantiate, connect_port, activate, run, NULL, cleanup, NULL},
    {QVTEST_URI "nomidi", instantiate, connect_port, activate, run, NULL, cleanup, NULL},
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof Descriptors / sizeof Descriptors[0] ? &Descriptors[index] : NULL;
}
