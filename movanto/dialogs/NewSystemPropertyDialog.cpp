/*
 * Runs the tabbed system settings dialog on a private copy of the settings. DoDataExchange moves
 * values between that copy and the page controls, and whatever must reach beyond the copy is
 * queued through Defer. OnOK reads every page first, then runs the queue, selects the audio output
 * and writes the copy back to the source; a failed check restores the copy and drops the queue.
 * RunNewSystemPropertyDialog wraps this, and after an accepted OK ApplySystemSettingsAfterOK
 * compares old with new settings to switch display modes and redraw. A few buttons and boxes act
 * at once, even if the dialog is cancelled later.
 */
#include "dialogs/NewSystemPropertyDialog.h"

#include "dialogs/FolderSettings.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "dialogs/SkinnedRequesters.h"
#include "dialogs/SystemSettingsServices.h"
#include "dialogs/VideoComponentServices.h"
#include "dialogs/SystemSettingsTemplates.h"
#include "dialogs/WaveOutCaps.h"
#include "dialogs/DirDialog.h"

#include "core/AppServices.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include "audio/samples/PlaybackState.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/SampleFileNames.h"
#include "model/SubSamples.h"
#include "model/RequesterServices.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "resources/image_ids.h"

#include "mmmidi.h"
#include "core/ServiceSeams.h"
#include <dsound.h>
#include <mmsystem.h>

#include <afxdialog.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Limits for both buffer sizes: 32 up to 262144 (0x40000). ExchangeBuffers and OnBufferStep both
// clamp to them, so stepping cannot produce a size that the save would then alter.
constexpr int kBufferMin = 32, kBufferMax = 0x40000;

// Set by the constructor and cleared by the destructor. GetOpenSystemSettings hands out this
// dialog's copy through it, so the pointer must not outlive the dialog.
CNewSystemPropertyDialog* g_openDialog = nullptr; // GUI thread only
// True while ApplySystemSettingsAfterOK runs; other code asks for it through
// IsApplyingProgramSettings.
bool g_applying = false;                          // GUI thread only
// The hardware 3D box's state, kept for the process (the settings file may hold other values).
int g_software3DState = -1; // GUI thread only

// Reaches a 32-bit field of the settings by its byte offset, which lets the constant tables below
// name a field without having a record at hand. The offset must be that of an int32_t field.
int32_t& IntField(TSystemSettings& s, size_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&s) + offset);
}

// Byte offset of a settings field, in the form IntField and the BitBox tables take.
#define SF(field) offsetof(TSystemSettings, SYSSET_AT_##field)

// Check boxes that stand for bits of a flag word of the copy: checked when the bits are set
// (inverted: when they are clear).
struct BitBox {
    // Control id of the check box. The box may be absent from the page templates.
    int id;
    // Offset of the flag word within the settings, made with SF.
    size_t field;
    // The bits the box stands for. Several boxes share one flag word, so storing must leave the
    // bits outside the mask alone.
    int mask;
    // For an inverted box a tick stores 0 in the masked bits and no tick stores the mask.
    bool inverted;
};

// The boxes of the "Lecture" and "Options" pages.
const BitBox kPageBits[] = {
    {3984, SF(VEFlags), 0x4, false},
    {8244, SF(ThreadedArrangerHandlingFlags), 0x10, false},
    {6507, SF(ThreadedArrangerHandlingFlags), 0x1, false},
    {2373, SF(Flags2), 0x10, false},
    {2395, SF(Flags2), 0x1000, false},
};

// The further boxes a page template may add.
const BitBox kFurtherBits[] = {
    {2360, SF(Flags), 0x10000000, true},       {2361, SF(Flags), 0x200000, false},
    {2362, SF(Flags), 0x400000, false},        {2370, SF(Flags), 0x1000000, true},
    {2363, SF(Flags2), 0x2000000, false},      {2364, SF(Flags2), 0x800, true},
    {2371, SF(Flags2), 0x100, false},          {2375, SF(Flags2), 0x100000, true},
    {7845, SF(Flags2), 0x80000, false},        {3755, SF(Flags3), 0x200000, false},
    {3757, SF(Flags3), 0x800000, false},       {2397, SF(Flags4), 0x20, false},
    {2398, SF(Flags4), 0x40, false},           {2399, SF(Flags4), 0x80, false},
    {2400, SF(Flags4), 0x100, false},          {7846, SF(Flags6), 0x8000, true},
    {2396, SF(Flags6), 0x800000, false},       {2438, SF(Flags6), 0x40000, false},
    {7851, SF(DrawModeArranger), 0x1, false},  {7852, SF(DrawModeArranger), 0x6, false},
    {9160, SF(VEFlags), 0x20000000, false},    {6442, SF(VEFlags), 0x10000000, false},
    {2423, SF(DefSettings), 0x1, false},       {2418, SF(PreviewParameter0), 0x2, true},
    {2419, SF(PreviewParameter1), 0x2, true},  {2420, SF(PreviewParameter2), 0x2, true},
    {8786, SF(BasicsettingFlags), 0x2, false}, {8787, SF(BasicsettingFlags), 0x1, false},
};

// Controls the update pass enables or disables whenever they exist.
const int kAlwaysEnabled[] = {1351, 8278, 2465, 2373, 2389, 2390, 3757, 3758, 2348, 2349, 2350,
                              2351, 2352, 2353, 2411, 2412, 2422, 4859, 2424, 2425, 2426, 2427};
// Looked up after kAlwaysEnabled in OnUpdateEnabled, so an id entered in both tables would end up
// enabled.
const int kAlwaysDisabled[] = {2393, 2366, 2367, 2368, 2406, 2409, 2410};

int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// Calls an optional service. The service pointers may be null when nobody has registered them, and
// the step is then left out.
void Effect(void (*call)()) {
    if (call)
        call();
}

// Passes a usage value on when the service for it is registered, and does nothing otherwise.
void UsageValue(const char* section, const char* key, const char* value) {
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.writeUsageValue)
        s.writeUsageValue(section, key, value);
}

// The frame-cache profile of a type on the copy: cache sizes, the multimedia timer and the
// cache switch.
void ApplyFrameCacheProfile(TSystemSettings& s, int type) {
    if (type == 2) {
        MEMORYSTATUSEX memory{};
        memory.dwLength = sizeof memory;
        if (GlobalMemoryStatusEx(&memory) && memory.ullAvailPhys / 1024 < 1000000)
            type = 1;
    }
    // Type 0 gives 30 caches with the timer, the dynamic cache and flag 0x400000 off; every other
    // type gives 50 caches with all three on. Box 2362 stands for the same flag and is exchanged
    // later, in ExchangeFurther, so where that box exists its state has the last word.
    s.MaxFrameCaches() = type == 0 ? 30 : 50;
    s.UseMultiMediaTimerForVideoPlayback() = type != 0 ? 1 : 0;
    s.UseDynamicFrameCache() = type != 0 ? 1 : 0;
    s.Flags() = type != 0 ? (s.Flags() | 0x400000) : (s.Flags() & ~0x400000);
}

// Carries the result vector through the untyped context pointer of the enumeration callback. It
// does not own the vector.
struct DsList {
    std::vector<std::pair<GUID, std::string>>* devices;
};

// Called once for each DirectSound device. The primary device comes with a null GUID and is stored
// as an all-zero one; a null description becomes an empty name.
BOOL CALLBACK CollectDsDevice(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
    auto* list = static_cast<DsList*>(context);
    list->devices->emplace_back(guid ? *guid : GUID{}, description ? description : "");
    // TRUE asks DirectSound to go on to the next device; FALSE would end the list here.
    return TRUE;
}

// Lists the DirectSound devices with their names. False when the library or its entry point cannot
// be loaded or the enumeration itself fails.
bool EnumerateDirectSound(std::vector<std::pair<GUID, std::string>>* out) {
    // Cleared before anything can fail, so a failed call does not leave the devices of an earlier
    // one behind.
    out->clear();
    HMODULE module = LoadLibraryA("dsound");
    if (!module)
        return false;
    auto enumerate = reinterpret_cast<LPDIRECTSOUNDENUMERATEA>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DirectSoundEnumerateA")));
    DsList list{out};
    const bool ok = enumerate && SUCCEEDED(enumerate(CollectDsDevice, &list));
    // The GUIDs and names were copied into the vector by the callback, so nothing in the result
    // refers to the library after it is released.
    FreeLibrary(module);
    return ok;
}

// The window of a control on one of the pages, or null when the templates in use lack it. Many
// callers take null as a reason to skip their step, which is what allows pages to differ in their
// controls.
HWND Ctl(const COrvelPropertyDialog* d, int id) {
    CWnd* w = d->FindControl(id);
    return w ? w->GetSafeHwnd() : nullptr;
}

} // namespace

// ---- description -------------------------------------------------------------------------------

tPropertyDialogDesc MakeSystemSettingsDesc(uint32_t selector) {
    // Describes the four pages and chooses the one to open with. The high word of the selector
    // names a page or says that the low word holds the key.
    tPropertyDialogDesc d;
    d.templateId = IDD_SYSTEM_SETTINGS;
    d.tabControlId = IDC_SETTINGS_TAB;
    d.pageCount = 4;
    d.flags = 0;
    const struct {
        int templateId;
        uintptr_t caption;
        CRuntimeClass* pageClass;
    } pages[] = {{IDD_SETTINGS_PLAYBACK, 2401, RUNTIME_CLASS(COrvelPropertyPage)},
                 {IDD_SETTINGS_FOLDERS, 2402, RUNTIME_CLASS(COrvelPropertyPage)},
                 {IDD_SETTINGS_OPTIONS, 2403, RUNTIME_CLASS(COrvelPropertyPage)},
                 {IDD_SETTINGS_DISPLAY, 5235, RUNTIME_CLASS(CDisplayOrvelPropertyPage)}};
    // Each caption is a string id carried in a pointer-typed field, not the address of a text.
    // Reading it as a string directly would go wrong.
    for (int i = 0; i < 4; ++i)
        d.entries[i] = tPropertyPageEntry{
            pages[i].templateId, reinterpret_cast<const char*>(pages[i].caption), pages[i].pageClass};
    switch (selector >> 16) {
    case SETTINGS_PAGE_FOLDERS:
        d.initialKey = IDD_SETTINGS_FOLDERS;
        break;
    case SETTINGS_PAGE_OPTIONS:
        d.initialKey = IDD_SETTINGS_OPTIONS;
        break;
    // The key here may be a control id instead of a page template id:
    // RunNewSystemPropertyDialogForControl passes the control it wants shown.
    case SETTINGS_PAGE_BY_KEY:
        d.initialKey = static_cast<int>(selector & 0xFFFF);
        break;
    // Any other selector, 0 included, opens the playback page.
    default:
        d.initialKey = IDD_SETTINGS_PLAYBACK;
        break;
    }
    return d;
}

// ---- dialog ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNewSystemPropertyDialog, COrvelPropertyDialog)

