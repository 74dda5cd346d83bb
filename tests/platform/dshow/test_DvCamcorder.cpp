// The DV camcorder whose tape is a DV file: its position as track number and time code, the
// AV/C seek it takes, its transport, and the device itself through the enumerator over tapes
// made by ffmpeg: its stream frame by frame against the file, seeks, recording onto a tape, and
// what it answers without a tape.
#include "KeepSink.h"
#include "TestSupport.h"
#include "dshow/CaptureDevices.h"
#include "dshow/DvFilters.h"
#include "dshow/DvTape.h"
#include "dshow/graph.h"
#include "edevdefs.h"
#include "uuids.h"
#include "win32/timeapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Checks DV tape handling at two levels: position, transport and sound functions called directly,
// and the filter reached through COM as an application would. Tests on the fixture share a scheme:
// the tape's path goes into an environment variable, the device is bound through the system
// enumerator, and the interfaces got from it are kept for release at teardown. Time there is a
// manual tick count, while the device's own thread runs in real time beside it. A streaming test
// seeks first, then runs the graph, then starts play, and moves the clock last. Expected data
// comes from the tape file itself or from ffmpeg's decoding of it.
TEST(DvPosition, FramesReadAsTimeCodesAndTrackNumbers) {
    struct Case {
        int64_t frame;
        bool pal;
        // Hours, minutes, seconds and frames as two decimal digits each, hours in the top byte.
        // PAL frame 91528 is 3600 + 61 seconds and 3 frames, so 0x01010103.
        uint32_t bcd;
        // The frame's first track: 12 tracks a frame for 625/50 and 10 for 525/60, so PAL frame 25
        // starts at track 300 and NTSC frame 1799 at 17990.
        uint32_t atn;
    } cases[] = {
        {0, true, 0x00000000, 0},
        {24, true, 0x00000024, 288},
        {25, true, 0x00000100, 300},
        {125, true, 0x00000500, 1500},
        {25 * 3600 + 25 * 61 + 3, true, 0x01010103, 12 * (25 * 3600 + 25 * 61 + 3)},
        // 525/60: the minute's first two numbers are skipped but at every tenth minute.
        {1799, false, 0x00005929, 17990},
        {1800, false, 0x00010002, 18000},
        {17982, false, 0x00100000, 179820},
        {17982 + 1800, false, 0x00110002, 197820},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bcd, dshow::DvFrameToTimecodeBcd(c.frame, c.pal)) << c.frame;
        EXPECT_EQ(c.atn, dshow::DvFrameToAtn(c.frame, c.pal)) << c.frame;
        // Goes back from the frame's last track, 11 or 9 past its first, so the division has to
        // round down: track 311 is still PAL frame 25.
        EXPECT_EQ(c.frame, dshow::DvAtnToFrame(c.atn + (c.pal ? 11 : 9), c.pal)) << c.frame;
    }
}

TEST(DvPosition, OnlyAWellFormedTrackSeekIsTaken) {
    // What the controller sends for track 1500: the track shifted left by one, low byte first.
    const uint8_t seek[8] = {0x00, 0x20, 0x52, 0x20, 0xB8, 0x0B, 0x00, 0xFF};
    // B8 0B 00 read low byte first is 0x0BB8, or 3000, and half of that is 1500. A refused command
    // would come out as 0 and fail the comparison.
    EXPECT_EQ(1500u, dshow::ParseAvcAtnSeek(seek, 8).value_or(0));
    const uint8_t far[8] = {0x00, 0x20, 0x52, 0x20, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0x7FFFFFu, dshow::ParseAvcAtnSeek(far, 8).value_or(0));
    // Changes one byte of the good command at a time. The three track bytes are left out, since
    // they carry the number rather than fixed values.
    struct Bad {
        int at;
        uint8_t value;
    } bad[] = {{0, 0x01}, {1, 0x28}, {2, 0xC3}, {3, 0x30}, {7, 0x00}};
    for (const Bad& b : bad) {
        uint8_t bytes[8];
        std::memcpy(bytes, seek, 8);
        bytes[b.at] = b.value;
        EXPECT_FALSE(dshow::ParseAvcAtnSeek(bytes, 8)) << "byte " << b.at;
    }
    // The length must be exactly eight. The call with 9 still passes an array of eight, so the
    // length has to be refused before a ninth byte is read.
    EXPECT_FALSE(dshow::ParseAvcAtnSeek(seek, 7));
    EXPECT_FALSE(dshow::ParseAvcAtnSeek(seek, 9));
    EXPECT_FALSE(dshow::ParseAvcAtnSeek(nullptr, 8));
}

