/*
 * Runs the settings dialogs of the MPEG and Windows Media encoders on top of a shared base that
 * handles the exporter's interfaces, the preset list and the faders. RunModal binds the exporter,
 * keeps a copy of its settings block, opens the dialog and puts the block back unless the answer
 * is OK. In between, choosing a preset changes the exporter at once, while typed values and fader
 * moves stay in members until they are applied. Because of that, the dialogs write their values
 * out before saving a preset, opening the advanced settings or closing with OK. The record helpers
 * at the end bring Windows Media settings blocks to one common form so that presets can be
 * compared with the current settings.
 */
#include "Formate/DiscEncoderDialogs.h"

#include "Formate/SkinnedFaders.h"

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "dialogs/SkinnedRequesters.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>

namespace {

constexpr char kCaptionFont[] = "woxgui4_0_caption";
// The string "OK" of the notices' button.
constexpr UINT kOkButtonText = 2719;

// The preset box and the reset button have the same ids here as in the Windows Media template,
// which lets the base class work the preset list of either dialog.
void RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        const DWORD button = WS_VISIBLE | WS_TABSTOP;
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.caption = "Paramètres de l'encodeur MPEG";
        t.cx = 260;
        t.cy = 214;
        t.AddItem("Button", "Préréglages", WS_VISIBLE | BS_GROUPBOX, 5078, 6, 4, 248, 30);
        t.AddItem("ComboBox", "", button | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_BURN_PRESETS, 12, 15, 140, 80);
        t.AddItem("Button", "SUPPR.", button, 5539, 158, 14, 44, 14);
        t.AddItem("Button", "ENREG.", button, 5541, 204, 14, 44, 14);
        t.AddItem("Button", "Débit binaire en ko/s", WS_VISIBLE | BS_GROUPBOX, 5079, 6, 36, 248, 48);
        t.AddItem("Edit", "", button | WS_BORDER | ES_NUMBER, IDC_BURN_BITRATE_EDIT, 12, 48, 60, 14);
        t.AddItem("Button", "Adapter débit", button, IDC_BURN_FIT_BITRATE, 80, 48, 70, 14);
        // The faders are made over these placeholders when the dialog opens.
        t.AddItem("Static", "", WS_VISIBLE, IDC_BURN_BITRATE_FADER, 156, 49, 92, 12);
        t.AddItem("Static", "", WS_VISIBLE, IDC_BURN_PLAY_TIME, 12, 68, 236, 10);
        t.AddItem("Button", "Qualité", WS_VISIBLE | BS_GROUPBOX, 205, 6, 86, 248, 30);
        t.AddItem("Edit", "", button | WS_BORDER | ES_NUMBER, IDC_BURN_QUALITY_EDIT, 12, 98, 60, 14);
        t.AddItem("Static", "", WS_VISIBLE, IDC_BURN_QUALITY_FADER, 80, 99, 168, 12);
        t.AddItem("Button", "Autres", WS_VISIBLE | BS_GROUPBOX, 6380, 6, 118, 248, 48);
        t.AddItem("Button", "Smart Rendering (pas de nouvel encodage des vidéos MPEG)", button | BS_AUTOCHECKBOX,
                  IDC_BURN_SMART, 12, 130, 236, 10);
        t.AddItem("Button", "Utilisation du filtre anti-scintillement", button | BS_AUTOCHECKBOX,
                  IDC_BURN_ANTI_FLICKER, 12, 146, 236, 10);
        t.AddItem("Button", "Avancé...", button, IDC_BURN_ADVANCED, 6, 192, 56, 14);
        t.AddItem("Button", "Réinitialiser", button, IDC_BURN_RESET, 66, 192, 56, 14);
        t.AddItem("Button", "OK", button | BS_DEFPUSHBUTTON, IDOK, 138, 192, 56, 14);
        t.AddItem("Button", "Annuler", button, IDCANCEL, 198, 192, 56, 14);
        win32::RegisterDialogTemplate(IDD_ZEZA_BURN_CONFIG, t);
    });
}

void RegisterWmTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        const DWORD button = WS_VISIBLE | WS_TABSTOP;
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.caption = "Paramètres de l'encodeur Windows Media";
        t.cx = 260;
        t.cy = 182;
        t.AddItem("Button", "Préréglages", WS_VISIBLE | BS_GROUPBOX, 5078, 6, 4, 248, 30);
        t.AddItem("ComboBox", "", button | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_BURN_PRESETS, 12, 15, 140, 80);
        t.AddItem("Button", "SUPPR.", button, IDC_BURN_PRESET_DELETE, 158, 14, 44, 14);
        t.AddItem("Button", "ENREG.", button, IDC_BURN_PRESET_SAVE, 204, 14, 44, 14);
        t.AddItem("Button", "Qualité ou débit binaire en ko/s", WS_VISIBLE | BS_GROUPBOX, 5079, 6, 36, 248, 30);
        t.AddItem("Edit", "", button | WS_BORDER, IDC_BURN_WM_VALUE, 12, 47, 60, 14);
        t.AddItem("Button", "Adapter débit", button, IDC_BURN_WM_FIT, 80, 47, 70, 14);
        t.AddItem("Static", "", WS_VISIBLE, IDC_BURN_WM_FADER, 156, 48, 92, 12);
        t.AddItem("Button", "Info", WS_VISIBLE | BS_GROUPBOX, 205, 6, 68, 248, 84);
        t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, IDC_BURN_WM_INFO,
                  12, 80, 236, 66);
        t.AddItem("Button", "Avancé...", button, IDC_BURN_WM_ADVANCED, 6, 160, 56, 14);
        t.AddItem("Button", "Réinitialiser", button, IDC_BURN_RESET, 66, 160, 56, 14);
        t.AddItem("Button", "OK", button | BS_DEFPUSHBUTTON, IDOK, 138, 160, 56, 14);
        t.AddItem("Button", "Annuler", button, IDCANCEL, 198, 160, 56, 14);
        win32::RegisterDialogTemplate(IDD_ZEZA_BURN_WM, t);
    });
}

