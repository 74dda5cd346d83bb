// Loading, parsing and lookups of the description-file reader.
#include "core/IniFileReader.h"

#include "core/IniFileReaderNames.h"
#include "core/Logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>

using namespace iniReader;

namespace {

constexpr int kMaxLine = kMaxLineLength;
constexpr int kMaxIncludeDepth = 5;

// One line of at most kMaxLine characters in text mode: CR LF reads as LF. The rest of a longer
// line is skipped (its line break kept) and *cut is set, so that the tail of an overlong value
// cannot turn into keys or sections of its own. False when nothing could be read.
// The stream belongs to one reader on one thread, so characters are taken without the stream lock.
bool ReadTextLine(FILE* f, std::string* line, bool* cut) {
    line->clear();
    *cut = false;
    while (true) {
        int c = getc_unlocked(f);
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = getc_unlocked(f);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        if (static_cast<int>(line->size()) >= kMaxLine && c != '\n') {
            *cut = true;
            continue;
        }
        line->push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line->empty();
}

// Regular files only: a folder or a pipe named in a description cannot be read as one.
FILE* OpenRegularFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

// The same file under another spelling of its path is still the same file.
std::string FileIdentity(FILE* f, const std::string& path) {
    struct stat st;
    if (fstat(fileno(f), &st) == 0)
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    return path;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct LoadState {
    std::string folder;
    std::string top;
    std::map<std::string, FILE*> opened;
    std::vector<std::string> active; // identities of the files being read, outermost first
    std::vector<std::string> lines;
};

// Reads one file at a depth; false when the depth is too great.
bool ReadLines(FILE* f, int depth, LoadState& state) {
    if (depth > kMaxIncludeDepth) {
        TraceLog("%s(%ld) CWOXIniFileReader::Load WARNING: includes nested deeper than %d in %s\n", __FILE__,
                 __LINE__, kMaxIncludeDepth, state.top.c_str());
        return false;
    }
    bool includeFailed = false;
    bool atEnd = false;
    std::string line;
    while (!atEnd) {
        bool cut = false;
        bool got = ReadTextLine(f, &line, &cut);
        if (cut)
            TraceLog("%s(%ld) CWOXIniFileReader::Load WARNING: line longer than %d characters cut in %s\n",
                     __FILE__, __LINE__, kMaxLine, state.top.c_str());
        std::string name;
        if (got && IncludeName(line, &name)) {
            std::string path = state.folder + name;
            FILE* inc = nullptr;
            auto it = state.opened.find(path);
            if (it != state.opened.end()) {
                inc = it->second;
            } else {
                inc = OpenRegularFile(path);
                if (inc)
                    state.opened[path] = inc;
                else
                    TraceLog("%s(%ld) CWOXIniFileReader::Load WARNING: include file %s cannot be read\n",
                             __FILE__, __LINE__, path.c_str());
            }
            if (inc) {
                // A file that includes itself, directly or through others, would be read again and
                // again up to the depth limit: its include line is dropped instead.
                std::string identity = FileIdentity(inc, path);
                if (std::find(state.active.begin(), state.active.end(), identity) != state.active.end()) {
                    TraceLog("%s(%ld) CWOXIniFileReader::Load WARNING: %s includes itself\n", __FILE__,
                             __LINE__, path.c_str());
                } else if (!includeFailed) {
                    std::rewind(inc);
                    state.active.push_back(identity);
                    if (!ReadLines(inc, depth + 1, state))
                        includeFailed = true;
                    state.active.pop_back();
                }
            }
        } else {
            state.lines.push_back(got ? line : std::string());
        }
        atEnd = std::feof(f) != 0;
    }
    return true;
}

int CopyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

} // namespace

CWOXIniFileReader::CWOXIniFileReader() : m_pDocument(std::make_unique<CWOXIniDocument>()) {
    m_pDocument->sections.reserve(20);
}

CWOXIniFileReader::~CWOXIniFileReader() = default;

void CWOXIniFileReader::Clear() {
    m_pDocument->sections.clear();
    m_bLoaded = false;
    m_pDocument->path.clear();
    m_pDocument->cachedSectionName.clear();
}

bool CWOXIniFileReader::LoadFromBuffer(const char* text, int length) {
    if (m_bLoaded)
        Clear();
    m_nCurrentSection = 0;
    m_pDocument->cachedSectionName.clear();
    m_pDocument->path.clear();
    if (!text)
        return false;
    std::vector<std::string> lines;
    std::string line;
    bool cut = false;
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        char c = text[i];
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
        } else if (c == '\n') {
            line.push_back('\n');
            lines.push_back(line);
            line.clear();
        } else if (static_cast<int>(line.size()) < kMaxLine) {
            line.push_back(c);
        } else {
            cut = true; // as for files: the rest of an overlong line is skipped
        }
    }
    if (cut)
        TraceLog("%s(%ld) CWOXIniFileReader::LoadFromBuffer WARNING: line longer than %d characters cut\n",
                 __FILE__, __LINE__, kMaxLine);
    lines.push_back(line);
    ParseLines(lines);
    return true;
}

