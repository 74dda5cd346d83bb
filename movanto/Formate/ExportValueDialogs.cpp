#include "Formate/ExportValueDialogs.h"

#include "Formate/ExportReservoirs.h"
#include "core/TextHelpers.h"

#include <afxwin.h>

#include <cstdio>
#include <mutex>

namespace {

constexpr char kCaptionFont[] = "woxgui4_0_caption";
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// A dialog of 180 dialog units' width with OK and Annuler at the bottom and the hidden background
// static over it all; fill adds the value controls.
template <typename F>
void RegisterValueTemplate(UINT id, const char* caption, short cy, int backgroundId, F fill) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = caption;
    t.cx = 180;
    t.cy = cy;
    fill(t);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 62, short(cy - 22), 52, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 120, short(cy - 22), 52, 14);
    t.AddItem("Static", "", SS_LEFT, backgroundId, 0, 0, 180, cy);
    win32::RegisterDialogTemplate(id, t);
}

void BuildTemplates() {
    RegisterValueTemplate(IDD_EXPORT_FRAME_RATE, "Fréquence d'image", 74, IDC_EXPORT_VALUE_BACKGROUND,
                          [](win32::DialogTemplate& t) {
                              t.AddItem("Edit", "", kEdit, IDC_EXPORT_VALUE_EDIT, 10, 26, 90, 14);
                              t.AddItem("Static", "images/sec.", WS_VISIBLE, IDC_EXPORT_FRAME_RATE_UNIT, 106, 29,
                                        64, 10);
                          });
    RegisterValueTemplate(IDD_EXPORT_ASPECT_RATIO, "Rapport hauteur/largeur", 74, IDC_EXPORT_VALUE_BACKGROUND,
                          [](win32::DialogTemplate& t) {
                              t.AddItem("Edit", "", kEdit, IDC_EXPORT_VALUE_EDIT, 10, 26, 90, 14);
                          });
    RegisterValueTemplate(IDD_EXPORT_RESOLUTION, "Résolution", 92, IDC_EXPORT_VALUE_BACKGROUND,
                          [](win32::DialogTemplate& t) {
                              t.AddItem("Static", "Largeur\xC2\xA0:", WS_VISIBLE, IDC_EXPORT_WIDTH_LABEL, 10, 24,
                                        70, 10);
                              t.AddItem("Edit", "", kEdit | ES_NUMBER, IDC_EXPORT_WIDTH_EDIT, 10, 36, 70, 14);
                              t.AddItem("Static", "Hauteur\xC2\xA0:", WS_VISIBLE, IDC_EXPORT_HEIGHT_LABEL, 96, 24,
                                        70, 10);
                              t.AddItem("Edit", "", kEdit | ES_NUMBER, IDC_EXPORT_HEIGHT_EDIT, 96, 36, 70, 14);
                          });
    RegisterValueTemplate(IDD_EXPORT_SAMPLE_RATE, "Modifier taux d'échantillon.", 60,
                          IDC_EXPORT_SAMPLE_RATE_BACKGROUND, [](win32::DialogTemplate& t) {
                              t.AddItem("Edit", "", kEdit | ES_NUMBER, IDC_EXPORT_VALUE_EDIT, 10, 12, 90, 14);
                          });
}

std::string EditText(HWND dialog, int id) {
    HWND edit = ::GetDlgItem(dialog, id);
    if (!edit)
        return {};
    char text[256] = "";
    ::GetWindowTextA(edit, text, sizeof text);
    return text;
}

// The skinned opening of the frame-rate, aspect-ratio and resolution dialogs: false when the
// description or the caption font cannot be had (the dialog then stays uncentred and empty).
bool LoadSkin(CWOXRuvi_BeautyDialog& dialog, const char* description) {
    if (!dialog.LoadDialogDescription(description, TRUE, nullptr, TRUE))
        return false;
    return dialog.SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont) != FALSE;
}

// Runs the dialog modally on a copy of the value; on OK the value takes the edited copy.
template <typename T> INT_PTR EditModal(CDialog& dialog, T& edited, T* value) {
    edited = value ? *value : T{};
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDOK && value)
        *value = edited;
    return answer;
}

