// The timer-recording list: its file, order, repetition, conflicts and recording names.
#include "television/TimerList.h"

#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "television/BroadcastEvent.h"
#include "television/ChannelStore.h"

#include "win32/wallclock.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// The per-user DeduzIduziv folder.
constexpr DWORD kListLocation = 0x30000A;
// String resource ids: TimeStamp loads the first as its strftime pattern, the others are handed to
// the showMessage service.
constexpr UINT kStampFormat = 4230;
constexpr UINT kGapWarning = 5022;
constexpr UINT kNoChannels = 5024;
constexpr UINT kStartPassed = 212;
constexpr UINT kNameTaken = 125;

int64_t Now() {
    return win32::WallClockUnix();
}

// The month must be 1 to 12, since it indexes the table directly; callers clamp or check it first.
// February has 29 days in 2024 and 2000, but 28 in 1900, which is divisible by 100 and not by 400.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The time as local calendar fields, in a struct of its own rather than the C library's shared
// buffer. Should the conversion fail, the fields stay zero.
tm LocalFields(const CTime& t) {
    const time_t v = static_cast<time_t>(t.GetTime());
    tm local{};
    localtime_r(&v, &local);
    return local;
}

// A missing key reads as 0, the same as a stored 0.
int ReadInt(const char* section, const char* key, const char* file) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, 0, file));
}

// A time of the file's fields: a month beyond 1-12 or a minute beyond 0-59 is brought back into
// its range (and said in the trace), the rest as the C library makes of it.
std::unique_ptr<CTime> TimeOfFields(const char* section, const char* prefix, const char* file) {
    char key[16];
    auto field = [&](const char* name) {
        std::snprintf(key, sizeof key, "%s%s", prefix, name);
        return ReadInt(section, key, file);
    };
    int year = field("Y"), month = field("M"), day = field("D"), hour = field("h"), minute = field("min");
    // Clamping covers every field, so missing keys, which read as 0, give 1 January 1970 at 0:00.
    const int m = std::clamp(month, 1, 12), h = std::clamp(hour, 0, 23), mi = std::clamp(minute, 0, 59);
    const int y = std::clamp(year, 1970, 9999);
    // The day comes after year and month because its upper limit depends on both: 31.2.2023
    // becomes 28.2.2023.
    const int d = std::clamp(day, 1, DaysInMonth(y, m));
    if (m != month || h != hour || mi != minute || y != year || d != day)
        TraceLog("Timer list %s: %s fields %d.%d.%d %d:%d brought into range\n", section, prefix, day, month,
                 year, hour, minute);
    // The -1 leaves it to the library to find out whether daylight saving time applies on that
    // date.
    return std::make_unique<CTime>(y, m, d, h, mi, 0, -1);
}

// Keeps a value on one line of the ini file: a line break inside a title would otherwise end the
// value and let the rest be read as another key or section. Null gives an empty string.
CString OneLine(const char* text) {
    CString out(text ? text : "");
    out.Replace("\r", " ");
    out.Replace("\n", " ");
    return out;
}

// The part before the last '.' of the file name (the whole name when it has none), and the rest.
void SplitExtension(const CString& name, CString* stem, CString* extension) {
    // A dot counts only after the last slash, so "/tv.rec/Film" is all stem and has no extension.
    // With neither character both positions are -1 and the whole name is the stem as well.
    const int slash = name.ReverseFind('/');
    const int dot = name.ReverseFind('.');
    if (dot > slash) {
        *stem = name.Left(dot);
        *extension = name.Mid(dot);
    } else {
        *stem = name;
        extension->Empty();
    }
}

// Does nothing when no message service is set, so the list also works without a user interface.
void ShowMessage(const TimerListServices& services, UINT id) {
    if (services.showMessage)
        services.showMessage(id, MB_OK);
}

} // namespace

// The path is fixed here for the object's whole life and cut to the size of m_listFile. Services
// are set only later, so loading must not depend on them.
CTimerRecordList::CTimerRecordList(const char* listFile) {
    const CString path = listFile && *listFile ? CString(listFile) : DefaultListFile();
    std::snprintf(m_listFile, sizeof m_listFile, "%s", static_cast<const char*>(path));
    LoadList();
}

// Writes the list once more; the entries themselves are freed by their unique_ptrs afterwards.
CTimerRecordList::~CTimerRecordList() {
    SaveList();
}

CString CTimerRecordList::DefaultListFile() {
    return CombinePathString(ProfileLocationFolder(kListLocation), "WOX_RecEventList.log");
}

CString CTimerRecordList::TimeStamp(CTime time) {
    CString format;
    // The resource decides the pattern; the built-in one steps in when the string is missing or
    // empty. MakeUniqueFileName finds an old stamp by building it again, so names stamped under
    // another pattern are not recognised as stamped.
    if (!format.LoadString(kStampFormat) || format.IsEmpty())
        format = "%d-%m-%Y_%HHeure%M-%S";
    const tm local = LocalFields(time);
    char text[128] = {};
    std::strftime(text, sizeof text, format, &local);
    return CString(text);
}

