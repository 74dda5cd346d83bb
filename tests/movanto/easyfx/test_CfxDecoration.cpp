// A ".CFX" decoration laid over a range of an object: the object leads the decoration's parts
// with its link id and keeps the file as its decoration and the range; the file, the link and the
// parts come back from the saved movie; a file that brings no set is refused.
#include "../project/PhysicalProjectsFixture.h"
#include "EasyFxDemoFixture.h"

#include "easyfx/ZezaFx_DecoPosition.h"
#include "easyfx/ZezaFx_Decorate.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "project/AppliedEffectPresets.h"
#include "project/EffectPresetFiles.h"
#include "project/ProjectChunks.h"
#include "project/StoredVideoEffects.h"
#include "core/ProgramOptionBits.h"
#include "vfx/VideoEffectPage.h"
#include "video/MediaProjectBuilders.h"

#include <gtest/gtest.h>

#include <win32/messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CfxDecorationTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        medium = Media("clip.wav", 400000);
        ASSERT_NE(medium, nullptr);
        Track(medium, 0)->si_Flags |= SI_VIDEO;
    }
    ProjektInfo* Arrangement(const char* name, int32_t tracks) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 960000;
        d.pd_FileName = name;
        const std::string folderPath = folder.str();
        d.pd_Folder = folderPath.c_str();
        return NewProjekt(&d, 0);
    }
    PlayListEntry* Clip(ProjektInfo* a, int track, int32_t start, int32_t end, const char* name) {
        PlayListEntry* o = Play(a, track, medium, start, end - start);
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", medium->pi_SourceFileName);
        return o;
    }
    // The decoration: a master of 100000 on track 0 and a part over the same time on track 1.
    std::string WriteDecoration() {
        ProjektInfo* source = Arrangement("Deko", 2);
        return WriteDecorationOf(source, Clip(source, 0, 0, 100000, "Master"),
                                 Clip(source, 1, 0, 100000, "Stern POS"), "stern.cfx");
    }
    // The decoration file of the master and its part (the arrangement is freed).
    std::string WriteDecorationOf(ProjektInfo* source, PlayListEntry* master, PlayListEntry* part,
                                  const char* name) {
        master->ple_Flags |= PLE_SELECTED;
        part->ple_Flags |= PLE_SELECTED;
        SetActiveObject(source, master, false);
        const std::string cfx = folder.file(name);
        EXPECT_EQ(WriteSelectedObjectsFile(source, cfx.c_str(), CKID_SCFX, 0, nullptr), 1);
        DeleteProjekt(source);
        return cfx;
    }
    // The objects of the link id other than the master.
    static std::vector<PlayListEntry*> Slaves(ProjektInfo* a, PlayListEntry* master) {
        std::vector<PlayListEntry*> slaves;
        for (PlayListEntry* o : CollectLinkedObjects(a, master->ple_LinkId))
            if (o != master)
                slaves.push_back(o);
        return slaves;
    }
    // The object leads one part over 100000..300000 and keeps the file.
    static void ExpectDecorated(ProjektInfo* a, PlayListEntry* target, const std::string& cfx) {
        ASSERT_NE(target->ple_LinkId, 0);
        EXPECT_EQ(target->ple_LinkWords[0] & 1, 1);
        EXPECT_EQ(GetCfxDecorationName(target, a), cfx);
        const std::vector<PlayListEntry*> slaves = Slaves(a, target);
        ASSERT_EQ(slaves.size(), 1u);
        EXPECT_EQ(slaves[0]->ple_LinkWords[0] & 1, 0);
        EXPECT_EQ(slaves[0]->ple_StartZeit, 100000);
        EXPECT_EQ(slaves[0]->ple_EndZeit, 300000);
        EXPECT_EQ(FindCfxDecorationObject(target, a), slaves[0]);
    }
    ProjektInfo* medium = nullptr;
};

