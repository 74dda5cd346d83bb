// Connects the video effects to the program: the plug-in host's seams below, the start-up and
// exit steps of the 3D effect manager and the plug-in host, and where the progress callback shows.
#pragma once

void RegisterVfxProgramServices();
// Where a status text shows besides the main window's status line: the TV recorder's status bar
// while it is open (the sink answers whether it showed it).
void SetRecorderStatusSink(bool (*sink)(const char* text));
void UnregisterVfxProgramServices();