// The title is cut to MAX_PATH - 1 characters, cleaned and only then trimmed, so that blanks
// exposed at the ends by the cleaning go too. "." and ".." name folders, not files, and give an
// empty result, which callers treat as no usable name.
CString CTimerRecordList::CleanTitle(const char* title) {
    char buffer[MAX_PATH] = {};
    std::snprintf(buffer, sizeof buffer, "%s", title ? title : "");
    RemoveInvalidFileNameChars(buffer);
    CString clean(buffer);
    clean.Trim();
    if (clean == "." || clean == "..")
        clean.Empty();
    return clean;
}

// ---- the file -------------------------------------------------------------------------------

BOOL CTimerRecordList::LoadList() {
    m_list.clear();
    {
        // Opening for append creates a missing file without touching the content of an existing
        // one. It also shows early whether the file can be written; if not, the list stays empty
        // and FALSE is returned.
        std::error_code error;
        const std::filesystem::path path(m_listFile);
        if (!path.parent_path().empty())
            std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream touch(m_listFile, std::ios::app);
        if (!touch)
            return FALSE;
    }
    const int64_t now = Now();
    const int count = ReadInt("REC_EVENTS", "EntrySize", m_listFile);
    // ReadInt cannot tell a missing EntrySize from a stored 0, so the key is also read as text.
    // Only when it is missing or blank is the file written at the end.
    char probe[16] = {};
    const bool hasCount =
        GetPrivateProfileStringA("REC_EVENTS", "EntrySize", "", probe, sizeof probe, m_listFile) > 0;
    // The section names arrive one after another, each closed by a zero, with an empty name at the
    // end. Case is ignored in the comparison, as the profile functions do.
    char names[32 * 1024] = {};
    const DWORD namesLength = GetPrivateProfileSectionNamesA(names, sizeof names, m_listFile);
    auto sectionExists = [&](const char* section) {
        for (const char* n = names; n < names + namesLength && *n; n += std::strlen(n) + 1)
            if (CString(n).CompareNoCase(section) == 0)
                return true;
        return false;
    };
    // Sections are numbered from 0 without gaps, so the first missing one ends the loading. A zero
    // or negative count loads nothing.
    for (int i = 0; i < count; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "REC_EVENTS%d", i);
        // A count beyond the sections the file holds stops at the last one.
        if (!sectionExists(section)) {
            TraceLog("Timer list: EntrySize %d, but no section %s\n", count, section);
            break;
        }
        auto entry = std::make_unique<struct_ExtendedRecordList>();
        entry->startTime = TimeOfFields(section, "S", m_listFile);
        entry->endTime = TimeOfFields(section, "E", m_listFile);
        entry->channelKey = ReadInt(section, "CHN", m_listFile);
        entry->repeatMode = ReadInt(section, "CON", m_listFile);
        // SaveList spells this key "flag"; profile keys are matched without regard to case.
        entry->recordFlags = ReadInt(section, "Flag", m_listFile);
        // One buffer serves all the texts, and each call fills it anew, with the empty default
        // when the key is missing. Longer values are cut to 259 characters.
        char text[260] = {};
        GetPrivateProfileStringA(section, "TITLE", "", text, sizeof text, m_listFile);
        entry->title = text;
        GetPrivateProfileStringA(section, "FNAME", "", text, sizeof text, m_listFile);
        entry->recordFile = text;
        GetPrivateProfileStringA(section, "CHANNELNAME", "", entry->channelName, sizeof entry->channelName,
                                 m_listFile);
        GetPrivateProfileStringA(section, "CAPTUREDEVICEVIDEO", "", text, sizeof text, m_listFile);
        // A device pointer is created only for a non-empty value, so an empty device string that
        // was saved comes back as null.
        if (*text)
            entry->videoDevice = std::make_unique<CString>(text);
        GetPrivateProfileStringA(section, "CAPTUREDEVICEAUDIO", "", text, sizeof text, m_listFile);
        if (*text)
            entry->audioDevice = std::make_unique<CString>(text);
        // Finished one-time entries are dropped here. Finished entries with any other repeat value
        // are kept for PurgeExpired, which moves modes 1 to 5 to their next occurrence and removes
        // the rest.
        if (entry->endTime->GetTime() >= now || entry->repeatMode != kRepeatOnce)
            m_list.push_back(std::move(entry));
    }
    // Also puts the entries in start order, whatever order the file had.
    PurgeExpired();
    // A new or empty file says at once that the list is empty.
    if (!hasCount)
        Changed();
    return TRUE;
}