TEST_F(CfxDecorationTest, ThePartsFollowTheObjectAsItsSlavesAndComeBackFromTheSavedMovie) {
    const std::string cfx = WriteDecoration();
    ProjektInfo* film = Arrangement("Film", 3);
    PlayListEntry* target = Clip(film, 0, 0, 400000, "Ziel");
    ASSERT_TRUE(InsertDecoration(target, film, cfx.c_str(), 0.25, 0.75, false));
    ExpectDecorated(film, target, cfx);
    // The range the decoration was laid over stays with the object.
    int32_t from = 0, to = 0;
    ASSERT_TRUE(GetSavedPresetRange(target, &from, &to));
    EXPECT_EQ(from, 100000);
    EXPECT_EQ(to, 300000);
    EXPECT_DOUBLE_EQ(CfxDecorationRelStart(target, film), 0.25);
    EXPECT_DOUBLE_EQ(CfxDecorationRelEnd(target, film), 0.75);

    const std::string saved = folder.file("Film.OVQ");
    ASSERT_TRUE(Save(film, saved));
    ProjektInfo* read = Read(saved);
    ASSERT_NE(read, nullptr);
    PlayListEntry* back = modelwalk::FirstObject(modelwalk::FirstTrack(read));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ple_LinkId, target->ple_LinkId);
    ExpectDecorated(read, back, cfx);
    // Removed, the object forgets the decoration and its part goes.
    EXPECT_TRUE(RemoveCfxDecoration(back, read, false));
    EXPECT_FALSE(HasCfxDecoration(back, read));
    EXPECT_TRUE(Slaves(read, back).empty());
    DeleteProjekt(read);
    DeleteProjekt(film);
}

TEST_F(CfxDecorationTest, ARetimedDecorationKeepsThePartsEffectsAndARefusedOneLosesNothing) {
    const std::string cfx = WriteDecoration();
    ProjektInfo* film = Arrangement("Film", 3);
    PlayListEntry* target = Clip(film, 0, 0, 400000, "Ziel");
    ASSERT_TRUE(InsertDecoration(target, film, cfx.c_str(), 0.25, 0.75, false));
    // The user's change to the part: its brightness.
    PlayListEntry* part = Slaves(film, target).at(0);
    constexpr int kBrightness = 12;
    part->ple_FXValues[kBrightness] = 1234;
    const int32_t undos = GetUndoCount(film);

    ASSERT_TRUE(RetimeCfxDecoration(target, film, 0.5, 1.0));
    std::vector<PlayListEntry*> slaves = Slaves(film, target);
    ASSERT_EQ(slaves.size(), 1u);
    EXPECT_EQ(slaves[0]->ple_StartZeit, 200000);
    EXPECT_EQ(slaves[0]->ple_EndZeit, 400000);
    EXPECT_EQ(slaves[0]->ple_FXValues[kBrightness], 1234);
    EXPECT_EQ(GetCfxDecorationName(target, film), cfx);
    int32_t from = 0, to = 0;
    ASSERT_TRUE(GetSavedPresetRange(target, &from, &to));
    EXPECT_EQ(from, 200000);
    EXPECT_EQ(to, 400000);
    EXPECT_EQ(GetUndoCount(film), undos + 1);
    // Through the timeline's store, a negative edge keeps the insertion's own edge.
    ASSERT_TRUE(MakeDecorationRangeStore(target, film)->SetFractions(0.25, -1));
    EXPECT_EQ(Slaves(film, target).at(0)->ple_StartZeit, 100000);
    EXPECT_EQ(Slaves(film, target).at(0)->ple_EndZeit, 400000);

    // A range outside the object, or a file gone since: refused, the decoration as it was.
    const struct {
        double from, to;
        bool removeFile;
    } refusals[] = {{0.6, 0.4, false}, {0.5, 1.5, false}, {0.1, 0.9, true}};
    for (const auto& r : refusals) {
        if (r.removeFile)
            std::filesystem::remove(cfx);
        EXPECT_FALSE(RetimeCfxDecoration(target, film, r.from, r.to)) << r.from << " " << r.to;
        slaves = Slaves(film, target);
        ASSERT_EQ(slaves.size(), 1u);
        EXPECT_EQ(slaves[0]->ple_StartZeit, 100000);
        EXPECT_EQ(slaves[0]->ple_FXValues[kBrightness], 1234);
        EXPECT_EQ(GetCfxDecorationName(target, film), cfx);
    }
    // An object without decoration has nothing to retime.
    PlayListEntry* plain = Clip(film, 0, 500000, 600000, "Nu");
    EXPECT_FALSE(RetimeCfxDecoration(plain, film, 0.0, 1.0));
    DeleteProjekt(film);
}

