// The JPEG-frame writer's settings dialog through the answer hook: what it shows of the settings,
// the state bytes, the sound toggle, the quality steps, OK's completed sound format and Annuler;
// and the writer's settings through it.
#include "ConfigurationFixture.h"

#include "DialogScript.h"
#include "Formate/JpegConfigDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using exporttest::DialogScript;

namespace {

// Returns the text of the entry chosen in a combo box. With nothing chosen CB_GETCURSEL gives
// CB_ERR, which is -1, so the lookup is skipped and the result is an empty string, which matches
// none of the expected texts.
std::string Selected(HWND dlg, int id) {
    HWND box = GetDlgItem(dlg, id);
    const LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
    char text[128] = "";
    if (sel >= 0)
        SendMessageA(box, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(text));
    return text;
}

// SendMessageA returns only after the dialog has handled the click, so a check on the next line
// already sees its effect.
void Click(HWND dlg, int id) {
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

// Builds settings whose sound format is only partly filled in: channels and sample rate are
// replaced, while block size and byte rate keep what InitJpegExportSettings left. The OK test
// relies on this, as the dialog has to work those out. The aspect ratio follows from the size, 720
// / 576 giving 1.25.
JpegExportSettings Settings(int32_t w, int32_t h, double rate, uint16_t channels, uint32_t sampleRate) {
    JpegExportSettings s;
    InitJpegExportSettings(&s);
    s.jes_Width = w;
    s.jes_Height = h;
    s.jes_FrameRate = rate;
    s.jes_AspectRatio = double(w) / h;
    WAVEFORMATEX f = JpegSettingsWaveFormat(s);
    f.nChannels = channels;
    f.nSamplesPerSec = sampleRate;
    SetJpegSettingsWaveFormat(&s, f);
    return s;
}

class JpegConfigDialogTest : public testsupport::ConfigurationTest {};

} // namespace

TEST_F(JpegConfigDialogTest, ShowsTheSettingsAndOkCompletesTheSound) {
    JpegExportSettings s = Settings(720, 576, 25.0, 1, 32000);
    s.jes_Quality = 75;
    JpegConfigControlState state = DefaultJpegConfigControlState();
    // The checks in the script pin what the state bytes do: 2 hides its control, 1 disables it.
    JpegConfigStateByte(state, kJpegStateFrameRateMore) = 2;
    JpegConfigStateByte(state, kJpegStateResolution) = 1;
    {
        DialogScript script([](HWND dlg) {
            EXPECT_EQ(Selected(dlg, IDC_JPEG_RESOLUTION), "720x576");
            EXPECT_EQ(Selected(dlg, IDC_JPEG_FRAME_RATE), "25.00");
            EXPECT_EQ(Selected(dlg, IDC_JPEG_SAMPLE_RATE), "32000");
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_JPEG_MONO), BST_CHECKED);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_JPEG_RESOLUTION)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_JPEG_FRAME_RATE_MORE)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_JPEG_AUDIO_ENCODER)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_JPEG_DRIFT_HELP)));
            char q[8] = "";
            GetDlgItemTextA(dlg, IDC_JPEG_QUALITY_LABEL, q, sizeof q);
            EXPECT_STREQ(q, "75");
            // No sound: the sound controls are disabled at once, and enabled again.
            Click(dlg, IDC_JPEG_NO_AUDIO);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_JPEG_SAMPLE_RATE)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_JPEG_STEREO)));
            Click(dlg, IDC_JPEG_NO_AUDIO);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_JPEG_SAMPLE_RATE)));
            // The settings came in as mono, so this switch must show in the result: two channels
            // of 16 bits make a block of 4 bytes, and 32000 blocks a second make 128000 bytes.
            Click(dlg, IDC_JPEG_STEREO);
            Click(dlg, IDC_JPEG_JITTER);
            // Quality: a page step that would pass 100 does nothing; the end sets 0.
            HWND bar = GetDlgItem(dlg, IDC_JPEG_QUALITY);
            // From 75 the page steps that take effect have to add up to 20, reaching 95, and a
            // step that would go past 100 leaves it there. The line step then takes off one, which
            // gives the 94 checked after the dialog.
            SendMessageA(dlg, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
            SendMessageA(dlg, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
            SendMessageA(dlg, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
            SendMessageA(dlg, WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar));
            return int(IDOK);
        });
        CExportJpegConfigDlg dialog;
        ASSERT_EQ(dialog.EditSettings(&s, &state), IDOK);
    }
    EXPECT_EQ(s.jes_Quality, 94);
    EXPECT_EQ(s.jes_Corrections & JES_CORRECT_JITTER, JES_CORRECT_JITTER);
    const WAVEFORMATEX f = JpegSettingsWaveFormat(s);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 32000u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 128000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(s.jes_Width, 720);
}

TEST_F(JpegConfigDialogTest, AnnulerKeepsTheSettingsAndTheWriterTakesAnOk) {
    JpegExportSettings s = Settings(640, 480, 30.0, 2, 48000);
    const JpegExportSettings before = s;
    {
        DialogScript script([](HWND dlg) {
            Click(dlg, IDC_JPEG_NO_AUDIO);
            return int(IDCANCEL);
        });
        CExportJpegConfigDlg dialog;
        // The state argument may be null. After the cancel memcmp must find the settings
        // unchanged, although the sound toggle was clicked before.
        EXPECT_EQ(dialog.EditSettings(&s, nullptr), IDCANCEL);
    }
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);

    IWOXVideoExport* writer = CreateJpegVideoExport();
    IWOXExportSettings* settings = nullptr;
    // The writer comes with one reference and each successful QueryInterface adds another, so the
    // three Release calls at the end balance them.
    ASSERT_EQ(writer->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings)), S_OK);
    {
        DialogScript script([](HWND dlg) {
            // From the export the recording corrections are not offered.
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_JPEG_JITTER)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_JPEG_SAMPLE_CORRECTION)));
            Click(dlg, IDC_JPEG_NO_AUDIO);
            return int(IDOK);
        });
        EXPECT_EQ(settings->ShowSettingsDialog(0, 0, 0, 0), S_OK);
    }
    IWOXStatus* status = nullptr;
    ASSERT_EQ(writer->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
    JpegExportSettings now{};
    int64_t size = sizeof now;
    ASSERT_EQ(status->GetStatus(&now, &size, 0), S_OK);
    // Content 1 means video only, so this shows that the toggle clicked in the dialog reached the
    // writer's own settings.
    EXPECT_EQ(now.jes_Content, 1);
    {
        DialogScript script([](HWND) { return int(IDCANCEL); });
        // A cancelled dialog is answered with 1, which is S_FALSE. SUCCEEDED would count that as
        // success, so a caller has to compare with S_OK.
        EXPECT_EQ(settings->ShowSettingsDialog(0, 0, 0, 0), 1);
    }
    status->Release();
    settings->Release();
    writer->Release();
}
