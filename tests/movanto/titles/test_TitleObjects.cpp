// Title records with their objects: chunk "titl" of any length read field by field and written
// at 136 bytes, records copied deep with their objects and freed with them, title settings copied
// between titles, and the template preview player.
#include "../project/PhysicalProjectsFixture.h"

#include "model/ObjectsOnTracks.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "RuViCore/CoreFile.h"
#include "titles/TitleObjects.h"
#include "titles/TitlePlacement.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "titles/TitleText.h"
#include "core/AppServices.h"
#include "frames/PhotoCache.h"
#include "video/PhotoProjects.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Packs a record with distinct known values into the 136-byte file form, then cuts or lengthens it
// to the size asked for. The filler is 0xEE and not 0, so a reader that took fields from beyond
// byte 136 would show odd values.
std::vector<uint8_t> RecordBytes(size_t size) {
    TitleRecord r;
    // The top eight bits are set here, yet a record read from these bytes must show TTL_SHADOW |
    // TTL_3D alone.
    r.flags = 0xFF000000u | TTL_SHADOW | TTL_3D;
    r.moveStepX = 7;
    r.oldPosX = 0.25f;
    r.shadowColour = 0x112233;
    r.shadowX = -4;
    r.shadowY = 5;
    r.outlineColour = 0x445566;
    r.colour3D = 0x778899;
    r.depth3DY = 9;
    r.depth3DX = -3;
    std::vector<uint8_t> b(kTitleRecordFileSize);
    PackTitleRecord(r, b.data());
    b.resize(size, 0xEE);
    return b;
}

// The payload of the first chunk of this id anywhere in a RIFF file.
std::vector<uint8_t> ChunkIn(const std::string& path, const char* id) {
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The id is searched for as plain text without walking the chunk tree, so a match may also lie
    // inside other data. A match whose size runs past the end of the file is passed over and the
    // search goes on one byte later.
    for (size_t at = all.find(id); at != std::string::npos; at = all.find(id, at + 1)) {
        if (at + 8 > all.size())
            break;
        // The size follows the four id bytes, least significant byte first. It is copied out
        // because a match can lie at an odd address.
        uint32_t size;
        std::memcpy(&size, all.data() + at + 4, 4);
        // With 100 bytes in the file and the id at 80, a size of 12 just fits (80 + 8 + 12) and 13
        // does not.
        if (at + 8 + size <= all.size())
            return std::vector<uint8_t>(all.begin() + static_cast<long>(at) + 8,
                                        all.begin() + static_cast<long>(at + 8 + size));
    }
    // A file that could not be opened gives the same empty result as a missing chunk, so callers
    // check the size before they read the payload.
    return {};
}

// Gives each test a media project marked as a title and checks at the end that all title memory
// taken during the test was given back. Title() makes an object with record and text, Copy() a
// loose one that the test or the preview player has to free.
class TitleObjectsTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        RegisterTitleServices();
        titles = Media("titre.wav", 400000);
        ASSERT_NE(titles, nullptr);
        // The media is made as a wave. Without this flag its objects would keep the "titl" and
        // "ttxt" chunks as raw bytes instead of reading them into a record.
        Track(titles, 0)->si_Flags |= SI_TITLE;
        // The level before the first title is made. TearDown compares with it, not with 0, so
        // memory in use earlier does not count against the test.
        titleBytes = GetMemoryTypeBytes(kTitleMemoryType);
    }
    // The order matters: the preview stops first because it may still hold an object, and the base
    // class clears up before the bytes are compared, since the tests leave their arrangements'
    // titles to it. The services go last.
    void TearDown() override {
        StopTitlePreview();
        PhysicalProjectsTest::TearDown();
        EXPECT_EQ(GetMemoryTypeBytes(kTitleMemoryType), titleBytes) << "title texts left or freed twice";
        UnregisterTitleServices();
    }
    PlayListEntry* Title(ProjektInfo* a, int track, const std::string& text) {
        PlayListEntry* o = Play(a, track, titles, 0, 5000);
        const std::vector<uint8_t> record = RecordBytes(kTitleRecordFileSize);
        // EXPECT and not ASSERT, because the fatal form of the gtest macros needs a function
        // returning void.
        EXPECT_TRUE(KeepObjectChunk(o, CKID_titl, record.data(), kTitleRecordFileSize));
        // The text goes in without a terminating zero; its length is the size of the chunk.
        EXPECT_TRUE(KeepObjectChunk(o, CKID_ttxt, text.data(), static_cast<uint32_t>(text.size())));
        return o;
    }
    // A free copy holding its own lock of the sample.
    static PlayListEntry* Copy(const PlayListEntry* o) {
        PlayListEntry* copy = CreatePlayListEntry("test", __LINE__, 0);
        CopyPlayListEntry(copy, o, 0);
        // Whoever frees the copy by hand has to give this lock back first, as the tests do with
        // UnLockSample before FreePlayListEntry.
        LockSample(copy->ple_Sample);
        return copy;
    }
    static std::string Text(const PlayListEntry* o) {
        const std::vector<uint8_t> t = TitleRecordText(o);
        return std::string(t.begin(), t.end());
    }

    ProjektInfo* titles = nullptr;
    int64_t titleBytes = 0;
};

} // namespace

