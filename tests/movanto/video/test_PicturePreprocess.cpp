// The picture pre-processing before the resize and the effect commands: deinterlacing, red-eye
// removal (with regions that reach the picture's right and bottom edge), the relative region
// rectangles, the exclusive effect groups, the cover zoom, and which frames pass unchanged.
#include "video/PicturePreprocess.h"

#include "../model/ArrangementFixture.h"

#include "Formate/import/ImportInterfaces.h"
#include "audio/samples/SaveSampleBase.h"
#include "frames/DeInterlacer.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ObjectList.h"
#include "core/ProgramListeners.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/VideoEngineFlags.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <cstring>
#include <map>
#include <vector>

namespace {

// A 24-bit bottom-up bitmap in memory. The bytes start as zero, so row padding is defined and
// whole buffers can be compared.
struct Picture {
    Picture(int w, int h) : width(w), height(h), stride((w * 3 + 3) & ~3), bits(size_t(stride) * h) {
        header = BITMAPINFOHEADER{};
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
    }
    BYTE* At(int x, int y) { return bits.data() + size_t(height - 1 - y) * stride + 3 * x; } // top-down
    void Fill(BYTE b, BYTE g, BYTE r) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                BYTE* p = At(x, y);
                p[0] = b, p[1] = g, p[2] = r;
            }
    }
    // Members are initialised in the order of their declaration. The size of bits is computed from
    // stride, so stride has to stay in front of it.
    int width, height, stride;
    std::vector<BYTE> bits;
    BITMAPINFOHEADER header;
};

// An object with its own sample and project, all zero except for the kind and the effect defaults.
// The object points to its neighbours in the same struct, so a copied PictureObject would still
// refer to the first one's members.
struct PictureObject {
    PictureObject(uint32_t kind = SI_PICTURE) {
        sample.si_Flags = kind;
        object.ple_Sample = &sample;
        object.ple_PI = &project;
        SetNewObjectEffectDefaults(&object);
    }
    SampleInfo sample{};
    ProjektInfo project{};
    PlayListEntry object{};
};

TEST(PicturePreprocess, DeinterlaceAveragesTheReplacedLines) {
    // Height 2: line 0 stays, line 1 becomes its copy.
    Picture two(3, 2);
    two.At(0, 0)[0] = 10, two.At(0, 1)[0] = 200;
    DeinterlacePicture(&two.header, two.bits.data(), 0);
    EXPECT_EQ(two.At(0, 0)[0], 10);
    EXPECT_EQ(two.At(0, 1)[0], 10);
    // Height 5, parity 0 and 1, against the mean of the neighbours (odd sums round down).
    for (int parity : {0, 1}) {
        Picture p(2, 5);
        const BYTE lines[5] = {1, 20, 51, 80, 255};
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 2; ++x)
                std::memset(p.At(x, y), lines[y], 3);
        DeinterlacePicture(&p.header, p.bits.data(), parity);
        for (int y = 0; y < 5; ++y) {
            int want = lines[y];
            if ((y & 1) != parity) {
                if (y == 0)
                    want = lines[1];
                else if (y == 4)
                    want = lines[3];
                else
                    want = (lines[y - 1] + lines[y + 1]) >> 1;
            }
            EXPECT_EQ(p.At(1, y)[2], want) << "parity " << parity << " line " << y;
        }
    }
}

