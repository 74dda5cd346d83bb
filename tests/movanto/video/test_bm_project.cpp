// Frames of picture objects for callers outside the engine, checked against ImageMagick.
#include "video/bm_project.h"

#include "frames/PictureFiles.h"
#include "video/PhotoObjectServices.h"
#include "video/PhotoProjects.h"

#include "../model/ArrangementFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

// Returns the pixels as R, G, B bytes from the top row down, the layout ImageMagick writes for
// rgb:-. The frame's last row in memory is taken as the top one, whatever the sign of biHeight,
// and each stored B, G, R triple is reversed.
std::string TopDownRGB(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    // Rows are padded to a multiple of four bytes: a width of 40 gives 120 bytes and 20 gives 60,
    // both without padding, while 10 would give 32 for 30 bytes of pixels.
    const int w = h->biWidth, rows = std::abs(h->biHeight), stride = (3 * w + 3) & ~3;
    std::string out;
    for (int y = rows - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const BYTE* p = bits + y * stride + 3 * x;
            out += {char(p[2]), char(p[1]), char(p[0])};
        }
    return out;
}

class PictureObjectFramesTest : public ArrangementTest {
protected:
    // The base fixture comes first, then the services through which the picture objects are
    // reached.
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterPhotoObjectServices();
    }
};

} // namespace

// Turned by the object's quarter turns, the picture equals ImageMagick's clockwise rotation.
TEST_F(PictureObjectFramesTest, PictureAsStoredAndTurned) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("corners.png");
    // The marks differ at the corners, so that no turn or mirroring yields the same picture: one
    // red pixel at the top left, a lime block of 10x5 at the top right, a blue block of 10x5 at
    // the bottom left, and grey elsewhere.
    ASSERT_EQ(testsupport::RunCommand(
                  "convert -size 40x20 xc:gray -fill red -draw 'point 0,0' -fill lime "
                  "-draw 'rectangle 30,0 39,4' -fill blue -draw 'rectangle 0,15 9,19' -depth 8 '" +
                  png + "'"),
              0);
    ProjektInfo* movie = NewArrangement(1);
    ProjektInfo* photo = CreateBMPProject(png.c_str(), movie, 0);
    ASSERT_NE(photo, nullptr);
    PlayListEntry* object = AddObject(movie, 0, 0, 48000);
    ASSERT_NE(object, nullptr);
    object->ple_PI = photo;
    // The sample is put in directly from the photo's own list, without the object being counted as
    // a user of it.
    object->ple_Sample = CountedListFirst<SampleInfo>(photo->pi_SampleInfoList);
    // The object plays no counted sample: unhook it before the arrangement goes.
    struct Unhook {
        // A destructor does this because a failing ASSERT returns from the test at once. It still
        // runs then, and before the fixture's TearDown.
        PlayListEntry* o;
        ~Unhook() {
            o->ple_PI = nullptr;
            o->ple_Sample = nullptr;
        }
    } unhook{object};
    ASSERT_TRUE(IsPictureObject(object));

    // The fetched frame belongs to the caller, who gives it back with Release once its pixels are
    // copied.
    IWOXVideoFrame* stored = GetPictureObjectFrame(object);
    ASSERT_NE(stored, nullptr);
    std::string expected;
    // Raw output has no header: 40 x 20 pixels of three bytes make 2400 bytes, which can be
    // compared directly with the frame's copy.
    ASSERT_EQ(testsupport::RunCommand("convert '" + png + "' -depth 8 rgb:-", &expected), 0);
    EXPECT_EQ(TopDownRGB(stored), expected);
    stored->Release();

    for (int turns : {0, 1, 2, 3}) {
        SCOPED_TRACE(turns);
        SetPhotoRotation(object, turns);
        // One or three quarter turns swap the sides, so 40x20 becomes 20x40; none or two keep
        // them.
        const bool odd = turns & 1;
        // The size asked for is that of the turned picture.
        IWOXVideoFrame* turned = GetRotatedPictureObjectFrame(object, odd ? SIZE{20, 40} : SIZE{40, 20}, 0);
        ASSERT_NE(turned, nullptr);
        // The width needs its own check, since 20x40 and 40x20 both give 2400 bytes and the length
        // of the data can't tell them apart.
        EXPECT_EQ(turned->GetBitmapInfo()->biWidth, odd ? 20 : 40);
        expected.clear(); // the command's output is appended
        // ImageMagick turns clockwise in degrees, so three quarter turns are compared with -rotate
        // 270.
        ASSERT_EQ(testsupport::RunCommand("convert '" + png + "' -rotate " + std::to_string(90 * turns) +
                                              " -depth 8 rgb:-",
                                          &expected),
                  0);
        const std::string got = TopDownRGB(turned);
        // Comparing inside EXPECT_TRUE keeps 2400 raw bytes out of the failure message, which
        // names the first differing byte instead. At a width of 40, byte 120 is the red value of
        // the first pixel in the second row. With both ends given, mismatch stops at the shorter
        // string.
        EXPECT_TRUE(got == expected)
            << "first difference at byte "
            << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin()
            << " of " << got.size() << "/" << expected.size();
        turned->Release();
    }

    // Objects that are no pictures, or lie in no open arrangement, have no picture frame.
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    // This entry is linked into no arrangement. Its fields are then varied one at a time, to show
    // which of them denies the frame.
    PlayListEntry loose{};
    loose.ple_PI = photo;
    loose.ple_Sample = object->ple_Sample;
    // Project and sample are those of a valid picture here, so only the absent arrangement can be
    // the reason for the null.
    EXPECT_EQ(GetRotatedPictureObjectFrame(&loose, SIZE{40, 20}, 0), nullptr);
    // Now the project is still the photo, but the sample is a video one.
    loose.ple_Sample = &video;
    EXPECT_EQ(GetPictureObjectFrame(&loose), nullptr);
    EXPECT_EQ(GetPictureObjectFrame(nullptr), nullptr);
    loose.ple_Sample = object->ple_Sample;
    loose.ple_PI = movie; // no BMPObject
    EXPECT_EQ(GetPictureObjectFrame(&loose), nullptr);
}

