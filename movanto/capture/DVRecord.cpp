/*
 * Runs the dialog that opens a camcorder, drives its tape, previews it and records takes to disk,
 * either one at once or a batch of timed takes marked beforehand. Button commands go to one
 * controller, and a 250 ms timer reads the position and statistics back, ends takes whose tape
 * stopped and notices a lost device. The batch reports through a callback that turns its notices
 * into window messages, so the takes, the list and the controls are handled on the dialog's
 * thread. m_recording and m_batchRunning tell which kind of recording runs, and UpdateControls has
 * to follow a change of either. Takes recorded singly are owned by the dialog, while the marked
 * ones are kept by the base class.
 */
#include "capture/DVRecord.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "capture/DVController.h"
#include "capture/RecordItem.h"
#include "capture/RecordingCommands.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "views/DocumentRoutines.h"

#include "win32/dialog.h"

#include <afxwaitcursor.h>

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr UINT_PTR kTimerStatus = 10;
const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD kText = SS_LEFT | WS_VISIBLE;
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

// OpenCamcorder hides these on a device without a transport. Each id here also has its case in
// DvTransportCodeOfButton, which is what makes the button act.
const int kTransportButtons[] = {IDC_DVREC_PLAY,      IDC_DVREC_STOP, IDC_DVREC_REWIND, IDC_DVREC_WIND,
                                 IDC_DVREC_STEP_BACK, IDC_DVREC_STEP, IDC_DVREC_PAUSE};
// What makes sense only with a tape position: the time code, seeking and the timed takes. They are
// shown and hidden together with the transport buttons.
const int kPositionControls[] = {
    IDC_DVREC_HOURS, IDC_DVREC_MINUTES,    IDC_DVREC_SECONDS,  IDC_DVREC_FRAMES,      IDC_DVREC_SEEK,
    IDC_DVREC_ATN,   IDC_DVREC_MARK_START, IDC_DVREC_MARK_END, IDC_DVREC_RECORD_LIST, IDC_DVREC_TYPE_TIMES};

// Each dialog constructed calls this, and the lookup at the top keeps the template from being
// registered twice.
void RegisterDvRecordTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_DV_RECORD)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 584;
    t.cy = 200;
    t.caption = "Enregistrement DV";
    t.AddItem("Static", "Enregistrement DV", kText, 4284, 7, 4, 300, 10);
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, IDC_DVREC_DEVICE, 7,
              18, 200, 80);
    t.AddItem("Static", "", kText, IDC_DVREC_NORM, 215, 20, 40, 10);
    // The tape transport.
    const struct {
        int id;
        const char* text;
    } transport[] = {{IDC_DVREC_REWIND, "<<"},   {IDC_DVREC_STEP_BACK, "|<"}, {IDC_DVREC_PLAY, "Lecture"},
                     {IDC_DVREC_PAUSE, "Pause"}, {IDC_DVREC_STOP, "Stop"},    {IDC_DVREC_STEP, ">|"},
                     {IDC_DVREC_WIND, ">>"}};
    // Seven buttons 42 units wide with a gap of 2, hence the step of 44: the last starts at 7 + 44
    // * 6 = 271 and ends at 313, left of the preview area at 332. The count must match the table
    // above.
    for (int i = 0; i < 7; ++i)
        t.AddItem("Button", transport[i].text, kButton, transport[i].id, short(7 + 44 * i), 36, 42, 14);
    // The position: time code edits, the seek, the track number.
    t.AddItem("Edit", "0", kEdit, IDC_DVREC_HOURS, 7, 56, 14, 12);
    t.AddItem("Edit", "00", kEdit, IDC_DVREC_MINUTES, 23, 56, 18, 12);
    t.AddItem("Edit", "00", kEdit, IDC_DVREC_SECONDS, 43, 56, 18, 12);
    t.AddItem("Edit", "00", kEdit, IDC_DVREC_FRAMES, 63, 56, 18, 12);
    t.AddItem("Button", "Rechercher position", kButton, IDC_DVREC_SEEK, 87, 55, 90, 14);
    t.AddItem("Static", "", kText, IDC_DVREC_ATN, 185, 58, 80, 10);
    // The take: its name, its folder, its sound file.
    t.AddItem("Edit", "", kEdit, IDC_DVREC_NAME, 7, 78, 140, 12);
    t.AddItem("Static", "", kText, IDC_DVREC_FOLDER, 152, 80, 170, 10);
    t.AddItem("Button", "Enregistrement audio", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
              IDC_DVREC_AUDIO_FILE, 7, 96, 150, 10);
    t.AddItem("Button", "Démarrer automatiquement le périphérique", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
              IDC_DVREC_AUTO_START, 160, 96, 165, 10);
    t.AddItem("Button", "Enregistrer", kButton, IDC_DVREC_RECORD, 7, 114, 70, 16);
    t.AddItem("Button", "Arrêter", kButton, IDC_DVREC_STOP_RECORD, 82, 114, 70, 16);
    // Timed recordings: the start and the stop point of a take at the tape's position.
    t.AddItem("Button", "Point de départ d'enregistrement", kButton, IDC_DVREC_MARK_START, 160, 110, 165, 12);
    t.AddItem("Button", "Point d'arrêt d'enregistrement", kButton, IDC_DVREC_MARK_END, 160, 124, 165, 12);
    t.AddItem("Static", "", kText, IDC_DVREC_DURATION, 7, 138, 150, 10);
    t.AddItem("Static", "", kText, IDC_DVREC_FRAME_COUNT, 160, 138, 160, 10);
    // The preview: its area, what it shows, the still picture.
    t.AddItem("Button", "", BS_GROUPBOX | WS_VISIBLE, IDC_DVREC_PREVIEW_AREA, 332, 4, 246, 176);
    t.AddItem("Button", "Aperçu vidéo", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, IDC_DVREC_PREVIEW_VIDEO, 7,
              158, 80, 10);
    t.AddItem("Button", "Aperçu audio", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, IDC_DVREC_PREVIEW_AUDIO,
              90, 158, 80, 10);
    t.AddItem("Button", "Instantané !", kButton, IDC_DVREC_SNAPSHOT, 175, 155, 70, 14);
    t.AddItem("Button", "Indiquer un départ / une fin", kButton, IDC_DVREC_TYPE_TIMES, 7, 182, 120, 14);
    t.AddItem("Button", "Liste d'enregistrements...", kButton, IDC_DVREC_RECORD_LIST, 132, 182, 110, 14);
    t.AddItem("Button", "OK", kButton | BS_DEFPUSHBUTTON, IDOK, 520, 182, 57, 14);
    win32::RegisterDialogTemplate(IDD_DV_RECORD, t);
}