TEST(PicturePreprocess, RedEyeDrawsColoursTowardsTheirMinimum) {
    Picture p(9, 9);
    p.Fill(0, 0, 255);
    // The right and bottom edges are exclusive, so the region covers pixels 2 to 6 both ways and
    // its centre is pixel 4.
    ASSERT_TRUE(CorrectRedEye(&p.header, p.bits.data(), 2, 2, 7, 7));
    // Centre (4, 4): fully corrected, red to 0.2.
    EXPECT_EQ(p.At(4, 4)[2], 51);
    EXPECT_EQ(p.At(4, 4)[0], 0);
    // Outside the ellipse and outside the rectangle: unchanged.
    EXPECT_EQ(p.At(2, 2)[2], 255);
    EXPECT_EQ(p.At(8, 8)[2], 255);
    // On the way out the correction fades: (5, 4) has d = 1/2.
    EXPECT_EQ(p.At(5, 4)[2], BYTE(std::trunc(255 * 0.2 * 0.5 + 255 * 0.5)));

    Picture grey(5, 5);
    grey.Fill(90, 90, 90);
    // In a grey pixel all three channels already equal their minimum, so the correction has
    // nothing to change wherever the pixel lies.
    ASSERT_TRUE(CorrectRedEye(&grey.header, grey.bits.data(), 0, 0, 5, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(grey.At(x, y)[1], 90);
}

TEST(PicturePreprocess, RedEyeRegionsAtTheEdgesCountOthersAreIgnored) {
    // A region that leaves the picture is refused as a whole and not cut to fit. The far edges may
    // equal the width and height, here 8, because they are exclusive.
    struct Case {
        int x0, y0, x1, y1;
        bool done;
    } cases[] = {
        {4, 4, 8, 8, true},                        // reaches the right and bottom edge (exclusive edges)
        {0, 0, 8, 8, true},                        // the whole picture
        {4, 4, 9, 8, false},                       // one past the right edge
        {4, 4, 8, 9, false},                       // one past the bottom edge
        {-1, 0, 4, 4, false}, {4, 4, 4, 6, false}, // empty
        {5, 4, 3, 6, false},                       // turned round
    };
    for (const Case& c : cases) {
        Picture p(8, 8);
        // Pure red is changed wherever the correction has an effect, so an unchanged buffer means
        // that nothing was done.
        p.Fill(0, 0, 255);
        const std::vector<BYTE> before = p.bits;
        EXPECT_EQ(CorrectRedEye(&p.header, p.bits.data(), c.x0, c.y0, c.x1, c.y1), c.done)
            << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
        // The return value and the pixels must agree: true goes with changed bytes, false with a
        // buffer that is still identical.
        EXPECT_EQ(p.bits != before, c.done) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
    }
}

// numpy's reading of the formulas on a random picture, byte for byte.
TEST(PicturePreprocess, RedEyeAndDeinterlaceEqualNumpy) {
    testsupport::ScopedTempDir dir;
    const int w = 37, h = 23;
    Picture source(w, h);
    // A fixed seed gives the same picture on each run with the same library, so a difference can
    // be reproduced.
    std::srand(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                source.At(x, y)[c] = BYTE(std::rand() & 0xFF);
    // Writes the rows without padding for the script: 37 pixels are 111 bytes, while a row in
    // memory takes 112.
    auto topDown = [&](Picture& p) {
        std::string bytes;
        for (int y = 0; y < h; ++y)
            bytes.append(reinterpret_cast<const char*>(p.At(0, y)), size_t(w) * 3);
        return bytes;
    };
    testsupport::WriteFileText(dir.file("in.raw"), topDown(source));
    const std::string script =
        "/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/video/preprocess_check.py ";
    struct Case {
        std::string args;
        int x0, y0, x1, y1, parity; // parity -1: red eye
    } cases[] = {
        {"redeye", 3, 2, 30, 20, -1},   {"redeye", 20, 10, 37, 23, -1}, // reaching the right and bottom edge
        {"redeye", 5, 5, 6, 9, -1},                                     // an ellipse without inside
        {"deinterlace", 0, 0, 0, 0, 0}, {"deinterlace", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from the untouched source, because both functions work in place and
        // in.raw is written just once.
        Picture ours = source;
        std::string args = c.args + " '" + dir.file("in.raw") + "' '" + dir.file("out.raw") + "' " +
                           std::to_string(w) + " " + std::to_string(h) + " ";
        if (c.parity < 0) {
            // The return value does not matter here. For the region one pixel wide, the bytes must
            // still equal what the script writes.
            CorrectRedEye(&ours.header, ours.bits.data(), c.x0, c.y0, c.x1, c.y1);
            args += std::to_string(c.x0) + " " + std::to_string(c.y0) + " " + std::to_string(c.x1) + " " +
                    std::to_string(c.y1);
        } else {
            DeinterlacePicture(&ours.header, ours.bits.data(), c.parity);
            args += std::to_string(c.parity);
        }
        // out.raw is overwritten by each case, so it has to be compared before the next run of the
        // script.
        ASSERT_EQ(testsupport::RunCommand(script + args), 0) << args;
        EXPECT_TRUE(topDown(ours) == testsupport::ReadFileText(dir.file("out.raw"))) << args;
    }
}

TEST(PicturePreprocess, RelativeRegionsRoundTrip) {
    double rel[4];
    // Stored as fractions, a region fits any size of the picture: 72 of 720 is 0.1 and becomes 36
    // at a width of 360.
    RectToRelative(rel, 720, 576, 72, 144, 720, 576);
    EXPECT_DOUBLE_EQ(rel[0], 0.1);
    EXPECT_DOUBLE_EQ(rel[1], 0.25);
    EXPECT_DOUBLE_EQ(rel[2], 1.0);
    RECT r;
    RelativeToRect(&r, 360, 288, rel);
    EXPECT_EQ(r.left, 36);
    EXPECT_EQ(r.top, 72);
    EXPECT_EQ(r.right, 360);
    EXPECT_EQ(r.bottom, 288);
    const double half[4] = {0.25, 0.25, 0.75, 0.75};
    RelativeToRect(&r, 5, 3, half); // 1.25 -> 1, 0.75 -> 1, 3.75 -> 4, 2.25 -> 2
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 2);
    // A width or height of zero gives zeros and no division. In the other direction a height of 0
    // empties the whole rectangle, so even the right edge is 0 although the width is 10.
    RectToRelative(rel, 0, 10, 1, 2, 3, 4);
    EXPECT_EQ(rel[2], 0.0);
    RelativeToRect(&r, 10, 0, half);
    EXPECT_EQ(r.right, 0);
}

TEST(PicturePreprocess, SymmetryAndFalseColoursActLikeClearableRadioButtons) {
    PictureObject o(SI_VIDEO);
    ProjektInfo arrangement{};
    auto on = [&](int id) { return o.object.ple_FXActive.IsSet(id); };
    // Commands 33444 to 33448 stand for the effects 42 to 46, an offset of 33402, so 33446 is
    // effect 44.
    SFXSetActive(&o.object, FX_SYM_BOTH);
    ASSERT_TRUE(ToggleSymmetryCommand(&o.object, &arrangement, 33446)); // 44 was on: all off
    for (int id = 42; id <= 46; ++id)
        EXPECT_FALSE(on(id)) << id;
    ASSERT_TRUE(ToggleSymmetryCommand(&o.object, &arrangement, 33444));
    // A different member of the group replaces the one that is on: 42 goes off and 46 comes on.
    ASSERT_TRUE(ToggleSymmetryCommand(&o.object, &arrangement, 33448));
    EXPECT_FALSE(on(42));
    EXPECT_TRUE(on(46));
    EXPECT_FALSE(ToggleSymmetryCommand(&o.object, &arrangement, 33449)); // not of the group
    // The false colours are a group of their own with the same behaviour; 33450 is effect 34 and
    // 33451 is effect 35.
    ASSERT_TRUE(ToggleFalseColourCommand(&o.object, &arrangement, 33450));
    EXPECT_TRUE(on(34));
    ASSERT_TRUE(ToggleFalseColourCommand(&o.object, &arrangement, 33451));
    EXPECT_FALSE(on(34));
    EXPECT_TRUE(on(35));
    PictureObject title(SI_TITLE);
    // A title is refused, and so is a call without an arrangement.
    EXPECT_FALSE(ToggleSymmetryCommand(&title.object, &arrangement, 33444));
    EXPECT_FALSE(ToggleSymmetryCommand(&o.object, nullptr, 33444));
}

TEST(PicturePreprocess, CoverZoom) {
    // At 90 degrees the sides swap, so 16:9 must grow by 16/9 to cover the frame again: (1.7778 -
    // 1) * 1.08 = 0.84.
    EXPECT_NEAR(RotationCoverZoom(90, 16, 9), (1 / 0.5625 - 1) * 1.08, 1e-6);
    EXPECT_NEAR(RotationCoverZoom(90, 16, 9), 0.84, 1e-6);
    // The sign of the angle does not matter: -30 gives the result for 30, about (0.6667 + 0.8660 -
    // 1) * 1.08 = 0.575.
    EXPECT_NEAR(RotationCoverZoom(-30, 4, 3),
                (std::sin(30 * M_PI / 180) / 0.75 + std::cos(30 * M_PI / 180) - 1) * 1.08, 1e-6);
    // A tiny angle counts as none and gives exactly 0. A zero width also gives 0, since there is
    // no ratio to compute.
    EXPECT_EQ(RotationCoverZoom(1e-7, 16, 9), 0.0);
    EXPECT_EQ(RotationCoverZoom(45, 0, 9), 0.0);
}

// Four doubles per region.
std::map<const PlayListEntry*, std::vector<double>> g_regions;
// A simple region list for the test, kept in g_regions under the object's address. The entries add
// a region, clear the object's list, count its regions and return a pointer to the first.
const RedEyeRegionList kTestRegions = {
    [](PlayListEntry* o, const double r[4]) {
        g_regions[o].insert(g_regions[o].end(), r, r + 4);
        return true;
    },
    [](PlayListEntry* o) { g_regions.erase(o); },
    [](const PlayListEntry* o) {
        auto it = g_regions.find(o);
        return it == g_regions.end() ? 0 : int32_t(it->second.size() / 4);
    },
    [](const PlayListEntry* o) -> const RedEyeRegion* {
        auto it = g_regions.find(o);
        // A region is four doubles in a row, so the vector's data can be read as an array of
        // regions. The pointer holds until the next add or clear for this object, since the vector
        // may then move or go away.
        return it == g_regions.end() ? nullptr : reinterpret_cast<const RedEyeRegion*>(it->second.data());
    },
};

TEST(PicturePreprocess, FramesPassUnchangedOrAreCopiedBeforeAChange) {
    RegisterVideoFrameRequestServices();
    PictureObject o;
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{8, 8}, -1.0, 0);
    IWOXVideoFrame* frame = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    ASSERT_NE(frame, nullptr);
    FillVideoFrame(frame, RGB(255, 0, 0));
    // The read-only flag is what forces a copy later: a correction must not write into a frame
    // that others may share.
    frame->SetFlags(VFF_READONLY);
    const CEffFlags none;

    // Nothing to do: the same frame with one more reference.
    IWOXVideoFrame* same = PreprocessSourceFrame(frame, none, 0, 1, &o.object, nullptr, 0);
    EXPECT_EQ(same, frame);
    same->Release();
    EXPECT_FALSE(ObjectNeedsPreprocessing(&o.object, 1));

    // Deinterlacing bypassed in this mode: unchanged too.
    o.object.ple_FXBypassGroups = PREPROCESS_BYPASS_DEINTERLACE;
    same = PreprocessSourceFrame(frame, none, GRAPHIC_DEINTERLACE, 1, &o.object, nullptr, 0);
    EXPECT_EQ(same, frame);
    same->Release();
    o.object.ple_FXBypassGroups = 0;

    // Red eye without a region list: no region can be added and the effect stays off.
    SetRedEyeRegionList(nullptr);
    const double region[4] = {0.0, 0.0, 1.0, 1.0};
    EXPECT_FALSE(AddRedEyeRegion(&o.object, region));
    EXPECT_FALSE(o.object.ple_FXActive.IsSet(FX_RED_EYE_FILTER));

    // With the list: the read-only frame is copied and the copy corrected, the original kept.
    SetRedEyeRegionList(&kTestRegions);
    // Adding a region also switches the effect on, so the caller need not do that separately.
    ASSERT_TRUE(AddRedEyeRegion(&o.object, region));
    EXPECT_TRUE(o.object.ple_FXActive.IsSet(FX_RED_EYE_FILTER));
    EXPECT_TRUE(ObjectNeedsPreprocessing(&o.object, 1));
    IWOXVideoFrame* done = PreprocessSourceFrame(frame, o.object.ple_FXActive, 0, 1, &o.object, nullptr, 0);
    ASSERT_NE(done, nullptr);
    EXPECT_NE(done, frame);
    // Row 4 and column 4 of an 8 pixel wide picture: 4 * 24 + 4 * 3 = byte 108, and byte 2 from
    // there is red.
    const BYTE* centre = done->GetBits() + 4 * ((8 * 3 + 3) & ~3) + 4 * 3;
    EXPECT_EQ(centre[2], 51);
    EXPECT_EQ((frame->GetBits() + 4 * ((8 * 3 + 3) & ~3) + 4 * 3)[2], 255);
    done->Release();
    // Clearing empties the list and switches the effect off, so that the two stay in step.
    ClearRedEyeRegions(&o.object);
    EXPECT_FALSE(o.object.ple_FXActive.IsSet(FX_RED_EYE_FILTER));
    EXPECT_EQ(kTestRegions.count(&o.object), 0);
    // The list is a global pointer; without this the next tests would go on using the table above.
    SetRedEyeRegionList(nullptr);

    // Only pictures pass their format on.
    o.object.ple_FXFlags = 0x10000011u;
    EXPECT_EQ(GetPreprocessFormat(&o.object), 0x11u);
    PictureObject video(SI_VIDEO);
    video.object.ple_FXFlags = 0x11u;
    EXPECT_EQ(GetPreprocessFormat(&video.object), 0u);
    frame->Release();
}

TEST(PicturePreprocess, ResetObjectEffectsKeysAndDefaults) {
    struct Case {
        uint32_t kind;
        uint32_t keysBefore;
        bool keepKeys;
        uint32_t keysAfter; // ple_PictureFlags & 0xE2007C00 (keys, grey, smooth)
    } cases[] = {
        {SI_VIDEO, 0x800u | 0x8000u, false, 0x400u},
        {SI_VIDEO, 0x800u, true, 0x800u},
        {SI_TITLE, 0x2000u | 0x800u, false, 0x2000u | 0x80000000u},
        {SI_TITLE, 0x800u, false, 0x4000u | 0x80000000u},
        {SI_PICTURE, 0x20000000u, false, 0x400u},
    };
    for (const Case& c : cases) {
        PictureObject o(c.kind);
        o.object.ple_PictureFlags = c.keysBefore;
        o.object.ple_PictureFlags3 = 0x3000u;
        SFXSetActive(&o.object, FX_SYM_BOTH);
        SFXSetActive(&o.object, FX_GENERAL_VFX_PLUGIN_EFFECT);
        // These are values away from the defaults, so the checks below can tell a real reset from
        // values that were right from the start.
        SFXSetValue(&o.object, RFX_SATURATION, 1234, 0);
        o.object.ple_Volume = 100;
        ASSERT_TRUE(ResetObjectEffects(&o.object, c.keepKeys));
        // The mask includes 0x8000, so the first case also proves that this bit is cleared.
        EXPECT_EQ(o.object.ple_PictureFlags & 0xE200FC00u, c.keysAfter)
            << std::hex << c.kind << " " << c.keysBefore;
        EXPECT_EQ(o.object.ple_PictureFlags3 & 0x3000u, c.keepKeys ? 0x3000u : 0u);
        EXPECT_FALSE(o.object.ple_FXActive.IsSet(FX_SYM_BOTH));
        EXPECT_TRUE(o.object.ple_FXActive.IsSet(FX_GENERAL_VFX_PLUGIN_EFFECT)) << "the plug-in stays";
        EXPECT_EQ(o.object.ple_FXValues[RFX_SATURATION], GetSFXDefaultValue(RFX_SATURATION, 0));
        EXPECT_EQ(o.object.ple_Volume, 0xFFFF);
    }
    // An object of kind 0x1 is refused and the function reports false.
    PictureObject audio(0x1u);
    EXPECT_FALSE(ResetObjectEffects(&audio.object, false));
}

// The program's own region lists: added regions are applied in order (numpy's reading, one region
// after the other), cleared, and dropped when the object is freed.
TEST(PicturePreprocess, ObjectRegionListsAddApplyClearAndGoWithTheObject) {
    CGeneralProgramListenerAccu accu;
    CGeneralProgramListenerAccu* before = GetProgramListenerAccu();
    // The accumulator is local to this test, so the previous one is kept and put back at the end;
    // a pointer to the local one must not outlive the test.
    SetProgramListenerAccu(&accu);
    const RedEyeRegionList* list = GetObjectRedEyeRegionList();
    SetRedEyeRegionList(list);
    PictureObject o, other;
    // The two objects get different IDs because the lists tell objects apart by ID as well as by
    // address, as the last steps of this test show.
    other.object.ple_ID = o.object.ple_ID + 1;
    // The first two regions overlap, so the order in which they are applied can be seen in the
    // result. The third is empty: it is stored and counted like the others but corrects nothing.
    struct Region {
        double r[4];
    } regions[] = {{{0.1, 0.1, 0.8, 0.9}}, {{0.5, 0.0, 1.0, 1.0}}, {{0.0, 0.0, 0.0, 0.0}}};
    for (const Region& r : regions) {
        // The flag is cleared before each add, so each call has to set it again itself.
        o.object.ple_Flags &= ~PLE_CHANGED;
        ASSERT_TRUE(AddRedEyeRegion(&o.object, r.r));
        EXPECT_TRUE(o.object.ple_Flags & PLE_CHANGED);
    }
    EXPECT_TRUE(o.object.ple_FXActive.IsSet(FX_RED_EYE_FILTER));
    EXPECT_EQ(list->count(&o.object), 3);
    EXPECT_EQ(list->count(&other.object), 0) << "each object has its own list";
    RedEyeRegion copied[3];
    ASSERT_EQ(list->copy(&o.object, copied, 3), 3);
    EXPECT_EQ(copied[1][0], 0.5);
    EXPECT_EQ(copied[2][3], 0.0);

    testsupport::ScopedTempDir dir;
    const int w = 31, h = 19;
    Picture ours(w, h);
    std::srand(11);
    // This fills the row padding too, which is harmless because topDown leaves it out: 31 pixels
    // are 93 bytes of a 96 byte row.
    for (BYTE& b : ours.bits)
        b = BYTE(std::rand() & 0xFF);
    auto topDown = [&](Picture& p) {
        std::string bytes;
        for (int y = 0; y < h; ++y)
            bytes.append(reinterpret_cast<const char*>(p.At(0, y)), size_t(w) * 3);
        return bytes;
    };
    testsupport::WriteFileText(dir.file("0.raw"), topDown(ours));
    // All three regions are applied in one call here. The script below applies one per run and
    // uses each result as its next input, from 0.raw through to 3.raw.
    ApplyRedEyeRegions(&ours.header, ours.bits.data(), &o.object);
    int step = 0;
    for (const Region& r : regions) {
        RECT rect;
        // The script takes pixels, so the fractions are converted for 31x19: the first region
        // becomes 3, 2, 25, 17.
        RelativeToRect(&rect, w, h, r.r);
        const std::string args = " redeye '" + dir.file(std::to_string(step) + ".raw") + "' '" +
                                 dir.file(std::to_string(step + 1) + ".raw") + "' " + std::to_string(w) + " " +
                                 std::to_string(h) + " " + std::to_string(rect.left) + " " +
                                 std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
                                 std::to_string(rect.bottom);
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR
                                          "/tests/movanto/video/preprocess_check.py" + args),
                  0)
            << args;
        ++step;
    }
    EXPECT_TRUE(topDown(ours) == testsupport::ReadFileText(dir.file(std::to_string(step) + ".raw")));

    ClearRedEyeRegions(&o.object);
    EXPECT_EQ(list->count(&o.object), 0);
    EXPECT_FALSE(o.object.ple_FXActive.IsSet(FX_RED_EYE_FILTER));

    // A freed object's list goes with it, whether the event comes through the accumulator or
    // from the model's own freeing; another record at the same address starts empty.
    ASSERT_TRUE(AddRedEyeRegion(&o.object, regions[0].r));
    ASSERT_TRUE(AddRedEyeRegion(&other.object, regions[0].r));
    // The event names one object, so the list of the other must survive it.
    accu.ObjectEvent(PE_OBJECT_FREED, nullptr, &o.object);
    EXPECT_EQ(list->count(&o.object), 0);
    EXPECT_EQ(list->count(&other.object), 1);
    ClearRedEyeRegions(&other.object);
    PlayListEntry* pooled = CreatePlayListEntry("test_PicturePreprocess", __LINE__, 0);
    ASSERT_TRUE(pooled);
    // This goes to the list directly and not through AddRedEyeRegion, so just the list is tested
    // and the effect flag plays no part.
    ASSERT_TRUE(list->add(pooled, regions[0].r));
    EXPECT_EQ(list->count(pooled), 1);
    FreePlayListEntry(pooled);
    EXPECT_EQ(list->count(pooled), 0); // the pool keeps the record's memory
    // Both IDs move by 1000, so they still differ by one and the changed object cannot be taken
    // for the other.
    o.object.ple_ID += 1000;
    ASSERT_TRUE(list->add(&other.object, regions[0].r));
    other.object.ple_ID += 1000; // freed unannounced, handed out again
    // The address still has a list, but it was stored under the old ID, so it does not count as
    // this object's.
    EXPECT_EQ(list->count(&other.object), 0);
    ClearRedEyeRegions(&other.object);
    SetProgramListenerAccu(before);
}

