// The Windows Media module "woxwmsync.dll" and the QuickTime module's reader "woxqtm.dll" on files
// ffmpeg makes, beside ffprobe and ffmpeg's decode; and a web stream end to end: Python's
// http.server on the loopback serving an ASX play list and a WMA, reached through an internet
// shortcut, read by the streaming reader "woxstreamread.dll", and the sound pulled by the audio
// engine's fill equal to ffmpeg's decode.
#include "Formate/import/ImportModules.h"
#include "Formate/import/WebStreamReader.h"
#include "Formate/import/vids_web.h"

#include "../../movanto/Formate/import/AviFixtures.h"
#include "TestSupport.h"

#include <dshow.h>
#include <objbase.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace avifixtures;

namespace {

// Returns null both for a null source and for an interface the object does not offer. A non-null
// result carries the reference that QueryInterface added, so the caller must Release it separately
// from the object it was asked of.
template <typename I> I* Ask(IUnknown* from, REFIID iid) {
    void* object = nullptr;
    return from && SUCCEEDED(from->QueryInterface(iid, &object)) ? static_cast<I*>(object) : nullptr;
}

// Largest byte difference between a 24-bit frame and ffmpeg's picture. 0 means identical; 256,
// which no pair of bytes can reach, reports a reference of the wrong size, such as the empty one
// left by a failed decode.
int MaxDifference(const BITMAPINFOHEADER* frame, const Bytes& reference) {
    const int w = frame->biWidth, h = frame->biHeight;
    if (reference.size() != size_t(3 * w * h))
        return 256;
    // The pixels follow the header directly, with no palette between them.
    const BYTE* bits = reinterpret_cast<const BYTE*>(frame) + frame->biSize;
    // Bitmap rows are padded to a multiple of four bytes while ffmpeg's rows are packed. A width
    // of 64 gives 192 bytes in both, but a width of 65 would give 196 here against 195 there, so
    // the two sides need separate row steps.
    const int stride = (3 * w + 3) & ~3;
    int worst = 0;
    // Row y of the reference is compared with row h - 1 - y of the frame, because the bitmap is
    // stored bottom-up. Padding bytes are left out, as x stops at 3 * w.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(
                worst, std::abs(int(bits[(h - 1 - y) * stride + x]) - int(reference[size_t(y * 3 * w + x)])));
    return worst;
}

// ffmpeg's decode of a file's sound as 16-bit stereo at 44100 Hz (native rate and channels when
// plain is set).
Bytes FfmpegPcm(const testsupport::ScopedTempDir& dir, const std::string& path, bool resample = true) {
    const std::string out = dir.file("ref.pcm");
    // Clears the result of an earlier call in the same folder, so that what is read back can only
    // come from this run.
    std::remove(out.c_str());
    // The s16le format writes bare samples with no header, so the bytes of the file can be
    // compared directly with what a reader delivers. A failed command yields an empty result,
    // which the callers catch with their minimum size checks.
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + " -vn -f s16le " +
                                (resample ? "-ar 44100 -ac 2 " : "") + out) != 0)
        return {};
    return ReadBytes(out);
}

// Points the module loader's environment variable at the built modules, replacing any value
// already set. An environment's SetUp runs before the first test, so the variable is in place
// before a module is asked for.
struct ComponentFolder : ::testing::Environment {
    void SetUp() override { setenv("MOVANTO_COMPONENT_DIR", COMPONENT_DIR_OF_MODULES, 1); }
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const ::testing::Environment* const kFolder = ::testing::AddGlobalTestEnvironment(new ComponentFolder);

// Two seconds at 25 pictures per second: 50 pictures numbered 0 to 49, each lasting 40 ms. The
// picture numbers and times used in the tests depend on this.
const char kPicture[] = "testsrc=size=64x48:rate=25:duration=2";
// Carries its own input options, so it can be placed straight into an ffmpeg command line as a
// complete second input or as the only one.
const char kTone[] = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";

} // namespace

