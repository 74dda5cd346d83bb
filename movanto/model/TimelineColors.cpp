#include "model/TimelineColors.h"

#include <cstdio>
#include <mutex>

namespace {

SkinValueReader g_reader{};
bool g_haveReader = false;
bool g_timelineRead = false;
bool g_cursorRead = false;
TimelineColourBlock g_timeline{};
uint32_t g_cursor[CURSOR_COLOUR_COUNT];
std::mutex g_mutex;

uint32_t ReadColour(const char* section, const char* key, uint32_t fallback) {
    uint32_t colour = fallback;
    if (g_haveReader && g_reader.readColour && g_reader.readColour(section, key, &colour))
        return colour;
    return fallback;
}

void ReadTimeline() {
    g_timeline.tc_FontColour = ReadColour("TIMELINE", "fontColor", 0);
    for (int i = 0; i < 16; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "RangeColor_%.2d", i);
        g_timeline.tc_RangeColours[i] = ReadColour("TIMELINE", key, 0x00CCCCCCu);
    }
    g_timeline.tc_UpperFrameColour = ReadColour("TIMELINE", "UpperFrameColor", 0x00BEBEBEu);
    g_timeline.tc_LowerFrameColour = ReadColour("TIMELINE", "LowerFrameColor", 0x00FFFFFFu);
    RECT r{};
    if (g_haveReader && g_reader.readRect && g_reader.readRect("TIMELINE", "YPosition", &r)) {
        g_timeline.tc_Top = r.top;
        g_timeline.tc_Bottom = r.bottom;
    } else {
        g_timeline.tc_Top = 15;
        g_timeline.tc_Bottom = 24;
    }
    g_timelineRead = true;
}

// A cursor colour is a rectangle whose left, top and right are red, green and blue.
void ReadCursorColours() {
    for (int i = 0; i < CURSOR_COLOUR_COUNT; ++i) {
        char key[64];
        if (i == 0)
            std::snprintf(key, sizeof key, "%s", "CURSOR_COLOR");
        else
            std::snprintf(key, sizeof key, "%s_Skin%02d", "CURSOR_COLOR", i);
        RECT r{};
        if (g_haveReader && g_reader.readRect && g_reader.readRect("ARRANGER", key, &r))
            g_cursor[i] = static_cast<uint32_t>(r.left & 0xFF) + static_cast<uint32_t>(r.top & 0xFF) * 256u +
                          static_cast<uint32_t>(r.right & 0xFF) * 65536u;
        else
            g_cursor[i] = 255u;
    }
    g_cursorRead = true;
}

} // namespace

void SetSkinValueReader(const SkinValueReader* reader) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_haveReader = reader != nullptr;
    g_reader = reader ? *reader : SkinValueReader{};
    g_timelineRead = false;
    g_cursorRead = false;
}

bool ReadSkinRect(const char* section, const char* key, RECT* rect) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return rect && section && key && g_haveReader && g_reader.readRect && g_reader.readRect(section, key, rect);
}

int GetTimelineColours(TimelineColourBlock* target) {
    if (!target)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_timelineRead)
        ReadTimeline();
    *target = g_timeline;
    return 1;
}

uint32_t GetCursorColour() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_cursorRead)
        ReadCursorColours();
    int32_t index = g_haveReader && g_reader.currentSkinIndex ? g_reader.currentSkinIndex() : 0;
    if (index < 0 || index >= CURSOR_COLOUR_COUNT)
        index = 0;
    return g_cursor[index];
}
