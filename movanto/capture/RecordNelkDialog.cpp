// The audio recorder window "Enregistrement audio" (template 1014): the input device and quality
// lists, the file name and folder, the level meters, monitoring, record and stop. Each kept take
// goes into the movie it was opened over, at the cursor on the record track.
#include "capture/RecordNelk.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "audio/OfflineProcessing.h"
#include "core/AppServices.h"
#include "dialogs/DirDialog.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLookup.h"
#include "shell/MainFrame.h"
#include "views/DocCommands.h"

#include "win32/dialog.h"
#include "win32/commctrl.h"

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Puts a window on top of the program's one recording unit. OpenAudioRecorder creates the window
// or brings the existing one forward; StartUnit then opens the unit either to monitor the input or
// to record a take. The device's buffers come back to the main window and reach the unit through
// the hook set by ConnectAudioRecorder, and the unit's onBuffer callback drives the meters and the
// elapsed time. Monitoring and recording share that unit, so one has to be stopped before the
// other starts. Stopping closes the unit first and settles afterwards whether the take is kept.
// Everything runs on the GUI thread.
extern char** environ;

namespace {

constexpr UINT kTemplate = 1014;
// These ids tie the template to the code: a control added below is found again by OnCommand,
// GetDlgItem and the SafeSet helpers only through the same number.
constexpr int kDevice = 813, kFileName = 1197, kFolder = 1196, kBrowse = 874, kQuality = 1198, kFormat = 987,
              kReset = 1015, kPlayAlong = 308, kMonitor = 403, kMixer = 1017, kAdvanced = 1016, kLeft = 1200,
              kRight = 1201, kElapsed = 230, kCapacity = 306, kRecord = 1013, kStop = 32769;

class CCaptureAudioDlg;
// Does not own the window. The dialog deletes itself when its window goes, and its destructor
// clears this pointer.
CCaptureAudioDlg* g_recorder = nullptr; // GUI thread only

// Registers the dialog layout in code and does nothing when the template is already there, so each
// new recorder window may call it.
void RegisterRecorderTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(kTemplate)))
        return;
    const DWORD text = SS_LEFT | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 300;
    t.cy = 214;
    t.caption = "Enregistrement audio";
    t.AddItem("Static", "Enregistrement audio", text, 4284, 7, 4, 280, 10);
    t.AddItem("Static", "Pilote audio\xC2\xA0:", text, IDC_STATIC, 7, 20, 120, 8);
    // The height of a drop-down list includes its opened part, so 100 units here do not collide
    // with the controls placed below it.
    t.AddItem("ComboBox", "", list, kDevice, 7, 30, 286, 100);
    t.AddItem("Static", "Enregistrer le fichier audio sous\xC2\xA0:", text, IDC_STATIC, 7, 46, 200, 8);
    t.AddItem("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, kFileName, 7, 56, 286, 12);
    t.AddItem("Static", "Enregistrer dans le dossier suivant\xC2\xA0:", text, IDC_STATIC, 7, 72, 200, 8);
    t.AddItem("Static", "", text | SS_PATHELLIPSIS, kFolder, 7, 82, 260, 8);
    t.AddItem("Button", "...", button, kBrowse, 273, 80, 20, 12);
    t.AddItem("Static", "Qualité de l'enregistrement\xC2\xA0:", text, IDC_STATIC, 7, 98, 200, 8);
    t.AddItem("ComboBox", "", list, kQuality, 7, 108, 180, 100);
    t.AddItem("Button", "Réinitialiser", button, kReset, 193, 107, 100, 14);
    t.AddItem("Static", "", text, kFormat, 7, 124, 286, 8);
    t.AddItem("Button", "Lecture pendant enregistrement", check, kPlayAlong, 7, 136, 140, 10);
    t.AddItem("Button", "Écran", check, kMonitor, 150, 136, 50, 10);
    t.AddItem("Button", "Réglage...", button, kMixer, 203, 134, 44, 14);
    t.AddItem("Button", "Avancé...", button, kAdvanced, 249, 134, 44, 14);
    t.AddItem("Static", "L\xC2\xA0:", text, IDC_STATIC, 7, 154, 12, 8);
    t.AddItem("msctls_progress32", "", WS_VISIBLE | WS_BORDER, kLeft, 20, 153, 273, 8);
    t.AddItem("Static", "R\xC2\xA0:", text, IDC_STATIC, 7, 165, 12, 8);
    t.AddItem("msctls_progress32", "", WS_VISIBLE | WS_BORDER, kRight, 20, 164, 273, 8);
    t.AddItem("Static", "Durée d'enregistrement\xC2\xA0:", text, IDC_STATIC, 7, 178, 100, 8);
    t.AddItem("Static", "00:00:00:00", text, kElapsed, 110, 178, 60, 8);
    t.AddItem("Static", "Capacité d'enregistrement\xC2\xA0:", text, IDC_STATIC, 150, 178, 100, 8);
    t.AddItem("Static", "", text, kCapacity, 250, 178, 50, 8);
    t.AddItem("Button", "Enregistrer", button, kRecord, 7, 192, 70, 16);
    // Disabled from the start, because only a running take can be stopped; Record and Stop switch
    // it afterwards.
    t.AddItem("Button", "Stop", button | WS_DISABLED, kStop, 81, 192, 70, 16);
    // Carries IDOK, so closing by this button goes through OnOK, which saves the settings, and not
    // through OnCancel.
    t.AddItem("Button", "Fermer", button, IDOK, 223, 192, 70, 16);
    win32::RegisterDialogTemplate(kTemplate, t);
}

