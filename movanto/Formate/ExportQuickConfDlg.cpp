/*
 * Runs the quick export dialog: it offers the exporter's resolution, frame rate, aspect ratio,
 * interlacing, content, bitrate and presets, and collects the target file and options of one job.
 * Show() takes the job's QuickConfData, fetches the exporter's interfaces and holds them while the
 * dialog is open. A chosen setting goes to the exporter at once, after which UpdateAll() reads the
 * exporter back and refills the controls, so the exporter and not the dialog holds the settings.
 * Target, range, overwrite and shutdown stay in the controls until CloseWithOK() has passed its
 * checks and copies them into the job.
 */
#include "Formate/ExportQuickConfDlg.h"

#include "Formate/ExportConfigZeza.h"
#include "Formate/ExportEngine.h"
#include "Formate/ExportFileDlgHelper.h"
#include "Formate/ExportFiles.h"
#include "Formate/ExportReservoirs.h"
#include "Formate/ExportValueDialogs.h"
#include "Formate/PlayOutEngine.h"
#include "Formate/SkinnedFaders.h"
#include "core/AppServices.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "core/ConfiguredDirectories.h"
#include "Formate/ExportServices.h"
#include "dialogs/DirDialog.h"
#include "dialogs/FlexReq.h"
#include "dialogs/NumberRequesters.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "resources/image_ids.h"

#include <afxwin.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#define IDS_QC_CUSTOM 3922
#define IDS_QC_OVERWRITE_QUESTION 1642
#define IDS_QC_OVERWRITE 1643
#define IDS_QC_CANCEL 1583
#define IDS_QC_SIZE_LINE 1020
#define IDS_QC_SHORT_DISK_SPACE 6576
#define IDS_QC_IGNORE 1089
#define IDS_QC_FIT_TITLE 1021
#define IDS_QC_FIT_TEXT 1022
#define IDS_QC_FIT_ONLY_BITRATE 1024
#define IDS_QC_FIT_MINIMUM 1025
#define IDS_QC_FIT_MAXIMUM 1026
#define IDS_QC_QUALITY_LABEL 1027
#define IDS_QC_BITRATE_LABEL 1028
#define IDS_QC_PLAYOUT_FOLDER_TITLE 9137

namespace {

// Builds the dialog's layout in code and registers it under id. Both forms share everything above
// the bottom button row; the transfer form inserts its play-out rows there, which moves the
// buttons from 216 to 252 and raises the height by the same 36 units, from 236 to 272.
void BuildTemplate(UINT id) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "Exportation vidéo";
    t.cx = 330;
    t.cy = 236;
    const DWORD v = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP;
    const DWORD combo = tab | CBS_DROPDOWNLIST | WS_VSCROLL;
    t.AddItem("Static", "Préréglages :", v, IDC_STATIC, 7, 9, 70, 10);
    // CBS_SORT orders the presets by name, so a position in this box is not a preset's index in
    // m_presets; FillPresets stores that index as item data.
    t.AddItem("ComboBox", "", combo | CBS_SORT, IDC_QC_PRESET, 80, 7, 130, 120);
    t.AddItem("Button", "SUPPR.", tab, IDC_QC_PRESET_DELETE, 214, 7, 52, 13);
    t.AddItem("Button", "ENREG.", tab, IDC_QC_PRESET_SAVE, 270, 7, 52, 13);
    const struct {
        const char* label;
        int box, more;
    } rows[] = {{"Résolution\xC2\xA0:", IDC_QC_RESOLUTION, IDC_QC_RESOLUTION_MORE},
                {"Fréq. image\xC2\xA0:", IDC_QC_FRAME_RATE, IDC_QC_FRAME_RATE_MORE},
                {"Ratio\xC2\xA0:", IDC_QC_ASPECT, IDC_QC_ASPECT_MORE},
                {"Mode entrelacé :", IDC_QC_INTERLACE, 0},
                {"Médias :", IDC_QC_CONTENT, 0}};
    // Five rows, 18 units apart: 27, 45, 63, 81 and 99. The "Avancé..." button below has a fixed
    // 99 to stand beside the last one, so the two must be moved together.
    short y = 27;
    for (const auto& r : rows) {
        t.AddItem("Static", r.label, v, IDC_STATIC, 7, short(y + 2), 70, 10);
        t.AddItem("ComboBox", "", combo, r.box, 80, y, 150, 120);
        if (r.more)
            t.AddItem("Button", "...", tab, r.more, 234, y, 16, 13);
        y = short(y + 18);
    }
    t.AddItem("Button", "Avancé...", tab, IDC_QC_ADVANCED, 256, 99, 66, 13);
    t.AddItem("Static", "", v | SS_LEFT, IDC_QC_BITRATE_LABEL, 7, 119, 70, 10);
    t.AddItem("Edit", "", tab | WS_BORDER | ES_AUTOHSCROLL, IDC_QC_BITRATE, 80, 117, 60, 13);
    t.AddItem("Button", "Ajuster à la taille...", tab, IDC_QC_FIT_SIZE, 146, 117, 84, 13);
    // The bitrate fader is made over this placeholder when the dialog opens.
    t.AddItem("Static", "Débit :", v, IDC_QC_FADER_LABEL, 236, 119, 30, 10);
    t.AddItem("Static", "", v, IDC_QC_BITRATE_FADER, 266, 118, 56, 11);
    t.AddItem("Static", "min", v, IDC_QC_FADER_LOW, 266, 129, 20, 8);
    t.AddItem("Static", "max", v | SS_RIGHT, IDC_QC_FADER_HIGH, 302, 129, 20, 8);
    t.AddItem("Static", "", v | SS_LEFT, IDC_QC_DESCRIPTION, 7, 138, 316, 18);
    t.AddItem("Edit", "", tab | WS_BORDER | ES_AUTOHSCROLL, IDC_QC_TARGET, 7, 158, 290, 13);
    t.AddItem("Button", "...", tab | BS_ICON, IDC_QC_TARGET_BROWSE, 302, 158, 20, 13);
    t.AddItem("Button", "Écraser le fichier existant", tab | BS_AUTOCHECKBOX, IDC_QC_OVERWRITE, 7, 176, 200, 10);
    t.AddItem("Button", "Anti-scintillement", tab | BS_AUTOCHECKBOX, IDC_QC_ANTI_FLICKER, 212, 176, 110, 10);
    t.AddItem("Button", "Exporte seulement la zone entre les marqueurs", tab | BS_AUTOCHECKBOX, IDC_QC_RANGE, 7,
              188, 250, 10);
    t.AddItem("Button", "Arrêter l'ordinateur après l'exportation", tab | BS_AUTOCHECKBOX, IDC_QC_SHUTDOWN, 7, 200,
              220, 10);
    t.AddItem("Button", "Dossier d'exportation", tab, IDC_QC_TO_EXPORT_FOLDER, 236, 198, 86, 13);
    // The transfer form asks what happens with the written file.
    short bottom = 216;
    if (id == IDD_EXPORT_QUICK_CONF_TRANSFER) {
        t.AddItem("Static", "Reproduire après exportation :", v, IDC_STATIC, 7, 216, 110, 10);
        t.AddItem("ComboBox", "", combo, IDC_QC_PLAYOUT, 120, 214, 202, 120);
        t.AddItem("Static", "Dossier :", v, IDC_QC_PLAYOUT_FOLDER_LABEL, 7, 234, 110, 10);
        t.AddItem("Edit", "", tab | WS_BORDER | ES_AUTOHSCROLL, IDC_QC_PLAYOUT_FOLDER, 120, 232, 178, 13);
        t.AddItem("Button", "...", tab, IDC_QC_PLAYOUT_BROWSE, 302, 232, 20, 13);
        bottom = 252;
        t.cy = short(t.cy + 36);
    }
    t.AddItem("Button", "Réinitialiser", tab, IDC_QC_RESET, 7, bottom, 60, 14);
    t.AddItem("Button", "Aide", tab, IDC_QC_HELP, 72, bottom, 50, 14);
    t.AddItem("Button", "OK", tab | BS_DEFPUSHBUTTON, IDOK, 216, bottom, 50, 14);
    t.AddItem("Button", "Annuler", tab, IDCANCEL, 272, bottom, 50, 14);
    win32::RegisterDialogTemplate(id, t);
}