// A reader that only describes its stream: 25 frames a second, shown as decoded unless cropped.
class DescribingReader final : public IWOXVideoStream {
public:
    bool cropped = false;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed numbers: the reader lives on the test's stack and must not delete
    // itself, however often it is released.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        // The caller has to fill in vsi_Size first; any other size is refused before a field is
        // written.
        if (!info || info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
            return E_INVALIDARG;
        info->vsi_Source = RECT{0, 0, 64, 16};
        // When cropped, the target shows rows 2 to 13 of the 16, so it no longer equals the
        // source, and the restoration must refuse such a stream.
        info->vsi_Target = cropped ? RECT{0, 2, 64, 14} : info->vsi_Source;
        info->vsi_FrameRate = 25.0;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t, uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_FAIL; }
};

// Two fields of a moving picture woven into one YUY2 frame by ffmpeg: the object's field setting
// has them rebuilt as numpy's reading of the five-tap filter says; settings that do not ask for it
// leave the frame as it is.
TEST(PicturePreprocess, InterlacedFramesAreRestoredWhenTheObjectAsks) {
    RegisterVideoFrameRequestServices();
    testsupport::ScopedTempDir dir;
    const int w = 64, h = 16;
    // Pictures of 64x8 at 50 per second are woven in pairs into frames of 64x16 at 25 per second,
    // so the two fields of a frame come from different moments.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -f lavfi -i testsrc2=size=64x8:rate=50,tinterlace=mode=merge,"
                                      "format=yuyv422 -frames:v 1 -f rawvideo -y '" +
                                      dir.file("woven.raw") + "'"),
              0);
    const std::string woven = testsupport::ReadFileText(dir.file("woven.raw"));
    // YUY2 takes two bytes per pixel: 64 * 2 * 16 = 2048. The later memcpy relies on this size.
    ASSERT_EQ(woven.size(), size_t(w) * 2 * h);
    const std::string script =
        "/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/video/preprocess_check.py fields '" +
        dir.file("woven.raw") + "' '" + dir.file("KEEP.raw") + "' 64 16 KEEP";
    std::map<int, std::string> model;
    for (int keepTop : {0, 1}) {
        std::string command = script;
        // The placeholder stands in the output name and in the last argument. The loop ends
        // because the digit put in its place does not contain it.
        for (size_t at; (at = command.find("KEEP")) != std::string::npos;)
            command.replace(at, 4, std::to_string(keepTop));
        ASSERT_EQ(testsupport::RunCommand(command), 0);
        model[keepTop] = testsupport::ReadFileText(dir.file(std::to_string(keepTop) + ".raw"));
        // If the model equalled the input, a restored frame could not be told from an untouched
        // one.
        ASSERT_NE(model[keepTop], woven);
    }

    // Both option words are global. They are saved here and written back at the end of the test.
    const uint32_t options = SaveSampleBase.ssb_VideoOptions;
    const uint32_t flags = VideoEngineFlags.load();
    SaveSampleBase.ssb_VideoOptions |= VIDEO_OPTION_PREVIEW_DEINTERLACE;
    DescribingReader reader;
    // The low four bits of the setting choose the field, 1 for top and 2 for bottom, and the high
    // four bits the method. Either part being zero means no restoration, as 0x01 and 0x10 show.
    struct Case {
        const char* name;
        uint8_t setting;
        bool restoreOption, cropped;
        int32_t position; // samples at 48000 Hz; a frame lasts 40 ms
        int keepTop;      // -1: the frame passes unchanged
    } cases[] = {
        {"top field", 0x11, true, false, 0, 1},
        {"second half of the frame swaps the field", 0x11, true, false, 1200, 0},
        {"bottom field", 0x12, true, false, 0, 0},
        {"no method", 0x01, true, false, 0, -1},
        {"no field", 0x10, true, false, 0, -1},
        {"off", 0x00, true, false, 0, -1},
        {"neither an export nor the option", 0x11, false, false, 0, -1},
        {"cropped stream", 0x11, true, true, 0, -1},
    };
    for (const Case& c : cases) {
        PictureObject o(SI_VIDEO);
        o.project.pi_Periods = 48000;
        o.project.pi_VideoReader = &reader;
        o.object.ple_InterlaceMode = c.setting;
        reader.cropped = c.cropped;
        // Built from the saved flags each time, so one case does not pass its setting on to the
        // next.
        VideoEngineFlags = c.restoreOption ? (flags | VIDENG_FLAG_FIELD_RESTORE) : (flags & ~VIDENG_FLAG_FIELD_RESTORE);
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_YUY2, SIZE{w, h}, -1.0, 0);
        IWOXVideoFrame* frame = CreateVideoFrameForFormat(&r, 0, 18, __FILE__, __LINE__);
        ASSERT_NE(frame, nullptr);
        // One copy is enough because a row of 64 * 2 = 128 bytes needs no padding.
        std::memcpy(frame->GetBits(), woven.data(), woven.size());
        // This asks about the settings, not the stream: for the cropped case it says yes, and yet
        // the frame passes unchanged.
        EXPECT_EQ(ObjectNeedsPreprocessing(&o.object, 0), (c.setting & 0x0F) && (c.setting & 0xF0) && c.restoreOption)
            << c.name;
        IWOXVideoFrame* out = PreprocessSourceFrame(frame, CEffFlags(), 0, 0, &o.object, nullptr, c.position);
        ASSERT_NE(out, nullptr) << c.name;
        if (c.keepTop < 0) {
            EXPECT_EQ(out, frame) << c.name;
        } else {
            ASSERT_NE(out, frame) << c.name;
            EXPECT_TRUE(out->GetFlags() & VFF_READONLY) << c.name;
            EXPECT_EQ(out->GetBitmapInfo()->biCompression, frame->GetBitmapInfo()->biCompression) << c.name;
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(out->GetBits()), woven.size()) == model[c.keepTop])
                << c.name;
        }
        // The input must stay as it was in each case; the restored picture is a separate frame.
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(frame->GetBits()), woven.size()) == woven) << c.name;
        // Both calls are needed even if out is the same frame, since it was returned with a
        // reference of its own.
        out->Release();
        frame->Release();
    }
    // Without a restorer nothing is restored; with the frame cache's again it is.
    PictureObject o(SI_VIDEO);
    o.project.pi_VideoReader = &reader;
    o.object.ple_InterlaceMode = 0x11;
    reader.cropped = false;
    VideoEngineFlags = flags | VIDENG_FLAG_FIELD_RESTORE;
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_YUY2, SIZE{w, h}, -1.0, 0);
    IWOXVideoFrame* frame = CreateVideoFrameForFormat(&r, 0, 18, __FILE__, __LINE__);
    ASSERT_NE(frame, nullptr);
    // Null here means that there is no restored frame, which is not a failure: the caller's own
    // frame stays valid and is still the caller's to release.
    SetYUY2FieldRestorer(nullptr);
    EXPECT_EQ(DoYUY2Restore(frame, &o.project, &o.object, 0), nullptr);
    // Puts the regular restorer back, which also keeps the global setting right for later tests.
    SetYUY2FieldRestorer(&RestoreYUY2Fields);
    IWOXVideoFrame* restored = DoYUY2Restore(frame, &o.project, &o.object, 0);
    EXPECT_NE(restored, nullptr);
    if (restored)
        restored->Release();
    EXPECT_EQ(DoYUY2Restore(frame, nullptr, &o.object, 0), nullptr);
    EXPECT_EQ(DoYUY2Restore(nullptr, &o.project, &o.object, 0), nullptr);
    frame->Release();
    VideoEngineFlags = flags;
    SaveSampleBase.ssb_VideoOptions = options;
}

