// The reader wrapper around the AVI reader on files ffmpeg makes: what it forwards and caches, a
// reopen racing a reader on another thread, the engine listener registry, the recorded audio
// state, and the guarded frame with the wrapper lock it holds.
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/ImportModules.h"
#include "Formate/import/vids_avi.h"

#include "../../model/TraceLogCapture.h"
#include "AviFixtures.h"
#include "TestSupport.h"

#include <dshow.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

using namespace avifixtures;

namespace {

// Owns exactly one COM reference. The constructor takes over the reference the caller already
// holds without an AddRef, and the destructor gives it back. Copying is deleted because two owners
// of one reference would release it twice. Tests also pass the address of p to QueryInterface; do
// that only while p is null, since an overwritten pointer would not be released.
template <typename I> struct Ref {
    I* p = nullptr;
    Ref() = default;
    explicit Ref(I* q) : p(q) {}
    ~Ref() {
        if (p)
            p->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    I* operator->() const { return p; }
};

// The wrapper's stream interface (one reference) around a new AVI reader.
IWOXVideoStream* WrappedAvi() {
    // The plug-in reference ends with this function, so the stream pointer's own reference, taken
    // by QueryInterface, is what keeps the wrapper alive. The caller has to adopt it, for instance
    // in a Ref. The result is null when no wrapper could be made or the stream interface was
    // refused.
    Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&CreateAviVideoReader));
    if (!plugIn.p)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
    return stream;
}

// Returns the record by value, so callers on two threads each compare their own copy. It starts
// zeroed, which lets two records be compared byte for byte even where a reader leaves fields
// alone. On failure the record says nothing useful, so callers that can meet a failure pass hr.
VideoStreamInfo Info(IWOXVideoStream* s, HRESULT* hr = nullptr) {
    VideoStreamInfo info = {};
    // The size has to be filled in before the call: a record announcing 600 bytes is refused with
    // E_INVALIDARG in the first test below.
    info.vsi_Size = 608;
    const HRESULT r = s->GetStreamInfo(&info);
    if (hr)
        *hr = r;
    return info;
}

// Pixels of a bottom-up 24-bit frame against ffmpeg's top-down packed rows: the largest difference.
int MaxDifference(const BITMAPINFOHEADER* frame, const BYTE* bits, const Bytes& reference) {
    // The reference has to be in the same byte order as the bitmap, as the bytes are compared
    // position by position without swapping channels.
    const int w = frame->biWidth, h = frame->biHeight;
    // 256 is more than two bytes can differ by, so a reference of the wrong size cannot pass for a
    // close match. Leaving here also keeps the loop from reading past the end of the reference.
    if (reference.size() != size_t(3 * w * h))
        return 256;
    // Bitmap rows are padded to a multiple of four bytes, the reference rows are not. A width of
    // 64 gives 192 bytes and no padding; a width of 10 would give 30 bytes, rounded up to 32. Row
    // y of the reference lies at bitmap row h - 1 - y, so y = 0 is compared with the last row in
    // memory.
    const int stride = (3 * w + 3) & ~3;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst,
                             std::abs(int(bits[(h - 1 - y) * stride + x]) - int(reference[size_t(y * 3 * w + x)])));
    return worst;
}

// Takes the lock on another thread: true when it could (it is then left again at once).
bool LockFreeElsewhere(std::recursive_mutex* lock) {
    // The lock is recursive, so try_lock on the thread that owns it would succeed and prove
    // nothing. The launch policy matters for the same reason: a deferred task would run inside
    // get() on the calling thread. get() also waits, so the probe has let go of the lock before
    // the caller goes on.
    return std::async(std::launch::async, [lock] {
               if (!lock->try_lock())
                   return false;
               lock->unlock();
               return true;
           })
        .get();
}

} // namespace

