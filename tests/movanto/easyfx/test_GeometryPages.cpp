// The geometry pages: the tracker notifications the page base takes from the monitor, the
// selection by a click in the preview, the colour read under a point, the movement page's key
// positions, start and end regions, and its moves, nudges and zoom steps on a real object.
#include "EasyFxFixture.h"
#include "FakeTrackerOwner.h"
#include "../video/PictureLayerScene.h"

#include "easyfx/ZezaFx_3DDistSubPage.h"
#include "easyfx/ZezaFx_Move.h"
#include "easyfx/ZezaFx_SizePosSubPage.h"
#include "easyfx/ZezaFx_SizePos.h"
#include "core/AspectFit.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/EffectPoints.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesPoints.h"
#include "model/UndoHistory.h"
#include "objects/SizePositionGeometry.h"
#include "video/ObjectRects.h"
#include "video/PlacementParameters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <vector>

using easyfxtest::CFakeTrackerOwner;
using easyfxtest::EasyFxTest;
using easyfxtest::g_owner;

// Allocations through operator new on this thread while a count is running (the drag steps'
// check). Outside a count the replacement only forwards to malloc.
namespace {
thread_local bool tCountingNew = false;
thread_local long tNewCount = 0;
} // namespace

void* operator new(std::size_t n) {
    if (tCountingNew)
        ++tNewCount;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (tCountingNew)
        ++tNewCount;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return ::operator new(n, t);
}
// The pointers come from std::malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int32_t kSecond = 48000;

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// The base with its pure operations recorded.
class CProbePage : public CZezaFx_Base_SizePos {
public:
    CProbePage() : CZezaFx_Base_SizePos(IDD_EASYFX_MOVE) {}
    bool LoadSkin() override { return true; }
    bool GetToolTipText(std::string&, UINT) override { return false; }
    bool StoreValuesAtCursor() override { return false; }
    bool CommitExternalEdit(int) override { return true; }
    void ReloadFromObject() override {}
    bool SyncFromObject() override { return true; }
    bool ResyncFromObject() override { return true; }
    void OnTrackingEnd() override { ++ends; }
    bool OnTracking(int handle, const Quadrangle&, Quadrangle*, bool) override {
        handles.push_back(handle);
        return true;
    }
    void OnTrackerValue(int, int) override {}
    void ApplyGeometryToObject(PlayListEntry* object) override { applied.push_back(object); }
    void Bind(ProjektInfo* a, PlayListEntry* o) {
        m_arrangement = a;
        m_object = o;
        OnObjectBound(a, o);
    }
    std::vector<int> handles;
    std::vector<PlayListEntry*> applied;
    int ends = 0;
};

class GeometryPagesTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        RegisterSizePositionGeometry();
        arrangement->pi_Res[0] = 1920, arrangement->pi_Res[1] = 1080;
        arrangement->pi_AspectRatio = 16.0 / 9.0;
        static const VideoMonitorTrackerServices services{&easyfxtest::CurrentOwner};
        SetVideoMonitorTrackerServices(&services);
    }
    void TearDown() override {
        SetVideoMonitorTrackerServices(nullptr);
        g_owner = nullptr;
        for (PlayListEntry* o : media) {
            FreeAllObjectCurves(o);
            o->ple_PI = nullptr;
        }
        EasyFxTest::TearDown();
    }
    // A picture or video of 1920 x 1080 square pixels on track 0.
    PlayListEntry* AddMedia(double from, double to, uint32_t kind, LONG w = 1920, LONG h = 1080) {
        PlayListEntry* o = Add(0, from, to, kind);
        ProjektInfo& source = sources.emplace_back();
        source.pi_Type = PI_TYPE_WAVE;
        source.pi_Res[0] = w, source.pi_Res[1] = h;
        source.pi_AspectRatio = double(w) / h;
        o->ple_PI = &source;
        o->ple_OrigSize[0] = w, o->ple_OrigSize[1] = h;
        media.push_back(o);
        return o;
    }
    // The part of the media the whole frame shows at the position.
    RECT ShownAt(PlayListEntry* o, int32_t at) {
        CSizePos s;
        s.SetModeFlags(SIZEPOS_SOURCE_VIEW);
        s.SetObject(o, arrangement, nullptr, at);
        const RECT r = s.CalcSrcRectForFrame(s.GetDstRect(0, 0));
        s.FreeKeyframes();
        return r;
    }
    std::deque<ProjektInfo> sources;
    std::vector<PlayListEntry*> media;
};

TEST(MoveKeys, KeyPositionsPerTiming) {
    const int64_t frame = 1920; // 25 fps at 48 kHz
    const struct {
        int32_t s, e;
        int timing;
        int32_t a, b;
    } cases[] = {
        {0, 10 * kSecond, 1, 2 * kSecond, 8 * kSecond},
        {kSecond, 4 * kSecond, 1, kSecond + 64800, 4 * kSecond - 64800}, // 0.45 x 3 s = 1.35 s
        {0, 10 * kSecond, 0, 0, 10 * kSecond - 1920},
        {0, 10 * kSecond, 3, 0, 10 * kSecond - 1920},
        {0, 10 * kSecond, 2, 168000, 480000 - 168000},
        {0, 4 * kSecond, 1, 2 * kSecond, 2 * kSecond}, // two seconds reach the middle exactly
    };
    for (const auto& c : cases) {
        int32_t a = -1, b = -1;
        CalcMoveKeyPositions(c.s, c.e, kSecond, frame, c.timing, &a, &b);
        EXPECT_EQ(a, c.a) << c.timing << " " << c.e;
        EXPECT_EQ(b, c.b) << c.timing << " " << c.e;
    }
}

TEST(MoveRegions, StartAndEndRegionsPerKind) {
    const RECT full{0, 0, 1920, 1080};
    const struct {
        int kind;
        RECT start, end;
    } whole[] = {
        {MOVE_LEFT, {384, 108, 1920, 972}, {0, 108, 1536, 972}},
        {MOVE_RIGHT, {0, 108, 1536, 972}, {384, 108, 1920, 972}},
        {MOVE_UP, {192, 216, 1728, 1080}, {192, 0, 1728, 864}},
        {MOVE_DOWN, {192, 0, 1728, 864}, {192, 216, 1728, 1080}},
        {MOVE_UP_LEFT, {384, 216, 1920, 1080}, {0, 0, 1536, 864}},
        {MOVE_DOWN_LEFT, {384, 0, 1920, 864}, {0, 216, 1536, 1080}},
        {MOVE_UP_RIGHT, {0, 216, 1536, 1080}, {384, 0, 1920, 864}},
        {MOVE_DOWN_RIGHT, {0, 0, 1536, 864}, {384, 216, 1920, 1080}},
    };
    for (const auto& c : whole) {
        const RECT s = CalcMoveStartRegion(c.kind, full, full);
        ExpectRect(s, c.start.left, c.start.top, c.start.right, c.start.bottom);
        const RECT e = CalcMoveEndRegion(c.kind, s, full);
        ExpectRect(e, c.end.left, c.end.top, c.end.right, c.end.bottom);
    }
    // The zooms keep the inner rectangle centred: a tenth cut from each side.
    ExpectRect(CalcMoveStartRegion(MOVE_ZOOM_IN, full, full), 192, 108, 1728, 972);
    // A region that is not the whole picture is the start itself; in the near half it goes to the
    // edge, in the far half to its mirror position.
    const RECT leftHalf{100, 200, 600, 500};
    ExpectRect(CalcMoveStartRegion(MOVE_RIGHT, leftHalf, full), 100, 200, 600, 500);
    ExpectRect(CalcMoveEndRegion(MOVE_RIGHT, leftHalf, full), 1320, 200, 1820, 500);
    ExpectRect(CalcMoveEndRegion(MOVE_LEFT, leftHalf, full), 0, 200, 500, 500);
    ExpectRect(CalcMoveEndRegion(MOVE_LEFT, RECT{1200, 0, 1500, 100}, full), 420, 0, 720, 100);
    EXPECT_EQ(GetAnchorFlagsForCrop(RECT{0, 10, 500, 1080}, full), FIT_ALIGN_LEFT | FIT_ALIGN_BOTTOM);
    EXPECT_EQ(GetAnchorFlagsForCrop(full, full), 0u);
}

