// The recorder bar's decisions: what shows and is enabled in each mode, the level meter, the bar's
// keys, and the transport (skip bursts, the shuttle's doubling, held volume buttons, the timeshift
// catch-up) on a hand-set clock with a fake recorder.
#include "television/RecorderBarRules.h"
#include "television/RecorderBarTransport.h"
#include "television/RecorderRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

struct ModeCase {
    const char* name;
    BottomBarState state;
    // id -> (shown, enabled)
    std::vector<std::tuple<int, bool, bool>> expected;
};

TEST(RecorderBarControls, EachModeShowsAndEnablesItsControls) {
    BottomBarState live;
    live.mode = kRecorderLiveDigital;
    live.hasTuner = true;
    live.timeshiftPossible = true;
    // Copied after live is complete, so a case differs from its base just in the fields set after
    // the copy. Playback thus still has a tuner and timeshift possible, and its disabled record
    // and timeshift buttons come from the mode alone.
    BottomBarState recording = live;
    recording.mode = kRecorderRecordDigital;
    recording.recording = true;
    BottomBarState timeshift = live;
    timeshift.mode = kRecorderTimeshift;
    timeshift.recording = true;
    timeshift.playing = true;
    BottomBarState playback = live;
    playback.mode = kRecorderPlayback;
    BottomBarState radio = live;
    radio.radioChannel = true;
    radio.timeshiftPossible = false;
    BottomBarState nothingToPlay = timeshift;
    nothingToPlay.transportAvailable = false;
    BottomBarState flags = live;
    // The two bits together bring up the on twins of the info and Direct-To-Disc buttons.
    // volumeAvailable is needed for the mute and volume buttons to be enabled; in live, where it
    // is not set, they show but are disabled.
    flags.vidRecFlags = 0x80 | 0x10;
    flags.volumeAvailable = true;
    flags.muted = true;
    // Several buttons are pairs of off and on, and shown picks one of the two. The hidden one may
    // still count as enabled: in live mode IDC_BAR_RECORD_ON is hidden and enabled, and in
    // recording the two change places.
    const ModeCase cases[] = {
        {"live", live, {{IDC_BAR_CHANNEL_LIST, true, true},  {IDC_BAR_CHANNEL_UP, true, true},
                        {IDC_BAR_GUIDE, true, true},         {IDC_BAR_TIMER_LIST, true, true},
                        {IDC_BAR_CONFIG, true, true},        {IDC_BAR_FORWARD, false, false},
                        {IDC_BAR_SLIDER, false, true},       {IDC_BAR_PLAY, false, true},
                        {IDC_BAR_PLAY_ON, false, true},      {IDC_BAR_RECORD, true, true},
                        {IDC_BAR_RECORD_ON, false, true},    {IDC_BAR_TIMESHIFT, true, true},
                        {IDC_BAR_TIMESHIFT_ON, false, true}, {IDC_BAR_BACK, true, true},
                        {IDC_BAR_FAST_RECORD, true, true},   {IDC_BAR_MUTE, true, false},
                        {IDC_BAR_VOLUME_UP, true, false},    {IDC_BAR_INFO, true, true},
                        {IDC_BAR_INFO_ON, false, true},      {IDC_BAR_D2D, true, true}}},
        {"recording",
         recording,
         {{IDC_BAR_RECORD, false, true},
          {IDC_BAR_RECORD_ON, true, true},
          {IDC_BAR_TIMESHIFT, true, false},
          {IDC_BAR_BACK, true, false},
          {IDC_BAR_CHANNEL_UP, true, false},
          {IDC_BAR_CHANNEL_LIST, true, false},
          {IDC_BAR_TIMER_LIST, true, false},
          {IDC_BAR_CONFIG, true, false},
          {IDC_BAR_LOAD, true, false},
          {IDC_BAR_FAST_RECORD, true, true}}},
        {"timeshift",
         timeshift,
         {{IDC_BAR_TIMESHIFT, false, true},
          {IDC_BAR_TIMESHIFT_ON, true, true},
          {IDC_BAR_RECORD_ON, true, true},
          {IDC_BAR_FORWARD, true, true},
          {IDC_BAR_REWIND, true, true},
          {IDC_BAR_STOP, true, true},
          {IDC_BAR_PLAY, false, true},
          {IDC_BAR_PLAY_ON, true, true},
          {IDC_BAR_SLIDER, true, true},
          {IDC_BAR_TIME, true, true},
          {IDC_BAR_TO_TV, true, false},
          {IDC_BAR_CHANNEL_LIST, false, false},
          {IDC_BAR_GUIDE, false, false},
          {IDC_BAR_BACK, true, false}}},
        {"playback",
         playback,
         {{IDC_BAR_FORWARD, true, true},
          {IDC_BAR_PLAY, true, true},
          {IDC_BAR_PLAY_ON, false, true},
          {IDC_BAR_TO_TV, true, true},
          {IDC_BAR_CHANNEL_UP, false, true},
          {IDC_BAR_TIMER_LIST, false, false},
          {IDC_BAR_RECORD, true, false},
          {IDC_BAR_RECORD_ON, false, false},
          {IDC_BAR_TIMESHIFT, true, false},
          {IDC_BAR_D2D, true, false},
          {IDC_BAR_FAST_RECORD, true, false},
          {IDC_BAR_CONFIG, true, false}}},
        {"radio channel",
         radio,
         {{IDC_BAR_D2D, true, false},
          {IDC_BAR_D2D_ON, false, false},
          {IDC_BAR_TIMESHIFT, true, false},
          {IDC_BAR_RECORD, true, true}}},
        {"timeshift without an arrangement to play",
         nothingToPlay,
         {{IDC_BAR_FORWARD, true, false},
          {IDC_BAR_PLAY_ON, true, false},
          {IDC_BAR_STOP, true, false},
          {IDC_BAR_SLIDER, true, false},
          {IDC_BAR_TIMESHIFT_ON, true, true},
          {IDC_BAR_RECORD_ON, true, true}}},
        {"status bar, Direct-To-Disc and mute on",
         flags,
         {{IDC_BAR_INFO, false, true},
          {IDC_BAR_INFO_ON, true, true},
          {IDC_BAR_D2D, false, true},
          {IDC_BAR_D2D_ON, true, true},
          {IDC_BAR_MUTE, false, true},
          {IDC_BAR_MUTE_ON, true, true},
          {IDC_BAR_VOLUME_DOWN, true, true}}},
    };
    for (const ModeCase& c : cases) {
        const std::map<int, BarControlState> controls = BottomBarControls(c.state);
        for (const auto& [id, shown, enabled] : c.expected) {
            // Checked first because at() throws for a control the rules left out of the map.
            ASSERT_TRUE(controls.count(id)) << c.name << ": control " << id << " left alone";
            EXPECT_EQ(controls.at(id).shown, shown) << c.name << ": control " << id << " shown";
            EXPECT_EQ(controls.at(id).enabled, enabled) << c.name << ": control " << id << " enabled";
        }
    }
}