// The positioning dialog run as a person would: the hook types into its edits, then clicks.
int RunPositionDialog(PlayListEntry* target, ProjektInfo* a, const char* left, const char* top, const char* width,
                      const char* height, int button, bool* written) {
    int asked = 0;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        ++asked;
        const HWND d = ::GetActiveWindow();
        ::SetDlgItemTextA(d, CDecorationPositionDlg::IDC_LEFT, left);
        ::SetDlgItemTextA(d, CDecorationPositionDlg::IDC_TOP, top);
        ::SetDlgItemTextA(d, CDecorationPositionDlg::IDC_WIDTH, width);
        ::SetDlgItemTextA(d, CDecorationPositionDlg::IDC_HEIGHT, height);
        return button;
    });
    *written = RunDecorationPositionDialog(target, a, nullptr);
    win32::SetAnswerHook(nullptr);
    return asked;
}

TEST_F(CfxDecorationTest, ThePositioningDialogPlacesTheDecorationsPositionPart) {
    const std::string cfx = WriteDecoration();
    ProjektInfo* film = Arrangement("Film", 3);
    PlayListEntry* target = Clip(film, 0, 0, 400000, "Ziel");
    bool written = true;
    // Without decoration there is nothing to place: no dialog.
    EXPECT_EQ(RunPositionDialog(target, film, "1", "2", "3", "4", IDOK, &written), 0);
    EXPECT_FALSE(written);
    ASSERT_TRUE(InsertDecoration(target, film, cfx.c_str(), 0.25, 0.75, false));
    PlayListEntry* part = FindCfxDecorationObject(target, film);
    ASSERT_NE(part, nullptr);
    RECT before{};
    bool animated = true;
    ASSERT_TRUE(GetDecorationPlacement(target, film, &before, &animated));
    EXPECT_FALSE(animated);
    const int32_t undos = GetUndoCount(film);

    ASSERT_EQ(RunPositionDialog(target, film, "40", "-10", "200", "120", IDOK, &written), 1);
    ASSERT_TRUE(written);
    RECT now{};
    ASSERT_TRUE(GetDecorationPlacement(target, film, &now, nullptr));
    EXPECT_EQ(now.left, 40);
    EXPECT_EQ(now.top, -10);
    EXPECT_EQ(now.right, 240);
    EXPECT_EQ(now.bottom, 110);
    EXPECT_EQ(GetUndoCount(film), undos + 1);
    // The target itself keeps its placement.
    CSizePos targetModel;
    targetModel.SetObject(target, film, modelwalk::FirstTrack(film), 0);
    EXPECT_EQ(targetModel.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME).left, before.left);

    // Cancelled, an empty or a non-numeric size: nothing changes.
    const struct {
        const char *width, *height;
        int button;
    } refused[] = {{"300", "100", IDCANCEL}, {"0", "100", IDOK}, {"300", "-5", IDOK}, {"abc", "100", IDOK}};
    for (const auto& r : refused) {
        RunPositionDialog(target, film, "0", "0", r.width, r.height, r.button, &written);
        EXPECT_FALSE(written) << r.width << " " << r.height;
        ASSERT_TRUE(GetDecorationPlacement(target, film, &now, nullptr));
        EXPECT_EQ(now.left, 40) << r.width;
        EXPECT_EQ(now.right, 240) << r.width;
    }
    EXPECT_EQ(GetUndoCount(film), undos + 1);
    // Centred, the size stays.
    RECT centred = now;
    ASSERT_TRUE(CentreDecorationPlacement(target, film, &centred));
    CSizePos partModel;
    partModel.SetObject(part, film, FindTrackOfObjectIn(film, part), part->ple_StartZeit);
    const SIZE frame = partModel.GetFrameSize();
    EXPECT_EQ(centred.left, (frame.cx - 200) / 2);
    EXPECT_EQ(centred.bottom - centred.top, 120);
    DeleteProjekt(film);
}

