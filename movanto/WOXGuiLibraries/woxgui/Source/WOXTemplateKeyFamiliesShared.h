// What the class readers share: the record operations they register with the template cache,
// and the icon keys of buttons and statics.
#pragma once

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamilies.h"
#include "WOXTemplateValues.h"

#include <windows.h>

// The operations of a record type that copies as a whole (its copy assignment) and its reader.
template <typename Record,
          bool (*Read)(CWOXIniFileReader*, const char*, Record*, CWOXControlTemplateCacheEntry*)>
WOXControlTemplateClassOps MakeTemplateClassOps() {
    WOXControlTemplateClassOps ops;
    ops.create = [] { return static_cast<void*>(new Record); };
    ops.destroy = [](void* record) { delete static_cast<Record*>(record); };
    ops.copy = [](void* target, const void* source) {
        *static_cast<Record*>(target) = *static_cast<const Record*>(source);
    };
    ops.read = [](CWOXIniFileReader* reader, const char* section, void* record,
                  CWOXControlTemplateCacheEntry* entry) {
        return Read(reader, section, static_cast<Record*>(record), entry);
    };
    return ops;
}

// A class reader reads nothing without every argument and the name table.
inline bool CanReadTemplate(const CWOXIniFileReader* reader, const char* section, const void* record,
                            const CWOXControlTemplateCacheEntry* entry) {
    return reader && section && record && entry && g_pWOXStringAndIntTable;
}

// The "options" key with its "optionsToAdd" and "optionsToRemove" changes into the record's
// dwOptions; answers the options now in force.
template <typename Record>
DWORD ReadTemplateOptions(CWOXIniFileReader* reader, const char* section, Record* record) {
    record->dwOptions =
        ReadOptionsFromIni(reader, section, "options", "optionsToAdd", "optionsToRemove", record->dwOptions);
    return record->dwOptions;
}

// "genericOffset" and "genericType" into the record's rcGenericOffset and dwGenericType.
template <typename Record>
void ReadTemplateGenericKeys(CWOXIniFileReader* reader, const char* section, Record* record) {
    ReadTemplateRect(reader, section, "genericOffset", &record->rcGenericOffset);
    record->dwGenericType = ReadFlagsFromIni(reader, section, "genericType", record->dwGenericType);
}

// The icon keys ("iconPlacement", "iconStaticDib", "iconCount", "iconFlags", "iconIndex",
// "iconOffset", "iconAnimation"), each group behind its option bit.
struct WOXIconOptionBits {
    DWORD setDib;
    DWORD setIndex;
    DWORD setOffset;
    DWORD setAnimation;
};

inline void ReadTemplateIconKeys(CWOXIniFileReader* reader, const char* section, WOXTemplateIcon* record,
                                 CWOXControlTemplateCacheEntry* entry, DWORD options,
                                 const WOXIconOptionBits& bits) {
    if (options & bits.setDib) {
        // The icon bitmap only comes with a placement.
        if (ReadTemplateRect(reader, section, "iconPlacement", &record->rcIconPlacement))
            record->pIconDIB = entry->GetTemplateDIB(section, "iconStaticDib", "dibStandard");
        int count = record->dwIconCount != 0 ? static_cast<int>(record->dwIconCount) : 1;
        record->dwIconCount = static_cast<DWORD>(ReadIntFromIni(reader, section, "iconCount", count));
        record->dwIconFlags = ReadFlagsFromIni(reader, section, "iconFlags", record->dwIconFlags);
    }
    if (options & bits.setIndex)
        record->dwIconIndex = static_cast<DWORD>(
            ReadIntFromIni(reader, section, "iconIndex", static_cast<int>(record->dwIconIndex)));
    if (options & bits.setOffset)
        ReadTemplateRect(reader, section, "iconOffset", &record->rcIconOffset);
    if (options & bits.setAnimation)
        ReadIconAnimationFromIni(&record->iconAnimation, reader, section);
}
