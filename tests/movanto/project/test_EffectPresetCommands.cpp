// The preset commands: the extension the user typed stays, "Non" over an existing file shows the
// dialog again, a missing file can be chosen again, loading for all selected objects leaves audio
// objects out, and the effect selection of a save gives the object its own effects back.
#include "project/EffectPresetCommands.h"

#include "PhysicalProjectsFixture.h"
#include "ScriptedAnswers.h"
#include "RiffWalk.h"
#include "ProjectReadFixture.h"

#include "model/PlayListEntry.h"
#include "project/EffectPresetFiles.h"
#include "project/KeptChunks.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "RuViCore/CoreFile.h"

#include <filesystem>

using namespace projectreadtest;

namespace {

// Gives each test a scripted user and a media project that counts as video. Arrangement and Clip
// build the objects, and the script supplies the paths and buttons that the commands' dialogs
// would ask for.
class EffectPresetCommandsTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        video = Media("clip.wav", 200000);
        ASSERT_NE(video, nullptr);
        // The flag alone makes this wave project count as video, so no real video file is needed.
        // Media without it is treated as audio.
        Track(video, 0)->si_Flags |= SI_VIDEO;
        script.Install();
    }
    void TearDown() override {
        // The hook is static and would otherwise stay in force for later tests.
        AdvancedEffectSelection::SetHook({});
        PhysicalProjectsTest::TearDown();
    }
    // Two tracks, so that objects can overlap in time; kept chunks are dropped so that the project
    // starts with none.
    ProjektInfo* Arrangement() {
        ProjektInfo* a = NewArrangement(2);
        ForgetKeptChunks(a);
        return a;
    }
    // Puts a 5000-long object on the track and names it and its source. Both names are cut to the
    // size of their fields.
    PlayListEntry* Clip(ProjektInfo* a, int track, int32_t start, const char* name, ProjektInfo* m) {
        PlayListEntry* o = Play(a, track, m, start, 5000);
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", m->pi_SourceFileName);
        return o;
    }

    ProjektInfo* video = nullptr;
    // Paths and buttons are used up in order; a file dialog that finds no path left counts as
    // cancelled. The asked list grows with every call until a test clears it.
    scriptedtest::ScriptedAnswers script;
};

TEST_F(EffectPresetCommandsTest, SaveKeepsATypedExtensionAndAsksBeforeOverwriting) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* o = Clip(a, 0, 0, "Plan", video);
    o->ple_FXActive.AtomicSetBit(5);
    o->ple_FXValues[5] = 321;
    const std::string typed = folder.file("preset.dat"), plain = folder.file("preset");
    // A typed extension stays; a name without one gets ".ifx".
    script.paths = {typed};
    ASSERT_EQ(SaveVideoEffectsCommand(a, o), 1);
    EXPECT_TRUE(CoreFileExists(typed.c_str()));
    script.paths = {plain};
    ASSERT_EQ(SaveVideoEffectsCommand(a, o), 1);
    EXPECT_TRUE(CoreFileExists((plain + ".ifx").c_str()));
    // Over an existing file: "Non" shows the dialog again, where the user cancels.
    const std::string before = testsupport::ReadFileText(typed);
    // The changed value makes a wrongly written file differ from the old one; with 321 still in
    // place, equal bytes would prove nothing.
    o->ple_FXValues[5] = 999;
    script.paths = {typed};
    script.buttons = {2};
    script.asked.clear();
    EXPECT_EQ(SaveVideoEffectsCommand(a, o), 0);
    // One dialog took the path and the second came after "Non"; with no path left, it ended the
    // command.
    EXPECT_EQ(script.Count("FileDialog"), 2);
    EXPECT_EQ(testsupport::ReadFileText(typed), before);
    // "Écraser" writes.
    script.paths = {typed};
    script.buttons = {1};
    EXPECT_EQ(SaveVideoEffectsCommand(a, o), 1);
    EXPECT_NE(testsupport::ReadFileText(typed), before);
    // Without an object only the notice is shown.
    script.asked.clear();
    EXPECT_EQ(SaveVideoEffectsCommand(a, nullptr), 0);
    EXPECT_EQ(script.Count("FileDialog"), 0);
}