TEST(MoveRegions, CommandsAspectsAndQuickCommands) {
    EXPECT_EQ(MoveKindForCommand(6876), MOVE_LEFT);
    EXPECT_EQ(MoveKindForCommand(7030), MOVE_DOWN_RIGHT);
    EXPECT_EQ(MoveKindForCommand(6874), MOVE_ZOOM_OUT);
    EXPECT_EQ(MoveKindForCommand(6880), -1);
    EXPECT_DOUBLE_EQ(CropAspectForItem(0, 16.0 / 9.0), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(CropAspectForItem(1, 1.0), -1.0);
    EXPECT_DOUBLE_EQ(CropAspectForItem(2, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(CropAspectForItem(3, 1.0), 1.5);
    EXPECT_DOUBLE_EQ(CropAspectForItem(4, 1.0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(CropAspectForItem(8, 1.0), 9.0 / 16.0);
}

TEST(PlacementReset, RectifyQuadForHandleCopiesTheDraggedCoordinates) {
    // A rectangle (0,0)-(100,50) whose dragged corner or edge went off by (5, 7).
    const struct {
        uint32_t code;
        int corner;
        DQUAD expected;
    } cases[] = {
        {1, 0, {{{5, 7}, {100, 7}, {100, 50}, {5, 50}}}},
        {3, 2, {{{0, 0}, {105, 0}, {105, 57}, {0, 57}}}},
        {0x21, 0, {{{5, 7}, {100, 7}, {100, 50}, {5, 50}}}}, // mode bits above the code are ignored
    };
    for (const auto& c : cases) {
        DQUAD q{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}};
        q.p[c.corner].x += 5, q.p[c.corner].y += 7;
        RectifyQuadForHandle(&q, c.code);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(q.p[i].x, c.expected.p[i].x) << c.code << " " << i;
            EXPECT_DOUBLE_EQ(q.p[i].y, c.expected.p[i].y) << c.code << " " << i;
        }
    }
    // The top edge (code 6) dragged by its left corner only; code 0 leaves the quadrangle.
    DQUAD q{{{0, 9}, {100, 0}, {100, 50}, {0, 50}}};
    RectifyQuadForHandle(&q, 6);
    EXPECT_DOUBLE_EQ(q.p[1].y, 9);
    DQUAD same{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    RectifyQuadForHandle(&same, 0);
    EXPECT_DOUBLE_EQ(same.p[3].x, 7);
}

TEST(Pipette, FramePixelsUnderAPoint) {
    // A 4 x 2 frame, bottom-up rows of 12 bytes: the top row red, green, blue, white.
    std::vector<uint8_t> bits(24, 0);
    const uint8_t top[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    std::copy(top, top + 12, bits.begin() + 12); // row 1 is the top
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    EXPECT_EQ(FrameRowBytes(h), 12);
    const RECT out{10, 10, 50, 30}; // the 4 x 2 picture shown at 10 times its size
    const SIZE src{4, 2};
    EXPECT_EQ(PickFramePixel(POINT{10, 10}, out, src, h, bits.data()), 0x0000FF);
    EXPECT_EQ(PickFramePixel(POINT{25, 12}, out, src, h, bits.data()), 0x00FF00);
    EXPECT_EQ(PickFramePixel(POINT{35, 19}, out, src, h, bits.data()), 0xFF0000);
    EXPECT_EQ(PickFramePixel(POINT{49, 15}, out, src, h, bits.data()), 0xFFFFFF);
    EXPECT_EQ(PickFramePixel(POINT{20, 25}, out, src, h, bits.data()), 0x000000); // bottom row
    // The right and bottom edges count as inside but lie beyond the last pixel.
    EXPECT_EQ(PickFramePixel(POINT{50, 15}, out, src, h, bits.data()), 0xFFFFFF);
    EXPECT_EQ(PickFramePixel(POINT{20, 30}, out, src, h, bits.data()), 0xFFFFFF);
    EXPECT_EQ(PickFramePixel(POINT{9, 15}, out, src, h, bits.data()), -1);
    EXPECT_EQ(PickFramePixel(POINT{20, 31}, out, src, h, bits.data()), -1);
    // An empty output rectangle reads the first pixel and divides by nothing.
    EXPECT_EQ(PickFramePixel(POINT{10, 10}, RECT{10, 10, 10, 10}, src, h, bits.data()), 0x0000FF);
    // Rows of formats without plain rows cannot be read.
    BITMAPINFOHEADER jpeg = h;
    jpeg.biCompression = 0x4745504A;
    EXPECT_EQ(FrameRowBytes(jpeg), 0);
    EXPECT_EQ(PickFramePixel(POINT{10, 10}, out, src, jpeg, bits.data()), -1);
    BITMAPINFOHEADER negative = h;
    negative.biWidth = -4;
    EXPECT_EQ(FrameRowBytes(negative), 0);
}

TEST_F(GeometryPagesTest, PipetteWithoutAPictureAnswersMinusOne) {
    PlayListEntry* audio = Add(1, 0, 5, SI_WAVE);
    PlayListEntry* title = Add(1, 5, 10, SI_TITLE);
    for (PlayListEntry* o : {audio, title}) {
        CPipette pipette(o, arrangement);
        EXPECT_EQ(pipette.PickColour(POINT{5, 5}, RECT{0, 0, 100, 100}), -1);
    }
    CPipette none(nullptr, arrangement);
    EXPECT_EQ(none.PickColour(POINT{5, 5}, RECT{0, 0, 100, 100}), -1);
}

TEST_F(GeometryPagesTest, TrackerStepsPassOnlyKnownHandles) {
    CFakeTrackerOwner owner;
    g_owner = &owner;
    CProbePage page;
    page.AttachToPreview();
    ASSERT_EQ(page.GetPreviewMonitor(), &owner);
    const CWOX_Sender sender(&owner, 0);
    Quadrangle q{};
    for (int handle : {0, 8, -1, 9, 12, -2})
        owner.tracker.SendAdjustQuadrangle(sender, handle, q, &q, false);
    EXPECT_EQ(page.handles, (std::vector<int>{0, 8, 255}));
    owner.tracker.SendQuadrangleChanged(sender, q, q, 0);
    EXPECT_EQ(page.ends, 1);
}

TEST_F(GeometryPagesTest, AClosedMonitorIsForgottenAndNotTouchedAgain) {
    CProbePage page;
    {
        CFakeTrackerOwner owner;
        g_owner = &owner;
        page.AttachToPreview();
        EXPECT_TRUE(owner.tracker.HasListener(static_cast<CTrackerOwnerListener*>(&page)));
        g_owner = nullptr;
    }
    EXPECT_EQ(page.GetPreviewMonitor(), nullptr);
    page.Activate(false); // would touch freed memory if the monitor were kept
    // Without a monitor the page stays detached.
    page.AttachToPreview();
    EXPECT_EQ(page.GetPreviewMonitor(), nullptr);
}

TEST_F(GeometryPagesTest, AClickSelectsTheObjectUnderItWithItsGroup) {
    PlayListEntry* picture = AddMedia(0, 10, SI_PICTURE);
    PlayListEntry* partner = Add(1, 0, 10, SI_WAVE);
    PlayListEntry* other = Add(1, 20, 30, SI_WAVE);
    picture->ple_Group = partner->ple_Group = 7;
    other->ple_Flags |= PLE_SELECTED;
    CProbePage page;
    page.Bind(arrangement, picture);
    page.GetSizePos().SetViewRect(RECT{0, 0, 384, 216});
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(arrangement, MT_START, &d, nullptr), nullptr);
    MoveRangeStartMarker(arrangement, 2 * kSecond, -1, 0);
    int pressed = 0;
    struct Listener : IObjectListener {
        int* count;
        PlayListEntry* want;
        void OnObjectEvent(int, TProgramEvent e, ProjektInfo*, PlayListEntry* o, intptr_t) override {
            if (e == PE_OBJECT_PRESSED && o == want)
                ++*count;
        }
    } listener;
    listener.count = &pressed;
    listener.want = picture;
    accu.AddObjectListener(&listener);
    const CWOX_Sender sender(nullptr, 0);
    page.OnTrackerClick(sender, POINT{100, 100}, RECT{0, 0, 384, 216});
    EXPECT_TRUE(picture->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(partner->ple_Flags & PLE_SELECTED);
    EXPECT_FALSE(other->ple_Flags & PLE_SELECTED);
    EXPECT_EQ(pressed, 1);
    // Where nothing lies (after the picture's end) nothing changes.
    MoveRangeStartMarker(arrangement, 15 * kSecond, -1, 0);
    page.OnTrackerClick(sender, POINT{100, 100}, RECT{0, 0, 384, 216});
    EXPECT_TRUE(picture->ple_Flags & PLE_SELECTED);
    EXPECT_EQ(pressed, 1);
    accu.RemoveObjectListener(&listener);
}

TEST_F(GeometryPagesTest, ApplyToOthersVisitsPicturesAndVideosOnly) {
    PlayListEntry* a = AddMedia(0, 10, SI_PICTURE);
    PlayListEntry* b = AddMedia(10, 20, SI_VIDEO);
    PlayListEntry* c = AddMedia(20, 30, SI_PICTURE);
    Add(1, 0, 10, SI_WAVE);
    c->ple_Flags |= PLE_SELECTED;
    CProbePage page;
    page.Bind(arrangement, a);
    page.ApplyToOtherObjects(false);
    EXPECT_EQ(page.applied, (std::vector<PlayListEntry*>{b, c}));
    page.applied.clear();
    page.ApplyToOtherObjects(true);
    EXPECT_EQ(page.applied, (std::vector<PlayListEntry*>{c}));
    EXPECT_TRUE(b->ple_Flags & PLE_CHANGED); // every candidate is redrawn
}

TEST_F(GeometryPagesTest, QuickZoomInEndsOnTheInnerTenthAndStartsOnTheWholePicture) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    ApplyQuickCameraMove(o, 5); // zoom in
    CSizePos camera;
    camera.SetObject(o, arrangement);
    ASSERT_EQ(camera.GetKeyframeCount(), 2);
    EXPECT_EQ(camera.FirstKeyframe(nullptr), 0);
    EXPECT_EQ(camera.LastKeyframe(nullptr), 10 * kSecond - 1920);
    EXPECT_TRUE(camera.GetKeyframeCurveFlags() & CAMERA_MOVE_GENERATED);
    camera.FreeKeyframes();
    ExpectRect(ShownAt(o, 0), 0, 0, 1920, 1080);
    ExpectRect(ShownAt(o, 10 * kSecond - 1920), 192, 108, 1728, 972);
    EXPECT_GT(GetUndoCount(arrangement), 0);
    // Any other command takes the move away again.
    ApplyQuickCameraMove(o, 6);
    CSizePos after;
    after.SetObject(o, arrangement);
    EXPECT_EQ(after.GetKeyframeCount(), 0);
    after.FreeKeyframes();
}

TEST_F(GeometryPagesTest, QuickPansStartAndEndWhereTheRegionsSay) {
    const struct {
        int command;
        RECT start, end;
    } cases[] = {
        {1, {384, 108, 1920, 972}, {0, 108, 1536, 972}},  // left
        {0, {0, 108, 1536, 972}, {384, 108, 1920, 972}},  // right
        {3, {192, 216, 1728, 1080}, {192, 0, 1728, 864}}, // up
        {4, {192, 108, 1728, 972}, {0, 0, 1920, 1080}},   // zoom out
    };
    for (const auto& c : cases) {
        PlayListEntry* o = AddMedia(0, 10, SI_VIDEO);
        EXPECT_TRUE(ApplyQuickCameraMove(o, c.command));
        const RECT s = ShownAt(o, 0), e = ShownAt(o, 10 * kSecond - 1920);
        ExpectRect(s, c.start.left, c.start.top, c.start.right, c.start.bottom);
        ExpectRect(e, c.end.left, c.end.top, c.end.right, c.end.bottom);
    }
}

TEST_F(GeometryPagesTest, MovesWithATimingRepeatAndReplaceTheirKeys) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, o);
    page.RunMoveWithoutWindow(MOVE_LEFT);
    page.SetKeyTiming(1); // the move made again with keys at 2 s and 8 s
    CSizePos& camera = page.GetCameraModel();
    EXPECT_EQ(camera.GetKeyframeCount(), 2);
    EXPECT_EQ(camera.FirstKeyframe(nullptr), 2 * kSecond);
    EXPECT_EQ(camera.LastKeyframe(nullptr), 8 * kSecond);
    EXPECT_EQ(page.GetLastMoveKind(), MOVE_LEFT);
    // Before the first key the picture holds the start region: 0.5 s and 1.5 s show the same.
    ExpectRect(ShownAt(o, kSecond / 2), 384, 108, 1920, 972);
    ExpectRect(ShownAt(o, 3 * kSecond / 2), 384, 108, 1920, 972);
    ExpectRect(ShownAt(o, 8 * kSecond), 0, 108, 1536, 972);
    camera.FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

TEST_F(GeometryPagesTest, NudgesAndZoomStepsStayInsideThePicture) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, o);
    page.SetCropAspect(0.0); // free: the region keeps any shape
    page.SetCrop(RECT{1, 2, 50, 40}, 0, SIZEPOS_UNITS_PERCENT);
    ExpectRect(page.GetCropRect(SIZEPOS_UNITS_PERCENT), 1, 2, 50, 40);
    // Five percent up stops at the top edge, keeping the height.
    page.NudgeCrop(VK_UP, 5, SIZEPOS_UNITS_PERCENT);
    ExpectRect(page.GetCropRect(SIZEPOS_UNITS_PERCENT), 1, 0, 50, 38);
    page.NudgeCrop(VK_RIGHT, 1, SIZEPOS_UNITS_FRAME);
    const RECT px = page.GetCropRect(SIZEPOS_UNITS_FRAME);
    EXPECT_EQ(px.right - px.left, 941);
    // A zoom step out from one percent off the left edge lands on 0, not on -2.
    page.SetCrop(RECT{1, 10, 60, 70}, 0, SIZEPOS_UNITS_PERCENT);
    page.ZoomStep(false);
    ExpectRect(page.GetCropRect(SIZEPOS_UNITS_PERCENT), 0, 7, 63, 73);
    page.ZoomStep(true);
    ExpectRect(page.GetCropRect(SIZEPOS_UNITS_PERCENT), 3, 10, 60, 70);
    EXPECT_TRUE(page.GetCropChanged());
    // The reset removes the crop.
    page.ResetRegion();
    ExpectRect(page.GetCropRect(SIZEPOS_UNITS_FRAME), 0, 0, 1920, 1080);
    page.GetCameraModel().FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

TEST_F(GeometryPagesTest, RemovingTheMovesKeepsTheRegionAsAStaticCrop) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, o);
    page.RunMoveWithoutWindow(MOVE_ZOOM_IN);
    ASSERT_TRUE(page.HasCameraKeyframes());
    page.RemoveMoves();
    EXPECT_FALSE(page.HasCameraKeyframes());
    // The region at the start key was the whole picture.
    ExpectRect(page.GetCropRect(SIZEPOS_UNITS_FRAME), 0, 0, 1920, 1080);
    page.GetCameraModel().FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

TEST_F(GeometryPagesTest, TitlesAndSoundsGetNoMove) {
    PlayListEntry* title = AddMedia(0, 10, SI_TITLE);
    PlayListEntry* sound = Add(1, 0, 10, SI_WAVE);
    for (PlayListEntry* o : {title, sound}) {
        EXPECT_FALSE(ApplyQuickCameraMove(o, 0)); // the monitor's command reports it undone
        CSizePos s;
        s.SetObject(o, arrangement);
        EXPECT_EQ(s.GetKeyframeCount(), 0);
        s.FreeKeyframes();
    }
    EXPECT_FALSE(ApplyQuickCameraMove(nullptr, 0)); // nothing to do
}

TEST_F(GeometryPagesTest, TheMonitorsToolsSwitchTheOpenPagesOffTheTrackerAndBack) {
    CFakeTrackerOwner owner;
    g_owner = &owner;
    CProbePage page;
    page.Activate(true);
    auto* listener = static_cast<CTrackerOwnerListener*>(&page);
    ASSERT_TRUE(owner.tracker.HasListener(listener));
    SwitchEffectPagesActive(false);
    EXPECT_FALSE(owner.tracker.HasListener(listener));
    EXPECT_EQ(page.GetPreviewMonitor(), nullptr);
    SwitchEffectPagesActive(true);
    EXPECT_TRUE(owner.tracker.HasListener(listener));
    page.Activate(false);
    EXPECT_FALSE(owner.tracker.HasListener(listener));
    SwitchEffectPagesActive(true); // a closed page is not taken back
    EXPECT_FALSE(owner.tracker.HasListener(listener));
}

} // namespace