// Runs each file through the module meant for it and offers it to the other module as well, which
// must decline it. Size, rate and length are checked against ffprobe, the pictures against
// ffmpeg's decode.
TEST(WindowsMediaAndQuickTimeModules, StreamsEqualFfprobeAndFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* file;
        const char* codec;
        bool quickTime;
    };
    // Two files for each module, one with sound and one without. The mpeg4 files have key frames
    // at most ten pictures apart, so most pictures can only be decoded by starting from an earlier
    // one.
    const Case cases[] = {
        {"v.wmv", "-c:v wmv2 -q:v 2 -c:a wmav2 -ac 2", false},
        {"v.asf", "-c:v msmpeg4 -q:v 2 -an", false},
        {"q.mov", "-c:v mpeg4 -q:v 2 -g 10 -c:a pcm_s16le -ac 2", true},
        {"m.mp4", "-c:v mpeg4 -q:v 2 -g 10 -an", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = dir.file(k.file);
        ASSERT_TRUE(MakeAvi(path, kPicture, k.codec, kTone));
        const auto probe = Probe(path);
        // The two modules swap roles with the kind of file, so every case tests one acceptance and
        // one refusal.
        IWOXVideoImportPlugIn* own = k.quickTime ? CreateQuickTimeImportModule() : CreateWoxWMSyncReader();
        IWOXVideoImportPlugIn* other = k.quickTime ? CreateWoxWMSyncReader() : CreateQuickTimeImportModule();
        ASSERT_NE(own, nullptr);
        ASSERT_NE(other, nullptr);
        IWOXVideoStream* s = Ask<IWOXVideoStream>(own, IID_IWOXVideoStream);
        IWOXVideoStream* foreign = Ask<IWOXVideoStream>(other, IID_IWOXVideoStream);
        ASSERT_NE(s, nullptr);
        // S_FALSE is a refusal and not an error: it is a success code, so a SUCCEEDED test would
        // not tell it from S_OK.
        EXPECT_EQ(foreign->CheckFile(path.c_str(), nullptr, nullptr), S_FALSE);
        uint32_t type = 0;
        EXPECT_EQ(s->CheckFile(path.c_str(), nullptr, &type), S_OK);
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        VideoStreamInfo info = {};
        // The structure's size field is filled in before the call; all other fields start at zero.
        info.vsi_Size = 608;
        ASSERT_EQ(s->GetStreamInfo(&info), S_OK);
        EXPECT_EQ(info.vsi_Source.right, std::stoi(probe.at("width")));
        EXPECT_EQ(info.vsi_Source.bottom, std::stoi(probe.at("height")));
        EXPECT_DOUBLE_EQ(info.vsi_FrameRate, Rational(probe.at("r_frame_rate")));
        int64_t start = 0, end = 0;
        // The start is asked for and not taken as zero, since the picture times below are offsets
        // from it.
        ASSERT_EQ(s->GetStreamTime(WOX_STREAM_TIME_START, 2, &start), S_OK);
        ASSERT_EQ(s->GetStreamTime(WOX_STREAM_TIME_END, 2, &end), S_OK);
        // Stream times are in milliseconds here: 50 pictures of 40 ms make a span of 2000.
        EXPECT_EQ(end - start, std::stoll(probe.at("nb_read_frames")) * 40);
        SCOPED_TRACE(testing::Message() << "stream from " << start << " to " << end);
        ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
        // The order matters: the first picture, a jump forward, a step back to an earlier one,
        // then the last. A reader that could only run forward would fail at picture 4.
        for (const int64_t n : {int64_t{0}, int64_t{13}, int64_t{4}, int64_t{49}}) {
            SCOPED_TRACE(n);
            // Aims 10 ms inside the picture, away from the boundary with its neighbour. Picture 13
            // covers 520 to 560 ms after the start, and the time asked for is 530.
            int64_t at = start + n * 40 + 10;
            BITMAPINFOHEADER* bmp = nullptr;
            ASSERT_EQ(s->GetVideoFrame(2, &at, nullptr, &bmp, 0, 0), S_OK);
            EXPECT_EQ(MaxDifference(bmp, FfmpegFrame(dir, path, n)), 0);
        }
        ImportModuleInfo module = {};
        ASSERT_EQ(own->GetModuleInfo(&module), S_OK);
        EXPECT_TRUE(
            IsEqualGUID(module.imi_ModuleId, k.quickTime ? CLSID_WOXQtmReader : CLSID_WOXWMSyncReader));
        // The strings returned by GetModuleInfo belong to the caller and come from the COM task
        // allocator.
        CoTaskMemFree(module.imi_IncludeExtensions);
        CoTaskMemFree(module.imi_Name);
        // The interface pointers and the module pointers each hold a reference of their own, so
        // all four are released.
        s->Release();
        foreign->Release();
        own->Release();
        other->Release();
    }
}

