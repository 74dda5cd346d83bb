// The control template cache: every template section of one skin template file, read once,
// kept sorted by section name, with base templates resolved, plus the file's named bitmaps.
#pragma once

#include "core/IniFileReader.h"
#include "Forward.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CWOXControlTemplateCacheEntry;

// How one control class allocates, reads, copies and frees its template record. The class
// readers are registered here by RegisterBuiltInTemplateClasses; a built class without registered
// operations gets entries without a record.
struct WOXControlTemplateClassOps {
    void* (*create)() = nullptr; // a record with the class's initial values
    void (*destroy)(void* record) = nullptr;
    void (*copy)(void* target, const void* source) = nullptr; // whole record, same class only
    // Reads one section into the record; true when every template it referred to was found.
    bool (*read)(CWOXIniFileReader* reader, const char* section, void* record,
                 CWOXControlTemplateCacheEntry* entry) = nullptr;
};

// The control classes with template records, in the spelling the entries store; false for any
// other name. Passing empty operations unregisters the class.
bool RegisterControlTemplateClass(const char* className, const WOXControlTemplateClassOps& ops);
// True when the class (as the entries spell it) has all four operations registered.
bool IsControlTemplateClassRegistered(const char* className);

// The shared bitmap list: loads the one bitmap of a path counting its use, and releases a use.
// Set by the bitmap list's owner; without it no bitmap loads.
using WOXTemplateDIBLoadFn = CWOX_DIB* (*)(const char* path);
using WOXTemplateDIBReleaseFn = void (*)(CWOX_DIB* dib);
void SetTemplateDIBList(WOXTemplateDIBLoadFn load, WOXTemplateDIBReleaseFn release);

// Byte-wise, unsigned, case-sensitive (<0, 0, >0).
int CompareTemplateNames(const char* a, const char* b);

struct WOXControlTemplateEntry {
    void* record = nullptr; // owned by the cache entry; null for classes without a record
    std::string sectionName;
    std::string className;
    bool resolved = true;
    // The class's destroy operation the record was made with: a class registered anew later
    // never frees a record it did not make.
    void (*destroyRecord)(void* record) = nullptr;
};

struct WOXNamedBitmap {
    std::string fileName; // as written in [general]
    CWOX_DIB* dib = nullptr;
};

class CWOXControlTemplateCacheEntry {
public:
    CWOXControlTemplateCacheEntry();
    virtual ~CWOXControlTemplateCacheEntry();
    CWOXControlTemplateCacheEntry(const CWOXControlTemplateCacheEntry&) = delete;
    CWOXControlTemplateCacheEntry& operator=(const CWOXControlTemplateCacheEntry&) = delete;

    // folder ends with a separator; the path is folder immediately followed by file.
    bool Load(const char* folder, const char* file);

    int FindTemplateIndex(const char* name) const;
    // An index outside the list gives a null record, empty names and resolved true.
    WOXControlTemplateEntry GetEntryAt(int index) const;
    int GetTemplateCount() const { return static_cast<int>(m_templates.size()); }

    // state 1 standard, 2 pressed, 4 hilite, 8 disabled; null for any other value.
    CWOX_DIB* GetStateDIB(int state);
    CWOX_DIB* GetDIBByName(const char* name);
    CWOX_DIB* GetTemplateDIB(const char* section, const char* key, const char* defaultName);
    CWOXIniFileReader* GetReader() const { return m_reader.get(); }
    // The skin folder the entry was loaded from, ending with a separator.
    const std::string& GetFolder() const { return m_folder; }

    // For class readers: reads "baseTemplate" of the section and copies the base's record over
    // record when the base is of className. True when there is no base key or the copy was made;
    // false (record untouched) when the base is absent or of another class.
    bool ApplyBaseTemplate(const char* section, const char* className, void* record);
    // The record of the named template when it is of className, else null (the caller's
    // reference then counts as not found).
    void* FindTemplateRecord(const char* name, const char* className) const;

private:
    bool LoadTemplates();
    std::string JoinFolder(const std::string& file) const;

    // Stand-in for the reader cache, which does not exist yet: the entry owns its reader.
    std::unique_ptr<CWOXIniFileReader> m_reader;
    std::vector<WOXControlTemplateEntry> m_templates;
    std::string m_statePaths[4];
    std::string m_folder;
    std::string m_file;
    std::map<std::string, WOXNamedBitmap> m_namedBitmaps;
};
