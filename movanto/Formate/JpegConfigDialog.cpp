/*
 * Registers a dialog layout built in memory and runs it as a modal editor over a private copy of
 * the JPEG export settings. EditSettings copies the caller's settings and control-state record in,
 * runs the dialog and copies the settings back on OK. While the dialog is open, the check boxes,
 * radio buttons and quality bar write straight into m_settings, whereas the five combo boxes keep
 * their values until OnOK reads them together. RefreshAudio, RefreshCorrections and ShowQuality
 * carry m_settings back to the controls, so a handler stores first and refreshes afterwards.
 */
#include "Formate/JpegConfigDialog.h"

#include "Formate/ExportReservoirDlgHelper.h"
#include "Formate/ExportReservoirs.h"
#include "Formate/ExportValueDialogs.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Adds the controls in tab order and registers the result under the id that the constructor hands
// to CDialog. In the labels, \xC2\xA0 is a no-break space in UTF-8; the colon after it ends the
// hex escape, which a digit or a letter from a to f would instead extend.
void BuildTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "Exportation vidéo ORVEL";
    t.cx = 319;
    t.cy = 231;
    const DWORD v = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP;
    const DWORD combo = tab | CBS_DROPDOWNLIST | WS_VSCROLL;
    t.AddItem("Static", "Résolution\xC2\xA0:", v, 4301, 7, 9, 70, 10);
    t.AddItem("ComboBox", "", combo, IDC_JPEG_RESOLUTION, 80, 7, 100, 120);
    t.AddItem("Button", "...", tab, IDC_JPEG_RESOLUTION_MORE, 184, 7, 16, 13);
    t.AddItem("Static", "Fréq. image\xC2\xA0:", v, 4133, 7, 27, 70, 10);
    t.AddItem("ComboBox", "", combo, IDC_JPEG_FRAME_RATE, 80, 25, 100, 120);
    t.AddItem("Button", "...", tab, IDC_JPEG_FRAME_RATE_MORE, 184, 25, 16, 13);
    t.AddItem("Static", "Ratio\xC2\xA0:", v, 4134, 7, 45, 70, 10);
    t.AddItem("ComboBox", "", combo, IDC_JPEG_ASPECT, 80, 43, 100, 120);
    t.AddItem("Button", "...", tab, IDC_JPEG_ASPECT_MORE, 184, 43, 16, 13);
    t.AddItem("Static", "Mode entrelacé :", v, 4135, 7, 63, 70, 10);
    t.AddItem("ComboBox", "", combo, IDC_JPEG_FIELD_ORDER, 80, 61, 150, 80);
    t.AddItem("Button", "Correction du scintillement de la fréquence image", tab | BS_AUTOCHECKBOX, IDC_JPEG_JITTER,
              7, 80, 300, 10);
    t.AddItem("Button", "Qualité", v | BS_GROUPBOX, IDC_JPEG_QUALITY_GROUP, 7, 94, 305, 30);
    t.AddItem("Static", "", v, IDC_JPEG_QUALITY_LABEL, 14, 107, 24, 10);
    t.AddItem("ScrollBar", "", tab | SBS_HORZ, IDC_JPEG_QUALITY, 40, 106, 264, 11);
    t.AddItem("Button", "Ne pas écrire de données audio", tab | BS_AUTOCHECKBOX, IDC_JPEG_NO_AUDIO, 7, 130, 200, 10);
    // Created without WS_VISIBLE: the button appears when RefreshAudio applies a state byte other
    // than 2, and the default record holds 2 for it.
    t.AddItem("Button", "Choisir encodeur audio...", WS_TABSTOP, IDC_JPEG_AUDIO_ENCODER, 210, 128, 100, 14);
    t.AddItem("Static", "PCM 44 kHz stéréo", WS_DISABLED, IDC_JPEG_AUDIO_FORMAT, 210, 146, 100, 10);
    // WS_GROUP here opens the radio group and WS_GROUP on the sample rate label closes it. That
    // makes stereo and mono exclude each other and gives DDX_Radio the group it counts in.
    t.AddItem("Button", "Stéréo", tab | BS_AUTORADIOBUTTON | WS_GROUP, IDC_JPEG_STEREO, 7, 146, 60, 10);
    t.AddItem("Button", "Mono", tab | BS_AUTORADIOBUTTON, IDC_JPEG_MONO, 70, 146, 60, 10);
    t.AddItem("Static", "Taux d'échantillonnage :", v | WS_GROUP, 4288, 7, 163, 90, 10);
    t.AddItem("ComboBox", "", combo, IDC_JPEG_SAMPLE_RATE, 100, 161, 80, 120);
    t.AddItem("Button", "...", tab, IDC_JPEG_SAMPLE_RATE_MORE, 184, 161, 16, 13);
    t.AddItem("Button", "Correction déviation du taux d'échantillon. audio", tab | BS_AUTOCHECKBOX,
              IDC_JPEG_SAMPLE_CORRECTION, 7, 180, 300, 10);
    t.AddItem("Static", "Correction du Drift manuelle", v, IDC_STATIC, 7, 195, 110, 10);
    t.AddItem("Edit", "", tab | WS_BORDER | ES_AUTOHSCROLL, IDC_JPEG_DRIFT, 120, 193, 80, 13);
    t.AddItem("Button", "?", tab, IDC_JPEG_DRIFT_HELP, 204, 193, 16, 13);
    t.AddItem("Button", "OK", tab | BS_DEFPUSHBUTTON, IDOK, 205, 212, 50, 14);
    t.AddItem("Button", "Annuler", tab, IDCANCEL, 262, 212, 50, 14);
    win32::RegisterDialogTemplate(IDD_EXPORT_JPEG_CONFIG, t);
}

} // namespace

