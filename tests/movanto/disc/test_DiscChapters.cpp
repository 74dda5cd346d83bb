// The chapters of an arrangement as the disc maker sees them: chapter n among other markers, the
// chapter texts and lengths of the callbacks, the component's data following copied and deleted
// markers, and that data written into and read from the markers' "mcin" chunks.
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscTypes.h"
#include "model/Markers.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectTrackChunks.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include "../model/ArrangementFixture.h"

#include "win32/messagebox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

class DiscChapters : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        std::filesystem::create_directories(dir.file("components"));
        setenv("MOVANTO_COMPONENT_DIR", dir.file("components").c_str(), 1);
        ResetDiscProjectInfo();
        ResetDiscTypes();
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        arrangement = NewArrangement(2);
        ASSERT_NE(arrangement, nullptr);
        arrangement->pi_Periods = 48000;
    }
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
    void Bind() {
        std::filesystem::create_symlink(DISCWRIGHT_PATH, dir.file("components/discwright.dll"));
        ASSERT_EQ(LoadDiscMakerComponent(nullptr), 1);
        ASSERT_TRUE(IsDiscMakerLoaded());
        ConnectDiscToChapters(true);
        ConnectDiscToProjectFiles(true);
    }
    MarkerListEntry* Marker(int32_t type, int32_t position, const char* name) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        MarkerListEntry* m = NewCursorEntry(arrangement, type, &d, nullptr);
        if (m)
            std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
        return m;
    }
    template <typename F> F Export(const char* name) { return DiscMakerExport<F>(name); }
    // The arrangement's marker list as the project writer writes it, alone in a form.
    static void WriteMarkers(ProjektInfo* a, const std::string& path) {
        HMMIO f = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE);
        ASSERT_NE(f, nullptr);
        MMCKINFO form{};
        form.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        ASSERT_EQ(mmioCreateChunk(f, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
        ASSERT_EQ(WriteMarkerList(a, path.c_str(), f), 1);
        ASSERT_EQ(mmioAscend(f, &form, 0), MMSYSERR_NOERROR);
        mmioClose(f, 0);
    }
    static void ReadMarkers(ProjektInfo* a, const std::string& path) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
        ASSERT_NE(f, nullptr);
        MMCKINFO riff{}, list{};
        riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
        ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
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
    const int32_t markers = arrangement->pi_CursorList.count;
    struct Case {
        int32_t n;
        int32_t result;
        MarkerListEntry* marker;
    } cases[] = {{0, 0, c0}, {1, 0, c1}, {2, 0, c2}, {3, 5, nullptr}, {markers, 5, nullptr}, {markers + 1, 6, nullptr}};
    for (const Case& c : cases) {
        MarkerListEntry* found = reinterpret_cast<MarkerListEntry*>(1);
        EXPECT_EQ(FindChapterMarker(arrangement, c.n, &found), c.result) << c.n;
        EXPECT_EQ(found, c.marker) << c.n;
    }
    EXPECT_EQ(FindChapterMarker(arrangement, 0, nullptr), 1);
    int notAnArrangement = 0;
    MarkerListEntry* found = nullptr;
    EXPECT_EQ(FindChapterMarker(reinterpret_cast<ProjektInfo*>(&notAnArrangement), 0, &found), 5);
}

TEST_F(DiscChapters, TheCallbacksGiveTextsAndLengthsAndSetChapters) {
    arrangement->pi_Periods = 44100;
    AddObject(arrangement, 0, 0, 88200);
    Marker(CHAPTER_MARKER_TYPE, 0, "Intro");
    MarkerListEntry* last = Marker(CHAPTER_MARKER_TYPE, 44100, "Song");
    for (int i = 0; i < 3; ++i) {
        const char* text = i == 0 ? "Album" : i == 1 ? "Artist" : "Title";
        last->mle_Texts[i] = static_cast<char*>(CoreAlloc(static_cast<int32_t>(std::strlen(text) + 1), 1)); // the markers' heap type
        std::strcpy(last->mle_Texts[i], text);
    }

    TChapterInfo info{};
    ASSERT_EQ(CBGetChapterInfoText(arrangement, 0, &info), 0);
    EXPECT_STREQ(info.text, "Intro");
    EXPECT_EQ(info.relPosition.value, 0);
    EXPECT_EQ(info.length.value, 48000); // to the next chapter, in ticks of 48 kHz
    ASSERT_EQ(CBGetChapterInfoText(arrangement, 1, &info), 0);
    EXPECT_STREQ(info.text, "Titel: Title\nK\xFCnstler: Artist\nAlbum: Album");
    EXPECT_EQ(info.relPosition.value, 48000);
    EXPECT_EQ(info.length.value, 48000); // the last one runs to the end of the last object
    const TChapterInfo before = info;
    EXPECT_EQ(CBGetChapterInfoText(arrangement, 2, &info), 5);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

    TChapterInfo set{};
    std::memset(set.text, 'x', sizeof set.text - 1);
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
    EXPECT_EQ(CBGetChapterData(arrangement, 7), 0u);
}

