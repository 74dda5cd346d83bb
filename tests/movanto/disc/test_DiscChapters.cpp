// The chapters of an arrangement as the disc maker sees them: chapter n among other markers, the
// chapter texts and lengths of the callbacks, the component's data following copied and deleted
// markers, and that data written into and read from the markers' "mcin" chunks.
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscRestore.h"
#include "disc/DiscTypes.h"
#include "model/FileLists.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectTrackChunks.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include "../model/ArrangementFixture.h"

#include "win32/messagebox.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The component directory starts empty, so a test runs without the disc component unless it calls
// Bind. Marker positions are in samples here, and WriteMarkers and ReadMarkers carry a marker list
// through a file of its own.
class DiscChapters : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        std::filesystem::create_directories(dir.file("components"));
        // The variable has to point at the temporary directory before Bind loads the component, as
        // the link to it is put there.
        setenv("MOVANTO_COMPONENT_DIR", dir.file("components").c_str(), 1);
        ResetDiscProjectInfo();
        ResetDiscTypes();
        // Default answers keep a message from waiting for a user.
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        arrangement = NewArrangement(2);
        ASSERT_NE(arrangement, nullptr);
        arrangement->pi_Periods = 48000;
    }
    // The order matters: the links to the component are cut first, then the arrangements go, and
    // only then is the component ended and unloaded. The environment and the disc state are reset
    // last, so that the next test starts afresh.
    void TearDown() override {
        ConnectDiscToChapters(false);
        ConnectDiscToProjectFiles(false);
        ArrangementTest::TearDown(); // the markers go while the component still answers
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        win32::SetAnswerHook({});
        unsetenv("MOVANTO_COMPONENT_DIR");
        ResetDiscTypes();
        ResetDiscProjectInfo();
    }
    // Loading comes before connecting, since the chapter and project file links need a bound
    // component. A failed ASSERT ends only this helper, not the test that called it.
    void Bind() {
        std::filesystem::create_symlink(DISCWRIGHT_PATH, dir.file("components/discwright.dll"));
        ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
        ASSERT_TRUE(IsDiscMakerLoaded());
        ConnectDiscToChapters(true);
        ConnectDiscToProjectFiles(true);
    }
    // Returns null when no entry could be made, so a caller that goes on to use the marker has to
    // check it.
    MarkerListEntry* Marker(int32_t type, int32_t position, const char* name) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        MarkerListEntry* m = NewCursorEntry(arrangement, type, &d, nullptr);
        if (m)
            std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
        return m;
    }
    // The caller states the function's type and nothing checks it against the component, so it
    // must match the export exactly. The result is tested for null before use.
    template <typename F> F Export(const char* name) { return DiscMakerExport<F>(name); }
    // The arrangement's marker list as the project writer writes it, alone in a form.
    static void WriteMarkers(ProjektInfo* a, const std::string& path) {
        // The cast is needed because mmioOpenA takes a non-const path.
        HMMIO f = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE);
        ASSERT_NE(f, nullptr);
        MMCKINFO form{};
        form.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        ASSERT_EQ(mmioCreateChunk(f, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
        ASSERT_EQ(WriteMarkerList(a, path.c_str(), f), 1);
        // Leaving the form writes its final size into the header, which was not known when the
        // chunk was created. It has to happen before the file is closed.
        ASSERT_EQ(mmioAscend(f, &form, 0), MMSYSERR_NOERROR);
        mmioClose(f, 0);
    }
    static void ReadMarkers(ProjektInfo* a, const std::string& path) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
        ASSERT_NE(f, nullptr);
        MMCKINFO riff{}, list{};
        riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
        // The marker list is a LIST of type crss inside the form. The form is passed as parent to
        // keep the search within it, and the reader is then handed the list it stands in.
        list.fccType = mmioFOURCC('c', 'r', 's', 's');
        ASSERT_EQ(mmioDescend(f, &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
        EXPECT_EQ(ReadMarkerList(a, path.c_str(), f, &list, nullptr), 1);
        CoreFileClose(f);
    }

    testsupport::ScopedTempDir dir;
    ProjektInfo* arrangement = nullptr;
};

TEST_F(DiscChapters, TheNthChapterIsTheNthChapterMarkerWhateverLiesBetween) {
    MarkerListEntry* c0 = Marker(CHAPTER_MARKER_TYPE, 1000, "A");
    Marker(5, 2000, "named");
    MarkerListEntry* c1 = Marker(CHAPTER_MARKER_TYPE, 3000, "B");
    Marker(1, 3500, "start");
    MarkerListEntry* c2 = Marker(CHAPTER_MARKER_TYPE, 4000, "C");
    ASSERT_TRUE(c0 && c1 && c2);
    // Five markers, three of them chapters. An index from 3 to 5 finds no chapter and gives 5,
    // while 6 is more than the number of markers and gives 6 instead.
    const int32_t markers = arrangement->pi_CursorList.count;
    struct Case {
        int32_t n;
        int32_t result;
        MarkerListEntry* marker;
    } cases[] = {{0, 0, c0}, {1, 0, c1}, {2, 0, c2}, {3, 5, nullptr}, {markers, 5, nullptr}, {markers + 1, 6, nullptr}};
    for (const Case& c : cases) {
        // The pointer starts as a non-null dummy that is never followed, so the null expected for
        // a missing chapter proves that the function cleared it.
        MarkerListEntry* found = reinterpret_cast<MarkerListEntry*>(1);
        EXPECT_EQ(FindChapterMarker(arrangement, c.n, &found), c.result) << c.n;
        EXPECT_EQ(found, c.marker) << c.n;
    }
    EXPECT_EQ(FindChapterMarker(arrangement, 0, nullptr), 1);
    // Memory that is no arrangement gives the same result as a chapter that does not exist.
    int notAnArrangement = 0;
    MarkerListEntry* found = nullptr;
    EXPECT_EQ(FindChapterMarker(reinterpret_cast<ProjektInfo*>(&notAnArrangement), 0, &found), 5);
}

TEST_F(DiscChapters, TheCallbacksGiveTextsAndLengthsAndSetChapters) {
    // This replaces the fixture's rate of 48000, at which samples and 48 kHz ticks would be equal
    // and a missing conversion would go unseen.
    arrangement->pi_Periods = 44100;
    // The object lasts 88200 samples, or two seconds, and the second chapter starts after one.
    // Both chapters are thus one second long, 44100 samples or 48000 ticks.
    AddObject(arrangement, 0, 0, 88200);
    Marker(CHAPTER_MARKER_TYPE, 0, "Intro");
    MarkerListEntry* last = Marker(CHAPTER_MARKER_TYPE, 44100, "Song");
    for (int i = 0; i < 3; ++i) {
        const char* text = i == 0 ? "Album" : i == 1 ? "Artist" : "Title";
        // One byte more than the length, for the terminating zero. The marker owns these texts
        // from here on.
        last->mle_Texts[i] = static_cast<char*>(CoreAlloc(static_cast<int32_t>(std::strlen(text) + 1), 1)); // the markers' heap type
        std::strcpy(last->mle_Texts[i], text);
    }

    TChapterInfo info{};
    ASSERT_EQ(CBGetChapterInfoText(arrangement, 0, &info), 0);
    EXPECT_STREQ(info.text, "Intro");
    EXPECT_EQ(info.relPosition.value, 0);
    EXPECT_EQ(info.length.value, 48000); // to the next chapter, in ticks of 48 kHz
    ASSERT_EQ(CBGetChapterInfoText(arrangement, 1, &info), 0);
    // The texts are stored as album, artist, title but shown in the reverse order, and they take
    // the place of the marker's name, Song. The umlaut is a single byte, not UTF-8.
    EXPECT_STREQ(info.text, "Titel: Title\nK\xFCnstler: Artist\nAlbum: Album");
    EXPECT_EQ(info.relPosition.value, 48000);
    EXPECT_EQ(info.length.value, 48000); // the last one runs to the end of the last object
    // A copy to compare with: a call that finds no chapter has to leave the caller's structure as
    // it was, byte for byte.
    const TChapterInfo before = info;
    EXPECT_EQ(CBGetChapterInfoText(arrangement, 2, &info), 5);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

    TChapterInfo set{};
    // The last byte stays zero from the initialisation, which makes this the longest text the
    // field can hold. The marker's name takes only MLE_NAME_MAX characters of it.
    std::memset(set.text, 'x', sizeof set.text - 1);
    // 24000 ticks are half a second, so the marker moves to sample 22050 at 44100 Hz. It stays
    // ahead of the second chapter and is still found as chapter 0.
    set.relPosition = TDiscTime{0, 0, 24000};
    set.option = 1;
    const int32_t changes = arrangement->pi_ChangeCount;
    ASSERT_EQ(CBSetChapterInfo(arrangement, 0, &set), 0);
    MarkerListEntry* first = nullptr;
    ASSERT_EQ(FindChapterMarker(arrangement, 0, &first), 0);
    EXPECT_EQ(first->mle_StartSample, 22050);
    EXPECT_EQ(std::strlen(first->mle_Name), static_cast<size_t>(MLE_NAME_MAX));
    EXPECT_EQ(first->mle_Flags & 1u, 1u);
    EXPECT_GT(arrangement->pi_ChangeCount, changes);
    // There is no chapter 7, and 0 stands for no data.
    EXPECT_EQ(CBGetChapterData(arrangement, 7), 0u);
}

TEST_F(DiscChapters, TheDataFollowsCopiedAndDeletedMarkersAndTravelsInTheProjectFile) {
    Bind();
    MarkerListEntry* a = Marker(CHAPTER_MARKER_TYPE, 1000, "A");
    MarkerListEntry* b = Marker(CHAPTER_MARKER_TYPE, 9000, "B");
    // This marker lies between the two chapters, so chapter 1 is the third entry of the list. It
    // also shows below that a marker of another type gets no chunk.
    Marker(5, 5000, "named");
    for (MarkerListEntry* m : {a, b})
        ASSERT_EQ(CreateMarkerChapterData(arrangement, m), 1);
    ASSERT_NE(a->mle_ChapterData, 0u);
    ASSERT_NE(b->mle_ChapterData, 0u);
    auto value = Export<int32_t (*)(uint32_t)>("DwChapterValue");
    auto setValue = Export<int32_t (*)(uint32_t, int32_t)>("DwSetChapterValue");
    ASSERT_TRUE(value && setValue);
    // Different values tell the two records apart after copying, writing and reading.
    setValue(a->mle_ChapterData, 41);
    setValue(b->mle_ChapterData, 42);
    EXPECT_EQ(CBGetChapterData(arrangement, 1), b->mle_ChapterData);

    // A copy gets data of its own with the same content; a deleted marker's data goes.
    ProjektInfo* other = NewArrangement(1);
    // The range up to 2000 takes in the chapter at 1000 and not the markers at 5000 and 9000.
    CopyMarkersInRange(arrangement, other, 0, 2000);
    MarkerListEntry* copy = CountedListFirst<MarkerListEntry>(other->pi_CursorList);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mle_ChapterData, a->mle_ChapterData);
    EXPECT_EQ(value(copy->mle_ChapterData), 41);
    // The handle is saved first because the marker is gone after the deletion. The component then
    // answers -1 for it, which shows that the data was released with the marker.
    const uint32_t copied = copy->mle_ChapterData;
    DeleteCursorEntry(other, copy);
    EXPECT_EQ(value(copied), -1);

    // Written and read back: each chapter marker's "mcin" through the component.
    const std::string path = dir.file("markers.riff");
    WriteMarkers(arrangement, path);
    std::string walked;
    // The script reads the file independently of the project's own reader. It starts at 24, after
    // the 12-byte headers of the form and the list, and steps over the pad byte of odd chunks. For
    // mcin it prints the number 8 bytes into the data, for other chunks the size.
    ASSERT_EQ(testsupport::RunCommand("python3 -c \"import struct,sys\n"
                                      "d=open(sys.argv[1],'rb').read()\n"
                                      "i=24\n"
                                      "while i+8<=len(d):\n"
                                      " c,n=struct.unpack_from('<4sI',d,i)\n"
                                      " print(c.decode(), struct.unpack_from('<I',d,i+16)[0] if c==b'mcin' else n)\n"
                                      " i+=8+n+(n&1)\n\" '" + path + "'",
                                      &walked),
              0);
    // Whatever comes before the first crsr is skipped. Each mcin follows the crsr of its own
    // chapter, and the second crsr, the named marker, has none after it.
    EXPECT_EQ(walked.substr(walked.find("crsr")), "crsr 128\nmcin 41\ncrsr 128\ncrsr 128\nmcin 42\n") << walked;

    ProjektInfo* read = NewArrangement(1);
    ReadMarkers(read, path);
    std::vector<int32_t> values;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(read->pi_CursorList); m; m = CountedListNext(m))
        values.push_back(m->mle_ChapterData ? value(m->mle_ChapterData) : 0);
    // The middle 0 is the named marker, which comes back without data.
    EXPECT_EQ(values, (std::vector<int32_t>{41, 0, 42}));

    // A chapter record that claims more than its chunk holds is refused by the component; the
    // chunk is kept as read and written back unchanged, the component still bound.
    std::string bytes = testsupport::ReadFileText(path);
    const size_t mcin = bytes.find("mcin");
    ASSERT_NE(mcin, std::string::npos);
    const uint32_t claimed = 100;
    // 12 is the 8-byte chunk header plus 4, the place of the length inside the record. The first
    // mcin belongs to the chapter at 1000, so the first marker read back is the one affected.
    bytes.replace(mcin + 12, 4, reinterpret_cast<const char*>(&claimed), 4);
    const std::string bad = dir.file("bad.riff");
    testsupport::WriteFileText(bad, bytes);
    ProjektInfo* kept = NewArrangement(1);
    ReadMarkers(kept, bad);
    MarkerListEntry* first = CountedListFirst<MarkerListEntry>(kept->pi_CursorList);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mle_ChapterData, 0u); // nothing taken from the chunk
    const std::string again = dir.file("again.riff");
    WriteMarkers(kept, again);
    const std::string rewritten = testsupport::ReadFileText(again);
    // 20 bytes are the chunk header and the first 12 bytes of data, with the false length among
    // them, so a corrected or rebuilt record would not match.
    EXPECT_NE(rewritten.find(bytes.substr(mcin, 20)), std::string::npos);
}

