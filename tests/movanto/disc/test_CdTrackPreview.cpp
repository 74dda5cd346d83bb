// Audio-CD track files, names and the digital preview, on a BIN/CUE image of sox tones read
// through libcdio: the track files a python struct walker reads name cd-info's starts and
// lengths, broken track files are refused, and the preview's samples are the image's samples
// times the volume factor, clipped (numpy), playing on to the disc's end.
#include "disc/CdTrackPreview.h"

#include "disc/CdAudioControl.h"

#include "ShownMessages.h"
#include "TestSupport.h"
#include "audio/Playback.h"
#include "audio/TransportServices.h"
#include "audio/samples/PlaybackState.h"
#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"
#include "audio/testing.h"

#include <mci.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class CdTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three tones (the second loud enough to clip when amplified), padded to whole sectors.
        Shell(testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR "/tests/support/make_cd_image.py '" + dir.str() +
              "' '1.2 sine 330 vol 0.3' '1.7 sine 550 vol 0.9' '0.6 sine 770 vol 0.5'");
        cue = dir.file("disc.cue");
        setenv("MOVANTO_CD_IMAGES", cue.c_str(), 1);
        CMapDrive table(1);
        for (int32_t i = 0; i < table.GetMaxDrives(); ++i)
            if (table.GetInfo(i, drive) && cue == drive.di_Device)
                return;
        FAIL() << "the image is not in the drive table";
    }
    void TearDown() override { unsetenv("MOVANTO_CD_IMAGES"); }

    // cd-info's starting sectors of the tracks and the lead-out.
    std::vector<int> CdInfoStarts() {
        const std::string out = Shell("cd-info --no-device-info --no-cddb --no-disc-mode --no-header --cue-file '" +
                                      cue + "' 2>/dev/null");
        std::vector<int> starts;
        const std::regex row(R"(^\s*\d+: \d\d:\d\d:\d\d\s+(\d+)\s)");
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, row))
                starts.push_back(std::stoi(m[1]));
        }
        return starts;
    }

    // The track files of a folder read by an outside walker from the chunk layout (RIFF size,
    // "CDDA", a 24-byte "fmt ", the fields): "track start length" lines; and what cd-info's
    // table gives for them.
    std::string Walk(const std::string& folder) {
        return Shell(
            "cd '" + folder +
            "' && " + testsupport::SystemPython() + " -c \"\nimport struct, glob\nserials = set()\nfor f in sorted(glob.glob('Track*.cda')):\n"
            "    b = open(f, 'rb').read(); assert len(b) == 44 and b[:4] == b'RIFF' and b[8:16] == b'CDDAfmt '\n"
            "    assert struct.unpack('<I', b[4:8])[0] == 36 and struct.unpack('<I', b[16:20])[0] == 24\n"
            "    v, t, s, st, ln = struct.unpack('<HHIII', b[20:36]); sf, ss, sm, z = b[36:40]; lf, ls, lm, z2 = b[40:44]\n"
            "    assert v == 1 and z == 0 and z2 == 0 and (sm * 60 + ss) * 75 + sf == st + 150\n"
            "    assert (lm * 60 + ls) * 75 + lf == ln\n    serials.add(s); print(t, st, ln)\n"
            "assert len(serials) == 1 and 0 not in serials\n\"");
    }
    std::string CdInfoTable() {
        const std::vector<int> starts = CdInfoStarts();
        std::string table;
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            table += std::to_string(i + 1) + " " + std::to_string(starts[i]) + " " +
                     std::to_string(starts[i + 1] - starts[i]) + "\n";
        return table;
    }

    // Plays the second track through the transport's digital preview into the capture device and
    // checks it is the image from that track on, times factor, clipped.
    void PlayAndCompare(int trackStart, double factor);

    testsupport::ScopedTempDir dir;
    std::string cue;
    TDriveInfo drive{};
};

TEST_F(CdTrackTest, TrackFilesTellTheTableOfContents) {
    const std::vector<int> starts = CdInfoStarts();
    ASSERT_EQ(starts.size(), 4u);
    CSCSICD cd(drive);
    ASSERT_TRUE(cd.Init());
    EXPECT_EQ(cd.ReadMaxTracks(), 3);
    const std::vector<CdaListing> files = ListCdaFiles(cd);
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, "Track0" + std::to_string(i + 1) + ".cda");
        WriteAll(dir.file(files[i].name), files[i].bytes);
    }
    EXPECT_EQ(Walk(dir.str()), CdInfoTable());

    std::string name;
    ASSERT_EQ(MakeCdTrackName(name, dir.file("Track02.cda").c_str()), 1);
    char want[40];
    std::snprintf(want, sizeof want, "Disc_%08X_Track_02", cd.GetDiscSerial());
    EXPECT_EQ(name, want);
}

