// Album files written by an outside writer laid out from the format's table (make_album.py):
// their entries read, moved media found again, missing ones asked for or skipped, and the
// arrangement built with its music cycled over the picture spans.
#include "Formate/audioimport/SolenAlbumFile.h"

#include "Formate/audioimport/AlbumImportServices.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "model/NewProjects.h"
#include "project/ProjectLoader.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "TestSupport.h"

#include <afxexcept.h>
#include <windows.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A failing command is reported with its text by EXPECT, which doesn't stop the caller. The test
// runs on with whatever output came, and later checks on the missing file may fail as well.
std::string Shell(const std::string& command) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

// Filled by position in the tests: name, path, type, ms. Left out, the type is 13, which
// MediaTypeClasses expects to be a picture, and the length is 0 ms.
struct Entry {
    std::string name, path;
    int type = 13, ms = 0;
};
struct Slide {
    int seconds = 0, transition = 0;
    long long samples = 0;
};

// A JSON string's text (backslashes doubled).
std::string J(std::string s) {
    // After the insert the backslash that was found sits at at + 1, so the search goes on at at +
    // 2. Starting any earlier would find the same one again without end. C:\x becomes C:\\x.
    // Quotes are not escaped, so names and paths must not contain any.
    for (size_t at = s.find('\\'); at != std::string::npos; at = s.find('\\', at + 2))
        s.insert(at, 1, '\\');
    return s;
}

std::string Json(const std::string& album, const std::vector<Entry>& files,
                 const std::vector<Slide>& slides) {
    std::string j = "{\"album\": \"" + J(album) + "\", \"extra\": true, \"files\": [";
    // Every element but the first is preceded by a comma, so an empty list gives "[]", which is
    // valid JSON. WriteAlbum relies on this when it is called without slides.
    for (size_t i = 0; i < files.size(); ++i)
        j += (i ? "," : "") + std::string("{\"name\": \"") + J(files[i].name) + "\", \"path\": \"" +
             J(files[i].path) + "\", \"type\": " + std::to_string(files[i].type) +
             ", \"ms\": " + std::to_string(files[i].ms) + "}";
    j += "], \"slides\": [";
    for (size_t i = 0; i < slides.size(); ++i)
        j += (i ? "," : "") + std::string("{\"seconds\": ") + std::to_string(slides[i].seconds) +
             ", \"transition\": " + std::to_string(slides[i].transition) +
             ", \"samples\": " + std::to_string(slides[i].samples) + "}";
    return j + "]}";
}

// What the document machinery does on the new-window command: the new arrangement.
void DocumentStandIn(UINT command) {
    // The request and its answer pass through two globals. The check on GlobalNewProjektResult
    // keeps a repeated command from making a second arrangement and losing the pointer to the
    // first.
    if (command == ID_NELK_WINDOW_NEW && GlobalNewProjekt && !GlobalNewProjektResult)
        GlobalNewProjektResult = NewProjekt(GlobalNewProjekt, NP_NO_MASTER);
}

class AlbumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(InitSampleBase(), 1);
        // The settings file is moved into the temporary folder before the first write, so the
        // VipDirectory setting lands there.
        CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
        CAppServices::WriteSettingString("Paths", "VipDirectory", dir.str().c_str());
        SetAppCommandHandler(&DocumentStandIn);
        RegisterProjectLoaderServices();
        // Each question is recorded before it is answered, so tests can check texts and counts
        // even for default answers. File dialogs and requesters draw on separate queues, front
        // first. Once a queue is empty, or for another kind such as MessageBox, the question's own
        // default is returned.
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q);
            if (q.kind == "FileDialog" && !dialogAnswers.empty()) {
                *q.pathAnswer = dialogAnswers.front();
                dialogAnswers.erase(dialogAnswers.begin());
                return IDOK;
            }
            if (q.kind == "Requester" && !requesterAnswers.empty()) {
                const int a = requesterAnswers.front();
                requesterAnswers.erase(requesterAnswers.begin());
                return a;
            }
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        // The hook's lambda captures this fixture, so it has to be gone before the fixture is
        // destroyed. Otherwise a later question would call into a dead object.
        win32::SetAnswerHook(m_previous);
        SetAppCommandHandler(nullptr);
        CAppServices::SetSettingsFile("");
        // Both loops fetch the head of the list again after each delete instead of stepping on
        // from p, which is gone by then. They end because DeleteProjekt takes the entry off its
        // list. Both must run before FreeSampleBase, since the lists hang from SampleBase.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)) {
            p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
            DeleteProjekt(p);
        }
        FreeSampleBase();
    }
    // The album is written to path but records savedAlbum as its own place, so a test can make the
    // two differ. The JSON travels inside single quotes, which keep its backslashes and double
    // quotes intact for the script. An apostrophe in a name or path would end the argument early.
    std::string WriteAlbum(const std::string& path, const std::string& savedAlbum,
                           const std::vector<Entry>& files, const std::vector<Slide>& slides = {}) {
        Shell("python3 '" MOVANTO_SOURCE_DIR "/tests/movanto/Formate/audioimport/make_album.py' '" + path +
              "' '" + Json(savedAlbum, files, slides) + "'");
        return path;
    }
    // A sound of the given length at 44100 Hz.
    std::string Tone(const std::string& path, double seconds) {
        // sox does not create missing folders, so they are made first. Tests can therefore name
        // nested places such as "m/a.wav" directly.
        fs::create_directories(fs::path(path).parent_path());
        Shell("sox -n -r 44100 -b 16 -c 2 '" + path + "' synth " + std::to_string(seconds) +
              " sine 440 vol 0.3");
        return path;
    }
    // Counts requesters only. Message boxes and file dialogs are in the same record but do not add
    // to the number.
    int Requesters() const {
        int n = 0;
        for (const auto& q : asked)
            n += q.kind == "Requester";
        return n;
    }
    // Tracks count from 0, so 4 steps over four tracks and reads the fifth. An arrangement with
    // too few tracks gives an empty vector, the same result as a track without objects.
    static std::vector<PlayListEntry*> Objects(ProjektInfo* arrangement, int track) {
        auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
        while (t && track-- > 0)
            t = CountedListNext(t);
        std::vector<PlayListEntry*> out;
        for (auto* o = t ? CountedListFirst<PlayListEntry>(t->si_PlayListEntryList) : nullptr; o;
             o = CountedListNext(o))
            out.push_back(o);
        return out;
    }

    testsupport::ScopedTempDir dir;
    std::vector<win32::Question> asked;
    // Answers the hook hands out in order, each used once. A test must queue as many as it expects
    // questions, or the later ones get the default.
    std::vector<int> requesterAnswers;
    std::vector<std::string> dialogAnswers;

private:
    win32::AnswerHook m_previous;
};

TEST_F(AlbumTest, CheckFileTypeKnowsTheAlbumFormAndKeepsThePosition) {
    const std::string album = WriteAlbum(dir.file("a.alb"), "C:\\x\\a.alb", {{"p.jpg", "C:\\x\\p.jpg"}});
    const std::string wave = Tone(dir.file("w.wav"), 0.1);
    for (const auto& [path, expected] : {std::pair{album, ALBUM_FILE_TYPE}, std::pair{wave, 0}}) {
        HMMIO f = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(CSolenAlbumFile::CheckFileType(f, path.c_str()), expected) << path;
        // Seeking by 0 from the current position moves nothing and returns where the file stands.
        // A type check that left the position further on would make the next reader start in the
        // wrong place.
        EXPECT_EQ(mmioSeek(f, 0, SEEK_CUR), 0);
        mmioClose(f, 0);
    }
    // No handle and no path count as "not an album" and must not crash.
    EXPECT_EQ(CSolenAlbumFile::CheckFileType(nullptr, nullptr), 0);
}