// One module object answers for both interfaces: the picture side must decline a file with sound
// alone, while the audio side opens it and delivers the samples.
TEST(WindowsMediaAndQuickTimeModules, WmaIsSoundOnlyAndItsSoundEqualsFfmpeg) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string wma = dir.file("a.wma");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y " + std::string(kTone) +
                                      " -ac 2 -c:a wmav2 -b:a 128k " + wma),
              0);
    IWOXVideoImportPlugIn* module = CreateWoxWMSyncReader();
    ASSERT_NE(module, nullptr);
    IWOXVideoStream* s = Ask<IWOXVideoStream>(module, IID_IWOXVideoStream);
    IWOXBasicAudioReader* audio = Ask<IWOXBasicAudioReader>(module, IID_IWOXBasicAudioReader);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(s->CheckFile(wma.c_str(), nullptr, nullptr), S_FALSE); // no picture
    EXPECT_EQ(audio->CheckAudioFile(wma.c_str()), S_OK);
    ASSERT_EQ(audio->OpenAudio(wma.c_str(), nullptr, 0, nullptr), S_OK);
    ASSERT_EQ(audio->BeginAudioRead(0, 0), S_OK);
    // No resampling is asked for, so the reference keeps the file's own rate and channels, which
    // is what the reader is expected to deliver.
    const Bytes reference = FfmpegPcm(dir, wma, false);
    // Two seconds of 16-bit stereo at 44100 Hz come to about 352800 bytes. This bound keeps an
    // empty or badly cut reference from matching trivially.
    ASSERT_GT(reference.size(), 100000u);
    Bytes pcm(reference.size());
    // A single call asks for the whole sound, and the buffer is sized from the reference, so the
    // comparison covers its full length.
    EXPECT_EQ(audio->GetAudioBuffer(0, pcm.data(), int32_t(pcm.size()), 0), S_OK);
    EXPECT_EQ(pcm, reference);
    audio->Release();
    s->Release();
    module->Release();
}

namespace {

// Python's http.server on 127.0.0.1 at a free port, serving a folder and logging each request.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free port, which the script reports through a file. It writes
    // a temporary name and renames it, so the waiting test never reads a half-written number. The
    // folder "www" is the served root.
    explicit LoopbackServer(const testsupport::ScopedTempDir& dir) : m_log(dir.file("requests.log")) {
        const std::string portFile = dir.file("port");
        const std::string script =
            "import functools,http.server,sys\n"
            "h=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n"
            "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),h)\n"
            "open(sys.argv[2]+'.tmp','w').write(str(s.server_address[1]))\n"
            "import os; os.rename(sys.argv[2]+'.tmp',sys.argv[2])\n"
            "s.serve_forever()\n";
        testsupport::WriteFileText(dir.file("serve.py"), script);
        // The exec replaces the shell with Python, so the process id kept here is the server's own
        // and stopping it leaves no child behind. http.server logs its requests to the error
        // stream, which is why that stream goes to the log file.
        m_pid = testsupport::StartBackground("exec /usr/bin/python3 " + dir.file("serve.py") + " " +
                                             dir.file("www") + " " + portFile + " >/dev/null 2>" + m_log);
        // If the start fails or the port file does not appear in time, the port stays empty and
        // Running() reports false.
        if (m_pid && testsupport::WaitForFile(portFile, 20000))
            m_port = testsupport::ReadFileText(portFile);
    }
    // The tests declare the server after the temporary folder, so it is stopped before the folder
    // it serves and logs into is removed.
    ~LoopbackServer() { testsupport::StopProcess(m_pid); }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + m_port + "/" + name; }
    bool Running() const { return !m_port.empty(); }
    std::string Requests() const { return testsupport::ReadFileText(m_log); }

