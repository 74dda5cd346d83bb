// A video file placed as an object of a movie for the tools: the AVI reader (or the DV date
// reader) opens it as the object's source.
#include "objects/SceneDetection.h"

#include "Formate/import/DvRecordingDate.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/vids_avi.h"
#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "model/ModelWalk.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/SampleReaders.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The reader of the file: the DV date reader's stream for a DV file read by dates, else the
// AVI reader.
IWOXVideoStream* OpenReader(const std::string& path, bool dv, std::string* why) {
    // Starts null so that the DV branch can tell a failed QueryInterface, which leaves nothing to
    // release, from a failed InitVideoStream, which does.
    IWOXVideoStream* stream = nullptr;
    if (dv) {
        IUnknown* reader = CreateDVDateReader();
        // QueryInterface adds a reference of its own, so the stream stays alive when the reader is
        // released below.
        if (!reader || FAILED(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) ||
            FAILED(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0))) {
            *why = path + ": not a DV file";
            if (stream)
                stream->Release();
            stream = nullptr;
        }
        if (reader)
            reader->Release();
        return stream;
    }
    IWOXVideoImportPlugIn* plugIn = CreateAviVideoReader();
    if (!plugIn || FAILED(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))))
        *why = "the video reader could not be made";
    if (plugIn)
        plugIn->Release();
    // On this path the stream is handed back unopened; OpenVideoSource opens it later through
    // OpenSampleReaderStream, whereas the DV stream above has already been given its path.
    return stream;
}

ProjektInfo* OpenVideoSource(ProjektInfo* movie, const std::string& path, bool dv, std::string* why) {
    IWOXVideoStream* reader = OpenReader(path, dv, why);
    if (!reader)
        return nullptr;
    ProjektInfo* source = NewMediaFileProjekt(path.c_str(), movie->pi_Periods, 1, SI_VIDEO);
    if (!source) {
        reader->Release();
        *why = path + ": no media project";
        return nullptr;
    }
    std::snprintf(source->pi_OpenedPath, sizeof source->pi_OpenedPath, "%s", path.c_str());
    // The source takes over the reference from OpenReader. It has to be in place before
    // OpenSampleReaderStream is called, which receives the source and no reader.
    source->pi_VideoReader = reader;
    if (!dv && !OpenSampleReaderStream(movie, source, path.c_str(), 1, MEDIASUBTYPE_RGB24)) {
        *why = path + ": the video reader cannot read it";
        return nullptr;
    }
    int64_t end = 0;
    if (FAILED(reader->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)) || end <= 0) {
        *why = path + ": the reader gives no length";
        return nullptr;
    }
    const double rate = SourceFrameRate(source);
    double samples = VipMsToSamples(source, static_cast<double>(end));
    // Rounds to the nearest whole frame, counted in samples. At 48000 Hz and 25 frames per second
    // a frame is 1920 samples, so 10000 samples are 5.2 frames and become 9600. Without a frame
    // rate the length stays unrounded.
    if (rate > 0.0) // whole frames
        samples = std::floor(samples / (movie->pi_Periods / rate) + 0.5) * (movie->pi_Periods / rate);
    source->pi_Size = static_cast<int32_t>(samples);
    // The track repeats the project's length, so both must be changed together.
    if (SampleInfo* track = modelwalk::FirstTrack(source))
        track->si_Size = source->pi_Size;
    return source;
}

} // namespace

PlayListEntry* PlaceVideoFile(ProjektInfo* movie, const char* path, bool dvDates, std::string* why) {
    std::string reason;
    // The caller may pass null for the reason; a local string then takes the text, and the helpers
    // can write through the pointer unconditionally.
    std::string* out = why ? why : &reason;
    if (!modelwalk::IsArrangement(movie) || !path || movie->pi_Periods <= 0) {
        *out = "no movie to place the file in";
        return nullptr;
    }
    ProjektInfo* source = OpenVideoSource(movie, path, dvDates, out);
    if (!source)
        return nullptr;
    // The source reaches the insertion through this shared global rather than as an argument. It
    // is set directly before the call and cleared directly after, on failure too, so that a later
    // insertion does not find it there.
    SampleBase->sb_HandOverWaveProjekt = source;
    PlayListEntry* o = InsertObjectForProjekt(movie, 0, 0, CREATE_DEFAULT_COLOUR, 0, 0, 0, source->pi_FileName, path,
                                              CREATE_UPDATE_LENGTH);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
    if (!o)
        *out = std::string(path) + ": the object could not be placed";
    return o;
}


ProjektInfo* NewSceneMovie(int32_t rate) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = rate;
    d.pd_FileName = "Film.OVQ";
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    // The frame rate is set on the finished project; a failed creation is passed on to the caller
    // as null.
    if (a)
        a->pi_FrameRate = 25.0;
    return a;
}