TEST_F(AlbumTest, EntriesAndSlidesReadFieldByField) {
    const std::string album =
        WriteAlbum(dir.file("a.alb"), "D:\\Albums\\a.alb",
                   {{"p.jpg", "D:\\Pics\\p.jpg", 13, 4000}, {"m.wav", "D:\\Music\\m.wav", 22, 0}},
                   {{5, 700, 88200}, {0, 0, 0}});
    HMMIO f = mmioOpenA(const_cast<char*>(album.c_str()), nullptr, MMIO_READ);
    TAlbumContents c;
    int cause = -1;
    ASSERT_TRUE(ReadAlbumContents(f, &c, &cause));
    // The file is closed before the contents are looked at, so the entries may not depend on the
    // open handle.
    mmioClose(f, 0);
    ASSERT_EQ(c.ac_Files.size(), 2u);
    ASSERT_EQ(c.ac_Slides.size(), 2u);
    EXPECT_EQ(c.ac_Album.SavedPath(), "D:\\Albums\\a.alb");
    EXPECT_EQ(c.ac_Files[0].Name(), "p.jpg");
    EXPECT_EQ(c.ac_Files[0].SavedPath(), "D:\\Pics\\p.jpg");
    EXPECT_EQ(c.ac_Files[0].Type(), 13u);
    EXPECT_EQ(c.ac_Files[0].LengthMs(), 4000u);
    EXPECT_EQ(c.ac_Files[1].Type(), 22u);
    // The slide's three numbers are independent fields: 5 s, 700 ms and 88200 samples, which would
    // be 2 s at 44100 Hz. As they all differ, a reader that swaps two of them fails here.
    EXPECT_EQ(c.ac_Slides[0].Seconds(), 5u);
    EXPECT_EQ(c.ac_Slides[0].TransitionMs(), 700u);
    EXPECT_EQ(c.ac_Slides[0].Samples(), 88200);
}

TEST_F(AlbumTest, MediaTypeClasses) {
    struct Case {
        uint32_t type;
        EAlbumMediaClass c;
    };
    // The accepted numbers are not one closed range: 7 and 36 lie between picture and music types
    // and are still skipped. 1 and 38 sit just outside the lowest and highest accepted values in
    // this table, 2 and 37. 0xFFFFFFFF would be -1 if it were treated as signed.
    const Case cases[] = {
        {2, EAlbumMediaClass::Music},    {31, EAlbumMediaClass::Music},       {13, EAlbumMediaClass::Picture},
        {27, EAlbumMediaClass::Picture}, {5, EAlbumMediaClass::Picture},      {37, EAlbumMediaClass::Picture},
        {7, EAlbumMediaClass::Skip},     {36, EAlbumMediaClass::Skip},        {1, EAlbumMediaClass::Skip},
        {38, EAlbumMediaClass::Skip},    {0xFFFFFFFF, EAlbumMediaClass::Skip}};
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyAlbumMediaType(c.type), c.c) << c.type;
}

