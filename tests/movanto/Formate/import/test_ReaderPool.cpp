// The reader pool lending instances of a fake module to pooled wrappers: reuse by wrapper, take-over
// with the recorded state replayed, growth by what one engine frame needs, ownerless entries, and
// the hardware admission.
#include "Formate/import/FrameFetch.h"
#include "Formate/import/ReaderPool.h"
#include "Formate/import/vids_avi.h"

#include "AviFixtures.h"
#include "video/Video1.h"

#include <dshow.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// These are ids GetModuleColour knows, and the colour test relies on that, so they cannot be
// swapped for arbitrary ones.
const GUID kModuleA = {0x56D398DF, 0xF37D, 0x4D6D, {0x94, 0xCC, 0x8B, 0x3E, 0xA3, 0x6C, 0x3A, 0x39}};
const GUID kModuleB = {0xB9C7DA5C, 0x0ADE, 0x459A, {0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67, 0x26}};

// A reader instance that keeps what was done to it: the open file, reading, the status blob.
class PoolReader final : public VideoStream, public IWOXStatus {
public:
    // s_made counts the calls of Make and shows whether the pool reused an instance; s_alive
    // follows constructor and destructor and shows leaks. Both are atomic because one test also
    // drives the pool from a second thread.
    static std::atomic<int> s_made, s_alive;
    std::string path;
    bool reading = false;
    int opens = 0;
    std::vector<uint8_t> blob;
    std::vector<uint8_t> bitmap = std::vector<uint8_t>(sizeof(BITMAPINFOHEADER) + 12, 0);

    // Has the signature the pool's wrappers take as their factory, and hands out the new instance
    // with one reference.
    static IWOXVideoImportPlugIn* Make() {
        auto* r = new PoolReader;
        r->VideoStream::AddRef();
        ++s_made;
        return r;
    }
    PoolReader() {
        ++s_alive;
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(bitmap.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = 2;
        h->biHeight = 2;
        h->biPlanes = 1;
        h->biBitCount = 24;
    }
    ~PoolReader() override { --s_alive; }
    // Both bases are COM interfaces, so the status pointer needs its own cast to get the right
    // base address. A null object falls through to the base class.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualGUID(riid, IID_IWOXStatus)) {
            VideoStream::AddRef();
            *object = static_cast<IWOXStatus*>(this);
            return S_OK;
        }
        return VideoStream::QueryInterface(riid, object);
    }
    // Both interfaces share the count of VideoStream, so a reference gained through IWOXStatus can
    // be released through it.
    STDMETHODIMP_(ULONG) AddRef() override { return VideoStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return VideoStream::Release(); }
    // A null buffer asks for the length alone; the length is set in either case, so a caller can
    // ask first and fetch afterwards.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        if (buffer)
            std::memcpy(buffer, blob.data(), blob.size());
        *size = int64_t(blob.size());
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void* b, int64_t size, uint32_t) override {
        blob.assign(static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + size);
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    // opens is not set back anywhere, so each replayed opening after a take-over shows up in it.
    STDMETHODIMP InitVideoStream(const char* p, GUID, uint32_t) override {
        path = p;
        ++opens;
        return S_OK;
    }
    // Leaves reading alone on purpose of the checks: a reader that was closed without EndFrameRead
    // can be told from one that was stopped properly.
    STDMETHODIMP CloseVideoStream() override {
        path.clear();
        return S_OK;
    }
    // A closed reader still fills in the info but answers with an error, so the result has to be
    // checked before the info is used.
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        info->vsi_ValidMask = VSI_VALID_BUILT_IN;
        info->vsi_Source = RECT{0, 0, 2, 2};
        return path.empty() ? OLE_E_ADVF : S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override {
        reading = true;
        return S_OK;
    }
    STDMETHODIMP EndFrameRead() override {
        reading = false;
        return S_OK;
    }
    // Succeeds only when the file is open and reading has begun. A wrapper that took over an
    // instance without replaying both calls would therefore fail here. The bitmap stays the
    // reader's property.
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER** frame, uint32_t, uint32_t) override {
        if (path.empty() || !reading)
            return OLE_E_ADVF;
        *frame = reinterpret_cast<BITMAPINFOHEADER*>(bitmap.data());
        return S_OK;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo*) override { return E_NOTIMPL; }
};
std::atomic<int> PoolReader::s_made{0}, PoolReader::s_alive{0};

