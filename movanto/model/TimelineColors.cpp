#include "model/TimelineColors.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The skin's reader and the colours read from it: guarded by g_mutex.
SkinValueReader g_reader{};
bool g_haveReader = false;
bool g_timelineRead = false;
bool g_cursorRead = false;
bool g_markerRead = false;
TimelineColourBlock g_timeline{};
uint32_t g_cursor[CURSOR_COLOUR_COUNT];
uint32_t g_marker[CURSOR_COLOUR_COUNT];
std::mutex g_mutex;

// Without a registered reader the values come from the legacy skin's ini file: a rectangle is
// up to four comma-separated integers (left, top, right, bottom; missing ones are 0), a colour
// the same form with red, green, blue and a fourth number that is absent or 0.
bool ReadLegacyRect(const char* section, const char* key, RECT* rect) {
    const CString file = ProfilePrimaryFile(0x10009);
    if (file.IsEmpty())
        return false;
    char value[128] = "";
    if (GetPrivateProfileStringA(section, key, "", value, sizeof value, file) == 0 || !value[0])
        return false;
    LONG numbers[4] = {0, 0, 0, 0};
    int n = 0;
    for (char* p = value; *p && n < 4;) {
        while (*p == ',')
            ++p;
        if (!*p)
            break;
        numbers[n++] = static_cast<LONG>(std::strtol(p, &p, 10));
        p += std::strcspn(p, ",");
    }
    *rect = RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

bool ReadLegacyColour(const char* section, const char* key, uint32_t* colour) {
    RECT r{};
    if (!ReadLegacyRect(section, key, &r))
        return false;
    if (r.left < 0 || r.left > 255 || r.top < 0 || r.top > 255 || r.right < 0 || r.right > 255 ||
        r.bottom != 0)
        return false;
    *colour = RGB(r.left, r.top, r.right);
    return true;
}

int32_t LegacySkinIndex() {
    return SampleBase ? SampleBase->sb_SkinNumber : 0;
}

const SkinValueReader kLegacySkin{ReadLegacyColour, ReadLegacyRect, LegacySkinIndex};

const SkinValueReader& Reader() {
    return g_haveReader ? g_reader : kLegacySkin;
}

uint32_t ReadColour(const char* section, const char* key, uint32_t fallback) {
    uint32_t colour = fallback;
    if (Reader().readColour && Reader().readColour(section, key, &colour))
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
    if (Reader().readRect && Reader().readRect("TIMELINE", "YPosition", &r)) {
        g_timeline.tc_Top = r.top;
        g_timeline.tc_Bottom = r.bottom;
    } else {
        g_timeline.tc_Top = 15;
        g_timeline.tc_Bottom = 24;
    }
    g_timelineRead = true;
}

// A per-skin colour of the section "ARRANGER": entry 0 under the key itself, entry n under
// "<key>_Skin<nn>"; each a rectangle whose left, top and right are red, green and blue; 255 (red)
// when missing.
void ReadSkinColourTable(const char* name, uint32_t* table) {
    for (int i = 0; i < CURSOR_COLOUR_COUNT; ++i) {
        char key[64];
        if (i == 0)
            std::snprintf(key, sizeof key, "%s", name);
        else
            std::snprintf(key, sizeof key, "%s_Skin%02d", name, i);
        RECT r{};
        if (Reader().readRect && Reader().readRect("ARRANGER", key, &r))
            table[i] = static_cast<uint32_t>(r.left & 0xFF) + static_cast<uint32_t>(r.top & 0xFF) * 256u +
                       static_cast<uint32_t>(r.right & 0xFF) * 65536u;
        else
            table[i] = 255u;
    }
}

// The entry of the current skin index, the table read on first use.
uint32_t CurrentSkinEntry(const char* name, uint32_t* table, bool* read) {
    if (!*read) {
        ReadSkinColourTable(name, table);
        *read = true;
    }
    int32_t index = Reader().currentSkinIndex ? Reader().currentSkinIndex() : 0;
    if (index < 0 || index >= CURSOR_COLOUR_COUNT)
        index = 0;
    return table[index];
}

} // namespace

void SetSkinValueReader(const SkinValueReader* reader) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_haveReader = reader != nullptr;
    g_reader = reader ? *reader : SkinValueReader{};
    g_timelineRead = false;
    g_cursorRead = false;
    g_markerRead = false;
}

bool ReadSkinRect(const char* section, const char* key, RECT* rect) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return rect && section && key && Reader().readRect && Reader().readRect(section, key, rect);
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
    return CurrentSkinEntry("CURSOR_COLOR", g_cursor, &g_cursorRead);
}

uint32_t GetDestinationMarkerColour() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return CurrentSkinEntry("DESTINATION_MARKER_COLOR", g_marker, &g_markerRead);
}
