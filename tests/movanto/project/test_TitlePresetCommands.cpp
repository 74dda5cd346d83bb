// Title presets: a saved title carries no link while the title in the arrangement keeps its own
// and the edited description comes back; applying a preset keeps effect 84 whatever either side
// held, replaces the title's record and text and asks the title code to render it; a decoration
// makes a title over the chosen range on the preset's track, and refuses ranges and files it
// cannot place without changing anything.
#include "project/TitlePresetCommands.h"

#include "PhysicalProjectsFixture.h"
#include "ScriptedAnswers.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "model/ImportTrackRules.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "project/EffectPresetCommands.h"
#include "project/EffectPresetFiles.h"
#include "project/KeptChunks.h"
#include "project/MediaTypeDetection.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "RuViCore/CoreFile.h"

#include <filesystem>
#include <strings.h>

using namespace projectreadtest;

namespace {

// Title files (".tfx" and ".tpt") are of the title import type, wave files of theirs.
class CTitleTypes : public IFileImportController {
public:
    // The last dot decides, without regard to case, so "cadre.TFX" is of type 202. A name without
    // a dot and an extension not listed here are both type 0, which the decoration command must
    // refuse just like a wave file.
    int32_t QueryType(const char* file, DWORD*, DWORD) override {
        const char* dot = std::strrchr(file, '.');
        if (dot && (strcasecmp(dot, ".tfx") == 0 || strcasecmp(dot, ".tpt") == 0))
            return 202;
        return dot && strcasecmp(dot, ".wav") == 0 ? IFI_TYPE_WAVE : 0;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

class TitlePresetCommandsTest : public physicaltest::PhysicalProjectsTest {
protected:
    // The base set-up must run first, since the media and the folder come from it. The SI_TITLE
    // flag on track 0 of this one wave medium is what makes the objects playing it count as
    // titles; objects on other media, such as "son.wav", are refused by the title commands.
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        titles = Media("titre.wav", 400000);
        ASSERT_NE(titles, nullptr);
        Track(titles, 0)->si_Flags |= SI_TITLE;
        presets = folder.file("titres");
        std::filesystem::create_directory(presets);
        SetEffectPresetFolder(PresetFolder::Title, presets.c_str());
        // Taking the requests empties the list, so what an earlier test left there is not counted
        // in this one.
        TakeTitleRenderRequests();
        // Answers only the question for the description and leaves the others, by returning 0, to
        // the scripted paths and buttons. The description is read when the question comes, so a
        // test can set it any time before it calls the command.
        script.first = [this](const win32::Question& q) {
            if (q.kind != "DescriptionField")
                return 0;
            *q.pathAnswer = description;
            return IDOK;
        };
        script.Install();
    }
    // The import controller is a member of this fixture and must be unregistered before the
    // fixture goes, or the registered pointer would outlive it. The remembered type, the preset
    // folder and the render requests are likewise shared between tests and are put back here.
    void TearDown() override {
        SetFileImportController(nullptr);
        ForgetRememberedIFIType();
        SetEffectPresetFolder(PresetFolder::Title, "");
        TakeTitleRenderRequests();
        PhysicalProjectsTest::TearDown();
    }
    // Chunks kept for the arrangement are dropped, so a preset written from it holds only what the
    // test itself put there.
    ProjektInfo* Arrangement(int tracks = 4) {
        ProjektInfo* a = NewArrangement(tracks);
        ForgetKeptChunks(a);
        return a;
    }
    // A title with its record and text kept as bytes.
    PlayListEntry* Title(ProjektInfo* a, int track, int32_t start, int32_t length, const std::string& text) {
        PlayListEntry* o = Play(a, track, titles, start, length);
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "Titre");
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", titles->pi_SourceFileName);
        // The record is 136 bytes, zero but for the first, which holds that same 136. The walker
        // later finds this length as "titl 136".
        std::string record(136, '\0');
        record[0] = static_cast<char>(136);
        KeepObjectChunk(o, CKID_titl, record.data(), 136);
        KeepObjectChunk(o, CKID_ttxt, text.data(), static_cast<uint32_t>(text.size()));
        return o;
    }
    // A title without a kept text and one with an empty text both give an empty string.
    static std::string Text(const PlayListEntry* o) {
        std::vector<uint8_t> bytes;
        return FindKeptObjectChunk(o, CKID_ttxt, &bytes) ? std::string(bytes.begin(), bytes.end()) : "";
    }
    // Writes the preset directly, without the dialogs of the save command. The check is an EXPECT
    // because a function that returns a value cannot use ASSERT, so a failed write is reported but
    // the path is still returned.
    std::string Preset(ProjektInfo* a, PlayListEntry* o, const std::string& name) {
        const std::string path = presets + "/" + name;
        EXPECT_EQ(WriteEffectPresetFile(a, Track(a, 0), o, path.c_str(), CKID_STFX, 0, nullptr), 1);
        return path;
    }