TEST(DvPosition, TheTransportMovesTheHeadAsItsModeSays) {
    struct Step {
        long mode; // 0: keep
        int ms;    // then the clock moves
        long modeAfter;
        int64_t position;
    };
    // Positions follow from periods of 40 ms times speed. 400 ms is 10 periods: play moves 10
    // frames, fast forward 10 * 20 = 200, fastest reverse play 10 * 5 = 50 back from 100. A step
    // moves one frame at once and leaves the mode at freeze, however much time passes. Reaching an
    // end turns the mode into stop: play from 480 for 50 periods would give 530 but ends on the
    // last frame, 499.
    struct Case {
        const char* what;
        int64_t start;
        std::vector<Step> steps;
    } cases[] = {
        {"play a second", 0, {{ED_MODE_PLAY, 1000, ED_MODE_PLAY, 25}}},
        {"pause holds",
         10,
         {{ED_MODE_PLAY, 400, ED_MODE_PLAY, 20}, {ED_MODE_FREEZE, 4000, ED_MODE_FREEZE, 20}}},
        {"wind twenty a period", 0, {{ED_MODE_FF, 400, ED_MODE_FF, 200}}},
        {"fastest play five", 100, {{ED_MODE_PLAY_FASTEST_REV, 400, ED_MODE_PLAY_FASTEST_REV, 50}}},
        {"steps", 7, {{ED_MODE_STEP_FWD, 1000, ED_MODE_FREEZE, 8}, {ED_MODE_STEP_REV, 0, ED_MODE_FREEZE, 7}}},
        {"rewind stops at the start", 30, {{ED_MODE_REW, 1000, ED_MODE_STOP, 0}}},
        {"play stops at the end", 480, {{ED_MODE_PLAY, 2000, ED_MODE_STOP, 499}}},
        {"record waits for frames", 40, {{ED_MODE_RECORD, 2000, ED_MODE_RECORD, 40}}},
    };
    for (const Case& c : cases) {
        // A new transport for each case, so no mode or position carries over; the steps within a
        // case do build on one another.
        dshow::DvTransport t;
        uint64_t now = 5000;
        t.Reset(500, true, now);
        t.Seek(c.start, now);
        for (const Step& s : c.steps) {
            if (s.mode)
                ASSERT_TRUE(t.SetMode(s.mode, now)) << c.what;
            // Nothing tells the transport that time has passed: it works out its position, and the
            // switch to stop at an end, from the clock value handed to each query.
            now += uint64_t(s.ms);
            EXPECT_EQ(s.modeAfter, t.Mode(now)) << c.what;
            EXPECT_EQ(s.position, t.Position(now)) << c.what;
        }
    }
    dshow::DvTransport t;
    t.Reset(500, true, 0);
    EXPECT_FALSE(t.SetMode(4999, 0));
    t.Seek(100000, 0);
    EXPECT_EQ(499, t.Position(0)); // clamped to the tape
    // Outside record mode there is no frame to write, which -1 says. In record mode the call
    // returns the head's frame and moves it on, so the first call below overwrites frame 499 and
    // the second appends frame 500.
    EXPECT_EQ(-1, t.TakeRecordPosition(0));
    ASSERT_TRUE(t.SetMode(ED_MODE_RECORD, 0));
    EXPECT_EQ(499, t.TakeRecordPosition(0));
    EXPECT_EQ(500, t.TakeRecordPosition(0)); // the tape grows at its end
}

