/*
 * Lets the user set where a recording starts and where it ends, or how long it lasts, as a single
 * number of units or as hours, minutes, seconds and frames. A change in an edit, radio button or
 * the mode list reaches OnCommand, and UpdateAll then reads the start group, followed by the
 * second group, into m_start and m_end and rewrites the derived fields. The start comes first
 * because a length is added to it. m_updating keeps those rewrites from starting another pass, and
 * m_lengthShown records whether the second group's timecode fields hold a length or an end
 * position.
 */
#include "capture/DVRecordTime.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "capture/CaptureSystemUtilities.h"
#include "core/AppServices.h"

#include "win32/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const DWORD kText = SS_LEFT | WS_VISIBLE;
const DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
const DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

// Called from the constructor, so the template is registered before the dialog window is created
// from its ID. Later constructions find it and return at once.
void RegisterRecordTimeTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_DV_RECORD_TIME)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 250;
    t.cy = 150;
    t.caption = "Indiquer départ / fin de l'enregistrement";
    t.AddItem("Static", "Indiquer départ / fin de l'enregistrement", kText, 4284, 7, 4, 236, 10);
    // The start.
    t.AddItem("Static", "Début de l'enregistrement", kText, -1, 7, 18, 120, 10);
    // WS_GROUP here and on the first edit below encloses the two radio buttons, so checking one
    // clears its partner and leaves the pair of the second group alone.
    t.AddItem("Button", "ATN", kRadio | WS_GROUP, IDC_DVTIME_START_ATN_RADIO, 7, 30, 40, 10);
    t.AddItem("Button", "Timecode", kRadio, IDC_DVTIME_START_TC_RADIO, 7, 44, 50, 10);
    t.AddItem("Edit", "", kEdit | WS_GROUP, IDC_DVTIME_START_ATN, 62, 29, 60, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_START_HOURS, 62, 43, 14, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_START_MINUTES, 80, 43, 18, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_START_SECONDS, 102, 43, 18, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_START_FRAMES, 124, 43, 18, 12);
    // The end or the length.
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE,
              IDC_DVTIME_MODE, 7, 62, 140, 60);
    t.AddItem("Button", "ATN", kRadio | WS_GROUP, IDC_DVTIME_END_ATN_RADIO, 7, 80, 40, 10);
    t.AddItem("Button", "Timecode", kRadio, IDC_DVTIME_END_TC_RADIO, 7, 94, 50, 10);
    t.AddItem("Edit", "", kEdit | WS_GROUP, IDC_DVTIME_END_ATN, 62, 79, 60, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_END_HOURS, 62, 93, 14, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_END_MINUTES, 80, 93, 18, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_END_SECONDS, 102, 93, 18, 12);
    t.AddItem("Edit", "", kEdit, IDC_DVTIME_END_FRAMES, 124, 93, 18, 12);
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, IDOK, 130, 130, 55, 14);
    t.AddItem("Button", "Annuler", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, IDCANCEL, 189, 130, 55, 14);
    win32::RegisterDialogTemplate(IDD_DV_RECORD_TIME, t);
}

// The radio buttons and edits of both groups, start and end, whose notices trigger an update. The
// mode list is tested separately in OnCommand because it reports with CBN_SELCHANGE.
const int kStartIds[] = {IDC_DVTIME_START_ATN_RADIO, IDC_DVTIME_START_TC_RADIO, IDC_DVTIME_START_ATN,
                         IDC_DVTIME_START_HOURS,     IDC_DVTIME_START_MINUTES,  IDC_DVTIME_START_SECONDS,
                         IDC_DVTIME_START_FRAMES,    IDC_DVTIME_END_ATN_RADIO,  IDC_DVTIME_END_TC_RADIO,
                         IDC_DVTIME_END_ATN,         IDC_DVTIME_END_HOURS,      IDC_DVTIME_END_MINUTES,
                         IDC_DVTIME_END_SECONDS,     IDC_DVTIME_END_FRAMES};