    CTitleTypes types;
    ProjektInfo* titles = nullptr;
    std::string presets, description;
    scriptedtest::ScriptedAnswers script;
};

TEST_F(TitlePresetCommandsTest, SavedTitleCarriesNoLinkAndTheEditedDescriptionComesBack) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* t = Title(a, 0, 0, 5000, "Bonjour");
    t->ple_LinkId = 17;
    t->ple_LinkWords[0] = 1;
    char text[260] = "Avant";
    description = "Générique de fin";
    // The chosen path has no extension, yet the file is looked for below as "fin.tfx": the command
    // has to add it.
    script.paths = {presets + "/fin"};
    // The text buffer works both ways: it goes in as "Avant" and must come back with the
    // description given in the dialog.
    ASSERT_EQ(SaveTitlePresetCommand(a, t, text, nullptr), 1);
    EXPECT_STREQ(text, "Générique de fin");
    EXPECT_EQ(t->ple_LinkId, 17) << "the title in the arrangement keeps its link";
    EXPECT_EQ(t->ple_LinkWords[0], 1);
    ASSERT_FALSE(script.asked.empty());
    // The proposed name is built from the object's name "Titre" and the extension of title
    // presets.
    EXPECT_NE(script.asked[0].find("Titre.tfx"), std::string::npos)
        << "the name is proposed: " << script.asked[0];
    const std::string path = presets + "/fin.tfx";
    std::string tree;
    // Without Python the walker gives no tree and these checks are skipped; the search for the
    // description in the raw bytes below still runs.
    if (riffwalk::Walk(path, &tree)) {
        EXPECT_NE(tree.find("  STFX 1804\n"), std::string::npos) << tree;
        EXPECT_EQ(tree.find("SCOI"), std::string::npos) << "no linked set: " << tree;
        // The text chunk is 7 bytes, the length of "Bonjour", so it is stored without a
        // terminator.
        EXPECT_NE(tree.find("    titl 136\n    ttxt 7\n"), std::string::npos) << tree;
    }
    EXPECT_NE(testsupport::ReadFileText(path).find("Générique de fin"), std::string::npos);
    // Over an existing file "Annuler" shows the dialog again; a cancel there writes nothing.
    const std::string before = testsupport::ReadFileText(path);
    // The title is changed before the second save, so a file written in spite of the cancel would
    // differ from the bytes taken before.
    t->ple_FXActive.AtomicSetBit(9);
    // The script holds a single path, so when the dialog is shown again there is no answer left
    // and it ends as a cancel.
    script.paths = {path};
    script.buttons = {2};
    EXPECT_EQ(SaveTitlePresetCommand(a, t, nullptr, nullptr), 0);
    EXPECT_EQ(testsupport::ReadFileText(path), before);
    // Only titles are saved as title presets.
    ProjektInfo* sound = Media("son.wav", 100000);
    PlayListEntry* s = Play(a, 1, sound, 0, 5000);
    // Emptying the list of questions first lets the check below prove that the sound was refused
    // before any dialog came up.
    script.asked.clear();
    EXPECT_EQ(SaveTitlePresetCommand(a, s, nullptr, nullptr), 0);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(TitlePresetCommandsTest, AppliedPresetKeepsEffect84AndReplacesTheTitle) {
    ProjektInfo* a = Arrangement();
    // All four pairs of states are tried, and only the target's own state may decide the outcome:
    // with the target off and the preset on, effect 84 must still be off afterwards.
    for (bool targetHad : {false, true})
        for (bool presetHad : {false, true}) {
            SCOPED_TRACE(std::string("target ") + (targetHad ? "on" : "off") + ", preset " +
                         (presetHad ? "on" : "off"));
            PlayListEntry* source = Title(a, 0, 0, 5000, "Texte du preset");
            // Effect 5 and its value are the counterpart to effect 84: they do have to come over
            // from the preset.
            source->ple_FXActive.AtomicSetBit(5);
            source->ple_FXValues[5] = 4321;
            if (presetHad)
                source->ple_FXActive.AtomicSetBit(EFFECT_ANTI_CROPPING);
            const std::string path = Preset(a, source, "p.tfx");
            PlayListEntry* target = Title(a, 1, 0, 5000, "Mon texte");
            if (targetHad)
                target->ple_FXActive.AtomicSetBit(EFFECT_ANTI_CROPPING);
            ASSERT_EQ(LoadTitleOrClipPreset(target, path.c_str(), 1, 0, 0), 1);
            EXPECT_EQ(target->ple_FXActive.IsSet(EFFECT_ANTI_CROPPING), targetHad);
            EXPECT_TRUE(target->ple_FXActive.IsSet(5));
            EXPECT_EQ(target->ple_FXValues[5], 4321);
            EXPECT_EQ(Text(target), "Texte du preset");
            // The title now names the preset as its source file in place of the medium it was made
            // with.
            EXPECT_STREQ(target->ple_SourceFileName, path.c_str());
            // Because taking empties the list, each pass must find exactly the one request made by
            // its own load.
            const std::vector<TitleRenderRequest> requests = TakeTitleRenderRequests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].object, target);
            EXPECT_EQ(requests[0].presetPath, path);
        }
    // An object without media, and a file that is not there, change nothing.
    PlayListEntry* bare = AddObject(a, 2, 0, 1000);
    EXPECT_EQ(LoadTitleOrClipPreset(bare, (presets + "/p.tfx").c_str(), 1, 0, 0), 0);
    PlayListEntry* t = Title(a, 3, 0, 5000, "Reste");
    EXPECT_EQ(LoadTitleOrClipPreset(t, (presets + "/absent.tfx").c_str(), 0, 0, 0), 0);
    EXPECT_EQ(Text(t), "Reste");
    EXPECT_TRUE(TakeTitleRenderRequests().empty());
}

