// The timer-recording list: the TV recordings the user scheduled, each with its start and end
// (local date and time to the minute), channel, title, recording file and repetition, kept in
// start order and stored in "WOX_RecEventList.log" (ini) of the user's DeduzIduziv folder, which
// the tray companion reads too. The file is written anew after every change and put in place in
// one step. GUI thread only.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChannelStore;
struct CHANNEL_LIST_ENTRY;
struct TWOXEvent;

enum TimerRepeat : int32_t {
    kRepeatOnce = 0,
    kRepeatDaily = 1,
    kRepeatWorkingDays = 2,
    kRepeatWeekly = 3,
    kRepeatMonthly = 4,
    kRepeatYearly = 5,
};

inline constexpr int32_t kRecordTimeShift = 0x1;

struct struct_ExtendedRecordList {
    std::unique_ptr<CTime> startTime;
    std::unique_ptr<CTime> endTime;
    int32_t channelKey = -1;
    char channelName[256] = {};
    int32_t repeatMode = kRepeatOnce;
    CString title;
    CString recordFile;
    std::unique_ptr<CString> videoDevice; // null when not given
    std::unique_ptr<CString> audioDevice;
    int32_t recordFlags = 0;
};

// What the list asks of the TV recorder and the program; every entry may be empty (then the
// operations that need it refuse).
struct TimerListServices {
    // The active recorder's channel store, or null when no recorder is open.
    std::function<ChannelStore*()> channelStore;
    // The recorder takes the new first entry as its next recording.
    std::function<void()> reschedule;
    // The TV-recordings folder, ending with a separator.
    std::function<CString()> recordingsFolder;
    // Shows a string resource (the program's message box); answers the box's result.
    std::function<int(UINT id, UINT type)> showMessage;
    // The overlap question: true for "Appliquer quand même".
    std::function<bool()> askAddDespiteConflict;
    // The question of a similar recording that the new one replaces: true for "Oui".
    std::function<bool()> askReplaceSimilar;
};

// What the manual timer entry dialog holds when OK is pressed: the texts of its fields and the
// days of its two calendars.
struct ManualTimerEntry {
    CString title;
    CString path; // the recording file
    SYSTEMTIME startDay{}, endDay{};
    CString startHour, startMinute, endHour, endMinute;
    bool hasChannel = false;
    int32_t repeatMode = kRepeatOnce;
};

class CTimerRecordList;
// Checks the fields as OK does and, when they hold, fills the entry's times, title, file (with
// ".MPG") and repetition. 0, or the message to show: 4274 no title, 4275 no file name, 4943 a
// file name with characters a name cannot hold or a folder that does not exist, 125 a file of
// that name exists, 4944 another entry records to that file, 4280 no channel, 4278 an end not
// after the start, 4279 a start that has passed.
UINT CheckManualTimerEntry(const ManualTimerEntry& fields, CTimerRecordList& list,
                           struct_ExtendedRecordList* entry);

class CTimerRecordList {
public:
    // An empty path is the program's list file.
    explicit CTimerRecordList(const char* listFile = nullptr);
    virtual ~CTimerRecordList();
    CTimerRecordList(const CTimerRecordList&) = delete;
    CTimerRecordList& operator=(const CTimerRecordList&) = delete;

    // The program's list file.
    static CString DefaultListFile();

    void SetServices(TimerListServices services) { m_services = std::move(services); }

    BOOL LoadList();
    BOOL SaveList();
    int AddEntry(struct_ExtendedRecordList* entry);
    int RemoveEntry(struct_ExtendedRecordList* entry);
    void SortByStart();
    void PurgeExpired();
    struct_ExtendedRecordList* GetFirstEntry();
    BOOL HasConflict(const struct_ExtendedRecordList* entry);
    BOOL IsRangeBooked(CTime from, CTime to);
    struct_ExtendedRecordList* FindEntry(const struct_ExtendedRecordList* match);
    BOOL FindEntryByFileName(const CString& name, struct_ExtendedRecordList** found);
    // True when the gap warning was shown.
    bool CheckGapForDirectBurn();
    // False when no free name was found (the name is then left as it was).
    bool MakeUniqueFileName(struct_ExtendedRecordList* entry, const CTime* previousStart);
    BOOL RecordNow(const CString& title, CTime end);
    // A guide programme as a timer entry: its times widened by the corrections (minutes), the
    // channel given or the store's current one, its file in the recordings folder. Entries whose
    // time it shares go when the user answers "Oui" to the question of a similar recording; "Non"
    // adds nothing. The entry, or null when nothing was added.
    struct_ExtendedRecordList* AddProgramme(const TWOXEvent* programme, const CHANNEL_LIST_ENTRY* channel,
                                            const char* channelName, int startCorrection, int endCorrection);
    void SetRecordingFolder(const char* folder);
    const CString& RecordingFolder() const { return m_recordFolder; }
    static std::unique_ptr<CTime> ParseDateTime(const CString& date, const CString& time);

    virtual void RefreshRecordList(struct_ExtendedRecordList* entry);
    virtual BOOL ApplyRecordCommand(const CStringArray& args);
    virtual void OnRecordingDone(const CTime* start, const CTime* end);

    int Count() const { return static_cast<int>(m_list.size()); }
    struct_ExtendedRecordList* At(int index) const {
        return index >= 0 && index < Count() ? m_list[static_cast<size_t>(index)].get() : nullptr;
    }
    const char* ListFile() const { return m_listFile; }

    // The stamp of a start time in recording names ("03-05-2009_20Heure15-00").
    static CString TimeStamp(CTime time);
    // The next occurrence of a repeating entry's time (mode 1 to 5), the local clock time kept.
    static CTime StepRepeat(CTime time, int32_t mode);

    // A title as a file name: invalid characters out; empty for "." and "..".
    static CString CleanTitle(const char* title);

protected:
    void Changed();

private:
    void StepUntilNow(struct_ExtendedRecordList* entry, int64_t now);

    std::vector<std::unique_ptr<struct_ExtendedRecordList>> m_list;
    char m_listFile[260] = {};
    CString m_recordFolder;
    TimerListServices m_services;
};