// Preparing a movie's chapters without the generator makes them follow the objects of the first
// track: a linked chapter moves to its object's start, an object without one gets one named after
// it (with its tag texts), transition objects and restored ones get none, and chapters
// whose object is gone are deleted; then every chapter has its data.
TEST_F(DiscChapters, PreparingTheChaptersMakesThemFollowTheObjectsOfTheFirstTrack) {
    Bind();
    PlayListEntry* first = AddObject(arrangement, 0, 1000, 5000);
    PlayListEntry* second = AddObject(arrangement, 0, 6000, 9000);
    PlayListEntry* kept = AddObject(arrangement, 0, 10000, 12000);
    PlayListEntry* restored = AddObject(arrangement, 0, 13000, 15000);
    PlayListEntry* below = AddObject(arrangement, 1, 20000, 22000);
    ASSERT_TRUE(first && second && kept && restored && below);
    // The objects get the numbers 41 to 45 in the order of the list below, so the 99 used further
    // down belongs to none of them.
    int32_t number = 40;
    for (PlayListEntry* o : {first, second, kept, restored, below})
        o->ple_Number = ++number;
    std::snprintf(second->ple_Name, sizeof second->ple_Name, "%s", "Plage");
    ReplaceObjectTagTexts(second, "Album", "Artiste", "Titre");
    kept->ple_Flags2 |= PLE2_TRANSITION; // a transition object is no chapter
    second->ple_Flags |= 0x10000u;       // the same bit of the first flag word keeps nothing out
    restored->ple_RestoredMark = 1;
    // A marker holds its link as decimal text, so the object number is printed into the field.
    auto linked = [&](int32_t position, const char* name, int32_t link) {
        MarkerListEntry* m = Marker(CHAPTER_MARKER_TYPE, position, name);
        std::snprintf(m->mle_NumberText, sizeof m->mle_NumberText, "%d", link);
        return m;
    };
    // Placed at 3000 inside an object that starts at 1000: the sync has to move it to 1000 and
    // keep its name.
    linked(3000, "moved", first->ple_Number);
    linked(20500, "below", below->ple_Number);  // an object of another track keeps it
    linked(30000, "gone", 99);
    Marker(5, 4000, "named");
    ASSERT_EQ(PrepareArrangementChapters(arrangement), 1);

    // Gathers what is checked of a chapter, so that one comparison covers position, name, link,
    // data and tag texts.
    struct Seen {
        int32_t position;
        std::string name;
        int32_t link;
        bool data;
        std::string texts;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> chapters;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
        if (IsChapterMarker(m)) {
            std::string texts;
            // A missing text is shown as a dash, which keeps it apart from an empty one.
            for (const char* t : m->mle_Texts)
                texts += std::string(t ? t : "-") + "/";
            chapters.push_back({m->mle_StartSample, m->mle_Name, MarkerLinkNumber(m), m->mle_ChapterData != 0, texts});
        }
    // Only the second object gets a new chapter. The transition object at 10000 and the restored
    // one at 13000 are absent, and so is the chapter linked to 99.
    const std::vector<Seen> expected{{1000, "moved", first->ple_Number, true, "-/-/-/"},
                                     {6000, "Plage", second->ple_Number, true, "Album/Artiste/Titre/"},
                                     {20500, "below", below->ple_Number, true, "-/-/-/"}};
    EXPECT_EQ(chapters.size(), expected.size());
    // Going only as far as the shorter list lets the differences be printed even when the number
    // of chapters is wrong.
    for (size_t i = 0; i < std::min(chapters.size(), expected.size()); ++i)
        EXPECT_TRUE(chapters[i] == expected[i]) << i << ": " << chapters[i].position << " " << chapters[i].name << " "
                                               << chapters[i].link << " " << chapters[i].texts;
    EXPECT_EQ(FindObjectOfChapterMarker(arrangement, CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList)),
              first);
    EXPECT_EQ(FindCursorEntry(arrangement, 5, "named") != nullptr, true) << "other markers stay";
    EXPECT_EQ(PrepareArrangementChapters(nullptr), 0);
}