// Clearing the pointer makes a repeated release harmless; ReleaseInterfaces runs from Bind, from
// RunModal and again from the destructor.
template <typename T> void ReleaseOf(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

bool ReadParameter(IWOXParameter* parameters, uint32_t id, int32_t* value) {
    if (!parameters)
        return false;
    // The audio codec is asked for as type 8, the other parameters as type 4; both are four bytes
    // long. Only S_OK counts as an answer, so other success codes are treated as an unknown
    // parameter.
    uint32_t type = id == PAI_ENC_AUDIOCODEC ? 8 : 4, size = 4;
    return parameters->GetParameter(id, &type, value, &size, 0) == S_OK;
}

// The fallback is used only for a missing or empty field. Text without leading digits gives 0, and
// callers clamp the result into their own range.
uint32_t ReadEditNumber(HWND dialog, int id, uint32_t fallback) {
    char text[32] = "";
    if (!::GetDlgItemTextA(dialog, id, text, sizeof text) || !*text)
        return fallback;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

void WriteEditNumber(HWND dialog, int id, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    ::SetDlgItemTextA(dialog, id, text);
}

} // namespace

std::string BurnPlayTimeText(int32_t discType, uint32_t bitrateKbit) {
    double capacity = 0;
    const char* format = nullptr;
    if (discType == 0 || discType == 8 || discType == 9 || discType == 10 || discType == 13) {
        capacity = 4.7e9;
        format = "Durée : env. %dh:%.2dmin sur un simple DVD.";
    } else if (discType >= 1 && discType <= 3) {
        capacity = 681574400.0;
        format = "Durée : env. %dh:%.2dmin sur un simple CD.";
    }
    if (!format || bitrateKbit == 0)
        return {};
    const int minutes = static_cast<int>(capacity / 1.08 / (bitrateKbit * 1000.0 / 8.0) / 60.0 - 0.5);
    if (minutes < 0)
        return {};
    char text[128];
    std::snprintf(text, sizeof text, format, minutes / 60, minutes % 60);
    return text;
}

CZezaBurnBase::CZezaBurnBase(UINT templateId, CWnd* parent) : CWOXRuvi_BeautyDialog(templateId, parent) {}

CZezaBurnBase::~CZezaBurnBase() {
    ReleaseInterfaces();
}

// The order matters: SaveSettings needs the status interface from Bind, and OnInitDialog reads the
// flags, host options and disc type during DoModal. RestoreSettings must run before the interfaces
// are released. A dialog that fails to open is handled like Cancel. The host options are only
// borrowed, so the pointer is dropped at the end.
INT_PTR CZezaBurnBase::RunModal(IWOXVideoExport* exporter, int32_t discType, uint8_t* hostOptions, int32_t flags) {
    Bind(exporter);
    SaveSettings();
    m_flags = flags;
    m_hostOptions = hostOptions;
    m_discType = discType;
    const INT_PTR result = DoModal();
    if (result != IDOK)
        RestoreSettings();
    ReleaseInterfaces();
    m_hostOptions = nullptr;
    return result;
}

BOOL CZezaBurnBase::InitCommon(const char* skinFile) {
    const BOOL base = CWOXRuvi_BeautyDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());
    // A skin or caption font that can't be loaded doesn't stop the dialog; the derived
    // OnInitDialog goes on to fill its controls either way.
    if (!LoadDialogDescription(skinFile, TRUE, nullptr, TRUE) ||
        !SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont))
        return TRUE;
    return base;
}

// Takes its own reference on the exporter and asks it for the optional interfaces. One that the
// exporter doesn't offer stays null, and later code tests each pointer and disables or skips what
// depends on it.
void CZezaBurnBase::Bind(IWOXVideoExport* exporter) {
    ReleaseInterfaces();
    if (!exporter)
        return;
    m_exporter = exporter;
    m_exporter->AddRef();
    auto query = [exporter](REFIID iid, auto** out) {
        if (FAILED(exporter->QueryInterface(iid, reinterpret_cast<void**>(out))))
            *out = nullptr;
    };
    query(IID_IWOXParameter, &m_parameters);
    query(IID_IWOXBitrateInfoAndControl, &m_bitrateControl);
    query(IID_IWOXExportSettings, &m_exportSettings);
    query(IID_IWOXStatus, &m_status);
    m_exporterInfo = ExporterStreamInfo{};
    m_exporterInfo.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    m_exporterInfo.vsi_ValidMask = VSI_MASK_TYPE;
    // A failed call may have filled the record in part, so it is reset; its format code later
    // selects the preset list.
    if (FAILED(m_exporter->GetExportInfo(&m_exporterInfo, nullptr)))
        m_exporterInfo = ExporterStreamInfo{};
}

void CZezaBurnBase::ReleaseInterfaces() {
    ReleaseOf(m_parameters);
    ReleaseOf(m_bitrateControl);
    ReleaseOf(m_exportSettings);
    ReleaseOf(m_status);
    ReleaseOf(m_exporter);
}

// Asks for the size with a null buffer first and then fetches the block. Exceptions thrown for a
// failed call or an unacceptable size are caught here, so the dialog still opens; Cancel then has
// nothing to restore.
void CZezaBurnBase::SaveSettings() {
    m_savedSettings.clear();
    m_haveSaved = false;
    if (!m_status)
        return;
    try {
        int64_t size = 0;
        if (FAILED(m_status->GetStatus(nullptr, &size, 0)) || size <= 0 ||
            size > int64_t(ZEZA_BURN_MAX_SAVED_SETTINGS))
            throw CInfoException(E_FAIL, "CZezaBurnBase::SaveSettings: no settings block to keep");
        m_savedSettings.resize(size_t(size));
        if (FAILED(m_status->GetStatus(m_savedSettings.data(), &size, 0)))
            throw CInfoException(E_FAIL, "CZezaBurnBase::SaveSettings: GetStatus failed");
        // Set only after the second call succeeded, so RestoreSettings can't hand back a block
        // that was sized but never filled.
        m_haveSaved = true;
    } catch (const CInfoException& e) {
        e.Log(1, "CZezaBurnBase::SaveSettings");
        m_savedSettings.clear();
    }
}

void CZezaBurnBase::RestoreSettings() {
    if (!m_status || !m_haveSaved)
        return;
    // Only the low byte of the flags goes along, as in the preset loading and the MPEG dialog's
    // reset.
    if (FAILED(m_status->SetStatus(m_savedSettings.data(), int64_t(m_savedSettings.size()), uint32_t(m_flags & 0xFF)))) {
        GlobalLogPrintf(1, "CZezaBurnBase::RestoreSettings: SetStatus failed");
        m_savedSettings.clear();
        m_haveSaved = false;
    }
}