TEST_F(TitlePresetCommandsTest, LoadCommandTakesOnlyTitlesAndAsksAgainForAMissingFile) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* source = Title(a, 0, 0, 5000, "Chargé");
    const std::string path = Preset(a, source, "charge.tfx");
    PlayListEntry* target = Title(a, 1, 0, 5000, "Avant");
    // The first path names a missing file. The scripted button then brings the dialog back, and
    // the second path leads to "charge.tfx".
    script.paths = {presets + "/absent", presets + "/charge"};
    script.buttons = {1}; // "Répéter"
    EXPECT_EQ(LoadTitlePresetCommand(target), 1);
    EXPECT_EQ(Text(target), "Chargé");
    ProjektInfo* sound = Media("son.wav", 100000);
    script.asked.clear();
    EXPECT_EQ(LoadTitlePresetCommand(Play(a, 2, sound, 0, 5000)), 0);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(TitlePresetCommandsTest, DecorationMakesATitleOverTheRangeOnThePresetsTrack) {
    ProjektInfo* a = Arrangement();
    // The standard title and a decoration preset in the title folder.
    PlayListEntry* standard = Title(a, 3, 100000, 30000, "Titre");
    Preset(a, standard, "title.tfx");
    standard->ple_FXActive.AtomicSetBit(7);
    standard->ple_FXValues[7] = 555;
    const std::string deco = Preset(a, standard, "cadre.tfx");
    // The model title has to go, or track 3 would not be empty when the refusals are checked.
    DeleteObjectFromProject(a, standard);
    ProjektInfo* sound = Media("son.wav", 400000);
    // The object covers 10000 to 30000, and the ranges below are measured against these two ends.
    PlayListEntry* object = Play(a, 0, sound, 10000, 20000);
    object->ple_Flags |= PLE_SELECTED;
    // The import types of title files (the media above are open already).
    SetFileImportController(&types);
    // A type remembered from before the controller was set could otherwise still be used for the
    // preset files.
    ForgetRememberedIFIType();
    const auto objectsOn = [&](int track) { return Objects(a, track); };
    // Refused: an empty or reversed range, one outside the object, a file of another type.
    struct Refusal {
        int32_t start, end;
        const char* path;
    } refusals[] = {{15000, 15000, deco.c_str()},
                    {20000, 15000, deco.c_str()},
                    {9000, 15000, deco.c_str()},
                    {15000, 30001, deco.c_str()},
                    {12000, 20000, "/tmp/son.wav"}};
    for (const Refusal& r : refusals) {
        EXPECT_EQ(ApplyDecorationToRange(a, object, r.path, r.start, r.end, 0, 0), 0)
            << r.start << " " << r.end;
        // Track 0 is left out because it holds the object itself.
        for (int t = 1; t < 4; ++t)
            EXPECT_TRUE(objectsOn(t).empty()) << t;
    }
    // The track is asked of the import rules and not written as a number, so the test holds
    // whichever track they choose.
    const int32_t target = GetDefaultTrackForFile(a, deco.c_str());
    ASSERT_EQ(ApplyDecorationToRange(a, object, deco.c_str(), 12000, 20000, 0, 0), 1);
    // The title takes the length of the range, 8000, and not the 30000 of the standard title it is
    // made from.
    EXPECT_EQ(objectsOn(target), std::vector<std::string>{"12000-20000"});
    const PlayListEntry* title = CountedListFirst<PlayListEntry>(Track(a, target)->si_PlayListEntryList);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->ple_FXActive.IsSet(7));
    EXPECT_EQ(title->ple_FXValues[7], 555);
    EXPECT_TRUE(object->ple_Flags & PLE_SELECTED);
    EXPECT_FALSE(title->ple_Flags & PLE_SELECTED) << "only the object stays selected";
    // Without the standard title nothing is made.
    std::filesystem::remove(presets + "/title.tfx");
    // The range lies inside the object and "cadre.tfx" is still in place, so the missing standard
    // title is the only cause. The single title counted below is the earlier one.
    EXPECT_EQ(ApplyDecorationToRange(a, object, deco.c_str(), 21000, 25000, 0, 0), 0);
    EXPECT_EQ(objectsOn(target).size(), 1u);
}