BEGIN_MESSAGE_MAP(CNewSystemPropertyDialog, COrvelPropertyDialog)
ON_COMMAND_RANGE(2320, 2321, &CNewSystemPropertyDialog::OnDriverClicked)
ON_COMMAND_RANGE(7848, 7848, &CNewSystemPropertyDialog::OnDriverClicked)
ON_COMMAND_RANGE(2326, 2326, &CNewSystemPropertyDialog::OnBufferStep)
ON_COMMAND_RANGE(2328, 2328, &CNewSystemPropertyDialog::OnBufferStep)
ON_COMMAND_RANGE(2330, 2331, &CNewSystemPropertyDialog::OnBufferStep)
ON_COMMAND_RANGE(2323, 2323, &CNewSystemPropertyDialog::OnCountStep)
ON_COMMAND_RANGE(2325, 2325, &CNewSystemPropertyDialog::OnCountStep)
ON_BN_CLICKED(2392, &CNewSystemPropertyDialog::OnAutoScrollClicked)
ON_BN_CLICKED(2382, &CNewSystemPropertyDialog::OnResetDialogs)
ON_COMMAND_RANGE(2354, 2355, &CNewSystemPropertyDialog::OnVideoStandardClicked)
ON_CBN_SELCHANGE(3763, &CNewSystemPropertyDialog::OnArrangerModeSelected)
ON_CBN_SELCHANGE(3765, &CNewSystemPropertyDialog::OnCaptureModeSelected)
ON_CBN_SELCHANGE(3764, &CNewSystemPropertyDialog::OnArrangerDeinterlaceSelected)
ON_CBN_SELCHANGE(3766, &CNewSystemPropertyDialog::OnCaptureDeinterlaceSelected)
ON_BN_CLICKED(3759, &CNewSystemPropertyDialog::OnVbiClicked)
ON_BN_CLICKED(7593, &CNewSystemPropertyDialog::OnMpegAccelerationClicked)
ON_COMMAND_RANGE(2347, 2347, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_COMMAND_RANGE(2432, 2432, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_COMMAND_RANGE(2386, 2386, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_COMMAND_RANGE(4861, 4861, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_COMMAND_RANGE(2384, 2384, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_COMMAND_RANGE(2421, 2421, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_BN_CLICKED(7847, &CNewSystemPropertyDialog::OnWaveOutCaps)
ON_COMMAND_RANGE(2377, 2378, &CNewSystemPropertyDialog::OnCheckAllComponents)
ON_BN_CLICKED(8487, &CNewSystemPropertyDialog::OnResetProgramDefaults)
ON_COMMAND_RANGE(5141, 5141, &CNewSystemPropertyDialog::OnRestartHint)
ON_COMMAND_RANGE(2151, 2151, &CNewSystemPropertyDialog::OnRestartHint)
ON_COMMAND_RANGE(2336, 2340, &CNewSystemPropertyDialog::OnSampleRatePreset)
ON_EN_KILLFOCUS(2335, &CNewSystemPropertyDialog::OnSampleRateLeft)
ON_WM_VSCROLL()
ON_COMMAND_RANGE(2410, 2410, &CNewSystemPropertyDialog::OnBrowseProgram)
ON_COMMAND_RANGE(2412, 2412, &CNewSystemPropertyDialog::OnBrowseProgram)
ON_COMMAND_RANGE(4333, 4333, &CNewSystemPropertyDialog::OnBrowseProgram)
ON_COMMAND_RANGE(2437, 2437, &CNewSystemPropertyDialog::OnBrowseFolder)
ON_BN_CLICKED(2387, &CNewSystemPropertyDialog::OnBrowseWaveFile)
ON_BN_CLICKED(8846, &CNewSystemPropertyDialog::OnRestartQuestion)
ON_BN_CLICKED(6507, &CNewSystemPropertyDialog::OnBackgroundRefreshClicked)
ON_BN_CLICKED(5706, &CNewSystemPropertyDialog::OnConfigureOnlineServices)
ON_UPDATE_COMMAND_UI_RANGE(1351, 9160, &CNewSystemPropertyDialog::OnUpdateEnabled)
END_MESSAGE_MAP()

CNewSystemPropertyDialog::CNewSystemPropertyDialog(const tPropertyDialogDesc& desc, TSystemSettings* source,
                                                   ProjektInfo* project, CWnd* parent)
    : COrvelPropertyDialog(desc, parent), m_source(source), m_project(project) {
    // The page templates have to be known before the dialog is created from them, also when it is
    // constructed without RunNewSystemPropertyDialog.
    RegisterSystemSettingsTemplates();
    if (source) {
        // From here on the exchanges edit this copy. The source is written in OnOK alone, so
        // cancelling needs no undo for it.
        m_copy = *source;
        // Bit 0x20 of Flags2 stands for DirectSound (2), its absence for wave output (1). OnOK
        // writes the bit back from the chosen driver.
        m_nAudioDriver = (source->Flags2() & 0x20) ? 2 : 1;
    } else {
        // Without a source the dialog runs on zeros, and driver 0 leaves all three driver buttons
        // unchecked. OnOK then has nowhere to copy back to.
        std::memset(&m_copy, 0, sizeof m_copy);
        m_nAudioDriver = 0;
    }
    m_nBitDepth = 16;
    g_openDialog = this;
    // What the program reads of the settings while the dialog is open is the dialog's copy.
    AnnounceSettingsDialogRecord(&m_copy.ssb);
}

CNewSystemPropertyDialog::~CNewSystemPropertyDialog() {
    // A dialog constructed later has replaced the pointer and announced its own copy; that
    // announcement must survive the end of the older dialog. Withdrawing it for this dialog is
    // essential because it points into this object.
    if (g_openDialog == this) {
        g_openDialog = nullptr;
        AnnounceSettingsDialogRecord(nullptr);
    }
}

BOOL CNewSystemPropertyDialog::OnInitDialog() {
    return COrvelPropertyDialog::OnInitDialog();
}

// Queues a change that reaches beyond the copy. OnOK runs the queue after every page has passed
// its checks, long after the exchange step has returned, so an effect must hold its values by copy
// and not refer to locals. The name ends up in m_applied.
void CNewSystemPropertyDialog::Defer(std::string name, std::function<void()> effect) {
    m_effects.emplace_back(std::move(name), std::move(effect));
}

// A missing control reads as not checked. Code that stores the answer must therefore first make
// sure that the control exists, or it would clear a setting the page does not even show.
bool CNewSystemPropertyDialog::IsChecked(int id) const {
    HWND h = Ctl(this, id);
    return h && ::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Does nothing for a missing control. BM_SETCHECK sends no click notification, so the click
// handlers do not run from here.
void CNewSystemPropertyDialog::SetChecked(int id, bool checked) {
    if (HWND h = Ctl(this, id))
        ::SendMessageA(h, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CNewSystemPropertyDialog::Enable(int id, bool enable) {
    if (HWND h = Ctl(this, id))
        ::EnableWindow(h, enable);
}

void CNewSystemPropertyDialog::DoDataExchange(CDataExchange* dx) {
    // Every step finds its controls by id: one index of the children serves the whole exchange.
    const LookupPass pass(*this);
    // The base class comes first because the steps below look for their controls on its pages.
    // When saving, a step that calls Fail leaves the whole exchange by an exception, so later
    // steps do not run and OnOK has to undo what earlier ones stored.
    COrvelPropertyDialog::DoDataExchange(dx); // 1: tab control and pages
    // Loads or saves the output driver before the device list and the buffers, since both choose
    // their contents by m_nAudioDriver. OnDriverClicked runs this step alone to refill them.
    ExchangeAudio(dx);                        // 2
    ExchangeArrangementAudio(dx);             // 3
    ExchangeMidi(dx);                         // 4
    ExchangeArranger(dx);                     // 5
    ExchangeFolders(dx);                      // 6
    ExchangeVideo(dx);                        // 7
    // Runs after ExchangeArranger, whose frame-cache profile writes a bit that box 2362 also
    // stands for.
    ExchangeFurther(dx);                      // 8
    ExchangeComponents(dx);
    // Runs after ExchangeFurther, which also handles box 2438: with a project at hand, the state
    // shown in that box is the project's.
    ExchangeProject(dx);      // 9
    ExchangeDisplayModes(dx); // 10
    ExchangeOptionBoxes(dx);  // 11
}

// ---- audio output ----

void CNewSystemPropertyDialog::ExchangeAudio(CDataExchange* dx) {
    ExchangeOnPage(dx, 2320, [&] {
        // Driver 0, as set without a source, checks none of the three buttons.
        if (!IsSaving(dx)) {
            SetChecked(2320, m_nAudioDriver == 1);
            SetChecked(2321, m_nAudioDriver == 2);
            SetChecked(7848, m_nAudioDriver == 3);
            return;
        }
        // With no button checked, or none present, the driver stays as it was.
        if (IsChecked(7848))
            m_nAudioDriver = 3;
        else if (IsChecked(2321))
            m_nAudioDriver = 2;
        else if (IsChecked(2320))
            m_nAudioDriver = 1;
    });
    ExchangeDeviceList(dx);
    ExchangeBuffers(dx);
    // The maximum wave length, shown in units of 1024.
    int maxWave = m_copy.MaxWaveLen() / 1024;
    // The value is shown rounded down to whole units, so a stored 5000 appears as 4 and is saved
    // as 4096. The upper limit of 65535 units gives 67107840, which still fits in 32 bits.
    if (ExchangeText(dx, 2332, maxWave) && IsSaving(dx))
        m_copy.MaxWaveLen() = Clamp(maxWave, 0, 65535) * 1024;
}

// Fills or reads the playback device list for the chosen driver. Wave output takes the list
// position as the device number; DirectSound keeps the devices in m_dsDevices and finds them again
// by item data. For driver 3 the list stays empty and nothing is read.
void CNewSystemPropertyDialog::ExchangeDeviceList(CDataExchange* dx) {
    ExchangeOnPage(dx, 2322, [&] {
        HWND list = dx->PrepareCtrl(2322);
        if (!IsSaving(dx)) {
            ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
            m_dsDevices.clear();
            if (m_nAudioDriver == 1) {
                const UINT count = waveOutGetNumDevs();
                // A device whose capabilities cannot be read still gets an entry, with an empty
                // name. Skipping it would shift the later entries against their device numbers.
                for (UINT i = 0; i < count; ++i) {
                    WAVEOUTCAPSA caps{};
                    if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
                        caps.szPname[0] = '\0';
                    ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(caps.szPname));
                }
                ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(m_copy.PlayDevice()), 0);
            } else if (m_nAudioDriver == 2 && EnumerateDirectSound(&m_dsDevices)) {
                for (size_t i = 0; i < m_dsDevices.size(); ++i) {
                    // The list may put the entry at another position than the loop index, so the
                    // returned position is used for the item data and the selection. The data are
                    // the index plus one, which keeps 0 free to mean no known device.
                    const LRESULT at = ::SendMessageA(
                        list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_dsDevices[i].second.c_str()));
                    ::SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i + 1));
                    if (std::memcmp(&m_dsDevices[i].first, &m_dsDevice, sizeof(GUID)) == 0)
                        ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
                }
            }
            return;
        }
        const LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
        if (m_nAudioDriver == 1) {
            // CB_GETCURSEL gives -1 when nothing is selected; the stored device number is then
            // kept.
            if (sel >= 0)
                m_copy.PlayDevice() = static_cast<int32_t>(sel);
        } else if (m_nAudioDriver == 2 && sel >= 0) {
            const LRESULT data = ::SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
            // Stays all zero with an empty name when the entry's data do not lead into
            // m_dsDevices. For a valid entry, data 3 means the element at index 2.
            GUID device{};
            std::string name;
            if (data > 0 && static_cast<size_t>(data) <= m_dsDevices.size()) {
                device = m_dsDevices[static_cast<size_t>(data) - 1].first;
                name = m_dsDevices[static_cast<size_t>(data) - 1].second;
            }
            // Kept at once so that the next fill of the list can select the device again. Since
            // this happens before all pages are checked, OnOK restores the old value when a check
            // fails.
            m_dsDevice = device;
            Defer("useDirectSoundDevice", [device, name] {
                const TSystemSettingsServices& s = SystemSettingsServices();
                if (s.useDirectSoundDevice)
                    s.useDirectSoundDevice(device, name.c_str());
            });
        }
    });
}

// Exchanges both buffer sizes and the buffer count. DirectSound has its own pair of size fields,
// so changing the driver does not overwrite the sizes of the other one.
void CNewSystemPropertyDialog::ExchangeBuffers(CDataExchange* dx) {
    const bool ds = m_nAudioDriver == 2;
    int size = ds ? m_copy.StudioBufferDirectSound() : m_copy.StudioBuffer();
    int second = ds ? m_copy.TestBuffer2() : m_copy.TestBuffer1();
    // DirectSound works with a count of 1. Otherwise 4 is suggested once a driver button has been
    // clicked, and the stored count is shown before that. When saving, the text of the edit
    // replaces this starting value.
    int count = ds ? 1 : (m_bDriverClicked ? 4 : m_copy.PlayBufferNumber());
    // Used twice: before showing, so that stored values out of range appear corrected, and after
    // reading what the user typed.
    auto clampAll = [&] {
        size = Clamp(size, kBufferMin, kBufferMax);
        second = Clamp(second, kBufferMin, kBufferMax);
        count = ds ? 1 : Clamp(count, 2, 9);
    };
    clampAll();
    // Joined with | and not ||, because || would stop at the first true result and leave the
    // remaining edits unexchanged.
    const bool any =
        ExchangeText(dx, 2327, size) | ExchangeText(dx, 2329, second) | ExchangeText(dx, 2324, count);
    if (IsSaving(dx) && any) {
        clampAll();
        (ds ? m_copy.StudioBufferDirectSound() : m_copy.StudioBuffer()) = size;
        (ds ? m_copy.TestBuffer2() : m_copy.TestBuffer1()) = second;
        // DirectSound stores 1 here. When wave output later shows that value, clampAll raises it
        // to 2, the lowest count outside DirectSound.
        m_copy.PlayBufferNumber() = count;
    }
    for (int id : {5655, 4130, 4131})
        if (CWnd* c = FindControl(id))
            c->ShowWindow(SW_HIDE);
}

void CNewSystemPropertyDialog::ExchangeMidi(CDataExchange* dx) {
    ExchangeOnPage(dx, 2389, [&] {
        HWND list = dx->PrepareCtrl(2389);
        if (!IsSaving(dx)) {
            ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
            // As with wave output, the list position stands for the device number, so an
            // unreadable device keeps its place with an empty name.
            for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
                MIDIOUTCAPSA caps{};
                if (midiOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
                    caps.szPname[0] = '\0';
                ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(caps.szPname));
            }
            ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(m_copy.MidiPlayDevice()), 0);
        } else {
            const LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
            // A stored number without an entry, such as -1, leaves the list with no selection, and
            // saving then keeps that number.
            if (sel >= 0)
                m_copy.MidiPlayDevice() = static_cast<int32_t>(sel);
        }
    });
    ExchangeOnPage(dx, 2390, [&] {
        HWND edit = dx->PrepareEditCtrl(2390);
        if (!IsSaving(dx)) {
            char text[64];
            // %g shows at most six significant digits, and what is shown is what a later save
            // reads back.
            std::snprintf(text, sizeof text, "%g", m_copy.SyncFX());
            ::SetWindowTextA(edit, text);
        } else {
            char text[64] = "";
            ::GetWindowTextA(edit, text, sizeof text);
            char* end = nullptr;
            const double v = std::strtod(text, &end);
            // The whole text has to be a number. An empty field fails because nothing was
            // converted, and 12x fails because a character is left over.
            if (end == text || *end != '\0') {
                ShowMessageByID(2443, MB_OK);
                // Fail throws, so the line that stores the value is not reached with a bad one.
                dx->Fail();
            }
            m_copy.SyncFX() = v;
        }
    });
}

// ---- scrolling, frame cache, picture loading, 3D ----

void CNewSystemPropertyDialog::ExchangeArranger(CDataExchange* dx) {
    // Frame cache (3926 shows "off", 3928 is not stored and loads cleared).
    ExchangeOnPage(dx, 3927, [&] {
        if (!IsSaving(dx)) {
            // The value as loaded, against which the save branch decides whether the user changed
            // the frame cache.
            m_nLoadedFrameCache = m_copy.DynamicFrameCacheSize();
            SetChecked(3927, m_copy.DynamicFrameCacheSize() != 0);
            SetChecked(3926, m_copy.DynamicFrameCacheSize() == 0);
            SetChecked(3928, false);
            return;
        }
        // Only 2 and 0 are written. A loaded 1 shows as on but is saved as 2, which counts as a
        // change and applies the profile.
        const int value = IsChecked(3927) ? 2 : 0;
        m_copy.DynamicFrameCacheSize() = value;
        // The profile overwrites several other settings, so it is applied just when the value
        // differs from the loaded one. Otherwise a plain OK would reset cache sizes set elsewhere.
        if (value != m_nLoadedFrameCache) {
            m_copy.UseDynamicFrameCache() = value ? 1 : 0;
            ApplyFrameCacheProfile(m_copy, value);
        }
    });
    // Scrolling during playback.
    ExchangeOnPage(dx, 2392, [&] {
        if (!IsSaving(dx)) {
            // Bit 0x1 switches scrolling on and bit 0x2 chooses between the two buttons. While
            // scrolling is off neither button is checked or enabled.
            const bool on = (m_copy.Flags() & 0x1) != 0;
            SetChecked(2392, on);
            SetChecked(2345, on && (m_copy.Flags() & 0x2));
            SetChecked(2344, on && !(m_copy.Flags() & 0x2));
            Enable(2344, on);
            Enable(2345, on);
            return;
        }
        m_copy.Flags() = StoreMaskedCheck(m_copy.Flags(), 0x1, 0x1, 0, IsChecked(2392));
        // The choice bit is read from button 2345 alone. If neither button is checked, bit 0x2 is
        // cleared.
        m_copy.Flags() = StoreMaskedCheck(m_copy.Flags(), 0x2, 0x2, 0, IsChecked(2345));
    });
    for (const BitBox& b : kPageBits) {
        // The values stored in the masked bits for a ticked and an unticked box: mask and 0
        // normally, 0 and mask for an inverted box.
        const int checked = b.inverted ? 0 : b.mask, unchecked = b.inverted ? b.mask : 0;
        ExchangeCheckMask(dx, b.id, &IntField(m_copy, b.field), b.mask, checked, unchecked);
    }
    // Transition preview: checked when not 0, stored as 1 or 0.
    ExchangeOnPage(dx, 2152, [&] {
        if (!IsSaving(dx))
            SetChecked(2152, m_copy.PreviewTransitions() != 0);
        else
            m_copy.PreviewTransitions() = IsChecked(2152) ? 1 : 0;
    });
    // Hardware 3D: the settings file itself, not the copy.
    ExchangeOnPage(dx, 3758, [&] {
        if (!IsSaving(dx)) {
            // A stored 0 means hardware 3D and shows the box checked; 1 and 2 both show it
            // unchecked. Any other value leaves the state from earlier in the process.
            const int stored = CAppServices::ReadSettingInt("Special", "UseSoftwareRendering", 0);
            if (stored == 0)
                g_software3DState = 1;
            else if (stored == 1 || stored == 2)
                g_software3DState = 0;
            SetChecked(3758, g_software3DState == 1);
            return;
        }
        const bool checked = IsChecked(3758);
        // The settings file lies outside the copy, so the write waits in the queue; a failed check
        // on another page must not have changed it.
        Defer("UseSoftwareRendering", [checked] {
            // An unticked box is written as 2, also where the file held 1 before.
            CAppServices::DoWriteSettingInt("Special", "UseSoftwareRendering", checked ? 0 : 2);
            // The notice appears just when the state differs from the one last loaded or applied,
            // and recording the new state keeps it from appearing again for the same choice.
            if ((checked ? 1 : 0) != g_software3DState) {
                g_software3DState = checked ? 1 : 0;
                ShowMessageByID(5480, MB_OK | MB_ICONINFORMATION);
            }
        });
    });
}

// ---- folders ----

void CNewSystemPropertyDialog::ExchangeFolders(CDataExchange* dx) {
    // The buttons need their icon once the controls are shown; saving has no use for it.
    if (!IsSaving(dx)) {
        HICON folderIcon = LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_BROWSE_FOLDER));
        const int buttons[] = {2347, 2432, 2349, 2351, 2353, 2384, 2386,
                               2385, 2388, 2421, 2410, 2412, 4333, 4861};
        for (int id : buttons)
            ExchangeButtonIcon(dx, id, folderIcon);
    }
    // Tells an edited path from an untouched one. The drive check and the effects below depend on
    // it, so a folder the user left alone does not trigger them.
    bool changed = false;
    // Projects: the drive check, the explorer's button and the shown arrangements follow.
    if (ExchangeFolderPath(this, dx, 2346, m_copy.VipDirectory, SYSSET_PATH_SIZE, true, &changed) &&
        changed) {
        ExchangeOnPage(dx, 2346, [&] {
            if (!CheckRecordingDrive(m_copy.VipDirectory, false))
                dx->Fail();
        });
        // Taken out of the copy as a string of its own, since the effect runs after this function
        // has returned.
        const std::string folder = m_copy.VipDirectory;
        Defer("projectsFolder", [folder] {
            NotifyProjectsFolder(folder.c_str());
            const TSystemSettingsServices& s = SystemSettingsServices();
            if (s.moveShownArrangements)
                s.moveShownArrangements(folder.c_str());
        });
    }
    // The common pattern for a folder with a drive check: exchange the path, check the drive when
    // it changed, then queue the notification if there is one. A null notify leaves just the
    // check, as for the export folder.
    auto checked = [&](int id, char* field, const char* name, std::function<void(std::string)> notify) {
        bool c = false;
        if (ExchangeFolderPath(this, dx, id, field, SYSSET_PATH_SIZE, true, &c) && c) {
            ExchangeOnPage(dx, id, [&] {
                if (!CheckRecordingDrive(field, false))
                    dx->Fail();
            });
            if (notify) {
                const std::string folder = field;
                Defer(name, [notify, folder] { notify(folder); });
            }
        }
    };
    checked(2431, m_copy.ExportDirectory, "exportFolder", nullptr);
    ExchangeFolderPath(this, dx, 2348, m_copy.VideoPath, SYSSET_PATH_SIZE, true, nullptr);
    ExchangeFolderPath(this, dx, 2350, m_copy.AudioPath, SYSSET_PATH_SIZE, true, nullptr);
    ExchangeFolderPath(this, dx, 2352, m_copy.PicturePath, SYSSET_PATH_SIZE, true, nullptr);
    // Has to come before the two blocks further down, which may take this folder over into
    // ImportDirectory1 and AltHDDirectory.
    checked(2379, m_copy.HDDirectory, "audioImportFolder", nullptr);
    checked(2383, m_copy.CaptureDirectory, "captureFolder",
            [](std::string f) { NotifyCaptureFolder(f.c_str()); });
    checked(4859, m_copy.MyTVPath, "tvFolder", nullptr);
    checked(2422, m_copy.TempDirectory, "discImagesFolder",
            [](std::string f) { NotifyDiscImagesFolder(f.c_str()); });
    // Some templates have the import folder edit 2379 but not 2380 or 2381. The settings behind
    // the missing edits then follow the import folder when saving; without 2379 the ordinary
    // exchange runs.
    const bool importEdit = FindControl(2379) != nullptr;
    if (importEdit && !FindControl(2380)) {
        if (IsSaving(dx))
            std::memcpy(m_copy.ImportDirectory1, m_copy.HDDirectory, SYSSET_PATH_SIZE);
    } else {
        ExchangeFolderPath(this, dx, 2380, m_copy.ImportDirectory1, SYSSET_PATH_SIZE, true, nullptr);
    }
    // The same rule for AltHDDirectory, decided on its own: a template may have one of the two
    // extra edits and lack the other.
    if (importEdit && !FindControl(2381)) {
        if (IsSaving(dx))
            std::memcpy(m_copy.AltHDDirectory, m_copy.HDDirectory, SYSSET_PATH_SIZE);
    } else {
        ExchangeFolderPath(this, dx, 2381, m_copy.AltHDDirectory, SYSSET_PATH_SIZE, true, nullptr);
    }
    ExchangeProgramPath(this, dx, 2409, m_copy.ExternalProgramName1, SYSSET_PATH_SIZE, true);
    ExchangeProgramPath(this, dx, 2411, m_copy.ExternalProgramName2, SYSSET_PATH_SIZE, true);
}

