/*
 * Drives a modeless window in which the user picks a day's guide programmes for timed recording
 * and adds, edits or deletes entries of a CTimerRecordList. ToggleEPGDialog creates or deletes the
 * one CEPGDlg object, and Show makes its window when there is none, so the timer command has an
 * effect only after the toggle. Changes go straight into the list; a deep copy taken when the
 * window opens lets Cancel put the old entries back. Both list boxes carry bare pointers into the
 * guide or the recording list and are refilled after changes. The modal manual dialog fills an
 * entry that its caller owns, while the advanced dialog writes to ProgramValues directly.
 */
#include "television/EPGDlg.h"

#include "capture/CaptureEngine.h"
#include "television/ChannelStoreRegistration.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProgramSettings.h"
#include "television/ChannelListDlg.h"
#include "television/ChannelStore.h"
#include "television/GuideData.h"
#include "television/TelevisionRecorderServices.h"
#include "television/TimerRecordings.h"

#include <win32/datetimeformat.h>
#include <win32/dialog.h>
#include <win32/localeinfo.h>
#include <win32/wallclock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kNumber = kEdit | ES_NUMBER;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
constexpr DWORD kDropList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

constexpr UINT kTimerCommand = 34379;
// The seven day buttons need consecutive ids, since OnCommand turns an id into a day offset by
// subtraction: 5429 is today and 5431 is the day after tomorrow.
constexpr int kDayFirst = 5429, kDayLast = 5435;
constexpr int kChannelList = 409;
constexpr int kProgrammeList = 5270, kRecordList = 5271;
constexpr int kRecord = 5292, kDetails = 408, kManual = 415, kDelete = 413, kEditEntry = 414,
              kAdvanced = 6037;
constexpr int kChannel = 261, kRepetition = 262, kStartButton = 189, kEndButton = 194, kTimeShift = 5988;
constexpr int kStartHour = 4145, kStartMinute = 4146, kEndHour = 195, kEndMinute = 4147, kTitle = 542,
              kPath = 192, kStartCalendar = 4139, kEndCalendar = 4141, kNext = 5566, kPrevious = 5678;
// kEndCorrection is used in two templates: the manual dialog hides its field, and the advanced
// dialog is where the value can be changed.
constexpr int kSwitchOff = 6040, kGuideByDvb = 7484, kGuideByInternet = 7485, kEndCorrection = 5680,
              kStartCorrection = 7490;

// Non-null means that the object exists, not that its window is open; IsEPGDialogOpen tests both.
// ToggleEPGDialog owns it.
CEPGDlg* g_epgDialog = nullptr; // GUI thread only

// An empty resource string counts as missing, so a button or line does not end up blank when the
// string table has an empty entry.
const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

// Each dialog's constructor calls this, so any of the three may come first. All templates are
// registered in one go, which is why finding the first one is enough to return early.
void RegisterTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EPG_TIMER)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | WS_CLIPCHILDREN;
    t.caption = "Timer";
    t.cx = 440;
    t.cy = 270;
    t.AddItem("Button", "Auj.'hui", kPush, kDayFirst, 8, 6, 40, 14);
    // The first button is wider than the others, hence the extra 12 units: day 1 starts at x = 8 +
    // 32 + 12 = 52, just past the first button's end at 48, and day 6 starts at 212. The captions
    // stay empty until CEPGDlg::OnInitDialog writes the day names.
    for (int i = 1; i < 7; ++i)
        t.AddItem("Button", "", kPush, kDayFirst + i, static_cast<short>(8 + 32 * i + 12), 6, 30, 14);
    t.AddItem("Static", "", kLabel, 5269, 8, 24, 150, 12);
    t.AddItem("Button", "Liste des chaînes...", kPush, kChannelList, 160, 22, 60, 14);
    t.AddItem("Button", "Actualiser", kPush, 416, 8, 38, 60, 14);
    t.AddItem("msctls_progress32", "", 0, 5401, 72, 40, 110, 10);
    t.AddItem("Static", " ", 0, 7133, 186, 40, 34, 10);
    t.AddItem("ListBox", "", kList, kProgrammeList, 8, 56, 212, 170);
    t.AddItem("Button", "Enregistrer", kPush, kRecord, 8, 230, 60, 14);
    t.AddItem("Button", "Plus d'infos...", kPush | WS_DISABLED, kDetails, 72, 230, 60, 14);
    t.AddItem("Static", "Liste d'enregistrements", kLabel, 5289, 228, 8, 204, 10);
    t.AddItem("ListBox", "", kList, kRecordList, 228, 22, 204, 186);
    t.AddItem("Button", "Programmation manuelle", kPush, kManual, 228, 212, 90, 14);
    t.AddItem("Button", "Éditer", kPush, kEditEntry, 322, 212, 40, 14);
    t.AddItem("Button", "Supprimer", kPush, kDelete, 366, 212, 46, 14);
    t.AddItem("Button", "Avancé", kPush, kAdvanced, 228, 230, 50, 14);
    t.AddItem("Button", "OK", kPush | BS_DEFPUSHBUTTON, IDOK, 282, 250, 46, 14);
    t.AddItem("Button", "Annuler", kPush, IDCANCEL, 332, 250, 46, 14);
    t.AddItem("Button", "Aide", kPush | WS_DISABLED, 57670, 382, 250, 46, 14);
    win32::RegisterDialogTemplate(IDD_EPG_TIMER, t);

    win32::DialogTemplate m;
    m.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    m.caption = "Programmation manuelle";
    m.cx = 300;
    m.cy = 200;
    m.AddItem("Static", "Émetteur :", kLabel, -1, 8, 8, 60, 10);
    m.AddItem("ComboBox", "", kDropList, kChannel, 72, 6, 150, 100);
    m.AddItem("Static", "Répétition :", kLabel, -1, 8, 26, 60, 10);
    m.AddItem("ComboBox", "", kDropList, kRepetition, 72, 24, 150, 100);
    m.AddItem("Button", "Démarrer", kPush, kStartButton, 8, 44, 80, 14);
    m.AddItem("Edit", "", kNumber, kStartHour, 92, 44, 20, 14);
    m.AddItem("Edit", "", kNumber, kStartMinute, 116, 44, 20, 14);
    m.AddItem("Button", "Fin", kPush, kEndButton, 148, 44, 80, 14);
    m.AddItem("Edit", "", kNumber, kEndHour, 232, 44, 20, 14);
    m.AddItem("Edit", "", kNumber, kEndMinute, 256, 44, 20, 14);
    m.AddItem("Static", "Titre :", kLabel, -1, 8, 66, 60, 10);
    m.AddItem("Edit", "", kEdit, kTitle, 72, 64, 220, 14);
    // The calendars lie over the title and path fields, from y = 62 down to 162. They are
    // therefore kept hidden until a date button opens one, and the title is hidden for that time.
    m.AddItem("SysMonthCal32", "", WS_TABSTOP, kStartCalendar, 8, 62, 140, 100);
    m.AddItem("SysMonthCal32", "", WS_TABSTOP, kEndCalendar, 148, 62, 140, 100);
    m.AddItem("Static", "Fichier :", kLabel, -1, 8, 86, 60, 10);
    m.AddItem("Edit", "", kEdit, kPath, 72, 84, 196, 14);
    m.AddItem("Button", "...", kPush | WS_DISABLED, 4140, 272, 84, 20, 14);
    m.AddItem("Button", "Enregistr. Timeshift", kCheck, kTimeShift, 72, 104, 120, 12);
    m.AddItem("Static", "Correction (min) :", 0, 5565, 8, 122, 60, 10);
    m.AddItem("Edit", "", kNumber, kEndCorrection, 72, 120, 20, 14);
    m.AddItem("Static", "Espace disque disponible :", kLabel, 9291, 8, 140, 100, 10);
    m.AddItem("Static", "", kLabel, 968, 110, 140, 100, 10);
    m.AddItem("Button", "<", kPush, kPrevious, 8, 178, 20, 14);
    m.AddItem("Button", ">", kPush, kNext, 32, 178, 20, 14);
    m.AddItem("Button", "OK", kPush | BS_DEFPUSHBUTTON, IDOK, 190, 178, 50, 14);
    m.AddItem("Button", "Annuler", kPush, IDCANCEL, 244, 178, 50, 14);
    win32::RegisterDialogTemplate(IDD_EPG_MANUAL_EDIT, m);

    win32::DialogTemplate a;
    a.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    a.caption = "Avancé";
    a.cx = 220;
    a.cy = 120;
    a.AddItem("Button", "Éteindre l'ordinateur", kCheck, kSwitchOff, 8, 8, 200, 12);
    a.AddItem("Button", "", WS_TABSTOP | BS_AUTOCHECKBOX, 6039, 8, 22, 200, 12);
    a.AddItem("Button", "Mise à jour EPG via DVB", kCheck, kGuideByDvb, 8, 36, 200, 12);
    a.AddItem("Button", "Mise à jour EPG via Internet", kCheck, kGuideByInternet, 8, 50, 200, 12);
    a.AddItem("Static", "Fin d'enregistr. (min) :", kLabel, -1, 8, 68, 100, 10);
    a.AddItem("Edit", "", kNumber, kEndCorrection, 112, 66, 30, 14);
    a.AddItem("Static", "Début d'enregistr. (min) :", kLabel, -1, 8, 84, 100, 10);
    a.AddItem("Edit", "", kNumber, kStartCorrection, 112, 82, 30, 14);
    a.AddItem("Button", "OK", kPush | BS_DEFPUSHBUTTON, IDOK, 108, 102, 50, 14);
    a.AddItem("Button", "Annuler", kPush, IDCANCEL, 162, 102, 50, 14);
    win32::RegisterDialogTemplate(IDD_EPG_ADVANCED_OPTIONS, a);
}

