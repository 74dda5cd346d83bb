// The template record of the skinned scroll bar (built from two buttons, a fader and two statics)
// and the template references that it and the controls composed of scroll bars share.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <string>

#ifndef WOXSB_OPT_INIT
#define WOXSB_OPT_INIT 0x8u
#define WOXSB_OPT_BUTTONLESS 0x20u
#define WOXSB_OPT_BUTTONMORE 0x40u
#define WOXSB_OPT_FADERSCROLL 0x80u
#define WOXSB_OPT_STATICLESS 0x100u
#define WOXSB_OPT_STATICMORE 0x100u
#define WOXSB_FLAG_HORIZONTAL 0x8u
#define WOXSB_FLAG_VERTICAL 0x10u
#endif

// Another template of the same file: its record (owned by the cache entry) together with the
// record's class, so a user never takes a record of one class for another.
struct WOXTemplateReference {
    void* pRecord = nullptr;
    std::string className; // the cache's spelling

    // The record when it is of the given class, else null.
    template <typename Record> Record* As(const char* recordClass) const {
        return pRecord && recordClass && className == recordClass ? static_cast<Record*>(pRecord) : nullptr;
    }
    bool IsSet() const { return pRecord != nullptr; }
};

// The template of the section called name, when it exists and has a record; false otherwise
// (out unchanged).
bool FindTemplateReference(const CWOXControlTemplateCacheEntry* entry, const char* name,
                           WOXTemplateReference* out);

// The key holding a template name: false when the key is missing. Present: *found tells whether
// the named section exists; *out becomes its reference when it does (empty for a section without
// record), and is cleared when it does not and clearWhenMissing is set.
bool ReadTemplateReference(CWOXIniFileReader* reader, const char* section, const char* key,
                           CWOXControlTemplateCacheEntry* entry, WOXTemplateReference* out,
                           bool clearWhenMissing, bool* found);

// One child control of a composed control: its template, window styles and offset.
struct WOXTemplatePart {
    WOXTemplateReference tmpl;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    RECT rcOffset{};
};

enum WOXScrollBarPartIndex {
    WOXSB_PART_BUTTONLESS = 0,
    WOXSB_PART_BUTTONMORE,
    WOXSB_PART_FADERSCROLL,
    WOXSB_PART_STATICLESS,
    WOXSB_PART_STATICMORE,
    WOXSB_PART_COUNT
};

// Copied as a whole.
struct WOXScrollBarTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    WOXTemplatePart parts[WOXSB_PART_COUNT];
};

// True when the base and every named part template were found; false at once for a null
// argument or without the name table.
bool ReadScrollBarTemplate(CWOXIniFileReader* reader, const char* section, WOXScrollBarTemplate* record,
                           CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_ScrollBar".
bool RegisterScrollBarTemplateClass();
