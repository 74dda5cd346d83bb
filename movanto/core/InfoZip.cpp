/*
 * Runs zip and unzip jobs through two libraries loaded at run time. An object first loads a
 * library, which succeeds for one holder per process at a time, and its calls then fill a command
 * record and pass it to the library's entry point. While that runs, the library reports through
 * Callback, which finds the object by the pointer in the record and notes errors and file names
 * there. A job's success therefore depends on both the returned number and m_failed, which is
 * reset before each run. Unloading gives the claim back and makes the library available to other
 * objects.
 */
#include "core/InfoZip.h"

#include "core/ComponentLibrary.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Loads of each library in the process; only the object that counted a load gives it back.
std::atomic<LONG> g_zipLoads{0};
std::atomic<LONG> g_unzipLoads{0};

// The file name of a library and the names of the two entry points looked up in it.
struct LibraryNames {
    const char* file;
    const char* version;
    const char* exec;
};
const LibraryNames kZip = {"ZIPDLL.DLL", "GetZipDllVersion", "ZipDllExec"};
const LibraryNames kUnzip = {"UNZDLL.DLL", "GetUnzDllVersion", "UnzDllExec"};

// Loads one of the libraries for this object. The entry points are stored through the given
// pointers.
template <typename Exec>
BOOL LoadLibraryFor(const LibraryNames& names, std::atomic<LONG>* counter, bool* holds, HMODULE* module,
                    int32_t (**version)(), Exec* exec, int32_t* lastError) {
    // A repeated call by the holder succeeds without counting again, so one unload is enough to
    // balance it.
    if (*holds)
        return TRUE;
    // fetch_add returns the old value, so the first object sees 1 and goes on, while a second sees
    // 2, takes its count back and gets FALSE with the last error unchanged.
    if (counter->fetch_add(1) + 1 >= 2) {
        counter->fetch_sub(1); // another object holds it; this one counted nothing
        return FALSE;
    }
    *holds = true;
    *module = LoadComponentLibrary(names.file);
    if (!*module) {
        *lastError = INFOZIP_ERROR_LOAD;
        return FALSE;
    }
    // Through a generic function type: the entry points' own types are the records' contract.
    *version =
        reinterpret_cast<int32_t (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(*module, names.version)));
    *exec = reinterpret_cast<Exec>(reinterpret_cast<void (*)()>(GetProcAddress(*module, names.exec)));
    if (!*version || !*exec) {
        *lastError = INFOZIP_ERROR_ENTRY;
        return FALSE;
    }
    return TRUE;
}

template <typename Exec>
void UnloadLibraryFor(std::atomic<LONG>* counter, bool* holds, HMODULE* module, int32_t (**version)(),
                      Exec* exec) {
    // The library is freed before the count drops, so no other object can claim it while this one
    // still has it loaded. A null module is accepted, which lets this clean up after a failed load
    // too.
    if (*module)
        FreeLibrary(*module);
    *module = nullptr;
    *version = nullptr;
    *exec = nullptr;
    // Only an object that holds a count lowers it, and a result below zero is put back.
    if (*holds && counter->fetch_sub(1) - 1 < 0)
        counter->fetch_add(1);
    *holds = false;
}

// A heap copy of the text.
std::unique_ptr<char[]> CopyText(const char* text) {
    // The text must not be null; ZipFiles, UnzipAll and UnzipFile check the archive name before it
    // gets here.
    const size_t length = strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    memcpy(copy.get(), text, length + 1);
    return copy;
}

// A 261-byte zero-filled heap block with the text.
std::unique_ptr<char[]> NameBlock(const char* text) {
    // The zero fill guarantees the terminator, since strncpy writes at most 260 characters: a name
    // of 300 is cut to 260. Null text gives an empty name.
    std::unique_ptr<char[]> block(new char[ZIPDLL_NAME_SIZE]());
    if (text)
        strncpy(block.get(), text, ZIPDLL_NAME_SIZE - 1);
    return block;
}

} // namespace

CInfoZip::CInfoZip() = default;

CInfoZip::~CInfoZip() {
    UnloadZipDll();
    UnloadUnzipDll();
}

void CInfoZip::FillZipParams(ZipDllCommand* record) {
    memset(record, 0, sizeof *record);
    // Comes back as info->caller, the only way Callback can find its object.
    record->caller = this;
    record->version = m_zipVersion ? m_zipVersion() : 0;
    record->callback = &CInfoZip::Callback;
    record->recurse = 1;
    record->level = 9;
    record->keepPaths = 1;
    record->utf8Names = 1;
    record->kind = 7;
}

void CInfoZip::FillUnzipParams(UnzDllCommand* record) {
    memset(record, 0, sizeof *record);
    record->caller = this;
    record->version = m_unzipVersion ? m_unzipVersion() : 0;
    record->callback = &CInfoZip::Callback;
    record->overwrite = 1;
    record->keepPaths = 1;
    record->kind = 7;
}

BOOL CInfoZip::LoadZipDll() {
    return LoadLibraryFor(kZip, &g_zipLoads, &m_holdsZip, &m_zipLibrary, &m_zipVersion, &m_zipExec,
                          &m_lastError);
}

BOOL CInfoZip::LoadUnzipDll() {
    return LoadLibraryFor(kUnzip, &g_unzipLoads, &m_holdsUnzip, &m_unzipLibrary, &m_unzipVersion,
                          &m_unzipExec, &m_lastError);
}

BOOL CInfoZip::UnloadZipDll() {
    UnloadLibraryFor(&g_zipLoads, &m_holdsZip, &m_zipLibrary, &m_zipVersion, &m_zipExec);
    return TRUE;
}