// What the grouped-objects updater saw when it was called.
struct UpdaterCall {
    int calls = 0;
    ProjektInfo* arrangement = nullptr;
    PlayListEntry* object = nullptr;
    bool effectStillOn = false;
};
// Global because the updater below is a lambda without captures, which has no other place to
// record its call.
UpdaterCall g_updaterCall;

TEST(PicturePreprocess, ResetGroupedObjectsUpdatesTheGroupFirstThenResetsKeysToo) {
    SetGroupedObjectsUpdater([](ProjektInfo* a, PlayListEntry* o) {
        ++g_updaterCall.calls;
        g_updaterCall.arrangement = a;
        g_updaterCall.object = o;
        // Whether the effect is still on has to be read during the call; after the reset it would
        // be off in any case. The object is tested for null first.
        g_updaterCall.effectStillOn = o && o->ple_FXActive.IsSet(FX_SYM_BOTH);
    });
    ProjektInfo arrangement{};
    struct Case {
        bool withObject, withArrangement, registered;
        int calls;
    } cases[] = {
        {true, true, true, 1},
        {true, false, true, 1},  // no arrangement: the group is updated and the object reset
        {false, true, true, 0},  // no object: nothing
        {true, true, false, 0},  // nobody registered: the object is reset all the same
    };
    for (const Case& c : cases) {
        g_updaterCall = UpdaterCall{};
        // Nothing registers the updater again inside the loop, so the case without one has to stay
        // last.
        if (!c.registered)
            SetGroupedObjectsUpdater(nullptr);
        PictureObject o(SI_VIDEO);
        o.object.ple_PictureFlags = 0x800u;
        o.object.ple_PictureFlags3 = 0x3000u;
        SFXSetActive(&o.object, FX_SYM_BOTH);
        ResetGroupedObjectEffects(c.withObject ? &o.object : nullptr, c.withArrangement ? &arrangement : nullptr);
        EXPECT_EQ(g_updaterCall.calls, c.calls) << c.withObject << c.withArrangement << c.registered;
        if (c.calls) {
            EXPECT_EQ(g_updaterCall.object, &o.object);
            EXPECT_EQ(g_updaterCall.arrangement, c.withArrangement ? &arrangement : nullptr);
            EXPECT_TRUE(g_updaterCall.effectStillOn) << "the group is updated before the reset";
        }
        const bool reset = c.withObject;
        EXPECT_EQ(o.object.ple_FXActive.IsSet(FX_SYM_BOTH), !reset);
        EXPECT_EQ(o.object.ple_PictureFlags3 & 0x3000u, reset ? 0u : 0x3000u) << "keys are not kept";
        // The keys fall back to the video default, 0x800 to 0x400, because this path does not keep
        // them.
        EXPECT_EQ(o.object.ple_PictureFlags & 0xC00u, reset ? 0x400u : 0x800u);
    }
    SetGroupedObjectsUpdater(nullptr);
}

