/*
 * Runs the capture dialog: it lists the devices, previews the chosen one, records takes or
 * snapshots and saves the choices. Choosing a video device opens a controller, binds the sound
 * device and fills the presets, so the later steps all work through m_controller and m_generic,
 * two pointers to one object. Preview and take use the same controller, so the preview is stopped
 * before the record graph is built, and StopRecording starts it again. StartRecording checks
 * folder, limit and file name, then begins the take itself or leaves it to the screen panel, whose
 * start code reaches BeginTake. Timer ticks drive the timed start, the statistics, the time limit
 * and the stop for lack of space.
 */
#include "capture/CaptureDlg.h"

#include "capture/CCaptureAdv.h"
#include "capture/CaptureDeviceLists.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureOptions.h"
#include "capture/ControllerFactory.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"
#include "capture/ScreenCaptureDlg.h"
#include "capture/ScreenCaptureRules.h"
#include "core/AppServices.h"
#include "core/ConfigPathText.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/ProgramOptionBits.h"
#include "core/TextHelpers.h"
#include "dialogs/DirDialog.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "views/DocumentRoutines.h"

#include "win32/dialog.h"

#include <mmsystem.h>
#include <uuids.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Fires every 100 ms and refreshes the statistics of a running take.
constexpr UINT_PTR kTimerStatistics = 1;
// OnCaptureTimer returns at once for this id, before it looks at the take or the timed start.
constexpr UINT_PTR kTimerInterval = 2;
// Fires once a second; on this tick the free space is measured on the disk, where the 100 ms ticks
// may go by an estimate.
constexpr UINT_PTR kTimerCpu = 3;
// Fires every 200 ms; during a take it refreshes just the two level texts and leaves the
// statistics alone.
constexpr UINT_PTR kTimerLevels = 2091;

// The open dialog (GUI thread only).
CCaptureDlg* g_openDialog = nullptr; // GUI thread only

std::string Text(UINT id) {
    return LoadResText(id);
}

// The resource text itself is the format string, so it may ask for one string argument and no
// more.
CString Format(UINT id, const char* value) {
    CString out;
    out.Format(Text(id).c_str(), value);
    return out;
}

// WS_VISIBLE is missing from both style words because RegisterCaptureDialogTemplates adds it to
// the finished items in one loop.
const DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
const DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The wait cursor while a device or a graph is being changed.
struct WaitCursor {
    // SetCursor answers the cursor it replaces, so this initialiser both shows the wait cursor and
    // keeps the old one. The old one returns at the end of the scope; TakeSnapshot closes that
    // scope before its message boxes, so they appear with the normal cursor.
    HCURSOR before = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    ~WaitCursor() { ::SetCursor(before); }
};

// The preview rectangle when the template lacks its control.
constexpr RECT kFallbackPreview{200, 20, 560, 308};

// A folder that does not exist also answers true here, so callers test for a directory first to
// show the right message.
bool FolderIsReadOnly(const std::string& folder) {
    return ::access(folder.c_str(), W_OK) != 0;
}

// Only a regular file counts: a directory of the same name answers false, while a link is followed
// to its target.
bool FileExistsOnDisk(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// -1 tells a path that cannot be read from an empty file, whose size is 0.
int64_t FileSizeOnDisk(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Counts the bytes this user may still write, which can be fewer than the bytes free on the
// volume. An empty folder means the working directory. A failed query answers 0, which looks the
// same as a full disk to the callers.
int64_t FreeBytesOf(const std::string& folder) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExA(folder.empty() ? "." : folder.c_str(), &available, &total, &free))
        return 0;
    return static_cast<int64_t>(available.QuadPart);
}

// The frames and bytes a statistics filter counted.
int64_t StatisticsFrames(const CaptureProgress& p) {
    // The frame count is the eight bytes at offset 16 of the record. Copying them with memcpy
    // avoids alignment and aliasing trouble, but the offset has to be changed together with the
    // layout of CaptureProgress.
    int64_t frames = 0;
    std::memcpy(&frames, reinterpret_cast<const uint8_t*>(&p) + 16, sizeof frames);
    return frames;
}
// The byte count lies at offset 8, directly before the frame count.
int64_t StatisticsBytes(const CaptureProgress& p) {
    int64_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(&p) + 8, sizeof bytes);
    return bytes;
}

// The frames the device's capture pin dropped, 0 when it does not say.
int64_t DroppedFrames(CDirectShowController* controller) {
    IPin* pin = nullptr;
    if (!controller || controller->GetCapturePin(&pin) != S_OK || !pin)
        return 0;
    IAMDroppedFrames* dropped = nullptr;
    long count = 0;
    if (SUCCEEDED(pin->QueryInterface(IID_IAMDroppedFrames, reinterpret_cast<void**>(&dropped))) && dropped) {
        // A failed call promises nothing about its out value, so the count is put back to 0.
        if (FAILED(dropped->GetNumDropped(&count)))
            count = 0;
        dropped->Release();
    }
    pin->Release();
    return count;
}

// Compares the device numbers of the folder and of the root, so any folder on the root file system
// counts, however deep. If either cannot be read the answer is false.
bool OnSystemDrive(const std::string& folder) {
    struct stat a {
    }, b{};
    return ::stat(folder.c_str(), &a) == 0 && ::stat("/", &b) == 0 && a.st_dev == b.st_dev;
}

// Takes both kinds of separator and drops the last one: "/video/take" gives "/video". A bare name
// gives an empty folder, and so does "/take", whose separator stands at position 0; StartRecording
// refuses an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The counterpart of FolderOf: "/video/take" gives "take" and a bare name comes back whole. A path
// ending in a separator gives an empty name, which StartRecording refuses.
std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CString ComboText(CWnd* combo) {
    CString text;
    if (!combo)
        return text;
    const int index = static_cast<int>(combo->SendMessage(CB_GETCURSEL));
    // CB_ERR is negative and means that nothing is selected.
    if (index < 0)
        return text;
    const int length = static_cast<int>(combo->SendMessage(CB_GETLBTEXTLEN, index));
    if (length > 0) {
        // CB_GETLBTEXTLEN leaves out the closing zero that CB_GETLBTEXT writes, hence the extra
        // byte.
        std::string buffer(static_cast<size_t>(length) + 1, '\0');
        combo->SendMessage(CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
        text = buffer.c_str();
    }
    return text;
}

} // namespace

// ---- Settings ----

void LoadCaptureDialogSettings(const char* section, CaptureDialogSettings* s) {
    // Without a settings file the record keeps what the caller put in. With one, most keys fall
    // back to the value already in the record, so the caller has to fill in defaults first.
    if (!s || CAppServices::GetSettingsFile().IsEmpty())
        return;
    s->videoDriver = CAppServices::ReadSettingString(section, "VideoDriver", s->videoDriver);
    s->deviceDescription =
        CAppServices::ReadSettingString(section, "DeviceDescription", s->deviceDescription);
    s->audioDriver = CAppServices::ReadSettingString(section, "AudioDriver", s->audioDriver);
    s->x = CAppServices::ReadSettingInt(section, "X", s->x);
    s->y = CAppServices::ReadSettingInt(section, "Y", s->y);
    // The rate is kept as text because an integer setting would lose its fraction. An absent key
    // reads as empty and leaves the caller's value.
    const CString rate = CAppServices::ReadSettingString(section, "FRAMERATE", "");
    s->frameRate = rate.IsEmpty() ? s->frameRate : std::atof(rate);
    s->quality = CAppServices::ReadSettingInt(section, "QUALITY", s->quality);
    s->timeLimit = CAppServices::ReadSettingInt(section, "TIMELIMIT", s->timeLimit);
    s->flags =
        static_cast<uint32_t>(CAppServices::ReadSettingInt(section, "FLAGS", static_cast<int>(s->flags)));
    // Unlike the other keys, the two inputs fall back to fixed numbers and overwrite whatever the
    // record held.
    s->videoInput = CAppServices::ReadSettingInt(section, "VideoInput", 2);
    s->audioInput = CAppServices::ReadSettingInt(section, "AudioInput", 4097);
}

void SaveCaptureDialogSettings(const char* section, const CaptureDialogSettings& s) {
    if (CAppServices::GetSettingsFile().IsEmpty())
        return;
    CAppServices::WriteSettingString(section, "VideoDriver", s.videoDriver);
    CAppServices::WriteSettingString(section, "DeviceDescription", s.deviceDescription);
    CAppServices::WriteSettingString(section, "AudioDriver", s.audioDriver);
    CAppServices::WriteSettingInt(section, "X", s.x);
    CAppServices::WriteSettingInt(section, "Y", s.y);
    char rate[64];
    // OnOK stores the duration of a frame in seconds, so the value is small: 25 pictures a second
    // are written as 0.0400000000. Ten decimals keep the 100 ns steps the duration is counted in.
    std::snprintf(rate, sizeof rate, "%2.10f", s.frameRate);
    CAppServices::WriteSettingString(section, "FRAMERATE", rate);
    CAppServices::WriteSettingInt(section, "QUALITY", s.quality);
    CAppServices::WriteSettingInt(section, "TIMELIMIT", s.timeLimit);
    CAppServices::WriteSettingInt(section, "FLAGS", static_cast<int>(s.flags));
    // A source of 0 is not written, so the last real source stays in the file and is read again
    // next time.
    if (s.videoInput)
        CAppServices::WriteSettingInt(section, "VideoInput", s.videoInput);
    if (s.audioInput)
        CAppServices::WriteSettingInt(section, "AudioInput", s.audioInput);
}

// ---- The template ----

