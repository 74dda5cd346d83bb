// The DV batch recorder and scene collector over a scripted device: the run-up positions and the
// recording-break rule as tables, marks and their refusals, the commands of a batch take in their
// order with the positions the capture parameter block carries, a batch finished during a take's
// wait, removing an open take, and the scene notices split between a take's files.
#include "TestSupport.h"
#include "capture/DVBatchRecorder.h"
#include "capture/DVController.h"
#include "capture/DVRecordTime.h"
#include "capture/RecordItem.h"
#include "core/TextHelpers.h"

#include <dshow/DvTape.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The device as the batch sees it: its position, the commands sent (code and, for seeks and tape
// commands, the value), the take positions of each capture's parameter block. The wait for a
// take's end returns at once unless held; a held wait ends with code 6.
class ScriptedDevice final : public IWOXDevTransport, public IQZNotify, public IWOXStatus {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IWOXDevTransport) || IsEqualGUID(riid, IID_IUnknown))
            *object = static_cast<IWOXDevTransport*>(this);
        else if (IsEqualGUID(riid, IID_IQZNotify))
            *object = static_cast<IQZNotify*>(this);
        else if (IsEqualGUID(riid, IID_IWOXStatus))
            *object = static_cast<IWOXStatus*>(this);
        else
            return (*object = nullptr), E_NOINTERFACE;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Notify() override { return S_OK; }
    STDMETHODIMP GetStatus(void*, int64_t*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t type) override {
        Log("status " + std::to_string(type));
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }
    STDMETHODIMP QueryCapability(int32_t, int32_t, int32_t*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetValue(int32_t kind, int32_t* size, int32_t* out, int32_t subKind) override {
        if (kind != 1 || subKind != 1 || !size || !out || atn < 0)
            return E_FAIL;
        *out = atn;
        return S_OK;
    }
    STDMETHODIMP SendCommand(int32_t code, int32_t*, void* data, int32_t) override {
        switch (code) {
        case 2:
            Log("seek " + std::to_string(*static_cast<int32_t*>(data)));
            return S_OK;
        case 3: {
            void** words = static_cast<void**>(data);
            const auto* block = static_cast<const DvCaptureControlBlock*>(words[2]);
            uint32_t from = 0, to = 0;
            std::memcpy(&from, block->parameters + 1504, 4);
            std::memcpy(&to, block->parameters + 1508, 4);
            Log("capture " + std::to_string(from) + "-" + std::to_string(to) +
                (words[0] && block->notify == this && block->eight == 8 && block->one == 1 ? ""
                                                                                           : " (bad block)"));
            // As the camcorder's controller does: the take is recording before anything fails.
            if (words[0])
                static_cast<IWOXRecordItem*>(words[0])->StartRecording();
            return failCapture ? E_FAIL : S_OK;
        }
        case 5: {
            Log("wait");
            waiting = true;
            std::unique_lock<std::mutex> guard(m_waitLock);
            m_released.wait(guard, [&] { return !hold || m_let; });
            waiting = false;
            return hold ? S_FALSE : S_OK;
        }
        case 6: {
            Log("release");
            std::lock_guard<std::mutex> guard(m_waitLock);
            m_let = true;
            m_released.notify_all();
            return E_FAIL;
        }
        case 10:
            Log("tape " + std::to_string(*static_cast<int32_t*>(data)));
            return S_OK;
        case 7:
            return E_NOTIMPL;
        default:
            Log("code " + std::to_string(code));
            return S_OK;
        }
    }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> guard(m_logLock);
        return m_log;
    }

    std::atomic<int32_t> atn{0};
    bool failCapture = false;
    bool hold = false;
    std::atomic<bool> waiting{false};

private:
    void Log(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_logLock);
        m_log.push_back(line);
    }
    std::mutex m_logLock, m_waitLock;
    std::condition_variable m_released;
    bool m_let = false;
    std::vector<std::string> m_log;
};

