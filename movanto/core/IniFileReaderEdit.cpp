// Editing and saving of the description-file reader: edits keep the line numbers in file order,
// so that a save writes sections and keys back where they stood.
#include "core/IniFileReader.h"

#include "core/IniFileReaderNames.h"

#include "win32/filereplace.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace iniReader;

bool CWOXIniFileReader::WriteString(const char* section, const char* key, const char* value,
                                    const char* /*file*/) {
    return WriteStringOwn(section, key, value);
}

bool CWOXIniFileReader::WriteStringOwn(const char* section, const char* key, const char* value) {
    if (!section)
        return false;
    // Texts that a save could not write back as they are (line breaks, keys that would read as
    // another key or an include line) are refused rather than written into a broken file.
    if (HasLineBreak(section) || (key && !IsSavableKey(key)) || (value && HasLineBreak(value)))
        return false;
    if (key && *key && value && KeyLineOf(key, value).size() > static_cast<size_t>(kMaxLineLength))
        return false; // would be cut when read back

    auto& sections = m_pDocument->sections;
    int index = FindSection(section);
    bool changed = false;
    if (index < 0) {
        if (!key || !value)
            return false;
        int32_t last = -1;
        for (const CWOXIniSection& s : sections)
            for (const CWOXIniEntry& e : s.entries)
                last = std::max(last, e.line);
        CWOXIniSection added{SectionNameOf(section), {}, last + 2};
        added.entries.reserve(20);
        added.entries.push_back(CWOXIniEntry{key, value, last + 3});
        sections.push_back(std::move(added));
        SortSections();
        m_nCurrentSection = 0;
        m_pDocument->cachedSectionName.clear();
        changed = true;
    } else if (!key) {
        // Every section of that name goes, so that the name is gone for lookups and saves.
        for (; index >= 0; index = FindSection(section)) {
            CWOXIniSection& s = sections[index];
            int32_t first = s.line;
            int32_t last = first;
            for (const CWOXIniEntry& e : s.entries)
                last = std::max(last, e.line);
            int32_t span = last - first + 1;
            sections.erase(sections.begin() + index);
            for (CWOXIniSection& other : sections) {
                if (other.line > last)
                    other.line -= span;
                for (CWOXIniEntry& e : other.entries)
                    if (e.line > last)
                        e.line -= span;
            }
        }
        m_nCurrentSection = 0;
        m_pDocument->cachedSectionName.clear();
        changed = true;
    } else {
        CWOXIniSection& s = sections[index];
        int e = FindEntry(s, key);
        if (e >= 0) {
            if (!value) {
                // A key written twice in the file goes with all its copies.
                for (; e >= 0; e = FindEntry(s, key)) {
                    int32_t removed = s.entries[e].line;
                    s.entries.erase(s.entries.begin() + e);
                    for (CWOXIniSection& other : sections) {
                        if (other.line > removed)
                            other.line -= 1;
                        for (CWOXIniEntry& entry : other.entries)
                            if (entry.line > removed)
                                entry.line -= 1;
                    }
                }
            } else {
                s.entries[e].value = value;
            }
            changed = true;
        } else {
            if (!value)
                return false;
            int32_t n = s.line + 1;
            if (!s.entries.empty()) {
                int32_t last = INT32_MIN;
                for (const CWOXIniEntry& entry : s.entries)
                    last = std::max(last, entry.line);
                n = last + 1;
            }
            for (CWOXIniSection& other : sections) {
                if (other.line >= n)
                    other.line += 1;
                for (CWOXIniEntry& entry : other.entries)
                    if (entry.line > n)
                        entry.line += 1;
            }
            s.entries.push_back(CWOXIniEntry{key, value, n});
            std::stable_sort(s.entries.begin(), s.entries.end(),
                             [](const CWOXIniEntry& a, const CWOXIniEntry& b) {
                                 return CompareNoCase(a.name.c_str(), b.name.c_str()) < 0;
                             });
            changed = true;
        }
    }
    if (changed) {
        m_bModified = true;
        if (m_bJournal) {
            TIniEdit edit;
            edit.section = section;
            edit.hasKey = key != nullptr;
            edit.key = key ? key : "";
            edit.hasValue = value != nullptr;
            edit.value = value ? value : "";
            m_Journal.push_back(std::move(edit));
        }
    }
    return changed;
}

