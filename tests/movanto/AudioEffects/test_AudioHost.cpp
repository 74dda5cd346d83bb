/*
 * Tests the audio host that effects call back into, and the access objects it hands out, for their
 * answers to good, null and out-of-range input. The fixture declares the test's own thread the GUI
 * thread, and a short-lived second thread stands for a calculation thread, so one test can compare
 * both sides. Fake service functions are installed in a process-wide table and record their calls
 * in globals that the test reads afterwards. The service table, GUI thread id, mix format, main
 * frame and folder settings outlive a test, so the code that changes them puts the old values
 * back. The last tests work on real projects made through the arrangement fixture.
 */
#include "AudioEffects/AccessObjects.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/ProjectAccess.h"
#include "../model/ArrangementFixture.h"
#include "TestEffects.h"
#include "TestSupport.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace aetest;
using namespace testsupport;

namespace {

// Only bit 0 chooses the name: 0 gives "NoiseSample", while 3 & 1 is 1 and gives
// "NoiseSampleExtern".
const char* TestNoiseName(DWORD external) {
    return (external & 1) ? "NoiseSampleExtern" : "NoiseSample";
}

std::vector<std::string> g_deleted;
// Removes nothing from the disk. It copies the path into the list, so the caller's buffer need not
// outlive the call, and answers 1 for success.
int RecordingDelete(const char* path, int, const char*) {
    g_deleted.push_back(path);
    return 1;
}

// Installs the services for a test and takes them away after it.
class ScopedServices {
public:
    // The member initialiser copies the current services before the body replaces them; the other
    // way round, the new table would be saved as the old one.
    explicit ScopedServices(const TAudioHostServices& s) : saved(GetAudioHostServices()) {
        SetAudioHostServices(s);
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT. Nested
    // scopes unwind in reverse order, so the outermost restores the first table.
    ~ScopedServices() { SetAudioHostServices(saved); }

private:
    TAudioHostServices saved;
};

// The GUI thread is the test's own thread for the fixture's lifetime.
class AudioHostTest : public ::testing::Test {
protected:
    // The old id is read before it is replaced, so that TearDown can put it back for tests outside
    // this fixture.
    void SetUp() override {
        savedGui = GetGuiThreadId();
        SetGuiThreadId(GetCurrentThreadId());
    }
    void TearDown() override { SetGuiThreadId(savedGui); }
    // Joins before returning, so f may capture locals by reference and its writes are visible to
    // the checks that follow. An exception leaving f would end the process, as nothing on that
    // thread catches it.
    template <typename F> void OnCalculationThread(F f) { std::thread(f).join(); }

    CAudioHost host;
    DWORD savedGui = 0;
};

// Throws out of the probe call, to show that the host catches it and reports the effect as not
// responsive.
class ThrowingProbe : public CGainEffect {
public:
    int32_t ProbeRecord(const uint8_t*) override { throw std::runtime_error("probe"); }
};
class BusyProbe : public CGainEffect {
public:
    // Answers 0 for a record that starts with 1, the reverse of the plain effect. It returns
    // normally, so a host that only watched for exceptions would miss it.
    int32_t ProbeRecord(const uint8_t* record) override { return record[0] == 1 ? 0 : 1; }
};

TEST_F(AudioHostTest, HostRecordIsFilledAtItsOffsets) {
    THostInfo info;
    // A fill pattern that is not zero makes a field the host forgot to write show up in the
    // checks.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(host.GetHostInfo(&info), 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    // Ten 32-bit words cover bytes 0 to 39, and the texts start at byte 40. Copying them out
    // checks the raw offsets without relying on the record's field names.
    int32_t words[10];
    std::memcpy(words, bytes, sizeof words);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[5], kHostInterfaceMajor);
    EXPECT_EQ(words[6], kHostInterfaceMinor);
    // Only the low ten bits of this word may be set; their values are left open.
    EXPECT_EQ(words[7] & ~0x3FF, 0);
    // Zeroed first: nothing of the fill pattern stays behind the texts.
    EXPECT_EQ(bytes[399], 0);
    EXPECT_EQ(bytes[40 + std::strlen(reinterpret_cast<const char*>(bytes + 40))], 0);

