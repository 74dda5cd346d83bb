// The model's side of the wave-file chunks: forwards to the audio engine's reader and writer.
#include "model/WaveChunkHooks.h"

#include "RuViCore/CoreFile.h"
#include "core/ServiceSeams.h"

namespace {
// Every pointer is null until SetWaveChunkHooks fills the table, so each forwarder tests its own
// pointer before calling.
TWaveChunkHooks g_hooks{}; // set at start-up
} // namespace

void SetWaveChunkHooks(const TWaveChunkHooks* hooks) {
    NoteServiceSeam("SetWaveChunkHooks", hooks != nullptr);
    // The table is copied, so the caller's may go away afterwards. A null argument resets every
    // pointer together, which also drops hooks set by an earlier call.
    g_hooks = hooks ? *hooks : TWaveChunkHooks{};
    NoteServiceTable("SetWaveChunkHooks", &g_hooks);
}

int32_t ReadWaveFileChunks(ProjektInfo* project, const char* path) {
    // A missing reader gives 0 here, not the -1 of the functions that take an open file.
    if (!project || !path || !*path || !g_hooks.readWaveInfoChunks)
        return 0;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return 0;
    // The result is held so that the file opened above is closed whether or not the reader
    // succeeded.
    const int32_t result = g_hooks.readWaveInfoChunks(project, file, path);
    CoreFileClose(file);
    return result == 1 ? 1 : 0;
}

int32_t WriteWaveFileChunks(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers) {
    // Tested before the arguments: without a writer even a null project gives -1, so callers can
    // tell "no engine" from a failure.
    if (!g_hooks.writeWaveInfoChunks)
        return -1;
    if (!project || !file)
        return 0;
    return g_hooks.writeWaveInfoChunks(project, file, path, withMarkers) == 1 ? 1 : 0;
}

bool HaveWaveChunkHooks() {
    // Only these three pointers count; the info-chunk and MP3 table hooks may still be null when
    // this is true.
    return g_hooks.readWaveChunkParts && g_hooks.writeWaveChunkParts && g_hooks.dspMarkersMatch;
}

int32_t ReadWaveChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts) {
    if (!g_hooks.readWaveChunkParts)
        return -1;
    if (!project || !file)
        return 0;
    return g_hooks.readWaveChunkParts(project, file, path, parts) == 1 ? 1 : 0;
}

int32_t WriteWaveChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts) {
    if (!g_hooks.writeWaveChunkParts)
        return -1;
    if (!project || !file)
        return 0;
    return g_hooks.writeWaveChunkParts(project, file, path, parts) == 1 ? 1 : 0;
}

bool DspMarkersMatchPayload(const ProjektInfo* project, const void* payload, uint32_t size) {
    return project && g_hooks.dspMarkersMatch && g_hooks.dspMarkersMatch(project, payload, size);
}

const TWaveChunkHooks* GetWaveChunkHooks() {
    return &g_hooks;
}

int32_t TakeMp3FrameTablePayload(ProjektInfo* project, const void* payload, uint32_t size) {
    if (!g_hooks.takeMp3FrameTable)
        return -1;
    // An empty payload may come with a null pointer; null with a nonzero size is refused.
    if (!project || (!payload && size))
        return 0;
    return g_hooks.takeMp3FrameTable(project, payload, size) == 1 ? 1 : 0;
}

int32_t BuildMp3FrameTablePayload(const ProjektInfo* project, std::vector<uint8_t>* payload) {
    if (!g_hooks.buildMp3FrameTable)
        return -1;
    if (!project || !payload)
        return 0;
    // The builder is called twice: with no buffer it only tells the size, then it fills a buffer
    // of exactly that size.
    const uint32_t n = g_hooks.buildMp3FrameTable(project, nullptr, 0);
    if (n == 0)
        return 0;
    payload->assign(n, 0);
    // A different size on the second call means the bytes do not match the first answer, so the
    // partial payload is dropped.
    if (g_hooks.buildMp3FrameTable(project, payload->data(), n) != n) {
        payload->clear();
        return 0;
    }
    return 1;
}
