// Object files inserted into an arrangement: a linked set lands on the chosen tracks at the
// chosen position with a link id of its own each time, a single object takes the file's name,
// and a list before any header is refused.
#include "project/ObjectFileReading.h"

#include "PhysicalProjectsFixture.h"
#include "ProjectReadFixture.h"

#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "project/EffectPresetFiles.h"
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "RuViCore/CoreFile.h"

using namespace projectreadtest;

namespace {

// Supplies one medium of 200000 samples for the clips and a way to insert an object file into an
// arrangement.
class ObjectFileReadingTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        medium = Media("clip.wav", 200000);
        ASSERT_NE(medium, nullptr);
    }
    PlayListEntry* Clip(ProjektInfo* a, int track, int32_t start, int32_t end) {
        // Play takes a length, not an end: 1000 to 6000 becomes 5000.
        PlayListEntry* o = Play(a, track, medium, start, end - start);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", medium->pi_SourceFileName);
        return o;
    }
    // Null means either that the file did not open or that its content was refused. The reader
    // borrows the open file, which is closed here after success and failure alike.
    PlayListEntry* Insert(ProjektInfo* a, const std::string& path, int32_t track, int32_t position) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ | MMIO_ALLOCBUF, 0);
        if (!f)
            return nullptr;
        ObjectFileInsertion q;
        q.fileName = path.c_str();
        q.file = f;
        q.arrangement = a;
        q.trackIndex = track;
        q.position = position;
        PlayListEntry* o = ReadObjectFile(q);
        CoreFileClose(f);
        return o;
    }
    ProjektInfo* medium = nullptr;
};

TEST_F(ObjectFileReadingTest, LinkedSetLandsAtThePlaceWithItsOwnLinkEachTime) {
    ProjektInfo* p = NewArrangement(2);
    ForgetKeptChunks(p);
    // The second clip starts 2000 later and one track below the first. Inserted at track 1 and
    // 50000, the pair keeps that distance: 50000 to 55000 on track 1, 52000 to 58000 on track 2.
    PlayListEntry* first = Clip(p, 0, 1000, 6000);
    PlayListEntry* second = Clip(p, 1, 3000, 9000);
    first->ple_Flags |= PLE_SELECTED;
    second->ple_Flags |= PLE_SELECTED;
    SetActiveObject(p, first, false);
    const std::string path = folder.file("paire.cfx");
    ASSERT_EQ(WriteSelectedObjectsFile(p, path.c_str(), CKID_SCFX, 0, nullptr), 1);
    // The set starts at track 1 and needs two tracks, so the target must have at least three.
    ProjektInfo* q = NewArrangement(4);
    ForgetKeptChunks(q);
    ASSERT_NE(Insert(q, path, 1, 50000), nullptr);
    EXPECT_EQ(Objects(q, 1), std::vector<std::string>{"50000-55000"});
    EXPECT_EQ(Objects(q, 2), std::vector<std::string>{"52000-58000"});
    const PlayListEntry* a1 = CountedListFirst<PlayListEntry>(Track(q, 1)->si_PlayListEntryList);
    const int32_t firstLink = a1->ple_LinkId;
    EXPECT_NE(firstLink, 0);
    EXPECT_TRUE(a1->ple_Flags2 & PLE2_INSERTED_FROM_FILE);
    // The name comes from the file's name without folder and extension.
    EXPECT_STREQ(a1->ple_Name, "paire");
    ASSERT_NE(Insert(q, path, 1, 100000), nullptr);
    // Entries follow one another by position, so the second insertion at 100000 comes right after
    // the first on the same track.
    const PlayListEntry* b1 = CountedListNext(a1);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->ple_StartZeit, 100000);
    EXPECT_NE(b1->ple_LinkId, a1->ple_LinkId) << "the second set links only to itself";
    // Both objects of the second set share one link id, across their tracks.
    EXPECT_EQ(CountedListNext(CountedListFirst<PlayListEntry>(Track(q, 2)->si_PlayListEntryList))->ple_LinkId,
              b1->ple_LinkId);
}

TEST_F(ObjectFileReadingTest, SingleObjectGoesToTheTrackAndPosition) {
    ProjektInfo* p = NewArrangement(2);
    ForgetKeptChunks(p);
    PlayListEntry* o = Clip(p, 0, 1000, 6000);
    const std::string path = folder.file("Plan large.cfx");
    ASSERT_EQ(WriteEffectPresetFile(p, Track(p, 0), o, path.c_str(), CKID_SCFX, 0, nullptr), 1);
    ProjektInfo* q = NewArrangement(3);
    ForgetKeptChunks(q);
    // The old start of 1000 plays no part; only the length of 5000 is kept, which gives 7000 to
    // 12000.
    PlayListEntry* r = Insert(q, path, 2, 7000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Objects(q, 2), std::vector<std::string>{"7000-12000"});
    EXPECT_STREQ(r->ple_Name, "Plan large");
    // The object now names the object file as its source, no longer the clip's medium.
    EXPECT_EQ(std::string(r->ple_SourceFileName), path);
}

TEST_F(ObjectFileReadingTest, ListsBeforeAHeaderAndOtherFormsAreRefused) {
    ProjektInfo* q = NewArrangement(2);
    ForgetKeptChunks(q);
    const std::string path = folder.file("bad.cfx");
    // The lengths are given because the bytes contain zeros, which would end a plain string early.
    // The first file has an object list with no header before it, the second another form, and the
    // third claims 0x40 header bytes where two follow.
    const std::vector<std::string> files = {
        std::string("RIFF\x18\0\0\0KVORLIST\x0c\0\0\0objsobjc\0\0\0\0", 32),
        std::string("RIFF\x04\0\0\0WAVE", 12),
        std::string("RIFF\x10\0\0\0KVORSOBJ\x40\0\0\0ab", 22), // header cut off
    };
    for (const std::string& bytes : files) {
        testsupport::WriteFileText(path, bytes);
        EXPECT_EQ(Insert(q, path, 0, 0), nullptr);
    }
    // Checked once after the loop, which is enough: an object left behind by any of the refused
    // files would still be on the track.
    EXPECT_EQ(Objects(q, 0).size(), 0u);
}

} // namespace
