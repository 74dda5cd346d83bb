// What the class readers share: the record operations they register with the template cache,
// and the icon keys of buttons and statics.
#pragma once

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

// The icon keys ("iconPlacement", "iconStaticDib", "iconCount", "iconFlags", "iconIndex",
// "iconOffset", "iconAnimation"), each group behind its option bit.
struct WOXIconOptionBits {
    DWORD setDib;
    DWORD setIndex;
    DWORD setOffset;
    DWORD setAnimation;
};

// Record: any template record with the icon members pIconDIB, rcIconPlacement, dwIconCount,
// dwIconIndex, dwIconFlags, rcIconOffset and iconAnimation.
template <typename Record>
void ReadTemplateIconKeys(CWOXIniFileReader* reader, const char* section, Record* record,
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