constexpr UINT kAdvancedTemplate = 1015;
constexpr int kAdvDriver = 1224, kAdvNormalise = 449, kAdvMono = 192, kAdvResample = 985;

void RegisterAdvancedTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(kAdvancedTemplate)))
        return;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 300;
    t.cy = 104;
    t.caption = "Paramètres d'enregistrement avancés";
    t.AddItem("Static", "", SS_LEFT | WS_VISIBLE, kAdvDriver, 7, 7, 286, 10);
    t.AddItem("Button", "Définir le volume maximum après enregistement (normaliser)", check, kAdvNormalise, 7,
              24, 286, 10);
    t.AddItem("Button", "Enregistrement mono", check, kAdvMono, 7, 38, 286, 10);
    t.AddItem("Button", "Ajustement en temps réel de l'échantillonnage au taux d'échant. du projet actuel",
              check, kAdvResample, 7, 52, 286, 10);
    t.AddItem("Button", "OK", button | BS_DEFPUSHBUTTON, IDOK, 167, 80, 60, 16);
    t.AddItem("Button", "Annuler", button, IDCANCEL, 233, 80, 60, 16);
    win32::RegisterDialogTemplate(kAdvancedTemplate, t);
}

// "Paramètres d'enregistrement avancés": normalising after recording, mono recording and the
// real-time resampling, shown over the device's name; what it holds counts only after OK.
class CCaptureAudioAdv : public CWOXRuvi_BeautyDialog {
public:
    CCaptureAudioAdv(CWnd* owner, const std::string& device, bool normalise, bool mono)
        : CWOXRuvi_BeautyDialog(kAdvancedTemplate, owner), normalise(normalise), mono(mono),
          m_device(device) {
        // Has to happen before DoModal looks the template up; the base constructor has been given
        // only its number.
        RegisterAdvancedTemplate();
    }
    BOOL OnInitDialog() override {
        CWOXRuvi_BeautyDialog::OnInitDialog();
        LoadDialogDescription("CCaptureAudioAdv.ini", TRUE, nullptr, TRUE);
        SafeSetDlgItemText(this, kAdvDriver, m_device.c_str());
        SafeCheckDlgButton(this, kAdvNormalise, normalise);
        SafeCheckDlgButton(this, kAdvMono, mono);
        // The recorder does not resample yet.
        SafeEnableDlgItem(this, kAdvResample, FALSE);
        return TRUE;
    }
    // Reads the boxes while the controls still exist. The caller picks the results up from the
    // public members after DoModal has returned.
    void OnOK() override {
        normalise = SafeIsDlgButtonChecked(this, kAdvNormalise) != 0;
        mono = SafeIsDlgButtonChecked(this, kAdvMono) != 0;
        CWOXRuvi_BeautyDialog::OnOK();
    }

