// The title command on an object without a title over it: a new title from the standard
// template on the title track, the editor opened on it, the typed text kept at OK and the new
// title gone again at Cancel; a title track occupied at the position takes no title and says
// which track; titles the program inserts from any title file count as its own.
#include "TitleCodeFixture.h"

#include "dialogs/RequesterHost.h"
#include "model/ArrangementEditing.h"
#include "model/EffectParams.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/TrackQueries.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "project/EffectPresetCommands.h"
#include "project/SaveLinks.h"
#include "video/JpxEngine.h"
#include "core/AppServices.h"
#include "frames/PhotoCache.h"
#include "video/PhotoProjects.h"
#include "frames/PhotoFrames.h"
#include "frames/VideoFrame.h"
#include "titles/TitleFiles.h"
#include "titles/TitlePlacement.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"
#include "titles/TtlTitleEditor.h"
#include "titles/TtlVideoTitle.h"

#include "TestSupport.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class TitleCommandTest : public titletest::TitleCodeTest {
protected:
    void SetUp() override {
        TitleCodeTest::SetUp();
        ASSERT_TRUE(CreateRequesterHost());
        SetEffectPresetFolder(PresetFolder::Title, Shipped("").c_str());
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.kind + "|" + q.text);
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            auto* d = dynamic_cast<CVideoTitle*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            if (!d)
                return IDCANCEL;
            opened = d->GetCurrentObject();
            return script ? script(*d) : IDOK;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        GetTitleEditorSwitches() = TitleEditorSwitches{};
        SetEffectPresetFolder(PresetFolder::Title, "");
        DestroyRequesterHost();
        TitleCodeTest::TearDown();
    }
    static std::vector<PlayListEntry*> Titles(ProjektInfo* a, int* track) {
        std::vector<PlayListEntry*> out;
        int index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (modelwalk::IsKind(o, SI_TITLE)) {
                    out.push_back(o);
                    *track = index;
                }
        return out;
    }
    static std::string Text(const PlayListEntry* o) {
        const std::vector<uint8_t> t = TitleRecordText(o);
        return std::string(t.begin(), t.end());
    }

    std::vector<std::string> asked;
    std::function<int(CVideoTitle&)> script;
    PlayListEntry* opened = nullptr;
};

TEST_F(TitleCommandTest, ObjectWithoutTitleGetsANewTitleTheEditorOpensOn) {
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        ProjektInfo* a = NewArrangement(4);
        ProjektInfo* media = Media(answer == IDOK ? "image.wav" : "autre.wav", 96000);
        PlayListEntry* picture = Play(a, 0, media, 48000, 96000);
        opened = nullptr;
        script = [answer](CVideoTitle& d) {
            ::SetWindowTextA(d.GetEdit()->GetSafeHwnd(), "Bonjour");
            d.OnTextChanged();
            return answer;
        };
        EditTitleAt(picture, a);
        ASSERT_NE(opened, nullptr) << "the editor did not open";
        int track = -1;
        const std::vector<PlayListEntry*> titles = Titles(a, &track);
        if (answer == IDCANCEL) {
            EXPECT_TRUE(titles.empty()) << "Cancel keeps no new title";
            continue;
        }
        ASSERT_EQ(titles.size(), 1u);
        PlayListEntry* t = titles[0];
        EXPECT_EQ(t, opened);
        const std::string path = Shipped("title.tfx");
        EXPECT_EQ(track, GetDefaultTrackForFile(a, path.c_str())) << "titles go to their default track";
        EXPECT_NE(track, 0);
        EXPECT_EQ(t->ple_StartZeit, 48000) << "at the object's start";
        EXPECT_STREQ(t->ple_PI->pi_FileName, "title.tfx");
        EXPECT_NE(Text(t).find("Bonjour"), std::string::npos) << Text(t);
        EXPECT_EQ(Text(t).find("Titre"), std::string::npos) << Text(t);
    }
}