// A pooled wrapper's stream interface (one reference).
IWOXVideoStream* Pooled(CVideoReaderPoolManager& pool, const GUID& module, uint32_t flags = 0) {
    // Creating the wrapper makes no reader yet; Make runs when the wrapper first needs an
    // instance.
    IWOXVideoImportPlugIn* plugIn = CreatePooledReaderWrapper(&PoolReader::Make, &pool, flags, module);
    return AsReaderWrapper(plugIn);
}

// The instance the wrapper reads through now.
PoolReader* Current(IWOXVideoStream* s) {
    // The cast holds only for wrappers created with PoolReader::Make. The result is null while the
    // wrapper has no instance, carries no reference of its own, and may change with the next read
    // of another wrapper.
    return static_cast<PoolReader*>(AsReaderWrapper(s)->CurrentInstance());
}

// The position is passed as the address of a local copy, so nothing a reader writes there reaches
// the caller. The first argument matches the one the tests give to BeginFrameRead.
HRESULT Frame(IWOXVideoStream* s, int64_t at) {
    BITMAPINFOHEADER* bitmap = nullptr;
    return s->GetVideoFrame(2, &at, nullptr, &bitmap, 0, 0);
}

class ReaderPool : public ::testing::Test {
protected:
    // The made count and the hardware state are process-wide, so they are put back before each
    // test. s_alive is not reset: a reader left over by an earlier test has to stay visible.
    void SetUp() override {
        PoolReader::s_made = 0;
        SetHardwareReaderQueries(nullptr);
        ResetHardwareReaderCounter();
    }
    void TearDown() override {
        // Entries outlive their wrappers, so the pool must let go of its readers before the live
        // count can reach 0.
        pool.ReleaseAllPoolReaders();
        EXPECT_EQ(PoolReader::s_alive.load(), 0);
        SetHardwareReaderQueries(nullptr);
        ResetHardwareReaderCounter();
    }
    CVideoReaderPoolManager pool;
};

} // namespace