// ---- video standard, preview resolution, option flags ----

void CNewSystemPropertyDialog::ExchangeVideo(CDataExchange* dx) {
    ExchangeOnPage(dx, 2354, [&] {
        // Loading may itself set a standard bit in the copy. The later comparison starts from that
        // state, so an OK without a click on either button does not count as a change of standard.
        if (!IsSaving(dx)) {
            // Before the user ever chose, the standard in use stands (a fresh account's PAL).
            if (!(m_copy.Flags3() & 0x3000))
                m_copy.Flags3() |= GetDefaultVideoStandard() == 1 ? 0x1000 : 0x2000;
            // When both bits are set, 0x2000 wins and just button 2355 is checked.
            SetChecked(2354, (m_copy.Flags3() & 0x1000) && !(m_copy.Flags3() & 0x2000));
            SetChecked(2355, (m_copy.Flags3() & 0x2000) != 0);
            return;
        }
        const int before = m_copy.Flags3();
        // Both bits are cleared before the checked button adds its own, so going from one standard
        // to the other cannot leave both set.
        int v = m_copy.Flags3() & ~0x3000;
        if (IsChecked(2354))
            v |= 0x1000;
        if (IsChecked(2355))
            v |= 0x2000;
        m_copy.Flags3() = v;
        // Changing the standard removes the stored capture settings, so the effect is queued for a
        // real change alone.
        if (v != before)
            Defer("videoStandardChanged", [] {
                // The capture settings follow the standard: their key goes, the disc host rereads.
                const CString app = GetVersionInfoString("CompanyName");
                const CString name = GetVersionInfoString("InternalName");
                const CString key = "Software\\" + app + "\\" + name + "\\Capture";
                RegDeleteTreeA(HKEY_CURRENT_USER, key);
                Effect(SystemSettingsServices().discHostRereadSettings);
            });
    });
    const struct { int id, value; } precision[] = {{2356, 1}, {2357, 2}, {2358, 4}, {2359, 8}};
    // The low four bits hold the reduction (2, 4 or 8; anything else is full resolution); the
    // reader flags above them stay.
    const int reduction = [&] {
        // A word of 0x14 has the low bits 4 and checks button 2358. Choosing 2359 then gives 0x18:
        // the low four bits are replaced and the 0x10 above them stays.
        const int low = m_copy.RealtimePrecision() & 0xF;
        return low == 2 || low == 4 || low == 8 ? low : 1;
    }();
    bool anyPrecision = false;
    for (const auto& p : precision) {
        // The call stands to the right of |=, so each of the four buttons is exchanged even after
        // an earlier one has set the result.
        anyPrecision |= ExchangeOnPage(dx, p.id, [&] {
            if (!IsSaving(dx))
                SetChecked(p.id, reduction == p.value);
            else if (IsChecked(p.id))
                m_copy.RealtimePrecision() = (m_copy.RealtimePrecision() & ~0xF) | p.value;
        });
    }
    if (anyPrecision && IsSaving(dx)) {
        // Read after the loop, when the chosen button has already changed the word. The redraw is
        // queued whenever one of these buttons takes part in a save, changed or not.
        const int value = m_copy.RealtimePrecision();
        Defer("redrawAllProjects", [value] {
            const TSystemSettingsServices& s = SystemSettingsServices();
            if (s.redrawAllProjects)
                s.redrawAllProjects(value);
        });
    }
    ExchangeOnPage(dx, 5143, [&] {
        if (!IsSaving(dx))
            SetChecked(5143, m_copy.MaxBitmapRestriction() == 1);
        else
            m_copy.MaxBitmapRestriction() = IsChecked(5143) ? 1 : 0;
    });
}

