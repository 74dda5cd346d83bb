/*
 * Keeps one process-wide pointer to the video component host and hands out a built-in empty host
 * while none is registered, so callers get a usable reference at any time.
 */
#include "dialogs/VideoComponentServices.h"

namespace {

class EmptyVideoComponentHost : public VideoComponentHost {
public:
    int GetComponentCount() const override { return 0; }
    bool GetComponentDescription(int, VideoComponentDescription*) const override { return false; }
    DWORD GetComponentFlags(const GUID&) const override { return 0; }
    bool SetComponentFlags(const GUID&, DWORD) override { return false; }
};

EmptyVideoComponentHost g_emptyHost;
VideoComponentHost* g_host = nullptr; // set at start-up

} // namespace

// {C1C4EDEA-EFD7-4828-B2C7-A6C7223385EC}
const GUID kVideoComponentCategoryOfBox5401 = {
    0xC1C4EDEA, 0xEFD7, 0x4828, {0xB2, 0xC7, 0xA6, 0xC7, 0x22, 0x33, 0x85, 0xEC}};

VideoComponentHost& GetVideoComponentHost() {
    return g_host ? *g_host : g_emptyHost;
}

// Takes no ownership: the previous host is neither deleted nor told that it was replaced.
void SetVideoComponentHost(VideoComponentHost* host) {
    g_host = host;
}
