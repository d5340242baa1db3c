// A plug-in's X11 user interface embedded in a host window: the binary is
// loaded with dlopen from the bundle lilv names, and the interface gets the
// parent window, the resize, idle and URID features, the plug-in instance,
// and a write function whose values reach the plug-in between blocks.
#include "platform/vst/lv2instance.h"

#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

#include <cstring>
#include <optional>

namespace qv::lv2 {

namespace {

// Features an interface may require and the host gives.
bool UiFeatureOffered(const std::string& uri) {
    // URIs are compared whole. A feature missing from this list makes FindX11UI pass over every
    // interface that requires it.
    static const char* const Offered[] = {
        LV2_UI__parent,           LV2_UI__resize,       LV2_UI__idleInterface, LV2_UI__portMap,
        LV2_URID__map,            LV2_URID__unmap,      LV2_OPTIONS__options,  LV2_INSTANCE_ACCESS_URI,
        LV2_DATA_ACCESS_URI,      LV2_UI__noUserResize, LV2_UI__fixedSize,
    };
    for (const char* offered : Offered)
        if (uri == offered) return true;
    return false;
}

// Reads the required features straight from the world's data for this interface's URI. No list at
// all counts as met. The caller holds the world lock, as FindX11UI does.
bool UiRequirementsMet(const LilvUI* ui) {
    LilvWorld* world = World();
    LilvNodes* required = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), Node(LV2_CORE__requiredFeature), nullptr);
    bool met = true;
    if (required) {
        LILV_FOREACH (nodes, i, required) {
            const LilvNode* feature = lilv_nodes_get(required, i);
            // The loop runs on after a miss instead of returning, so the list is freed in one
            // place below.
            if (lilv_node_is_uri(feature) && !UiFeatureOffered(lilv_node_as_uri(feature))) met = false;
        }
        lilv_nodes_free(required);
    }
    return met;
}

} // namespace

// Takes the first X11 interface, in lilv's order, that has a binary and passes UiRequirementsMet.
// The constructor of TEditor calls this with the world lock already held, so that lock has to be
// one the same thread can take twice.
std::optional<TX11UI> FindX11UI(const LilvPlugin* plugin) {
    std::lock_guard lock(WorldLock());
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    if (!uis) return std::nullopt;
    std::optional<TX11UI> found;
    LILV_FOREACH (uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, Node(LV2_UI__X11UI))) continue;
        if (!lilv_ui_get_binary_uri(ui) || !UiRequirementsMet(ui)) continue;
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        // The strings are copied into TX11UI, so the result stays valid after the parsed paths and
        // the list of interfaces are freed. A binary URI that gives no file path leaves found
        // empty and the search goes on.
        if (binary) found = TX11UI{lilv_node_as_uri(lilv_ui_get_uri(ui)), binary, bundle ? bundle : ""};
        lilv_free(binary);
        lilv_free(bundle);
        if (found) break;
    }
    lilv_uis_free(uis);
    return found;
}

// Each failure returns early and leaves FHandle null, which is what Valid reports. The destructor
// then closes whatever library was opened, so a half-built editor can simply be dropped.
TEditor::TEditor(TQVPlugIn::TImpl& plugIn, uintptr_t parent) : FPlugIn(plugIn) {
    std::lock_guard lock(WorldLock());
    const std::optional<TX11UI> ui = FindX11UI(plugIn.Plugin);
    if (!ui) return;
    const std::string& uiUri = ui->Uri;
    const std::string pluginUri = lilv_node_as_uri(lilv_plugin_get_uri(plugIn.Plugin));
    FLibrary = dlopen(ui->Binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    const LV2UI_Descriptor* descriptor = nullptr;
    if (FLibrary) {
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(FLibrary, "lv2ui_descriptor"));
        // One library may hold several interfaces, so descriptors are asked for by index until the
        // URI matches or a null ends the list. Without the entry symbol the loop does not start.
        for (uint32_t i = 0; entry; ++i) {
            const LV2UI_Descriptor* candidate = entry(i);
            if (!candidate) break;
            if (uiUri == candidate->URI) {
                descriptor = candidate;
                break;
            }
        }
    }
    if (!descriptor || !descriptor->instantiate) return;
    FDescriptor = descriptor;

    LV2UI_Resize resize{this, Resize};
    LV2UI_Port_Map portMap{this, PortIndex};
    LV2_Extension_Data_Feature dataAccess{lilv_instance_get_descriptor(plugIn.Instance)->extension_data};
    // The window's number itself travels as the pointer value; it is not the address of a
    // variable.
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    LV2_Feature portMapFeature{LV2_UI__portMap, &portMap};
    LV2_Feature mapFeature{LV2_URID__map, UridMap()};
    LV2_Feature unmapFeature{LV2_URID__unmap, UridUnmap()};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(HostOptions())};
    LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(plugIn.Instance)};
    LV2_Feature dataFeature{LV2_DATA_ACCESS_URI, &dataAccess};
    const LV2_Feature* features[] = {&parentFeature, &resizeFeature,  &idleFeature,     &portMapFeature,
                                     &mapFeature,    &unmapFeature,   &optionsFeature,  &instanceFeature,
                                     &dataFeature,   nullptr};
    LV2UI_Widget widget = nullptr;
    // The interface may call back before instantiate returns, when FHandle is still null and FSent
    // still empty. Resize and Write therefore must not rely on either being set.
    FHandle = descriptor->instantiate(descriptor, pluginUri.c_str(), ui->Bundle.c_str(), Write, this, &widget,
                                      features);
    if (!FHandle) return;
    FWidget = widget;
    if (descriptor->extension_data) FIdle = descriptor->extension_data(LV2_UI__idleInterface);
    // The interface starts from the plug-in's values.
    FSent.assign(plugIn.Ports.size(), 0.0f);
    // FSent has one entry per port, indexed by port number, so entries of ports that are not
    // controls stay unused at zero. Format 0 in port_event means a plain float.
    for (const auto& port : plugIn.Ports) {
        if (port->Kind != TPortKind::Control) continue;
        const float value = port->Shown.load(std::memory_order_relaxed);
        FSent[port->Index] = value;
        if (descriptor->port_event) descriptor->port_event(FHandle, port->Index, sizeof(float), 0, &value);
    }
}