void RegisterCaptureDialogTemplates() {
    // Every dialog object calls this from its constructor; only the first call builds the
    // template.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_CAPTURE_VIDEO)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_CLIPCHILDREN;
    t.cx = 470;
    t.cy = 300;
    t.caption = Text(7091);
    t.AddItem("Static", Text(7091), SS_LEFT, IDC_CAPTURE_TITLE, 7, 4, 300, 10);
    // The preview on the left, the device and file choices on the right.
    t.AddItem("Static", "", SS_BLACKRECT, IDC_CAPTURE_PREVIEW_AREA, 7, 18, 240, 180);
    t.AddItem("Button", "Vidéo", kCheck, IDC_CAPTURE_PREVIEW_VIDEO, 7, 202, 50, 10);
    t.AddItem("Button", "Audio", kCheck, IDC_CAPTURE_PREVIEW_AUDIO, 60, 202, 50, 10);
    t.AddItem("Button", "Enregistrement audio", kCheck, IDC_CAPTURE_RECORD_AUDIO, 113, 202, 90, 10);
    t.AddItem("Static", Text(3652), SS_LEFT, IDC_CAPTURE_NORM, 210, 202, 37, 10);
    // Left edge of the right-hand column; the controls in it are placed relative to this value.
    const short r = 256;
    // The bytes C2 A0 are a no-break space in UTF-8, which keeps the colon on the line of its
    // word.
    t.AddItem("Static", "Périphérique vidéo\xC2\xA0:", SS_LEFT, IDC_STATIC, r, 18, 200, 8);
    // The height of a drop-down list counts the opened list as well, so 120 is not the height of
    // the closed field.
    t.AddItem("ComboBox", "", kList, IDC_CAPTURE_VIDEO_DEVICE, r, 28, 207, 120);
    t.AddItem("Static", "Périphérique audio\xC2\xA0:", SS_LEFT, IDC_STATIC, r, 44, 200, 8);
    t.AddItem("ComboBox", "", kList, IDC_CAPTURE_AUDIO_DEVICE, r, 54, 207, 120);
    t.AddItem("Static", "Préréglage\xC2\xA0:", SS_LEFT, IDC_STATIC, r, 70, 200, 8);
    t.AddItem("ComboBox", "", kList, IDC_CAPTURE_PRESET, r, 80, 207, 160);
    t.AddItem("Static", "", SS_LEFT, IDC_CAPTURE_PRESET_TEXT, r, 96, 207, 18);
    // This label is addressed by its bare number: UpdateChannelControls shows or hides 2190
    // together with the tuner buttons.
    t.AddItem("Static", "Entrée\xC2\xA0:", SS_LEFT, 2190, r, 118, 30, 8);
    t.AddItem("Static", "", SS_LEFT, IDC_CAPTURE_INPUT_LABEL, r + 32, 118, 60, 8);
    t.AddItem("Button", "+", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_CHANNEL_UP, r + 94, 116, 14, 12);
    t.AddItem("Button", "-", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_CHANNEL_DOWN, r + 110, 116, 14, 12);
    t.AddItem("Button", "Paramètres tuner", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_TUNER, r + 127, 116, 80,
              12);
    t.AddItem("Static", "Nom\xC2\xA0:", SS_LEFT, IDC_STATIC, r, 134, 30, 8);
    t.AddItem("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, IDC_CAPTURE_NAME, r + 32, 132, 175, 12);
    t.AddItem("Static", "Dossier\xC2\xA0:", SS_LEFT, IDC_STATIC, r, 150, 30, 8);
    t.AddItem("Static", "", SS_LEFT | SS_PATHELLIPSIS, IDC_CAPTURE_FOLDER, r + 32, 150, 155, 8);
    t.AddItem("Button", "...", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_BROWSE, r + 190, 148, 17, 12);
    t.AddItem("Button", "Limitation du temps\xC2\xA0:", kCheck, IDC_CAPTURE_LIMIT, r, 166, 90, 10);
    t.AddItem("Edit", "", ES_NUMBER | WS_BORDER | WS_TABSTOP, IDC_CAPTURE_LIMIT_MINUTES, r + 94, 165, 30, 12);
    t.AddItem("Static", "min.", SS_LEFT, IDC_CAPTURE_LIMIT_UNIT, r + 128, 167, 20, 8);
    t.AddItem("Button", "Activé Démarrage\xC2\xA0:", kCheck, IDC_CAPTURE_TIMED_START, r, 182, 90, 10);
    t.AddItem("Edit", "00:00:00", WS_BORDER | WS_TABSTOP, IDC_CAPTURE_START_TIME, r + 94, 181, 50, 12);
    // Record, stop, snapshot.
    t.AddItem("Button", "Enregistrer", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_RECORD, r, 200, 66, 16);
    t.AddItem("Button", "Stop", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_STOP, r + 70, 200, 66, 16);
    t.AddItem("Button", "Instantané\xC2\xA0!", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_SNAPSHOT, r + 140, 200,
              67, 16);
    // The statistics.
    struct Line {
        int label;
        const char* text;
        int value;
    };
    // The label ids do not follow their texts: IDC_CAPTURE_AUDIO_LABEL stands beside the disk use
    // and IDC_CAPTURE_VIDEO_LABEL beside the sound size. UpdateOutputTypeLabels hides these two
    // rows together, and IDC_CAPTURE_OUTPUT_LABEL is the one whose text it changes.
    const Line lines[] = {
        {IDC_STATIC, "Durée\xC2\xA0:", IDC_CAPTURE_DURATION},
        {IDC_STATIC, "Espace libre\xC2\xA0:", IDC_CAPTURE_FREE_SPACE},
        {IDC_CAPTURE_AUDIO_LABEL, "Utilisation du disque\xC2\xA0:", IDC_CAPTURE_DISK_USE},
        {IDC_CAPTURE_VIDEO_LABEL, "Audio\xC2\xA0:", IDC_CAPTURE_AUDIO_SIZE},
        {IDC_CAPTURE_OUTPUT_LABEL, "Enregistrement vidéo\xC2\xA0:", IDC_CAPTURE_VIDEO_SIZE},
        {IDC_STATIC, "Images\xC2\xA0:", IDC_CAPTURE_FRAMES},
        {IDC_STATIC, "CPU\xC2\xA0:", IDC_CAPTURE_CPU},
    };
    short y = 222;
    // Even entries go left and odd ones right, and y moves on after an odd entry. The seventh
    // entry is even, so y still names its row, 222 + 3 * 11 = 255, when the loop ends.
    for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
        const short x = static_cast<short>(i % 2 ? 240 : 7);
        t.AddItem("Static", lines[i].text, SS_LEFT, lines[i].label, x, y, 90, 8);
        t.AddItem("Static", "", SS_LEFT, lines[i].value, static_cast<short>(x + 92), y, 130, 8);
        if (i % 2)
            y = static_cast<short>(y + 11);
    }
    // Shown with Shift held while the dialog opens.
    const Line hidden[] = {{1236, "Images insérées\xC2\xA0:", 1126},
                           {1235, "Images perdues\xC2\xA0:", 1127},
                           {1237, "Fréquence finale\xC2\xA0:", IDC_CAPTURE_END_SAMPLE_RATE},
                           {1238, "Images/s finales\xC2\xA0:", IDC_CAPTURE_END_FRAME_RATE}};
    for (size_t i = 0; i < 4; ++i) {
        const short x = static_cast<short>(i % 2 ? 240 : 7);
        // Continues below the last statistics row: with y at 255 the first pair stands at 266 and
        // the second at 277.
        const short hy = static_cast<short>(y + 11 + 11 * short(i / 2));
        // AddItem hands back the stored item, so the label's style can be changed in place.
        t.AddItem("Static", hidden[i].text, SS_LEFT, hidden[i].label, x, hy, 90, 8).style &= ~WS_VISIBLE;
        t.AddItem("Static", "0", SS_LEFT, hidden[i].value, static_cast<short>(x + 92), hy, 130, 8);
    }
    t.AddItem("Button", "Configuration...", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_CONFIGURE, 7, 280, 70,
              14);
    t.AddItem("Button", "Avancé...", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_ADVANCED, 80, 280, 50, 14);
    t.AddItem("Button", "Réglage...", BS_PUSHBUTTON | WS_TABSTOP, IDC_CAPTURE_MIXER, 133, 280, 50, 14);
    t.AddItem("Button", "Édition après l'enregistrement...", BS_PUSHBUTTON | WS_TABSTOP,
              IDC_CAPTURE_EDIT_AFTER, 186, 280, 130, 14);
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 356, 280, 50, 14);
    t.AddItem("Button", "Annuler", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 413, 280, 50, 14);
    // The labels 1235 to 1238 are left out so that they stay invisible. Value fields such as 1126
    // and 1127 do become visible here, and OnInitDialog hides them unless Shift is held.
    for (win32::DialogItemTemplate& item : t.items)
        if (item.id < 1235 || item.id > 1238)
            item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_CAPTURE_VIDEO, t);
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(CCaptureDlg, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCaptureDlg::CCaptureDlg(int templateId, CWnd* parent, int32_t modeValue, int optionFlags)
    : CWOXRuvi_BeautyDialog(static_cast<UINT>(templateId), parent), CCaptureFileManager(this),
      m_templateId(templateId), m_optionFlags(SettleCaptureOptionFlags(templateId, optionFlags)),
      m_modeValue(modeValue) {
    // The template has to be registered before the window is created from its id.
    RegisterCaptureDialogTemplates();
    CString folder;
    // Directory 2 is also the one OnDestroy writes back, so a new dialog starts in the folder the
    // last one used.
    GetConfiguredDirectoryStr(2, nullptr, folder, 0);
    m_capturePath = std::string(folder.GetString());
    // The name is appended directly, so the folder needs a closing separator. An empty folder gets
    // none: the path is then a bare name, not a file in the root.
    if (!m_capturePath.empty() && m_capturePath.back() != '/')
        m_capturePath += '/';
    m_capturePath += CaptureDefaultName(Text(1673).c_str());
    AdvanceCapturePath();
}

CCaptureDlg::~CCaptureDlg() {
    // Covers a dialog that goes away with a take still held; StopRecording normally has released
    // it and cleared the pointer.
    if (m_currentTake)
        m_currentTake->Release();
    // Returns at once when OnDestroy has already closed the controller.
    CloseController();
}

// Set at the end of a successful OnInitDialog and cleared in OnDestroy, so the answer is null
// while the dialog is still being built. The pointer gives no ownership.
CCaptureDlg* GetOpenCaptureDialog() {
    return g_openDialog;
}

// The answer carries the reference QueryInterface added, and the caller has to release it. It is
// null without an open dialog, without a controller or when the controller has no exporter.
IUnknown* GetCurrentCaptureExporter() {
    auto* controller =
        g_openDialog ? dynamic_cast<CDirectShowController*>(g_openDialog->Controller()) : nullptr;
    IWOXVideoExport* exporter = controller ? controller->Exporter() : nullptr;
    IUnknown* out = nullptr;
    if (exporter && FAILED(exporter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&out))))
        out = nullptr;
    return out;
}

INT_PTR CCaptureDlg::DoModal() {
    // With the count at 0, SendTimeLimit sends the first limit of this run even if it equals the
    // last one sent before.
    m_limitSentCount = 0;
    m_modal = true;
    return CWOXRuvi_BeautyDialog::DoModal();
}

void CCaptureDlg::SetTargetProject(ProjektInfo* project) {
    m_target = project;
}

// Only a running take has flags here. The -1 without one has every bit set, so callers must
// compare with it before they test single bits.
int32_t CCaptureDlg::GetCurrentTakeFlags() {
    if (!m_currentTake)
        return -1;
    return static_cast<int32_t>(m_currentTake->Info().flags);
}

BOOL CCaptureDlg::IsTakeReady(RecordItem* take) {
    return TakeHasFiles(take);
}

// The controller reports here, since OpenController registers the dialog as its level listener.
// Codes or sizes that are not handled are ignored and still answer S_OK.
STDMETHODIMP CCaptureDlg::SetMode(uint32_t code, void* data, int32_t size) {
    if (!data)
        return E_POINTER;
    const int32_t* words = static_cast<const int32_t*>(data);
    // The size is tested along with the code because words[2] is only readable when the caller
    // passed three 32-bit values.
    if (code == 1019 && size == 12) {
        m_leftLevel = words[1];
        m_rightLevel = words[2];
    } else if (code == 1020 && size == 4 && words[0] < 0 && m_recording && GetSafeHwnd()) {
        // Posted, not called directly: StopRecording takes down the graph, and that must not
        // happen inside a call that may come from it. WindowProc receives the code and stops the
        // take.
        PostMessage(WM_CAPTURE_ENGINE_CODE, 1020, 0);
    }
    return S_OK;
}

// Answers false while no device is open.
bool CCaptureDlg::IsScreenDevice() const {
    return m_generic && m_generic->IsScreenCaptureDevice();
}

std::string CCaptureDlg::CaptureFolder() const {
    return FolderOf(m_capturePath);
}

// The path carries no extension; the video extension or ".jpg" is added where a file is made. If
// no unique name is found the old path stays.
void CCaptureDlg::AdvanceCapturePath() {
    char unique[MAX_PATH] = {};
    if (MakeUniqueFileName(unique, sizeof unique, m_capturePath.c_str(), false, true, false, false))
        m_capturePath = unique;
}

