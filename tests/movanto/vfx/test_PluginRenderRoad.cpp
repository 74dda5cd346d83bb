// Plug-in transitions as the video engine renders them through the host's render records: the
// "wipe.vfx" module against ffmpeg's xfade wipe, the COM dissolve against xfade's fade, the second
// direction swapping the inputs, and a failing module stopping the mixing of its holder.
#include "VfxArrangement.h"
#include "shell/AppObject.h"
#include "core/ProgramPaths.h"
#include "dialogs/RequesterSetup.h"
#include "model/ObjectsOnTracksServices.h"
#include "vfx/LegacyPluginHost.h"
#include "vfx/VfxPluginHost.h"
#include "vfx/VfxPluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "win32/messagebox.h"

using namespace vfxtest;

namespace {

// The test clips are made in this size and the frames rendered in it, so pictures can be compared
// byte by byte without any scaling in between.
const int kW = 720, kH = 576;

// Gives each test two different three-second clips and a registered plug-in host. A test builds an
// arrangement with Build, renders frames from it and calls Release on the holder while the
// arrangement still exists.
class PluginRenderRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, so nothing below it is registered and the body of the
        // test doesn't run.
        if (!avifixtures::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        RegisterVideoFrameRequestServices();
        SetVideoSourceReaderLookup(&LookupReader);
        RegisterVfxHostServices();
        a = dir.file("a.avi"), b = dir.file("b.avi");
        const std::string size =
            "=size=" + std::to_string(kW) + "x" + std::to_string(kH) + ":rate=25:duration=3";
        // Raw video in bgr24 loses nothing, which is what allows exact comparisons with the frames
        // ffmpeg reads back from the same files.
        ASSERT_TRUE(avifixtures::MakeAvi(a, "testsrc" + size, "-c:v rawvideo -pix_fmt bgr24"));
        ASSERT_TRUE(avifixtures::MakeAvi(b, "smptebars" + size, "-c:v rawvideo -pix_fmt bgr24"));
    }
    // Runs after a skipped SetUp as well, when no services have been registered.
    void TearDown() override { UnregisterVfxHostServices(); }

    // A over [0, 3 s), the holder over [1 s, 2 s), B over [1 s, 3 s).
    PlayListEntry* Build(Arrangement& arr, const std::string& plugin) {
        // Positions count 48000 to the second, so a frame at 25 per second lasts 1920 and 144000
        // is the end of a three-second clip.
        arr.Clip(arr.Track(), a, 0, 144000, SI_VIDEO);
        // The holder has no media file of its own. It covers the second in which both clips are
        // present, and its sample receives the plug-in.
        PlayListEntry* holder = arr.Clip(arr.Track(), "", 48000, 96000, SI_EFFECTLIB);
        arr.Clip(arr.Track(), b, 48000, 144000, SI_VIDEO);
        EXPECT_TRUE(AttachPluginToSample(holder->ple_Sample, plugin.c_str())) << plugin;
        return holder;
    }
    // Frees what belongs to the object first and takes the plug-in from its sample afterwards. The
    // holder has to be valid still, so the call comes before its arrangement goes out of scope.
    void Release(PlayListEntry* holder) {
        FreeObjectPluginData(holder);
        DetachPluginFromSample(holder->ple_Sample);
    }

    testsupport::ScopedTempDir dir;
    std::string a, b;
};

// The column where row y of the picture stops being `left`'s and becomes `right`'s, checking that
// every pixel left of it is exactly left's and every pixel from it on exactly right's; -1 otherwise.
int SplitColumn(const Bytes& picture, const Bytes& left, const Bytes& right, int y) {
    // Three bytes a pixel and no padding between rows: row 192 starts at byte 192 * 720 * 3 =
    // 414720.
    const size_t row = size_t(y) * kW * 3;
    int split = 0;
    // Follows the left picture as far as it matches. Where both pictures have the same colour at
    // the border, the column found lies further right than the real one. A row that is the left
    // picture's throughout gives kW.
    while (split < kW &&
           std::equal(&picture[row + split * 3], &picture[row + split * 3 + 3], &left[row + split * 3]))
        ++split;
    for (int x = split; x < kW; ++x)
        if (!std::equal(&picture[row + x * 3], &picture[row + x * 3 + 3], &right[row + x * 3]))
            return -1;
    return split;
}

} // namespace