TEST_F(DiscChapters, TheDataFollowsCopiedAndDeletedMarkersAndTravelsInTheProjectFile) {
    Bind();
    MarkerListEntry* a = Marker(CHAPTER_MARKER_TYPE, 1000, "A");
    MarkerListEntry* b = Marker(CHAPTER_MARKER_TYPE, 9000, "B");
    Marker(5, 5000, "named");
    ASSERT_EQ(PrepareArrangementChapters(arrangement), 1);
    ASSERT_NE(a->mle_ChapterData, 0u);
    ASSERT_NE(b->mle_ChapterData, 0u);
    auto value = Export<int32_t (*)(uint32_t)>("DwChapterValue");
    auto setValue = Export<int32_t (*)(uint32_t, int32_t)>("DwSetChapterValue");
    ASSERT_TRUE(value && setValue);
    setValue(a->mle_ChapterData, 41);
    setValue(b->mle_ChapterData, 42);
    EXPECT_EQ(CBGetChapterData(arrangement, 1), b->mle_ChapterData);

    // A copy gets data of its own with the same content; a deleted marker's data goes.
    ProjektInfo* other = NewArrangement(1);
    CopyMarkersInRange(arrangement, other, 0, 2000);
    MarkerListEntry* copy = CountedListFirst<MarkerListEntry>(other->pi_CursorList);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->mle_ChapterData, a->mle_ChapterData);
    EXPECT_EQ(value(copy->mle_ChapterData), 41);
    const uint32_t copied = copy->mle_ChapterData;
    DeleteCursorEntry(other, copy);
    EXPECT_EQ(value(copied), -1);

    // Written and read back: each chapter marker's "mcin" through the component.
    const std::string path = dir.file("markers.riff");
    WriteMarkers(arrangement, path);
    std::string walked;
    ASSERT_EQ(testsupport::RunCommand("python3 -c \"import struct,sys\n"
                                      "d=open(sys.argv[1],'rb').read()\n"
                                      "i=24\n"
                                      "while i+8<=len(d):\n"
                                      " c,n=struct.unpack_from('<4sI',d,i)\n"
                                      " print(c.decode(), struct.unpack_from('<I',d,i+16)[0] if c==b'mcin' else n)\n"
                                      " i+=8+n+(n&1)\n\" '" + path + "'",
                                      &walked),
              0);
    EXPECT_EQ(walked.substr(walked.find("crsr")), "crsr 128\nmcin 41\ncrsr 128\ncrsr 128\nmcin 42\n") << walked;

    ProjektInfo* read = NewArrangement(1);
    ReadMarkers(read, path);
    std::vector<int32_t> values;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(read->pi_CursorList); m; m = CountedListNext(m))
        values.push_back(m->mle_ChapterData ? value(m->mle_ChapterData) : 0);
    EXPECT_EQ(values, (std::vector<int32_t>{41, 0, 42}));

    // A chapter record that claims more than its chunk holds is refused by the component; the
    // chunk is kept as read and written back unchanged, the component still bound.
    std::string bytes = testsupport::ReadFileText(path);
    const size_t mcin = bytes.find("mcin");
    ASSERT_NE(mcin, std::string::npos);
    const uint32_t claimed = 100;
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
    EXPECT_NE(rewritten.find(bytes.substr(mcin, 20)), std::string::npos);
}

} // namespace