void CCaptureDlg::RefreshNameControls() {
    const std::string name = NameOf(m_capturePath);
    SafeSetDlgItemText(this, IDC_CAPTURE_NAME, name.c_str());
    SafeSetDlgItemText(this, IDC_CAPTURE_NAME2, name.c_str());
    SafeSetDlgItemText(this, IDC_CAPTURE_FOLDER, CaptureFolder().c_str());
    // Folder and name share a budget of 247 characters: a folder of 47 leaves 200 for the name.
    // The lower bound of 1 matters because EM_LIMITTEXT takes 0 as a request for the largest
    // limit, not for none.
    const int limit = 247 - static_cast<int>(CaptureFolder().size());
    for (int id : {IDC_CAPTURE_NAME, IDC_CAPTURE_NAME2})
        if (CWnd* edit = GetDlgItem(id))
            edit->SendMessage(EM_LIMITTEXT, limit > 1 ? limit : 1);
}

void CCaptureDlg::RefreshFreeSpace() {
    // Shown in whole megabytes, rounded down: 1572864 bytes appear as 1.
    const int64_t free = FreeBytesOf(CaptureFolder());
    SafeSetDlgItemText(this, IDC_CAPTURE_FREE_SPACE,
                       Format(3252, CaptureGroupedNumber(free / (1024 * 1024)).c_str()));
}

BOOL CCaptureDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Everything after this relies on a main window; TRUE only leaves the focus to the system, as
    // the dialog is ending anyway.
    if (!AfxGetMainWnd()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The skin dresses the caption; without it the template's plain controls stay.
    if (LoadDialogDescription(CaptureDialogSkinFile(m_templateId, m_optionFlags), TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    const char* section = CaptureSettingsSection(m_optionFlags);
    m_settings = CaptureDialogSettings{};
    LoadCaptureDialogSettings(section, &m_settings);
    // No stored settings: a first start records sound and shows the picture, but does not play the
    // sound.
    if (!m_settings.Loaded()) {
        SafeCheckDlgButton(this, IDC_CAPTURE_RECORD_AUDIO, TRUE);
        SafeCheckDlgButton(this, IDC_CAPTURE_PREVIEW_AUDIO, FALSE);
        SafeCheckDlgButton(this, IDC_CAPTURE_PREVIEW_VIDEO, TRUE);
    } else {
        // The bits are those OnOK puts together: 1 records sound, 2 previews sound, 4 previews the
        // picture.
        SafeCheckDlgButton(this, IDC_CAPTURE_RECORD_AUDIO, (m_settings.flags & 1) != 0);
        SafeCheckDlgButton(this, IDC_CAPTURE_PREVIEW_VIDEO, (m_settings.flags & 4) != 0);
        SafeCheckDlgButton(this, IDC_CAPTURE_PREVIEW_AUDIO, (m_settings.flags & 2) != 0);
    }
    RefreshNameControls();
    FillDeviceCombo(false);
    CWnd* video = GetDlgItem(IDC_CAPTURE_VIDEO_DEVICE);
    // With no device at all there is nothing to preview or record, so the dialog closes itself
    // after the message.
    if (!video || video->SendMessage(CB_GETCOUNT) <= 0) {
        ShowMessageByID(7584, MB_OK | MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The first entry is the fallback when the stored device is no longer connected.
    video->SendMessage(CB_SETCURSEL, 0);
    if (m_settings.Loaded() && !m_settings.videoDriver.IsEmpty()) {
        // CB_FINDSTRING compares only the beginning of an entry, so the stored name is found
        // although the entry goes on with a bus suffix such as " (USB - DShow)". Starting at -1
        // searches from the first entry.
        const int at = static_cast<int>(
            video->SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(m_settings.videoDriver.GetString())));
        if (at >= 0)
            video->SendMessage(CB_SETCURSEL, at);
    }
    // False asks for the stored sound device too. The result is not used: if this device is
    // refused, the dialog stays open and another can be chosen.
    ChangeVideoDevice(false);
    SafeCheckDlgButton(this, IDC_CAPTURE_LIMIT, FALSE);
    SafeCheckDlgButton(this, IDC_CAPTURE_TIMED_START, FALSE);
    SafeEnableDlgItem(this, IDC_CAPTURE_LIMIT_MINUTES, FALSE);
    SafeEnableDlgItem(this, IDC_CAPTURE_START_TIME, FALSE);
    SafeEnableDlgItem(this, IDC_CAPTURE_STOP, FALSE);
    RefreshFreeSpace();
    CString zero;
    // Text 3253 takes a string and a long, the frames and the dropped frames; OnCaptureTimer fills
    // the same format.
    zero.Format(Text(3253).c_str(), "0", 0L);
    SafeSetDlgItemText(this, IDC_CAPTURE_FRAMES, zero);
    SafeSetDlgItemText(this, IDC_CAPTURE_AUDIO_SIZE, Format(3250, "0"));
    SafeSetDlgItemText(this, IDC_CAPTURE_VIDEO_SIZE, Format(3251, "0"));
    // The high bit of GetKeyState tells that the key is held down.
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    for (int id : {1235, 1127, 1236, 1126, 1237, 1128, 1238, 1129})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(shift ? SW_SHOW : SW_HIDE);
    SafeSetDlgItemText(this, IDC_CAPTURE_NORM, Text(3652).c_str());
    SetTimer(kTimerStatistics, 100, nullptr);
    SetTimer(kTimerCpu, 1000, nullptr);
    const std::string title = Text(CaptureDialogTitleId(m_templateId, m_optionFlags));
    SetWindowText(title.c_str());
    SafeSetDlgItemText(this, IDC_CAPTURE_TITLE, title.c_str());
    // What the program does not offer yet stays greyed.
    for (int id : {IDC_CAPTURE_CONFIGURE, IDC_CAPTURE_MIXER})
        SafeEnableDlgItem(this, id, FALSE);
    UpdateChannelControls();
    SetRecordingControls(false);
    m_previewRunning = false;
    // ChangeVideoDevice opens the device and applies the preset but starts no preview, so the
    // first one begins here, after the controls have been set.
    RestartPreview(true);
    SetTimer(kTimerLevels, 200, nullptr);
    CenterWindow(AfxGetMainWnd());
    g_openDialog = this;
    return TRUE;
}

void CCaptureDlg::FillDeviceCombo(bool audio) {
    CWnd* combo = GetDlgItem(audio ? IDC_CAPTURE_AUDIO_DEVICE : IDC_CAPTURE_VIDEO_DEVICE);
    if (!combo)
        return;
    // Each entry's data is a moniker with a reference of its own. CB_RESETCONTENT discards the
    // pointers, so they have to be released before it.
    ReleaseDeviceCombo(audio ? IDC_CAPTURE_AUDIO_DEVICE : IDC_CAPTURE_VIDEO_DEVICE);
    combo->SendMessage(CB_RESETCONTENT);
    const HWND h = combo->GetSafeHwnd();
    if (audio) {
        FillAudioDeviceList(h, FALSE, m_generic);
        return;
    }
    if (m_optionFlags & CAPTURE_OPT_VIDEO_DEVICES) {
        FillVideoDeviceList(h, FALSE, TRUE, CLSID_VideoInputDeviceCategory, m_generic, FALSE);
        // This mode appends a second listing of the same category, restricted to DV devices, below
        // the normal one.
        if (m_modeValue == 34175)
            FillVideoDeviceList(h, FALSE, TRUE, CLSID_VideoInputDeviceCategory, m_generic, TRUE);
    }
    // The screen source comes last in the list, and the single-frames template does not offer it.
    if ((m_optionFlags & CAPTURE_OPT_SCREEN) && m_templateId != IDD_CAPTURE_SINGLE_FRAMES)
        FillVideoDeviceList(h, FALSE, TRUE, CLSID_LegacyAmFilterCategory, m_generic, FALSE);
}

void CCaptureDlg::ReleaseDeviceCombo(int comboId) {
    // Callers reset or destroy the combo straight afterwards, so that its entries are not used
    // once their references are gone.
    if (CWnd* combo = GetDlgItem(comboId))
        ::ReleaseComboMonikers(combo->GetSafeHwnd(), FALSE);
}

// On success both m_controller and m_generic are set, on failure both are null. The other methods
// rely on this when they test one and use the other.
HRESULT CCaptureDlg::OpenController(IMoniker* moniker) {
    m_controller = CreateCaptureController(moniker, 0);
    if (!m_controller)
        return E_OUTOFMEMORY;
    // Every controller of the factory stands on the generic one, whose graph the dialog runs.
    m_generic = dynamic_cast<CDirectShowController*>(m_controller);
    if (!m_generic) {
        // CloseController is for a controller that was set up; this one has opened nothing yet, so
        // a plain release is enough.
        m_controller->Release();
        m_controller = nullptr;
        return E_NOINTERFACE;
    }
    m_generic->SetLevelListener(this);
    WOXDeviceOpenRecord open{};
    open.size = 40;
    // The two flag words differ in the bit of value 16, which the single-frames template leaves
    // out.
    open.flags = m_templateId == IDD_CAPTURE_SINGLE_FRAMES ? 10u : 26u;
    open.moniker = moniker;
    open.majorType = MEDIATYPE_Video;
    HRESULT hr = m_controller->OpenVideoDevice(&open);
    // The video standard needs an open device, so it is set only after success.
    if (SUCCEEDED(hr))
        m_controller->SetVideoStandard(
            CAppServices::ReadSettingInt("ANALOGRECORDVIDEO", "AnalogVideoStandard", 0));
    if (FAILED(hr))
        CloseController();
    return hr;
}

// The order matters: the graph is stopped before its parts are taken down, the device is closed
// after that, and the object goes last.
void CCaptureDlg::CloseController() {
    if (!m_controller)
        return;
    if (m_generic)
        m_generic->StopGraph();
    if (m_controller->CanRecord() == 1)
        m_controller->TearDownRecordGraph();
    else
        m_controller->TearDownPreview();
    m_controller->CloseDevice();
    // Both pointers name the same object, so it is given up once, by Destroy or by Release, never
    // by both.
    if (m_generic)
        m_generic->Destroy();
    else
        m_controller->Release();
    // Clearing the pointers lets later timer ticks, commands and a second CloseController find no
    // controller and return.
    m_controller = nullptr;
    m_generic = nullptr;
    m_previewRunning = false;
    m_recording = false;
}

HRESULT CCaptureDlg::ChangeVideoDevice(bool fromUserChange) {
    // The boxes stay disabled until a device has been opened, so a refused device leaves them that
    // way.
    SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_VIDEO, FALSE);
    SafeEnableDlgItem(this, IDC_CAPTURE_RECORD_AUDIO, FALSE);
    m_previewRunning = false;
    m_recording = false;
    WaitCursor wait;
    CWnd* combo = GetDlgItem(IDC_CAPTURE_VIDEO_DEVICE);
    const int index = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
    // CB_GETITEMDATA answers -1 for an error, so this value is never used as a moniker.
    const LRESULT data = index >= 0 ? combo->SendMessage(CB_GETITEMDATA, index) : -1;
    HRESULT hr = E_FAIL;
    if (index >= 0 && data != -1) {
        // The old device is closed first, because many capture devices can be opened only once and
        // the same one may have been chosen again.
        CloseController();
        hr = OpenController(reinterpret_cast<IMoniker*>(data));
    }
    if (!m_controller || FAILED(hr)) {
        const HRESULT shown = ReportCaptureDeviceError(hr, TRUE);
        // Passes on the original failure, or E_FAIL when hr reports success without a controller.
        // The reported code is answered only if it is 0 and a controller is still open.
        return shown != 0 || !m_controller ? (FAILED(hr) ? hr : E_FAIL) : shown;
    }
    // The preview goes into the dialog's preview area.
    RECT preview = kFallbackPreview;
    if (CWnd* area = GetDlgItem(IDC_CAPTURE_PREVIEW_AREA)) {
        // The rectangle arrives in screen coordinates, while the preview is placed in those of the
        // dialog.
        area->GetWindowRect(&preview);
        ScreenToClient(&preview);
        // The preview's window takes the area's place.
        area->ShowWindow(SW_HIDE);
    } else {
        TraceLog("Dialog Element 'ID_VIDEO_PREVIEW' nicht gefunden!\n");
    }
    if (m_generic)
        m_generic->SetPreviewWindow(GetSafeHwnd(), preview);
    SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_VIDEO, TRUE);
    // A newly opened device starts with its picture switched on, whatever the box showed before.
    SafeCheckDlgButton(this, IDC_CAPTURE_PREVIEW_VIDEO, TRUE);
    // The list again, with the device in use marked.
    FillDeviceCombo(false);
    // Refilling the list drops the selection, so the same position is selected again.
    if (combo)
        combo->SendMessage(CB_SETCURSEL, index);
    if (m_generic) {
        m_settings.videoDriver = m_generic->VideoDeviceName();
        m_settings.deviceDescription = m_generic->GetDeviceDisplayName();
    }
    FillDeviceCombo(true);
    CWnd* audio = GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE);
    if (audio) {
        // A change by the user starts with the first sound entry. When the dialog opens, the
        // stored name is looked up; an empty stored name, which ChangeAudioDevice keeps for item
        // data 0, picks the last entry instead, so index 2 of three.
        int pick = 0;
        if (!fromUserChange && !m_settings.audioDriver.IsEmpty()) {
            const int at = static_cast<int>(
                audio->SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(m_settings.audioDriver.GetString())));
            if (at >= 0)
                pick = at;
        } else if (!fromUserChange && m_settings.Loaded() && m_settings.audioDriver.IsEmpty()) {
            pick = static_cast<int>(audio->SendMessage(CB_GETCOUNT)) - 1;
        }
        // An empty list gives a count of 0 and a pick of -1, which becomes 0 here.
        audio->SendMessage(CB_SETCURSEL, pick < 0 ? 0 : pick);
    }
    // The sound device is bound before the presets are filled, because filling them applies the
    // selected preset to the controller.
    const HRESULT sound = ChangeAudioDevice();
    if (m_controller) {
        m_controller->SetVideoSource(m_settings.videoInput, 0);
        FillPresetCombo();
    }
    UpdateChannelControls();
    // Saves the device names at once, so they are kept even if the dialog is cancelled later.
    StoreSettings();
    GlobalLogPrintf(1, "CCaptureDlg::ChangeVideoDevice (%s)", ComboText(combo).GetString());
    // A failed sound device is reported to the caller although the video device is open and
    // usable.
    return FAILED(sound) ? sound : S_OK;
}