namespace {

TEST_F(GeometryPagesTest, ADragStepWritesTheSelectedKeyInPlaceWithoutAllocating) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, o);
    page.SetCropAspect(0.0);
    page.RunMoveWithoutWindow(MOVE_ZOOM_IN); // selects its end key
    CSizePos& camera = page.GetCameraModel();
    camera.ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED); // keys of the user's: a drag rewrites one
    camera.SetViewRect(RECT{0, 0, 384, 216});
    const int32_t first = camera.FirstKeyframe(nullptr), last = camera.LastKeyframe(nullptr);
    int32_t selected = -1;
    ASSERT_TRUE(camera.FirstSelectedKeyframe(&selected));
    EXPECT_EQ(selected, last);
    const RECT startRegion = ShownAt(o, first);
    // The bottom-right corner of the whole view pulled in a little further at every step.
    const Quadrangle before = QuadrangleFromRect(RECT{0, 0, 384, 216});
    const auto drag = [&](int step) {
        Quadrangle dragged = QuadrangleFromRect(RECT{0, 0, 300 + step % 7, 170 + step % 5});
        page.TrackerQuadChanged(2, before, &dragged, false);
    };
    drag(0);
    tNewCount = 0;
    tCountingNew = true;
    for (int step = 1; step < 6; ++step)
        drag(step);
    tCountingNew = false;
    EXPECT_EQ(tNewCount, 0);
    // The steps rewrote the selected key: still two keys, the start region untouched, the end one
    // the last dragged rectangle in media pixels (1920 / 384 = 5 per view pixel).
    EXPECT_EQ(camera.GetKeyframeCount(), 2);
    EXPECT_EQ(camera.FirstKeyframe(nullptr), first);
    EXPECT_EQ(camera.LastKeyframe(nullptr), last);
    const RECT s = ShownAt(o, first);
    ExpectRect(s, startRegion.left, startRegion.top, startRegion.right, startRegion.bottom);
    const RECT e = ShownAt(o, last);
    EXPECT_NEAR(e.left, 0, 10);
    EXPECT_NEAR(e.top, 0, 10);
    EXPECT_NEAR(e.right, (300 + 5) * 5, 10);
    EXPECT_NEAR(e.bottom, 170 * 5, 10);
    camera.FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

