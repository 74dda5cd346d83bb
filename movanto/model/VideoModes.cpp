/*
 * Keeps one fixed table of video formats and answers lookups by index, display text and matching
 * properties. A static object fills the table while the program initialises, and the lookups
 * afterwards only read it. Rows are addressed by position, so reordering them changes what
 * GetVideoMode returns for an index.
 */
#include "model/VideoModes.h"

#include "core/TextHelpers.h"

#include <cmath>

namespace {

constexpr double k4x3 = 4.0 / 3.0;
constexpr double k16x9 = 16.0 / 9.0;

TVideoMode g_modes[VIDEO_MODE_COUNT]; // set at start-up

// Its constructor runs during static initialisation. A row read earlier, from another source's
// initialiser, is all zero, and VideoModeText then gives an empty text for the null name.
struct TableInit {
    TableInit() { InitVideoModeTable(); }
} g_tableInit; // set at start-up

// 1.33 matches 4:3 (difference 0.0033), while 30.0 does not match 29.97 (difference 0.03).
bool Near(double a, double b) {
    return std::fabs(a - b) < 0.01;
}

} // namespace

void InitVideoModeTable() {
    static const TVideoMode kRows[VIDEO_MODE_COUNT] = {
        {3869, "PAL   4:3 (720x576; 25fps)", 720, 576, k4x3, 25.0, 0},
        {3870, "PAL  16:9 (720x576; 25fps)", 720, 576, k16x9, 25.0, 0},
        {3867, "NTSC  4:3 (720x480; 29.97fps)", 720, 480, k4x3, 29.97, 0},
        {3868, "NTSC 16:9 (720x480; 29.97fps)", 720, 480, k16x9, 29.97, 0},
        {6539, "PAL HDV1 720p 16:9 (1280x720; 25fps)", 1280, 720, k16x9, 25.0, VIDEO_MODE_HD},
        {6541, "PAL HDV2 1080i 16:9 (1440x1080; 25fps)", 1440, 1080, k16x9, 25.0, VIDEO_MODE_HD},
        {6536, "PAL HDTV 1080i 16:9 (1920x1080; 25fps)", 1920, 1080, k16x9, 25.0, VIDEO_MODE_HD},
        {6540, "NTSC HDV1 720p 16:9 (1280x720; 29,97fps)", 1280, 720, k16x9, 29.97, VIDEO_MODE_HD},
        {6535, "NTSC HDV2 1080i 16:9 (1440x1080; 29,97fps)", 1440, 1080, k16x9, 29.97, VIDEO_MODE_HD},
        {6537, "NTSC HDTV 1080i 16:9 (1920x1080; 29,97fps)", 1920, 1080, k16x9, 29.97, VIDEO_MODE_HD},
        {0, "", 640, 480, k4x3, 25.0, 0},
        {0, "", 768, 576, k4x3, 25.0, 0},
        {0, "", 800, 600, k4x3, 25.0, 0},
        {0, "", 1024, 576, k4x3, 25.0, 0},
        {0, "", 1024, 768, k4x3, 25.0, 0},
        {0, "", 1280, 1024, k4x3, 25.0, 0},
    };
    for (int i = 0; i < VIDEO_MODE_COUNT; ++i)
        g_modes[i] = kRows[i];
}

int32_t GetVideoModeCount() {
    return VIDEO_MODE_COUNT;
}

const TVideoMode* GetVideoMode(int32_t index) {
    return index >= 0 && index < VIDEO_MODE_COUNT ? &g_modes[index] : nullptr;
}

const char* VideoModeText(const TVideoMode& mode) {
    const char* text = mode.stringId ? LoadResString(static_cast<UINT>(mode.stringId)) : nullptr;
    return text && *text ? text : (mode.name ? mode.name : "");
}

// One row has to meet all criteria together: 720x576 at 29.97 is false although both values occur
// in the table. With no criteria at all the first row already matches.
bool IsKnownVideoFormat(const int32_t size[2], const double* aspect, const double* frameRate,
                        uint32_t flagMask) {
    for (const TVideoMode& m : g_modes) {
        if (size && (m.width != size[0] || m.height != size[1]))
            continue;
        if (aspect && !Near(m.aspect, *aspect))
            continue;
        if (frameRate && !Near(m.frameRate, *frameRate))
            continue;
        if (flagMask && !(static_cast<uint32_t>(m.hd) & flagMask))
            continue;
        return true;
    }
    return false;
}

// The numbers are fixed, not searched for, so a larger row in the table needs a change here too.
bool GetMaxVideoSize(int32_t size[2]) {
    if (size) {
        size[0] = 1920;
        size[1] = 1080;
    }
    return true;
}
