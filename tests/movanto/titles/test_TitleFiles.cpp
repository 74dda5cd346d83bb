// Title files and title text: kinds, the template search with its fallbacks and the wrong
// extension answer, minimum lengths and translations, text set line by line, alignment and the
// font sizes of old titles.
#include "../project/ScriptedAnswers.h"
#include "../model/ArrangementFixture.h"

#include "core/AppServices.h"
#include "model/FileLists.h"
#include "project/EffectPresetCommands.h"
#include "project/VideoDescriptionFile.h"
#include "titles/TitleFiles.h"
#include "titles/TitleText.h"

#include <win32/richedit.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives each test an empty title folder inside the base fixture's folder, set as the program's
// title folder, and at most one title object, which TearDown frees. Tests write template and ini
// files with Write, make a title with Title and read its text back with Text.
class TitleFilesTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // The test thread is no GUI thread here: it lays titles out in an edit of its own.
        gui = GetGuiThreadId();
        SetGuiThreadId(GetCurrentThreadId() + 1);
        titles = folder.file("titres");
        std::filesystem::create_directory(titles);
        SetEffectPresetFolder(PresetFolder::Title, titles.c_str());
    }
    // The record goes before its entry, because it is reached through the entry. The work edit is
    // released while the thread still counts as a non-GUI one, and only then is the saved GUI
    // thread id put back.
    void TearDown() override {
        SetEffectPresetFolder(PresetFolder::Title, "");
        if (object) {
            FreeTitleRecord(object);
            FreePlayListEntry(object);
        }
        ReleaseTitleWorkEdit();
        SetGuiThreadId(gui);
        ArrangementTest::TearDown();
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next call reads it. An existing file is replaced.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(titles + "/" + name) << text;
    }
    // A title object (its sample a title track) with the RTF.
    PlayListEntry* Title(const std::string& rtf) {
        arrangement = NewArrangement(1);
        Track(arrangement, 0)->si_Flags |= SI_TITLE;
        object = CreatePlayListEntry("test", __LINE__, 0);
        // The link to a sample flagged as a title track is what makes the object a title; with a
        // null sample GetTitleDescription returns 0.
        object->ple_Sample = Track(arrangement, 0);
        CreateTitleRecord(object);
        SetTitleRecordText(GetTitleRecord(object), rtf.data(), static_cast<int32_t>(rtf.size()));
        // A further call overwrites the member without freeing the earlier object, so a test that
        // needs two titles frees the first one itself.
        return object;
    }
    // Reads through the shared edit, so it shows the text as the edit holds it, with lines parted
    // by a carriage return and a line feed, cut at 255 characters.
    std::string Text() {
        HWND edit = GetSharedTitleEdit(object);
        char text[256] = {};
        GetWindowTextA(edit, text, sizeof text);
        return text;
    }

    DWORD gui = 0;
    std::string titles;
    ProjektInfo* arrangement = nullptr;
    PlayListEntry* object = nullptr;
};

} // namespace

TEST(TitleFileKinds, ByExtension) {
    EXPECT_TRUE(IsTitleTextFile("a/b.TTL"));
    EXPECT_TRUE(IsTitleTextFile("b.rtf"));
    // Only the last extension counts, and a dot in a folder name is not one. Case does not matter.
    EXPECT_FALSE(IsTitleTextFile("b.rtf.txt"));
    EXPECT_FALSE(IsTitleTextFile("dir.rtf/b"));
    EXPECT_EQ(GetTitleFileKind("x.TPT"), 1);
    EXPECT_EQ(GetTitleFileKind("x.tfx"), 2);
    EXPECT_EQ(GetTitleFileKind("x.Cfx"), 2);
    EXPECT_EQ(GetTitleFileKind("x.ttl"), 0);
    // A null name is answered like an unknown extension, with 0.
    EXPECT_EQ(GetTitleFileKind(nullptr), 0);
}

