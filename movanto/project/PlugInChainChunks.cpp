// The hooks of the plug-in chain chunks: one registration, read on the GUI thread while a project
// is read or written.
#include "project/PlugInChainChunks.h"

#include "project/ProjectChunks.h"
#include "core/ServiceSeams.h"

namespace {
const TPlugInChainHooks* g_hooks = nullptr;
} // namespace

void SetPlugInChainHooks(const TPlugInChainHooks* hooks) {
    NoteServiceSeam("SetPlugInChainHooks", hooks != nullptr);
    g_hooks = hooks;
    NoteServiceTableSource("SetPlugInChainHooks", [] { return g_hooks; });
}

bool HasPlugInChainHooks() {
    return g_hooks && g_hooks->read && g_hooks->write;
}

bool ReadPlugInChainChunk(PlugInChainOwner owner, const void* data, uint32_t size) {
    if (!HasPlugInChainHooks() || (size && !data))
        return false;
    if (owner.id == CKID_obdx)
        owner.id = CKID_nodx;
    return g_hooks->read(owner, static_cast<const uint8_t*>(data), size);
}

bool WritePlugInChainChunk(PlugInChainOwner owner, std::vector<uint8_t>* payload) {
    if (!HasPlugInChainHooks() || !payload)
        return false;
    payload->clear();
    if (owner.id == CKID_obdx)
        owner.id = CKID_nodx;
    return g_hooks->write(owner, payload) && !payload->empty();
}