    EXPECT_EQ(host.GetHostInfo(nullptr), 0);
    EXPECT_NE(host.ErrorFlags() & CAudioHost::ERR_NULL_ARGUMENT, 0u);
}

TEST_F(AudioHostTest, AccessObjectsAreMadeOnceAndOnlyForTheirIndexes) {
    EXPECT_EQ(host.GetAccessInterface(0), static_cast<void*>(GetGlobalSsbInterface()));
    EXPECT_NE(host.GetAccessInterface(1), nullptr);
    EXPECT_NE(host.GetAccessInterface(2), nullptr);
    // Covers a negative index, gaps between the valid indexes and numbers beyond them; each has to
    // give null.
    for (int index : {-1, 6, 8, 12, 13, 1000})
        EXPECT_EQ(host.GetAccessInterface(index), nullptr) << index;
    // The second request has to give the same pointer, so callers may ask again without getting a
    // new object.
    void* first = host.GetAccessInterface(11);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host.GetAccessInterface(11), first);
    // A cast from void* adjusts nothing, so the host must hand out the address of exactly this
    // interface and not of some other base of the object.
    EXPECT_FALSE(static_cast<IMultiSelectAccess*>(first)->Operation3());
    EXPECT_EQ(static_cast<IFxVisuDialog*>(host.GetAccessInterface(5))->Operation0(), nullptr);
}

TEST_F(AudioHostTest, ThreadKindsAnswerForTheCallingThread) {
    struct Row {
        int32_t kind;
        bool worker, gui, other, notWorker;
    };
    // kind < 0 asks about the calling thread; the rest compare the kind itself.
    const Row rows[] = {
        {0, true, false, false, false}, {1, false, true, false, true}, {2, false, false, true, true}};
    // These calls name the kind outright, so the answers do not depend on the thread the loop runs
    // on.
    for (const Row& r : rows) {
        EXPECT_EQ(host.IsThreadKindWorker(r.kind), r.worker) << r.kind;
        EXPECT_EQ(host.IsThreadKindGui(r.kind), r.gui) << r.kind;
        EXPECT_EQ(host.IsThreadKindOther(r.kind), r.other) << r.kind;
        EXPECT_EQ(host.IsThreadKindNotWorker(r.kind), r.notWorker) << r.kind;
    }
    EXPECT_EQ(host.IsGuiThread(), 1);
    EXPECT_TRUE(host.IsThreadKindGui(-1));
    EXPECT_FALSE(host.IsThreadKindOther(-1));
    // Each variable starts at the opposite of the expected answer, so a call that never ran could
    // not pass for a correct one.
    bool gui = true, worker = false, other = true;
    int32_t isGui = 1;
    OnCalculationThread([&] {
        gui = host.IsThreadKindGui(-1);
        worker = host.IsThreadKindWorker(-1);
        other = host.IsThreadKindOther(-1);
        isGui = host.IsGuiThread();
    });
    EXPECT_FALSE(gui);
    EXPECT_TRUE(worker);
    EXPECT_FALSE(other);
    EXPECT_EQ(isGui, 0);
}

TEST_F(AudioHostTest, SampleFormatsFollowTheMixFormat) {
    // The mix format is a global. The loop uses only EXPECT, which does not return early, so the
    // line that restores it is reached.
    const int32_t saved = MixSampleFormat;
    for (int32_t mix : {1, 2}) {
        MixSampleFormat = mix;
        for (int32_t format = -1; format <= 8; ++format) {
            // Formats 0, 1, 4 and 5 are available in both mixes, 6 only in mix 1 and 7 only in mix
            // 2. The loop runs from -1 to 8, so 2, 3 and the values just outside the range are
            // checked as refused.
            bool expected = format == 0 || format == 1 || format == 4 || format == 5 ||
                            (format == 6 && mix == 1) || (format == 7 && mix == 2);
            EXPECT_EQ(host.IsSampleFormatAvailable(format), expected)
                << "mix " << mix << " format " << format;
        }
    }
    MixSampleFormat = saved;
}