// Empty text or text without a leading number reads as 0; "12x" reads as 12.
int ItemInt(const CWnd* dialog, int id) {
    CString text;
    SafeGetWindowText(dialog->GetDlgItem(id), text);
    return std::atoi(text.GetString());
}

// Written only when it reads otherwise, so the caret of a field being typed into stays.
void SetIfDiffers(const CWnd* dialog, int id, const char* text) {
    CString shown;
    SafeGetWindowText(dialog->GetDlgItem(id), shown);
    if (std::strcmp(shown.GetString(), text) != 0)
        SafeSetDlgItemText(dialog, id, text);
}

void SetIntIfDiffers(const CWnd* dialog, int id, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    SetIfDiffers(dialog, id, text);
}

} // namespace

namespace dvtime {

// Fields count from 0: hours, minutes, seconds, frames. Frames run from 0 to one less than the
// whole part of the rate: at 25.0 a typed 30 becomes 24, while 24 stays. A rate below 1 is taken
// as 1, which leaves frame 0 as the sole valid value.
int ClampTimecodeField(int field, int value, double frameRate) {
    if (value < 0)
        return 0;
    switch (field) {
    case 0:
        return std::min(value, 4);
    case 1:
    case 2:
        return std::min(value, 59);
    default: {
        const int whole = std::max(1, int(frameRate));
        return value >= whole ? whole - 1 : value;
    }
    }
}

} // namespace dvtime

BEGIN_MESSAGE_MAP(CDVRecordTime, CWOXRuvi_BeautyDialog)
END_MESSAGE_MAP()

CDVRecordTime::CDVRecordTime(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_DV_RECORD_TIME, parent) {
    RegisterRecordTimeTemplate();
}

BOOL CDVRecordTime::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription("CDVRecordTime.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    // Writing an edit sends EN_CHANGE straight back to OnCommand. Without the flag, filling in the
    // start would run an update that reads the still empty end edit as 0 and overwrites m_end
    // before it has been shown.
    m_updating = true;
    for (int id : {IDC_DVTIME_START_ATN, IDC_DVTIME_END_ATN})
        if (CWnd* edit = GetDlgItem(id))
            edit->SendMessage(EM_LIMITTEXT, 10);
    for (int id : {IDC_DVTIME_START_HOURS, IDC_DVTIME_END_HOURS})
        if (CWnd* edit = GetDlgItem(id))
            edit->SendMessage(EM_LIMITTEXT, 1);
    for (int id : {IDC_DVTIME_START_MINUTES, IDC_DVTIME_START_SECONDS, IDC_DVTIME_START_FRAMES,
                   IDC_DVTIME_END_MINUTES, IDC_DVTIME_END_SECONDS, IDC_DVTIME_END_FRAMES})
        if (CWnd* edit = GetDlgItem(id))
            edit->SendMessage(EM_LIMITTEXT, 2);
    SafeCheckDlgButton(this, IDC_DVTIME_START_ATN_RADIO, BST_CHECKED);
    SafeCheckDlgButton(this, IDC_DVTIME_END_ATN_RADIO, BST_CHECKED);
    SetIntIfDiffers(this, IDC_DVTIME_START_ATN, m_start);
    SetIntIfDiffers(this, IDC_DVTIME_END_ATN, m_end);
    // The two readings of the second group, each known by its item data: the list sorts them.
    if (CWnd* combo = GetDlgItem(IDC_DVTIME_MODE)) {
        const struct {
            const char* text;
            int mode;
        } modes[] = {{"Fin de l'enregistrement", dvtime::kEndMode},
                     {"Durée de l'enregistrement", dvtime::kLengthMode}};
        // CB_ADDSTRING returns the sorted position, and the second insertion can move the first
        // entry. The item data moves with its entry, so the default is looked up by data once both
        // are in, not by a fixed index.
        for (const auto& m : modes) {
            const LRESULT at = combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.text));
            if (at >= 0)
                combo->SendMessage(CB_SETITEMDATA, WPARAM(at), LPARAM(m.mode));
        }
        const LRESULT count = combo->SendMessage(CB_GETCOUNT);
        for (LRESULT i = 0; i < count; ++i)
            if (combo->SendMessage(CB_GETITEMDATA, WPARAM(i)) == dvtime::kEndMode)
                combo->SendMessage(CB_SETCURSEL, WPARAM(i));
    }
    m_lengthShown = false;
    m_updating = false;
    UpdateAll();
    return TRUE;
}

