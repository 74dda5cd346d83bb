/*
 * Builds the batch dialog from a template made in memory and turns its controls into calls on the
 * batch exporter, which holds the real items. The list box keeps just a text and an item id per
 * line, so a handler reads the selected lines, looks the items up by id, changes them through the
 * batch and then refreshes the list, the format box, the description and the button states. Line
 * data goes stale when the batch renumbers its items, so the list has to be refilled before the
 * next lookup.
 */
#include "Formate/BatchConfigDialog.h"

#include "Formate/BatchExporter.h"
#include "Formate/ExportJob.h"
#include "Formate/import/ImportController.h"
#include "core/MessageDrain.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/RequesterServices.h"

#include <afxwin.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace {

#define IDS_ADD_FILES_TITLE 8467
#define IDS_MOVIE_FILTER 8463
// The format box's entry for no single format of the selection (no encoder has this id).
constexpr int32_t kNoSingleFormat = -1;
#define IDS_BCF_FILTER 8476
#define IDS_BCF_IMPORT_TITLE 8477
#define IDS_BCF_EXPORT_TITLE 8478
#define IDS_BUTTON_YES 1638
#define IDS_BUTTON_NO 1940
#define IDS_BUTTON_OVERWRITE 1643
#define IDS_BUTTON_CANCEL 1583
#define IDS_BUTTON_CONTINUE 3976
#define IDS_KEEP_NAMES_QUESTION 8421
#define IDS_BUTTON_KEEP_NAMES 8479
#define IDS_BUTTON_NAMES_OF_FIRST 8480

// The template is registered once per process, by the first dialog constructed. That has to happen
// before the window is made, since the base class is given nothing but the template's id.
void RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        const DWORD button = WS_VISIBLE | WS_TABSTOP;
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.caption = "Conversion par lot";
        t.cx = 400;
        t.cy = 250;
        t.AddItem("Button", "Gestion", WS_VISIBLE | BS_GROUPBOX, 8475, 6, 4, 388, 28);
        t.AddItem("Button", "Importer la configuration...", button, IDC_BATCH_IMPORT_FILE, 12, 14, 120, 14);
        t.AddItem("Button", "Exporter la configuration...", button, IDC_BATCH_EXPORT_FILE, 138, 14, 120, 14);
        t.AddItem("Button", "Requêtes en attente pour conversion par lots ", WS_VISIBLE | BS_GROUPBOX, 8393, 6, 34,
                  388, 100);
        // Extended selection is what makes LB_GETSELCOUNT and LB_GETSELITEMS work; a
        // single-selection list answers both with an error. Without LBS_NOTIFY no selection change
        // would reach OnCommand. The list has no sort style, so added lines go to the end and
        // earlier line numbers stay valid.
        t.AddItem("ListBox", "", button | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY,
                  IDC_BATCH_LIST, 12, 44, 376, 66);
        t.AddItem("Button", "Ajouter fichiers...", button, IDC_BATCH_ADD_FILES, 12, 114, 100, 14);
        t.AddItem("Button", "Supprimer la sélection", button, IDC_BATCH_REMOVE, 118, 114, 100, 14);
        t.AddItem("Button", "Dupliquer la sélection", button, IDC_BATCH_DUPLICATE, 224, 114, 100, 14);
        t.AddItem("Button", "Paramètres de format des requêtes de conversion sélectionnées",
                  WS_VISIBLE | BS_GROUPBOX, 8394, 6, 136, 388, 62);
        // For a drop-down box the height of 100 covers the opened list; closed, it takes one line.
        t.AddItem("ComboBox", "", button | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_BATCH_FORMAT, 12, 148, 180, 100);
        t.AddItem("Button", "Paramètres avancés...", button, IDC_BATCH_ADVANCED, 200, 148, 100, 14);
        t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                  IDC_BATCH_DESCRIPTION, 12, 166, 376, 28);
        t.AddItem("Button", "Autres", WS_VISIBLE | BS_GROUPBOX, 8396, 6, 200, 388, 24);
        t.AddItem("Button", "Arrêter l'ordinateur après l'exportation", button | BS_AUTOCHECKBOX,
                  IDC_BATCH_SHUTDOWN, 12, 210, 200, 10);
        t.AddItem("Button", "Aide", button, 8386, 12, 230, 60, 14);
        t.AddItem("Button", "Démarrer l'édition", button | BS_DEFPUSHBUTTON, IDOK, 240, 230, 76, 14);
        t.AddItem("Button", "Annuler", button, IDCANCEL, 322, 230, 66, 14);
        win32::RegisterDialogTemplate(IDD_BATCH_CONFIG, t);
    });
}

