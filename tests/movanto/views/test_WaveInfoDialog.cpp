// The file properties dialog on files ffmpeg tagged (checked against ffprobe), on damaged INFO
// lists, on a missing file and on a wave project; and the dialog that a right click closes.
#include "views/WaveInfoDialog.h"

#include "../model/ArrangementFixture.h"

#include "model/records/BeatInfoRecord.h"

#include "DialogTextFit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/messagebox.h>

#include <afxwin.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes ReadAll(const std::string& path) {
    // Reads unformatted, so blanks and zero bytes are kept. A file that does not open gives an
    // empty result.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the file is opened again.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t Find(const Bytes& bytes, const char* id) {
    // Built with its length, so zero bytes in the file do not end the search. A missing id gives
    // npos.
    const std::string text(bytes.begin(), bytes.end());
    return text.find(id);
}

class WaveInfoTest : public arrangementtest::ArrangementTest {
protected:
    // A second of a tone tagged by ffmpeg, without its encoder text.
    std::string Tagged(const std::string& name, const std::string& tags) {
        const std::string path = folder.file(name);
        // The bitexact flags matter to the tests: an encoder text in the file would appear as the
        // software, where they expect dashes.
        const int rc = testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -ar 44100 "
                                               "-fflags +bitexact -flags +bitexact " +
                                               tags + " '" + path + "'");
        // An ASSERT is not possible here, as gtest allows it only in functions that return void.
        EXPECT_EQ(rc, 0);
        return path;
    }
    std::string Probe(const std::string& path, const char* tag) {
        std::string out;
        testsupport::RunCommand(std::string("ffprobe -v error -show_entries format_tags=") + tag +
                                    " -of default=noprint_wrappers=1:nokey=1 '" + path + "'",
                                &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
};

TEST_F(WaveInfoTest, AFileTaggedByFfmpegShowsItsTitleAsCommentAndItsCopyright) {
    const std::string path =
        Tagged("tagged.wav", "-metadata title='Ma chanson' -metadata comment='Une remarque' "
                             "-metadata copyright='(c) 2026 Quelqu un'");
    // First makes sure that ffmpeg stored the tags, so that a later mismatch points to
    // CollectWaveInfo.
    ASSERT_EQ(Probe(path, "title"), "Ma chanson");
    ASSERT_EQ(Probe(path, "copyright"), "(c) 2026 Quelqu un");
    const WaveInfoFields f = CollectWaveInfo(nullptr, path.c_str());
    EXPECT_EQ(f.path, path);
    EXPECT_EQ(f.comment, Probe(path, "title")); // the name is shown as the comment
    EXPECT_EQ(f.name, "");
    EXPECT_EQ(f.copyright, Probe(path, "copyright"));
    EXPECT_EQ(f.software, "---");
    EXPECT_EQ(f.key, "---");
    EXPECT_EQ(f.tempo, "---");
    EXPECT_EQ(f.format, "44100 Hz; 16 bit(s); Mono");
    EXPECT_EQ(f.length, "1.000 sec.");
}

TEST_F(WaveInfoTest, DamagedInfoTextsAndMissingFilesShowDashes) {
    const std::string path = Tagged("source.wav", "-metadata title=Titre -metadata copyright=Auteur");
    const Bytes good = ReadAll(path);
    const size_t icop = Find(good, "ICOP");
    // If the tag were missing, icop + 4 would wrap round to index 3 and damage the file's header
    // instead.
    ASSERT_NE(icop, std::string::npos);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* copyright;
    } cases[] = {{"intact", good, "Auteur"}, {"oversized", good, "---"}, {"cut short", good, "---"}};
    // A size beyond its list, and a file that ends inside the text.
    cases[1].bytes[icop + 4] = '\xF0';
    // The chunk's size follows its four-letter id, low byte first, so bytes 4 and 5 make it at
    // least 0xFFF0 = 65520, far beyond the few bytes of text.
    cases[1].bytes[icop + 5] = '\xFF';
    // Four bytes of id, four of size and then two characters: the file ends after the Au of
    // Auteur.
    cases[2].bytes.resize(icop + 10);
    for (const Case& c : cases) {
        const std::string file = folder.file(std::string("case_") + c.what + ".wav");
        WriteAll(file, c.bytes);
        const WaveInfoFields f = CollectWaveInfo(nullptr, file.c_str());
        EXPECT_EQ(f.copyright, c.copyright) << c.what;
        EXPECT_EQ(f.software, "---") << c.what;
    }
    for (const char* missing : {"", "/nonexistent/gone.wav"}) {
        const WaveInfoFields f = CollectWaveInfo(nullptr, missing);
        EXPECT_EQ(f.copyright, "---");
        EXPECT_EQ(f.key, "---");
        EXPECT_EQ(f.tempo, "---");
        EXPECT_EQ(f.software, "---");
        // These two stay empty; the dashes are for the four fields above.
        EXPECT_EQ(f.comment, "");
        EXPECT_EQ(f.format, "");
    }
}