// Builds the whole file in memory, writes it under a temporary name and then renames it over the
// list file. A failure at any step returns FALSE with the previous list file still in place.
BOOL CTimerRecordList::SaveList() {
    CString text;
    // The index in each section name is the entry's position in the list, so the sections are
    // renumbered on every save.
    text.Format("[REC_EVENTS]\r\nEntrySize=%d\r\n", Count());
    for (int i = 0; i < Count(); ++i) {
        const struct_ExtendedRecordList& e = *m_list[static_cast<size_t>(i)];
        // Only whole minutes are stored: a start of 20:15:42 comes back as 20:15:00 after the next
        // load. A missing time is written as zeroed fields, that is year 1900, month 1, day 0,
        // which loading clamps to 1 January 1970.
        const tm s = e.startTime ? LocalFields(*e.startTime) : tm{};
        const tm f = e.endTime ? LocalFields(*e.endTime) : tm{};
        CString section;
        section.Format("[REC_EVENTS%d]\r\nSY=%d\r\nSM=%d\r\nSD=%d\r\nSh=%d\r\nSmin=%d\r\n"
                       "EY=%d\r\nEM=%d\r\nED=%d\r\nEh=%d\r\nEmin=%d\r\nCHN=%d\r\nCON=%d\r\nflag=%d\r\n",
                       i, s.tm_year + 1900, s.tm_mon + 1, s.tm_mday, s.tm_hour, s.tm_min, f.tm_year + 1900,
                       f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, e.channelKey, e.repeatMode,
                       e.recordFlags);
        text += section;
        text += "TITLE=" + OneLine(e.title) + "\r\n";
        text += "FNAME=" + OneLine(e.recordFile) + "\r\n";
        text += "CHANNELNAME=" + OneLine(e.channelName) + "\r\n";
        if (e.videoDevice)
            text += "CAPTUREDEVICEVIDEO=" + OneLine(*e.videoDevice) + "\r\n";
        if (e.audioDevice)
            text += "CAPTUREDEVICEAUDIO=" + OneLine(*e.audioDevice) + "\r\n";
    }
    // The temporary file lies in the same folder, so the rename stays on one file system and a
    // reader sees either the old list or the new one, never half of it.
    const std::string temporary = std::string(m_listFile) + ".new";
    {
        // Binary mode keeps the CR LF pairs exactly as they were built above.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return FALSE;
        out.write(text, text.GetLength());
        // The flush brings out write errors, such as a full disk, before the old file is replaced.
        if (!out.flush())
            return FALSE;
    }
    std::error_code error;
    std::filesystem::rename(temporary, m_listFile, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return FALSE;
    }
    return TRUE;
}

// A failed save is only traced. The list in memory stays changed, and the next change or the
// destructor tries again.
void CTimerRecordList::Changed() {
    if (!SaveList())
        TraceLog("Timer list %s not written\n", m_listFile);
}

// ---- order ----------------------------------------------------------------------------------

int CTimerRecordList::AddEntry(struct_ExtendedRecordList* entry) {
    if (!entry)
        return -1;
    // The list owns the entry from here on, so callers pass a released pointer and must not delete
    // it.
    std::unique_ptr<struct_ExtendedRecordList> owned(entry);
    size_t at = 0;
    // The new entry goes before the first one that ends after the new start. With 10:00-11:00 and
    // 14:00-15:00 in the list, a start of 12:00 passes the first (11:00 is not later) and stops at
    // the second, giving index 1. If none ends later, it goes to the end. The position is found by
    // end times, so it matches start order only while entries do not overlap.
    for (; at < m_list.size(); ++at) {
        const auto& other = m_list[at];
        if (other->endTime && entry->startTime && other->endTime->GetTime() > entry->startTime->GetTime())
            break;
    }
    m_list.insert(m_list.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
    Changed();
    return static_cast<int>(at);
}

// Finds the entry by its address, not its content, and frees it, so the caller's pointer must not
// be used afterwards. The result is the index it had, or -1 for null or an entry that is not in
// the list.
int CTimerRecordList::RemoveEntry(struct_ExtendedRecordList* entry) {
    if (!entry)
        return -1;
    for (size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].get() == entry) {
            m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
            Changed();
            return static_cast<int>(i);
        }
    return -1;
}

void CTimerRecordList::SortByStart() {
    // Entries with equal starts keep their relative order, and an entry without a start counts as
    // 0 and comes first.
    std::stable_sort(m_list.begin(), m_list.end(), [](const auto& a, const auto& b) {
        const int64_t sa = a->startTime ? a->startTime->GetTime() : 0;
        const int64_t sb = b->startTime ? b->startTime->GetTime() : 0;
        return sa < sb;
    });
}

// The entry stays owned by the list and is valid only until it is removed or the list is reloaded.
struct_ExtendedRecordList* CTimerRecordList::GetFirstEntry() {
    return m_list.empty() ? nullptr : m_list.front().get();
}

// ---- repetition -----------------------------------------------------------------------------

