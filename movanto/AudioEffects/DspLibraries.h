// The DSP effect libraries: modules in "DspDll" of the component folder, one per group of effect
// types, each exporting "DspDllMain". A library is loaded on the first request for one of its
// types and kept per type; a failure is reported once and the type never tried again. The effect
// factory reaches this code through its library hook (RegisterDspLibraries).
#pragma once

#include "AudioEffects/IAudioEffect.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The entry point as the host calls it: type id, the factory's settings record, the host's
// interface numbers (the library may write its own back), the factory flags and an error code
// that starts at 0. One reference for the host, or null.
typedef IAudioEffect* (*DspDllMainProc)(int32_t type, TAudioEffectSettings* settings, int32_t* major,
                                        int32_t* minor, uint32_t flags, int32_t* error);

// Error codes a library leaves in the last argument of its entry point.
enum : int32_t {
    DSPDLL_ERROR_NONE = 0,
    DSPDLL_ERROR_WRONG_HOST = 1,     // the host's major interface number is not the library's
    DSPDLL_ERROR_NOT_MINE = 2,       // the type is not one of the library's group
    DSPDLL_ERROR_NOT_CREATED = 5,    // the effect could not be made (memory, missing plug-in)
    DSPDLL_ERROR_NOT_AVAILABLE = 6,  // the library has nothing that does this effect's work
    DSPDLL_ERROR_USE_HOST_CLASS = 9, // the host builds its own class for this type
};

// The host's interface numbers, handed to every entry point.
struct THostInterfaceNumbers {
    int32_t major;
    int32_t minor;
};
THostInterfaceNumbers GetDspHostInterfaceNumbers();

// One failed load: the numbers as the library left them (0 when not called), the library file's
// full path and the system's last error right after the failure.
struct DspLibraryErrorRecord {
    int32_t major = 0;
    int32_t minor = 0;
    std::string path;
    DWORD lastError = 0;
};

// Report codes of the libraries (the factory's own are 12 to 14).
enum : int32_t {
    DSP_REPORT_NOT_FOUND = 9,
    DSP_REPORT_LOAD_FAILED = 10,
    DSP_REPORT_MAIN_MISSING = 11,
    DSP_REPORT_MAIN_GAVE_NULL = 15,
};

// "DSP_DLL_01" and so on for the types a library supplies, "" for every other type.
const char* GetDspLibraryName(int32_t type);
// Types whose failures are never shown nor logged.
bool IsQuietDspType(int32_t type);

// The user's message and the log text of a report; false (both empty) for a code without texts.
bool FormatDspLibraryReport(int32_t code, const char* libraryName, int32_t type,
                            const DspLibraryErrorRecord* record, std::string* message, std::string* log);

struct DspLibraryEntry {
    HMODULE module = nullptr;
    DspDllMainProc dspDllMain = nullptr;
    FARPROC filterDspDllMsg = nullptr; // kept; nothing calls it
    int32_t loadCount = 0;
    uint8_t failed = 0;   // reported once; never tried again
    uint8_t declined = 0; // the library left the type to the host's class
};

// The per-type cache of loaded libraries. The program has one (below); tests make their own with
// a folder of their choice and a reporter that records.
class CDspLibraryCache {
public:
    using Reporter = std::function<void(int32_t code, const char* libraryName, int32_t type,
                                        const DspLibraryErrorRecord* record)>;
    // folder: where the library files are; empty means "DspDll" of the component folder, looked
    // up at each load.
    CDspLibraryCache(std::string folder, Reporter reporter);
    ~CDspLibraryCache();
    CDspLibraryCache(const CDspLibraryCache&) = delete;
    CDspLibraryCache& operator=(const CDspLibraryCache&) = delete;

    IAudioEffect* Create(int32_t type, TAudioEffectSettings* settings, uint32_t flags);
    bool IsEntryFailed(int32_t type);
    DspLibraryEntry GetEntry(int32_t type);
    std::string LibraryPath(const char* libraryName) const;
    // Frees every loaded library as often as it was loaded; the failed marks stay.
    void Unload();

private:
    static constexpr int32_t kEntries = 1001;
    IAudioEffect* CallMain(DspLibraryEntry& entry, int32_t type, TAudioEffectSettings* settings,
                           uint32_t flags, DspLibraryErrorRecord* record, int32_t* error);

    std::string folder;
    Reporter reporter;
    std::recursive_mutex mutex; // one creation at a time; an effect may create others
    std::array<DspLibraryEntry, kEntries> entries{};
    THostInterfaceNumbers numbers;
};

// The program's cache, reporting to the user and the trace.
IAudioEffect* CreateDspLibraryEffect(int32_t type, TAudioEffectSettings* settings, uint32_t flags);
void ReportDspLibraryError(int32_t code, const char* libraryName, int32_t type,
                           const DspLibraryErrorRecord* record);
void UnloadDspLibraries();
// Hands the program's cache to the effect factory.
void RegisterDspLibraries();
