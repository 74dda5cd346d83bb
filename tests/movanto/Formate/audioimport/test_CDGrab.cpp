// Audio-CD grabbing on a BIN/CUE image of sox tones read through libcdio's image driver: the
// track starts and lengths agree with cd-info, the grabbed WAV holds exactly the track's bytes,
// Cancel stops the copy with the user-abort code, and the dialog shows what the callbacks say.
#include "Formate/audioimport/CDGrab.h"

#include "DspNew/FormatSave.h"

#include "TestSupport.h"

#include <windows.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a three-track disc image from sox tones for each test and runs the CD classes on it, with
// cd-info, soxi and the image's own bytes as the reference. The environment variable
// MOVANTO_CD_IMAGES names the cue sheet and is set before a CMapDrive table is built;
// ImageLetter() then finds the image in the table and gives the index that FindCDDriveInfo and
// GrabCDTrack take. CSCSICD reads the track data, and CMyDAC copies sectors into a wave object
// while its callbacks drive the dialog. Message box texts collect in shown.
std::string Shell(const std::string& command) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

// Opened in binary mode because the bytes are compared one to one; a file that can't be opened
// gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lead-out has a row too, so the length of any track is the next row's lsn minus its own.
struct TrackRow {
    int number;
    int lsn;
};

class CDGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three tones of different lengths, each padded to whole sectors, in one BIN file.
        const char* seconds[] = {"1.5", "2.2", "0.7"};
        for (int i = 0; i < 3; ++i)
            Shell("sox -n -r 44100 -b 16 -c 2 -e signed -t raw '" +
                  dir.file("t" + std::to_string(i) + ".raw") + "' synth " + seconds[i] + " sine " +
                  std::to_string(330 + 220 * i) + " vol 0.5");
        // Pads each tone with zeros to whole 2352-byte sectors and notes where it starts. The 1.5
        // s tone has 264600 bytes, gets 1176 more and fills 113 sectors; the others fill 165 and
        // 53. The tracks thus start at sectors 0, 113 and 278, and the cue sheet writes 113 as
        // 00:01:38, with 75 sectors to the second.
        Shell("cd '" + dir.str() +
              "' && python3 -c \"\nout = open('disc.bin', 'wb'); starts = []\nfor i in range(3):\n"
              "    d = open('t%d.raw' % i, 'rb').read(); d += bytes(-len(d) % 2352)\n"
              "    starts.append(out.tell() // 2352); out.write(d)\nout.close()\n"
              "msf = lambda s: '%02d:%02d:%02d' % (s // 4500, s // 75 % 60, s % 75)\n"
              "open('disc.cue', 'w').write('FILE \\\"disc.bin\\\" BINARY\\n' + ''.join("
              "'  TRACK %02d AUDIO\\n    INDEX 01 %s\\n' % (i + 1, msf(s)) for i, s in "
              "enumerate(starts)))\n\"");
        // Kept as the exact string that goes into the environment, because ImageLetter() compares
        // it with the device name in the table.
        cue = dir.file("disc.cue");
        setenv("MOVANTO_CD_IMAGES", cue.c_str(), 1);
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(m_previous);
        unsetenv("MOVANTO_CD_IMAGES");
    }
    // The image's drive letter index in the table.
    int32_t ImageLetter() {
        CMapDrive table(1);
        for (int32_t i = 0; i < table.GetMaxDrives(); ++i) {
            TDriveInfo d{};
            if (table.GetInfo(i, d) && cue == d.di_Device)
                return d.di_Words[0];
        }
        // Reached when no entry of the table carries the path of this cue sheet.
        return -1;
    }
    // cd-info's track list: number and starting LSN, the lead-out as 170.
    std::vector<TrackRow> CdInfoTracks() {
        const std::string out =
            Shell("cd-info --no-device-info --no-cddb --no-disc-mode --no-header --cue-file '" + cue +
                  "' 2>/dev/null");
        std::vector<TrackRow> rows;
        // Matches a number, a colon, an mm:ss:ff time and the LSN; other lines of the output fall
        // through. stoi reads base 10, so leading zeros don't turn the LSN into an octal number.
        const std::regex row(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+)\s)");
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, row))
                rows.push_back({std::stoi(m[1]), std::stoi(m[2])});
        }
        return rows;
    }

    testsupport::ScopedTempDir dir;
    std::string cue;
    std::vector<std::string> shown;

private:
    win32::AnswerHook m_previous;
};

