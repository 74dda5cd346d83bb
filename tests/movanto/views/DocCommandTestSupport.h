// What the document command tests share: a command UI that records what the update said, the
// playback state the tests switch, and the calls the recording neighbours note, in one line.
#pragma once

#include "audio/samples/PlaybackState.h"

#include <afxwin.h>

#include <string>
#include <vector>

namespace doccommandtest {

class RecordingUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override { enabled = on; }
    void SetCheck(int check = 1) override { checked = check; }
    BOOL enabled = -1;
    int checked = -1;
};

// Playback runs while `playing` is set.
inline bool& Playing() {
    static bool playing = false;
    return playing;
}
inline const TPlaybackHooks& PlaybackHooks() {
    static const TPlaybackHooks hooks{[](ProjektInfo*, uint32_t) { return Playing(); },
                                      [](ProjektInfo*) { return Playing() ? 0 : -1; },
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
    return hooks;
}

inline std::string JoinCalls(const std::vector<std::string>& calls) {
    std::string s;
    for (const std::string& c : calls)
        s += (s.empty() ? "" : ", ") + c;
    return s;
}

} // namespace doccommandtest