// Compares each frame in two ways: with the column computed from the position, and with the column
// at which ffmpeg's own wipe splits. Each row looked at also has to consist of exact pixels of the
// two clips, so a blended or shifted picture fails too.
TEST_F(PluginRenderRoad, WipeModuleFollowsFfmpegsWipeAndTheSecondDirectionSwapsTheInputs) {
    for (int direction : {1, 2}) {
        SCOPED_TRACE(direction);
        Arrangement arr;
        PlayListEntry* holder = Build(arr, VFX_PLUGIN_DIR "/wipe.vfx");
        // Direction 2 needs both changes: the fixed flag set and the reversed flag cleared.
        // Direction 1 leaves the holder's flags as Build made them.
        if (direction == 2)
            holder->ple_Flags = (holder->ple_Flags | VFX_DIRECTION_FIXED) & ~PLE_EFFECT_REVERSED;
        for (int n : {30, 37, 44}) { // frames 5, 12 and 19 of the transition
            SCOPED_TRACE(n);
            const int32_t position = n * 48000 / 25;
            const Bytes ours = FrameAt(arr.arrangement.get(), position, kW, kH);
            const Bytes frameA = avifixtures::FfmpegFrame(dir, a, n),
                        frameB = avifixtures::FfmpegFrame(dir, b, n);
            // ffmpeg's wiperight brings its second input in from the left. Swapping the inputs
            // therefore gives the picture expected of the second direction.
            const std::string inputs = direction == 1 ? "[0][1]" : "[1][0]";
            const Bytes theirs =
                FfmpegGraphFrame(dir, a, b, inputs + "xfade=transition=wiperight:duration=1:offset=1", n);
            ASSERT_EQ(ours.size(), size_t(kW) * kH * 3);
            ASSERT_EQ(theirs.size(), ours.size());
            // The share of the holder's second that has passed, times the width. Frame 30 lies at
            // 57600, so 9600 of 48000 gives column 144; frame 37 gives 345.6, which rounds to 346.
            const double expected = kW * double(position - 48000) / 48000.0;
            // The first row, one inside the picture and the last, so that a fault at either edge
            // shows.
            for (int y : {0, kH / 3, kH - 1}) {
                // Direction 1: B comes in on the left; direction 2 puts the first clip there.
                const int ourSplit = direction == 1 ? SplitColumn(ours, frameB, frameA, y)
                                                    : SplitColumn(ours, frameA, frameB, y);
                const int theirSplit = direction == 1 ? SplitColumn(theirs, frameB, frameA, y)
                                                      : SplitColumn(theirs, frameA, frameB, y);
                // A split of -1 has to end the test here, as it is no column to compare.
                ASSERT_GE(ourSplit, 0) << "row " << y << " is not one clip on each side";
                EXPECT_EQ(ourSplit, int(std::lround(expected)));
                ASSERT_GE(theirSplit, 0) << "ffmpeg's row " << y;
                // ffmpeg may round the border differently, so one column of difference is allowed
                // there, while our own column has to be exact.
                EXPECT_LE(std::abs(ourSplit - theirSplit), 1) << "row " << y;
            }
        }
        // Each direction has an arrangement of its own, which ends with this turn of the loop.
        Release(holder);
    }
}