namespace {

// Every curve of the object with its points, positions relative to the object's source start.
std::vector<std::vector<int32_t>> CurveDump(const PlayListEntry* o) {
    std::vector<std::vector<int32_t>> out;
    for (auto* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c)) {
        std::vector<int32_t>& v = out.emplace_back();
        v.push_back(c->rc_EffectId);
        v.push_back(int32_t(LoadCurveFlags(c)));
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            v.insert(v.end(), {LoadPointPosition(p), LoadPointValue(p), int32_t(p->rp_Flags)});
    }
    return out;
}

// Takes the object's curves off their lookup arrays: every lookup then walks the points, as a
// read that trusts no copy does. Curves made later are taken off at the next call.
void WalkEveryLookup(PlayListEntry* o) {
    for (auto* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c))
        if (c->rc_IndexOwner == c) {
            c->rc_Index->Take();
            c->rc_IndexOwner = nullptr;
        }
}

void GiveLookupsBack(PlayListEntry* o) {
    for (auto* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c))
        if (c->rc_Index && !c->rc_IndexOwner)
            c->rc_IndexOwner = c;
}

} // namespace

// The drag step trusts each curve's copies of its points until that curve is written: the keys
// it writes and the placement they give are those of a drag whose every lookup walks the points.
TEST_F(GeometryPagesTest, ADragWritesWhatADragReadingEveryPointAfreshWrites) {
    for (int kind : {MOVE_ZOOM_IN, MOVE_LEFT, MOVE_UP_RIGHT}) {
        PlayListEntry* fast = AddMedia(0, 10, SI_PICTURE);
        PlayListEntry* walked = AddMedia(20, 30, SI_PICTURE);
        CZezaFx_MoveSubPage pages[2];
        PlayListEntry* objects[2] = {walked, fast};
        for (int i = 0; i < 2; ++i) {
            CZezaFx_MoveSubPage& page = pages[i];
            page.BindWithoutWindow(arrangement, objects[i]);
            page.SetCropAspect(0.0);
            page.RunMoveWithoutWindow(kind);
            page.GetCameraModel().ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
            page.GetCameraModel().SetViewRect(RECT{0, 0, 384, 216});
        }
        const Quadrangle whole = QuadrangleFromRect(RECT{0, 0, 384, 216});
        int step = 0;
        for (int handle : {2, 0, 5, 8, 3}) {
            for (int n = 0; n < 4; ++n, ++step) {
                const RECT r = handle == 8 ? RECT{10 + step, 6 + step % 3, 310 + step, 176 + step % 3}
                                           : RECT{step % 4, step % 3, 300 + step % 7, 170 + step % 5};
                // The walking drag first: its stores (of curves without arrays) renew every array,
                // and the other drag then runs on its own curves' counts alone.
                for (int i = 0; i < 2; ++i) {
                    if (i == 0)
                        WalkEveryLookup(walked);
                    Quadrangle dragged = QuadrangleFromRect(r);
                    pages[i].TrackerQuadChanged(handle, whole, &dragged, false);
                }
                const auto keys = CurveDump(fast);
                ASSERT_EQ(keys, CurveDump(walked))
                    << "kind " << kind << " handle " << handle << " step " << n;
                for (int32_t t : {0, 48000 * 2, 48000 * 5, 48000 * 9})
                    for (bool placement : {false, true}) {
                        CSizePos views[2];
                        RECT seen[2];
                        for (int i = 0; i < 2; ++i) {
                            if (!placement)
                                views[i].SetModeFlags(SIZEPOS_SOURCE_VIEW);
                            views[i].SetObject(objects[i], arrangement, nullptr,
                                               objects[i]->ple_StartZeit + t);
                            seen[i] = placement ? views[i].GetDstRect(0, 0)
                                                : views[i].CalcSrcRectForFrame(views[i].GetDstRect(0, 0));
                            views[i].FreeKeyframes();
                        }
                        ExpectRect(seen[1], seen[0].left, seen[0].top, seen[0].right, seen[0].bottom);
                    }
            }
        }
        GiveLookupsBack(walked);
        for (CZezaFx_MoveSubPage& page : pages) {
            page.GetCameraModel().FreeKeyframes();
            page.BindWithoutWindow(nullptr, nullptr);
        }
    }
}

// A drag step goes on from what the step before left while nothing else wrote the object: its
// keys and placement are those of a step whose camera is bound afresh before it, whatever was
// written between the steps.
TEST_F(GeometryPagesTest, ADragStepGoesOnFromTheStepBeforeOnlyWhileNothingElseWroteTheObject) {
    const struct {
        const char* what;
        void (*change)(PlayListEntry* o, ProjektInfo* arrangement, int32_t key);
    } cases[] = {
        {"nothing", [](PlayListEntry*, ProjektInfo*, int32_t) {}},
        {"a corner key moved",
         [](PlayListEntry* o, ProjektInfo*, int32_t key) {
             ASSERT_TRUE(SetRubberPoint(o, FX_3D_VIDEO_LEFT, key, GetSFXDefaultValue(FX_3D_VIDEO_LEFT, 0) + 900));
         }},
        {"the width key rewritten",
         [](PlayListEntry* o, ProjektInfo*, int32_t key) { ASSERT_TRUE(SetRubberPoint(o, RFX_WIDTH, key, 9000)); }},
        {"a static width switched on",
         [](PlayListEntry* o, ProjektInfo*, int32_t) {
             o->ple_FXValues[RFX_WIDTH] = 4000;
             o->ple_FXActive.AtomicSetBit(RFX_WIDTH);
         }},
        {"the media's aspect", [](PlayListEntry* o, ProjektInfo*, int32_t) { o->ple_PI->pi_AspectRatio = 4.0 / 3.0; }},
        {"a quarter turn", [](PlayListEntry* o, ProjektInfo*, int32_t) { o->ple_FXFlags = (o->ple_FXFlags & ~3u) | 1u; }},
        {"mirrored", [](PlayListEntry* o, ProjektInfo*, int32_t) { o->ple_FXActive.AtomicSetBit(FX_MIRROR_HORIZ); }},
        {"the other key selected",
         [](PlayListEntry* o, ProjektInfo*, int32_t) {
             for (auto* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c))
                 for (auto* q = CountedListFirst<RubberPoint>(c->rc_Points); q; q = CountedListNext(q))
                     q->rp_Flags ^= RP_SELECTED;
         }},
        {"the frame's margins",
         [](PlayListEntry*, ProjektInfo* a, int32_t) {
             a->pi_AntiCropOn = 1;
             for (int32_t& m : a->pi_AntiCropMargins)
                 m = 6;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* objects[2] = {AddMedia(0, 10, SI_PICTURE), AddMedia(20, 30, SI_PICTURE)};
        CZezaFx_MoveSubPage pages[2];
        for (int i = 0; i < 2; ++i) {
            pages[i].BindWithoutWindow(arrangement, objects[i]);
            pages[i].SetCropAspect(0.0);
            pages[i].RunMoveWithoutWindow(MOVE_ZOOM_IN);
            pages[i].GetCameraModel().ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
            pages[i].GetCameraModel().SetViewRect(RECT{0, 0, 384, 216});
        }
        const Quadrangle whole = QuadrangleFromRect(RECT{0, 0, 384, 216});
        for (int n = 0; n < 5; ++n) {
            SCOPED_TRACE(n);
            const RECT r{n % 2, n % 3, 300 + n, 170 + n % 4};
            Quadrangle dragged[2];
            for (int i = 0; i < 2; ++i) {
                int32_t key = -1;
                ASSERT_TRUE(pages[i].GetCameraModel().FirstSelectedKeyframe(&key));
                if (n == 2)
                    c.change(objects[i], arrangement, key); // the arrangement's settings are shared alike
                if (i == 1) {
                    CSizePos& camera = pages[1].GetCameraModel();
                    camera.SetObject(objects[1], arrangement, nullptr, camera.GetPosition());
                }
                dragged[i] = QuadrangleFromRect(r);
                pages[i].TrackerQuadChanged(2, whole, &dragged[i], false);
            }
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(dragged[0].pt[k].x, dragged[1].pt[k].x);
                EXPECT_EQ(dragged[0].pt[k].y, dragged[1].pt[k].y);
            }
            EXPECT_EQ(CurveDump(objects[0]), CurveDump(objects[1]));
            // The pages' keyframe lists, relative to the objects' starts, with their flags.
            std::vector<std::pair<int32_t, uint32_t>> keys[2];
            for (int i = 0; i < 2; ++i) {
                const CSizePos& camera = pages[i].GetCameraModel();
                uint32_t flags = 0;
                for (int32_t k = camera.FirstKeyframe(&flags); k >= 0; k = camera.NextKeyframe(k, &flags))
                    keys[i].emplace_back(k - objects[i]->ple_StartZeit, flags);
            }
            EXPECT_EQ(keys[0], keys[1]);
            for (int32_t t : {0, 48000 * 2, 48000 * 9}) {
                const RECT a = ShownAt(objects[0], objects[0]->ple_StartZeit + t);
                const RECT b = ShownAt(objects[1], objects[1]->ple_StartZeit + t);
                ExpectRect(a, b.left, b.top, b.right, b.bottom);
            }
        }
        arrangement->pi_AntiCropOn = 0;
        for (CZezaFx_MoveSubPage& page : pages) {
            page.GetCameraModel().FreeKeyframes();
            page.BindWithoutWindow(nullptr, nullptr);
        }
    }
}

