/*
 * Reads and switches the audio stream that the reader of a media file plays, and keeps the placed
 * objects of that medium in step with it. Readers are found and reopened through a registered
 * table of callbacks; with an empty table a lookup yields no reader and the stream count is 0.
 * Selecting a stream writes it to the reader, reopens the reader, and then brings the objects
 * found in the open arrangements and their waveform overview up to date. Stream data are fetched
 * again only for a stream that none of those objects had before. Each reader reference taken on
 * the way is released before returning.
 */
#include "project/AudioStreamSelection.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/TextHelpers.h"
#include "model/MediaPlacement.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLookup.h"
#include "project/VideoDescriptionFile.h"
#include "core/ServiceSeams.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
TMediaReaderServices g_services{}; // set at start-up

// Hands out a copy, so the lock is free again before a callback runs. A callback that registers
// services itself would otherwise block on g_lock.
TMediaReaderServices Services() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_services;
}

// Sample kinds: audio, and video (whose sound is its partner's).
constexpr uint32_t kAudioKinds = 0x01u | 0x02u | 0x20u;
constexpr uint32_t kVideoKind = 0x10u;
constexpr int32_t kStreamDataMemoryType = 12;

// Accepts a null reader, so it can follow a failed lookup directly. A result that is not null
// carries its own reference, which the caller releases in addition to the reader's.
template <typename I> I* Query(IUnknown* reader, REFIID iid) {
    void* p = nullptr;
    if (!reader || FAILED(reader->QueryInterface(iid, &p)))
        return nullptr;
    return static_cast<I*>(p);
}

// A reference to the project's reader, or null.
IUnknown* ReaderOf(ProjektInfo* project) {
    const TMediaReaderServices s = Services();
    return project && s.readerOf ? s.readerOf(project) : nullptr;
}

// Writes to value only on success, so a default set by the caller survives a missing reader or
// property.
bool GetStreamProperty(IUnknown* reader, DWORD id, int32_t* value) {
    IReaderStreamProperties* props = Query<IReaderStreamProperties>(reader, IID_IReaderStreamProperties);
    if (!props)
        return false;
    int32_t v = 0;
    DWORD returned = 0;
    const bool ok = SUCCEEDED(props->GetProperty(PROPSET_ReaderAudioStreams, id, &v, sizeof(v), &returned));
    props->Release();
    if (ok)
        *value = v;
    return ok;
}

bool SetStreamProperty(IReaderStreamProperties* props, int32_t value) {
    return SUCCEEDED(
        props->SetProperty(PROPSET_ReaderAudioStreams, READER_PROPERTY_AUDIO_STREAM, &value, sizeof(value)));
}

// Raw pointers into the live lists that own nothing; an entry is usable only while its track and
// object exist.
struct PlacedObject {
    ProjektInfo* arrangement;
    SampleInfo* track;
    PlayListEntry* object;
};

// Every object of every open arrangement that plays the project.
std::vector<PlacedObject> ObjectsOf(const ProjektInfo* project) {
    std::vector<PlacedObject> out;
    if (!SampleBase || !project)
        return out;
    for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a;
         a = CountedListNext(a))
        for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
            for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                if (o->ple_PI == project)
                    out.push_back({a, t, o});
    return out;
}

// Compares addresses through every track, so the cost grows with the number of objects in the
// arrangement. Null when the object is not placed there.
SampleInfo* TrackOf(ProjektInfo* arrangement, const PlayListEntry* object) {
    if (!arrangement)
        return nullptr;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t;
         t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o))
            if (o == object)
                return t;
    return nullptr;
}

void Redraw(ProjektInfo* arrangement, PlayListEntry* object) {
    if (SampleInfo* t = TrackOf(arrangement, object))
        InvalidateTrackViews(t, -1);
}