// The tests give objects on the timeline a sample that belongs to the fixture. TearDown detaches
// it before the base class frees the arrangements, so that freeing an object cannot touch a sample
// it does not own.
class RotatePictureTest : public arrangementtest::ArrangementTest {
protected:
    void TearDown() override {
        for (PlayListEntry* o : placed)
            o->ple_Sample = nullptr;
        ArrangementTest::TearDown();
    }
    SampleInfo picture{};
    std::vector<PlayListEntry*> placed;
};

TEST_F(RotatePictureTest, QuarterTurnsAddUpAndEachTurnIsOneUndoStep) {
    ProjektInfo* arrangement = NewArrangement(1);
    ASSERT_NE(arrangement, nullptr);
    PlayListEntry* o = AddObject(arrangement, 0, 0, 48000);
    ASSERT_NE(o, nullptr);
    picture.si_Flags = SI_PICTURE;
    o->ple_Sample = &picture;
    placed.push_back(o);
    const int32_t undo = arrangement->pi_UndoPIList.count;
    const int32_t changes = arrangement->pi_ChangeCount;
    // The steps add up modulo four: 1, then 2, then 2 + 3 = 5 which is 1, then 0 after -1, and 6
    // which is 2.
    struct Step {
        int32_t q;
        uint32_t turns;
    } steps[] = {{1, 1}, {1, 2}, {3, 1}, {-1, 0}, {6, 2}};
    for (const Step& st : steps) {
        o->ple_Flags &= ~PLE_CHANGED;
        ASSERT_TRUE(RotatePictureObject(o, arrangement, st.q));
        EXPECT_EQ(o->ple_FXFlags & 3u, st.turns) << st.q;
        EXPECT_TRUE(o->ple_Flags & PLE_CHANGED);
    }
    // Five turns make five undo entries and five changes; nothing is merged, not even the turns in
    // the same direction.
    EXPECT_EQ(arrangement->pi_UndoPIList.count, undo + 5);
    EXPECT_EQ(arrangement->pi_ChangeCount, changes + 5);
    picture.si_Flags = 0x1u; // a sound object does not turn
    EXPECT_FALSE(RotatePictureObject(o, arrangement, 1));
    EXPECT_FALSE(RotatePictureObject(o, nullptr, 1));
}