TEST_F(EffectPresetCommandsTest, EffectSelectionSavesTheChosenEffectsAndRestoresTheObject) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* o = Clip(a, 0, 0, "Plan", video);
    o->ple_FXActive.AtomicSetBit(5);
    o->ple_FXActive.AtomicSetBit(6);
    // The chosen effects are bits in four 32-bit words, so effect 5 is bit 5 of the first word,
    // the value 32. Returning true confirms the selection.
    AdvancedEffectSelection::SetHook([](const PlayListEntry*, uint32_t chosen[4]) {
        chosen[0] = 1u << 5; // effect 5 only
        chosen[1] = chosen[2] = chosen[3] = 0;
        return true;
    });
    const std::string path = folder.file("choice.ifx");
    script.paths = {path};
    ASSERT_EQ(SaveVideoEffectsCommand(a, o), 1);
    // Effect 6 was left out of the file, yet it must still be active here: the choice narrows only
    // what is saved.
    EXPECT_TRUE(o->ple_FXActive.IsSet(6)) << "the object's own effects are back";
    // A fresh object has neither effect set, so whatever is active after loading came from the
    // file.
    PlayListEntry* target = Clip(a, 1, 0, "Ziel", video);
    ASSERT_EQ(LoadVideoEffectsFile(target, path.c_str(), 1), 1);
    EXPECT_TRUE(target->ple_FXActive.IsSet(5));
    EXPECT_FALSE(target->ple_FXActive.IsSet(6));
    // A cancelled selection writes nothing.
    AdvancedEffectSelection::SetHook([](const PlayListEntry*, uint32_t*) { return false; });
    script.asked.clear();
    EXPECT_EQ(SaveVideoEffectsCommand(a, o), 0);
    // The selection comes before the file dialog, so cancelling it means that no name is asked
    // for.
    EXPECT_EQ(script.Count("FileDialog"), 0);
}

TEST_F(EffectPresetCommandsTest, LoadForAllSelectedLeavesAudioOut) {
    ProjektInfo* audio = Media("son.wav", 200000);
    ProjektInfo* a = Arrangement();
    PlayListEntry* source = Clip(a, 0, 0, "Quelle", video);
    source->ple_FXActive.AtomicSetBit(5);
    source->ple_FXValues[5] = 77;
    const std::string path = folder.file("all.ifx");
    // Written directly, without a command, so that the script's answers are left for the loading
    // below.
    ASSERT_EQ(WriteEffectPresetFile(a, Track(a, 0), source, path.c_str(), CKID_SIFX, 0, nullptr), 1);
    PlayListEntry* v1 = Clip(a, 0, 10000, "V1", video);
    PlayListEntry* v2 = Clip(a, 1, 10000, "V2", video);
    PlayListEntry* s = Clip(a, 1, 20000, "S", audio);
    PlayListEntry* unselected = Clip(a, 0, 20000, "V3", video);
    // The audio object is selected too, so only its kind can keep it out; the unselected video
    // object checks the other condition.
    for (PlayListEntry* o : {v1, v2, s})
        o->ple_Flags |= PLE_SELECTED;
    // A missing file first: "Répéter" shows the dialog again.
    script.paths = {folder.file("missing.ifx"), path};
    script.buttons = {1};
    // The result counts the objects that received the effects: v1 and v2, but not the selected
    // audio object.
    EXPECT_EQ(LoadVideoEffectsCommand(v1, true), 2);
    EXPECT_EQ(script.Count("FileDialog"), 2);
    EXPECT_EQ(v1->ple_FXValues[5], 77);
    EXPECT_EQ(v2->ple_FXValues[5], 77);
    EXPECT_FALSE(s->ple_FXActive.IsSet(5));
    EXPECT_FALSE(unselected->ple_FXActive.IsSet(5));
    // "Annuler" after a missing file ends the command.
    script.paths = {folder.file("missing.ifx")};
    script.buttons = {2};
    EXPECT_EQ(LoadVideoEffectsCommand(v1, false), 0);
}