// Enables a control of the dialog by its handle (no temporary window object); false when the
// template has none.
bool EnableItem(HWND dialog, int id, bool enable) {
    HWND item = ::GetDlgItem(dialog, id);
    if (!item)
        return false;
    ::EnableWindow(item, enable);
    return true;
}

// The string resource id, cut to 511 characters, or the fallback when the resource is missing or
// empty.
std::string LoadText(UINT id, const char* fallback) {
    char text[512] = "";
    return LoadStringA(nullptr, id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

} // namespace

// CBN_SELCHANGE comes from the user's choice, not from CB_SETCURSEL, so the refills below do not
// call these handlers again. The two edits are read on EN_KILLFOCUS because UpdateBitrate and
// FillPlayOut write to them, and each such write would raise EN_CHANGE. The ON_CONTROL_RANGE
// entries depend on the numeric order of the control IDs: renumbering them changes which controls
// reach OnSettingChosen and OnMore.
BEGIN_MESSAGE_MAP(CExportQuickConfDlg, CWOXRuvi_BeautyDialog)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_QC_INTERLACE, IDC_QC_ASPECT, &CExportQuickConfDlg::OnSettingChosen)
ON_CONTROL(CBN_SELCHANGE, IDC_QC_CONTENT, &CExportQuickConfDlg::OnContentChosen)
ON_CONTROL_RANGE(BN_CLICKED, IDC_QC_RESOLUTION_MORE, IDC_QC_ASPECT_MORE, &CExportQuickConfDlg::OnMore)
ON_CBN_SELCHANGE(IDC_QC_PRESET, &CExportQuickConfDlg::OnPresetChosen)
ON_BN_CLICKED(IDC_QC_PRESET_SAVE, &CExportQuickConfDlg::OnPresetSave)
ON_BN_CLICKED(IDC_QC_PRESET_DELETE, &CExportQuickConfDlg::OnPresetDelete)
ON_BN_CLICKED(IDC_QC_TARGET_BROWSE, &CExportQuickConfDlg::OnBrowse)
ON_BN_CLICKED(IDC_QC_RESET, &CExportQuickConfDlg::OnReset)
ON_BN_CLICKED(IDC_QC_ADVANCED, &CExportQuickConfDlg::OnAdvanced)
ON_EN_KILLFOCUS(IDC_QC_BITRATE, &CExportQuickConfDlg::OnBitrateEdited)
ON_BN_CLICKED(IDC_QC_FIT_SIZE, &CExportQuickConfDlg::OnFitSize)
ON_BN_CLICKED(IDC_QC_RANGE, &CExportQuickConfDlg::OnRangeToggled)
ON_CBN_SELCHANGE(IDC_QC_PLAYOUT, &CExportQuickConfDlg::OnPlayOutChosen)
ON_BN_CLICKED(IDC_QC_PLAYOUT_BROWSE, &CExportQuickConfDlg::OnPlayOutBrowse)
ON_EN_KILLFOCUS(IDC_QC_PLAYOUT_FOLDER, &CExportQuickConfDlg::OnPlayOutFolderEdited)
ON_BN_CLICKED(IDC_QC_TO_EXPORT_FOLDER, &CExportQuickConfDlg::OnToExportFolder)
ON_BN_CLICKED(IDC_QC_HELP, &CExportQuickConfDlg::OnHelpButton)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CExportQuickConfDlg::CExportQuickConfDlg(CWnd* parent, UINT templateId)
    : CWOXRuvi_BeautyDialog(templateId, parent), m_templateId(templateId) {
    // One flag per form, so each template is built once for the whole process however many dialogs
    // are made. An id other than IDD_EXPORT_QUICK_CONF uses the second flag.
    static std::once_flag once[2];
    std::call_once(once[templateId == IDD_EXPORT_QUICK_CONF ? 0 : 1], BuildTemplate, templateId);
    m_resolution.SetCompareFunction(&CExportReservoirResolution::CompareData);
    m_frameRate.SetCompareFunction(&CExportReservoirFrameRate::CompareData);
    m_aspect.SetCompareFunction(&CExportReservoirAspectRatio::CompareData);
}

CExportQuickConfDlg::~CExportQuickConfDlg() {
    // The dialog owns the button icons that OnInitDialog had put into m_icons; unused slots are
    // null.
    for (HICON icon : m_icons)
        if (icon)
            DestroyIcon(icon);
}

// Returns S_OK for OK, S_FALSE for cancel and E_FAIL when the dialog could not run. The settings
// and status interfaces are required; without the bitrate interface the dialog still opens, with
// its bitrate controls disabled. Show itself restores nothing on cancel, so a caller that needs
// the exporter's old state must keep it. data is held as a pointer and written through, so it must
// live until Show returns.
HRESULT CExportQuickConfDlg::Show(QuickConfData* data) {
    if (!data || !data->exporter)
        return E_FAIL;
    m_data = data;
    m_entryTarget = data->target;
    m_playOutFolder = data->playOutFolder;
    if (FAILED(data->exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&m_settings))))
        m_settings = nullptr;
    if (FAILED(data->exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&m_status))))
        m_status = nullptr;
    HRESULT result = E_FAIL;
    if (FAILED(data->exporter->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&m_bitrate))))
        m_bitrate = nullptr;
    if (m_settings && m_status) {
        const INT_PTR answer = DoModal();
        result = answer == IDOK ? S_OK : answer == IDCANCEL ? S_FALSE : E_FAIL;
    }
    // The references obtained above are released here, also when a required interface was missing
    // and DoModal never ran.
    if (m_settings)
        m_settings->Release();
    if (m_status)
        m_status->Release();
    if (m_bitrate)
        m_bitrate->Release();
    m_settings = nullptr;
    m_status = nullptr;
    m_bitrate = nullptr;
    return result;
}

// The job's own extension wins over the exporter's. An exporter that has one leaves
// VSI_MASK_EXTENSION set in the mask; otherwise the result is empty, and UpdateAll and OnReset
// then leave the target's extension alone.
std::string CExportQuickConfDlg::Extension() const {
    if (m_data->extension[0])
        return m_data->extension;
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_EXTENSION;
    if (FAILED(m_data->exporter->GetExportInfo(&info, nullptr)) || !(info.vsi_ValidMask & VSI_MASK_EXTENSION))
        return {};
    // strnlen, because a text that fills the whole field has no terminator.
    return std::string(info.vsi_Extension, strnlen(info.vsi_Extension, sizeof info.vsi_Extension));
}

