/*
 * Checks how a file, an arrangement or a source range is added to an arrangement through COM-style
 * objects, one class for each insert mode. The tests follow the mode from settings file or menu
 * command to class id and object, then check refused calls, clip names, the clip's draw mode and
 * the finishing of an edit. The current add object and the settings file are shared by the whole
 * program, so the fixture resets both around each test. Refusals are checked by return code and
 * also by the objects left on the track.
 */
#include "model/AddFileToArrangement.h"

#include "core/AppServices.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VirtualClip.h"

#include "ArrangementFixture.h"
#include "TraceLogCapture.h"

#include <com/unknown.h>

#include <cstdio>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

// Ties a mode to its class id and to the id's expected text. The tests loop over these rows to
// cover modes 1 to 7.
struct ModeId {
    int32_t mode;
    const GUID* id;
    const char* text;
};
// The ids as text, so that a wrong byte in a constant shows.
const ModeId kModes[] = {
    {1, &CLSID_AppendFileToArrangement, "{1ED0414F-C23F-4522-9D3E-E37E7C85AB62}"},
    {2, &CLSID_InsertFileIntoArrangementVirtClip, "{16A273A5-627A-4351-86D2-DC43CDB7D622}"},
    {3, &CLSID_InsertTrackFileIntoArrangement, "{4BBC0BA2-8697-473D-A09E-B11AB9FBCD6E}"},
    {4, &CLSID_InsertRangeFileIntoArrangement, "{50978C60-370A-4085-974E-7AF5C716FA30}"},
    {5, &CLSID_ReplaceFileInArrangement, "{6A9488BD-A07D-467E-8211-5913FFEEA2D6}"},
    {6, &CLSID_OverwriteFileInArrangement, "{45050617-15B1-4655-83D5-28360EF73ECC}"},
    {7, &CLSID_AddFileToTemplateArrangement, "{3E0801A3-1687-4EB1-B4BE-5444C1450A2A}"},
};

// Adds a settings file in the temporary folder and a count of live COM objects to the arrangement
// fixture. A test that forgets a Release fails in TearDown.
class AddFileToArrangementTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Only the path is set here. The file does not exist until WriteInsertMode creates it, so
        // a test starts with the default mode.
        settings = folder.file("settings.ini");
        CAppServices::SetSettingsFile(settings.c_str());
        liveObjects = CBaseObject::ObjectsActive();
    }
    void TearDown() override {
        // The program holds a reference to the current add object, which would otherwise be
        // counted as left over.
        ReleaseCurrentAddFileObject();
        EXPECT_EQ(CBaseObject::ObjectsActive(), liveObjects);
        CAppServices::SetSettingsFile(nullptr);
        SetClipGuidSource(nullptr);
        // The base fixture goes last because it deletes the projects and frees the sample base.
        ArrangementTest::TearDown();
    }
    // Rewrites the whole file. A failed assertion leaves only this helper, so the calling test
    // goes on.
    void WriteInsertMode(const char* value) {
        FILE* f = std::fopen(settings.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "[Project]\nInsertMode=%s\n", value);
        std::fclose(f);
    }
    // The caller owns the one reference and must release it. On failure the error is recorded and
    // the result may be null, which callers assert where it matters.
    IAddFileToArrangement* Make(REFCLSID id) {
        IAddFileToArrangement* o = nullptr;
        EXPECT_EQ(CreateAddFileObject(id, &o), S_OK);
        return o;
    }

    std::string settings;
    LONG liveObjects = 0;
};