TEST_F(AudioHostTest, ResponsivenessProbeIsGuardedAgainstExceptions) {
    EXPECT_EQ(host.IsEffectResponsive(nullptr), 1);
    auto* plain = new CGainEffect;
    auto* throwing = new ThrowingProbe;
    auto* busy = new BusyProbe;
    EXPECT_EQ(host.IsEffectResponsive(plain), 1); // the base answers the record's first byte
    EXPECT_EQ(host.IsEffectResponsive(throwing), 0);
    EXPECT_EQ(host.IsEffectResponsive(busy), 0);
    // The effects are let go through Release and not by delete, and only after the last probe has
    // used them.
    plain->Release();
    throwing->Release();
    busy->Release();
}

TEST_F(AudioHostTest, WindowAndPlaybackOperationsAreRefusedOffTheGuiThread) {
    // Starting at -1 tells a real answer of 0 from a variable that was never assigned.
    intptr_t toggled = -1, stopped = -1, window = -1, track = -1;
    bool menu = true;
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 10, "");
    const char* texts[] = {"A"};
    OnCalculationThread([&] {
        toggled = host.TogglePlay();
        stopped = host.StopPlay();
        window = host.EffectWindowControl(4, 0, 0, 0, 0);
        track = host.UpdateTrackEffectDisplay(nullptr, 0, 0);
        // The window handle is a dummy but not null, and the menu's single item matches the single
        // text, so the refusal is not down to empty arguments.
        menu = host.TrackPopupMenuWithTexts(m, 0, 0, 0, reinterpret_cast<HWND>(1), texts, 1);
    });
    DestroyMenu(m);
    EXPECT_EQ(toggled, 0);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(track, 0);
    EXPECT_FALSE(menu);
    // The flag was raised on the other thread; it can be read here because that thread has been
    // joined.
    EXPECT_NE(host.ErrorFlags() & CAudioHost::ERR_OFF_GUI_THREAD, 0u);
}

std::vector<UINT> g_frameMessages;
// Notes only the two messages under test, so those Windows sends while creating the window stay
// out of the list. For WM_COMMAND it keeps the command id from wParam instead of the message
// number.
LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 7 || m == WM_COMMAND)
        g_frameMessages.push_back(m == WM_COMMAND ? static_cast<UINT>(w) : m);
    return DefWindowProcA(h, m, w, l);
}