// A control that is absent reads as an empty text, which LeadingNumber in turn reads as 0.
CString ItemText(CWnd* dialog, int id) {
    CString text;
    if (CWnd* w = dialog->GetDlgItem(id))
        w->GetWindowText(text);
    return text;
}

void SetItemText(CWnd* dialog, int id, const char* text) {
    if (CWnd* w = dialog->GetDlgItem(id))
        w->SetWindowText(text);
}

// The leading decimal digits of a text, 0 when none.
int LeadingNumber(const CString& text) {
    const char* s = text;
    int value = 0;
    // The bound is tested before each multiplication, so at most six digits are taken and the int
    // cannot overflow: "1234567" gives 123456. A leading blank or sign ends the loop at once and
    // gives 0.
    for (; *s >= '0' && *s <= '9' && value < 100000; ++s)
        value = value * 10 + (*s - '0');
    return value;
}

CString TwoDigits(int value) {
    CString text;
    text.Format("%02d", value);
    return text;
}

// Clears the time of day, because the manual entry check receives the day and the hour and minute
// texts as separate fields.
SYSTEMTIME DayOf(CTime time) {
    SYSTEMTIME day{};
    time.GetAsSystemTime(day);
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    return day;
}

// The folder of timer recordings: the list's own, else the TV-recordings folder.
CString DefaultRecordFolder(CTimerRecordList* list) {
    CString folder = list ? list->RecordingFolder() : CString();
    if (folder.IsEmpty())
        GetConfiguredDirectoryStr(3, nullptr, folder, 4);
    // The closing slash lets callers append a file name directly. An empty folder stays empty, so
    // that a bare name does not turn into a path at the root.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
        folder += "/";
    return folder;
}

// One-time recording has no case of its own: it shares string 5014 with any unknown mode, which
// matches the names[0] fallback in RepeatFallback.
UINT RepeatStringId(int32_t mode) {
    switch (mode) {
    case kRepeatDaily:
        return 5006;
    case kRepeatWorkingDays:
        return 5007;
    case kRepeatWeekly:
        return 5008;
    case kRepeatMonthly:
        return 5010;
    case kRepeatYearly:
        return 5012;
    default:
        return 5014;
    }
}

const char* RepeatFallback(int32_t mode) {
    // Indexed by the repeat mode, so the order must follow the kRepeat values; a new mode needs an
    // entry here and a case in RepeatStringId.
    static const char* const names[] = {"unique",       "Quotidien", "Jours ouvrables",
                                        "Hebdomadaire", "Mensuel",   "Annuel"};
    return mode >= 0 && mode <= kRepeatYearly ? names[mode] : names[0];
}

} // namespace

// ---- time texts -------------------------------------------------------------------------------

CString FormatDateLabel(CTime date) {
    // GetLocaleInfo numbers the day names from Monday; CTime from Sunday.
    const int fromMonday = (date.GetDayOfWeek() + 5) % 7;
    char day[64] = {};
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(fromMonday), day,
                         int(sizeof day)) <= 0)
        day[0] = 0;
    CString label;
    // With the day name "lun." the fifth of March becomes "lun., 5.3."; when the locale gives no
    // name, only ", 5.3." is left. The precision cuts long day names after ten characters.
    label.Format("%.10s, %d.%d.", day, date.GetDay(), date.GetMonth());
    return label;
}