HRESULT CCaptureDlg::ChangeAudioDevice() {
    if (!m_controller)
        return E_POINTER;
    // The sound source is part of the graph, so the preview is stopped before it is exchanged. It
    // is not started again here; the callers do that once everything is set.
    StopPreview();
    SafeEnableDlgItem(this, IDC_CAPTURE_RECORD_AUDIO, FALSE);
    SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_AUDIO, FALSE);
    WaitCursor wait;
    CWnd* audio = GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE);
    const int index = audio ? static_cast<int>(audio->SendMessage(CB_GETCURSEL)) : -1;
    // No selection counts as 0, the entry without sound. The markers 0 and 291 pass through the
    // same cast as real monikers.
    const LRESULT data = index >= 0 ? audio->SendMessage(CB_GETITEMDATA, index) : 0;
    const HRESULT hr = m_controller->SetAudioDevice(reinterpret_cast<IMoniker*>(data));
    // E_POINTER stands apart from the other failures: the sound boxes stay disabled, but no
    // message is shown.
    if (hr != E_POINTER) {
        SafeEnableDlgItem(this, IDC_CAPTURE_RECORD_AUDIO, TRUE);
        SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_AUDIO, TRUE);
        if (!IsScreenDevice())
            m_controller->SetAudioSource(m_settings.audioInput);
    }
    // The name is left empty when no sound is recorded, and ChangeVideoDevice recognises that
    // choice by it the next time.
    m_settings.audioDriver = data && m_generic ? GetControllerAudioDeviceName(m_generic) : CString();
    if (FAILED(hr) && hr != E_POINTER) {
        ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
        StopPreview();
    }
    GlobalLogPrintf(1, "CCaptureDlg::ChangeAudioDevice (%s)", ComboText(audio).GetString());
    return hr;
}

void CCaptureDlg::FillPresetCombo() {
    CWnd* combo = GetDlgItem(IDC_CAPTURE_PRESET);
    if (!combo || !m_controller)
        return;
    combo->SendMessage(CB_RESETCONTENT);
    int count = 0;
    m_controller->GetPresetCount(&count);
    for (int i = 0; i < count; ++i) {
        CString name;
        // A preset without a name gets no entry, so positions in the list and preset numbers can
        // drift apart.
        if (m_controller->GetPresetName(i, &name) != S_OK)
            continue;
        const int at =
            static_cast<int>(combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString())));
        if (at >= 0)
            combo->SendMessage(CB_SETITEMDATA, at, i);
    }
    SelectCurrentPreset();
    // Applies the selection without starting the preview, since the callers still have settings to
    // change.
    OnPresetSelected(false);
}

void CCaptureDlg::SelectCurrentPreset() {
    CWnd* combo = GetDlgItem(IDC_CAPTURE_PRESET);
    if (!combo || !m_controller)
        return;
    int current = -1;
    m_controller->GetCurrentPreset(&current);
    // If the controller's preset has no entry, -1 leaves the combo without a selection instead of
    // showing a wrong one.
    int select = -1;
    const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(combo->SendMessage(CB_GETITEMDATA, i)) == current)
            select = i;
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(select));
    if (current >= 0)
        m_controller->SelectPreset(current);
    SafeEnableDlgItem(this, IDC_CAPTURE_CONFIGURE, FALSE);
    ShowPresetDescription();
}

void CCaptureDlg::ShowPresetDescription() {
    if (!m_controller)
        return;
    ExporterStreamInfo info{};
    // The record states its own size, and this has to be set before the call.
    info.vsi_Size = sizeof info;
    // Only S_OK changes the text; any other answer leaves the previous description standing.
    if (m_controller->GetExportSettings(&info) == S_OK)
        SafeSetDlgItemText(this, IDC_CAPTURE_PRESET_TEXT, info.vsi_Description);
}

void CCaptureDlg::OnPresetSelected(bool restart) {
    CWnd* combo = GetDlgItem(IDC_CAPTURE_PRESET);
    if (!combo || !m_controller)
        return;
    const int index = static_cast<int>(combo->SendMessage(CB_GETCURSEL));
    if (index < 0)
        return;
    {
        WaitCursor wait;
        // A preset can change the format of the stream, so the preview must be down before it is
        // applied.
        StopPreview();
        const int preset = static_cast<int>(combo->SendMessage(CB_GETITEMDATA, index));
        // A refused preset loses its selection, so the combo does not show one that is not in
        // force.
        if (FAILED(m_controller->SelectPresetAndApply(preset)))
            combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1));
    }
    GUID subtype{};
    m_controller->GetRecordSubtype(&subtype);
    // Outside a take the labels go by an empty subtype; SetRecordingControls reads the real one
    // when a recording begins.
    UpdateOutputTypeLabels(GUID{});
    ShowPresetDescription();
    if (restart)
        RestartPreview(true);
}

// m_generic needs no test of its own because OpenController leaves either both pointers set or
// neither. With no preview running only the flag is written, so the method can be called at any
// time.
void CCaptureDlg::StopPreview() {
    if (m_controller && m_previewRunning) {
        m_generic->StopGraph();
        m_controller->TearDownPreview();
    }
    m_previewRunning = false;
}

HRESULT CCaptureDlg::RestartPreview(bool report) {
    if (!m_controller)
        return E_FAIL;
    // A running preview is left as it is. Whoever changes something that the preview should pick
    // up has to call StopPreview first.
    if (m_previewRunning)
        return S_OK;
    StopPreview();
    // A switched-off preview is a valid state, not a failure, so callers need not look at the box
    // themselves.
    if (!SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO))
        return S_OK;
    HRESULT hr = m_controller->SetupPreview(GetTakeFlags());
    if (FAILED(hr)) {
        GlobalLogPrintfOwnLevel("CCaptureDlg: the preview could not be built (0x%.8x)",
                                static_cast<unsigned>(hr));
        StopPreview();
        if (report)
            ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
        return hr;
    }
    CaptureFormatRecord format{};
    // The format is read only for the log, and ClearFormatRecord then frees what the record holds.
    m_controller->GetCurrentFormat(&format, CAPTURE_FORMAT_CAPTURE);
    GlobalLogPrintf(1, "OnPreview with output AvgTimePerFrame: %d\n",
                    static_cast<int>(format.vih.AvgTimePerFrame));
    GlobalLogPrintf(1, "OnPreview with output size X: %d\n", static_cast<int>(format.vih.bmiHeader.biWidth));
    GlobalLogPrintf(1, "OnPreview with output size Y: %d\n", static_cast<int>(format.vih.bmiHeader.biHeight));
    ClearFormatRecord(&format);
    const HRESULT shown = m_generic->PushDisplayParameters();
    // Clears the peaks of the previous graph, so that no old level shows before the first new one
    // arrives.
    m_leftLevel = m_rightLevel = 0;
    hr = m_generic->RunGraph();
    GlobalLogPrintfOwnLevel("CCaptureDlg: preview display 0x%.8x, graph 0x%.8x", static_cast<unsigned>(shown),
                            static_cast<unsigned>(hr));
    if (FAILED(hr)) {
        GlobalLogPrintfOwnLevel("CCaptureDlg: the preview did not run (0x%.8x)", static_cast<unsigned>(hr));
        StopPreview();
        if (report)
            ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
        return hr;
    }
    // Set only once the graph runs, because StopPreview uses the flag to decide whether there is
    // something to take down.
    m_previewRunning = true;
    SafeEnableDlgItem(this, IDC_CAPTURE_SNAPSHOT, !m_recording && SnapshotUsable());
    return S_OK;
}

uint32_t CCaptureDlg::GetTakeFlags() const {
    const bool video = SafeIsDlgButtonChecked(const_cast<CCaptureDlg*>(this), IDC_CAPTURE_PREVIEW_VIDEO) != 0;
    const bool audio = SafeIsDlgButtonChecked(const_cast<CCaptureDlg*>(this), IDC_CAPTURE_PREVIEW_AUDIO) != 0;
    // The casts above change nothing; the helper merely asks for a non-const window. The third
    // argument, sound bound to the take, is false here, and TakeSnapshot adds that bit itself.
    return CaptureTakeFlags(video, audio, false, IsScreenDevice(), CapturePostOptionWord());
}

