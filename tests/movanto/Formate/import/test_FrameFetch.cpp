// Frames fetched for the program from plain readers and from wrappers, the aspect ratio of a
// stream description, and the reader description of a media file.
#include "Formate/import/FrameFetch.h"
#include "Formate/import/ReaderAspect.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"

#include "../../model/ArrangementFixture.h"
#include "../../model/TraceLogCapture.h"
#include "AviFixtures.h"
#include "TestSupport.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "video/Video1.h"

#include <dshow.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace avifixtures;

namespace {

// Owns one COM reference and releases it at scope end, so an ASSERT that returns early leaks
// nothing. The constructor adds no reference: it takes over the one the caller already holds.
// Copying is deleted because two holders would release the same reference twice. Tests pass
// &frame.p as an out parameter; p must be null at that moment, since an overwritten pointer is not
// released.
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

// SetUp runs once before the first test of the program, so the frame request services stand before
// a fetch needs them.
struct FrameServices : public ::testing::Environment {
    void SetUp() override { RegisterVideoFrameRequestServices(); }
};
// The initialiser runs before main, so the environment is known when the tests start. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto* const g_services = ::testing::AddGlobalTestEnvironment(new FrameServices);

// A plain reader with a status blob, a stream description and a picture of 32 or 24 bits.
class PlainReader final : public VideoStream, public IWOXStatus {
public:
    // GetStatus hands this out, while SetStatus stores into appliedBlob. Keeping the two apart
    // lets a test tell what was read from a reader from what was written to it.
    std::vector<uint8_t> blob;
    std::vector<uint8_t> appliedBlob;
    WOXHostInfo host = {};
    // A copy of the header that hi_VideoSize points to, because the pointer in the copied host
    // info need not stay valid after SetHostInfo returns.
    BITMAPINFOHEADER hostHeader = {};
    VideoStreamInfo info = {};
    // Returned by GetVideoFrame whatever the picture is, so a test can pair a failure with a good
    // picture or S_OK with a null one.
    HRESULT frameAnswer = S_OK;
    bool nullBitmap = false;
    // Header and pixels in one block, as a packed DIB. GetVideoFrame hands out a pointer into it,
    // which the next SetPicture may invalidate.
    std::vector<uint8_t> bitmap;

    static PlainReader* Make(int bits) {
        auto* r = new PlainReader;
        // The count starts at zero, so this takes the first reference. The caller owns it and
        // passes it to a Ref or to a project.
        r->VideoStream::AddRef();
        r->SetPicture(bits, 5, 3);
        r->info.vsi_Size = 608;
        r->info.vsi_ValidMask = VSI_VALID_BUILT_IN;
        r->info.vsi_FormatCode = VSI_FORMAT_AVI;
        r->info.vsi_Source = RECT{0, 0, 5, 3};
        return r;
    }
    void SetPicture(int bits, int w, int h) {
        // DIB rows are padded to four bytes. Five pixels of 24 bits are 120 bits, (120 + 31) / 32
        // = 4 words, so 16 bytes; at 32 bits the row has 20. A width of 0 gives a stride of 0 and
        // a bitmap that is a header alone.
        const int stride = ((w * bits + 31) / 32) * 4;
        bitmap.assign(sizeof(BITMAPINFOHEADER) + size_t(stride * h), 0);
        auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(bitmap.data());
        hd->biSize = sizeof(BITMAPINFOHEADER);
        hd->biWidth = w;
        hd->biHeight = h;
        hd->biPlanes = 1;
        hd->biBitCount = WORD(bits);
        // Neighbouring bytes differ by 7 modulo 256, so a copy that is shifted, or that swaps
        // colour and alpha bytes, does not compare equal. The first pixel byte, i = 40, is 281 -
        // 256 = 25.
        for (size_t i = sizeof(BITMAPINFOHEADER); i < bitmap.size(); ++i)
            bitmap[i] = uint8_t(i * 7 + 1);
    }
    // Answers for IWOXStatus here and leaves other ids, and a null out pointer, to the base. The
    // cast matters: with two interface bases, the status interface has an address of its own
    // inside the object, and handing out plain this would give callers the wrong method table.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object && IsEqualGUID(riid, IID_IWOXStatus)) {
            VideoStream::AddRef();
            *object = static_cast<IWOXStatus*>(this);
            return S_OK;
        }
        return VideoStream::QueryInterface(riid, object);
    }
    // Both bases declare AddRef and Release. One override for the two sends them to the same
    // counter, so a reference taken through one interface can be given back through the other.
    STDMETHODIMP_(ULONG) AddRef() override { return VideoStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return VideoStream::Release(); }
    LONG Refs() const { return m_refs.load(); }

    // Works in two calls: a null buffer asks for the size, then *size carries the buffer's
    // capacity in and the bytes written out. A buffer that is too small fails before anything is
    // copied.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        if (!buffer) {
            *size = int64_t(blob.size());
            return S_OK;
        }
        if (*size < int64_t(blob.size()))
            return E_FAIL;
        std::memcpy(buffer, blob.data(), blob.size());
        *size = int64_t(blob.size());
        return S_OK;
    }
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t) override {
        appliedBlob.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo* h) override {
        host = *h;
        hostHeader = *h->hi_VideoSize;
        return S_OK;
    }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* i) override {
        *i = info;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    // Hands out the reader's own memory, not a copy, and leaves both time values untouched. The
    // fetch therefore has to copy the picture before the reader changes it.
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER** frame, uint32_t, uint32_t) override {
        *frame = nullBitmap ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(bitmap.data());
        return frameAnswer;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* m) override {
        // FillReaderDescription is expected to store this id in the record, where
        // BlobRefreshedWheneverItChanges looks for it.
        m->imi_ModuleId = WOX_MODULE_ID_INTERNAL_AVI;
        return S_OK;
    }
};

