// Takes: their state rules, positions, physical files with scene markers, and the take list.
#include "capture/RecordItem.h"

#include "TestSupport.h"

#include <com/unknown.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// {0E1D5B90-1111-4C3A-9F00-7E57ABCDEF01}
const GUID IID_IWOXUnknownForTests = {
    0x0E1D5B90, 0x1111, 0x4C3A, {0x9F, 0x00, 0x7E, 0x57, 0xAB, 0xCD, 0xEF, 0x01}};

// The table pins two transitions. StartRecording keeps bit 0x10, drops the other low bits and sets
// 0x4, so 0x13 becomes 0x14 and 0x3 becomes 0x4. UpdateTakeState then ends the recording: with a
// physical file 0x4 gives way to 0x8 and 0x10 survives (0x14 to 0x18), without one the whole state
// falls to 0, 0x10 included.
TEST(RecordItem, StateRules) {
    struct Case {
        uint32_t before;
        bool files;
        uint32_t afterStart, afterUpdate;
    } cases[] = {
        {0x0, false, 0x4, 0x0},   {0x13, false, 0x14, 0x0}, {0x3, true, 0x4, 0x8},
        {0x17, true, 0x14, 0x18}, {0x11, true, 0x14, 0x18},
    };
    for (const Case& c : cases) {
        RecordItem* t = CreateRecordItem();
        ASSERT_NE(t, nullptr);
        t->Info().state = c.before;
        // No a.avi is written to disk here; having the record in the take is enough for the state
        // with files.
        if (c.files)
            ASSERT_EQ(t->AddPhysFile("a.avi", 0), S_OK);
        EXPECT_EQ(t->StartRecording(), S_OK);
        EXPECT_EQ(t->Info().state, c.afterStart) << c.before;
        EXPECT_EQ(t->UpdateTakeState(), S_OK);
        EXPECT_EQ(t->Info().state, c.afterUpdate) << c.before;
        t->Release();
    }
}

// The end must lie strictly above the start, so 20..20 fails just as 30..20 does, and an end of 0
// means there is no valid range yet.
TEST(RecordItem, PositionsNeedAnEndAboveTheStart) {
    struct Case {
        uint64_t start, end;
        bool ok;
    } cases[] = {{10, 20, true}, {0, 1, true}, {10, 0, false}, {20, 20, false}, {30, 20, false}};
    RecordItem* t = CreateRecordItem();
    for (const Case& c : cases) {
        t->Info().start = c.start;
        t->Info().plannedOrEnd = c.end;
        // The 99s show that a failing call leaves the caller's variable untouched; callers may
        // rely on their preset value after E_FAIL.
        uint64_t s = 99, e = 99;
        EXPECT_EQ(t->GetStartPosition(&s), c.ok ? S_OK : E_FAIL) << c.start << " " << c.end;
        EXPECT_EQ(t->GetEndPosition(&e), c.ok ? S_OK : E_FAIL);
        EXPECT_EQ(s, c.ok ? c.start : 99);
        EXPECT_EQ(e, c.ok ? c.end : 99);
    }
    EXPECT_EQ(t->GetStartPosition(nullptr), E_FAIL);
    t->Release();
}