TEST_F(TitleObjectsTest, TitlChunksOfAnyLengthReadFieldByFieldAndWriteAt136Bytes) {
    ProjektInfo* a = NewArrangement(2);
    // The size of 120 cuts between the two groups of fields: shadowX is still whole there, while
    // depth3DX is lost. At 4 bytes both are gone.
    struct Case {
        size_t size;
        bool shadowKept, depthKept;
    };
    // Short: the fields from the cut on are 0; long: the first 136 bytes count.
    for (const Case k : {Case{120, true, false}, Case{136, true, true}, Case{200, true, true}, Case{4, false, false}}) {
        // Every round plays a new object, so no value can be left from the round before.
        PlayListEntry* o = Play(a, 0, titles, 0, 5000);
        const std::vector<uint8_t> bytes = RecordBytes(k.size);
        ASSERT_TRUE(KeepObjectChunk(o, CKID_titl, bytes.data(), static_cast<uint32_t>(bytes.size())));
        const TitleRecord* r = GetTitleRecord(o);
        ASSERT_NE(r, nullptr) << k.size;
        EXPECT_EQ(r->shadowX, k.shadowKept ? -4 : 0) << k.size;
        EXPECT_EQ(r->depth3DX, k.depthKept ? -3 : 0) << k.size;
        // Of the four sizes, 136 and 200 reach byte 132 and give 9; 120 and 4 give 0.
        EXPECT_EQ(r->depth3DY, k.size >= 132 ? 9 : 0) << k.size;
        // A record read gets the low 24 flag bits of the file; the object's own high bits stay.
        EXPECT_EQ(r->flags, k.size >= 44 ? TTL_SHADOW | TTL_3D : 0u) << k.size;
        EXPECT_EQ(CountKeptObjectChunks(o), 0) << "the record took the chunk";
    }
}

TEST_F(TitleObjectsTest, SavedArrangementCarriesTheRecordAndTextAndReadsBack) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 0, "{\\rtf1 Bonjour}");
    // Writes the character that already stands there, so the text stays the same; the line needs
    // the record to own a text buffer.
    GetTitleRecord(o)->rtf[0] = '{';
    const std::string path = folder.file("film.OVQ");
    ASSERT_TRUE(Save(a, path));
    const std::vector<uint8_t> titl = ChunkIn(path, "titl"), ttxt = ChunkIn(path, "ttxt");
    ASSERT_EQ(titl.size(), kTitleRecordFileSize);
    // Starts at 1, so the 0 expected below can only have come from the file. Bytes 4 to 7 of the
    // payload are the place of the text pointer; the text itself travels in "ttxt".
    uint32_t pointer = 1;
    std::memcpy(&pointer, titl.data() + 4, 4);
    EXPECT_EQ(pointer, 0u) << "no pointer goes into the file";
    EXPECT_EQ(std::string(ttxt.begin(), ttxt.end()), "{\\rtf1 Bonjour}");

    ProjektInfo* back = Read(path);
    ASSERT_NE(back, nullptr);
    PlayListEntry* read = CountedListFirst<PlayListEntry>(Track(back, 0)->si_PlayListEntryList);
    ASSERT_NE(read, nullptr);
    // The media read back is a wave again, so its object keeps the chunks as they came; made a
    // title, the object reads them into its record.
    std::vector<uint8_t> kept, text;
    ASSERT_TRUE(FindKeptObjectChunk(read, CKID_titl, &kept));
    ASSERT_TRUE(FindKeptObjectChunk(read, CKID_ttxt, &text));
    // The kept chunk must equal the one in the file byte for byte, as nothing has interpreted it
    // on the way.
    EXPECT_EQ(kept, titl);
    PlayListEntry* title = Play(a, 1, titles, 0, 5000);
    ASSERT_TRUE(KeepObjectChunk(title, CKID_titl, kept.data(), static_cast<uint32_t>(kept.size())));
    ASSERT_TRUE(KeepObjectChunk(title, CKID_ttxt, text.data(), static_cast<uint32_t>(text.size())));
    // The 5 set in RecordBytes has by now gone through a record, the file, a kept chunk and a
    // second record.
    EXPECT_EQ(GetTitleRecord(title)->shadowY, 5);
    EXPECT_EQ(Text(title), "{\\rtf1 Bonjour}");
}