// Each row is followed round the full circle: mode to id, id to mode, id to object, and the
// object's own answer.
TEST_F(AddFileToArrangementTest, ModesAndClassIdsMapBothWaysAndTheFactoryMakesTheModesClass) {
    EXPECT_EQ(com::GuidToString(IID_IAddFileToArrangement), "{357D3E4C-5385-483A-91C5-2F02F3A1B75F}");
    EXPECT_EQ(com::GuidToString(CLSID_InsertFileIntoArrangement), "{24A557D7-AE6A-41DC-B695-0B86B2034885}");
    for (const ModeId& m : kModes) {
        EXPECT_EQ(com::GuidToString(*m.id), m.text) << m.mode;
        CLSID id{};
        ASSERT_EQ(CAddFileToArrangement::ModeToClassID(&id, m.mode), S_OK);
        EXPECT_EQ(id, *m.id);
        int32_t mode = 0;
        ASSERT_EQ(CAddFileToArrangement::ClassIDtoMode(&mode, *m.id), S_OK);
        EXPECT_EQ(mode, m.mode);
        IAddFileToArrangement* o = Make(*m.id);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetMode(), m.mode);
        IUnknown* unknown = nullptr;
        ASSERT_EQ(o->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        // QueryInterface added a second reference, so this release leaves one and the release
        // below leaves none.
        EXPECT_EQ(unknown->Release(), 1u);
        EXPECT_EQ(o->Release(), 0u);
    }
    CLSID id{};
    int32_t mode = -1;
    // Values just outside 1 to 7, and a negative one.
    for (int32_t bad : {0, 8, -1})
        EXPECT_EQ(CAddFileToArrangement::ModeToClassID(&id, bad), E_FAIL);
    EXPECT_EQ(CAddFileToArrangement::ClassIDtoMode(&mode, CLSID_InsertFileIntoArrangement), E_FAIL);
    // A failed lookup leaves the caller's value untouched.
    EXPECT_EQ(mode, -1);
    // The plain insert class answers mode 2 though no mode names its id.
    IAddFileToArrangement* insert = Make(CLSID_InsertFileIntoArrangement);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->GetMode(), 2);
    insert->Release();
    // A pointer that is not null at the start shows that the factory clears it when it refuses an
    // id.
    IAddFileToArrangement* none = reinterpret_cast<IAddFileToArrangement*>(1);
    EXPECT_EQ(CreateAddFileObject(IID_IAddFileToArrangement, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CreateAddFileObject(CLSID_AppendFileToArrangement, nullptr), E_POINTER);
}

// Values outside 1 to 7 fall back to mode 1, and the trace log names the refused value.
TEST_F(AddFileToArrangementTest, TheSettingChoosesTheFirstModeAndInvalidValuesGiveAppend) {
    struct Case {
        const char* value; // null: no settings file
        int32_t mode;
    };
    const Case cases[] = {{nullptr, 1}, {"0", 1}, {"6", 6}, {"7", 7}, {"9", 1}, {"-3", 1}};
    for (const Case& c : cases) {
        // The setting matters only while there is no current object, so each case drops the object
        // before it changes the file.
        ReleaseCurrentAddFileObject();
        std::remove(settings.c_str());
        if (c.value)
            WriteInsertMode(c.value);
        EXPECT_EQ(GetInsertMode(), c.mode) << (c.value ? c.value : "none");
        EXPECT_NE(GetCurrentAddFileObject(), nullptr);
    }
    modeltest::TraceLogCapture log;
    ReleaseCurrentAddFileObject();
    WriteInsertMode("12");
    EXPECT_EQ(GetInsertMode(), 1);
    EXPECT_TRUE(log.Has("invalid InsertMode 12"));
}

// Asking for the mode already in use fails just as an invalid mode does, and in both cases the
// current object stays the same one.
TEST_F(AddFileToArrangementTest, SettingTheModeReplacesTheObjectOnlyForAnotherValidMode) {
    // This first call also creates the object fetched on the next line.
    ASSERT_EQ(GetInsertMode(), 1);
    IAddFileToArrangement* first = GetCurrentAddFileObject();
    EXPECT_EQ(SetInsertMode(1), E_FAIL);
    EXPECT_EQ(SetInsertMode(0), E_FAIL);
    EXPECT_EQ(SetInsertMode(8), E_FAIL);
    EXPECT_EQ(GetCurrentAddFileObject(), first);
    EXPECT_EQ(SetInsertMode(5), S_OK);
    EXPECT_EQ(GetInsertMode(), 5);
    EXPECT_NE(GetCurrentAddFileObject(), first);
}