// What a drag run kept of the object serves that run alone: once the drag step is over, a change
// to the object and a new binding give the answers a model bound afresh gives.
TEST_F(GeometryPagesTest, AfterADragTheCameraAnswersAsOneBoundAfresh) {
    const struct {
        const char* what;
        void (*change)(PlayListEntry* o);
    } cases[] = {
        {"the media's aspect", [](PlayListEntry* o) { o->ple_PI->pi_AspectRatio = 4.0 / 3.0; }},
        {"the media's size", [](PlayListEntry* o) { o->ple_PI->pi_Res[0] = 1440; }},
        {"a quarter turn", [](PlayListEntry* o) { o->ple_FXFlags = (o->ple_FXFlags & ~3u) | 1u; }},
        {"mirrored", [](PlayListEntry* o) { o->ple_FXActive.AtomicSetBit(FX_MIRROR_HORIZ); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
        CZezaFx_MoveSubPage page;
        page.BindWithoutWindow(arrangement, o);
        page.SetCropAspect(0.0);
        page.RunMoveWithoutWindow(MOVE_ZOOM_IN);
        page.GetCameraModel().ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
        page.GetCameraModel().SetViewRect(RECT{0, 0, 384, 216});
        const Quadrangle whole = QuadrangleFromRect(RECT{0, 0, 384, 216});
        for (int n = 0; n < 3; ++n) {
            Quadrangle dragged = QuadrangleFromRect(RECT{n, 0, 300 + n, 170});
            page.TrackerQuadChanged(2, whole, &dragged, false);
        }
        c.change(o);
        CSizePos& camera = page.GetCameraModel();
        const int32_t p = camera.GetPosition();
        CSizePos fresh;
        fresh.SetModeFlags(camera.GetModeFlags());
        fresh.SetViewRect(RECT{0, 0, 384, 216});
        fresh.SetObject(o, arrangement, nullptr, p);
        // Asked before binding again: worked out of the object as it is now.
        const RECT src{40, 30, 600, 400};
        const RECT asked = camera.CalcDstRectForSrcRect(src), expected = fresh.CalcDstRectForSrcRect(src);
        ExpectRect(asked, expected.left, expected.top, expected.right, expected.bottom);
        camera.SetObject(o, arrangement, nullptr, p);
        for (const auto& [ours, theirs] :
             {std::pair{camera.GetSrcRect(SIZEPOS_UNITS_PERCENT), fresh.GetSrcRect(SIZEPOS_UNITS_PERCENT)},
              std::pair{camera.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME),
                        fresh.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME)},
              std::pair{camera.CalcDstRectForSrcRect(src), fresh.CalcDstRectForSrcRect(src)}})
            ExpectRect(ours, theirs.left, theirs.top, theirs.right, theirs.bottom);
        camera.FreeKeyframes();
        fresh.FreeKeyframes();
        page.BindWithoutWindow(nullptr, nullptr);
    }
}

// A run taken up again keeps what it worked out of the object's crop until it writes a crop:
// then the key rectangle for a source rectangle follows the new crop as a model bound afresh
// finds it, and a crop that is on is written, not held.
TEST_F(GeometryPagesTest, ARunTakenUpAgainFollowsACropItWrites) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE, 720, 576);
    sources.back().pi_AspectRatio = 16.0 / 9.0;
    const int32_t p = o->ple_StartZeit + 2 * kSecond;
    CSizePos s;
    s.SetModeFlags(SIZEPOS_SOURCE_VIEW);
    s.SetObject(o, arrangement, nullptr, p);
    s.HoldDefaultPlacement(true);
    // The first key makes the curves; the second finds them all and is kept.
    s.SetDstRectAtKey(RECT{100, 50, 1700, 950}, p, 0, 0, 0, 0);
    s.SetDstRectAtKey(RECT{100, 50, 1700, 950}, p, 0, 0, 0, 0);
    s.HoldDefaultPlacement(false);
    s.HoldDefaultPlacement(true);
    ASSERT_TRUE(s.ResumeHeldRun());
    const RECT src{60, 40, 420, 300};
    const RECT before = s.CalcDstRectForSrcRect(src);
    // The crop is off: a deferred crop is held.
    s.SetSrcRectForHandle(RECT{0, 0, 200, 150}, 0.0, 2, s.GetSrcRect(0), SIZEPOS_SRC_NO_READ | SIZEPOS_SRC_DEFER);
    // A crop of another shape, written (not held): the display aspect changes with it.
    s.SetSrcRect(RECT{0, 0, 360, 576}, 0.0, SIZEPOS_UNITS_FRAME, SIZEPOS_SRC_NO_READ, 0);
    const RECT after = s.CalcDstRectForSrcRect(src);
    // The crop is on now: a deferred crop is written.
    s.SetSrcRectForHandle(RECT{0, 0, 100, 120}, 0.0, 2, s.GetSrcRect(0), SIZEPOS_SRC_NO_READ | SIZEPOS_SRC_DEFER);
    RECT crop;
    GetPLECropRectClipped(&crop, o);
    const RECT asked = s.GetSrcRect(SIZEPOS_UNITS_FRAME);
    ExpectRect(crop, asked.left, asked.top, asked.right, asked.bottom);
    s.SetSrcRect(RECT{0, 0, 360, 576}, 0.0, SIZEPOS_UNITS_FRAME, SIZEPOS_SRC_NO_READ, 0);
    s.HoldDefaultPlacement(false);
    CSizePos fresh;
    fresh.SetModeFlags(SIZEPOS_SOURCE_VIEW);
    fresh.SetObject(o, arrangement, nullptr, p);
    const RECT expected = fresh.CalcDstRectForSrcRect(src);
    ExpectRect(after, expected.left, expected.top, expected.right, expected.bottom);
    EXPECT_FALSE(after.right - after.left == before.right - before.left &&
                 after.bottom - after.top == before.bottom - before.top);
    s.FreeKeyframes();
    fresh.FreeKeyframes();
}