// Gives a snapshot of the selected line numbers. No selection and an error (a negative count) both
// give an empty vector, so callers can loop over it without a test of their own.
std::vector<int> SelectedLines(HWND list) {
    const LRESULT count = ::SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> lines(count > 0 ? size_t(count) : 0);
    if (!lines.empty())
        ::SendMessageA(list, LB_GETSELITEMS, lines.size(), reinterpret_cast<LPARAM>(lines.data()));
    return lines;
}

// The text's "%s" in turn replaced by the values (a resource text is never used as a format).
std::string FillPlaceholders(const std::string& text, std::initializer_list<std::string> values) {
    std::string out;
    auto value = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        // With the values "a" and "b", the text "%s et %s" becomes "a et b". Inserted values are
        // not searched again, so a file name containing "%s" stays as it is, and a placeholder
        // left over when the values run out is copied unchanged.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void Notice(const std::string& text) {
    reqdlg::ShowMessage(text.c_str(), MB_ICONEXCLAMATION);
}

} // namespace

// The batch is neither copied nor owned; it has to outlive the dialog.
CBatchExportConfigDialog::CBatchExportConfigDialog(CWnd* parent, CBatchExporter* batch)
    : CWOXRuvi_BeautyDialog(IDD_BATCH_CONFIG, parent), m_batch(batch) {
    RegisterTemplate();
}

BOOL CBatchExportConfigDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Without the description the dialog still opens, but the format box, the list and the button
    // states are not filled in.
    if (!LoadDialogDescription("CBatchExportConfigDialog.ini", TRUE, nullptr, TRUE))
        return TRUE;
    HWND format = Item(IDC_BATCH_FORMAT);
    // Each entry carries its encoder's id as item data. The handlers go by this id and not by the
    // position, which moves by one whenever the entry for no single format stands at the top.
    for (const SEncoder& e : GetEncoders().Entries()) {
        const LRESULT at = ::SendMessageA(format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name));
        if (at >= 0)
            ::SendMessageA(format, CB_SETITEMDATA, WPARAM(at), LPARAM(e.id));
    }
    // The existing items are listed with all lines selected, so the format box and the description
    // speak for the whole batch from the start.
    if (m_batch && m_batch->ItemCount() > 0) {
        RefillList(true);
        ShowSelectionFormat();
        ShowSelectionInfo();
    }
    ::CheckDlgButton(m_hWnd, IDC_BATCH_SHUTDOWN, m_batch && m_batch->shutdownMode == 3 ? BST_CHECKED : BST_UNCHECKED);
    UpdateControlStates();
    return TRUE;
}