private:
    std::string m_log;
    int m_pid = 0;
    std::string m_port;
};

// Ties COM initialisation to a scope. The tests declare it first, so it is undone last, after the
// other locals are gone.
struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

} // namespace

// Follows the chain from the shortcut to the play list to the sound file, then plays the part of
// the audio engine: it pulls buffers until the stream asks for a stop, and compares the joined
// sound with ffmpeg's decode.
TEST(WebStream, SoundPulledOverHttpEqualsFfmpegDecode) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    ComScope com;
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.file("www"));
    const std::string wma = dir.file("www/radio.wma");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y " + std::string(kTone) +
                                      " -ac 2 -c:a wmav2 -b:a 128k " + wma),
              0);
    LoopbackServer server(dir);
    ASSERT_TRUE(server.Running());
    // The play list names a DTD and an external entity on the same server: neither is fetched.
    testsupport::WriteFileText(dir.file("www/list.asx"),
                               "<?xml version=\"1.0\"?>\n<!DOCTYPE asx SYSTEM \"" + server.Url("evil.dtd") +
                                   "\" [<!ENTITY e SYSTEM \"" + server.Url("entity.xml") +
                                   "\">]>\n"
                                   "<asx version=\"3.0\"><entry>&e;<ref href=\"" +
                                   server.Url("radio.wma") + "\" title=\"Radio\"/></entry></asx>\n");
    const std::string shortcut = dir.file("radio.url");
    testsupport::WriteFileText(shortcut, "[InternetShortcut]\nURL=" + server.Url("list.asx") + "\n");

    IWOXVideoImportPlugIn* plugIn = CreateWebStream();
    ASSERT_NE(plugIn, nullptr);
    auto* web = static_cast<CWebStream*>(plugIn);
    uint32_t kind = 0;
    EXPECT_EQ(web->CheckFile(shortcut.c_str(), nullptr, &kind), S_OK);
    EXPECT_EQ(kind, uint32_t(WEB_IMPORT_TYPE_AUDIO));
    ASSERT_EQ(web->InitVideoStream(shortcut.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    EXPECT_EQ(web->OpenMode(), uint32_t(WEB_OPEN_AUDIO_ONLY));
    std::string duration;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + wma,
                                      &duration),
              0);
    EXPECT_NEAR(double(web->DurationMs()), std::stod(duration) * 1000, 50);
    ASSERT_EQ(web->BeginFrameRead(2, 0, 0), S_OK);

    // The audio engine's pulls, one play buffer after the other, until the stream stops them.
    const int32_t size = 17640;
    // Each buffer holds a tenth of a second: 44100 samples times 2 channels times 2 bytes is
    // 176400 bytes per second, and 17640 is a tenth of that.
    std::vector<std::vector<char>> buffers(4, std::vector<char>(size));
    // These point into the vectors above, which must not be resized while the play unit is in use.
    char* pointers[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    int32_t index = 0, counters[2] = {};
    int64_t played = 0;
    bool stopped = false;
    WebStreamPlayUnit unit;
    unit.reader = static_cast<IWOXVideoStream*>(web);
    unit.buffers = pointers;
    unit.bufferBytes = size;
    unit.bufferCount = 4;
    // The unit refers to the test's own variables, so the buffer index and the byte count can be
    // read after each fill. They must outlive the pulls.
    unit.bufferIndex = &index;
    unit.counters = counters;
    unit.playedBytes = &played;
    // The context comes back as the callback's argument, which is how the stop request reaches the
    // local flag that ends the loop.
    unit.stopPlayback = [](void* c) { *static_cast<bool*>(c) = true; };
    unit.context = &stopped;
    // Each pull waits, as playback's pace does, until a buffer's worth arrived or the stream ended.
    IWOXStreamingBufferCallback* queue =
        Ask<IWOXStreamingBufferCallback>(plugIn, IID_IWOXStreamingBufferCallback);
    IWOXAudioStream* audio = Ask<IWOXAudioStream>(plugIn, IID_IWOXAudioStream);
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(audio, nullptr);
    Bytes pulled;
    // About twenty pulls hold two seconds of sound. The limit bounds the number of pulls, and
    // reaching it without a stop request fails the check on the flag below.
    for (int pull = 0; pull < 10000 && !stopped; ++pull) {
        for (;;) {
            uint32_t available = 0;
            HRESULT status = 0;
            queue->GetAvailableBytes(&available);
            audio->GetStatusCode(&status);
            // The second condition lets the tail through: once the stream is neither buffering nor
            // playing, less than a full buffer may remain and waiting for more would never end.
            if (available >= uint32_t(size) ||
                (status != WEBSTREAM_STATUS_BUFFERING && status != WEBSTREAM_STATUS_PLAYING))
                break;
            std::this_thread::yield();
        }
        // The growth of the played count over one fill tells how many bytes of the buffer belong
        // to the stream.
        const int64_t before = played;
        if (FillWebStreamAudioBuffer(&unit)) {
            const size_t got = size_t(played - before);
            // The counted bytes are taken from the end of the buffer, so anything ahead of them is
            // left out. With 4640 counted bytes, copying starts at offset 13000 of 17640.
            const char* b = buffers[size_t(index)].data();
            pulled.insert(pulled.end(), b + size - got, b + size);
        }
    }
    queue->Release();
    audio->Release();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(web->EndFrameRead(), S_OK);
    // Resampled to 44100 Hz stereo, the format for which the play buffers were sized.
    const Bytes reference = FfmpegPcm(dir, wma);
    ASSERT_GT(reference.size(), 300000u);
    // Buffering pulls count silence at the start only while nothing has arrived: the delivered
    // sound itself is ffmpeg's decode, byte for byte.
    EXPECT_EQ(pulled.size(), reference.size());
    // Compared as a plain truth value, so a mismatch does not print hundreds of thousands of
    // bytes.
    EXPECT_TRUE(pulled == reference);
    // Read only after the whole stream was pulled, so the log covers every fetch made for it. The
    // log text is added to each failure message.
    const std::string requests = server.Requests();
    EXPECT_NE(requests.find("GET /list.asx"), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /radio.wma"), std::string::npos) << requests;
    EXPECT_EQ(requests.find("evil.dtd"), std::string::npos) << requests;
    EXPECT_EQ(requests.find("entity.xml"), std::string::npos) << requests;
    plugIn->Release();
}

// Whatever the reason an address cannot be opened, the outcome must be the same: the open call
// returns E_FAIL and the audio side reports the failed status, so a caller polling the status does
// not wait for sound.
TEST(WebStream, AddressesTheReaderCannotOpenFailCleanly) {
    ComScope com;
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* address;
    };
    const std::string junk = dir.file("junk.wma");
    // This file exists and has the expected extension, so its case fails on the content, unlike
    // the path that does not exist.
    testsupport::WriteFileText(junk, std::string(4000, 'x'));
    // The junk entry borrows the string's buffer, so that string must stay alive and unchanged
    // while the cases are used.
    const Case cases[] = {{"http://127.0.0.1:9/none.wma"},
                          {"ftp://127.0.0.1/a.wma"},
                          {"gopher://x/a.wma"},
                          {junk.c_str()},
                          {"/nonexistent/a.wma"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        const std::string list = dir.file("l.asx");
        std::remove(list.c_str());
        // The reference stands directly under the root here, without the entry element that the
        // other tests' lists have.
        testsupport::WriteFileText(list, std::string("<asx><ref href=\"") + k.address + "\"/></asx>");
        IWOXVideoImportPlugIn* plugIn = CreateWebStream();
        ASSERT_NE(plugIn, nullptr);
        auto* web = static_cast<CWebStream*>(plugIn);
        EXPECT_EQ(web->InitVideoStream(list.c_str(), MEDIASUBTYPE_RGB24, 0), E_FAIL);
        IWOXAudioStream* audio = Ask<IWOXAudioStream>(plugIn, IID_IWOXAudioStream);
        HRESULT status = 0;
        ASSERT_EQ(audio->GetStatusCode(&status), S_OK);
        EXPECT_EQ(status, WEBSTREAM_STATUS_FAILED);
        audio->Release();
        plugIn->Release();
    }
}

// Reads a clip with picture and sound over HTTP through a local play list, and checks both the
// pictures and the answers at the edges of the time range.
TEST(WebStream, PicturesOfAVideoStreamEqualFfmpegDecode) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    ComScope com;
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.file("www"));
    const std::string wmv = dir.file("www/clip.wmv");
    ASSERT_TRUE(MakeAvi(wmv, kPicture, "-c:v wmv2 -q:v 2 -g 12 -c:a wmav2 -ac 2", kTone));
    const auto probe = Probe(wmv);
    LoopbackServer server(dir);
    ASSERT_TRUE(server.Running());
    const std::string list = dir.file("clip.asx");
    testsupport::WriteFileText(list,
                               "<asx><entry><ref href=\"" + server.Url("clip.wmv") + "\"/></entry></asx>");
    IWOXVideoImportPlugIn* plugIn = CreateWebStream();
    ASSERT_NE(plugIn, nullptr);
    auto* web = static_cast<CWebStream*>(plugIn);
    uint32_t kind = 0;
    EXPECT_EQ(web->CheckFile(list.c_str(), nullptr, &kind), S_OK);
    EXPECT_EQ(kind, uint32_t(WEB_IMPORT_TYPE_STREAM));
    ASSERT_EQ(web->InitVideoStream(list.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    // Zero here, against the audio-only mode that the sound file gives: the mode depends on
    // whether the stream has pictures.
    EXPECT_EQ(web->OpenMode(), 0u);
    VideoStreamInfo info = {};
    info.vsi_Size = 608;
    ASSERT_EQ(web->GetStreamInfo(&info), S_OK);
    EXPECT_EQ(info.vsi_Source.right, std::stoi(probe.at("width")));
    EXPECT_EQ(info.vsi_Source.bottom, std::stoi(probe.at("height")));
    EXPECT_DOUBLE_EQ(info.vsi_FrameRate, Rational(probe.at("r_frame_rate")));
    ASSERT_EQ(web->BeginFrameRead(2, 0, 0), S_OK);
    // Forward, the same picture again, and back (the address is read again from its start).
    for (const int64_t n : {int64_t{0}, int64_t{3}, int64_t{3}, int64_t{17}, int64_t{49}, int64_t{5}}) {
        SCOPED_TRACE(n);
        // No start offset is added, unlike with the file modules above: the times of this stream
        // count from zero. Picture 17 covers 680 to 720 ms and is asked for at 690.
        int64_t at = n * 40 + 10, duration = 0;
        BITMAPINFOHEADER* bmp = nullptr;
        ASSERT_EQ(web->GetVideoFrame(2, &at, &duration, &bmp, 0, 0), S_OK);
        EXPECT_EQ(duration, 40);
        EXPECT_EQ(MaxDifference(bmp, FfmpegFrame(dir, wmv, n)), 0);
    }
    // The clip ends at 2000 ms, so 5000 lies well past it and -1 just ahead of its start. The two
    // sides are treated differently: late times succeed, negative ones fail.
    int64_t after = 5000, before = -1;
    BITMAPINFOHEADER* bmp = nullptr;
    EXPECT_EQ(web->GetVideoFrame(2, &after, nullptr, &bmp, 0, 0), S_OK); // the last picture stays shown
    EXPECT_EQ(web->GetVideoFrame(2, &before, nullptr, &bmp, 0, 0), E_FAIL);
    // The same time was accepted with unit 2, so it is the unit alone that is refused here.
    EXPECT_EQ(web->GetVideoFrame(1, &after, nullptr, &bmp, 0, 0), WOX_E_UNSUPPORTED_UNIT);
    EXPECT_EQ(web->EndFrameRead(), S_OK);
    plugIn->Release();
}
