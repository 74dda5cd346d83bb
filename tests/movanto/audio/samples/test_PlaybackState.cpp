/*
 * Runs one fixed series of seven playback calls three times: before a hook table is registered,
 * while one is, and after it is taken away. The fake table logs each hook as text in a shared
 * list, so a single comparison covers order, arguments and the absence of calls.
 */
#include "audio/samples/PlaybackState.h"

#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the transport's hooks were asked, in order.
std::vector<std::string> g_calls;
ProjektInfo* g_seen = nullptr;

void Note(const std::string& call, ProjektInfo* project, int64_t a, int64_t b) {
    g_calls.push_back(call + " " + std::to_string(a) + " " + std::to_string(b));
    // Overwritten by each hook, with null for abort and stop, so after a full series it shows only
    // what the last hook was given.
    g_seen = project;
}

const TPlaybackHooks kTransport = {
    [](ProjektInfo* p, uint32_t flags) {
        Note("isPlaying", p, flags, 0);
        return true;
    },
    [](ProjektInfo* p) {
        Note("playPosition", p, 0, 0);
        return int32_t{96000};
    },
    [] { Note("abort", nullptr, 0, 0); },
    [] { Note("stop", nullptr, 0, 0); },
    [](ProjektInfo* p, int32_t setMarker) { Note("stopAndSetMarker", p, setMarker, 0); },
    [](ProjektInfo* p, int32_t restart, int32_t reserved) { Note("updateRange", p, restart, reserved); },
    [](ProjektInfo* p, int32_t start, int32_t end) { Note("rangeChanged", p, start, end); },
};

// The model's calls reach the registered transport with their arguments; without it (or after it
// left) they answer as a stopped transport and reach nothing.
TEST(PlaybackState, CallsReachTheRegisteredTransportAndNothingElse) {
    ProjektInfo arrangement{};
    auto calls = [&] {
        // Cleared at the start of a series, not its end, so the log stays readable after the hooks
        // are gone.
        g_calls.clear();
        const bool playing = IsPlaying(&arrangement, PLAY_FLAG_PREVIEW);
        const int32_t position = GetPlayPosition(&arrangement);
        AbortPlayback();
        StopPlayback();
        StopPlaybackAndSetMarker(&arrangement, 1);
        UpdatePlaybackRange(&arrangement, 480, 0);
        NotifyRangeChangedTransport(&arrangement, 10, 20);
        return std::make_pair(playing, position);
    };

    // False and -1 are the answers of a stopped transport; the fake's true and 96000 differ from
    // both, so the two sources can't be confused.
    EXPECT_EQ(calls(), std::make_pair(false, int32_t{-1}));
    EXPECT_TRUE(g_calls.empty());

    SetPlaybackHooks(&kTransport);
    EXPECT_EQ(calls(), std::make_pair(true, int32_t{96000}));
    SetPlaybackHooks(nullptr);
    const std::vector<std::string> expected = {
        "isPlaying 2 0",        "playPosition 0 0",  "abort 0 0",         "stop 0 0",
        "stopAndSetMarker 1 0", "updateRange 480 0", "rangeChanged 10 20"};
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(g_seen, &arrangement);

    EXPECT_EQ(calls(), std::make_pair(false, int32_t{-1}));
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
