// Module registration, the DirectX probe, the awake hold and DV time codes.
#include "capture/CaptureSystemUtilities.h"
#include "core/ComponentLibrary.h"
#include "win32/process.h"

#include <objbase.h>
#include "win32/sysinfo.h"

#include <mutex>
#include <string>

namespace {

// Registration follows this order and unregistration reverses it, so moving a row changes both.
// The first row resolves to "RegModule/qzvideosource.ax" below the component folder.
const RegModuleEntry kRegModules[] = {
    {"qzvideosource", "ax"},    {"qzwavsource", "ax"},     {"qzmultisource", "ax"}, {"qzmultirend", "ax"},
    {"flexrend", "ax"},         {"mixmux", "ax"},          {"qzmultee", "ax"},      {"wavdest", "ax"},
    {"dscapture", "ax"},        {"audiovis", "dll"},       {"woxvisuals", "dll"},   {"WOXMPEG2", "dll"},
    {"WoxFlash", "dll"},        {"WMServerReader", "dll"}, {"StreamWriter", "ax"},  {"MuxWriter", "ax"},
    {"woxavird", "dll"},        {"dvpatcher", "ax"},       {"vmr9conn", "ax"},      {"woxavireader", "dll"},
    {"woxscreencapture", "ax"}, {"framegrab", "ax"},
};
constexpr int kRegModuleCount = static_cast<int>(sizeof kRegModules / sizeof kRegModules[0]);

// Builds the path, loads the module, calls the named entry without arguments and unloads it again.
// A null subFolder means the component folder itself. The answer is 1 or 0, so callers can sum it
// into a count.
int CallModuleEntry(const char* name, const char* extension, const char* subFolder, const char* entry) {
    if (!name || !extension)
        return 0;
    std::string path = GetComponentFolder();
    if (subFolder)
        path += std::string("/") + subFolder;
    path += std::string("/") + name + "." + extension;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, 0);
    if (!module)
        return 0;
    typedef HRESULT(STDAPICALLTYPE * EntryFn)();
    auto fn = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
    // A missing entry becomes E_FAIL rather than an early return, so the module is still unloaded
    // below.
    const HRESULT hr = fn ? fn() : E_FAIL;
    FreeLibrary(module);
    // Only S_OK counts; another success code such as S_FALSE answers 0.
    return hr == S_OK ? 1 : 0;
}

// Held across both the count and the execution-state call, so that a first hold and a last release
// cannot interleave and leave the state at odds with the count.
std::mutex g_awakeLock;
int g_awakeHolds = 0; // guarded by g_awakeLock

} // namespace

int RegisterModuleInFolder(const char* name, const char* extension, const char* subFolder) {
    // Null is refused here because CallModuleEntry would take it as the component folder and act
    // on a file outside the subfolder.
    return subFolder ? CallModuleEntry(name, extension, subFolder, "DllRegisterServer") : 0;
}

int UnregisterModuleInFolder(const char* name, const char* extension, const char* subFolder) {
    return subFolder ? CallModuleEntry(name, extension, subFolder, "DllUnregisterServer") : 0;
}

int RegisterRegModuleFile(const char* name, const char* extension) {
    return RegisterModuleInFolder(name, extension, "RegModule");
}

int RegisterModule(const char* name, const char* extension) {
    return CallModuleEntry(name, extension, nullptr, "DllRegisterServer");
}

int UnregisterModule(const char* name, const char* extension) {
    return CallModuleEntry(name, extension, nullptr, "DllUnregisterServer");
}

// The pointer refers to the static table, so the caller must not free it; count may be null.
const RegModuleEntry* RegModuleTable(int* count) {
    if (count)
        *count = kRegModuleCount;
    return kRegModules;
}

int RegisterRegModuleFilters() {
    int registered = 0;
    for (const RegModuleEntry& e : kRegModules)
        registered += RegisterRegModuleFile(e.name, e.extension);
    return registered;
}

int UnregisterRegModuleFilters() {
    int unregistered = 0;
    for (int i = kRegModuleCount - 1; i >= 0; --i)
        unregistered += UnregisterModuleInFolder(kRegModules[i].name, kRegModules[i].extension, "RegModule");
    return unregistered;
}