TEST_F(AlbumTest, BrokenOrForeignFilesGiveTheFileErrorAndNoArrangement) {
    const std::string good = WriteAlbum(dir.file("g.alb"), "C:\\g.alb", {{"p.jpg", "C:\\p.jpg"}});
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = dir.file("cut.alb");
    // The stream is a temporary, destroyed at the end of the statement, so the shortened file is
    // flushed and closed before anything reads it.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 700); // inside the first entry
    const std::string wave = Tone(dir.file("w.wav"), 0.1);
    struct Case {
        std::string path;
        int cause;
    };
    for (const Case& c : {Case{cut, CFileException::invalidFile}, Case{wave, CFileException::endOfFile},
                          Case{dir.file("missing.alb"), CFileException::fileNotFound}}) {
        SCOPED_TRACE(c.path);
        // A missing file gives no handle to read from, so that case goes through the load alone.
        // The other two are first read directly to compare the cause.
        if (fs::exists(c.path)) {
            HMMIO f = mmioOpenA(const_cast<char*>(c.path.c_str()), nullptr, MMIO_READ);
            TAlbumContents contents;
            int cause = 0;
            EXPECT_FALSE(ReadAlbumContents(f, &contents, &cause));
            EXPECT_EQ(cause, c.cause);
            mmioClose(f, 0);
        }
        // Cleared for each case, so the size check below means exactly one message for this load.
        asked.clear();
        CSolenAlbumFile album;
        EXPECT_EQ(album.AlbLoadRiffProjectFromFile(c.path.c_str(), nullptr, 0, nullptr, 0, 0, 0, 0, 0),
                  nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, "MessageBox");
    }
    // None of the three failed loads may leave a half-built arrangement in the list.
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList), nullptr);
}