namespace {

// The engine's entry as far as the picture fetch sees it: the plain entry's answers, and a record
// of the steps asked for.
class RecordingEntry : public IPictureObjectEntry {
public:
    // The output rectangle covers the whole output size, so the picture is positioned over the
    // full w x h area. The object is only pointed to and must outlive the entry.
    RecordingEntry(PlayListEntry* object, LONG w, LONG h) : plain(w, h, RECT{0, 0, w, h}), object(object) {}
    DWORD Flags() override { return plain.Flags(); }
    void AddFlags(DWORD f) override { plain.AddFlags(f); }
    SIZE OutputSize() override { return plain.OutputSize(); }
    double OutputAspect() override { return plain.OutputAspect(); }
    int32_t OutputFormatId() override { return plain.OutputFormatId(); }
    RECT Rectangle() override { return plain.Rectangle(); }
    // From here the answers are fixed so that nothing but the plain path applies: active,
    // unturned, no limits and no active effects.
    bool IsActive() override { return true; }
    int QuarterTurns() override { return 0; }
    int64_t PixelLimit() override { return 0; }
    bool NeedsEffects(uint32_t s) override { return plain.NeedsEffects(s); }
    bool SecondGroupApplies(uint32_t s) override { return plain.SecondGroupApplies(s); }
    int SecondGroupResult(uint32_t s) override { return plain.SecondGroupResult(s); }
    bool Level3Limit() override { return false; }
    bool Level4Limit(uint32_t) override { return false; }
    bool Fits() override { return true; }
    bool StageActive(PhotoStage) override { return false; }
    bool FormatEffectActive() override { return false; }
    bool Effect77Active() override { return false; }
    IWOXVideoFrame* ApplyCorrections(IWOXVideoFrame* f) override { return plain.ApplyCorrections(f); }
    IWOXVideoFrame* ResizePosRotate(IWOXVideoFrame* f, bool a) override {
        return plain.ResizePosRotate(f, a);
    }
    IWOXVideoFrame* DoSingleFX(IWOXVideoFrame* f) override { return plain.DoSingleFX(f); }
    IWOXVideoFrame* ApplySecondGroup(IWOXVideoFrame* f, uint32_t s) override {
        return plain.ApplySecondGroup(f, s);
    }

    PlayListEntry* Object() override { return object; }
    DWORD State() override { return state; }
    // Clears bits in the entry's own copy, so the fetch can acknowledge a state it has handled.
    void ClearState(DWORD bits) override { state &= ~bits; }
    // Each recorded step appends its name and a space, so the string holds the order of the calls
    // as well as their number.
    void ResetGPU() override { steps += "gpu "; }
    bool IsSpecialKind() override { return false; }
    void SpecialKindStep() override { steps += "special "; }
    void SetSourceRect(const RECT&) override { steps += "rect "; }
    bool EffectStep(IWOXVideoFrame**, uint32_t) override {
        steps += "effects ";
        return true;
    }
    // The result is switchable, which lets a test make this step fail and see what the fetch
    // returns.
    bool SingleFX(IWOXVideoFrame**) override {
        steps += "single ";
        return singleOk;
    }
    bool SecondSingleFXAllowed(uint32_t) override { return false; }
    bool SecondSingleFX(IWOXVideoFrame**, uint32_t) override { return true; }
    void RecordTime() override { steps += "time "; }
    int64_t RequestPosition() override { return 0; }
    // Reports success, so an E_FAIL from the prefetch can't have come from here.
    HRESULT ScheduleLoad() override {
        steps += "schedule ";
        return S_OK;
    }