TEST_F(RotatePictureTest, ResetSelectedObjectsTouchesOnlyTheSelection) {
    ProjektInfo* arrangement = NewArrangement(2);
    ASSERT_NE(arrangement, nullptr);
    picture.si_Flags = SI_PICTURE;
    // The objects share one sample and lie on two tracks. The middle one is not selected, although
    // it shares its track with a selected one.
    PlayListEntry* objects[3] = {AddObject(arrangement, 0, 0, 48000), AddObject(arrangement, 1, 0, 48000),
                                 AddObject(arrangement, 1, 48000, 96000)};
    for (PlayListEntry* o : objects) {
        ASSERT_NE(o, nullptr);
        o->ple_Sample = &picture;
        placed.push_back(o);
        SFXSetActive(o, FX_SYM_BOTH);
    }
    objects[0]->ple_Flags |= PLE_SELECTED;
    objects[2]->ple_Flags |= PLE_SELECTED;
    const int32_t undo = arrangement->pi_UndoPIList.count;
    ASSERT_TRUE(ResetSelectedObjectsEffects(arrangement, true));
    EXPECT_FALSE(objects[0]->ple_FXActive.IsSet(FX_SYM_BOTH));
    EXPECT_TRUE(objects[1]->ple_FXActive.IsSet(FX_SYM_BOTH));
    EXPECT_FALSE(objects[2]->ple_FXActive.IsSet(FX_SYM_BOTH));
    // Resetting the whole selection is one undo step, not one for each object.
    EXPECT_EQ(arrangement->pi_UndoPIList.count, undo + 1);
    EXPECT_FALSE(ResetSelectedObjectsEffects(nullptr, true));
}