TEST_F(GeometryPagesTest, AKeyStepWithItsCropHeldWritesWhatTheStepWritingTheCropWrites) {
    // The key step of the movement page on two like objects: the dragged crop held on one, written
    // (and the whole media written back) on the other. Pixels that are not square and a quarter
    // turn shape the display aspect the held crop must give; a drag to the whole media or past it
    // leaves the crop off; binding again writes a held crop.
    const struct {
        const char* what;
        LONG w, h;
        double aspect; // of the media; 0: square pixels
        uint32_t turn;
        int handle;
        RECT view;
        bool bindAgain;
    } cases[] = {
        {"corner", 1920, 1080, 0.0, 0, 2, {0, 0, 300, 170}, false},
        {"edge, wide pixels", 720, 576, 16.0 / 9.0, 0, 5, {10, 4, 301, 211}, false},
        {"corner, turned", 720, 576, 16.0 / 9.0, 1, 0, {40, 12, 384, 216}, false},
        {"move, turned", 1440, 1080, 16.0 / 9.0, 3, 8, {13, 7, 250, 180}, false},
        {"the whole media", 1920, 1080, 0.0, 0, 2, {0, 0, 384, 216}, false},
        {"past the media", 720, 576, 4.0 / 3.0, 0, 2, {-20, -9, 420, 230}, false},
        {"bound again", 720, 576, 16.0 / 9.0, 0, 2, {5, 3, 290, 160}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* objects[2] = {AddMedia(0, 10, SI_PICTURE, c.w, c.h), AddMedia(20, 30, SI_PICTURE, c.w, c.h)};
        CSizePos models[2];
        for (int i = 0; i < 2; ++i) {
            if (c.aspect > 0.0)
                sources[media.size() - 2 + i].pi_AspectRatio = c.aspect;
            objects[i]->ple_FXFlags |= c.turn;
            models[i].SetModeFlags(SIZEPOS_SOURCE_VIEW);
            models[i].SetViewRect(RECT{0, 0, 384, 216});
        }
        // Steps of one drag: each key after the first starts from the one before, whose aspect the
        // dragged crop's display aspect then decides to keep or not.
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(n);
            const RECT view{c.view.left + n % 2, c.view.top, c.view.right - n, c.view.bottom - n / 2};
            RECT src[2], shown[2], rebound[2], dst[2], crop[2];
            double keep[2] = {};
            uint32_t fxFlags[2] = {}, flags[2] = {};
            int32_t cropOn[2] = {};
            for (int i = 0; i < 2; ++i) {
                PlayListEntry* o = objects[i];
                CSizePos& s = models[i];
                const int32_t p = o->ple_StartZeit + 2 * kSecond;
                if (n == 0)
                    s.SetObject(o, arrangement, nullptr, p);
                s.HoldDefaultPlacement(true);
                const uint32_t defer = i == 0 ? SIZEPOS_SRC_DEFER : 0;
                s.SetSrcRectForHandle(view, 0.0, c.handle, s.GetSrcRect(0), SIZEPOS_SRC_NO_READ | defer);
                src[i] = s.GetSrcRect(SIZEPOS_UNITS_FRAME);
                shown[i] = s.GetSrcRect(SIZEPOS_UNITS_VIEW);
                if (c.bindAgain && n == 3) {
                    s.SetObject(o, arrangement, nullptr, p);
                    rebound[i] = dst[i] = s.GetSrcRect(SIZEPOS_UNITS_FRAME);
                } else {
                    ResetPlacementParameters(o);
                    s.RebindAt(o, arrangement, p, true);
                    s.HoldDefaultPlacement(true);
                    rebound[i] = s.GetSrcRect(SIZEPOS_UNITS_FRAME);
                    s.SetSrcRect(RECT{0, 0, c.w, c.h}, 0.0, SIZEPOS_UNITS_FRAME, 0, 0);
                    dst[i] = s.GetDstRect(0, 0);
                    s.SetDstRectAtKey(s.CalcDstRectForSrcRect(s.ViewToSrcRect(shown[i])), p, 0, 0, 0, 0);
                }
                s.HoldDefaultPlacement(false);
                s.FlushSrcRect();
                if (n == 3)
                    keep[i] = s.GetKeepAspectRatio();
                GetPLECropRectClipped(&crop[i], o);
                cropOn[i] = IsObjectEffectActive(o, FX_CROP, 0);
                fxFlags[i] = o->ple_FXFlags;
                flags[i] = o->ple_Flags;
            }
            ExpectRect(src[0], src[1].left, src[1].top, src[1].right, src[1].bottom);
            ExpectRect(shown[0], shown[1].left, shown[1].top, shown[1].right, shown[1].bottom);
            ExpectRect(rebound[0], rebound[1].left, rebound[1].top, rebound[1].right, rebound[1].bottom);
            ExpectRect(dst[0], dst[1].left, dst[1].top, dst[1].right, dst[1].bottom);
            ExpectRect(crop[0], crop[1].left, crop[1].top, crop[1].right, crop[1].bottom);
            EXPECT_EQ(keep[0], keep[1]);
            EXPECT_EQ(cropOn[0], cropOn[1]);
            EXPECT_EQ(fxFlags[0], fxFlags[1]);
            EXPECT_EQ(flags[0], flags[1]);
            for (EffectParamId id = FX_CROP; id <= FX_CROP_BOTTOM; ++id)
                EXPECT_EQ(LoadEffectValue(objects[0], id), LoadEffectValue(objects[1], id));
            EXPECT_EQ(CurveDump(objects[0]), CurveDump(objects[1]));
        }
        for (CSizePos& s : models)
            s.FreeKeyframes();
    }
}

TEST_F(GeometryPagesTest, AHeldReadingAnswersAsAFreshReadAfterEveryWriteOfTheModel) {
    // Two pictures of 1440 x 576 (2.5 : 1, letterboxed: the crop moves the default placement), one
    // model holding its reading, one reading in full; the same operations on both.
    PlayListEntry* a = AddMedia(0, 10, SI_PICTURE, 1440, 576);
    PlayListEntry* b = AddMedia(20, 30, SI_PICTURE, 1440, 576);
    const int32_t offset = b->ple_StartZeit - a->ple_StartZeit;
    CSizePos held, full;
    for (CSizePos* s : {&held, &full}) {
        s->SetModeFlags(SIZEPOS_SOURCE_VIEW);
        s->SetKeepAspect(false);
    }
    held.SetObject(a, arrangement, nullptr, 2 * kSecond);
    full.SetObject(b, arrangement, nullptr, 2 * kSecond + offset);
    held.HoldDefaultPlacement(true);
    enum Op { kKey, kKeyAtDefault, kCrop, kStatic, kMove, kCurvesOff, kCurvesOn, kDelete };
    const struct {
        const char* what;
        Op op;
        RECT r;
        int32_t at; // seconds into the object
    } steps[] = {
        {"key past the values' range (they stop at their ends)", kKey, {-3001, -2003, 2501, 3007}, 2},
        {"key", kKey, {101, 51, 497, 301}, 2},
        {"crop", kCrop, {0, 0, 720, 576}, 0},
        {"key on the crop", kKey, {99, 47, 433, 287}, 2},
        {"whole media", kCrop, {0, 0, 1440, 576}, 0},
        {"key at the default placement", kKeyAtDefault, {}, 2},
        {"key elsewhere", kKey, {-33, 10, 611, 407}, 5},
        {"static rectangle", kStatic, {7, 9, 301, 129}, 0},
        {"key moved", kMove, {}, 5},
        {"curves off", kCurvesOff, {}, 0},
        {"read", kCrop, {0, 0, 1440, 576}, 0},
        {"curves on", kCurvesOn, {}, 0},
        {"key deleted", kDelete, {}, 2},
        {"read again", kCrop, {0, 0, 1440, 576}, 0},
    };
    const auto apply = [](CSizePos& s, Op op, const RECT& r, int32_t at) {
        switch (op) {
        case kKey:
            s.SetDstRectAtKey(r, at, 0, 0, 0, 0);
            break;
        case kKeyAtDefault:
            s.SetDstRectAtKey(s.CalcDstRectForSrcRect(RECT{0, 0, 1440, 576}), at, 0, 0, 0, 0);
            break;
        case kCrop:
            s.SetSrcRect(r, 0.0, SIZEPOS_UNITS_FRAME, 0, 0);
            break;
        case kStatic:
            s.SetDstRect(r, 0, 0, 0);
            break;
        case kMove:
            s.MoveKeyframe(at, at + kSecond);
            break;
        case kCurvesOff:
            s.SetKeyframeCurvesActive(false);
            break;
        case kCurvesOn:
            s.SetKeyframeCurvesActive(true);
            break;
        case kDelete:
            s.DeleteKeyframe(at);
            break;
        }
    };
    for (const auto& step : steps) {
        apply(held, step.op, step.r, step.at * kSecond);
        apply(full, step.op, step.r, step.at * kSecond + offset);
        const RECT h = held.GetDstRect(0, 0), f = full.GetDstRect(0, 0);
        ExpectRect(h, f.left, f.top, f.right, f.bottom);
        const RECT hr = held.ReadDstRect(), fr = full.ReadDstRect();
        ExpectRect(hr, fr.left, fr.top, fr.right, fr.bottom);
        if (HasFailure()) {
            ADD_FAILURE() << "after " << step.what;
            break;
        }
    }
    held.HoldDefaultPlacement(false);
    held.FreeKeyframes();
    full.FreeKeyframes();
}

// A size and position model holding its default placement keeps it through crops and through
// rebinds whose caller says only crops came between, only where the placement reads no crop: a
// title's is its cropped size, a picture's the frame fitted to its media. Each crop as the view shows it (mapped through the placement) and the
// rectangle a region is placed in are those of a model reading everything afresh.
// A key written on the model makes every one of its twelve curves the object lacks: the first
// key on a bare object, and a later one after a curve was deleted between two keys (or all).
TEST_F(GeometryPagesTest, AKeyMakesTheCurvesOfTheModelThatAreMissing) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    CSizePos s;
    s.SetObject(o, arrangement, nullptr, 2 * kSecond);
    const auto missing = [&] {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < GetSizePosCurveCount(); ++i)
            if (!FindRubberCurve(o, GetSizePosCurveIds()[i], 0))
                ids.push_back(GetSizePosCurveIds()[i]);
        return ids;
    };
    const struct {
        const char* what;
        std::vector<int32_t> deleted;
    } steps[] = {{"first key", {}}, {"one deleted", {105}}, {"two deleted", {6, 11}}, {"none deleted", {}}};
    int n = 0;
    for (const auto& step : steps) {
        for (int32_t id : step.deleted)
            DeleteRubberCurve(o, id);
        s.SetDstRectAtKey(RECT{100 + n, 50, 900 + n, 500}, (2 + n) * kSecond, 0, 0, 0, 0);
        ++n;
        EXPECT_EQ(missing(), std::vector<int32_t>{}) << step.what;
    }
    s.FreeKeyframes();
}

