// The events of the table: the cursor, and the event files "EPGtemp<service id>.ini" of the event
// folder with their index "EPGtemp.ini".
#include "core/Logger.h"
#include "television/DvbText.h"
#include "television/GuideFolder.h"
#include "television/SectionTables.h"

#include <afxarchive.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr int64_t kFreshSeconds = 172800; // 48 hours
constexpr char kIndexSection[] = "Base";

// The service id of "EPGtemp<digits>.ini", or -1.
int ServiceOfEventFileName(const std::string& name) {
    constexpr char prefix[] = "EPGtemp";
    constexpr size_t prefixLength = sizeof prefix - 1;
    // The length test also keeps the index out: "EPGtemp.ini" has exactly 7 + 4 = 11 characters
    // and is refused, while "EPGtemp28106.ini" has 16 and leaves the 5 digits "28106".
    if (name.size() <= prefixLength + 4 || name.compare(0, prefixLength, prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".ini") != 0)
        return -1;
    const std::string digits = name.substr(prefixLength, name.size() - prefixLength - 4);
    // Five digits hold any 16-bit service id and keep std::stoi far from overflowing, which would
    // throw.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return -1;
    return std::stoi(digits);
}

// The short description: the text before its fourth line break (the whole text with fewer).
CString ShortDescriptionOf(const CString& text) {
    const char* s = text;
    const char* p = s;
    // The step ++p moves past the break just found, otherwise strchr would find the same one
    // again. For "a\nb\nc\nd\ne" the fourth break ends the text, giving "a\nb\nc\nd".
    for (int breaks = 0; (p = std::strchr(p, '\n')) != nullptr; ++p)
        if (++breaks == 4)
            return CString(s, static_cast<int>(p - s));
    return text;
}

void SortByStart(std::vector<TWOXEvent>* events) {
    std::stable_sort(events->begin(), events->end(),
                     [](const TWOXEvent& a, const TWOXEvent& b) { return a.start < b.start; });
}

std::vector<std::string> ReadIndex(const char* index) {
    std::vector<std::string> paths;
    const int n = static_cast<int>(GetPrivateProfileIntA(kIndexSection, "NumOfEntrys", 0, index));
    // The upper bound stops a damaged count from keeping the loop busy. An entry that is missing
    // comes back as an empty path, which the callers skip.
    for (int i = 0; i < n && i < 100000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Entry%d", i);
        char path[MAX_PATH] = {};
        GetPrivateProfileStringA(kIndexSection, key, "", path, sizeof path, index);
        paths.emplace_back(path);
    }
    return paths;
}

bool WriteIndex(const char* index, const std::vector<std::string>& paths) {
    // A null key deletes the whole section. Without this, a list that has become shorter would
    // leave its old higher-numbered entries in the file.
    WritePrivateProfileStringA(kIndexSection, nullptr, nullptr, index);
    char value[32];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(paths.size()));
    if (!WritePrivateProfileStringA(kIndexSection, "NumOfEntrys", value, index))
        return false;
    for (size_t i = 0; i < paths.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Entry%d", static_cast<int>(i));
        if (!WritePrivateProfileStringA(kIndexSection, key, paths[i].c_str(), index))
            return false;
    }
    return true;
}

} // namespace

