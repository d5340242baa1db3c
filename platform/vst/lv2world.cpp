// The lilv world, the URID map, the host options and the message ring.
#include "platform/vst/lv2world.h"

#include "platform/vst/lv2plugin.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/parameters/parameters.h>
#include <lv2/atom/atom.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <memory>
#include <strings.h>
#include <unordered_map>

namespace qv::lv2 {

namespace {

// The cached nodes are made in this world, so the two are kept together, and WorldLock guards
// both.
struct TWorld {
    LilvWorld* World = nullptr;
    std::unordered_map<std::string, LilvNode*> Nodes;
};

// Never freed: plug-ins the host still holds at the program's end free their
// libraries through the world.
TWorld& WorldState() {
    static TWorld* world = new TWorld;
    return *world;
}

// --- URIDs ---

struct TUrids {
    std::mutex Lock;
    std::unordered_map<std::string, LV2_URID> Ids;
    // Each string has its own allocation, so growing the vector moves the pointers but not the
    // characters UnmapUri has handed out.
    std::vector<std::unique_ptr<std::string>> Uris; // URID n is Uris[n - 1]
};

TUrids& Urids() {
    static TUrids urids;
    return urids;
}

// A known URI gets its old number back. A new one takes the count of strings after the push, so
// numbers start at 1 and 0 stays free for failure: with two URIs stored, the third gets 3 and sits
// at Uris[2]. The lookup and the push share one lock, or two threads could give one URI two
// numbers.
LV2_URID MapUri(LV2_URID_Map_Handle, const char* uri) {
    if (!uri) return 0;
    TUrids& urids = Urids();
    std::lock_guard lock(urids.Lock);
    auto it = urids.Ids.find(uri);
    if (it != urids.Ids.end()) return it->second;
    urids.Uris.push_back(std::make_unique<std::string>(uri));
    const auto id = static_cast<LV2_URID>(urids.Uris.size());
    urids.Ids.emplace(uri, id);
    return id;
}

const char* UnmapUri(LV2_URID_Unmap_Handle, LV2_URID urid) {
    TUrids& urids = Urids();
    std::lock_guard lock(urids.Lock);
    if (urid == 0 || urid > urids.Uris.size()) return nullptr;
    // The strings never move: the pointer stays valid.
    return urids.Uris[urid - 1]->c_str();
}

} // namespace

// Recursive because Node and FindPlugin hold it while they call World, which takes it again.
std::recursive_mutex& WorldLock() {
    static std::recursive_mutex lock;
    return lock;
}

LilvWorld* World() {
    std::lock_guard lock(WorldLock());
    TWorld& state = WorldState();
    if (!state.World) {
        state.World = lilv_world_new();
        lilv_world_load_all(state.World);
    }
    return state.World;
}

// The cache keeps ownership of the node, so callers must not free it.
const LilvNode* Node(const char* uri) {
    std::lock_guard lock(WorldLock());
    TWorld& state = WorldState();
    auto it = state.Nodes.find(uri);
    if (it != state.Nodes.end()) return it->second;
    LilvNode* node = lilv_new_uri(World(), uri);
    state.Nodes.emplace(uri, node);
    return node;
}

const LilvPlugin* FindPlugin(const std::string& uri) {
    std::lock_guard lock(WorldLock());
    if (uri.empty()) return nullptr;
    LilvWorld* world = World();
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = node ? lilv_plugins_get_by_uri(plugins, node) : nullptr;
    // The node served only for the lookup; the plug-in found belongs to the world and outlives it.
    lilv_node_free(node);
    if (plugin) return plugin;
    // The catalog compares ignoring case: a URI typed in another case still finds it.
    LILV_FOREACH (plugins, i, plugins) {
        const LilvPlugin* candidate = lilv_plugins_get(plugins, i);
        if (strcasecmp(lilv_node_as_uri(lilv_plugin_get_uri(candidate)), uri.c_str()) == 0) return candidate;
    }
    return nullptr;
}

LV2_URID_Map* UridMap() {
    static LV2_URID_Map map{nullptr, MapUri};
    return &map;
}

LV2_URID_Unmap* UridUnmap() {
    static LV2_URID_Unmap unmap{nullptr, UnmapUri};
    return &unmap;
}

LV2_URID Map(const char* uri) { return MapUri(nullptr, uri); }

const LV2_Options_Option* HostOptions() {
    // The options hold pointers to these values rather than copies, so the values have to be
    // static to stay valid as long as the returned array.
    static const float sampleRate = static_cast<float>(TQVPlugIn::SampleRate);
    static const int32_t minBlock = 1;
    static const int32_t maxBlock = TQVPlugIn::MaxBlockFrames;
    static const int32_t nominalBlock = 256;
    static const int32_t sequenceSize = static_cast<int32_t>(AtomBufferBytes);
    static const std::vector<LV2_Options_Option> options = [] {
        const LV2_URID atomInt = Map(LV2_ATOM__Int);
        const LV2_URID atomFloat = Map(LV2_ATOM__Float);
        return std::vector<LV2_Options_Option>{
            {LV2_OPTIONS_INSTANCE, 0, Map(LV2_PARAMETERS__sampleRate), sizeof(float), atomFloat, &sampleRate},
            {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt, &minBlock},
            {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &maxBlock},
            {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt, &nominalBlock},
            {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), atomInt, &sequenceSize},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    }();
    return options.data();
}

// The comparison is exact, case included, unlike the URI search in FindPlugin.
bool PlugInFeatureOffered(const std::string& uri) {
    static const char* const Offered[] = {
        LV2_URID__map,          LV2_URID__unmap,        LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength,
        LV2_WORKER__schedule,   LV2_LOG__log,           "http://lv2plug.in/ns/lv2core#isLive",
    };
    for (const char* offered : Offered)
        if (uri == offered) return true;
    return false;
}

// --- the ring ---

TRing::TRing(uint32_t capacity) {
    // Rounded up to a power of two so that a mask can replace the modulo: 5000 becomes 8192, 65536
    // stays. It also keeps positions continuous when the 32-bit counters wrap.
    uint32_t size = 1;
    while (size < capacity) size <<= 1;
    FData.assign(size, 0);
}

// Wraps at the end of the ring: in a ring of 8 bytes, 4 bytes written at 6 land in 6, 7, 0 and 1.
void TRing::CopyIn(uint32_t at, const void* data, uint32_t size) {
    const auto mask = static_cast<uint32_t>(FData.size() - 1);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) FData[(at + i) & mask] = bytes[i];
}