bool CWOXIniFileReader::WriteSection(const char* section, char* entries, const char* /*file*/) {
    if (!entries)
        return true;
    for (const char* p = entries; *p; p += std::strlen(p) + 1) {
        std::string item = p;
        size_t eq = item.find('=');
        std::string name = eq == std::string::npos ? item : item.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (!WriteStringOwn(section, name.c_str(), value.c_str()))
            return false;
    }
    return true;
}

bool CWOXIniFileReader::MergeFrom(CWOXIniFileReader* other) {
    if (!other || other == this)
        return true;
    for (const CWOXIniSection& s : other->m_pDocument->sections)
        for (const CWOXIniEntry& e : s.entries)
            WriteStringOwn(s.name.c_str(), e.name.c_str(), e.value.c_str());
    return true;
}

bool CWOXIniFileReader::SaveIfModified() {
    if (!m_bLoaded || !m_bModified)
        return false;
    if (!SaveToFile())
        return false;
    m_bModified = false;
    return true;
}

bool CWOXIniFileReader::SaveToFile() {
    const std::string& path = m_pDocument->path;
    if (path.empty())
        return false;

    // Sections in the order of their lines, each with its keys in line order; one blank line
    // wherever the numbering skips lines. Writing each section's keys under its own header keeps
    // them there also when a section was continued further down or line numbers met after edits.
    std::vector<const CWOXIniSection*> ordered;
    for (const CWOXIniSection& s : m_pDocument->sections)
        if (!s.name.empty())
            ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CWOXIniSection* a, const CWOXIniSection* b) { return a->line < b->line; });
    std::string text;
    bool any = false;
    int32_t previous = 0;
    auto put = [&](int32_t line, const std::string& item) {
        if (any && line > previous + 1)
            text += "\r\n";
        text += item;
        previous = std::max(previous, line);
        any = true;
    };
    for (const CWOXIniSection* s : ordered) {
        std::vector<const CWOXIniEntry*> entries;
        for (const CWOXIniEntry& e : s->entries)
            if (!e.name.empty())
                entries.push_back(&e);
        if (entries.empty())
            continue;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const CWOXIniEntry* a, const CWOXIniEntry* b) { return a->line < b->line; });
        put(s->line, "[" + s->name + "]\r\n");
        for (const CWOXIniEntry* e : entries)
            put(e->line, KeyLineOf(e->name, e->value) + "\r\n");
    }

    // A new file beside the old one, put in place only once it is complete, so a failed save
    // never leaves a half-written file (a linked file is replaced through its link).
    return win32::ReplaceFileContent(path, text.data(), text.size());
}

std::vector<TIniEdit> CWOXIniFileReader::TakeJournal() {
    std::vector<TIniEdit> edits;
    edits.swap(m_Journal);
    return edits;
}

void CWOXIniFileReader::RestoreJournal(std::vector<TIniEdit>&& edits) {
    edits.insert(edits.end(), std::make_move_iterator(m_Journal.begin()),
                 std::make_move_iterator(m_Journal.end()));
    m_Journal.swap(edits);
}

void CWOXIniFileReader::ReplayJournal(const std::vector<TIniEdit>& edits) {
    bool journal = m_bJournal;
    m_bJournal = false;
    for (const TIniEdit& e : edits)
        WriteStringOwn(e.section.c_str(), e.hasKey ? e.key.c_str() : nullptr,
                       e.hasValue ? e.value.c_str() : nullptr);
    m_bJournal = journal;
}