// Reads the layout SaveTable writes: version, count, the events, then the oldest start time.
// Version 1 has no flags, so these stay 0. On failure contents may already hold some events and
// must not be used; cause is written only on failure, so the caller sets it to 0 beforehand, as
// LoadEventFile does.
bool ReadEventFile(const BYTE* data, size_t size, EventFileContents* contents, int* cause) {
    *contents = EventFileContents();
    try {
        CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
        CArchive ar(&file, CArchive::load);
        WORD version = 0;
        ar >> version;
        if (version != 1 && version != 2)
            AfxThrowArchiveException(CArchiveException::badSchema);
        UINT count = 0;
        ar >> count;
        // The smallest event: two empty texts, two times (and the flags).
        const size_t smallest = version > 1 ? 14 : 10;
        // Checked before reserve, so a damaged count cannot ask for huge memory. An empty text
        // takes 1 byte, hence 2 + 8 + 4 = 14 for version 2. A file of 38 bytes allows (38 - 6) /
        // 14 = 2 events. The subtraction cannot wrap, since reading version and count has already
        // used 6 bytes or thrown.
        if (count > (size - 6) / smallest)
            AfxThrowArchiveException(CArchiveException::badIndex);
        contents->version = version;
        contents->events.reserve(count);
        for (UINT i = 0; i < count; ++i) {
            TWOXEvent e;
            int start = 0, end = 0;
            UINT flags = 0;
            ar >> e.title >> e.description >> start >> end;
            if (version > 1)
                ar >> flags;
            e.start = CTime(static_cast<int64_t>(start));
            e.end = CTime(static_cast<int64_t>(end));
            e.featureFlags = flags;
            // Not stored in the file but derived anew from the description at each load.
            e.shortDescription = ShortDescriptionOf(e.description);
            contents->events.push_back(std::move(e));
        }
        int oldest = 0;
        ar >> oldest;
        contents->oldest = oldest;
        ar.Close();
    } catch (CArchiveException* ex) {
        // CArchiveException derives from CException and has to be caught first, or its cause would
        // be lost. MFC exceptions caught by pointer must be deleted by the handler.
        if (cause)
            *cause = ex->m_cause;
        ex->Delete();
        return false;
    } catch (CException* ex) {
        if (cause)
            *cause = CArchiveException::genericException;
        ex->Delete();
        return false;
    }
    return true;
}

bool LoadEventFile(const char* path, EventFileContents* contents, int* cause) {
    // A cause of 0 with a false result means the file could not be opened; any other value means
    // its contents are damaged. GetCurrentEvents and GetEvents delete a file only in the second
    // case.
    if (cause)
        *cause = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadEventFile(bytes.data(), bytes.size(), contents, cause);
}

// Each call continues where the last one stopped, because the cursor is a member and moves past
// events of other services too. Returns 1 with an event and 0 at the end; changing to another
// service id midway does not bring back the events already passed.
int CProgramAssociationTable::GetNextEvent(TWOXEvent* out, int serviceId) {
    if (!out)
        return 0;
    while (m_eventCursor < m_events.size()) {
        const EVENT_INFORMATION* e = m_events[m_eventCursor++].get();
        if (!e)
            return 0;
        if (e->serviceId != static_cast<uint16_t>(serviceId))
            continue;
        out->start = e->start;
        out->end = e->start + CTimeSpan(static_cast<int64_t>(e->duration));
        const CString name = DvbTextToUtf8(e->name);
        const CString shortText = DvbTextToUtf8(e->shortText);
        const CString extended = DvbTextToUtf8(e->extendedText);
        // Empty texts do not overwrite, so an out object used again keeps the earlier event's text
        // there. Pass a fresh one for each event.
        if (!name.IsEmpty())
            out->title = name;
        if (!shortText.IsEmpty())
            out->subtitle = shortText;
        if (!extended.IsEmpty())
            out->description = extended;
        out->featureFlags = e->featureFlags;
        return 1;
    }
    return 0;
}

// Events with equal start keep their order. The cursor is not moved, so sort before walking the
// table with GetNextEvent; otherwise it points into a different order.
void CProgramAssociationTable::SortEventsByStart() {
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const auto& a, const auto& b) { return a->start < b->start; });
}

// An event folder set on the table takes precedence over the general guide folder. IndexFilePath
// chooses the same way, which keeps the index beside the files it lists.
CString CProgramAssociationTable::EventFilePath(int serviceId) const {
    char name[32];
    std::snprintf(name, sizeof name, "EPGtemp%d.ini", serviceId);
    const CString folder = m_eventFolder.IsEmpty() ? GuideFolder() : m_eventFolder;
    return CString((std::filesystem::path(static_cast<const char*>(folder)) / name).string().c_str());
}

CString CProgramAssociationTable::IndexFilePath() const {
    const CString folder = m_eventFolder.IsEmpty() ? GuideFolder() : m_eventFolder;
    return CString(
        (std::filesystem::path(static_cast<const char*>(folder)) / "EPGtemp.ini").string().c_str());
}