// With the disc host's CD layer connected the image is a CD-ROM drive of the platform: its root
// is among the logical drives with the disc's serial, it lists one track file a track (copied
// out through the file functions, the outside walker reads cd-info's table from them), its files
// open for reading only, and a track of the drive gets the disc's name. The drive goes with the
// variable.
TEST_F(CdTrackTest, TheImageIsADriveListingItsTrackFiles) {
    ConnectDiscToCdTracks(true);
    const std::string root = cue + "/";
    std::vector<std::string> roots;
    char all[8192] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof all, all);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, sizeof all);
    for (const char* r = all; *r; r += std::strlen(r) + 1)
        roots.push_back(r);
    EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end());
    EXPECT_EQ(GetDriveTypeA(root.c_str()), static_cast<UINT>(DRIVE_CDROM));
    CSCSICD cd(drive);
    ASSERT_TRUE(cd.Init());
    DWORD serial = 0, flags = 0;
    char fsName[16] = {};
    ASSERT_TRUE(GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, nullptr, &flags, fsName, sizeof fsName));
    EXPECT_EQ(serial, cd.GetDiscSerial());
    EXPECT_STREQ(fsName, "CDFS");
    EXPECT_TRUE(flags & FILE_READ_ONLY_VOLUME);
    const DWORD attributes = GetFileAttributesA(root.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));

    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((root + "*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Track01.cda", "Track02.cda", "Track03.cda"}));
    const std::string copies = dir.file("listed");
    std::filesystem::create_directories(copies);
    for (const std::string& name : names) {
        HANDLE file = CreateFileA((root + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        char bytes[256];
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &got, nullptr));
        CloseHandle(file);
        WriteAll(copies + "/" + name, std::string(bytes, got));
    }
    EXPECT_EQ(Walk(copies), CdInfoTable());

    EXPECT_EQ(CreateFileA((root + "Track01.cda").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA((root + "new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    std::string name;
    ASSERT_EQ(MakeCdTrackName(name, (root + "Track02.cda").c_str()), 1);
    char want[40];
    std::snprintf(want, sizeof want, "Disc_%08X_Track_02", cd.GetDiscSerial());
    EXPECT_EQ(name, want);

    unsetenv("MOVANTO_CD_IMAGES");
    EXPECT_NE(GetDriveTypeA(root.c_str()), static_cast<UINT>(DRIVE_CDROM));
    EXPECT_EQ(GetFileAttributesA((root + "Track01.cda").c_str()), INVALID_FILE_ATTRIBUTES);
    ConnectDiscToCdTracks(false);
}

TEST(CdTrackFile, BrokenHeadersAreRefused) {
    TTrackList track;
    track.TrackNummer = 5;
    track.StartSektor = CCDAdress(1000);
    track.Laenge = 300;
    const std::string good = MakeCdaFile(track, 0x1234ABCD);
    CdaRecord r{};
    ASSERT_EQ(ParseCdaHeader(&r, good.data(), good.size()), 1);
    EXPECT_EQ(r.track, 5);
    EXPECT_EQ(r.startSector, 1000u);
    EXPECT_EQ(r.lengthSectors, 300u);

    std::string otherForm = good, shortChunk = good, hugeChunk = good, chunkFirst = good;
    otherForm.replace(8, 4, "WAVE");
    shortChunk[16] = 20; // the chunk says 20 bytes
    hugeChunk.replace(16, 4, std::string("\xff\xff\xff\x7f", 4));
    chunkFirst.replace(12, 4, "LIST"); // no "fmt " chunk at all, a chunk size past the end
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},           {"RIFF only", good.substr(0, 8)}, {"form only", good.substr(0, 12)},
        {"cut chunk", good.substr(0, 30)}, {"another form", otherForm}, {"short chunk", shortChunk},
        {"chunk past the end", hugeChunk}, {"no fmt chunk", chunkFirst},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCdaHeader(&r, c.bytes.data(), c.bytes.size()), 0) << c.what;

    // Random damage never reads past the bytes (the sanitizer runs watch) and never crashes.
    std::mt19937 random(103);
    for (int i = 0; i < 20000; ++i) {
        std::string b = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e)
            b[random() % b.size()] = static_cast<char>(random());
        b.resize(random() % (b.size() + 1));
        std::vector<char> exact(b.begin(), b.end()); // exactly sized, so an overread shows
        ParseCdaHeader(&r, exact.data(), exact.size());
    }
}

