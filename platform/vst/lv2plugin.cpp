#include "platform/vst/lv2plugin.h"

#include "platform/base/exception.h"

#include <algorithm>
#include <strings.h>

namespace qv {

// Placeholder until the lilv host lands: no plug-in is known.
struct TQVPlugIn::TImpl {};

bool PlugInKnown(const std::string&) { return false; }
std::optional<TQVPlugInInfo> DescribePlugIn(const std::string&) { return std::nullopt; }
std::optional<TQVPlugInInfo> ProbePlugInBundle(const std::string&) { return std::nullopt; }

TQVPlugIn::TQVPlugIn(std::string uri) : FUri(std::move(uri)) {}
TQVPlugIn::~TQVPlugIn() = default;
void TQVPlugIn::Open() { throw EQVError("The plug-in \"" + FUri + "\" cannot be loaded"); }
void TQVPlugIn::Close() {}
bool TQVPlugIn::Active() const { return false; }
int TQVPlugIn::NumInputs() const { return 0; }
int TQVPlugIn::NumOutputs() const { return 0; }
bool TQVPlugIn::CanReceiveMidi() const { return false; }
std::string TQVPlugIn::ProductString() const { return {}; }
void TQVPlugIn::SetMidiEvents(const TQVPlugInMidiEvent*, int) {}
void TQVPlugIn::Process(const float* const*, float* const*, int) {}
bool TQVPlugIn::HasEditor() const { return false; }
TQVPlugInEditor* TQVPlugIn::OpenEditor(uintptr_t) { return nullptr; }
void TQVPlugIn::CloseEditor() {}
TQVPlugInEditor* TQVPlugIn::Editor() const { return nullptr; }

TQVPlugIn* TQVPlugInHost::Add(const std::string& uri) {
    FPlugIns.push_back(std::make_unique<TQVPlugIn>(uri));
    return FPlugIns.back().get();
}

void TQVPlugInHost::Remove(TQVPlugIn* plugIn) {
    auto it = std::find_if(FPlugIns.begin(), FPlugIns.end(), [&](const auto& p) { return p.get() == plugIn; });
    if (it == FPlugIns.end()) return;
    (*it)->Close();
    FPlugIns.erase(it);
}

TQVPlugIn* TQVPlugInHost::Get(int index) const {
    return index >= 0 && index < Count() ? FPlugIns[static_cast<size_t>(index)].get() : nullptr;
}

TQVPlugIn* TQVPlugInHost::FindLoadedPlugIn(const std::string& uri) const {
    for (const auto& plugIn : FPlugIns)
        if (strcasecmp(plugIn->Uri().c_str(), uri.c_str()) == 0) return plugIn.get();
    return nullptr;
}

TQVPlugInHost& PlugInHost() {
    static TQVPlugInHost host;
    return host;
}

} // namespace qv