// Also called with true by TakeSnapshot, merely to lock the controls while the picture is taken.
// OK and Cancel are locked with the others, so a take has to be stopped first.
void CCaptureDlg::SetRecordingControls(bool recording) {
    for (int id : {IDC_CAPTURE_VIDEO_DEVICE, IDC_CAPTURE_AUDIO_DEVICE, IDC_CAPTURE_NAME, IDC_CAPTURE_FOLDER,
                   IDC_CAPTURE_PREVIEW_VIDEO, IDC_CAPTURE_RECORD, IDC_CAPTURE_PRESET, IDOK, IDCANCEL,
                   IDC_CAPTURE_BROWSE, IDC_CAPTURE_TIMED_START, IDC_CAPTURE_LIMIT, IDC_CAPTURE_EDIT_AFTER,
                   IDC_CAPTURE_ADVANCED, IDC_CAPTURE_TUNER, IDC_CAPTURE_CHANNEL_UP, IDC_CAPTURE_CHANNEL_DOWN})
        SafeEnableDlgItem(this, id, !recording);
    // Sound is previewed only together with the picture, so this box follows the video box even
    // when nothing records.
    SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_AUDIO,
                      !recording && SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO));
    SafeEnableDlgItem(this, IDC_CAPTURE_STOP, recording);
    // The start time can be edited only while a timed start is armed.
    SafeEnableDlgItem(this, IDC_CAPTURE_START_TIME, !recording && m_timedStart.armed);
    SafeEnableDlgItem(this, IDC_CAPTURE_SNAPSHOT, !recording && SnapshotUsable());
    GUID subtype{};
    if (recording && m_controller)
        m_controller->GetRecordSubtype(&subtype);
    UpdateOutputTypeLabels(subtype);
}

void CCaptureDlg::UpdateOutputTypeLabels(const GUID& subtype) {
    // For a digital stream the rows for sound size and disk use are hidden and disabled, and the
    // output label changes its text. OnCaptureTimer blanks the sound size under the same
    // condition.
    const bool digital = CaptureRecordsDigitalStream(subtype);
    SafeSetDlgItemText(this, IDC_CAPTURE_OUTPUT_LABEL, Text(digital ? 5029 : 5028).c_str());
    for (int id :
         {IDC_CAPTURE_AUDIO_LABEL, IDC_CAPTURE_DISK_USE, IDC_CAPTURE_VIDEO_LABEL, IDC_CAPTURE_AUDIO_SIZE})
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(digital ? SW_HIDE : SW_SHOW);
            w->EnableWindow(!digital);
        }
}

int CCaptureDlg::ReadTimeLimitMinutes() const {
    char text[32] = {};
    ::GetDlgItemTextA(GetSafeHwnd(), IDC_CAPTURE_LIMIT_MINUTES, text, sizeof text);
    // An empty field or one without a number reads as 0, which StartRecording refuses as below 1.
    return std::atoi(text);
}

void CCaptureDlg::OnTimeLimitToggled() {
    m_timeLimitOn = SafeIsDlgButtonChecked(this, IDC_CAPTURE_LIMIT) != 0;
    SafeEnableDlgItem(this, IDC_CAPTURE_LIMIT_MINUTES, m_timeLimitOn);
    if (m_timeLimitOn) {
        // Starting at one minute keeps the box from being on with an empty field.
        SafeSetDlgItemText(this, IDC_CAPTURE_LIMIT_MINUTES, "1");
    } else {
        // Switching off forgets what was sent, so the same number of minutes is sent again when
        // the limit comes back.
        m_limitSentCount = 0;
        m_limitMinutes = 0;
        SafeSetDlgItemText(this, IDC_CAPTURE_LIMIT_MINUTES, "");
    }
    // With the box off, this call only refreshes the preset's description.
    SendTimeLimit();
}

void CCaptureDlg::SendTimeLimit() {
    if (m_controller && !m_recording && SafeIsDlgButtonChecked(this, IDC_CAPTURE_LIMIT)) {
        const int minutes = CaptureLimitMinutesToSend(ReadTimeLimitMinutes());
        // The check for disk space runs for the first limit and after a change, not each time the
        // field loses the focus. Going from 10 to 15 minutes sends 900 seconds; leaving the field
        // with 15 unchanged sends nothing.
        if (m_limitSentCount == 0 || minutes != m_limitSentValue) {
            m_limitMinutes = minutes;
            m_limitSentValue = minutes;
            ++m_limitSentCount;
            m_controller->CheckDiscFit(minutes * 60.0, 0);
        }
    }
    ShowPresetDescription();
}

void CCaptureDlg::OnTimedStartToggled() {
    if (!SafeIsDlgButtonChecked(this, IDC_CAPTURE_TIMED_START)) {
        m_timedStart.armed = false;
        SafeEnableDlgItem(this, IDC_CAPTURE_START_TIME, FALSE);
        return;
    }
    SafeEnableDlgItem(this, IDC_CAPTURE_START_TIME, TRUE);
    char text[32] = {};
    ::GetDlgItemTextA(GetSafeHwnd(), IDC_CAPTURE_START_TIME, text, sizeof text);
    int h = 0, m = 0, s = 0;
    // Parts the text lacks stay 0: "9:30" becomes 9 h 30 min 0 s, which is 34200 seconds after
    // midnight.
    std::sscanf(text, "%d:%d:%d", &h, &m, &s);
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // Adding the offset from UTC gives seconds in local time, the scale on which the time of day
    // was typed. OnCaptureTimer has to add it in the same way for the two to meet.
    const int64_t localNow = static_cast<int64_t>(now) + local.tm_gmtoff;
    // Values past their range wrap around: 25:00:00 becomes 1 o'clock, or 3600 seconds.
    m_timedStart.Arm(localNow, ((h % 24) * 60 + m % 60) * 60 + s % 60);
}

void CCaptureDlg::BrowseCaptureFolder() {
    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s", CaptureFolder().c_str());
    // A cancelled choice leaves path and controls untouched.
    if (!BrowseForFolder(3271, folder, GetSafeHwnd()))
        return;
    std::string chosen = folder;
    if (!chosen.empty() && chosen.back() != '/')
        chosen += '/';
    m_capturePath = chosen + NameOf(m_capturePath);
    // The kept name may already be taken in the new folder, so a free one is looked for again.
    AdvanceCapturePath();
    RefreshNameControls();
    RefreshFreeSpace();
}

void CCaptureDlg::StoreSettings() {
    // Without an open device nothing is saved, so a refused device does not replace the stored
    // choice.
    if (!m_controller)
        return;
    if (m_generic) {
        m_settings.videoDriver = m_generic->VideoDeviceName();
        m_settings.deviceDescription = m_generic->GetDeviceDisplayName();
    }
    SaveCaptureDialogSettings(CaptureSettingsSection(m_optionFlags), m_settings);
}

void CCaptureDlg::StartRecording() {
    m_cpuSum = 0;
    m_cpuCount = 0;
    m_cpuMax = 0;
    // 0 asks OnCaptureTimer to take the starting time at its first statistics tick of the take.
    m_recordTick = 0;
    if (m_recording || !m_controller)
        return;
    // The name the person typed.
    char name[MAX_PATH] = {};
    ::GetDlgItemTextA(GetSafeHwnd(), IDC_CAPTURE_NAME, name, sizeof name);
    // A typed name replaces the last part of the path; an empty field keeps the name already
    // there.
    if (*name)
        m_capturePath = FolderOf(m_capturePath) + "/" + name;
    const std::string folder = CaptureFolder();
    // Comes before the test for write access, which would also call a missing folder read-only and
    // show the wrong message.
    if (folder.empty() || NameOf(m_capturePath).empty() || !configPath::IsDirectory(folder.c_str())) {
        SetRecordingControls(false);
        ShowMessageByID(1778, MB_OK | MB_ICONSTOP);
        return;
    }
    if (FolderIsReadOnly(folder)) {
        SetRecordingControls(false);
        ShowMessageByID(3326, MB_OK | MB_ICONSTOP);
        return;
    }
    if (CheckCaptureFolder(folder.c_str()) != IDYES) {
        SetRecordingControls(false);
        return;
    }
    if (SafeIsDlgButtonChecked(this, IDC_CAPTURE_LIMIT)) {
        ExporterStreamInfo info{};
        info.vsi_Size = sizeof info;
        const bool have = m_controller->GetExportSettings(&info) == S_OK;
        // The longest limit depends on the byte rate of the current export settings; 0 stands in
        // when they cannot be read.
        const int maximum = CaptureTimeLimitMaximum(have, have ? info.vsi_nAvgBytesPerSec : 0);
        const int minutes = ReadTimeLimitMinutes();
        if (minutes < 1 || minutes > maximum) {
            CString text;
            text.Format(Text(3257).c_str(), maximum);
            ShowMessage(text, MB_OK | MB_ICONSTOP);
            SafeCheckDlgButton(this, IDC_CAPTURE_LIMIT, FALSE);
            SetRecordingControls(false);
            // Brings the limit field and its flags back in line with the box that was just
            // switched off.
            OnTimeLimitToggled();
            return;
        }
        m_limitMinutes = minutes;
        m_timeLimitOn = true;
    }
    GUID subtype{};
    m_controller->GetRecordSubtype(&subtype);
    // The extension depends on the preset, so the name can be checked for an existing file only
    // after it is known.
    const std::string videoFile = m_capturePath + CaptureRecordExtension(subtype);
    if (FileExistsOnDisk(videoFile)) {
        CString question;
        question.Format(Text(1642).c_str(), videoFile.c_str());
        // A file that cannot be deleted ends the start in the same way as the answer No.
        if (ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES || ::unlink(videoFile.c_str()) != 0) {
            SetRecordingControls(false);
            return;
        }
    }
    // From here on the preview is down, so every path that gives up has to start it again.
    StopPreview();
    // The base value for the free-space estimate that OnCaptureTimer makes during the take.
    m_freeAtStart = FreeBytesOf(folder);
    if (m_currentTake) {
        m_currentTake->Release();
        m_currentTake = nullptr;
    }
    RecordItem* take = CreateRecordItem();
    if (!take) {
        SetRecordingControls(false);
        RestartPreview(true);
        return;
    }
    // Sound belongs to the take when the box is on and the chosen entry's data is not 0. The
    // marker 291, the video device's own sound, therefore counts as sound.
    const bool soundBound =
        SafeIsDlgButtonChecked(this, IDC_CAPTURE_RECORD_AUDIO) != 0 && GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE) &&
        GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE)
                ->SendMessage(CB_GETITEMDATA,
                              GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE)->SendMessage(CB_GETCURSEL)) != 0;
    RecordItemBaseInfo& info = take->Info();
    std::snprintf(info.basePath, sizeof info.basePath, "%s", videoFile.c_str());
    info.freeBytes = static_cast<uint64_t>(m_freeAtStart);
    info.state = SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO) ? 1u : 0u;
    const bool video = SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO) != 0;
    const bool audio = SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_AUDIO) != 0;
    info.flags = CaptureTakeFlags(video, audio, soundBound, IsScreenDevice(), CapturePostOptionWord());
    SafeSetDlgItemText(this, IDC_CAPTURE_END_SAMPLE_RATE, "0");
    SafeSetDlgItemText(this, IDC_CAPTURE_END_FRAME_RATE, "0");
    StoreSettings();
    if (IsScreenDevice()) {
        // The screen: the region panel chooses the part of the screen; its start begins the take.
        if (!OpenScreenPanel(take)) {
            // The panel takes over the reference only if it opened; otherwise it is given back
            // here.
            take->Release();
            SetRecordingControls(false);
            RestartPreview(true);
        }
        return;
    }
    // Hands over the reference made above: BeginTake either keeps it as the current take or
    // releases it.
    BeginTake(take);
}