TEST(RecorderBarControls, TheLevelMeterStaysWithinItsRange) {
    // (left, right, value): 20·log10((L+R)/65535) + 40 dB, held within 0..40.
    const struct {
        int32_t left, right;
        float value;
    } cases[] = {{0, 0, 0.0f},          {1, 0, 0.0f},   {32767, 32767, 39.0f}, {65535, 65535, 40.0f},
                 {10363, 10362, 30.0f}, {656, 0, 0.0f}, {6554, 0, 20.0f},      {-5, 2, 0.0f}};
    // The value is cut down to a whole dB after the formula: 32767 + 32767 = 65534 gives just
    // under 40 and is expected as 39. 65535 + 65535 gives about 46 and is held at 40. 656 gives
    // about 0.009 and ends at 0. A sum of 0 or below, such as -5 + 2, has no logarithm and also
    // counts as 0.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(LevelMeterValue(c.left, c.right), c.value) << c.left << " + " << c.right;
}

TEST(RecorderBarControls, KeysOfTheBar) {
    const struct {
        UINT key;
        int32_t mode;
        bool navigation, shortcut;
        // Handled with no command and no flag means the key is swallowed: VK_NEXT in playback,
        // VK_HOME while recording, and a letter without a function such as Q. Not handled lets the
        // key go on, as for VK_RETURN, and for VK_UP and C when navigation or shortcut is set.
        bool handled;
        UINT command, mainCommand;
        bool mute, toStart;
    } cases[] = {
        {VK_SPACE, kRecorderLiveDigital, false, false, true, IDC_BAR_PLAY, 0, false, false},
        {VK_PRIOR, kRecorderLiveDigital, false, false, true, IDC_BAR_CHANNEL_DOWN, 0, false, false},
        {VK_NEXT, kRecorderLiveAnalog, false, false, true, IDC_BAR_CHANNEL_UP, 0, false, false},
        {VK_NEXT, kRecorderPlayback, false, false, true, 0, 0, false, false},
        {VK_HOME, kRecorderPlayback, false, false, true, 0, 0, false, true},
        {VK_HOME, kRecorderRecordDigital, false, false, true, 0, 0, false, false},
        {'R', kRecorderLiveDigital, false, false, true, IDC_BAR_RECORD, 0, false, false},
        {'T', kRecorderLiveDigital, false, false, true, IDC_BAR_TIMESHIFT, 0, false, false},
        {'I', kRecorderLiveDigital, false, false, true, 0, 34516, false, false},
        {'M', kRecorderLiveDigital, false, false, true, 0, 0, true, false},
        {'Q', kRecorderLiveDigital, false, false, true, 0, 0, false, false},
        {VK_RETURN, kRecorderLiveDigital, false, false, false, 0, 0, false, false},
        {VK_UP, kRecorderLiveDigital, true, false, false, 0, 0, false, false},
        {'C', kRecorderLiveDigital, false, true, false, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const BarKeyAction a = BarKeyDown(c.key, c.mode, c.navigation, c.shortcut);
        EXPECT_EQ(a.handled, c.handled) << c.key;
        EXPECT_EQ(a.command, c.command) << c.key;
        EXPECT_EQ(a.mainCommand, c.mainCommand) << c.key;
        EXPECT_EQ(a.mute, c.mute) << c.key;
        EXPECT_EQ(a.goToStart, c.toStart) << c.key;
    }
}

// ---- The transport on a hand-set clock ----

constexpr int32_t kRate = 48000;

class FakeRecorder : public IBarTransportHost {
public:
    // The fake runs without threads or real time. Everything hangs on now, which RunTo moves: the
    // play position is computed from it and timers fire by it. The arrangement is 600 s long;
    // marker and length are in samples, while playStart is in seconds.
    int32_t mode = kRecorderPlayback;
    DWORD now = 0;
    bool playing = true;
    double playStart = 0; // seconds where playback started, at playStartTime
    DWORD playStartTime = 0;
    int64_t marker = 0;
    int64_t length = int64_t(600) * kRate;
    bool hasArrangement = true;
    int restarts = 0, loopStarts = 0, resumes = 0;
    // The shuttle.
    bool shuttleActive = false;
    int32_t shuttleMode = 0;
    double speed = 1, shuttlePos = 0;
    std::vector<std::pair<DWORD, double>> rates;
    int volume = 50;
    bool muted = false;
    struct Timer {
        UINT ms;
        DWORD due;
    };
    std::map<UINT, Timer> timers;
    CRecorderBarTransport* transport = nullptr;

    int32_t Mode() override { return mode; }
    DWORD Now() override { return now; }
    // Setting a running timer again replaces it and starts its period over from now, as the
    // Windows timer does.
    void SetTimer(UINT id, UINT ms) override { timers[id] = Timer{ms, now + ms}; }
    void KillTimer(UINT id) override { timers.erase(id); }
    bool HasArrangement() override { return hasArrangement; }
    bool IsPlaying() override { return playing; }
    int64_t PlayPosition() override {
        // While playing, the position is the start plus the time elapsed: playStart 100 at now =
        // 200 gives 100.2 s or 4809600 samples. It is not held to the length. When stopped it is
        // the start marker.
        return playing ? int64_t((playStart + (now - playStartTime) / 1000.0) * kRate) : marker;
    }
    int64_t StartMarker() override { return marker; }
    void SetStartMarker(int64_t p) override { marker = p; }
    int64_t Length() override { return length; }
    int32_t SampleRate() override { return kRate; }
    void StopPlayback(bool keep) override {
        // The position has to be taken before playing is cleared, because PlayPosition returns the
        // old marker afterwards. With keep the marker stays where it was.
        if (!keep)
            marker = PlayPosition();
        playing = false;
    }
    void RestartPlayback() override {
        ++restarts;
        Play();
    }
    void StartLoopPlayback() override {
        ++loopStarts;
        Play();
    }
    void PostResumeTimeshift() override { ++resumes; }
    bool TimeshiftStopPending() override { return false; }
    bool HasShuttleArrangement() override { return hasArrangement; }
    int64_t ShuttleArrangementLength() override { return length; }
    void SetShuttleArrangementStart(int64_t p) override { marker = p; }
    void ShuttleEndCurrentMode() override {}
    bool ShuttleStart() override {
        shuttleActive = true;
        shuttleMode = 1;
        // The shuttle starts where playback or the marker is and then stands still: speed does not
        // move shuttlePos here, so a test sets the position it wants.
        shuttlePos = double(PlayPosition());
        return true;
    }
    void ShuttleStop() override { shuttleActive = false; }
    bool ShuttleActive() override { return shuttleActive; }
    int32_t ShuttleMode() override { return shuttleMode; }
    void SetShuttleMode(int32_t m) override { shuttleMode = m; }
    void ShuttleSetSpeed(double s) override { speed = s; }
    double ShuttleSpeed() override { return speed; }
    double ShuttlePosition() override { return shuttlePos; }
    void ShuttleSetPosition(double p) override { shuttlePos = p; }
    void ShowRate(double r) override { rates.emplace_back(now, r); }
    void ShowShuttleTime(int64_t) override {}
    void SetSliderPos(int) override {}
    int Volume() override { return volume; }
    void SetVolume(int v) override { volume = v; }
    bool Muted() override { return muted; }
    void SetMuted(bool m) override { muted = m; }
    void Refresh() override {}

    void Play() {
        playing = true;
        playStart = double(marker) / kRate;
        playStartTime = now;
    }
    // Runs the clock to t, firing the due timers in their order (periodic until killed).
    void RunTo(DWORD t) {
        // Each pass picks the one earliest timer due by t and then looks again, so timers set or
        // killed by a callback count in the same run. t + 1 as the starting value means none found
        // yet; on a tie the lower id wins through the order of the map. Id 0 stands for no timer
        // and cannot be used as one.
        for (;;) {
            UINT next = 0;
            DWORD due = t + 1;
            for (const auto& [id, timer] : timers)
                if (timer.due <= t && timer.due < due) {
                    due = timer.due;
                    next = id;
                }
            if (!next)
                break;
            // The clock stands at the timer's own time during the callback, not at t. The next due
            // time is written first, so that OnTimer can kill the timer or set a new period;
            // written afterwards it would bring a killed timer back.
            now = due;
            timers[next].due = due + timers[next].ms;
            transport->OnTimer(next);
        }
        now = t;
    }
    double Seconds(int64_t samples) const { return double(samples) / kRate; }
};

class RecorderBarTransport : public ::testing::Test {
protected:
    void SetUp() override {
        // RunTo calls the transport through this pointer, so it has to be set before a timer
        // fires. Playback stands at 100 s at clock 0.
        fake.transport = &transport;
        fake.playStart = 100;
    }
    void Click(int id, DWORD at, DWORD held) {
        fake.RunTo(at);
        transport.Press(id);
        fake.RunTo(at + held);
        transport.Released(id);
    }
    FakeRecorder fake;
    CRecorderBarTransport transport{&fake};
};

TEST_F(RecorderBarTransport, ClicksWithinHalfASecondJumpOnceAndPlaybackResumes) {
    // One click: 30 s forward, playback resumes 500 ms later, further skips wait 300 ms.
    Click(IDC_BAR_FORWARD, 0, 200);
    EXPECT_FALSE(fake.playing);
    // Playback ran on for the 200 ms the button was down, so the jump starts from 100.2 s. The 500
    // ms to the restart count from the release: 200 + 500 = 700.
    EXPECT_NEAR(fake.Seconds(fake.marker), 130.2, 0.01);
    fake.RunTo(699);
    EXPECT_EQ(fake.restarts, 0);
    fake.RunTo(700);
    EXPECT_EQ(fake.restarts, 1);
    EXPECT_TRUE(fake.playing);
    EXPECT_EQ(transport.SkipState(), 3);
    transport.Skip(1); // blocked by the guard and not counted later
    fake.RunTo(1000);
    // The guard of 300 ms after the restart at 700 ends here. Playback has run those 0.3 s from
    // 130.2 and stands at 130.5; the blocked skip added nothing.
    EXPECT_EQ(transport.SkipState(), 0);
    EXPECT_NEAR(fake.Seconds(fake.PlayPosition()), 130.5, 0.01);

    // Three clicks within 500 ms: one jump of 90 s, playback restarted once.
    fake.RunTo(2000);
    const double before = fake.Seconds(fake.PlayPosition());
    Click(IDC_BAR_FORWARD, 2000, 100);
    Click(IDC_BAR_FORWARD, 2200, 100);
    Click(IDC_BAR_FORWARD, 2400, 100);
    EXPECT_EQ(fake.restarts, 1);
    fake.RunTo(3100);
    EXPECT_EQ(fake.restarts, 2);
    // Playback runs 0.1 s until the first release and is then stopped, so the later clicks add
    // their 30 s steps without playing time in between: 0.1 + 3 * 30 = 90.1.
    EXPECT_NEAR(fake.Seconds(fake.marker) - before, 90.1, 0.01);

    // Back: a double click is two steps.
    fake.RunTo(5000);
    const double here = fake.Seconds(fake.PlayPosition());
    transport.Skip(-1);
    fake.RunTo(5100);
    transport.Skip(-1);
    fake.RunTo(6000);
    EXPECT_NEAR(fake.Seconds(fake.marker), here - 60, 0.01);
}

TEST_F(RecorderBarTransport, NoSkipPastTheEndAndNoneInLiveModes) {
    // A jump of 30 s needs another 10 s behind it before the end at 600. At 565.1 s that is
    // missing, so the click leaves playback running and the skip state at 0.
    fake.playStart = 565; // 565 + 40 > 600
    Click(IDC_BAR_FORWARD, 0, 100);
    EXPECT_TRUE(fake.playing);
    EXPECT_EQ(transport.SkipState(), 0);
    EXPECT_EQ(transport.PendingSkips(), 0);
    // The rejected clicks do not add to a later jump back.
    Click(IDC_BAR_REWIND, 200, 100);
    // Released at 300 ms, hence 565.3. A forward click still counted would cancel the step back.
    EXPECT_NEAR(fake.Seconds(fake.marker), 565.3 - 30, 0.01);

    FakeRecorder live;
    live.mode = kRecorderLiveDigital;
    CRecorderBarTransport t(&live);
    live.transport = &t;
    t.Skip(1);
    // The button stays down well past 500 ms, the hold that starts the shuttle in playback mode,
    // and the live mode keeps it from starting.
    t.Press(IDC_BAR_FORWARD);
    live.RunTo(2000);
    EXPECT_FALSE(live.shuttleActive);
    EXPECT_EQ(t.SkipState(), 0);
}

TEST_F(RecorderBarTransport, HoldingForwardShuttlesFrom8To256AndReleaseLeavesTheMarkerThere) {
    fake.RunTo(0);
    transport.Press(IDC_BAR_FORWARD);
    fake.RunTo(499);
    EXPECT_FALSE(transport.ShuttleRunning());
    fake.RunTo(500);
    ASSERT_TRUE(transport.ShuttleRunning());
    EXPECT_DOUBLE_EQ(fake.speed, 8);
    fake.RunTo(60000);
    std::vector<double> speeds;
    for (const auto& [at, rate] : fake.rates)
        speeds.push_back(rate);
    EXPECT_EQ(speeds, (std::vector<double>{8, 16, 32, 64, 128, 256}));
    // Each doubling at the first 600-ms tick past 1, 2, 4, 8 and 16 s after the last one.
    const DWORD expected[] = {1700, 4100, 8300, 16700, 32900};
    for (size_t i = 1; i < fake.rates.size(); ++i)
        EXPECT_EQ(fake.rates[i].first, expected[i - 1]) << i;
    EXPECT_DOUBLE_EQ(fake.speed, 256);
    fake.shuttlePos = 1234567.4;
    transport.Released(IDC_BAR_FORWARD);
    EXPECT_FALSE(transport.ShuttleRunning());
    EXPECT_FALSE(fake.shuttleActive);
    EXPECT_EQ(fake.marker, 1234567);
    EXPECT_DOUBLE_EQ(fake.rates.back().second, 0);
    // Backward starts at -8.
    transport.Press(IDC_BAR_REWIND);
    // Pressed at 60000, the shuttle starts at 60500 and its first tick comes at 61100, so at 61000
    // the speed is still the initial -8. SetReleased leaves the stopping to that tick, which has
    // passed by 61700.
    fake.RunTo(61000);
    EXPECT_DOUBLE_EQ(fake.speed, -8);
    // A key released stops it at the next tick.
    transport.SetReleased();
    fake.RunTo(61700);
    EXPECT_FALSE(transport.ShuttleRunning());
}

TEST_F(RecorderBarTransport, HeldVolumeRepeatsEvery100MsWithinRangeAndUnmutes) {
    fake.muted = true;
    fake.volume = 80;
    fake.RunTo(0);
    transport.Press(IDC_BAR_VOLUME_UP);
    EXPECT_FALSE(fake.muted);
    fake.RunTo(500);
    // A held press makes its first step of 5 at 500 ms, then one at 600 and one at 700: 80, 85,
    // 90, 95. One more reaches the limit of 100, where it stays.
    EXPECT_EQ(fake.volume, 85);
    fake.RunTo(700);
    EXPECT_EQ(fake.volume, 95);
    fake.RunTo(2000);
    EXPECT_EQ(fake.volume, 100);
    transport.Released(IDC_BAR_VOLUME_UP);
    EXPECT_EQ(fake.volume, 100); // a held press already repeated
    // A short press is one step; down stops at 0.
    fake.volume = 3;
    Click(IDC_BAR_VOLUME_DOWN, 3000, 100);
    EXPECT_EQ(fake.volume, 0);
}

TEST_F(RecorderBarTransport, TimeshiftPlaybackNearTheEndStepsBackSixSeconds) {
    fake.mode = kRecorderTimeshift;
    fake.playing = false;
    fake.marker = int64_t(17) * kRate;
    // The length stays fixed in the fake, so the limit of 3 s before the end lies at 19 s.
    // Playback from 17 s crosses it between the two times checked below.
    fake.length = int64_t(22) * kRate; // the recording so far
    transport.PlayPause();
    EXPECT_EQ(fake.loopStarts, 1);
    fake.RunTo(400);
    EXPECT_EQ(fake.resumes, 0);
    // At 17.5 s of 22 s: more than 3 s left, nothing.
    fake.RunTo(500);
    EXPECT_TRUE(fake.playing);
    // At 19.5 s (within 3 s of the end) playback stops and resumes at 13.5 s.
    fake.RunTo(2500);
    EXPECT_FALSE(fake.playing);
    EXPECT_EQ(fake.resumes, 0);
    // The resume is posted 50 ms after the stop and not within it. The fake just counts it, so the
    // test then calls ResumeTimeshift itself, as the receiver of the message.
    fake.RunTo(2550);
    EXPECT_EQ(fake.resumes, 1);
    EXPECT_NEAR(fake.Seconds(fake.marker), 19.5 - 6, 0.01);
    EXPECT_EQ(transport.ResumeTimeshift(true), 0);
    EXPECT_EQ(fake.loopStarts, 2);
    EXPECT_EQ(transport.ResumeTimeshift(false), 1);
    // The catch-up keeps watching in timeshift.
    EXPECT_TRUE(fake.timers.count(kBarCatchUpTimer));
}

TEST_F(RecorderBarTransport, StopGoesToTheStartAndJumpPlaysFromThere) {
    transport.Stop();
    EXPECT_FALSE(fake.playing);
    EXPECT_EQ(fake.marker, 0);
    EXPECT_DOUBLE_EQ(fake.shuttlePos, 0);
    EXPECT_FALSE(fake.shuttleActive);
    fake.marker = 5 * kRate;
    // Play is called on the fake directly and adds nothing to loopStarts, so the 1 checked below
    // comes from JumpToStart.
    fake.Play();
    transport.JumpToStart();
    EXPECT_TRUE(fake.playing);
    EXPECT_EQ(fake.marker, 0);
    EXPECT_EQ(fake.loopStarts, 1);
}

} // namespace