// Value initialisation sets the 16 state bytes to 0, which is shown and enabled; the audio encoder
// button alone starts hidden.
JpegConfigControlState DefaultJpegConfigControlState() {
    JpegConfigControlState s{};
    s.size = sizeof s;
    JpegConfigStateByte(s, kJpegStateAudioEncoder) = 2;
    return s;
}

// The offset counts from the start of the record, so the four bytes of size come off:
// kJpegStateJitter, 17, is state[13]. It is not checked and must lie between 4 and 19.
uint8_t& JpegConfigStateByte(JpegConfigControlState& record, int offset) {
    return record.state[offset - 4];
}

// The buttons with an automatic style have changed their check mark before the click arrives, so
// the handlers can ask the control for its new state.
BEGIN_MESSAGE_MAP(CExportJpegConfigDlg, CDialog)
ON_BN_CLICKED(IDC_JPEG_RESOLUTION_MORE, &CExportJpegConfigDlg::OnResolutionMore)
ON_BN_CLICKED(IDC_JPEG_FRAME_RATE_MORE, &CExportJpegConfigDlg::OnFrameRateMore)
ON_BN_CLICKED(IDC_JPEG_ASPECT_MORE, &CExportJpegConfigDlg::OnAspectMore)
ON_BN_CLICKED(IDC_JPEG_SAMPLE_RATE_MORE, &CExportJpegConfigDlg::OnSampleRateMore)
ON_BN_CLICKED(IDC_JPEG_NO_AUDIO, &CExportJpegConfigDlg::OnNoAudio)
ON_BN_CLICKED(IDC_JPEG_AUDIO_ENCODER, &CExportJpegConfigDlg::RefreshAudio)
ON_BN_CLICKED(IDC_JPEG_STEREO, &CExportJpegConfigDlg::OnChannels)
ON_BN_CLICKED(IDC_JPEG_MONO, &CExportJpegConfigDlg::OnChannels)
ON_BN_CLICKED(IDC_JPEG_JITTER, &CExportJpegConfigDlg::OnCorrection)
ON_BN_CLICKED(IDC_JPEG_SAMPLE_CORRECTION, &CExportJpegConfigDlg::OnCorrection)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CExportJpegConfigDlg::CExportJpegConfigDlg(CWnd* parent)
    : CDialog(IDD_EXPORT_JPEG_CONFIG, parent), m_state(DefaultJpegConfigControlState()) {
    // The template is shared by all instances of the dialog, so it is built once, on the first
    // construction and before DoModal can look for it.
    static std::once_flag once;
    std::call_once(once, BuildTemplate);
    InitJpegExportSettings(&m_settings);
    // The orders are installed before OnInitDialog fills the boxes.
    CExportReservoirDlgHelper::InstallResolutionOrder(&m_resolution);
    CExportReservoirDlgHelper::InstallRealOrder(&m_frameRate, false);
    CExportReservoirDlgHelper::InstallRealOrder(&m_aspect, true);
    CExportReservoirDlgHelper::InstallSampleRateOrder(&m_sampleRate);
}

// With null settings the dialog starts from what m_settings already holds: the constructor's
// defaults, or the leftovers of an earlier run. Cancel leaves the caller's structure alone,
// although m_settings may by then carry changes made through buttons or the quality bar.
INT_PTR CExportJpegConfigDlg::EditSettings(JpegExportSettings* settings, const JpegConfigControlState* state) {
    if (settings)
        m_settings = *settings;
    if (state)
        m_state = *state;
    const INT_PTR answer = DoModal();
    if (answer == IDOK && settings)
        *settings = m_settings;
    return answer;
}