// Puts a wrapped reader and a bare one side by side on the same files, then checks in turn the
// stream description, the module record, the interfaces, a frame's pixels and the behaviour after
// the reader is detached. Detaching comes last because the calls checked before it need the
// reader.
TEST(ReaderWrapper, ForwardsTheAviReaderAndCachesItsDescriptions) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string silent = dir.file("v.avi"), sound = dir.file("va.avi");
    // Uncompressed 24-bit video, so that the frame read further down can be required to match with
    // no difference at all. 0.4 seconds at 25 frames per second make ten frames.
    ASSERT_TRUE(MakeAvi(silent, "testsrc=size=64x48:rate=25:duration=0.4", "-c:v rawvideo -pix_fmt bgr24"));
    ASSERT_TRUE(MakeAvi(sound, "testsrc=size=64x48:rate=25:duration=0.4",
                        "-map 0:v -map 1:a -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le",
                        "-f lavfi -i sine=duration=0.4"));
    const auto probe = Probe(silent);

    // QueryState through the wrapper answers what the reader itself answers, open or not.
    for (const std::string& path : {silent, sound}) {
        // Each file gets a fresh wrapper and a fresh reader, so that the first questions meet both
        // of them closed.
        Ref<IWOXVideoStream> wrapped(WrappedAvi());
        ASSERT_NE(wrapped.p, nullptr);
        Ref<IWOXVideoImportPlugIn> direct(CreateAviVideoReader());
        // An unchecked downcast, valid only because the factory called just above makes a
        // CAVIStream. The pointer is borrowed: direct owns the reference.
        auto* plain = static_cast<CAVIStream*>(direct.p);
        EXPECT_EQ(wrapped->QueryState(0, 0, 0, 0), OLE_E_ADVF);
        EXPECT_EQ(wrapped->QueryState(0, 0, 0, 0), plain->QueryState(0, 0, 0, 0));
        ASSERT_EQ(wrapped->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        ASSERT_EQ(plain->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        // The opened file with sound answers S_OK and the silent one E_FAIL, while a closed reader
        // answers OLE_E_ADVF. The three values tell the states apart, and the last test of the
        // guarded frame group that reopens a file relies on E_FAIL to mean open without sound.
        EXPECT_EQ(wrapped->QueryState(0, 0, 0, 0), path == sound ? S_OK : E_FAIL);
        EXPECT_EQ(wrapped->QueryState(0, 0, 0, 0), plain->QueryState(0, 0, 0, 0));
        int64_t end = 0, plainEnd = 0;
        EXPECT_EQ(wrapped->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end), S_OK);
        plain->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &plainEnd);
        EXPECT_EQ(end, plainEnd);
        EXPECT_EQ(wrapped->GetStreamTime(WOX_STREAM_TIME_END, 1, &end), WOX_E_UNSUPPORTED_UNIT);
        // Only opening the file has left a mark. The state and time questions asked in between,
        // including the one refused for its unit, set no flags.
        EXPECT_EQ(GetRecordedStateFlags(wrapped.p), RWS_FILE_OPEN);
    }

    Ref<IWOXVideoStream> s(WrappedAvi());
    ASSERT_EQ(s->InitVideoStream(silent.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    HRESULT hr = E_FAIL;
    const VideoStreamInfo info = Info(s.p, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(info.vsi_Source.right - info.vsi_Source.left, std::stoi(probe.at("width")));
    EXPECT_EQ(info.vsi_Source.bottom - info.vsi_Source.top, std::stoi(probe.at("height")));
    // The probe gives the rate as a fraction in text, such as 25/1, so it is turned into a number
    // first and compared with a small tolerance.
    EXPECT_NEAR(info.vsi_FrameRate, Rational(probe.at("r_frame_rate")), 1e-9);
    VideoStreamInfo wrong = {};
    wrong.vsi_Size = 600;
    EXPECT_EQ(s->GetStreamInfo(&wrong), E_INVALIDARG);
    EXPECT_EQ(s->GetStreamInfo(nullptr), E_POINTER);

    // The module record is asked once; later answers hand out the same strings.
    Ref<IWOXVideoImportPlugIn> plugIn;
    // The address of p is handed out directly, which is allowed here because plugIn is still
    // empty. The reference obtained is released by plugIn at the end of the test.
    ASSERT_EQ(s->QueryInterface(IID_IWOXVideoImportPlugIn, reinterpret_cast<void**>(&plugIn.p)), S_OK);
    ImportModuleInfo a = {}, b = {};
    ASSERT_EQ(plugIn->GetModuleInfo(&a), S_OK);
    ASSERT_EQ(plugIn->GetModuleInfo(&b), S_OK);
    ASSERT_NE(a.imi_Name, nullptr);
    EXPECT_STREQ(a.imi_Name, AVI_MODULE_NAME);
    // Compares the pointers, not the text: equal text at two addresses would mean that the record
    // had been built twice.
    EXPECT_EQ(a.imi_Name, b.imi_Name);
    EXPECT_TRUE(IsEqualGUID(a.imi_ModuleId, WOX_MODULE_ID_INTERNAL_AVI));

    // What the reader answers, and what it does not.
    struct Ask {
        const GUID* iid;
        HRESULT answer;
    };
    // The safe buffer interface is answered although it concerns guarded frames, while the audio
    // and status interfaces are refused for this reader. IWOXVideoFrame is refused as well: frames
    // come from GetVideoFrame and not from a query on the stream.
    for (const Ask& ask : {Ask{&IID_IUnknown, S_OK}, Ask{&IID_IWOXVideoStreamWrapperSafeBuffer, S_OK},
                           Ask{&IID_IWOXBasicAudioReader, E_NOINTERFACE}, Ask{&IID_IWOXStatus, E_NOINTERFACE},
                           Ask{&IID_IWOXVideoFrame, E_NOINTERFACE}}) {
        IUnknown* got = nullptr;
        EXPECT_EQ(s->QueryInterface(*ask.iid, reinterpret_cast<void**>(&got)), ask.answer);
        if (got)
            got->Release();
    }
    // Operations of interfaces the reader lacks are not done.
    IWOXStatus* status = static_cast<CWOXVideoReaderWrapper*>(AsReaderWrapper(s.p));
    // The cast above goes round QueryInterface, which has just refused IID_IWOXStatus. The wrapper
    // class has that base whatever its reader offers, so the call can still arrive and has to be
    // answered without a reader interface to pass it to.
    int64_t size = 0;
    EXPECT_EQ(status->GetStatus(nullptr, &size, 0), E_NOTIMPL);

    // A plain frame through the wrapper is ffmpeg's frame 3 (120 ms at 25 fps), byte for byte.
    ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
    EXPECT_EQ(GetRecordedStateFlags(s.p), RWS_FILE_OPEN | RWS_FRAME_READING);
    int64_t at = 120;
    BITMAPINFOHEADER* bmp = nullptr;
    ASSERT_EQ(s->GetVideoFrame(2, &at, nullptr, &bmp, 0, 0), S_OK);
    ASSERT_NE(bmp, nullptr);
    // A 24-bit bitmap has no colour table here, so the pixels begin right after the biSize bytes
    // of the header.
    EXPECT_EQ(MaxDifference(bmp, reinterpret_cast<const BYTE*>(bmp) + bmp->biSize, FfmpegFrame(dir, silent, 3)), 0);
    EXPECT_EQ(s->EndFrameRead(), S_OK);
    EXPECT_EQ(GetRecordedStateFlags(s.p), RWS_FILE_OPEN);

    // A wrapper without its instance does nothing.
    EXPECT_TRUE(IsReaderAttached(s.p));
    // The wrapper object itself lives on, since s still holds its reference. Only the reader
    // inside is gone, which is why the calls below are legal and answer E_NOTIMPL.
    EXPECT_TRUE(DetachReaderInstance(s.p));
    EXPECT_FALSE(IsReaderAttached(s.p));
    EXPECT_EQ(s->QueryState(0, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(s->GetVideoFrame(2, &at, nullptr, &bmp, 0, 0), E_NOTIMPL);
}

// Two kinds of misfit: a factory that is null or yields nothing gives no wrapper, and a bare
// reader handed to the wrapper's helper functions is recognised as no wrapper. The helpers then
// answer null, false or 0.
TEST(ReaderWrapper, RefusesWhatItCannotWrap) {
    EXPECT_EQ(CreateReaderWrapper(nullptr), nullptr);
    EXPECT_EQ(CreateReaderWrapper([]() -> IWOXVideoImportPlugIn* { return nullptr; }), nullptr);
    Ref<IWOXVideoImportPlugIn> avi(CreateAviVideoReader());
    auto* plain = static_cast<CAVIStream*>(avi.p);
    EXPECT_EQ(AsReaderWrapper(static_cast<IWOXVideoStream*>(plain)), nullptr);
    EXPECT_FALSE(IsReaderAttached(plain));
    EXPECT_EQ(GetWrapperLock(plain), nullptr);
    EXPECT_EQ(GetInitFlags(plain), 0u);
}

// One thread keeps asking for the description while this one switches between two files. What the
// asking thread receives has to equal one of the two known records in full; a mixture of both
// counts as torn.
TEST(ReaderWrapper, ReopenRacingAReaderNeverShowsATornCopy) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string small = dir.file("a.avi"), wide = dir.file("b.avi");
    // The two files differ in width, height and frame rate, so a half-replaced record has several
    // places where it can show.
    ASSERT_TRUE(MakeAvi(small, "testsrc=size=64x48:rate=25:duration=0.2", "-c:v mjpeg"));
    ASSERT_TRUE(MakeAvi(wide, "testsrc=size=160x32:rate=30000/1001:duration=0.2", "-c:v mjpeg"));
    Ref<IWOXVideoStream> s(WrappedAvi());
    ASSERT_EQ(s->InitVideoStream(small.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    const VideoStreamInfo first = Info(s.p);
    ASSERT_EQ(s->CloseVideoStream(), S_OK);
    ASSERT_EQ(s->InitVideoStream(wide.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    const VideoStreamInfo second = Info(s.p);
    // If both records were the same, the comparison in the thread could not detect a mixture, so
    // the rest of the test would be pointless.
    ASSERT_NE(std::memcmp(&first, &second, sizeof first), 0);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, seen{0};
    std::thread reader([&] {
        while (!done) {
            HRESULT hr = E_FAIL;
            const VideoStreamInfo got = Info(s.p, &hr);
            if (hr != S_OK)
                continue; // between close and open
            ++seen;
            if (std::memcmp(&got, &first, sizeof got) != 0 && std::memcmp(&got, &second, sizeof got) != 0)
                ++torn;
        }
    });
    // The wide file is open when the loop begins and pass 0 opens the small one, pass 1 the wide
    // one, and so on. Each pass therefore changes the description.
    for (int i = 0; i < 60; ++i) {
        s->CloseVideoStream();
        s->InitVideoStream((i % 2 ? wide : small).c_str(), MEDIASUBTYPE_RGB24, 0);
        Info(s.p); // fills the cache again
    }
    done = true;
    reader.join();
    // Failed questions are skipped by the thread, so without this check a run in which no question
    // succeeded would count as a pass.
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

// With flags 0 the first question leaves a record that outlives the reader, until ForgetStreamInfo
// drops it. With VS_OPEN_NO_INFO_CACHE nothing is kept, so the answer is gone as soon as the
// reader is.
TEST(ReaderWrapper, InfoCacheCanBeTurnedOffAndForgotten) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("v.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=0.2", "-c:v mjpeg"));
    for (uint32_t flags : {0u, uint32_t(VS_OPEN_NO_INFO_CACHE)}) {
        Ref<IWOXVideoStream> s(WrappedAvi());
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, flags), S_OK);
        EXPECT_EQ(GetInitFlags(s.p), flags);
        HRESULT hr = E_FAIL;
        // Has to come before the reader is detached: this question is what fills the cache when
        // the flags allow one.
        Info(s.p, &hr);
        EXPECT_EQ(hr, S_OK);
        // Once the reader is gone only a cached record can still be answered.
        DetachReaderInstance(s.p);
        Info(s.p, &hr);
        EXPECT_EQ(hr, flags ? E_NOTIMPL : S_OK) << flags;
        ForgetStreamInfo(s.p);
        Info(s.p, &hr);
        EXPECT_EQ(hr, E_NOTIMPL);
    }
}

// Follows one wrapper through creation, a double open, close, reopen and destruction, and counts
// the listeners after each. Opening registers the wrapper, not creating it, and a second open
// without a close adds no second entry.
TEST(ReaderWrapper, ListenerRegisteredOnceAndRemovedEverywhere) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("v.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=0.2", "-c:v mjpeg"));
    // The registry is not tied to one wrapper, so the counts below are taken relative to what was
    // there at the start.
    const size_t before = CountEngineListeners();
    {
        Ref<IWOXVideoStream> s(WrappedAvi());
        EXPECT_EQ(CountEngineListeners(), before);
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        EXPECT_EQ(CountEngineListeners(), before + 1);
        EXPECT_TRUE(NotifyEngineFrame(true));
        EXPECT_TRUE(NotifyEngineFrame(false));
        s->CloseVideoStream();
        EXPECT_EQ(CountEngineListeners(), before);
        // Opened again and left open on purpose: the end of the block then destroys a wrapper that
        // is still registered, and the removal has to happen without a CloseVideoStream from the
        // test.
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        EXPECT_EQ(CountEngineListeners(), before + 1);
    }
    // Gone with its wrapper: the engine never calls a destroyed wrapper.
    EXPECT_EQ(CountEngineListeners(), before);
    EXPECT_TRUE(NotifyEngineFrame(true));
    EXPECT_TRUE(NotifyEngineFrame(false));
}

namespace {

// A reader with an audio side whose BeginAudioRead answers what the test says.
class AudioReader final : public VideoStream, public IWOXBasicAudioReader {
public:
    // Static because CreateReaderWrapper takes a plain function without arguments, which leaves no
    // way to hand a value to the new reader. The test sets it before making each wrapper.
    static HRESULT s_beginAnswer;
    static IWOXVideoImportPlugIn* Make() {
        auto* r = new AudioReader;
        r->VideoStream::AddRef();
        return r;
    }
    // The audio interface is a second base of the object, so static_cast has to adjust the
    // pointer; handing out this unadjusted would give the caller the wrong method table. The
    // reference is counted before the pointer is handed out. Other requests, and a null object
    // pointer, go on to VideoStream.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualGUID(riid, IID_IWOXBasicAudioReader)) {
            VideoStream::AddRef();
            *object = static_cast<IWOXBasicAudioReader*>(this);
            return S_OK;
        }
        return VideoStream::QueryInterface(riid, object);
    }
    // Both bases declare AddRef and Release. Sending them to the one count in VideoStream means
    // the object lives until the last reference is gone, whichever interface it was taken through.
    STDMETHODIMP_(ULONG) AddRef() override { return VideoStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return VideoStream::Release(); }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t, uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckAudioFile(const char*) override { return S_OK; }
    STDMETHODIMP OpenAudio(const char*, const WOXAudioReaderState*, int32_t, IUnknown*) override { return S_OK; }
    STDMETHODIMP CloseAudio() override { return S_OK; }
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo*, int32_t) override { return E_FAIL; }
    STDMETHODIMP BeginAudioRead(int32_t, int32_t) override { return s_beginAnswer; }
    STDMETHODIMP EndAudioRead() override { return S_OK; }
    STDMETHODIMP GetAudioBuffer(int64_t, void*, int32_t, int32_t) override { return E_FAIL; }
    STDMETHODIMP GetAudioFileDetails(void*) override { return E_NOTIMPL; }
};
HRESULT AudioReader::s_beginAnswer = S_OK;

} // namespace

