// The tooltip of the track area: which part of an object under the resting mouse has a tip, its
// text, and when the tip is armed, shown and taken away as the mouse moves. The window keeps one
// tracker, runs the tip's timer and shows the tip. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

#define IDT_TOOLTIP 2058
#define TOOLTIP_FIRST_MS 1000
#define TOOLTIP_NEXT_MS 100
#define TOOLTIP_SHOW_DELAY_MS 2000

namespace views {

// The part of an object that carries a tip.
enum class TipPart {
    None,
    Body,
    Placeholder,
    EffectButton,
    VolumeButton,
    TitleButton,
    LengthButton,
    Crossfade
};

// The texts of a media object's tags; null or empty when missing.
struct TipTags {
    const char* title = nullptr;
    const char* artist = nullptr;
    const char* album = nullptr;
};

// Whether a hit counts for arming: the buttons and a recording placeholder always; a body only for
// a sound medium whose title, artist and album are all set and whose album is not the "unknown"
// text of the string table.
bool TipCounts(TipPart part, uint32_t mediaFlags, const TipTags& tags);
// The tip's text, empty for none: a body gives "title (length)" and the artist and album lines.
std::string TipText(TipPart part, uint32_t mediaFlags, const TipTags& tags, const char* lengthText);

struct TipTracker {
    int32_t state = -1; // -1 not armed, 0 armed, 1 shown
    POINT point{};      // where the mouse rested last
    const PlayListEntry* shown = nullptr;
};
struct TipAction {
    bool killTimer = false;
    bool hide = false;
    int32_t timerMs = 0; // 0: no timer set
};
// A mouse move to p with the counting object under it (null none) and the buttons' state.
TipAction TipMouseMove(TipTracker& tracker, POINT p, const PlayListEntry* object, bool buttonDown);

// The object and part under the client point of the arrangement's window, the first track with a
// hit deciding; null and None when nothing is there.
PlayListEntry* TipHitAt(ProjektInfo* arrangement, int32_t x, int32_t y, TipPart* part);
// The tags an object's media carries.
TipTags TagsOf(PlayListEntry* object);

} // namespace views
