// The engine's frame helpers: private copies, duplicates into a pool, the keyed-object test.
#include "video/VideoEngineFrames.h"

#include "frames/bm_lpbi.h"
#include "video/Video1.h"
#include "core/Logger.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

HRESULT EnsureVideoFrameWriteable(IWOXVideoFrame** frame, TMemoryType memoryType, const char* sourceFile,
                                  int sourceLine) {
    if (frame && *frame && (*frame)->GetFlags() == 0)
        return S_FALSE;
    IWOXVideoFrame* copy = frame && *frame ? CloneVideoFrame(*frame, memoryType) : nullptr;
    CWOXVideoFrame* standard = copy ? dynamic_cast<CWOXVideoFrame*>(copy) : nullptr;
    if (!standard) {
        if (copy)
            copy->Release();
        TraceLog(
            "%s(%ld) EnsureVideoFrameWriteable ERROR - failed to copy read only frame (out of memory?)\n",
            sourceFile ? sourceFile : "", static_cast<LONG>(sourceLine));
        return E_FAIL;
    }
    // The copy is ours alone: the marks of the shared original do not apply to it.
    VideoFrameRequest format;
    standard->GetFormat(&format);
    format.flags &= ~(VFF_READONLY | VFF_BORROWED);
    standard->ReplaceFormat(format);
    (*frame)->Release();
    *frame = copy;
    return S_OK;
}

bool IsKeyedObjectKind(const PlayListEntry* object, bool entryCondition) {
    if (!object || !object->ple_Sample)
        return false;
    const uint32_t kind = object->ple_Sample->si_Flags;
    if (kind & 0x10000u)
        return true;
    // The picture flag word carries the mark a picture window sets on its picture (0x10000000).
    return (kind & 0x2000u) && (object->ple_PictureFlags & 0x10000000u) && entryCondition;
}
