/*
 * Builds the default settings record in one place, for the global's first value and for each later
 * reset.
 */
#include "frames/VideoSettings.h"

#include <cstring>

namespace {

TVideoSettings Defaults() {
    TVideoSettings s{};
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

