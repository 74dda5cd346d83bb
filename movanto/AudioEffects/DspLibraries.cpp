/*
 * Creates effects from DSP libraries, which are loaded when an effect type they serve is first
 * asked for. A fixed table leads from type to library name, and a cache keeps one entry per type
 * with the module, its entry points and the outcome of earlier tries. The first failure of a type
 * is reported once and then remembered, so later requests return null straight away. One cache
 * serves the whole program, and the functions at the end hand it to the effect factory as a set of
 * services.
 */
#include "AudioEffects/DspLibraries.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "RuViCore/CoreFile.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <new>

namespace {

// Packed major.minor of the host interface the libraries are built against.
constexpr int32_t kHostInterface = 0x0801;
// The libraries' own dependencies are searched beside them (the platform takes RPATH for that).
constexpr DWORD kLoadWithAlteredSearchPath = 0x8;

// Places in types that a row does not fill are 0, so 0 means no type here and the lookup must pass
// over it.
struct LibraryRow {
    const char* name;
    int32_t types[6];
};
constexpr LibraryRow kLibraries[] = {
    {"DSP_DLL_01", {237, 400, 401}},
    {"DSP_DLL_02", {234, 238}},
    {"DSP_DLL_03", {235}},
    {"DSP_DLL_04", {193}},
    {"DSP_DLL_05", {194}},
    {"DSP_DLL_06", {363}},
    {"DSP_DLL_07", {203}},
    {"DSP_DLL_08", {353}},
    {"DSP_DLL_09", {239}},
    {"DSP_DLL_10", {242}},
    {"DSP_DLL_11", {240}},
    {"DSP_DLL_12", {241}},
    {"DSP_DLL_13", {236}},
    {"DSP_DLL_14", {102}},
    {"DSP_DLL_15", {142, 143, 144, 150, 156, 158}},
    {"DSP_DLL_16", {151}},
    {"DSP_DLL_18", {101}},
};

template <typename... Args> std::string Format(const char* format, Args... args) {
    // The first pass only measures; the second writes with one byte more for the terminator, which
    // the resize then cuts off. A formatting error gives an empty string.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The library part of the log: where the file is, when it was written, its version and what the
// failed call left.
std::string LibraryPart(const DspLibraryErrorRecord& r) {
    std::string part = Format("Fullpath:%s\n", r.path.c_str());
    struct stat st {};
    // For a file that cannot be opened the date and size lines are left out, while the version and
    // error lines still follow.
    if (std::FILE* f = std::fopen(r.path.c_str(), "rb")) {
        if (fstat(fileno(f), &st) == 0) {
            std::tm t{};
            gmtime_r(&st.st_mtim.tv_sec, &t);
            // The time is UTC. Months count from 0 and years from 1900, hence the additions, and
            // nanoseconds become milliseconds: 250000000 is printed as 0250.
            part += Format("Date: %.2d.%.2d.%.4d-%.2d:%.2d:%.2d:%.4d\n", t.tm_mday, t.tm_mon + 1,
                           t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                           static_cast<int>(st.st_mtim.tv_nsec / 1000000));
            part += Format("Size: %d\n", static_cast<int>(st.st_size));
        }
        std::fclose(f);
    }
    const CString version = GetFileVersionString(r.path.c_str(), "ProductVersion");
    part += Format("FileVersion: %s\n", static_cast<const char*>(version));
    part +=
        Format("IMaj:%d\nIMin:%d\nWin32 Error Code:%d\n", r.major, r.minor, static_cast<int>(r.lastError));
    return part;
}

} // namespace

THostInterfaceNumbers GetDspHostInterfaceNumbers() {
    // The high byte is the major number and the low byte the minor one: 0x0801 gives 8 and 1.
    return THostInterfaceNumbers{kHostInterface >> 8, kHostInterface & 0xff};
}

// Answers an empty string, never null, for a type without a library; Create relies on that when it
// tests the first character. Type 400 gives DSP_DLL_01.
const char* GetDspLibraryName(int32_t type) {
    for (const LibraryRow& row : kLibraries)
        for (int32_t t : row.types)
            if (t != 0 && t == type)
                return row.name;
    return "";
}

// Types whose failures ReportDspLibraryError passes over without message or trace: the listed ones
// and 236 to 242. The failure is still remembered in the cache.
bool IsQuietDspType(int32_t type) {
    switch (type) {
    case 158:
    case 194:
    case 234:
    case 244:
    case 363:
    case 400:
    case 401:
        return true;
    default:
        return type >= 236 && type <= 242;
    }
}

// Builds two texts: a short message for the user and a detailed one for the log. Either target may
// be null. Both are emptied first, so an unknown code returns false and leaves no old text behind.
bool FormatDspLibraryReport(int32_t code, const char* libraryName, int32_t type,
                            const DspLibraryErrorRecord* record, std::string* message, std::string* log) {
    if (message)
        message->clear();
    if (log)
        log->clear();
    const char* typeName = GetEffectTypeName(type, false);
    const bool named = libraryName && *libraryName;
    // With a library name this reads like "DSP_DLL_04.dll (type name)"; without one the type name
    // stands alone.
    const std::string file = named ? Format("%s.dll (%s)", libraryName, typeName) : std::string(typeName);
    std::string text, error;
    switch (code) {
    case DSP_REPORT_NOT_FOUND:
        text = Format("Could not find: %s.", file.c_str());
        error = Format("Could not find: %s - Effect: \"%s\" [%d].", file.c_str(), typeName, type);
        break;
    case DSP_REPORT_LOAD_FAILED:
        text = Format("Could not load: %s.", file.c_str());
        error = Format("LoadLibraryFailed for: %s - Effect: \"%s\" [%d].", file.c_str(), typeName, type);
        break;
    case DSP_REPORT_MAIN_MISSING:
        text = Format("Could not load: %s.", file.c_str());
        error = Format("MainProcMissing in: %s - Effect: \"%s\" [%d].", file.c_str(), typeName, type);
        break;
    case FACTORY_REPORT_UNKNOWN_TYPE:
        text = Format("Internal DSP error: Effect \"%s\" will be ignored.", typeName);
        error = Format("The effect: \"%s\" [%d] is not handled.", typeName, type);
        break;
    case FACTORY_REPORT_NOTHING_BUILT:
        text = Format("Internal DSP error: Effect \"%s\" will be ignored.", typeName);
        error = Format("Neither DSPDLL nor HOST effect was instantiated: \"%s\" [%d]", typeName, type);
        break;
    case FACTORY_REPORT_LIBRARY_ONLY_FAILED:
        text = Format("Internal DSP error: Effect \"%s\" will be ignored.", typeName);
        error = Format("Internal DSP error: Effect will be ignored. DLL-ONLY creation. \"%s\" [%d]", typeName,
                       type);
        break;
    case DSP_REPORT_MAIN_GAVE_NULL:
        text = Format("Could not load: %s.", file.c_str());
        error = Format("Unknown Internal DSP error: \"%s\" [%d]", file.c_str(), type);
        break;
    default:
        return false;
    }
    std::string out;
    if (record)
        out += "Library Information:\n\n" + LibraryPart(*record) + "\n\n";
    out += "Error message:\n\n" + error + "\n";
    out += "\n" + std::string(70, '-') + "\n";
    if (message)
        *message = text;
    if (log)
        *log = out;
    return true;
}

CDspLibraryCache::CDspLibraryCache(std::string folder_, Reporter reporter_)
    : folder(std::move(folder_)), reporter(std::move(reporter_)), numbers(GetDspHostInterfaceNumbers()) {}

CDspLibraryCache::~CDspLibraryCache() {
    Unload();
}

std::string CDspLibraryCache::LibraryPath(const char* libraryName) const {
    // An empty folder means DspDll below the component folder. Separators at the end are removed:
    // "/opt/dsp//" and DSP_DLL_04 give "/opt/dsp/DSP_DLL_04.dll".
    std::string dir = folder.empty() ? GetComponentFolder() + "/DspDll" : folder;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir + "/" + libraryName + ".dll";
}

IAudioEffect* CDspLibraryCache::CallMain(DspLibraryEntry& entry, int32_t type, TAudioEffectSettings* settings,
                                         uint32_t flags, DspLibraryErrorRecord* record, int32_t* error) {
    // The library gets copies of the interface numbers and may overwrite them. What it leaves
    // there goes into the error record, while the cache's own numbers stay unchanged for the next
    // call.
    int32_t major = numbers.major, minor = numbers.minor;
    *error = DSPDLL_ERROR_NONE;
    IAudioEffect* effect = nullptr;
    // A library is outside code: what it throws ends at this boundary as a failed creation.
    try {
        effect = entry.dspDllMain(type, settings, &major, &minor, flags, error);
    } catch (const std::exception& e) {
        TraceLog("DspDllMain of type %d threw: %s\n", type, e.what());
        effect = nullptr;
        *error = DSPDLL_ERROR_NOT_CREATED;
    } catch (...) {
        TraceLog("DspDllMain of type %d threw\n", type);
        effect = nullptr;
        *error = DSPDLL_ERROR_NOT_CREATED;
    }
    // The record is filled only when no effect came back; callers that want no report pass null
    // for it.
    if (!effect && record) {
        record->major = major;
        record->minor = minor;
        record->lastError = GetLastError();
    }
    return effect;
}

IAudioEffect* CDspLibraryCache::Create(int32_t type, TAudioEffectSettings* settings, uint32_t flags) {
    if (type < 0 || type >= kEntries)
        return nullptr;
    const char* name = GetDspLibraryName(type);
    if (!*name)
        return nullptr;
    // The lock is held while the library's main and the reporter run. Being recursive, it lets
    // either of them come back into the cache on the same thread.
    std::lock_guard<std::recursive_mutex> guard(mutex);
    // Entries belong to types, not libraries: 237, 400 and 401 share DSP_DLL_01, yet each loads it
    // for itself and holds its own module reference.
    DspLibraryEntry& entry = entries[static_cast<size_t>(type)];
    // Both marks are final for this request path: a failed type is not tried or reported again,
    // and a declined one is left to the host's class.
    if (entry.failed || entry.declined)
        return nullptr;
    int32_t error = DSPDLL_ERROR_NONE;
    // Once the entry point is known no loading is needed. A null result on this path is simply
    // returned, with no report and no failed mark.
    if (entry.module && entry.dspDllMain)
        return CallMain(entry, type, settings, flags, nullptr, &error);

    DspLibraryErrorRecord record;
    record.path = LibraryPath(name);
    if (!entry.module) {
        entry.module = LoadLibraryExA(record.path.c_str(), nullptr, kLoadWithAlteredSearchPath);
        if (entry.module) {
            // Counts the successful loads so that Unload can release the module equally often.
            ++entry.loadCount;
            // Through void (*)(): the generic function type that any entry point converts from.
            entry.dspDllMain = reinterpret_cast<DspDllMainProc>(
                reinterpret_cast<void (*)()>(GetProcAddress(entry.module, "DspDllMain")));
            entry.filterDspDllMsg = GetProcAddress(entry.module, "FilterDspDllMsg");
        } else {
            // The error code is saved first, since the calls after it may change it. Reading
            // dlerror also clears its text, so it is fetched once and kept.
            record.lastError = GetLastError();
            if (const char* why = dlerror())
                TraceLog("DSP library %s: %s\n", record.path.c_str(), why);
        }
    }
    if (entry.module && !entry.dspDllMain)
        record.lastError = GetLastError();
    if (entry.dspDllMain) {
        if (IAudioEffect* effect = CallMain(entry, type, settings, flags, &record, &error))
            return effect;
        // The library leaves this type to the host's own class: nothing failed.
        if (error == DSPDLL_ERROR_USE_HOST_CLASS) {
            // Unlike a failure this is not reported, and IsEntryFailed keeps answering false for
            // the type.
            entry.declined = 1;
            return nullptr;
        }
    }
    // The code follows from how far the try got: no module means the file is absent or would not
    // load, a module without DspDllMain lacks its main, and otherwise the main itself gave null.
    int32_t code;
    if (!entry.module)
        code = CoreFileExists(record.path.c_str()) ? DSP_REPORT_LOAD_FAILED : DSP_REPORT_NOT_FOUND;
    else if (!entry.dspDllMain)
        code = DSP_REPORT_MAIN_MISSING;
    else
        code = DSP_REPORT_MAIN_GAVE_NULL;
    if (reporter)
        reporter(code, name, type, &record);
    entry.failed = 1;
    return nullptr;
}

bool CDspLibraryCache::IsEntryFailed(int32_t type) {
    if (type < 0 || type >= kEntries)
        return false;
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return entries[static_cast<size_t>(type)].failed != 0;
}

// Returns a copy made under the lock. Its module handle and entry points are no longer valid after
// Unload.
DspLibraryEntry CDspLibraryCache::GetEntry(int32_t type) {
    if (type < 0 || type >= kEntries)
        return DspLibraryEntry{};
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return entries[static_cast<size_t>(type)];
}

// Effects made by the libraries must be gone before this call, because their code leaves memory
// with the module. A later Create loads the library again.
void CDspLibraryCache::Unload() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (DspLibraryEntry& e : entries) {
        if (!e.module)
            continue;
        for (int32_t i = 0; i < e.loadCount; ++i)
            FreeLibrary(e.module);
        // The failed mark outlives the unloading, so a broken type stays off; the declined mark is
        // cleared, and the library is asked again. Entries without a module are not touched at
        // all.
        const uint8_t failed = e.failed;
        e = DspLibraryEntry{};
        e.failed = failed;
    }
}