TEST_F(TitlePresetCommandsTest, LinkedDecorationKeepsItsTracksBelowTheTargetTrack) {
    // Six tracks leave room for the linked partner one track below the target.
    ProjektInfo* a = Arrangement(6);
    PlayListEntry* standard = Title(a, 3, 100000, 30000, "Titre");
    Preset(a, standard, "title.tfx");
    DeleteObjectFromProject(a, standard);
    // A title with a sound one track below it, saved as one linked title preset.
    ProjektInfo* p = Arrangement(3);
    PlayListEntry* master = Title(p, 0, 1000, 10000, "Cadre");
    ProjektInfo* sound = Media("son.wav", 400000);
    PlayListEntry* below = Play(p, 1, sound, 1000, 10000);
    // The file is written from the selection, so both objects must be selected; the title is the
    // active one.
    for (PlayListEntry* o : {master, below})
        o->ple_Flags |= PLE_SELECTED;
    SetActiveObject(p, master, false);
    const std::string deco = presets + "/lie.tfx";
    ASSERT_EQ(WriteSelectedObjectsFile(p, deco.c_str(), CKID_STFX, 0, nullptr), 1);
    PlayListEntry* object = Play(a, 0, sound, 10000, 20000);
    SetFileImportController(&types);
    ForgetRememberedIFIType();
    const int32_t target = GetDefaultTrackForFile(a, deco.c_str());
    // Guards the access to the track below the target further down.
    ASSERT_LT(target + 1, 6);
    ASSERT_EQ(ApplyDecorationToRange(a, object, deco.c_str(), 12000, 20000, 0, 0), 1);
    const PlayListEntry* title = CountedListFirst<PlayListEntry>(Track(a, target)->si_PlayListEntryList);
    const PlayListEntry* partner =
        CountedListFirst<PlayListEntry>(Track(a, target + 1)->si_PlayListEntryList);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(title->ple_StartZeit, 12000);
    // The partner is compared with the title's own link, so that must be checked against 0 first:
    // two unlinked objects would be equal too.
    EXPECT_NE(title->ple_LinkId, 0);
    EXPECT_EQ(partner->ple_LinkId, title->ple_LinkId) << "the set stays one track apart";
    for (int t = target + 2; t < 6; ++t)
        EXPECT_TRUE(Objects(a, t).empty()) << t;
}

} // namespace
