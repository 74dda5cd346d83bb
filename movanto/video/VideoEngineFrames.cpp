// The engine's frame helpers: private copies, duplicates into a pool, the keyed-object test.
#include "video/VideoEngineFrames.h"

#include "frames/bm_lpbi.h"
#include "video/Video1.h"
#include "core/Logger.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

HRESULT EnsureVideoFrameWriteable(IWOXVideoFrame** frame, TMemoryType memoryType, const char* sourceFile,
                                  int sourceLine) {
    if (!frame || !*frame)
        return E_INVALIDARG;
    if ((*frame)->GetFlags() == 0)
        return S_OK;
    IWOXVideoFrame* copy = CloneVideoFrame(*frame, memoryType);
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

IWOXVideoFrame* DuplicateVideoFrame(IWOXVideoFrame* frame, IWOXVideoAllocator* allocator,
                                    const char* sourceFile, int sourceLine, double aspect) {
    if (!frame || !allocator)
        return nullptr;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    BYTE* bits = frame->GetBits();
    VideoFrameRequest format;
    if (!header || !bits || FAILED(frame->GetFormat(&format)))
        return nullptr;
    IWOXVideoFrame* copy = nullptr;
    bool copied = false;
    bool hidden = false;
    format.flags = 0; // the copy is private; its alpha is hidden again below when the source's was
    {
        // The alpha is copied even while hidden; the source's flags are put back afterwards.
        CAlphaLook look(frame);
        hidden = look.WasHidden();
        BITMAPINFOHEADER* alpha = frame->GetAlphaBitmapInfo();
        BYTE* alphaBits = frame->GetAlphaBits();
        if (SUCCEEDED(
                allocator->AllocVideoFrame(&copy, &format, alpha ? AVF_ALPHA : 0, sourceFile, sourceLine)))
            copied = CopyDIBSameSize(copy->GetBitmapInfo(), copy->GetBits(), header, bits) &&
                     (!alpha ||
                      CopyDIBSameSize(copy->GetAlphaBitmapInfo(), copy->GetAlphaBits(), alpha, alphaBits));
    }
    if (!copied) {
        if (copy)
            copy->Release();
        return nullptr;
    }
    if (CWOXVideoFrame* standard = AsStandardVideoFrame(copy)) {
        VideoFrameRequest result;
        standard->GetFormat(&result);
        if (aspect != -1.0)
            SetVideoFrameRequestAspect(&result, aspect);
        if (hidden)
            result.flags |= VFF_ALPHA_HIDDEN;
        standard->ReplaceFormat(result);
    }
    return copy;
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