// A PAL tape of ffmpeg's test picture and tone; with half a frame more when cut.
std::string MakeTape(const testsupport::ScopedTempDir& dir, const char* name, double seconds, bool cut,
                     bool ntsc = false) {
    const std::string path = dir.file(name);
    // The picture is generated at the size and rate of the chosen system, so seconds turn into a
    // known number of frames: 2 seconds of PAL are 50.
    const std::string command =
        std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x") +
        (ntsc ? "480" : "576") + ":rate=" + (ntsc ? "30000/1001" : "25") +
        " -f lavfi -i sine=frequency=1000:sample_rate=48000 -t " + std::to_string(seconds) + " -target " +
        (ntsc ? "ntsc-dv" : "pal-dv") + " " + path;
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion needs a function that returns
    // void. The path is returned even after a failure.
    EXPECT_EQ(0, testsupport::RunCommand(command)) << command;
    if (cut) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        // 72000 is half of the 144000 bytes of a PAL frame, so the file no longer ends on a frame
        // boundary.
        out << std::string(72000, '\x1F');
    }
    return path;
}

// Reads a frame straight from the file, without going through the tape class. A frame that is not
// there in full gives an empty vector rather than a short one, so a cut half frame cannot equal a
// delivered one.
std::vector<BYTE> TapeFrame(const std::string& path, int64_t index, int bytes = dshow::kDvPalFrameBytes) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(index * bytes);
    std::vector<BYTE> frame(static_cast<size_t>(bytes));
    in.read(reinterpret_cast<char*>(frame.data()), bytes);
    return in ? frame : std::vector<BYTE>{};
}