    bool normalise, mono;

private:
    std::string m_device;
};

// Formats milliseconds as hours, minutes, seconds and hundredths: 3723450 ms gives "01:02:03:45".
// The last field is hundredths of a second, unlike the capacity text, which counts frames there.
// Hours are not wrapped at 24.
std::string TimeCode(int64_t ms) {
    char text[32];
    snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%02ld", long(ms / 3600000), long(ms / 60000 % 60),
             long(ms / 1000 % 60), long(ms % 1000 / 10));
    return text;
}

// The recorder window. At most one of m_recording and m_monitoring is true: Record stops the
// monitoring first, and ToggleMonitoring does nothing during a take. Both flags are set only once
// StartUnit has really started the unit, so callers read them to learn whether the start worked.
class CCaptureAudioDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CCaptureAudioDlg(ProjektInfo* target) : CWOXRuvi_BeautyDialog(kTemplate), m_target(target) {
        RegisterRecorderTemplate();
        CString folder;
        GetConfiguredDirectoryStr(2, nullptr, folder, 0);
        m_folder = folder.GetString();
        // The stored setting is an index into the rate table, or a rate in Hz given as a negative
        // number; SampleRateIndexFor turns both into an index.
        m_rateIndex = SampleRateIndexFor(CAppServices::ReadSettingInt("Record", "Samplingrate", 2));
        m_device = CAppServices::ReadSettingInt("Special", "RecordDevice", 0);
    }
    // The comparison matters for a dialog that failed to open: it is deleted before it was ever
    // stored in g_recorder.
    ~CCaptureAudioDlg() override {
        if (g_recorder == this)
            g_recorder = nullptr;
    }

    void SetTarget(ProjektInfo* target) { m_target = target; }

    BOOL OnInitDialog() override {
        CWOXRuvi_BeautyDialog::OnInitDialog();
        if (LoadDialogDescription("CCaptureAudioDlg.ini", TRUE, nullptr, TRUE))
            SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
        for (int id : {kLeft, kRight})
            if (CWnd* meter = GetDlgItem(id))
                meter->SendMessage(PBM_SETRANGE32, 0, 32767);
        // Playing the movie along is not part of the recorder yet.
        SafeEnableDlgItem(this, kPlayAlong, FALSE);
        // Comes before the displays, because by way of FillQualities and ApplyQuality it sets
        // m_rate, from which UpdateDisplays works out the capacity.
        FillDevices();
        ShowFileName();
        UpdateDisplays();
        return TRUE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kDevice && code == CBN_SELCHANGE) {
            OnDeviceChanged();
            return TRUE;
        }
        if (id == kQuality && code == CBN_SELCHANGE) {
            ApplyQuality();
            return TRUE;
        }
        // The two lists were handled above by their own notification code; from here on only
        // button clicks count, and other notifications go to the base class.
        if (code != BN_CLICKED)
            return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
        switch (id) {
        case kRecord:
            Record();
            return TRUE;
        case kStop:
            Stop(true);
            return TRUE;
        case kMonitor:
            ToggleMonitoring();
            return TRUE;
        case kReset:
            SelectDefaultQuality();
            return TRUE;
        case kMixer:
            RunRecordingMixer();
            return TRUE;
        case kBrowse:
            BrowseFolder();
            return TRUE;
        case kAdvanced:
            AdvancedSettings();
            return TRUE;
        default:
            break;
        }
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }

    // Escape stops a recording, only while this program is in front (the message reached us).
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_recording) {
            Stop(true);
            return TRUE;
        }
        // The letter keys work as shortcuts only outside the file name field, otherwise an N typed
        // into a name would start a recording. Escape is tested before this and does not depend on
        // the focus.
        if (msg->message == WM_KEYDOWN && GetFocus() != GetDlgItem(kFileName)) {
            if (!m_recording && msg->wParam == 'N') {
                Record();
                return TRUE;
            }
            if (m_recording && msg->wParam == 'S') {
                Stop(true);
                return TRUE;
            }
        }
        return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
    }

    void OnOK() override {
        // During a take an OK only ends the take, with the question about keeping it; the window
        // stays open and a second OK closes it.
        if (m_recording) {
            Stop(true);
            return;
        }
        StopMonitoring();
        CAppServices::WriteSettingInt("Record", "Samplingrate", m_rateIndex);
        CAppServices::WriteSettingInt("Special", "RecordDevice", m_device);
        // Must stay the last statement: destroying the window leads to PostNcDestroy, which
        // deletes this object.
        DestroyWindow();
    }
    void OnCancel() override {
        if (m_recording)
            Stop(false);
        // Needed even after Stop, which switches the monitoring on again when it was on before the
        // take.
        StopMonitoring();
        DestroyWindow();
    }
    // The window is modeless and created with new, so it frees itself here, after its last
    // message.
    void PostNcDestroy() override { delete this; }

    bool IsRecording() const { return m_recording; }