TEST_F(CfxDecorationTest, AFileWithoutASetOrARangeOutsideTheObjectIsRefused) {
    const std::string cfx = WriteDecoration();
    ProjektInfo* film = Arrangement("Film", 3);
    PlayListEntry* target = Clip(film, 0, 0, 400000, "Ziel");
    // Not an effect file at all, though named as one.
    const std::string fake = folder.file("leer.cfx");
    physicaltest::WriteWave(fake, 100);
    EXPECT_FALSE(InsertDecoration(target, film, fake.c_str(), 0.25, 0.75, false));
    EXPECT_EQ(target->ple_LinkId, 0);
    EXPECT_FALSE(GetSavedPresetRange(target, nullptr, nullptr));
    // A range past the object's end.
    EXPECT_FALSE(InsertDecoration(target, film, cfx.c_str(), 0.5, 1.5, false));
    EXPECT_EQ(target->ple_LinkId, 0);
    EXPECT_EQ(Objects(film, 1).size(), 0u);
    DeleteProjekt(film);
}

// Without a range the decoration covers what is seen of the object: up to its fade-out, not its
// end. The play cursor goes to the decoration so that the monitor shows it, except in the simple
// interface.
TEST_F(CfxDecorationTest, WithoutARangeTheDecorationCoversWhatIsSeenAndTheCursorShowsIt) {
    const std::string cfx = WriteDecoration();
    for (const bool simple : {false, true}) {
        SCOPED_TRACE(simple ? "simple interface" : "full interface");
        ProjektInfo* film = Arrangement("Film", 3);
        PlayListEntry* target = Clip(film, 0, 0, 400000, "Ziel");
        target->ple_EndOffset = 40000;
        MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
        ASSERT_NE(NewCursorEntry(film, MT_START, &d, nullptr), nullptr);
        MoveRangeStartMarker(film, 20000, -1, 0);
        const uint32_t kept = ProgramOptionWord;
        ProgramOptionWord = simple ? kept | PROGRAM_OPTION_SIMPLE_INTERFACE : kept & ~PROGRAM_OPTION_SIMPLE_INTERFACE;
        const int32_t cursor = GetCursorPosition(film);
        const bool inserted = InsertDecoration(target, film, cfx.c_str(), -1.0, -1.0, false);
        ProgramOptionWord = kept;
        ASSERT_TRUE(inserted);
        const std::vector<PlayListEntry*> slaves = Slaves(film, target);
        ASSERT_EQ(slaves.size(), 1u);
        EXPECT_EQ(slaves[0]->ple_StartZeit, GetPLEStartPosition(target));
        EXPECT_EQ(slaves[0]->ple_EndZeit, 360000);
        EXPECT_EQ(GetCursorPosition(film), simple ? cursor : CfxDecorationMidpoint(target, film));
        DeleteProjekt(film);
    }
}

} // namespace

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::RunCommand;