TEST_F(TitleCommandTest, OccupiedTitleTrackTakesNoTitleAndNamesTheTrack) {
    ProjektInfo* a = NewArrangement(4);
    ProjektInfo* media = Media("image.wav", 96000);
    PlayListEntry* picture = Play(a, 0, media, 48000, 96000);
    for (int track = 1; track < 4; ++track)
        Play(a, track, media, 0, 96000);
    const std::string path = Shipped("title.tfx");
    const std::string expected = "la piste " + std::to_string(GetDefaultTrackForFile(a, path.c_str()) + 1) + " contient";
    EditTitleAt(picture, a);
    EXPECT_EQ(opened, nullptr) << "no editor without a title";
    int track = -1;
    EXPECT_TRUE(Titles(a, &track).empty());
    bool named = false;
    for (const std::string& q : asked)
        named |= q.find(expected) != std::string::npos;
    EXPECT_TRUE(named) << (asked.empty() ? "nothing asked" : asked.back());
}

TEST_F(TitleCommandTest, TitleFilesInsertedByTheProgramAreMarkedAndAFullTrackKeepsTheChangeCount) {
    ProjektInfo* a = NewArrangement(4);
    ProjektInfo* media = Media("image.wav", 96000);
    Play(a, 3, media, 0, 96000);
    const int32_t changes = a->pi_ChangeCount;
    struct Case {
        int32_t track;
        bool check;
        bool made;
    };
    for (const Case c : {Case{3, true, false}, Case{9, true, false}, Case{1, true, true}, Case{3, false, true}}) {
        SCOPED_TRACE(c.track);
        asked.clear();
        PlayListEntry* t = InsertTitleFileAt(a, 48000, "ticker1.tfx", c.check, c.track);
        EXPECT_EQ(t != nullptr, c.made);
        if (!t) {
            EXPECT_EQ(a->pi_ChangeCount, changes);
            ASSERT_FALSE(asked.empty());
            EXPECT_NE(asked.back().find("dans la piste 4."), std::string::npos) << asked.back();
            continue;
        }
        EXPECT_STREQ(t->ple_PI->pi_FileName, "ticker1.tfx");
        ASSERT_NE(GetTitleRecord(t), nullptr);
        EXPECT_TRUE(GetTitleRecord(t)->flags & TTL_MADE_BY_PROGRAM);
        EXPECT_FALSE(t->ple_FXActive.IsSet(RFX_ANTI_CROPPING)) << "the movie keeps titles uncropped";
    }
    // A movie that keeps its titles inside the safe area switches it on for each new one.
    a->pi_Flags2 |= PI2_ANTICROP_TITLES;
    PlayListEntry* kept = InsertTitleFileAt(a, 300000, "title.tfx", false, 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->ple_FXActive.IsSet(RFX_ANTI_CROPPING));
}

