// The video preview's answers to the layers below, registered at start: the active display mode
// for the render entry, the modes' capabilities, colour formats and deinterlace modes for the
// settings, the switch to another mode and its fallback, and the modes' reactions to playback
// start and stop and to a changed video format.
#pragma once

void RegisterVideoPreviewServices();
void UnregisterVideoPreviewServices();
