/*
 * Loads one skin template file into a list of records sorted by section name and answers lookups
 * from it. Load opens the file; LoadTemplates then collects bitmap names, checks the state
 * bitmaps, reads each template section into a record and repeats the reads that reported something
 * not found. Class readers call back into the same entry meanwhile, through ApplyBaseTemplate and
 * FindTemplateRecord. The class table and the bitmap functions are shared by all entries without a
 * lock, and classes must be registered before Load to get records.
 */
#include "WOXTemplateCache.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

struct TemplateClass {
    const char* name;
    WOXControlTemplateClassOps ops;
};

// Registration only fills in operations, so a new class needs a row here first. Names from a file
// match in any case, names from code exactly.
TemplateClass g_classes[] = {
    {"CWOX_UniButton", {}},      {"CWOX_Static", {}},         {"CWOX_ColorFrame", {}},
    {"CWOX_Edit", {}},           {"CWOX_Fader", {}},          {"CWOX_ComboBox", {}},
    {"CWOX_ListBox", {}},        {"CWOX_PeakMeterCtrl", {}},  {"CWOX_ScrollBar", {}},
    {"CWOX_SpinButtonCtrl", {}}, {"CWOX_RichEditCtrlEx", {}}, {"CWOX_DateTimeCtrl", {}},
    {"CWOX_FarbTafelCtrl", {}},  {"CWOX_Knob", {}},           {"CWOX_Menu", {}},
    {"CWOX_ColorWheel", {}},     {"CWOX_BeautyDialog", {}},
};

WOXTemplateDIBLoadFn g_dibLoad = nullptr;       // set at start-up
WOXTemplateDIBReleaseFn g_dibRelease = nullptr; // set at start-up

