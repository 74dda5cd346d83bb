// What the source geometry asks of a project's reader. The readers live above this library, so
// the import layer registers the answers here at start-up; until it does (and for a null
// project) the queries answer "no reader": -1 for the aspect ratio, 0 for the frame rate.
#pragma once

struct ProjektInfo;

// The picture aspect ratio of the project's reader from its stream description (the
// description's stated ratio, else the standard-size table, else width / height), or -1 when
// the project has no reader or the reader does not answer.
using TReaderAspectRatioQuery = double (*)(ProjektInfo* project);
// The frame rate of the project's reader when its stream description states one, else 0.
using TReaderFrameRateQuery = double (*)(ProjektInfo* project);

// Registers (or with null removes) the answers; the last registration holds.
void SetReaderAspectRatioQuery(TReaderAspectRatioQuery query);
void SetReaderFrameRateQuery(TReaderFrameRateQuery query);

// The registered answers, or the "no reader" values above.
double QueryReaderAspectRatio(ProjektInfo* project);
double QueryReaderFrameRate(ProjektInfo* project);
