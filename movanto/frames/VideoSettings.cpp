#include "frames/VideoSettings.h"

#include "frames/bm_lpbi_scale.h"

#include <cstring>

namespace {

TVideoSettings Defaults() {
    TVideoSettings s{};
    s.vs_VEFlags = 0x10000007u;
    s.vs_ExportVEFlags = 0x10000007u;
    s.vs_MaxBitmapPixels = 4000000;
    s.vs_KeepAspRatioForVideoMonitor = 1;
    std::strcpy(s.vs_TimeCodeFontFace, "Arial");
    return s;
}

} // namespace

TVideoSettings VideoSettings = Defaults();

void SetVideoSettingsDefaults() {
    VideoSettings = Defaults();
}

void ApplyVideoSettings() {
    SetVideoEngineFlags(VideoSettings.vs_VEFlags);
}
