/*
 * Lets the person choose a movie format and returns its export type, or 0 for none.
 * ChooseMovieExportFormat first collects the usable video formats, then hands them to a modal
 * dialog whose template is built in code. The dialog relies on list row and vector index being the
 * same, from filling the list to reading the selection.
 */
#include "Formate/MovieExportChoice.h"

#include "Formate/EncoderList.h"
#include "Formate/ProjectExporter.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"

#include <afxwin.h>
#include <win32/dialog.h>

#include <mutex>

namespace {

#define IDS_MOVIE_EXPORT_CAPTION 9941
#define IDS_MOVIE_EXPORT_PROMPT 9942
#define IDS_NO_MOVIE_EXPORT_FORMAT 9949

constexpr int kPromptId = 9952;
constexpr int32_t kMpeg2Type = 46;

// Must run before the dialog is shown, as the window is created from this template. It is built
// once, so its texts stay those loaded at the first call.
void RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        t.caption = LoadResStringDefault(IDS_MOVIE_EXPORT_CAPTION, "Exporter le film");
        t.cx = 220;
        t.cy = 150;
        t.AddItem("Static", LoadResStringDefault(IDS_MOVIE_EXPORT_PROMPT, ""), SS_LEFT | WS_VISIBLE,
                  kPromptId, 7, 7, 206, 10);
        // The style has no LBS_SORT, which keeps the rows in the order they are added; OnOK
        // depends on that. LBS_NOTIFY is needed for the double-click message.
        t.AddItem("ListBox", "",
                  WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                  IDC_MOVIE_EXPORT_FORMATS, 7, 20, 206, 100);
        t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 105, 128, 52, 14);
        t.AddItem("Button", LoadResStringDefault(1583, "Annuler"), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                  IDCANCEL, 161, 128, 52, 14);
        win32::RegisterDialogTemplate(IDD_MOVIE_EXPORT_CHOICE, t);
    });
}

} // namespace

std::vector<MovieExportFormat> MovieExportFormats() {
    CEncoders& encoders = GetEncoders();
    // The encoder list is built on first need and reused afterwards.
    if (encoders.Entries().empty())
        encoders.Build();
    std::vector<MovieExportFormat> formats;
    for (const SEncoder& entry : encoders.Entries()) {
        const ExportTypeRow* row = GetExportTypeRow(entry.id);
        if (!row || row->etr_Kind != EXPORT_KIND_VIDEO || !row->etr_Factory)
            continue;
        // A writer that is missing here (its module not installed) is not offered.
        IWOXVideoExport* exporter = row->etr_Factory();
        if (!exporter)
            continue;
        // The exporter was made just to see whether it can be, so it is released at once.
        exporter->Release();
        MovieExportFormat format;
        format.type = entry.id;
        // A label reads like "Name (.ext)"; without an extension it is the name alone.
        format.label =
            std::string(entry.name) + (entry.extension[0] ? std::string(" (.") + entry.extension + ")" : "");
        formats.push_back(std::move(format));
    }
    return formats;
}

// Returns 0 for an empty list too, where no row 0 exists, so callers check for emptiness first.
size_t DefaultMovieExportFormat(const std::vector<MovieExportFormat>& formats) {
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].type == kMpeg2Type)
            return i;
    return 0;
}

BEGIN_MESSAGE_MAP(CMovieExportChoiceDlg, CDialog)
ON_LBN_DBLCLK(IDC_MOVIE_EXPORT_FORMATS, &CMovieExportChoiceDlg::OnFormatDoubleClick)
END_MESSAGE_MAP()

CMovieExportChoiceDlg::CMovieExportChoiceDlg(std::vector<MovieExportFormat> formats, CWnd* parent)
    : CDialog(IDD_MOVIE_EXPORT_CHOICE, parent), m_formats(std::move(formats)) {
    // The base class has merely been given the id so far; registering here is early enough for
    // DoModal.
    RegisterTemplate();
}

BOOL CMovieExportChoiceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_MOVIE_EXPORT_FORMATS);
    for (const MovieExportFormat& f : m_formats)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
    ::SendMessageA(list, LB_SETCURSEL, DefaultMovieExportFormat(m_formats), 0);
    ::SetFocus(list);
    return FALSE; // the focus is set
}

void CMovieExportChoiceDlg::OnOK() {
    const LRESULT index = ::SendDlgItemMessageA(m_hWnd, IDC_MOVIE_EXPORT_FORMATS, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives -1 when nothing is selected. The dialog then stays open and m_chosen is
    // unchanged.
    if (index < 0 || static_cast<size_t>(index) >= m_formats.size())
        return;
    m_chosen = m_formats[static_cast<size_t>(index)].type;
    EndDialog(IDOK);
}

// Takes the same path as the OK button, including its check of the selection.
void CMovieExportChoiceDlg::OnFormatDoubleClick() {
    OnOK();
}

int32_t ChooseMovieExportFormat() {
    std::vector<MovieExportFormat> formats = MovieExportFormats();
    // Tested before the list is moved into the dialog, so an empty choice is never shown.
    if (formats.empty()) {
        reqdlg::ShowMessage(LoadResStringDefault(IDS_NO_MOVIE_EXPORT_FORMAT, ""), MB_ICONEXCLAMATION);
        return 0;
    }
    CMovieExportChoiceDlg dialog(std::move(formats), AfxGetMainWnd());
    return dialog.DoModal() == IDOK ? dialog.ChosenType() : 0;
}
