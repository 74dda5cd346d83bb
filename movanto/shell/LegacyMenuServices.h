// The shell's answers to the legacy menus' filter and services (movanto/legacy), connected at
// start-up.
#pragma once

// The monitor's full-screen question comes from the program (the preview lies above the shell);
// null leaves it unanswered.
void ConnectLegacyMenus(bool (*monitorFullScreen)());
void DisconnectLegacyMenus();