TemplateClass* FindClassNoCase(const char* name) {
    for (auto& c : g_classes)
        if (strcasecmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// Entries store the table's spelling, so later matches are exact.
TemplateClass* FindClassExact(const std::string& name) {
    for (auto& c : g_classes)
        if (name == c.name)
            return &c;
    return nullptr;
}

bool HasRecordOps(const TemplateClass* c) {
    return c && c->ops.create && c->ops.destroy && c->ops.copy && c->ops.read;
}

// A drive letter there means an absolute path here.
bool IsAbsoluteName(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return true;
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string ReadValue(CWOXIniFileReader* reader, const char* section, const char* key, int size,
                      bool* present) {
    // size leaves out the terminator, so 255 gives a buffer of 256. It must stay above the nine
    // characters of the default, or a cut default would pass for a real value.
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    // A default no value can equal tells a missing key from an empty one.
    static const char kMissing[] = "\x01missing\x01";
    reader->GetString(section, key, kMissing, buffer.data(), size + 1);
    std::string value(buffer.data());
    *present = value != kMissing;
    return *present ? value : std::string();
}

const char* const kStateKeys[4] = {"dibStandard", "dibPressed", "dibHilite", "dibDisabled"};

} // namespace

bool RegisterControlTemplateClass(const char* className, const WOXControlTemplateClassOps& ops) {
    if (!className)
        return false;
    TemplateClass* c = FindClassExact(className);
    if (!c)
        return false;
    // Existing records keep the destroy function they were made with, but ApplyBaseTemplate copies
    // them with the operations set here, so a new copy function must fit their layout.
    c->ops = ops;
    return true;
}

bool IsControlTemplateClassRegistered(const char* className) {
    return className && HasRecordOps(FindClassExact(className));
}

// Bitmaps are given back through the release function in force when an entry is destroyed, so a
// matching pair has to stay set while loaded entries exist.
void SetTemplateDIBList(WOXTemplateDIBLoadFn load, WOXTemplateDIBReleaseFn release) {
    g_dibLoad = load;
    g_dibRelease = release;
}

int CompareTemplateNames(const char* a, const char* b) {
    return std::strcmp(a, b); // strcmp compares as unsigned char
}

CWOXControlTemplateCacheEntry::CWOXControlTemplateCacheEntry() = default;

CWOXControlTemplateCacheEntry::~CWOXControlTemplateCacheEntry() {
    for (auto& t : m_templates) {
        if (t.record && t.destroyRecord)
            t.destroyRecord(t.record);
        t.record = nullptr;
    }
    for (auto& [name, bitmap] : m_namedBitmaps) {
        if (bitmap.dib && g_dibRelease)
            g_dibRelease(bitmap.dib);
        bitmap.dib = nullptr;
    }
}

std::string CWOXControlTemplateCacheEntry::JoinFolder(const std::string& file) const {
    std::string path = IsAbsoluteName(file) ? file : m_folder + file;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool CWOXControlTemplateCacheEntry::Load(const char* folder, const char* file) {
    if (!folder || !file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_folder = folder;
    m_file = file;
    std::string path = m_folder + m_file;
    std::replace(path.begin(), path.end(), '\\', '/');
    auto reader = std::make_unique<CWOXIniFileReader>();
    if (!reader->Load(path.c_str()))
        return false;
    m_reader = std::move(reader);
    return LoadTemplates();
}

bool CWOXControlTemplateCacheEntry::LoadTemplates() {
    CWOXIniFileReader* reader = m_reader.get();
    bool present = false;
    for (const char* key : kStateKeys) {
        std::string value = ReadValue(reader, "general", key, 255, &present);
        if (present)
            m_namedBitmaps[key] = WOXNamedBitmap{value, nullptr};
    }
    for (int i = 0; i < 100; ++i) {
        std::string key = "dib" + std::to_string(i);
        std::string value = ReadValue(reader, "general", key.c_str(), 255, &present);
        if (present)
            m_namedBitmaps[key] = WOXNamedBitmap{value, nullptr};
    }

    for (int i = 0; i < 4; ++i) {
        std::string value = ReadValue(reader, "general", kStateKeys[i], 511, &present);
        if (!present)
            continue;
        m_statePaths[i] = JoinFolder(value);
        // A state bitmap that is named but not readable fails the whole load; one that is not
        // named is skipped. No bitmap is loaded yet.
        if (access(m_statePaths[i].c_str(), R_OK) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
    }

    std::vector<char> names(10240, '\0');
    int length = reader->GetSectionNames(names.data(), static_cast<int>(names.size()));
    auto byName = [](const WOXControlTemplateEntry& a, const WOXControlTemplateEntry& b) {
        return CompareTemplateNames(a.sectionName.c_str(), b.sectionName.c_str()) < 0;
    };
    // Names lie one after another, each ended by a zero, with an empty name last. For general and
    // Button, pos goes 0, 8, 15 and stops. The step uses the full length, before the name is cut
    // to 511.
    for (int pos = 0; pos < length && names[pos] != '\0';) {
        std::string section(&names[pos]);
        pos += static_cast<int>(section.size()) + 1;
        if (section.size() > 511)
            section.resize(511);
        if (strcasecmp(section.c_str(), "general") == 0)
            continue;
        std::string cls = ReadValue(reader, section.c_str(), "controlClass", 511, &present);
        if (!present)
            continue;

        WOXControlTemplateEntry entry;
        entry.sectionName = section;
        TemplateClass* c = FindClassNoCase(cls.c_str());
        if (c) {
            entry.className = c->name;
            if (HasRecordOps(c)) {
                entry.record = c->ops.create();
                entry.destroyRecord = c->ops.destroy;
                // The reader can look up bases among the sections inserted so far. A base further
                // down the file is not there yet, so such a section is read again in the loop
                // below.
                entry.resolved = c->ops.read(reader, section.c_str(), entry.record, this);
            }
        } else {
            entry.className = strcasecmp(cls.c_str(), "unknown") == 0 ? "unknown" : cls;
        }
        // Sorted after every append, so a base that came earlier is found at once.
        m_templates.insert(std::upper_bound(m_templates.begin(), m_templates.end(), entry, byName),
                           std::move(entry));
    }

    int previous = -1;
    // Each pass counts the pending sections while reading them again, and an unchanged count means
    // the pass before resolved nothing. Three sections resolving one per pass count 3, 2, 1, 0, 0.
    // A single section with a base that does not exist counts 1, 1 and stays unresolved, yet the
    // load succeeds.
    for (;;) {
        int unresolved = 0;
        for (auto& t : m_templates) {
            if (t.resolved || !t.record)
                continue;
            ++unresolved;
            TemplateClass* c = FindClassExact(t.className);
            t.resolved = HasRecordOps(c) && c->ops.read(reader, t.sectionName.c_str(), t.record, this);
        }
        if (unresolved == previous)
            break;
        previous = unresolved;
    }
    return true;
}

int CWOXControlTemplateCacheEntry::FindTemplateIndex(const char* name) const {
    if (!name || m_templates.empty())
        return -1;
    int low = 0;
    int high = static_cast<int>(m_templates.size());
    int previousMiddle = -1;
    // high is one past the range, and the search ends when the middle repeats. Among a, c, e the
    // name d tries 1, 2, 1 and then 1 again, which gives -1. This needs the list in
    // CompareTemplateNames order.
    for (;;) {
        int middle = (low + high) / 2;
        if (middle == previousMiddle)
            return -1;
        previousMiddle = middle;
        int cmp = CompareTemplateNames(name, m_templates[middle].sectionName.c_str());
        if (cmp == 0)
            return middle;
        if (cmp < 0)
            high = middle;
        else
            low = middle;
    }
}

// The copy shares the record pointer, which the cache still owns: do not free it or use it after
// the cache entry is gone.
WOXControlTemplateEntry CWOXControlTemplateCacheEntry::GetEntryAt(int index) const {
    if (index < 0 || index >= GetTemplateCount())
        return WOXControlTemplateEntry{};
    return m_templates[index];
}

CWOX_DIB* CWOXControlTemplateCacheEntry::GetStateDIB(int state) {
    switch (state) {
    case 1:
        return GetDIBByName(kStateKeys[0]);
    case 2:
        return GetDIBByName(kStateKeys[1]);
    case 4:
        return GetDIBByName(kStateKeys[2]);
    case 8:
        return GetDIBByName(kStateKeys[3]);
    default:
        return nullptr;
    }
}

// name is a key of [general], such as dib7, not a file name, and its case matters. The bitmap is
// loaded on first use and kept; the destructor gives that use back, so callers must not.
CWOX_DIB* CWOXControlTemplateCacheEntry::GetDIBByName(const char* name) {
    if (!name)
        return nullptr;
    auto it = m_namedBitmaps.find(name);
    if (it == m_namedBitmaps.end())
        return nullptr;
    WOXNamedBitmap& bitmap = it->second;
    if (!bitmap.dib) {
        if (!g_dibLoad) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        bitmap.dib = g_dibLoad(JoinFolder(bitmap.fileName).c_str()); // null: tried again next time
    }
    return bitmap.dib;
}

CWOX_DIB* CWOXControlTemplateCacheEntry::GetTemplateDIB(const char* section, const char* key,
                                                        const char* defaultName) {
    if (!m_reader || !section || !key)
        return defaultName ? GetDIBByName(defaultName) : nullptr;
    bool present = false;
    std::string value = ReadValue(m_reader.get(), section, key, 254, &present);
    // The value is itself a bitmap name. The default stands in only for a missing key; an empty or
    // unlisted value gives null.
    return GetDIBByName(present ? value.c_str() : defaultName);
}

// The copy replaces the whole record, so a class reader has to call this before it reads the
// section's own keys.
bool CWOXControlTemplateCacheEntry::ApplyBaseTemplate(const char* section, const char* className,
                                                      void* record) {
    if (!m_reader || !section || !className || !record)
        return false;
    bool present = false;
    std::string base = ReadValue(m_reader.get(), section, "baseTemplate", 511, &present);
    if (!present)
        return true;
    void* source = FindTemplateRecord(base.c_str(), className);
    if (!source)
        return false;
    TemplateClass* c = FindClassExact(className);
    if (!c || !c->ops.copy)
        return false;
    // A section that names itself as base finds its own record once it is in the list; there is
    // nothing to copy then.
    if (source != record)
        c->ops.copy(record, source);
    return true;
}

void* CWOXControlTemplateCacheEntry::FindTemplateRecord(const char* name, const char* className) const {
    if (!name || !className)
        return nullptr;
    int index = FindTemplateIndex(name);
    if (index < 0)
        return nullptr;
    const WOXControlTemplateEntry& t = m_templates[index];
    // Records of different classes differ in layout: never hand one out as another.
    if (t.className != className)
        return nullptr;
    return t.record;
}
