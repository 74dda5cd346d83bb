/*
 * Fills a scroll bar's template record from an ini section and resolves the names of its part
 * templates to records in the same cache entry. Values from the base template go in first and the
 * section's own are read over them. An unresolved name makes the result false, but reading goes
 * on.
 */
#include "WOXScrollBarTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <string>

namespace {

constexpr char kClassName[] = "CWOX_ScrollBar";

struct PartKeys {
    const char* prefix;
    DWORD option;
};

// The rows must stay in the order of WOXScrollBarPartIndex, because the same index picks the row
// and the record's part. Both statics hang on the same option bit, 0x100, so they are read
// together.
const PartKeys kParts[WOXSB_PART_COUNT] = {
    {"buttonLess", WOXSB_OPT_BUTTONLESS},   {"buttonMore", WOXSB_OPT_BUTTONMORE},
    {"faderScroll", WOXSB_OPT_FADERSCROLL}, {"staticLess", WOXSB_OPT_STATICLESS},
    {"staticMore", WOXSB_OPT_STATICMORE},
};

} // namespace

bool FindTemplateReference(const CWOXControlTemplateCacheEntry* entry, const char* name,
                           WOXTemplateReference* out) {
    if (!entry || !name || !out)
        return false;
    // The lookup's index goes straight to GetEntryAt; a null record is what counts as not found,
    // and out is then left alone.
    WOXControlTemplateEntry found = entry->GetEntryAt(entry->FindTemplateIndex(name));
    if (!found.record)
        return false;
    out->pRecord = found.record;
    out->className = found.className;
    return true;
}

bool ReadTemplateReference(CWOXIniFileReader* reader, const char* section, const char* key,
                           CWOXControlTemplateCacheEntry* entry, WOXTemplateReference* out,
                           bool clearWhenMissing, bool* found) {
    std::string name;
    if (!out || !ReadTemplateString(reader, section, key, &name))
        return false;
    bool exists = entry && entry->FindTemplateIndex(name.c_str()) >= 0;
    if (exists || clearWhenMissing) {
        // A section of a class without record refers to nothing.
        WOXTemplateReference reference;
        // The result is not needed: on failure the local reference stays empty, and copying it
        // clears out.
        FindTemplateReference(entry, name.c_str(), &reference);
        *out = reference;
    }
    if (found)
        *found = exists;
    return true;
}

bool RegisterScrollBarTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXScrollBarTemplate, &ReadScrollBarTemplate>());
}

bool ReadScrollBarTemplate(CWOXIniFileReader* reader, const char* section, WOXScrollBarTemplate* record,
                           CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXScrollBarTemplate& r = *record;
    // Must precede the other reads, which pass the record's present values along and would
    // otherwise be overwritten by the base.
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);
    ReadTemplateOptions(reader, section, &r);
    if (r.dwOptions & WOXSB_OPT_INIT)
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    // The parts' classes are left to the scroll bar; the reference carries the class.
    for (int i = 0; i < WOXSB_PART_COUNT; ++i) {
        // The options are final by now; a part whose bit is off keeps what the base gave it.
        if (!(r.dwOptions & kParts[i].option))
            continue;
        WOXTemplatePart& part = r.parts[i];
        const char* prefix = kParts[i].prefix;
        bool found = true;
        // A missing key answers false and so leaves resolved alone; just a name without a matching
        // section counts as unresolved.
        if (ReadTemplateReference(reader, section, MakeTemplateKey(prefix, ".template").c_str(), entry,
                                  &part.tmpl, true, &found) &&
            !found)
            resolved = false;
        ReadTemplateRect(reader, section, MakeTemplateKey(prefix, ".offset").c_str(), &part.rcOffset);
        part.dwStyle =
            ReadFlagsFromIni(reader, section, MakeTemplateKey(prefix, ".style").c_str(), part.dwStyle);
        part.dwExStyle =
            ReadFlagsFromIni(reader, section, MakeTemplateKey(prefix, ".exstyle").c_str(), part.dwExStyle);
    }
    return resolved;
}