struct BatchFixture : ::testing::Test {
    void SetUp() override {
        recorder.SetDevice(static_cast<IWOXDevTransport*>(&device));
        win32::SetAnswerHook([&](const win32::Question& q) {
            told.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override { win32::SetAnswerHook({}); }
    std::string Take(const char* name) { return dir.file(name); }
    // A complete take from start to end, as the two marks make it.
    void Mark(int32_t start, int32_t end, const std::string& path) {
        device.atn = start;
        recorder.MarkTakeStart(kTakeFlagTimed, path, "");
        device.atn = end;
        ASSERT_EQ(1, recorder.MarkTakeEnd(kTakeFlagTimed, path, "", "Bande 1"));
    }

    testsupport::ScopedTempDir dir;
    ScriptedDevice device;
    CDVBatchRecorder recorder;
    std::vector<std::string> told;
};

TEST(DvBatchRules, TheRunUpAndTheRecordingBreaks) {
    const struct {
        uint32_t start, from;
    } runUps[] = {{0, 0}, {2000, 0}, {2160, 0}, {2161, 1}, {5000, 2840}, {0xFFFFFF, 0xFFFFFF - 2160}};
    for (const auto& c : runUps)
        EXPECT_EQ(c.from, dvbatch::PrerollPosition(c.start)) << c.start;
    // Packs as a frame holds them: the date's day, month, year and the time's seconds, minutes,
    // hours in bytes 2..4, binary-coded decimal.
    const auto date = [](uint32_t d, uint32_t m, uint32_t y) { return 0xFFu | d << 8 | m << 16 | y << 24; };
    const auto time = [](uint32_t h, uint32_t m, uint32_t s) { return 0xFFu | s << 8 | m << 16 | h << 24; };
    const struct {
        uint32_t date0, time0, date1, time1;
        bool breaks;
    } breaks[] = {
        {date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x00), date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x00),
         false},
        {date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x09), date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x10),
         false},
        {date(0x01, 0x05, 0x20), time(0x10, 0x59, 0x59), date(0x01, 0x05, 0x20), time(0x11, 0x00, 0x00),
         false},
        {date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x00), date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x02),
         true},
        {date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x05), date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x04),
         true},
        {date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x00), date(0x14, 0x07, 0x21), time(0x10, 0x00, 0x00),
         true},
        {0, 0, date(0x14, 0x07, 0x21), time(0x18, 0x30, 0x00), false},
        {date(0x01, 0x05, 0x20), time(0x10, 0x00, 0x00), 0, 0, false},
    };
    for (const auto& c : breaks)
        EXPECT_EQ(c.breaks, dshow::DvRecordingBreak(c.date0, c.time0, c.date1, c.time1))
            << std::hex << c.time0 << " " << c.time1 << " " << c.date1;
}

TEST_F(BatchFixture, MarksMakeTakesAndRefuseWhatCannotBeRecorded) {
    const std::string path = Take("Capture DV.AVI");
    // No start yet: 148; the start at 2000, an end at the start or before it: 147 each time.
    device.atn = 3000;
    EXPECT_EQ(0, recorder.MarkTakeEnd(kTakeFlagTimed, path, "", ""));
    device.atn = 2000;
    EXPECT_EQ(0, recorder.MarkTakeStart(kTakeFlagTimed | kTakeFlagSound, path, Take("Capture DV.WAV")));
    EXPECT_FALSE(recorder.ReadyForStart());
    // A second start while one is open makes nothing.
    device.atn = 2500;
    recorder.MarkTakeStart(kTakeFlagTimed, path, "");
    ASSERT_EQ(1u, recorder.MarkedTakes().size());
    for (int32_t end : {2000, 1500}) {
        device.atn = end;
        EXPECT_EQ(0, recorder.MarkTakeEnd(kTakeFlagTimed, path, "", ""));
    }
    // A lettered file of the name on disk: 125.
    char lettered[MAX_PATH] = {};
    std::strcpy(lettered, path.c_str());
    ASSERT_TRUE(AppendLetterSuffix(lettered, sizeof lettered, 2));
    std::ofstream(lettered).put('x');
    device.atn = 4000;
    EXPECT_EQ(0, recorder.MarkTakeEnd(kTakeFlagTimed, path, "", ""));
    std::remove(lettered);
    // A position that cannot be read completes nothing and tells nothing.
    device.atn = -1;
    EXPECT_EQ(0, recorder.MarkTakeEnd(kTakeFlagTimed, path, "", ""));
    EXPECT_EQ(
        (std::vector<std::string>{LoadResText(148), LoadResText(147), LoadResText(147), LoadResText(125)}),
        told);
    RecordItem* take = recorder.MarkedTakes()[0];
    EXPECT_EQ(kTakeMarkedStart, take->Info().state);
    EXPECT_FALSE(recorder.HasTakeToRecord());
    device.atn = 4000;
    ASSERT_EQ(
        1, recorder.MarkTakeEnd(kTakeFlagTimed | kTakeFlagSound, path, Take("Capture DV.WAV"), "Vacances"));
    EXPECT_EQ(kTakeMarkedComplete, take->Info().state);
    EXPECT_EQ(2000u, take->Info().start);
    EXPECT_EQ(4000u, take->Info().plannedOrEnd);
    EXPECT_EQ(Take("Capture DV.WAV"), take->Info().secondPath);
    EXPECT_STREQ("Capture DV", take->Info().name);
    EXPECT_STREQ("Vacances", take->Info().text1);
    EXPECT_TRUE(recorder.ReadyForStart());
    EXPECT_TRUE(recorder.HasTakeToRecord());
    // A take without its sound flag keeps no sound path.
    Mark(5000, 6000, Take("Capture DV1.AVI"));
    EXPECT_STREQ("", recorder.MarkedTakes()[0]->Info().secondPath);
}