// The stream data of the selected stream go to the project of the video, and its recorded-audio
// link is set to the audio object's medium.
void RefreshStreamData(ProjektInfo* arrangement, PlayListEntry* selected, IUnknown* reader) {
    // The audio kinds are tested first, so a sample carrying both kinds of flags counts as audio
    // itself. A video without an audio partner, or an object without a sample, ends here.
    const uint32_t kind = selected->ple_Sample ? selected->ple_Sample->si_Flags : 0;
    PlayListEntry* audio = (kind & kAudioKinds)  ? selected
                           : (kind & kVideoKind) ? GetAudioOfVideoObject(arrangement, selected)
                                                 : nullptr;
    if (!audio)
        return;
    // The video partner's project receives the data. If the audio object leads back to no video
    // but the selection is a video, its own project is used.
    ProjektInfo* target = nullptr;
    if (PlayListEntry* video = GetVideoOfAudioObject(arrangement, audio))
        target = video->ple_PI;
    else if (kind & kVideoKind)
        target = selected->ple_PI;
    if (!target)
        return;
    IReaderStreamData* data = Query<IReaderStreamData>(reader, IID_IReaderStreamData);
    if (!data)
        return;
    // The first call asks for the size only, the second fills the buffer. The INT32_MAX limit is
    // needed because allocation and the stored size are 32-bit signed.
    DWORD size = 0;
    void* buffer = nullptr;
    bool ok = SUCCEEDED(data->GetStreamData(nullptr, &size)) && size > 0 && size <= INT32_MAX &&
              (buffer = CoreAlloc(static_cast<int32_t>(size), kStreamDataMemoryType)) != nullptr;
    DWORD got = size;
    // A second call that reports another size counts as a failure, since the buffer was measured
    // for the first one. The && chain hands the bytes back to the reader only when they are
    // complete.
    ok = ok && SUCCEEDED(data->GetStreamData(buffer, &got)) && got == size &&
         SUCCEEDED(data->SetStreamData(buffer, size, 0, 0));
    data->Release();
    if (!ok) {
        if (buffer)
            CoreFree(buffer, static_cast<int32_t>(size), kStreamDataMemoryType);
        return;
    }
    // The old data are freed only now, with the new buffer ready, so each failure above leaves the
    // project as it was. From here the project owns the buffer, and pi_StreamDataSize must match
    // the allocation because it is passed when freeing.
    if (target->pi_StreamData)
        CoreFree(target->pi_StreamData, target->pi_StreamDataSize, kStreamDataMemoryType);
    target->pi_StreamData = buffer;
    target->pi_StreamDataSize = static_cast<int32_t>(size);
    target->pi_StreamDataWord = 0;
    KeepProjectRecordsFreed();
    char soundPath[MAX_PATH * 2] = {};
    bool isWave = false;
    if (ProjektInfo* source = audio->ple_PI) {
        CombinePath(soundPath, source->pi_DirName, source->pi_FileName);
        // The length check keeps the suffix pointer inside the name; "take1.wav" and "TAKE1.WAV"
        // both match.
        const size_t n = std::strlen(source->pi_FileName);
        isWave = n >= 4 && strcasecmp(source->pi_FileName + n - 4, ".WAV") == 0;
    }
    SetVideoSoundReference(target, audio, soundPath, isWave);
}

} // namespace

void SetMediaReaderServices(const TMediaReaderServices* services) {
    NoteServiceSeam("SetMediaReaderServices", services != nullptr);
    std::lock_guard<std::mutex> guard(g_lock);
    // Null stores a table of null callbacks, which the users of the table test before each call.
    g_services = services ? *services : TMediaReaderServices{};
    NoteServiceTable("SetMediaReaderServices", &g_services);
}

bool IsMediaFormatKey(const ProjektInfo* project, uint32_t key) {
    // Key 0 means no match, even when the project's own key is 0 as well.
    return key != 0 && GetMediaFormatKey(project) == key;
}

bool ReaderDeliversRGB32(ProjektInfo* project) {
    IUnknown* reader = ReaderOf(project);
    IReaderFormatQuery* q = Query<IReaderFormatQuery>(reader, IID_IReaderFormatQuery);
    // Compares with S_OK rather than using SUCCEEDED, because another success code such as S_FALSE
    // must not count as a yes.
    const bool ok = q && q->QueryFormat(MEDIASUBTYPE_RGB32_READER, 0, 4) == S_OK;
    if (q)
        q->Release();
    if (reader)
        reader->Release();
    return ok;
}

