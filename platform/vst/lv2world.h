// Inside the LV2 host: the one lilv world (made on first use, guarded by a
// lock), the URID map shared by every plug-in and editor, the host options,
// and a single-producer single-consumer ring of messages between threads.
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qv::lv2 {

// The world and its lock; every lilv call on the world is made under it.
std::recursive_mutex& WorldLock();
// Made on first use with the installed bundles loaded.
LilvWorld* World();
// The plug-in of the URI (exact, else ignoring case); nil when unknown.
// Call under WorldLock.
const LilvPlugin* FindPlugin(const std::string& uri);

// A node for a URI, cached for the program's life (under WorldLock).
const LilvNode* Node(const char* uri);

// The URID map and unmap features' data (thread-safe).
LV2_URID_Map* UridMap();
LV2_URID_Unmap* UridUnmap();
LV2_URID Map(const char* uri);

// The host's options (sample rate, block lengths, sequence size), ending
// with the empty option.
const LV2_Options_Option* HostOptions();

// Whether the host offers the feature to plug-ins.
bool PlugInFeatureOffered(const std::string& uri);

// Bytes an atom sequence buffer of a port holds.
constexpr uint32_t AtomBufferBytes = 65536;

// Messages of bounded size passed from one thread to one other thread
// without a lock: a size word then the bytes, in a ring of fixed capacity.
class TRing {
public:
    explicit TRing(uint32_t capacity = 65536);
    // False when the message does not fit now.
    bool Write(const void* data, uint32_t size);
    // The size of the next message (nothing read), 0 when empty.
    uint32_t PeekSize() const;
    // Reads the next message into `data` (at least PeekSize bytes).
    bool Read(void* data, uint32_t capacity, uint32_t& size);
    void Reset();
    uint32_t Capacity() const { return static_cast<uint32_t>(FData.size()); }

private:
    void CopyIn(uint32_t at, const void* data, uint32_t size);
    void CopyOut(uint32_t at, void* data, uint32_t size) const;
    std::vector<uint8_t> FData;
    std::atomic<uint32_t> FRead{0}, FWrite{0};
};

} // namespace qv::lv2