void TRing::CopyOut(uint32_t at, void* data, uint32_t size) const {
    const auto mask = static_cast<uint32_t>(FData.size() - 1);
    auto* bytes = static_cast<uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = FData[(at + i) & mask];
}

// For the producer thread alone. The acquire on FRead makes sure the reader has finished copying
// out the bytes whose room is reused here.
bool TRing::Write(const void* data, uint32_t size) {
    const uint32_t write = FWrite.load(std::memory_order_relaxed);
    const uint32_t read = FRead.load(std::memory_order_acquire);
    const auto capacity = static_cast<uint32_t>(FData.size());
    // The counters run on without being masked, so their unsigned difference is the number of
    // bytes in use, even after a wrap: write 0x10 and read 0xFFFFFFF0 give 32. An empty ring of
    // 65536 takes a message of at most 65532 bytes, as the size word needs 4.
    if (capacity - (write - read) < size + sizeof(uint32_t)) return false;
    CopyIn(write, &size, sizeof(size));
    CopyIn(write + sizeof(uint32_t), data, size);
    // Stored last, with release, so that a reader who sees the new position also sees the size
    // word and the bytes.
    FWrite.store(write + sizeof(uint32_t) + size, std::memory_order_release);
    return true;
}

uint32_t TRing::PeekSize() const {
    const uint32_t read = FRead.load(std::memory_order_relaxed);
    const uint32_t write = FWrite.load(std::memory_order_acquire);
    if (write == read) return 0;
    uint32_t size = 0;
    CopyOut(read, &size, sizeof(size));
    return size;
}

// For the consumer thread alone. An empty ring leaves size untouched; a dropped message also
// returns false but sets size to its real length.
bool TRing::Read(void* data, uint32_t capacity, uint32_t& size) {
    const uint32_t read = FRead.load(std::memory_order_relaxed);
    const uint32_t write = FWrite.load(std::memory_order_acquire);
    if (write == read) return false;
    CopyOut(read, &size, sizeof(size));
    if (size <= capacity) CopyOut(read + sizeof(uint32_t), data, size);
    // A message larger than the reader's room is dropped.
    FRead.store(read + sizeof(uint32_t) + size, std::memory_order_release);
    return size <= capacity;
}

// Discards unread messages. The two stores are separate, so neither the producer nor the consumer
// may be using the ring meanwhile.
void TRing::Reset() {
    FRead.store(0);
    FWrite.store(0);
}

} // namespace qv::lv2