TEST_F(PluginRenderRoad, ComDissolveFollowsFfmpegsFadeWithinOneLevel) {
    Arrangement arr;
    PlayListEntry* holder = Build(arr, VFX_PLUGIN_DIR "/dissolve.VXX");
    // Near the start, the middle and the end of the transition: 3, 11 and 22 frames after it
    // begins at frame 25.
    for (int n : {28, 36, 47}) {
        SCOPED_TRACE(n);
        const Bytes ours = FrameAt(arr.arrangement.get(), n * 48000 / 25, kW, kH);
        const Bytes theirs =
            FfmpegGraphFrame(dir, a, b, "[0][1]xfade=transition=fade:duration=1:offset=1", n);
        // The loop below indexes both pictures by the size of ours, so the sizes have to agree
        // first.
        ASSERT_EQ(ours.size(), theirs.size());
        int worst = 0;
        // Compares every colour byte of the frame and keeps the largest difference. One level is
        // left for rounding in the blend.
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        EXPECT_LE(worst, 1);
    }
    // The frames rendered above have left the plug-in's instance at the holder. It is needed here
    // for the key that SetPluginKeyframe takes.
    auto* instance = static_cast<VfxPluginInstance*>(holder->ple_EffectInstance);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->Connected());
    ASSERT_EQ(instance->Keys().size(), 1u); // its keyed strength
    // Keyed at half strength the plug-in blends half as far: the frames are the plug-in's own.
    ASSERT_TRUE(SetPluginKeyframe(holder, instance->Keys()[0], 48000, 0.5));
    const int n = 43;
    const Bytes ours = FrameAt(arr.arrangement.get(), n * 1920, kW, kH);
    const Bytes frameA = avifixtures::FfmpegFrame(dir, a, n), frameB = avifixtures::FfmpegFrame(dir, b, n);
    ASSERT_EQ(ours.size(), frameA.size());
    // Frame 43 is 18 of 25 frames into the transition, so the weight of B is 0.5 * 18 / 25 = 0.36.
    // A byte of 200 in A and 100 in B becomes 128 + 36 = 164.
    const double w = 0.5 * (n - 25) / 25.0;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst =
            std::max(worst, std::abs(int(ours[i]) - int(std::lround(frameA[i] * (1 - w) + frameB[i] * w))));
    EXPECT_LE(worst, 1);
    // The keyframe set by this test is dropped while the holder still has its plug-in data, so it
    // goes before Release.
    ForgetPluginKeyframes(holder);
    Release(holder);
}

TEST_F(PluginRenderRoad, AFailingModuleStopsTheMixingOfItsHolder) {
    // The module lies in a plug-in folder of a component folder of the test's own.
    testsupport::ScopedTempDir components;
    std::filesystem::create_directories(components.path() / "VfxPlugins");
    std::filesystem::copy_file(VFX_PROBE_DIR "/failing.dll", components.path() / "VfxPlugins/failing.dll");
    // Modules load from plug-in folders only, so the variable has to point here while Build
    // attaches the module. It can be unset before the frames are rendered.
    setenv("MOVANTO_COMPONENT_DIR", components.str().c_str(), 1);
    Arrangement arr;
    PlayListEntry* holder = Build(arr, components.file("VfxPlugins/failing.dll"));
    unsetenv("MOVANTO_COMPONENT_DIR");
    // Frame 36 lies at 69120, inside the holder's span of 48000 to 96000, so the plug-in is called
    // for it.
    const Bytes plain = FrameAt(arr.arrangement.get(), 36 * 1920, kW, kH);
    EXPECT_TRUE(holder->ple_Flags & PLE_FLAG_20000) << "the failure stops the mixing";
    // A plain cross-fade shows instead, frame after frame.
    EXPECT_FALSE(plain.empty());
    // The second request for the same position meets a holder whose mixing has already been
    // stopped, and has to give the same picture as the request that met the failure.
    EXPECT_EQ(FrameAt(arr.arrangement.get(), 36 * 1920, kW, kH), plain);
    Release(holder);
}