// The editor's marks: the title it left marked on the object's track is found and taken (unless
// the object is kept), every mark of the movie is cleared, and a title left to be removed goes
// with the objects linked to it in one undo step; the default title lands in the current movie.
TEST_F(TitleCommandTest, FinishingAnInsertSettlesTheEditorsMarksAndRemovesWhatItLeftToRemove) {
    ProjektInfo* a = NewArrangement(4);
    PlayListEntry* first = InsertTitleFileAt(a, 0, "title.tfx", false, 1);
    PlayListEntry* second = InsertTitleFileAt(a, 10 * 48000, "title.tfx", false, 1);
    PlayListEntry* other = InsertTitleFileAt(a, 0, "title.tfx", false, 2);
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(FindEditedTitle(a, first), nullptr);
    GetTitleRecord(second)->flags |= TTL_BEING_EDITED;
    GetTitleRecord(other)->flags |= TTL_MADE_BY_FILE_INFO;
    EXPECT_EQ(FindEditedTitle(a, first), second);
    EXPECT_EQ(FindEditedTitle(a, other), nullptr) << "another track";

    PlayListEntry* kept = first;
    FinishTitleInsert(&kept, a, true);
    EXPECT_EQ(kept, first);
    for (PlayListEntry* t : {first, second, other})
        EXPECT_FALSE(GetTitleRecord(t)->flags & (TTL_BEING_EDITED | TTL_MADE_BY_FILE_INFO));

    // The edited title was deleted in the editor: it goes, and the picture linked with it.
    ProjektInfo* media = Media("image.wav", 96000);
    PlayListEntry* picture = Play(a, 0, media, 10 * 48000, 96000);
    ASSERT_NE(picture, nullptr);
    picture->ple_LinkId = second->ple_LinkId = 77;
    GetTitleRecord(second)->flags |= TTL_BEING_EDITED | TTL_REMOVE_ON_CLOSE2;
    const int32_t undo = GetUndoCount(a), changes = a->pi_ChangeCount;
    PlayListEntry* finished = first;
    FinishTitleInsert(&finished, a, false);
    EXPECT_EQ(finished, nullptr);
    int track = 0;
    EXPECT_EQ(Titles(a, &track), (std::vector<PlayListEntry*>{first, other}));
    EXPECT_EQ(modelwalk::FirstObject(modelwalk::FirstTrack(a)), nullptr) << "the linked picture went too";
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_EQ(a->pi_ChangeCount, changes + 1);

    // Objects that are no titles are left as they are. (The undo step above let the picture's
    // media go with its last object: a sound of its own.)
    ProjektInfo* soundMedia = Media("sound.wav", 96000);
    PlayListEntry* sound = Play(a, 3, soundMedia, 0, 96000);
    ASSERT_NE(sound, nullptr);
    PlayListEntry* same = sound;
    FinishTitleInsert(&same, a, false);
    EXPECT_EQ(same, sound);
    EXPECT_EQ(GetUndoCount(a), undo + 1);

    // Without a movie named, the default title goes into the current one; the editor opens on it
    // once, as it is read (a title file inserted by the program opens none).
    auto editorRuns = [&] {
        return std::count_if(asked.begin(), asked.end(), [](const std::string& q) { return q.rfind("Dialog:", 0) == 0; });
    };
    asked.clear();
    ASSERT_NE(InsertTitleFileAt(a, 40 * 48000, "title.tfx", false, 1), nullptr);
    EXPECT_EQ(editorRuns(), 0);
    SetCurrentArrangement(a);
    opened = nullptr;
    PlayListEntry* standard = InsertDefaultTitle(nullptr, 30 * 48000);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(FindArrangementOfObject(standard), a);
    EXPECT_EQ(opened, standard);
    EXPECT_EQ(editorRuns(), 1);
    SetCurrentArrangement(nullptr);
}

// A template object file spanning three tracks (its "SCOI" record written by python from the
// record table) moves its object down by the span less the distance of the first track above that
// holds another file's object in the object's time; the same file's objects, objects at other
// times and a template of one track move nothing.
TEST_F(TitleCommandTest, ATemplateOfSeveralTracksMovesItsObjectDownForRoom) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python";
    auto objectFile = [&](const std::string& name, int32_t span) {
        const std::string path = folder.file(name);
        EXPECT_EQ(testsupport::RunCommand(python + " -c \"import struct,sys; scoi = struct.pack('<5i', 0, " +
                                          std::to_string(span) +
                                          ", 0, 96000, 0); body = b'KVOR' + b'SCOI' + struct.pack('<I', "
                                          "len(scoi)) + scoi; open(sys.argv[1], 'wb').write(b'RIFF' + "
                                          "struct.pack('<I', len(body)) + body)\" '" +
                                          path + "'"),
                  0);
        return path;
    };
    const std::string three = objectFile("trois.tfx", 3), one = objectFile("une.tfx", 1);
    ProjektInfo* media = Media("image.wav", 96000);
    struct Case {
        int32_t blocker;      // track of the object above, -1 none
        bool sameFile;        // it comes from the template too
        int32_t blockerStart; // its start
        const std::string* file;
        int32_t moved;
    } cases[] = {
        {2, false, 0, &three, 2}, {1, false, 0, &three, 1}, {2, true, 0, &three, 0},
        {2, false, 200000, &three, 0}, {-1, false, 0, &three, 0}, {2, false, 0, &one, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocker) + (c.sameFile ? " same" : "") + " " + *c.file);
        ProjektInfo* a = NewArrangement(6);
        PlayListEntry* o = Play(a, 3, media, 0, 96000);
        ASSERT_NE(o, nullptr);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", c.file->c_str());
        if (c.blocker >= 0) {
            PlayListEntry* above = Play(a, c.blocker, media, c.blockerStart, 96000);
            ASSERT_NE(above, nullptr);
            if (c.sameFile)
                std::snprintf(above->ple_SourceFileName, sizeof above->ple_SourceFileName, "%s", c.file->c_str());
        }
        EXPECT_EQ(MakeRoomForTemplateTracks(a, o, c.file->c_str()), c.moved);
        EXPECT_EQ(GetTrackIndexOfObject(a, o), 3 + c.moved);
    }
}