TEST_F(WaveInfoTest, AWaveProjectShowsItsTempoAndStoredTexts) {
    // The project is zeroed and then given a tempo and two texts; software and key get no value
    // here and show dashes.
    ProjektInfo w{};
    w.pi_BPM = 128.0f;
    char comment[] = "Remarque", copyright[] = "Droits";
    w.pi_InfoComment = comment;
    w.pi_InfoCopyright = copyright;
    const WaveInfoFields f = CollectWaveInfo(&w, "/x/y.wav");
    EXPECT_EQ(f.tempo, "128.00"); // "%6.2f": six characters
    EXPECT_EQ(f.comment, "Remarque");
    EXPECT_EQ(f.copyright, "Droits");
    EXPECT_EQ(f.software, "---");
    EXPECT_EQ(f.key, "---");
}

TEST_F(WaveInfoTest, TheDialogShowsTheTextsAndARightClickClosesIt) {
    const std::string path = Tagged("shown.wav", "-metadata title=Titre -metadata copyright=Auteur");
    std::vector<std::string> texts;
    // The hook runs while the dialog is open, reads it and closes it, so ShowWaveInfoDialog can
    // return without a user. It writes to texts by reference and has to be taken out again before
    // texts goes.
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "Dialog:Propriétés du fichier")
            return q.defaultAnswer;
        HWND h = FindWindowA(nullptr, "Propriétés du fichier");
        for (int id : {IDC_WAVE_INFO_COMMENT, IDC_WAVE_INFO_COPYRIGHT, IDC_WAVE_INFO_SOFTWARE, IDC_WAVE_INFO_NAME}) {
            char text[128] = {};
            GetDlgItemTextA(h, id, text, sizeof text);
            texts.push_back(text);
        }
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_WAVE_INFO_NAME)));
        // SendMessage returns after the dialog has handled the click. The IDOK checked below thus
        // comes from the right click, not from the 0 returned here.
        SendMessageA(h, WM_RBUTTONUP, 0, 0);
        return 0; // the right click has ended it
    });
    EXPECT_EQ(ShowWaveInfoDialog(nullptr, path.c_str()), IDOK);
    win32::SetAnswerHook(previous);
    EXPECT_EQ(texts, (std::vector<std::string>{"Titre", "Auteur", "---", ""}));
}

TEST(WaveInfoTemplate, TheLabelsFitTheirControls) {
    RegisterWaveInfoTemplate();
    // A plain CDialog on the same template: this tests the layout of the fixed labels without a
    // file's texts.
    CDialog dialog(IDD_WAVE_INFO);
    ASSERT_TRUE(dialog.Create(IDD_WAVE_INFO, nullptr));
    EXPECT_EQ(testsupport::LabelMisfits(dialog.GetSafeHwnd()), std::vector<std::string>{});
    // Create makes a modeless dialog, whose window is taken down here before the local object
    // goes.
    dialog.DestroyWindow();
}

} // namespace