// Sets up in an order the later steps rely on: the boxes are subclassed before they are filled,
// m_type is known before the presets are listed, and the check boxes are set before UpdateAll,
// because the size estimate reads IDC_QC_RANGE through DurationSeconds.
BOOL CExportQuickConfDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    const int ids[] = {IDC_QC_RESOLUTION, IDC_QC_FRAME_RATE, IDC_QC_ASPECT, IDC_QC_INTERLACE, IDC_QC_CONTENT,
                       IDC_QC_PRESET};
    CWOX_DataSortedComboBox* boxes[] = {&m_resolution, &m_frameRate, &m_aspect, &m_interlace, &m_content, &m_presetBox};
    // A control missing from the form is passed over here; its box then has no window handle, and
    // Fill and FillPresets return at once for it.
    for (size_t i = 0; i < std::size(ids); ++i)
        if (GetDlgItem(ids[i]))
            boxes[i]->SubclassDlgItem(ids[i], this);
    const char* description = m_templateId == IDD_EXPORT_QUICK_CONF_TRANSFER ? "CExportQuickConfDlg_Transfer_Preset.ini"
                                                                              : "CExportQuickConfDlg_Preset.ini";
    if (LoadDialogDescription(description, TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    PlaceFader(this, IDC_QC_BITRATE_FADER, &m_ownFader);
    CenterWindow(GetParent());
    CExportFileDlgHelper::SetButtonIcon(m_hWnd, IDI_EXPORT_TARGET_FOLDER, &m_icons[0], IDC_QC_TARGET_BROWSE);
    CExportFileDlgHelper::SetButtonIcon(m_hWnd, IDI_EXPORT_PRESET_DELETE, &m_icons[1], IDC_QC_PRESET_DELETE);
    CExportFileDlgHelper::SetButtonIcon(m_hWnd, IDI_EXPORT_PRESET_SAVE, &m_icons[2], IDC_QC_PRESET_SAVE);
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_TYPE;
    // 0xFFFFFFFF marks an unknown type; OnReset then skips the exporter's settings key.
    m_type = SUCCEEDED(m_data->exporter->GetExportInfo(&info, nullptr)) ? info.vsi_FormatCode : 0xFFFFFFFFu;
    const std::string caption =
        m_titlePrefix + (m_data->title[0] ? std::string(m_data->title) : ExportTypeCaption(m_type));
    if (!caption.empty())
        SetWindowText(caption.c_str());
    // The target: the exporter's extension, in the entry folder or the export folder.
    CString exportFolder;
    GetConfiguredDirectoryStr(CONFIGURED_DIR_EXPORT, nullptr, exportFolder, 0);
    char target[MAX_PATH];
    // The job's target, else the movie's name, else "export".
    const char* name = m_data->target[0] ? m_data->target
                                         : (m_data->arrangement ? m_data->arrangement->pi_FileName : "export");
    CExportFileDlgHelper::ComposeTargetPath(exportFolder, name, Extension().c_str(), m_data->target, target, true);
    SetDlgItemText(IDC_QC_TARGET, target);
    CheckDlgButton(IDC_QC_OVERWRITE, m_data->overwrite ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_QC_RANGE, m_data->rangeMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_QC_SHUTDOWN, m_data->shutdown ? BST_CHECKED : BST_UNCHECKED);
    if (GetDlgItem(IDC_QC_ANTI_FLICKER))
        CheckDlgButton(IDC_QC_ANTI_FLICKER, m_data->antiFlicker ? BST_CHECKED : BST_UNCHECKED);
    // Restriction bits: 0x8 forces the range on, 0x10 locks the target, 0x20 forces overwriting
    // off; the controls involved are also disabled, so the user cannot undo it. Under 0x20 an
    // existing target still brings up the question in CloseWithOK.
    if (m_data->restrictions & 0x8) {
        CheckDlgButton(IDC_QC_RANGE, BST_CHECKED);
        GetDlgItem(IDC_QC_RANGE)->EnableWindow(FALSE);
    }
    if (m_data->restrictions & 0x10) {
        GetDlgItem(IDC_QC_TARGET)->EnableWindow(FALSE);
        GetDlgItem(IDC_QC_TARGET_BROWSE)->EnableWindow(FALSE);
    }
    if (m_data->restrictions & 0x20) {
        CheckDlgButton(IDC_QC_OVERWRITE, BST_UNCHECKED);
        GetDlgItem(IDC_QC_OVERWRITE)->EnableWindow(FALSE);
    }
    if (m_data->exporterFlags & 0x1000000u) {
        CheckDlgButton(IDC_QC_SHUTDOWN, BST_UNCHECKED);
        GetDlgItem(IDC_QC_SHUTDOWN)->EnableWindow(FALSE);
    }
    UpdateAll(true);
    // The target's whole text selected, and OK takes the focus.
    SendDlgItemMessage(IDC_QC_TARGET, EM_SETSEL, 0, -1);
    if (CWnd* ok = GetDlgItem(IDOK)) {
        GotoDlgCtrl(ok);
        // FALSE tells the framework that the focus was set here; TRUE would let it move the focus
        // to the first control.
        return FALSE;
    }
    return TRUE;
}

// The skinned buttons want every key and hand it to the dialog: Return with one of them focused
// (OK at the start) accepts the dialog and Escape leaves it, as with the system's buttons.
void CExportQuickConfDlg::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_RETURN) {
        // Posted, not sent, so this handler has returned before the dialog closes.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
    if (key == VK_ESCAPE) {
        PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    CWOXRuvi_BeautyDialog::OnKeyDown(key, repeat, flags);
}

// Replaces the content of one box with the exporter's offer. Each item carries its value as item
// data, which OnSettingChosen and OnContentChosen read back, so the visible text is never parsed.
void CExportQuickConfDlg::Fill(CWOX_DataSortedComboBox& box, const ExportOffer& offer) {
    if (!box.GetSafeHwnd())
        return;
    box.ResetContent();
    for (const ExportOfferItem& item : offer.items) {
        const int at = box.AddString(item.text.c_str());
        box.SetItemData(at, item.data);
    }
    // The offer is already in the box's order: the items went in as listed.
    box.SetCurSel(offer.selected);
    box.EnableWindow(offer.enabled);
}

// Shows the exporter's current state in the whole dialog. With initial true the presets are listed
// again and the target's text stays; with false the preset box is left alone and the target gets
// the exporter's present extension, in case the new setting brings another file type.
void CExportQuickConfDlg::UpdateAll(bool initial) {
    const CExportSettingsOffer offer(m_settings);
    const uint32_t caps = offer.Capabilities();
    const struct {
        int id;
        uint32_t bit;
    } more[] = {{IDC_QC_RESOLUTION_MORE, ESV_CAP_RESOLUTION_FIXED},
                {IDC_QC_FRAME_RATE_MORE, ESV_CAP_FRAME_RATE_FIXED},
                {IDC_QC_ASPECT_MORE, ESV_CAP_ASPECT_FIXED}};
    // A value the exporter has fixed cannot be entered freely, so its "..." button is disabled.
    for (const auto& m : more)
        EnableItem(m_hWnd, m.id, !(caps & m.bit));
    // The exporter's own settings: not offered under restriction 0x1, disabled when the exporter has none.
    if (HWND w = ::GetDlgItem(m_hWnd, IDC_QC_ADVANCED)) {
        const bool allowed = !(m_data->restrictions & 0x1);
        ::ShowWindow(w, allowed ? SW_SHOW : SW_HIDE);
        ::EnableWindow(w, allowed && !(caps & ESV_CAP_NO_ADVANCED));
    }
    Fill(m_resolution, offer.OfferResolution());
    Fill(m_frameRate, offer.OfferFrameRate());
    Fill(m_content, offer.OfferContent());
    Fill(m_interlace, offer.OfferInterlace());
    Fill(m_aspect, offer.OfferAspectRatio());
    if (!initial) {
        char target[MAX_PATH] = "";
        GetDlgItemText(IDC_QC_TARGET, target, sizeof target);
        const std::string ext = Extension();
        if (target[0] && !ext.empty()) {
            CExportFileDlgHelper::ReplaceExtension(target, ext.c_str());
            SetDlgItemText(IDC_QC_TARGET, target);
        }
    } else {
        FillPresets();
    }
    FillPlayOut();
    // UpdateBitrate comes first: it sets m_rate and m_estimate, from which UpdateDescription makes
    // the size line.
    UpdateBitrate();
    UpdateDescription();
}

// Rebuilds the play-out box from the allowed modes and brings the folder controls in line with the
// selected one. It can also change m_data->playOutMode, so after it has run the box and the job
// agree. The plain form has no such box, and the function does nothing there.
void CExportQuickConfDlg::FillPlayOut() {
    HWND box = ::GetDlgItem(m_hWnd, IDC_QC_PLAYOUT);
    if (!box)
        return;
    // The modes with their texts, in mode order; a mode without text is never offered. MPEG HD
    // (128) needs the exporter's consent.
    static const struct {
        uint32_t mode;
        UINT text;
    } kModes[] = {{0, 5338},   {1, 5339},    {2, 5340},    {4, 5341},   {8, 5974},
                  {16, 6098},  {32, 6099},   {64, 6100},   {128, 2154}, {256, 6566},
                  {512, 7336}, {1024, 7337}, {2048, 8279}, {4096, 8371}};
    // A writer that plays out itself keeps its mode.
    IWOXParameter* parameter = nullptr;
    if (SUCCEEDED(
            m_data->exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter))) &&
        parameter) {
        // The answer counts only when the exporter confirms type 13 and 4 bytes; else the job's
        // mode stays.
        uint32_t type = 13, size = 4;
        int32_t mode = 0;
        if (SUCCEEDED(parameter->GetParameter(PAI_PLAYOUT_MODE, &type, &mode, &size, 0)) && type == 13 &&
            size == 4)
            m_data->playOutMode = mode;
        parameter->Release();
    }
    // Without consent bit 128 is masked out: allowed modes 0x83 become 0x03, which leaves 1 and 2.
    const uint32_t allowed =
        IsMpegHdAllowed() ? m_data->allowedPlayOutModes : m_data->allowedPlayOutModes & ~128u;
    ::SendMessageA(box, CB_RESETCONTENT, 0, 0);
    int selected = -1;
    // 0x1FFF is the sum of the mode bits 1 to 4096 in the table. Mode 0 has no bit of its own and
    // is listed, if its text loads, whenever one of the others is allowed.
    if (allowed & 0x1FFFu) {
        for (const auto& m : kModes) {
            if (m.mode != 0 && !(allowed & m.mode))
                continue;
            const std::string text = LoadText(m.text, "");
            if (text.empty())
                continue;
            const LRESULT at = ::SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            ::SendMessageA(box, CB_SETITEMDATA, WPARAM(at), LPARAM(m.mode));
            // The box is not sorted, so a position noted here stays right while further modes are
            // appended.
            if (int32_t(m.mode) == m_data->playOutMode)
                selected = int(at);
        }
    }
    // The job's mode was not listed: it becomes 0 and the box holds this one entry, which also
    // disables it.
    if (selected < 0) {
        m_data->playOutMode = 0;
        ::SendMessageA(box, CB_RESETCONTENT, 0, 0);
        ::SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(5338, "").c_str()));
        ::SendMessageA(box, CB_SETITEMDATA, 0, 0);
        selected = 0;
    }
    ::SendMessageA(box, CB_SETCURSEL, WPARAM(selected), 0);
    ::EnableWindow(box, ::SendMessageA(box, CB_GETCOUNT, 0, 0) > 1);
    // The modes that copy into a device's folder show it.
    const bool folder = IsDeviceTransferKind(uint32_t(m_data->playOutMode));
    for (int id : {IDC_QC_PLAYOUT_BROWSE, IDC_QC_PLAYOUT_FOLDER_LABEL})
        EnableItem(m_hWnd, id, folder);
    // The edit is blanked for modes without a folder, but m_playOutFolder keeps the path and shows
    // it again when a device mode returns.
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_QC_PLAYOUT_FOLDER)) {
        ::EnableWindow(edit, folder);
        ::SetWindowTextA(edit, folder ? m_playOutFolder.c_str() : "");
    }
}