// Gives the largest byte difference between a bottom-up frame with padded rows and a top-down
// reference without padding. A reference of another size gives 256, more than two bytes can differ
// by, so a size mismatch cannot pass as a small difference.
int MaxDifference(const BITMAPINFOHEADER* frame, const BYTE* bits, const Bytes& reference) {
    const int w = frame->biWidth, h = frame->biHeight;
    if (reference.size() != size_t(3 * w * h))
        return 256;
    // Rounds the row up to a multiple of four: 5 pixels give 15 + 3 = 18, masked to 16.
    const int stride = (3 * w + 3) & ~3;
    int worst = 0;
    // Row y of the reference lies at row h - 1 - y of the frame; with 288 rows, reference row 0 is
    // compared with stored row 287. Padding bytes are not compared.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst,
                             std::abs(int(bits[(h - 1 - y) * stride + x]) - int(reference[size_t(y * 3 * w + x)])));
    return worst;
}

} // namespace

// The rows show an order of precedence: a stated ratio beats the source rectangle, and so does a
// target rectangle. Standard sizes map to their display shape, so 720 x 576 gives 4/3 rather than
// 1.25. An empty or reversed rectangle, or a mask that marks nothing valid, gives -1. The last row
// is 2147483647 + 2147483648 = 4294967295 wide, which overflows 32-bit signed arithmetic.
TEST(ReaderAspect, StreamAspectFromItsDescription) {
    struct Case {
        uint32_t mask;
        RECT source, target;
        double stated, expected;
    } cases[] = {
        {VSI_VALID_SOURCE, {0, 0, 720, 576}, {}, 0, 4.0 / 3.0},
        {VSI_VALID_SOURCE, {0, 0, 352, 288}, {}, 0, 4.0 / 3.0},
        {VSI_VALID_SOURCE, {0, 0, 1280, 720}, {}, 0, 16.0 / 9.0},
        {VSI_VALID_SOURCE | VSI_VALID_ASPECT_RATIO, {0, 0, 720, 576}, {}, 1.7777, 1.7777},
        {VSI_VALID_SOURCE | VSI_VALID_TARGET, {0, 0, 720, 576}, {0, 0, 300, 100}, 0, 3.0},
        {VSI_VALID_TARGET, {}, {10, 10, 10, 50}, 0, -1.0},
        {VSI_VALID_SOURCE, {5, 5, 0, 20}, {}, 0, -1.0},
        {0, {0, 0, 720, 576}, {}, 0, -1.0},
        {VSI_VALID_SOURCE, {INT32_MIN, 0, INT32_MAX, 1}, {}, 0, 4294967295.0},
    };
    for (const Case& c : cases) {
        VideoStreamInfo info = {};
        info.vsi_Size = 608;
        info.vsi_ValidMask = c.mask;
        info.vsi_Source = c.source;
        info.vsi_Target = c.target;
        info.vsi_AspectRatio = c.stated;
        EXPECT_DOUBLE_EQ(GetStreamAspectRatio(info), c.expected) << c.source.right << "x" << c.source.bottom;
    }
    // A null reader or project gives the same -1 as a description without a usable ratio, so
    // callers have one value to check.
    EXPECT_EQ(GetReaderAspectRatio(nullptr), -1.0);
    EXPECT_EQ(GetProjektReaderAspectRatio(nullptr), -1.0);
}