TEST_F(BatchFixture, TheBatchWindsToEachTakesRunUpAndRecordsTheOldestFirst) {
    Mark(2000, 2600, Take("a.AVI"));
    Mark(5000, 6000, Take("b.AVI"));
    device.atn = 7000;
    recorder.MarkTakeStart(kTakeFlagTimed, Take("c.AVI"), ""); // open: not recorded
    recorder.RunBatch(0x1);
    const std::vector<std::string> take = {"tape 1", "seek ", "tape 1", "code 9", "capture ",
                                           "tape 9", "wait",  "tape 1", "code 4", "status 6"};
    std::vector<std::string> expected;
    for (const auto& [from, span] : {std::pair{"0", "2000-2600"}, std::pair{"2840", "5000-6000"}})
        for (const std::string& step : take)
            expected.push_back(step == "seek " ? step + from : step == "capture " ? step + span : step);
    EXPECT_EQ(expected, device.Commands());
    // Each take then asks for its separate sound and is a timed take of the dialog's options.
    for (RecordItem* t : recorder.MarkedTakes())
        if (t->Info().state == kTakeMarkedComplete)
            EXPECT_EQ(0x1u | kTakeFlagSound | kTakeFlagTimed, t->Info().flags);
}

TEST_F(BatchFixture, AFailedCaptureGivesUpThatTakeAloneAndFinishingLetsTheWaitGo) {
    Mark(2000, 2600, Take("a.AVI"));
    device.failCapture = true;
    recorder.RunBatch(0);
    const std::vector<std::string> given = device.Commands();
    EXPECT_EQ("capture 2000-2600", given.back()); // nothing after a capture that did not start
    // A batch finished during the first take's wait: the tape and the capture stop, the later
    // take is never started.
    ScriptedDevice held;
    held.hold = true;
    CDVBatchRecorder batch;
    batch.SetDevice(static_cast<IWOXDevTransport*>(&held));
    for (auto [start, end] : {std::pair{3000, 3600}, std::pair{8000, 9000}}) {
        held.atn = start;
        batch.MarkTakeStart(kTakeFlagTimed, Take("h.AVI"), "");
        held.atn = end;
        ASSERT_EQ(1, batch.MarkTakeEnd(kTakeFlagTimed, Take("h.AVI"), "", ""));
    }
    ASSERT_TRUE(batch.StartBatchThread(0));
    for (int i = 0; i < 500 && !held.waiting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(held.waiting);
    batch.FinishBatch();
    ASSERT_TRUE(batch.WaitForBatchThread(10000));
    const std::vector<std::string> commands = held.Commands();
    // What was written stays a take; the thread's own finish releases once more.
    EXPECT_EQ((std::vector<std::string>{"wait", "release", "tape 1", "code 4", "status 6", "release"}),
              std::vector<std::string>(commands.end() - 6, commands.end()));
    EXPECT_EQ(1, std::count_if(commands.begin(), commands.end(),
                               [](const std::string& c) { return c.rfind("capture", 0) == 0; }));
}

// A take whose capture failed holds no file: it stays complete and the next « Enregistrer »
// records it.
TEST_F(BatchFixture, ATakeThatFailedStaysMarkedForTheNextBatch) {
    Mark(2000, 2600, Take("a.AVI"));
    device.failCapture = true;
    recorder.RunBatch(0);
    RecordItem* take = recorder.MarkedTakes()[0];
    EXPECT_EQ(kTakeMarkedComplete, take->Info().state);
    EXPECT_TRUE(recorder.HasTakeToRecord());
    EXPECT_EQ(0, recorder.CountRecordedTakes());
    device.failCapture = false;
    recorder.RunBatch(0);
    const std::vector<std::string> commands = device.Commands();
    EXPECT_EQ(2, std::count(commands.begin(), commands.end(), std::string("capture 2000-2600")));
}

TEST_F(BatchFixture, RemovingTheOpenTakeAllowsANewStartAndDeletesATakesFiles) {
    device.atn = 100;
    recorder.MarkTakeStart(kTakeFlagTimed, Take("open.AVI"), "");
    ASSERT_FALSE(recorder.ReadyForStart());
    recorder.RemoveTake(recorder.MarkedTakes()[0]);
    EXPECT_TRUE(recorder.ReadyForStart());
    EXPECT_TRUE(recorder.MarkedTakes().empty());
    // A recorded take's files go with it.
    Mark(200, 300, Take("done.AVI"));
    RecordItem* take = recorder.MarkedTakes()[0];
    std::ofstream(Take("done.AVI")).put('x');
    std::ofstream(Take("done.WAV")).put('x');
    std::strcpy(take->Info().secondPath, Take("done.WAV").c_str());
    take->AddPhysFile(Take("done.AVI").c_str(), 0);
    take->UpdateTakeState();
    EXPECT_EQ(1, recorder.CountRecordedTakes());
    EXPECT_FALSE(CDVBatchRecorder::IsTakeRecordable(take));
    recorder.RemoveTake(take);
    EXPECT_FALSE(Exists(Take("done.AVI")));
    EXPECT_FALSE(Exists(Take("done.WAV")));
    EXPECT_EQ(0, recorder.CountRecordedTakes());
}

// The typed start and end: over an open take the dialog shows its start and completes it; with
// no open take a new one is made; a cancel changes nothing.
TEST_F(BatchFixture, TypedTimesCompleteTheOpenTakeOrMakeANewOne) {
    struct Shown {
        std::string start, end;
    };
    std::vector<Shown> shown;
    std::string typedEnd;
    int answer = IDOK;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0) {
            told.push_back(q.text);
            return q.defaultAnswer;
        }
        HWND dlg = FindWindowA(nullptr, q.caption.c_str());
        if (!dlg)
            return int(IDCANCEL);
        char text[32] = {};
        GetWindowTextA(GetDlgItem(dlg, IDC_DVTIME_START_ATN), text, sizeof text);
        Shown s{text, ""};
        GetWindowTextA(GetDlgItem(dlg, IDC_DVTIME_END_ATN), text, sizeof text);
        s.end = text;
        shown.push_back(s);
        if (answer != IDOK)
            return answer;
        HWND end = GetDlgItem(dlg, IDC_DVTIME_END_ATN);
        SetWindowTextA(end, typedEnd.c_str());
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_DVTIME_END_ATN, EN_CHANGE), LPARAM(end));
        SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
        return 0;
    });
    // An open take from a start mark at 3000: its start shown, the typed end completes it.
    device.atn = 3000;
    recorder.MarkTakeStart(kTakeFlagTimed, Take("a.AVI"), "");
    typedEnd = "4500";
    EXPECT_EQ(1, recorder.EditTakeTimes(kTakeFlagTimed, Take("a.AVI"), "", "Bande", 3600, 25.0, nullptr));
    ASSERT_EQ(1u, recorder.MarkedTakes().size());
    RecordItem* take = recorder.MarkedTakes()[0];
    EXPECT_EQ(kTakeMarkedComplete, take->Info().state);
    EXPECT_EQ(3000u, take->Info().start);
    EXPECT_EQ(4500u, take->Info().plannedOrEnd);
    EXPECT_STREQ("Bande", take->Info().text1);
    EXPECT_TRUE(recorder.ReadyForStart());
    // No open take: a new one from the default position on.
    typedEnd = "9000";
    EXPECT_EQ(1, recorder.EditTakeTimes(kTakeFlagTimed, Take("b.AVI"), "", "", 6000, 25.0, nullptr));
    ASSERT_EQ(2u, recorder.MarkedTakes().size());
    EXPECT_EQ(6000u, recorder.MarkedTakes()[0]->Info().start);
    EXPECT_EQ(9000u, recorder.MarkedTakes()[0]->Info().plannedOrEnd);
    EXPECT_STREQ("b", recorder.MarkedTakes()[0]->Info().name);
    // Cancelled: nothing is made.
    answer = IDCANCEL;
    EXPECT_EQ(0, recorder.EditTakeTimes(kTakeFlagTimed, Take("c.AVI"), "", "", 12000, 25.0, nullptr));
    EXPECT_EQ(2u, recorder.MarkedTakes().size());
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ("3000", shown[0].start);
    EXPECT_EQ("3600", shown[0].end);
    EXPECT_EQ("6000", shown[1].start);
    EXPECT_EQ("6000", shown[1].end);
    EXPECT_TRUE(told.empty());
}