LRESULT CBatchExportConfigDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // An empty batch starts with the file picker, once the dialog shows.
    if (message == WM_SHOWWINDOW && wParam && m_batch && m_batch->ItemCount() == 0)
        ::PostMessageA(m_hWnd, WM_BATCH_EMPTY_START, 0, 0);
    // The message was posted, so the batch may have gained items before it arrives; the count is
    // therefore tested again. If the user cancels the picker, the dialog simply stays open with an
    // empty list.
    if (message == WM_BATCH_EMPTY_START) {
        if (m_batch && m_batch->ItemCount() == 0)
            OnAddFiles();
        return 0;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

BOOL CBatchExportConfigDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDC_BATCH_LIST:
        // Windows sends this notification for the user's selections and not for LB_SETSEL.
        // Handlers that select lines themselves must therefore call the refresh methods on their
        // own.
        if (code == LBN_SELCHANGE) {
            UpdateControlStates();
            ShowSelectionInfo();
            ShowSelectionFormat();
        }
        return TRUE;
    case IDC_BATCH_FORMAT:
        // CB_SETCURSEL does not raise this notification, so ShowSelectionFormat can set the box
        // without starting a format change on the items.
        if (code == CBN_SELCHANGE)
            OnFormatChanged();
        return TRUE;
    case IDC_BATCH_ADD_FILES:
        OnAddFiles();
        return TRUE;
    case IDC_BATCH_REMOVE:
        OnRemove();
        return TRUE;
    case IDC_BATCH_DUPLICATE:
        OnDuplicate();
        return TRUE;
    case IDC_BATCH_IMPORT_FILE:
        OnImport();
        return TRUE;
    case IDC_BATCH_EXPORT_FILE:
        OnExport();
        return TRUE;
    case IDC_BATCH_ADVANCED:
        OnAdvancedSettings();
        return TRUE;
    case IDC_BATCH_SHUTDOWN:
        // Mode 3 is the value that RunBatchExport tests before it shuts the machine down, and the
        // one OnInitDialog shows as a checked box; unchecking writes 0.
        if (m_batch)
            m_batch->shutdownMode = ::IsDlgButtonChecked(m_hWnd, IDC_BATCH_SHUTDOWN) == BST_CHECKED ? 3 : 0;
        return TRUE;
    // The start and cancel buttons have no case of their own and end in the base class.
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

// Starting and exporting need at least one item; changing, removing and duplicating need a
// selected line as well. Without a batch both conditions are false, so the batch pointer is not
// touched.
void CBatchExportConfigDialog::UpdateControlStates() {
    const bool any = m_batch && m_batch->ItemCount() > 0;
    const bool selected = any && !SelectedLines(Item(IDC_BATCH_LIST)).empty();
    // A batch made of single objects takes no further files.
    if (any)
        ::EnableWindow(Item(IDC_BATCH_ADD_FILES), m_batch->GetBatchMode() != BATCH_KIND_OBJECT);
    for (int id : {IDC_BATCH_FORMAT, IDC_BATCH_ADVANCED, IDC_BATCH_REMOVE, IDC_BATCH_DUPLICATE})
        ::EnableWindow(Item(id), selected);
    ::EnableWindow(Item(IDC_BATCH_EXPORT_FILE), any);
    ::EnableWindow(Item(IDOK), any);
    if (!any)
        ::SetDlgItemTextA(m_hWnd, IDC_BATCH_DESCRIPTION, "");
}

// Counts how often the format changes along the selected lines. Formats 5, 5, 5 give one change
// and so one common format; 5, 7, 5 give three; no selection gives none. Only a count of exactly
// one selects a real entry in the box.
void CBatchExportConfigDialog::ShowSelectionFormat() {
    HWND list = Item(IDC_BATCH_LIST), format = Item(IDC_BATCH_FORMAT);
    int changes = 0;
    // This start value differs from the marker for no single format and makes the first item count
    // as a change.
    int32_t last = -2;
    for (int line : SelectedLines(list)) {
        const SBatchConfig* item = m_batch->FindItem(int32_t(::SendMessageA(list, LB_GETITEMDATA, WPARAM(line), 0)));
        if (item && item->encoder.id != last) {
            ++changes;
            last = item->encoder.id;
        }
    }
    ::SendMessageA(format, CB_SETCURSEL, WPARAM(-1), 0);
    // A drop-down list shows only its entries: the state without one format is an entry of its
    // own at the top, there while the state lasts.
    if (::SendMessageA(format, CB_GETCOUNT, 0, 0) > 0 &&
        ::SendMessageA(format, CB_GETITEMDATA, 0, 0) == LPARAM(kNoSingleFormat))
        ::SendMessageA(format, CB_DELETESTRING, 0, 0);
    // An earlier entry for no single format has been taken out by now, so it cannot pile up and
    // the search below meets encoder entries only.
    if (changes == 1) {
        const LRESULT n = ::SendMessageA(format, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            if (::SendMessageA(format, CB_GETITEMDATA, WPARAM(i), 0) == last)
                ::SendMessageA(format, CB_SETCURSEL, WPARAM(i), 0);
    } else {
        const char* text = changes == 0 ? "(Aucune commande sélectionnée)" : "(plus d'un format cible sélectionné)";
        // Inserting at position 0 returns 0 on success and a negative code on failure; without the
        // entry there is nothing to mark or select.
        if (::SendMessageA(format, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text)) == 0) {
            ::SendMessageA(format, CB_SETITEMDATA, 0, LPARAM(kNoSingleFormat));
            ::SendMessageA(format, CB_SETCURSEL, 0, 0);
        }
    }
}

// Shows the format text when the selected items agree on it. The first item found sets the text to
// compare with, and the first different one empties it and ends the search. With no selection the
// box becomes empty.
void CBatchExportConfigDialog::ShowSelectionInfo() {
    HWND list = Item(IDC_BATCH_LIST);
    std::string text;
    // A flag is needed because the first item's text may itself be empty, which must not be taken
    // for "no item seen yet".
    bool first = true;
    for (int line : SelectedLines(list)) {
        const SBatchConfig* item = m_batch->FindItem(int32_t(::SendMessageA(list, LB_GETITEMDATA, WPARAM(line), 0)));
        if (!item)
            continue;
        if (first) {
            text = item->formatInfo;
            first = false;
        } else if (item->formatInfo != text) {
            text.clear();
            break;
        }
    }
    ::SetDlgItemTextA(m_hWnd, IDC_BATCH_DESCRIPTION, text.c_str());
}

// Rebuilds the lines in batch order. Clearing the list also drops its selection and line data, so
// a caller that passes false must save the selected line numbers beforehand if it wants them back.
void CBatchExportConfigDialog::RefillList(bool select) {
    HWND list = Item(IDC_BATCH_LIST);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const SBatchConfig& item : m_batch->Items()) {
        const std::string line = m_batch->FormatItemLine(item, false, false);
        const LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (at < 0)
            continue;
        ::SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(item.id));
        if (select)
            ::SendMessageA(list, LB_SETSEL, TRUE, at);
        HDC dc = ::GetDC(list);
        SIZE size{};
        // A list box does not work out the range of its horizontal scroll bar, so the widest line
        // measured sets it. The width only grows: after 300, a line of 250 changes nothing.
        if (dc && ::GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size) && size.cx > m_widestLine) {
            m_widestLine = size.cx;
            ::SendMessageA(list, LB_SETHORIZONTALEXTENT, WPARAM(m_widestLine), 0);
        }
        // A device context from GetDC has to be given back, also when the measuring failed.
        if (dc)
            ::ReleaseDC(list, dc);
    }
}