// ---- further flags, dialogs reset, behaviour ----

void CNewSystemPropertyDialog::ExchangeFurther(CDataExchange* dx) {
    for (const BitBox& b : kFurtherBits) {
        // Box 2364 is inverted with mask 0x800: ticking it stores 0 and clearing it stores 0x800.
        // Box 2371, not inverted with mask 0x100, works the other way round.
        const int checked = b.inverted ? 0 : b.mask, unchecked = b.inverted ? b.mask : 0;
        ExchangeCheckMask(dx, b.id, &IntField(m_copy, b.field), b.mask, checked, unchecked);
    }
    if (!IsSaving(dx)) {
        CStringArray keys, values;
        // The reset button is of use only when the section holds at least one remembered dialog.
        // OnResetDialogs disables it again after clearing the section.
        const bool any =
            CAppServices::ReadSettingSection("Hidden Dialogs", keys, values) && keys.GetSize() > 0;
        ExchangeOnPage(dx, 2382, [&] { Enable(2382, any); });
    }
    // The slide length: an absolute value 1..999, 2427 marks it negative.
    int slide = std::abs(m_copy.DefaultSlideLength());
    if (ExchangeText(dx, 2424, slide) && IsSaving(dx)) {
        // The range is checked on the positive number, before the sign is added; outside 1 to 999
        // the save is stopped.
        ValidateMinMax(dx, 2424, slide, 1, 999);
        // The sign carries the state of box 2427: 75 with the box ticked is stored as -75 and
        // later shows as 75 with the box ticked again.
        m_copy.DefaultSlideLength() = IsChecked(2427) ? -slide : slide;
    }
    ExchangeOnPage(dx, 2427, [&] {
        if (!IsSaving(dx))
            SetChecked(2427, m_copy.DefaultSlideLength() < 0);
    });
    int autosave = m_copy.AutoSaveInterval();
    if (ExchangeText(dx, 2429, autosave) && IsSaving(dx)) {
        // Stops the save for a value outside 1 to 60, so the line below stores nothing else.
        ValidateMinMax(dx, 2429, autosave, 1, 60);
        m_copy.AutoSaveInterval() = autosave;
    }
    ExchangeOnPage(dx, 5757, [&] {
        HWND list = dx->PrepareCtrl(5757);
        if (!IsSaving(dx)) {
            ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
            ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(5758)));
            ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(5759)));
            ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(m_copy.InitialTab()), 0);
        } else {
            const LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
            // The list position is the stored value, 0 or 1 for the two entries added above. With
            // no selection the old value stays.
            if (sel >= 0)
                m_copy.InitialTab() = static_cast<int32_t>(sel);
        }
    });
}

// ---- video components ----

void CNewSystemPropertyDialog::ExchangeComponents(CDataExchange* dx) {
    VideoComponentHost& host = GetVideoComponentHost();
    ExchangeOnPage(dx, 2376, [&] {
        HWND list = dx->PrepareCtrl(2376);
        // The list is attached to its control once and that attachment is reused in later
        // exchanges. If the object already belongs to another window or the subclassing fails, the
        // step is left out.
        if (m_components.GetSafeHwnd() != list &&
            (m_components.GetSafeHwnd() || !m_components.SubclassWindow(list)))
            return;
        if (!IsSaving(dx)) {
            m_components.ResetContent();
            m_componentIds.clear();
            const int count = host.GetComponentCount();
            for (int i = 0; i < count; ++i) {
                VideoComponentDescription d;
                // Components without a description get no entry, so list positions and component
                // numbers can differ. That is why the item data below point into m_componentIds.
                if (!host.GetComponentDescription(i, &d))
                    continue;
                const int at = m_components.AddString(d.name.c_str());
                if (at < 0)
                    continue;
                m_components.SetItemData(at, m_componentIds.size());
                m_componentIds.push_back(d.classId);
                m_components.SetCheck(at, (host.GetComponentFlags(d.classId) & VIDEO_COMPONENT_OFF)
                                              ? BST_UNCHECKED
                                              : BST_CHECKED);
            }
            return;
        }
        // The ticks are read now and written by the effect, so a failed check elsewhere leaves the
        // components as they were. An unticked entry means switched off.
        std::vector<std::pair<GUID, bool>> states; // class id, switched off
        for (int i = 0; i < m_components.GetCount(); ++i) {
            const size_t at = m_components.GetItemData(i);
            if (at < m_componentIds.size())
                states.emplace_back(m_componentIds[at], m_components.GetCheck(i) != BST_CHECKED);
        }
        Defer("videoComponents", [states] {
            VideoComponentHost& h = GetVideoComponentHost();
            for (const auto& [id, off] : states) {
                // The flags are read again when the effect runs and just the off bit is changed,
                // which preserves the other flags.
                const DWORD flags = h.GetComponentFlags(id);
                h.SetComponentFlags(id,
                                    off ? flags | VIDEO_COMPONENT_OFF : flags & ~DWORD{VIDEO_COMPONENT_OFF});
            }
        });
    });
    ExchangeOnPage(dx, 5401, [&] {
        if (IsSaving(dx))
            return; // written by the update pass, at once
        bool off = false;
        const int count = host.GetComponentCount();
        for (int i = 0; i < count; ++i) {
            VideoComponentDescription d;
            if (host.GetComponentDescription(i, &d) &&
                IsEqualGUID(d.category, kVideoComponentCategoryOfBox5401))
                off = (host.GetComponentFlags(d.classId) & VIDEO_COMPONENT_OFF) != 0;
        }
        SetChecked(5401, off);
    });
}

// Switches all components of the one category on or off at once, without waiting for OK.
// OnUpdateEnabled calls it over and over, so a component already in the wanted state is not
// written again.
void CNewSystemPropertyDialog::ApplyComponentCategoryBox(bool off) {
    VideoComponentHost& host = GetVideoComponentHost();
    const int count = host.GetComponentCount();
    for (int i = 0; i < count; ++i) {
        VideoComponentDescription d;
        if (!host.GetComponentDescription(i, &d) ||
            !IsEqualGUID(d.category, kVideoComponentCategoryOfBox5401))
            continue;
        const DWORD flags = host.GetComponentFlags(d.classId);
        // The off bit is compared as a truth value with the wanted state; a write happens just
        // where the two differ.
        if (((flags & VIDEO_COMPONENT_OFF) != 0) != off)
            host.SetComponentFlags(d.classId,
                                   off ? flags | VIDEO_COMPONENT_OFF : flags & ~DWORD{VIDEO_COMPONENT_OFF});
    }
}

// ---- display modes ----

void CNewSystemPropertyDialog::FillModeList(int listId, DWORD purpose, int selectedMode) {
    // Fills a mode list for one purpose and selects the given mode. If that mode is not among
    // those offered, the list ends up with no selection.
    HWND list = Ctl(this, listId);
    if (!list)
        return;
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const _VideoOptiModeInfo& m : ListVideoModes(purpose)) {
        // The entry is found again by its mode id in the item data, not by its position.
        const LRESULT at =
            ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(m.nameId)));
        ::SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(m.modeId));
        if (m.modeId == selectedMode)
            ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
}