// Empty text or text without a leading number gives 0, and the range is left to the caller to
// check.
int DlgInt(const CWnd* dialog, int id) {
    CString text;
    SafeGetWindowText(dialog->GetDlgItem(id), text);
    return std::atoi(text.GetString());
}

// Any entry of that name counts, a directory too.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// 0 means that the control is no transport button: OnCommand tries this first and goes on to its
// own switch when it gets 0.
int DvTransportCodeOfButton(int id) {
    switch (id) {
    case IDC_DVREC_PLAY:
        return DV_TRANSPORT_PLAY;
    case IDC_DVREC_STOP:
        return DV_TRANSPORT_STOP;
    case IDC_DVREC_REWIND:
        return DV_TRANSPORT_REWIND;
    case IDC_DVREC_WIND:
        return DV_TRANSPORT_WIND;
    case IDC_DVREC_STEP_BACK:
        return DV_TRANSPORT_STEP_BACK;
    case IDC_DVREC_STEP:
        return DV_TRANSPORT_STEP;
    case IDC_DVREC_PAUSE:
        return DV_TRANSPORT_PAUSE;
    default:
        return 0;
    }
}

// The file itself, then up to 24 names with a letter suffix, so at most 25. StartRecording refuses
// to begin a take when a file of any of these names exists.
std::vector<std::string> DvTakeFileNames(const std::string& videoFile) {
    std::vector<std::string> names{videoFile};
    for (int n = 0; n < 24; ++n) {
        char name[MAX_PATH] = {};
        // The buffer starts zeroed and the copy stops two bytes short of its end, which leaves
        // room for one more character and the terminating zero even with the longest path.
        std::strncpy(name, videoFile.c_str(), sizeof name - 2);
        if (AppendLetterSuffix(name, sizeof name, n))
            names.push_back(name);
    }
    return names;
}

// One bit for each check box: video preview with a sound file gives 0x1 | 0x4 = 0x5, and all four
// give 0x27. The callers for timed takes add kTakeFlagTimed to the result.
uint32_t DvRecordOptions(bool videoPreview, bool soundPreview, bool soundFile, bool autoStart) {
    return (videoPreview ? 0x1u : 0u) | (soundPreview ? 0x2u : 0u) | (soundFile ? 0x4u : 0u) |
           (autoStart ? 0x20u : 0u);
}

// The WM_DVREC messages come from the callback below, so their handlers run on the dialog's thread
// whichever thread the callback is called on.
BEGIN_MESSAGE_MAP(CDVRecord, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_DV_TRANSPORT, &CDVRecord::OnDvTransport)
ON_MESSAGE(WM_DV_SEEK_ATN, &CDVRecord::OnDvSeekAtn)
ON_MESSAGE(WM_DV_COMMAND, &CDVRecord::OnDvCommand)
ON_MESSAGE(WM_DVREC_ENGINE_CODE, &CDVRecord::OnEngineCode)
ON_MESSAGE(WM_DVREC_TAKE_RECORDED, &CDVRecord::OnTakeRecorded)
ON_MESSAGE(WM_DVREC_REMOVE_TAKE, &CDVRecord::OnRemoveTake)
ON_MESSAGE(WM_DVREC_REDRAW_LIST, &CDVRecord::OnRedrawList)
ON_WM_DESTROY()
END_MESSAGE_MAP()

STDMETHODIMP CDVRecord::Callback::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // The callback is a member of the dialog, so a pointer given out here is valid only as long as
    // the dialog lives.
    if (IsEqualGUID(riid, IID_IWOXUserInterfaceCallback) || IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IWOXUserInterfaceCallback*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CDVRecord::Callback::CloseProgress() {
    // The batch is over: the dialog's thread enables its controls again.
    if (owner && owner->GetSafeHwnd())
        ::PostMessageA(owner->GetSafeHwnd(), WM_DVREC_ENGINE_CODE, 1021, 0);
    return S_OK;
}

// Codes 2 and 4 are handled and the others are answered with S_OK. Code 2 without data asks for a
// redraw of the list, and with data it carries a notice about a take; code 4 asks for a take's
// removal.
STDMETHODIMP CDVRecord::Callback::SetMode(uint32_t code, void* data, int32_t size) {
    struct Notice {
        int32_t mode, result;
        RecordItem* take;
    };
    if (!owner || !owner->GetSafeHwnd())
        return S_OK;
    // Take notices are handled on the dialog's thread: a recorded take gets its scenes there
    // before the batch goes on.
    if (code == 2) {
        if (!data) {
            ::PostMessageA(owner->GetSafeHwnd(), WM_DVREC_REDRAW_LIST, 0, 0);
            return S_OK;
        }
        // A record too short for the whole notice is ignored, so no field is read past its end.
        if (size >= int32_t(sizeof(Notice))) {
            const Notice* notice = static_cast<const Notice*>(data);
            if (notice->take)
                ::SendMessageA(owner->GetSafeHwnd(), WM_DVREC_TAKE_RECORDED, WPARAM(notice->mode),
                               reinterpret_cast<LPARAM>(notice->take));
        }
        return S_OK;
    }
    // The record list lets a take go.
    if (code == 4 && data && size >= int32_t(sizeof(int32_t) + sizeof(void*))) {
        struct Removal {
            int32_t one;
            RecordItem* take;
        };
        const Removal* removal = static_cast<const Removal*>(data);
        // Sent, because the caller needs the answer: OnRemoveTake gives E_FAIL while a recording
        // runs or when the take is unknown.
        return HRESULT(::SendMessageA(owner->GetSafeHwnd(), WM_DVREC_REMOVE_TAKE, 0,
                                      reinterpret_cast<LPARAM>(removal->take)));
    }
    return S_OK;
}

// The template has to be registered before DoModal looks it up by its id, so the constructor does
// it.
CDVRecord::CDVRecord(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_DV_RECORD, parent) {
    m_callback.owner = this;
    RegisterDvRecordTemplate();
    CString folder;
    GetConfiguredDirectoryStr(2, nullptr, folder, 0);
    m_folder = folder.GetString();
    // The paths are put together as folder, slash and name, so a trailing slash is taken off here
    // to avoid a double one.
    if (!m_folder.empty() && m_folder.back() == '/')
        m_folder.pop_back();
}

// Fills the combo box through nameOf and selects the first entry. With no devices it tells the
// user, ends the dialog and returns false, after which the caller must leave its setup at once.
bool FillDvDeviceList(CDialog* dialog, int comboId, int count,
                      const std::function<bool(int index, WOXVideoDevice* device)>& nameOf) {
    CWnd* combo = dialog->GetDlgItem(comboId);
    for (int i = 0; i < count && combo; ++i) {
        WOXVideoDevice device{};
        device.size = WOX_VIDEO_DEVICE_SIZE;
        if (nameOf(i, &device)) {
            // A name that fills the whole array would have no end, so the last byte is set to zero
            // before the combo box reads it as a string.
            device.friendlyName[sizeof device.friendlyName - 1] = 0;
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device.friendlyName));
        }
    }
    if (count <= 0) {
        ShowMessageByID(3330, MB_OK | MB_ICONSTOP);
        dialog->EndDialog(IDCANCEL);
        return false;
    }
    if (combo)
        combo->SendMessage(CB_SETCURSEL, 0);
    return true;
}