TEST_F(TitleFilesTest, TemplatesAreFoundByNameThenByKindThenByTheUsersChoice) {
    char path[MAX_PATH];
    // The dialog and the message are the GUI thread's.
    SetGuiThreadId(GetCurrentThreadId());
    // Passing null hands back the hook that was installed, which is kept so that it can be
    // restored once the scripted answers are no longer needed.
    const win32::AnswerHook previous = win32::SetAnswerHook(nullptr);
    scriptedtest::ScriptedAnswers script;
    script.Install();
    // An empty folder: the dialog, whose file of another extension is refused with string 280.
    script.paths = {folder.file("photo.jpg")};
    EXPECT_EQ(FindTitleFile(path, "title.tfx"), 0);
    ASSERT_FALSE(script.asked.empty());
    bool extensionShown = false;
    for (const std::string& t : script.asked)
        extensionShown |= t.find("extension valide") != std::string::npos;
    EXPECT_TRUE(extensionShown);
    script.paths = {folder.file("mien.rtf")};
    // The user's choice may be of another title kind than the one asked for: an rtf file is
    // accepted in place of a tfx file.
    ASSERT_EQ(FindTitleFile(path, "title.tfx"), 1);
    EXPECT_EQ(std::string(path), folder.file("mien.rtf"));
    win32::SetAnswerHook(previous);

    // From here each new file is a better match than those before it: first any title file, then
    // one with the asked extension, then the exact name. The earlier files stay in place, so every
    // step also proves the order of preference.
    Write("notes.rtf", "{\\rtf1 x}");
    ASSERT_EQ(FindTitleFile(path, "title.tfx"), 1);
    EXPECT_NE(std::string(path).find("notes.rtf"), std::string::npos);
    Write("autre.tfx", "x");
    ASSERT_EQ(FindTitleFile(path, "title.tfx"), 1);
    EXPECT_NE(std::string(path).find("autre.tfx"), std::string::npos);
    Write("title.tfx", "x");
    ASSERT_EQ(FindTitleFile(path, "title.tfx"), 1);
    EXPECT_NE(std::string(path).find("title.tfx"), std::string::npos);
}

TEST_F(TitleFilesTest, MinimumLengthsTranslationsAndDefaultLength) {
    // The section is the template's file name without folder and extension, and the template file
    // itself need not exist.
    Write("presetinfo.ini", "[ticker1]\nminlength=8\n");
    Write("translation.ini", "[ticker1]\nname=Bandeau\ntext=Texte du bandeau\n[category]\nname=Standard\n");
    const std::string ticker = titles + "/ticker1.tfx";
    EXPECT_EQ(GetTitleMinLength(ticker.c_str()), 8);
    EXPECT_EQ(GetTitleMinLength((titles + "/title.tfx").c_str()), -1);
    EXPECT_STREQ(GetTitleTranslation(ticker.c_str(), false, false).GetString(), "Bandeau");
    EXPECT_STREQ(GetTitleTranslation(ticker.c_str(), true, false).GetString(), "Texte du bandeau");
    // The last argument asks for the name of the whole folder, taken from the category section, so
    // the template's own name plays no part in it.
    EXPECT_STREQ(GetTitleTranslation(ticker.c_str(), false, true).GetString(), "Standard");
    EXPECT_STREQ(GetTitleTranslation((titles + "/none.tfx").c_str(), false, false).GetString(), "");
    ProjektInfo* a = NewArrangement(1);
    a->pi_Periods = 44100;
    // Five seconds at 44100 periods each make 220500.
    EXPECT_EQ(GetDefaultTitleLength(a), 220500);
}