// Rebuilds the deinterlacing choices for a mode. The first entry has item data 0 and means none;
// it stays selected unless the mode's own setting is found among the entries.
void CNewSystemPropertyDialog::FillDeinterlaceList(int listId, const CWoxVideoModeSettings& mode) {
    HWND list = Ctl(this, listId);
    if (!list)
        return;
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(4818)));
    ::SendMessageA(list, CB_SETITEMDATA, 0, 0);
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
    // A mode without this capability keeps the single first entry and a disabled list.
    const bool deinterlace = (mode.GetCaps() & VMCAPS_DEINTERLACE) != 0;
    if (deinterlace)
        for (const tDeinterlaceModeEntry& e : GetDeinterlaceModes(mode.GetModeId())) {
            // The item data hold the first 32 bits of the GUID. ExchangeDisplayModes uses them to
            // find the full GUID again when saving.
            const LRESULT at = ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name));
            ::SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(e.guid.Data1));
            if (std::memcmp(&e.guid, &mode.GetDeinterlaceMode(), sizeof(GUID)) == 0)
                ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
    ::EnableWindow(list, deinterlace);
}

// Takes over the mode selected in the arranger list and brings the dependent controls in line with
// it. Loading calls it too, because filling a list by message sends no selection notification.
void CNewSystemPropertyDialog::OnArrangerModeSelected() {
    HWND list = Ctl(this, 3763);
    if (!list)
        return;
    // With no selection the mode object keeps its mode, and the dependent controls are still
    // refreshed from it.
    const LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (sel >= 0)
        m_arrangerMode.SetModeAndUsage(static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, sel, 0)),
                                       VIDEO_MODE_USAGE_PLAYBACK);
    const int mode = m_arrangerMode.GetModeId();
    // Mode 4 offers the box only from Windows 6.0 on. ApplySystemSettingsAfterOK decides on
    // darkening by the same condition, so the two must be changed together.
    Enable(8112, !(mode == 4 && !IsWindows60()));
    SetChecked(3759, (m_arrangerMode.GetPropertyFlags() & 0x1) != 0);
    Enable(3759, (m_arrangerMode.GetCaps() & VMCAPS_VBI) != 0);
    Enable(7593, mode == 6 && GetHardwareVideoReaderFigure() >= 0x10000000);
    // Bit 0x80 has the inverse sense: the box is ticked while the bit is clear.
    SetChecked(7593, !(m_copy.Flags6() & 0x80));
    Enable(9160, mode == 6);
    // The choices depend on the mode, so they are rebuilt before the handler below reads the
    // selection to enable the two buttons.
    FillDeinterlaceList(3764, m_arrangerMode);
    OnArrangerDeinterlaceSelected();
}

// The counterpart for the capture preview, with its own mode object, list and deinterlacing
// buttons.
void CNewSystemPropertyDialog::OnCaptureModeSelected() {
    HWND list = Ctl(this, 3765);
    if (!list)
        return;
    const LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (sel >= 0)
        m_captureMode.SetModeAndUsage(static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, sel, 0)),
                                      VIDEO_MODE_USAGE_CAPTURE);
    FillDeinterlaceList(3766, m_captureMode);
    OnCaptureDeinterlaceSelected();
}

void CNewSystemPropertyDialog::OnArrangerDeinterlaceSelected() {
    HWND list = Ctl(this, 3764);
    const LRESULT sel = list ? ::SendMessageA(list, CB_GETCURSEL, 0, 0) : -1;
    // Item data 0 belongs to the first entry, which means no deinterlacing; the two method buttons
    // are then of no use.
    const bool on = sel >= 0 && ::SendMessageA(list, CB_GETITEMDATA, sel, 0) != 0;
    Enable(4809, on);
    Enable(4811, on);
}

void CNewSystemPropertyDialog::OnCaptureDeinterlaceSelected() {
    HWND list = Ctl(this, 3766);
    const LRESULT sel = list ? ::SendMessageA(list, CB_GETCURSEL, 0, 0) : -1;
    const bool on = sel >= 0 && ::SendMessageA(list, CB_GETITEMDATA, sel, 0) != 0;
    Enable(4810, on);
    Enable(4812, on);
}

void CNewSystemPropertyDialog::OnVbiClicked() {
    // Decided: the rule's "index 2" is the overlay mode's id, 4.
    if (Ctl(this, 3763) && m_arrangerMode.GetModeId() != 4)
        m_copy.UseVBIWaitForVideoPlayback() = IsChecked(3759) ? 1 : 0;
}

// The exchange has no step for box 7593, so its state reaches the copy here. The change stays in
// the copy until OK, and the comparison of this bit in ApplySystemSettingsAfterOK then acts on it.
void CNewSystemPropertyDialog::OnMpegAccelerationClicked() {
    m_copy.Flags6() = IsChecked(7593) ? (m_copy.Flags6() & ~0x80) : (m_copy.Flags6() | 0x80);
}

void CNewSystemPropertyDialog::ExchangeDisplayModes(CDataExchange* dx) {
    const bool arranger = FindControl(3763) != nullptr, capture = FindControl(3765) != nullptr;
    if (!IsSaving(dx)) {
        if (arranger) {
            // The mode really in use takes precedence over what the object held. If there is none,
            // the object's own mode is shown.
            CWoxVideoModeSettings active;
            if (GetActiveVideoModeSettings(&active))
                m_arrangerMode.SetModeAndUsage(active.GetModeId(), VIDEO_MODE_USAGE_PLAYBACK);
            FillModeList(3763, VMCAPS_ARRANGER_PLAYBACK, m_arrangerMode.GetModeId());
        }
        SetChecked(3759, (m_arrangerMode.GetPropertyFlags() & 0x1) != 0);
        if (capture) {
            FillModeList(3765, VMCAPS_CAPTURE_PREVIEW, m_copy.VideoOptimizationModeCapture());
            m_captureMode.SetModeAndUsage(m_copy.VideoOptimizationModeCapture(), VIDEO_MODE_USAGE_CAPTURE);
        }
        const int af = m_arrangerMode.GetDeinterlaceFlags(), cf = m_captureMode.GetDeinterlaceFlags();
        // Just 0x85 checks button 4811; every other value shows 4809. For the capture preview the
        // fallback is the other way: just 0x81 checks 4810, so a value of 0 shows 4809 and 4812.
        SetChecked(4809, af != 0x85);
        SetChecked(4811, af == 0x85);
        SetChecked(4810, cf == 0x81);
        SetChecked(4812, cf != 0x81);
        // These run after the lists are filled, since they read the selection. They also enable
        // the dependent controls and build the deinterlacing lists.
        if (arranger)
            OnArrangerModeSelected();
        if (capture)
            OnCaptureModeSelected();
        return;
    }
    // Puts the selected deinterlacing GUID into a mode object. The objects, not the settings copy,
    // carry the chosen modes; ApplySystemSettingsAfterOK saves them later.
    auto saveDeinterlace = [&](int listId, CWoxVideoModeSettings& mode) {
        HWND list = Ctl(this, listId);
        if (!list)
            return;
        // Reset first, so that no selection, the first entry or a value not found among the modes
        // all end as no deinterlacing.
        mode.SetDeinterlaceMode(GUID{});
        const LRESULT sel = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
        const DWORD word = sel >= 0 ? static_cast<DWORD>(::SendMessageA(list, CB_GETITEMDATA, sel, 0)) : 0;
        for (const tDeinterlaceModeEntry& e : GetDeinterlaceModes(mode.GetModeId()))
            if (word != 0 && e.guid.Data1 == word) {
                mode.SetDeinterlaceMode(e.guid);
                break;
            }
    };
    // The method buttons may exist without the mode list. The GUID is then left alone, because
    // saveDeinterlace returns early, and just the flags are stored.
    if (arranger || FindControl(4809)) {
        saveDeinterlace(3764, m_arrangerMode);
        m_arrangerMode.SetDeinterlaceFlags(IsChecked(4809) ? 0x81 : 0x85);
    }
    if (capture) {
        saveDeinterlace(3766, m_captureMode);
        m_captureMode.SetDeinterlaceFlags(IsChecked(4810) ? 0x81 : 0x85);
    }
    if (FindControl(3759)) {
        const bool vbi = IsChecked(3759);
        m_copy.UseVBIWaitForVideoPlayback() = vbi ? 1 : 0;
        // The same state is kept twice, as a setting of its own and as bit 0x1 of the mode's
        // property flags. The bit is part of what is saved with the mode.
        m_arrangerMode.SetPropertyFlags((m_arrangerMode.GetPropertyFlags() & ~0x1) | (vbi ? 1 : 0));
    }
}

// ---- option boxes 5142, 7100, 8112 ----

void CNewSystemPropertyDialog::ExchangeOptionBoxes(CDataExchange* dx) {
    ExchangeCheckMask(dx, 5142, &m_copy.ExportVEFlags(), 0x8, 0x8, 0);
    if (ExchangeCheckMask(dx, 7100, &m_copy.NewsFeedSettings(), 0x1, 0x1, 0) && IsSaving(dx)) {
        // Box 7100 sets bit 0x1, and a set bit means that the news control is hidden.
        const bool show = !(m_copy.NewsFeedSettings() & 0x1);
        Defer("showNewsControl", [show] {
            const TSystemSettingsServices& s = SystemSettingsServices();
            if (s.showNewsControl)
                s.showNewsControl(show);
        });
    }
    // Without a main window this step is skipped and bit 0x800 keeps its value.
    if (GetMainFrameHwnd())
        ExchangeCheckMask(dx, 8112, &m_copy.Flags6(), 0x800, 0x800, 0);
}

// ---- project defaults ----