CTime CTimerRecordList::StepRepeat(CTime time, int32_t mode) {
    // The step is made on calendar fields rather than in seconds, and mktime then carries any
    // overflow: 31 May plus one day is set as 32 May and becomes 1 June.
    tm local = LocalFields(time);
    switch (mode) {
    case kRepeatDaily:
        local.tm_mday += 1;
        break;
    case kRepeatWorkingDays:
        // From Friday (5) the step is three days and from Saturday (6) two, both reaching Monday;
        // from any other day, Sunday included, it is one day.
        local.tm_mday += local.tm_wday == 5 ? 3 : local.tm_wday == 6 ? 2 : 1;
        break;
    case kRepeatWeekly:
        local.tm_mday += 7;
        break;
    case kRepeatMonthly: {
        int month = local.tm_mon + 1, year = local.tm_year + 1900;
        if (++month > 12)
            month = 1, ++year;
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        // Without this limit mktime would carry the surplus days into the following month: 31
        // January 2023 would go to 31 February, hence 3 March, instead of 28 February.
        local.tm_mday = std::min(local.tm_mday, DaysInMonth(year, month));
        break;
    }
    case kRepeatYearly: {
        const int year = local.tm_year + 1900 + 1;
        local.tm_year = year - 1900;
        // Matters for leap days: 29 February 2024 goes to 28 February 2025, not 1 March.
        local.tm_mday = std::min(local.tm_mday, DaysInMonth(year, local.tm_mon + 1));
        break;
    }
    default:
        // An unknown mode, or "once", returns the time unchanged; StepUntilNow recognises that as
        // no progress and stops.
        return time;
    }
    // The daylight saving flag still belongs to the old date. With -1 mktime works it out for the
    // new one, so a 20:15 start stays 20:15 when the clocks change in between.
    local.tm_isdst = -1;
    return CTime(static_cast<int64_t>(mktime(&local)));
}

// Both times must be set; the callers check that first. The entry moves to its first occurrence
// starting at or after now: daily from 3 May 20:15, with now at 5 May 12:00, it goes over 4 May to
// 5 May 20:15. With now at 5 May 20:30 it goes on to 6 May, since an occurrence already under way
// is not taken.
void CTimerRecordList::StepUntilNow(struct_ExtendedRecordList* entry, int64_t now) {
    // A copy, because the start is overwritten below while the old value is still needed to find
    // the old stamp in the file name.
    const CTime previous = *entry->startTime;
    // A repeating entry keeps its length; each occurrence starts at the local clock time of the
    // first one.
    const int64_t length = entry->endTime->GetTime() - entry->startTime->GetTime();
    CTime start = *entry->startTime;
    while (start.GetTime() < now) {
        const CTime next = StepRepeat(start, entry->repeatMode);
        // Ends the loop when a step does not move forward, as with an unknown mode or a failed
        // mktime, which would otherwise repeat forever.
        if (next.GetTime() <= start.GetTime())
            break;
        start = next;
    }
    *entry->startTime = start;
    *entry->endTime = CTime(start.GetTime() + length);
    // The old stamp is exchanged for the new one, so each occurrence records to its own file. If
    // no free name is found, the entry keeps its old name.
    MakeUniqueFileName(entry, &previous);
}

