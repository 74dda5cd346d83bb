/*
 * Answers questions about a project's video from a cache of probed media files. The size, aspect
 * and frame rate queries all go through Probe, which finds the path, compares the file's size and
 * time with the cached entry and probes again only when one differs. The cache is shared and has
 * no lock.
 */
#include "model/MediaVideoInfo.h"

#include "core/TextHelpers.h"
#include "dshow/MediaProbe.h"
#include "model/records/ProjektInfo.h"

#include <map>
#include <string>
#include <sys/stat.h>

namespace {

struct TCached {
    int64_t size = -1;
    int64_t mtime = -1;
    bool ok = false;
    dshow::MediaProbe probe;
};
std::map<std::string, TCached> g_cache; // GUI thread only, as every caller

const dshow::MediaProbe* Probe(const ProjektInfo* p) {
    char path[MAX_PATH];
    if (!GetWaveProjektMediaPath(p, path, MAX_PATH))
        return nullptr;
    struct stat st;
    if (::stat(path, &st) != 0)
        return nullptr;
    TCached& c = g_cache[path];
    // A new entry holds -1 for both values and so does not match an existing file. Failed probes
    // are remembered too, until the file changes.
    if (c.size != st.st_size || c.mtime != st.st_mtime) {
        c.size = st.st_size;
        c.mtime = st.st_mtime;
        c.ok = dshow::ProbeMediaFile(path, &c.probe);
    }
    // Points into the cache. Map entries keep their address, but a later probe of the same file
    // overwrites the content.
    return c.ok && c.probe.hasVideo ? &c.probe : nullptr;
}

} // namespace

bool GetWaveProjektMediaPath(const ProjektInfo* p, char* buffer, int size) {
    if (!p || !buffer || size < 1)
        return false;
    const CString path = p->pi_SourceFileName[0] ? CString(p->pi_SourceFileName)
                                                 : CombinePathString(p->pi_DirName, p->pi_FileName);
    // A path that does not fit with its terminator is refused, not cut short.
    if (path.GetLength() == 0 || path.GetLength() >= size)
        return false;
    SafeStrCopy(buffer, path.GetString(), size);
    return true;
}

bool GetSampleVideoSize(const ProjektInfo* p, int32_t size[2]) {
    const dshow::MediaProbe* probe = Probe(p);
    if (!probe || !size)
        return false;
    size[0] = probe->width;
    size[1] = probe->height;
    return true;
}

double GetSampleAspectRatio(const ProjektInfo* p) {
    const dshow::MediaProbe* probe = Probe(p);
    return probe ? probe->displayAspect : 0.0;
}

double GetMediaFrameRate(const ProjektInfo* p) {
    const dshow::MediaProbe* probe = Probe(p);
    return probe ? probe->frameRate : 0.0;
}
