// The shell's services that the transport in the audio engine uses: skins, the program font,
// the usage counters and the preview settings.
#pragma once

// Registers them with the transport (start-up, after the settings are loaded).
void RegisterTransportShellServices();