// Appends and selects the items whose ids lie above lastBefore, up to and including lastNow: 4 and
// 7 add the items 5, 6 and 7. The lines join the present selection, so callers that want just the
// new ones selected clear it first.
void CBatchExportConfigDialog::AddLinesAfter(int32_t lastBefore, int32_t lastNow) {
    HWND list = Item(IDC_BATCH_LIST);
    for (int32_t id = lastBefore + 1; id <= lastNow; ++id) {
        const SBatchConfig* item = m_batch->FindItem(id);
        // An id may have no item, because AddItem also uses one up when a placeholder movie cannot
        // be made.
        if (!item)
            continue;
        const std::string line = m_batch->FormatItemLine(*item, false, false);
        const LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (at >= 0) {
            ::SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(id));
            ::SendMessageA(list, LB_SETSEL, TRUE, at);
        }
    }
    ShowSelectionFormat();
    ShowSelectionInfo();
}

void CBatchExportConfigDialog::OnFormatChanged() {
    HWND list = Item(IDC_BATCH_LIST), format = Item(IDC_BATCH_FORMAT);
    const LRESULT chosen = ::SendMessageA(format, CB_GETCURSEL, 0, 0);
    if (chosen < 0)
        return;
    // The entry for no single format carries an id that no encoder has, so choosing it finds
    // nothing and leaves the items alone.
    const SEncoder* entry = GetEncoders().Find(int32_t(::SendMessageA(format, CB_GETITEMDATA, WPARAM(chosen), 0)));
    if (!entry)
        return;
    SEncoder templ;
    templ.AssignWithoutData(*entry);
    // The line numbers are kept because the refill below empties the selection; a format change
    // neither adds nor moves items, so the same numbers fit afterwards.
    const std::vector<int> lines = SelectedLines(list);
    for (int line : lines) {
        SBatchConfig* item = m_batch->FindItem(int32_t(::SendMessageA(list, LB_GETITEMDATA, WPARAM(line), 0)));
        // An item that already has the format is passed over and keeps its own encoder settings;
        // the others get the entry without any.
        if (item && item->encoder.id != templ.id)
            m_batch->ApplyEncoder(*item, templ);
    }
    RefillList(false);
    for (int line : lines)
        ::SendMessageA(list, LB_SETSEL, TRUE, line);
    ShowSelectionFormat();
    ShowSelectionInfo();
}