// Writes to a temporary file first, renames it over the old one, then updates the index. A failure
// before the rename leaves the previous event file as it was.
BOOL CProgramAssociationTable::SaveTable(const CString& path) {
    TraceLog("CProgramAssociationTable:: Save Table: ");
    const DWORD started = timeGetTime();
    // Starts at the present, so the stored value is never later than the time of saving, even if
    // all events lie in the future or the table is empty.
    int64_t oldest = CTime::GetCurrentTime().GetTime();
    const CString temporary = path + ".new";
    try {
        CFile file;
        if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite))
            return FALSE;
        {
            CArchive ar(&file, CArchive::store);
            ar << static_cast<WORD>(2) << static_cast<UINT>(m_events.size());
            for (const auto& e : m_events) {
                oldest = std::min(oldest, e->start.GetTime());
                // Order and types must match ReadEventFile exactly, and a change needs a new
                // version number. The end is stored instead of the duration: a start at 20:00 with
                // 5400 seconds is saved as 20:00 and 21:30. No service id is stored; GetEvents
                // takes it from the file name.
                ar << DvbTextToUtf8(e->name) << DvbTextToUtf8(e->extendedText)
                   << static_cast<int>(e->start.GetTime())
                   << static_cast<int>(e->start.GetTime() + e->duration)
                   << static_cast<UINT>(e->featureFlags);
            }
            ar << static_cast<int>(oldest);
            // Closing flushes the archive's buffer while still inside the try block, so a write
            // error at this point is caught. It must come before the file is closed.
            ar.Close();
        }
        file.Close();
    } catch (CException* ex) {
        ex->Delete();
        std::error_code ignored;
        // The CFile was declared inside the try block and is already closed by its destructor
        // here, which lets Windows delete the file.
        std::filesystem::remove(static_cast<const char*>(temporary), ignored);
        return FALSE;
    }
    // The new file takes the old one's place whole.
    std::error_code renamed;
    std::filesystem::rename(static_cast<const char*>(temporary), static_cast<const char*>(path), renamed);
    if (renamed) {
        std::filesystem::remove(static_cast<const char*>(temporary), renamed);
        return FALSE;
    }
    // The index lists each path once, and only files that still exist.
    const CString index = IndexFilePath();
    std::vector<std::string> kept;
    for (const std::string& p : ReadIndex(index)) {
        std::error_code ec;
        // The path being saved is left out here and added once after the loop, so it always ends
        // up last in the index.
        if (!p.empty() && p != static_cast<const char*>(path) && std::filesystem::exists(p, ec) &&
            std::find(kept.begin(), kept.end(), p) == kept.end())
            kept.push_back(p);
    }
    kept.emplace_back(static_cast<const char*>(path));
    // FALSE at this point concerns the index only; the new event file is already in place.
    if (!WriteIndex(index, kept))
        return FALSE;
    TraceLog("%s needs %d ms\n", static_cast<const char*>(path), static_cast<int>(timeGetTime() - started));
    return TRUE;
}

// Tells whether the stored guide is recent enough. A damaged file counts as absent and is only
// logged here, not deleted.
int CProgramAssociationTable::InformationAlwaysThere(int serviceId) const {
    EventFileContents contents;
    int cause = 0;
    if (!LoadEventFile(EventFilePath(serviceId), &contents, &cause)) {
        if (cause)
            TraceLog("CProgramAssociationTable::InformationAlwaysThere: CArchiveException -> m_cause = %d\n",
                     cause);
        return 0;
    }
    // Age is counted from the oldest event, not from the saving. If one event had begun 3600
    // seconds before the save, the file counts as fresh for 172800 - 3600 = 169200 seconds after
    // it.
    if (CTime::GetCurrentTime().GetTime() - contents.oldest < kFreshSeconds) {
        TraceLog("InformationAlwaysThere\n");
        return 1;
    }
    return 0;
}