TEST(SceneFinderProxy, EndOfFileNoticesSplitTheScenesBetweenTheTakesFiles) {
    CSceneFinderProxy scenes;
    void* asked = nullptr;
    EXPECT_EQ(S_OK, scenes.QueryInterface(IID_IDANotifyEvent, &asked));
    EXPECT_EQ(static_cast<IDANotifyEvent*>(&scenes), asked);
    EXPECT_EQ(E_NOINTERFACE, scenes.QueryInterface(IID_IWOXDevTransport, &asked));
    EXPECT_EQ(2u, scenes.AddRef());
    EXPECT_EQ(1u, scenes.Release());
    EXPECT_EQ(E_FAIL, scenes.OnSceneEvent(nullptr));
    const struct {
        int64_t position;
        uint32_t kind;
    } notices[] = {{10, 0}, {20, 0}, {0, 8}, {30, 0}, {0, 3}, {0, 8}, {40, 0}};
    for (const auto& n : notices) {
        DvSceneRecord r{};
        r.position = n.position;
        r.kind = n.kind;
        ASSERT_EQ(S_OK, scenes.OnSceneEvent(&r));
    }
    RecordItem* take = CreateRecordItem();
    take->AddPhysFile("/tmp/a.AVI", 0);
    take->AddPhysFile("/tmp/b.AVI", 0);
    scenes.DistributeSceneEvents(take);
    const auto positions = [&](size_t file) {
        std::vector<int64_t> out;
        for (const SceneMarkerInfo* m : take->PhysFiles()[file]->markers)
            out.push_back(m->position);
        return out;
    };
    EXPECT_EQ((std::vector<int64_t>{10, 20}), positions(0));
    EXPECT_EQ((std::vector<int64_t>{30}), positions(1)); // kind 3 dropped
    // Two files, two ends: the last scene waits for the next take; cleared, nothing is left.
    RecordItem* next = CreateRecordItem();
    next->AddPhysFile("/tmp/c.AVI", 0);
    scenes.DistributeSceneEvents(next);
    ASSERT_EQ(1u, next->PhysFiles()[0]->markers.size());
    EXPECT_EQ(40, next->PhysFiles()[0]->markers[0]->position);
    DvSceneRecord late{};
    late.position = 50;
    scenes.OnSceneEvent(&late);
    scenes.ClearSceneEvents();
    scenes.DistributeSceneEvents(next);
    EXPECT_EQ(1u, next->PhysFiles()[0]->markers.size());
    next->Release();
    take->Release();
}

} // namespace