namespace {

CDspLibraryCache* ProgramCache() {
    // Kept until the program ends; the shell unloads the libraries before that.
    static CDspLibraryCache* cache =
        new (std::nothrow) CDspLibraryCache(std::string(), ReportDspLibraryError);
    return cache;
}

IAudioEffect* ServiceCreate(int32_t type, TAudioEffectSettings* settings, uint32_t flags) {
    return CreateDspLibraryEffect(type, settings, flags);
}

void ServiceReport(int32_t code, const char* libraryName, int32_t type, const void* record) {
    // The services pass the record as an untyped pointer; it must be null or point to a
    // DspLibraryErrorRecord.
    ReportDspLibraryError(code, libraryName, type, static_cast<const DspLibraryErrorRecord*>(record));
}

bool ServiceIsEntryFailed(int32_t type) {
    CDspLibraryCache* cache = ProgramCache();
    return cache && cache->IsEntryFailed(type);
}

} // namespace

IAudioEffect* CreateDspLibraryEffect(int32_t type, TAudioEffectSettings* settings, uint32_t flags) {
    CDspLibraryCache* cache = ProgramCache();
    return cache ? cache->Create(type, settings, flags) : nullptr;
}

void ReportDspLibraryError(int32_t code, const char* libraryName, int32_t type,
                           const DspLibraryErrorRecord* record) {
    std::string message, log;
    // An unknown code ends here, before anything is shown. For other codes the user sees the short
    // message and the trace gets the long text.
    if (!FormatDspLibraryReport(code, libraryName, type, record, &message, &log))
        return;
    if (IsQuietDspType(type))
        return;
    RequesterMessage(message.c_str());
    // The text goes through "%s" because it contains paths and names, in which a percent sign
    // would otherwise be read as a format.
    TraceLog("%s", log.c_str());
}

void UnloadDspLibraries() {
    if (CDspLibraryCache* cache = ProgramCache())
        cache->Unload();
}

void RegisterDspLibraries() {
    // Static because its address is handed over: the table has to exist for as long as the
    // services may be called.
    static const DspLibraryServices services{ServiceCreate, ServiceReport, ServiceIsEntryFailed};
    SetDspLibraryServices(&services);
}