// Gives each test COM, the registered graph classes and a manual clock, and owns the references
// the tests collect. A test can return early from a failed ASSERT without releasing a pointer that
// came from a helper or was pushed onto held.
class DvCamcorder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        win32::SetManualTickCount(true, 1000);
    }
    void TearDown() override {
        // References are given back in the order they were taken, while the clock is still the
        // manual one.
        for (IUnknown* u : held)
            u->Release();
        win32::SetManualTickCount(false);
        unsetenv("MOVANTO_DV_TAPE");
    }
    // The camcorder listed for that tape, bound; null when none is listed.
    IBaseFilter* Camcorder(const std::string& tape, std::string* instance = nullptr) {
        // Has to be set before the listing and binding below. The next call overwrites it, so the
        // recording test, with two devices at once, depends on a bound filter keeping its own
        // path.
        setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
        IBaseFilter* found = nullptr;
        for (const dshow::CaptureDeviceFacts& d : dshow::ListCaptureDevices(CLSID_VideoInputDeviceCategory)) {
            if (d.kind != dshow::CaptureDeviceKind::DvCamcorder)
                continue;
            if (instance)
                *instance = d.deviceInstance;
            ICreateDevEnum* devEnum = nullptr;
            CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                             reinterpret_cast<void**>(&devEnum));
            IEnumMoniker* list = nullptr;
            devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0);
            // The release in the loop header also runs after the round that finds the filter, so
            // the body needs none. list stays null when the category has nothing to enumerate.
            for (IMoniker* m = nullptr; !found && list && list->Next(1, &m, nullptr) == S_OK; m->Release()) {
                IBaseFilter* f = nullptr;
                if (SUCCEEDED(
                        m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f)))) {
                    IAMExtTransport* t = nullptr;
                    // The category may hold other video devices. The filter that offers
                    // IAMExtTransport is kept with the reference from BindToObject; one without it
                    // is released at once.
                    if (SUCCEEDED(f->QueryInterface(IID_IAMExtTransport, reinterpret_cast<void**>(&t)))) {
                        t->Release();
                        found = f;
                    } else {
                        f->Release();
                    }
                }
            }
            if (list)
                list->Release();
            devEnum->Release();
        }
        // From here the reference belongs to held, so callers must not release the returned
        // pointer.
        if (found)
            held.push_back(found);
        return found;
    }
    // Queries for an interface and leaves its reference to held. Null means the object does not
    // offer it, and then nothing is held.
    template <typename I> I* Ask(IUnknown* u, REFIID iid) {
        I* i = nullptr;
        if (SUCCEEDED(u->QueryInterface(iid, reinterpret_cast<void**>(&i))))
            held.push_back(i);
        return i;
    }
    IPin* PinOf(IBaseFilter* f, const char16_t* name) {
        IPin* p = nullptr;
        f->FindPin(name, &p);
        if (p)
            held.push_back(p);
        return p;
    }
    // The kind picks what is asked for, and both answers come back in dwFrames: a BCD time code
    // such as 0x00000205 or a plain track number such as 660.
    static uint32_t Read(IAMTimecodeReader* reader, DWORD kind) {
        TIMECODE_SAMPLE s{};
        s.dwFlags = kind;
        EXPECT_EQ(S_OK, reader->GetTimecode(&s));
        return s.timecode.dwFrames;
    }
    // Moves the manual clock a frame period at a time until done() (at most count periods),
    // each time waiting for the device thread to move progress() on.
    static void Periods(int count, const std::function<bool()>& done,
                        const std::function<size_t()>& progress) {
        for (int i = 0; i < count && !done(); ++i) {
            const size_t before = progress();
            win32::AdvanceTickCount(40);
            // Keeps the manual clock from running many periods ahead of the device thread. The
            // wait is bounded at 500 sleeps of at least 1 ms; a period without progress is passed
            // over, and the caller's checks decide.
            for (int wait = 0; wait < 500 && progress() == before; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<IUnknown*> held;
};

TEST_F(DvCamcorder, TheDeviceOverATapeIsListedWithItsTransportAndStream) {
    testsupport::ScopedTempDir dir;
    const std::string tape = MakeTape(dir, "tape.dv", 2, true);
    std::string instance;
    IBaseFilter* cam = Camcorder(tape, &instance);
    ASSERT_TRUE(cam);
    EXPECT_NE(std::string::npos, instance.find("1394"));
    EXPECT_NE(std::string::npos, instance.find("AVC"));
    auto* device = Ask<IAMExtDevice>(cam, IID_IAMExtDevice);
    auto* transport = Ask<IAMExtTransport>(cam, IID_IAMExtTransport);
    ASSERT_TRUE(device && transport && Ask<IAMTimecodeReader>(cam, IID_IAMTimecodeReader));
    long value = 0;
    EXPECT_EQ(S_OK, device->GetCapability(ED_DEVCAP_DEVICE_TYPE, &value, nullptr));
    EXPECT_EQ(ED_DEVTYPE_VCR, value);
    EXPECT_EQ(S_OK, transport->GetStatus(ED_MEDIA_TYPE, &value));
    EXPECT_NE(ED_MEDIA_NOT_PRESENT, value);
    EXPECT_EQ(S_OK, transport->GetTransportBasicParameters(ED_TRANSBASIC_OUTPUT_SIGNAL, &value, nullptr));
    EXPECT_EQ(ED_TRANSBASIC_SIGNAL_625_50_SD, value);
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(S_OK, PinOf(cam, u"DV A/V Out")->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &mt, nullptr));
    types->Release();
    EXPECT_TRUE(mt->majortype == MEDIATYPE_Interleaved && mt->subtype == MEDIASUBTYPE_dvsd &&
                mt->formattype == FORMAT_DvInfo);
    // 12 tracks of 150 blocks of 80 bytes.
    EXPECT_EQ(144000u, mt->lSampleSize);
    ASSERT_EQ(sizeof(DVINFO), mt->cbFormat);
    // The VAUX source pack of ffmpeg's frames: 625/50 in its system byte.
    const DVINFO* info = reinterpret_cast<const DVINFO*>(mt->pbFormat);
    EXPECT_EQ(0x20u, (info->dwDVVAuxSrc >> 16) & 0x20u);
    EXPECT_NE(0u, info->dwDVAAuxSrc);
    // The enumerator handed this copy to the caller. The format block is freed with it, so info
    // must not be used after this line.
    DeleteMediaType(mt);
}

TEST_F(DvCamcorder, PlayingDeliversTheTapeFramesFromWhereTheSeekPutTheHead) {
    testsupport::ScopedTempDir dir;
    const std::string tape = MakeTape(dir, "tape.dv", 4, true);
    IBaseFilter* cam = Camcorder(tape);
    ASSERT_TRUE(cam);
    auto* transport = Ask<IAMExtTransport>(cam, IID_IAMExtTransport);
    auto* reader = Ask<IAMTimecodeReader>(cam, IID_IAMTimecodeReader);
    // The controller's seek to 00:00:02:05: track 12 * 55, sent shifted by one.
    const uint32_t atn = 12 * 55;
    // 660 * 2 is 1320, or 0x528, sent as 28 05 00. Shifting by 7 and 15 instead of 8 and 16 takes
    // in the doubling for the upper two bytes.
    uint8_t command[8] = {0x00, 0x20, 0x52, 0x20, uint8_t(atn * 2), uint8_t(atn >> 7), uint8_t(atn >> 15),
                          0xFF};
    long length = 8;
    // The parameter is typed as a string, but for ED_RAW_EXT_DEV_CMD it carries raw bytes, with
    // length as their count.
    LPOLESTR bytes = reinterpret_cast<LPOLESTR>(command);
    ASSERT_EQ(S_OK, transport->GetTransportBasicParameters(ED_RAW_EXT_DEV_CMD, &length, &bytes));
    EXPECT_EQ(0x00000205u, Read(reader, ED_DEVCAP_TIMECODE_READ));
    EXPECT_EQ(atn, Read(reader, ED_DEVCAP_ATN_READ));
    // A command the device does not know moves nothing.
    command[2] = 0x51;
    EXPECT_TRUE(FAILED(transport->GetTransportBasicParameters(ED_RAW_EXT_DEV_CMD, &length, &bytes)));
    EXPECT_EQ(atn, Read(reader, ED_DEVCAP_ATN_READ));

    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    held.push_back(graph);
    auto* sink = new KeepSink;
    IBaseFilter* sinkFilter = nullptr;
    // The reference taken here keeps the sink alive until TearDown; the raw sink pointer used
    // further down relies on it.
    GetInterface(static_cast<IBaseFilter*>(sink), reinterpret_cast<void**>(&sinkFilter));
    held.push_back(sinkFilter);
    graph->AddFilter(cam, u"DV");
    graph->AddFilter(sinkFilter, u"Keep");
    ASSERT_EQ(S_OK, graph->ConnectDirect(PinOf(cam, u"DV A/V Out"), &sink->pin, nullptr));
    auto* control = Ask<IMediaControl>(graph, IID_IMediaControl);
    ASSERT_EQ(S_OK, control->Run());
    const auto count = [&] {
        std::lock_guard<std::mutex> l(sink->pin.lock);
        return sink->pin.samples.size();
    };
    // Stopped: nothing comes.
    Periods(
        5, [] { return false; }, [] { return size_t(0); });
    // The graph runs but the tape does not. The progress function above is constant, so each of
    // the five periods waits its full 500 sleeps, which gives a wrongly sent frame time to arrive.
    EXPECT_EQ(0u, count());
    ASSERT_EQ(S_OK, transport->put_Mode(ED_MODE_PLAY));
    Periods(
        200, [&] { return count() >= 20; }, count);
    ASSERT_EQ(S_OK, transport->put_Mode(ED_MODE_FREEZE));
    control->Stop();
    // Held to the end of the test. count() takes the same mutex, so it must not be called from
    // here on.
    std::lock_guard<std::mutex> l(sink->pin.lock);
    ASSERT_GE(sink->pin.samples.size(), 20u);
    for (size_t k = 0; k < 20; ++k) {
        int64_t found = -1;
        // Looks up which tape frame the sample equals, so a failure tells which one came instead;
        // -1 means none of the tape's 100. The 20 samples should be frames 55 to 74.
        for (int64_t f = 0; f < 100 && found < 0; ++f)
            if (sink->pin.samples[k] == TapeFrame(tape, f))
                found = f;
        ASSERT_EQ(55 + int64_t(k), found) << "frame " << k;
    }
    // Media times count in units of 100 ns, so 400000 is one PAL frame period of 40 ms.
    EXPECT_EQ(sink->pin.starts[1] - sink->pin.starts[0], 400000);
}

TEST_F(DvCamcorder, RecordingPutsTheFramesOnTheTapeWhereTheHeadIs) {
    testsupport::ScopedTempDir dir;
    const std::string source = MakeTape(dir, "source.dv", 2, false);
    const std::string blank = MakeTape(dir, "blank.dv", 1, false);
    IBaseFilter* player = Camcorder(source);
    IBaseFilter* recorder = Camcorder(blank);
    ASSERT_TRUE(player && recorder);
    auto* play = Ask<IAMExtTransport>(player, IID_IAMExtTransport);
    auto* record = Ask<IAMExtTransport>(recorder, IID_IAMExtTransport);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    held.push_back(graph);
    graph->AddFilter(player, u"Player");
    graph->AddFilter(recorder, u"Recorder");
    ASSERT_EQ(S_OK,
              graph->ConnectDirect(PinOf(player, u"DV A/V Out"), PinOf(recorder, u"DV A/V In"), nullptr));
    // The recorder's head at frame 10 of its 25, in record mode; the player plays from 0.
    auto* reader = Ask<IAMTimecodeReader>(recorder, IID_IAMTimecodeReader);
    const uint32_t atn = 12 * 10;
    uint8_t command[8] = {0x00, 0x20, 0x52, 0x20, uint8_t(atn * 2), uint8_t(atn >> 7), uint8_t(atn >> 15),
                          0xFF};
    long length = 8;
    LPOLESTR bytes = reinterpret_cast<LPOLESTR>(command);
    ASSERT_EQ(S_OK, record->GetTransportBasicParameters(ED_RAW_EXT_DEV_CMD, &length, &bytes));
    // The recorder is in record mode and the graph running before the player starts, so the
    // player's frame 0 is the first one written and lands on frame 10.
    ASSERT_EQ(S_OK, record->put_Mode(ED_MODE_RECORD));
    auto* control = Ask<IMediaControl>(graph, IID_IMediaControl);
    ASSERT_EQ(S_OK, control->Run());
    ASSERT_EQ(S_OK, play->put_Mode(ED_MODE_PLAY));
    // The recorder's track number serves as progress: it grows by 12 for each frame written, so 12
    // * 40 means that frames 10 to 39 are down.
    const auto recorded = [&] { return size_t(Read(reader, ED_DEVCAP_ATN_READ)); };
    Periods(
        400, [&] { return recorded() >= 12 * 40; }, recorded);
    ASSERT_EQ(S_OK, record->put_Mode(ED_MODE_STOP));
    control->Stop();
    // Frames 0..29 of the source on frames 10..39 of the tape, which grew past its 25.
    for (int64_t k = 0; k < 30; ++k)
        ASSERT_TRUE(TapeFrame(blank, 10 + k) == TapeFrame(source, k)) << "frame " << k;
    // Frame 9, just before the place where recording began, has to be unchanged. This needs ffmpeg
    // to make the same bytes from the same command twice.
    EXPECT_TRUE(TapeFrame(MakeTape(dir, "again.dv", 1, false), 9) == TapeFrame(blank, 9));
}

TEST(DvSound, TheFramesSoundIsWhatFfmpegReadsOutOfThem) {
    const struct {
        bool pal;
        int rate;
    } cases[] = {{true, 48000}, {true, 32000}, {true, 44100}, {false, 48000}}; // what ffmpeg can write
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pal ? "625/50 " : "525/60 ") << c.rate);
        testsupport::ScopedTempDir dir;
        const std::string tape = dir.file("sound.dv"), raw = dir.file("sound.raw");
        // A different tone in each channel.
        ASSERT_EQ(0, testsupport::RunCommand(
                         std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x") +
                         (c.pal ? "576:rate=25" : "480:rate=30000/1001") +
                         " -f lavfi -i \"sine=f=440:r=" + std::to_string(c.rate) +
                         "[l];sine=f=1000:r=" + std::to_string(c.rate) + "[r];[l][r]amerge\" -t 1 -target " +
                         (c.pal ? "pal-dv" : "ntsc-dv") + " -ar " + std::to_string(c.rate) + " " + tape));
        // No rate or channel option is given, so ffmpeg writes out the sound as the tape holds it,
        // left and right interleaved.
        ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + tape +
                                             " -f s16le -c:a pcm_s16le " + raw));
        std::ifstream in(raw, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> expected(bytes.size() / 2);
        std::memcpy(expected.data(), bytes.data(), expected.size() * 2);
        dshow::DvTape t;
        ASSERT_EQ(S_OK, t.Open(tape));
        std::vector<uint8_t> frame(size_t(t.FrameBytes()));
        std::vector<int16_t> got;
        for (int64_t k = 0; t.ReadFrame(k, frame.data()); ++k) {
            const dshow::DvSoundFormat f = dshow::ReadDvSoundFormat(frame.data(), t.FrameBytes());
            ASSERT_EQ(c.rate, f.rate);
            int16_t pcm[1944 * 2];
            // The last argument is the room in sample pairs, and the returned count is in pairs
            // too; pcm holds twice as many values, which is why 2 * n are appended.
            const int n = dshow::ExtractDvSound(frame.data(), t.FrameBytes(), pcm, 1944);
            ASSERT_EQ(f.samples, n);
            got.insert(got.end(), pcm, pcm + 2 * n);
        }
        EXPECT_EQ(expected.size(), got.size());
        EXPECT_TRUE(expected == got);
    }
}

