// The project files' side of the tempo and rate changes: forwards to the audio engine's hooks.
#include "project/WaveTempoHooks.h"
#include "core/ServiceSeams.h"

namespace {
TWaveTempoHooks g_hooks{}; // set at start-up
} // namespace

void SetWaveTempoHooks(const TWaveTempoHooks* hooks) {
    NoteServiceSeam("SetWaveTempoHooks", hooks != nullptr);
    g_hooks = hooks ? *hooks : TWaveTempoHooks{};
    NoteServiceTable("SetWaveTempoHooks", &g_hooks);
}

int32_t RenderTempoPitchEffect(ProjektInfo* source, ProjektInfo* destination, double tempoFactor,
                               double pitch, double rateFactor) {
    if (!g_hooks.renderTempoPitchEffect)
        return 0;
    return g_hooks.renderTempoPitchEffect(source, destination, tempoFactor, pitch, rateFactor);
}

int32_t ChangeWaveProjectSpeed(ProjektInfo* source, ProjektInfo* destination, SpeedCommandRecord* command,
                               uint8_t setRate) {
    if (!g_hooks.changeWaveProjectSpeed)
        return 0;
    return g_hooks.changeWaveProjectSpeed(source, destination, command, setRate);
}