CZezaBurnConfigDlg::CZezaBurnConfigDlg(CWnd* parent) : CZezaBurnBase(IDD_ZEZA_BURN_CONFIG, parent) {
    RegisterTemplate();
}

// Finds which registered fader sent the change by comparing addresses after the cast to
// CWOX_ControlBase, as the base part of an object may lie at another address than the object
// itself. The message is posted, not sent, so the fader's notification returns before WindowProc
// updates the other controls.
void CZezaBurnBase::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool) {
    for (UINT id : m_faderIds)
        if (CWOX_Fader* f = FaderAt(this, id);
            f && static_cast<const void*>(static_cast<CWOX_ControlBase*>(f)) == sender.GetOwner())
            PostMessage(WM_BURN_FADER_MOVED, WPARAM(id), LPARAM(position));
}

CWOX_Fader* CZezaBurnBase::ListenToFader(UINT id) {
    std::unique_ptr<CWOX_Fader> made;
    CWOX_Fader* fader = PlaceFader(this, id, &made);
    // A fader that PlaceFader had to create is owned by the dialog from here on; an existing one
    // is only listened to.
    if (made)
        m_ownFaders.push_back(std::move(made));
    if (fader) {
        fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
        m_faderIds.push_back(id);
    }
    return fader;
}

BOOL CZezaBurnConfigDlg::OnInitDialog() {
    const BOOL result = InitCommon("CZezaBurnConfigDlg.ini");
    // The faders have to be in place before RefreshControls, because SetFader quietly skips an id
    // without a fader.
    ListenToFader(IDC_BURN_BITRATE_FADER);
    ListenToFader(IDC_BURN_QUALITY_FADER);
    RefreshControls(true);
    return result;
}

void CZezaBurnBase::SetFader(UINT id, long minimum, long maximum, long defaultPos, long position, bool enabled) {
    CWOX_Fader* fader = FaderAt(this, id);
    if (!fader)
        return;
    // A disabled fader resting on its default gets a range of one step to each side, which puts
    // the knob in the middle and avoids an empty range. With no bitrate known, all values are 0
    // and the range becomes -1 to 1.
    if (!enabled && position == defaultPos) {
        minimum = position - 1;
        maximum = position + 1;
    }
    fader->SetRange(minimum, maximum, defaultPos);
    fader->SetPos(position, false, false);
    fader->EnableWindow(enabled);
}

LRESULT CZezaBurnConfigDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_BURN_FADER_MOVED)
        return CZezaBurnBase::WindowProc(message, wParam, lParam);
    if (wParam == IDC_BURN_QUALITY_FADER) {
        m_quality = int32_t(lParam);
        WriteEditNumber(m_hWnd, IDC_BURN_QUALITY_EDIT, m_quality);
    } else if (wParam == IDC_BURN_BITRATE_FADER) {
        // Negative positions are raised to 0 before the conversion, since they would turn into
        // huge unsigned bitrates.
        m_bitrate = uint32_t(std::max<LPARAM>(lParam, 0));
        WriteEditNumber(m_hWnd, IDC_BURN_BITRATE_EDIT, long(m_bitrate));
        UpdatePlayTime();
    }
    // A value moved by hand no longer belongs to a preset, so the list switches to the custom row.
    // The exporter itself gets the value later, in ApplyControls.
    SelectPreset(-1);
    return 0;
}