// MFC runs this from the base OnInitDialog and again for every UpdateData. A combo box that
// already has a window is therefore passed over, since attaching it twice would fail. The
// GetDlgItem tests let a layout without one of these controls work.
void CExportJpegConfigDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    if (GetDlgItem(IDC_JPEG_STEREO))
        DDX_Radio(pDX, IDC_JPEG_STEREO, m_channelIndex);
    const struct {
        int id;
        CWOX_DataSortedComboBox* box;
    } boxes[] = {{IDC_JPEG_RESOLUTION, &m_resolution},
                 {IDC_JPEG_FRAME_RATE, &m_frameRate},
                 {IDC_JPEG_ASPECT, &m_aspect},
                 {IDC_JPEG_FIELD_ORDER, &m_fieldOrder},
                 {IDC_JPEG_SAMPLE_RATE, &m_sampleRate}};
    for (const auto& b : boxes)
        if (GetDlgItem(b.id) && !b.box->GetSafeHwnd())
            DDX_Control(pDX, b.id, *b.box);
}

// The flag can take a control away but not give one back: state 0 with enabled false becomes 1
// (shown, greyed), while 1 and 2 stay as they are. An unknown state such as 7 also becomes 1. A
// control missing from the layout is skipped.
void CExportJpegConfigDlg::SetControlState(int id, uint8_t state, bool enabled) {
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    if (state > 2 || (state == 0 && !enabled))
        state = 1;
    control->EnableWindow(state == 0);
    control->ShowWindow(state == 2 ? SW_HIDE : SW_SHOW);
}

// Anything but one channel counts as stereo, an unset count of 0 included, because the dialog has
// just the two radio buttons.
uint16_t CExportJpegConfigDlg::Channels() const {
    return JpegSettingsWaveFormat(m_settings).nChannels == 1 ? 1 : 2;
}

// A stored rate of 0 means none was set; 44100 then stands in for it.
uint32_t CExportJpegConfigDlg::SampleRateOfSettings() const {
    const uint32_t rate = JpegSettingsWaveFormat(m_settings).nSamplesPerSec;
    return rate ? rate : 44100;
}

void CExportJpegConfigDlg::ShowQuality() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_settings.jes_Quality);
    SetDlgItemText(IDC_JPEG_QUALITY_LABEL, text);
    if (CScrollBar* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_JPEG_QUALITY)))
        bar->SetScrollPos(m_settings.jes_Quality);
}

// Called after every change to the sound settings. Video only (content 1) greys the rate and
// channel controls through SetControlState, yet a group the record hides stays hidden. The radio
// buttons are set from the stored wave format, so a handler has to store a new channel count
// before calling this.
void CExportJpegConfigDlg::RefreshAudio() {
    const bool videoOnly = m_settings.jes_Content == 1;
    CheckDlgButton(IDC_JPEG_NO_AUDIO, videoOnly ? BST_CHECKED : BST_UNCHECKED);
    SetControlState(IDC_JPEG_NO_AUDIO, JpegConfigStateByte(m_state, kJpegStateNoAudio), true);
    SetControlState(IDC_JPEG_AUDIO_ENCODER, JpegConfigStateByte(m_state, kJpegStateAudioEncoder), true);
    SetControlState(IDC_JPEG_SAMPLE_RATE, JpegConfigStateByte(m_state, kJpegStateSampleRate), !videoOnly);
    SetControlState(IDC_JPEG_SAMPLE_RATE_MORE, JpegConfigStateByte(m_state, kJpegStateSampleRateMore), !videoOnly);
    SetControlState(IDC_JPEG_STEREO, JpegConfigStateByte(m_state, kJpegStateChannels), !videoOnly);
    SetControlState(IDC_JPEG_MONO, JpegConfigStateByte(m_state, kJpegStateChannels), !videoOnly);
    m_channelIndex = Channels() == 1 ? 1 : 0;
    CheckRadioButton(IDC_JPEG_STEREO, IDC_JPEG_MONO, m_channelIndex ? IDC_JPEG_MONO : IDC_JPEG_STEREO);
}

void CExportJpegConfigDlg::RefreshCorrections() {
    CheckDlgButton(IDC_JPEG_JITTER, (m_settings.jes_Corrections & JES_CORRECT_JITTER) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_JPEG_SAMPLE_CORRECTION,
                   (m_settings.jes_Corrections & JES_CORRECT_SAMPLE_RATE) ? BST_CHECKED : BST_UNCHECKED);
}