TEST_F(TitleObjectsTest, CopiesOwnTheirRecordAndFreeingAnObjectFreesItsRecord) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 0, "texte");
    PlayListEntry* copy = Copy(o);
    ASSERT_NE(GetTitleRecord(copy), nullptr);
    EXPECT_NE(GetTitleRecord(copy), GetTitleRecord(o));
    // Different text pointers are what makes the copy deep: with a shared one, freeing the copy
    // would take the source's text with it.
    EXPECT_NE(GetTitleRecord(copy)->rtf, GetTitleRecord(o)->rtf);
    EXPECT_EQ(Text(copy), "texte");
    EXPECT_EQ(GetTitleRecord(copy)->depth3DY, 9);
    if (copy->ple_Sample)
        UnLockSample(copy->ple_Sample);
    FreePlayListEntry(copy);
    // Asks with the address of the object just freed; null shows that the record left the table
    // together with its object.
    EXPECT_EQ(GetTitleRecord(copy), nullptr);
    EXPECT_EQ(Text(o), "texte") << "the source keeps its text";
}

// A caller's kept look-up answers what the table holds after every making, copying and freeing
// of a record, also for an address whose object was freed.
TEST_F(TitleObjectsTest, AKeptRecordLookUpFollowsEveryChangeOfTheTable) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 0, "texte");
    PlayListEntry* other = Title(a, 1, "autre");
    // One look-up is handed to every call below, and its answers are compared with those of the
    // plain GetTitleRecord, so an outdated kept answer shows at once.
    TitleRecordLookup kept;
    ASSERT_NE(GetTitleRecord(o, kept), nullptr);
    EXPECT_EQ(GetTitleRecord(o, kept), GetTitleRecord(o));
    EXPECT_EQ(GetTitleRecord(other, kept), GetTitleRecord(other)) << "another object is looked up";
    EXPECT_EQ(GetTitleRecord(o, kept), GetTitleRecord(o));
    // The object already has a record, which is replaced. If the old one were not freed, TearDown
    // would find its bytes.
    ASSERT_TRUE(CreateTitleRecord(o));
    EXPECT_EQ(GetTitleRecord(o, kept), GetTitleRecord(o)) << "a record made anew";
    // The target comes first: the record of "other" replaces that of "o", whose text is then
    // "autre".
    ASSERT_TRUE(DuplicateTitleRecord(o, other));
    EXPECT_EQ(GetTitleRecord(o, kept), GetTitleRecord(o)) << "a record copied over";
    EXPECT_EQ(Text(o), "autre");
    FreeTitleRecord(o);
    EXPECT_EQ(GetTitleRecord(o, kept), nullptr) << "a record freed";
    PlayListEntry* copy = Copy(other);
    ASSERT_NE(GetTitleRecord(copy, kept), nullptr);
    if (copy->ple_Sample)
        UnLockSample(copy->ple_Sample);
    // The last answer kept was for this very address, so it has to be dropped when the object is
    // freed.
    FreePlayListEntry(copy);
    EXPECT_EQ(GetTitleRecord(copy, kept), nullptr) << "the record of a freed object";
}