// Returns the caller's own string, so the call can be nested in an expression. The string is
// emptied first, and any failed step leaves it empty, which RecordListLine uses to drop the time
// span.
CString& FormatTimeLocale(CString& out, CTime time, DWORD flags) {
    out.Empty();
    char picture[81] = {}, am[10] = {}, pm[10] = {};
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, picture, int(sizeof picture)) <= 0)
        return out;
    ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S1159, am, int(sizeof am));
    ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S2359, pm, int(sizeof pm));
    SYSTEMTIME local{};
    if (!time.GetAsSystemTime(local))
        return out;
    char text[128] = {};
    if (::GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &local, picture, text, int(sizeof text)) <= 0)
        return out;
    out = text;
    // A locale with neither a morning nor an afternoon marker gets a word after the time instead,
    // unless the caller asked for no marker at all.
    if (!am[0] && !pm[0] && !(flags & TIME_NOTIMEMARKER)) {
        out += " ";
        out += Text(7215, "Horloge");
    }
    return out;
}

CString& FormatShortDateLocale(CString& out, CTime time) {
    out.Empty();
    char picture[81] = {};
    SYSTEMTIME local{};
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture, int(sizeof picture)) <= 0 ||
        !time.GetAsSystemTime(local))
        return out;
    char text[128] = {};
    // The flags have to be 0 here, since GetDateFormat does not accept format flags together with
    // an explicit picture.
    if (::GetDateFormatA(LOCALE_USER_DEFAULT, 0, &local, picture, text, int(sizeof text)) > 0)
        out = text;
    return out;
}

// Builds channel, title, date, time span and repetition, set apart by two spaces. An entry without
// a channel name starts with "...", and one that lacks either time shows no date or span at all.
CString RecordListLine(const struct_ExtendedRecordList& entry) {
    CString line = entry.channelName[0] ? CString(entry.channelName) : CString("...");
    line += "  ";
    line += entry.title;
    if (entry.startTime && entry.endTime) {
        CString date, start, end;
        FormatShortDateLocale(date, *entry.startTime);
        FormatTimeLocale(start, *entry.startTime, TIME_NOSECONDS | TIME_NOTIMEMARKER);
        FormatTimeLocale(end, *entry.endTime, TIME_NOSECONDS | TIME_NOTIMEMARKER);
        line += "  " + date;
        if (!start.IsEmpty() && !end.IsEmpty())
            line += "  " + start + " - " + end;
    }
    line += "  ";
    line += Text(RepeatStringId(entry.repeatMode), RepeatFallback(entry.repeatMode));
    if (entry.recordFlags & kRecordTimeShift) {
        line += " ";
        line += Text(5989, "TS");
    }
    return line;
}

// The times and device names sit behind unique_ptr members, so each gets a new object and the copy
// can be changed, or outlive the entry. A field added to the struct must be added here too, or it
// is lost on editing and on Cancel.
std::unique_ptr<struct_ExtendedRecordList> CopyTimerEntry(const struct_ExtendedRecordList& entry) {
    auto copy = std::make_unique<struct_ExtendedRecordList>();
    if (entry.startTime)
        copy->startTime = std::make_unique<CTime>(*entry.startTime);
    if (entry.endTime)
        copy->endTime = std::make_unique<CTime>(*entry.endTime);
    copy->channelKey = entry.channelKey;
    // Copies the whole fixed buffer, terminator included.
    std::memcpy(copy->channelName, entry.channelName, sizeof copy->channelName);
    copy->repeatMode = entry.repeatMode;
    copy->title = entry.title;
    copy->recordFile = entry.recordFile;
    if (entry.videoDevice)
        copy->videoDevice = std::make_unique<CString>(*entry.videoDevice);
    if (entry.audioDevice)
        copy->audioDevice = std::make_unique<CString>(*entry.audioDevice);
    copy->recordFlags = entry.recordFlags;
    return copy;
}

// ---- manual entry -----------------------------------------------------------------------------

CEPGManualEditDlg::CEPGManualEditDlg(struct_ExtendedRecordList* entry, CTimerRecordList* list,
                                     ChannelStore* store, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_EPG_MANUAL_EDIT, parent), m_entry(entry), m_list(list), m_store(store) {
    // The three pointers passed in are kept as they are and not owned, so the entry, the list and
    // the store must outlive the dialog. The template has to be registered before DoModal looks
    // for it.
    RegisterTemplates();
}

CEPGManualEditDlg::~CEPGManualEditDlg() = default;