// Minimum lengths from a template folder's file that someone else wrote: a number that is
// negative or does not fit 32 bits is no minimum (before, 4294967304 wrapped round to 8 seconds
// and 2147483648 to a negative length), and an overlong translation is cut to what is read.
TEST_F(TitleFilesTest, HostileMinimumLengthsCountAsAbsent) {
    Write("presetinfo.ini",
          "[wrap]\nminlength=4294967304\n[negative]\nminlength=-30\n[edge]\nminlength=2147483648\n"
          "[huge]\nminlength=99999999999999999999999\n[largest]\nminlength=2147483647\n"
          "[zero]\nminlength=0\n");
    // The accepted range runs from 0 to 2147483647, both included. Zero must stay zero, because -1
    // alone stands for no minimum.
    const struct {
        const char* name;
        int32_t seconds;
    } cases[] = {{"wrap", -1}, {"negative", -1},       {"edge", -1},
                 {"huge", -1}, {"largest", INT32_MAX}, {"zero", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetTitleMinLength((titles + "/" + c.name + ".tfx").c_str()), c.seconds) << c.name;
    // The overlong value is no failure: its first 1023 characters come back and the rest is
    // dropped.
    Write("translation.ini", "[long]\ntext=" + std::string(5000, 'x') + "\n");
    EXPECT_EQ(std::string(GetTitleTranslation((titles + "/long.tfx").c_str(), true, false).GetString()),
              std::string(1023, 'x'));
}

// Files cut off while they were copied: a section head or key cut in two gives nothing, a value
// cut after its first characters gives those.
TEST_F(TitleFilesTest, CutPresetAndTranslationFilesGiveWhatTheyHold) {
    const std::string ticker = titles + "/ticker1.tfx";
    const struct {
        const char* presetinfo;
        int32_t seconds;
    } cases[] = {{"[tick", -1},
                 {"[ticker1]\nminlen", -1},
                 {"[ticker1]\nminlength=", -1},
                 {"[ticker1]\nminlength=1", 1}};
    // Every turn replaces the same file, so the expected change from -1 to 1 also shows that the
    // answer is read anew and not kept from the turn before.
    for (const auto& c : cases) {
        Write("presetinfo.ini", c.presetinfo);
        EXPECT_EQ(GetTitleMinLength(ticker.c_str()), c.seconds) << c.presetinfo;
    }
    // The last line has no line end, and its value still counts.
    Write("translation.ini", "[ticker1]\nname=Band");
    EXPECT_STREQ(GetTitleTranslation(ticker.c_str(), false, false).GetString(), "Band");
    Write("translation.ini", "[ticker1]\nna");
    EXPECT_STREQ(GetTitleTranslation(ticker.c_str(), false, false).GetString(), "");
}

TEST_F(TitleFilesTest, SetTitleTextTurnsBackslashNIntoLinesAndKeepsLineFormats) {
    // RTF sizes are half points, so the three lines are 20, 10 and 15 points high.
    Title("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Un\\par\\fs20 Deux\\par\\fs30 Trois}");
    // The C++ literal holds a backslash followed by the letter n, not a line feed; SetTitleText
    // does the splitting. The third line of the old text disappears.
    ASSERT_EQ(SetTitleText(arrangement, object, "a\\nb", true), 1);
    EXPECT_EQ(Text(), "a\r\nb");
    // The second line keeps the second line's size.
    HWND edit = GetSharedTitleEdit(object);
    // The rich edit counts a paragraph break as one character, so b is character 2, although the
    // text read back has two characters for the break.
    SendMessageA(edit, EM_SETSEL, 2, 3);
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // Heights are in twips, 20 to a point: 10 points make 200. The first line's size would give
    // 400.
    EXPECT_EQ(cf.yHeight, 200);
    // More lines than the title had are accepted, and none of them is lost.
    ASSERT_EQ(SetTitleText(arrangement, object, "x\\ny\\nz\\nw", true), 1);
    EXPECT_EQ(Text(), "x\r\ny\r\nz\r\nw");
    ASSERT_EQ(SetTitleText(arrangement, object, "seul", false), 1);
    EXPECT_EQ(Text(), "seul");

    // A template's text goes into a title the program did not make.
    Write("translation.ini", "[title]\ntext=Bonjour\\nMonde\n");
    // The text comes from the translation file next to the given path, by the section title; no
    // such template file is written in this test.
    SetTitleFileText(arrangement, object, (titles + "/title.tfx").c_str());
    EXPECT_EQ(Text(), "Bonjour\r\nMonde");
    // With this flag set the call leaves the text alone, so the new translation must not show up.
    GetTitleRecord(object)->flags |= TTL_MADE_BY_PROGRAM;
    Write("translation.ini", "[title]\ntext=Autre\n");
    SetTitleFileText(arrangement, object, (titles + "/title.tfx").c_str());
    EXPECT_EQ(Text(), "Bonjour\r\nMonde");
}

TEST_F(TitleFilesTest, AlignmentOfTheLinesAndOfTickers) {
    struct Case {
        const char* rtf;
        int alignment;
    };
    // The numbers are the rich edit's own: 1 left, 2 right, 3 centred. Where lines differ, the
    // lowest number present is expected: centred and right give 2, centred, left and right give 1.
    for (const Case& k : {Case{"{\\rtf1\\pard\\qc a\\par\\pard\\qr b\\par}", 2},
                          Case{"{\\rtf1\\pard\\qc a\\par\\pard\\ql b\\par\\pard\\qr c}", 1},
                          Case{"{\\rtf1\\pard\\qc a\\par\\pard\\qc b}", 3}}) {
        Title(k.rtf);
        EXPECT_EQ(TTL_GetAlignment(object), k.alignment) << k.rtf;
        FreeTitleRecord(object);
        FreePlayListEntry(object);
        // Cleared because TearDown frees whatever the member still points to, and this object is
        // already gone.
        object = nullptr;
    }
    Title("{\\rtf1\\pard\\qc a\\par\\pard\\qr b}");
    ApplyTitleAlignment(object);
    EXPECT_EQ(TTL_GetAlignment(object), 2) << "only horizontal tickers";
    // The same lines are set to left as soon as the title moves horizontally; before that the call
    // changed nothing.
    object->ple_TitleMotion = PLE_TITLE_MOVES_X;
    ApplyTitleAlignment(object);
    EXPECT_EQ(TTL_GetAlignment(object), 1);
}

TEST_F(TitleFilesTest, OldTitlesGetTheirCharacterHeightsScaled) {
    Title("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 ab\\fs24 c}");
    ScaleOldTitleFontSizes(object);
    HWND edit = GetSharedTitleEdit(object);
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_SETSEL, 0, 1);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // 24 points are 480 twips and become 400. The second run goes from 240 to 200, so each run is
    // scaled from its own height and their ratio stays.
    EXPECT_EQ(cf.yHeight, 480 * 180 / 216);
    SendMessageA(edit, EM_SETSEL, 2, 3);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    EXPECT_EQ(cf.yHeight, 240 * 180 / 216);
}