void CExportQuickConfDlg::OnPlayOutBrowse() {
    char folder[MAX_PATH] = "";
    GetProgramFolderPath(folder, nullptr, nullptr, false);
    if (!BrowseForFolder(IDS_QC_PLAYOUT_FOLDER_TITLE, folder, GetSafeHwnd()))
        return;
    m_playOutFolder = folder;
    FillPlayOut();
}

// Copies the edit into m_playOutFolder, but only while the edit is enabled. A disabled edit has
// been blanked by FillPlayOut, and reading it would lose the remembered folder.
bool CExportQuickConfDlg::TakePlayOutFolderEdit() {
    CWnd* edit = GetDlgItem(IDC_QC_PLAYOUT_FOLDER);
    if (!edit || !edit->IsWindowEnabled())
        return false;
    char folder[MAX_PATH] = "";
    GetDlgItemText(IDC_QC_PLAYOUT_FOLDER, folder, sizeof folder);
    m_playOutFolder = folder;
    return true;
}

void CExportQuickConfDlg::OnPlayOutFolderEdited() {
    if (TakePlayOutFolderEdit())
        FillPlayOut();
}

// Asks the exporter whether mode 128 may be offered. A missing interface or a failed read counts
// as no.
bool CExportQuickConfDlg::IsMpegHdAllowed() const {
    IWOXParameter* parameter = nullptr;
    if (FAILED(m_data->exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter))) ||
        !parameter)
        return false;
    uint32_t type = 5, size = 4;
    int32_t allowed = 0;
    const bool read = SUCCEEDED(parameter->GetParameter(PAI_MPEG_HD_ALLOWED, &type, &allowed, &size, 0));
    parameter->Release();
    return read && allowed != 0;
}

// False when the exporter refuses, and then m_data keeps the old mode. The exporter has to be told
// because FillPlayOut asks it for its mode again: for a writer that reports one, a mode stored
// only in m_data would be overwritten at the next refill.
bool CExportQuickConfDlg::SetPlayOutMode(int32_t mode) {
    if (!m_data)
        return false;
    // The DV writer plays out itself and is told first.
    if (m_type == 8) {
        IWOXParameter* parameter = nullptr;
        if (FAILED(m_data->exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter))))
            return false;
        const HRESULT hr = parameter->SetParameter(PAI_PLAYOUT_MODE, 13, &mode, sizeof mode, 0);
        parameter->Release();
        if (FAILED(hr))
            return false;
    }
    m_data->playOutMode = mode;
    return true;
}

void CExportQuickConfDlg::OnPlayOutChosen() {
    HWND box = ::GetDlgItem(m_hWnd, IDC_QC_PLAYOUT);
    const LRESULT sel = ::SendMessageA(box, CB_GETCURSEL, 0, 0);
    if (sel < 0)
        return;
    SetPlayOutMode(int32_t(::SendMessageA(box, CB_GETITEMDATA, WPARAM(sel), 0)));
    // Refilled even after a refusal, so that the box returns to the mode in force and the folder
    // controls follow it.
    FillPlayOut();
}

// Reads the rates into m_rate and sets its mode. The exporter is asked for kinds 2 (video) and 1
// (audio) first, with 6 and 5 as their replacements. Kinds 2 and 1 together give mode 1, where
// total, limits and default all include the sound; 6 and 5 give mode 2, a quality value taken from
// the video side alone. A mixed pair leaves mode 0 although the result is true, so a caller must
// test the mode too.
bool CExportQuickConfDlg::ReadBitrateInfo() {
    m_rate.mode = 0;
    m_estimate = -1;
    if (!m_bitrate)
        return false;
    uint32_t v[4] = {}, a[4] = {};
    int videoKind = 2, audioKind = 1;
    if (FAILED(m_bitrate->GetBitrate(&v[0], &v[1], &v[2], &v[3], 2))) {
        videoKind = 6;
        if (FAILED(m_bitrate->GetBitrate(&v[0], &v[1], &v[2], &v[3], 6))) {
            GlobalLogPrintf(1, "CExportQuickConfDlg: the exporter reports no video bitrate");
            return false;
        }
    }
    if (FAILED(m_bitrate->GetBitrate(&a[0], &a[1], &a[2], &a[3], 1))) {
        audioKind = 5;
        if (FAILED(m_bitrate->GetBitrate(&a[0], &a[1], &a[2], &a[3], 5))) {
            GlobalLogPrintf(1, "CExportQuickConfDlg: the exporter reports no audio bitrate");
            return false;
        }
    }
    if (videoKind == 2 && audioKind == 1) {
        // With 6000000 for video and 224000 for audio the total is 6224000, and the limits shift
        // by the same 224000.
        m_rate = {1, v[0] + a[0], a[0] + v[1], a[0] + v[2], a[0] + v[3], v[0], a[0]};
        m_estimate = EstimateSize();
    } else if (videoKind == 6 && audioKind == 5) {
        m_rate = {2, v[0], v[1], v[2], v[3], v[0], a[0]};
    }
    return true;
}