// Attaching a .T3D file that holds no readable section works through the fallback of its
// extension. The picture then shows which module served it, by the share of tiles that have
// turned.
TEST_F(PluginRenderRoad, AThreeDFileWithoutDescriptionIsServedByTheTileModule) {
    testsupport::WriteFileText(dir.file("flip.T3D"), "no description here\n");
    Arrangement arr;
    PlayListEntry* holder = Build(arr, dir.file("flip.T3D"));
    const int n = 37; // 12 of the transition's 25 frames: 23 of the 48 tiles have turned
    const Bytes ours = FrameAt(arr.arrangement.get(), n * 1920, kW, kH);
    const Bytes frameA = avifixtures::FfmpegFrame(dir, a, n), frameB = avifixtures::FfmpegFrame(dir, b, n);
    ASSERT_EQ(ours.size(), frameA.size());
    size_t fromA = 0, fromB = 0, neither = 0;
    for (size_t p = 0; p < ours.size(); p += 3) {
        const bool isA = std::equal(&ours[p], &ours[p + 3], &frameA[p]);
        const bool isB = std::equal(&ours[p], &ours[p + 3], &frameB[p]);
        // A pixel of the same colour in both clips raises none of the three counters, so the share
        // below is taken only from pixels that can be told apart.
        fromA += isA && !isB, fromB += isB && !isA, neither += !isA && !isB;
    }
    EXPECT_EQ(neither, 0u) << "every pixel is one clip's";
    // 23 of 48 tiles is about 0.479. The margin of 0.06, a little under three tiles, is there
    // because the pixels left out are not spread evenly over the tiles.
    EXPECT_NEAR(double(fromB) / double(fromA + fromB), 23.0 / 48.0, 0.06);
    auto* instance = static_cast<VfxPluginInstance*>(holder->ple_EffectInstance);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->Connected());
    Release(holder);
}

// Asks the same question for one arrangement and for two, so that the holder with the .T3D file is
// the only thing that can change the answer.
TEST_F(PluginRenderRoad, ThreeDTransitionsKeepTheBackgroundRefreshOffUnlessTheyRenderDirectly) {
    testsupport::WriteFileText(dir.file("flip.T3D"), "");
    Arrangement plain, threeD;
    plain.arrangement->pi_Type = threeD.arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
    PlayListEntry* wipe = Build(plain, VFX_PLUGIN_DIR "/wipe.vfx");
    PlayListEntry* flip = Build(threeD, dir.file("flip.T3D"));
    EXPECT_FALSE(HasAny3DTransition(plain.arrangement.get()));
    EXPECT_TRUE(HasAny3DTransition(threeD.arrangement.get()));
    // The second argument of CanUseBackgroundRefresh is the number of entries to look at: with 1
    // only the arrangement with the plain wipe counts, with 2 the 3D one does as well.
    ProjektInfo* both[] = {plain.arrangement.get(), threeD.arrangement.get()};
    EXPECT_TRUE(CanUseBackgroundRefresh(both, 1));
    EXPECT_FALSE(CanUseBackgroundRefresh(both, 2));
    // The callback changes a state that belongs to no arrangement and outlasts the call, so it is
    // set back to plain rendering before the test ends.
    Host3DCallback(VFX_3D_RENDERS_DIRECT, nullptr);
    EXPECT_TRUE(CanUseBackgroundRefresh(both, 2));
    Host3DCallback(VFX_3D_RENDERS_PLAIN, nullptr);
    Release(wipe);
    Release(flip);
}