void CBatchExportConfigDialog::OnAddFiles() {
    std::vector<std::string> paths;
    if (!BrowseForImportFiles(&paths, IDS_ADD_FILES_TITLE, nullptr, nullptr, IDS_MOVIE_FILTER, 0, m_hWnd) ||
        paths.empty())
        return;
    ::SendMessageA(Item(IDC_BATCH_LIST), LB_SETSEL, FALSE, -1);
    // The call above deselected all lines (index -1 stands for the whole list), so at the end just
    // the added ones are selected.
    for (const std::string& path : paths) {
        // Read afresh for each path, because one project file can bring several items; the ids
        // from here up to the returned one are the new lines.
        const int32_t before = m_batch->GetLastItemId();
        int32_t id = -1;
        const HRESULT hr = m_batch->AddItem(BATCH_KIND_FILE, path.c_str(), nullptr, -1, nullptr, -1, &id);
        if (FAILED(hr)) {
            char text[600];
            std::snprintf(text, sizeof text, "Le fichier %s n'a pas pu être ajouté. Son format n'est pas pris en charge.",
                          path.c_str());
            Notice(text);
            continue;
        }
        // The call succeeded but gave no id: the file is of a known type and holds nothing to
        // convert. The loop goes on with the next path.
        if (id < 0) {
            Notice("Aucun objet convertible existant.");
            continue;
        }
        AddLinesAfter(before, id);
    }
    UpdateControlStates();
}

void CBatchExportConfigDialog::OnRemove() {
    HWND list = Item(IDC_BATCH_LIST);
    const std::vector<int> lines = SelectedLines(list);
    if (reqdlg::AskQuestion("Désirez-vous vraiment supprimer les commandes sélectionnées de la liste de conversion "
                            "par lots ?",
                            IDS_BUTTON_YES, IDS_BUTTON_NO, MB_ICONEXCLAMATION)) {
        // Removing an item leaves the other ids unchanged, so the data of the remaining lines
        // still names the right items during this loop.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            m_batch->RemoveItem(int32_t(::SendMessageA(list, LB_GETITEMDATA, WPARAM(*it), 0)));
    }
    // This closes the gaps: after removing 1 from 0, 1, 2, 3 the items are 0, 1, 2. The old line
    // data would now point at the wrong items, so the refill must follow at once. Both steps also
    // run when the question was declined.
    m_batch->RenumberItems();
    RefillList(false);
    // The refilled list has no selection, so the format box shows its entry for no selected order.
    ShowSelectionFormat();
    ::SetDlgItemTextA(m_hWnd, IDC_BATCH_DESCRIPTION, "");
    UpdateControlStates();
}