void CCaptureDlg::BeginTake(RecordItem* take) {
    // Copied because take is set to null before the log line that needs the name.
    const std::string videoFile = take->Info().basePath;
    HRESULT hr = m_controller->BuildRecordGraph(take);
    if (FAILED(hr))
        GlobalLogPrintfOwnLevel("CCaptureDlg: the record graph could not be built (0x%.8x)",
                                static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) {
        AddTake(take); // the list's reference; the one made stays the current take's
        SetRecordingControls(true);
        m_generic->PushDisplayParameters();
        // Levels left from the preview must not show as peaks of the take.
        m_leftLevel = m_rightLevel = 0;
        hr = m_generic->RunGraph();
        if (SUCCEEDED(hr)) {
            m_recording = true;
            m_currentTake = take;
            // The reference has moved to m_currentTake; a null pointer here keeps the release at
            // the end from giving it back a second time.
            take = nullptr;
            GlobalLogPrintf(1, "CCaptureDlg: recording into %s", videoFile.c_str());
        }
    }
    if (FAILED(hr)) {
        GlobalLogPrintfOwnLevel("CCaptureDlg: the recording did not start (0x%.8x)",
                                static_cast<unsigned>(hr));
        // m_recording is still false on this path, so StopRecording returns at once and the record
        // graph has to be taken down directly.
        m_controller->TearDownRecordGraph();
        StopRecording();
        RestartPreview(true);
        SetRecordingControls(false);
        // A screen take had hidden the panel and put an icon in the tray; both are reversed before
        // the message appears.
        if (m_screenPanel) {
            m_screenPanel->ShowWindow(SW_SHOW);
            m_screenPanel->RemoveTrayIcon();
            m_screenPanel->EndRecording();
            ShowMessageByID(4402, MB_OK | MB_ICONSTOP);
        } else {
            ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
        }
    }
    if (take)
        take->Release();
}

namespace {

// The screen recording's values kept from one take to the next (GUI thread only).
struct ScreenCaptureMemory {
    // The stop code of the screen panel fills these values and OpenScreenPanel hands them back to
    // the panel. They last as long as the process; before the first take the rectangles are empty.
    int32_t flags = 0;
    RECT panel{};
    RECT selection{};
};
ScreenCaptureMemory g_screenMemory; // GUI thread only

std::string RectLogText(const RECT& r) {
    char text[160];
    std::snprintf(text, sizeof text, "top=%ld bottom=%ld left=%ld right=%ld width=%ld height=%ld",
                  long(r.top), long(r.bottom), long(r.left), long(r.right), long(r.right - r.left),
                  long(r.bottom - r.top));
    return text;
}

} // namespace

bool CCaptureDlg::OpenScreenPanel(RecordItem* take) {
    RECT size{};
    if (!m_generic || FAILED(m_generic->GetCaptureSize(&size)))
        return false;
    ExporterStreamInfo info{};
    info.vsi_Size = sizeof info;
    // The picture's aspect; without the exporter's, that of the capture size (a square would
    // squeeze the selection).
    const LONG w = size.right - size.left, h = size.bottom - size.top;
    // The exporter's aspect comes first, then the capture size: 1920 by 1080 gives about 1.78. A
    // height of 0 would divide by zero, so 4:3 is used in that case.
    const double aspect = m_controller->GetExportSettings(&info) == S_OK && info.vsi_AspectRatio > 0
                              ? info.vsi_AspectRatio
                              : (h > 0 ? double(w) / double(h) : 4.0 / 3.0);
    // The panel is created once and then reused for later takes until OnDestroy deletes it.
    if (!m_screenPanel) {
        m_screenPanel = new CScreenCaptureDlg(this, this, WM_SCREEN_CAPTURE_NOTIFY, 1, 0,
                                              m_optionFlags & kScreenPanelShowWhileRecording, nullptr);
        if (!m_screenPanel->CreatePanel()) {
            delete m_screenPanel;
            m_screenPanel = nullptr;
            return false;
        }
        // Keeps the panel above other windows without moving, sizing or activating it.
        m_screenPanel->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    char folder[256] = {};
    std::snprintf(folder, sizeof folder, "%s", CaptureFolder().c_str());
    m_controller->SetStatus(folder, sizeof folder, 1);
    GUID subtype{};
    m_controller->GetRecordSubtype(&subtype);
    m_screenPanel->SetTargetSubtype(subtype);
    // Only the size counts here, so the rectangle is moved to start at 0,0.
    m_screenPanel->SetScreenCaptureRect(RECT{0, 0, size.right - size.left, size.bottom - size.top}, aspect);
    // From here the panel holds the reference to the take until the start code, the stop code or
    // OnDestroy takes it out.
    m_screenPanel->SetOwnerObject(take);
    m_screenPanel->ApplyOptionFlags(g_screenMemory.flags);
    m_screenPanel->MoveToRect(g_screenMemory.panel);
    m_screenPanel->SetSelectionRect(g_screenMemory.selection);
    m_screenPanel->ShowWindow(SW_SHOW);
    m_screenPanel->NotifyShown();
    return true;
}

void CCaptureDlg::SendScreenState(bool stopped) {
    if (!m_screenPanel || !m_controller)
        return;
    const RECT source = m_screenPanel->GetSourceRect();
    const ScreenDestination d = m_screenPanel->GetDestinationRect();
    // The order of the eleven numbers is fixed: the source as four edges, the destination as
    // position and size, the mouse pointer option, the stopped mark and a closing 0.
    int32_t record[11] = {source.left,     source.top, source.right,
                          source.bottom,   d.x,        d.y,
                          d.width,         d.height,   m_screenPanel->GetRecordMousePointer(),
                          stopped ? 1 : 0, 0};
    m_controller->SetStatus(record, sizeof record, 2);
    // For the log the destination is turned into edges: x 10 with a width of 640 ends at 650.
    const RECT dest{d.x, d.y, d.x + d.width, d.y + d.height};
    if (stopped)
        GlobalLogPrintf(1, "SetState OnCaptureStop: rctSrc %s rctDest %s", RectLogText(source).c_str(),
                        RectLogText(dest).c_str());
    else
        GlobalLogPrintf(1, "SetState OnScreenCaptureStart: rctSrc %s rctDest %s", RectLogText(source).c_str(),
                        RectLogText(dest).c_str());
}

HRESULT CCaptureDlg::SetScreenTakeSize(int32_t width, int32_t height, double aspect) {
    IWOXVideoExport* exporter = m_generic ? m_generic->Exporter() : nullptr;
    IWOXExportSettings* settings = nullptr;
    if (!exporter ||
        FAILED(exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings))) ||
        !settings)
        return S_FALSE;
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    v.esv_Width = width;
    v.esv_Height = height;
    // The callers send 0 by 0 when they are done with a size, after a take and after a mere check.
    HRESULT hr = settings->DoWithSettings(&v, ESV_SET | ESV_RESOLUTION);
    // An aspect of 0 means that none is to be set. The result of this second call does not enter
    // the answer, which speaks for the size alone.
    if (aspect > 0) {
        ExportSettingValues a{};
        a.esv_Size = sizeof a;
        a.esv_AspectRatio = aspect;
        settings->DoWithSettings(&a, ESV_SET | ESV_ASPECT);
    }
    settings->Release();
    return hr;
}

LRESULT CCaptureDlg::OnScreenPanelCode(WPARAM code, LPARAM data) {
    switch (code) {
    case 1: { // start
        if (!m_screenPanel)
            return 0;
        auto* take = static_cast<RecordItem*>(m_screenPanel->GetOwnerObject());
        // The reference now belongs to this call and goes on to BeginTake. Without clearing it,
        // the stop code would find the take and release it again.
        m_screenPanel->SetOwnerObject(nullptr);
        if (!take)
            return 0;
        if (!(m_screenPanel->Flags() & kScreenPanelShowWhileRecording))
            m_screenPanel->ShowWindow(SW_HIDE);
        m_screenPanel->AddTrayIcon();
        // The dialog keeps off the screen it records.
        ShowWindow(SW_HIDE);
        // Sized by the region (adjust modes 0 and 1), the take is written at the destination's
        // size, and without kept aspect at the destination's own aspect.
        const int mode = m_screenPanel->GetAdjustMode();
        const ScreenDestination d = m_screenPanel->GetDestinationRect();
        if (const ScreenTakeExportSize sent = ScreenTakeExportSizeFor(mode, m_screenPanel->IsKeepAspect(), d);
            sent.size)
            SetScreenTakeSize(d.width, d.height, sent.aspect);
        // Size and rectangles are sent before BeginTake, because that call builds the graph and
        // runs it straight away.
        SendScreenState(false);
        BeginTake(take);
        return 0;
    }
    case 0: { // stop
        if (m_screenPanel) {
            m_screenPanel->RemoveTrayIcon();
            m_screenPanel->ShowWindow(SW_HIDE);
            if (auto* take = static_cast<RecordItem*>(m_screenPanel->GetOwnerObject())) {
                // Stopped before it started: the take was never recorded.
                m_screenPanel->SetOwnerObject(nullptr);
                take->Release();
            }
        }
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        // StopRecording clears m_recording, so the state is remembered first for the choice below.
        const bool wasRecording = m_recording;
        StopRecording();
        SafeCheckDlgButton(this, IDC_CAPTURE_LIMIT, FALSE);
        SendScreenState(true);
        // Gives up the size set for the take, so it does not carry over into the next preset.
        SetScreenTakeSize(0, 0, 0.0);
        // The panel's values are read only once its tracker exists; otherwise the remembered ones
        // stay.
        if (m_screenPanel && m_screenPanel->TrackerCreated()) {
            g_screenMemory.flags = m_screenPanel->GetOptionFlags();
            g_screenMemory.panel = m_screenPanel->GetPanelRect();
            g_screenMemory.selection = m_screenPanel->GetSelection();
        }
        // Nothing was recorded, but StartRecording had stopped the preview, so it is started again
        // here.
        if (!wasRecording) {
            SetRecordingControls(false);
            RestartPreview(true);
        } else {
            // After a take the preset is applied afresh, since its size was replaced for the
            // recording, and the preview then restarts with it.
            OnPresetSelected(true);
        }
        return 0;
    }
    case 11: { // the panel inside the full screen, 20 pixels from its right and bottom
        auto* r = reinterpret_cast<RECT*>(data);
        if (!r)
            return 0;
        const LONG cx = GetSystemMetrics(SM_CXFULLSCREEN), cy = GetSystemMetrics(SM_CYFULLSCREEN);
        // Moves the rectangle without resizing it: with a width of 1920 and a right edge at 1700
        // the shift is 1900 - 1700 = 200.
        OffsetRect(r, (cx - 20) - r->right, (cy - 20) - r->bottom);
        return 0;
    }
    case 14: { // can the destination size be recorded
        auto* answer = reinterpret_cast<bool*>(data);
        if (!answer || !m_screenPanel)
            return 0;
        *answer = false;
        const ScreenDestination d = m_screenPanel->GetDestinationRect();
        GlobalLogPrintf(1, "check new preset: width %ld height %ld", d.width, d.height);
        // The size is set on trial, the preset is checked with it, and it is taken back below
        // whatever the result.
        const HRESULT taken = SetScreenTakeSize(d.width, d.height, 0.0);
        if (taken == S_OK || taken == S_FALSE)
            *answer = !m_controller || m_controller->CheckPresetSettings() == S_OK;
        SetScreenTakeSize(0, 0, 0.0);
        return 0;
    }
    default:
        return 0;
    }
}