void CNewSystemPropertyDialog::ExchangeProject(CDataExchange* dx) {
    // These four controls concern a project and make sense only when one was given.
    for (int id = 2435; id <= 2438; ++id)
        Enable(id, m_project != nullptr);
    // Track counts beyond the edition's maximum are neither shown nor offered.
    const int32_t kCounts[7] = {4, 8, 16, 32, 48, 64, 96};
    if (!IsSaving(dx))
        for (int i = 0; i < 7; ++i)
            if (HWND radio = Ctl(this, 2439 + i)) {
                // With a maximum of 32, the buttons for 4, 8, 16 and 32 stay and those for 48, 64
                // and 96 are hidden. Hidden buttons are also disabled so that the keyboard cannot
                // reach them.
                const bool offered = GetMaxTrackCount() >= kCounts[i];
                ::ShowWindow(radio, offered ? SW_SHOWNA : SW_HIDE);
                ::EnableWindow(radio, offered);
            }
    if (!m_project)
        return;
    // The queued effects capture this pointer and not the dialog. The project must stay alive
    // until OnOK has run them.
    ProjektInfo* project = m_project;
    ExchangeOnPage(dx, 2435, [&] {
        HWND edit = dx->PrepareEditCtrl(2435);
        if (!IsSaving(dx)) {
            ::SetWindowTextA(edit, project->pi_FileName);
            return;
        }
        char typed[1024] = "";
        ::GetWindowTextA(edit, typed, sizeof typed);
        CString name(typed);
        name.Trim();
        // Judged after trimming, so a name of blanks counts as empty. The length limit leaves room
        // for the closing zero in ProjectName, and the characters listed are refused because the
        // name serves as a file name.
        if (name.IsEmpty() || name.GetLength() > SYSSET_PATH_SIZE - 1 ||
            name.FindOneOf("\"/\\[]:;|=,*?") >= 0) {
            ShowMessageByID(2434, MB_OK);
            dx->Fail();
        }
        std::snprintf(m_copy.ProjectName, SYSSET_PATH_SIZE, "%s", name.GetString());
        const std::string text = name.GetString();
        Defer("projectName", [project, text] {
            // The whole field is cleared first, so no remains of a longer old name stay behind the
            // new one.
            std::memset(project->pi_FileName, 0, sizeof project->pi_FileName);
            std::snprintf(project->pi_FileName, sizeof project->pi_FileName, "%s", text.c_str());
        });
    });
    char folder[SYSSET_PATH_SIZE];
    // The path is edited in a local buffer; the project's own folder changes when the queued
    // effect runs, not during the exchange.
    std::snprintf(folder, sizeof folder, "%s", project->pi_DirName);
    if (ExchangeFolderPath(this, dx, 2436, folder, SYSSET_PATH_SIZE, true, nullptr) && IsSaving(dx)) {
        std::snprintf(m_copy.ProjectPath, SYSSET_PATH_SIZE, "%s", folder);
        const std::string text = folder;
        Defer("projectFolder", [project, text] {
            std::memset(project->pi_DirName, 0, sizeof project->pi_DirName);
            std::snprintf(project->pi_DirName, sizeof project->pi_DirName, "%s", text.c_str());
        });
    }
    ExchangeOnPage(dx, 2438, [&] {
        if (!IsSaving(dx)) {
            SetChecked(2438, (project->pi_Flags & 0x4000000u) != 0);
            return;
        }
        const bool on = IsChecked(2438);
        // Bit 0x4000000 means that saving is on; with it goes 0x8000000 when AutoSaveOverwrite is
        // set, else 0x10000000. The effect clears all three (0x1C000000) first, so the two
        // variants cannot both remain.
        const uint32_t bits = on ? (m_copy.AutoSaveOverwrite() ? 0xC000000u : 0x14000000u) : 0u;
        m_copy.AutoSaveActive() = on ? 1 : 0;
        Defer("projectAutoSave",
              [project, bits] { project->pi_Flags = (project->pi_Flags & ~0x1C000000u) | bits; });
    });
    // Track count by radios 2439 to 2445.
    bool anyCount = false;
    for (int i = 0; i < 7; ++i)
        anyCount = anyCount || Ctl(this, 2439 + i) != nullptr;
    if (anyCount) {
        if (!IsSaving(dx)) {
            // A project with a track count that is not in the table, such as 12, leaves every
            // button unchecked.
            for (int i = 0; i < 7; ++i)
                SetChecked(2439 + i, project->pi_SampleInfoList.count == kCounts[i]);
        } else {
            int32_t count = 0;
            for (int i = 0; i < 7; ++i)
                if (IsChecked(2439 + i))
                    count = kCounts[i];
            // A count of 0 means that no button was checked, and the project keeps its tracks.
            if (count > 0) {
                m_copy.TrackNumber() = count;
                Defer("projectTracks", [project, count] { SetArrangementTrackCount(project, count); });
            }
        }
    }
    ExchangeOnPage(dx, 2446, [&] {
        if (!IsSaving(dx))
            SetChecked(2446, m_copy.UseProperties() != 0);
        else
            m_copy.UseProperties() = IsChecked(2446) ? 1 : 0;
    });
}

namespace {
// Optional source of a lower limit; null means that the edition's maximum applies alone.
int32_t (*g_maxTrackCountSource)() = nullptr; // GUI thread only
} // namespace

int32_t GetMaxTrackCount() {
    // The source can lower the edition's maximum but not raise it.
    return g_maxTrackCountSource ? std::min(g_maxTrackCountSource(), kMaxTrackCountOfEdition)
                                 : kMaxTrackCountOfEdition;
}

// Passing null takes the source away again and restores the edition's maximum.
void SetMaxTrackCountSource(int32_t (*source)()) {
    NoteServiceSeam("SetMaxTrackCountSource", source != nullptr);
    g_maxTrackCountSource = source;
}

// ---- the current arrangement's sample rate, flag and level ----

namespace {

constexpr int kRateMin = 6000;
constexpr int kRateMax = 48000;
// One step of the bar stands for 2 units of the rate: (48000 - 6000) / 2 gives 21000 positions.
constexpr int kRateScrollRange = 21000;
// Buttons 2336 to 2340.
constexpr int kRatePresets[5] = {48000, 44100, 32000, 22050, 11025};

// The bar runs downwards, with the highest rate at position 0. 48000 gives 0, 6000 gives 21000,
// and 44100 gives 21000 - 19050 = 1950.
int RateScrollPosition(int rate) {
    return kRateScrollRange - (rate - kRateMin) / 2;
}

// The typed rate: its leading number (none: the lowest), within the limits.
int TypedRate(HWND edit) {
    char text[32] = "";
    ::GetWindowTextA(edit, text, sizeof text);
    // Text without a leading number converts to 0 and is raised to 6000; 96000 is lowered to
    // 48000.
    return Clamp(std::atoi(text), kRateMin, kRateMax);
}

} // namespace

// The rate that follows from a scroll message. Up means a higher rate, matching a bar whose top is
// the maximum. It works on the rate and not on the bar position, so a rate between two positions
// keeps its exact value when stepped.
int SampleRateAfterScroll(int rate, UINT code, int position) {
    switch (code) {
    case SB_LINEUP:
        rate += 100;
        break;
    case SB_PAGEUP:
        rate += 1000;
        break;
    case SB_PAGEDOWN:
        rate -= 1000;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The inverse of RateScrollPosition: position 1950 gives 48000 - 3900 = 44100. An odd rate
        // loses a unit when dragged, since 11025 sits at 18488 and that position reads back as
        // 11024.
        rate = kRateMax - 2 * position;
        break;
    case SB_TOP:
        return kRateMax;
    case SB_LINEDOWN:
    case SB_BOTTOM:
        rate -= 100;
        break;
    default:
        break;
    }
    // Stepping past an end stops at the limit: 47500 plus a page of 1000 gives 48000.
    return Clamp(rate, kRateMin, kRateMax);
}

// The one place that shows a rate, keeping the edit, the bar and the preset buttons in step. Any
// of them may be missing.
void CNewSystemPropertyDialog::ShowSampleRate(int rate) {
    if (HWND edit = Ctl(this, 2335))
        ::SetWindowTextA(edit, std::to_string(rate).c_str());
    if (HWND bar = Ctl(this, 2341)) {
        ::SetScrollRange(bar, SB_CTL, 0, kRateScrollRange, FALSE);
        ::SetScrollPos(bar, SB_CTL, RateScrollPosition(rate), TRUE);
    }
    // A preset is marked on an exact match alone; at 44000 none of the five is checked.
    for (int i = 0; i < 5; ++i)
        SetChecked(2336 + i, kRatePresets[i] == rate);
}

void CNewSystemPropertyDialog::ExchangeArrangementAudio(CDataExchange* dx) {
    // This page works on the current arrangement, which need not be the project the dialog was
    // opened for. Without one, the controls show defaults and saving does nothing here.
    ProjektInfo* current = GetCurrentVIP();
    const bool saving = IsSaving(dx);
    if (HWND edit = Ctl(this, 2335)) {
        if (!saving) {
            // A missing or non-positive rate is shown as 44100.
            ShowSampleRate(current && current->pi_Periods > 0 ? current->pi_Periods : 44100);
        } else if (current) {
            const int rate = TypedRate(edit);
            Defer("sampleRate", [current, rate] { current->pi_Periods = rate; });
        }
    }
    if (Ctl(this, 2333)) {
        if (!saving) {
            SetChecked(2333, current && (current->pi_Flags & 0x800u) != 0);
        } else if (current) {
            const bool on = IsChecked(2333);
            Defer("arrangementFlag", [current, on] {
                current->pi_Flags = on ? (current->pi_Flags | 0x800u) : (current->pi_Flags & ~0x800u);
            });
        }
    }
    // The level: 0, 1, 2 by 2342, 2343, 2391.
    if (Ctl(this, 2342) || Ctl(this, 2343) || Ctl(this, 2391)) {
        if (!saving) {
            const int level = current ? current->pi_ShiftBits : 0;
            SetChecked(2342, level == 0);
            SetChecked(2343, level == 1);
            SetChecked(2391, level == 2);
        } else if (current) {
            // Starts from the present level, so a value other than 0, 1 or 2 checks no button and
            // survives the save.
            int level = current->pi_ShiftBits;
            if (IsChecked(2391))
                level = 2;
            else if (IsChecked(2343))
                level = 1;
            else if (IsChecked(2342))
                level = 0;
            // The copy gets the level at once, the arrangement through the queue after all checks.
            m_copy.Volume() = level;
            Defer("arrangementLevel", [current, level] { current->pi_ShiftBits = level; });
        }
    }
}

void CNewSystemPropertyDialog::OnSampleRatePreset(UINT id) {
    const int index = static_cast<int>(id) - 2336;
    if (index >= 0 && index < 5)
        ShowSampleRate(kRatePresets[index]);
}

// Leaving the edit rewrites the text as the limited rate and moves the bar and presets along.
// Saving limits the text by the same function.
void CNewSystemPropertyDialog::OnSampleRateLeft() {
    if (HWND edit = Ctl(this, 2335))
        ShowSampleRate(TypedRate(edit));
}

void CNewSystemPropertyDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    HWND rateBar = Ctl(this, 2341);
    HWND edit = Ctl(this, 2335);
    // Scroll messages of other bars, and those of the window itself, which come without a bar
    // object, go to the base class.
    if (!bar || !rateBar || bar->GetSafeHwnd() != rateBar || !edit) {
        COrvelPropertyDialog::OnVScroll(code, pos, bar);
        return;
    }
    // The steps before it have already set the rate; the end of scrolling brings nothing new.
    if (code == SB_ENDSCROLL)
        return;
    ShowSampleRate(SampleRateAfterScroll(TypedRate(edit), code, static_cast<int>(pos)));
}

// ---- program and wave files ----

void CNewSystemPropertyDialog::OnBrowseProgram(UINT id) {
    // Each browse button has its own edit: 2410 fills 2409, 2412 fills 2411 and the remaining one,
    // 4333, fills 4332.
    const int editId = id == 2410 ? 2409 : id == 2412 ? 2411 : 4332;
    HWND edit = Ctl(this, editId);
    if (!edit)
        return;
    char text[MAX_PATH] = "";
    ::GetWindowTextA(edit, text, sizeof text);
    const std::string typed = text;
    const size_t slash = typed.find_last_of('/');
    char folder[MAX_PATH] = "";
    char name[MAX_PATH] = "";
    std::snprintf(folder, sizeof folder, "%s",
                  slash == std::string::npos ? "" : typed.substr(0, slash + 1).c_str());
    std::snprintf(name, sizeof name, "%s",
                  slash == std::string::npos ? typed.c_str() : typed.substr(slash + 1).c_str());
    char chosen[MAX_PATH] = "";
    // Cancelling the file dialog leaves the edit as it was. A chosen path is put into the edit
    // alone and reaches the settings when the dialog is saved.
    if (!RunFileDialogID(chosen, 255, folder, name, 256, 0x40001000u))
        return;
    CString path(chosen);
    NormalizePath(path, true, false, false, false);
    ::SetWindowTextA(edit, path);
}

// There is no edit for this path, so the choice goes straight into the copy. Cancelling the dialog
// still discards it.
void CNewSystemPropertyDialog::OnBrowseWaveFile() {
    const std::string current = m_copy.WaveFilePath;
    const size_t slash = current.find_last_of('/');
    char folder[MAX_PATH] = "";
    std::snprintf(folder, sizeof folder, "%s",
                  slash == std::string::npos ? "" : current.substr(0, slash + 1).c_str());
    char chosen[MAX_PATH] = "";
    if (!RunFileDialogID(chosen, 383, folder, nullptr, 1518, 0))
        return;
    if (!SetFileExtension(chosen, ".WAV", true))
        return;
    std::snprintf(m_copy.WaveFilePath, SYSSET_PATH_SIZE, "%s", chosen);
}