TEST_F(ReaderPool, FirstQuestionObtainsAnInstanceAndFarFramesKeepIt) {
    IWOXVideoStream* s = Pooled(pool, kModuleA);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(IsReaderAttached(s));
    void* status = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IWOXStatus, &status), S_OK); // the instance's interfaces answer
    static_cast<IUnknown*>(status)->Release();
    ASSERT_EQ(s->InitVideoStream("a.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
    // Jumps far forward and back. An extra instance would raise s_made above 1, and a reopening
    // would raise opens above 1.
    for (int64_t at : {0, 5000, 100, 90000})
        EXPECT_EQ(Frame(s, at), S_OK) << at;
    EXPECT_EQ(PoolReader::s_made.load(), 1);
    EXPECT_EQ(pool.CountPoolReaders(kModuleA, 0), 1);
    EXPECT_EQ(Current(s)->opens, 1);
    s->Release();
}

// Wrapper b is set up last, so the first step already forces a take-over. Without a replay, a
// would find b.mpg and the blob {9} in the shared instance; the repeated step of a covers the read
// where nothing changes hands.
TEST_F(ReaderPool, TwoWrappersOfOneInstanceTakeItOverWithTheirState) {
    IWOXVideoStream* a = Pooled(pool, kModuleA);
    IWOXVideoStream* b = Pooled(pool, kModuleA);
    const uint8_t blobA[] = {1, 2}, blobB[] = {9};
    ASSERT_EQ(a->InitVideoStream("a.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(AsReaderWrapper(a)->SetStatus(blobA, 2, 0), S_OK);
    ASSERT_EQ(a->BeginFrameRead(2, 0, 0), S_OK);
    ASSERT_EQ(b->InitVideoStream("b.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(AsReaderWrapper(b)->SetStatus(blobB, 1, 0), S_OK);
    ASSERT_EQ(b->BeginFrameRead(2, 0, 0), S_OK);
    struct Step {
        IWOXVideoStream* s;
        const char* path;
        std::vector<uint8_t> blob;
    } steps[] = {{a, "a.mpg", {1, 2}}, {b, "b.mpg", {9}}, {a, "a.mpg", {1, 2}}, {a, "a.mpg", {1, 2}}, {b, "b.mpg", {9}}};
    for (const Step& step : steps) {
        ASSERT_EQ(Frame(step.s, 40), S_OK) << step.path;
        PoolReader* r = Current(step.s);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->path, step.path);
        EXPECT_EQ(r->blob, step.blob);
        EXPECT_TRUE(r->reading);
    }
    // No engine frame was announced, so the alternating reads did not make the pool grow.
    EXPECT_EQ(PoolReader::s_made.load(), 1);
    EXPECT_FALSE(IsReaderAttached(a)); // b holds it now
    a->Release();
    b->Release();
}

TEST_F(ReaderPool, AnEngineFrameNeedingTwoGrowsTheModuleToTwo) {
    IWOXVideoStream* a = Pooled(pool, kModuleA);
    IWOXVideoStream* b = Pooled(pool, kModuleA);
    for (auto [s, path] : {std::pair{a, "a.mpg"}, std::pair{b, "b.mpg"}}) {
        ASSERT_EQ(s->InitVideoStream(path, MEDIASUBTYPE_RGB24, 0), S_OK);
        ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
    }
    for (int frame = 0; frame < 3; ++frame) {
        // The two calls bracket one engine frame. Both wrappers read the same module inside it,
        // which is what raises the need to 2; the same reads outside a bracket leave it at 1, as
        // in the test above.
        NotifyEngineFrame(true);
        EXPECT_EQ(Frame(a, frame * 40), S_OK);
        EXPECT_EQ(Frame(b, frame * 40), S_OK);
        NotifyEngineFrame(false);
    }
    // Two and not more after three such frames: growth stops at the need.
    EXPECT_EQ(PoolReader::s_made.load(), 2);
    EXPECT_EQ(pool.ProcessorNeed(kModuleA), 2);
    // Each keeps its own instance now: no more opens.
    PoolReader *ra = Current(a), *rb = Current(b);
    ASSERT_NE(ra, rb);
    // Taken as a base line because take-overs before the growth may have reopened files. From here
    // on the sum must stand still, however the two wrappers alternate.
    const int opens = ra->opens + rb->opens;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Frame(a, 5000 * i), S_OK);
        EXPECT_EQ(Frame(b, 40 * i), S_OK);
    }
    EXPECT_EQ(Current(a)->path, "a.mpg");
    EXPECT_EQ(Current(b)->path, "b.mpg");
    EXPECT_EQ(Current(a)->opens + Current(b)->opens, opens);
    // The need falls back to 1, its lowest value, not to 0.
    pool.ResetPoolNeeds();
    EXPECT_EQ(pool.ProcessorNeed(kModuleA), 1);
    a->Release();
    b->Release();
}

TEST_F(ReaderPool, AWrapperGoingLeavesItsEntryOwnerlessAndRemovalStopsTheReader) {
    IWOXVideoStream* a = Pooled(pool, kModuleA);
    ASSERT_EQ(a->InitVideoStream("a.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(a->BeginFrameRead(2, 0, 0), S_OK);
    ASSERT_EQ(Frame(a, 0), S_OK);
    std::string text;
    int64_t position = -1;
    ASSERT_TRUE(pool.DescribePoolEntry(0, &text, &position));
    EXPECT_EQ(text, "a.mpg [CPU]");
    a->Release();
    // The entry and its reader stay in the pool for the next wrapper; just the path goes from the
    // description.
    EXPECT_EQ(pool.GetPoolEntryCount(), 1);
    ASSERT_TRUE(pool.DescribePoolEntry(0, &text, &position));
    EXPECT_EQ(text, " [CPU]");
    EXPECT_EQ(PoolReader::s_alive.load(), 1);

    IWOXVideoStream* b = Pooled(pool, kModuleA);
    ASSERT_EQ(b->InitVideoStream("b.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(b->BeginFrameRead(2, 0, 0), S_OK);
    ASSERT_EQ(Frame(b, 0), S_OK); // takes the ownerless instance over
    EXPECT_EQ(PoolReader::s_made.load(), 1);
    PoolReader* r = Current(b);
    // Keeps the reader alive after the pool drops it, so that its state can be looked at below.
    r->AddRef();
    EXPECT_TRUE(RemoveFromPool(b));
    EXPECT_EQ(pool.GetPoolEntryCount(), 0);
    // Both must hold: CloseVideoStream clears the path and EndFrameRead clears reading, so the
    // removal has to have made both calls.
    EXPECT_TRUE(r->path.empty());
    EXPECT_FALSE(r->reading);
    r->Release();
    // The wrapper has no entry any more, so a second removal reports false and does no harm.
    EXPECT_FALSE(RemoveFromPool(b));
    b->Release();
}

// A thread inside the wrapper (its own lock held) that then needs the shared lock, while another
// thread removes the wrapper from the pool or the shut-down releases every reader: both finish,
// whoever comes first.
TEST_F(ReaderPool, RemovalWaitsForAThreadInsideTheWrapperInsteadOfDeadlocking) {
    // The release of every reader gives no result, so its entry returns true and the check of the
    // result says something for the first entry alone.
    const struct {
        const char* name;
        std::function<bool(CVideoReaderPoolManager&, IWOXVideoStream*)> remove;
    } removals[] = {
        {"removal of the wrapper", [](CVideoReaderPoolManager&, IWOXVideoStream* s) { return RemoveFromPool(s); }},
        {"release of every reader",
         [](CVideoReaderPoolManager& p, IWOXVideoStream*) {
             p.ReleaseAllPoolReaders();
             return true;
         }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.name);
        IWOXVideoStream* a = Pooled(pool, kModuleA);
        ASSERT_EQ(a->InitVideoStream("a.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
        ASSERT_EQ(a->BeginFrameRead(2, 0, 0), S_OK);
        ASSERT_EQ(Frame(a, 0), S_OK);
        CWOXVideoReaderWrapper* w = AsReaderWrapper(a);
        ASSERT_NE(w, nullptr);
        std::promise<void> inside;
        std::atomic<bool> removing{false};
        std::thread reader([&] {
            // The order under test is the wrapper's own lock first and the shared lock second. A
            // removal that held the shared lock while waiting for the own lock would close the
            // circle.
            std::lock_guard own(w->OwnLock());
            // Signalled with the own lock held, so the removal cannot start before this thread is
            // inside.
            inside.set_value();
            // Give the removal time to start and, in the wrong order, take the shared lock first.
            for (int i = 0; i < 200 && !removing.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The flag is set just before the removal is called, so this pause gives the removal
            // time to reach its first lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard shared(GetSharedReaderLock());
        });
        inside.get_future().wait();
        auto done = std::async(std::launch::async, [&] {
            removing = true;
            return removal.remove(pool, a);
        });
        // A limit on the wait turns a deadlock into a failure. Leaving the scope normally would
        // not work: the future of std::async waits for its task when destroyed, and destroying a
        // joinable thread ends the program.
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the removal and the thread inside the wrapper wait for each other";
            std::_Exit(1); // both threads are stuck for good
        }
        EXPECT_TRUE(done.get());
        reader.join();
        EXPECT_EQ(pool.GetPoolEntryCount(), 0);
        // The wrapper fetches a new instance at its next read.
        EXPECT_EQ(Current(a), nullptr);
        a->Release();
    }
}

TEST_F(ReaderPool, UnadmittedHardwareTakesAProcessorInstanceOfItsOwnModule) {
    // Hardware reading is allowed, but the two queries about the card are unset, so no card can be
    // shown to have room and the hardware reader is not admitted.
    static const HardwareReaderQueries queries = {[] { return true; }, nullptr, nullptr};
    SetHardwareReaderQueries(&queries);
    IWOXVideoStream* a = Pooled(pool, kModuleA);
    ASSERT_EQ(a->InitVideoStream("a.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(a->BeginFrameRead(2, 0, 0), S_OK);
    IWOXVideoStream* b = Pooled(pool, kModuleB, 0x4);
    // The wish stays recorded in the wrapper even though it is not granted.
    EXPECT_TRUE(IsHardwareReaderWanted(b));
    ASSERT_EQ(b->InitVideoStream("b.mpg", MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(b->BeginFrameRead(2, 0, 0), S_OK);
    ASSERT_EQ(Frame(b, 0), S_OK);
    ASSERT_EQ(Frame(a, 0), S_OK);
    // One instance under each id: the fallback of b neither borrows the reader of a nor is counted
    // under its module.
    EXPECT_EQ(pool.CountPoolReaders(kModuleA, 2), 1);
    EXPECT_EQ(pool.CountPoolReaders(kModuleB, 2), 1);
    EXPECT_EQ(pool.CountPoolReaders(GUID{}, 1), 0);
    EXPECT_EQ(Current(a)->path, "a.mpg");
    EXPECT_EQ(Current(b)->path, "b.mpg");
    a->Release();
    b->Release();
}

TEST(ReaderPoolNumbers, LowestFreeNumberAndModuleColours) {
    // Numbers start at 1. The cases cover a gap in the middle, a free start, an empty list, an
    // unsorted list without a gap, and duplicates: {1, 1, 2} gives 3, where counting the entries
    // would give 4.
    struct Case {
        std::vector<int32_t> used;
        int32_t expected;
    } cases[] = {{{1, 2, 4}, 3}, {{2, 3}, 1}, {{}, 1}, {{3, 1, 2}, 4}, {{1, 1, 2}, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(LowestFreeReaderNumber(c.used), c.expected);
    COLORREF colour = 0;
    EXPECT_TRUE(GetModuleColour(kModuleA, &colour));
    // A COLORREF keeps red in the lowest byte, so this is red and the next one, with green and
    // blue full, is cyan.
    EXPECT_EQ(colour, COLORREF(0x0000FF));
    EXPECT_TRUE(GetModuleColour(kModuleB, &colour));
    EXPECT_EQ(colour, COLORREF(0xFFFF00));
    EXPECT_FALSE(GetModuleColour(GUID{}, &colour));
}

namespace {
struct Card {
    const char* renderer;
    uint64_t total, used;
};
// The query lambdas capture nothing and read the card from here, so it has to be set before the
// admission is asked.
Card g_card;
} // namespace

TEST(HardwareAdmission, FreeVideoMemoryAgainstTheReaderSize) {
    // The reader size is pixels times a factor that depends on the renderer: 1440 x 1080 = 1555200
    // pixels give 85536000 bytes for NVIDIA and 46656000 for ATI.
    const uint64_t nvidia = 1440ull * 1080 * 55, ati = 1440ull * 1080 * 30;
    // Total minus used must be greater than the reader size, so nvidia + 1001 with 1000 used
    // passes by one byte. The case with more used than total matters because an unsigned
    // difference would wrap round to a huge amount of free memory.
    struct Case {
        bool allowed;
        bool card;
        Card value;
        bool expected;
    } cases[] = {
        {true, true, {"NVIDIA GeForce", 1ull << 30, 0}, true},
        {true, true, {"NVIDIA GeForce", nvidia + 1000, 1000}, false}, // exactly the reader size is not enough
        {true, true, {"NVIDIA GeForce", nvidia + 1001, 1000}, true},
        {true, true, {"ATI Radeon", ati + 1, 0}, true},
        {true, true, {"ATI Radeon", ati, 0}, false},
        {true, true, {"Mesa llvmpipe", 1ull << 34, 0}, false}, // unknown renderer
        {true, true, {"NVIDIA", 0, 0}, false},                 // no memory told
        {true, true, {"NVIDIA", 1ull << 30, 1ull << 31}, false}, // more used than there is
        {true, false, {}, false},                               // no graphics card information
        {false, false, {}, true},                               // hardware reading not allowed at all
    };
    for (const Case& c : cases) {
        g_card = c.value;
        HardwareReaderQueries q;
        // An unset query stands for "not allowed". The expected answer is then true whatever the
        // card, since the memory check does not apply.
        if (c.allowed)
            q.hardwareReadingAllowed = [] { return true; };
        if (c.card) {
            q.videoHardwareInformation = [](std::string* name, uint64_t* total) {
                *name = g_card.renderer;
                *total = g_card.total;
                return true;
            };
            q.usedVideoResources = [](uint64_t* used) {
                *used = g_card.used;
                return true;
            };
        }
        SetHardwareReaderQueries(&q);
        // Starts each case from the same count, so an admission in one case cannot weigh on the
        // next.
        ResetHardwareReaderCounter();
        EXPECT_EQ(IsReaderPossibleForFrameSize(1440, 1080), c.expected) << c.value.renderer << " " << c.value.total;
    }
    SetHardwareReaderQueries(nullptr);
    ResetHardwareReaderCounter();
    EXPECT_EQ(GetTotalVideoMemory(), 0u);
}

TEST(HardwareAdmission, NoMpegPropertyModuleDescribesNothing) {
    // Start values differ from the expected ones, so the checks prove that the outputs are cleared
    // on failure and not merely left alone.
    int32_t w = 7, h = 7;
    bool second = true, possible = true;
    EXPECT_FALSE(GetMpegProperties("/no/such.mpg", &w, &h, &second));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(second);
    EXPECT_FALSE(IsHardwareReaderPossibleForFile("/no/such.mpg", &possible));
    EXPECT_FALSE(possible);
    EXPECT_FALSE(GetMpegProperties(nullptr, &w, &h, &second));
}

TEST(ReaderPoolAvi, TwoClipsSharingOneAviReaderGiveFfmpegsFrames) {
    if (!avifixtures::HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    RegisterVideoFrameRequestServices();
    testsupport::ScopedTempDir dir;
    const std::string one = dir.file("one.avi"), two = dir.file("two.avi");
    // Two different test pictures, so a frame from the wrong clip shows as a difference; raw video
    // loses nothing, so an exact match can be demanded below.
    ASSERT_TRUE(avifixtures::MakeAvi(one, "testsrc=size=64x48:rate=25:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    ASSERT_TRUE(avifixtures::MakeAvi(two, "testsrc2=size=64x48:rate=25:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    CVideoReaderPoolManager pool;
    IWOXVideoImportPlugIn* pa = CreatePooledReaderWrapper(&CreateAviVideoReader, &pool, 0, kModuleB);
    IWOXVideoImportPlugIn* pb = CreatePooledReaderWrapper(&CreateAviVideoReader, &pool, 0, kModuleB);
    IWOXVideoStream *a = AsReaderWrapper(pa), *b = AsReaderWrapper(pb);
    for (auto [s, path] : {std::pair{a, one}, std::pair{b, two}}) {
        ASSERT_EQ(s->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        ASSERT_EQ(s->BeginFrameRead(2, 0, 0), S_OK);
    }
    // One instance goes back and forth, reopening each clip; every frame is that clip's.
    struct Step {
        IWOXVideoStream* s;
        const std::string* path;
        int n;
    } steps[] = {{a, &one, 3}, {b, &two, 3}, {a, &one, 20}, {b, &two, 0}, {b, &two, 24}, {a, &one, 1}};
    // The steps go forward and back, with and without a change of clip, and include the first
    // frame and the last one (24 of 0 to 24).
    for (const Step& step : steps) {
        // At 25 frames a second a frame lasts 40 ms, so frame 20 is asked for at 800.
        int64_t position = step.n * 40;
        IWOXVideoFrame* frame = nullptr;
        ASSERT_EQ(GetRGB24Frame(step.s, &position, &frame, 0, __FILE__, __LINE__), S_OK) << *step.path;
        const avifixtures::Bytes reference = avifixtures::FfmpegFrame(dir, *step.path, step.n);
        const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
        ASSERT_EQ(reference.size(), size_t(64 * 48 * 3));
        // The bitmap is stored bottom-up and the reference top-down: row 0 of the reference is
        // compared with row 47, at byte 9024. A row takes 64 x 3 = 192 bytes, a multiple of 4, so
        // there is no padding to step over.
        int worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64 * 3; ++x)
                worst = std::max(worst, std::abs(int(frame->GetBits()[(47 - y) * 192 + x]) -
                                                 int(reference[size_t(y * 192 + x)])));
        EXPECT_EQ(worst, 0) << *step.path << " frame " << step.n;
        EXPECT_EQ(h->biWidth, 64);
        frame->Release();
    }
    // Both wrappers were served by this one instance, so the frames above did come through
    // take-overs.
    EXPECT_EQ(pool.CountPoolReaders(kModuleB, 2), 1);
    pa->Release();
    pb->Release();
    // Releasing the wrappers leaves the entry behind; the pool has to be emptied by its own call.
    pool.ReleaseAllPoolReaders();
    EXPECT_EQ(pool.GetPoolEntryCount(), 0);
}