// An entry has expired once its end lies before now; one still running is left alone. Modes 1 to 5
// are moved on, all other expired entries are deleted. The list is sorted every time but saved
// only when an entry was moved or deleted.
void CTimerRecordList::PurgeExpired() {
    const int64_t now = Now();
    bool changed = false;
    for (size_t i = 0; i < m_list.size();) {
        struct_ExtendedRecordList* e = m_list[i].get();
        if (e->startTime && e->endTime && e->endTime->GetTime() < now) {
            changed = true;
            if (e->repeatMode >= kRepeatDaily && e->repeatMode <= kRepeatYearly) {
                StepUntilNow(e, now);
            } else {
                // The next entry slides into this index, so the loop continues without counting
                // up.
                m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    // An entry that was moved on may now start later than the ones behind it.
    SortByStart();
    if (changed)
        Changed();
}

// Entries are recognised by exact start and end, and each one that matches is treated as recorded.
// Both pointers are read on every round, while matching entries are moved or freed, so they must
// not point at the times of an entry in the list.
void CTimerRecordList::OnRecordingDone(const CTime* start, const CTime* end) {
    if (!start || !end)
        return;
    const int64_t now = Now();
    for (size_t i = 0; i < m_list.size();) {
        struct_ExtendedRecordList* e = m_list[i].get();
        if (e->startTime && e->endTime && *e->startTime == *start && *e->endTime == *end) {
            // The limit handed on is at least one second after the old start, which forces one
            // step or more. A daily 20:15-21:00 recording stopped at 20:50 moves to the next day,
            // although PurgeExpired would not yet regard it as expired.
            if (e->repeatMode >= kRepeatDaily && e->repeatMode <= kRepeatYearly) {
                // The occurrence just recorded is over, even when its end is still ahead.
                StepUntilNow(e, std::max(now, e->startTime->GetTime() + 1));
            } else {
                m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    PurgeExpired();
    // PurgeExpired saves only what it changed itself, so the moves and deletions made above need
    // their own save.
    Changed();
    RefreshRecordList(nullptr);
}

// ---- conflicts ------------------------------------------------------------------------------

BOOL CTimerRecordList::HasConflict(const struct_ExtendedRecordList* entry) {
    if (!entry || !entry->startTime || !entry->endTime)
        return FALSE;
    const int64_t s = entry->startTime->GetTime(), f = entry->endTime->GetTime();
    for (const auto& other : m_list) {
        // The entry itself is skipped by address, so one that is already in the list can be
        // checked too.
        if (other.get() == entry || !other->startTime || !other->endTime)
            continue;
        // Two ranges overlap when each starts before the other ends. The comparison is strict, so
        // 20:00-21:00 followed by 21:00-22:00 is no conflict.
        if (other->startTime->GetTime() < f && other->endTime->GetTime() > s)
            return TRUE;
    }
    return FALSE;
}

BOOL CTimerRecordList::IsRangeBooked(CTime from, CTime to) {
    // The same strict test as in HasConflict, for a range that has no entry yet; ranges that only
    // touch do not count.
    for (const auto& e : m_list)
        if (e->startTime && e->endTime && from < *e->endTime && to > *e->startTime)
            return TRUE;
    return FALSE;
}

// Compares by content: channel key, title and both times must be equal, while repetition, file and
// devices are ignored. This lets a freshly built entry serve as the pattern. The result remains
// owned by the list.
struct_ExtendedRecordList* CTimerRecordList::FindEntry(const struct_ExtendedRecordList* match) {
    if (!match || !match->startTime || !match->endTime)
        return nullptr;
    for (const auto& e : m_list)
        if (e->channelKey == match->channelKey && e->title == match->title && e->startTime &&
            *e->startTime == *match->startTime && e->endTime && *e->endTime == *match->endTime)
            return e.get();
    return nullptr;
}

BOOL CTimerRecordList::FindEntryByFileName(const CString& name, struct_ExtendedRecordList** found) {
    if (!found)
        return FALSE;
    *found = nullptr;
    // The whole path is compared, case included, and the first match wins.
    for (const auto& e : m_list)
        if (e->recordFile == name) {
            *found = e.get();
            return TRUE;
        }
    return FALSE;
}

bool CTimerRecordList::CheckGapForDirectBurn() {
    // Only the first two entries matter, which relies on the list being in start order.
    if (m_list.size() < 2 || !m_list[0]->endTime || !m_list[1]->startTime)
        return false;
    // The gap is in seconds, so 7200 is two hours: exactly two hours passes, one second less
    // warns. Overlapping entries give a negative gap and warn as well.
    if (m_list[1]->startTime->GetTime() - m_list[0]->endTime->GetTime() >= 7200)
        return false;
    if (m_services.showMessage)
        m_services.showMessage(kGapWarning, 0);
    return true;
}

// ---- names ----------------------------------------------------------------------------------

bool CTimerRecordList::MakeUniqueFileName(struct_ExtendedRecordList* entry, const CTime* previousStart) {
    if (!entry || !entry->startTime)
        return false;
    CString stem, extension;
    SplitExtension(entry->recordFile, &stem, &extension);
    // A stamp is removed only if the stem really ends with the stamp of the previous start:
    // "Film03-05-2009_20Heure15-00" shrinks to "Film". A name without it is kept whole and gets
    // the new stamp appended.
    if (previousStart) {
        const CString old = TimeStamp(*previousStart);
        if (stem.GetLength() >= old.GetLength() && stem.Right(old.GetLength()) == old)
            stem = stem.Left(stem.GetLength() - old.GetLength());
    }
    const CString stamped = stem + TimeStamp(*entry->startTime);
    // A name is taken when a file exists under it or another entry plans to record to it. The
    // entry's own present name does not count against it.
    auto taken = [&](const CString& name) {
        struct_ExtendedRecordList* other = nullptr;
        std::error_code error;
        return std::filesystem::exists(static_cast<const char*>(name), error) ||
               (FindEntryByFileName(name, &other) && other != entry);
    };
    // For "/tv/Film.MPG" starting on 3 May 2009 at 20:15 the candidates are
    // "/tv/Film03-05-2009_20Heure15-00.MPG", then endings -01 to -09, then "-00_2" up to
    // "-00_999", taking the first free one.
    CString name = stamped + extension;
    // The stamp's last digit counts up to 9, then "_2" to "_999" follow the stamp.
    for (int digit = 1; taken(name) && digit <= 9; ++digit)
        name = stamped.Left(stamped.GetLength() - 1) + CString(static_cast<char>('0' + digit)) + extension;
    for (int n = 2; taken(name) && n <= 999; ++n) {
        CString counted;
        counted.Format("%s_%d%s", static_cast<const char*>(stamped), n, static_cast<const char*>(extension));
        name = counted;
    }
    // The last candidate has not been tested yet when the loops run out, so it is checked once
    // more; recordFile is changed only after that.
    if (taken(name)) {
        ShowMessage(m_services, kNameTaken);
        return false;
    }
    entry->recordFile = name;
    return true;
}

void CTimerRecordList::SetRecordingFolder(const char* folder) {
    if (!folder || !*folder)
        return;
    for (auto& e : m_list) {
        // An entry without a file name stays that way; joining it would leave the bare folder as
        // its recording file.
        if (e->recordFile.IsEmpty())
            continue;
        // Only the file name is carried over to the new folder. No file on disk is moved, and the
        // new paths are not checked for being free.
        const std::filesystem::path file(static_cast<const char*>(e->recordFile));
        e->recordFile = CombinePathString(folder, file.filename().string().c_str());
    }
    m_recordFolder = folder;
    Changed();
}

std::unique_ptr<CTime> CTimerRecordList::ParseDateTime(const CString& date, const CString& time) {
    // Fields that sscanf does not reach stay -1 and fail the range check, so "3.5" without a year
    // is refused. The year needs all four digits: "3.5.09" gives year 9 and is refused too.
    int day = -1, month = -1, year = -1, hour = -1, minute = -1;
    std::sscanf(date, "%d.%d.%d", &day, &month, &year);
    std::sscanf(time, "%d:%d", &hour, &minute);
    if (minute < 0 || minute > 59 || hour < 0 || hour > 23 || day < 1 || day > 31 || month < 1 ||
        month > 12 || year < 1970 || year > 2037)
        return nullptr;
    // Must follow the range check, because DaysInMonth needs a valid month. It catches dates such
    // as 31.4.2009, which CTime would otherwise receive.
    if (day > DaysInMonth(year, month))
        return nullptr;
    TraceLog("tvtime %d %d %d %d %d\n", year, month, day, hour, minute);
    return std::make_unique<CTime>(year, month, day, hour, minute, 0, -1);
}

// Empty here; a derived class can override it to update its display. It is called after the list
// has changed, with the added entry or with null when no single entry is meant.
void CTimerRecordList::RefreshRecordList(struct_ExtendedRecordList*) {}

// ---- commands -------------------------------------------------------------------------------

BOOL CTimerRecordList::ApplyRecordCommand(const CStringArray& args) {
    ChannelStore* store = m_services.channelStore ? m_services.channelStore() : nullptr;
    // Field 0 holds the command, 4 and 5 the start date and time, 6 and 7 the end, 8 the title;
    // fields 1 to 3 are not read. The highest index used is 8, hence at least nine fields.
    if (!store || args.GetSize() < 9)
        return FALSE;
    const CString command = args[0];
    if (command.GetLength() != 1)
        return FALSE;
    if (store->HasNoChannels(true, false)) {
        ShowMessage(m_services, kNoChannels);
        return FALSE;
    }
    auto entry = std::make_unique<struct_ExtendedRecordList>();
    entry->startTime = ParseDateTime(args[4], args[5]);
    entry->endTime = ParseDateTime(args[6], args[7]);
    if (!entry->startTime || !entry->endTime)
        return FALSE;
    entry->title = args[8];
    const CString clean = CleanTitle(args[8]);
    if (clean.IsEmpty())
        return FALSE;
    const CString folder = m_services.recordingsFolder ? m_services.recordingsFolder() : CString();
    entry->recordFile = CombinePathString(folder, clean);
    if (CHANNEL_LIST_ENTRY* channel = store->FindDvbService(static_cast<uint32_t>(entry->channelKey), 0))
        std::snprintf(entry->channelName, sizeof entry->channelName, "%.255s", channel->name);
    if (command == "+") {
        // A start equal to the present second is already too late.
        if (entry->startTime->GetTime() <= Now()) {
            ShowMessage(m_services, kStartPassed);
            return FALSE;
        }
        // Without the question service a conflict counts as refused. Refusing still returns TRUE:
        // the command was understood and dealt with, only nothing was added.
        if (HasConflict(entry.get()) &&
            !(m_services.askAddDespiteConflict && m_services.askAddDespiteConflict()))
            return TRUE;
        AddEntry(entry.release());
        // Called after the list has been changed and saved, so the recorder picks its next
        // recording from the new state.
        if (m_services.reschedule)
            m_services.reschedule();
        return TRUE;
    }
    if (command == "-") {
        struct_ExtendedRecordList* found = FindEntry(entry.get());
        // Only one-time entries are removed by this command. A missing or repeating entry is left
        // as it is, and the result is TRUE all the same.
        if (found && found->repeatMode == kRepeatOnce && RemoveEntry(found) >= 0 && m_services.reschedule)
            m_services.reschedule();
        return TRUE;
    }
    return FALSE;
}

BOOL CTimerRecordList::RecordNow(const CString& title, CTime end) {
    ChannelStore* store = m_services.channelStore ? m_services.channelStore() : nullptr;
    if (!store)
        return FALSE;
    const CString clean = CleanTitle(title);
    if (clean.IsEmpty())
        return FALSE;
    auto entry = std::make_unique<struct_ExtendedRecordList>();
    entry->channelKey = 0;
    const int64_t now = Now();
    // Keeps the seconds, unlike the times that come from text or from the file.
    entry->startTime = std::make_unique<CTime>(now);
    entry->endTime = std::make_unique<CTime>(end);
    entry->title = title;
    // With no current channel the key stays 0 and the channel name empty.
    if (CHANNEL_LIST_ENTRY* current = store->UpdateCurrentEntry()) {
        entry->channelKey = static_cast<int32_t>(store->GetServiceKey(current));
        std::snprintf(entry->channelName, sizeof entry->channelName, "%.255s", current->name);
    }
    entry->videoDevice = std::make_unique<CString>();
    entry->audioDevice = std::make_unique<CString>();
    // A folder set through SetRecordingFolder takes precedence over the one the service names.
    CString folder = !m_recordFolder.IsEmpty()
                         ? m_recordFolder
                         : (m_services.recordingsFolder ? m_services.recordingsFolder() : CString());
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
        folder += "/";
    CString name = folder + clean;
    std::error_code error;
    // The name is stored without an extension, so both possible recording files are checked. If
    // "/tv/Film.MPG" exists, a start at 20:15:42 on 3 May 2009 gives
    // "/tv/Film_03-05-2009_20Heure15-42".
    if (std::filesystem::exists(static_cast<const char*>(name + ".WOXV"), error) ||
        std::filesystem::exists(static_cast<const char*>(name + ".MPG"), error))
        name = folder + clean + "_" + TimeStamp(*entry->startTime);
    entry->recordFile = name;
    AddEntry(entry.release());
    // AddEntry goes by end times, so with 20:00-22:00 in the list a recording starting at 21:00 is
    // put in front of it. Sorting corrects that, and the save after it stores the final order.
    SortByStart();
    Changed();
    RefreshRecordList(nullptr);
    if (m_services.reschedule)
        m_services.reschedule();
    return TRUE;
}

// Works in this order: widen the times, settle overlaps, fill channel and title, find a free file
// name, and only then hand the entry to the list. The returned pointer belongs to the list.
struct_ExtendedRecordList* CTimerRecordList::AddProgramme(const TWOXEvent* programme,
                                                          const CHANNEL_LIST_ENTRY* channel,
                                                          const char* channelName, int startCorrection,
                                                          int endCorrection) {
    if (!programme)
        return nullptr;
    // A positive correction widens the range: 20:15-21:00 with 5 and 10 minutes becomes
    // 20:10-21:10. Overlaps are therefore tested against the widened times, not the programme's
    // own.
    const CTime start(programme->start.GetTime() - static_cast<int64_t>(startCorrection) * 60);
    const CTime end(programme->end.GetTime() + static_cast<int64_t>(endCorrection) * 60);
    if (IsRangeBooked(start, end)) {
        // Without the question service an overlap adds nothing, the same as "Non".
        if (!m_services.askReplaceSimilar || !m_services.askReplaceSimilar())
            return nullptr;
        // The similar recordings are replaced, as the question says.
        for (size_t i = 0; i < m_list.size();) {
            const auto& e = m_list[i];
            if (e->startTime && e->endTime && start < *e->endTime && end > *e->startTime)
                m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    auto entry = std::make_unique<struct_ExtendedRecordList>();
    entry->startTime = std::make_unique<CTime>(start);
    entry->endTime = std::make_unique<CTime>(end);
    entry->repeatMode = kRepeatOnce;
    ChannelStore* store = m_services.channelStore ? m_services.channelStore() : nullptr;
    if (channel) {
        entry->channelKey = store ? static_cast<int32_t>(store->GetServiceKey(channel)) : 0;
        std::snprintf(entry->channelName, sizeof entry->channelName, "%.255s",
                      channelName && *channelName ? channelName : channel->name);
    } else if (CHANNEL_LIST_ENTRY* current = store ? store->UpdateCurrentEntry() : nullptr) {
        entry->channelKey = static_cast<int32_t>(store->GetServiceKey(current));
        std::snprintf(entry->channelName, sizeof entry->channelName, "%.255s", current->name);
    }
    // Unlike in RecordNow, the cleaned title is stored, and it also forms the file name.
    entry->title = CleanTitle(programme->title);
    if (store) {
        entry->videoDevice = std::make_unique<CString>();
        entry->audioDevice = std::make_unique<CString>();
    }
    const CString folder = !m_recordFolder.IsEmpty()
                               ? m_recordFolder
                               : (m_services.recordingsFolder ? m_services.recordingsFolder() : CString());
    // A title with nothing usable left records as "TV".
    const CString stem = CombinePathString(folder, entry->title.IsEmpty() ? "TV" : entry->title);
    std::error_code error;
    struct_ExtendedRecordList* other = nullptr;
    bool unique = true;
    // An existing ".WOXV" file makes the entry use that extension and a stamped name. Otherwise
    // ".MPG" is used, and the stamp is added only if a file or another entry already has the name.
    if (std::filesystem::exists(static_cast<const char*>(stem + ".WOXV"), error)) {
        entry->recordFile = stem + ".WOXV";
        unique = MakeUniqueFileName(entry.get(), nullptr);
    } else {
        entry->recordFile = stem + ".MPG";
        if (std::filesystem::exists(static_cast<const char*>(entry->recordFile), error) ||
            FindEntryByFileName(entry->recordFile, &other))
            unique = MakeUniqueFileName(entry.get(), nullptr);
    }
    if (!unique)
        return nullptr;
    // Taken before ownership passes on. Sorting moves only the unique_ptrs, so this address stays
    // valid whatever position the entry ends up in.
    struct_ExtendedRecordList* added = entry.get();
    AddEntry(entry.release());
    SortByStart();
    Changed();
    RefreshRecordList(added);
    if (m_services.reschedule)
        m_services.reschedule();
    return added;
}

// ---- the manual entry's fields ----------------------------------------------------------------

UINT CheckManualTimerEntry(const ManualTimerEntry& fields, CTimerRecordList& list,
                           struct_ExtendedRecordList* entry) {
    // Text that is not a number, including an empty field, counts as 0, so a blank minute means
    // the full hour.
    auto digits = [](const CString& text) { return std::atoi(static_cast<const char*>(text)); };
    if (fields.title.IsEmpty())
        return 4274;
    CString path = fields.path;
    if (path.IsEmpty())
        return 4275;
    const int slash = path.ReverseFind('/');
    const CString folder = slash >= 0 ? path.Left(slash + 1) : CString();
    const CString name = path.Mid(slash + 1);
    // Holds a problem with the file name until the other entries have been checked, so that 4944
    // is reported ahead of 4943 and 125.
    UINT pending = 0;
    char clean[MAX_PATH] = {};
    std::snprintf(clean, sizeof clean, "%s", static_cast<const char*>(name));
    RemoveInvalidFileNameChars(clean);
    std::error_code error;
    // The name is valid only if cleaning leaves it unchanged. One too long for the buffer comes
    // out cut, differs as well and is refused, as is a path without a folder.
    if (name.IsEmpty() || CString(clean) != name || folder.IsEmpty() ||
        !std::filesystem::is_directory(static_cast<const char*>(folder), error))
        pending = 4943;
    CString stem, extension;
    SplitExtension(path, &stem, &extension);
    if (!pending && (std::filesystem::exists(static_cast<const char*>(stem + ".WOXV"), error) ||
                     std::filesystem::exists(static_cast<const char*>(stem + ".MPG"), error)))
        pending = 125;
    // Whatever extension was typed is replaced: "/tv/Film.avi" becomes "/tv/Film.MPG". The search
    // among the entries needs this final form.
    path = stem + ".MPG";
    struct_ExtendedRecordList* other = nullptr;
    // An entry being edited may keep its own file; with a null entry every match counts as
    // another's.
    if (list.FindEntryByFileName(path, &other) && other != entry)
        return 4944;
    if (pending)
        return pending;
    if (!fields.hasChannel)
        return 4280;
    const int startHour = digits(fields.startHour), startMinute = digits(fields.startMinute);
    const int endHour = digits(fields.endHour), endMinute = digits(fields.endMinute);
    // The ranges are checked before the CTime values are built, so hour 24 is refused rather than
    // carried into the next day.
    if (startHour > 23 || startMinute > 59 || endHour > 23 || endMinute > 59 || startHour < 0 ||
        startMinute < 0 || endHour < 0 || endMinute < 0)
        return 4278;
    const CTime start(fields.startDay.wYear, fields.startDay.wMonth, fields.startDay.wDay, startHour,
                      startMinute, 0, -1);
    const CTime end(fields.endDay.wYear, fields.endDay.wMonth, fields.endDay.wDay, endHour, endMinute, 0, -1);
    if (end <= start)
        return 4278;
    // The start has no seconds, so the current minute counts as passed after its first second: at
    // 20:15:30 a start of 20:15 gives 4279.
    if (start.GetTime() < Now())
        return 4279;
    // Reached only when every check has passed, so a refused form leaves the entry untouched; a
    // null entry just runs the checks. Channel and devices are not filled in here, and the list is
    // neither sorted nor saved.
    if (entry) {
        entry->startTime = std::make_unique<CTime>(start);
        entry->endTime = std::make_unique<CTime>(end);
        entry->repeatMode = fields.repeatMode;
        entry->title = fields.title;
        entry->recordFile = path;
    }
    return 0;
}