bool CWOXIniFileReader::Load(const char* path) {
    if (m_bLoaded)
        Clear();
    m_nCurrentSection = 0;
    m_pDocument->cachedSectionName.clear();
    m_pDocument->path = path ? path : "";
    FILE* f = path ? OpenRegularFile(path) : nullptr;
    if (!f) {
        m_pDocument->path.clear();
        return false;
    }
    std::fseek(f, 0, SEEK_END);
    long length = std::ftell(f);
    std::rewind(f);
    if (length == 0) {
        std::fclose(f);
        m_bLoaded = true;
        return true;
    }
    LoadState state;
    state.folder = FolderOf(m_pDocument->path);
    state.top = m_pDocument->path;
    state.active.push_back(FileIdentity(f, m_pDocument->path));
    ReadLines(f, 0, state);
    std::fclose(f);
    for (auto& entry : state.opened)
        std::fclose(entry.second);
    ParseLines(state.lines);
    return true;
}

void CWOXIniFileReader::ParseLines(const std::vector<std::string>& lines) {
    CWOXIniSection* current = nullptr;
    int32_t number = 0;
    for (const std::string& raw : lines) {
        ++number;
        if (raw.empty())
            continue;
        // Comment lines: markers in the first column only, and a line break alone.
        if (raw[0] == '#' || raw[0] == ';' || raw.compare(0, 2, "//") == 0 || raw == "\n")
            continue;
        std::string line = raw;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line[0] == '[' && line.find(']') != std::string::npos) {
            std::string name = SectionNameOf(line.c_str());
            current = nullptr;
            for (CWOXIniSection& s : m_pDocument->sections)
                if (s.name == name) {
                    current = &s;
                    break;
                }
            if (!current) {
                m_pDocument->sections.push_back(CWOXIniSection{name, {}, number});
                current = &m_pDocument->sections.back();
                current->entries.reserve(20);
            }
            continue;
        }
        if (!current)
            continue;
        std::string name;
        std::string value;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            name = TrimBlanks(line);
            value = name;
        } else {
            name = TrimBlanks(line.substr(0, eq));
            value = TrimBlanks(line.substr(eq + 1));
        }
        if (name.empty())
            continue;
        current->entries.push_back(CWOXIniEntry{name, value, number});
    }
    SortSections();
    for (CWOXIniSection& s : m_pDocument->sections)
        std::stable_sort(s.entries.begin(), s.entries.end(),
                         [](const CWOXIniEntry& a, const CWOXIniEntry& b) {
                             return CompareNoCase(a.name.c_str(), b.name.c_str()) < 0;
                         });
    m_nCurrentSection = 0;
    m_pDocument->cachedSectionName.clear();
    m_bLoaded = true;
}

void CWOXIniFileReader::SortSections() {
    std::stable_sort(m_pDocument->sections.begin(), m_pDocument->sections.end(),
                     [](const CWOXIniSection& a, const CWOXIniSection& b) {
                         return CompareNoCase(a.name.c_str(), b.name.c_str()) < 0;
                     });
}

int CWOXIniFileReader::FindSection(const char* name) const {
    if (!name)
        return -1;
    const auto& sections = m_pDocument->sections;
    auto it =
        std::lower_bound(sections.begin(), sections.end(), name, [](const CWOXIniSection& s, const char* n) {
            return CompareNoCase(s.name.c_str(), n) < 0;
        });
    if (it == sections.end() || CompareNoCase(it->name.c_str(), name) != 0)
        return -1;
    return static_cast<int>(it - sections.begin());
}

int CWOXIniFileReader::FindEntry(const CWOXIniSection& section, const char* name) const {
    if (!name)
        return -1;
    auto it = std::lower_bound(
        section.entries.begin(), section.entries.end(), name,
        [](const CWOXIniEntry& e, const char* n) { return CompareNoCase(e.name.c_str(), n) < 0; });
    if (it == section.entries.end() || CompareNoCase(it->name.c_str(), name) != 0)
        return -1;
    return static_cast<int>(it - section.entries.begin());
}

bool CWOXIniFileReader::IsLoaded() {
    return m_bLoaded;
}

const char* CWOXIniFileReader::GetFileName() {
    return m_bLoaded ? m_pDocument->path.c_str() : nullptr;
}

int CWOXIniFileReader::GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 int size, const char* /*file*/) {
    std::string def = defaultValue ? defaultValue : "";
    if (!m_bLoaded)
        return CopyOut(def, buffer, size);
    int index = -1;
    if (section && m_pDocument->cachedSectionName == section && !m_pDocument->cachedSectionName.empty() &&
        m_nCurrentSection < static_cast<int>(m_pDocument->sections.size())) {
        index = m_nCurrentSection;
    } else {
        index = FindSection(section);
        if (index >= 0) {
            m_nCurrentSection = index;
            m_pDocument->cachedSectionName = section;
        }
    }
    if (index < 0)
        return CopyOut(def, buffer, size);
    const CWOXIniSection& s = m_pDocument->sections[index];
    int e = FindEntry(s, key);
    if (e < 0)
        return CopyOut(def, buffer, size);
    const std::string& value = s.entries[e].value;
    if (!value.empty() && value.front() == '"' && value.back() == '"') {
        std::string inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        int copied = CopyOut(inner, buffer, size);
        int result = static_cast<int>(value.size()) - 1;
        return copied < static_cast<int>(inner.size()) ? copied : result;
    }
    return CopyOut(value, buffer, size);
}