// Refused overloads must leave a trace line as well as the return code, so a caller's mistake can
// be found in the log.
TEST_F(AddFileToArrangementTest, OverloadsAClassLacksAnswerNotImplementedAndChangeNothing) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 1000);
    const AddFileList files{"a.wav", "b.wav"};
    modeltest::TraceLogCapture log;
    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    EXPECT_EQ(append->Add(files, a, 0, 0, 0), E_NOTIMPL);
    // The search is for the exact text, including its spelling and the two spaces after the colon.
    EXPECT_TRUE(log.Has("CAppendFileToArrangement::Add:  ERROR not implimented"));
    append->Release();
    IAddFileToArrangement* insert = Make(CLSID_InsertFileIntoArrangement);
    ProjektInfo* list[] = {a};
    EXPECT_EQ(insert->Add(AddArrangementList{1, list}, 0), E_NOTIMPL);
    EXPECT_EQ(insert->Add(AddArrangementList{1, list}, a, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(insert->Add(AddSourceRange{0, 10, a, nullptr}, 0), E_NOTIMPL);
    EXPECT_TRUE(log.Has("CInsertFileIntoArrangement::Add:  ERROR not implemented"));
    // A bounded range is refused before the object is split.
    EXPECT_EQ(insert->Add(AddFileRange{"a.wav", 10, -1}, a, 500, 0, 0), E_NOTIMPL);
    EXPECT_EQ(insert->Add(AddFileRange{"a.wav", -1, 99}, a, 500, 0, 0), E_NOTIMPL);
    // Position 500 lies inside the object, so a split made too early would show as two entries
    // here. One bound other than -1 is enough for the refusal.
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-1000"}));
    insert->Release();
    // Without template placeholders registered no success is reported.
    SetTemplatePlaceholderServices(nullptr);
    IAddFileToArrangement* templ = Make(CLSID_AddFileToTemplateArrangement);
    EXPECT_EQ(FindTemplatePlaceholder(nullptr, a, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(ReplaceSelectedPlaceholder(nullptr, a, 0), E_NOTIMPL);
    EXPECT_TRUE(log.Has("template placeholders are not available"));
    templ->Release();
}

// Runs the same bad calls against every mode, then checks that neither the track nor the project
// list has changed.
TEST_F(AddFileToArrangementTest, BadArgumentsAreRefusedBeforeAnythingChanges) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 1000);
    ProjektInfo* noList[] = {nullptr};
    for (const ModeId& m : kModes) {
        IAddFileToArrangement* o = Make(*m.id);
        ASSERT_NE(o, nullptr);
        const AddFileRange file{"missing.wav", -1, -1};
        // Mode 7 is left out of the track checks, and modes 5 and 7 of the negative position check
        // below.
        if (m.mode != 7) {
            EXPECT_EQ(o->Add(file, a, 0, 2, 0), E_INVALIDARG) << m.mode; // no track 2
            EXPECT_EQ(o->Add(file, a, 0, -1, 0), E_INVALIDARG) << m.mode;
        }
        if (m.mode != 5 && m.mode != 7)
            EXPECT_EQ(o->Add(file, a, -5, 0, 0), E_INVALIDARG) << m.mode;
        EXPECT_EQ(o->Add(AddArrangementList{0, noList}, a, 0, 0, 0), E_INVALIDARG) << m.mode;
        // a is not shown in a view: not a visible target.
        EXPECT_EQ(o->Add(AddArrangementList{1, noList}, a, 0, 0, 0), E_INVALIDARG) << m.mode;
        EXPECT_EQ(o->Add(AddSourceRange{}, 0), E_INVALIDARG) << m.mode;
        // Without a current arrangement.
        EXPECT_EQ(o->Add(file, 0), E_FAIL) << m.mode;
        o->Release();
    }
    IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
    // A null target answers E_FAIL, unlike a bad track or position, which answers E_INVALIDARG.
    EXPECT_EQ(append->Add(AddFileRange{"x.wav", -1, -1}, nullptr, 0, 0, 0), E_FAIL);
    append->Release();
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-1000"}));
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList), a); // no clip left
    // Clip arrangements join this list too, so a count of one means that no refused call left a
    // clip behind.
    EXPECT_EQ(SampleBase->sb_PLProjektList.count, 1);
}

// Two runs of command numbers lead to modes 1 to 7, and anything outside them gives 0.
TEST_F(AddFileToArrangementTest, InsertCommandsMapOntoTheModes) {
    struct Case {
        uint32_t command;
        int32_t mode;
    };
    // The first run starts at 34559, so 34562 is three further on and gives mode 4. The second
    // starts at 35194, where 35199 gives 6. The neighbours 34558, 34566 and 35201 give 0.
    const Case cases[] = {{34558, 0}, {34559, 1}, {34562, 4}, {34565, 7}, {34566, 0},
                          {35194, 1}, {35199, 6}, {35200, 7}, {35201, 0}, {35204, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(InsertCommandToMode(c.command), c.mode) << c.command;
}

// Covers the text of the name, the fixed GUID used when none is given, and the running number that
// keeps names apart.
TEST_F(AddFileToArrangementTest, ClipNamesCarryTheGuidAndARunningNumber) {
    const GUID g{0x0A1B2C3D, 0xABCD, 0xEF01, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}};
    // The number is padded to eight hex digits and the last eight GUID bytes form one run without
    // a dash. Letter case differs between the parts and is compared exactly.
    EXPECT_EQ(MakeClipFileName(&g, 0x1F), "viñt_clöp_{0A1B2C3D-abcd-EF01-123456789ABCDEF0}_#0000001F.prv");
    EXPECT_EQ(MakeClipFileName(nullptr, 0x2A),
              "viñt_clöp_{34192519-BBC7-4aec-AEAD-76BA5ED783C1}_#0000002a.prv");
    // Two clips in a row differ even when no GUID can be made.
    SetClipGuidSource([](GUID*) { return E_FAIL; });
    CVirtClip one, two;
    ProjektInfo* a = one.GetClipArrangement();
    ProjektInfo* b = two.GetClipArrangement();
    ASSERT_TRUE(a && b);
    const std::string prefix = "viñt_clöp_{34192519-BBC7-4aec-AEAD-76BA5ED783C1}_#";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(a->pi_FileName).rfind(prefix, 0), 0u) << a->pi_FileName;
    EXPECT_STRNE(a->pi_FileName, b->pi_FileName);
    EXPECT_FALSE(IsVisibleArrangement(a));
    one.Close();
    two.Close();
    // Closing a clip has to take its arrangement out of the list again.
    EXPECT_EQ(SampleBase->sb_PLProjektList.count, 0);
}

