// Connects the video effects to the program: the plug-in host's seams below, the start-up and
// exit steps of the 3D effect manager and the plug-in host, and where the progress callback shows.
#pragma once

void RegisterVfxProgramServices();
void UnregisterVfxProgramServices();