// A chapter no object is linked to stays after a restore only in a movie of a backup: always
// without objects, else where an object covers it (both ends counted) while the chapter came from
// the backup or the object from the disc.
TEST_F(DiscChapters, ARestoredBackupKeepsTheChaptersItsObjectsCover) {
    struct Case {
        const char* what;
        int32_t backupMark;
        bool withObject;
        int32_t position;
        bool backupBit;
        bool restoredObject;
        bool kept;
    };
    const Case cases[] = {
        {"no backup mark", 0, false, 500, true, true, false},
        {"a backup without objects", 1, false, 500, false, false, true},
        {"covered, from the backup", 1, true, 1500, true, false, true},
        {"covered, a restored object", 1, true, 1500, false, true, true},
        {"covered, neither", 1, true, 1500, false, false, false},
        {"at the object's end", 1, true, 2000, true, false, true},
        {"at its start", 1, true, 1000, false, true, true},
        {"after it", 1, true, 2001, true, true, false},
    };
    for (const Case& c : cases) {
        ProjektInfo* movie = NewArrangement(1);
        ASSERT_NE(movie, nullptr);
        movie->pi_BackupMark = c.backupMark;
        // The object covers 1000 to 2000. A chapter at 2000 is still covered, while at 2001 it
        // goes, although both the backup bit and the restored mark are set.
        if (c.withObject)
            AddObject(movie, 0, 1000, 2000)->ple_RestoredMark = c.restoredObject ? 1 : 0;
        // The marker gets no link number, so the sync cannot tie it to an object and the rule for
        // unlinked chapters decides.
        MarkerDescriptor d{c.position, c.position, 0x7FFF, -0x8000, "c"};
        MarkerListEntry* m = NewCursorEntry(movie, CHAPTER_MARKER_TYPE, &d, nullptr);
        ASSERT_NE(m, nullptr);
        if (c.backupBit)
            m->mle_Flags |= MLE_BACKUP_CHAPTER;
        // The rule is asked first on the untouched movie; the sync that follows has to come to the
        // same result.
        EXPECT_EQ(KeepChapterMarkerAfterRestore(movie, m), c.kept) << c.what;
        SyncChapterMarkersWithObjects(movie);
        // Only chapters at the case's own position count, because the sync also adds one at 1000
        // for an object that is not restored. The case that sits at 1000 has a restored object,
        // which gets none, so the two cannot be confused.
        int chapters = 0;
        for (MarkerListEntry* k = CountedListFirst<MarkerListEntry>(movie->pi_CursorList); k; k = CountedListNext(k))
            chapters += IsChapterMarker(k) && k->mle_StartSample == c.position ? 1 : 0;
        EXPECT_EQ(chapters, c.kept ? 1 : 0) << c.what << ": what the sync leaves";
    }
    EXPECT_FALSE(KeepChapterMarkerAfterRestore(nullptr, nullptr));
}

} // namespace