// The decoration page on an X server: easyfxdemo's decoration page on a movie whose testsrc
// picture carries a decoration (a red picture over it); what a person does there, the saved movie
// rendered by movanto-edit against ffmpeg's composition of the two pictures.
class DecorationXvfb : public CfxDecorationTest {
protected:
    void SetUp() override {
        CfxDecorationTest::SetUp();
        bg = folder.file("bg.bmp"), red = folder.file("red.bmp");
        ASSERT_EQ(RunCommand("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 "
                             "-pix_fmt bgr24 -y '" + bg + "' && ffmpeg -loglevel error -f lavfi -i "
                             "color=c=red:s=100x100 -frames:v 1 -pix_fmt bgr24 -y '" + red + "'"),
                  0);
        ASSERT_EQ(Edit("place-picture " + bg + " 0 0\n", "--save '" + folder.file("film.ovq") + "' new:2"), 0);
        ASSERT_EQ(Edit("place-picture " + bg + " 0 0\nplace-picture " + red + " 1 0\n",
                       "--save '" + folder.file("deko.ovq") + "' new:2"),
                  0);
        // The decoration file from the second movie: its picture leads the red one.
        RegisterMediaProjectBuilders(); // the movies' pictures are read as the program reads them
        ProjektInfo* deko = Read(folder.file("deko.ovq"));
        ASSERT_NE(deko, nullptr);
        PlayListEntry* master = modelwalk::FirstObject(modelwalk::FirstTrack(deko));
        PlayListEntry* over = modelwalk::FirstObject(modelwalk::NextTrack(modelwalk::FirstTrack(deko)));
        ASSERT_TRUE(master && over);
        const std::string cfx = WriteDecorationOf(deko, master, over, "rot.cfx");
        ProjektInfo* film = Read(folder.file("film.ovq"));
        ASSERT_NE(film, nullptr);
        PlayListEntry* target = modelwalk::FirstObject(modelwalk::FirstTrack(film));
        ASSERT_TRUE(InsertDecoration(target, film, cfx.c_str(), 0.0, 1.0, false));
        ASSERT_TRUE(Save(film, folder.file("decorated.ovq")));
        DeleteProjekt(film);
    }
    int Edit(const std::string& script, const std::string& args) {
        testsupport::WriteFileText(folder.path() / "script.txt", script);
        return RunCommand(std::string(MOVANTO_EDIT) + " " + args + " '" + folder.file("script.txt") +
                          "' >/dev/null 2>&1");
    }
    // The demo on the movie (the decorated one unless named) until the gesture is done, its
    // questions answered with their first button; the movie it saved, and its dump when asked.
    std::string RunDemo(const testsupport::ScopedXvfb& x,
                        const std::function<void(const easyfxdemotest::Ready&)>& gesture,
                        const std::string& movie = "decorated.ovq", std::string* dump = nullptr) {
        const fs::path control = folder.path() / "control";
        const std::string out = folder.file("demo.out"), saved = folder.file("placed.ovq");
        const int pid = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 " + EASYFXDEMO +
            " --page IDC_DIALOG_SM_DECORATE_SUB_PAGE --control-dir '" + control.string() + "' --save '" +
            saved + "' --answer-first '" + folder.file(movie) + "' >'" + out + "' 2>&1");
        EXPECT_NE(pid, 0);
        if (!testsupport::WaitForFile(control / "ready", 20000)) {
            testsupport::StopProcess(pid);
            ADD_FAILURE() << "the demo did not show its page: " << ReadFileText(out);
            return {};
        }
        gesture(easyfxdemotest::ReadReady(control / "ready"));
        testsupport::WriteFileText(control / "quit", "");
        for (int i = 0; i < 200 && ReadFileText(out).find("undo ") == std::string::npos; ++i)
            testsupport::WaitForFile(control / "never", 50);
        testsupport::StopProcess(pid);
        EXPECT_TRUE(fs::exists(saved)) << ReadFileText(out);
        if (dump)
            *dump = ReadFileText(out);
        return saved;
    }
    // PSNR over the picture's top-left 300 x 200, where the decoration lies, of the saved movie's
    // frame at 2 s against ffmpeg's: the engine lays the upper track's picture over the lower one,
    // as ffmpeg's overlay does with the red picture scaled to w x h at (left, top).
    double RenderedAgainstFfmpeg(const std::string& movie, int left, int top, int w, int h) {
        const std::string frame = folder.file("frame.png"), expected = folder.file("expected.png");
        EXPECT_EQ(Edit("dump\n", "--frame 96000 '" + frame + "' '" + movie + "'"), 0);
        EXPECT_EQ(RunCommand("ffmpeg -loglevel error -i '" + bg + "' -i '" + red +
                             "' -filter_complex '[0]format=gbrp[b];[1]scale=" + std::to_string(w) + ":" +
                             std::to_string(h) + ",format=gbrp[r];[b][r]overlay=" + std::to_string(left) +
                             ":" + std::to_string(top) + ":format=gbrp' -frames:v 1 -y '" +
                             expected + "'"),
                  0);
        const std::string psnr = folder.file("psnr.txt");
        EXPECT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                             "a, b = (numpy.asarray(Image.open(p).convert(\"RGB\"), float)[:200, :300] "
                             "for p in sys.argv[1:3]); "
                             "m = ((a - b) ** 2).mean(); print(99.0 if m == 0 else 10 * numpy.log10(255.0 ** 2 / m))' '" +
                             frame + "' '" + expected + "' >'" + psnr + "'"),
                  0);
        return std::atof(ReadFileText(psnr).c_str());
    }
    std::string bg, red;
};