void CBatchExportConfigDialog::OnDuplicate() {
    HWND list = Item(IDC_BATCH_LIST);
    // The loop runs over a snapshot, so the copies that AddLinesAfter appends and selects are not
    // duplicated in turn.
    for (int line : SelectedLines(list)) {
        int32_t copy = -1;
        const int32_t before = m_batch->GetLastItemId();
        if (SUCCEEDED(m_batch->DuplicateItem(int32_t(::SendMessageA(list, LB_GETITEMDATA, WPARAM(line), 0)), &copy)))
            AddLinesAfter(before, copy);
    }
    UpdateControlStates();
}

void CBatchExportConfigDialog::OnImport() {
    char path[MAX_PATH] = {};
    if (!RunFileDialogID(path, IDS_BCF_IMPORT_TITLE, nullptr, nullptr, IDS_BCF_FILTER, 0))
        return;
    const int32_t before = m_batch->GetLastItemId();
    const HRESULT n = m_batch->LoadBatchFile(path);
    // Only a positive result means that items came in; otherwise the list and its selection stay
    // as they are. The new items are those with ids above the one noted before loading.
    if (n > 0) {
        ::SendMessageA(Item(IDC_BATCH_LIST), LB_SETSEL, FALSE, -1);
        AddLinesAfter(before, m_batch->GetLastItemId());
    }
    UpdateControlStates();
}

void CBatchExportConfigDialog::OnExport() {
    char path[MAX_PATH] = {};
    if (!RunFileDialogID(path, IDS_BCF_EXPORT_TITLE, nullptr, nullptr, IDS_BCF_FILTER, 0))
        return;
    // The extension is set before the test for an existing file, so that the test looks at the
    // name that will be written.
    if (!SetFileExtension(path, ".bcf", true))
        return;
    // An existing file is replaced only when the user agrees, and only when it can be deleted.
    struct stat st {};
    if (::stat(path, &st) == 0) {
        // The fixed words take fewer than 80 bytes, so a path of full length still fits.
        char text[MAX_PATH + 80];
        std::snprintf(text, sizeof text, "Le fichier \n'%s' \nexiste déjà ! Souhaitez-vous l'écraser ?", path);
        if (!reqdlg::AskQuestion(text, IDS_BUTTON_OVERWRITE, IDS_BUTTON_CANCEL, MB_ICONEXCLAMATION))
            return;
        if (!::DeleteFileA(path)) {
            Notice("Suppression du fichier impossible. Assurez-vous qu'il n'est plus en cours de traitement ou "
                   "attribuez un autre nom de fichier.");
            return;
        }
    }
    if (m_batch->SaveBatchFile(path) == BATCH_FILE_ITEMS_LEFT_OUT)
        Notice("La configuration n'a pas pu être exportée dans son intégralité. Les commandes de conversion dans la "
               "liste appartenant à un projet non sauvegardé et les commandes d'exportation d'objets isolés dans la "
               "première piste ont été sautées.");
}

// Takes paint messages alone from the queue. Clicks and keys stay there, so no command can start
// while the caller is still looping over its items. The loop ends when no window has an area left
// to repaint.
void CBatchExportConfigDialog::DispatchPaints() {
    MSG msg;
    while (PeekMessageKeepingQuit(&msg, nullptr, WM_PAINT, WM_PAINT))
        ::DispatchMessageA(&msg);
}