TEST_F(AlbumTest, AnAlbumMovedWithItsMediaFindsEveryFileWithoutAsking) {
    // Saved on D: below Users\Me; now below this folder, with the same layout.
    const std::string root = dir.file("moved");
    const std::string beach = Tone(root + "/Pictures/Beach/a.wav", 0.1);
    const std::string song = Tone(root + "/Music/song.wav", 0.1);
    struct Case {
        std::string savedAlbum, savedA, savedSong;
    };
    // In the first case saved and present album path share the tail Albums/Holiday/h.alb, so
    // D:\Users\Me corresponds to root and D:\Users\Me\Music\song.wav to root/Music/song.wav. In
    // the second the drive letter and folders differ in upper and lower case between album and
    // media, so the common part must be compared without regard to case.
    const Case cases[] = {{"D:\\Users\\Me\\Albums\\Holiday\\h.alb", "D:\\Users\\Me\\Pictures\\Beach\\a.wav",
                           "D:\\Users\\Me\\Music\\song.wav"},
                          {"e:\\Old\\Root\\Albums\\Holiday\\h.alb", "E:\\OLD\\Root\\Pictures\\Beach\\a.wav",
                           "E:\\Old\\root\\Music\\song.wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedAlbum);
        CSolenAlbumFile album;
        FMFileInfo own{};
        // The copy brings no terminating zero, so it relies on the braces having zeroed the rest
        // of the record.
        std::memcpy(own.fi_Record + FMFI_PATH, c.savedAlbum.data(), c.savedAlbum.size());
        album.SetAlbumEntry(own);
        // Only a path: neither this folder nor the album file is created, so the search has to
        // work from the names.
        album.SetAlbumPath(root + "/Albums/Holiday/h.alb");
        for (const auto& [saved, expected] : {std::pair{c.savedA, beach}, std::pair{c.savedSong, song}}) {
            FMFileInfo e{};
            const std::string name = fs::path(expected).filename().string();
            std::memcpy(e.fi_Record + FMFI_NAME, name.data(), name.size());
            std::memcpy(e.fi_Record + FMFI_PATH, saved.data(), saved.size());
            ASSERT_TRUE(album.LocateFile(e));
            // Both sides are made canonical, so a located path that still contains steps such as
            // ".." compares equal.
            EXPECT_EQ(fs::canonical(e.LocatedPath()), fs::canonical(expected));
        }
    }
    EXPECT_EQ(Requesters(), 0);
}

TEST_F(AlbumTest, IgnoreAllSkipsTheRestAndManualSearchRemembersTheFolder) {
    const std::string found = Tone(dir.file("elsewhere/b.wav"), 0.1);
    Tone(dir.file("elsewhere/c.wav"), 0.1);
    {
        CSolenAlbumFile album;
        album.SetAlbumPath(dir.file("x.alb"));
        // One answer serves three missing files. If the choice were not remembered, the second
        // file would ask again and the count below would be more than 1.
        requesterAnswers = {2}; // "Ignorer tous les fichiers manquants"
        for (const char* n : {"a.wav", "z.wav", "y.wav"}) {
            FMFileInfo e{};
            std::memcpy(e.fi_Record + FMFI_NAME, n, std::strlen(n));
            EXPECT_FALSE(album.LocateFile(e));
        }
        EXPECT_EQ(Requesters(), 1);
        ASSERT_FALSE(asked.empty());
        EXPECT_NE(asked[0].text.find("'a.wav'"), std::string::npos) << asked[0].text;
        ASSERT_EQ(asked[0].buttons.size(), 3u);
        // Answers count from 1 and buttons from 0, so this is the button that answer 1 presses
        // further down.
        EXPECT_EQ(asked[0].buttons[0], "Rechercher manuellement.");
    }
    asked.clear();
    // A new object asks again, so the choice to ignore everything belongs to one album object and
    // is not shared.
    CSolenAlbumFile album;
    album.SetAlbumPath(dir.file("x.alb"));
    // Search by hand: a wrong folder first asks again, then the right one is taken and kept.
    requesterAnswers = {1, 1};
    // Neither picked file exists. The first pick's folder holds no b.wav, which brings the second
    // requester. For the second pick only the folder counts: b.wav is found in elsewhere although
    // other.wav was chosen.
    dialogAnswers = {dir.file("nowhere/b.wav"), dir.file("elsewhere/other.wav")};
    FMFileInfo b{};
    std::memcpy(b.fi_Record + FMFI_NAME, "b.wav", 5);
    ASSERT_TRUE(album.LocateFile(b));
    EXPECT_EQ(b.LocatedPath(), found);
    EXPECT_EQ(Requesters(), 2);
    // Only the folder that led to the file is kept, not the wrong one tried before it.
    ASSERT_EQ(album.SearchFolders().size(), 1u);
    // The next missing file is found in the remembered folder without asking.
    FMFileInfo c{};
    std::memcpy(c.fi_Record + FMFI_NAME, "c.wav", 5);
    EXPECT_TRUE(album.LocateFile(c));
    EXPECT_EQ(Requesters(), 2);
}

TEST_F(AlbumTest, MusicIsCycledOverThePictureSpansCutAndContinued) {
    // Two 1 s "pictures" (sound files placed on the picture track), one skipped type and a 1.5 s
    // song, which crosses the end of the first span... the spans merge since the pictures touch,
    // so the song repeats once and the second copy is cut at 2 s.
    const std::string a = Tone(dir.file("m/a.wav"), 1.0);
    const std::string b = Tone(dir.file("m/b.wav"), 1.0);
    const std::string song = Tone(dir.file("m/song.wav"), 1.5);
    // The album is saved under the path it is loaded from and the entries name existing files, so
    // nothing has to be asked.
    const std::string albumPath =
        WriteAlbum(dir.file("m/album.alb"), dir.file("m/album.alb"),
                   {{"a.wav", a, 13}, {"skip.wav", a, 7}, {"b.wav", b, 13}, {"song.wav", song, 22}});
    CSolenAlbumFile album;
    ProjektInfo* arr =
        album.AlbLoadRiffProjectFromFile(albumPath.c_str(), nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(arr, nullptr);
    EXPECT_STREQ(arr->pi_FileName, "album.OVQ");
    const std::vector<PlayListEntry*> pictures = Objects(arr, 0);
    ASSERT_EQ(pictures.size(), 2u);
    // The skipped entry between the two leaves no gap: the second picture starts where the first
    // ends.
    EXPECT_EQ(pictures[1]->ple_StartZeit, pictures[0]->ple_EndZeit);
    const int32_t end = pictures[1]->ple_EndZeit;
    const std::vector<PlayListEntry*> music = Objects(arr, 4);
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0]->ple_StartZeit, 0);
    EXPECT_EQ(music[1]->ple_StartZeit, music[0]->ple_EndZeit);
    EXPECT_EQ(music[1]->ple_EndZeit, end);                      // cut at the span's end, the rest deleted
    const int32_t fade = static_cast<int32_t>(arr->pi_Periods); // 1000 ms
    for (PlayListEntry* o : music) {
        // The full second applies to both copies, including the cut one, which has only about 0.5
        // s left (1.5 s to 2 s).
        EXPECT_EQ(o->ple_StartOffset, fade);
        EXPECT_EQ(o->ple_EndOffset, fade);
    }
    EXPECT_EQ(Requesters(), 0);
}

