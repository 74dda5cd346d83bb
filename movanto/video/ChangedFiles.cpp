#include "video/ChangedFiles.h"

#include "video/PhotoProjects.h"

#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "frames/PhotoCache.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <map>
#include <mutex>
#include <set>

namespace {

using namespace modelwalk;

// The last-write time each media project's picture was read at, by project record. Pictures are
// made and projects freed on loading threads too.
std::mutex g_timesLock;
std::map<const ProjektInfo*, uint64_t> g_times;

void StoreTime(const ProjektInfo* media, uint64_t time) {
    std::lock_guard<std::mutex> hold(g_timesLock);
    g_times[media] = time;
}

bool StoredTime(const ProjektInfo* media, uint64_t* time) {
    std::lock_guard<std::mutex> hold(g_timesLock);
    const auto it = g_times.find(media);
    if (it == g_times.end())
        return false;
    *time = it->second;
    return true;
}

void ForgetFreedMedia(ProjektInfo* media) {
    std::lock_guard<std::mutex> hold(g_timesLock);
    g_times.erase(media);
}

void HookMediaFreeing() {
    static const bool hooked = AddProjektFreedHook(&ForgetFreedMedia);
    (void)hooked;
}

// The picture file the media's picture was read from; null for generated pictures and other media.
const char* PictureFileOf(ProjektInfo* media) {
    BMPObject* picture = GetBMPObject(media);
    if (!picture || (picture->Flags() & BMPOBJ_GENERATED) || picture->FileName().empty())
        return nullptr;
    return picture->FileName().c_str();
}

bool LastWriteTime(const char* path, uint64_t* time) {
    TFileTimes times{};
    if (!path || !GetFileTimes(path, &times))
        return false;
    *time = (uint64_t(times.ftLastWrite.dwHighDateTime) << 32) | times.ftLastWrite.dwLowDateTime;
    return true;
}

// Reads the picture anew into the media's cache object, which the renderers keep using. False,
// with the old picture kept, when the file cannot be read.
bool ReloadPicture(ProjektInfo* media, BMPObject* picture) {
    BMPObject* fresh = CreateBMPObject(picture->FileName().c_str(), 0);
    if (!fresh) {
        TraceLog("%s(%ld) WARNING: the changed picture %s cannot be read; the old one stays\n", __FILE__,
                 int32_t(__LINE__), picture->FileName().c_str());
        return false;
    }
    const SIZE size = fresh->SourceSize();
    picture->Clear();
    picture->SetSourceSize(size.cx, size.cy);
    if (fresh->Flags() & BMPOBJ_ALPHA)
        picture->SetFlags(BMPOBJ_ALPHA);
    else
        picture->ClearFlags(BMPOBJ_ALPHA);
    picture->ClearFlags(BMPOBJ_PRELOADED);
    // A never-cache object refuses the frames; it reads its picture again when asked.
    picture->AdoptPreloaded(fresh);
    FreeBMPObject(fresh);
    media->pi_Res[0] = size.cx;
    media->pi_Res[1] = size.cy;
    return true;
}

} // namespace

void NoteMediaFileTime(ProjektInfo* media) {
    uint64_t time = 0;
    if (!LastWriteTime(PictureFileOf(media), &time))
        return;
    HookMediaFreeing();
    StoreTime(media, time);
}

int32_t ReloadChangedObjectFiles() {
    HookMediaFreeing();
    std::set<ProjektInfo*> seen;
    int32_t reloaded = 0;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a))
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
            for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
                BMPObject* picture = GetPLEBMPObject(o);
                ProjektInfo* media = o->ple_PI;
                if (!picture || !seen.insert(media).second)
                    continue;
                uint64_t now = 0;
                if (!LastWriteTime(PictureFileOf(media), &now))
                    continue; // missing: the picture stays as read
                uint64_t stored = 0;
                if (!StoredTime(media, &stored)) {
                    StoreTime(media, now);
                    continue;
                }
                if (now <= stored || !ReloadPicture(media, picture))
                    continue;
                StoreTime(media, now);
                ++reloaded;
            }
    return reloaded;
}