// Runs one export check after another with the requesters answered by a hook, and compares the
// result as well as the number of questions put. The limit of 640x480 makes the size of the other
// clips too large for the 3D manager.
TEST_F(PluginRenderRoad, AnExportLargerThanThe3DManagerRendersAsksWhetherToGoOn) {
    // Keeps the settings in the test's own folder, so a notice that can be switched off neither
    // reads nor changes the settings of the program.
    CNelk4App::SetSettingsFile(dir.file("settings.ini").c_str());
    SetGuiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(InitRequesters());
    setenv("MOVANTO_3D_MAX_SIZE", "640x480", 1);
    testsupport::WriteFileText(dir.file("flip.T3D"), "");
    Arrangement plain, threeD;
    plain.arrangement->pi_Type = threeD.arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
    PlayListEntry* wipe = Build(plain, VFX_PLUGIN_DIR "/wipe.vfx");
    PlayListEntry* flip = Build(threeD, dir.file("flip.T3D"));
    // One export: what is asked for, how the user answers, and what has to come of it. The first
    // row exceeds the limit too but holds no 3D transition, so it has to pass without a question.
    struct Case {
        const char* name;
        ProjektInfo* arrangement;
        int32_t width, height, mode;
        int answer; // the button of the last requester
        HRESULT result;
        size_t questions;
    } cases[] = {
        {"no 3D transition", plain.arrangement.get(), 1920, 1080, 0, 1, S_OK, 0},
        {"a size the manager renders", threeD.arrangement.get(), 640, 480, 0, 1, S_OK, 0},
        {"too large, Ignorer", threeD.arrangement.get(), 720, 576, 0, 1, S_OK, 1},
        {"too large, Annuler", threeD.arrangement.get(), 720, 576, 0, 2, E_ABORT, 1},
        {"too large for the QuickTime kind", threeD.arrangement.get(), 720, 576, EXPORT_MODE_QUICKTIME, 1,
         S_OK, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<win32::Question> asked;
        // Stands in for the user. Only a question with two buttons gets the answer of the case;
        // the notice for the QuickTime kind gets its first button, so the case's answer always
        // goes to the question about the size.
        win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q);
            return q.buttons.size() == 2 ? c.answer : 1;
        });
        EXPECT_EQ(CheckExportWith3DTransitions(c.arrangement, c.width, c.height, c.mode), c.result);
        // The hook refers to variables of this turn of the loop, so it is removed before they go.
        win32::SetAnswerHook({});
        // Has to hold before front() and back() are used on the list below.
        ASSERT_EQ(asked.size(), c.questions);
        if (c.questions > 0)
            EXPECT_EQ(asked.back().buttons.size(), 2u) << "Ignorer and Annuler";
        if (c.questions == 2)
            EXPECT_FALSE(asked.front().checkText.empty()) << "the QuickTime notice may be switched off";
    }
    // Takes back everything the test has set for the whole process: the size limit, the
    // requesters, the settings file and the GUI thread.
    unsetenv("MOVANTO_3D_MAX_SIZE");
    Release(wipe);
    Release(flip);
    ExitRequesters();
    CNelk4App::SetSettingsFile("");
    SetGuiThreadId(0);
}

namespace {

// A pixel map's picture, top-down, as ffmpeg writes it.
Bytes PictureOf(const VfxPixelMap* map) {
    Bytes out;
    const int rows = map->bottom - map->top, width = map->right - map->left;
    // The map stores its lowest row first, so the rows are taken from the last to the first. Of
    // each row only the 3 * width bytes of pixels are copied, since rowBytes may be larger because
    // of padding.
    for (int y = rows - 1; y >= 0; --y)
        out.insert(out.end(), map->pixels + size_t(y) * map->rowBytes,
                   map->pixels + size_t(y) * map->rowBytes + 3 * width);
    return out;
}

} // namespace