// A snapshot taken before the editor changed a template's title gives it a new length and, after
// the template's effects are loaded again, gives back the record's text and effects.
TEST_F(TitleCommandTest, ANewLengthKeepsTheTemplateAndTheRecordOfTheSnapshot) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python";
    ProjektInfo* a = NewArrangement(4);
    PlayListEntry* t = InsertTitleFileAt(a, 0, "title.tfx", false, -1);
    ASSERT_NE(t, nullptr);
    // The title's template as an object file: the shipped one with a placement record ("SCOI",
    // one track) added by python after its header.
    const std::string objectFile = folder.file("modèle.tfx");
    ASSERT_EQ(testsupport::RunCommand(
                  python + " -c \"import struct,sys; d = open(sys.argv[1], 'rb').read(); "
                           "n = 12 + 8 + struct.unpack_from('<I', d, 16)[0]; "
                           "s = b'SCOI' + struct.pack('<I5i', 20, 0, 1, 0, 240000, 0); "
                           "d = d[:n] + s + d[n:]; d = d[:4] + struct.pack('<I', len(d) - 8) + d[8:]; "
                           "open(sys.argv[2], 'wb').write(d)\" '" +
                  Shipped("title.tfx") + "' '" + objectFile + "'"),
              0);
    std::snprintf(t->ple_SourceFileName, sizeof t->ple_SourceFileName, "%s", objectFile.c_str());
    const std::string kept = "{\\rtf1\\ansi gardé}";
    TitleRecord* r = GetTitleRecord(t);
    ASSERT_TRUE(SetTitleRecordText(r, kept.data(), static_cast<int32_t>(kept.size())));
    r->shadowX = 9, r->depth3DY = 7, r->oldPosX = 0.25f;
    SetTitleLengthKeepingTemplate snapshot(a, t);

    const std::string changed = "{\\rtf1\\ansi changé}";
    ASSERT_TRUE(SetTitleRecordText(r, changed.data(), static_cast<int32_t>(changed.size())));
    r->shadowX = 1, r->depth3DY = 0, r->oldPosX = 0.5f;
    ASSERT_TRUE(snapshot.Apply(10 * 48000));
    EXPECT_EQ(t->ple_EndZeit - t->ple_StartZeit, 10 * 48000);
    r = GetTitleRecord(t);
    EXPECT_EQ(Text(t), kept);
    EXPECT_EQ(r->shadowX, 9);
    EXPECT_EQ(r->depth3DY, 7);
    EXPECT_FLOAT_EQ(r->oldPosX, 0.25f);

    SetTitleLengthKeepingTemplate none(a, nullptr);
    EXPECT_FALSE(none.Apply(48000));
}

} // namespace

TEST_F(TitleCommandTest, AnEditedCopyOfATitleRendersItsOwnTextAndTheOriginalKeepsItsOwn) {
    ProjektInfo* a = NewArrangement(4);
    PlayListEntry* first = InsertTitleFileAt(a, 0, "title.tfx", false, -1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(GetBMPObject(first->ple_PI), nullptr);
    // A copy shares the title project of its original, as pasted objects do.
    PlayListEntry* copy = Play(a, 3, first->ple_PI, 10 * 48000, 5 * 48000);
    ASSERT_TRUE(DuplicateTitleRecord(copy, first));
    script = [](CVideoTitle& d) {
        ::SetWindowTextA(d.GetEdit()->GetSafeHwnd(), "A");
        d.OnTextChanged();
        return IDOK;
    };
    EditTitleAt(copy, a);
    ASSERT_EQ(opened, copy);
    ASSERT_NE(copy->ple_PI, first->ple_PI) << "the edited copy has a project of its own";
    ASSERT_NE(GetBMPObject(copy->ple_PI), nullptr);
    EXPECT_EQ(copy->ple_Sample, modelwalk::FirstTrack(copy->ple_PI));
    EXPECT_TRUE(VIPHasDiscProject(copy->ple_PI)) << "present on disk like the loader's: a save does not ask for it";
    EXPECT_NE(Text(first).find("Titre"), std::string::npos) << Text(first);

    // Each project's picture shows its own title's text (rendered as a render thread does).
    const DWORD gui = GetGuiThreadId();
    SetGuiThreadId(GetCurrentThreadId() + 1);
    SIZE sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        PlayListEntry* t = i ? copy : first;
        IWOXVideoFrame* f = LoadSourceEntry(GetBMPObject(t->ple_PI), false, 720, 576, 1.25);
        ASSERT_NE(f, nullptr) << i;
        f->GetDimensions(&sizes[i]);
        f->Release();
    }
    ReleaseTitleWorkEdit();
    SetGuiThreadId(gui);
    EXPECT_LT(sizes[1].cx, sizes[0].cx / 2) << "the copy's one letter against the original's text";

    // A project without a picture has nowhere to keep a title's rendering: no copy.
    EXPECT_EQ(DuplicateTTLProject(Media("son.wav")), nullptr);
    EXPECT_EQ(DuplicateTTLProject(nullptr), nullptr);
}