namespace {

// Templates are looked for in the folder, then depth first in its sub-folders in name order,
// hidden ones left out; a title's look is described from its text and record.
TEST_F(TitleFilesTest, TemplatesAreFoundDepthFirstAndATitleDescribesItsLook) {
    // The order matters: create_directory makes one level only, so a must exist before a/deep.
    for (const char* dir : {"/.cache", "/a", "/a/deep", "/b"})
        std::filesystem::create_directory(titles + dir);
    Write(".cache/only.tfx", "x");
    Write("b/both.tfx", "x");
    Write("a/deep/both.tfx", "x");
    Write("top.tfx", "x");
    EXPECT_EQ(std::string(FindTitleTemplateFile(titles.c_str(), "top.tfx").GetString()), titles + "/top.tfx");
    // The folder a is searched to its full depth before b, so the deeper file wins over the one
    // directly in b.
    EXPECT_EQ(std::string(FindTitleTemplateFile(titles.c_str(), "both.tfx").GetString()), titles + "/a/deep/both.tfx");
    EXPECT_TRUE(FindTitleTemplateFile(titles.c_str(), "only.tfx").IsEmpty()) << "hidden folders are skipped";
    EXPECT_TRUE(FindTitleTemplateFile(titles.c_str(), "none.tfx").IsEmpty());
    // An empty start folder finds nothing, even though a file of that name exists in the title
    // folder.
    EXPECT_TRUE(FindTitleTemplateFile("", "top.tfx").IsEmpty());

    Title("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs48\\b\\cf1 Salut}");
    TitleRecord* r = GetTitleRecord(object);
    r->flags |= TTL_SHADOW;
    r->shadowColour = 0x123456, r->shadowX = 4, r->shadowY = -2;
    r->outlineColour = 0xFF, r->outlineFilled = 1, r->outlineWidth = 3;
    r->colour3D = 0x808080, r->depth3DX = 5, r->depth3DY = 6;
    TitleDescription d;
    ASSERT_EQ(GetTitleDescription(object, &d), 1);
    EXPECT_EQ(d.text, "Salut");
    EXPECT_EQ(d.fontName, "Arial");
    // The description gives the size in half points, as the RTF does, and not in the 480 twips the
    // edit would report.
    EXPECT_EQ(d.fontSize, 48);
    EXPECT_EQ(d.weight, "BOLD");
    EXPECT_EQ(d.shadow, "TRUE");
    // The colour table starts with an empty entry 0, so cf1 picks the red that follows it.
    EXPECT_EQ(d.textColour, RGB(255, 0, 0));
    EXPECT_EQ(d.shadowColour, 0x123456u);
    EXPECT_EQ(d.shadowX, 4);
    EXPECT_EQ(d.shadowY, -2);
    EXPECT_EQ(d.outlineWidth, 3);
    EXPECT_EQ(d.depth3DX, 5);
    EXPECT_EQ(d.depth3DY, 6);
    // Record and entry are freed by hand, since the next call to Title overwrites the member.
    FreeTitleRecord(object);
    FreePlayListEntry(object);
    Title("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Fin}");
    // The same description is passed again, which proves that BOLD and TRUE from the first title
    // are overwritten and do not linger.
    ASSERT_EQ(GetTitleDescription(object, &d), 1);
    EXPECT_EQ(d.weight, "NORMAL");
    EXPECT_EQ(d.shadow, "FALSE");
    EXPECT_EQ(d.fontSize, 24);
    object->ple_Sample = nullptr; // no title: nothing described
    d.text = "kept";
    EXPECT_EQ(GetTitleDescription(object, &d), 0);
    // On a return of 0 the caller's description is left untouched, not cleared.
    EXPECT_EQ(d.text, "kept");
}

// Without a record, loading leaves the edit as it is and storing makes the record first.
TEST_F(TitleFilesTest, TextGoesIntoAndOutOfAnObjectWithoutRecord) {
    Title("{\\rtf1\\ansi avant}");
    HWND edit = GetSharedTitleEdit(object);
    ASSERT_NE(edit, nullptr);
    // Only the record goes. The edit still shows the text it was filled with, which the following
    // load must not wipe out.
    FreeTitleRecord(object);
    LoadTitleText(object, edit);
    EXPECT_EQ(Text(), "avant");
    EXPECT_EQ(GetTitleRecord(object), nullptr);
    SetWindowTextA(edit, "apres");
    EXPECT_NE(StoreTitleText(object, edit), 0);
    ASSERT_NE(GetTitleRecord(object), nullptr);
    const std::vector<uint8_t> rtf = TitleRecordText(object);
    // What is stored is RTF with its control words around the text, so the test looks for the word
    // inside it and does not compare the whole.
    EXPECT_NE(std::string(rtf.begin(), rtf.end()).find("apres"), std::string::npos);
}

} // namespace