BOOL CEPGManualEditDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Without an entry there is nothing to show; the dialog still opens, and ValidateAndStore then
    // answers with message 4280.
    if (!m_entry)
        return TRUE;
    for (const auto& n : {std::pair<const char*, int>{"IDC_CHANNEL", kChannel},
                          {"IDC_CONTINUITY", kRepetition},
                          {"IDC_SS_START", kStartButton},
                          {"IDC_SS_END", kEndButton},
                          {"IDC_VCR_TS_RECORD", kTimeShift},
                          {"IDC_HH_START", kStartHour},
                          {"IDC_MM_START", kStartMinute},
                          {"IDC_HH_END", kEndHour},
                          {"IDC_MM_END", kEndMinute},
                          {"IDC_TITLE", kTitle},
                          {"IDC_DEST_PATH", kPath},
                          {"IDC_REC_EVENT_TIME_CORRECTION", kEndCorrection}})
        RegisterControl(n.first, n.second);
    if (LoadDialogDescription("vcr/CEPGManualEditDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // The correction field and its label are switched off here. The value is still written into
    // the field below, but ValidateAndStore does not read it back.
    for (int id : {kEndCorrection, 5565})
        if (CWnd* w = GetDlgItem(id)) {
            w->EnableWindow(FALSE);
            w->ShowWindow(SW_HIDE);
        }
    // A missing start time marks a new entry. It decides below whether repetition and channel come
    // from the entry or from the defaults, which are one-time recording and the store's current
    // channel.
    const bool hadStart = m_entry->startTime != nullptr;
    const CTime now(win32::WallClockUnix());
    const CTime start = m_entry->startTime ? *m_entry->startTime : now;
    const CTime end = m_entry->endTime ? *m_entry->endTime : now;
    // The calendar members need their windows before a date can be set, so the subclassing comes
    // first.
    m_startCalendar.SubclassDlgItem(kStartCalendar, this);
    m_endCalendar.SubclassDlgItem(kEndCalendar, this);
    m_startCalendar.SetCurSel(start);
    m_endCalendar.SetCurSel(end);
    m_startCalendar.ShowWindow(SW_HIDE);
    m_endCalendar.ShowWindow(SW_HIDE);
    ::CheckDlgButton(m_hWnd, kTimeShift,
                     (m_entry->recordFlags & kRecordTimeShift) ? BST_CHECKED : BST_UNCHECKED);
    SetItemText(this, kStartHour, TwoDigits(start.GetHour()));
    SetItemText(this, kStartMinute, TwoDigits(start.GetMinute()));
    SetItemText(this, kEndHour, TwoDigits(end.GetHour()));
    SetItemText(this, kEndMinute, TwoDigits(end.GetMinute()));
    CString correction;
    correction.Format("%d", ProgramValues.pv_RecordEndTimeCorrection);
    SetItemText(this, kEndCorrection, correction);
    // The path first: the title's typing then keeps its folder.
    SetItemText(this, kPath, m_entry->recordFile);
    SetItemText(this, kTitle, m_entry->title);
    if (auto* repetition = static_cast<CComboBox*>(GetDlgItem(kRepetition))) {
        // The strings are added in the order of the modes and the drop-down list is not sorted, so
        // the list index is the repeat mode itself. ValidateAndStore reads it back that way.
        for (int mode = kRepeatOnce; mode <= kRepeatMonthly; ++mode)
            repetition->AddString(Text(RepeatStringId(mode), RepeatFallback(mode)));
        repetition->SetCurSel(hadStart ? std::clamp<int>(m_entry->repeatMode, 0, kRepeatMonthly) : 0);
    }
    // The channels of the current device; a new entry takes the current one.
    if (auto* channels = static_cast<CComboBox*>(GetDlgItem(kChannel)); channels && m_store) {
        const CHANNEL_LIST_ENTRY* current = m_store->UpdateCurrentEntry();
        int select = -1;
        m_store->ResetChannelCursor();
        // m_channels grows in step with the drop-down list, so a list index also finds the
        // channel. That holds only while the list stays unsorted. The pointers belong to the
        // store.
        while (const CHANNEL_LIST_ENTRY* channel = m_store->NextChannel(0)) {
            const int at = channels->AddString(channel->name);
            m_channels.push_back(channel);
            // The entry keeps its key as a signed number; the cast makes a key with the top bit
            // set match again, as -1 becomes 4294967295.
            if (hadStart ? m_store->GetServiceKey(channel) == static_cast<uint32_t>(m_entry->channelKey)
                         : channel == current)
                select = at;
        }
        // When no channel matched, -1 leaves the list without a selection, and ValidateAndStore
        // then reports the entry as having no channel.
        channels->SetCurSel(select);
    }
    RelabelDates();
    // The blank stays when the free space cannot be read.
    CString free = " ";
    std::error_code error;
    CString folder = m_entry->recordFile;
    // Keeps the path up to its last slash: in "/rec/a.ts" the slash is at 4, so five characters
    // remain, "/rec/". Without a slash ReverseFind gives -1, the result is empty, and the default
    // folder is used instead.
    folder = folder.Left(folder.ReverseFind('/') + 1);
    if (folder.IsEmpty())
        folder = DefaultRecordFolder(m_list);
    // The overload with an error code does not throw when the folder does not exist; the error is
    // tested below.
    const auto space = std::filesystem::space(static_cast<const char*>(folder), error);
    if (!error) {
        CString megabytes;
        // Bytes are divided by 1048576 and rounded down, so 3000000 free bytes show as 2.
        megabytes.Format("%llu", static_cast<unsigned long long>(space.available / 1048576));
        free.Format(Text(3252, "%s Mo"), static_cast<const char*>(megabytes));
    }
    SetItemText(this, 968, free);
    return TRUE;
}

// The start and end buttons double as date displays. Their text is read back from the calendars,
// so this has to run after each change of a selected day.
void CEPGManualEditDlg::RelabelDates() {
    CTime start, end;
    if (m_startCalendar.m_hWnd && m_startCalendar.GetCurSel(start))
        SetItemText(this, kStartButton, FormatDateLabel(start));
    if (m_endCalendar.m_hWnd && m_endCalendar.GetCurSel(end))
        SetItemText(this, kEndButton, FormatDateLabel(end));
}

// The title has to be shown again here, because ToggleCalendar hides it for as long as a calendar
// lies over it.
void CEPGManualEditDlg::CloseCalendars() {
    m_startCalendar.ShowWindow(SW_HIDE);
    m_endCalendar.ShowWindow(SW_HIDE);
    if (CWnd* title = GetDlgItem(kTitle))
        title->ShowWindow(SW_SHOW);
}

void CEPGManualEditDlg::ToggleCalendar(bool start) {
    CMonthCalCtrl& mine = start ? m_startCalendar : m_endCalendar;
    CMonthCalCtrl& other = start ? m_endCalendar : m_startCalendar;
    // Both calendars share the title's area, so opening one first closes the other. The title's
    // visibility then depends on the clicked calendar alone.
    other.ShowWindow(SW_HIDE);
    const bool open = !mine.IsWindowVisible();
    mine.ShowWindow(open ? SW_SHOW : SW_HIDE);
    if (CWnd* title = GetDlgItem(kTitle))
        title->ShowWindow(open ? SW_HIDE : SW_SHOW);
    RelabelDates();
}

// Keeps the file name in step with the title while folder and extension stay as they are. An empty
// title changes nothing, so clearing the field before retyping does not wipe the file name.
void CEPGManualEditDlg::OnTitleTyped() {
    if (m_isNewEntry)
        return;
    const CString title = ItemText(this, kTitle);
    if (title.IsEmpty())
        return;
    CString path = ItemText(this, kPath);
    // With no path yet, the title goes behind the default folder, without an extension.
    if (path.IsEmpty()) {
        SetItemText(this, kPath, DefaultRecordFolder(m_list) + title);
        return;
    }
    // For the path "/rec/old.ts" and the title "News", the slash is at 4, the name is "old.ts" and
    // its dot is at 3, which gives "/rec/News.ts". Without a slash, -1 + 1 makes the whole text
    // the name; without a dot, no extension is added.
    const int slash = path.ReverseFind('/');
    const CString name = path.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    SetItemText(this, kPath, path.Left(slash + 1) + title + (dot >= 0 ? name.Mid(dot) : CString()));
}

BOOL CEPGManualEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kTitle && code == EN_UPDATE) {
        OnTitleTyped();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kStartButton:
            ToggleCalendar(true);
            return TRUE;
        case kEndButton:
            ToggleCalendar(false);
            return TRUE;
        case kNext:
        case kPrevious:
            // The arrow buttons accept the entry exactly as OK does, and DoModal returns IDOK for
            // them too. The id kept here is what tells them apart, so it must be set before OnOK
            // runs.
            m_closeCommand = id;
            OnOK();
            return TRUE;
        default:
            break;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

BOOL CEPGManualEditDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == MCN_SELECT &&
        (header->idFrom == UINT_PTR(kStartCalendar) || header->idFrom == UINT_PTR(kEndCalendar))) {
        if (header->idFrom == UINT_PTR(kStartCalendar)) {
            // The end follows the start's day, the next day when its time of day comes first.
            CTime day;
            m_startCalendar.GetCurSel(day);
            const int startMinutes =
                LeadingNumber(ItemText(this, kStartHour)) * 60 + LeadingNumber(ItemText(this, kStartMinute));
            const int endMinutes =
                LeadingNumber(ItemText(this, kEndHour)) * 60 + LeadingNumber(ItemText(this, kEndMinute));
            // A start at 23:30 counts 1410 minutes and an end at 00:15 counts 15, so the end moves
            // to the next day. Equal times stay on the same day.
            SYSTEMTIME end = DayOf(day);
            if (endMinutes < startMinutes) {
                // Noon is used so that a clock change of an hour cannot shift the result to
                // another date; the -1 leaves daylight saving to the runtime.
                const CTime next(end.wYear, end.wMonth, end.wDay + 1, 12, 0, 0, -1);
                end = DayOf(next);
            }
            m_endCalendar.SetCurSel(&end);
        }
        // Picking a day closes the calendar. Only a pick in the start calendar moves the other
        // date; the end can then be chosen freely.
        CloseCalendars();
        RelabelDates();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnNotify(wParam, lParam, result);
}