// A missing list or one with no selection counts as end mode.
int CDVRecordTime::Mode() const {
    CWnd* combo = GetDlgItem(IDC_DVTIME_MODE);
    if (!combo)
        return dvtime::kEndMode;
    const LRESULT at = combo->SendMessage(CB_GETCURSEL);
    if (at < 0)
        return dvtime::kEndMode;
    return combo->SendMessage(CB_GETITEMDATA, WPARAM(at)) == dvtime::kLengthMode ? dvtime::kLengthMode
                                                                                 : dvtime::kEndMode;
}

void CDVRecordTime::ShowUnits(const Group& group, int32_t units) {
    SetIntIfDiffers(this, group.atn, units);
}

void CDVRecordTime::ShowTimecode(const Group& group, int32_t units) {
    int values[4] = {};
    DvUnitsToTimecode(uint32_t(std::max(units, 0)), m_frameRate, &values[0], &values[1], &values[2],
                      &values[3]);
    for (int i = 0; i < 4; ++i)
        SetIntIfDiffers(this, group.fields[i], values[i]);
}

// The checked radio button decides which half is the source; the other half is disabled and
// rewritten from it. The radio buttons are enabled again here because length mode disables them.
int32_t CDVRecordTime::ReadGroup(const Group& group) {
    const bool byAtn = SafeIsDlgButtonChecked(this, group.atnRadio) != 0;
    SafeEnableDlgItem(this, group.atnRadio, TRUE);
    SafeEnableDlgItem(this, group.tcRadio, TRUE);
    SafeEnableDlgItem(this, group.atn, byAtn);
    for (int id : group.fields)
        SafeEnableDlgItem(this, id, !byAtn);
    if (byAtn) {
        const int32_t units = std::max(0, ItemInt(this, group.atn));
        ShowTimecode(group, units);
        return units;
    }
    int values[4];
    for (int i = 0; i < 4; ++i) {
        const int typed = ItemInt(this, group.fields[i]);
        values[i] = dvtime::ClampTimecodeField(i, typed, m_frameRate);
        // Compared as numbers, so a field the user has just emptied reads as 0 and stays empty,
        // while minutes typed as 75 are replaced by 59.
        if (values[i] != typed)
            SetIntIfDiffers(this, group.fields[i], values[i]);
    }
    const int64_t units = DvTimecodeToUnits(values[0], values[1], values[2], values[3], m_frameRate);
    const int32_t position = units < 0 ? 0 : int32_t(units);
    ShowUnits(group, position);
    return position;
}

void CDVRecordTime::UpdateStart() {
    const Group start{IDC_DVTIME_START_ATN_RADIO,
                      IDC_DVTIME_START_TC_RADIO,
                      IDC_DVTIME_START_ATN,
                      {IDC_DVTIME_START_HOURS, IDC_DVTIME_START_MINUTES, IDC_DVTIME_START_SECONDS,
                       IDC_DVTIME_START_FRAMES}};
    m_start = ReadGroup(start);
}