void CCaptureDlg::UpdateChannelControls() {
    bool tuner = false;
    if (m_controller && m_generic) {
        m_generic->GetDriverDialogFlags();
        BYTE record[64] = {};
        // The tuner controls appear when IsAnalogDevice answers 0, or when the device does not use
        // VfW dialogs and bit 4 is set in byte 24 of its record. If the record cannot be read they
        // are hidden.
        if (SUCCEEDED(m_controller->GetDeviceRecord(record)))
            tuner =
                m_controller->IsAnalogDevice() == 0 || (!m_generic->UsesVfwDialogs() && (record[24] & 0x4));
    }
    SafeShowDlgItemList(this, tuner ? SW_SHOW : SW_HIDE,
                        {IDC_CAPTURE_TUNER, IDC_CAPTURE_CHANNEL_UP, IDC_CAPTURE_CHANNEL_DOWN,
                         IDC_CAPTURE_INPUT_LABEL, 2190, 5078});
    SafeEnableDlgItem(this, IDC_CAPTURE_ADVANCED, m_generic != nullptr && !m_recording);
    RefreshInputLabel();
}

void CCaptureDlg::RefreshInputLabel() {
    if (!m_generic)
        return;
    const long source = m_generic->GetCurrentVideoSource();
    std::string label;
    // Only source 1 has a channel to show; any source other than 1 to 3 leaves the label blank.
    if (source == 1) {
        long channel = 0;
        m_generic->GetTVChannel(&channel);
        CString text;
        text.Format("%s %ld", Text(2774).c_str(), channel);
        label = text.GetString();
    } else if (source == 2) {
        label = Text(2772);
    } else if (source == 3) {
        label = Text(2773);
    }
    SafeSetDlgItemText(this, IDC_CAPTURE_INPUT_LABEL, label.c_str());
    // The source read from the device goes into the settings, so the next StoreSettings keeps what
    // the user reached through the tuner or the advanced dialog.
    m_settings.videoInput = static_cast<int>(source);
}

void CCaptureDlg::ShowAdvancedSettings() {
    if (!m_generic || m_recording)
        return;
    // The advanced dialog works on the same controller, so the preview is taken down while it is
    // open.
    StopPreview();
    {
        CCaptureAdv dialog(this);
        dialog.SetController(m_generic);
        dialog.DoModal();
    }
    // What was changed in the dialog becomes the custom preset first; refilling the combo
    // afterwards lets it appear as the selected one.
    m_controller->SelectCustomPresetFromExporter();
    FillPresetCombo();
    RefreshInputLabel();
    RefreshFreeSpace();
    RestartPreview(true);
}

void CCaptureDlg::ShowTunerSettings() {
    if (m_generic && !m_recording)
        m_generic->ShowTunerPropertyPages(GetSafeHwnd());
    // The property pages can change input and channel, so the label is read again once they close.
    RefreshInputLabel();
}

void CCaptureDlg::StepChannel(bool up) {
    if (!m_generic || m_recording)
        return;
    {
        WaitCursor wait;
        if (up)
            m_generic->ChannelUp();
        else
            m_generic->ChannelDown();
    }
    RefreshInputLabel();
}

bool CCaptureDlg::SnapshotUsable() const {
    return m_generic && m_generic->HasSnapshotBranch();
}

void CCaptureDlg::TakeSnapshot() {
    if (!m_controller || !SnapshotUsable())
        return;
    // Held until the method returns, so other users of this lock wait for the whole snapshot.
    std::lock_guard<std::mutex> hold(CaptureSnapshotLock());
    // Locks the controls, the snapshot button among them, while the picture is awaited. Each way
    // out has to undo this according to m_recording, so that a running take keeps its Stop button.
    SetRecordingControls(true);
    const std::string folder = CaptureFolder();
    if (folder.empty() || !configPath::IsDirectory(folder.c_str()) || FolderIsReadOnly(folder)) {
        SetRecordingControls(m_recording);
        // Repeats the folder test to tell a missing folder, message 1778, from a read-only one,
        // message 3326.
        ShowMessageByID(folder.empty() || !configPath::IsDirectory(folder.c_str()) ? 1778 : 3326,
                        MB_OK | MB_ICONSTOP);
        RestartPreview(true);
        return;
    }
    AdvanceCapturePath();
    RefreshNameControls();
    const std::string picture = m_capturePath + ".jpg";
    HRESULT hr;
    {
        WaitCursor wait;
        hr = m_generic->TakeSnapshot(picture.c_str(), 5000);
    }
    if (FAILED(hr)) {
        SetRecordingControls(m_recording);
        ShowMessageByID(3521, MB_OK | MB_ICONWARNING);
        return;
    }
    if (ProgramOptionWord & PROGRAM_OPTION_SNAPSHOT_CLICK)
        PlayCaptureClickSound();
    if (!m_recording)
        SetRecordingControls(false);
    // The call can succeed without leaving a file behind; in that case no take is made.
    if (FileExistsOnDisk(picture)) {
        if (RecordItem* take = CreateRecordItem()) {
            RecordItemBaseInfo& info = take->Info();
            std::snprintf(info.basePath, sizeof info.basePath, "%s", picture.c_str());
            info.freeBytes = static_cast<uint64_t>(FreeBytesOf(folder));
            info.state = 8;
            const bool soundBound =
                SafeIsDlgButtonChecked(this, IDC_CAPTURE_RECORD_AUDIO) != 0 &&
                GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE) &&
                GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE)
                        ->SendMessage(CB_GETITEMDATA,
                                      GetDlgItem(IDC_CAPTURE_AUDIO_DEVICE)->SendMessage(CB_GETCURSEL)) != 0;
            // GetTakeFlags leaves out the bit for the sound device, so it is added here from the
            // box and the chosen entry.
            info.flags = GetTakeFlags() | (soundBound ? CAPTURE_TAKE_AUDIO_DEVICE : 0u);
            take->AddPhysFile(picture.c_str(), 0);
            AddTake(take);
            // The list holds a reference of its own, so the one from CreateRecordItem is given
            // back.
            take->Release();
            GlobalLogPrintfOwnLevel("CCaptureDlg: snapshot %s", picture.c_str());
        }
    }
    AdvanceCapturePath();
    RefreshNameControls();
}

void CCaptureDlg::StopRecording() {
    // With no take running the method returns at once, so callers may call it without testing
    // first.
    if (!m_recording || !m_controller)
        return;
    // Dropped frames and statistics are read while the graph still runs, before its filters are
    // stopped and taken down.
    const int64_t skipped = DroppedFrames(m_generic);
    CaptureProgress statistics{};
    m_controller->GetVideoStatistics(&statistics);
    const int64_t captured = StatisticsFrames(statistics);
    m_generic->StopGraph();
    // Cleared early because the message boxes below keep delivering timer ticks. With the flag
    // still set, OnCaptureTimer could try to stop the same take again.
    m_recording = false;
    std::vector<std::string> names;
    if (m_generic) {
        m_generic->CalculateCorrectAudioSampleRateAndVideoFrameRate(1);
        m_generic->WriteCorrectAudioSampleRateToINI();
        // The file names are collected before FinishRecording and the teardown. The output file
        // may also stand in the list of record files, so a name can turn up twice.
        const CString output = m_generic->GetOutputFileName();
        if (!output.IsEmpty())
            names.push_back(output.GetString());
        uint32_t count = 0;
        m_controller->GetRecordFileCount(&count);
        for (uint32_t i = 0; i < count; ++i) {
            CString name;
            if (m_generic->GetRecordFileName(static_cast<int>(i), &name) == S_OK && !name.IsEmpty())
                names.push_back(name.GetString());
        }
        m_generic->FinishRecording();
    }
    m_controller->TearDownRecordGraph();
    if (m_currentTake) {
        if (IsScreenDevice())
            m_currentTake->Info().flags |= CAPTURE_TAKE_SCREEN_STOPPED;
        std::vector<std::string> added;
        for (const std::string& n : names) {
            bool seen = false;
            for (const std::string& a : added)
                seen = seen || a == n;
            // Only files that really exist are attached, and each one once: from a, a and b with b
            // missing, the take gets a alone.
            if (!seen && FileExistsOnDisk(n)) {
                m_currentTake->AddPhysFile(n.c_str(), 0);
                added.push_back(n);
            }
        }
        m_currentTake->UpdateTakeState();
        GlobalLogPrintf(1, "CCaptureDlg: take kept with %d file(s): %s", static_cast<int>(added.size()),
                        added.empty() ? "" : added.front().c_str());
        // The name is used up now, so the next take gets a free one.
        AdvanceCapturePath();
    }
    if (m_generic) {
        CString rate;
        // Adding 0.5 before the cast rounds to the nearest whole rate: 47999.6 becomes 48000.
        rate.Format("%d", static_cast<int>(m_generic->CorrectedAudioRate() + 0.5));
        SafeSetDlgItemText(this, IDC_CAPTURE_END_SAMPLE_RATE, rate);
        rate.Format("%0.2f", m_generic->RecordFrameRate());
        SafeSetDlgItemText(this, IDC_CAPTURE_END_FRAME_RATE, rate);
    }
    const int64_t inserted = 0; // the JPEG-frame writer's inserted frames are not counted yet
    if (CaptureWarnSkippedFrames(skipped, inserted, captured, m_burnAfterRecording != 0))
        ShowMessageByID(3310, MB_OK | MB_ICONINFORMATION);
    if (CaptureWarnInsertedFrames(inserted, captured, m_burnAfterRecording != 0) && m_generic) {
        CString text;
        text.Format(Text(3328).c_str(), m_generic->RecordFrameRate());
        ShowMessage(text, MB_OK | MB_ICONINFORMATION);
    }
    RefreshNameControls();
    // RestartPreview returns early when it believes a preview is running, so the flag is cleared
    // first.
    m_previewRunning = false;
    RestartPreview(true);
    SetRecordingControls(false);
    if (m_currentTake) {
        // Ends the dialog's hold on the take; the list keeps it alive with its own reference.
        m_currentTake->Release();
        m_currentTake = nullptr;
    }
    GlobalLogPrintf(1, "record ends\n\tCPU\tavg = %d, max = %d\n\tHDDUtil\tavg = %d, max = %d",
                    m_cpuCount ? static_cast<int>(m_cpuSum / m_cpuCount) : 0, static_cast<int>(m_cpuMax), 0,
                    0);
}

void CCaptureDlg::OnTimer(UINT_PTR id) {
    OnCaptureTimer(id);
    CWOXRuvi_BeautyDialog::OnTimer(id);
}