// The shared title edit is the main frame's; without one these tests lay titles out in an edit
// of their own, as a thread other than the GUI thread does.
struct OwnTitleEdit {
    OwnTitleEdit() : gui(GetGuiThreadId()) { SetGuiThreadId(GetCurrentThreadId() + 1); }
    ~OwnTitleEdit() {
        ReleaseTitleWorkEdit();
        SetGuiThreadId(gui);
    }
    DWORD gui;
};

TEST_F(TitleCommandTest, TitlesFromATextKeepTheTemplatesLookAndATickerTooLongToRunStandsStill) {
    OwnTitleEdit own;
    ProjektInfo* a = NewArrangement(4);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    PlayListEntry* t = CreateTitleFromText(a, "Premier\nSecond", "title.tfx", 48000);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ple_StartZeit, 48000);
    EXPECT_NE(Text(t).find("Premier"), std::string::npos) << Text(t);
    EXPECT_NE(Text(t).find("Second"), std::string::npos) << Text(t);
    EXPECT_TRUE(GetTitleRecord(t)->flags & TTL_MADE_BY_PROGRAM);

    // Moving titles whose text outgrows the area in their direction stand still.
    HWND edit = GetSharedTitleEdit(t);
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "Une très longue nouvelle ";
    const struct {
        uint32_t motion;
        std::string text;
        bool stops;
    } cases[] = {
        {PLE_TITLE_MOVES_X, "Court", false},
        {PLE_TITLE_MOVES_X, longLine, true},
        {PLE_TITLE_MOVES_Y, "Une\r\nDeux", false},
        {PLE_TITLE_MOVES_Y, std::string(60, 'x') + [] { std::string s; for (int i = 0; i < 30; ++i) s += "\r\nligne"; return s; }(), true},
        {0, longLine, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        t->ple_TitleMotion = c.motion;
        SetTitleEditLayout(edit, a, !(c.motion & PLE_TITLE_MOVES_X));
        ::SetWindowTextA(edit, c.text.c_str());
        EXPECT_EQ(StopTitleOutgrowingItsArea(t, edit, a), c.stops);
        EXPECT_EQ(t->ple_TitleMotion, c.stops ? 0u : c.motion);
    }
    EXPECT_EQ(CreateTitleFromText(a, nullptr, "title.tfx", 0), nullptr);
}