TEST_F(TitleObjectsTest, CopyTitleSettingsGivesEachTargetItsOwnRecord) {
    ProjektInfo* a = NewArrangement(3);
    PlayListEntry* source = Title(a, 0, "source");
    PlayListEntry* first = Title(a, 1, "ancien");
    PlayListEntry* second = Title(a, 2, "autre");
    // RecordBytes does not set the outline width, so a 4 in a target marks the source's record.
    GetTitleRecord(source)->outlineWidth = 4;
    CopyTitleSettings(first, source);
    CopyTitleSettings(second, source);
    CopyTitleSettings(second, source); // again: its own old record goes, not the source's
    for (PlayListEntry* t : {first, second}) {
        ASSERT_NE(GetTitleRecord(t), nullptr);
        EXPECT_NE(GetTitleRecord(t)->rtf, GetTitleRecord(source)->rtf);
        EXPECT_EQ(Text(t), "source");
        EXPECT_EQ(GetTitleRecord(t)->outlineWidth, 4);
        EXPECT_EQ(GetTitleRecord(t)->shadowX, -4);
        EXPECT_EQ(GetTitleRecord(t)->flags, GetTitleRecord(source)->flags);
    }
    // The second target's first copy was thrown away by the repeated call; had it shared the
    // source's text, this would be gone.
    EXPECT_EQ(Text(source), "source");
}

TEST_F(TitleObjectsTest, CopyTitleRecordInAndOutMoveTheFieldsAndTheText) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 0, "un");
    GetTitleRecord(o)->flags |= TTL_BEING_EDITED;
    // This record belongs to the test and to no object. Copying out with the text gives it a
    // buffer of its own, which has to be freed at the end.
    TitleRecord stored;
    CopyTitleRecordOut(o, &stored, true);
    EXPECT_EQ(std::string(stored.rtf, static_cast<size_t>(stored.rtfLength)), "un");
    EXPECT_NE(stored.rtf, GetTitleRecord(o)->rtf);
    // Replaces all flags, so the shadow and 3D bits copied out are no longer in the stored record.
    stored.flags = TTL_OUTLINE;
    stored.outlineWidth = 3;
    SetTitleRecordText(&stored, "deux", 4);
    CopyTitleRecordIn(o, stored, true);
    EXPECT_EQ(Text(o), "deux");
    EXPECT_EQ(GetTitleRecord(o)->outlineWidth, 3);
    // The object had shadow, 3D and the editing bit, the stored record only the outline. Copying
    // in takes the stored flags but leaves the editing bit of the object, so a running edit is not
    // forgotten.
    EXPECT_EQ(GetTitleRecord(o)->flags, TTL_BEING_EDITED | TTL_OUTLINE);
    FreeTitleRecordText(&stored);
}

TEST_F(TitleObjectsTest, PreviewOfTheSameTemplateTwiceStopsAndFreesOnlyWhatWasHandedOver) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* kept = Title(a, 0, "a");
    // A return of 0 means that no preview is running after the call, be it for want of an object
    // or because the call stopped one.
    EXPECT_EQ(PlayTitlePreview(nullptr, false), 0u);
    ASSERT_NE(PlayTitlePreview(kept, false), 0u);
    EXPECT_TRUE(IsTitlePreviewRunning());
    StepTitlePreview();
    EXPECT_EQ(GetTitlePreviewFrameCount(), 1);
    // The same template again, not handed over: the preview stops, the object stays.
    EXPECT_EQ(PlayTitlePreview(kept, false), 0u);
    EXPECT_FALSE(IsTitlePreviewRunning());
    EXPECT_EQ(Text(kept), "a");

    // Handed over: the player frees it when it stops, and frees the second one it is given.
    PlayListEntry* given = Copy(kept);
    // A second object at another address but with the same contents: the player still takes it for
    // the template already playing, so the comparison cannot rest on the pointer.
    PlayListEntry* again = Copy(kept);
    ASSERT_NE(PlayTitlePreview(given, true), 0u);
    EXPECT_EQ(PlayTitlePreview(again, true), 0u);
    EXPECT_FALSE(IsTitlePreviewRunning());
    EXPECT_EQ(GetTitleRecord(given), nullptr);
    EXPECT_EQ(GetTitleRecord(again), nullptr);

    // A preview runs to the object's end.
    ASSERT_NE(PlayTitlePreview(kept, false), 0u);
    // The bound of 100 steps turns a preview that never ends into a failed test instead of a
    // hanging one.
    for (int i = 0; i < 100 && IsTitlePreviewRunning(); ++i)
        StepTitlePreview();
    EXPECT_FALSE(IsTitlePreviewRunning());
}

