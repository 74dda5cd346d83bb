// What a movie will take on the disc once encoded: from the encoder's bitrates, and with the
// material the encoder copies unchanged (smart rendering) counted at its file's own rate. The
// estimates of each arrangement are kept while the disc space is collected.
#pragma once

#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CExportSegment;

struct MovieEstimate {
    double movieSeconds = 0;       // end of the last object by the sample rate
    double smartSeconds = 0;       // of it copied unchanged
    int64_t smartBytes = 0;        // what the copied part takes
};
using MovieEstimateCache = std::map<const ProjektInfo*, MovieEstimate>;
MovieEstimateCache& GetMovieEstimateCache();

// (video + audio) / 8 of the disc encoder's current bitrates; false (and -1) when it cannot say.
// Throws CInfoException without an encoder or its bitrate control.
bool GetEncoderBytesPerSecond(int32_t* bytesPerSecond);
// -1 for a null arrangement or a failed bitrate query.
int64_t EstimateMovieSize(ProjektInfo* arrangement);
// Smart-render aware; falls back to EstimateMovieSize.
int64_t EstimateMovieSizeEx(ProjektInfo* arrangement);
// The encoder's bytes for that many samples of 44100 Hz; -1 when the bitrate query fails.
int64_t EncoderBytesForSamples(int64_t samples);

// The part of EstimateMovieSizeEx after the segmenter: the lengths (samples) of the copied
// segments whose source has a reader, summed per source file (folder and name, compared byte for
// byte), the file with the largest total picked (the first in path order on a tie). No path when
// nothing is copied.
struct TSmartSource {
    std::string path;
    int64_t samples = 0;
    struct IWOXVideoStream* reader = nullptr;
};
TSmartSource PickSmartSource(const std::vector<CExportSegment>& segments);