// The tracker move the decoration page makes, on the second movie's 100 x 100 red picture placed
// by default in its 720 x 576 frame: 540 x 576 frame pixels (the frame's pixels are not square),
// a square in the view; the move shifts it by the drag in frame pixels and keeps its size.
TEST_F(DecorationXvfb, AMovedDefaultPlacedPictureKeepsItsSizeAndShowsSquareInTheView) {
    ProjektInfo* deko = Read(folder.file("deko.ovq"));
    ASSERT_NE(deko, nullptr);
    PlayListEntry* red = modelwalk::FirstObject(modelwalk::NextTrack(modelwalk::FirstTrack(deko)));
    ASSERT_NE(red, nullptr);
    CSizePos model;
    model.SetObject(red, deko, FindTrackOfObjectIn(deko, red), red->ple_StartZeit);
    model.SetViewRect(RECT{0, 0, 384, 216});
    const RECT placed = model.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
    EXPECT_EQ(placed.left, 90);
    EXPECT_EQ(placed.right - placed.left, 540);
    EXPECT_EQ(placed.bottom - placed.top, 576);
    Quadrangle q = model.GetDstQuad(SIZEPOS_UNITS_VIEW);
    const RECT shown = QuadrangleBounds(q);
    EXPECT_EQ(shown.right - shown.left, shown.bottom - shown.top) << "a square picture looks square";
    EXPECT_EQ(shown.bottom - shown.top, 216);

    OffsetQuadrangle(&q, 10, 5);
    model.SetKeepAspect(true);
    model.SetDstQuad(q, SIZEPOS_UNITS_VIEW, model.GetTrackerHandleCode(8, false));
    CSizePos reread;
    reread.SetObject(red, deko, FindTrackOfObjectIn(deko, red), red->ple_StartZeit);
    const RECT moved = reread.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
    EXPECT_EQ(moved.right - moved.left, 540);
    EXPECT_EQ(moved.bottom - moved.top, 576);
    EXPECT_EQ(moved.left, 90 + 25);  // 10 of 288 view pixels over 720
    EXPECT_EQ(moved.top, 13);        // 5 of 216 over 576
    EXPECT_FALSE(IsObjectEffectActive(red, RFX_WIDTH, 0));
    EXPECT_FALSE(IsObjectEffectActive(red, RFX_HEIGHT, 0));
    DeleteProjekt(deko);
}

