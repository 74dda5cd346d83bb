// Virtual sample pointers: the cursor through which all code reads and writes sample values.
// A pointer stands on one block of its sample, which the page cache (PageMemory.h) keeps in a
// page; moving past the block's end pulls the next block in. Positions count single values: a
// stereo frame holds two. The cache takes no lock: one thread at a time.
#pragma once

#include "model/records/CountedList.h"
#include "audio/samples/Forward.h"

#include <cstdint>

// Memory type of pointer records ("Pointer").
#define MEMTYPE_POINTER 10

// vp_Mode
#define VP_READ 0x1u
#define VP_WRITE 0x2u
#define VP_SUBSAMPLE 0x4u // build the sub-samples of each page the pointer leaves

// Overruns a pointer may collect before its release is reported.
#define VP_MAX_OVERRUNS 200

struct VPointer {
    TListNode vp_Node; // link in the sample's si_PointerList
    SampleInfo* vp_Sample;
    BlockEntry* vp_Block;  // the current block
    int32_t vp_Stride;     // bytes per value: 1, 2 or 4
    uint8_t* vp_Current;   // the next value to read or write
    uint8_t* vp_PageStart; // the current block in RAM
    uint8_t* vp_PageEnd;
    uint32_t vp_Mode;         // VP_...
    int32_t vp_ProgressStart; // status-bar progress driven by the pointer (StatusProgress.h)
    int32_t vp_ProgressEnd;
    int32_t vp_ProgressPos;
    int32_t vp_ProgressFlag;
    int32_t vp_Overruns;     // moves beyond either end of the sample
    ProjektInfo* vp_Projekt; // the wave project holding the sample, or null
    VPointer* vp_SubPointer; // write pointer into the sub-sample while building, or null
};

// A pointer at position (0 <= position < length) or null. A position equal to the length gives
// null with a trace line only; any other bad position also shows "AddressError in CreateVPointer".
VPointer* CreateVPointer(SampleInfo* sample, int64_t position, uint32_t mode, int32_t stride,
                         const char* callerFile, int32_t callerLine);
// The same with the stride checked against the sample's type (1, 2, 4) or taken from it.
VPointer* CreateBytePointer(SampleInfo* sample, int64_t position, uint32_t mode, const char* callerFile,
                            int32_t callerLine);
VPointer* CreateShortPointer(SampleInfo* sample, int64_t position, uint32_t mode, const char* callerFile,
                             int32_t callerLine);
VPointer* CreateFloatPointer(SampleInfo* sample, int64_t position, uint32_t mode, const char* callerFile,
                             int32_t callerLine);
VPointer* CreateVPointerOfSampleType(SampleInfo* sample, int64_t position, uint32_t mode,
                                     const char* callerFile, int32_t callerLine);
// Releases the pointer (null is ignored); reports more than VP_MAX_OVERRUNS overruns.
void FreeVPointer(VPointer* pointer, const char* callerFile, int32_t callerLine);

// 1 when the pointer stands on the first value of the next block; 0 at the sample's end (the
// pointer stays on the last value and counts an overrun) or on failure.
int AdvanceVPointerPage(VPointer* pointer);
// 1 when the pointer stands on the last value of the previous block; 0 at the start.
int PrevPage(VPointer* pointer);
// 1 when the pointer now stands at position.
int MovePointer(VPointer* pointer, int64_t position);
// The value position the pointer stands on.
int64_t VPointerPosition(const VPointer* pointer);

// Values through a pointer in the raw scale of the sample type; each steps one value on.
float ReadSampleAsFloat(VPointer* pointer);
int32_t ReadSampleAs16(VPointer* pointer);
void WriteSampleFromFloat(VPointer* pointer, float value);
void WriteSampleFromFloatRounded(VPointer* pointer, float value);
void SkipSample(VPointer* pointer);
// `count` values into `out`, one every `step` values (the others skipped): the same values and
// the same place afterwards as `count` times ReadSampleAsFloat followed by step - 1 SkipSample,
// converted a page's run at a time.
void ReadSamplesAsFloat(VPointer* pointer, float* out, int32_t count, int32_t step);

// Steps one value on after the caller read or wrote at vp_Current.
inline void StepVPointer(VPointer* p) {
    if (!p->vp_Current)
        return; // its block could not be loaded
    p->vp_Current += p->vp_Stride;
    if (p->vp_Current >= p->vp_PageEnd)
        AdvanceVPointerPage(p);
}
