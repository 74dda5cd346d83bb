// The picture aspect ratio of a video source, from its stream description: the ratio the stream
// states, else the standard frame sizes' ratio, else width / height.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cstdint>

struct ProjektInfo;

// The stream's aspect ratio, or -1 when the description tells no usable size.
double GetStreamAspectRatio(const VideoStreamInfo& info);
// The aspect ratio from the reader's stream description; -1 without reader or when it does not
// answer.
double GetReaderAspectRatio(IWOXVideoStream* reader);
// The same for a project's video reader (-1 for a null project or one without reader): the form
// the source geometry of the frames asks through its hook.
double GetProjektReaderAspectRatio(ProjektInfo* project);
// The frame rate the project's reader states in its description, else 0.
double GetProjektReaderFrameRate(ProjektInfo* project);