TEST_F(CDGrabTest, TrackStartsAndLengthsAgreeWithCdInfo) {
    const std::vector<TrackRow> rows = CdInfoTracks();
    // An ASSERT, because the loop below reads rows[i + 1] up to the lead-out.
    ASSERT_EQ(rows.size(), 4u); // three tracks and the lead-out
    EXPECT_EQ(rows[3].number, 170);
    TDriveInfo info{};
    CMapDrive table(1);
    ASSERT_GE(FindCDDriveInfo(&info, &table, ImageLetter(), 1), 0);
    CSCSICD cd(info);
    ASSERT_EQ(cd.Lasterror(), DAC_OK);
    EXPECT_EQ(cd.GetFirstTrack(), 1);
    EXPECT_EQ(cd.GetLastTrack(), 3);
    for (int i = 0; i < 3; ++i) {
        TTrackList t;
        t.TrackNummer = static_cast<uint8_t>(i + 1);
        ASSERT_TRUE(cd.ReadTrackInfo(t));
        EXPECT_EQ(t.StartSektor.GetHSG(), rows[static_cast<size_t>(i)].lsn) << i;
        // The third track has no successor and is measured against the lead-out: 331 - 278 = 53
        // sectors.
        EXPECT_EQ(t.Laenge, rows[static_cast<size_t>(i) + 1].lsn - rows[static_cast<size_t>(i)].lsn) << i;
    }
    TTrackList missing;
    missing.TrackNummer = 4;
    EXPECT_FALSE(cd.ReadTrackInfo(missing));
}

TEST_F(CDGrabTest, TheGrabbedWaveHoldsTheTracksBytes) {
    const std::vector<TrackRow> rows = CdInfoTracks();
    ASSERT_EQ(rows.size(), 4u);
    const std::string bin = ReadAll(dir.file("disc.bin"));
    SetCDCopyCaption("Copie piste CD n° 2");
    const std::string out = dir.file("track2.wav");
    CFormatSave wave(nullptr, out.c_str(), true);
    ASSERT_TRUE(wave.IsReady());
    // The grab runs between LoadASPI() and FreeASPI().
    ASSERT_TRUE(LoadASPI());
    EXPECT_EQ(GrabCDTrack(ImageLetter(), 2, &wave, 1), DAC_OK);
    FreeASPI();
    ASSERT_TRUE(wave.Finish());
    // Track 2 starts 113 sectors into the image, at byte 265776, and its 165 sectors are 388080
    // bytes long.
    const size_t start = static_cast<size_t>(rows[1].lsn) * DAC_SECTOR_BYTES;
    const size_t length = static_cast<size_t>(rows[2].lsn - rows[1].lsn) * DAC_SECTOR_BYTES;
    const std::string grabbed = ReadAll(out);
    // The samples begin at byte 46 of the file, so 388126 bytes are expected. The ASSERT keeps the
    // comparison below within the string.
    ASSERT_EQ(grabbed.size(), 46 + length);
    EXPECT_TRUE(grabbed.compare(46, length, bin, start, length) == 0);
    EXPECT_EQ(Shell("soxi -c '" + out + "'"), "2\n");
    EXPECT_EQ(Shell("soxi -r '" + out + "'"), "44100\n");
    // Four bytes make one stereo sample: 388080 / 4 = 97020, which is 2.2 s at 44100 Hz.
    EXPECT_EQ(Shell("soxi -s '" + out + "'"), std::to_string(length / 4) + "\n");
}

