// The description-file reader: parses an ini-syntax file (with include lines) into sorted sections
// and keys held in memory, answers lookups in the shape of the private-profile functions, and
// edits and saves what it has loaded. CWOXIniFile derives from it; the GUI library's description
// files use it directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CWOXIniEntry {
    std::string name;
    std::string value; // as written in the file after trimming, quotes included
    int32_t line = 0;
};

struct CWOXIniSection {
    std::string name;
    std::vector<CWOXIniEntry> entries; // sorted by name, letter case ignored
    int32_t line = 0;
};

struct CWOXIniDocument {
    std::vector<CWOXIniSection> sections; // sorted by name, letter case ignored
    std::string cachedSectionName;
    std::string path;
};

// One edit made through WriteString: key empty-and-absent deletes the section, value absent the key.
struct TIniEdit {
    std::string section;
    bool hasKey = false;
    std::string key;
    bool hasValue = false;
    std::string value;
};

class CWOXIniFileReader {
public:
    CWOXIniFileReader();
    virtual ~CWOXIniFileReader();
    CWOXIniFileReader(const CWOXIniFileReader&) = delete;
    CWOXIniFileReader& operator=(const CWOXIniFileReader&) = delete;

    // Parses text held in memory (no include lines); false only for null text.
    virtual bool LoadFromBuffer(const char* text, int length);
    // Reads and parses the file with its include lines; false when it cannot be opened. Includes
    // of missing files and of a file by itself (directly or through others) are skipped.
    virtual bool Load(const char* path);
    virtual bool IsLoaded();
    // The path of the last successful Load ("" after LoadFromBuffer), null when not loaded.
    virtual const char* GetFileName();
    // Writes every key of the other reader into this one; true.
    virtual bool MergeFrom(CWOXIniFileReader* other);
    // Saves when loaded and modified; true when the file was written.
    virtual bool SaveIfModified();
    // Like GetPrivateProfileString: the value (or the default) into the buffer, and its length.
    // The file argument is for derived classes; this class always uses its own document.
    virtual int GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                          int size, const char* file = nullptr);
    virtual int GetInt(const char* section, const char* key, int defaultValue, const char* file = nullptr);
    // Null value deletes the key (every copy of it), null key the section (every spelling of it);
    // true when the document changed. Line breaks, keys that would not read back as themselves and
    // lines over the length limit are refused (false, nothing changed).
    virtual bool WriteString(const char* section, const char* key, const char* value,
                             const char* file = nullptr);
    // Section names each followed by a NUL, in file order; the count without the final NUL.
    virtual int GetSectionNames(char* buffer, int size, const char* file = nullptr);
    // "name=value" entries each followed by a NUL, closed by another NUL.
    virtual int GetSection(const char* section, char* buffer, int size, const char* file = nullptr);
    // Entries as for GetSection; each is written with this class's own WriteString.
    virtual bool WriteSection(const char* section, char* entries, const char* file = nullptr);

    bool HasSection(const char* name);
    // Key cursor over one section (name compared exactly, brackets allowed); keys in name order.
    bool GetFirstKey(const char* section, char* keyBuffer, char* valueBuffer, int size);
    bool GetNextKey(const char* section, char* keyBuffer, char* valueBuffer, int size);
    bool FirstEntry(const char* section, char* keyBuffer, char* valueBuffer, int size) {
        return GetFirstKey(section, keyBuffer, valueBuffer, size);
    }
    bool NextEntry(const char* section, char* keyBuffer, char* valueBuffer, int size) {
        return GetNextKey(section, keyBuffer, valueBuffer, size);
    }
    uint32_t EstimateMemorySize();
    // Writes the document to its path (a new file that replaces the old one once complete).
    bool SaveToFile();

    bool IsModified() const { return m_bModified; }

protected:
    // Copies the other reader's document and loaded state into this one.
    void CopyDocumentFrom(const CWOXIniFileReader& other);
    // Takes over the other reader's document and loaded state (the other is left empty).
    void TakeDocumentFrom(CWOXIniFileReader& other);
    void SetModified(bool modified) { m_bModified = modified; }
    // Edits made since the journal was last taken are recorded while it is on.
    void SetJournalEnabled(bool on) { m_bJournal = on; }
    std::vector<TIniEdit> TakeJournal();
    // Puts edits taken from the journal back in front of it (after a failed save).
    void RestoreJournal(std::vector<TIniEdit>&& edits);
    void ReplayJournal(const std::vector<TIniEdit>& edits);
    // Each reader's own edit (no override), used by WriteSection, MergeFrom and the replay.
    bool WriteStringOwn(const char* section, const char* key, const char* value);

private:
    void Clear();
    void ParseLines(const std::vector<std::string>& lines);
    int FindSection(const char* name) const;
    int FindEntry(const CWOXIniSection& section, const char* name) const;
    void SortSections();

    bool m_bModified = false;
    bool m_bLoaded = false;
    int m_nCurrentSection = 0;
    int m_nKeyCursor = 0;
    std::unique_ptr<CWOXIniDocument> m_pDocument;
    bool m_bJournal = false;
    std::vector<TIniEdit> m_Journal;
};
