/*
 * Serves dialog descriptions from a process-wide cache that compares file contents.
 * LoadDialogDescription reads the file, copies the stored document if the bytes match, and
 * otherwise parses and stores a copy for next time. Readers copied from one stored document share
 * a memo of parsed controls and rules until one of them is changed and lets go of it. The cache
 * and each memo have a lock of their own.
 */
#include "WOXDialogDescriptionCache.h"

#include "core/IniFileReaderNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Enough for the dialogs of a session; the least recently used goes first.
constexpr size_t kMaxEntries = 32;

// The bytes decide whether the entry still serves; lastUse is the cache clock at its last hit or
// store, and the smallest value is evicted first.
struct CachedDescription {
    std::string bytes;
    std::unique_ptr<CWOXDescriptionReader> document;
    uint64_t lastUse = 0;
};

struct DescriptionCache {
    std::mutex lock;
    std::map<std::string, CachedDescription> entries;
    uint64_t clock = 0;
};

DescriptionCache& Cache() {
    static DescriptionCache cache;
    return cache;
}

// The whole content of a regular file; false when it cannot be opened or read.
bool ReadRegularFile(const char* path, std::string* bytes) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t have = 0;
        for (;;) {
            // The buffer is also full at the normal end of the file. A file of 100 bytes is read,
            // the buffer grows to 4196, the next read returns 0 and the final resize goes back to
            // 100.
            if (have == bytes->size())
                bytes->resize(have + 4096); // the file grew since fstat
            ssize_t n = ::read(fd, bytes->data() + have, bytes->size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            have += static_cast<size_t>(n);
        }
        bytes->resize(have);
    }
    ::close(fd);
    return ok;
}

// Whether the parsed document depends on these bytes alone, and parsing them says nothing in
// the log: no include lines (their files may change on their own) and no line the reader cuts.
bool ParsedFromBytesAlone(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        // The length leaves out the newline but counts a carriage return before it.
        if (end - at >= static_cast<size_t>(iniReader::kMaxLineLength) - 1)
            return false;
        // On a blank line the search stops at the newline or runs on to npos, and neither is below
        // end. A line of two blanks and a dollar sign is caught at its third character.
        size_t first = bytes.find_first_not_of(" \t\r", at);
        if (first < end && bytes[first] == '$')
            return false;
        at = end + 1;
    }
    return true;
}

void EvictOldest(DescriptionCache& cache) {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    if (oldest != cache.entries.end())
        cache.entries.erase(oldest);
}

} // namespace

// Readings shared by several readers, hence the lock. The name table is kept as an address to
// compare with and is not read through here.
struct WOXDescriptionMemo {
    mutable std::mutex lock;
    std::map<std::string, std::pair<const void*, WOXDescribedControl>> controls;
    bool hasRules = false;
    const void* rulesNameTable = nullptr;
    std::vector<WOXDescribedRule> rules;
};

CWOXDescriptionReader::CWOXDescriptionReader() = default;
CWOXDescriptionReader::~CWOXDescriptionReader() = default;

// The memo is dropped before the document changes, so it is gone even if the load fails. Only this
// reader's reference goes; other copies keep theirs.
bool CWOXDescriptionReader::LoadFromBuffer(const char* text, int length) {
    m_memo.reset();
    return CWOXIniFileReader::LoadFromBuffer(text, length);
}

bool CWOXDescriptionReader::Load(const char* path) {
    m_memo.reset();
    return CWOXIniFileReader::Load(path);
}

bool CWOXDescriptionReader::MergeFrom(CWOXIniFileReader* other) {
    m_memo.reset();
    return CWOXIniFileReader::MergeFrom(other);
}

bool CWOXDescriptionReader::WriteString(const char* section, const char* key, const char* value,
                                        const char* file) {
    m_memo.reset();
    return CWOXIniFileReader::WriteString(section, key, value, file);
}

bool CWOXDescriptionReader::WriteSection(const char* section, char* entries, const char* file) {
    m_memo.reset();
    return CWOXIniFileReader::WriteSection(section, entries, file);
}