class HeldPlacement : public picturelayers::PictureLayerScene {};

TEST_F(HeldPlacement, AHeldPlacementFollowsATitlesCropAndNoOtherObjects) {
    RegisterSizePositionGeometry();
    StartArrangement();
    const RECT crops[] = {{0, 0, 200, 60}, {20, 10, 120, 50}, {0, 0, 60, 60}, {0, 0, 200, 60}};
    int n = 0;
    for (uint32_t kind : {SI_TITLE, SI_PICTURE}) {
        SCOPED_TRACE(kind == SI_TITLE ? "title" : "picture");
        PlayListEntry* objects[2];
        for (PlayListEntry*& o : objects) {
            o = Layer(picturelayers::PictureFile(folder.file("layer" + std::to_string(n++) + ".bmp"), 200, 60,
                                                 2, false));
            ASSERT_NE(o, nullptr);
            const_cast<SampleInfo*>(o->ple_Sample)->si_Flags = kind;
        }
        CSizePos held, fresh;
        for (CSizePos* s : {&held, &fresh}) {
            s->SetModeFlags(SIZEPOS_SOURCE_VIEW);
            s->SetViewRect(RECT{0, 0, kW, kH});
        }
        held.SetObject(objects[0], &arrangement, nullptr, 48000);
        held.HoldDefaultPlacement(true);
        for (const RECT& crop : crops) {
            held.SetSrcRect(crop, 0.0, 0, 0, 0);
            held.RebindAt(objects[0], &arrangement, 2 * 48000, true);
            held.HoldDefaultPlacement(true);
            fresh.SetObject(objects[1], &arrangement, nullptr, 2 * 48000);
            fresh.SetSrcRect(crop, 0.0, 0, 0, 0);
            const RECT region{10, 5, 110, 45};
            const RECT seen[2][2] = {{held.GetSrcRect(2), held.CalcDstRectForSrcRect(region)},
                                     {fresh.GetSrcRect(2), fresh.CalcDstRectForSrcRect(region)}};
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(seen[0][i].left, seen[1][i].left) << crop.right << " x " << crop.bottom;
                EXPECT_EQ(seen[0][i].top, seen[1][i].top) << crop.right << " x " << crop.bottom;
                EXPECT_EQ(seen[0][i].right, seen[1][i].right) << crop.right << " x " << crop.bottom;
                EXPECT_EQ(seen[0][i].bottom, seen[1][i].bottom) << crop.right << " x " << crop.bottom;
            }
        }
        held.HoldDefaultPlacement(false);
        held.FreeKeyframes();
        fresh.FreeKeyframes();
    }
}

TEST_F(GeometryPagesTest, ADragIsRecordedAsOneUndoStepHoldingTheKeyItRewrote) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, o);
    page.SetCropAspect(0.0);
    page.RunMoveWithoutWindow(MOVE_ZOOM_IN);
    CSizePos& camera = page.GetCameraModel();
    camera.ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    camera.SetViewRect(RECT{0, 0, 384, 216});
    const int32_t last = camera.LastKeyframe(nullptr);
    const auto values = [&](PlayListEntry* object) {
        std::vector<int32_t> v;
        for (int32_t id : {6, 7, 9, 10, 101, 102, 103, 104})
            v.push_back(GetRubberValueAt(object, last, id));
        return v;
    };
    ASSERT_NE(PushUndoProjekt(arrangement), nullptr);
    const std::vector<int32_t> before = values(o);
    const int32_t undo = GetUndoCount(arrangement), changes = GetProjektChangeCount(arrangement);
    const Quadrangle whole = QuadrangleFromRect(RECT{0, 0, 384, 216});
    for (int step = 0; step < 3; ++step) {
        Quadrangle dragged = QuadrangleFromRect(RECT{0, 0, 250 + step, 150 + step});
        page.TrackerQuadChanged(2, whole, &dragged, false);
    }
    // The steps write the key and nothing else: no undo step and no change of their own.
    EXPECT_EQ(GetUndoCount(arrangement), undo);
    EXPECT_EQ(GetProjektChangeCount(arrangement), changes);
    const std::vector<int32_t> after = values(o);
    EXPECT_NE(after, before);
    // The end of the drag records one step: it holds the rewritten key, the one before it the old.
    ASSERT_NE(PushUndoProjekt(arrangement), nullptr);
    ASSERT_EQ(GetUndoCount(arrangement), undo + 1);
    const auto copied = [&](ProjektInfo* copy) {
        SampleInfo* track = CountedListFirst<SampleInfo>(copy->pi_SampleInfoList);
        return track ? CountedListFirst<PlayListEntry>(track->si_PlayListEntryList) : nullptr;
    };
    ProjektInfo* now = CountedListFirst<ProjektInfo>(arrangement->pi_UndoPIList);
    ASSERT_NE(now, nullptr);
    ProjektInfo* earlier = CountedListNext(now);
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(copied(now), nullptr);
    ASSERT_NE(copied(earlier), nullptr);
    EXPECT_EQ(values(copied(now)), after);
    EXPECT_EQ(values(copied(earlier)), before);
    camera.FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

TEST_F(GeometryPagesTest, BadTrackerInputAndNoMonitorChangeNothingHarmful) {
    PlayListEntry* o = AddMedia(0, 10, SI_PICTURE);
    o->ple_FXFlags |= 1; // a quarter turn
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, o);
    page.GetCameraModel().SetObject(o, arrangement);
    // Without a monitor the page stays detached and cannot store a key.
    EXPECT_FALSE(page.StoreValuesAtCursor());
    EXPECT_FALSE(page.BeginCameraEdit() && page.IsEditing());
    // Degenerate and inverted quadrangles, every handle code: no division by zero, a rectangle back.
    const Quadrangle point = QuadrangleFromRect(RECT{50, 50, 50, 50});
    Quadrangle inverted = QuadrangleFromRect(RECT{200, 150, 20, 10});
    for (int handle : {0, 3, 5, 8, 255}) {
        Quadrangle q = point;
        page.TrackerQuadChanged(handle, point, &q, false);
        q = inverted;
        page.TrackerQuadChanged(handle, inverted, &q, true);
        EXPECT_TRUE(IsRectangleQuadrangle(q)) << handle;
    }
    // An empty preview rectangle reads no colour.
    CPipette pipette(o, arrangement);
    EXPECT_EQ(pipette.PickColour(POINT{0, 0}, RECT{0, 0, 0, 0}), -1);
    page.GetCameraModel().FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

// The size and position page and the corner page as windows over a 1920 x 1080 picture, the fake
// monitor's preview 384 x 216 (a fifth).
class GeometryPageWindowsTest : public GeometryPagesTest {
protected:
    void SetUp() override {
        GeometryPagesTest::SetUp();
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "effects", WS_POPUP | WS_VISIBLE, 0, 0, 700, 300, nullptr, nullptr));
        picture = AddMedia(0, 10, SI_PICTURE);
        picture->ple_Flags |= PLE_SELECTED;
        g_owner = &owner;
        owner.mode = 11;
    }
    void TearDown() override {
        if (page && page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
        parent.DestroyWindow();
        SetReplaceCurveQuestion(nullptr);
        GeometryPagesTest::TearDown();
    }
    template <class Page> Page* Open(UINT templateId) {
        auto* p = new Page;
        page = p;
        EXPECT_TRUE(p->CreateModeless(templateId, &parent));
        p->ShowWindow(SW_SHOW);
        p->RequestRebind(true);
        p->Activate(true);
        return p;
    }
    int32_t Edit(UINT id) {
        char text[32] = "";
        page->GetDlgItemText(int(id), text, sizeof text);
        return std::atoi(text);
    }
    RECT Placed() {
        CSizePos s;
        s.SetObject(picture, arrangement, nullptr, 0);
        const RECT r = s.GetDstRect(0, 0);
        s.FreeKeyframes();
        return r;
    }
    Quadrangle Corners() {
        CSizePos s;
        s.SetObject(picture, arrangement, nullptr, 0);
        const Quadrangle q = s.GetDstQuad(0);
        s.FreeKeyframes();
        return q;
    }

    CWnd parent;
    CFakeTrackerOwner owner;
    PlayListEntry* picture = nullptr;
    CNonModalObjectDialog* page = nullptr;
};

using SP = CZezaFx_SizePosSubPage;