TEST_F(TitleCommandTest, ATickerFromATextEffectTakesItsLookAndOnlyOneGoesOverAnObject) {
    OwnTitleEdit own;
    ProjektInfo* a = NewArrangement(4);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    ProjektInfo* media = Media("image.wav", 10 * 48000);
    PlayListEntry* video = Play(a, 0, media, 48000, 10 * 48000);
    TickerTextFormat format;
    format.height = 400;
    format.colour = 0xFFFFFF;
    std::snprintf(format.fontName, sizeof format.fontName, "Arial");
    format.y = 0.9;
    TickerPlacement placement; // automatic
    EXPECT_EQ(CreateTickerTitle(video, 0), 0) << "no text effect to take the text from";
    EXPECT_EQ(CreateTickerTitleFrom(video, 0, "", format, placement), 0);
    ASSERT_EQ(CreateTickerTitleFrom(video, 0x100, "Dernières nouvelles", format, placement), 1);
    int track = -1;
    const std::vector<PlayListEntry*> titles = Titles(a, &track);
    ASSERT_EQ(titles.size(), 1u);
    PlayListEntry* t = titles[0];
    EXPECT_EQ(t->ple_StartZeit, video->ple_StartZeit);
    EXPECT_NE(Text(t).find("Derni"), std::string::npos) << Text(t);
    EXPECT_NE(Text(t).find("\\fs40"), std::string::npos) << "20 pt: " << Text(t);
    EXPECT_TRUE(t->ple_Flags & TTL_OBJ_BLACK_BACKGROUND) << "white text on black";
    EXPECT_TRUE(t->ple_Flags & 0x100);
    const TitleRecord* r = GetTitleRecord(t);
    EXPECT_EQ(r->shadowX, 1);
    EXPECT_EQ(r->shadowY, 1);
    EXPECT_EQ(r->outlineFilled, 1);
    EXPECT_FALSE(r->flags & TTL_OUTLINE);
    EXPECT_EQ(CreateTickerTitleFrom(video, 0, "Encore", format, placement), 0) << "a title lies below already";

    // A text that cannot run across the picture on one line stands still, wrapped and centred.
    std::string longLine;
    for (int i = 0; i < 12; ++i)
        longLine += "Une très longue nouvelle ";
    const struct {
        std::string text;
        bool still;
    } rows[] = {{"Court", false}, {longLine, true}};
    int32_t start = 20 * 48000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 12));
        PlayListEntry* other = Play(a, 0, media, start, 5 * 48000);
        ASSERT_EQ(CreateTickerTitleFrom(other, 0, row.text.c_str(), format, placement), 1);
        PlayListEntry* made = nullptr;
        for (PlayListEntry* title : Titles(a, &track))
            if (title->ple_StartZeit == start)
                made = title;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ple_TitleMotion & PLE_TITLE_MOVES_X, row.still ? 0u : PLE_TITLE_MOVES_X);
        if (row.still) {
            EXPECT_EQ(made->ple_TitleMotion, 0u);
            EXPECT_EQ(TTL_GetAlignment(made), 3) << "centred";
            EXPECT_NEAR(GetTitlePosX(made), 0.5f, 1e-3);
        }
        start += 10 * 48000;
    }
}

TEST_F(TitleCommandTest, APictureCaptionNeedsOneSelectedPictureAndEndsWithIt) {
    ProjektInfo* a = NewArrangement(4);
    ProjektInfo* photos = Media("photo.wav", 96000);
    Track(photos, 0)->si_Flags |= SI_PICTURE;
    ProjektInfo* sound = Media("son.wav", 96000);
    PlayListEntry* picture = Play(a, 0, photos, 48000, 96000);
    PlayListEntry* other = Play(a, 0, photos, 200000, 96000);
    PlayListEntry* music = Play(a, 1, sound, 0, 96000);
    const struct {
        const char* what;
        std::vector<PlayListEntry*> selected;
    } refused[] = {{"nothing", {}}, {"two pictures", {picture, other}}, {"a sound", {music}}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        for (PlayListEntry* o : {picture, other, music})
            o->ple_Flags &= ~PLE_SELECTED;
        for (PlayListEntry* o : c.selected)
            o->ple_Flags |= PLE_SELECTED;
        asked.clear();
        EXPECT_EQ(AddPictureCaption(a), nullptr);
        ASSERT_FALSE(asked.empty());
        EXPECT_NE(asked.back().find("sous-titres de diaporama"), std::string::npos) << asked.back();
    }
    for (PlayListEntry* o : {other, music})
        o->ple_Flags &= ~PLE_SELECTED;
    picture->ple_Flags |= PLE_SELECTED;
    PlayListEntry* caption = AddPictureCaption(a);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->ple_StartZeit, picture->ple_StartZeit);
    EXPECT_EQ(caption->ple_EndZeit, picture->ple_EndZeit) << "a still caption ends with its picture";
    EXPECT_TRUE(caption->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(picture->ple_Flags & PLE_SELECTED);
    EXPECT_NE(picture->ple_Group, 0);
    EXPECT_EQ(caption->ple_Group, picture->ple_Group) << "the caption moves with its picture";
    EXPECT_NE(Text(caption).find("Exemple de police"), std::string::npos) << Text(caption);
}