// Fetches one 32-bit picture twice: first split into RGB24 and alpha, then unconverted. In both
// cases the frame has to be a copy, as the reader keeps its bitmap.
TEST(FrameFetch, PlainReaderFramesAreCheckedSplitAndOwned) {
    modeltest::TraceLogCapture log;
    Ref<PlainReader> reader(PlainReader::Make(32));
    int64_t position = 40;
    Ref<IWOXVideoFrame> frame;
    ASSERT_EQ(GetRGB24Frame(reader.p, &position, &frame.p, 0, "caller.cpp", 7), S_OK);
    ASSERT_NE(frame.p, nullptr);
    // The colour bytes land in an RGB24 plane, the fourth byte in the alpha plane.
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    ASSERT_EQ(h->biBitCount, 24);
    ASSERT_NE(frame->GetAlphaBits(), nullptr);
    const uint8_t* src = reader->bitmap.data() + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Each plane has its own row length for 5 pixels: 20 bytes in the source, 15 padded to
            // 16 in the colour plane, and 5 padded to 8 in the alpha plane. Pixel (2, 1) is thus
            // read at 28 and expected at 22 and 10.
            const uint8_t* s = src + y * 20 + x * 4;
            const uint8_t* d = frame->GetBits() + y * 16 + x * 3;
            EXPECT_EQ(std::memcmp(s, d, 3), 0);
            EXPECT_EQ(frame->GetAlphaBits()[y * 8 + x], s[3]);
        }
    // The missing guarded frame is reported as a warning, not as a failure: the same call returned
    // S_OK.
    EXPECT_TRUE(log.Has("WARNING VideoReader_GetFrame cannot get a threadsafe video frame"));

    // Without conversion the 32-bit picture comes as it is, in a frame of the caller's own.
    Ref<IWOXVideoFrame> raw;
    int64_t d = 0;
    ASSERT_EQ(VideoReader_GetFrame(reader.p, 2, &position, &d, &raw.p, 0, VRF_NO_CONVERSION, nullptr, 0, "c", 1),
              S_OK);
    EXPECT_EQ(raw->GetBitmapInfo()->biBitCount, 32);
    // A different address with equal contents shows a copy. The 60 bytes compared next are 3 rows
    // of 20.
    EXPECT_NE(raw->GetBits(), src);
    EXPECT_EQ(std::memcmp(raw->GetBits(), src, 60), 0);
}

// Success without a usable picture becomes E_UNEXPECTED, while the reader's own E_FAIL and S_FALSE
// come through unchanged. S_FALSE counts as success for SUCCEEDED yet brings no frame, so callers
// have to compare with S_OK.
TEST(FrameFetch, BadAnswersLeaveTheCallerWithoutFrame) {
    modeltest::TraceLogCapture log;
    Ref<PlainReader> reader(PlainReader::Make(24));
    int64_t position = 0;
    struct Case {
        HRESULT answer;
        bool nullBitmap;
        int width;
        HRESULT expected;
    } cases[] = {
        {S_OK, true, 5, E_UNEXPECTED},
        {S_OK, false, 0, E_UNEXPECTED},
        {E_FAIL, false, 5, E_FAIL},
        {S_FALSE, false, 5, S_FALSE},
    };
    for (const Case& c : cases) {
        reader->frameAnswer = c.answer;
        reader->nullBitmap = c.nullBitmap;
        reader->SetPicture(24, c.width, 3);
        // A bogus non-null pointer, so that finding null afterwards proves the fetch cleared it.
        // It must not be dereferenced or released.
        IWOXVideoFrame* frame = reinterpret_cast<IWOXVideoFrame*>(&position);
        EXPECT_EQ(GetRGB24Frame(reader.p, &position, &frame, 0, "caller.cpp", 99), c.expected);
        EXPECT_EQ(frame, nullptr);
    }
    // 0x8000FFFF is E_UNEXPECTED. The message carries the file name and line number passed into
    // the fetch, so the log points at the caller.
    EXPECT_TRUE(log.Has("caller.cpp(99): ERROR: VideoReader_GetFrame_internal failed (hr=0x8000FFFFL)"));
    IWOXVideoFrame* frame = nullptr;
    EXPECT_EQ(GetRGB24Frame(nullptr, &position, &frame, 0, "c", 1), E_POINTER);
    EXPECT_EQ(GetRGB24FrameFromSample(nullptr, &position, &frame, 0, "c", 1), E_POINTER);
    // A zeroed project has no reader, which is reported as E_INVALIDARG; a null project is
    // E_POINTER.
    ProjektInfo sample = {};
    EXPECT_EQ(GetRGB24FrameFromSample(&sample, &position, &frame, 0, "c", 1), E_INVALIDARG);
}