// The wrapper has to record reading only after the reader agreed. If E_FAIL or E_OUTOFMEMORY also
// set RWS_AUDIO_READING, the recorded state would claim a read that is not under way;
// RWS_AUDIO_OPEN stays set because OpenAudio did succeed.
TEST(ReaderWrapper, AudioReadingIsRecordedOnlyWhenItBegan) {
    struct Case {
        HRESULT answer;
        uint32_t recorded;
    };
    for (const Case& c : {Case{S_OK, RWS_AUDIO_OPEN | RWS_AUDIO_READING}, Case{E_FAIL, RWS_AUDIO_OPEN},
                          Case{E_OUTOFMEMORY, RWS_AUDIO_OPEN}}) {
        AudioReader::s_beginAnswer = c.answer;
        Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&AudioReader::Make));
        ASSERT_NE(plugIn.p, nullptr);
        Ref<IWOXBasicAudioReader> audio;
        ASSERT_EQ(plugIn->QueryInterface(IID_IWOXBasicAudioReader, reinterpret_cast<void**>(&audio.p)), S_OK);
        // A borrowed pointer: plugIn keeps the wrapper alive. It is declared before audio, so the
        // audio reference is the first to be released at the end of each round.
        IWOXVideoStream* stream = static_cast<IWOXVideoStream*>(AsReaderWrapper(plugIn.p));
        uint8_t scan[16] = {1, 2, 3};
        // The state only points at scan. The array lives to the end of the round, after
        // CloseAudio, so the pointer is valid for as long as the audio is open.
        const WOXAudioReaderState state{1, int32_t(sizeof scan), scan};
        ASSERT_EQ(audio->OpenAudio("x.mp3", &state, 0, nullptr), S_OK);
        EXPECT_EQ(audio->BeginAudioRead(0, 0), c.answer);
        EXPECT_EQ(GetRecordedStateFlags(stream), c.recorded) << std::hex << c.answer;
        // Called even where BeginAudioRead failed. Ending and closing have to bring the flags back
        // to 0 in that case too.
        audio->EndAudioRead();
        audio->CloseAudio();
        EXPECT_EQ(GetRecordedStateFlags(stream), 0u);
    }
}

