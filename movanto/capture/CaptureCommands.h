// The document's record commands that the capture dialogs answer: « Vidéo analogique » (33405)
// and « Écran » (35298) run the capture dialog modally over the current movie (on OK its takes
// become objects at the movie's end, on cancel they stay on disk with their files); « Copie de
// CD/DVD » (33049) asks the kind of copy, « Enregistrement » (33048, the transport's record) the
// recording source.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProjektInfo;
class CCaptureDlgBase;

// Runs the capture dialog of a template (2667 or 2660) with a mode value and option flags over the
// target movie: 1 when the dialog ran, 0 without target or for another template.
int RunCaptureRecordDialog(int templateId, ProjektInfo* target, int32_t modeValue, int optionFlags);
// The takes of a closed dialog into the movie, the oldest first; the number of files loaded.
int InsertCaptureTakes(CCaptureDlgBase* dialog, ProjektInfo* target, uint32_t loadFlags);
// Puts the capture dialog's entry in front of the document's recording neighbour (the one it
// finds stays behind it for every other command), or takes it out again.
void ConnectCaptureRecordingCommands(bool connect);