TEST_F(TitleFilesTest, FileInformationComesFromMusicOrARecordingUnderTheTitle) {
    // The title lies on track 0 from 2 s to 5 s; each row puts one object somewhere else.
    constexpr int32_t s = 48000;
    enum Kind { Music, SilentMusic, Recording, RecordingWithoutTexts, PlainVideo };
    // Each row varies track, time, link or kind around one title. The last column tells whether
    // FindFileInfoSource must return the object. Times are half open, so an object that only
    // touches the title at 2 s or 5 s does not lie under it.
    const struct {
        Kind kind;
        int track;
        int32_t start, end;
        bool linked;
        bool found;
    } rows[] = {
        {Music, 1, 1 * s, 3 * s, false, true},
        {Music, 1, 5 * s, 8 * s, false, false}, // begins where the title ends
        {Music, 0, 3 * s, 4 * s, false, false}, // the title's own track
        {Music, 2, 0, 9 * s, true, false},      // moves with the title
        {SilentMusic, 1, 0, 9 * s, false, false},
        {Recording, 2, 4 * s, 9 * s, false, true},
        {Recording, 2, 0, 2 * s, false, false},
        {Recording, 1, 0, 9 * s, true, false},
        {RecordingWithoutTexts, 1, 0, 9 * s, false, false},
        {PlainVideo, 1, 0, 9 * s, false, false},
    };
    // Both projects are made anew for each row, so no object, tag or guide from an earlier row can
    // be found.
    for (const auto& r : rows) {
        ProjektInfo* a = NewArrangement(3);
        ProjektInfo* source = NewArrangement(1);
        ASSERT_TRUE(a && source);
        Track(a, 0)->si_Flags |= SI_TITLE;
        PlayListEntry* title = AddObject(a, 0, 2 * s, 5 * s);
        title->ple_Sample = Track(a, 0);
        // An object with this same link id moves with the title and is passed over as a source,
        // even when it lies under the title for its whole length.
        title->ple_LinkId = 7;
        PlayListEntry* o = AddObject(a, r.track, r.start, r.end);
        // The sample of the track the object would have elsewhere.
        SampleInfo* sample = Track(a, r.track == 0 ? 1 : r.track);
        sample->si_Flags |= (r.kind == Music || r.kind == SilentMusic) ? SI_HARDDISK : SI_VIDEO;
        o->ple_Sample = sample;
        if (r.linked)
            o->ple_LinkId = 7;
        // SilentMusic gets the same sample flag but no tag texts, so that row fails for the
        // missing texts alone.
        if (r.kind == Music)
            ReplaceObjectTagTexts(o, "Disque", "Chanteur", "Chanson");
        // Both recording kinds get a guide record, but only one gets a text in it: a record
        // without texts does not count.
        if (r.kind == Recording || r.kind == RecordingWithoutTexts) {
            ProgrammeGuideRecord* guide = ProjectProgrammeGuide(source, true);
            ASSERT_NE(guide, nullptr);
            if (r.kind == Recording)
                guide->pgr_Event.eei_Texts[10] = "Episode 4";
            o->ple_PI = source;
        }
        // Time is no part of this check: the recording that ends at 2 s is still a candidate, and
        // only FindFileInfoSource rejects it for not overlapping. Music is never a candidate here,
        // since its texts come from tags.
        EXPECT_EQ(IsProgrammeInfoCandidate(a, title, o, false), r.kind == Recording && r.track != 0 && !r.linked)
            << r.kind << " on " << r.track;
        EXPECT_EQ(FindFileInfoSource(a, title), r.found ? o : nullptr) << r.kind << " on " << r.track;
        // The tag texts are dropped and the object is detached from the source project before
        // anything is deleted, so that deleting one project cannot reach the other through it. The
        // guide record goes before the project it belongs to.
        ReplaceObjectTagTexts(o, nullptr, nullptr, nullptr);
        o->ple_PI = nullptr;
        FreeProjectDescriptionRecords(source);
        DeleteProjekt(a);
        DeleteProjekt(source);
    }
    // Null arguments are allowed and mean that nothing was found.
    EXPECT_EQ(FindFileInfoSource(nullptr, nullptr), nullptr);
    EXPECT_FALSE(IsProgrammeInfoCandidate(nullptr, nullptr, nullptr, true));
}