TEST(RecordItem, InfoAndInterfaces) {
    RecordItem* t = CreateRecordItem();
    RecordItemBaseInfo& info = t->Info();
    EXPECT_EQ(info.state, 0u);
    EXPECT_EQ(info.basePath[0], 0);
    std::snprintf(info.basePath, sizeof info.basePath, "%s", "C:\\take.avi");
    std::snprintf(info.name, sizeof info.name, "%s", "Take 1");
    info.freeBytes = 1ull << 40;
    info.flags = 5;
    RecordTakeInfo copy{};
    EXPECT_EQ(t->GetTakeInfo(nullptr), E_POINTER);
    ASSERT_EQ(t->GetTakeInfo(&copy), S_OK);
    EXPECT_STREQ(copy.basePath, "C:\\take.avi");
    EXPECT_STREQ(copy.name, "Take 1");
    EXPECT_EQ(copy.freeBytes, 1ull << 40);
    EXPECT_EQ(copy.flags, 5u);
    RecordItemBaseInfo* p = nullptr;
    // GetBaseInfoPtr gives out the address of the take's own record, unlike GetTakeInfo, which
    // fills a copy. The pointer is therefore good only while the take lives.
    ASSERT_EQ(t->GetBaseInfoPtr(&p), S_OK);
    EXPECT_EQ(p, &info);
    // This variable just has to be non-null and is never read through: GetBaseInfoPtr refuses to
    // overwrite a pointer that is already set and leaves it as it was.
    RecordItemBaseInfo* held = reinterpret_cast<RecordItemBaseInfo*>(&copy);
    EXPECT_EQ(t->GetBaseInfoPtr(&held), E_FAIL);
    EXPECT_EQ(held, reinterpret_cast<RecordItemBaseInfo*>(&copy));
    EXPECT_EQ(t->GetBaseInfoPtr(nullptr), E_FAIL);
    IWOXRecordItem* item = nullptr;
    ASSERT_EQ(t->QueryInterface(IID_IWOXRecordItem, reinterpret_cast<void**>(&item)), S_OK);
    EXPECT_EQ(item, static_cast<IWOXRecordItem*>(t));
    IUnknown* unk = nullptr;
    ASSERT_EQ(t->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    // Starting from a non-null value proves that a refused QueryInterface writes null to the
    // output itself.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(t->QueryInterface(IID_IWOXUnknownForTests, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Each successful QueryInterface added a reference. Both must go first, or the last Release
    // would not return 0.
    unk->Release();
    item->Release();
    EXPECT_EQ(t->Release(), 0u);
}

// The records and their markers go with ClearPhysFiles and with the take; the live-object count
// of the base shows nothing is left.
TEST(RecordItem, PhysFilesAndMarkersAreDestroyed) {
    // The count covers the whole process, so the test compares with its value at the start instead
    // of with 0.
    const LONG before = CBaseObject::ObjectsActive();
    RecordItem* t = CreateRecordItem();
    EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);
    ASSERT_EQ(t->AddPhysFile("one.avi", 3), S_OK);
    // A null path still makes a record, stored with an empty string.
    ASSERT_EQ(t->AddPhysFile(nullptr, 0), S_OK);
    ASSERT_EQ(t->PhysFiles().size(), 2u);
    EXPECT_EQ(t->PhysFiles()[0]->value, 3);
    EXPECT_EQ(t->PhysFiles()[1]->path, "");
    // An accepted marker belongs to the take from here on, which is why it is made with new and
    // never deleted by the test.
    EXPECT_TRUE(t->AddSceneMarker(0, new SceneMarkerInfo{100, 1}));
    EXPECT_TRUE(t->AddSceneMarker(0, new SceneMarkerInfo{200, 1}));
    // Refused markers stay with the caller, so this one can live on the stack. Index 2 is one past
    // the two records.
    SceneMarkerInfo stray{1, 1};
    EXPECT_FALSE(t->AddSceneMarker(2, &stray));
    EXPECT_FALSE(t->AddSceneMarker(0, nullptr));
    EXPECT_EQ(t->ClearPhysFiles(), S_OK);
    EXPECT_TRUE(t->PhysFiles().empty());
    // This second filling is left in place so that the take's own destruction has a record and a
    // marker to clear.
    ASSERT_EQ(t->AddPhysFile("two.avi", 0), S_OK);
    EXPECT_TRUE(t->AddSceneMarker(0, new SceneMarkerInfo{5, 2}));
    t->Release();
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(CaptureFileManager, NewestFirstReferencesAndRemovalWithFiles) {
    testsupport::ScopedTempDir dir;
    const LONG before = CBaseObject::ObjectsActive();
    {
        // The list lives in an inner block, so that its destructor has dropped its references
        // before the object count is compared at the end.
        CCaptureFileManager list(&dir);
        EXPECT_EQ(list.Owner(), &dir);
        RecordItem* a = CreateRecordItem();
        RecordItem* b = CreateRecordItem();
        RecordItem* stranger = CreateRecordItem();
        list.AddTake(nullptr);
        list.AddTake(a);
        list.AddTake(b);
        a->Release(); // the list's reference keeps them
        b->Release();
        ASSERT_EQ(list.Count(), 2);
        // GetTake lends its pointer without adding a reference: got is never released, yet the
        // object count comes out even.
        RecordItem* got = nullptr;
        ASSERT_TRUE(list.GetTake(0, &got));
        EXPECT_EQ(got, b);
        ASSERT_TRUE(list.GetTake(1, &got));
        EXPECT_EQ(got, a);
        EXPECT_FALSE(list.GetTake(2, &got));
        EXPECT_FALSE(list.GetTake(-1, &got));
        EXPECT_FALSE(list.GetTake(0, nullptr));
        // Files: a's wave and its physical files go; a take the list does not hold deletes nothing.
        for (const char* n : {"a.avi", "a.wav", "a2.avi", "s.avi"})
            testsupport::WriteFileText(dir.file(n), "x");
        std::snprintf(a->Info().secondPath, MAX_PATH, "%s", dir.file("a.wav").c_str());
        a->AddPhysFile(dir.file("a.avi").c_str(), 0);
        a->AddPhysFile(dir.file("a2.avi").c_str(), 0);
        // A record with an empty path must not disturb the removal of the others.
        a->AddPhysFile("", 0);
        // Brings a's state in line with its new records before TakeHasFiles is asked.
        a->UpdateTakeState();
        EXPECT_TRUE(list.TakeHasFiles(a));
        EXPECT_FALSE(list.TakeHasFiles(b));
        EXPECT_FALSE(list.TakeHasFiles(nullptr));
        // The stranger's file really exists, so its survival shows that membership in the list is
        // checked before anything is deleted.
        stranger->AddPhysFile(dir.file("s.avi").c_str(), 0);
        list.RemoveItemWithFiles(stranger);
        list.RemoveItemWithFiles(nullptr);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_TRUE(std::filesystem::exists(dir.file("s.avi")));
        // The list held the last reference to a, so the pointer must not be used after this call.
        list.RemoveItemWithFiles(a);
        EXPECT_EQ(list.Count(), 1);
        for (const char* n : {"a.avi", "a.wav", "a2.avi"})
            EXPECT_FALSE(std::filesystem::exists(dir.file(n))) << n;
        // A take whose second path is empty loses only its physical files' files.
        testsupport::WriteFileText(dir.file("b.avi"), "x");
        b->AddPhysFile(dir.file("b.avi").c_str(), 0);
        list.RemoveItemWithFiles(b);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir.file("b.avi")));
        EXPECT_TRUE(std::filesystem::exists(dir.file("s.avi")));
        stranger->Release();
        // The new take has two references, its creator's and the list's. It is fetched back
        // through GetTake just to give up the first; the list's destructor gives up the second.
        list.AddTake(CreateRecordItem()); // the creator's reference stays: one left behind
        RecordItem* last = nullptr;
        list.GetTake(0, &last);
        last->Release();
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

} // namespace
