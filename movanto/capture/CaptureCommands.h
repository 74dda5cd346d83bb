// The document's record commands that the capture code answers behind the recording commands
// (which run the capture dialog itself, RecordingCommands.h): « Copie de CD/DVD » (33049) asks the
// kind of copy, « Vid. numérique » (33311) opens the DV record dialog, « Enregistrement » (33048,
// the transport's record) the recording source.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProjektInfo;
class CCaptureDlgBase;

// Puts the capture dialog's entry in front of the document's recording neighbour (the one it
// finds stays behind it for every other command), or takes it out again.
void ConnectCaptureRecordingCommands(bool connect);