// Returns 0 when the entry has been filled, otherwise the string id of the message that OnOK
// shows.
UINT CEPGManualEditDlg::ValidateAndStore() {
    if (!m_entry || !m_list)
        return 4280;
    ManualTimerEntry fields;
    fields.title = ItemText(this, kTitle);
    fields.path = ItemText(this, kPath);
    CTime day;
    if (m_startCalendar.m_hWnd && m_startCalendar.GetCurSel(day))
        fields.startDay = DayOf(day);
    if (m_endCalendar.m_hWnd && m_endCalendar.GetCurSel(day))
        fields.endDay = DayOf(day);
    // Brings typed numbers into two-digit form: "7" becomes "07" and an empty field "00". The
    // range is not limited here, so "75" stays "75" and goes into the check as it is.
    fields.startHour = TwoDigits(LeadingNumber(ItemText(this, kStartHour)));
    fields.startMinute = TwoDigits(LeadingNumber(ItemText(this, kStartMinute)));
    fields.endHour = TwoDigits(LeadingNumber(ItemText(this, kEndHour)));
    fields.endMinute = TwoDigits(LeadingNumber(ItemText(this, kEndMinute)));
    auto* channels = static_cast<CComboBox*>(GetDlgItem(kChannel));
    const int channel = channels ? channels->GetCurSel() : -1;
    fields.hasChannel = channel >= 0 && channel < static_cast<int>(m_channels.size());
    auto* repetition = static_cast<CComboBox*>(GetDlgItem(kRepetition));
    // No selection gives -1, which is raised to 0, the one-time mode.
    fields.repeatMode = repetition ? std::max(0, repetition->GetCurSel()) : kRepeatOnce;
    // The check writes times, title, file and repetition only when every field holds.
    const UINT message = CheckManualTimerEntry(fields, *m_list, m_entry);
    if (message == 0) {
        // The index relies on the check answering 0 only for an entry with hasChannel set.
        // m_channels is filled only when a store is present, so a valid index also means that
        // m_store can be used.
        const CHANNEL_LIST_ENTRY* picked = m_channels[static_cast<size_t>(channel)];
        m_entry->channelKey = static_cast<int32_t>(m_store->GetServiceKey(picked));
        // Channel key, name and time-shift flag are written here because the check does not store
        // them. The name is cut after 255 characters and closed with a terminator within the
        // buffer.
        std::snprintf(m_entry->channelName, sizeof m_entry->channelName, "%.255s", picked->name);
        if (::IsDlgButtonChecked(m_hWnd, kTimeShift) == BST_CHECKED)
            m_entry->recordFlags |= kRecordTimeShift;
        else
            m_entry->recordFlags &= ~kRecordTimeShift;
    }
    return message;
}

void CEPGManualEditDlg::OnOK() {
    const UINT message = ValidateAndStore();
    // Callers test Accepted() as well as the IDOK result before they take the entry over.
    m_accepted = message == 0;
    if (message) {
        // A refused entry keeps the dialog open, so the arrow button that started this must be
        // forgotten; otherwise a later plain OK would still carry its id.
        m_closeCommand = 0;
        ShowMessageByID(message, 0);
        return;
    }
    EndDialog(IDOK);
}

// ---- advanced options -------------------------------------------------------------------------

CAdvancedRecordOptions::CAdvancedRecordOptions(CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_EPG_ADVANCED_OPTIONS, parent) {
    RegisterTemplates();
}

BOOL CAdvancedRecordOptions::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    LoadDialogDescription("vcr/CAdvancedRecordOptions.ini", TRUE, nullptr, TRUE);
    CString number;
    number.Format("%d", ProgramValues.pv_RecordEndTimeCorrection);
    SetItemText(this, kEndCorrection, number);
    number.Format("%d", ProgramValues.pv_RecordStartTimeCorrection);
    SetItemText(this, kStartCorrection, number);
    // The boxes stand for the bits 2, 4 and 8, which OnOK puts together again: a mode of 6 checks
    // switching off and the DVB update.
    const int32_t mode = ProgramValues.pv_SuspendMode;
    ::CheckDlgButton(m_hWnd, kSwitchOff, (mode & 2) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kGuideByDvb, (mode & 4) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kGuideByInternet, (mode & 8) ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

BOOL CAdvancedRecordOptions::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == kGuideByDvb || id == kGuideByInternet)) {
        // The two ways of updating the guide exclude each other.
        const int other = id == kGuideByDvb ? kGuideByInternet : kGuideByDvb;
        // The boxes are automatic, so the clicked one already has its new state here. The other is
        // cleared only when both are on, which leaves having neither checked as a valid choice.
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED &&
            ::IsDlgButtonChecked(m_hWnd, other) == BST_CHECKED)
            ::CheckDlgButton(m_hWnd, other, BST_UNCHECKED);
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CAdvancedRecordOptions::OnOK() {
    const bool off = ::IsDlgButtonChecked(m_hWnd, kSwitchOff) == BST_CHECKED;
    // The message is a warning only; the setting is stored whatever follows.
    if (off)
        ShowMessageByID(7496, MB_ICONWARNING);
    // The mode is built anew from the three boxes, so no other bit of the old value is carried
    // over. Switching off with the Internet update gives 2 + 8 = 10.
    ProgramValues.pv_SuspendMode = (off ? 2 : 0) |
                                   (::IsDlgButtonChecked(m_hWnd, kGuideByDvb) == BST_CHECKED ? 4 : 0) |
                                   (::IsDlgButtonChecked(m_hWnd, kGuideByInternet) == BST_CHECKED ? 8 : 0);
    // An empty field is stored as 0. The fields take digits only, so a correction does not become
    // negative here.
    ProgramValues.pv_RecordEndTimeCorrection = LeadingNumber(ItemText(this, kEndCorrection));
    ProgramValues.pv_RecordStartTimeCorrection = LeadingNumber(ItemText(this, kStartCorrection));
    EndDialog(IDOK);
}