TEST_F(TitleCommandTest, ATitleFileLoadedIntoAMovieMakesATitleOrRestylesTheTitleItLandsOn) {
    const std::string ticker = Shipped("ticker1.tfx");
    struct Case {
        const char* what;
        uint32_t flags;  // import flags; 0x100: no editor on the new title
        int answer;      // the editor's: IDOK, IDCANCEL, or 0 for its delete button
        bool kept;
    };
    for (const Case c : {Case{"no editor", 0x1103u, IDOK, true}, Case{"edited", 0x1003u, IDOK, true},
                         Case{"deleted in the editor", 0x1003u, 0, false},
                         Case{"cancelled", 0x1003u, IDCANCEL, false}}) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = NewArrangement(4);
        a->pi_Flags2 |= PI2_ANTICROP_TITLES;
        const int32_t changes = a->pi_ChangeCount;
        opened = nullptr;
        script = [&c](CVideoTitle& d) {
            if (!c.answer)
                d.OnDelete();
            return c.answer ? c.answer : IDOK;
        };
        PlayListEntry* t = LoadFileIntoArrangement(ticker.c_str(), nullptr, 2, 48000, a, 2, 1, 0, c.flags, -1);
        EXPECT_EQ(opened != nullptr, !(c.flags & 0x100u)) << "the editor opens on a new title unless asked not to";
        int track = -1;
        EXPECT_EQ(Titles(a, &track).size(), c.kept ? 1u : 0u);
        EXPECT_GT(a->pi_ChangeCount, changes);
        if (!c.kept) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(track, 2);
        EXPECT_EQ(t->ple_StartZeit, 48000);
        ASSERT_NE(GetTitleRecord(t), nullptr) << "the template's title record came with it";
        EXPECT_NE(Text(t).find("Bandeau d\\'e9filant"), std::string::npos) << Text(t);
        EXPECT_EQ(t->ple_TitleMotion, PLE_TITLE_MOVES_X) << "and its movement";
        EXPECT_EQ(GetTitleRecord(t)->moveStepX, 4);
        if (!opened)
            EXPECT_FALSE(GetTitleRecord(t)->flags & TTL_MADE_BY_PROGRAM) << "the template's own text";
        EXPECT_TRUE(t->ple_FXActive.IsSet(RFX_ANTI_CROPPING)) << "the movie's anti-cropping for titles";
    }

    // Onto a title: the title takes the template's look and text, nothing new is made.
    ProjektInfo* a = NewArrangement(4);
    PlayListEntry* title = InsertTitleFileAt(a, 0, "title.tfx", false, 2);
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(Text(title).find("Bandeau"), std::string::npos);
    const int32_t changes = a->pi_ChangeCount;
    opened = nullptr;
    EXPECT_EQ(LoadFileIntoArrangement(ticker.c_str(), nullptr, 2, 48000, a, 2, 1, 0, 0x1003u, -1), nullptr);
    EXPECT_EQ(opened, nullptr);
    int track = -1;
    const std::vector<PlayListEntry*> titles = Titles(a, &track);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], title);
    EXPECT_NE(Text(title).find("Bandeau d\\'e9filant"), std::string::npos) << Text(title);
    EXPECT_GT(a->pi_ChangeCount, changes);

    // Damaged title files make nothing and leave a title they land on as it was.
    std::string cut = testsupport::ReadFileText(ticker);
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {{"texte.tfx", "pas un titre"}, {"coupe.tfx", cut}, {"vide.tfx", ""}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        const std::string path = folder.file(d.name);
        testsupport::WriteFileText(path, d.bytes);
        const std::string before = Text(title);
        EXPECT_EQ(LoadFileIntoArrangement(path.c_str(), nullptr, 3, 48000, a, 2, 1, 0, 0x1103u, -1), nullptr);
        EXPECT_EQ(LoadFileIntoArrangement(path.c_str(), nullptr, 2, 48000, a, 2, 1, 0, 0x1103u, -1), nullptr);
        EXPECT_EQ(Titles(a, &track).size(), 1u);
        EXPECT_EQ(Text(title), before);
    }
}