// Sound written into the frames of a DV file that has none: ffmpeg's dv demuxer reads it back
// sample for sample, and the splitter's shuffle takes it out again.
TEST(DvSound, SoundWrittenIntoTheFramesIsWhatFfmpegReadsBack) {
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "625/50" : "525/60");
        testsupport::ScopedTempDir dir;
        const std::string silent = dir.file("silent.dv"), sound = dir.file("sound.dv"), raw = dir.file("sound.raw");
        ASSERT_EQ(0, testsupport::RunCommand(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                                         "testsrc=size=720x") +
                                             (pal ? "576:rate=25" : "480:rate=30000/1001") + " -t 1 -an -target " +
                                             (pal ? "pal-dv " : "ntsc-dv ") + silent));
        dshow::DvTape t;
        ASSERT_EQ(S_OK, t.Open(silent));
        std::vector<uint8_t> frame(size_t(t.FrameBytes()));
        std::vector<int16_t> written;
        std::ofstream out(sound, std::ios::binary);
        // Runs on across frames, so the ramps do not restart and a frame out of order shows as
        // well.
        uint32_t n = 0;
        for (int64_t k = 0; t.ReadFrame(k, frame.data()); ++k) {
            // Two different ramps, so a channel or a sample out of place shows.
            const int count = dshow::DvSoundSamplesOfFrame(k, pal);
            std::vector<int16_t> pcm(size_t(count) * 2);
            for (int i = 0; i < count; ++i, ++n) {
                // The casts wrap the ramps around the 16-bit range: n = 4681 gives 32767 on the
                // left and n = 4682 gives -32762. At n = 32768, which a second of sound reaches,
                // both channels are exactly -32768, so the clamp below is exercised.
                pcm[2 * i] = int16_t(n * 7);
                pcm[2 * i + 1] = int16_t(-int32_t(n * 13));
            }
            ASSERT_TRUE(dshow::InsertDvSound(frame.data(), t.FrameBytes(), pcm.data(), count, 48000));
            // -32768 is the tape's mark of a lost sample: the loudest it takes is -32767.
            for (int16_t& v : pcm)
                v = std::max<int16_t>(v, -32767);
            int16_t back[1944 * 2];
            ASSERT_EQ(count, dshow::ExtractDvSound(frame.data(), t.FrameBytes(), back, 1944));
            ASSERT_TRUE(std::equal(pcm.begin(), pcm.end(), back)) << "frame " << k;
            written.insert(written.end(), pcm.begin(), pcm.end());
            out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
        }
        // Flushes the last frames to the file before ffmpeg opens it.
        out.close();
        ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f dv -i " + sound +
                                             " -f s16le -c:a pcm_s16le " + raw));
        std::ifstream in(raw, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> read(bytes.size() / 2);
        std::memcpy(read.data(), bytes.data(), read.size() * 2);
        EXPECT_EQ(written.size(), read.size());
        const auto first = std::mismatch(written.begin(), written.end(), read.begin(), read.end());
        EXPECT_TRUE(first.first == written.end())
            << "value " << (first.first - written.begin()) << ": " << *first.first << " read as " << *first.second;
    }
    // What a pack cannot say is refused.
    std::vector<uint8_t> frame(dshow::kDvPalFrameBytes);
    std::vector<int16_t> pcm(2000 * 2);
    const struct {
        int bytes, count, rate;
        bool taken;
    } cases[] = {
        {dshow::kDvPalFrameBytes, 1920, 48000, true},   {dshow::kDvPalFrameBytes, 1896, 48000, true},
        {dshow::kDvPalFrameBytes, 1959, 48000, true},   {dshow::kDvPalFrameBytes, 1960, 48000, false},
        {dshow::kDvPalFrameBytes, 1895, 48000, false},  {dshow::kDvPalFrameBytes, 1920, 22050, false},
        {dshow::kDvNtscFrameBytes, 1602, 48000, true},  {dshow::kDvNtscFrameBytes, 1920, 48000, false},
        {dshow::kDvPalFrameBytes - 1, 1920, 48000, false}, {dshow::kDvPalFrameBytes, 1280, 32000, true},
    };
    // PAL at 48 kHz takes 1896 to 1959 pairs a frame, a span of 64 counts, tried at both edges and
    // just outside them. The frame's size selects the system and with it the range, so 1920 pairs
    // fit a PAL frame but not an NTSC one.
    for (const auto& c : cases)
        EXPECT_EQ(c.taken, dshow::InsertDvSound(frame.data(), c.bytes, pcm.data(), c.count, c.rate))
            << c.bytes << " " << c.count << " " << c.rate;
    // An NTSC frame lasts 1001/30000 s, or 1601.6 samples at 48 kHz. Five frames make 8008, which
    // is 1600 + 4 * 1602, so the count repeats every five frames with the short one first.
    EXPECT_EQ(1600, dshow::DvSoundSamplesOfFrame(0, false));
    EXPECT_EQ(1602, dshow::DvSoundSamplesOfFrame(4, false));
    EXPECT_EQ(1600, dshow::DvSoundSamplesOfFrame(5, false));
}