// "Oui" cancels the dialog and hands the command to the main window; a remembered answer is "Oui".
void CNewSystemPropertyDialog::OnRestartQuestion() {
    if (AskTwoWayOnceEx(LoadResString(8847), 1638, 1940, 1, __FILE__, __LINE__, this, MB_ICONEXCLAMATION) !=
        1)
        return;
    // The dialog is cancelled before the command goes out, so its changes are dropped. The
    // fallback posts the message instead of sending it, which lets this handler return before the
    // main window acts.
    OnCancel();
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.postMainWindowCommand)
        s.postMainWindowCommand(33310);
    else if (HWND main = GetMainFrameHwnd())
        ::PostMessageA(main, WM_COMMAND, 33310, 0);
}

// ---- clicks ----

void CNewSystemPropertyDialog::OnBackgroundRefreshClicked() {
    // Switching the box off needs no permission; the question arises only when it has just been
    // ticked.
    if (!IsChecked(6507))
        return;
    std::vector<ProjektInfo*> projects;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        projects.push_back(a);
    const TSystemSettingsServices& s = SystemSettingsServices();
    // Without the service the box may stay ticked. A refusal takes the tick away again, before
    // saving could store it.
    bool allowed = true;
    if (s.checkBackgroundRefreshAllowed)
        allowed = s.checkBackgroundRefreshAllowed(projects.data(), static_cast<int>(projects.size()));
    if (!allowed)
        SetChecked(6507, false);
}

void CNewSystemPropertyDialog::OnConfigureOnlineServices() {
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.configureOnlineServices)
        s.configureOnlineServices();
}

// Button 2377 ticks every entry and 2378 clears them. Just the list changes here; the components
// themselves follow through the queued effect on OK.
void CNewSystemPropertyDialog::OnCheckAllComponents(UINT id) {
    if (!m_components.GetSafeHwnd())
        return;
    for (int i = 0; i < m_components.GetCount(); ++i)
        m_components.SetCheck(i, id == 2377 ? BST_CHECKED : BST_UNCHECKED);
}

void CNewSystemPropertyDialog::OnResetProgramDefaults() {
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.postMainWindowCommand)
        s.postMainWindowCommand(35217);
    else if (HWND main = GetMainFrameHwnd())
        ::PostMessageA(main, WM_COMMAND, 35217, 0);
}

void CNewSystemPropertyDialog::OnRestartHint(UINT) {
    AskRememberedWithTitle(nullptr, LoadResString(5845), LoadResString(2719), nullptr);
}

void CNewSystemPropertyDialog::OnDriverClicked(UINT id) {
    // Clicks that arrive before the first data are shown would reload the controls too early.
    if (!IsInitialised())
        return;
    // 2320 is wave output, 2321 DirectSound and 7848 the third driver.
    const int driver = id == 2320 ? 1 : id == 2321 ? 2 : 3;
    if (m_nAudioDriver == 1 && driver != 1)
        m_nBitDepth = 16;
    m_nAudioDriver = driver;
    // From now on ExchangeBuffers suggests 4 buffers for the drivers other than DirectSound
    // instead of showing the stored count.
    m_bDriverClicked = true;
    // A loading exchange of the audio step alone. It refills the device list for the new driver
    // and shows the buffer values from the copy, so numbers typed but not yet saved are replaced.
    CDataExchange dx(this, FALSE);
    ExchangeAudio(&dx);
}

void CNewSystemPropertyDialog::OnBufferStep(UINT id) {
    // 2326 and 2328 act on the first buffer size, 2330 and 2331 on the second.
    const int edit = (id == 2326 || id == 2328) ? 2327 : 2329;
    HWND h = Ctl(this, edit);
    if (!h)
        return;
    char text[32] = "";
    ::GetWindowTextA(h, text, sizeof text);
    long v = std::strtol(text, nullptr, 10);
    // 2326 and 2330 halve, the other two double: 4096 becomes 2048 or 8192. At the limits nothing
    // moves, because 16 is raised back to 32 and 524288 is lowered to 262144.
    v = (id == 2326 || id == 2330) ? v / 2 : v * 2;
    std::snprintf(text, sizeof text, "%d",
                  Clamp(static_cast<int>(std::min<long>(v, kBufferMax * 2L)), kBufferMin, kBufferMax));
    ::SetWindowTextA(h, text);
}

void CNewSystemPropertyDialog::OnCountStep(UINT id) {
    HWND h = Ctl(this, 2324);
    // DirectSound works with a single buffer, so its count cannot be stepped.
    if (!h || IsChecked(2321))
        return;
    char text[32] = "";
    ::GetWindowTextA(h, text, sizeof text);
    // Text without a number counts as 0, so one step in either direction gives 2, the lowest
    // count.
    const int v = Clamp(static_cast<int>(std::strtol(text, nullptr, 10)) + (id == 2323 ? -1 : 1), 2, 9);
    std::snprintf(text, sizeof text, "%d", v);
    ::SetWindowTextA(h, text);
}

// Flips the enabled state of both buttons instead of reading the box. This relies on the loading
// exchange having set that state to match the box.
void CNewSystemPropertyDialog::OnAutoScrollClicked() {
    if (Ctl(this, 2344) && Ctl(this, 2345)) {
        Enable(2344, !::IsWindowEnabled(Ctl(this, 2344)));
        Enable(2345, !::IsWindowEnabled(Ctl(this, 2345)));
    }
}

void CNewSystemPropertyDialog::OnResetDialogs() {
    // Acts at once, also when the dialog is cancelled later.
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.clearHiddenDialogs)
        s.clearHiddenDialogs();
    else
        CAppServices::ClearSettingSection("Hidden Dialogs");
    // Nothing is left to reset, so the button goes off right away instead of at the next load.
    Enable(2382, false);
}

void CNewSystemPropertyDialog::OnVideoStandardClicked(UINT) {
    if (!IsInitialised())
        return;
    // True only when 2354 is checked and 2355 exists and is not. A page without 2355 therefore
    // reports false.
    const bool ntsc = IsChecked(2354) && !(Ctl(this, 2355) ? IsChecked(2355) : true);
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.captureVideoStandard)
        s.captureVideoStandard(ntsc);
}

void CNewSystemPropertyDialog::OnBrowseFolder(UINT id) {
    // Each browse button with the edit it fills and the string id of its title. A new folder
    // button needs a row here as well as an entry in the message map.
    const struct {
        int button, edit;
        UINT title;
    } pairs[] = {{2347, 2346, 1541}, {2432, 2431, 1542}, {2386, 2383, 8212}, {4861, 4859, 4860},
                 {2384, 2379, 1542}, {2421, 2422, 3630}, {2437, 2436, 2435}};
    for (const auto& p : pairs) {
        if (p.button != static_cast<int>(id))
            continue;
        HWND edit = Ctl(this, p.edit);
        if (!edit)
            return;
        char folder[MAX_PATH] = "";
        ::GetWindowTextA(edit, folder, sizeof folder);
        // The folder shown in the edit is the starting point, and cancelling leaves the edit
        // alone.
        if (BrowseForFolder(p.title, folder, GetSafeHwnd())) {
            CString text(folder);
            NormalizePath(text, false, false, false, false);
            ::SetWindowTextA(edit, text);
        }
        return;
    }
}

void CNewSystemPropertyDialog::OnWaveOutCaps() {
    CWaveOutCaps caps(m_copy.PlayDevice(), this);
    caps.DoModal();
}

// Called repeatedly by the update pass, so the enabled states follow the boxes without click
// handlers. Where a box it depends on is missing, the state comes from the flag in the copy; 7846
// and 2370 are inverted boxes, so there a clear bit counts as ticked.
void CNewSystemPropertyDialog::OnUpdateEnabled(CCmdUI* ui) {
    const int id = static_cast<int>(ui->m_nID);
    if (std::find(std::begin(kAlwaysEnabled), std::end(kAlwaysEnabled), id) != std::end(kAlwaysEnabled))
        ui->Enable(TRUE);
    else if (std::find(std::begin(kAlwaysDisabled), std::end(kAlwaysDisabled), id) !=
             std::end(kAlwaysDisabled))
        ui->Enable(FALSE);
    else if (id == 2323 || id == 2325)
        ui->Enable(!IsChecked(2321));
    else if (id == 3925)
        ui->Enable(IsChecked(2360));
    else if (id == 2371)
        ui->Enable(Ctl(this, 7846) || Ctl(this, 2370)
                       ? (IsChecked(7846) || IsChecked(2370))
                       : (!(m_copy.Flags6() & 0x8000) || !(m_copy.Flags() & 0x1000000)));
    else if (id == 2398 || id == 2399)
        ui->Enable(Ctl(this, 7846) ? IsChecked(7846) : !(m_copy.Flags6() & 0x8000));
    else if (id == 5401) {
        // The category box acts while the dialog is open, once the data are shown.
        if (IsInitialised())
            ApplyComponentCategoryBox(IsChecked(5401));
    }
}

// ---- OK ----

void CNewSystemPropertyDialog::OnOK() {
    // Cleared first, so a refused attempt cannot be taken for an accepted one by WasAccepted.
    m_bAccepted = false;
    // Every page is checked first, on a scratch state: a failing check leaves the copy, the
    // display-mode records and everything outside the dialog as they were.
    const TSystemSettings before = m_copy;
    // The mode objects, the driver and the sound device live outside the settings copy, yet the
    // exchange changes them too. They need their own backup.
    const CWoxVideoModeSettings arranger = m_arrangerMode, capture = m_captureMode;
    const int driver = m_nAudioDriver;
    const GUID device = m_dsDevice;
    // Drops what a previous attempt may have queued, so no effect runs twice.
    m_effects.clear();
    if (!UpdateData(TRUE)) {
        m_copy = before;
        m_arrangerMode = arranger;
        m_captureMode = capture;
        m_nAudioDriver = driver;
        m_dsDevice = device;
        // Steps before the failing one have already queued their effects, and these must not run.
        m_effects.clear();
        return;
    }
    // Sub-sample drawing switched off: the bits stay until the missing sub-samples may be built
    // (asked only when there are any); the applying clears them then.
    m_bSubSampleAnswer = false;
    // True just when sub-sample drawing goes from on to off.
    if ((before.DrawModeArranger() & 0x6) && !(m_copy.DrawModeArranger() & 0x6)) {
        // With the bits put back, drawing stays on if the user declines. If the answer is yes,
        // ApplySystemSettingsAfterOK clears the bits and has the views rebuilt.
        m_copy.DrawModeArranger() |= before.DrawModeArranger() & 0x6;
        const int missing = CountMissingSubSamples();
        if (missing == 0) {
            // Nothing has to be built, so there is nothing to ask.
            m_bSubSampleAnswer = true;
        } else {
            char text[512];
            std::snprintf(text, sizeof text, LoadResString(4360), missing);
            m_bSubSampleAnswer = AskTwoWayRememberedEx(text, 122, 1506, 1, "ReallyBuildSubSamples", this,
                                                       MB_ICONQUESTION) == 1;
        }
    }
    const TSystemSettingsServices& s = SystemSettingsServices();
    // All pages accepted: the effects in exchange order, then the audio output, the copy-back,
    // the picture size limit and the bit-depth bits.
    m_applied.clear();
    for (auto& [name, effect] : m_effects) {
        // Records the order of the steps taken, each noted before it runs.
        m_applied.push_back(name);
        effect();
    }
    m_effects.clear();
    // Usage counters of the two behaviour bits.
    const int changedBasic = before.BasicsettingFlags() ^ m_copy.BasicsettingFlags();
    const struct {
        int bit;
        const char* set;
        const char* cleared;
    } basic[] = {{0x2, "UsedSpaceStopsAtPlayPosition", "UsedSpaceStopsAtPlayStart"},
                 {0x1, "UsedDblClickStartsPreview", "UsedDblClickImportsToArranger"}};
    for (const auto& b : basic)
        if (changedBasic & b.bit) {
            const char* key = (m_copy.BasicsettingFlags() & b.bit) ? b.set : b.cleared;
            if (s.countUsage)
                s.countUsage("BASIC_SETTINGS", key);
        }
    m_applied.push_back("audioOutput");
    Effect(s.selectWaveOutOutput);
    // The driver bit is rebuilt from the choice. Wave output is selected in any case, and
    // DirectSound replaces it afterwards when chosen. All this has to precede the copy-back, which
    // carries the bit to the source.
    m_copy.Flags2() &= ~0x20;
    if (m_nAudioDriver == 2) {
        m_copy.Flags2() |= 0x20;
        Effect(s.selectDirectSoundOutput);
    }
    m_applied.push_back("copyBack");
    if (m_source) {
        // The old record is kept because StoreSystemSettings is given both the new and the
        // previous one.
        const TSystemSettings old = *m_source;
        *m_source = m_copy;
        // These two bits change in the source alone; the dialog's own copy keeps its values.
        m_source->Flags2() = (m_source->Flags2() | 0x4000) & ~0x2000;
        StoreSystemSettings(*m_source, &old);
        PublishSystemSettings(*m_source);
    }
    m_applied.push_back("pictureSizeLimit");
    // With the restriction off, a limit of 0 is passed on.
    const int limit = m_copy.MaxBitmapRestriction() ? m_copy.MaxBitmapPixels() : 0;
    if (s.applyPictureSizeLimit)
        s.applyPictureSizeLimit(limit);
    m_bAccepted = true;
    // EndDialog belongs to a dialog run by DoModal; outside a modal loop the acceptance is noted
    // and the window stays open.
    if (m_nFlags & WF_MODALLOOP)
        EndDialog(IDOK);
}

