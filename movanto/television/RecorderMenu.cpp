/*
 * Builds the recorder's popup menu as a flat list and cuts it down to the entries that fit a given
 * window state. PruneRecorderMenu takes the full list by value, swaps or removes entries by id,
 * and clears up the separators last, once no more entries can disappear. Nothing is kept between
 * calls, so each opening of the menu starts again from RecorderMenuItems.
 */
#include "television/RecorderMenu.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cstdio>

namespace {

// A null or empty resource string gives the fallback, so snprintf below gets a usable format.
const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

void Remove(std::vector<RecorderMenuItem>& items, UINT id) {
    std::erase_if(items, [id](const RecorderMenuItem& i) { return i.id == id; });
}

} // namespace

std::vector<RecorderMenuItem> RecorderMenuItems() {
    return {
        {ID_RECORDER_CURRENT_PROGRAMME, "Programmation actuelle ?"},
        {0, ""},
        {ID_RECORDER_SHOW_CONTROLS, "Afficher l'utilisation"},
        {ID_RECORDER_FULL_SCREEN, "Mode Plein écran"},
        {ID_RECORDER_STANDARD_SIZE, "Rétablir taille standard"},
        {0, ""},
        {ID_RECORDER_RECORD_SIZE_PLACE, "Taille de l'enregistrement"},
        {ID_RECORDER_SIZE_NTSC, "720 x 480 (NTSC)"},
        {ID_RECORDER_SIZE_PAL, "768 x 576 (PAL 4:3)"},
        {0, ""},
        {ID_RECORDER_WIDESCREEN, "Appliquer 16:9"},
        {ID_RECORDER_EDGE_FILTER, "Supprimer les interférences sur les bords"},
        {0, ""},
        {ID_RECORDER_CLOSE_TOGGLE, "Fermer le magnétoscope"},
    };
}

std::vector<RecorderMenuItem> PruneRecorderMenu(std::vector<RecorderMenuItem> items,
                                                const RecorderMenuState& s) {
    auto at = std::find_if(items.begin(), items.end(),
                           [](const RecorderMenuItem& i) { return i.id == ID_RECORDER_RECORD_SIZE_PLACE; });
    if (at != items.end()) {
        // erase returns the position after the placeholder, so the insert below puts the real
        // entry exactly where the placeholder stood.
        at = items.erase(at);
        if (!s.fullScreen && s.recordSize.cx > 0 && s.recordSize.cy > 0) {
            char text[128];
            // The text of string 5120 serves as the format, so it must take two ints; the casts
            // turn the LONG members of SIZE into them.
            std::snprintf(text, sizeof text, Text(5120, "%d x %d (Taille de l'enregistrement)"),
                          static_cast<int>(s.recordSize.cx), static_cast<int>(s.recordSize.cy));
            items.insert(at, RecorderMenuItem{ID_RECORDER_RECORD_SIZE, text});
        }
    }
    if (s.ntsc || s.fullScreen)
        Remove(items, ID_RECORDER_SIZE_PAL);
    if (!s.ntsc || s.fullScreen)
        Remove(items, ID_RECORDER_SIZE_NTSC);
    if (!s.hasTuner) {
        if (s.capturing)
            Remove(items, ID_RECORDER_EDGE_FILTER);
        Remove(items, ID_RECORDER_CURRENT_PROGRAMME);
        if (!items.empty() && items.front().id == 0)
            items.erase(items.begin());
    }
    Remove(items, s.fullScreen ? ID_RECORDER_STANDARD_SIZE : ID_RECORDER_SHOW_CONTROLS);
    // Separators standing first, last or after another one go.
    std::vector<RecorderMenuItem> kept;
    // Full screen empties the size group, for example, which leaves two separators side by side;
    // the second one is dropped here.
    for (RecorderMenuItem& i : items)
        if (i.id != 0 || (!kept.empty() && kept.back().id != 0))
            kept.push_back(std::move(i));
    while (!kept.empty() && kept.back().id == 0)
        kept.pop_back();
    return kept;
}