// Off the GUI thread the frame's messages are queued for it, never sent and waited for.
TEST_F(AudioHostTest, MainWindowMessagesFromCalculationThreadsAreQueued) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "AudioHostTestFrame";
    RegisterClassA(&wc);
    HWND frame =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND savedFrame = GetMainFrameHwnd();
    SetMainFrameHwnd(frame);
    g_frameMessages.clear();

    host.SendMainWindowMessage(WM_USER + 7, 0, 0);
    EXPECT_EQ(g_frameMessages, std::vector<UINT>{WM_USER + 7}); // sent at once on the GUI thread
    g_frameMessages.clear();

    intptr_t posted = 0, help = 0;
    // Both calls return 1 as soon as the message is queued. If they waited for the frame, the test
    // would hang, because this thread is blocked in join and cannot dispatch anything.
    OnCalculationThread([&] {
        posted = host.SendMainWindowMessage(WM_USER + 7, 0, 0);
        help = host.ShowHelp();
    });
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(help, 1);
    // The queue has not been pumped yet, so the window procedure must not have run for either
    // message.
    EXPECT_TRUE(g_frameMessages.empty());
    MSG msg;
    // PeekMessage returns at once when nothing is left, so the loop ends after the queued
    // messages, where GetMessage would block.
    while (PeekMessageA(&msg, frame, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // The order is that of posting: first the plain message, then the help request, which arrives
    // as WM_COMMAND with id 57670.
    EXPECT_EQ(g_frameMessages, (std::vector<UINT>{WM_USER + 7, 57670}));

    // The old frame goes back before the window is destroyed, so the global never holds a dead
    // handle.
    SetMainFrameHwnd(savedFrame);
    DestroyWindow(frame);
}

// The boxes of other products' operations answer their default off the GUI thread.
TEST_F(AudioHostTest, OtherProductsBoxesAnswerOffTheGuiThread) {
    intptr_t add = -1, handle = -1;
    bool limiter = true;
    OnCalculationThread([&] {
        add = host.AddEffectDialogSystemMenu(0, 0, 0);
        handle = host.HandleEffectDialogSystemMenu(0, 0, 0, 0);
        host.OpenDestructEffectOptions(0);
        limiter = host.ControlLimiterFromAudioFXMultibandDialog(0, 0, 0, 0);
    });
    EXPECT_EQ(add, 0);
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(limiter);
}

TEST_F(AudioHostTest, MissingServicesAnswerNothing) {
    // An empty initialiser makes every service pointer null, whatever an earlier test had
    // registered.
    ScopedServices none(TAudioHostServices{});
    EXPECT_EQ(host.TogglePlay(), 0);
    // The buffer starts with text, so the empty string afterwards proves that the failing call
    // cleared it.
    char font[16] = "x";
    EXPECT_EQ(host.GetFontName(font, sizeof font, 0), 0);
    EXPECT_STREQ(font, "");
    EXPECT_NE(host.ErrorFlags() & CAudioHost::ERR_NO_SERVICE, 0u);
    EXPECT_EQ(host.EffectWindowControl(0, 0, 0, 0, 1), 0);
    CProjectAccess access(nullptr);
    ScopedTempDir temp;
    EXPECT_FALSE(access.DeleteProjectFiles(temp.file("NoiseSample.HDP").c_str(), 0));
}

// The service is a plain function pointer without a context argument, so its arguments have to be
// recorded in a global.
intptr_t g_windowCall[4];
intptr_t RecordingWindowControl(int32_t kind, intptr_t window, intptr_t value, int32_t on) {
    g_windowCall[0] = kind, g_windowCall[1] = window, g_windowCall[2] = value, g_windowCall[3] = on;
    return 4242;
}

// On the GUI thread the window operations reach the registered effect window.
TEST_F(AudioHostTest, WindowOperationsReachTheRegisteredFrame) {
    TAudioHostServices services{};
    services.effectWindowControl = &RecordingWindowControl;
    ScopedServices scoped(services);
    // The service gets kind 8, window 11, value 22 and the last argument, 1; the 0 before it is
    // not passed on. Its answer 4242 comes back unchanged.
    EXPECT_EQ(host.EffectWindowControl(8, 11, 22, 0, 1), 4242);
    EXPECT_EQ(g_windowCall[0], 8);
    EXPECT_EQ(g_windowCall[1], 11);
    EXPECT_EQ(g_windowCall[2], 22);
    EXPECT_EQ(g_windowCall[3], 1);
    intptr_t offGui = -1;
    // An answer of 0 instead of 4242 shows that the registered service was not asked from this
    // thread.
    OnCalculationThread([&] { offGui = host.EffectWindowControl(8, 11, 22, 0, 1); });
    EXPECT_EQ(offGui, 0);
}

TEST_F(AudioHostTest, SwitchesAndFixedAnswers) {
    // The switch keeps only on or off: setting it with 5 reads back as 1.
    const int64_t on = 5, off = 0;
    EXPECT_EQ(host.SetHostSwitch(2, &on, 0, 0, 0), 1);
    EXPECT_EQ(host.GetHostSwitch(2), 1);
    EXPECT_TRUE(GetAudioHostSwitch(2));
    // A null value is refused with 0 and leaves the switch as it was, here still on.
    EXPECT_EQ(host.SetHostSwitch(2, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(host.GetHostSwitch(2), 1);
    // The free function GetAudioHostSwitch sees the same state, so it is not the host's alone;
    // switching off here also keeps it from staying on for later tests.
    host.SetHostSwitch(2, &off, 0, 0, 0);
    EXPECT_EQ(host.GetHostSwitch(2), 0);
    // Switch 4 cannot be set: the call answers 0 and reading it still gives 0.
    EXPECT_EQ(host.SetHostSwitch(4, &on, 0, 0, 0), 0);
    EXPECT_EQ(host.GetHostSwitch(4), 0);

    for (int32_t kind = -1; kind <= 9; ++kind)
        EXPECT_EQ(host.IsHostFeatureAvailable(kind),
                  kind == 0 || kind == 4 || kind == 5 || kind == 6 || kind == 8)
            << kind;
    EXPECT_EQ(host.Reserved12(77), 77);
    EXPECT_TRUE(host.Reserved29(0, 0));
    EXPECT_FALSE(host.Reserved30(0));
    EXPECT_EQ(host.GetProgramPath(nullptr, 0, 5), 4);
    EXPECT_EQ(host.GetFontName(nullptr, 10, 0), 0);
    EXPECT_NE(host.ErrorFlags() & CAudioHost::ERR_NO_FONT_BUFFER, 0u);
}

// The whole language id counts, not just its primary language: 1033 and 2057 are both English, yet
// give 8 and 0. Both Spanish ids, 1034 and 3082, share code 4, and ids without an entry give 0.
TEST(AudioHostLanguage, VersionLanguagesMapToHostCodes) {
    const struct {
        WORD id;
        int32_t code;
    } rows[] = {{1031, 1}, {1036, 2}, {1040, 3}, {1034, 4}, {3082, 4}, {1041, 5},
                {1043, 6}, {1053, 7}, {1033, 8}, {1045, 9}, {2057, 0}, {0, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(HostLanguageCode(r.id), r.code) << r.id;
}

TEST(GlobalSsbInterface, SwitchesOnlyItsFlagsBit) {
    CGlobalSsbInterface* g = GetGlobalSsbInterface();
    EXPECT_EQ(g->GetGlobalSwitch(6, 2048), 0); // no settings word registered
    uint32_t flags4 = 0x1;
    TAudioHostServices services{};
    services.flags4 = &flags4;
    // Declared after flags4, so it is destroyed first and the table stops pointing at the local
    // before that goes away.
    ScopedServices scoped(services);
    g->SetGlobalSwitch(6, 2048, 1);
    // The requested 2048 is not the bit that is stored: it sets 0x400, so 0x1 becomes 0x401 and
    // the bit already there survives.
    EXPECT_EQ(flags4, 0x401u);
    EXPECT_EQ(g->GetGlobalSwitch(6, 2048), 1);
    // The second argument has to match exactly; 2047 answers 0 although the stored bit is on.
    EXPECT_EQ(g->GetGlobalSwitch(6, 2047), 0);
    g->SetGlobalSwitch(5, 2048, 0); // another kind: ignored
    EXPECT_EQ(g->GetGlobalSwitch(6, 2048), 1);
    g->SetGlobalSwitch(6, 2048, 2); // only 1 switches on
    EXPECT_EQ(flags4, 0x1u);
}

TEST_F(AudioHostTest, TimeStretchAccessMakesFillRecordsOfItsHost) {
    auto* access = static_cast<ITimeStretchAccess*>(host.GetAccessInterface(7));
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(host.GetAccessInterface(7), access);
    TAsynchFillRecord* record = access->CreateFillRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->host, static_cast<IAudioHost*>(&host));
    EXPECT_EQ(record->recordSize, static_cast<int32_t>(sizeof(TAsynchFillRecord)));
    access->FreeFillRecord(record);
    // Without a target the flags go nowhere, and the answer is 0 and not the flags passed in.
    EXPECT_EQ(access->SetMasterTempoFlags(nullptr, 0x10000), 0u);
    EXPECT_EQ(access->SetObjectTempoFlags(nullptr, 0x10000), 0u);
    EXPECT_EQ(access->Reserved6(0, 0, 0), -1);
    // The pointer is handed over by address so that the call can free the block and null the
    // caller's copy as well.
    void* block = ::operator new(8);
    access->FreeAccessMemory(&block);
    EXPECT_EQ(block, nullptr);
}

TEST(NoiseSampleManager, AnswersNamesAndRate) {
    TAudioHostServices services{};
    services.noiseSampleName = &TestNoiseName;
    ScopedServices scoped(services);
    CIDspNoiseSampleManager m;
    EXPECT_EQ(m.GetSampleRate(), 44100);
    EXPECT_STREQ(m.GetNoiseSampleName(0), "NoiseSample");
    // 3 has bit 0 set, so the name is the external one; the other bits have no say in it.
    EXPECT_STREQ(m.GetNoiseSampleName(3), "NoiseSampleExtern");
    EXPECT_FALSE(m.GetNoiseSamplePath(nullptr, 10, 0));
    EXPECT_FALSE(m.SetProject(nullptr));
    EXPECT_EQ(m.Project(), nullptr);
}

// Effects may delete only their own scratch projects.
TEST(ProjectAccess, DeletesOnlyNoiseSampleAndTemporaryProjects) {
    TAudioHostServices services{};
    services.noiseSampleName = &TestNoiseName;
    services.deleteWaveProjectFiles = &RecordingDelete;
    ScopedServices scoped(services);
    g_deleted.clear();
    // Three separate folders: one becomes TMPDIR, one the configured HD folder, and the third is
    // allowed by neither.
    ScopedTempDir temp, hd, elsewhere;
    const char* keep = getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer from getenv. After this, keep
    // only tells whether the variable was set at all.
    std::string savedTmp = keep ? keep : "";
    setenv("TMPDIR", temp.str().c_str(), 1);
    char savedHd[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, savedHd, sizeof savedHd, 0);
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.str().c_str(), 0), S_OK);

    // Name and folder both count: Holiday.HDP is refused in the HD folder, and NoiseSample.HDP is
    // refused elsewhere. The last path begins with the temp folder and climbs out through "../",
    // so a plain prefix comparison would wrongly accept it.
    struct Row {
        std::string file;
        bool allowed;
    } rows[] = {
        {temp.file("SCRecord.HDP"), true},
        {hd.file("NoiseSample.HDP"), true},
        {hd.file("NoiseSampleExtern.HDP"), true},
        {hd.file("Holiday.HDP"), false},
        {elsewhere.file("NoiseSample.HDP"), false},
        {temp.file("../") + elsewhere.path().filename().string() + "/Other.HDP", false},
    };
    CProjectAccess access(nullptr);
    for (const Row& r : rows) {
        // The file exists in every case, so a refusal cannot come from a missing file.
        WriteFileText(r.file, "header");
        EXPECT_EQ(IsDeletableEffectProjectPath(r.file.c_str()), r.allowed) << r.file;
        const size_t before = g_deleted.size();
        EXPECT_EQ(access.DeleteProjectFiles(r.file.c_str(), 1), r.allowed) << r.file;
        // The list grows by one for an allowed path and by none for a refused one, so a refusal
        // never reaches the delete service.
        EXPECT_EQ(g_deleted.size() - before, r.allowed ? 1u : 0u) << r.file;
    }
    EXPECT_FALSE(access.DeleteProjectFiles(nullptr, 0));
    EXPECT_NE(access.ErrorFlags(), 0u);

    SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, savedHd, 0);
    // A variable that was not set before is removed again, since an empty TMPDIR is not the same
    // as none.
    if (keep)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(ProjectAccess, NullHandlesAnswerNothing) {
    CProjectAccess access(nullptr);
    TProjectHandle p{};
    // A value other than zero shows that a null project clears the whole handle and does not just
    // leave it untouched.
    p.sampleRate = 7;
    access.GetProjectHandle(&p, nullptr);
    EXPECT_EQ(p.project, nullptr);
    EXPECT_EQ(p.kindBits, 0);
    EXPECT_EQ(p.sampleRate, 0);
    EXPECT_NE(access.ErrorFlags(), 0u);
    char buffer[8] = "x";
    EXPECT_FALSE(access.GetProjectFilePath(p, buffer, sizeof buffer));
    EXPECT_FALSE(access.IsWaveProject(p));
    TTrackHandle t{};
    access.GetFirstTrack(&t, p);
    EXPECT_EQ(t.track, nullptr);
    // Checked at compile time: a field added to either handle that changes its size stops the
    // build here.
    static_assert(sizeof(TProjectHandle) == 32 && sizeof(TTrackHandle) == 24, "handle words");
}

} // namespace

namespace {

class ProjectAccessModel : public arrangementtest::ArrangementTest {
protected:
    // The description gets its defaults first and the test's values after that; the other order
    // would let the defaults overwrite them.
    ProjektInfo* NewWave(const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = 1000;
        d.pd_FileName = name;
        d.pd_Folder = folder.path().c_str();
        return NewProjekt(&d, NP_NO_MASTER);
    }
    CProjectAccess access{nullptr};
};

TEST_F(ProjectAccessModel, ClosesExactlyTheMarkedWaveProject) {
    ProjektInfo* keep = NewWave("Keep.HDP");
    ProjektInfo* marked = NewWave("Marked.HDP");
    ASSERT_TRUE(keep && marked);
    ASSERT_EQ(SampleBase->sb_ProjektList.count, 2);
    // This project is marked and then cleared to -1, so it survives the closing below only if the
    // clearing really worked.
    SetProjectMark(keep, 3);
    CAudioHost host;
    host.ClearProjectMarks();
    EXPECT_EQ(GetProjectMark(keep), -1);
    TProjectHandle h{};
    access.GetProjectHandle(&h, marked);
    EXPECT_TRUE(access.IsWaveProject(h));
    EXPECT_EQ(h.kindBits & 0x4, 0x4);
    const int64_t five = 5;
    // Property 14 puts the mark 5 on through the handle, which makes this the one project that the
    // closing call counts.
    EXPECT_TRUE(access.SetProjectProperty(h, 14, &five, nullptr, nullptr, 0));
    EXPECT_EQ(access.CloseMarkedProjects(TProjectHandle{}), 1);
    ASSERT_EQ(SampleBase->sb_ProjektList.count, 1);
    // After this the marked project is gone, so its pointer and the handle made from it must not
    // be used any more.
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList), keep);
}