// A guarded frame keeps the wrapper's lock from a successful GetVideoFrame to its last Release on
// the same thread. The test goes through failed requests, a single frame, a repeated request, a
// release from the wrong thread and a reopen that has to wait.
TEST(GuardedFrame, HoldsTheWrapperLockFromHandOutToRelease) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("v.avi");
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=64x48:rate=25:duration=0.4", "-c:v rawvideo -pix_fmt bgr24"));
    Ref<IWOXVideoStream> s(WrappedAvi());
    ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
    Ref<IWOXVideoStreamWrapperSafeBuffer> safe;
    ASSERT_EQ(s->QueryInterface(IID_IWOXVideoStreamWrapperSafeBuffer, reinterpret_cast<void**>(&safe.p)), S_OK);
    std::recursive_mutex* lock = GetWrapperLock(s.p);
    ASSERT_NE(lock, nullptr);

    int64_t at = 200;
    IWOXVideoFrame* frame = nullptr;
    // Three requests that fail: no time, no place for the frame, and an unsupported unit. Each
    // could leave the lock taken on its error path, and this thread would not notice because the
    // lock is recursive, hence the probe from another thread.
    EXPECT_EQ(safe->GetVideoFrame(2, nullptr, nullptr, &frame, 0, nullptr, 0, 0), E_POINTER);
    EXPECT_EQ(safe->GetVideoFrame(2, &at, nullptr, nullptr, 0, nullptr, 0, 0), E_POINTER);
    EXPECT_EQ(safe->GetVideoFrame(1, &at, nullptr, &frame, 0, nullptr, 0, 0), WOX_E_UNSUPPORTED_UNIT);
    EXPECT_TRUE(LockFreeElsewhere(lock)) << "a failed request keeps no lock";

    ASSERT_EQ(safe->GetVideoFrame(2, &at, nullptr, &frame, 0, nullptr, 0, 0), S_OK);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(LockFreeElsewhere(lock));
    // 200 ms at 25 frames per second is frame 5. The file is uncompressed, so the pixels have to
    // match exactly.
    EXPECT_EQ(MaxDifference(frame->GetBitmapInfo(), frame->GetBits(), FfmpegFrame(dir, path, 5)), 0);
    SIZE size = {};
    EXPECT_EQ(frame->GetDimensions(&size), S_OK);
    EXPECT_EQ(size.cx, 64);
    EXPECT_EQ(size.cy, 48);
    EXPECT_EQ(frame->GetBufferWidth(), 64);
    RECT rect = {};
    EXPECT_EQ(frame->GetRect(&rect), S_OK);
    EXPECT_EQ(rect.right - rect.left, 64);
    EXPECT_EQ(rect.bottom - rect.top, 48);
    // The size counts the header with the pixels: 40 + 64 * 3 * 48 = 9256 bytes. A row of 192
    // bytes needs no padding.
    EXPECT_EQ(frame->GetSize(), 40u + 64u * 3u * 48u);
    EXPECT_DOUBLE_EQ(frame->GetAspectRatio(), 64.0 / 48.0);
    EXPECT_EQ(frame->GetAlphaBitmapInfo(), nullptr);
    VideoFrameRequest format = {};
    EXPECT_EQ(frame->GetFormat(&format), S_OK);
    EXPECT_EQ(format.height, 48);
    EXPECT_EQ(frame->GetFormat(nullptr), E_INVALIDARG);
    struct FlagCase {
        DWORD flags;
        HRESULT answer;
    };
    // The frame's memory is the reader's, so VFF_READONLY and VFF_BORROWED have to be set
    // together: either one alone is refused. Adding VFF_ALPHA_HIDDEN is refused too, on a frame
    // that has no alpha bitmap, while the further bit 0x100 is accepted and kept.
    for (const FlagCase& f : {FlagCase{VFF_READONLY, E_INVALIDARG}, FlagCase{VFF_BORROWED, E_INVALIDARG},
                              FlagCase{VFF_READONLY | VFF_BORROWED | VFF_ALPHA_HIDDEN, E_INVALIDARG},
                              FlagCase{VFF_READONLY | VFF_BORROWED | 0x100, S_OK}})
        EXPECT_EQ(frame->SetFlags(f.flags), f.answer) << f.flags;
    EXPECT_EQ(frame->GetFlags(), VFF_READONLY | VFF_BORROWED | 0x100);

    // Asked again before the release: a warning, the same object, two releases to free the lock.
    {
        // Capturing starts just before the second request and ends with the block, so the warning
        // found can only come from this stretch.
        modeltest::TraceLogCapture trace;
        IWOXVideoFrame* again = nullptr;
        ASSERT_EQ(safe->GetVideoFrame(2, &at, nullptr, &again, 0, nullptr, 0, 0), S_OK);
        EXPECT_EQ(again, frame);
        EXPECT_TRUE(trace.Has("GetVideoFrame called recursivly without releasing"));
    }
    // Two requests were granted, so the first release leaves one outstanding and the lock stays
    // with this thread.
    EXPECT_EQ(frame->Release(), 1u);
    EXPECT_FALSE(LockFreeElsewhere(lock));
    // Another thread cannot release what it does not hold.
    std::async(std::launch::async, [frame] { frame->Release(); }).get();
    // A recursive mutex may be unlocked only by the thread that owns it. The foreign release
    // therefore must change neither the lock nor the count; had it lowered the count, the release
    // below could not be the one that reaches 0.
    EXPECT_FALSE(LockFreeElsewhere(lock));
    EXPECT_EQ(frame->Release(), 0u);
    EXPECT_TRUE(LockFreeElsewhere(lock));

    // Another thread's reopen waits for the frame, then goes on.
    ASSERT_EQ(safe->GetVideoFrame(2, &at, nullptr, &frame, 0, nullptr, 0, 0), S_OK);
    std::atomic<bool> reopened{false};
    std::thread other([&] {
        s->CloseVideoStream();
        s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0);
        reopened = true;
    });
    // The frame's pixels stay the reader's as long as it is held.
    EXPECT_EQ(MaxDifference(frame->GetBitmapInfo(), frame->GetBits(), FfmpegFrame(dir, path, 5)), 0);
    // True whether the other thread is already waiting at the lock or has not started yet, so the
    // check does not depend on timing.
    EXPECT_FALSE(reopened.load());
    frame->Release();
    // Joining has to follow the release. The other thread waits for the lock this one holds, so
    // joining first would leave both waiting for each other.
    other.join();
    EXPECT_TRUE(reopened.load());
    // E_FAIL is the answer of an open file without sound. Had only the close gone through, the
    // answer would be OLE_E_ADVF.
    EXPECT_EQ(s->QueryState(0, 0, 0, 0), E_FAIL);
}

