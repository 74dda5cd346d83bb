// The timer dialog ("Timer"): the day buttons, the current channel's programmes of the guide and
// the timer-recording list with manual entry, edit, delete and the advanced record options; and
// the two dialogs it opens: the manual timer entry (template 6581) and the advanced record
// options (template 6038). The one `CEPGDlg` is made at start-up without a window, its window is
// made by `Show` and destroyed by OK or Cancel. GUI thread only.
#pragma once

#include "television/TimerList.h"

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <afxcmn.h>

#include <memory>
#include <vector>

class ChannelStore;
class CWOXEPG;
struct EventListEntry;

#define IDD_EPG_TIMER 5270
#define IDD_EPG_MANUAL_EDIT 6581
#define IDD_EPG_ADVANCED_OPTIONS 6038

// The date label of the manual entry's date buttons: the locale's abbreviated day name (at most
// 10 characters) and "%d.%m." ("lun., 21.12." for Monday 21 December in French).
CString FormatDateLabel(CTime date);
// The locale's time of day (GetTimeFormat with its flags); without AM/PM markers and without
// TIME_NOTIMEMARKER " Horloge" follows. Empty when it cannot be formatted.
CString& FormatTimeLocale(CString& out, CTime time, DWORD flags);
// The locale's short date.
CString& FormatShortDateLocale(CString& out, CTime time);
// The record list's line of an entry: channel, title, date and times, repetition.
CString RecordListLine(const struct_ExtendedRecordList& entry);
// A deep copy of a timer entry.
std::unique_ptr<struct_ExtendedRecordList> CopyTimerEntry(const struct_ExtendedRecordList& entry);

class CEPGManualEditDlg : public CWOXRuvi_BeautyDialog {
public:
    // The entry is changed only by a successful OK; the store gives the channels (null: none, and
    // OK asks for a channel).
    CEPGManualEditDlg(struct_ExtendedRecordList* entry, CTimerRecordList* list, ChannelStore* store,
                      CWnd* parent);
    ~CEPGManualEditDlg() override;
    // 0, 5566 (">") or 5678 ("<") after the dialog ended.
    int GetCloseCommand() const { return m_closeCommand; }
    // True when the last OK wrote the entry.
    bool Accepted() const { return m_accepted; }
    bool m_isNewEntry = false;

    // The check of OK over the controls as they stand: 0 when the entry was written, else the
    // message shown.
    UINT ValidateAndStore();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override;

private:
    void ToggleCalendar(bool start);
    void CloseCalendars();
    void RelabelDates();
    void OnTitleTyped();

    struct_ExtendedRecordList* m_entry;
    CTimerRecordList* m_list;
    ChannelStore* m_store;
    int m_closeCommand = 0;
    bool m_accepted = false;
    CMonthCalCtrl m_startCalendar, m_endCalendar;
    std::vector<const CHANNEL_LIST_ENTRY*> m_channels;
};

class CAdvancedRecordOptions : public CWOXRuvi_BeautyDialog {
public:
    explicit CAdvancedRecordOptions(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
};

class CEPGDlg : public CWOXRuvi_BeautyDialog {
public:
    // The list is the program's timer list unless one is given.
    explicit CEPGDlg(CWnd* parent = nullptr, CTimerRecordList* list = nullptr);
    ~CEPGDlg() override;

    // Makes the window (the main window its parent until the recorder screen gives its own) and
    // shows it; FALSE when no window could be made.
    virtual BOOL Show();
    // Closes the window keeping the changes.
    void CloseDialog();
    void RefreshRecordList(struct_ExtendedRecordList* select);
    void SetGuide(CWOXEPG* guide) { m_guide = guide; }
    // The recorder screen's channel store (null: none, and a manual entry asks for a channel).
    void SetChannelStore(ChannelStore* store) { m_store = store; }
    // The store the channel list shows: the one set, else the open recorder's; null without a
    // recorder window.
    ChannelStore* ChannelListStore() const;
    bool ListChanged() const { return m_listChanged; }

    // The commands of the dialog's buttons, callable while its window exists.
    void OnManualProgramming();
    void OnEdit();
    void OnDelete();
    void OnAdvancedOptions();
    // "Enregistrer": the selected programme of the guide list into the timer list, widened by
    // the program's start and end corrections.
    void OnRecord();
    // The current channel's programmes of the chosen day (the small hours of its date from the
    // day before), the previous selection kept, else the programme running now.
    void FillProgrammeList();
    // The day chosen by the day buttons (0 today .. 6).
    void ChooseDay(int day);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BackupRecordList();
    void RestoreRecordList();
    void UpdateRecordButtons();
    void UpdateProgrammeButtons();
    struct_ExtendedRecordList* SelectedEntry() const;
    EventListEntry* SelectedProgramme() const;
    CWOXEPG* Guide() const;
    CTimerRecordList* List() const;

    CTimerRecordList* m_list;
    ChannelStore* m_store = nullptr;
    CWOXEPG* m_guide = nullptr;
    std::vector<std::unique_ptr<struct_ExtendedRecordList>> m_backup;
    bool m_listChanged = false;
    int m_day = 0;
};

// The program's one timer dialog object, or null before start-up made it and after exit.
CEPGDlg* EPGDialog();
// Makes the object the first time, deletes it the next (start-up and exit).
void ToggleEPGDialog();
// True when the object exists and its window is open.
BOOL IsEPGDialogOpen();
// The command that opens the dialog (the document command of the timer dialog).
void RegisterTimerDialogCommand();
void UnregisterTimerDialogCommand();