TEST_F(ProjectAccessModel, TempoFlagsReachTheFirstMasterChain) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    // The master chains have to exist before flags can be set on the first one; FreeMasterAudioFX
    // at the end is the counterpart.
    InitMasterAudioFX(a);
    ASSERT_TRUE(a->pi_MasterAudioFXChains && a->pi_MasterAudioFXChains[0]);
    CAudioHost host;
    auto* access = static_cast<ITimeStretchAccess*>(host.GetAccessInterface(7));
    access->SetMasterTempoFlags(a, 0x10000);
    // Passing 0 adds no flag, and the returned value serves to read the current ones.
    EXPECT_EQ(a->pi_MasterAudioFXChains[0]->SetStateFlags(0) & 0x10000u, 0x10000u);
    FreeMasterAudioFX(a);
}

TEST_F(ProjectAccessModel, PropertiesReadAndWriteTheProject) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    TProjectHandle h{};
    access.GetProjectHandle(&h, a);
    EXPECT_EQ(h.trackCount, 2);
    EXPECT_EQ(h.size, 480000);
    EXPECT_EQ(h.kindBits & 0x2, 0x2);

    int64_t value = 0;
    double real = 0;
    const int64_t start = 1200, one = 1;
    EXPECT_TRUE(access.SetProjectProperty(h, 0, &start, nullptr, nullptr, 0));
    // One read fills both the integer and the floating-point output, so a caller may take either.
    EXPECT_TRUE(access.GetProjectProperty(h, 0, &value, &real, nullptr, 0));
    EXPECT_EQ(value, 1200);
    EXPECT_EQ(real, 1200.0);
    const double end = 2400.9;
    // With no integer given, the double is used and its fraction is dropped: 2400.9 is stored as
    // 2400, not rounded to 2401.
    EXPECT_TRUE(access.SetProjectProperty(h, 1, nullptr, &end, nullptr, 0));
    EXPECT_EQ(a->RangeInfo.ri_Right, 2400);

    // Counting a change answers false; setting the counter answers true.
    a->pi_ChangeCount = 4;
    EXPECT_FALSE(access.SetProjectProperty(h, 8, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(a->pi_ChangeCount, 5);
    const int64_t nine = 9;
    EXPECT_TRUE(access.SetProjectProperty(h, 9, &nine, nullptr, nullptr, 0));
    EXPECT_TRUE(access.GetProjectProperty(h, 9, &value, nullptr, nullptr, 0));
    EXPECT_EQ(value, 9);

    // The yes/no kinds answer the bit itself.
    for (int32_t kind : {6, 7, 21}) {
        EXPECT_FALSE(access.GetProjectProperty(h, kind, nullptr, nullptr, nullptr, 0)) << kind;
        EXPECT_TRUE(access.SetProjectProperty(h, kind, &one, nullptr, nullptr, 0)) << kind;
        EXPECT_TRUE(access.GetProjectProperty(h, kind, nullptr, nullptr, nullptr, 0)) << kind;
    }
    // The mask has three bits, 23, 25 and 29, for the three kinds just switched on.
    EXPECT_EQ(a->pi_StateFlags & 0x22800000u, 0x22800000u);

    // Eight bytes hold seven characters and the terminator, so the longer file name ends at
    // "Film.OV".
    char text[8];
    EXPECT_TRUE(access.GetProjectProperty(h, 11, nullptr, nullptr, text, sizeof text));
    EXPECT_STREQ(text, "Film.OV"); // cut to the buffer
    EXPECT_TRUE(access.GetProjectProperty(h, 10, nullptr, nullptr, text, sizeof text));
    EXPECT_STREQ(text, "Film");
    std::string longName(400, 'x');
    // The stated size of 1000 is larger than both the 400-character text and the field, so the
    // copy has to be limited by the field's own size.
    EXPECT_TRUE(access.SetProjectProperty(h, 11, nullptr, nullptr, longName.c_str(), 1000));
    EXPECT_EQ(std::strlen(a->pi_FileName), sizeof a->pi_FileName - 1); // never past the field

    value = 77;
    EXPECT_FALSE(access.GetProjectProperty(h, 20, &value, nullptr, nullptr, 0)); // filled, still false
    EXPECT_NE(value, 77);
    // An unknown kind and an empty handle are both refused with false.
    EXPECT_FALSE(access.GetProjectProperty(h, 99, &value, nullptr, nullptr, 0));
    EXPECT_FALSE(access.GetProjectProperty(TProjectHandle{}, 0, &value, nullptr, nullptr, 0));
}

} // namespace