// Three ways for a module to be unfit: no file, a file that is no library, and a library without
// the expected export. Each has to end in a null reader, and a wrapper around such a factory in
// null as well. The second half calls the loader directly to see its error codes and its pool.
TEST(ImportModules, MissingOrUnfitModulesGiveNoReader) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("RegModule");
    std::filesystem::create_directories(folder);
    // Not a module at all; a real shared library without the class export.
    WriteBytes(folder + "/woxdsread.dll", Bytes{'n', 'o', 't', ' ', 'e', 'l', 'f'});
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libz.so.1", folder + "/woxx3dread.dll");
    struct Case {
        const char* name;
        IWOXVideoImportPlugIn* (*factory)();
    };
    // Changing the environment may invalidate the pointer from getenv, so the text is copied
    // before setenv. Afterwards old is used only to tell whether the variable was set.
    const char* old = std::getenv("MOVANTO_COMPONENT_DIR");
    const std::string kept = old ? old : "";
    setenv("MOVANTO_COMPONENT_DIR", dir.path().c_str(), 1);
    for (const Case& c : {Case{"missing", &CreateWoxMpeg2Reader}, Case{"not a module", &CreateWoxDSReader},
                          Case{"no class export", &CreateWoxX3DReader}}) {
        EXPECT_EQ(c.factory(), nullptr) << c.name;
        EXPECT_EQ(CreateReaderWrapper(c.factory), nullptr) << c.name;
    }
    // Starts as a non-null value, so that the check for null below proves that the failing call
    // cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateInstanceFromModuleDll("woxx3dread.dll", CLSID_WOXX3DReader, IID_IWOXVideoImportPlugIn, &object, 0,
                                          folder.c_str()),
              E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CreateInstanceFromModuleDll("x.dll", CLSID_WOXX3DReader, IID_IWOXVideoImportPlugIn, nullptr, 0, nullptr),
              E_POINTER);
    // Through the pool of shared modules a library is loaded once and kept; a missing one is not.
    const size_t shared = CountSharedModules();
    // The count is one higher after both rounds: the first loads the library into the pool
    // although no object comes of it, the second finds it there. The absent library fails twice
    // and adds nothing.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CreateInstanceFromModuleDll("woxx3dread.dll", CLSID_WOXX3DReader, IID_IWOXVideoImportPlugIn,
                                              &object, MODULE_DLL_POOLED, folder.c_str()),
                  E_FAIL);
        EXPECT_EQ(CreateInstanceFromModuleDll("absent.dll", CLSID_WOXX3DReader, IID_IWOXVideoImportPlugIn, &object,
                                              MODULE_DLL_POOLED, folder.c_str()),
                  E_FAIL);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(CountSharedModules(), shared + 1);
    }
    // A variable that was not set is removed and not left empty, since the two can mean different
    // things to later tests. The checks since setenv are EXPECTs, which do not leave the function,
    // so this point is reached even when one fails.
    if (old)
        setenv("MOVANTO_COMPONENT_DIR", kept.c_str(), 1);
    else
        unsetenv("MOVANTO_COMPONENT_DIR");
}

