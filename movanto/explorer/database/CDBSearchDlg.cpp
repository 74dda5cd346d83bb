/*
 * Runs the media database search dialog: three rows of column, condition and value, a quick text,
 * media boxes, an and/or choice and a maximum are gathered in m_fields and given to BuildSearch on
 * OK. Choosing a column drives the rest of its row, as OnColumnChanged refills the lists and shows
 * the value control that fits the column's kind. kRows maps a row to its control ids for the
 * template, the handlers, reading and restoring. An earlier search comes back through
 * RestoreFromScanner, at once if the window exists and otherwise during OnInitDialog.
 */
#include "explorer/database/CDBSearchDlg.h"

#include "Extensions.h"
#include "core/TextHelpers.h"
#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <afxdialog.h>

#include <cstdio>
#include <cstdlib>

using namespace dbsearch;

namespace {

// The ids of the media boxes and the logic buttons are also the string ids of their captions in
// the template.
constexpr int kAudioBox = 6306, kPhotoBox = 6281, kVideoBox = 6282, kLogicAnd = 6301, kLogicOr = 6302,
              kQuickText = 6304, kMaximum = 6303, kJoiner0 = 6299, kJoiner1 = 6300;
constexpr UINT kWordOr = 6315, kWordAnd = 5206;

} // namespace

// The ids are not evenly spaced, and in the second and third rows the list's id is above the
// field's, so they cannot be computed from the row. The message map repeats some of them and has
// to be kept in step.
const CDBSearchDlg::RowControls CDBSearchDlg::kRows[3] = {
    {6286, 6287, 6288, 6289, 6307, 615}, {6290, 6291, 6293, 6292, 6298, 617}, {6294, 6295, 6297, 6296, 6305, 619}};

void RegisterSearchDialogTemplate() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = LoadResString(CDBSearchDlg::kTemplate);
    t.cx = 420;
    t.cy = 200;
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kQuickText, 8, 24, 200, 12);
    t.AddItem("Button", LoadResString(6306), WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kAudioBox, 216, 24, 60, 12);
    t.AddItem("Button", LoadResString(6281), WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kPhotoBox, 280, 24, 60, 12);
    t.AddItem("Button", LoadResString(6282), WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kVideoBox, 344, 24, 60, 12);
    for (int r = 0; r < 3; ++r) {
        const CDBSearchDlg::RowControls& c = CDBSearchDlg::kRows[r];
        const short y = static_cast<short>(48 + r * 34);
        t.AddItem(WC_COMBOBOXA, "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, c.column, 8, y,
                  110, 120);
        t.AddItem(WC_COMBOBOXA, "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, c.condition, 124, y, 80,
                  120);
        // The list, the text field and the date picker of a row share one place. The text field
        // alone starts visible; OnColumnChanged swaps them.
        t.AddItem(WC_COMBOBOXA, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, c.valueList, 210, y, 150, 120);
        t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, c.valueField, 210, y, 140, 12);
        t.AddItem(DATETIMEPICK_CLASSA, "", WS_TABSTOP, c.dateField, 210, y, 150, 12);
        // No UDS_SETBUDDYINT: the control does not write numbers into the field by itself,
        // SetValueText does, in the column's own format.
        t.AddItem(UPDOWN_CLASSA, "", UDS_ARROWKEYS, c.spin, 350, y, 10, 12);
        if (r < 2)
            t.AddItem("Static", LoadResString(kWordAnd), WS_VISIBLE, r == 0 ? kJoiner0 : kJoiner1, 8,
                      static_cast<short>(y + 16), 40, 10);
    }
    t.AddItem("Button", LoadResString(6301), WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kLogicAnd, 8, 156,
              40, 12);
    t.AddItem("Button", LoadResString(6302), WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, kLogicOr, 52, 156, 40, 12);
    t.AddItem("Edit", "100", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, kMaximum, 120, 156, 40, 12);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 300, 178, 50, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 360, 178, 50, 14);
    win32::RegisterDialogTemplate(CDBSearchDlg::kTemplate, t);
}

