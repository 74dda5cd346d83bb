/*
 * Offers the audio streams of a medium as menu items and carries out the one chosen. Item ids and
 * stream numbers convert by a fixed offset, so the builder and the command handler need no shared
 * state beyond the menu itself.
 */
#include "views/AudioStreamMenu.h"

#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "project/AudioStreamSelection.h"

#include <algorithm>
#include <string>

namespace views {

namespace {

// LoadStringA returns 0 for a missing string, which selects the fallback; a longer resource text
// is cut to fit the buffer.
std::string Text(UINT id, const char* fallback) {
    char buffer[256] = {};
    return ::LoadStringA(nullptr, id, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string(fallback);
}

} // namespace

int32_t AudioStreamOfCommand(UINT id) {
    // The first id is 52700 and there are eight, so 52703 gives stream 3 and 52708 gives -1.
    return id >= ID_AUDIO_STREAM_FIRST && id <= ID_AUDIO_STREAM_LAST ? static_cast<int32_t>(id - ID_AUDIO_STREAM_FIRST)
                                                                      : -1;
}

int32_t AddAudioStreamSubmenu(HMENU menu, int32_t streamCount, int32_t currentStream) {
    if (!menu || streamCount <= 1)
        return 0;
    HMENU popup = ::CreatePopupMenu();
    if (!popup)
        return 0;
    const std::string format = Text(IDS_AUDIO_TRACK_FORMAT, "Piste audio %d");
    const int32_t shown = std::min(streamCount, AUDIO_STREAM_MENU_MAX);
    const int32_t checked = currentStream < 0 ? 0 : currentStream;
    for (int32_t n = 0; n < shown; ++n) {
        // The number goes where the format says; the text is never used as a format itself.
        std::string label = format;
        const size_t at = label.find("%d");
        // Labels count from one while ids count from zero: n = 2 turns "Piste audio %d" into
        // "Piste audio 3". A format without the placeholder gets the number appended.
        if (at == std::string::npos)
            label += " " + std::to_string(n + 1);
        else
            label.replace(at, 2, std::to_string(n + 1));
        ::AppendMenuA(popup, MF_STRING | (n == checked ? MF_CHECKED : 0u), ID_AUDIO_STREAM_FIRST + n, label.c_str());
    }
    const std::string title = Text(IDS_SET_CURRENT_AUDIO_TRACK, "Set Current Audio Track");
    // An inserted popup belongs to the menu and is destroyed with it; after a failed insertion it
    // has no owner and must be destroyed here.
    if (!::InsertMenuA(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title.c_str())) {
        ::DestroyMenu(popup);
        return 0;
    }
    return shown;
}

int32_t AddAudioStreamSubmenu(HMENU menu, PlayListEntry* object) {
    if (!object)
        return 0;
    return AddAudioStreamSubmenu(menu, GetAudioStreamCount(object), object->ple_AudioStream);
}

bool RunAudioStreamCommand(ProjektInfo* arrangement, UINT id) {
    const int32_t n = AudioStreamOfCommand(id);
    if (n < 0)
        return false;
    PlayListEntry* object = arrangement ? GetCurrentObject(arrangement) : nullptr;
    // The object is looked up when the command runs, so the stream number is checked against its
    // own count again.
    if (object && n < GetAudioStreamCount(object))
        SelectAudioStream(arrangement, object, nullptr, n, true);
    return true;
}

} // namespace views