TEST_F(PluginRenderRoad, AConnectorHandsThePlugInTheFramesOfTheClipsAroundItsHolder) {
    Arrangement arr;
    // The size of the movie, which the black picture for an absent input takes over at the end of
    // this test.
    arr.arrangement->pi_Res[0] = kW, arr.arrangement->pi_Res[1] = kH;
    SampleInfo* track = arr.Track();
    arr.Clip(track, a, 0, 96000, SI_VIDEO);                                  // A over [0, 2 s)
    PlayListEntry* holder = arr.Clip(track, "", 48000, 96000, SI_EFFECTLIB); // [1 s, 2 s)
    PlayListEntry* second = arr.Clip(track, b, 48000, 144000, SI_VIDEO);     // B from 1 s
    // The second clip plays from the start of its file. At 72000, half-way through the holder, it
    // is 24000 into the file, and 24000 / 1920 = 12.5 shows frame 12. The first clip is at 72000 /
    // 1920 = 37.5, which is frame 37.
    second->ple_StartSample = 0;
    VfxPluginDescription transition;
    transition.pluginType = VFX_TYPE_TRANSITION;
    // Made with new and ended with Release, never with delete. The pictures it hands out are read
    // before that call, and the test frees none of them.
    auto* connector = new CVFXPluginConnector(holder, &transition);
    connector->SetArrangement(arr.arrangement.get());
    // Half-way through the holder: 1.5 s, frame 37 of A and frame 12 of B.
    VfxPixelMap* first = nullptr;
    ASSERT_EQ(connector->GetInputFrame(1, 0, 0.5, &first), S_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PictureOf(first), avifixtures::FfmpegFrame(dir, a, 37));
    VfxPixelMap* incoming = nullptr;
    ASSERT_EQ(connector->GetInputFrame(2, 0, 0.5, &incoming), S_OK);
    EXPECT_EQ(PictureOf(incoming), avifixtures::FfmpegFrame(dir, b, 12));
    EXPECT_EQ(PictureOf(first), avifixtures::FfmpegFrame(dir, a, 37)) << "each input keeps its own frame";
    // An input the plug-in has not got is a black picture of the movie's size.
    VfxPixelMap* none = nullptr;
    // An absent input is no error for the plug-in: the call succeeds and still hands over a
    // picture.
    ASSERT_EQ(connector->GetInputFrame(3, 0, 0.5, &none), S_OK);
    EXPECT_EQ(none->right - none->left, kW);
    const Bytes black = PictureOf(none);
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint8_t v) { return v == 0; }));
    connector->Release();
}

namespace {

// A 32-bit canvas of the size, filled with one colour, read back pixel by pixel.
struct Canvas {
    Canvas(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows of the bitmap run from the top down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The object that was selected before is kept, because a bitmap can't be deleted while it
        // is selected into a device context.
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        // An almost black colour that is not quite zero, so that drawing nothing can be told from
        // drawing black.
        HBRUSH fill = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(dc, &all, fill);
        DeleteObject(fill);
    }
    // Undoes the constructor backwards: the old object goes back in first, which frees the bitmap
    // for deletion, and the context goes last.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Rows top-down as BGR bytes, the layout of ffmpeg's bgr24.
    Bytes Picture() const {
        Bytes out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
            }
        return out;
    }
    int w, h;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The buffer starts out zeroed, so the result is an empty string if no path is written into it.
std::string ProgramFile(const char* name) {
    char path[MAX_PATH + 1] = {};
    GetProgramFilePath(path, name, int(sizeof path));
    return path;
}

// The column where row y turns from `left`'s pixels into `right`'s (every pixel exactly one of
// theirs); -1 otherwise.
int Split(const Bytes& picture, const Bytes& left, const Bytes& right, int width, int y) {
    const auto same = [&](const Bytes& of, int x) {
        const size_t p = (size_t(y) * width + x) * 3;
        return std::equal(&picture[p], &picture[p + 3], &of[p]);
    };
    // Counts as SplitColumn does, with the left picture going first, but takes the width as an
    // argument because the thumbnails are smaller than the video frames.
    int split = 0;
    while (split < width && same(left, split))
        ++split;
    for (int x = split; x < width; ++x)
        if (!same(right, x))
            return -1;
    return split;
}

} // namespace