BEGIN_MESSAGE_MAP(CDBSearchDlg, CWOXRuvi_BeautyDialog)
ON_CBN_SELCHANGE(6286, &CDBSearchDlg::OnColumn0)
ON_CBN_SELCHANGE(6290, &CDBSearchDlg::OnColumn1)
ON_CBN_SELCHANGE(6294, &CDBSearchDlg::OnColumn2)
ON_BN_CLICKED(6301, &CDBSearchDlg::OnLogicClicked)
ON_BN_CLICKED(6302, &CDBSearchDlg::OnLogicClicked)
ON_EN_KILLFOCUS(6289, &CDBSearchDlg::OnValue0)
ON_EN_KILLFOCUS(6292, &CDBSearchDlg::OnValue1)
ON_EN_KILLFOCUS(6296, &CDBSearchDlg::OnValue2)
ON_NOTIFY_RANGE(UDN_DELTAPOS, 615, 619, &CDBSearchDlg::OnSpin)
END_MESSAGE_MAP()

CDBSearchDlg::CDBSearchDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(kTemplate, parent) {
    RegisterSearchDialogTemplate();
}

CDBSearchDlg::~CDBSearchDlg() = default;

// DDV_MinMaxInt has to follow the DDX call of its own control, since a failed check puts the focus
// on the control exchanged last. A failure throws, so quickText keeps its old value then.
void CDBSearchDlg::DoDataExchange(CDataExchange* pDX) {
    CWOXRuvi_BeautyDialog::DoDataExchange(pDX);
    DDX_Check(pDX, kAudioBox, m_fields.audio);
    DDX_Check(pDX, kPhotoBox, m_fields.photos);
    DDX_Check(pDX, kVideoBox, m_fields.videos);
    DDX_Radio(pDX, kLogicAnd, m_fields.logic);
    DDX_Text(pDX, kQuickText, m_quickText);
    DDX_Text(pDX, kMaximum, m_fields.maximum);
    DDV_MinMaxInt(pDX, m_fields.maximum, kMaximumLow, kMaximumHigh);
    if (pDX->m_bSaveAndValidate)
        m_fields.quickText = static_cast<const char*>(m_quickText);
}

BOOL CDBSearchDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TITLE_CAPTION", 0xFFFF);
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) ||
        !SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption"))
        return TRUE;
    for (int row = 0; row < 3; ++row) {
        FillColumnList(row);
        OnColumnChanged(row);
    }
    CheckRadioButton(kLogicAnd, kLogicOr, kLogicAnd);
    if (CWnd* quick = GetDlgItem(kQuickText))
        quick->SetFocus();
    // Set after the rows are filled, because OnColumnChanged reads the controls into m_fields and
    // would overwrite these with the state of the unchecked boxes. The restore follows for the
    // same reason and replaces these defaults.
    m_fields.audio = m_fields.photos = m_fields.videos = 1;
    if (m_restoreSource)
        Restore(*m_restoreSource);
    UpdateData(FALSE);
    OnLogicChanged();
    CenterWindow(AfxGetMainWnd());
    return FALSE; // the focus is set
}

void CDBSearchDlg::OnOK() {
    // A field that fails its check keeps the dialog open with the focus on that field.
    if (!UpdateData(TRUE))
        return;
    for (int row = 0; row < 3; ++row)
        ReadRow(row);
    OutputDebugStringA("ok\n");
    // When BuildSearch gives nothing, a scanner already held stays and takes the new fields. The
    // dialog closes with IDOK in either case.
    if (CDBSearchResultScanner* built = BuildSearch(m_fields))
        m_scanner.reset(built);
    if (m_scanner)
        m_scanner->CopyFields(m_fields);
    EndDialog(IDOK);
}