// ---- The remote control's fixed map of the TV page ----

namespace {

TEST(RecorderBarNavigation, TheTvPageRowsAreTheFixedTable) {
    // (id, left, right, up, down, alternative) of rows of the table, with U = 7221 and F = 4951.
    const std::vector<NavigationRow> rows = TvPageNavigationRows(false, false);
    EXPECT_EQ(rows.size(), 26u);
    auto row = [&](int id) {
        for (const NavigationRow& r : rows)
            if (r.id == id)
                return r;
        // A missing id gives a row of zeros, which fails the check of r.id below.
        return NavigationRow{0, 0, 0, 0, 0, 0};
    };
    // -1 stands for no neighbour in that direction. alternative is the control that takes over
    // when the row's own is hidden, as 7502 does for 4185 in the test of the keys below.
    const NavigationRow expected[] = {
        {6947, -1, 4178, 7221, -1, -1},       {4185, 4178, 4184, 7221, 4168, 7502},
        {7501, 4185, 4205, 7221, 4168, 4184}, {6973, 6975, 7221, 7221, 6945, -1},
        {4164, 4173, 6945, 4218, -1, -1},     {7499, 4164, 7221, 6973, -1, 6945},
        {7221, 7489, 4951, -1, 6973, -1},     {4951, 7221, 4855, -1, 6973, -1},
        {6618, 4855, -1, -1, 6973, -1},
    };
    for (const NavigationRow& e : expected) {
        const NavigationRow r = row(e.id);
        EXPECT_EQ(r.id, e.id);
        EXPECT_EQ(r.left, e.left) << e.id;
        EXPECT_EQ(r.right, e.right) << e.id;
        EXPECT_EQ(r.up, e.up) << e.id;
        EXPECT_EQ(r.down, e.down) << e.id;
        EXPECT_EQ(r.alternative, e.alternative) << e.id;
    }
    // With the corner's stop button shown it is the way up; in full screen F is 6959.
    const std::vector<NavigationRow> shown = TvPageNavigationRows(true, true);
    EXPECT_EQ(shown[0].up, 7489);
    bool fullScreenRow = false;
    for (const NavigationRow& r : shown)
        fullScreenRow |= r.id == 6959 && r.left == 7221 && r.right == 4855;
    EXPECT_TRUE(fullScreenRow);
}

TEST(RecorderBarNavigation, TheKeysWalkAcrossTheBarAndTheRecordersCornerButtons) {
    HWND recorder = ::CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 845, 738, nullptr,
                                      nullptr, nullptr, nullptr);
    HWND bar = ::CreateWindowExA(WS_EX_CONTROLPARENT, "Static", "", WS_CHILD | WS_VISIBLE, 0, 640, 845, 60,
                                 recorder, nullptr, nullptr, nullptr);
    ASSERT_TRUE(recorder && bar);
    int x = 0;
    // Every row but one gets a real button under its own id, placed in the recorder or in the bar
    // as IsCornerControl says, so that the map can find it under one of the two parents.
    for (const NavigationRow& r : TvPageNavigationRows(false, false)) {
        if (r.id == 7489)
            continue; // the recorder has no stop button in its corner
        HWND parent = IsCornerControl(r.id) ? recorder : bar;
        ::CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x,
                          IsCornerControl(r.id) ? 8 : 4, 20, 20, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(r.id)), nullptr, nullptr);
        x += 24;
    }
    // No stop button in the corner: its row is left out.
    const std::vector<RemoteButtonListEntry> map =
        BuildFixedNavigationMap(TvPageNavigationRows(false, false), recorder, bar);
    EXPECT_EQ(map.size(), 25u);
    ::SetFocus(::GetDlgItem(bar, 4185));
    // Up from the record button: the help button in the recorder's corner.
    EXPECT_EQ(MoveRemoteFocus(map, 2), 7221);
    // The direction argument is 0 for left, 1 for right, 2 for up and 3 for down. The return value
    // is the id moved to, and GetFocus confirms that the window really has the focus.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(recorder, 7221));
    // Right: the full-screen button; down from there back into the bar at 6973.
    EXPECT_EQ(MoveRemoteFocus(map, 1), 4951);
    EXPECT_EQ(MoveRemoteFocus(map, 3), 6973);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(bar, 6973));
    // A hidden control gives way to its twin: left from timeshift while recording reaches 7502.
    ::ShowWindow(::GetDlgItem(bar, 4185), SW_HIDE);
    ::SetFocus(::GetDlgItem(bar, 4184));
    // 4185 lies to the left and is hidden; its row names 7502 as the alternative.
    EXPECT_EQ(MoveRemoteFocus(map, 0), 7502);
    ::DestroyWindow(recorder);
}

} // namespace