// Refills the list when asked and then selects the row that matches the exporter's current
// settings. A match goes through SelectPreset and is therefore applied again; no match, or a block
// that can't be read, ends on the custom row.
void CZezaBurnBase::RefreshPresets(bool reload) {
    HWND box = Item(IDC_BURN_PRESETS);
    if (!box)
        return;
    if (reload) {
        ::SendMessageA(box, CB_RESETCONTENT, 0, 0);
        // Each row carries its index in m_presets as item data, because row numbers shift when the
        // custom row is inserted at the top or removed.
        m_presets.LoadList(m_exporterInfo.vsi_FormatCode, uint32_t(m_flags & 0xFF), 0);
        for (int i = 0; i < m_presets.GetCount(); ++i) {
            std::string name;
            m_presets.GetName(i, &name);
            const LRESULT at = ::SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            ::SendMessageA(box, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
        }
        ::EnableWindow(box, m_presets.GetCount() > 0);
    }
    // The current settings among the first presets of the list, byte for byte.
    std::vector<uint8_t> current;
    int64_t size = 0;
    if (m_status && SUCCEEDED(m_status->GetStatus(nullptr, &size, 0)) && size > 0 &&
        size <= int64_t(ZEZA_BURN_MAX_SAVED_SETTINGS)) {
        current.resize(size_t(size));
        if (FAILED(m_status->GetStatus(current.data(), &size, 0)))
            current.clear();
    }
    const int item = current.empty() ? -1 : CurrentPresetItem(current);
    SelectPreset(item);
}

// Reads a preset in two calls, first the length and then the bytes, and trims the buffer to the
// length finally reported. A negative index fails at once, which covers the custom row with its
// item data of -1.
bool CZezaBurnBase::PresetData(int index, std::vector<uint8_t>* data) {
    uint32_t length = 0;
    if (index < 0 || FAILED(m_presets.GetPresetData(index, nullptr, &length, 0)) || length == 0 ||
        length > ZEZA_BURN_MAX_SAVED_SETTINGS)
        return false;
    data->resize(length);
    return SUCCEEDED(m_presets.GetPresetData(index, data->data(), &length, 0)) && (data->resize(length), true);
}

// Handles the commands of the preset controls for both dialogs and returns false for others, so
// the caller can pass them on.
bool CZezaBurnBase::OnPresetCommand(int id, int code) {
    if (id == IDC_BURN_PRESETS && code == CBN_SELCHANGE) {
        // SelectPreset applies the preset to the exporter first; PresetChosen then lets the
        // derived dialog react to the new settings.
        SelectPreset(int(::SendMessageA(Item(id), CB_GETCURSEL, 0, 0)));
        PresetChosen();
        return true;
    }
    if (id == IDC_BURN_PRESET_DELETE && code == BN_CLICKED) {
        HWND box = Item(IDC_BURN_PRESETS);
        const LRESULT sel = ::SendMessageA(box, CB_GETCURSEL, 0, 0);
        const LRESULT data = sel >= 0 ? ::SendMessageA(box, CB_GETITEMDATA, WPARAM(sel), 0) : -1;
        if (data >= 0 && SUCCEEDED(m_presets.Delete(int(data)))) {
            ::SendMessageA(box, CB_DELETESTRING, WPARAM(sel), 0);
            SelectPreset(-1);
        }
        // The list is loaded again even when the deletion failed, as the indices kept in the rows
        // must agree with m_presets.
        RefreshPresets(true);
        return true;
    }
    if (id == IDC_BURN_PRESET_SAVE && code == BN_CLICKED) {
        char path[MAX_PATH] = "";
        HWND box = Item(IDC_BURN_PRESETS);
        const LRESULT sel = ::SendMessageA(box, CB_GETCURSEL, 0, 0);
        const LRESULT data = sel >= 0 ? ::SendMessageA(box, CB_GETITEMDATA, WPARAM(sel), 0) : -1;
        SExportPresetData entry{};
        // The path of the selected preset is offered as the starting point for saving; from the
        // custom row it stays empty.
        if (data >= 0 && SUCCEEDED(m_presets.GetEntry(int(data), &entry)))
            std::snprintf(path, sizeof path, "%s", entry.path);
        // The settings are taken from the exporter, not from the controls, so the derived dialogs
        // write their pending values to it before they pass this command on.
        m_presets.Save(path, m_exporter, 0);
        RefreshPresets(true);
        return true;
    }
    return false;
}

int CZezaBurnConfigDlg::CurrentPresetItem(const std::vector<uint8_t>& current) {
    // The first presets of the list, byte for byte.
    HWND box = Item(IDC_BURN_PRESETS);
    const int count = int(::SendMessageA(box, CB_GETCOUNT, 0, 0));
    std::vector<uint8_t> data;
    // Only the first 20 rows are compared. Rows without readable data, such as the custom one, are
    // skipped, and blocks of different length never match.
    for (int i = 0; i < count && i < 20; ++i)
        if (PresetData(int(::SendMessageA(box, CB_GETITEMDATA, WPARAM(i), 0)), &data) && data == current)
            return i;
    return -1;
}

// Takes a row of the box, not a preset index, and applies the preset behind it to the exporter. A
// negative row, the custom row or a preset that can't be applied ends on the custom row with the
// delete button off.
void CZezaBurnBase::SelectPreset(int index) {
    HWND box = Item(IDC_BURN_PRESETS);
    if (!box)
        return;
    // Preset indices start at 0, so -1 can't collide with them. It is also what the box answers
    // for an invalid row, which therefore counts as custom.
    constexpr LPARAM kCustom = -1;
    auto itemOf = [box](LPARAM data) {
        const int count = int(::SendMessageA(box, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (::SendMessageA(box, CB_GETITEMDATA, WPARAM(i), 0) == data)
                return i;
        return -1;
    };
    const LPARAM data = index >= 0 ? ::SendMessageA(box, CB_GETITEMDATA, WPARAM(index), 0) : kCustom;
    SExportPresetData entry{};
    if (index >= 0 && data >= 0 && SUCCEEDED(m_presets.GetEntry(int(data), &entry)) &&
        SUCCEEDED(m_presets.Apply(int(data), m_exporter, 0))) {
        // Removing the custom row moves the rows below it up, so the preset's row is looked up
        // again by its data. With the custom row at 0, a preset chosen at row 3 has to be selected
        // at row 2.
        if (const int custom = itemOf(kCustom); custom >= 0)
            ::SendMessageA(box, CB_DELETESTRING, WPARAM(custom), 0);
        ::SendMessageA(box, CB_SETCURSEL, WPARAM(itemOf(data)), 0);
        ::EnableWindow(Item(IDC_BURN_PRESET_DELETE),
                       !(entry.flags & (EXPORT_PRESET_SYSTEM | EXPORT_PRESET_READONLY)));
        return;
    }
    int custom = itemOf(kCustom);
    // An existing custom row is reused, so the list holds no more than one.
    if (custom < 0) {
        custom = int(::SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Personnalisé")));
        ::SendMessageA(box, CB_SETITEMDATA, WPARAM(custom), kCustom);
    }
    ::SendMessageA(box, CB_SETCURSEL, WPARAM(custom), 0);
    ::EnableWindow(Item(IDC_BURN_PRESET_DELETE), FALSE);
}

// Reads everything from the exporter again and overwrites the members and controls, so pending
// input has to be applied before this is called. Whatever the exporter can't report is disabled.
void CZezaBurnConfigDlg::RefreshControls(bool reloadPresets) {
    ReadParameter(m_parameters, PAI_ENC_AUDIOCODEC, &m_audioCodec);
    // All four values are needed: without the limits neither the fader range nor the clamping of
    // typed input has a meaning.
    m_qualityKnown = ReadParameter(m_parameters, PAI_ENC_QUALITY, &m_quality) &&
                     ReadParameter(m_parameters, PAI_ENC_QUALITY_DEFAULT, &m_qualityDefault) &&
                     ReadParameter(m_parameters, PAI_ENC_QUALITY_MIN, &m_qualityMin) &&
                     ReadParameter(m_parameters, PAI_ENC_QUALITY_MAX, &m_qualityMax);
    ::EnableWindow(Item(IDC_BURN_QUALITY_EDIT), m_qualityKnown);
    SetFader(IDC_BURN_QUALITY_FADER, m_qualityMin, m_qualityMax, m_qualityDefault, m_quality, m_qualityKnown);
    if (m_qualityKnown)
        WriteEditNumber(m_hWnd, IDC_BURN_QUALITY_EDIT, m_quality);
    uint32_t audio = 0;
    m_audioBitrate = m_bitrateControl && SUCCEEDED(m_bitrateControl->GetBitrate(&audio, nullptr, nullptr, nullptr, 1))
                         ? audio / 1000
                         : 0;
    uint32_t c = 0, d = 0, lo = 0, hi = 0;
    const bool rates = m_bitrateControl && SUCCEEDED(m_bitrateControl->GetBitrate(&c, &d, &lo, &hi, 2));
    // The dialog shows one total in kbit/s, the rate of kind 2 plus the sound rate of kind 1.
    // Rates of 6000000 and 224000 bit/s appear as 6224, and the limits and the default are shifted
    // by the same 224.
    m_bitrate = rates ? c / 1000 + m_audioBitrate : 0;
    m_bitrateDefault = rates ? d / 1000 + m_audioBitrate : 0;
    m_bitrateMin = rates ? lo / 1000 + m_audioBitrate : 0;
    m_bitrateMax = rates ? hi / 1000 + m_audioBitrate : 0;
    // std::clamp requires the lower limit not to exceed the upper one, so the upper is raised to
    // the lower if needed.
    m_bitrate = std::clamp(m_bitrate, m_bitrateMin, std::max(m_bitrateMin, m_bitrateMax));
    // When both limits equal the current value there is nothing to adjust, and the field and its
    // fader are disabled.
    const bool bitrateUsable = rates && !(m_bitrate == m_bitrateMin && m_bitrate == m_bitrateMax);
    ::EnableWindow(Item(IDC_BURN_BITRATE_EDIT), bitrateUsable);
    SetFader(IDC_BURN_BITRATE_FADER, long(m_bitrateMin), long(m_bitrateMax), long(m_bitrateDefault), long(m_bitrate),
             bitrateUsable);
    // Fitting the bitrate to the disc is the disc host's, which hands no such entry in yet.
    ::EnableWindow(Item(IDC_BURN_FIT_BITRATE), FALSE);
    WriteEditNumber(m_hWnd, IDC_BURN_BITRATE_EDIT, long(m_bitrate));
    UpdatePlayTime();
    int32_t smart = 0;
    const bool smartKnown = ReadParameter(m_parameters, PAI_ENC_SMART, &smart);
    ::EnableWindow(Item(IDC_BURN_SMART), smartKnown);
    ::CheckDlgButton(m_hWnd, IDC_BURN_SMART, smartKnown && smart ? BST_CHECKED : BST_UNCHECKED);
    // The value -1 marks the option as unknown and keeps ApplyControls from writing it.
    m_smartRender = smartKnown ? smart : -1;
    ::EnableWindow(Item(IDC_BURN_ANTI_FLICKER), m_hostOptions != nullptr);
    ::CheckDlgButton(m_hWnd, IDC_BURN_ANTI_FLICKER, m_hostOptions && m_hostOptions[4] ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(Item(IDC_BURN_ADVANCED), m_exportSettings != nullptr);
    // Comes last because a matching preset is applied to the exporter, after its values have been
    // read for the controls.
    RefreshPresets(reloadPresets);
}

void CZezaBurnConfigDlg::UpdatePlayTime() {
    ::SetDlgItemTextA(m_hWnd, IDC_BURN_PLAY_TIME, BurnPlayTimeText(m_discType, m_bitrate).c_str());
}

// Takes the typed values from the fields once more, clamps them and writes what the exporter
// supports. The fields are read here because OK can be reached by the Enter key without the field
// losing the focus.
void CZezaBurnConfigDlg::ApplyControls() {
    if (m_qualityKnown && m_qualityMin <= m_qualityMax)
        m_quality = std::clamp(int32_t(ReadEditNumber(m_hWnd, IDC_BURN_QUALITY_EDIT, uint32_t(m_quality))),
                               m_qualityMin, m_qualityMax);
    if (m_bitrateMin <= m_bitrateMax)
        m_bitrate = std::clamp(ReadEditNumber(m_hWnd, IDC_BURN_BITRATE_EDIT, m_bitrate), m_bitrateMin, m_bitrateMax);
    if (m_parameters && m_qualityKnown)
        m_parameters->SetParameter(PAI_ENC_QUALITY, 4, &m_quality, 4, 0);
    // The sound share is taken off again, so 6224 with 224 of sound sends 6000000. The comparison
    // keeps the unsigned subtraction from wrapping when the total doesn't exceed the sound.
    if (m_bitrateControl && m_bitrate > m_audioBitrate)
        m_bitrateControl->SetBitrate((m_bitrate - m_audioBitrate) * 1000, 2);
    if (m_parameters && m_smartRender >= 0) {
        const int32_t smart = ::IsDlgButtonChecked(m_hWnd, IDC_BURN_SMART) == BST_CHECKED ? 1 : 0;
        m_parameters->SetParameter(PAI_ENC_SMART, 4, &smart, 4, 0);
    }
    if (m_hostOptions)
        m_hostOptions[4] = ::IsDlgButtonChecked(m_hWnd, IDC_BURN_ANTI_FLICKER) == BST_CHECKED ? 1 : 0;
}

BOOL CZezaBurnConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_BURN_BITRATE_EDIT && code == EN_KILLFOCUS) {
        // The result is written back into the field, so a number outside the limits visibly jumps
        // to the nearest one. The clamp is skipped when the limits are reversed, as std::clamp
        // doesn't allow that.
        if (m_bitrateMin <= m_bitrateMax)
            m_bitrate = std::clamp(ReadEditNumber(m_hWnd, id, m_bitrate), m_bitrateMin, m_bitrateMax);
        WriteEditNumber(m_hWnd, id, long(m_bitrate));
        UpdatePlayTime();
        return TRUE;
    }
    if (id == IDC_BURN_ANTI_FLICKER && m_hostOptions) {
        m_hostOptions[4] = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    if (id == IDC_BURN_ADVANCED && m_exportSettings) {
        // The advanced dialog works on the exporter, so it must find the values now on screen;
        // after S_OK they are read back, since it may have changed them.
        ApplyControls();
        if (m_exportSettings->ShowSettingsDialog(reinterpret_cast<uintptr_t>(m_hWnd), 0, 0, 0) == S_OK)
            RefreshControls(false);
        return TRUE;
    }
    if (id == IDC_BURN_RESET) {
        // The saved block stays: Cancel still brings back the settings the dialog opened with.
        if (m_status)
            m_status->SetStatus(nullptr, 0, uint32_t(m_flags & 0xFF) | 0x100000u);
        RefreshControls(false);
        return TRUE;
    }
    if (id == IDC_BURN_QUALITY_EDIT && code == EN_KILLFOCUS) {
        if (m_qualityKnown && m_qualityMin <= m_qualityMax)
            m_quality = std::clamp(int32_t(ReadEditNumber(m_hWnd, id, uint32_t(m_quality))), m_qualityMin, m_qualityMax);
        WriteEditNumber(m_hWnd, id, m_quality);
        if (CWOX_Fader* f = FaderAt(this, IDC_BURN_QUALITY_FADER))
            f->SetPos(m_quality, false, false);
        return TRUE;
    }
    if (id == IDC_BURN_SMART && code == BN_CLICKED) {
        SelectPreset(-1);
        m_smartRender = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    // No return here: after the values are written, the command goes on to OnPresetCommand, which
    // does the saving.
    if (id == IDC_BURN_PRESET_SAVE && code == BN_CLICKED)
        ApplyControls();
    if (OnPresetCommand(id, code))
        return TRUE;
    return CZezaBurnBase::OnCommand(wParam, lParam);
}

void CZezaBurnConfigDlg::OnOK() {
    ApplyControls();
    EndDialog(IDOK);
}

CZezaBurnWm2Dlg::CZezaBurnWm2Dlg(CWnd* parent) : CZezaBurnBase(IDD_ZEZA_BURN_WM, parent) {
    RegisterWmTemplate();
}

BOOL CZezaBurnWm2Dlg::OnInitDialog() {
    const BOOL result = InitCommon("CZezaBurnWm2Dlg.ini");
    if (!m_title.empty())
        ::SetWindowTextA(m_hWnd, m_title.c_str());
    ListenToFader(IDC_BURN_WM_FADER);
    ::ShowWindow(Item(IDC_BURN_WM_ADVANCED), m_showAdvancedButton ? SW_SHOW : SW_HIDE);
    // The preset list comes before the values, because a matching preset is applied to the
    // exporter and the values should be read after that.
    RefreshPresets(true);
    UpdateValueControls(true);
    ShowExporterInfo();
    return result;
}

// Finds out what the single value field stands for. With m_unit 1000 it is a total bitrate in
// kbit/s, with 1 a plain quality value (kind 6), and with 0 nothing can be adjusted. The bitrate
// is tried first, and quality only when it isn't available.
bool CZezaBurnWm2Dlg::ReadValue() {
    m_bitrateMin = m_bitrateMax = m_bitrateDefault = m_unit = m_bitrate = m_rawBitrate = m_audioBitrate = 0;
    if (!m_bitrateControl)
        return false;
    uint32_t raw = 0, d = 0, lo = 0, hi = 0;
    if (SUCCEEDED(m_bitrateControl->GetBitrate(&raw, &d, &lo, &hi, 2))) {
        m_unit = 1000;
    } else if (SUCCEEDED(m_bitrateControl->GetBitrate(&raw, &d, &lo, &hi, 6))) {
        m_unit = 1;
    } else {
        GlobalLogPrintf(1, "CZezaBurnWm2Dlg::ReadValue: no bitrate and no quality");
        return false;
    }
    m_rawBitrate = int32_t(raw);
    if (m_unit == 1000) {
        uint32_t audio = 0;
        if (SUCCEEDED(m_bitrateControl->GetBitrate(&audio, nullptr, nullptr, nullptr, 1))) {
            // The sound rate is cut to whole kbit/s so that WriteValue can undo the sum exactly. A
            // sound rate of 128500 becomes 128000; with 800000 for the picture the field shows
            // 928, and 928 x 1000 - 128000 gives 800000 again.
            m_audioBitrate = int32_t(audio / 1000 * 1000);
        } else if (SUCCEEDED(m_bitrateControl->GetBitrate(&audio, nullptr, nullptr, nullptr, 5))) {
            // The sound's bit rate from its format: channels x rate x bits, in bit/s.
            m_audioBitrate = int32_t(uint32_t(m_exporterInfo.vsi_nChannels) * m_exporterInfo.vsi_nSamplesPerSec *
                                     m_exporterInfo.vsi_wBitsPerSample / 1000 * 1000);
        } else {
            // Without a sound rate the total can't be formed, so the unit returns to 0 and the
            // field is disabled.
            m_unit = 0;
            return false;
        }
        m_bitrate = (m_rawBitrate + m_audioBitrate) / 1000;
        m_bitrateMin = int32_t((lo + uint32_t(m_audioBitrate)) / 1000);
        m_bitrateMax = int32_t((hi + uint32_t(m_audioBitrate)) / 1000);
        m_bitrateDefault = int32_t((d + uint32_t(m_audioBitrate)) / 1000);
    } else {
        m_bitrate = m_rawBitrate;
        m_bitrateMin = int32_t(lo);
        m_bitrateMax = int32_t(hi);
        m_bitrateDefault = int32_t(d);
    }
    return true;
}

// Pass false when m_bitrate holds a value from the field or the fader that the exporter doesn't
// have yet; reading again would replace it with the old one.
void CZezaBurnWm2Dlg::UpdateValueControls(bool reload) {
    if (reload)
        ReadValue();
    // An inactive field is emptied instead of showing 0, and OnOK relies on this when it leaves
    // empty text alone.
    const bool active = m_unit != 0 && !(m_bitrateMin == m_bitrate && m_bitrate == m_bitrateMax);
    ::EnableWindow(Item(IDC_BURN_WM_VALUE), active);
    if (active)
        WriteEditNumber(m_hWnd, IDC_BURN_WM_VALUE, m_bitrate);
    else
        ::SetDlgItemTextA(m_hWnd, IDC_BURN_WM_VALUE, "");
    SetFader(IDC_BURN_WM_FADER, m_bitrateMin, m_bitrateMax, m_bitrateDefault, m_bitrate, active);
    // Fitting the bitrate to the disc is the disc host's, which hands no such entry in yet.
    ::EnableWindow(Item(IDC_BURN_WM_FIT), FALSE);
    ::ShowWindow(Item(IDC_BURN_WM_FIT), m_showAdaptButton ? SW_SHOW : SW_HIDE);
    ::EnableWindow(Item(IDC_BURN_WM_ADVANCED), m_exportSettings != nullptr);
}

void CZezaBurnWm2Dlg::WriteValue() {
    if (!m_bitrateControl || m_unit == 0)
        return;
    // Reverses ReadValue in 64 bits, so the product can't overflow. In quality mode the unit is 1
    // and the sound share 0, so a 75 goes out as 75. A negative result, from a total below the
    // sound rate, isn't written.
    const int64_t value = int64_t(m_unit) * m_bitrate - m_audioBitrate;
    if (value >= 0)
        m_bitrateControl->SetBitrate(uint32_t(value), m_unit == 1 ? 6 : 2);
}

void CZezaBurnWm2Dlg::ShowExporterInfo() {
    m_exporterInfo = ExporterStreamInfo{};
    m_exporterInfo.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    // Bind asked only for the type; here all fields are requested, including the description shown
    // in the info box. This replaces the shared m_exporterInfo, whose format code is used when the
    // presets are loaded again.
    m_exporterInfo.vsi_ValidMask = VSI_MASK_ALL;
    if (!m_exporter || FAILED(m_exporter->GetExportInfo(&m_exporterInfo, nullptr)))
        m_exporterInfo = ExporterStreamInfo{};
    if (m_hWnd)
        ::SetDlgItemTextA(m_hWnd, IDC_BURN_WM_INFO, m_exporterInfo.vsi_Description);
}

BOOL CZezaBurnWm2Dlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_BURN_WM_VALUE && code == EN_KILLFOCUS) {
        // The leading digits give the value (0 without any), clamped into the range.
        char text[32] = "";
        ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
        int32_t value = std::atoi(text);
        if (m_unit != 0 && m_bitrateMin <= m_bitrateMax)
            value = std::clamp(value, m_bitrateMin, m_bitrateMax);
        // The value stays in the member until WriteValue; UpdateValueControls(false) only brings
        // the field and the fader in line with it.
        m_bitrate = value;
        UpdateValueControls(false);
        return TRUE;
    }
    if (id == IDC_BURN_WM_ADVANCED && m_exportSettings) {
        WriteValue();
        // Kept before the advanced dialog opens, because the refresh afterwards reads m_unit again
        // and the warning needs to know whether the mode has changed.
        const int32_t unitBefore = m_unit;
        if (m_exportSettings->ShowSettingsDialog(reinterpret_cast<uintptr_t>(m_hWnd), 0, 0, uintptr_t(m_flags)) ==
            S_OK) {
            UpdateValueControls(true);
            ShowExporterInfo();
            RefreshPresets(true);
            WarnWhenQualityModeCame(unitBefore);
        }
        return TRUE;
    }
    if (id == IDC_BURN_RESET && m_status) {
        // The saved block stays: Cancel still brings back the settings the dialog opened with.
        if (HasResetPreset() && m_exporter)
            CExportPresets::Load(m_resetPresetName, m_exporter, uint32_t(m_resetExportType),
                                 EXPORT_PRESET_RESET_ON_FAILURE);
        else
            m_status->SetStatus(nullptr, 0, uint32_t(m_flags) | 0x100000u);
        // The list goes to the custom row first; RefreshPresets(false) below then looks for a
        // preset equal to the settings after the reset.
        SelectPreset(-1);
        UpdateValueControls(true);
        ShowExporterInfo();
        RefreshPresets(false);
        return TRUE;
    }
    if (id == IDC_BURN_PRESET_SAVE && code == BN_CLICKED)
        WriteValue();
    // Must be noted before OnPresetCommand applies the chosen preset, which can switch the
    // exporter between bitrate and quality.
    if (id == IDC_BURN_PRESETS && code == CBN_SELCHANGE)
        m_unitBeforePreset = m_unit;
    if (OnPresetCommand(id, code))
        return TRUE;
    return CZezaBurnBase::OnCommand(wParam, lParam);
}

// A null name is stored as an empty one, which makes HasResetPreset false; longer names are cut to
// the buffer.
void CZezaBurnWm2Dlg::SetResetPreset(uint32_t format, int32_t exportType, const char* presetName) {
    m_resetFormat = format;
    m_resetExportType = exportType;
    std::snprintf(m_resetPresetName, sizeof m_resetPresetName, "%s", presetName ? presetName : "");
}

// The reset button loads a named preset only when an export type and a name are set and the format
// is one of these two. In other cases it resets through SetStatus.
bool CZezaBurnWm2Dlg::HasResetPreset() const {
    return m_resetExportType != 0 && (m_resetFormat == 0x7000000u || m_resetFormat == 0xE000000u) &&
           m_resetPresetName[0] != 0;
}

void CZezaBurnWm2Dlg::WarnQualityMode() {
    ShowNoticeRemembered("Vous avez modifié le réglage du débit binaire et activé le mode « Débit binaire variable : "
                         "qualité ». Veuillez noter que dans ce mode, l'encodeur est libre d'ajuster le débit binaire "
                         "à la qualité. Les fonctions d'estimation de la taille et de calcul du niveau de remplissage "
                         "ne seront pas entièrement sûres.",
                         kOkButtonText, TRUE, WM_VBR_QUALITY_WARNING_KEY, this, MB_ICONINFORMATION);
}

// Has to run before the dialog opens, because OnInitDialog reads the title and the button
// settings. Formats other than the two tested here keep the caption of the template, as does an
// exporter that can't describe itself.
void PrepareBurnWmDialog(CZezaBurnWm2Dlg* dialog, IWOXVideoExport* exporter, int32_t discType) {
    if (!dialog)
        return;
    if (discType == 14)
        dialog->SetShowAdaptButton(false);
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_TYPE;
    if (!exporter || FAILED(exporter->GetExportInfo(&info, nullptr)))
        return;
    if (info.vsi_FormatCode == 0x7000000u) {
        dialog->SetTitle("Exportation vidéo H.264");
        dialog->SetResetPreset(0x7000000u, 92, "WebDVD_LD_4to3_25FPS.prs");
    } else if (info.vsi_FormatCode == 0xD000000u) {
        dialog->SetTitle("Exportation Flash Video");
    }
}

LRESULT CZezaBurnWm2Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_BURN_FADER_MOVED || wParam != IDC_BURN_WM_FADER)
        return CZezaBurnBase::WindowProc(message, wParam, lParam);
    m_bitrate = int32_t(lParam);
    SelectPreset(-1);
    // The fader value isn't in the exporter yet, so the controls are refreshed from the members
    // without reading.
    UpdateValueControls(false);
    return 0;
}

namespace {

// The record is a plain byte array with values at offsets such as 132 that don't suit a double's
// alignment, so the helpers copy bytes instead of casting the pointer.
uint32_t Get32(const uint8_t* r, size_t at) {
    uint32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
void Put32(uint8_t* r, size_t at, uint32_t v) {
    std::memcpy(r + at, &v, 4);
}
double GetDouble(const uint8_t* r, size_t at) {
    double v;
    std::memcpy(&v, r + at, 8);
    return v;
}
void PutDouble(uint8_t* r, size_t at, double v) {
    std::memcpy(r + at, &v, 8);
}

// The buffer time of a bitrate: 8 s up to 22000 bit/s, 3 s from 2000000, linear between the
// points in between, in whole tenths of a second.
double BufferSecondsOfBitrate(uint32_t bitrate) {
    static const double points[][2] = {{22000, 8000}, {300000, 7000}, {600000, 5000}, {2000000, 3000}};
    if (bitrate <= 22000)
        return 8.0;
    if (bitrate >= 2000000)
        return 3.0;
    size_t i = 1;
    // Stops inside the table, because bitrates from the last point upward have already returned.
    while (bitrate > points[i][0])
        ++i;
    const double (&a)[2] = points[i - 1], (&b)[2] = points[i];
    // At 500000 bit/s the segment from 300000 to 600000 applies: 7000 - 200000 x 2000 / 300000
    // gives 5666 ms, which rounds to 5.7 s.
    const double ms = std::trunc(a[1] + (double(bitrate) - a[0]) * (b[1] - a[1]) / (b[0] - a[0]));
    return std::round(ms / 100.0) * 100.0 / 1000.0;
}

} // namespace

// Replaces values outside their range with defaults and leaves valid ones alone. The range tests
// on doubles are written as a negated condition so that NaN fails them as well.
void ApplyWmRecordRules(uint8_t* r) {
    const double buffer = GetDouble(r, 132);
    if (!(buffer >= 0.1 && buffer <= 30.0))
        PutDouble(r, 132, Get32(r, 144) == 1 ? 2.0 : BufferSecondsOfBitrate(Get32(r, 152)));
    if (r[148] < 1 || r[148] > 100)
        r[148] = 75;
    const uint32_t bitrate = Get32(r, 152);
    // A bitrate out of range is derived from the picture: 320 x 240 at 25 frames gives 5760000 x
    // 0.02 = 115200. A width below 16 replaces both dimensions, and a frame rate that isn't
    // positive becomes 25.
    if (bitrate < 1000 || bitrate > 100000000) {
        double fps = GetDouble(r, 88);
        if (!(fps > 0))
            fps = 25.0;
        uint32_t width = Get32(r, 80), height = Get32(r, 84);
        if (width < 16) {
            width = 320;
            height = 240;
        }
        const double pixels = std::trunc(fps * double(width) * double(height) * 3.0);
        Put32(r, 152, uint32_t(std::trunc(pixels * 0.02)));
    }
    const uint32_t peak = Get32(r, 156);
    // Follows the bitrate rule because it builds on its result; a missing peak for 800000 becomes
    // 2400000.
    if (peak < 1000 || peak > 100000000)
        Put32(r, 156, 3 * Get32(r, 152));
    const double peakBuffer = GetDouble(r, 160);
    if (!(peakBuffer >= 0.1 && peakBuffer <= 60.0))
        PutDouble(r, 160, 3.0);
}

// Expands a settings block of any length to a full record. The defaults are laid down first and
// the block is copied over them, so a short block keeps default values in its tail and a long one
// is cut.
std::vector<uint8_t> WmSettingsRecordOver(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> record(WM_SETTINGS_RECORD_SIZE, 0);
    uint8_t* r = record.data();
    Put32(r, 0, WM_SETTINGS_RECORD_SIZE);
    Put32(r, 4, 32);
    Put32(r, 16, 0x90000);
    Put32(r, 24, 44100);
    Put32(r, 28, 2);
    Put32(r, 32, 16);
    r[60] = 75;
    Put32(r, 64, 160000);
    Put32(r, 80, 320);
    Put32(r, 84, 240);
    PutDouble(r, 88, 25.0);
    PutDouble(r, 120, 4.0 / 3.0);
    Put32(r, 140, 0xFFFFFFFFu);
    Put32(r, 144, 1);
    r[148] = 75;
    Put32(r, 152, 800000);
    // Runs before the block is copied in, so it completes only the defaults: the zero buffer time
    // becomes 2.0 s, the peak 2400000 and the peak buffer 3.0 s. The block's own bytes are
    // compared as they came.
    ApplyWmRecordRules(r);
    if (!block.empty())
        std::memcpy(r, block.data(), std::min(block.size(), record.size()));
    return record;
}

int CZezaBurnWm2Dlg::CurrentPresetItem(const std::vector<uint8_t>& current) {
    // Equal when the first bytes of the two records are; the search ends at an unreadable preset.
    const std::vector<uint8_t> mine = WmSettingsRecordOver(current);
    HWND box = Item(IDC_BURN_PRESETS);
    const int count = int(::SendMessageA(box, CB_GETCOUNT, 0, 0));
    std::vector<uint8_t> data;
    for (int i = 0; i < count; ++i) {
        const int index = int(::SendMessageA(box, CB_GETITEMDATA, WPARAM(i), 0));
        // The custom row has no preset behind it and is passed over; without this test it would
        // end the search at the first row.
        if (index < 0)
            continue;
        if (!PresetData(index, &data))
            break;
        if (std::equal(mine.begin(), mine.begin() + WM_SETTINGS_COMPARED_BYTES, WmSettingsRecordOver(data).begin()))
            return i;
    }
    return -1;
}

void CZezaBurnWm2Dlg::OnOK() {
    char text[32] = "";
    ::GetDlgItemTextA(m_hWnd, IDC_BURN_WM_VALUE, text, sizeof text);
    // The field is read again because the Enter key confirms the dialog without taking the focus
    // from it. Empty text leaves m_bitrate as it was instead of turning it into 0.
    if (*text && m_unit != 0 && m_bitrateMin <= m_bitrateMax)
        m_bitrate = std::clamp(int32_t(std::atoi(text)), m_bitrateMin, m_bitrateMax);
    WriteValue();
    EndDialog(IDOK);
}