namespace {

// A reader whose every open describes the other of two streams, cheaply, so that reopens can
// race readers many times over.
class AlternatingReader final : public VideoStream {
public:
    static IWOXVideoImportPlugIn* Make() {
        auto* r = new AlternatingReader;
        r->AddRef();
        return r;
    }
    // The two records differ in rectangle, frame rate and description. The description is filled
    // with 0x5A or 0xA5, which differ in every bit, so a mixture shows at whichever byte of it a
    // copy was interrupted.
    static VideoStreamInfo Record(int which) {
        VideoStreamInfo info = {};
        info.vsi_Size = 608;
        info.vsi_ValidMask = VSI_VALID_BUILT_IN;
        info.vsi_Source = which ? RECT{0, 0, 720, 576} : RECT{0, 0, 64, 48};
        info.vsi_FrameRate = which ? 25.0 : 30000.0 / 1001.0;
        std::memset(info.vsi_Description, which ? 0xA5 : 0x5A, sizeof info.vsi_Description);
        return info;
    }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override {
        // Starts at 1, so the first open describes record 0, the second record 1, and so on. The
        // member is a plain int without a lock of its own: the reader depends on the wrapper to
        // keep an open and a question apart.
        m_which ^= 1;
        return S_OK;
    }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        *info = Record(m_which);
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t, uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo*) override { return E_NOTIMPL; }

private:
    int m_which = 1;
};

} // namespace

// The same race as with the two files above, but without file access and so with far more passes.
// The reader is opened before the thread starts and is not closed, so here a failed question also
// counts as torn.
TEST(ReaderWrapper, ManyReopensRacingAReaderGiveWholeRecordsOnly) {
    Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&AlternatingReader::Make));
    ASSERT_NE(plugIn.p, nullptr);
    IWOXVideoStream* s = AsReaderWrapper(plugIn.p);
    const VideoStreamInfo a = AlternatingReader::Record(0), b = AlternatingReader::Record(1);
    ASSERT_EQ(s->InitVideoStream("x", MEDIASUBTYPE_RGB24, 0), S_OK);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, seen{0};
    std::thread reader([&] {
        while (!done) {
            HRESULT hr = E_FAIL;
            const VideoStreamInfo got = Info(s, &hr);
            ++seen;
            if (hr != S_OK || (std::memcmp(&got, &a, sizeof got) != 0 && std::memcmp(&got, &b, sizeof got) != 0))
                ++torn;
        }
    });
    // Goes on past 200000 passes until the other thread has been served 1000 times, so that a
    // slowly scheduled thread cannot make the test pass unseen.
    for (int i = 0; i < 200000 || seen.load() < 1000; ++i) {
        s->InitVideoStream("x", MEDIASUBTYPE_RGB24, 0);
        Info(s);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

namespace {

// A reader that takes colour formats, records them, and delivers a 24-bit picture of its own width
// whatever the pitch asked for.
class FormatReader final : public VideoStream, public IWOXColorFormatSupport {
public:
    // Static for the same reason as the answer of AudioReader: the test has no pointer to the
    // reader inside the wrapper. Each case has to clear both records first.
    static std::vector<std::pair<uint32_t, uint32_t>> s_calls; // (pitch, mode)
    static int s_readerCalls;
    static IWOXVideoImportPlugIn* Make() {
        auto* r = new FormatReader;
        r->VideoStream::AddRef();
        return r;
    }
    FormatReader() {
        // The header is followed by four rows of 12 * 3 = 36 bytes. 36 is a multiple of four, so
        // the rows need no padding and the pixels take 144 bytes.
        m_bitmap.assign(sizeof(BITMAPINFOHEADER) + 12 * 3 * 4, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m_bitmap.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = 12;
        h->biHeight = 4;
        h->biPlanes = 1;
        h->biBitCount = 24;
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualGUID(riid, IID_IWOXColorFormatSupport)) {
            VideoStream::AddRef();
            *object = static_cast<IWOXColorFormatSupport*>(this);
            return S_OK;
        }
        return VideoStream::QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return VideoStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return VideoStream::Release(); }
    // Notes the call before judging it, so refused formats are counted too. RGB24 and YUY2 are
    // accepted; others, such as YV12, get S_FALSE, which is a success code and not an error, so
    // FAILED() would not catch it.
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) override {
        s_calls.emplace_back(pitch, mode);
        return IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) ? S_OK : S_FALSE;
    }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        info->vsi_ValidMask = VSI_VALID_BUILT_IN_ASPECT;
        // The source rectangle is 10 wide, from 1 to 11, inside a bitmap 12 wide. The two widths
        // differ so that the test can tell which one a frame reports.
        info->vsi_Source = RECT{1, 0, 11, 4};
        info->vsi_AspectRatio = 16.0 / 9.0;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER** frame, uint32_t, uint32_t) override {
        // Counts the fetches, which is how a second fetch for the same request becomes visible.
        // The bitmap handed out still belongs to the reader.
        ++s_readerCalls;
        *frame = reinterpret_cast<BITMAPINFOHEADER*>(m_bitmap.data());
        return S_OK;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo*) override { return E_NOTIMPL; }

private:
    std::vector<uint8_t> m_bitmap;
};
std::vector<std::pair<uint32_t, uint32_t>> FormatReader::s_calls;
int FormatReader::s_readerCalls = 0;

} // namespace