// ---- sub-samples ----

int CountMissingSubSamples() {
    using namespace modelwalk;
    // Counted for each object and not for each sample: a sample without sub-samples that is used
    // by three objects adds 3.
    int missing = 0;
    for (ProjektInfo* p = FirstArrangement(); p; p = NextProjekt(p)) {
        if (!IsVisibleArrangement(p))
            continue;
        for (SampleInfo* t = FirstTrack(p); t; t = NextTrack(t))
            for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
                SampleInfo* sample = o->ple_Sample;
                // Objects without a sample and samples without audio have no sub-samples to draw.
                if (!sample || !(sample->si_Flags & SI_AUDIO_MASK))
                    continue;
                if (sample->si_Extension && !(sample->si_Flags & SI_NOFILE)) {
                    // A sample with a file keeps its sub-samples in a file of their own, named
                    // after the sample file and the track index; that file has to be valid.
                    char name[MAX_PATH] = "";
                    MakeSampleHeaderFileName(name, sample->si_Extension->fsi_Name, sample->si_TrackIndex);
                    missing += IsSubSampleFileValid(sample, name, 0) ? 0 : 1;
                } else if (!sample->si_SubSample) {
                    ++missing; // no file: its sub-samples live in memory, none made yet
                }
            }
    }
    return missing;
}

// ---- process-wide ----

TSystemSettings* GetOpenSystemSettings() {
    // The result points into the open dialog and is valid only as long as the dialog exists. Null
    // when none is open.
    return g_openDialog ? &g_openDialog->GetCopy() : nullptr;
}

// While the dialog is open its copy takes precedence, so callers see the edited values before OK
// has stored them.
TSystemSettings* GetEffectiveSystemSettings() {
    if (TSystemSettings* open = GetOpenSystemSettings())
        return open;
    return GetProgramSystemSettings();
}

bool IsApplyingProgramSettings() {
    return g_applying;
}

// Names a display mode for the usage record, with its own name for a failed switch. Ids without a
// case, such as 1 and 2, give the unknown name.
const char* ViewModeName(int modeId, bool failed) {
    switch (modeId) {
    case 0:
        return failed ? "FAIL_VFW" : "VFW";
    case 3:
        return failed ? "FAIL_DSHOW_VMR9" : "DSHOW_VMR9";
    case 4:
        return failed ? "FAIL_DSHOW_OVERLAY" : "DSHOW_OVERLAY";
    case 5:
        return failed ? "FAIL_DSHOW_DEFAULT" : "DSHOW_DEFAULT";
    case 6:
        return failed ? "FAIL_D3D_DRAW" : "D3D_DRAW";
    default:
        return failed ? "FAIL_UNKNOWN" : "UNKNOWN";
    }
}

// Carries out what follows from the changed settings once OK has stored them. before is the
// program's record from ahead of the dialog, and the dialog must still exist, since its mode
// objects hold the chosen display modes.
void ApplySystemSettingsAfterOK(const CNewSystemPropertyDialog& dialog, const TSystemSettings& before) {
    g_applying = true;
    TSystemSettings* program = GetProgramSystemSettings();
    const TSystemSettingsServices& s = SystemSettingsServices();
    // A snapshot, because the steps below change the program's record while the comparisons still
    // need the values as OK stored them.
    const TSystemSettings after = *program;
    // 1: darkening.
    const int arrangerMode = dialog.GetArrangerMode().IsSet() ? dialog.GetArrangerMode().GetModeId()
                                                              : after.VideoOptimizationMode();
    // Mode 4 allows darkening only from Windows 6.0 on, whatever bit 0x800 says.
    const bool darken = (after.Flags6() & 0x800) && (arrangerMode != 4 || IsWindows60());
    if (s.setDarkening)
        s.setDarkening(darken);
    // 2: the arranger's display mode.
    CWoxVideoModeSettings work;
    if (!GetActiveVideoModeSettings(&work))
        work.SetModeAndUsage(after.VideoOptimizationMode(), VIDEO_MODE_USAGE_PLAYBACK);
    const CWoxVideoModeSettings& chosen = dialog.GetArrangerMode();
    // Releasing and switching the output happens only for a mode that differs from the one in use.
    if (chosen.IsSet() && !chosen.Equals(work)) {
        const int mode = chosen.GetModeId();
        UsageValue("SYSTEM", "ViewMode", ViewModeName(mode, false));
        // The old output is let go before the new mode is started, so the two do not exist side by
        // side.
        ReleaseActiveVideoOutput();
        // Saved before the switch is tried, so the choice is on record even if starting it fails.
        chosen.Save();
        program->VideoOptimizationMode() = mode;
        CAppServices::DoWriteSettingInt("Video", "VideoOptimizationMode", mode);
        if (!SwitchActiveVideoMode(mode)) {
            UsageValue("SYSTEM", "ViewMode", ViewModeName(mode, true));
            bool reselect = false;
            // Some modes ask the user whether to choose another one after a failure; the others
            // just report it and leave reselect false.
            if (chosen.GetCaps() & VMCAPS_ASK_ON_FAILURE) {
                char text[512];
                std::snprintf(text, sizeof text, LoadResString(3977), "DISPLAY1");
                reselect = AskQuestion(text, 3976, 3975, MB_ICONEXCLAMATION) == 0;
            } else {
                char text[512];
                std::snprintf(text, sizeof text, LoadResString(4939),
                              GetVideoModeDisplayName(mode).GetString());
                ShowMessage(text, MB_OK);
            }
            const int now = SetVideoOptiModeFallback(mode, reselect, __FILE__, __LINE__);
            // The program's record follows the fallback only when the user asked for another mode
            // and a valid one came back. Otherwise it keeps the chosen mode.
            if (reselect && now >= 0)
                program->VideoOptimizationMode() = now;
        }
    }
    // 3: the current arrangement's display output.
    Effect(s.refreshDisplayOutput);
    // 4: picture processing.
    if ((after.Flags6() & 0x80) != (before.Flags6() & 0x80)) {
        // The bit has the inverse sense, so a bit that was set before and is clear now means a
        // switch to the card.
        const bool toCard = (before.Flags6() & 0x80) != 0;
        if (s.switchPictureProcessing)
            s.switchPictureProcessing(toCard);
    }
    // 5: the capture preview's mode.
    CWoxVideoModeSettings captureWork;
    captureWork.SetModeAndUsage(after.VideoOptimizationModeCapture(), VIDEO_MODE_USAGE_CAPTURE);
    const CWoxVideoModeSettings& capture = dialog.GetCaptureMode();
    // The capture mode is only saved and recorded here; unlike the arranger's mode it involves no
    // switch of a running output.
    if (capture.IsSet() && !capture.Equals(captureWork)) {
        capture.Save();
        program->VideoOptimizationModeCapture() = capture.GetModeId();
        CAppServices::DoWriteSettingInt("Video", "VideoOptimizationModeCapture", capture.GetModeId());
    }
    // 6, 7: the arranger's drawing.
    const bool oldSub = (before.DrawModeArranger() & 0x6) != 0,
               newSub = (after.DrawModeArranger() & 0x6) != 0;
    // OnOK puts the bits back when drawing is switched off, so the first comparison catches
    // switching it on. Switching it off is recognised by the answer together with the old bits.
    bool redraw = oldSub != newSub || (dialog.GetSubSampleAnswer() && oldSub);
    if ((after.Flags6() & 0x40) != (before.Flags6() & 0x40))
        redraw = true;
    const bool toggled = (after.DrawModeArranger() & 0x1) != (before.DrawModeArranger() & 0x1);
    if (redraw || toggled) {
        const bool rebuild = dialog.GetSubSampleAnswer() && oldSub;
        if (rebuild) {
            // The bits OnOK had kept are cleared now and stored at once, before the views are
            // redrawn without them.
            const TSystemSettings kept = *program;
            program->DrawModeArranger() &= ~0x6;
            StoreSystemSettings(*program, &kept);
        }
        if (s.redrawArrangerViews)
            s.redrawArrangerViews(rebuild);
    }
    // The function has no earlier return, so the mark set at the top is taken back on every normal
    // path.
    g_applying = false;
}

bool RunNewSystemPropertyDialog(ProjektInfo* project, uint32_t selector) {
    RegisterSystemSettingsTemplates();
    if (!project)
        project = GetCurrentArrangement();
    // Playback stops before the settings are read and edited.
    Effect(SystemSettingsServices().stopPlayback);
    TSystemSettings* program = GetProgramSystemSettings();
    // Taken before the dialog, since OnOK overwrites the program's record through the source
    // pointer and the old values are needed for comparison.
    const TSystemSettings before = *program;
    CWnd* parent = GetMainFrameHwnd() ? CWnd::FromHandle(GetMainFrameHwnd()) : nullptr;
    bool ok;
    {
        // The block keeps the dialog alive through the applying step. GetOpenSystemSettings
        // therefore still returns its copy during that step; the destructor ends this before the
        // function returns.
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(selector), program, project, parent);
        // Both are required: the modal result alone does not prove that OnOK passed its checks and
        // stored the settings.
        ok = dialog.DoModal() == IDOK && dialog.WasAccepted();
        if (ok)
            ApplySystemSettingsAfterOK(dialog, before);
    }
    return ok;
}

bool RunNewSystemPropertyDialogForControl(bool showHint, UINT hintId, int controlId) {
    // A remembered answer other than 1 also ends here, without opening the settings.
    if (showHint && AskRememberedByID(hintId, 2414, 2415, 1) != 1)
        return false;
    // The control id takes the low word and the high word stays 0xFF00 for ids below 0x10000: 2409
    // (0x969) gives 0xFF000969.
    return RunNewSystemPropertyDialog(nullptr, 0xFF000000u | (static_cast<uint32_t>(controlId) & 0xFFFFFFu));
}

// Opens the settings at edit 2409, the first external program, after an optional hint.
bool ConfigureExternalProgram1(bool showHint) {
    return RunNewSystemPropertyDialogForControl(showHint, 2413, 2409);
}

bool ConfigureExternalProgram2(bool showHint) {
    return RunNewSystemPropertyDialogForControl(showHint, 2416, 2411);
}