// ---- the timer dialog -------------------------------------------------------------------------

CEPGDlg::CEPGDlg(CWnd* parent, CTimerRecordList* list)
    : CWOXRuvi_BeautyDialog(IDD_EPG_TIMER, parent), m_list(list) {
    RegisterTemplates();
}

CEPGDlg::~CEPGDlg() {
    // The window has to go while the object still exists, since its messages are handled by this
    // object.
    if (m_hWnd)
        DestroyWindow();
}

// A list given to the constructor takes precedence over the program's own one, which is asked for
// on each call rather than kept. The result can be null, so callers test it.
CTimerRecordList* CEPGDlg::List() const {
    return m_list ? m_list : TimerRecordings();
}

// Closing destroys the window, so a later call creates it again and OnInitDialog takes a new
// backup.
BOOL CEPGDlg::Show() {
    if (!m_hWnd) {
        CWnd* parent = AfxGetMainWnd();
        if (!CreateModeless(IDD_EPG_TIMER, parent))
            return FALSE;
    }
    m_listChanged = false;
    // Sorted before the list box is refilled, because the box shows the entries in the order of
    // the list.
    if (CTimerRecordList* list = List())
        list->SortByStart();
    RefreshRecordList(nullptr);
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
}

BOOL CEPGDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (CTimerRecordList* list = List()) {
        // Expired entries are removed before BackupRecordList runs further down, so Cancel does
        // not bring them back.
        list->PurgeExpired();
        list->SortByStart();
    }
    for (const auto& n : {std::pair<const char*, int>{"IDC_EPG_CHANNEL", 5269},
                          {"IDC_EPG_UPDATE_DATA", 416},
                          {"IDC_EPG_UPDATE_PROGRESS", 5401},
                          {"IDC_EPG_PROGRAMM", kProgrammeList},
                          {"IDC_EPG_RECORD_LIST", kRecordList}})
        RegisterControl(n.first, n.second);
    if (LoadDialogDescription("vcr/CEPGDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    SetWindowText(Text(5407, "Timer"));
    // Today, then the six days after it by their abbreviated names.
    const CTime now(win32::WallClockUnix());
    for (int i = 1; i < 7; ++i) {
        const CTime day(now.GetTime() + int64_t(86400) * i);
        char name[64] = {};
        // GetDayOfWeek counts from Sunday = 1, while the locale's names start with Monday. Adding
        // 5 modulo 7 converts: Monday, 2, gives 0 and Sunday, 1, gives 6.
        const int fromMonday = (day.GetDayOfWeek() + 5) % 7;
        if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(fromMonday),
                             name, int(sizeof name)) > 0)
            SetItemText(this, kDayFirst + i, name);
    }
    // The guide update through the broadcast comes with the recorder screen: until it gives its
    // guide, it has nothing to act on.
    if (CWnd* w = GetDlgItem(416))
        w->EnableWindow(m_guide != nullptr);
    // The channel list opens over the recorder screen with its channel store.
    if (CWnd* w = GetDlgItem(kChannelList))
        w->EnableWindow(ChannelListStore() != nullptr);
    m_day = 0;
    FillProgrammeList();
    // The backup has to be taken before the user can change anything, since it is what
    // RestoreRecordList puts back.
    BackupRecordList();
    RefreshRecordList(nullptr);
    return TRUE;
}

CWOXEPG* CEPGDlg::Guide() const {
    return m_guide ? m_guide : CWOXEPG::Instance();
}

// The pointer was attached by FillProgrammeList and belongs to the guide. Without a window or a
// selection the result is null.
EventListEntry* CEPGDlg::SelectedProgramme() const {
    auto* box = m_hWnd ? static_cast<CListBox*>(GetDlgItem(kProgrammeList)) : nullptr;
    if (!box)
        return nullptr;
    const int at = box->GetCurSel();
    return at >= 0 ? static_cast<EventListEntry*>(box->GetItemDataPtr(at)) : nullptr;
}

void CEPGDlg::UpdateProgrammeButtons() {
    EventListEntry* selected = SelectedProgramme();
    // A programme whose flag bit 0x1 is set cannot be recorded; OnRecord tests the same bit before
    // it adds anything.
    if (CWnd* w = GetDlgItem(kRecord))
        w->EnableWindow(selected != nullptr && (selected->flags & 0x1) == 0);
}

void CEPGDlg::ChooseDay(int day) {
    // Accepts 0 to 6, the span of the day buttons; anything else leaves the current day as it is.
    if (day < 0 || day > kDayLast - kDayFirst)
        return;
    m_day = day;
    FillProgrammeList();
}