// Follows the colour format and pitch of a guarded request down to the reader, and checks what the
// wrapper does when the picture that comes back does not have the pitch asked for.
TEST(GuardedFrame, AskedPitchAndColourFormatReachTheReader) {
    Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&FormatReader::Make));
    ASSERT_NE(plugIn.p, nullptr);
    CWOXVideoReaderWrapper* w = AsReaderWrapper(plugIn.p);
    IWOXVideoStreamWrapperSafeBuffer* safe = w;
    ASSERT_EQ(static_cast<IWOXVideoStream*>(w)->InitVideoStream("x", MEDIASUBTYPE_RGB24, 0), S_OK);
    struct Case {
        const char* name;
        const GUID* subtype;
        uint32_t pitch;
        std::vector<std::pair<uint32_t, uint32_t>> calls;
        int readerCalls;
        LONG width; // GetDimensions
    };
    // In the last case 16 is asked for and the reader delivers 12. The wrapper then sets the
    // format again with pitch 0 and mode 1 and fetches a second time, hence two entries and two
    // reader calls. The dimensions still report the 10 of the source rectangle, as in the other
    // YUY2 case, while the RGB24 cases report the bitmap's 12.
    const Case cases[] = {
        {"rgb24 by default, no pitch", nullptr, 0, {{0, 1}}, 1, 12},
        {"rgb24 drops the pitch", &MEDIASUBTYPE_RGB24, 16, {{0, 1}}, 1, 12},
        {"yuy2 at the reader's width", &MEDIASUBTYPE_YUY2, 12, {{12, 9}}, 1, 10},
        {"a pitch the reader ignores: fetched again in rgb24", &MEDIASUBTYPE_YUY2, 16, {{16, 9}, {0, 1}}, 2, 10},
    };
    for (const Case& c : cases) {
        FormatReader::s_calls.clear();
        FormatReader::s_readerCalls = 0;
        int64_t at = 0;
        IWOXVideoFrame* frame = nullptr;
        ASSERT_EQ(safe->GetVideoFrame(2, &at, nullptr, &frame, 0, c.subtype, c.pitch, 0), S_OK) << c.name;
        EXPECT_EQ(FormatReader::s_calls, c.calls) << c.name;
        EXPECT_EQ(FormatReader::s_readerCalls, c.readerCalls) << c.name;
        SIZE size = {};
        frame->GetDimensions(&size);
        EXPECT_EQ(size.cx, c.width) << c.name;
        EXPECT_EQ(frame->GetBufferWidth(), 12) << c.name;
        RECT rect = {};
        frame->GetRect(&rect);
        EXPECT_EQ(rect.left, 1);
        EXPECT_EQ(rect.right, 11);
        // The ratio is the one from the reader's description, which it marks as valid in the mask.
        // It is not worked out from the 12 by 4 bitmap.
        EXPECT_DOUBLE_EQ(frame->GetAspectRatio(), 16.0 / 9.0);
        // Releasing in each round frees the wrapper's lock and makes the next request a fresh one
        // instead of a repeated one.
        frame->Release();
    }
    // Mode 4 only asks: answered once by the reader, then from the wrapper's answers.
    FormatReader::s_calls.clear();
    IWOXColorFormatSupport* formats = w;
    EXPECT_EQ(formats->SetColorFormat(MEDIASUBTYPE_YV12, 0, 4), S_FALSE);
    EXPECT_EQ(formats->SetColorFormat(MEDIASUBTYPE_YV12, 0, 4), S_FALSE);
    // Both questions above gave S_FALSE, so a refusal is kept just like an acceptance; the single
    // entry shows that the second did not reach the reader.
    EXPECT_EQ(FormatReader::s_calls.size(), 1u);
    EXPECT_EQ(GetRecordedStateFlags(w) & RWS_COLOR_FORMAT, RWS_COLOR_FORMAT);
}

namespace {

// A reader whose QueryState answer follows its open file: OLE_E_ADVF while closed, else the number
// of opens so far beside the low bits of the first argument. It counts the questions that reach
// it and notes any entry while another thread is inside it.
class StateReader final : public VideoStream {
public:
    // Shared by all readers of this type and not reset by making a new one, so tests either reset
    // a counter or compare it with its earlier value.
    static std::atomic<int> s_questions, s_overlaps;
    static IWOXVideoImportPlugIn* Make() {
        auto* r = new StateReader;
        r->AddRef();
        return r;
    }
    // Puts the number of opens above the low four bits, so an answer kept from before a reopen
    // differs from a new one. Two opens and a first argument of 3 give 2 * 16 + 3 = 35. While
    // closed, neither number matters.
    static HRESULT Answer(int opens, bool open, uint32_t a) {
        return open ? HRESULT((opens << 4) | int(a & 0xF)) : OLE_E_ADVF;
    }
    // The temporary guard lives to the end of the whole return expression, which covers a method
    // that does nothing else.
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return Inside(*this), S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override {
        // Named here, because a temporary would be gone at the end of its own statement, before
        // the members are changed.
        Inside inside(*this);
        ++m_opens;
        m_open = true;
        return S_OK;
    }
    STDMETHODIMP CloseVideoStream() override {
        Inside inside(*this);
        m_open = false;
        return S_OK;
    }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo*) override { return Inside(*this), E_NOTIMPL; }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return Inside(*this), S_OK; }
    STDMETHODIMP EndFrameRead() override { return Inside(*this), S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t, uint32_t) override {
        return Inside(*this), E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t a, uint32_t, uint32_t, uint32_t) override {
        Inside inside(*this);
        ++s_questions;
        return Answer(m_opens, m_open, a);
    }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return Inside(*this), E_NOTIMPL; }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo*) override { return Inside(*this), E_NOTIMPL; }

private:
    struct Inside {
        // fetch_add gives the value before the addition, so anything but 0 means that another call
        // was still inside. The methods of this reader do not call each other, so such a call
        // comes from another thread.
        explicit Inside(StateReader& r) : reader(r) {
            if (reader.m_inside.fetch_add(1) != 0)
                ++s_overlaps;
        }
        ~Inside() { reader.m_inside.fetch_sub(1); }
        StateReader& reader;
    };
    std::atomic<int> m_inside{0};
    // These two are plain members, unlike the counter above. They rely on the wrapper letting only
    // one thread at a time into the reader.
    int m_opens = 0;
    bool m_open = false;
};
std::atomic<int> StateReader::s_questions{0}, StateReader::s_overlaps{0};

} // namespace