// The reverse of ReadBitrateInfo: in mode 1 the sound's share comes off again, so a total of
// 6224000 with 224000 of audio sets 6000000 for video. The audio rate itself is not written.
void CExportQuickConfDlg::WriteBitrate() {
    if (!m_bitrate)
        return;
    if (m_rate.mode == 1)
        m_bitrate->SetBitrate(m_rate.total - m_rate.audio, 2);
    else if (m_rate.mode == 2)
        m_bitrate->SetBitrate(m_rate.total, 6);
}

// Length of the export in seconds, or -1 without a movie or a sample rate. A range counts only
// when its box is ticked and its end lies after a start of 0 or more; else the whole movie counts.
// At 48000 samples per second a range from 96000 to 480000 gives 384000 / 48000 = 8 seconds.
double CExportQuickConfDlg::DurationSeconds() const {
    ProjektInfo* a = m_data->arrangement;
    if (!a || a->pi_Periods <= 0)
        return -1.0;
    double samples = GetEndOfLastObject(a, 1);
    if (IsDlgButtonChecked(IDC_QC_RANGE) == BST_CHECKED) {
        const int32_t start = GetRangeStartPos(a), end = GetRangeEndPos(a);
        if (start >= 0 && end > start)
            samples = double(end) - double(start);
    }
    return samples / a->pi_Periods;
}

// -1 stands for no estimate: outside mode 1 there is no bitrate from which a size could follow.
int64_t CExportQuickConfDlg::EstimateSize() const {
    if (m_rate.mode != 1 || !m_data->arrangement)
        return -1;
    return EstimateExportSize(m_type, m_rate.total, DurationSeconds());
}

CWOX_Fader* CExportQuickConfDlg::BitrateFader() const {
    return FaderAt(this, IDC_QC_BITRATE_FADER);
}

void CExportQuickConfDlg::OnFaderPositionChanged(const CWOX_Sender&, long position, bool) {
    // A drag, a page click or the wheel; the dialog's own positioning does not notify.
    if (m_rate.mode == 0)
        return;
    // A negative position would turn into a huge unsigned rate, hence the lower bound of 0.
    ApplyTotal(uint32_t(std::max<long>(position, 0)));
}

// Sets a new total for the fader and the edit. After writing, the rate is read back through
// UpdateBitrate, so the controls show what the exporter accepted. An unchanged total only
// refreshes the bitrate controls: nothing is written and MarkCustom is not called.
void CExportQuickConfDlg::ApplyTotal(uint32_t total) {
    if (total == m_rate.total) {
        UpdateBitrate();
        return;
    }
    m_rate.total = total;
    WriteBitrate();
    UpdateBitrate();
    UpdateDescription();
    MarkCustom();
}

// Reads the rates again and sets the fader, labels and edit from them. It does not write to the
// exporter, so calling it also discards a typed entry that was not applied.
void CExportQuickConfDlg::UpdateBitrate() {
    const bool known = ReadBitrateInfo() && m_rate.mode != 0;
    bool faderSet = false;
    if (CWOX_Fader* fader = BitrateFader(); fader && known) {
        // The flag keeps this dialog to one registration, though UpdateBitrate runs again after
        // each change.
        if (!m_faderListened) {
            fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_faderListened = true;
        }
        fader->SetRange(long(m_rate.minimum), long(m_rate.maximum), long(m_rate.defaultRate));
        fader->SetPos(long(m_rate.total), false, false);
        faderSet = true;
    }
    // These follow faderSet rather than known, so the labels are off as well when the form has no
    // fader.
    for (int id : {IDC_QC_BITRATE_FADER, IDC_QC_FADER_LABEL, IDC_QC_FADER_LOW, IDC_QC_FADER_HIGH})
        EnableItem(m_hWnd, id, faderSet);
    if (HWND label = ::GetDlgItem(m_hWnd, IDC_QC_BITRATE_LABEL)) {
        ::EnableWindow(label, known);
        ::SetWindowTextA(label, known ? LoadText(m_rate.mode == 1 ? IDS_QC_BITRATE_LABEL : IDS_QC_QUALITY_LABEL, "").c_str()
                                      : "");
    }
    // Typing a rate and fitting to a size need a real bitrate, so both are off in quality mode and
    // under restriction 0x4.
    const bool editable = known && m_rate.mode == 1 && !(m_data->restrictions & 0x4);
    EnableItem(m_hWnd, IDC_QC_FIT_SIZE, editable);
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_QC_BITRATE)) {
        ::EnableWindow(edit, editable);
        // Mode 1 shows kilobits, rounded: 6224499 gives 6224 and 6224500 gives 6225. Mode 2 shows
        // the plain value, mode 0 an empty edit.
        char text[32] = "";
        if (m_rate.mode == 1)
            std::snprintf(text, sizeof text, "%u", unsigned((m_rate.total + 500) / 1000));
        else if (m_rate.mode == 2)
            std::snprintf(text, sizeof text, "%u", unsigned(m_rate.total));
        ::SetWindowTextA(edit, text);
    }
}

// Takes the leading digits as kilobits and ends at the first other character: "6000 k" gives 6000,
// while an empty text gives 0 and thus the minimum. The loop also stops once kbits reaches
// INT32_MAX, which keeps the product with 1000 far inside 64 bits before it is clamped to the
// exporter's limits.
void CExportQuickConfDlg::OnBitrateEdited() {
    if (m_rate.mode != 1 || (m_data->restrictions & 0x4))
        return;
    char text[32] = "";
    GetDlgItemText(IDC_QC_BITRATE, text, sizeof text);
    int64_t kbits = 0;
    for (const char* c = text; *c >= '0' && *c <= '9' && kbits < INT32_MAX; ++c)
        kbits = kbits * 10 + (*c - '0');
    ApplyTotal(uint32_t(std::clamp<int64_t>(kbits * 1000, m_rate.minimum, m_rate.maximum)));
}