void CEPGDlg::FillProgrammeList() {
    auto* box = m_hWnd ? static_cast<CListBox*>(GetDlgItem(kProgrammeList)) : nullptr;
    CWOXEPG* guide = Guide();
    if (!box)
        return;
    // While the guide is loading or busy, the box keeps its old lines; it is emptied only when
    // there is no guide at all.
    if (!guide || guide->IsLoading() || guide->IsBusy()) {
        if (!guide)
            box->ResetContent();
        UpdateProgrammeButtons();
        return;
    }
    EPGDayEntry* day = guide->FindDay(m_day);
    if (!day) {
        box->ResetContent();
        // A later day without guide data has its button disabled. Today's button, day 0, is left
        // usable.
        if (m_day > 0)
            if (CWnd* w = GetDlgItem(kDayFirst + m_day))
                w->EnableWindow(FALSE);
        UpdateProgrammeButtons();
        return;
    }
    // Read before the box is emptied, since that drops the selection. The pointer is only compared
    // with the new entries, to find the same programme again.
    EventListEntry* remembered = SelectedProgramme();
    const bool hadSelection = remembered != nullptr;
    box->ResetContent();
    // Reads e->event without a test, so both loops skip entries without one. The pointer is
    // attached at the index that AddString returned.
    auto add = [&](EventListEntry* e) {
        CString from, to, text;
        FormatTimeLocale(from, e->event->start, 6);
        FormatTimeLocale(to, e->event->end, 6);
        text.Format("%s - %s  %s", from.GetString(), to.GetString(), e->event->title.GetString());
        const int at = box->AddString(text);
        box->SetItemDataPtr(at, e);
        return at;
    };
    // A broadcast day runs from 05:00 to 05:00: the small hours of the chosen date are the
    // previous day's last programmes.
    if (m_day > 0)
        if (EPGChannelEntry* before = guide->FindCurrentChannel(guide->FindDay(m_day - 1))) {
            // For day 2 this is the day of the month two days after the guide's present time.
            // Programmes filed under day 1 that start on that date, such as one at 00:30, are
            // listed first.
            const int date = CTime(guide->Now() + int64_t(86400) * m_day).GetDay();
            for (auto& e : before->events)
                if (e->event && e->event->start.GetDay() == date)
                    add(e.get());
        }
    // Counts the small-hours lines added so far, so the last fallback picks the first programme of
    // the day itself and not one of the night before.
    const int first = box->GetCount();
    // The running programme is looked up only when nothing was selected. After a switch from a
    // selected programme to another day, neither is found and the day's first programme is chosen.
    EventListEntry* running = hadSelection ? nullptr : guide->FindEventAt(day, m_day);
    int chosen = -1, runningAt = -1;
    if (EPGChannelEntry* channel = guide->FindCurrentChannel(day))
        for (auto& e : channel->events) {
            if (!e->event)
                continue;
            const int at = add(e.get());
            if (e.get() == remembered)
                chosen = at;
            if (e.get() == running)
                runningAt = at;
        }
    if (chosen < 0)
        chosen = runningAt;
    if (chosen < 0 && box->GetCount() > first)
        chosen = first;
    // For a day without programmes this is still -1, which leaves nothing selected and disables
    // the record button.
    box->SetCurSel(chosen);
    UpdateProgrammeButtons();
}

void CEPGDlg::OnRecord() {
    CTimerRecordList* list = List();
    EventListEntry* programme = SelectedProgramme();
    if (!list || !programme || !programme->event || (programme->flags & 0x1))
        return;
    // The channel may be null when there is no store or no current entry; the programme is then
    // added without one, and the key comparison below is skipped.
    CHANNEL_LIST_ENTRY* channel = m_store ? m_store->UpdateCurrentEntry() : nullptr;
    struct_ExtendedRecordList* added =
        list->AddProgramme(programme->event.get(), channel, "", ProgramValues.pv_RecordStartTimeCorrection,
                           ProgramValues.pv_RecordEndTimeCorrection);
    if (!added)
        return;
    // The dialog's own store names the channel's key when the list has no recorder to ask.
    if (channel) {
        const auto key = static_cast<int32_t>(m_store->GetServiceKey(channel));
        if (added->channelKey != key) {
            added->channelKey = key;
            // Saved only when the key was really replaced, so that the stored list agrees with the
            // one in memory.
            list->SaveList();
        }
    }
    RefreshRecordList(added);
    m_listChanged = true;
    UpdateRecordButtons();
}

// Has to run after entries are added or removed, since the box holds bare pointers to entries that
// the list owns. The given entry is only compared by address.
void CEPGDlg::RefreshRecordList(struct_ExtendedRecordList* select) {
    auto* box = m_hWnd ? static_cast<CListBox*>(GetDlgItem(kRecordList)) : nullptr;
    CTimerRecordList* list = List();
    if (!box || !list)
        return;
    box->ResetContent();
    int chosen = -1;
    for (int i = 0; i < list->Count(); ++i) {
        struct_ExtendedRecordList* entry = list->At(i);
        const int at = box->AddString(RecordListLine(*entry));
        box->SetItemDataPtr(at, entry);
        if (entry == select)
            chosen = at;
    }
    // Without an entry to select, the last line is taken: index 2 for three entries. An empty list
    // gives -1 and so no selection, which disables Edit and Delete.
    if (chosen < 0)
        chosen = box->GetCount() - 1;
    box->SetCurSel(chosen);
    UpdateRecordButtons();
}

// The result is the list's own entry, and the pointer must not be used once that entry has been
// removed.
struct_ExtendedRecordList* CEPGDlg::SelectedEntry() const {
    auto* box = m_hWnd ? static_cast<CListBox*>(GetDlgItem(kRecordList)) : nullptr;
    if (!box)
        return nullptr;
    const int at = box->GetCurSel();
    return at >= 0 ? static_cast<struct_ExtendedRecordList*>(box->GetItemDataPtr(at)) : nullptr;
}

void CEPGDlg::UpdateRecordButtons() {
    const bool selected = SelectedEntry() != nullptr;
    for (int id : {kDelete, kEditEntry})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(selected);
}

// Deep copies are needed because RestoreRecordList removes the originals from the list.
void CEPGDlg::BackupRecordList() {
    m_backup.clear();
    if (CTimerRecordList* list = List())
        for (int i = 0; i < list->Count(); ++i)
            m_backup.push_back(CopyTimerEntry(*list->At(i)));
}

void CEPGDlg::RestoreRecordList() {
    CTimerRecordList* list = List();
    if (!list)
        return;
    // Takes the first entry again and again because the others move up; an index counting upwards
    // would skip every second one.
    while (list->Count() > 0)
        list->RemoveEntry(list->At(0));
    // Each copy is handed over to the list by release, so the backup holds only null pointers
    // afterwards and is cleared.
    for (auto& entry : m_backup)
        list->AddEntry(entry.release());
    m_backup.clear();
    list->SortByStart();
}

void CEPGDlg::OnManualProgramming() {
    CTimerRecordList* list = List();
    if (!list)
        return;
    // A fresh entry has no start time, which is how the manual dialog recognises it as new.
    auto entry = std::make_unique<struct_ExtendedRecordList>();
    CEPGManualEditDlg dialog(entry.get(), list, m_store, this);
    if (dialog.DoModal() == IDOK && dialog.Accepted()) {
        // The list takes the entry over only once it is accepted; on Cancel the unique_ptr frees
        // it.
        struct_ExtendedRecordList* added = entry.release();
        list->AddEntry(added);
        list->SortByStart();
        RefreshRecordList(added);
        m_listChanged = true;
    }
    UpdateRecordButtons();
}