TEditor::~TEditor() {
    const auto* descriptor = static_cast<const LV2UI_Descriptor*>(FDescriptor);
    // The interface's cleanup code and its descriptor lie inside the library, so cleanup has to
    // run before dlclose unmaps it. FDescriptor is set whenever FHandle is.
    if (FHandle && descriptor->cleanup) descriptor->cleanup(FHandle);
    if (FLibrary) dlclose(FLibrary);
}

void TEditor::Idle() {
    if (!FHandle || FClosed) return;
    const auto* descriptor = static_cast<const LV2UI_Descriptor*>(FDescriptor);
    // Values the plug-in changed (its outputs, and inputs the editor did not
    // write) are shown.
    if (descriptor->port_event) {
        for (const auto& port : FPlugIn.Ports) {
            if (port->Kind != TPortKind::Control) continue;
            // Reads Shown, not Value: Value belongs to the block that is running, while Shown is
            // the atomic copy Process publishes afterwards.
            const float value = port->Shown.load(std::memory_order_relaxed);
            // Each change is sent once. If Shown goes from 0.5 to 0.7, this call sends 0.7 and
            // records it, and the next call finds both equal and sends nothing.
            if (value == FSent[port->Index]) continue;
            FSent[port->Index] = value;
            descriptor->port_event(FHandle, port->Index, sizeof(float), 0, &value);
        }
    }
    if (FIdle) {
        const auto* idle = static_cast<const LV2UI_Idle_Interface*>(FIdle);
        // A non-zero answer: the interface closed itself and is not idled again.
        if (idle->idle && idle->idle(FHandle) != 0) FClosed = true;
    }
}

int TEditor::Resize(void* handle, int width, int height) {
    auto* editor = static_cast<TEditor*>(handle);
    editor->FWidth = width;
    editor->FHeight = height;
    // The size is stored first, so Width and Height report it even when no handler is set, as
    // during instantiate inside the constructor.
    if (editor->OnResize) editor->OnResize(width, height);
    return 0;
}

// Packs port, protocol and body into one message that PrepareAtomPorts takes apart before the next
// block. A control value makes 12 bytes: 4 for the port, 4 for the protocol and 4 for the float.
// The layout must stay the same on both sides.
void TEditor::Write(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
    auto* editor = static_cast<TEditor*>(controller);
    if (!buffer || size > 60000) return;
    uint8_t message[60000 + 2 * sizeof(uint32_t)];
    std::memcpy(message, &port, sizeof(port));
    std::memcpy(message + sizeof(port), &protocol, sizeof(protocol));
    std::memcpy(message + 2 * sizeof(uint32_t), buffer, size);
    // A full queue drops the value: the plug-in has not run for a while.
    editor->FPlugIn.UiWrites.Write(message, size + 2 * sizeof(uint32_t));
    // Noting the value here means Idle does not send it back once a block has published the same
    // one. The bound on port also covers a write made while FSent is still empty.
    if (protocol == 0 && size == sizeof(float) && port < editor->FSent.size())
        std::memcpy(&editor->FSent[port], buffer, sizeof(float));
}

// Looks a port up by its symbol, going through the ports in order. A null or unknown symbol gives
// the invalid index, which the interface has to check for.
uint32_t TEditor::PortIndex(void* handle, const char* symbol) {
    auto* editor = static_cast<TEditor*>(handle);
    if (!symbol) return LV2UI_INVALID_PORT_INDEX;
    for (const auto& port : editor->FPlugIn.Ports)
        if (port->Symbol == symbol) return port->Index;
    return LV2UI_INVALID_PORT_INDEX;
}

} // namespace qv::lv2