// The base call comes first because it runs DoDataExchange, which attaches the combo boxes; before
// that they have no window to fill.
BOOL CExportJpegConfigDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow(GetParent());
    SetControlState(IDC_JPEG_RESOLUTION, JpegConfigStateByte(m_state, kJpegStateResolution), true);
    SetControlState(IDC_JPEG_RESOLUTION_MORE, JpegConfigStateByte(m_state, kJpegStateResolutionMore), true);
    CExportReservoirDlgHelper::FillResolutionCombo(&m_resolution, m_settings.jes_Width, m_settings.jes_Height);
    SetControlState(IDC_JPEG_FRAME_RATE, JpegConfigStateByte(m_state, kJpegStateFrameRate), true);
    SetControlState(IDC_JPEG_FRAME_RATE_MORE, JpegConfigStateByte(m_state, kJpegStateFrameRateMore), true);
    CExportReservoirDlgHelper::FillFrameRateCombo(&m_frameRate, m_settings.jes_FrameRate);
    CExportReservoirDlgHelper::FillAspectRatioCombo(&m_aspect, m_settings.jes_AspectRatio);
    SetControlState(IDC_JPEG_FIELD_ORDER, JpegConfigStateByte(m_state, kJpegStateFieldOrder), true);
    CExportReservoirDlgHelper::FillInterlaceCombo(&m_fieldOrder,
                                                  CExportReservoirInterlace::Normalize(m_settings.jes_FieldOrder));
    // A scroll bar control starts with an empty range, so the range has to be set before
    // ShowQuality places the thumb. FALSE leaves the redraw to that call.
    if (CScrollBar* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_JPEG_QUALITY)))
        bar->SetScrollRange(0, 100, FALSE);
    ShowQuality();
    CExportReservoirDlgHelper::FillSampleRateCombo(&m_sampleRate, SampleRateOfSettings());
    RefreshAudio();
    SetControlState(IDC_JPEG_JITTER, JpegConfigStateByte(m_state, kJpegStateJitter), true);
    SetControlState(IDC_JPEG_SAMPLE_CORRECTION, JpegConfigStateByte(m_state, kJpegStateSampleCorrection), true);
    RefreshCorrections();
    if (!GetDlgItem(IDOK))
        ::SetFocus(nullptr);
    // The drift corrections belong to the capture engine, whose dialogs are not part of the
    // program yet: without a capture controller the edit and its explanation stay disabled.
    SetControlState(IDC_JPEG_DRIFT, 1, false);
    SetControlState(IDC_JPEG_DRIFT_HELP, 1, false);
    return TRUE;
}

// The stored size gives the edited values a start before the combo box is asked, as the result of
// that read is not tested. The answer goes into the combo boxes alone; m_settings changes in OnOK.
void CExportJpegConfigDlg::OnResolutionMore() {
    int32_t w = m_settings.jes_Width, h = m_settings.jes_Height;
    CExportReservoirDlgHelper::GetResolutionFromCombo(&m_resolution, &w, &h);
    CExportQuickConfResDlg dialog(this);
    if (dialog.EditValue(&w, &h) != IDOK)
        return;
    CExportReservoirDlgHelper::FillResolutionCombo(&m_resolution, w, h);
    // The aspect ratio follows the new size as if pixels were square: 720 by 576 gives 1.25. A
    // height of 0 would divide by zero and leaves the ratio alone.
    if (h > 0)
        CExportReservoirDlgHelper::FillAspectRatioCombo(&m_aspect, double(w) / double(h));
}

void CExportJpegConfigDlg::OnFrameRateMore() {
    double rate = m_settings.jes_FrameRate;
    CExportReservoirDlgHelper::GetRealFromCombo(&m_frameRate, &rate);
    CExportQuickConfFrameRateDlg dialog(this);
    if (dialog.EditValue(&rate) == IDOK)
        CExportReservoirDlgHelper::FillFrameRateCombo(&m_frameRate, rate);
}

void CExportJpegConfigDlg::OnAspectMore() {
    double ratio = m_settings.jes_AspectRatio;
    CExportReservoirDlgHelper::GetRealFromCombo(&m_aspect, &ratio);
    CExportQuickConfAspectRatioDlg dialog(this);
    if (dialog.EditValue(&ratio) == IDOK)
        CExportReservoirDlgHelper::FillAspectRatioCombo(&m_aspect, ratio);
}