    CPlainPhotoRenderEntry plain;
    PlayListEntry* object;
    DWORD state = 0;
    bool singleOk = true;
    std::string steps;
};

} // namespace

TEST_F(PictureObjectFramesTest, EngineEntryFetchesThePositionedPicture) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("p.png");
    ASSERT_EQ(testsupport::RunCommand("convert -size 40x20 xc:teal '" + png + "'"), 0);
    // The photo is made without a movie, and the object below is in no arrangement either; the
    // engine's entry supplies what the fetch needs.
    ProjektInfo* photo = CreateBMPProject(png.c_str(), nullptr, 0);
    ASSERT_NE(photo, nullptr);
    PlayListEntry object{};
    object.ple_PI = photo;
    object.ple_Sample = CountedListFirst<SampleInfo>(photo->pi_SampleInfoList);
    // With state 0 only the single effect step runs; with state 1 the GPU reset precedes it; and
    // when the step fails there is no frame, although the step was recorded.
    struct Case {
        DWORD state;
        bool singleOk;
        bool frame;
        const char* steps;
    } const cases[] = {
        {0, true, true, "single "}, {1, true, true, "gpu single "}, {0, false, false, "single "}};
    for (const Case& c : cases) {
        // A new entry for each case starts with an empty record. Its 80x40 output is twice the
        // picture's 40x20.
        RecordingEntry entry(&object, 80, 40);
        entry.state = c.state;
        entry.singleOk = c.singleOk;
        IWOXVideoFrame* frame = FetchPictureFrame(&entry, 0);
        EXPECT_EQ(frame != nullptr, c.frame);
        EXPECT_EQ(entry.steps, c.steps);
        if (frame) {
            // The frame has the size of the entry's output and not that of the stored picture.
            EXPECT_EQ(frame->GetBitmapInfo()->biWidth, 80);
            // The sign of biHeight only tells the row order, so the size is compared without it.
            EXPECT_EQ(std::abs(frame->GetBitmapInfo()->biHeight), 40);
            frame->Release();
        }
    }
    // The picture loads at once here, so nothing is scheduled.
    RecordingEntry entry(&object, 80, 40);
    EXPECT_EQ(PrefetchPictureFrame(&entry), E_FAIL);
    EXPECT_EQ(entry.steps, "");
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    // The entry holds a pointer to the object, so it sees the exchanged sample without being made
    // anew.
    object.ple_Sample = &video;
    EXPECT_EQ(FetchPictureFrame(&entry, 0), nullptr);
    EXPECT_EQ(PrefetchPictureFrame(&entry), E_FAIL);
    EXPECT_EQ(FetchPictureFrame(nullptr, 0), nullptr);
    EXPECT_EQ(PrefetchPictureFrame(nullptr), E_FAIL);
}

// The preview lands in the rectangle of the device context, scaled, and nowhere else.
TEST_F(PictureObjectFramesTest, PreviewIsDrawnIntoTheRectangle) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string png = folder.file("teal.png");
    ASSERT_EQ(testsupport::RunCommand("convert -size 40x20 xc:'rgb(0,128,128)' '" + png + "'"), 0);
    ProjektInfo* photo = CreateBMPProject(png.c_str(), nullptr, 0);
    ASSERT_NE(photo, nullptr);
    PlayListEntry object{};
    object.ple_PI = photo;
    object.ple_Sample = CountedListFirst<SampleInfo>(photo->pi_SampleInfoList);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 100;
    info.bmiHeader.biHeight = 60;
    info.bmiHeader.biPlanes = 1;
    // At 24 bits a pixel holds the colour exactly, so GetPixel can be compared with RGB(0, 128,
    // 128) without a tolerance.
    info.bmiHeader.biBitCount = 24;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Read before drawing, so the test needs no assumption about the bitmap's first contents.
    const COLORREF outside = GetPixel(dc, 5, 5);
    // The rectangle is 80x40, exactly twice the picture in both directions, so it is filled to its
    // edges.
    EXPECT_TRUE(DrawBMPProjectPreview(dc, &object, RECT{10, 10, 90, 50}));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 128, 128));
    // Right and bottom are exclusive: for the rectangle 10, 10, 90, 50 the last pixel inside is
    // 89, 49.
    EXPECT_EQ(GetPixel(dc, 89, 49), RGB(0, 128, 128));
    EXPECT_EQ(GetPixel(dc, 5, 5), outside);
    EXPECT_EQ(GetPixel(dc, 95, 55), outside);
    EXPECT_FALSE(DrawBMPProjectPreview(dc, &object, RECT{10, 10, 10, 50})); // empty rectangle
    EXPECT_FALSE(DrawBMPProjectPreview(nullptr, &object, RECT{10, 10, 90, 50}));
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