// One OK in a one-value dialog: true with the accepted value; an invalid one is selected first
// and corrected (and shown) second.
template <typename T, typename Fix, typename Show>
bool ConfirmValue(HWND dialog, T typed, bool invalid, bool* pending, Fix correct, Show format, T* accepted) {
    switch (NextExportValueStep(invalid, pending)) {
    case ExportValueStep::Accept:
        *accepted = typed;
        return true;
    case ExportValueStep::Select:
        SelectEditText(dialog, IDC_EXPORT_VALUE_EDIT);
        return false;
    case ExportValueStep::Correct:
        correct(&typed);
        ::SetDlgItemTextA(dialog, IDC_EXPORT_VALUE_EDIT, format(typed).c_str());
        return false;
    }
    return false;
}

} // namespace

ExportValueStep NextExportValueStep(bool invalid, bool* correctionPending) {
    if (!invalid)
        return ExportValueStep::Accept;
    if (!*correctionPending) {
        *correctionPending = true;
        return ExportValueStep::Select;
    }
    *correctionPending = false;
    return ExportValueStep::Correct;
}

bool ReadDecimalFromEdit(HWND dialog, int id, int32_t* value) {
    if (!::GetDlgItem(dialog, id))
        return false;
    const std::string text = EditText(dialog, id);
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        if (n > INT32_MAX)
            n = INT32_MAX;
    }
    *value = static_cast<int32_t>(n);
    return true;
}

void WriteDecimalToEdit(HWND dialog, int id, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ::SetDlgItemTextA(dialog, id, text);
}

void SelectEditText(HWND dialog, int id) {
    HWND edit = ::GetDlgItem(dialog, id);
    if (!edit)
        return;
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void RegisterExportValueTemplates() {
    static std::once_flag once;
    std::call_once(once, BuildTemplates);
}

// ---- Frame rate and aspect ratio ----------------------------------------------------------------

CExportQuickConfValueDlg::CExportQuickConfValueDlg(UINT templateId, const char* description, CWnd* parent)
    : CWOXRuvi_BeautyDialog(templateId, parent), m_description(description) {
    RegisterExportValueTemplates();
}

INT_PTR CExportQuickConfValueDlg::EditValue(double* value) {
    return EditModal(*this, m_value, value);
}

BOOL CExportQuickConfValueDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    m_correctionPending = false;
    if (!LoadSkin(*this, m_description))
        return TRUE;
    CenterWindow(GetParent());
    ::SetDlgItemTextA(m_hWnd, IDC_EXPORT_VALUE_EDIT, Format(m_value).c_str());
    return TRUE;
}

void CExportQuickConfValueDlg::OnOK() {
    if (!::GetDlgItem(m_hWnd, IDC_EXPORT_VALUE_EDIT))
        return;
    const double typed = Parse(EditText(m_hWnd, IDC_EXPORT_VALUE_EDIT).c_str());
    if (ConfirmValue(
            m_hWnd, typed, IsInvalid(typed), &m_correctionPending, [this](double* v) { Correct(v); },
            [this](double v) { return Format(v); }, &m_value))
        EndDialog(IDOK);
}

CExportQuickConfFrameRateDlg::CExportQuickConfFrameRateDlg(CWnd* parent)
    : CExportQuickConfValueDlg(IDD_EXPORT_FRAME_RATE, "CExportQuickConfFrameRateDlg.ini", parent) {}
std::string CExportQuickConfFrameRateDlg::Format(double value) const {
    return FormatExportNumber(value);
}
double CExportQuickConfFrameRateDlg::Parse(const char* text) const {
    return ParseExportNumber(text);
}
bool CExportQuickConfFrameRateDlg::IsInvalid(double value) const {
    return CExportReservoirFrameRate::IsInvalid(value);
}
void CExportQuickConfFrameRateDlg::Correct(double* value) const {
    CExportReservoirFrameRate::Correct(value);
}

CExportQuickConfAspectRatioDlg::CExportQuickConfAspectRatioDlg(CWnd* parent)
    : CExportQuickConfValueDlg(IDD_EXPORT_ASPECT_RATIO, "CExportQuickConfAspectRatioDlg.ini", parent) {}