void CExportJpegConfigDlg::OnSampleRateMore() {
    uint32_t rate = SampleRateOfSettings();
    CExportReservoirDlgHelper::GetSampleRateFromCombo(&m_sampleRate, &rate);
    CExportQuickConfSampleRateDlg dialog(this);
    if (dialog.EditValue(&rate) == IDOK) {
        CExportReservoirDlgHelper::FillSampleRateCombo(&m_sampleRate, rate);
        RefreshAudio();
    }
}

void CExportJpegConfigDlg::OnNoAudio() {
    m_settings.jes_Content = IsDlgButtonChecked(IDC_JPEG_NO_AUDIO) ? 1 : 0;
    RefreshAudio();
}

// Changes the channel count within the stored format and nothing else; OnOK works out block size
// and byte rate again.
void CExportJpegConfigDlg::OnChannels() {
    WAVEFORMATEX f = JpegSettingsWaveFormat(m_settings);
    f.nChannels = IsDlgButtonChecked(IDC_JPEG_MONO) ? 1 : 2;
    SetJpegSettingsWaveFormat(&m_settings, f);
    RefreshAudio();
}

// Both boxes are read whichever was clicked, and other bits in jes_Corrections survive.
void CExportJpegConfigDlg::OnCorrection() {
    const auto take = [&](int id, uint32_t bit) {
        if (IsDlgButtonChecked(id))
            m_settings.jes_Corrections |= bit;
        else
            m_settings.jes_Corrections &= ~bit;
    };
    take(IDC_JPEG_JITTER, JES_CORRECT_JITTER);
    take(IDC_JPEG_SAMPLE_CORRECTION, JES_CORRECT_SAMPLE_RATE);
    RefreshCorrections();
}

void CExportJpegConfigDlg::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
    if (!bar || bar->GetDlgCtrlID() != IDC_JPEG_QUALITY) {
        CDialog::OnHScroll(code, position, bar);
        return;
    }
    int q = m_settings.jes_Quality;
    switch (code) {
    case SB_LINELEFT:
        q -= 1;
        break;
    case SB_LINERIGHT:
        q += 1;
        break;
    case SB_PAGELEFT:
        // A page step that would leave the range is not taken at all: from 5 a page left stays at
        // 5, and from 95 a page right stays at 95.
        if (q - 10 >= 0)
            q -= 10;
        break;
    case SB_PAGERIGHT:
        if (q + 10 <= 100)
            q += 10;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        q = int(position);
        break;
    case SB_LEFT:
        q = 0;
        break;
    case SB_RIGHT:
        q = 100;
        break;
    default:
        break;
    }
    // The clamp catches the single steps at the ends, such as 0 - 1. Windows does not move the
    // thumb by itself, so ShowQuality has to follow even when the value is unchanged.
    m_settings.jes_Quality = q < 0 ? 0 : q > 100 ? 100 : q;
    ShowQuality();
}

// All five combo boxes must give a value before anything is stored. If one does not, the dialog
// stays open and m_settings is as it was.
void CExportJpegConfigDlg::OnOK() {
    int32_t w = 0, h = 0, order = 0;
    double rate = 0, ratio = 0;
    uint32_t sampleRate = 0;
    if (!CExportReservoirDlgHelper::GetResolutionFromCombo(&m_resolution, &w, &h) ||
        !CExportReservoirDlgHelper::GetRealFromCombo(&m_frameRate, &rate) ||
        !CExportReservoirDlgHelper::GetRealFromCombo(&m_aspect, &ratio) ||
        !CExportReservoirDlgHelper::GetInterlaceFromCombo(&m_fieldOrder, &order) ||
        !CExportReservoirDlgHelper::GetSampleRateFromCombo(&m_sampleRate, &sampleRate))
        return;
    const uint16_t channels = IsDlgButtonChecked(IDC_JPEG_MONO) ? 1 : 2;
    // The format is built afresh as 16-bit PCM so that its derived fields agree: 44100 Hz stereo
    // gives a block of 4 bytes and 176400 bytes per second.
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = sampleRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = uint16_t(2 * channels);
    f.nAvgBytesPerSec = sampleRate * 2u * channels;
    f.cbSize = 0;
    std::memset(m_settings.jes_Reserved40 + sizeof m_settings.jes_Reserved40 - 12, 0, 12);
    SetJpegSettingsWaveFormat(&m_settings, f);
    m_settings.jes_Width = w;
    m_settings.jes_Height = h;
    m_settings.jes_FrameRate = rate;
    m_settings.jes_AspectRatio = ratio;
    m_settings.jes_FieldOrder = order;
    // Ends the dialog directly, without the UpdateData of CDialog::OnOK; the values were read from
    // the controls above.
    EndDialog(IDOK);
}