private:
    void FillDevices() {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kDevice));
        if (!combo)
            return;
        combo->ResetContent();
        const UINT count = waveInGetNumDevs();
        for (UINT i = 0; i < count; ++i) {
            WAVEINCAPSA caps{};
            // The item data keeps the wave-in number of the device, which OnDeviceChanged later
            // reads back into m_device.
            if (waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
                combo->SetItemData(combo->AddString(caps.szPname), i);
        }
        // A stored device number can point past the end of the list when fewer devices are
        // connected now; the first device is taken then.
        if (m_device < 0 || m_device >= combo->GetCount())
            m_device = 0;
        combo->SetCurSel(m_device);
        FillQualities();
    }

    // Rebuilds the quality list for the current device and keeps the chosen rate if the device
    // offers it. Otherwise the last entry numbered 3 or lower is selected, the same one that
    // SelectDefaultQuality returns to.
    void FillQualities() {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kQuality));
        if (!combo)
            return;
        combo->ResetContent();
        WAVEINCAPSA caps{};
        waveInGetDevCapsA(static_cast<UINT_PTR>(m_device), &caps, sizeof caps);
        m_lastOffered = -1;
        int select = -1;
        for (int entry : OfferedQualities(caps.dwFormats)) {
            const int item = combo->AddString(LoadResStringDefault(3261 + entry, ""));
            combo->SetItemData(item, entry);
            if (entry <= 3)
                m_lastOffered = item;
            if (QualityRate(entry) == RateOfIndex(m_rateIndex))
                select = item;
        }
        combo->SetCurSel(select >= 0 ? select : m_lastOffered);
        // Selecting an item from code sends no CBN_SELCHANGE, so the new rate has to be applied
        // explicitly.
        ApplyQuality();
    }

    void SelectDefaultQuality() {
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kQuality)); combo && m_lastOffered >= 0) {
            combo->SetCurSel(m_lastOffered);
            ApplyQuality();
        }
    }

    // Takes the rate from the selected entry and refreshes the texts. The unit is not touched:
    // rate and channel count are read by the next StartUnit.
    void ApplyQuality() {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kQuality));
        if (!combo || combo->GetCurSel() < 0)
            return;
        const int entry = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
        m_rate = QualityRate(entry);
        // The minus sign marks the value as a rate in Hz and not as an index: -44100 becomes index
        // 2.
        m_rateIndex = SampleRateIndexFor(-m_rate);
        // Every applied quality goes back to stereo, including the one applied after a change of
        // device. Mono therefore has to be chosen in the advanced settings after the quality.
        m_mono = false;
        SafeSetDlgItemText(this, kFormat, FormatQualityText(m_rate, m_mono).c_str());
        UpdateDisplays();
    }

    void OnDeviceChanged() {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kDevice));
        if (!combo || combo->GetCurSel() < 0)
            return;
        // Remembered before StopMonitoring clears the flag, so that monitoring can resume on the
        // new device.
        const bool monitoring = m_monitoring;
        if (m_recording)
            Stop(true);
        StopMonitoring();
        m_device = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
        FillQualities();
        if (monitoring)
            ToggleMonitoring();
    }

    // Works out the name of the next take, without extension. Text typed by the user serves as the
    // stem. An empty field, or one still holding the name proposed last, takes the stem from the
    // movie instead: a project file "Trip.abc" gives "Trip", and no movie gives "NEW".
    std::string NextFileName() {
        CString name;
        if (CWnd* edit = GetDlgItem(kFileName))
            edit->GetWindowText(name);
        std::string stem = name.GetString();
        if (stem.empty() || stem == m_shownName) {
            stem = m_target ? m_target->pi_FileName : "NEW";
            const size_t dot = stem.rfind('.');
            if (dot != std::string::npos)
                stem.resize(dot);
        }
        const std::string folder = m_folder;
        // A name counts as used when its WAV exists in the folder or a project of that name is
        // found in the program, so a take neither overwrites a file nor shares a name with a
        // loaded project.
        return MakeRecordFileName(stem, [&folder](const std::string& candidate) {
            return std::filesystem::exists(std::filesystem::path(folder) / (candidate + ".WAV")) ||
                   FindProjektByName((candidate + ".WAV").c_str(), 0) != nullptr;
        });
    }

    // « Avancé... »: the three settings, taken over only when the dialog ends with OK.
    void AdvancedSettings() {
        CString device;
        if (CWnd* combo = GetDlgItem(kDevice))
            combo->GetWindowText(device);
        CCaptureAudioAdv dialog(this, device.GetString(), m_normalise, m_mono);
        if (dialog.DoModal() != IDOK)
            return;
        m_normalise = dialog.normalise;
        m_mono = dialog.mono;
        SafeSetDlgItemText(this, kFormat, FormatQualityText(m_rate, m_mono).c_str());
        UpdateDisplays();
    }

    // « ... »: the recording folder, kept as the capture folder.
    void BrowseFolder() {
        char folder[MAX_PATH];
        // BrowseForFolder works on a plain buffer that it reads and overwrites; m_folder changes
        // only after the user has confirmed.
        snprintf(folder, sizeof folder, "%s", m_folder.c_str());
        if (!BrowseForFolder(3271, folder, GetSafeHwnd()))
            return;
        m_folder = folder;
        SetConfiguredDirectory(CONFIGURED_DIR_CAPTURE, nullptr, m_folder.c_str(), 0);
        // Which names are free depends on the folder, so the proposal is worked out again.
        ShowFileName();
        UpdateDisplays();
    }

    // Stores the proposal in m_shownName as well as in the field. NextFileName compares the two to
    // tell an untouched proposal from a typed name, so they have to be set together.
    void ShowFileName() {
        m_shownName = NextFileName();
        SafeSetDlgItemText(this, kFileName, m_shownName.c_str());
        SafeSetDlgItemText(this, kFolder, m_folder.c_str());
    }

    void UpdateDisplays() {
        SafeSetDlgItemText(this, kElapsed, TimeCode(m_elapsedMs).c_str());
        std::error_code ec;
        // The error_code overload does not throw, and when the folder cannot be queried the
        // previous capacity text stays. An empty folder means the current directory, which is also
        // where StartUnit's path would then lead.
        const auto space = std::filesystem::space(m_folder.empty() ? "." : m_folder, ec);
        if (!ec)
            SafeSetDlgItemText(
                this, kCapacity,
                FormatRecordCapacity(static_cast<int64_t>(space.available), !m_mono, m_rate, 25.0).c_str());
    }

    void ShowLevels(const RecordUnit& unit) {
        // A mono unit has only a left level, so both meters show it.
        const int levels[2] = {unit.levelLeft, unit.channels == 2 ? unit.levelRight : unit.levelLeft};
        for (int i = 0; i < 2; ++i)
            if (CWnd* meter = GetDlgItem(i ? kRight : kLeft))
                meter->SendMessage(PBM_SETPOS, static_cast<WPARAM>(levels[i]), 0);
        if (m_recording) {
            // The product is formed in 64 bits: in 32 bits it would overflow after about 2.1
            // million frames, roughly 49 seconds at 44100 Hz. 441000 frames at that rate give
            // 10000 ms.
            m_elapsedMs = int64_t(unit.framesWritten) * 1000 / std::max(1, unit.sampleRate);
            UpdateDisplays();
        }
    }

    // Starts the unit for monitoring or for a take in the order open, targets, preload, start. A
    // failing step undoes the earlier ones and leaves both flags false, which is how Record and
    // ToggleMonitoring notice it.
    void StartUnit(int kind, int32_t frames, int32_t buffers) {
        RecordUnit& unit = GlobalRecordUnit();
        // The device reports its buffers to the main window, where the wave-in hook picks them up;
        // this dialog is only the fallback when there is no main window.
        HWND main = AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : GetSafeHwnd();
        if (!OpenRecordUnit(&unit, m_rate, 16, kRecordToFile | (m_mono ? kRecordMono : kRecordStereo), 1,
                            m_device, main, frames, buffers, 1))
            return;
        unit.onBuffer = [this](RecordUnit& u) { ShowLevels(u); };
        if (kind == kRecordBuffer) {
            // Worked out again at the moment of recording, since the field or the folder's
            // contents may have changed since the name was shown.
            const std::string name = NextFileName();
            const std::string path = (std::filesystem::path(m_folder) / (name + ".WAV")).string();
            // The movie may have been closed while this window stayed open. In that case the take
            // is recorded to its file without a movie.
            ProjektInfo* a = IsOpenArrangement(m_target) ? m_target : nullptr;
            // Cursor and track are read once, here, so moving the cursor during the recording does
            // not move the take.
            const int32_t position = a ? GetCursorPosition(a) : 0;
            const int32_t track = a ? a->pi_CurrentTrack : 0;
            if (!PrepareRecordTargets(&unit, a, path, position, track)) {
                CloseRecordUnit(&unit);
                return;
            }
        }
        if (!PreloadRecordUnit(&unit, kind) || !StartAIU(&unit, 0)) {
            // Discards the take's files that PrepareRecordTargets has already opened, without an
            // undo step.
            FinishRecordTake(&unit, false, false);
            CloseRecordUnit(&unit);
            return;
        }
        (kind == kRecordBuffer ? m_recording : m_monitoring) = true;
    }

    void StopUnit() {
        RecordUnit& unit = GlobalRecordUnit();
        StopRecordUnit(&unit);
        CloseRecordUnit(&unit);
        // The callback holds a bare pointer to this dialog, which may be deleted soon after; a
        // later buffer must not reach it.
        unit.onBuffer = nullptr;
    }

    void ToggleMonitoring() {
        if (m_recording)
            return;
        if (m_monitoring) {
            StopMonitoring();
            m_monitorWasOn = false;
        } else {
            StartUnit(kMonitorBuffer, 4096, 2);
            // Remembers the user's choice apart from the current state. StopMonitoring leaves it
            // alone, so that Stop knows whether to resume monitoring after a take.
            m_monitorWasOn = m_monitoring;
        }
        // The box has already flipped itself on the click; this puts it back when monitoring could
        // not be started.
        SafeCheckDlgButton(this, kMonitor, m_monitoring);
    }

    void StopMonitoring() {
        if (!m_monitoring)
            return;
        StopUnit();
        m_monitoring = false;
        SafeCheckDlgButton(this, kMonitor, FALSE);
    }

    void Record() {
        if (m_recording)
            return;
        StopMonitoring();
        m_elapsedMs = 0;
        // Four buffers of 8192 frames hold about 743 ms at 44100 Hz, against about 186 ms for the
        // two of 4096 used in monitoring. Recording gets more reserve when the GUI thread is busy,
        // while the monitoring meters move more often.
        StartUnit(kRecordBuffer, 8192, 4);
        // Depends on the result of StartUnit: after a failed start m_recording is false and the
        // controls stay usable.
        SafeEnableDlgItems(this, !m_recording, kDevice, kMonitor, kRecord, kQuality, kReset, kAdvanced, IDOK,
                           kFileName, kBrowse);
        SafeEnableDlgItem(this, kStop, m_recording);
        if (m_recording)
            if (CWnd* stop = GetDlgItem(kStop))
                stop->SetFocus();
    }

    void Stop(bool ask) {
        if (!m_recording)
            return;
        // Cleared first, so that a buffer reported while the unit shuts down no longer advances
        // the elapsed time and a second call returns at once.
        m_recording = false;
        // The device is closed before the question appears, so nothing more is recorded while the
        // user decides. The unit's frame count and take data must survive the closing, as they are
        // used below.
        StopUnit();
        RecordUnit& unit = GlobalRecordUnit();
        // "Conserver cette prise ?" — « Utiliser » keeps, « Supprimer » discards.
        const bool keep = !ask || unit.framesWritten == 0 ? false : AskQuestionByID(1578, 1579, 1580);
        PlayListEntry* take = FinishRecordTake(&unit, keep, true);
        // Normalised after recording: the take's wave project to the common peak.
        if (take && m_normalise && take->ple_PI)
            NormaliseProjekt(take->ple_PI);
        SafeEnableDlgItems(this, TRUE, kDevice, kMonitor, kRecord, kQuality, kReset, kAdvanced, IDOK,
                           kFileName, kBrowse);
        SafeEnableDlgItem(this, kStop, FALSE);
        // A kept take has used up its name, so the next free one is proposed.
        ShowFileName();
        if (m_monitorWasOn)
            ToggleMonitoring();
    }

    // Not owned, and possibly closed in the meantime; StartUnit checks it with IsOpenArrangement
    // before recording into it.
    ProjektInfo* m_target = nullptr;
    std::string m_folder;
    std::string m_shownName;
    int m_rateIndex = 2;
    int32_t m_rate = 44100;
    int m_device = 0;
    // Position in the quality list, not an entry number; -1 while no entry qualifies as default.
    int m_lastOffered = -1;
    bool m_mono = false;
    bool m_normalise = false;
    bool m_recording = false;
    bool m_monitoring = false;
    bool m_monitorWasOn = false;
    int64_t m_elapsedMs = 0;
};

