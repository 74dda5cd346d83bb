// The logging console without its window: the record it works on, what its controls show and
// change, and what OK stores.
#include "core/LoggerConsole.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The console works on a copy of the logger settings: FillLoggerControlData takes it, the
// installed dialog edits it through CLoggerControlModel, and ApplyLoggerControlData writes it back
// only after OK. Items are held by plain pointer while the dialog is open without the registry
// lock, so each one is looked up again before it is used. The pointer below is not owned; the
// dialog must live until another or null is installed.
ILoggerControlDialog* g_pDialog = nullptr; // set at start-up

// The value of a level edit: an integer, nothing else but blanks around it.
bool ParseLevel(const char* text, long* value) {
    if (!text)
        return false;
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return false;
    // Blanks in front are skipped by strtol, those behind are skipped here: " 4 " gives 4, while
    // "4x" and an empty text fail and leave *value alone. The cast is needed because isspace is
    // undefined for negative char values.
    while (*end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end)
        return false;
    *value = v;
    return true;
}

} // namespace

// Keeps a reference, so the record must outlive the model.
CLoggerControlModel::CLoggerControlModel(TLoggerControlData& data) : m_Data(data), m_nSelected(-1) {}

// Each line remembers its entry's index because skipping unnamed entries and sorting break the
// match between the two. Entries "net", "" and "Disk" give the lines Disk with 2 and net with 0.
void CLoggerControlModel::OnInitDialog() {
    m_Lines.clear();
    for (size_t i = 0; i < m_Data.Entries.size(); ++i)
        if (m_Data.Entries[i].szName[0])
            m_Lines.push_back({m_Data.Entries[i].szName, static_cast<int>(i)});
    // The list box sorts its lines as the system does, without regard to case.
    std::stable_sort(m_Lines.begin(), m_Lines.end(), [](const TListLine& a, const TListLine& b) {
        return strcasecmp(a.Name.c_str(), b.Name.c_str()) < 0;
    });
    m_nSelected = m_Lines.empty() ? -1 : 0;
}

std::string CLoggerControlModel::GetFileNameText() const {
    return m_Data.szFileName;
}

std::string CLoggerControlModel::GetGlobalLevelText() const {
    return std::to_string(m_Data.nLevel);
}

std::string CLoggerControlModel::GetItemLevelText() const {
    if (m_nSelected < 0)
        return std::string();
    return std::to_string(m_Data.Entries[m_Lines[m_nSelected].nEntry].nLevel);
}

void CLoggerControlModel::OnSelectLine(int line) {
    if (line >= 0 && line < static_cast<int>(m_Lines.size()))
        m_nSelected = line;
}

// Called while the user types, so text that is no number yet, such as an empty field, changes
// nothing and the entry keeps its last level. "9" stores 5, puts "5" in *shown and returns true;
// "3" is stored as it is and returns false.
bool CLoggerControlModel::OnItemLevelChanged(const char* text, std::string* shown) {
    long v = 0;
    if (m_nSelected < 0 || !ParseLevel(text, &v))
        return false;
    long clamped = std::clamp<long>(v, LOGGER_MIN_LEVEL, LOGGER_MAX_LEVEL);
    m_Data.Entries[m_Lines[m_nSelected].nEntry].nLevel = static_cast<int32_t>(clamped);
    if (clamped == v)
        return false;
    if (shown)
        *shown = std::to_string(clamped);
    return true;
}

bool CLoggerControlModel::OnOK(const char* fileText, const char* globalLevelText) {
    long level = 0;
    // Out of range is refused here, not clamped, and before anything is written, so a false result
    // leaves the record unchanged.
    if (!ParseLevel(globalLevelText, &level) || level < LOGGER_MIN_LEVEL || level > LOGGER_MAX_LEVEL)
        return false;
    m_Data.nLevel = static_cast<int32_t>(level);
    const char* file = fileText ? fileText : "";
    // At most MAX_PATH characters are copied into an array one longer, which leaves room for the
    // terminator.
    size_t n = std::min<size_t>(std::strlen(file), MAX_PATH);
    std::memcpy(m_Data.szFileName, file, n);
    m_Data.szFileName[n] = '\0';
    return true;
}

void SetLoggerControlDialog(ILoggerControlDialog* dialog) {
    g_pDialog = dialog;
}

void FillLoggerControlData(TLoggerControlData& data) {
    data.nLevel = GlobalLogGetLevel();
    data.nMaxQueuedBytes = GlobalLogGetMaxQueuedBytes();
    data.nMaxFileSize = GlobalLogGetMaxFileSize();
    GlobalLogGetFileName(data.szFileName, sizeof(data.szFileName));
    data.Entries.clear();
    GetTraceLoggingItem(); // the console always lists the trace item
    CLoggerRegistryImpl* registry = GetLoggerRegistry();
    if (!registry)
        return;
    CAutoCriticalSection lock(&registry->m_Lock);
    for (CLoggerRegistryItem* item : registry->m_Items) {
        TLoggerControlEntry entry = {};
        entry.pItem = item;
        item->GetName(entry.szName, sizeof(entry.szName));
        entry.nLevel = item->GetLevel();
        data.Entries.push_back(entry);
    }
}

void ApplyLoggerControlData(const TLoggerControlData& data) {
    if (CLoggerRegistryImpl* registry = GetLoggerRegistry()) {
        // Under the registry lock an item that is still registered cannot go away meanwhile.
        CAutoCriticalSection lock(&registry->m_Lock);
        for (const TLoggerControlEntry& entry : data.Entries) {
            // The pointer serves only as a search key until the item is found, because the item
            // may have been destroyed while the dialog was open.
            if (!registry->m_Items.count(entry.pItem))
                continue;
            entry.pItem->SetLevel(entry.nLevel);
            entry.pItem->SaveLevel();
        }
    }
    GlobalLogSetLevel(data.nLevel);
    GlobalLogSetMaxQueuedBytes(data.nMaxQueuedBytes);
    GlobalLogSetMaxFileSize(data.nMaxFileSize);
    GlobalLogSaveLevel();
}

extern "C" int ShowLoggerControlDialog() {
    if (!g_pDialog) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return -1;
    }
    TLoggerControlData data = {};
    FillLoggerControlData(data);
    // Every result other than IDOK ends here, including a dialog that could not be opened, and
    // nothing is applied.
    if (g_pDialog->DoModal(data) != IDOK)
        return -2;
    ApplyLoggerControlData(data);
    return 0;
}