int GetDirectXVersion() {
    // Each step runs only when the one before succeeded; objects go before their libraries.
    HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
    if (!ddraw)
        return 0;
    typedef HRESULT(WINAPI * CreateFn)(GUID*, IUnknown**, IUnknown*);
    auto create =
        reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
    IUnknown* directDraw = nullptr;
    // The returned pointer is checked as well as the result code, since the query below calls
    // through it.
    if (!create || FAILED(create(nullptr, &directDraw, nullptr)) || !directDraw) {
        FreeLibrary(ddraw);
        return 0;
    }
    static const GUID kDirectDraw2 = {
        0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
    // This value stands when the query for the second interface fails.
    int version = 0x100;
    IUnknown* directDraw2 = nullptr;
    if (SUCCEEDED(directDraw->QueryInterface(kDirectDraw2, reinterpret_cast<void**>(&directDraw2))) &&
        directDraw2) {
        // The interface is asked for only to learn that it exists, so its reference is given back
        // at once.
        directDraw2->Release();
        HMODULE dinput = LoadLibraryA("DINPUT.DLL");
        version = dinput && GetProcAddress(dinput, "DirectInputCreateA") ? 0x300 : 0x200;
        // The surface steps (3.0 and later) need a primary surface of the interfaces of DirectX 3,
        // which this system's DirectDraw does not make: the probe ends here.
        if (version == 0x300)
            version = 0;
        if (dinput)
            FreeLibrary(dinput);
    }
    directDraw->Release();
    FreeLibrary(ddraw);
    return version;
}

int KeepSystemAwake(BOOL* savedState) {
    if (!savedState)
        return 0;
    BOOL active = FALSE;
    // The result of the call is not checked; active starts as FALSE so that *savedState receives a
    // defined value.
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    *savedState = active;
    std::lock_guard<std::mutex> lock(g_awakeLock);
    // The hold is counted before the state is requested, so it remains counted even when the
    // request fails and 0 is answered. Later holds only raise the count.
    if (g_awakeHolds++ > 0)
        return 1;
    return SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0 ? 1 : 0;
}

int AllowSystemSleep(BOOL) {
    std::lock_guard<std::mutex> lock(g_awakeLock);
    // A release without a hold stops here, which keeps the count from going negative and
    // swallowing the next first hold.
    if (g_awakeHolds <= 0)
        return 0;
    if (--g_awakeHolds > 0)
        return 1;
    // ES_CONTINUOUS requests belong to the calling thread, so this clears the first hold's request
    // only when made on the thread that took it.
    return SetThreadExecutionState(ES_CONTINUOUS) != 0 ? 1 : 0;
}

int SystemAwakeHolds() {
    std::lock_guard<std::mutex> lock(g_awakeLock);
    return g_awakeHolds;
}

void DvUnitsToTimecode(uint32_t position, double frameRate, int* hours, int* minutes, int* seconds,
                       int* frames) {
    // Truncation makes 25.9 count as PAL, but 24.99 and 29.97 not.
    const bool pal = static_cast<int>(frameRate) == 25;
    int h = 0, m = 0, s = 0, f = 0;
    if (pal) {
        uint32_t rest = position;
        // At 300 units a second an hour is 1080000 units and a minute 18000. Position 1098312
        // leaves 18312, then 312, then 12, and so reads 1:01:01:01.
        h = static_cast<int>(rest / 1080000u);
        rest %= 1080000u;
        m = static_cast<int>(rest / 18000u);
        rest %= 18000u;
        s = static_cast<int>(rest / 300u);
        f = static_cast<int>(rest % 300u / 12u);
    } else {
        // Ten units a frame, numbered by the drop-frame rule: the labels 00 and 01 are skipped
        // at the start of every minute but each tenth, so the time code keeps to the clock and
        // a frame number stays below 30.
        const int64_t n = position / 10u;
        // Ten minutes hold 18000 labels less two for each of nine minutes, which is 17982 frames.
        const int64_t tens = n / 17982, rest = n % 17982;
        // A minute that skips labels has 1798 frames. Frame 1799 keeps label 1799 (0:00:59:29),
        // while frame 1800 gets 1800 + 2 = 1802, which is 0:01:00:02. The test for rest < 2 covers
        // the first two frames of each ten minutes, which need no shift.
        const int64_t label = n + 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / 1798));
        f = static_cast<int>(label % 30);
        s = static_cast<int>(label / 30 % 60);
        m = static_cast<int>(label / 1800 % 60);
        // Hours do not wrap at 24, so a large position can give a time code that DvTimecodeToUnits
        // refuses.
        h = static_cast<int>(label / 108000);
    }
    // Null outputs are skipped, so a caller may ask for some of the parts only.
    if (hours)
        *hours = h;
    if (minutes)
        *minutes = m;
    if (seconds)
        *seconds = s;
    if (frames)
        *frames = f;
}

int64_t DvTimecodeToUnits(int hours, int minutes, int seconds, int frames, double frameRate) {
    // Frame 30 is accepted and simply runs on into the next second: 0:00:00:30 at the 30-frame
    // rate gives 300, the same as 0:00:01:00.
    if (hours < 0 || minutes < 0 || seconds < 0 || frames < 0 || hours > 23 || minutes > 59 || seconds > 59 ||
        frames > 30)
        return -1;
    const int64_t t = int64_t{hours} * 3600 + minutes * 60 + seconds;
    if (static_cast<int>(frameRate) == 25)
        return 12 * (25 * t + frames);
    // The frames the drop-frame labels skipped before this one: two a minute but each tenth.
    const int64_t allMinutes = int64_t{hours} * 60 + minutes;
    // For 0:01:00:02 this is 10 * (2 + 1800 - 2) = 18000, which DvUnitsToTimecode turns back into
    // the same label. The skipped label 0:01:00:00 gives 17980, the position of 0:00:59:28.
    return 10 * (int64_t{frames} + 30 * t - 2 * (allMinutes - allMinutes / 10));
}