TEST(FrameFetch, WrappedAviFramesEqualFfmpegAndFreeTheWrapper) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    // Raw bgr24 video loses nothing in encoding, which is why the frames below can be held to a
    // difference of exactly 0.
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=352x288:rate=25:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    Ref<IWOXVideoImportPlugIn> plugIn(CreateReaderWrapper(&CreateAviVideoReader));
    ASSERT_NE(plugIn.p, nullptr);
    IWOXVideoStream* stream = AsReaderWrapper(plugIn.p);
    ASSERT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(stream->BeginFrameRead(2, 0, 0), S_OK);
    EXPECT_DOUBLE_EQ(GetReaderAspectRatio(stream), 4.0 / 3.0); // the standard size, not 352 / 288
    // The order goes forward and then back, so the reader has to seek and cannot pass by decoding
    // straight on.
    for (int n : {0, 7, 3}) {
        // At 25 frames a second each frame lasts 40 ms, so frame 7 is asked for at 280.
        int64_t position = n * 40;
        Ref<IWOXVideoFrame> frame;
        ASSERT_EQ(GetRGB24Frame(stream, &position, &frame.p, 0, "c", 1), S_OK);
        EXPECT_EQ(MaxDifference(frame->GetBitmapInfo(), frame->GetBits(), FfmpegFrame(dir, path, n)), 0) << n;
        EXPECT_NEAR(frame->GetAspectRatio(), 4.0 / 3.0, 1e-3);
        // The copy is the caller's: the guarded frame inside was given back.
        std::recursive_mutex* lock = GetWrapperLock(stream);
        bool free = false;
        // The attempt needs another thread: a recursive mutex lets its owner lock it again, so
        // try_lock here would succeed even with the guarded frame still held. The join makes the
        // result safe to read, and the unlock has to happen on the thread that locked.
        std::thread([&] {
            free = lock->try_lock();
            if (free)
                lock->unlock();
        }).join();
        EXPECT_TRUE(free);
    }
    // Starts as true, so the false expected below must have been written by IsMovieStream.
    bool compressed = true;
    EXPECT_TRUE(IsMovieStream(stream, &compressed));
    EXPECT_FALSE(compressed);
}