std::string CExportQuickConfAspectRatioDlg::Format(double value) const {
    return CExportReservoirAspectRatio::Format(value);
}
double CExportQuickConfAspectRatioDlg::Parse(const char* text) const {
    return ParseRatioText(text);
}
bool CExportQuickConfAspectRatioDlg::IsInvalid(double value) const {
    return CExportReservoirAspectRatio::IsInvalid(value);
}
void CExportQuickConfAspectRatioDlg::Correct(double* value) const {
    CExportReservoirAspectRatio::Correct(value);
}

// ---- Resolution ---------------------------------------------------------------------------------

CExportQuickConfResDlg::CExportQuickConfResDlg(CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_EXPORT_RESOLUTION, parent) {
    RegisterExportValueTemplates();
}

INT_PTR CExportQuickConfResDlg::EditValue(int32_t* width, int32_t* height) {
    m_width = m_entryWidth = width ? *width : 0;
    m_height = m_entryHeight = height ? *height : 0;
    const INT_PTR answer = DoModal();
    if (answer == IDOK) {
        if (width)
            *width = m_width;
        if (height)
            *height = m_height;
    }
    return answer;
}

BOOL CExportQuickConfResDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadSkin(*this, "CExportQuickConfResDlg.ini"))
        return TRUE;
    CenterWindow(GetParent());
    WriteDecimalToEdit(m_hWnd, IDC_EXPORT_WIDTH_EDIT, m_width);
    WriteDecimalToEdit(m_hWnd, IDC_EXPORT_HEIGHT_EDIT, m_height);
    return TRUE;
}

void CExportQuickConfResDlg::OnOK() {
    int32_t width = 0, height = 0;
    const bool hasWidth = ReadDecimalFromEdit(m_hWnd, IDC_EXPORT_WIDTH_EDIT, &width);
    if (hasWidth && CExportReservoirResolution::IsWidthInvalid(width, 4)) {
        CExportReservoirResolution::CorrectWidth(&width, 4);
        WriteDecimalToEdit(m_hWnd, IDC_EXPORT_WIDTH_EDIT, width);
        SelectEditText(m_hWnd, IDC_EXPORT_WIDTH_EDIT);
        return;
    }
    const bool hasHeight = ReadDecimalFromEdit(m_hWnd, IDC_EXPORT_HEIGHT_EDIT, &height);
    if (hasHeight && CExportReservoirResolution::IsHeightInvalid(height, 4)) {
        CExportReservoirResolution::CorrectHeight(&height, 4);
        WriteDecimalToEdit(m_hWnd, IDC_EXPORT_HEIGHT_EDIT, height);
        SelectEditText(m_hWnd, IDC_EXPORT_HEIGHT_EDIT);
        return;
    }
    const double ratio = height > 0 ? double(width) / double(height) : -1.0;
    if (CExportReservoirAspectRatio::IsInvalid(ratio)) {
        WriteDecimalToEdit(m_hWnd, IDC_EXPORT_WIDTH_EDIT, m_entryWidth);
        WriteDecimalToEdit(m_hWnd, IDC_EXPORT_HEIGHT_EDIT, m_entryHeight);
        return;
    }
    m_width = width;
    m_height = height;
    EndDialog(IDOK);
}

// ---- Sample rate --------------------------------------------------------------------------------

CExportQuickConfSampleRateDlg::CExportQuickConfSampleRateDlg(CWnd* parent)
    : CDialog(IDD_EXPORT_SAMPLE_RATE, parent) {
    RegisterExportValueTemplates();
}

INT_PTR CExportQuickConfSampleRateDlg::EditValue(uint32_t* rate) {
    return EditModal(*this, m_rate, rate);
}

BOOL CExportQuickConfSampleRateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_correctionPending = false;
    CenterWindow(GetParent());
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(m_rate));
    ::SetDlgItemTextA(m_hWnd, IDC_EXPORT_VALUE_EDIT, text);
    return TRUE;
}

void CExportQuickConfSampleRateDlg::OnOK() {
    if (!::GetDlgItem(m_hWnd, IDC_EXPORT_VALUE_EDIT))
        return;
    const uint32_t typed = CExportReservoirSampleRate::Parse(EditText(m_hWnd, IDC_EXPORT_VALUE_EDIT).c_str());
    if (ConfirmValue(m_hWnd, typed, CExportReservoirSampleRate::IsInvalid(typed), &m_correctionPending,
                     &CExportReservoirSampleRate::Correct, &CExportReservoirSampleRate::Format, &m_rate))
        EndDialog(IDOK);
}