TEST_F(TitleObjectsTest, ATitleReadFromAFileGetsAGeneratedPictureTheRendererFills) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* o = Title(a, 0, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Bonjour\\par}");
    ASSERT_EQ(GetBMPObject(o->ple_PI), nullptr);
    ASSERT_NE(GetTitleChunkHooks().objectRead, nullptr);
    // Calls the hook directly with the object, its arrangement and a file name; this is the step
    // that gives the object its bitmap.
    GetTitleChunkHooks().objectRead(o, a, "film.OVQ");
    BMPObject* picture = GetBMPObject(o->ple_PI);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->Flags() & BMPOBJ_GENERATED);
    // Rendered on a thread that is not the GUI thread, with that thread's edit.
    const DWORD gui = GetGuiThreadId();
    // Any id other than that of the running thread makes this thread count as a render thread. The
    // old id is kept and put back, as the setting outlives the test.
    SetGuiThreadId(GetCurrentThreadId() + 1);
    // Not fatal on failure, so the work edit is still released and the GUI thread id restored.
    EXPECT_TRUE(PrepareGeneratedBitmap(o, SIZE{720, 576}, 1.25));
    ReleaseTitleWorkEdit();
    SetGuiThreadId(gui);
}

TEST_F(TitleObjectsTest, ARenderedTitleIsKeptInsideItsMarginsLaterOnTheGuiThread) {
    ProjektInfo* a = NewArrangement(2);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    a->pi_AntiCropOn = 1;
    for (int32_t& m : a->pi_AntiCropMargins)
        m = 20;
    PlayListEntry* o = Title(a, 0, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Bonjour\\par}");
    GetTitleChunkHooks().objectRead(o, a, "film.OVQ");
    const DWORD gui = GetGuiThreadId();
    // Rendered as a render thread does, with its own edit. A first picture gives the title its
    // size; then it is put at the frame's left edge.
    SetGuiThreadId(GetCurrentThreadId() + 1);
    ASSERT_TRUE(PrepareGeneratedBitmap(o, SIZE{720, 576}, 1.25));
    SetGuiThreadId(gui);
    // The horizontal scale is inverted, so 1.0 is the left edge. The margins are not yet on for
    // this object, so that is the frame's edge, 0.
    TitlePlacement(o, SIZE{720, 576}, 1.25).SetRelativeX(1.0);
    ASSERT_EQ(TitlePlacement(o, SIZE{720, 576}, 1.25).ObjectRect().left, 0);
    // Switched on only after placing: now the title lies outside its area and has something to be
    // corrected.
    SFXSetActive(o, RFX_ANTI_CROPPING);
    RECT safe;
    GetTitleSafeRect(&safe, a, RECT{0, 0, 1440, 1152});

    SetGuiThreadId(GetCurrentThreadId() + 1);
    EXPECT_TRUE(PrepareGeneratedBitmap(o, SIZE{1440, 1152}, 1.25)) << "a new output size renders again";
    ReleaseTitleWorkEdit();
    SetGuiThreadId(gui);
    // Above 1.0 means left of the area: the render thread has drawn the title but left its
    // placement alone.
    EXPECT_GT(TitlePlacement(o, SIZE{1440, 1152}, 1.25).RelativeX(), 1.0) << "not moved by the render thread";
    MSG m;
    // The correction waits in this thread's message queue and takes effect only when the messages
    // are dispatched.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    const TitlePlacement after(o, SIZE{1440, 1152}, 1.25);
    EXPECT_NEAR(after.ObjectRect().left, safe.left, 1) << "kept in on the GUI thread";
    EXPECT_NEAR(after.RelativeX(), 1.0, 0.01);
}