// Unpacks MM_WIM_DATA, which carries the device handle in wParam and the finished buffer's header
// in lParam.
LRESULT WaveInData(WPARAM wParam, LPARAM lParam) {
    OnWaveInData(reinterpret_cast<HWAVEIN>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
    return 0;
}

} // namespace

// There is at most one recorder window. The folder and the last parameter have no effect here; the
// folder comes from the configured directories.
CWnd* OpenAudioRecorder(ProjektInfo* project, CWnd* parent, const char* folder, int) {
    CountDocUse("Audio/Video Record", "MODULES");
    if (!g_recorder) {
        auto* dialog = new CCaptureAudioDlg(project);
        if (!dialog->CreateModeless(kTemplate, parent ? parent : AfxGetMainWnd())) {
            delete dialog;
            return nullptr;
        }
        g_recorder = dialog;
    }
    // Also redirects a window that was already open to the given movie. The name shown is not
    // refreshed, but an untouched proposal is worked out from the new movie when recording starts.
    g_recorder->SetTarget(project);
    (void)folder;
    g_recorder->ShowWindow(SW_SHOW);
    g_recorder->SetActiveWindow();
    return g_recorder;
}

void CloseAudioRecorder() {
    // Sent and not posted, so the message has been handled when this function returns.
    if (g_recorder && g_recorder->GetSafeHwnd())
        g_recorder->SendMessage(WM_CLOSE);
}

int RunRecordingMixer() {
    const char* mixer = "/usr/bin/pavucontrol";
    if (access(mixer, X_OK) == 0) {
        char tab[] = "--tab=4";
        // The argument list needs modifiable strings and a closing null pointer, which is why the
        // option sits in a local array.
        char* argv[] = {const_cast<char*>(mixer), tab, nullptr};
        pid_t pid = 0;
        // Returns 0 on success and an error number otherwise. The program's own environment is
        // passed on, so the mixer finds the same display and sound session. A missing mixer and a
        // failed start both end in the message below.
        if (posix_spawn(&pid, mixer, nullptr, nullptr, argv, environ) == 0) {
            GlobalLogPrintfOwnLevel("recording mixer started: %s", mixer);
            return 1;
        }
    }
    RequesterMessage(LoadResStringDefault(3303, ""));
    return 0;
}

// Has to be connected before the unit is started, because the finished buffers get from the main
// window to the unit through this hook.
void ConnectAudioRecorder(bool connect) {
    SetWaveInDataHook(connect ? &WaveInData : nullptr);
}