TEST(CdTrackFile, NamesAndNumbersFromPaths) {
    testsupport::ScopedTempDir dir;
    TTrackList track;
    track.TrackNummer = 7;
    WriteAll(dir.file("Track07.cda"), MakeCdaFile(track, 0)); // a disc without serial
    WriteAll(dir.file("Track12.cda"), "no header here");
    const struct {
        std::string path;
        int made;
        const char* name;
    } cases[] = {
        {dir.file("Track07.cda"), 1, "Track_07"},
        {dir.file("Track12.cda"), 1, "Track_12"},
        {"/nowhere/Track3.cda", 1, "Track_03"},
        {"/nowhere/Track.cda", 1, "Track_00"},
        {"/nowhere/Piste01.cda", 0, ""},
    };
    for (const auto& c : cases) {
        std::string name = "old";
        EXPECT_EQ(MakeCdTrackName(name, c.path.c_str()), c.made) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    std::string name = "old";
    EXPECT_EQ(MakeCdTrackName(name, nullptr), 0);
    EXPECT_EQ(name, "");

    EXPECT_EQ(GetCdTrackNumber("/cd/Track07.cda"), 7);
    EXPECT_EQ(GetCdTrackNumber("/cd/Track7.cda"), 0);
    EXPECT_EQ(GetCdTrackNumber("/cd.12/Track"), 0);
    EXPECT_EQ(GetCdTrackNumber(nullptr), 0);
}

TEST_F(CdTrackTest, DriveInfoOfALetter) {
    CMapDrive table(1);
    TDriveInfo info{};
    const int32_t index = GetDriveInfo(&info, table, drive.di_Words[0], true);
    EXPECT_EQ(index, drive.di_Words[1]);
    EXPECT_STREQ(info.di_Device, cue.c_str());
    EXPECT_GE(table.GetMaxHostAdapters(), 1);
    EXPECT_EQ(GetDriveInfo(&info, table, 26, true), -1);
    EXPECT_EQ(GetDriveInfo(&info, table, 1, false), -1); // B: is no drive of the table
}

TEST_F(CdTrackTest, PreviewIsTheTrackTimesTheFactorClippedToTheDiscsEnd) {
    const std::vector<int> starts = CdInfoStarts();
    ASSERT_EQ(starts.size(), 4u);
    const size_t bufferBytes = 4100; // not whole sectors, so the buffer's rest moves forward
    const double factor = 1.5;
    CdPreviewStream stream(drive, 2, bufferBytes, factor);
    ASSERT_TRUE(stream.IsOpen());
    std::string heard;
    std::vector<char> buffer(bufferBytes);
    int buffers = 0;
    while (stream.Fill(buffer.data()) && buffers < 10000) {
        heard.append(buffer.data(), buffer.size());
        ++buffers;
    }
    ASSERT_LT(buffers, 10000) << "the preview did not end";
    EXPECT_FALSE(stream.Fill(buffer.data())); // it stays ended
    WriteAll(dir.file("heard.raw"), heard);
    const std::string check = Shell(
        testsupport::SystemPython() + " -c \"\nimport numpy as np\n"
        "disc = np.fromfile('" + dir.file("disc.bin") + "', dtype='<i2')\n"
        "heard = np.fromfile('" + dir.file("heard.raw") + "', dtype='<i2')\n"
        "track = disc[" + std::to_string(starts[1]) + " * 1176:]\n"
        "want = np.clip(np.trunc(track.astype(np.float64) * " + std::to_string(factor) + "), -32768, 32767).astype(np.int16)\n"
        "assert len(heard) >= len(want) and len(heard) - len(want) < " + std::to_string(bufferBytes / 2) + "\n"
        "assert np.array_equal(heard[:len(want)], want), np.argmax(heard[:len(want)] != want)\n"
        "assert not heard[len(want):].any()\n"
        "print(int((np.abs(track.astype(np.int32)) * 1.5 > 32767).sum() > 0))\n\"");
    EXPECT_EQ(check, "1\n"); // some samples did clip
}

TEST_F(CdTrackTest, PreviewOfATrackTheDiscLacksDoesNotStart) {
    std::vector<char> buffer(4096);
    CdPreviewStream missing(drive, 9, buffer.size(), 0.5);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Fill(buffer.data()));
    TDriveInfo nowhere{};
    std::snprintf(nowhere.di_Device, sizeof nowhere.di_Device, "%s", dir.file("missing.cue").c_str());
    CdPreviewStream none(nowhere, 1, buffer.size(), 0.5);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(none.Fill(buffer.data()));
}