BOOL CInfoZip::UnloadUnzipDll() {
    UnloadLibraryFor(&g_unzipLoads, &m_holdsUnzip, &m_unzipLibrary, &m_unzipVersion, &m_unzipExec);
    // The names reported so far go with the library, so pointers obtained from GetReportedName end
    // here.
    m_names.clear();
    return TRUE;
}

BOOL CInfoZip::IsZipDllLoaded() const {
    // All three are needed: a load that stopped halfway can leave a module without its entry
    // points.
    return m_zipLibrary && m_zipExec && m_zipVersion;
}
BOOL CInfoZip::IsUnzipDllLoaded() const {
    return m_unzipLibrary && m_unzipExec && m_unzipVersion;
}

int CInfoZip::GetZipDllVersion() {
    if (!IsZipDllLoaded()) {
        m_lastError = INFOZIP_ERROR_NOT_LOADED;
        return 0;
    }
    return m_zipVersion();
}

int CInfoZip::GetUnzDllVersion() {
    if (!IsUnzipDllLoaded()) {
        m_lastError = INFOZIP_ERROR_NOT_LOADED;
        return 0;
    }
    return m_unzipVersion();
}

BOOL CInfoZip::ZipFiles(const char* archive, const char* const* filePatterns, int count) {
    if (!IsZipDllLoaded()) {
        m_lastError = INFOZIP_ERROR_NOT_LOADED;
        return FALSE;
    }
    // The count may not exceed the record's pattern slots. A count of 0 is accepted even with a
    // null list. Refusals here leave the last error untouched.
    if (!archive || count < 0 || count > ZIPDLL_MAX_PATTERNS || (count > 0 && !filePatterns))
        return FALSE;
    auto record = std::make_unique<ZipDllCommand>();
    FillZipParams(record.get());
    std::unique_ptr<char[]> archiveCopy = CopyText(archive);
    // Owns the name blocks until the library returns. Growing the vector moves the owning pointers
    // but not the blocks, so the addresses stored in the record stay valid.
    std::vector<std::unique_ptr<char[]>> patterns;
    for (int i = 0; i < count; ++i) {
        patterns.push_back(NameBlock(filePatterns[i]));
        record->patterns[i] = patterns.back().get();
    }
    record->patternCount = count;
    record->archive = archiveCopy.get();
    m_failed = 0;
    const int32_t result = m_zipExec(record.get());
    // An error reported through the callback fails the job even when the returned number is not
    // negative.
    return result >= 0 && !m_failed;
}

int32_t CInfoZip::RunUnzip(const char* archive, const char* pattern, const char* destFolder) {
    // Relies on its callers for a loaded library and a non-null archive. The copies made here last
    // until the library returns.
    auto record = std::make_unique<UnzDllCommand>();
    FillUnzipParams(record.get());
    std::unique_ptr<char[]> archiveCopy = CopyText(archive);
    std::unique_ptr<char[]> patternBlock = NameBlock(pattern);
    record->archive = archiveCopy.get();
    record->patterns[0] = patternBlock.get();
    record->patternCount = 1;
    // The folder goes to the library: the process's current folder is never changed.
    record->folder = destFolder && *destFolder ? destFolder : nullptr;
    m_failed = 0;
    return m_unzipExec(record.get());
}

BOOL CInfoZip::UnzipAll(const char* archive, const char* destFolder) {
    if (!IsUnzipDllLoaded()) {
        m_lastError = INFOZIP_ERROR_NOT_LOADED;
        return FALSE;
    }
    if (!archive)
        return FALSE;
    const int32_t result = RunUnzip(archive, "*.*", destFolder);
    // Zero counts as success here, whereas UnzipFile, which asks for one named entry, needs a
    // result above zero.
    return result >= 0 && !m_failed;
}

BOOL CInfoZip::UnzipFile(const char* archive, const char* entryName, const char* destFolder) {
    if (!IsUnzipDllLoaded()) {
        m_lastError = INFOZIP_ERROR_NOT_LOADED;
        return FALSE;
    }
    if (!archive || !entryName || !*entryName)
        return FALSE;
    return RunUnzip(archive, entryName, destFolder) > 0 && !m_failed;
}

const char* CInfoZip::GetReportedName(int index) const {
    if (index < 0 || size_t(index) >= m_names.size())
        return nullptr;
    // Points into the list itself, so the text is valid only until another name is added or the
    // unzip library is unloaded.
    return m_names[size_t(index)].data();
}

int32_t CInfoZip::Callback(const ZipDllCallbackInfo* info) {
    if (!info || !info->caller)
        return 0;
    auto* self = static_cast<CInfoZip*>(info->caller);
    // An error report only sets the flag; its name is not recorded. The flag stays set for the
    // rest of the run.
    if (info->error != 0) {
        self->m_failed = 1;
    } else if (info->action == ZIPDLL_ACTION_FILE) {
        std::array<char, ZIPDLL_NAME_SIZE> entry{};
        // At most 260 characters are copied into the zeroed array, so the entry is terminated even
        // if the reported name fills its whole field.
        memcpy(entry.data(), info->name, strnlen(info->name, ZIPDLL_NAME_SIZE - 1));
        // The caller is the library, so running out of memory is handled here instead of letting
        // the exception pass through its frames.
        try {
            self->m_names.push_back(entry);
        } catch (const std::bad_alloc&) {
            // the name is dropped when the list cannot grow
        }
    }
    return 0;
}