TEST_F(GeometryPageWindowsTest, TypedValuesPlaceTheObjectAndAWidthKeepsItsProportions) {
    auto* p = Open<SP>(IDD_EASYFX_SIZEPOS);
    ASSERT_EQ(p->GetBoundObject(), picture);
    EXPECT_TRUE(p->IsPreviewEditing());
    EXPECT_EQ(owner.mode, MONITOR_TRACKER_MODE_HANDLES);
    EXPECT_EQ(QuadrangleBounds(owner.quad).right, 384) << "the whole frame on the preview";
    p->SendMessage(WM_COMMAND, MAKEWPARAM(SP::IDC_UNITS_PERCENT, BN_CLICKED), 0);
    EXPECT_EQ(Edit(SP::IDC_EDIT_LEFT), 0);
    EXPECT_EQ(Edit(SP::IDC_EDIT_WIDTH), 100);
    EXPECT_EQ(Edit(SP::IDC_EDIT_HEIGHT), 100) << "a full-frame object in percent";
    p->SendMessage(WM_COMMAND, MAKEWPARAM(SP::IDC_UNITS_PIXELS, BN_CLICKED), 0);
    const int undo = GetUndoCount(arrangement);
    p->OnEditValue(SP::IDC_EDIT_WIDTH, 960);
    ExpectRect(Placed(), 0, 0, 960, 540);
    EXPECT_EQ(Edit(SP::IDC_EDIT_HEIGHT), 540) << "the height followed";
    EXPECT_EQ(GetUndoCount(arrangement), undo + 1);
    p->OnEditValue(SP::IDC_EDIT_LEFT, 100);
    p->OnEditValue(SP::IDC_EDIT_TOP, -20);
    ExpectRect(Placed(), 100, -20, 1060, 520);
    EXPECT_EQ(QuadrangleBounds(owner.quad).left, 20) << "the tracker followed";
    // Without proportions a height leaves the width.
    p->CheckDlgButton(SP::IDC_KEEP_PROPORTIONS, BST_UNCHECKED);
    p->SendMessage(WM_COMMAND, MAKEWPARAM(SP::IDC_KEEP_PROPORTIONS, BN_CLICKED), 0);
    p->OnEditValue(SP::IDC_EDIT_HEIGHT, 300);
    ExpectRect(Placed(), 100, -20, 1060, 280);
    p->SendMessage(WM_COMMAND, MAKEWPARAM(SP::IDC_ENLARGE, BN_CLICKED), 0);
    ExpectRect(Placed(), 0, 0, 1920, 1080);
    p->Activate(false);
    EXPECT_EQ(owner.mode, 11) << "the monitor's mode back";
}

TEST_F(GeometryPageWindowsTest, ArrowsNudgeByAPixelOrFivePercentAndLeaveTheCaretInAnEdit) {
    auto* p = Open<SP>(IDD_EASYFX_SIZEPOS);
    p->OnEditValue(SP::IDC_EDIT_WIDTH, 960);
    p->Nudge(VK_RIGHT, true);
    ExpectRect(Placed(), 96, 0, 1056, 540);
    p->Nudge(VK_RIGHT, false);
    ExpectRect(Placed(), 97, 0, 1057, 540);
    p->Nudge(VK_DOWN, false);
    EXPECT_EQ(Placed().top, 1);
    CWnd* left = p->GetDlgItem(SP::IDC_EDIT_LEFT);
    ASSERT_NE(left, nullptr);
    MSG inEdit{left->GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 0, 0, {0, 0}};
    p->PreTranslateMessage(&inEdit);
    EXPECT_EQ(Placed().left, 97) << "Left in an edit moves the caret";
    inEdit.wParam = VK_UP;
    EXPECT_TRUE(p->PreTranslateMessage(&inEdit));
    EXPECT_EQ(Placed().top, 0) << "Up acts in an edit too";
    bool handled = false;
    p->OnTrackerKeyDown(CWOX_Sender(&owner, 0), VK_LEFT, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Placed().left, 96) << "keys on the monitor";
}

TEST_F(GeometryPageWindowsTest, DraggingTheWholeFrameMovesItWithoutReshaping) {
    auto* p = Open<SP>(IDD_EASYFX_SIZEPOS);
    p->OnEditValue(SP::IDC_EDIT_WIDTH, 960);
    // The monitor shows its frame one pixel inside the quadrangle it was given.
    Quadrangle before = owner.quad;
    DeflateQuadrangle(&before, 1, 1, 1, 1, 1, 1, 1, 1);
    const Quadrangle edges = QuadrangleEdgeVectors(Corners());
    Quadrangle dragged = before;
    OffsetQuadrangle(&dragged, 20, 10);
    dragged.pt[2].x += 3; // the drag's last step bent a corner
    const Quadrangle shown = owner.quad;
    ASSERT_TRUE(p->OnTracking(8, before, &dragged, true));
    EXPECT_EQ(QuadrangleEdgeVectors(Corners()), edges);
    ExpectRect(Placed(), 100, 50, 1060, 590);
    // The edits show where the step ended; the tracker keeps the quadrangle it is dragging.
    const auto edit = [&](UINT id) {
        char text[32] = {};
        ::GetWindowTextA(p->GetDlgItem(id)->GetSafeHwnd(), text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(edit(SP::IDC_EDIT_LEFT), "100");
    EXPECT_EQ(edit(SP::IDC_EDIT_TOP), "50");
    EXPECT_EQ(edit(SP::IDC_EDIT_WIDTH), "960");
    EXPECT_EQ(edit(SP::IDC_EDIT_HEIGHT), "540");
    EXPECT_EQ(owner.quad, shown);
    EXPECT_EQ(p->LastQuadrangle(), Corners());
    EXPECT_EQ(dragged.pt[0].x, before.pt[0].x + 20) << "the tracker shows what the object got";
    // A corner drag resizes; the missing quadrangle is refused.
    EXPECT_FALSE(p->OnTracking(2, before, nullptr, false));
}

TEST_F(GeometryPageWindowsTest, AChangeOfAnAnimatedObjectAsksOnceAndKeepingResetsTheStaticGeometry) {
    static int asked;
    static bool answer;
    asked = 0;
    SetReplaceCurveQuestion([] {
        ++asked;
        return answer;
    });
    ASSERT_TRUE(SetRubberPoint(picture, RFX_X_POSITION, picture->ple_StartZeit + kSecond, 3000));
    auto* p = Open<SP>(IDD_EASYFX_SIZEPOS);
    ASSERT_TRUE(p->Animated());
    answer = false;
    p->OnEditValue(SP::IDC_EDIT_WIDTH, 960);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsRubberCurveActive(picture, RFX_X_POSITION, 0)) << "the animation stays";
    EXPECT_FALSE(IsObjectEffectActive(picture, RFX_WIDTH, 0)) << "the static size back to neutral";
    answer = true;
    p->OnEditValue(SP::IDC_EDIT_WIDTH, 960);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsRubberCurveActive(picture, RFX_X_POSITION, 0)) << "the animation deleted";
    EXPECT_FALSE(p->Animated());
    ExpectRect(Placed(), 0, 0, 960, 540); // the static value stays
}

TEST_F(GeometryPageWindowsTest, WithoutAMonitorThereIsNoTrackerAndTheEditsStillWrite) {
    g_owner = nullptr;
    auto* p = Open<SP>(IDD_EASYFX_SIZEPOS);
    EXPECT_FALSE(p->IsPreviewEditing());
    p->OnEditValue(SP::IDC_EDIT_LEFT, 40);
    EXPECT_EQ(Placed().left, 40);
    EXPECT_EQ(owner.modeCalls, 0);
}

TEST_F(GeometryPageWindowsTest, ACornerEditMovesOnlyItsCoordinate) {
    using D = CZezaFx3dDistPage;
    auto* p = Open<D>(IDD_EASYFX_3DDIST);
    // The third row shows the quadrangle's fourth corner.
    const struct {
        UINT edit;
        int coordinate;
    } rows[] = {{8734, 0}, {8735, 1}, {8736, 2}, {8737, 3}, {8738, 6}, {8739, 7}, {8740, 4}, {8741, 5}};
    for (const auto& row : rows) {
        EXPECT_EQ(D::CoordinateOfEdit(row.edit), row.coordinate);
        EXPECT_EQ(Edit(row.edit), QuadCoord(Corners(), row.coordinate)) << row.edit;
    }
    EXPECT_EQ(D::CoordinateOfEdit(8742), -1);
    for (const auto& row : rows) {
        Quadrangle expected = Corners();
        QuadCoord(expected, row.coordinate) += (row.coordinate & 1) ? 40 : 60;
        p->OnEditValue(row.edit, QuadCoord(expected, row.coordinate));
        EXPECT_EQ(Corners(), expected) << row.edit;
        for (const auto& other : rows)
            EXPECT_EQ(Edit(other.edit), QuadCoord(expected, other.coordinate)) << row.edit << " " << other.edit;
    }
    // The reset also takes a turn back.
    SFXSetValue(picture, RFX_ROTATION_Z, 1820, 0);
    SFXSetActive(picture, RFX_ROTATION_Z);
    p->SendMessage(WM_COMMAND, MAKEWPARAM(D::IDC_RESET, BN_CLICKED), 0);
    EXPECT_FALSE(IsObjectEffectActive(picture, RFX_ROTATION_Z, 0));
    EXPECT_EQ(Corners(), QuadrangleFromRect(RECT{0, 0, 1920, 1080}));
}

} // namespace
