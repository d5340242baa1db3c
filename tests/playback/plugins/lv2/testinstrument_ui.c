/* The editor of the test instrument's worker variant: it draws nothing (it
 * needs no display), asks for 320 x 200 when made, and on its first idle call
 * writes half the gain it was shown into the gain port (port 3). The same
 * binary also answers for a Gtk interface of the stereo variant, which a host
 * without Gtk must pass over. */
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <stdlib.h>
#include <string.h>

typedef struct {
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    float gain;
    int idles;
} Editor;

static LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char* plugin_uri, const char* bundle_path,
                                LV2UI_Write_Function write_function, LV2UI_Controller controller,
                                LV2UI_Widget* widget, const LV2_Feature* const* features) {
    (void)descriptor;
    (void)plugin_uri;
    (void)bundle_path;
    void* parent = NULL;
    const LV2UI_Resize* resize = NULL;
    for (int i = 0; features && features[i]; ++i) {
        if (!strcmp(features[i]->URI, LV2_UI__parent)) parent = features[i]->data;
        if (!strcmp(features[i]->URI, LV2_UI__resize)) resize = (const LV2UI_Resize*)features[i]->data;
    }
    if (!parent) return NULL;
    Editor* self = (Editor*)calloc(1, sizeof(Editor));
    if (!self) return NULL;
    self->write = write_function;
    self->controller = controller;
    *widget = parent;
    if (resize) resize->ui_resize(resize->handle, 320, 200);
    return self;
}

static void cleanup(LV2UI_Handle handle) { free(handle); }

static void port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    Editor* self = (Editor*)handle;
    if (port == 3 && format == 0 && size == sizeof(float)) self->gain = *(const float*)buffer;
}

static int idle(LV2UI_Handle handle) {
    Editor* self = (Editor*)handle;
    if (self->idles++ == 0) {
        const float half = self->gain / 2;
        self->write(self->controller, 3, sizeof half, 0, &half);
    }
    return 0;
}

static const void* extension_data(const char* uri) {
    static const LV2UI_Idle_Interface idler = {idle};
    return !strcmp(uri, LV2_UI__idleInterface) ? &idler : NULL;
}

static const LV2UI_Descriptor Descriptors[] = {
    {"urn:quavertone:test:worker#x11", instantiate, cleanup, port_event, extension_data},
    {"urn:quavertone:test:stereo#gtk", instantiate, cleanup, port_event, extension_data},
};

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index < sizeof Descriptors / sizeof Descriptors[0] ? &Descriptors[index] : NULL;
}