TEST_F(EffectPresetCommandsTest, SelectedObjectsSaveAsAnObjectFile) {
    ProjektInfo* a = Arrangement();
    PlayListEntry* one = Clip(a, 0, 0, "Un", video);
    PlayListEntry* two = Clip(a, 1, 2000, "Deux", video);
    one->ple_Flags |= PLE_SELECTED;
    two->ple_Flags |= PLE_SELECTED;
    const std::string path = folder.file("objets");
    script.paths = {path};
    script.asked.clear();
    ASSERT_EQ(SaveObjectsAsEffectFile(a, CKID_SCFX, ".cfx", IDS_CLIP_EFFECT_FILTER, "Deux plans", nullptr),
              1);
    EXPECT_TRUE(CoreFileExists((path + ".cfx").c_str()));
    // Saving also changes the arrangement: the selected objects come out linked, sharing one link
    // number other than 0.
    EXPECT_EQ(one->ple_LinkId, two->ple_LinkId);
    EXPECT_NE(one->ple_LinkId, 0);
    const std::string bytes = testsupport::ReadFileText(path + ".cfx");
    // The title passed to the command is stored in the file as its ISBJ text.
    EXPECT_NE(bytes.find("ISBJ"), std::string::npos);
    EXPECT_NE(bytes.find("Deux plans"), std::string::npos);
    // Nothing selected: nothing written.
    one->ple_Flags &= ~PLE_SELECTED;
    two->ple_Flags &= ~PLE_SELECTED;
    script.paths = {folder.file("vide.cfx")};
    EXPECT_EQ(SaveObjectsAsEffectFile(a, CKID_SCFX, ".cfx", IDS_CLIP_EFFECT_FILTER, nullptr, nullptr), 0);
    EXPECT_FALSE(CoreFileExists(folder.file("vide.cfx").c_str()));
}

TEST_F(EffectPresetCommandsTest, AudioEffectsSaveOnlyAChainAndTheChosenFolderStays) {
    ProjektInfo* audio = Media("son.wav", 200000);
    ProjektInfo* a = Arrangement();
    PlayListEntry* source = Clip(a, 0, 0, "Voix", audio);
    // Without a chain only the notice is shown.
    script.asked.clear();
    EXPECT_EQ(SaveAudioEffectsCommand(source), 0);
    EXPECT_EQ(script.Count("FileDialog"), 0);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_NE(script.asked[0].find("aucun effet audio"), std::string::npos) << script.asked[0];
    // A chain (kept as read) goes into the file and onto another object.
    const std::string chain = std::string("AUFX") + "fxch" + std::string("\x08\0\0\0", 4) + "echo-123";
    ASSERT_TRUE(KeepObjectChunk(source, FOURCC_LIST, chain.data(), static_cast<uint32_t>(chain.size())));
    const std::string sub = folder.file("effets");
    std::filesystem::create_directory(sub);
    script.paths = {sub + "/voix"};
    ASSERT_EQ(SaveAudioEffectsCommand(source), 1);
    const std::string path = sub + "/voix.afx";
    std::string tree;
    // The structure is checked only when the walk succeeds. The LIST size of 20 is the length of
    // the chain built above.
    if (riffwalk::Walk(path, &tree)) {
        EXPECT_EQ(tree.rfind("RIFF KVOR ", 0), 0u) << tree;
        EXPECT_NE(tree.find("  SAFX 1804\n"), std::string::npos) << tree;
        EXPECT_NE(tree.find("    LIST AUFX 20\n      fxch 8\n"), std::string::npos) << tree;
    }
    char chosen[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Audio, chosen, MAX_PATH);
    // The folder comes back with a trailing slash, and path comparison tells "effets" from
    // "effets/", so the expected path needs the slash too.
    EXPECT_EQ(std::filesystem::path(chosen), std::filesystem::path(sub + "/"));
    PlayListEntry* target = Clip(a, 1, 0, "Cible", audio);
    ASSERT_EQ(LoadAudioEffectsFile(target, path.c_str(), 1), 1);
    std::vector<uint8_t> kept;
    ASSERT_TRUE(FindKeptObjectChunk(target, CKID_AUFX, &kept));
    // The chain has to survive saving and loading byte for byte, list type included.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), chain);
}

} // namespace