// The wrapper keeps the last state answer and repeats it for the same arguments, until another
// call enters the reader. The steps build on each other: each one starts from the open state and
// the kept answer that the previous step left.
TEST(ReaderWrapper, KeptStateAnswerLastsUntilTheReaderIsEnteredAgain) {
    Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&StateReader::Make));
    ASSERT_NE(plugIn.p, nullptr);
    CWOXVideoReaderWrapper* w = AsReaderWrapper(plugIn.p);
    IWOXVideoStream* s = w;
    IWOXVideoStreamWrapperSafeBuffer* safe = w;
    int64_t at = 0, time = 0;
    BITMAPINFOHEADER* bitmap = nullptr;
    IWOXVideoFrame* frame = nullptr;
    VideoStreamInfo info = {};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    struct Step {
        const char* name;
        std::function<void()> before; // what is done between the questions
        uint32_t a, b;                // the question's arguments
        bool reaches;                 // the reader is asked
        HRESULT answer;
    };
    const auto nothing = [] {};
    // What drops the kept answer is entering the reader, not success: its GetVideoFrame,
    // GetStreamTime and GetStreamInfo all fail, yet the next question reaches it again. Reopening
    // without a close counts as a second open, so first argument 3 then gives 35, and 51 after the
    // third open. Once detached, E_NOTIMPL comes without asking the reader, even though an answer
    // had been kept.
    const Step steps[] = {
        {"closed, first question", nothing, 0, 0, true, OLE_E_ADVF},
        {"closed, again", nothing, 0, 0, false, OLE_E_ADVF},
        {"opened", [&] { s->InitVideoStream("x", MEDIASUBTYPE_RGB24, 0); }, 0, 0, true, StateReader::Answer(1, true, 0)},
        {"the same question", nothing, 0, 0, false, StateReader::Answer(1, true, 0)},
        {"another first argument", nothing, 3, 0, true, StateReader::Answer(1, true, 3)},
        {"another second argument", nothing, 3, 1, true, StateReader::Answer(1, true, 3)},
        {"the same again", nothing, 3, 1, false, StateReader::Answer(1, true, 3)},
        {"after a frame", [&] { s->GetVideoFrame(2, &at, nullptr, &bitmap, 0, 0); }, 3, 1, true,
         StateReader::Answer(1, true, 3)},
        {"after a guarded frame", [&] { safe->GetVideoFrame(2, &at, nullptr, &frame, 0, nullptr, 0, 0); }, 3, 1,
         true, StateReader::Answer(1, true, 3)},
        {"after the stream time", [&] { s->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &time); }, 3,
         1, true, StateReader::Answer(1, true, 3)},
        {"after the description", [&] { s->GetStreamInfo(&info); }, 3, 1, true, StateReader::Answer(1, true, 3)},
        {"reopened", [&] { s->InitVideoStream("y", MEDIASUBTYPE_RGB24, 0); }, 3, 1, true,
         StateReader::Answer(2, true, 3)},
        {"closed", [&] { s->CloseVideoStream(); }, 3, 1, true, OLE_E_ADVF},
        {"opened once more", [&] { s->InitVideoStream("z", MEDIASUBTYPE_RGB24, 0); }, 3, 1, true,
         StateReader::Answer(3, true, 3)},
        {"without its instance", [&] { DetachReaderInstance(s); }, 3, 1, false, E_NOTIMPL},
        {"still without", nothing, 3, 1, false, E_NOTIMPL},
    };
    for (const Step& step : steps) {
        step.before();
        // Read after the step's action, so that only the question itself is counted.
        const int before = StateReader::s_questions.load();
        EXPECT_EQ(s->QueryState(step.a, step.b, 0, 0), step.answer) << step.name;
        EXPECT_EQ(StateReader::s_questions.load() - before, step.reaches ? 1 : 0) << step.name;
    }
}

// Two threads ask for the state while this one opens and closes. Every third step closes, so after
// step 4 there have been three opens and the file is open, which gives 48 + a; after step 3 it is
// closed and the answer is OLE_E_ADVF.
TEST(ReaderWrapper, StateQuestionsOnAnotherThreadFollowEveryReopen) {
    Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&StateReader::Make));
    ASSERT_NE(plugIn.p, nullptr);
    IWOXVideoStream* s = AsReaderWrapper(plugIn.p);
    StateReader::s_overlaps = 0;
    // Step j opens the file again, every third closes it; after step j the answer to first argument
    // a is Expected(j, a).
    const auto expected = [](int j, uint32_t a) { return StateReader::Answer(j - j / 3, j > 0 && j % 3 != 0, a); };
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, asked{0};
    std::thread asker([&] {
        for (uint32_t k = 0; !stop; ++k) {
            // Cycles through five arguments, as the other thread does at its own pace, so the two
            // keep replacing each other's kept answer.
            const uint32_t a = k % 5;
            const int first = done.load(std::memory_order_acquire);
            const HRESULT hr = s->QueryState(a, a, 0, 0);
            // The step running meanwhile may have been done, but none before the first.
            const int last = done.load(std::memory_order_acquire) + 1;
            // The answer may belong to any step from first to last. If done reads 7 both times,
            // steps 7 and 8 are allowed, giving 80 + a or 96 + a. An answer from step 6 or earlier
            // was out of date before the question was asked and counts as wrong.
            bool whole = false;
            for (int j = first; j <= last && !whole; ++j)
                whole = hr == expected(j, a);
            if (!whole)
                ++wrong;
            ++asked;
        }
    });
    // Used only by this thread, so it needs no atomic. This thread also makes all the steps
    // itself, so its own answers have to fit step j exactly, without the leeway the other thread
    // gets.
    int stale = 0;
    for (int j = 1; j <= 30000 || asked.load() < 30000; ++j) {
        if (j % 3 == 0)
            s->CloseVideoStream();
        else
            s->InitVideoStream("x", MEDIASUBTYPE_RGB24, 0);
        // Stored only once the step is complete. Announcing it earlier would let the other thread
        // take step j as its lower limit while the reader still rightly answers for step j - 1.
        done.store(j, std::memory_order_release);
        // Asked twice: the second answer is the kept one.
        for (int twice = 0; twice < 2; ++twice)
            if (s->QueryState(uint32_t(j % 5), uint32_t(j % 5), 0, 0) != expected(j, uint32_t(j % 5)))
                ++stale;
    }
    stop = true;
    asker.join();
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(wrong.load(), 0);
    // Questions, opens and closes came from two threads, and the reader saw no call begin while
    // another was inside it.
    EXPECT_EQ(StateReader::s_overlaps.load(), 0);
}