void CCaptureDlg::OnCaptureTimer(UINT_PTR id) {
    if (id == kTimerInterval || !m_controller)
        return;
    // While nothing records, the ticks serve only to watch for the timed start.
    if (!m_recording) {
        const time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        if (m_timedStart.Tick(static_cast<int64_t>(now) + local.tm_gmtoff)) {
            // The box is switched off before StartRecording, which may wait in a message box while
            // further ticks arrive.
            SafeCheckDlgButton(this, IDC_CAPTURE_TIMED_START, FALSE);
            StartRecording();
        }
        return;
    }
    if (id == kTimerLevels) {
        // The peak texts where the skin gives them.
        for (const auto& [text, level] :
             {std::pair<int, int32_t>{1031, m_leftLevel.load()}, {1032, m_rightLevel.load()}}) {
            CString db;
            db.Format("%d dB", CaptureLevelDecibels(level));
            SafeSetDlgItemText(this, text, db);
        }
        return;
    }
    CaptureProgress video{}, audio{};
    m_controller->GetVideoStatistics(&video);
    m_controller->GetAudioStatistics(&audio);
    // The statistics filters count frames and bytes; the time of the take is the dialog's own.
    if (!m_recordTick)
        m_recordTick = ::timeGetTime();
    const int64_t elapsed = (::timeGetTime() - m_recordTick) / 1000;
    // Whole seconds are compared with a strict "greater than": a limit of one minute ends the take
    // when 61 is reached, not at 60.
    if (m_timeLimitOn && m_limitMinutes > 0 && elapsed > int64_t(m_limitMinutes) * 60) {
        StopRecording();
        if (m_burnAfterRecording)
            OnOK();
        // Take and graph are gone, and OnOK may have closed the dialog, so nothing below may run.
        return;
    }
    SafeSetDlgItemText(this, IDC_CAPTURE_DURATION, CaptureElapsedText(Text(3248).c_str(), elapsed).c_str());
    const int64_t frames = StatisticsFrames(video);
    CString framesText;
    framesText.Format(Text(3253).c_str(), CaptureGroupedNumber(frames).c_str(),
                      static_cast<long>(DroppedFrames(m_generic)));
    SafeSetDlgItemText(this, IDC_CAPTURE_FRAMES, framesText);
    const int64_t audioBytes = StatisticsBytes(audio), videoBytes = StatisticsBytes(video);
    GUID subtype{};
    m_controller->GetRecordSubtype(&subtype);
    SafeSetDlgItemText(this, IDC_CAPTURE_AUDIO_SIZE,
                       CaptureRecordsDigitalStream(subtype)
                           ? CString()
                           : Format(3250, CaptureGroupedNumber(audioBytes / (1024 * 1024)).c_str()));
    SafeSetDlgItemText(this, IDC_CAPTURE_VIDEO_SIZE,
                       Format(3251, CaptureGroupedNumber(videoBytes / (1024 * 1024)).c_str()));
    const std::string folder = CaptureFolder();
    const bool system = OnSystemDrive(folder);
    int64_t free = CaptureFreeSpaceEstimate(m_freeAtStart, audioBytes, videoBytes);
    // The estimate spares a disk query on most ticks. The disk is asked once a second, or as soon
    // as the estimate calls for a real measurement.
    if (CaptureMustMeasureFreeSpace(free, 0) || id == kTimerCpu)
        free = FreeBytesOf(folder);
    SafeSetDlgItemText(this, IDC_CAPTURE_FREE_SPACE,
                       Format(3252, CaptureGroupedNumber(free / (1024 * 1024)).c_str()));
    if (CaptureMustStopForSpace(free, 0, system)) {
        // The take is closed before the message box, so recording does not go on filling the disk
        // while the user reads it.
        StopRecording();
        ShowMessageByID(3302, MB_OK | MB_ICONSTOP);
    }
}

// The ids handled here answer TRUE for every notification, used or not, so the base class sees
// none of them. OK and Cancel are not among them and pass through to the base class.
BOOL CCaptureDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_CAPTURE_RECORD:
        if (code == BN_CLICKED)
            StartRecording();
        return TRUE;
    case IDC_CAPTURE_STOP:
        if (code == BN_CLICKED)
            StopRecording();
        return TRUE;
    case IDC_CAPTURE_BROWSE:
        if (code == BN_CLICKED)
            BrowseCaptureFolder();
        return TRUE;
    case IDC_CAPTURE_PRESET:
        if (code == CBN_SELCHANGE)
            OnPresetSelected(true);
        return TRUE;
    case IDC_CAPTURE_VIDEO_DEVICE:
        if (code == CBN_SELCHANGE) {
            ChangeVideoDevice(true);
            // Changing a device leaves the preview stopped, so it is started here once all is
            // bound.
            RestartPreview(true);
        }
        return TRUE;
    case IDC_CAPTURE_AUDIO_DEVICE:
        if (code == CBN_SELCHANGE) {
            ChangeAudioDevice();
            RestartPreview(true);
        }
        return TRUE;
    case IDC_CAPTURE_PREVIEW_VIDEO:
        if (code == BN_CLICKED) {
            if (SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO)) {
                SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_AUDIO, TRUE);
                RestartPreview(true);
            } else {
                StopPreview();
                SafeEnableDlgItem(this, IDC_CAPTURE_PREVIEW_AUDIO, FALSE);
            }
        }
        return TRUE;
    case IDC_CAPTURE_PREVIEW_AUDIO:
        if (code == BN_CLICKED && SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO)) {
            WaitCursor wait;
            // RestartPreview leaves a running preview alone. Only after a stop is it set up again
            // with the new state of the sound box.
            StopPreview();
            RestartPreview(true);
        }
        return TRUE;
    case IDC_CAPTURE_LIMIT:
        if (code == BN_CLICKED)
            OnTimeLimitToggled();
        return TRUE;
    case IDC_CAPTURE_LIMIT_MINUTES:
        // The limit is taken when the field is left, so half-typed numbers are not sent.
        if (code == EN_KILLFOCUS)
            SendTimeLimit();
        return TRUE;
    case IDC_CAPTURE_TIMED_START:
        if (code == BN_CLICKED)
            OnTimedStartToggled();
        return TRUE;
    case IDC_CAPTURE_ADVANCED:
        if (code == BN_CLICKED)
            ShowAdvancedSettings();
        return TRUE;
    case IDC_CAPTURE_TUNER:
        if (code == BN_CLICKED)
            ShowTunerSettings();
        return TRUE;
    case IDC_CAPTURE_CHANNEL_UP:
    case IDC_CAPTURE_CHANNEL_DOWN:
        if (code == BN_CLICKED)
            StepChannel(id == IDC_CAPTURE_CHANNEL_UP);
        return TRUE;
    case IDC_CAPTURE_SNAPSHOT:
        if (code == BN_CLICKED)
            TakeSnapshot();
        return TRUE;
    case IDC_CAPTURE_EDIT_AFTER:
        if (code == BN_CLICKED)
            RunCaptureOptions(CAPTURE_OPTIONS_FROM_CAPTURE, this);
        return TRUE;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

LRESULT CCaptureDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog over this one idles in its own loop: the main window's idle work runs there too.
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
        // The comparison with this window keeps the message from being sent back here endlessly
        // when the dialog is itself the main window.
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main->GetSafeHwnd() != GetSafeHwnd())
            main->SendMessage(WM_ENTERIDLE, wParam, lParam);
        return 0;
    }
    if (message == WM_CAPTURE_GRAPH_EVENT && m_controller) {
        // The answer 1 ends the take and opens the device anew; other graph events need nothing
        // more from the dialog.
        if (m_generic && m_generic->HandleGraphEvents() == 1) {
            ShowMessageByID(3330, MB_OK | MB_ICONSTOP);
            StopRecording();
            SetRecordingControls(false);
            CWnd* combo = GetDlgItem(IDC_CAPTURE_VIDEO_DEVICE);
            // The position is remembered before the list is rebuilt, as the refill drops the
            // selection.
            const int index = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : 0;
            CloseController();
            FillDeviceCombo(false);
            if (combo) {
                const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
                // The list may have become shorter: position 2 with only two entries left falls
                // back to the first.
                combo->SendMessage(CB_SETCURSEL, index < count ? index : 0);
            }
            ChangeVideoDevice(true);
            RestartPreview(true);
        }
        return 0;
    }
    // Arrives from SetMode by way of the message queue.
    if (message == WM_CAPTURE_ENGINE_CODE && wParam == 1020) {
        StopRecording();
        return 0;
    }
    if (message == WM_SCREEN_CAPTURE_NOTIFY)
        return OnScreenPanelCode(wParam, lParam);
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

void CCaptureDlg::OnOK() {
    // The take is finished first, while controller and controls still exist.
    if (m_recording)
        StopRecording();
    m_settings.flags = (SafeIsDlgButtonChecked(this, IDC_CAPTURE_RECORD_AUDIO) ? 1u : 0u) |
                       (SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_AUDIO) ? 2u : 0u) |
                       (SafeIsDlgButtonChecked(this, IDC_CAPTURE_PREVIEW_VIDEO) ? 4u : 0u);
    if (m_controller) {
        CaptureFormatRecord format{};
        m_controller->GetCurrentFormat(&format, CAPTURE_FORMAT_CAPTURE);
        m_settings.x = format.vih.bmiHeader.biWidth;
        // Bitmaps stored from the top down have a negative height, and the settings keep only the
        // size.
        m_settings.y = std::abs(format.vih.bmiHeader.biHeight);
        // AvgTimePerFrame counts steps of 100 ns, so the stored value is seconds per frame and not
        // frames per second: 400000 gives 0.04.
        m_settings.frameRate = static_cast<double>(format.vih.AvgTimePerFrame) * 0.0000001;
        ClearFormatRecord(&format);
    }
    StoreSettings();
    // The parent is fetched before the dialog ends, so it can still be told afterwards. Posting
    // lets the dialog finish closing before the parent reacts.
    CWnd* parent = GetParent();
    EndDialog(IDOK);
    if (parent && parent->GetSafeHwnd())
        parent->PostMessage(WM_CAPTURE_DIALOG_CLOSED);
}

// A running take is stopped and kept, not thrown away. Unlike OnOK, nothing is written here for
// the check boxes, picture size and frame rate.
void CCaptureDlg::OnCancel() {
    if (m_recording)
        StopRecording();
    CWnd* parent = GetParent();
    EndDialog(IDCANCEL);
    if (parent && parent->GetSafeHwnd())
        parent->PostMessage(WM_CAPTURE_DIALOG_CLOSED);
}

void CCaptureDlg::OnDestroy() {
    g_openDialog = nullptr;
    if (m_screenPanel) {
        // A take still in the panel was prepared but never started, and its reference would
        // otherwise be lost with the panel.
        if (auto* take = static_cast<RecordItem*>(m_screenPanel->GetOwnerObject()))
            take->Release();
        m_screenPanel->DestroyWindow();
        delete m_screenPanel;
        m_screenPanel = nullptr;
    }
    KillTimer(kTimerLevels);
    KillTimer(kTimerStatistics);
    KillTimer(kTimerCpu);
    // The lists hold a reference on each device's moniker, with a controller open or not.
    ReleaseDeviceCombo(IDC_CAPTURE_VIDEO_DEVICE);
    ReleaseDeviceCombo(IDC_CAPTURE_AUDIO_DEVICE);
    if (m_controller) {
        const std::string folder = CaptureFolder();
        if (!folder.empty()) {
            // Stores the folder under the number the constructor reads. This happens only when a
            // device is open at the end.
            SetConfiguredDirectory(2, nullptr, folder.c_str(), 0);
            // The explorer's recordings page shows the folder the takes went into.
            ExplorerOpenRecordingFolder(folder.c_str(), 1);
        }
        // The device is freed together with the window, not only when the dialog object is
        // destroyed.
        CloseController();
    }
    CWOXRuvi_BeautyDialog::OnDestroy();
}