// The position button clicked and the rectangle typed into the dialog (3 pixels off gives 29 dB).
TEST_F(DecorationXvfb, ThePositionTypedInTheDialogIsWhereTheDecorationIsRendered) {
    testsupport::ScopedXvfb x(folder, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    const std::string saved = RunDemo(x, [&](const easyfxdemotest::Ready& ready) {
        ASSERT_EQ(ready.buttons.count(4612), 1u);
        x.Xdotool("mousemove " + easyfxdemotest::At(ready.buttons.at(4612)) + " click 1 sleep 1");
        // The dialog has the focus in its first edit.
        x.Xdotool("key ctrl+a type 40");
        x.Xdotool("key Tab ctrl+a type 30");
        x.Xdotool("key Tab ctrl+a type 200");
        x.Xdotool("key Tab ctrl+a type 120");
        x.Xdotool("key Return sleep 0.5");
    });
    ASSERT_FALSE(saved.empty());
    const double db = RenderedAgainstFfmpeg(saved, 40, 30, 200, 120);
    std::printf("decoration placed by the dialog against ffmpeg: PSNR %.1f dB\n", db);
    EXPECT_GE(db, 35.0);
}

// The decorations the program ships: the page's first group is their folder; the first content
// button lays the first of them ("Joyeux anniversaire", sorted by file name) over the picture as
// a title of its own, which the saved movie renders as light text over the blue picture.
TEST_F(DecorationXvfb, TheShippedFirstDecorationIsLaidOverThePictureAsATitle) {
    const std::string blue = folder.file("blue.bmp");
    ASSERT_EQ(RunCommand("convert -size 720x576 xc:blue -type TrueColor 'BMP3:" + blue + "'"), 0);
    ASSERT_EQ(Edit("place-picture " + blue + " 0 0\n", "--save '" + folder.file("blue.ovq") + "' new:3"), 0);
    testsupport::ScopedXvfb x(folder, "1024x600x24");
    ASSERT_FALSE(x.Display().empty()) << x.Log();
    std::string dump;
    const std::string saved = RunDemo(
        x,
        [&](const easyfxdemotest::Ready& ready) {
            ASSERT_EQ(ready.buttons.count(4600), 1u) << "the first content button";
            x.Xdotool("mousemove " + easyfxdemotest::At(ready.buttons.at(4600)) + " click 1 sleep 1");
        },
        "blue.ovq", &dump);
    ASSERT_FALSE(saved.empty());
    // The picture on track 0 and a title (kind 0x10000) over its ten seconds on a track above.
    EXPECT_NE(dump.find("object 0 0 8192 0 480000"), std::string::npos) << dump;
    const size_t title = dump.find(" 65536 ");
    ASSERT_NE(title, std::string::npos) << dump;
    EXPECT_NE(dump.compare(title - 3, 3, "0 0"), 0) << "the title lies above the picture: " << dump;
    const std::string frame = folder.file("decorated.png"), share = folder.file("share.txt");
    ASSERT_EQ(Edit("dump\n", "--frame 96000 '" + frame + "' '" + saved + "'"), 0);
    // Light text on blue: pixels whose red is high are the title's, and they lie in the frame's
    // middle band, away from its edges.
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import sys, numpy; from PIL import Image; "
                         "a = numpy.asarray(Image.open(sys.argv[1]).convert(\"RGB\"), int); "
                         "ink = a[:, :, 0] > 160; ys, xs = numpy.nonzero(ink); "
                         "print(ink.sum(), ys.min() if len(ys) else -1, ys.max() if len(ys) else -1, "
                         "(a[~ink][:, 2] > 200).mean())' '" +
                             frame + "' >'" + share + "'"),
              0);
    std::istringstream in(ReadFileText(share));
    long ink = 0, top = -1, bottom = -1;
    double blueShare = 0;
    in >> ink >> top >> bottom >> blueShare;
    std::printf("shipped decoration: %ld text pixels in rows %ld..%ld, %.3f of the rest blue\n", ink, top, bottom,
                blueShare);
    EXPECT_GT(ink, 500);
    EXPECT_GT(top, 50);
    EXPECT_LT(bottom, 526);
    EXPECT_GT(blueShare, 0.95);
}

} // namespace
