/*
 * Holds copies of chunk payloads in one map for the whole program, keyed by project address, chunk
 * id and index, until they are looked up or forgotten. The first KeepChunk hooks into the freeing
 * of projects, so a freed project's entries go too. One mutex guards each access to the map.
 */
#include "project/KeptChunks.h"

#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

using Key = std::tuple<const ProjektInfo*, FOURCC, int32_t>;

std::mutex g_Lock;
std::map<Key, std::vector<uint8_t>> g_Kept; // guarded by g_Lock

// The caller must hold g_Lock, which is not recursive. The tuple sorts by project first, so one
// project's entries are neighbours and {project, 0, INT32_MIN} is the lowest key it can have.
void EraseAll(const ProjektInfo* project) {
    auto it = g_Kept.lower_bound({project, 0, INT32_MIN});
    while (it != g_Kept.end() && std::get<0>(it->first) == project)
        it = g_Kept.erase(it);
}

// What is kept for a project goes with it: a new record at a freed one's address starts empty.
void ForgetFreedProjekt(ProjektInfo* project) {
    ForgetKeptChunks(project);
}

} // namespace

void KeepChunk(ProjektInfo* project, KeptChunkKey key, const void* payload, uint32_t size) {
    if (!project)
        return;
    // A static initializer runs once, so the hook is added a single time, before the first chunk
    // is stored.
    static const bool hooked = AddProjektFreedHook(&ForgetFreedProjekt);
    (void)hooked;
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    std::lock_guard<std::mutex> guard(g_Lock);
    // A null payload is kept as an empty vector whatever the size says, so FindKeptChunk still
    // finds the key.
    g_Kept[{project, key.id, key.index}] = std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0));
}

const std::vector<uint8_t>* FindKeptChunk(const ProjektInfo* project, KeptChunkKey key) {
    if (!project)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_Lock);
    auto it = g_Kept.find({project, key.id, key.index});
    // Points into the map's own vector. Adding other keys does not move it, but forgetting this
    // key ends its life.
    return it == g_Kept.end() ? nullptr : &it->second;
}

void ForgetKeptChunk(const ProjektInfo* project, KeptChunkKey key) {
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Kept.erase({project, key.id, key.index});
}

void ForgetKeptChunks(const ProjektInfo* project) {
    std::lock_guard<std::mutex> guard(g_Lock);
    EraseAll(project);
}