TEST(ReaderDescription, BlobRefreshedWheneverItChanges) {
    Ref<PlainReader> reader(PlainReader::Make(24));
    // Starts null, so the first fill has to create the record; later fills get the same pointer by
    // address and may replace it.
    ReaderDescription* record = nullptr;
    // Grown, same size with other bytes, shrunk, unchanged: the record always holds the reader's.
    const std::vector<std::vector<uint8_t>> blobs = {{1, 2, 3}, {1, 2, 3, 4, 5}, {9, 9, 9, 9, 9}, {7}, {7}};
    for (const auto& b : blobs) {
        reader->blob = b;
        EXPECT_TRUE(FillReaderDescription(&record, static_cast<IWOXVideoStream*>(reader.p)));
        ASSERT_NE(record, nullptr);
        // Checked with ASSERT because the comparison below reads that many bytes from the record.
        ASSERT_EQ(GetReaderDescriptionBlobSize(record), int64_t(b.size()));
        EXPECT_EQ(std::memcmp(record->rd_Blob, b.data(), b.size()), 0);
    }
    GUID module;
    // The record is addressed by byte offsets, so fields are copied out rather than read through a
    // cast pointer, which would demand alignment.
    std::memcpy(&module, record->rd_Record + RDR_MODULE_ID, sizeof module);
    EXPECT_TRUE(IsEqualGUID(module, WOX_MODULE_ID_INTERNAL_AVI));
    uint32_t size;
    std::memcpy(&size, record->rd_Record + RDR_SIZE, 4);
    EXPECT_EQ(size, 2240u);

    // The recorded blob and the arrangement's host record go back to a reader.
    Ref<PlainReader> other(PlainReader::Make(24));
    ProjektInfo arrangement = {};
    arrangement.pi_Res[0] = 720;
    arrangement.pi_Res[1] = 576;
    // The fraction shows that the tempo is cut, not rounded: 127.9 has to arrive as 127.
    arrangement.pi_BPM = 127.9;
    EXPECT_EQ(ApplyReaderStatus(static_cast<IWOXVideoStream*>(other.p), &arrangement, record), S_OK);
    EXPECT_EQ(other->appliedBlob, std::vector<uint8_t>{7});
    EXPECT_EQ(other->host.hi_Kind, 7u);
    EXPECT_EQ(other->host.hi_Tempo, 127);
    EXPECT_EQ(other->hostHeader.biWidth, 720);
    EXPECT_EQ(other->hostHeader.biHeight, 576);
    EXPECT_EQ(ApplyReaderStatus(nullptr, &arrangement, record), E_FAIL);

    // Takes the pointer's address so that it can clear it, leaving the caller no dangling record.
    FreeReaderDescription(&record);
    EXPECT_EQ(record, nullptr);
    EXPECT_FALSE(FillReaderDescription(nullptr, static_cast<IWOXVideoStream*>(reader.p)));
}

// For JPEG frames the height decides and the stated order is ignored: 480 lines give 2 and 8, 479
// give 1 and 1. For AVI the order counts when its mask bit is set: 1 gives 2 and 8, 2 gives 4 and
// 8, 0 gives 1 and 1. Order 2 without the bit also falls back to 1 and 1.
TEST(ReaderDescription, FieldOrderCodes) {
    struct Case {
        uint32_t format, mask, order;
        int32_t height, first, second;
    } cases[] = {
        {VSI_FORMAT_JPEG_FRAMES, 0, 0, 480, 2, 8},     {VSI_FORMAT_JPEG_FRAMES, VSI_VALID_FIELD_ORDER, 2, 576, 2, 8},
        {VSI_FORMAT_JPEG_FRAMES, 0, 0, 479, 1, 1},     {VSI_FORMAT_AVI, VSI_VALID_FIELD_ORDER, 1, 576, 2, 8},
        {VSI_FORMAT_AVI, VSI_VALID_FIELD_ORDER, 2, 576, 4, 8}, {VSI_FORMAT_AVI, VSI_VALID_FIELD_ORDER, 0, 576, 1, 1},
        {VSI_FORMAT_AVI, 0, 2, 576, 1, 1},
    };
    for (const Case& c : cases) {
        VideoStreamInfo info = {};
        info.vsi_FormatCode = c.format;
        info.vsi_ValidMask = c.mask;
        info.vsi_FieldOrder = c.order;
        info.vsi_Source = RECT{0, 0, 720, c.height};
        int32_t a = 0, b = 0;
        ChooseFieldOrderCodes(info, &a, &b);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
}

class FreedProject : public arrangementtest::ArrangementTest {};

TEST_F(FreedProject, LetsItsReaderAndDescriptionGo) {
    // Has to be registered before DeleteProjekt, as the hook is what lets go of the reader and the
    // description.
    AddProjektFreedHook(&FreeProjektReader);
    ProjektInfo* project = NewArrangement(1);
    ASSERT_NE(project, nullptr);
    auto* reader = PlainReader::Make(24);
    // Keeps the reader alive past the project; without it the count could not be read after
    // DeleteProjekt.
    reader->AddRef(); // the test's own
    // A plain assignment: the project takes over the reference that Make created.
    project->pi_VideoReader = reader;
    reader->blob = {1, 2};
    FillReaderDescription(&project->pi_ReaderDescription, static_cast<IWOXVideoStream*>(reader));
    // Still two, the project's and the test's, so filling the description kept no reference to the
    // reader.
    ASSERT_EQ(reader->Refs(), 2);
    DeleteProjekt(project);
    EXPECT_EQ(reader->Refs(), 1);
    reader->Release();
}