// The service lambdas capture nothing, so what they see is collected in a global that the test
// resets before use.
struct ServiceCalls {
    std::vector<std::pair<PlayListEntry*, int32_t>> transitions;
    std::vector<PlayListEntry*> aligned;
    int refreshes = 0;
};
ServiceCalls g_calls;

TEST_F(AlbumTest, TransitionsAlignmentAndExplorerMarksGoThroughTheRegisteredServices) {
    const std::string a = Tone(dir.file("s/a.wav"), 0.5);
    const std::string b = Tone(dir.file("s/b.wav"), 0.5);
    const std::string albumPath = WriteAlbum(dir.file("s/album.alb"), dir.file("s/album.alb"),
                                             {{"a.wav", a, 13}, {"b.wav", b, 13}}, {{0, 0, 0}, {0, 500, 0}});
    g_calls = ServiceCalls{};
    TAlbumImportServices services;
    services.ApplyTransition = [](ProjektInfo*, PlayListEntry* o, int32_t type, int32_t samples) {
        // Type and length are packed into one number, readable as long as the length stays below
        // 1000000 samples. Type 3 with 500 ms at 44100 Hz gives 3 * 1000000 + 22050 = 3022050.
        g_calls.transitions.emplace_back(o, type * 1000000 + samples);
        return true;
    };
    services.AlignLinkedObjects = [](ProjektInfo*, PlayListEntry* o) { g_calls.aligned.push_back(o); };
    services.RefreshUsedMarks = [] { ++g_calls.refreshes; };
    SetAlbumImportServices(services);
    CSolenAlbumFile album;
    ProjektInfo* arr =
        album.AlbLoadRiffProjectFromFile(albumPath.c_str(), nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    // The services are taken out before the first ASSERT. A failure there leaves the test at once
    // and would otherwise keep them registered for the tests that follow.
    SetAlbumImportServices(TAlbumImportServices{});
    ASSERT_NE(arr, nullptr);
    const std::vector<PlayListEntry*> pictures = Objects(arr, 0);
    ASSERT_EQ(pictures.size(), 2u);
    // Only the second slide has a transition: type 3, 500 ms in the arrangement's samples.
    ASSERT_EQ(g_calls.transitions.size(), 1u);
    EXPECT_EQ(g_calls.transitions[0].first, pictures[1]);
    EXPECT_EQ(g_calls.transitions[0].second, 3 * 1000000 + arr->pi_Periods / 2);
    // From the last object to the first.
    EXPECT_EQ(g_calls.aligned, (std::vector<PlayListEntry*>{pictures[1], pictures[0]}));
    // Once for the whole load, not once per placed object.
    EXPECT_EQ(g_calls.refreshes, 1);
}

TEST_F(AlbumTest, AnAlbumWithoutMusicHasPicturesOnly) {
    const std::string a = Tone(dir.file("n/a.wav"), 0.5);
    const std::string albumPath =
        WriteAlbum(dir.file("n/album.alb"), dir.file("n/album.alb"), {{"a.wav", a, 27}});
    CSolenAlbumFile album;
    ProjektInfo* arr =
        album.AlbLoadRiffProjectFromFile(albumPath.c_str(), nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(Objects(arr, 0).size(), 1u);
    EXPECT_TRUE(Objects(arr, 4).empty());
}

} // namespace
