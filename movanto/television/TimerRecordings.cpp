/*
 * Owns the program's one timer list and answers the main frame's check for a due recording.
 * ToggleTimerRecordings makes the list and gives it its services, and CheckDueTimerRecording reads
 * its first entry and hands a due one to the connected opener. All state is plain globals without
 * locks, so calls belong on the GUI thread.
 */
#include "television/TimerRecordings.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "shell/ExportShellEntries.h"
#include "television/TelevisionRecorderServices.h"

#include "win32/wallclock.h"

namespace {

CTimerRecordList* g_timerList = nullptr;             // GUI thread only
TimerRecorderOpener g_opener = nullptr;              // GUI thread only
const struct_ExtendedRecordList* g_traced = nullptr; // GUI thread only: the due entry said once

} // namespace

CTimerRecordList* TimerRecordings() {
    return g_timerList;
}

void ToggleTimerRecordings() {
    // The exit step of a start-up that never reached the list makes none.
    static bool made = false; // GUI thread only
    // After the delete `made` stays true, so a third call neither deletes nor makes a list.
    if (g_timerList) {
        delete g_timerList;
        g_timerList = nullptr;
        // The remembered entry belonged to the deleted list; it must not be compared with entries
        // any more.
        g_traced = nullptr;
    } else if (!made) {
        g_timerList = new CTimerRecordList();
        TimerListServices services;
        services.recordingsFolder = [] {
            CString folder;
            GetConfiguredDirectoryStr(3, nullptr, folder, 4);
            if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
                folder += "/";
            return folder;
        };
        services.askReplaceSimilar = [] { return AskQuestionByID(5874, 1638, 1940); };
        g_timerList->SetServices(std::move(services));
        made = true;
    }
}

bool TimerEntryIsDue(const struct_ExtendedRecordList* entry, int64_t now) {
    // With now = 1000, a start at 1059 is due and one at 1060 is not. A start long past still
    // counts while the end is 1001 or later.
    return entry && entry->startTime && entry->endTime && entry->endTime->GetTime() > now &&
           entry->startTime->GetTime() - now < 60;
}

void SetTimerRecorderOpener(TimerRecorderOpener opener) {
    NoteServiceSeam("SetTimerRecorderOpener", opener != nullptr);
    g_opener = opener;
}

bool CheckDueTimerRecording(bool open) {
    CTimerRecordList* list = g_timerList;
    if (!list)
        return false;
    // A recorder screen that is active records its entries itself.
    const TelevisionRecorderServices& recorder = TelevisionRecorder();
    if ((recorder.captureEngine && recorder.captureEngine()) || IsExportRunning())
        return false;
    // Only the first entry is looked at; a later one has to wait until it comes first.
    const struct_ExtendedRecordList* entry = list->GetFirstEntry();
    if (!TimerEntryIsDue(entry, win32::WallClockUnix()))
        return false;
    // Without an opener the answer is true only until the entry has been traced. With one it stays
    // true as long as the entry is due.
    if (!open)
        return g_opener != nullptr || g_traced != entry;
    if (g_opener) {
        g_opener(entry);
    } else if (g_traced != entry) {
        g_traced = entry;
        TraceLog("Timer recording \"%s\" is due, but there is no recorder screen to open\n",
                 static_cast<const char*>(entry->title));
    }
    return true;
}