void CDBSearchDlg::Show(int id, bool visible) {
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

// CB_FINDSTRINGEXACT ignores case, so the entry found is compared again: "rock" is still added
// beside "Rock". An entry too long for the buffer counts as different.
void CDBSearchDlg::AddListText(int list, const std::string& text, LPARAM data) {
    const LRESULT found = SendDlgItemMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (found != CB_ERR) {
        char held[256] = {};
        if (SendDlgItemMessage(list, CB_GETLBTEXTLEN, WPARAM(found), 0) < LRESULT(sizeof held))
            SendDlgItemMessage(list, CB_GETLBTEXT, WPARAM(found), reinterpret_cast<LPARAM>(held));
        if (text == held)
            return; // exactly this text is there already
    }
    const LRESULT at = SendDlgItemMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The data goes to the index that CB_ADDSTRING returned, since a sorted list may not put the
    // text at the end.
    if (at >= 0)
        SendDlgItemMessage(list, CB_SETITEMDATA, WPARAM(at), data);
}

void CDBSearchDlg::AddListItem(int list, UINT textId, LPARAM data) { AddListText(list, LoadResString(textId), data); }

// A column's number serves as both its string id and its item data, which lets RestoreRow find the
// entry again by its text.
void CDBSearchDlg::FillColumnList(int row) {
    const int list = kRows[row].column;
    SendDlgItemMessage(list, CB_RESETCONTENT, 0, 0);
    for (int column : kOfferedColumns)
        AddListItem(list, static_cast<UINT>(column), column);
    SendDlgItemMessage(list, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(LoadResString(kNoSearch)));
}

int CDBSearchDlg::SelectedData(int list, int fallback) const {
    const LRESULT at = const_cast<CDBSearchDlg*>(this)->SendDlgItemMessage(list, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return fallback;
    return static_cast<int>(const_cast<CDBSearchDlg*>(this)->SendDlgItemMessage(list, CB_GETITEMDATA, WPARAM(at), 0));
}

std::string CDBSearchDlg::SelectedText(int list) const {
    auto* self = const_cast<CDBSearchDlg*>(this);
    const LRESULT at = self->SendDlgItemMessage(list, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return {};
    const LRESULT length = self->SendDlgItemMessage(list, CB_GETLBTEXTLEN, WPARAM(at), 0);
    if (length <= 0)
        return {};
    // One character more for the terminator that CB_GETLBTEXT writes, cut off again below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    self->SendDlgItemMessage(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string CDBSearchDlg::ControlText(int id) const {
    char text[32] = {}; // the value fields give at most 31 characters
    ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    return text;
}

// Fills the value list for the columns that have one and selects its first entry. For other
// columns the list stays empty.
void CDBSearchDlg::FillValueList(int row, int column) {
    const int list = kRows[row].valueList;
    SendDlgItemMessage(list, CB_RESETCONTENT, 0, 0);
    switch (column) {
    case kGenre: {
        IWOXDBCondition* visible = nullptr;
        IWOXDBRead* reader = nullptr;
        // 0 means success, and the chain stops at the first call that fails. Whatever was created
        // up to then is released below, so an early stop leaves nothing behind.
        if (CreateVisibilityCondition(&visible, 1, 1, 0) == 0 && CreateRead(visible, &reader) == 0 && reader &&
            reader->AddColumnOfInterest(woxdbcol::C_Genre, 1) == 0 && reader->Execute(-1) == 0) {
            // Hides the parameter of the same name inside this block; the list id was taken from
            // it above.
            IWOXDBDataSet* row = nullptr;
            while (reader->Fetch(&row) == 0 && row) {
                std::string genre;
                if (row->GetGenre(genre) == 0)
                    AddListText(list, genre, 0);
                row->Release();
            }
        }
        if (reader)
            reader->Release();
        if (visible)
            visible->Release();
        break;
    }
    case kType: {
        IWOXDBExtensions* extensions = nullptr;
        if (CreateExtensions(&extensions) == 0 && extensions && extensions->Select() == 0) {
            IWOXDBExtension* extension = nullptr;
            while (extensions->Next(&extension) == 0 && extension) {
                std::string text;
                int32_t id = 0;
                IWOXDBCondition* condition = nullptr;
                IWOXDBRead* reader = nullptr;
                int32_t rows = 0;
                // An extension is offered when at least one database row refers to it, which takes
                // a counting query per extension. Its id becomes the item data.
                if (extension->GetExtension(text) == 0 && extension->GetExtensionID(&id) == 0 &&
                    CreateIntColumnCondition(&condition, &woxdbcol::C_RefExtensionID, &id, 0) == 0 &&
                    CreateRead(condition, &reader) == 0 && reader && reader->Count(&rows) == 0 && rows > 0)
                    AddListText(list, text, id);
                if (reader)
                    reader->Release();
                if (condition)
                    condition->Release();
                extension->Release();
                extension = nullptr;
            }
        }
        if (extensions)
            extensions->Release();
        break;
    }
    case kContent:
        AddListItem(list, 6273, 1);
        AddListItem(list, 6278, 2);
        AddListItem(list, 6277, 4);
        AddListItem(list, 6308, 8);
        break;
    case kMediumType: case kModified: case kMediaCreated: case kFileCreated:
        for (int type : {3, 2, 5, 4})
            AddListItem(list, MediumTypeTextId(type), type);
        break;
    case kInfo:
        AddListItem(list, 6340, 0x200000);
        AddListItem(list, 6332, 0x10000);
        AddListItem(list, 6334, 0x20000);
        break;
    case kRating: {
        AddListText(list, "-", 0);
        std::string stars;
        // The item data is 51 per star, so three stars give 153 and five give 255; the dash above
        // stands for 0.
        for (int n = 1; n <= 5; ++n) {
            stars += " *";
            AddListText(list, stars, 51 * n);
        }
        break;
    }
    default:
        return;
    }
    SendDlgItemMessage(list, CB_SETCURSEL, 0, 0);
}

// Rebuilds a row after its column changed, and is also called directly at start and by RestoreRow.
// It empties the value field and the quick text, so callers that want to set either do so
// afterwards.
void CDBSearchDlg::OnColumnChanged(int row) {
    const RowControls& c = kRows[row];
    SetDlgItemTextA(c.valueField, "");
    const int column = SelectedData(c.column, kNoSearch);
    const Kind kind = KindOf(column);
    FillValueList(row, column);
    const bool enabled = column != kNoSearch;
    // The column list stays enabled even for kNoSearch; otherwise the row could not be brought
    // back into use.
    for (int id : {c.column, c.condition, c.valueList, c.valueField, c.dateField, c.spin})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(id == c.column || enabled);
    Show(c.valueField, kind == Kind::Number || kind == Kind::Text || kind == Kind::None);
    Show(c.valueList, kind == Kind::List);
    Show(c.dateField, kind == Kind::Date);
    Show(c.spin, kind == Kind::Number);
    if (kind == Kind::Date) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        SendDlgItemMessage(c.dateField, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
    }
    // For kNoSearch the old conditions stay in the disabled list; for any other column they are
    // replaced, with the comparator as item data.
    if (enabled) {
        SendDlgItemMessage(c.condition, CB_RESETCONTENT, 0, 0);
        Comparison offered[5];
        const int n = ComparisonsFor(column, offered);
        for (int i = 0; i < n; ++i) {
            const LRESULT at = SendDlgItemMessage(c.condition, CB_ADDSTRING, 0,
                                                  reinterpret_cast<LPARAM>(LoadResString(offered[i].textId)));
            if (at >= 0)
                SendDlgItemMessage(c.condition, CB_SETITEMDATA, WPARAM(at), offered[i].comparator);
        }
        SendDlgItemMessage(c.condition, CB_SETCURSEL, 0, 0);
    }
    SpinRange range{};
    if (SpinRangeOf(column, &range)) {
        SendDlgItemMessage(c.spin, UDM_SETRANGE32, WPARAM(range.low), LPARAM(range.high));
        SendDlgItemMessage(c.spin, UDM_SETPOS32, 0, LPARAM(range.start));
        if (kind == Kind::Number)
            SetValueText(row, range.start);
    }
    // Choosing an advanced column clears the quick search.
    UpdateData(TRUE);
    // The exchange before this saves what the other controls hold, as the one after it writes all
    // fields back and would otherwise undo unsaved input.
    m_quickText.Empty();
    m_fields.quickText.clear();
    UpdateData(FALSE);
}

void CDBSearchDlg::SetValueText(int row, int position) {
    const int column = SelectedData(kRows[row].column, kNoSearch);
    const std::string text = SpinValueText(column, position);
    if (!text.empty())
        SetDlgItemTextA(kRows[row].valueField, text.c_str());
    char trace[32];
    std::snprintf(trace, sizeof trace, "Spinpos %i\n", position);
    OutputDebugStringA(trace);
}

// UDN_DELTAPOS arrives before the spin moves, so the new position is iPos + iDelta: 5 with a delta
// of 1 shows the text for 6. Ids 616 and 618 fall in the message range but match no row.
void CDBSearchDlg::OnSpin(UINT id, NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    for (int row = 0; row < 3; ++row)
        if (static_cast<int>(id) == kRows[row].spin) {
            SetValueText(row, change->iPos + change->iDelta);
            break;
        }
    *result = 0; // the change is allowed
}

void CDBSearchDlg::OnSpinDelta(int row, int delta) {
    const int position = static_cast<int>(SendDlgItemMessage(kRows[row].spin, UDM_GETPOS32, 0, 0));
    SetValueText(row, position + delta);
}

// The way back from text to spin, so that the next arrow click goes on from the typed value. A
// negative position means the text has none, and the spin stays.
void CDBSearchDlg::OnValueEdited(int row) {
    const int column = SelectedData(kRows[row].column, kNoSearch);
    const int position = SpinPositionForText(column, ControlText(kRows[row].valueField));
    if (position >= 0)
        SendDlgItemMessage(kRows[row].spin, UDM_SETPOS32, 0, LPARAM(position));
}

void CDBSearchDlg::OnLogicChanged() {
    const int logic = IsDlgButtonChecked(kLogicOr) ? 1 : 0;
    m_fields.logic = logic;
    const char* word = LoadResString(logic == 1 ? kWordOr : kWordAnd);
    SetDlgItemTextA(kJoiner0, word);
    SetDlgItemTextA(kJoiner1, word);
}

// The input is cleared first, so nothing of an earlier read survives. For a list both the text and
// the item data are kept; RestoreRow selects by the text.
void CDBSearchDlg::ReadRow(int row) {
    const RowControls& c = kRows[row];
    RowInput& input = m_fields.rows[row];
    input = RowInput{};
    if (!GetDlgItem(c.column) || !GetDlgItem(c.condition))
        return;
    input.column = SelectedData(c.column, kNoSearch);
    input.comparator = SelectedData(c.condition, -1);
    switch (KindOf(input.column)) {
    case Kind::List:
        input.value = SelectedText(c.valueList);
        input.listData = SelectedData(c.valueList, 0);
        break;
    case Kind::Date:
        SendDlgItemMessage(c.dateField, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&input.date));
        break;
    default:
        input.value = ControlText(c.valueField);
        break;
    }
}

// Scanners of another type are ignored. Without a window there are no controls to fill, so the
// scanner is noted and OnInitDialog reads it.
void CDBSearchDlg::RestoreFromScanner(IScanner* scanner) {
    auto* search = dynamic_cast<CDBSearchResultScanner*>(scanner);
    if (!search)
        return;
    if (!m_hWnd) {
        m_restoreSource = search;
        return;
    }
    Restore(*search);
    UpdateData(FALSE);
    // Comes after UpdateData(FALSE), because it reads the radio buttons which that call has just
    // set.
    OnLogicChanged();
}

// The rows come first: RestoreRow can call OnColumnChanged, which reads the controls into m_fields
// and clears the quick text. Set earlier, the fields below would be lost.
void CDBSearchDlg::Restore(const CDBSearchResultScanner& from) {
    for (int row = 0; row < 3; ++row)
        RestoreRow(row, from);
    m_fields.audio = from.Audio();
    m_fields.photos = from.Photos();
    m_fields.videos = from.Videos();
    m_fields.logic = from.Logic();
    m_fields.maximum = from.Maximum();
    m_fields.quickText = from.QuickText();
    m_quickText = from.QuickText().c_str();
}

void CDBSearchDlg::RestoreRow(int row, const CDBSearchResultScanner& from) {
    const RowControls& c = kRows[row];
    const SearchRow& stored = from.Row(row);
    if (stored.column != -1) {
        SendDlgItemMessage(c.column, CB_SELECTSTRING, WPARAM(-1),
                           reinterpret_cast<LPARAM>(LoadResString(static_cast<UINT>(stored.column))));
        // Selecting by message sends no CBN_SELCHANGE, so the handler is called by hand. It must
        // run before the value and condition are restored, since it clears the field and refills
        // both lists.
        OnColumnChanged(row);
    }
    switch (KindOf(stored.column)) {
    case Kind::List:
        if (SendDlgItemMessage(c.valueList, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(stored.value.c_str())) <
            0)
            SetDlgItemTextA(c.valueList, stored.value.c_str());
        break;
    case Kind::Date: {
        // The date is stored as the decimal text of a 64-bit file time and split into low and high
        // halves: 4294967297 gives 1 and 1. If the conversion fails, the picker keeps its present
        // date.
        const unsigned long long units = std::strtoull(stored.value.c_str(), nullptr, 10);
        FILETIME time{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
        SYSTEMTIME date{};
        if (FileTimeToSystemTime(&time, &date))
            SendDlgItemMessage(c.dateField, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
        break;
    }
    default:
        SetDlgItemTextA(c.valueField, stored.value.c_str());
        break;
    }
    if (stored.column == kNoSearch)
        return;
    const LRESULT count = SendDlgItemMessage(c.condition, CB_GETCOUNT, 0, 0);
    // Conditions are matched by comparator and not by text. If none matches, the selection stays
    // as it was.
    for (LRESULT i = 0; i < count; ++i)
        if (SendDlgItemMessage(c.condition, CB_GETITEMDATA, WPARAM(i), 0) == stored.comparator) {
            SendDlgItemMessage(c.condition, CB_SETCURSEL, WPARAM(i), 0);
            break;
        }
}