// The index keeps its entry for the deleted file. GetEvents passes over it because it cannot be
// opened, and the next SaveTable drops it.
void CProgramAssociationTable::ClearInformation(int serviceId) const {
    std::error_code ignored;
    std::filesystem::remove(static_cast<const char*>(EventFilePath(serviceId)), ignored);
    TraceLog("ClearInformation: Information Deleted\n");
}

// Appends the running and the following event, at most two, to the caller's list without clearing
// it.
void CProgramAssociationTable::GetCurrentEvents(std::vector<TWOXEvent>* events, int serviceId) const {
    if (!events)
        return;
    TraceLog("CProgramAssociationTable:: GetCurrentEvents: ");
    const DWORD started = timeGetTime();
    const CString path = EventFilePath(serviceId);
    EventFileContents contents;
    int cause = 0;
    if (!LoadEventFile(path, &contents, &cause)) {
        if (cause) {
            TraceLog("CProgramAssociationTable::GetCurrentEvents: CArchiveException -> m_cause = %d [now "
                     "file will be "
                     "deleted]\n",
                     cause);
            std::error_code ignored;
            std::filesystem::remove(static_cast<const char*>(path), ignored);
            TraceLog("[file deleted]\n");
        }
        return;
    }
    std::vector<TWOXEvent> list = std::move(contents.events);
    SortByStart(&list);
    const CTime now = CTime::GetCurrentTime();
    // Relies on the sort above. At 20:30, with events at 19:00-20:00, 20:00-21:00, 21:00-22:00 and
    // 22:00-23:00, the first is dropped and the next two are returned. In a gap between programmes
    // the list starts with the next one; if all are over, nothing is added.
    auto firstCurrent = std::find_if(list.begin(), list.end(),
                                     [&](const TWOXEvent& e) { return !(e.start < now && e.end < now); });
    list.erase(list.begin(), firstCurrent);
    if (list.size() > 2)
        list.resize(2);
    events->insert(events->end(), list.begin(), list.end());
    TraceLog("needs %d ms\n", static_cast<int>(timeGetTime() - started));
}

// Hands over the events of one service, or of all services when serviceId is -1, going through the
// files in index order. Events are sorted by start within a file, not across files.
void CProgramAssociationTable::GetEvents(IBroadcastEventSink* guide, int serviceId) const {
    if (!guide)
        return;
    TraceLog("CProgramAssociationTable:: GetEvents: ");
    const DWORD started = timeGetTime();
    const std::filesystem::path folder =
        std::filesystem::path(static_cast<const char*>(IndexFilePath())).parent_path();
    int taken = 0;
    for (const std::string& entry : ReadIndex(IndexFilePath())) {
        if (entry.empty())
            continue;
        // Only the event files of the event folder.
        const std::filesystem::path p(entry);
        const int service = ServiceOfEventFileName(p.filename().string());
        std::error_code ec;
        // Compares the folders themselves and not their spelling. If the comparison fails, for
        // instance because a folder no longer exists, the result is false and the entry is
        // skipped.
        if (service < 0 || !std::filesystem::equivalent(p.parent_path(), folder, ec))
            continue;
        if (serviceId != -1 && service != serviceId)
            continue;
        // Counted before loading, so the total in the log includes files that then fail to load.
        ++taken;
        EventFileContents contents;
        int cause = 0;
        if (!LoadEventFile(entry.c_str(), &contents, &cause)) {
            if (cause) {
                // Only that file goes; the others stay listed.
                TraceLog("CProgramAssociationTable::GetEvents: CArchiveException -> m_cause = %d [now file "
                         "will be "
                         "deleted]\n",
                         cause);
                std::filesystem::remove(p, ec);
                TraceLog("[file deleted]\n");
            }
            continue;
        }
        SortByStart(&contents.events);
        // The sink owns each event it receives, so each is moved into its own heap object; the
        // local list keeps only emptied shells.
        for (TWOXEvent& e : contents.events)
            guide->AddBroadcastEvent(new TWOXEvent(std::move(e)), service);
    }
    TraceLog("GetEvents %d tables need %d ms\n", taken, static_cast<int>(timeGetTime() - started));
}