// The first mode with the default bit and without the storyboard bit wins. Failing that, the cases
// expect the last mode without the storyboard bit, and 0 when every mode has it.
TEST_F(AddFileToArrangementTest, TheClipTakesTheFirstPlainDefaultDrawMode) {
    struct Case {
        uint64_t properties[DRAWMODE_COUNT];
        int32_t mode;
    };
    constexpr uint64_t S = DRAWMODE_STORYBOARD, D = DRAWMODE_DEFAULT;
    // In {S, D, D, 0} mode 1 is the first plain default. In {0, S | D, 0, S} the only default is
    // also a storyboard, so mode 2 is taken as the last one without that bit.
    const Case cases[] = {
        {{0, 0, 0, 0}, 3}, {{S, D, D, 0}, 1},     {{S | D, 0, S, 0}, 3},
        {{S, S, S, S}, 0}, {{0, S | D, 0, S}, 2}, {{D, D, 0, 0}, 0},
    };
    // Draw mode properties are shared by the whole program, so they are saved here and put back at
    // the end. The loop uses EXPECT, which lets a failed case still reach that restore.
    uint64_t kept[DRAWMODE_COUNT];
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        kept[m] = GetDrawModeProperties(m);
    for (const Case& c : cases) {
        for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
            SetDrawModeProperties(m, c.properties[m]);
        EXPECT_EQ(GetDefaultDrawMode(), c.mode);
    }
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, kept[m]);
}

// The object ends at 500000 in an arrangement of length 1000, so the length must grow unless the
// flag forbids it.
TEST_F(AddFileToArrangementTest, FinishingAnEditHonoursItsFlags) {
    ProjektInfo* a = NewArrangement(1, 1000);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 500000);
    FinishArrangementEdit(a, ADDF_NO_UNDO | ADDF_NO_LENGTH);
    EXPECT_EQ(GetUndoCount(a), 0);
    EXPECT_EQ(a->pi_Size, 1000);
    FinishArrangementEdit(a, 0);
    EXPECT_EQ(GetUndoCount(a), 1);
    // Only a lower bound is checked, because the new length may go beyond the last object.
    EXPECT_GE(a->pi_Size, 500000);
    // A null arrangement must be accepted without effect.
    FinishArrangementEdit(nullptr, 0);
}

// With the index flag the position counts objects on the track; without it the position passes
// through unchanged.
TEST_F(AddFileToArrangementTest, AnObjectIndexBecomesItsStartOrTheTrackEnd) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 100, 200);
    AddObject(a, 0, 300, 450);
    struct Case {
        int32_t position, track;
        uint32_t flags;
        int32_t result;
    };
    // Index 1 gives 300, the start of the second object, and index 2 is one past the last, so it
    // gives the end, 450. A track that does not exist and an empty track both give 0.
    const Case cases[] = {{0, 0, ADDF_POSITION_IS_INDEX, 100}, {1, 0, ADDF_POSITION_IS_INDEX, 300},
                          {2, 0, ADDF_POSITION_IS_INDEX, 450}, {0, 5, ADDF_POSITION_IS_INDEX, 0},
                          {0, 1, ADDF_POSITION_IS_INDEX, 0},   {1, 0, 0, 1}};
    for (const Case& c : cases) {
        int32_t p = c.position;
        ResolveInsertPosition(a, &p, c.track, c.flags);
        EXPECT_EQ(p, c.result) << c.position << " on " << c.track;
    }
}

} // namespace