void CEPGDlg::OnEdit() {
    CTimerRecordList* list = List();
    struct_ExtendedRecordList* entry = SelectedEntry();
    if (!list || !entry)
        return;
    // The dialog edits a copy: the list keeps the entry until the copy is accepted.
    std::unique_ptr<struct_ExtendedRecordList> copy = CopyTimerEntry(*entry);
    // The entry's own file name is no clash with itself.
    const CString file = entry->recordFile;
    // The entry stays in the list during the edit, so the check would find its file name there.
    // The name is emptied for that time and put back right after DoModal, whatever the result.
    entry->recordFile.Empty();
    CEPGManualEditDlg dialog(copy.get(), list, m_store, this);
    const INT_PTR result = dialog.DoModal();
    entry->recordFile = file;
    if (result == IDOK && dialog.Accepted()) {
        struct_ExtendedRecordList* edited = copy.release();
        // The accepted copy takes the entry's place. From here on the old pointer is not used any
        // more, and the selection goes to the copy.
        list->RemoveEntry(entry);
        list->AddEntry(edited);
        list->SortByStart();
        RefreshRecordList(edited);
        m_listChanged = true;
    }
    UpdateRecordButtons();
}

void CEPGDlg::OnDelete() {
    CTimerRecordList* list = List();
    struct_ExtendedRecordList* entry = SelectedEntry();
    if (!list || !entry)
        return;
    // A negative result means that nothing was removed, and the box is then left as it is.
    if (list->RemoveEntry(entry) >= 0) {
        list->SortByStart();
        RefreshRecordList(nullptr);
        m_listChanged = true;
    }
    UpdateRecordButtons();
}

void CEPGDlg::OnAdvancedOptions() {
    // The result is not needed, since the dialog stores its values itself on OK and nowhere else.
    CAdvancedRecordOptions dialog(this);
    dialog.DoModal();
}

BOOL CEPGDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Notifications of the two list boxes are dealt with first and end here, so their codes do not
    // reach the button handling below. A double click does the same as the edit button.
    if (id == kRecordList) {
        if (code == LBN_SELCHANGE)
            UpdateRecordButtons();
        else if (code == LBN_DBLCLK)
            OnEdit();
        return TRUE;
    }
    if (id == kProgrammeList) {
        if (code == LBN_SELCHANGE)
            UpdateProgrammeButtons();
        return TRUE;
    }
    if (code == BN_CLICKED || code == 0) {
        switch (id) {
        case kRecord:
            OnRecord();
            return TRUE;
        case kManual:
            OnManualProgramming();
            return TRUE;
        case kEditEntry:
            OnEdit();
            return TRUE;
        case kDelete:
            OnDelete();
            return TRUE;
        case kAdvanced:
            OnAdvancedOptions();
            return TRUE;
        case kChannelList:
            if (ChannelStore* store = ChannelListStore())
                ShowChannelListDialog(store, 1, TelevisionRecorder().recorderWindow());
            return TRUE;
        default:
            // Day buttons are recognised by their id range and not by a case each; 5432 selects
            // day 3.
            if (id >= kDayFirst && id <= kDayLast) {
                ChooseDay(id - kDayFirst);
                return TRUE;
            }
            break;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

BOOL CEPGDlg::PreTranslateMessage(MSG* msg) {
    // The Delete key removes the selected recording whichever control of the window has the focus,
    // the programme list included. The focused control does not get to see the key.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE && m_hWnd &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        OnDelete();
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

void CEPGDlg::OnOK() {
    // The list already contains the changes, so accepting them only means dropping the backup.
    m_backup.clear();
    DestroyWindow();
}

void CEPGDlg::OnCancel() {
    // Only what the user changed is put back, and only when the user agrees.
    if (m_listChanged && AskQuestionByID(6074, 1638, 1940))
        RestoreRecordList();
    m_backup.clear();
    m_listChanged = false;
    DestroyWindow();
}

// Counts as OK: changes are kept and no question is asked. Without a window there is nothing to
// do.
void CEPGDlg::CloseDialog() {
    if (m_hWnd)
        OnOK();
}

// ---- the program's object ---------------------------------------------------------------------

ChannelStore* CEPGDlg::ChannelListStore() const {
    const TelevisionRecorderServices& recorder = TelevisionRecorder();
    // The recorder's window has to be open, even when the dialog has a store of its own. Each
    // callback is tested before it is called, since it may not have been set.
    if (!recorder.recorderWindow || !recorder.recorderWindow())
        return nullptr;
    if (m_store)
        return m_store;
    // The open recorder's own store, asked each time: it goes with the recorder.
    CCaptureEngine* engine = recorder.captureEngine ? recorder.captureEngine() : nullptr;
    return engine ? StoreOfChannels(engine->ChannelStore()) : nullptr;
}

CEPGDlg* EPGDialog() {
    return g_epgDialog;
}

// Switches the object on and off, not the window: a new one stays without a window until Show is
// called. Deleting it closes an open window through the destructor, without the question that
// OnCancel asks, so changes stay in the list.
void ToggleEPGDialog() {
    if (g_epgDialog) {
        delete g_epgDialog;
        g_epgDialog = nullptr;
    } else {
        g_epgDialog = new CEPGDlg(nullptr);
    }
}

BOOL IsEPGDialogOpen() {
    return g_epgDialog && g_epgDialog->m_hWnd && ::IsWindow(g_epgDialog->m_hWnd);
}

namespace {

void RunTimerCommand(UINT) {
    // Does nothing when the object has not been created; TimerCommandEnabled tests for the same
    // and for the presence of a recording list.
    if (CEPGDlg* dialog = EPGDialog())
        dialog->Show();
}

bool TimerCommandEnabled(UINT) {
    return EPGDialog() != nullptr && TimerRecordings() != nullptr;
}

// Registered and removed by its address, so it has to live as long as the registration does; at
// namespace scope it exists for the whole run.
const TMainFrameOwnerCommands kTimerDialogCommand{kTimerCommand, kTimerCommand, &RunTimerCommand,
                                                  &TimerCommandEnabled, nullptr};

} // namespace

void RegisterTimerDialogCommand() {
    AddMainFrameOwnerCommands(&kTimerDialogCommand);
}

void UnregisterTimerDialogCommand() {
    RemoveMainFrameOwnerCommands(&kTimerDialogCommand);
}