void CDVRecordTime::UpdateSecond() {
    const Group end{
        IDC_DVTIME_END_ATN_RADIO,
        IDC_DVTIME_END_TC_RADIO,
        IDC_DVTIME_END_ATN,
        {IDC_DVTIME_END_HOURS, IDC_DVTIME_END_MINUTES, IDC_DVTIME_END_SECONDS, IDC_DVTIME_END_FRAMES}};
    if (Mode() == dvtime::kEndMode) {
        // The timecode fields still hold the length at this point, so ReadGroup must not run: with
        // the timecode button checked, a start of 1000 and a length of 500 units, it would take
        // 500 as the end. The unit edit holds the right value, 1500, because length mode keeps it
        // up to date.
        if (m_lengthShown) {
            // Back from the length: the edits show the end again, from the track position.
            m_end = std::max(0, ItemInt(this, end.atn));
            ShowTimecode(end, m_end);
            m_lengthShown = false;
            const bool byAtn = SafeIsDlgButtonChecked(this, end.atnRadio) != 0;
            for (int id : {end.atnRadio, end.tcRadio})
                SafeEnableDlgItem(this, id, TRUE);
            SafeEnableDlgItem(this, end.atn, byAtn);
            for (int id : end.fields)
                SafeEnableDlgItem(this, id, !byAtn);
            return;
        }
        m_end = ReadGroup(end);
        return;
    }
    // The length: typed as a time code only, the end follows it.
    for (int id : {end.atnRadio, end.tcRadio, end.atn})
        SafeEnableDlgItem(this, id, FALSE);
    for (int id : end.fields)
        SafeEnableDlgItem(this, id, TRUE);
    // On the first pass after the switch the fields still show the end as a timecode, so they are
    // converted to a length instead of being read as one. With an end of 800 and a start of 1000
    // they show zeros and m_end stays 800; the next pass reads length 0 and moves the end to 1000.
    if (!m_lengthShown) {
        m_start = std::max(0, ItemInt(this, IDC_DVTIME_START_ATN));
        m_end = std::max(0, ItemInt(this, end.atn));
        if (m_end > m_start) {
            ShowTimecode(end, m_end - m_start);
        } else {
            for (int id : end.fields)
                SetIfDiffers(this, id, "0");
        }
    } else {
        // Later passes keep the length and move the end: with a length of 500 units, changing the
        // start from 1000 to 2000 moves the end from 1500 to 2500.
        const int64_t length =
            DvTimecodeToUnits(ItemInt(this, end.fields[0]), ItemInt(this, end.fields[1]),
                              ItemInt(this, end.fields[2]), ItemInt(this, end.fields[3]), m_frameRate);
        // A negative conversion result leaves the end as it was. The sum is formed in 64 bits and
        // capped, so a late start plus a long length cannot wrap to a negative position.
        if (length >= 0) {
            m_end = int32_t(std::min<int64_t>(int64_t(m_start) + length, INT32_MAX));
            ShowUnits(end, m_end);
        }
    }
    m_lengthShown = true;
}

// The edits written during a pass notify the dialog before the write returns; those nested calls
// end here, so a pass never reads half-written fields.
void CDVRecordTime::UpdateAll() {
    if (m_updating)
        return;
    m_updating = true;
    UpdateStart();
    UpdateSecond();
    m_updating = false;
}

BOOL CDVRecordTime::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Notices caused by the dialog's own writes are also consumed here, though UpdateAll ignores
    // them. Other commands, OK and Cancel among them, go to the base class.
    const bool ours = std::find(std::begin(kStartIds), std::end(kStartIds), id) != std::end(kStartIds);
    if ((ours && (code == EN_CHANGE || code == BN_CLICKED)) ||
        (id == IDC_DVTIME_MODE && code == CBN_SELCHANGE)) {
        UpdateAll();
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CDVRecordTime::OnOK() {
    // Another pass settles m_end first, since the switch to length mode can leave it before the
    // start. Equal positions are refused too, so a zero length shows the message and keeps the
    // dialog open.
    UpdateAll();
    if (!(m_start < m_end)) {
        ShowMessageByID(147, MB_OK | MB_ICONSTOP);
        return;
    }
    CWOXRuvi_BeautyDialog::OnOK();
}