// Lets the user edit the first selected item and carries the result over to the others: its
// encoder and job become templates that are applied line by line. Questions about mixed formats
// and file names come before the edit. Each way out of the loop leads to the refresh at the end.
void CBatchExportConfigDialog::OnAdvancedSettings() {
    HWND list = Item(IDC_BATCH_LIST), format = Item(IDC_BATCH_FORMAT);
    const std::vector<int> lines = SelectedLines(list);
    if (lines.empty())
        return;
    const LRESULT chosen = ::SendMessageA(format, CB_GETCURSEL, 0, 0);
    int32_t formatId = chosen >= 0 ? int32_t(::SendMessageA(format, CB_GETITEMDATA, WPARAM(chosen), 0)) : -1;
    if (formatId == kNoSingleFormat)
        formatId = -1;
    const bool several = lines.size() > 1;
    bool keepNames = true, edited = false;
    SEncoder templEncoder;
    ExportJobParams templJob;
    InitExportJobParams(&templJob);
    for (int line : lines) {
        SBatchConfig* item = m_batch->FindItem(int32_t(::SendMessageA(list, LB_GETITEMDATA, WPARAM(line), 0)));
        if (!item)
            continue;
        // The selection has mixed formats, and the first item's format is offered for all of them.
        // Agreeing sets formatId, so the question comes once: with formats 3 and 7 selected, both
        // items end up with 3.
        if (formatId < 0) {
            char text[600];
            std::snprintf(text, sizeof text,
                          "Les commandes de conversion sélectionnées ont des formats cibles différents. Si vous "
                          "souhaitez poursuivre, tous les formats cibles seront modifiés en « %s ».",
                          item->encoder.name);
            if (reqdlg::AskQuestion(text, IDS_BUTTON_CONTINUE, IDS_BUTTON_CANCEL, MB_ICONQUESTION) != 1)
                break;
            formatId = item->encoder.id;
        }
        // File names are a question only with several lines, and it is settled before the first
        // edit, because EditItemSettings needs the answer.
        if (several && !edited) {
            const char* slash = std::strrchr(item->job.ejp_szTargetFile, '/');
            const std::string name = slash ? slash + 1 : item->job.ejp_szTargetFile;
            const std::string keep = LoadResStringDefault(IDS_BUTTON_KEEP_NAMES, "Laisser le nom de fichier inchangé");
            const std::string first =
                LoadResStringDefault(IDS_BUTTON_NAMES_OF_FIRST, "Nom du fichier à partir du premier fichier");
            const std::string text = FillPlaceholders(LoadResStringDefault(IDS_KEEP_NAMES_QUESTION, "%s %s %s %s"),
                                                      {name, keep, first, name});
            const int answer = AskThreeWayRemembered(text.c_str(), IDS_BUTTON_KEEP_NAMES, IDS_BUTTON_NAMES_OF_FIRST,
                                                     IDS_BUTTON_CANCEL, "CheckBatchFilenamemode", this, MB_ICONQUESTION);
            // Any other answer stops here, before an item has been changed.
            if (answer != REQ_ANSWER_FIRST && answer != REQ_ANSWER_SECOND)
                break;
            keepNames = answer == REQ_ANSWER_FIRST;
        }
        if (!edited) {
            if (const SEncoder* entry = GetEncoders().Find(formatId))
                templEncoder.AssignWithoutData(*entry);
            // Anything but S_OK, cancelling included, ends the loop. The item may already have
            // been given another encoder by then, so the lists below still have to be refreshed.
            if (m_batch->EditItemSettings(*item, formatId, several, keepNames) != S_OK)
                break;
            CBatchExporter::TakeEncoderOfItem(*item, &templEncoder);
            CBatchExporter::TakeJobOfItem(*item, &templJob);
            // From here on the format is the one the edited item really has.
            formatId = item->encoder.id;
            edited = true;
        }
        // The job template comes second: it replaces the item's job but keeps the folder and, if
        // wanted, the file name to which ApplyEncoder has just given the new extension.
        m_batch->ApplyEncoder(*item, templEncoder);
        CBatchExporter::ApplyJobTemplate(keepNames, *item, templJob);
        DispatchPaints();
    }
    RefillList(false);
    for (int line : lines)
        ::SendMessageA(list, LB_SETSEL, TRUE, line);
    ShowSelectionFormat();
    ShowSelectionInfo();
    UpdateControlStates();
}