// Shares the other reader's memo instead of copying it, so what either keeps later is found by
// both. If the other has none, this one ends up with none.
void CWOXDescriptionReader::CopyFrom(const CWOXDescriptionReader& other) {
    CopyDocumentFrom(other);
    m_memo = other.m_memo;
}

void CWOXDescriptionReader::StartMemo() {
    m_memo = std::make_shared<WOXDescriptionMemo>();
}

bool CWOXDescriptionReader::FindDescribedControl(const char* section, const void* nameTable,
                                                 WOXDescribedControl* out) const {
    if (!m_memo || !section || !out)
        return false;
    std::lock_guard<std::mutex> hold(m_memo->lock);
    auto it = m_memo->controls.find(section);
    // A section read under another name table counts as unknown; keeping it again replaces that
    // reading.
    if (it == m_memo->controls.end() || it->second.first != nameTable)
        return false;
    *out = it->second.second;
    return true;
}

void CWOXDescriptionReader::KeepDescribedControl(const char* section, const void* nameTable,
                                                 const WOXDescribedControl& control) {
    if (!m_memo || !section)
        return;
    std::lock_guard<std::mutex> hold(m_memo->lock);
    m_memo->controls[section] = {nameTable, control};
}

bool CWOXDescriptionReader::FindDescribedRules(const void* nameTable,
                                               std::vector<WOXDescribedRule>* out) const {
    if (!m_memo || !out)
        return false;
    std::lock_guard<std::mutex> hold(m_memo->lock);
    if (!m_memo->hasRules || m_memo->rulesNameTable != nameTable)
        return false;
    *out = m_memo->rules;
    return true;
}

void CWOXDescriptionReader::KeepDescribedRules(const void* nameTable,
                                               const std::vector<WOXDescribedRule>& rules) {
    if (!m_memo)
        return;
    std::lock_guard<std::mutex> hold(m_memo->lock);
    m_memo->hasRules = true;
    m_memo->rulesNameTable = nameTable;
    m_memo->rules = rules;
}

bool LoadDialogDescription(const char* path, CWOXDescriptionReader* reader) {
    if (!reader)
        return false;
    std::string bytes;
    // A null or unreadable path goes to the plain Load, which decides the result.
    if (!path || !ReadRegularFile(path, &bytes))
        return reader->Load(path);
    DescriptionCache& cache = Cache();
    {
        // The copy is made under the lock, as another thread could otherwise evict the document
        // meanwhile. Parsing happens outside it, so a slow file does not hold up other loads.
        std::lock_guard<std::mutex> hold(cache.lock);
        auto it = cache.entries.find(path);
        if (it != cache.entries.end()) {
            if (it->second.bytes == bytes) {
                it->second.lastUse = ++cache.clock;
                reader->CopyFrom(*it->second.document);
                return true;
            }
            cache.entries.erase(it);
        }
    }
    if (!reader->Load(path))
        return false;
    // Kept only when the file read the same before and after the parse, so the document is
    // the one of those bytes.
    std::string after;
    if (!ParsedFromBytesAlone(bytes) || !ReadRegularFile(path, &after) || after != bytes)
        return true;
    // The memo must start before the copy is made; the other way round, the stored document would
    // have none to share with later loads.
    reader->StartMemo();
    auto document = std::make_unique<CWOXDescriptionReader>();
    document->CopyFrom(*reader);
    std::lock_guard<std::mutex> hold(cache.lock);
    // Looks the path up again, because another thread may have stored it during the parse.
    // Replacing an entry needs no room, so nothing is evicted then.
    if (cache.entries.size() >= kMaxEntries && cache.entries.find(path) == cache.entries.end())
        EvictOldest(cache);
    CachedDescription& entry = cache.entries[path];
    entry.bytes = std::move(bytes);
    entry.document = std::move(document);
    entry.lastUse = ++cache.clock;
    return true;
}

// Readers already loaded are unaffected, as they hold their own documents and share ownership of
// the memos.
void FlushDialogDescriptionCache() {
    DescriptionCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.entries.clear();
}