TEST_F(TitleCommandTest, AMovingCaptionRunsFourFramesPerStepOfItsPicturesExtentAndStretchesThePicture) {
    ProjektInfo* photos = Media("photo.wav", 96000);
    Track(photos, 0)->si_Flags |= SI_PICTURE;
    struct Case {
        int32_t step;   // pixels a frame of the caption template
        int32_t frames; // the picture's own length in frames
        int64_t runs;   // the caption's length in frames
        bool stretched;
    };
    // The picture's 720 pixels / the step, times 4, at least 4 frames (a step of 0 counts as 1);
    // a picture already longer keeps its end.
    for (const Case c : {Case{4, 100, 720, true}, Case{9, 100, 320, true}, Case{0, 100, 2880, true},
                         Case{1000, 1, 4, true}, Case{1000, 100, 4, false}, Case{4, 800, 720, false}}) {
        SCOPED_TRACE(c.step);
        SCOPED_TRACE(c.frames);
        // The caption template: the ticker under the caption's name (its media, the ticker's
        // file, beside it), with the step changed in its title record.
        const std::string titles = folder.file("Titres" + std::to_string(c.step) + "_" + std::to_string(c.frames));
        std::filesystem::create_directories(titles);
        std::string bytes = testsupport::ReadFileText(Shipped("ticker1.tfx"));
        const size_t titl = bytes.find("titl");
        ASSERT_NE(titl, std::string::npos);
        std::memcpy(&bytes[titl + 8 + 52], &c.step, 4);
        for (const char* name : {"font example.tfx", "ticker1.tfx"})
            testsupport::WriteFileText(titles + "/" + name, bytes);
        SetEffectPresetFolder(PresetFolder::Title, titles.c_str());

        ProjektInfo* a = NewArrangement(4);
        const int32_t frame = GetFrameLength(a);
        ASSERT_GT(frame, 0);
        PlayListEntry* picture = Play(a, 0, photos, 48000, c.frames * frame);
        picture->ple_OrigSize[0] = 720;
        picture->ple_OrigSize[1] = 576;
        picture->ple_Flags |= PLE_SELECTED;
        PlayListEntry* caption = AddPictureCaption(a);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->ple_TitleMotion, PLE_TITLE_MOVES_X);
        EXPECT_EQ(caption->ple_StartZeit, 48000);
        EXPECT_EQ(caption->ple_EndZeit - caption->ple_StartZeit, c.runs * frame);
        EXPECT_EQ(picture->ple_EndZeit, c.stretched ? caption->ple_EndZeit : 48000 + c.frames * frame);
    }
}

TEST_F(TitleCommandTest, AJpegTwoThousandCaptionBecomesATitleOverItsPicture) {
    setenv("MOVANTO_COMPONENT_DIR", WOXJPX_COMPONENT_DIR, 1);
    SetJpxOptionQuery([] { return uint32_t{JPX_PROGRAM_OPTION}; });
    OwnTitleEdit own;
    ProjektInfo* a = NewArrangement(4);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    ProjektInfo* photos = Media("photo.wav", 96000);
    Track(photos, 0)->si_Flags |= SI_PICTURE;
    PlayListEntry* picture = Play(a, 0, photos, 48000, 96000);
    char side[MAX_PATH];
    ASSERT_TRUE(MakeJpxSideFileName(side, photos));
    // Without a side file nothing is made.
    ApplyJpxSideFileCaption(picture, 0x80u, 0);
    int track = -1;
    EXPECT_TRUE(Titles(a, &track).empty());
    const std::string make = "/usr/bin/python3 " WOXJPX_CHECKS_DIR "/jpx_side_files.py make '" + std::string(side) +
                             "' 64 48 --heading 'Plage' --body 'Un jour'";
    ASSERT_EQ(testsupport::RunCommand(make), 0) << make;
    AddRefJPXSession(photos); // as the picture's loader does
    ApplyJpxSideFileCaption(picture, 0x80u, 0);
    const std::vector<PlayListEntry*> titles = Titles(a, &track);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->ple_StartZeit, picture->ple_StartZeit);
    EXPECT_NE(Text(titles[0]).find("Plage"), std::string::npos) << Text(titles[0]);
    EXPECT_NE(Text(titles[0]).find("Un jour"), std::string::npos) << Text(titles[0]);
    ReleaseProjectJPXSession(photos);
    UnloadJpxModule();
    SetJpxOptionQuery(nullptr);
    unsetenv("MOVANTO_COMPONENT_DIR");
}