// Clicks Cancel of the copier's dialog while the given sector is written.
class CancellingWave : public CBaseWave {
public:
    bool WriteSamples(const void*, uint32_t) override {
        // The count goes up first, so cancelAt = 3 acts in the third write, and just once. The
        // click is posted, not sent: it waits in the queue until the copier handles messages.
        if (++writes == cancelAt && dac)
            ::PostMessageA(dac->Dialog().GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        return true;
    }
    // Set after construction, since CMyDAC needs the wave first; until then no click is posted.
    CMyDAC* dac = nullptr;
    int cancelAt = 3;
    int writes = 0;
};

TEST_F(CDGrabTest, CancelStopsTheCopyWithTheUserAbortCode) {
    TDriveInfo info{};
    CMapDrive table(1);
    ASSERT_GE(FindCDDriveInfo(&info, &table, ImageLetter(), 1), 0);
    CSCSICD cd(info);
    TTrackList t;
    t.TrackNummer = 1;
    ASSERT_TRUE(cd.ReadTrackInfo(t));
    CancellingWave wave;
    // Built last and so destroyed first, while the drive and the wave it points to still exist.
    CMyDAC dac(&cd, &wave, t.StartSektor, t.Laenge);
    wave.dac = &dac;
    ASSERT_EQ(dac.Lasterror(), DAC_OK);
    dac.Copy();
    EXPECT_EQ(dac.Lasterror(), DAC_ERR_USER_ABORT);
    EXPECT_TRUE(dac.Dialog().IsCancelled());
    // One write more than cancelAt is allowed, because the posted click may be handled only after
    // the next write has begun.
    EXPECT_LE(wave.writes, wave.cancelAt + 1); // stopped at the next callback
    EXPECT_LT(wave.writes, t.Laenge);
    ShowDACError(dac.Lasterror());
    ASSERT_EQ(shown.size(), 1u);
    // The bytes C2 A0 are a no-break space in UTF-8, placed before the exclamation mark.
    EXPECT_EQ(shown[0], "Abandon utilisateur\xC2\xA0!");
}

TEST_F(CDGrabTest, ALetterOutsideTheTableGivesTwoAndOpensNothing) {
    unsetenv("MOVANTO_CD_IMAGES");
    CFormatSave wave(nullptr, dir.file("none.wav").c_str(), true);
    // Makes sure the wave itself is fine, so that the result 2 comes from the drive letter.
    ASSERT_TRUE(wave.IsReady());
    EXPECT_EQ(GrabCDTrack(25, 1, &wave, 1), 2);
    setenv("MOVANTO_CD_IMAGES", dir.file("missing.cue").c_str(), 1);
    EXPECT_EQ(GrabCDTrack(ImageLetter(), 1, &wave, 1), DAC_ERR_NOT_READY);
    EXPECT_TRUE(wave.Finish());
}

TEST_F(CDGrabTest, TheDialogShowsPercentLampsAndNotices) {
    TDriveInfo info{};
    CMapDrive table(1);
    ASSERT_GE(FindCDDriveInfo(&info, &table, ImageLetter(), 1), 0);
    CSCSICD cd(info);
    CFormatSave wave(nullptr, dir.file("seven.wav").c_str(), false);
    CMyDAC dac(&cd, &wave, CCDAdress(0), 10);
    SetCDCopyCaption("Copie piste CD n° 7");
    // No copy runs in this test; the callbacks are called by hand in the order of a copy, from
    // start to end.
    dac.OnCopyStart();
    EXPECT_TRUE(dac.Dialog().IsWindowVisible());
    CString caption;
    dac.Dialog().GetWindowText(caption);
    EXPECT_STREQ(caption, "Copie piste CD n° 7");
    dac.OnCopyPercent(12.25f);
    EXPECT_EQ(dac.Dialog().Progress().GetPos(), 12);
    CString percent;
    dac.Dialog().Percent().GetWindowText(percent);
    // 12.25 is exact in binary and lies halfway; rounding to the even digit gives 12.2, not 12.3.
    EXPECT_STREQ(percent, "12.2 %");
    // Pairs the two callbacks of a lamp with its control, so one loop checks all three lamps both
    // ways.
    struct Lamp {
        void (CMyDAC::*on)();
        void (CMyDAC::*off)();
        UINT id;
    };
    for (const Lamp& l : {Lamp{&CMyDAC::OnReadingOn, &CMyDAC::OnReadingOff, IDC_CBREAD},
                          Lamp{&CMyDAC::OnSyncOn, &CMyDAC::OnSyncOff, IDC_CBSYNCH},
                          Lamp{&CMyDAC::OnWritingOn, &CMyDAC::OnWritingOff, IDC_CBWRITE}}) {
        (dac.*l.on)();
        EXPECT_EQ(dac.Dialog().Lamp(l.id).GetCheck(), BST_CHECKED) << l.id;
        (dac.*l.off)();
        EXPECT_EQ(dac.Dialog().Lamp(l.id).GetCheck(), BST_UNCHECKED) << l.id;
    }
    dac.OnNoticeAt(5, 7);
    dac.OnNoticeRange(5, 7);
    ASSERT_EQ(dac.Dialog().Notices().GetCount(), 2);
    CString line;
    dac.Dialog().Notices().GetText(0, line);
    // The second argument is printed first: (5, 7) reads "7 à 5".
    EXPECT_STREQ(line, "Remarque : 7 à 5");
    dac.OnCopyEnd();
    EXPECT_FALSE(dac.Dialog().IsWindowVisible());
}

TEST_F(CDGrabTest, ErrorCodesShowTheirMessages) {
    struct Case {
        int32_t code;
        const char* text;
    };
    // A null text marks a code that must show no message, here 0 and 4.
    const Case cases[] = {{2, "Erreur DAC : lecteur pas prêt !"},
                          {3, "Erreur DAC: Commande inconnue !"},
                          {14, "Erreur DAC : Pas de CD !"},
                          {259, "Erreur DAC : erreur ASPI !"},
                          {260, "Abandon utilisateur !"},
                          {4, nullptr},
                          {0, nullptr}};
    for (const Case& c : cases) {
        shown.clear();
        ShowDACError(c.code);
        if (!c.text) {
            EXPECT_TRUE(shown.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.code;
        std::string plain = shown[0];
        // Turns the two-byte no-break spaces into plain ones so the table can be written with
        // ordinary spaces. Each round removes one, so the search ends.
        for (size_t at; (at = plain.find("\xC2\xA0")) != std::string::npos;)
            plain.replace(at, 2, " ");
        EXPECT_EQ(plain, c.text) << c.code;
    }
}

} // namespace