TEST_F(DvCamcorder, WithoutADvTapeTheDeviceHasNoMedia) {
    testsupport::ScopedTempDir dir;
    const std::string notDv = dir.file("tone.wav");
    ASSERT_EQ(0,
              testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine -t 1 " + notDv));
    // A file that is not DV and one that does not exist have to look alike: the device is still
    // listed and can be bound, but reports that it holds no tape.
    for (const std::string& tape : {notDv, dir.file("missing.dv")}) {
        IBaseFilter* cam = Camcorder(tape);
        ASSERT_TRUE(cam) << tape;
        auto* transport = Ask<IAMExtTransport>(cam, IID_IAMExtTransport);
        long value = 0;
        // The status query itself succeeds and the value carries the answer, whereas play and the
        // position query fail with an error code.
        EXPECT_EQ(S_OK, transport->GetStatus(ED_MEDIA_TYPE, &value));
        EXPECT_EQ(ED_MEDIA_NOT_PRESENT, value);
        EXPECT_TRUE(FAILED(transport->put_Mode(ED_MODE_PLAY)));
        TIMECODE_SAMPLE s{};
        s.dwFlags = ED_DEVCAP_ATN_READ;
        EXPECT_TRUE(FAILED(Ask<IAMTimecodeReader>(cam, IID_IAMTimecodeReader)->GetTimecode(&s)));
    }
    // A cut last frame is no frame: a tape of 25 and a half frames plays 25.
    dshow::DvTape cut;
    ASSERT_EQ(S_OK, cut.Open(MakeTape(dir, "cut.dv", 1, true)));
    // The file has 25 * 144000 + 72000 = 3672000 bytes, which is 25.5 frames, and the count rounds
    // down.
    EXPECT_EQ(25, cut.Frames());
    dshow::DvTape ntsc;
    ASSERT_EQ(S_OK, ntsc.Open(MakeTape(dir, "ntsc.dv", 1, false, true)));
    EXPECT_FALSE(ntsc.Pal());
    EXPECT_EQ(dshow::kDvNtscFrameBytes, ntsc.FrameBytes());
}

} // namespace