// The batch has to end first, as it works with the device, the callback and this window. Then the
// base class lets go of the device, the dialog gives up its reference to each of its own takes,
// and the controller goes last.
CDVRecord::~CDVRecord() {
    EndBatch();
    SetDevice(nullptr);
    for (RecordItem* take : m_takes)
        take->Release();
    if (m_controller)
        m_controller->Release();
}

BOOL CDVRecord::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription("CDVRecord.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    m_controller = new CDVController("CDVController");
    // The dialog's own reference, given back in the destructor.
    m_controller->AddRef();
    SetDevice(static_cast<IWOXDVController*>(m_controller));
    SetCallback(&m_callback);
    // The record list beside the dialog, hidden until a take is marked or it is asked for.
    m_list = new CDVRecordList(&m_callback, this, 25.0);
    // Without its window the list is given up and the dialog works on without it, which is why the
    // other methods test m_list before they use it. The 25.0 is a starting value: OpenCamcorder
    // sets the rate of the device it opened.
    if (!m_list->Create(IDD_DV_RECORD_LIST, this)) {
        delete m_list;
        m_list = nullptr;
    } else {
        m_list->ShowWindow(SW_HIDE);
    }
    int count = 0;
    m_controller->EnumDevices(&count, WOX_ENUM_KINDS | WOX_ENUM_1394);
    // With no device the dialog is already ending, so no camcorder is opened and the status timer
    // is not started.
    if (!FillDvDeviceList(this, IDC_DVREC_DEVICE, count, [this](int index, WOXVideoDevice* device) {
            return SUCCEEDED(m_controller->GetDeviceInfo(index, device));
        }))
        return TRUE;
    SafeSetDlgItemText(this, IDC_DVREC_NAME, "Capture DV");
    SafeSetDlgItemText(this, IDC_DVREC_FOLDER, m_folder.c_str());
    // Checked before OpenCamcorder, because the StartPreview at its end reads this box to decide
    // whether to build a picture.
    SafeCheckDlgButton(this, IDC_DVREC_PREVIEW_VIDEO, TRUE);
    OpenCamcorder(0);
    // Started after the device is opened, so the first tick finds a controller that has been set
    // up.
    SetTimer(kTimerStatus, 250, nullptr);
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

// Switches to the device at this place in the list, also when it is the one already open. A failed
// opening is told to the user but does not return early: the controls, the norm and the preview
// are still brought in line with what the controller now reports.
void CDVRecord::OpenCamcorder(int index) {
    m_controller->ReleasePreview();
    m_controller->CloseDevice();
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST;
    open.listIndex = DWORD(index);
    const HRESULT hr = m_controller->InitDevice(&open);
    if (FAILED(hr)) {
        GlobalLogPrintfOwnLevel("DV device %d could not be opened (0x%08x)", index, unsigned(hr));
        ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
    }
    // A device without a transport has no transport or position controls.
    const int show = m_controller->HasTransport() ? SW_SHOW : SW_HIDE;
    // Both groups follow the device just opened, so a change from a tape device to one without a
    // transport and back shows them again.
    for (int id : kTransportButtons)
        SafeShowDlgItem(this, id, show);
    for (int id : kPositionControls)
        SafeShowDlgItem(this, id, show);
    SafeSetDlgItemText(this, IDC_DVREC_NORM,
                       LoadResText(m_controller->MillisecondsPerFrame() == 40 ? 3652 : 3653).c_str());
    if (m_list)
        m_list->Lines().SetOwner(&m_callback, FrameRate());
    // No real track number is -1, so ShowPosition writes the fields anew even when the new device
    // stands at the number last shown.
    m_shownAtn = -1;
    ShowPosition();
    StartPreview();
    UpdateControls();
}

// 40 ms a frame is 1000 / 40 = 25 frames a second. Any other duration, or no controller, counts as
// 29.97.
double CDVRecord::FrameRate() const {
    return m_controller && m_controller->MillisecondsPerFrame() == 40 ? 25.0 : 29.97;
}

// Builds the preview anew from the present state of the two check boxes. It runs after a device is
// opened, when the video box changes and when a take or a batch is over, since both take the
// preview away.
void CDVRecord::StartPreview() {
    m_controller->ReleasePreview();
    // The display block also names the window the batch's tape commands go to and the scene
    // receiver, so it is set with the picture off too. The picture at the top left of the
    // preview area, centred in it.
    DvDisplayBlock block{};
    block.window = GetSafeHwnd();
    RECT area{0, 0, DV_PREVIEW_WIDTH, DV_PREVIEW_HEIGHT};
    if (CWnd* box = GetDlgItem(IDC_DVREC_PREVIEW_AREA)) {
        // GetWindowRect gives screen coordinates, while the picture is placed in the dialog's
        // client area.
        box->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    // Half of the spare width goes to the left: were the area 500 wide and the picture 360, the
    // offset would be 70. In an area smaller than the picture the offset is held at 0, so the
    // picture starts at the area's edge instead of left of it.
    block.rect.left = area.left + std::max<LONG>(0, (area.right - area.left - DV_PREVIEW_WIDTH) / 2);
    block.rect.top = area.top + std::max<LONG>(0, (area.bottom - area.top - DV_PREVIEW_HEIGHT) / 2);
    block.rect.right = block.rect.left + DV_PREVIEW_WIDTH;
    block.rect.bottom = block.rect.top + DV_PREVIEW_HEIGHT;
    block.sceneReceiver = static_cast<IDANotifyEvent*>(this);
    m_controller->SetDisplayWindow(&block);
    bool shown = false;
    if (SafeIsDlgButtonChecked(this, IDC_DVREC_PREVIEW_VIDEO)) {
        // 8 asks for the picture alone and 9 for the picture with sound.
        const DWORD flags = 8u | (SafeIsDlgButtonChecked(this, IDC_DVREC_PREVIEW_AUDIO) ? 1u : 0u);
        HWND window = GetSafeHwnd();
        int32_t size = int32_t(sizeof window);
        const HRESULT hr = m_controller->SendCommand(8, &size, &window, int32_t(flags));
        if (FAILED(hr))
            GlobalLogPrintfOwnLevel("DV preview could not be built (0x%08x)", unsigned(hr));
        shown = SUCCEEDED(hr);
    }
    // A still picture is taken from the running preview, so its button follows whether the picture
    // could be built.
    SafeEnableDlgItem(this, IDC_DVREC_SNAPSHOT, shown);
    // Without a picture the area shows as itself again.
    SafeShowDlgItem(this, IDC_DVREC_PREVIEW_AREA, shown ? SW_HIDE : SW_SHOW);
}

// Saves the current picture as a JPEG in the take folder and adds it to the dialog's takes as an
// item of its own, with the picture as its file.
void CDVRecord::TakeStillPicture() {
    CString name;
    SafeGetWindowText(GetDlgItem(IDC_DVREC_NAME), name);
    struct stat st {};
    if (m_folder.empty() || name.IsEmpty() || ::stat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ShowMessageByID(1778, MB_OK | MB_ICONSTOP);
        return;
    }
    // The next name no file of the folder has.
    std::string picture;
    // The plain name is tried first, then numbered ones: "Capture DV.jpg", "Capture DV (1).jpg"
    // and so on up to 9999. If each of them exists, picture stays empty and the user gets the
    // failure message below.
    for (int n = 0; n < 10000 && picture.empty(); ++n) {
        const std::string candidate =
            m_folder + "/" + name.GetString() + (n ? " (" + std::to_string(n) + ")" : std::string()) + ".jpg";
        if (!FileExists(candidate))
            picture = candidate;
    }
    CWaitCursor wait;
    if (picture.empty() || FAILED(m_controller->TakeSnapshot(picture.c_str()))) {
        ShowMessageByID(3521, MB_OK | MB_ICONSTOP);
        return;
    }
    RecordItem* take = CreateRecordItem();
    if (!take)
        return;
    std::strncpy(take->Info().basePath, picture.c_str(), MAX_PATH - 1);
    take->Info().flags |= 0x8u; // ready
    take->AddPhysFile(picture.c_str(), 0);
    // From here m_takes holds the reference that came with the new item. The destructor or
    // OnRemoveTake gives it back.
    m_takes.push_back(take);
    GlobalLogPrintfOwnLevel("DV still picture: %s", picture.c_str());
}

// Sets the controls from the two recording flags and the state of the marked takes, so it has to
// be called after each change of these. OK is held back during a batch but not during a single
// take, which OnOK stops itself.
void CDVRecord::UpdateControls() {
    const bool busy = m_recording || m_batchRunning;
    SafeEnableDlgItem(this, IDC_DVREC_RECORD, !busy);
    SafeEnableDlgItem(this, IDC_DVREC_STOP_RECORD, busy);
    // A start point while no take waits for its end, the stop point while one does.
    const bool transport = m_controller && m_controller->HasTransport();
    SafeEnableDlgItem(this, IDC_DVREC_MARK_START, transport && !busy && ReadyForStart());
    SafeEnableDlgItem(this, IDC_DVREC_MARK_END, transport && !busy && !ReadyForStart());
    SafeEnableDlgItem(this, IDC_DVREC_TYPE_TIMES, transport && !busy);
    SafeEnableDlgItem(this, IDOK, !m_batchRunning);
    SafeEnableDlgItem(this, IDC_DVREC_DEVICE, !busy);
    SafeEnableDlgItem(this, IDC_DVREC_NAME, !busy);
    SafeEnableDlgItem(this, IDC_DVREC_AUDIO_FILE, !busy);
    SafeEnableDlgItem(this, IDC_DVREC_AUTO_START, !busy);
    SafeEnableDlgItem(this, IDC_DVREC_PREVIEW_VIDEO, !busy);
    SafeEnableDlgItem(this, IDC_DVREC_PREVIEW_AUDIO, !busy);
}

// Called by the timer and after a seek or a change of device. It does three things in turn: shows
// the position, watches a batch take for a stopped tape, and shows the progress of a single take.
void CDVRecord::ShowPosition() {
    int32_t atn = 0;
    // The time code is asked for and written only when the track number has changed, so a standing
    // tape does not overwrite the fields four times a second.
    if (SUCCEEDED(m_controller->GetATN(&atn)) && atn != m_shownAtn) {
        m_shownAtn = atn;
        char text[32];
        std::snprintf(text, sizeof text, "%d", atn);
        SafeSetDlgItemText(this, IDC_DVREC_ATN, text);
        int32_t h = 0, m = 0, s = 0, f = 0;
        if (SUCCEEDED(m_controller->GetTimecode(&h, &m, &s, &f))) {
            const int values[] = {h, m, s, f};
            const int ids[] = {IDC_DVREC_HOURS, IDC_DVREC_MINUTES, IDC_DVREC_SECONDS, IDC_DVREC_FRAMES};
            for (int i = 0; i < 4; ++i) {
                CWnd* edit = GetDlgItem(ids[i]);
                if (edit && edit->GetSafeHwnd() == ::GetFocus())
                    continue; // the user types there
                // A part of 60 or more cannot belong to a time code and is shown as 0. The hours
                // are written without a leading zero, the other parts with two digits.
                std::snprintf(text, sizeof text, i == 0 ? "%d" : "%02d", values[i] >= 60 ? 0 : values[i]);
                SafeSetDlgItemText(this, ids[i], text);
            }
        }
    }
    if (m_batchRunning) {
        // A batch take whose tape stopped before its end (the tape ran out) is let go; the
        // batch goes on with the next take.
        QzTeeStatistics raw{};
        dvrules::DvStatistics s{};
        if (SUCCEEDED(m_controller->GetCaptureStatistics(&raw, nullptr))) {
            // The statistics are copied as bytes, so DvStatistics must match the start of
            // QzTeeStatistics in layout and must not be larger.
            std::memcpy(&s, &raw, sizeof s);
            // Until the first frame has arrived a tape that stands still does not end the take, as
            // it may not have started to play yet.
            if (s.frames > 0 && m_controller->ShouldStopCapture())
                m_controller->SendCommand(6, nullptr, nullptr, 0);
        }
    }
    // A single take ends by itself only after more than 150 frames, which is 6 seconds at 25
    // frames a second. That leaves the user time to start the tape by hand; the batch above needs
    // just one frame.
    if (m_recording) {
        QzTeeStatistics raw{};
        int32_t dropped = 0;
        if (SUCCEEDED(m_controller->GetCaptureStatistics(&raw, &dropped))) {
            dvrules::DvStatistics s{};
            std::memcpy(&s, &raw, sizeof s);
            // Counted from the frames written and not from the clock: 90000 frames of 40 ms are
            // 3600 seconds, shown as "1hr: 0min: 0sec". The widening to 64 bits comes before the
            // multiplication, so a long take does not overflow.
            const int64_t seconds = int64_t(s.frames) * m_controller->MillisecondsPerFrame() / 1000;
            char text[96];
            std::snprintf(text, sizeof text, "%lldhr: %lldmin: %lldsec",
                          static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                          static_cast<long long>(seconds % 60));
            SafeSetDlgItemText(this, IDC_DVREC_DURATION, text);
            std::snprintf(text, sizeof text, "%llu / %ld saut d'ima.",
                          static_cast<unsigned long long>(s.frames), long(dropped));
            SafeSetDlgItemText(this, IDC_DVREC_FRAME_COUNT, text);
            // The tape stopped, or the take outgrew the drive: the take ends.
            if (s.frames > 150 && m_controller->ShouldStopCapture())
                StopRecording();
        }
    }
}

// The device's events are handled before the position is read, so a camcorder that has gone is
// noticed before anything is asked of it.
void CDVRecord::OnTimer(UINT_PTR id) {
    if (id != kTimerStatus || !m_controller) {
        CWOXRuvi_BeautyDialog::OnTimer(id);
        return;
    }
    int32_t lost = 0;
    if (SUCCEEDED(m_controller->HandleGraphEvent(&lost)) && lost) {
        // The camcorder went: the take keeps what was written; the dialog closes.
        KillTimer(kTimerStatus);
        const bool recorded = m_recording;
        m_recording = false;
        if (recorded && !m_takes.empty())
            for (const CPhysFile* file : m_takes.back()->PhysFiles())
                GlobalLogPrintfOwnLevel("DV take recorded: %s", file->path.c_str());
        // The message box runs a message loop of its own. The timer has been stopped before it, so
        // no further tick can come in and open a second box.
        ShowMessageByID(3330, MB_OK | MB_ICONSTOP);
        // Ends the dialog without going through OnOK, so no question is asked and no stop command
        // goes to the missing device. A batch still running is ended by the destructor.
        EndDialog(IDOK);
        return;
    }
    ShowPosition();
}

// Sends the four fields as one packed time code and then reads the position back, so that the
// fields show where the tape really stands.
void CDVRecord::SeekTypedTimecode() {
    DvTimecode tc{DlgInt(this, IDC_DVREC_HOURS), DlgInt(this, IDC_DVREC_MINUTES),
                  DlgInt(this, IDC_DVREC_SECONDS), DlgInt(this, IDC_DVREC_FRAMES)};
    // Typed values out of range are taken at the nearest end.
    const int lastFrame = m_controller->MillisecondsPerFrame() == 40 ? 24 : 29;
    // With 40 ms frames a typed 7:75:10:30 becomes 4:59:10:24; otherwise the last frame number is
    // 29.
    tc.hours = std::clamp(tc.hours, 0, 4);
    tc.minutes = std::clamp(tc.minutes, 0, 59);
    tc.seconds = std::clamp(tc.seconds, 0, 59);
    tc.frames = std::clamp(tc.frames, 0, lastFrame);
    // The size in bytes of the packed value that follows.
    int32_t size = 4;
    int32_t packed = int32_t(dvrules::PackTimecode(tc));
    m_controller->SendCommand(2, &size, &packed, 2);
    m_shownAtn = -1;
    ShowPosition();
}

uint32_t CDVRecord::CurrentRecordOptions() const {
    return DvRecordOptions(SafeIsDlgButtonChecked(this, IDC_DVREC_PREVIEW_VIDEO) != 0,
                           SafeIsDlgButtonChecked(this, IDC_DVREC_PREVIEW_AUDIO) != 0,
                           SafeIsDlgButtonChecked(this, IDC_DVREC_AUDIO_FILE) != 0,
                           SafeIsDlgButtonChecked(this, IDC_DVREC_AUTO_START) != 0);
}

// Gives both paths or neither: the folder must exist and the name must not be empty, or the user
// is told and nothing is written to the arguments. The sound path is given whether or not a sound
// file is wanted, as the record options decide that. Files already there are not looked for here.
bool CDVRecord::TakePaths(std::string* video, std::string* sound) {
    CString name;
    SafeGetWindowText(GetDlgItem(IDC_DVREC_NAME), name);
    struct stat st {};
    if (m_folder.empty() || name.IsEmpty() || ::stat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ShowMessageByID(1778, MB_OK | MB_ICONSTOP);
        return false;
    }
    const std::string base = m_folder + "/" + name.GetString();
    *video = base + ".AVI";
    *sound = base + ".WAV";
    return true;
}

// Puts the next free name for the folder into the name field. The field keeps its text when it is
// empty or when no such name could be made.
void CDVRecord::NextCaptureName(bool skipFirst) {
    CString name;
    SafeGetWindowText(GetDlgItem(IDC_DVREC_NAME), name);
    char next[MAX_PATH] = {};
    if (!name.IsEmpty() && MakeUniqueFileName(next, sizeof next, (m_folder + "/" + name.GetString()).c_str(),
                                              true, true, skipFirst, true))
        SafeSetDlgItemText(this, IDC_DVREC_NAME, next);
}

// The new take now waits for its end point, so UpdateControls disables the start button and
// enables the stop button until MarkEnd has run.
void CDVRecord::MarkStart() {
    std::string video, sound;
    if (!TakePaths(&video, &sound))
        return;
    MarkTakeStart(CurrentRecordOptions() | kTakeFlagTimed, video, sound);
    NextCaptureName(false);
    ShowRecordList(kShowRecordList);
    UpdateControls();
}

void CDVRecord::TypeTakeTimes() {
    std::string video, sound;
    if (!TakePaths(&video, &sound))
        return;
    // The entry begins at the tape's present position. An unreadable or negative track number
    // becomes 0, because the value is passed on as unsigned.
    int32_t atn = 0;
    if (FAILED(m_controller->GetATN(&atn)) || atn < 0)
        atn = 0;
    if (EditTakeTimes(CurrentRecordOptions() | kTakeFlagTimed, video, sound, std::string(), uint32_t(atn),
                      FrameRate(), this)) {
        NextCaptureName(true);
        ShowRecordList(kShowRecordList);
    }
    UpdateControls();
}

// The list goes to the right of the dialog with the tops level; if it would pass the screen's
// right edge, both move left by the overhang. With a dialog from 600 to 1400, a list 400 wide and
// a screen of 1600, the list would end at 1800, so both shift by 200: the dialog starts at 400 and
// the list runs from 1200 to 1600.
DvRecordListPlace PlaceDvRecordList(const RECT& dialog, int listWidth, int listHeight, int screenWidth) {
    DvRecordListPlace place{dialog.left,
                            {dialog.right, dialog.top, dialog.right + listWidth, dialog.top + listHeight}};
    const int together = int(dialog.right - dialog.left) + listWidth;
    // The shift is made only when both fit side by side, so it cannot push the dialog past the
    // left edge. When they do not fit, the dialog stays where it is and the list runs over the
    // right edge.
    if (together <= screenWidth && place.list.right > screenWidth) {
        const int shift = int(place.list.right) - screenWidth;
        place.dialogLeft -= shift;
        place.list.left -= shift;
        place.list.right -= shift;
    }
    return place;
}

// The mode is a set of bits. Showing acts on a hidden list and hiding on a visible one, while the
// toggle bit does whichever applies, so asking for a state that already holds changes nothing.
void CDVRecord::ShowRecordList(int mode) {
    if (!m_list || !m_list->GetSafeHwnd())
        return;
    const bool visible = m_list->IsWindowVisible() != FALSE;
    if ((mode & (kShowRecordList | kToggleRecordList)) && !visible) {
        RECT dialog{}, list{};
        GetWindowRect(&dialog);
        m_list->GetWindowRect(&list);
        const DvRecordListPlace place =
            PlaceDvRecordList(dialog, int(list.right - list.left), int(list.bottom - list.top),
                              ::GetSystemMetrics(SM_CXSCREEN));
        if (place.dialogLeft != dialog.left)
            SetWindowPos(nullptr, place.dialogLeft, dialog.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_list->SetWindowPos(nullptr, place.list.left, place.list.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Shown without being activated, so the keyboard focus stays in the dialog.
        m_list->ShowWindow(SW_SHOWNOACTIVATE);
        m_list->Redraw();
    } else if ((mode & (kHideRecordList | kToggleRecordList)) && visible) {
        m_list->ShowWindow(SW_HIDE);
    }
}

void CDVRecord::MarkEnd() {
    std::string video, sound;
    if (!TakePaths(&video, &sound))
        return;
    // The name moves on only when the end was accepted; otherwise it stays for another try.
    if (MarkTakeEnd(CurrentRecordOptions() | kTakeFlagTimed, video, sound, std::string()))
        NextCaptureName(true); // the next take gets a name of its own
    UpdateControls();
}

// Asks the batch to finish and waits up to 15 seconds for its thread. Clearing the flag afterwards
// makes OnEngineCode ignore an end notice that is still in the message queue. With no batch
// running it returns at once, so the closing paths and the destructor may each call it.
void CDVRecord::EndBatch() {
    if (!BatchRunning() && !m_batchRunning)
        return;
    FinishBatch();
    WaitForBatchThread(15000);
    m_batchRunning = false;
}

// The batch's tape commands reach the controller through these message handlers, and the result
// goes back as the message's return value.
LRESULT CDVRecord::OnDvTransport(WPARAM code, LPARAM) {
    return m_controller ? LRESULT(m_controller->TransportCommand(int32_t(code))) : LRESULT(E_FAIL);
}

LRESULT CDVRecord::OnDvSeekAtn(WPARAM atn, LPARAM) {
    if (!m_controller)
        return LRESULT(E_FAIL);
    const HRESULT hr = m_controller->SeekATN(int32_t(atn));
    // The next timer tick then writes the position again, even if the number is the same as before
    // the seek.
    m_shownAtn = -1;
    return LRESULT(hr);
}

// The record belongs to the sender and the result is written into it, so this message has to be
// sent and not posted. The return value is 0 in any case and tells nothing about the command.
LRESULT CDVRecord::OnDvCommand(WPARAM, LPARAM call) {
    auto* command = reinterpret_cast<DvSentCommand*>(call);
    if (command)
        command->result = m_controller ? m_controller->SendCommand(command->code, command->size,
                                                                   command->data, command->value)
                                       : E_FAIL;
    return 0;
}

// Comes twice in a timed take's life: with mode 0 when it is marked, and with another mode when it
// has been recorded.
LRESULT CDVRecord::OnTakeRecorded(WPARAM mode, LPARAM take) {
    auto* recorded = reinterpret_cast<RecordItem*>(take);
    if (!recorded)
        return 0;
    if (mode == 0) {
        // A take marked: its line, without a picture yet.
        if (m_list)
            m_list->AddTakeEntry(recorded->Info().basePath, recorded, 1);
        return 0;
    }
    if (recorded->PhysFiles().empty())
        return 0;
    // Has to come before the list line and the log, because it gives the files the scene markers
    // that the log loop below reads.
    DistributeSceneEvents(recorded);
    if (m_list)
        m_list->AddTakeEntry(recorded->PhysFiles().front()->path.c_str(), recorded, 2);
    for (const CPhysFile* file : recorded->PhysFiles()) {
        std::string scenes;
        // Marker positions count units of 100 ns, so 25000000 / 10000 gives 2500 ms.
        for (const SceneMarkerInfo* marker : file->markers)
            scenes += " " + std::to_string(marker->position / 10000) + " ms";
        GlobalLogPrintfOwnLevel("DV timed take recorded: %s, scenes at:%s", file->path.c_str(),
                                scenes.empty() ? " none" : scenes.c_str());
    }
    return 0;
}

LRESULT CDVRecord::OnRemoveTake(WPARAM, LPARAM item) {
    auto* take = reinterpret_cast<RecordItem*>(item);
    // Nothing leaves while a take is being recorded.
    if (!take || m_recording || m_batchRunning || BatchRunning())
        return LRESULT(E_FAIL);
    // The pointer is only compared until it is found in one of the two lists. A take the dialog
    // recorded itself is erased, its files are deleted while the item can still name them, and
    // then the reference is given back.
    const auto own = std::find(m_takes.begin(), m_takes.end(), take);
    if (own != m_takes.end()) {
        m_takes.erase(own);
        DeleteTakeFiles(take);
        take->Release();
    } else {
        // Marked takes belong to the base class, which removes them itself. A pointer in neither
        // list is refused.
        const std::vector<RecordItem*> marked = MarkedTakes();
        if (std::find(marked.begin(), marked.end(), take) == marked.end())
            return LRESULT(E_FAIL);
        RemoveTake(take);
    }
    UpdateControls();
    return LRESULT(S_OK);
}

LRESULT CDVRecord::OnRedrawList(WPARAM, LPARAM) {
    if (m_list)
        m_list->Redraw();
    return 0;
}

LRESULT CDVRecord::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog over this one (the typed start and end, a question) idles in its own loop: the
    // main window's idle work runs there too.
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
        // The main window may be missing or may be this dialog itself. Passing the message on in
        // the second case would send it back here without end.
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main->GetSafeHwnd() != GetSafeHwnd())
            main->SendMessage(WM_ENTERIDLE, wParam, lParam);
        return 0;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// The list's window goes before its object, and both before the dialog's own window is finished.
// With m_list null, a late notice about a take finds no list and skips it.
void CDVRecord::OnDestroy() {
    if (m_list) {
        if (m_list->GetSafeHwnd())
            m_list->DestroyWindow();
        delete m_list;
        m_list = nullptr;
    }
    CWOXRuvi_BeautyDialog::OnDestroy();
}

// Finishes a batch that ended by itself. After EndBatch the flag is already clear and the notice
// does nothing. The preview is built again because StartRecording took it down for the batch.
LRESULT CDVRecord::OnEngineCode(WPARAM code, LPARAM) {
    if (code == 1021 && m_batchRunning) {
        // The batch ended: its thread is gone or going.
        WaitForBatchThread(15000);
        m_batchRunning = false;
        m_shownAtn = -1;
        StartPreview();
        UpdateControls();
    }
    return 0;
}

void CDVRecord::StartRecording() {
    // Timed takes waiting: the batch records them.
    if (HasTakeToRecord()) {
        ClearSceneEvents();
        SetPreviewWindow(nullptr); // the dialog brings the preview back when the batch ends
        // OnEngineCode acts on the end notice only while this is set, so it is set before the
        // thread that leads to the notice is started.
        m_batchRunning = true;
        UpdateControls();
        if (!StartBatchThread(CurrentRecordOptions())) {
            m_batchRunning = false;
            UpdateControls();
        }
        return;
    }
    CString name;
    SafeGetWindowText(GetDlgItem(IDC_DVREC_NAME), name);
    struct stat st {};
    if (m_folder.empty() || name.IsEmpty() || ::stat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ShowMessageByID(1778, MB_OK | MB_ICONSTOP);
        return;
    }
    const std::string base = m_folder + "/" + name.GetString();
    const std::string video = base + ".AVI", audio = base + ".WAV";
    // Checks the plain name and the suffixed ones, so that no file of an earlier take is written
    // over. All these checks come before the item is made, so a refusal has nothing to release.
    for (const std::string& file : DvTakeFileNames(video))
        if (FileExists(file)) {
            ShowMessageByID(125, MB_OK | MB_ICONSTOP);
            return;
        }
    RecordItem* take = CreateRecordItem();
    if (!take)
        return;
    int32_t atn = 0;
    m_controller->GetATN(&atn);
    // The end starts out equal to the start. StopRecording puts in the tape's position when it can
    // read one.
    take->Info().start = take->Info().plannedOrEnd = uint64_t(atn);
    std::strncpy(take->Info().basePath, video.c_str(), MAX_PATH - 1);
    // The sound path and its flag belong together and are set only when a sound file is wanted.
    // The flag has the same value as the sound file bit in DvRecordOptions.
    if (SafeIsDlgButtonChecked(this, IDC_DVREC_AUDIO_FILE)) {
        std::strncpy(take->Info().secondPath, audio.c_str(), MAX_PATH - 1);
        take->Info().flags |= 0x4u;
    }
    std::strncpy(take->Info().name, name.GetString(), sizeof take->Info().name - 1);
    // Started with the device: the tape stops first and plays once the take runs, so the take
    // begins at the head.
    const bool autoStart = SafeIsDlgButtonChecked(this, IDC_DVREC_AUTO_START) != 0;
    if (autoStart)
        m_controller->TransportCommand(DV_TRANSPORT_STOP);
    const HRESULT hr = m_controller->StartCapture(take, nullptr, nullptr);
    if (FAILED(hr)) {
        GlobalLogPrintfOwnLevel("DV take could not start (0x%08x): %s", unsigned(hr), video.c_str());
        // A start that failed halfway may have left parts running, so the take is stopped before
        // its item is released. It is not in m_takes yet, which makes this the one place to
        // release it.
        m_controller->SendCommand(4, nullptr, nullptr, 0); // the take stops
        take->Release();
        ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
        return;
    }
    if (autoStart)
        m_controller->TransportCommand(DV_TRANSPORT_PLAY);
    // m_takes takes over the reference. StopRecording and the timer find the running take as the
    // last entry.
    m_takes.push_back(take);
    m_recording = true;
    UpdateControls();
}

// Ends whichever recording is running and does nothing when there is none, so OnOK and OnCancel
// can call it without asking. For a batch it only requests the end, and the rest follows in
// OnEngineCode.
void CDVRecord::StopRecording() {
    if (m_batchRunning) {
        FinishBatch(); // the take waiting is let go; the batch's end enables the controls
        return;
    }
    if (!m_recording)
        return;
    m_recording = false;
    m_controller->SendCommand(4, nullptr, nullptr, 0); // the take stops
    if (!m_takes.empty()) {
        int32_t atn = 0;
        // When the position cannot be read or is 0, the end keeps the start value from
        // StartRecording.
        if (SUCCEEDED(m_controller->GetATN(&atn)) && atn)
            m_takes.back()->Info().plannedOrEnd = uint64_t(atn);
        for (const CPhysFile* file : m_takes.back()->PhysFiles())
            GlobalLogPrintfOwnLevel("DV take recorded: %s", file->path.c_str());
        RecordItem* take = m_takes.back();
        // A take without files has nothing to show in the list, and one with flag 0x10 set gets no
        // line from here either.
        if (m_list && !(take->Info().flags & 0x10u) && !take->PhysFiles().empty())
            m_list->AddTakeEntry(take->PhysFiles().front()->path.c_str(), take, 4);
    }
    // The take took the preview with it.
    StartPreview();
    UpdateControls();
}

BOOL CDVRecord::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // With nothing selected the combo box answers -1, which is raised to 0 so that the first
    // device is opened.
    if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_DVREC_DEVICE) {
        if (CWnd* combo = GetDlgItem(IDC_DVREC_DEVICE))
            OpenCamcorder(std::max(0, int(combo->SendMessage(CB_GETCURSEL))));
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        // The transport buttons are recognised by their nonzero code and need no cases in the
        // switch below.
        if (const int code = DvTransportCodeOfButton(id)) {
            m_controller->TransportCommand(code);
            return TRUE;
        }
        switch (id) {
        case IDC_DVREC_SEEK:
            SeekTypedTimecode();
            return TRUE;
        case IDC_DVREC_RECORD:
            StartRecording();
            return TRUE;
        case IDC_DVREC_STOP_RECORD:
            StopRecording();
            return TRUE;
        case IDC_DVREC_PREVIEW_VIDEO:
            if (!m_recording)
                StartPreview();
            return TRUE;
        // A change of the sound preview opens the device anew instead of just rebuilding the
        // preview; OpenCamcorder starts the preview at its end. During a take it is left alone, as
        // closing the device would cut the take off.
        case IDC_DVREC_PREVIEW_AUDIO:
            if (CWnd* combo = GetDlgItem(IDC_DVREC_DEVICE); combo && !m_recording)
                OpenCamcorder(std::max(0, int(combo->SendMessage(CB_GETCURSEL))));
            return TRUE;
        case IDC_DVREC_SNAPSHOT:
            TakeStillPicture();
            return TRUE;
        case IDC_DVREC_MARK_START:
            MarkStart();
            return TRUE;
        case IDC_DVREC_MARK_END:
            MarkEnd();
            return TRUE;
        case IDC_DVREC_TYPE_TIMES:
            TypeTakeTimes();
            return TRUE;
        case IDC_DVREC_RECORD_LIST:
            ShowRecordList(kToggleRecordList);
            return TRUE;
        default:
            break;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CDVRecord::OnOK() {
    // Timed takes not recorded yet are lost with the dialog: the user says so first.
    if (int(MarkedTakes().size()) > CountRecordedTakes() && !AskQuestionByID(8549, 1638, 1940))
        return;
    // The timer stops first, so no tick works on the recording while it is being ended. EndBatch
    // has to come before StopRecording, which during a batch would only request the end and return
    // without waiting.
    KillTimer(kTimerStatus);
    EndBatch();
    StopRecording();
    m_controller->TransportCommand(DV_TRANSPORT_STOP);
    CWOXRuvi_BeautyDialog::OnOK();
}

// Ends everything in the same order as OnOK but without asking about timed takes still to be
// recorded. Files already written stay on disk.
void CDVRecord::OnCancel() {
    KillTimer(kTimerStatus);
    EndBatch();
    StopRecording();
    m_controller->TransportCommand(DV_TRANSPORT_STOP);
    CWOXRuvi_BeautyDialog::OnCancel();
}

// The inner block destroys the dialog, and with it the controller and the takes, before COM is
// closed. CoUninitialize runs only when the initialisation succeeded; it fails when the thread
// already uses COM in another mode, and then there is nothing to balance.
int RunDvRecordDialog(ProjektInfo*) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CDVRecord dialog(AfxGetMainWnd());
        dialog.DoModal();
        // The takes stay on disk; inserting them into the movie is the recording command's.
        for (RecordItem* take : dialog.Takes())
            for (const CPhysFile* file : take->PhysFiles())
                GlobalLogPrintfOwnLevel("DV take kept on disk: %s", file->path.c_str());
        // The marked takes are kept apart from the dialog's own, so they are logged in a second
        // loop; those not recorded have no files and add no line.
        for (RecordItem* take : dialog.MarkedTakes())
            for (const CPhysFile* file : take->PhysFiles())
                GlobalLogPrintfOwnLevel("DV take kept on disk: %s", file->path.c_str());
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 1;
}