// A video stretched to twice its length over its own sound on the track below: resetting the
// tempo halves the video, and the sound's end follows.
TEST_F(RotatePictureTest, TempoResetMovesTheAudioPartnersEndAlong) {
    // This sample is local to the test body and gone by the time TearDown runs, so the loop
    // detaches it from the objects itself.
    SampleInfo sound{};
    sound.si_Flags = 0x1u;
    struct Case {
        const char* name;
        bool partnerBelow, withArrangement, markBefore;
        int32_t partnerEnd;
    } cases[] = {
        {"moved", true, true, false, 24000},
        {"mark already set", true, true, true, 24000},
        {"no partner", false, true, false, 48000},
        {"no arrangement", true, false, false, 48000},
    };
    for (const Case& c : cases) {
        ProjektInfo* arrangement = NewArrangement(2);
        ASSERT_NE(arrangement, nullptr);
        picture.si_Flags = SI_VIDEO;
        PlayListEntry* video = AddObject(arrangement, 0, 0, 48000);
        PlayListEntry* audio = AddObject(arrangement, 1, 0, 48000);
        ASSERT_TRUE(video && audio);
        video->ple_Sample = &picture;
        audio->ple_Sample = &sound;
        placed.push_back(video);
        placed.push_back(audio);
        video->ple_Group = 7;
        // The sound counts as the video's partner through the shared group number: 7 matches, 8
        // does not.
        audio->ple_Group = c.partnerBelow ? 7 : 8;
        // With factor 2, the original 24000 samples fill 48000 on the track. Resetting the factor
        // to 1 brings the end back to 24000.
        video->ple_TimeFactor = 2.0f;
        video->ple_OrigStartSample = 0, video->ple_OrigEndSample = 24000;
        video->ple_StartSample = 0, video->ple_EndSample = 48000;
        audio->ple_StartSample = audio->ple_OrigStartSample = 0;
        audio->ple_EndSample = audio->ple_OrigEndSample = 48000;
        // This assigns the whole word, so PLE_CHANGED is off as well, and the check below sees
        // just what the reset sets.
        audio->ple_Flags = c.markBefore ? PLE_TIME_STRETCHED : 0u;
        ASSERT_TRUE(ResetObjectEffects(video, false, c.withArrangement ? arrangement : nullptr)) << c.name;
        EXPECT_FLOAT_EQ(video->ple_TimeFactor, 1.0f) << c.name;
        // Without an arrangement the reset still succeeds and the factor becomes 1, but the ends
        // of both objects stay at 48000.
        EXPECT_EQ(video->ple_EndZeit, c.withArrangement ? 24000 : 48000) << c.name;
        EXPECT_EQ(audio->ple_EndZeit, c.partnerEnd) << c.name;
        // The stretch mark on the sound must come out as it went in, whether or not its end was
        // moved.
        EXPECT_EQ(audio->ple_Flags & PLE_TIME_STRETCHED, c.markBefore ? PLE_TIME_STRETCHED : 0u) << c.name;
        EXPECT_EQ((audio->ple_Flags & PLE_CHANGED) != 0, c.partnerEnd != 48000) << c.name;
        for (PlayListEntry* o : placed)
            o->ple_Sample = nullptr;
        // DeleteProjekt takes the objects with it, so the list is emptied first; otherwise
        // TearDown would write to records that are gone.
        placed.clear();
        DeleteProjekt(arrangement);
    }
}

} // namespace