TEST_F(CdTrackTest, ToggleStartsAndStopsTheDrivesPlayAndABusyDriveIsTold) {
    setenv("MOVANTO_AUDIO", "null", 1);
    win32::audio::ResetBackendForTesting();
    testsupport::ShownMessages shown;
    const std::string track2 = cue + "/Track02.cda";
    EXPECT_EQ(CdDeviceOfTrackPath(track2.c_str()), cue);
    EXPECT_EQ(CdDeviceOfTrackPath((cue + "x/Track02.cda").c_str()), "");
    EXPECT_TRUE(ToggleCdTrackPlay(track2.c_str()));
    EXPECT_TRUE(MCI::IsPlaying());
    EXPECT_FALSE(ToggleCdTrackPlay(track2.c_str())); // the same track again stops it
    EXPECT_TRUE(MCI::Play(nullptr));                 // the last track once more
    EXPECT_TRUE(MCI::Stop());
    EXPECT_FALSE(MCI::Play((dir.file("elsewhere") + "/Track01.cda").c_str()));
    EXPECT_TRUE(shown.texts.empty());

    // Another program plays the CD: only this error is told.
    const int other = open(win32::audio::MciDriveLockPath(cue.c_str()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_FALSE(ToggleCdTrackPlay(track2.c_str()));
    close(other);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("Un autre lecteur de CD lit déjà ce CD."), std::string::npos);
    unsetenv("MOVANTO_AUDIO");
    win32::audio::ResetBackendForTesting();
}

// The preview's volume is the current arrangement's master gain (their mean), 0.5 without one.
TEST_F(CdTrackTest, TransportsDigitalPreviewReachesTheCaptureDeviceAtTheMasterVolume) {
    const std::vector<int> starts = CdInfoStarts();
    ASSERT_EQ(starts.size(), 4u);
    PlayAndCompare(starts[1], 0.5);
    const bool ownBase = SampleBase == nullptr;
    if (ownBase)
        ASSERT_EQ(InitSampleBase(), 1);
    auto arrangement = std::make_unique<ProjektInfo>();
    std::memset(arrangement.get(), 0, sizeof(ProjektInfo));
    arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement->pi_MasterFX.mf_GainLeft = 1.0f;
    arrangement->pi_MasterFX.mf_GainRight = 1.5f;
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    SetCurrentVIP(arrangement.get());
    PlayAndCompare(starts[1], 1.25); // loud enough to clip
    SetCurrentVIP(nullptr);
    ListRemove(&arrangement->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    if (ownBase)
        FreeSampleBase();
}

void CdTrackTest::PlayAndCompare(int trackStart, double factor) {
    const std::string captured = dir.file("preview.wav");
    setenv("MOVANTO_AUDIO", ("capture:" + captured).c_str(), 1);
    win32::audio::ResetBackendForTesting();
    win32::audio::UseVirtualClock(true);
    ConnectDiscToCdTracks(true);
    EXPECT_FALSE(TransportNeighbours().playCDTrackDigital(nullptr, (cue + "/Track09.cda").c_str(), 9));
    EXPECT_FALSE(TransportNeighbours().playCDTrackDigital(nullptr, dir.file("Track02.cda").c_str(), 2));
    ASSERT_TRUE(TransportNeighbours().playCDTrackDigital(nullptr, (cue + "/Track02.cda").c_str(), 2));
    // Play unit 0 takes the buffers back through the play window's messages.
    EXPECT_EQ(PlayUnits[0].pu_Kind, PU_KIND_CD_PREVIEW);
    // The buffers come back through messages other threads post: the wait is bounded by the
    // wall clock (slow builds take their time), not by a number of steps.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (IsCdTrackPreviewPlaying() && std::chrono::steady_clock::now() < until) {
        win32::audio::AdvanceClock(20);
        SettleWaveOutRefill(); // the returns are refilled on the unit's own thread
        MSG m;
        bool any = false;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&m);
            any = true;
        }
        if (!any)
            Sleep(1);
    }
    EXPECT_FALSE(IsCdTrackPreviewPlaying());
    TransportNeighbours().mciStop();
    ConnectDiscToCdTracks(false);
    ReleaseAllPlayUnits(); // the device closed: the capture file is complete
    win32::audio::UseVirtualClock(false);
    unsetenv("MOVANTO_AUDIO");
    win32::audio::ResetBackendForTesting();
    // The disc from the track on, scaled and clipped; after it silence, at most the play unit's
    // four buffers that were queued when the disc ended.
    const std::string check = Shell(
        testsupport::SystemPython() + " -c \"\nimport numpy as np, wave\n"
        "w = wave.open('" + captured + "'); heard = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2')\n"
        "disc = np.fromfile('" + dir.file("disc.bin") + "', dtype='<i2')\n"
        "want = np.clip(np.trunc(disc[" + std::to_string(trackStart) + " * 1176:] * " + std::to_string(factor) +
        "), -32768, 32767).astype(np.int16)\n"
        "assert len(heard) >= len(want) and len(heard) - len(want) <= 8192 * 2 * 4, (len(heard), len(want))\n"
        "bad = np.nonzero(heard[:len(want)] != want)[0]\n"
        "assert not len(bad) and not heard[len(want):].any(), (bad[:3], heard[bad[:3]], want[bad[:3]])\n"
        "print('ok')\n\"");
    EXPECT_EQ(check, "ok\n");
}

} // namespace