// Derives the total bitrate from a wanted file size, given in units of 1000 bytes. For 700000
// units and 5600 seconds, 700000 * 1000 * 8 / 5600 = 1000000 bits per second, which is then
// divided by OverheadFactor() and rounded down.
void CExportQuickConfDlg::OnFitSize() {
    if (m_rate.mode != 1) {
        ShowMessageByID(IDS_QC_FIT_ONLY_BITRATE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const double seconds = DurationSeconds();
    // The current estimate is the proposal, or 0 when there is none.
    float wanted = m_estimate < 0 ? 0.0f : float(std::llround(double(m_estimate) / 1000.0));
    // The duration is a divisor below, so without a positive one the request is not even shown.
    if (seconds <= 0 || !RunNumberRequester(&wanted, IDS_QC_FIT_TITLE, IDS_QC_FIT_TEXT, 0, 0.0f, -1.0f))
        return;
    const double total = std::floor(std::llround(double(wanted) * 1000.0 * 8.0 / seconds) / OverheadFactor());
    // Compared as a double, because a large size over a short duration can exceed 32 bits; the
    // value is narrowed only once it is within the limits.
    if (total < m_rate.minimum) {
        m_rate.total = m_rate.minimum;
        ShowMessageByID(IDS_QC_FIT_MINIMUM, MB_OK | MB_ICONINFORMATION);
    } else if (total > m_rate.maximum) {
        m_rate.total = m_rate.maximum;
        ShowMessageByID(IDS_QC_FIT_MAXIMUM, MB_OK | MB_ICONINFORMATION);
    } else {
        m_rate.total = uint32_t(total);
    }
    WriteBitrate();
    UpdateBitrate();
    UpdateDescription();
    MarkCustom();
    // countUsageBy is an optional service and may be unset.
    if (const ExportServices& services = GetExportServices(); services.countUsageBy)
        services.countUsageBy("MODULES", "UseFitToStick", 0, 1);
}

// The range changes the duration but not the rate, so only the estimate and the text that shows it
// are renewed.
void CExportQuickConfDlg::OnRangeToggled() {
    m_estimate = EstimateSize();
    UpdateDescription();
}

// Shows the exporter's description and, in mode 1, a further line with the expected size.
// m_estimate must be current, which is why UpdateBitrate or EstimateSize runs before this.
void CExportQuickConfDlg::UpdateDescription() {
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_TYPE | VSI_MASK_DESCRIPTION;
    std::string text;
    if (SUCCEEDED(m_data->exporter->GetExportInfo(&info, nullptr)) && (info.vsi_ValidMask & VSI_MASK_DESCRIPTION))
        text.assign(info.vsi_Description, strnlen(info.vsi_Description, sizeof info.vsi_Description));
    if (m_rate.mode == 1 && m_estimate > 0) {
        text += "\r\n" + LoadText(IDS_QC_SIZE_LINE, "") + FormatExportSize(m_estimate, 1000);
    }
    SetDlgItemText(IDC_QC_DESCRIPTION, text.c_str());
}

// Passes one chosen value to the exporter. The item data holds it in packed form: a resolution has
// width and height in one number, and a frame rate is converted back by its reservoir class.
void CExportQuickConfDlg::OnSettingChosen(UINT id) {
    // The message map hands over a whole range of IDs, so others that may lie in it are turned
    // away.
    if (id != IDC_QC_RESOLUTION && id != IDC_QC_FRAME_RATE && id != IDC_QC_ASPECT && id != IDC_QC_INTERLACE)
        return;
    CWOX_DataSortedComboBox& box =
        id == IDC_QC_RESOLUTION ? m_resolution : id == IDC_QC_FRAME_RATE ? m_frameRate
                                             : id == IDC_QC_ASPECT     ? m_aspect
                                                                       : m_interlace;
    const int sel = box.GetCurSel();
    if (sel < 0)
        return;
    const uint32_t data = static_cast<uint32_t>(box.GetItemData(sel));
    const CExportSettingsOffer offer(m_settings);
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    bool done = false;
    if (id == IDC_QC_RESOLUTION) {
        CExportReservoirResolution::Unpack(data, &v.esv_Width, &v.esv_Height);
        done = offer.Set(ESV_RESOLUTION, v);
    } else if (id == IDC_QC_FRAME_RATE) {
        v.esv_FrameRate = CExportReservoirFrameRate::FromItemData(data);
        done = offer.Set(ESV_FRAME_RATE, v);
    } else if (id == IDC_QC_ASPECT) {
        done = offer.ChooseAspect(data);
    } else {
        v.esv_Interlace = CExportReservoirInterlace::Normalize(int32_t(data));
        done = offer.Set(ESV_INTERLACE, v);
    }
    // A refused aspect ratio may have left the automatic mode switched: the dialog shows the
    // exporter's state again in any case.
    if (!done && id == IDC_QC_ASPECT)
        GlobalLogPrintf(1, "CExportQuickConfDlg: the exporter refused the aspect ratio");
    if (done || id == IDC_QC_ASPECT) {
        MarkCustom();
        // All boxes are filled again, in case the new value changes what the exporter offers
        // elsewhere.
        UpdateAll(false);
    }
}

void CExportQuickConfDlg::OnContentChosen() {
    const int sel = m_content.GetCurSel();
    if (sel < 0)
        return;
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    v.esv_Content = CExportReservoirContent::Normalize(int32_t(m_content.GetItemData(sel)));
    if (CExportSettingsOffer(m_settings).Set(ESV_CONTENT, v)) {
        MarkCustom();
        UpdateAll(false);
    }
}

// Lets the user type a value that is not in a list. The input dialog starts from the exporter's
// current value, read with ESV_READ, and only OK passes the new one on.
void CExportQuickConfDlg::OnMore(UINT id) {
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    const CExportSettingsOffer offer(m_settings);
    bool confirmed = false;
    if (id == IDC_QC_RESOLUTION_MORE) {
        m_settings->DoWithSettings(&v, ESV_READ | ESV_RESOLUTION);
        CExportQuickConfResDlg dialog(this);
        if (dialog.EditValue(&v.esv_Width, &v.esv_Height) == IDOK) {
            // The wanted size is kept for the comparison below: the exporter may settle on other
            // dimensions than those asked for, and the user is then told by message 1464.
            const int32_t w = v.esv_Width, h = v.esv_Height;
            confirmed = true;
            offer.Set(ESV_RESOLUTION, v);
            ExportSettingValues now{};
            now.esv_Size = sizeof now;
            m_settings->DoWithSettings(&now, ESV_READ | ESV_RESOLUTION);
            if (now.esv_Width != w || now.esv_Height != h)
                ShowMessageByID(1464, MB_OK | MB_ICONEXCLAMATION);
        }
    } else if (id == IDC_QC_FRAME_RATE_MORE || id == IDC_QC_ASPECT_MORE) {
        const bool rate = id == IDC_QC_FRAME_RATE_MORE;
        m_settings->DoWithSettings(&v, ESV_READ | (rate ? ESV_FRAME_RATE : ESV_ASPECT));
        double value = rate ? v.esv_FrameRate : v.esv_AspectRatio;
        CExportQuickConfFrameRateDlg rateDialog(this);
        CExportQuickConfAspectRatioDlg aspectDialog(this);
        if ((rate ? rateDialog.EditValue(&value) : aspectDialog.EditValue(&value)) == IDOK) {
            confirmed = true;
            (rate ? v.esv_FrameRate : v.esv_AspectRatio) = value;
            offer.Set(rate ? ESV_FRAME_RATE : ESV_ASPECT, v);
        }
    }
    if (confirmed) {
        MarkCustom();
        UpdateAll(false);
    }
}

// ---- Presets ------------------------------------------------------------------------------------

void CExportQuickConfDlg::FillPresets() {
    if (!m_presetBox.GetSafeHwnd())
        return;
    m_presetBox.ResetContent();
    // The list is for this exporter type and the sub-type in the low byte of its flags.
    m_presets.LoadList(m_type, m_data->exporterFlags & 0xFF, 0);
    for (int i = 0; i < m_presets.GetCount(); ++i) {
        std::string name;
        if (SUCCEEDED(m_presets.GetName(i, &name))) {
            const int at = m_presetBox.AddString(name.c_str());
            // The index in m_presets travels with the item, wherever the sorting box puts it or
            // later moves it.
            m_presetBox.SetItemData(at, DWORD_PTR(i));
        }
    }
    // The match is looked up before SelectPreset runs, as SelectPreset clears m_data->preset, one
    // of the two paths the search uses.
    SelectPreset(FindMatchingPreset());
}

// Returns a position in the preset box, not an index in m_presets, or -1. A preset matches only
// while its file equals the exporter's state, so after a changed setting the same path no longer
// matches.
int CExportQuickConfDlg::FindMatchingPreset() {
    // The job's preset file first, then the preset last chosen here.
    const int entry = m_presets.FindMatchingPreset(m_data->exporter, m_data->exporterFlags,
                                                   {m_data->presetFile, m_data->preset});
    if (entry < 0)
        return -1;
    for (int i = 0; i < m_presetBox.GetCount(); ++i)
        if (int(m_presetBox.GetItemData(i)) == entry)
            return i;
    return -1;
}

namespace {

// Item data of the "Personnalisé" entry; SelectPreset turns it into list index -1, so it never
// reaches m_presets from there.
constexpr DWORD_PTR kCustomItem = 0xFFFFFFFFu;

int ItemOfData(CComboBox& box, DWORD_PTR data) {
    for (int i = 0; i < box.GetCount(); ++i)
        if (box.GetItemData(i) == data)
            return i;
    return -1;
}

} // namespace

// Applies the preset at a box position to the exporter and records its path in m_data->preset,
// where FindMatchingPreset finds it at the next refill. A position of -1, the custom entry itself
// or a preset that cannot be applied leads to the custom entry, an empty path and a disabled
// delete button.
void CExportQuickConfDlg::SelectPreset(int index) {
    m_data->preset[0] = '\0';
    SExportPresetData entry{};
    const DWORD_PTR data = index >= 0 && index < m_presetBox.GetCount() ? m_presetBox.GetItemData(index) : kCustomItem;
    const int listIndex = data == kCustomItem ? -1 : int(data);
    if (listIndex >= 0 && SUCCEEDED(m_presets.GetEntry(listIndex, &entry)) &&
        SUCCEEDED(m_presets.Apply(listIndex, m_data->exporter, 0))) {
        // Deleting the custom entry moves the items behind it, so the preset is looked up again by
        // its data: with the custom entry at 0, a preset at 4 is then at 3.
        if (const int custom = ItemOfData(m_presetBox, kCustomItem); custom >= 0)
            m_presetBox.DeleteString(UINT(custom));
        m_presetBox.SetCurSel(ItemOfData(m_presetBox, data));
        std::snprintf(m_data->preset, sizeof m_data->preset, "%s", entry.path);
        // System and read-only presets keep the delete button disabled.
        EnableItem(m_hWnd, IDC_QC_PRESET_DELETE, !(entry.flags & (EXPORT_PRESET_SYSTEM | EXPORT_PRESET_READONLY)));
        return;
    }
    // Settings no preset holds: the box shows "Personnalisé".
    int custom = ItemOfData(m_presetBox, kCustomItem);
    if (custom < 0) {
        // InsertString does not sort, so the entry stands at the top whatever its text.
        custom = m_presetBox.InsertString(0, LoadText(IDS_QC_CUSTOM, "Personnalisé").c_str());
        if (custom >= 0)
            m_presetBox.SetItemData(custom, kCustomItem);
    }
    m_presetBox.SetCurSel(custom);
    EnableItem(m_hWnd, IDC_QC_PRESET_DELETE, false);
}

// A preset may change many settings at once, so the whole dialog is read again; the refill of the
// preset box finds the preset through the path SelectPreset has just stored.
void CExportQuickConfDlg::OnPresetChosen() {
    SelectPreset(m_presetBox.GetCurSel());
    UpdateAll(true);
}

void CExportQuickConfDlg::OnPresetSave() {
    char path[MAX_PATH] = "";
    std::snprintf(path, sizeof path, "%s", m_data->preset);
    // Only S_OK counts as saved; a success code such as S_FALSE ends here too and leaves the list
    // as it is.
    if (m_presets.Save(path, m_data->exporter, 0) != S_OK)
        return;
    FillPresets();
    // The saved file is found by its path, letter case aside, because the reload may have given
    // the entries new positions.
    for (int i = 0; i < m_presetBox.GetCount(); ++i) {
        SExportPresetData e{};
        if (SUCCEEDED(m_presets.GetEntry(int(m_presetBox.GetItemData(i)), &e)) && strcasecmp(e.path, path) == 0)
            SelectPreset(i);
    }
}

void CExportQuickConfDlg::OnPresetDelete() {
    const int sel = m_presetBox.GetCurSel();
    // The custom entry stands for no file, so there is nothing to delete.
    if (sel < 0 || m_presetBox.GetItemData(sel) == kCustomItem)
        return;
    if (SUCCEEDED(m_presets.Delete(int(m_presetBox.GetItemData(sel))))) {
        // A deleted entry stays in m_presets with an empty path, so the indices held by the other
        // items remain valid and only this item has to go. The exporter keeps its settings, which
        // now show as custom.
        m_presetBox.DeleteString(UINT(sel));
        SelectPreset(-1);
    } else {
        // After a failure the list is read again, so that the box shows the presets as they are
        // now.
        FillPresets();
    }
}

// ---- Target, reset and OK -----------------------------------------------------------------------

void CExportQuickConfDlg::OnBrowse() {
    char target[MAX_PATH] = "";
    GetDlgItemText(IDC_QC_TARGET, target, sizeof target);
    if (CExportFileDlgHelper::BrowseTargetFile(target, Extension().c_str(), nullptr, 402, OFN_PATHMUSTEXIST, true))
        SetDlgItemText(IDC_QC_TARGET, target);
}

// Resets the exporter first, then the target and the options, because the extension is asked from
// the exporter afterwards and may have changed with its state.
void CExportQuickConfDlg::OnReset() {
    const uint32_t sub = m_data->exporterFlags & 0xFF;
    // The job's preset when it has one, else the exporter's defaults.
    if (!m_data->presetData || m_data->presetDataSize == 0 ||
        FAILED(m_status->SetStatus(m_data->presetData, int64_t(m_data->presetDataSize), m_data->exporterFlags)))
        m_status->SetStatus(nullptr, 0, sub + 0x100000u);
    // The proposal again, in the export folder: the target given on entry is forgotten. The name
    // is the movie's unless the job keeps its own.
    char target[MAX_PATH] = "";
    GetDlgItemText(IDC_QC_TARGET, target, sizeof target);
    const std::string ext = Extension();
    if (target[0] && !ext.empty())
        CExportFileDlgHelper::ReplaceExtension(target, ext.c_str());
    // Output flag 0x800 keeps the name now in the edit, which also serves when there is no movie.
    const char* name = (m_data->outputFlags & 0x800u) || !m_data->arrangement ? target
                                                                               : m_data->arrangement->pi_FileName;
    CString exportFolder;
    GetConfiguredDirectoryStr(CONFIGURED_DIR_EXPORT, nullptr, exportFolder, 0);
    char composed[MAX_PATH] = "";
    // The empty fourth argument stands where OnInitDialog passes the job's target, so the proposal
    // does not return to the entry folder.
    CExportFileDlgHelper::ComposeTargetPath(exportFolder, name[0] ? name : "export", ext.c_str(), "", composed,
                                            false);
    SetDlgItemText(IDC_QC_TARGET, composed);
    m_entryTarget.clear();
    // Mode and folder are set before UpdateAll, whose FillPlayOut displays them.
    SetPlayOutMode(int32_t(m_data->defaultPlayOutMode));
    m_playOutFolder = m_data->playOutFolder;
    // Restriction 0x8 keeps the range ticked after a reset too.
    if (!(m_data->restrictions & 0x8))
        CheckDlgButton(IDC_QC_RANGE, BST_UNCHECKED);
    CheckDlgButton(IDC_QC_OVERWRITE, BST_UNCHECKED);
    CheckDlgButton(IDC_QC_SHUTDOWN, BST_UNCHECKED);
    if (GetDlgItem(IDC_QC_ANTI_FLICKER))
        CheckDlgButton(IDC_QC_ANTI_FLICKER, BST_UNCHECKED);
    if (m_type != 0xFFFFFFFFu)
        ResetExporterSettingsKey(m_type, sub);
    UpdateAll(true);
}

void CExportQuickConfDlg::OnHelpButton() {
    // Each form has its topic.
    CAppServices::WinHelp(DWORD_PTR(m_templateId) + 0x20000u, HELP_CONTEXT);
}

void CExportQuickConfDlg::OnToExportFolder() {
    // The target's name, into the configured export folder.
    char target[MAX_PATH] = "";
    GetDlgItemText(IDC_QC_TARGET, target, sizeof target);
    CString exportFolder;
    GetConfiguredDirectoryStr(CONFIGURED_DIR_EXPORT, nullptr, exportFolder, 0);
    char name[MAX_PATH] = "";
    SplitPathFolderFile(target, nullptr, name);
    char moved[MAX_PATH] = "";
    // Without a file name or an export folder, or when the two cannot be joined, the target stays
    // as it is.
    if (name[0] && !exportFolder.IsEmpty() && CombinePathBuffer(moved, sizeof moved, exportFolder, name))
        SetDlgItemText(IDC_QC_TARGET, moved);
    if (CWnd* edit = GetDlgItem(IDC_QC_TARGET))
        edit->SetFocus();
}

// Opens the exporter's own settings dialog. The sound check and the refill run after a cancel too,
// so the controls match the exporter either way; only a confirmed dialog calls MarkCustom.
void CExportQuickConfDlg::OnAdvanced() {
    if (m_data->restrictions & 0x1)
        return;
    // The typed target survives the refill.
    char target[MAX_PATH] = "";
    GetDlgItemText(IDC_QC_TARGET, target, sizeof target);
    const bool confirmed = m_settings->ShowSettingsDialog(reinterpret_cast<uintptr_t>(m_hWnd), 0, 0,
                                                          m_data->exporterFlags) == S_OK;
    // The exporter's own dialog may have changed the sound: the engine asks the new codec.
    const HRESULT sound = CExportEngine::CheckAudioAc3(m_data->exporter, m_data->exporterFlags, 1, 0);
    if (FAILED(sound))
        GlobalLogPrintf(1,
                        "CExportQuickConfDlg: the sound check after the exporter's settings failed (0x%08x)",
                        static_cast<unsigned>(sound));
    if (confirmed)
        MarkCustom();
    UpdateAll(true);
    SetDlgItemText(IDC_QC_TARGET, target);
}

// True lets the export go on. S_OK passes without a question; other success codes and OLE_E_BLANK
// bring up a request whose first button (result 0) continues. The remaining failures are logged
// and give false, on which CloseWithOK returns and the dialog stays open.
bool CExportQuickConfDlg::CheckDiskSpace(const char* target) {
    // Without a movie there is no expected size to make room for.
    if (!m_data->arrangement)
        return true;
    const HRESULT hr = CExportEngine::CheckAvailableDiscSpace(
        m_data->arrangement, m_data->exporter, target, IsDlgButtonChecked(IDC_QC_RANGE) == BST_CHECKED);
    if (hr == S_OK)
        return true;
    if (FAILED(hr) && hr != OLE_E_BLANK) {
        GlobalLogPrintf(1, "CExportQuickConfDlg: the free space of %s cannot be checked (0x%08x)", target,
                        static_cast<unsigned>(hr));
        return false;
    }
    CFlexReq req(this, 2);
    req.SetCheckMode(2, "DONT_SHOW_AGAIN_SHORT_DISKSPACE");
    req.SetTextID(IDS_QC_SHORT_DISK_SPACE);
    req.SetButtonTextID(0, IDS_QC_IGNORE);
    req.SetButtonTextID(1, IDS_QC_CANCEL);
    return req.DoModal() == 0; // "Ignorer"
}

// Does nothing without a disc project. A failed save is only logged and does not keep the dialog
// from closing.
void CExportQuickConfDlg::SaveDiscProjectBeforeShutdown() {
    if (!HasDiscProject())
        return;
    std::string path = GetDiscProjectFolder();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += GetDiscProjectFileName();
    if (!SaveVIPWithDiscProject(GetDiscProjectInfo(), path.c_str(), 0))
        GlobalLogPrintf(1, "CExportQuickConfDlg: the disc project could not be saved to %s before the shutdown",
                        path.c_str());
}

// Runs the engine's smart render check and adds its findings to the job's flags. The result is
// true only for S_OK. Another success code gives false and a failure throws a CInfoException,
// which OnOK catches; the dialog stays open in both cases.
bool CExportQuickConfDlg::CheckSmartRender() {
    bool checked = false, copyMode = false;
    const HRESULT hr = CExportEngine::CheckProjectSmartRenderMode(m_data->arrangement, m_data->exporter,
                                                                  &checked, &copyMode, false);
    if (checked)
        m_data->modeFlags |= EJM_SMART_COPY_OPTIONS;
    if (copyMode)
        m_data->outputFlags |= EJO_GOP_COPY;
    if (FAILED(hr))
        throw CInfoException(hr, "CheckProjectSmartRenderMode failed");
    return hr == S_OK;
}

// CloseWithOK reaches EndDialog only at its end, so after a CInfoException the log gets an entry
// and the dialog stays open for another try.
void CExportQuickConfDlg::OnOK() {
    try {
        CloseWithOK();
    } catch (const CInfoException& e) {
        e.Log(1, "CExportQuickConfDlg::OnOK");
    }
}

// Checks first, then writes: target path, overwrite question, disk space and smart rendering must
// all pass before the controls are copied into m_data. A return before EndDialog leaves the dialog
// open with the user's entries.
void CExportQuickConfDlg::CloseWithOK() {
    char target[MAX_PATH] = "";
    GetDlgItemText(IDC_QC_TARGET, target, sizeof target);
    CString exportFolder;
    GetConfiguredDirectoryStr(CONFIGURED_DIR_EXPORT, nullptr, exportFolder, 0);
    const std::string ext = Extension();
    const char* project = m_data->arrangement ? m_data->arrangement->pi_FileName : "export";
    const HRESULT checked = CExportFileDlgHelper::CheckPathAndSetFocusIfWrong(
        GetDlgItem(IDC_QC_TARGET)->GetSafeHwnd(), exportFolder, project, ext.c_str(), target);
    // Written back before the result is tested, because the check may have changed the path.
    SetDlgItemText(IDC_QC_TARGET, target);
    if (checked != S_OK)
        return;
    // An existing target is replaced by the export once it has succeeded; nothing is deleted here.
    bool overwrite = IsDlgButtonChecked(IDC_QC_OVERWRITE) == BST_CHECKED;
    if (!overwrite && FileExists(target)) {
        char question[MAX_PATH + 256];
        std::snprintf(question, sizeof question, LoadText(IDS_QC_OVERWRITE_QUESTION, "%s").c_str(), target);
        // Answer 1 is the overwrite button; the consent goes into the job's overwrite flag without
        // ticking the box.
        if (AskQuestion(question, IDS_QC_OVERWRITE, IDS_QC_CANCEL, MB_ICONEXCLAMATION) != 1)
            return;
        overwrite = true;
    }
    if (!CheckDiskSpace(target) || !CheckSmartRender())
        return;
    // Range mode 2 comes from the job and outlasts the dialog; the check box decides only between
    // 0 and 1.
    if (m_data->rangeMode != 2)
        m_data->rangeMode = IsDlgButtonChecked(IDC_QC_RANGE) == BST_CHECKED ? 1 : 0;
    m_data->overwrite = overwrite ? 1 : 0;
    m_data->shutdown = IsDlgButtonChecked(IDC_QC_SHUTDOWN) == BST_CHECKED ? 1 : 0;
    // The computer goes off after the export: the disc project is saved with the movies first.
    if (m_data->shutdown)
        SaveDiscProjectBeforeShutdown();
    std::snprintf(m_data->target, sizeof m_data->target, "%s", target);
    // A form without this control leaves the job's value as it was.
    if (GetDlgItem(IDC_QC_ANTI_FLICKER))
        m_data->antiFlicker = IsDlgButtonChecked(IDC_QC_ANTI_FLICKER) == BST_CHECKED ? 1 : 0;
    if (IsDeviceTransferKind(uint32_t(m_data->playOutMode))) {
        // The edit's text as it stands, also when OK came without the edit losing the focus.
        TakePlayOutFolderEdit();
        std::snprintf(m_data->playOutFolder, sizeof m_data->playOutFolder, "%s", m_playOutFolder.c_str());
    }
    // Ends DoModal with IDOK, which Show turns into S_OK.
    EndDialog(IDOK);
}
