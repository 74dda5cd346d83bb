// Pages the model touches. Writing a page back copies its bytes to the sample's file where the
// file holds the values as memory does; a format that needs converting on the way out (8-bit and
// 24-bit files) waits for the page engine, and writing such a page fails instead of pretending.
#include "audio/PageMemory.h"

#include "RuViCore/CoreFile.h"
#include "audio/SbGlobals.h"
#include "model/SampleInfo.h"

#include <climits>

namespace {

bool WritePage(PageEntry* page) {
    if (!(page->pe_Flags & PE_CHANGED))
        return true;
    SampleInfo* s = page->pe_Sample;
    if (!s || !page->pe_Memory)
        return false;
    struct FileSampleInfo* f = s->si_Extension;
    if (!f || !f->fsi_File || (f->fsi_OpenFlags & FSI_OPEN_READONLY))
        return false;
    if (s->si_BytesPerSample != s->si_FileBytesPerSample || s->si_Bits <= 8)
        return false;
    const int64_t length = page->pe_PhysEnd - page->pe_PhysStart;
    const int64_t offset = f->fsi_DataOffset + page->pe_PhysStart;
    if (length < 0 || length > page->pe_BufferSize || offset < 0 || offset > INT32_MAX)
        return false;
    if (CoreFileSeek(f->fsi_File, static_cast<int32_t>(offset), COREFILE_SEEK_BEGIN) != offset)
        return false;
    if (CoreFileWrite(f->fsi_File, page->pe_Memory, static_cast<int32_t>(length), f->fsi_Name, 0) != length)
        return false;
    page->pe_Flags &= ~PE_CHANGED;
    return true;
}

} // namespace

PageEntry* FindthisPage(const PageEntry* query) {
    if (!query || !SampleBase)
        return nullptr;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_Sample && p->pe_Sample == query->pe_Sample && p->pe_FirstSample == query->pe_FirstSample &&
            p->pe_EndSample == query->pe_EndSample)
            return p;
    return nullptr;
}

int WritePageChain(PageEntry* page) {
    for (PageEntry* p = page; p && (p->pe_Flags & PE_CHANGED); p = CountedListNext(p))
        if (!WritePage(p))
            return 0;
    return 1;
}

int WriteAllPagesForSI(ProjektInfo*, SampleInfo* sample) {
    if (!sample || !SampleBase)
        return 1;
    int result = 1;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_Sample == sample && !WritePage(p))
            result = 0;
    return result;
}

int FreeAllPagesForSI(SampleInfo* sample) {
    if (!sample || !SampleBase)
        return 1;
    // The caller has written what it wants kept; a page must never point at a freed sample.
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p)) {
        if (p->pe_Sample != sample)
            continue;
        if (p->pe_Block && p->pe_Block->be_Page == p)
            p->pe_Block->be_Page = nullptr;
        p->pe_Sample = nullptr;
        p->pe_Block = nullptr;
        p->pe_Flags = 0;
        p->pe_UseCount = 0;
        p->pe_FirstSample = p->pe_EndSample = 0;
        p->pe_PhysStart = p->pe_PhysEnd = 0;
    }
    return 1;
}