int CWOXIniFileReader::GetInt(const char* section, const char* key, int defaultValue, const char* file) {
    if (!m_bLoaded)
        return defaultValue;
    char buffer[kMaxLine + 1]; // GetString always ends what it writes; no zeroing needed
    if (CWOXIniFileReader::GetString(section, key, "", buffer, static_cast<int>(sizeof buffer), file) == 0)
        return defaultValue;
    return ParseDecimal(buffer);
}

int CWOXIniFileReader::GetSectionNames(char* buffer, int size, const char* /*file*/) {
    if (!buffer || size <= 0)
        return 0;
    std::memset(buffer, 0, size);
    if (size < 2)
        return 0;
    std::vector<const CWOXIniSection*> ordered;
    for (const CWOXIniSection& s : m_pDocument->sections)
        ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CWOXIniSection* a, const CWOXIniSection* b) { return a->line < b->line; });
    int used = 0;
    for (const CWOXIniSection* s : ordered) {
        int length = static_cast<int>(s->name.size());
        if (used + length + 2 > size)
            return size - 2;
        std::memcpy(buffer + used, s->name.data(), length);
        used += length + 1;
    }
    return used;
}

int CWOXIniFileReader::GetSection(const char* section, char* buffer, int size, const char* /*file*/) {
    if (buffer && size > 0)
        buffer[0] = '\0';
    int index = FindSection(section);
    if (index < 0)
        return 0;
    const CWOXIniSection& s = m_pDocument->sections[index];
    int needed = 0;
    for (const CWOXIniEntry& e : s.entries)
        needed += static_cast<int>(e.name.size() + e.value.size() + 2);
    if (!buffer || needed + 1 > size)
        return size - 2;
    int pos = 0;
    for (const CWOXIniEntry& e : s.entries) {
        std::string value = e.value;
        if (!value.empty() && value.front() == '"' && value.back() == '"')
            value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        std::string item = e.name + "=" + value;
        std::memcpy(buffer + pos, item.c_str(), item.size() + 1);
        pos += static_cast<int>(item.size()) + 1;
    }
    buffer[pos] = '\0';
    return needed;
}

bool CWOXIniFileReader::HasSection(const char* name) {
    return FindSection(name) >= 0;
}

bool CWOXIniFileReader::GetFirstKey(const char* section, char* keyBuffer, char* valueBuffer, int size) {
    if (!section)
        return false;
    std::string name = SectionNameOf(section);
    for (const CWOXIniSection& s : m_pDocument->sections) {
        if (s.name != name)
            continue;
        if (s.entries.empty())
            return false;
        CopyOut(s.entries[0].name, keyBuffer, size);
        CopyOut(s.entries[0].value, valueBuffer, size);
        m_nKeyCursor = 0;
        return true;
    }
    return false;
}

bool CWOXIniFileReader::GetNextKey(const char* section, char* keyBuffer, char* valueBuffer, int size) {
    if (!section)
        return false;
    std::string name = SectionNameOf(section);
    for (const CWOXIniSection& s : m_pDocument->sections) {
        if (s.name != name)
            continue;
        int next = m_nKeyCursor + 1;
        if (next < 0 || next >= static_cast<int>(s.entries.size()))
            return false;
        m_nKeyCursor = next;
        CopyOut(s.entries[next].name, keyBuffer, size);
        CopyOut(s.entries[next].value, valueBuffer, size);
        return true;
    }
    return false;
}

uint32_t CWOXIniFileReader::EstimateMemorySize() {
    uint64_t total = 32;
    for (const CWOXIniSection& s : m_pDocument->sections) {
        total += 16;
        if (!s.entries.empty())
            total += static_cast<uint64_t>(s.entries.capacity()) *
                     (s.entries[0].name.capacity() + s.entries[0].value.capacity() + 4);
    }
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

void CWOXIniFileReader::CopyDocumentFrom(const CWOXIniFileReader& other) {
    *m_pDocument = *other.m_pDocument;
    m_bLoaded = other.m_bLoaded;
    m_nCurrentSection = 0;
    m_nKeyCursor = 0;
    m_pDocument->cachedSectionName.clear();
}

void CWOXIniFileReader::TakeDocumentFrom(CWOXIniFileReader& other) {
    m_pDocument.swap(other.m_pDocument);
    m_bLoaded = other.m_bLoaded;
    m_nCurrentSection = 0;
    m_nKeyCursor = 0;
    m_pDocument->cachedSectionName.clear();
    other.Clear();
}