bool IsReaderFormatLike(const SampleInfo* sample, IUnknown* reader) {
    const TMediaReaderServices s = Services();
    return sample && reader && s.formatLike && s.formatLike(sample, reader);
}

int32_t GetAudioStreamCount(PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return 0;
    IUnknown* reader = ReaderOf(object->ple_PI);
    int32_t count = 0;
    if (!GetStreamProperty(reader, READER_PROPERTY_AUDIO_STREAM_COUNT, &count))
        count = 0;
    if (reader)
        reader->Release();
    return count;
}

void RefreshObjectAudioStream(PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return;
    IUnknown* reader = ReaderOf(object->ple_PI);
    int32_t n = 0;
    // The object keeps its number when the reader cannot be asked, since n would then still be the
    // initial 0.
    if (GetStreamProperty(reader, READER_PROPERTY_AUDIO_STREAM, &n) && n != object->ple_AudioStream)
        object->ple_AudioStream = n;
    if (reader)
        reader->Release();
}

void SelectAudioStream(ProjektInfo* arrangement, PlayListEntry* object, IUnknown* given, int32_t n,
                       bool reload) {
    if (!arrangement || !object || n > AUDIO_STREAM_LAST)
        return;
    ProjektInfo* project = object->ple_PI;
    const std::vector<PlacedObject> users = ObjectsOf(project);
    // Must be worked out before any ple_AudioStream is changed below; the selected object is
    // normally among the users and would otherwise always match n.
    bool playedBefore = false;
    for (const PlacedObject& u : users)
        playedBefore = playedBefore || u.object->ple_AudioStream == n;
    // A given reader gets an extra reference, so both cases end with the same Release and the
    // caller's own reference stays untouched.
    IUnknown* reader = given;
    if (reader)
        reader->AddRef();
    else
        reader = ReaderOf(project);
    IReaderStreamProperties* props = Query<IReaderStreamProperties>(reader, IID_IReaderStreamProperties);
    if (!props) {
        if (reader)
            reader->Release();
        return;
    }
    // The property is set before the project is tested, so a given reader is switched even when
    // the object has no project; the object itself is then left unchanged.
    if (!SetStreamProperty(props, n) || !project) {
        props->Release();
        reader->Release();
        return;
    }
    object->ple_AudioStream = n;
    const TMediaReaderServices s = Services();
    SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    // The reader must be open again before its format can be compared. If reloading is not wanted,
    // reopening fails or the format differs from the project's first sample, the other branch
    // runs.
    if (reload && s.reopen && s.reopen(project, reader) && IsReaderFormatLike(first, reader)) {
        // The other objects of the medium take what their readers now play.
        for (const PlacedObject& u : users)
            if (u.object != object)
                RefreshObjectAudioStream(u.object);
        bool rebuilt = false;
        for (const PlacedObject& u : users) {
            SampleInfo* sample = u.object->ple_Sample;
            if (sample && sample->si_SubSample && n >= 0) {
                InvalidateTrackViews(u.track, -1);
                if (PlayListEntry* partner = GetAudioOfVideoObject(u.arrangement, u.object))
                    Redraw(u.arrangement, partner);
                // The overview is rebuilt once, for the first user that has one, although the
                // views of every such user are invalidated.
                if (!rebuilt) {
                    BuildSubSampleRange(sample, 0, sample->si_Size, 1);
                    BuildSecondLevelSubSample(sample, 1);
                    rebuilt = true;
                }
            }
            u.object->ple_AudioStream = n;
        }
        if (!playedBefore)
            RefreshStreamData(arrangement, object, reader);
        Redraw(arrangement, object);
    } else {
        // A negative "unset" number becomes stream 0 here, and the property is written again
        // before reopening, so reader and object agree. With n = -1 and no reload, both end at 0.
        if (object->ple_AudioStream == AUDIO_STREAM_UNSET || object->ple_AudioStream == AUDIO_STREAM_UNSET2)
            object->ple_AudioStream = 0;
        SetStreamProperty(props, object->ple_AudioStream);
        if (s.reopen)
            s.reopen(project, reader);
    }
    props->Release();
    reader->Release();
}
