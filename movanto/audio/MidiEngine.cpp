/*
 * Loads the MIDI engine library once per process and hands out a table of its entry points, or
 * null for good when the library or an entry is missing. MidiEngineNowMs goes through the same
 * table, so its first call may trigger the loading.
 */
#include "audio/MidiEngine.h"

#include "core/ComponentLibrary.h"
#include "core/Logger.h"

#include <mutex>

namespace {

// The detour through void (*)() avoids a direct cast between unrelated function pointer types,
// which compilers warn about.
template <typename F> bool Bind(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return *out != nullptr;
}

} // namespace

const MidiEngineFunctions* GetMidiEngine() {
    static MidiEngineFunctions functions{};
    static bool bound = false;
    static std::once_flag once;
    // Other threads wait here until the first call is through, so none sees a half-bound table.
    std::call_once(once, [] {
        HMODULE module = LoadComponentLibrary("mdll32.DLL");
        if (!module) {
            TraceLog("MIDI engine mdll32 not found\n");
            return;
        }
        MidiEngineFunctions f{};
        bound = Bind(module, "InitMidiEngine", &f.InitMidiEngine) &&
                Bind(module, "initMidiDevice", &f.initMidiDevice) &&
                Bind(module, "resetMidiSynch", &f.resetMidiSynch) &&
                Bind(module, "startMidiTimer", &f.startMidiTimer) &&
                Bind(module, "startMidiJob", &f.startMidiJob) &&
                Bind(module, "getMidiTime", &f.getMidiTime) &&
                Bind(module, "flushAllJobs", &f.flushAllJobs) && Bind(module, "stopMidi", &f.stopMidi);
        if (!bound) {
            TraceLog("MIDI engine mdll32 lacks an entry point\n");
            return;
        }
        // Copied when all eight are bound, and initialised before a caller can get the pointer.
        functions = f;
        functions.InitMidiEngine(0);
    });
    return bound ? &functions : nullptr;
}

int64_t MidiEngineNowMs() {
    const MidiEngineFunctions* engine = GetMidiEngine();
    MidiEngineTime t{};
    // A failing clock query also gives 0, which looks the same as time zero.
    if (!engine || engine->getMidiTime(&t) != 0)
        return 0;
    return int64_t(t.seconds) * 1000 + t.milliseconds;
}