// A wipe holder's picture in the arranger: its transition between the program's dummy pictures
// at the holder's middle, split where ffmpeg's xfade wipe of the two pictures at half-way splits
// them (within a pixel), kept with the sample and drawn again from there; a module that fails
// draws nothing.
TEST_F(PluginRenderRoad, AHoldersPictureIsItsTransitionBetweenTheDummyPictures) {
    const std::string dummyA = ProgramFile(VFX_DUMMY_A), dummyB = ProgramFile(VFX_DUMMY_B);
    // Has ffmpeg run a filter graph on the two dummy pictures and returns the first frame that
    // comes out as plain bgr24 bytes. Each still picture is repeated for three seconds at 25
    // frames, so the graph has moving input to work on.
    const auto raw = [&](const std::string& graph, const std::string& name) {
        const std::string out = dir.file(name);
        const std::string cmd = "ffmpeg -nostdin -loglevel error -y -loop 1 -r 25 -t 3 -i " + dummyA +
                                " -loop 1 -r 25 -t 3 -i " + dummyB + " -filter_complex \"" + graph +
                                ",format=bgr24\" -frames:v 1 -f rawvideo " + out;
        EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        return avifixtures::ReadBytes(out);
    };
    const Bytes frameA = raw("[0]null", "a.raw"), frameB = raw("[1]null", "b.raw");
    // Half-way through a two-second wipe: its 25th frame.
    const Bytes theirs = raw("[0][1]xfade=transition=wiperight:duration=2:offset=0,select=eq(n\\,25)", "wipe.raw");
    const int w = 96, h = 72;
    // 96 * 72 * 3 = 20736 bytes. The comparison ends here if the dummies have another size, as the
    // rows below are found by this width.
    ASSERT_EQ(frameA.size(), size_t(w * h * 3)) << "the dummies are " << w << " x " << h;
    ASSERT_EQ(theirs.size(), frameA.size());

    Arrangement arr;
    PlayListEntry* holder = Build(arr, VFX_PLUGIN_DIR "/wipe.vfx");
    Canvas canvas(w, h);
    ASSERT_TRUE(DrawPluginTransitionThumbnail({holder, canvas.dc, RECT{0, 0, w, h}}));
    const Bytes ours = canvas.Picture();
    for (int y : {0, h / 2, h - 1}) {
        SCOPED_TRACE(y);
        const int ourSplit = Split(ours, frameB, frameA, w, y), theirSplit = Split(theirs, frameB, frameA, w, y);
        // Half of 96 is 48. Our own border has to be there exactly, and ffmpeg's may lie one
        // column beside it.
        EXPECT_EQ(ourSplit, w / 2) << "B comes in on the left";
        ASSERT_GE(theirSplit, 0);
        EXPECT_LE(std::abs(ourSplit - theirSplit), 1);
    }
    const BITMAPINFOHEADER* kept = GetPluginSample(holder->ple_Sample)->picture;
    ASSERT_NE(kept, nullptr);
    // Drawn again, into half the size, from the kept picture.
    Canvas small(w / 2, h / 2);
    ASSERT_TRUE(DrawPluginTransitionThumbnail({holder, small.dc, RECT{0, 0, w / 2, h / 2}}));
    // The same pointer as before shows that the kept picture was used again and not replaced by a
    // new one.
    EXPECT_EQ(GetPluginSample(holder->ple_Sample)->picture, kept);
    // Scaling may mix colours near the border, so only the top left pixel is compared. It lies on
    // the side of B, well away from the split.
    const Bytes half = small.Picture();
    EXPECT_EQ(std::vector<uint8_t>(half.begin(), half.begin() + 3),
              std::vector<uint8_t>(frameB.begin(), frameB.begin() + 3));
    Release(holder);

    testsupport::ScopedTempDir components;
    std::filesystem::create_directories(components.path() / "VfxPlugins");
    std::filesystem::copy_file(VFX_PROBE_DIR "/failing.dll", components.path() / "VfxPlugins/failing.dll");
    setenv("MOVANTO_COMPONENT_DIR", components.str().c_str(), 1);
    Arrangement other;
    PlayListEntry* failing = Build(other, components.file("VfxPlugins/failing.dll"));
    unsetenv("MOVANTO_COMPONENT_DIR");
    Canvas untouched(w, h);
    // The picture before the call is the fill colour alone, so the comparison after the failed
    // drawing shows any pixel it may have touched.
    const Bytes before = untouched.Picture();
    EXPECT_FALSE(DrawPluginTransitionThumbnail({failing, untouched.dc, RECT{0, 0, w, h}}));
    EXPECT_EQ(untouched.Picture(), before);
    EXPECT_EQ(GetPluginSample(failing->ple_Sample)->picture, nullptr);
    Release(failing);
}
