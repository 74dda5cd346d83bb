// Virtual sample pointers: creation, release, moving from block to block, and the value reads
// and writes built on them.
#include "audio/samples/VPointer.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace {

// Passed as the source name in error reports from functions that take no caller file and line.
const char kUnit[] = "VPointer";

void TraceAddress(int64_t position, int64_t length) {
    TraceLog("Adresse in CreateB %I64d L\u00e4nge %I64d\n", position, length);
}

// Turns a value position into byte addresses within the block's memory, so it may run only once
// AllocPage has brought that block in. With be_FirstSample 1000, stride 2 and position 1006,
// vp_Current lies 12 bytes past vp_PageStart. vp_PageEnd is exclusive.
void SetWindow(VPointer* p, int64_t position) {
    BlockEntry* b = p->vp_Block;
    p->vp_PageStart = static_cast<uint8_t*>(b->be_Memory);
    p->vp_PageEnd = p->vp_PageStart + b->be_ByteSize;
    p->vp_Current = p->vp_PageStart + (position - b->be_FirstSample) * p->vp_Stride;
}

// Leaves the current block for another one: the builder sees the page first. Its pointer into
// the overview stays open from page to page (released with this pointer): a sequential write
// then opens it once.
int SwitchBlock(VPointer* p, BlockEntry* next, bool forward) {
    BuildSubSampleForPage(p, 1);
    FreePage(p);
    p->vp_Block = next;
    // Moving from block to block is the sequential read: the blocks that come next in the same
    // direction come in with this one.
    if (!(forward ? AllocPageReadingAhead(p) : AllocPageReadingBehind(p))) {
        // With vp_Current null, reads return 0, writes and steps do nothing. With vp_PageStart
        // null, FreeVPointer gives back no page for this block.
        p->vp_PageStart = p->vp_PageEnd = p->vp_Current = nullptr;
        return 0;
    }
    if (p->vp_ProgressFlag)
        UpdatePointerProgress(p, next);
    p->vp_PageStart = static_cast<uint8_t*>(next->be_Memory);
    p->vp_PageEnd = p->vp_PageStart + next->be_ByteSize;
    // Going backward, the pointer lands on the last value of the block, one stride before the
    // exclusive end.
    p->vp_Current = forward ? p->vp_PageStart : p->vp_PageEnd - p->vp_Stride;
    return 1;
}

// Insists on an exact match between stride and value size, where CreateVPointer only refuses a
// stride that is too wide. A null sample is reported the same way as a mismatch.
VPointer* CreateTyped(SampleInfo* sample, int64_t position, uint32_t mode, int32_t stride,
                      const char* message, const char* file, int32_t line) {
    if (!sample || sample->si_BytesPerSample != stride) {
        ShowInternalError(message, file, line);
        return nullptr;
    }
    return CreateVPointer(sample, position, mode, stride, file, line);
}

} // namespace

VPointer* CreateVPointer(SampleInfo* sample, int64_t position, uint32_t mode, int32_t stride,
                         const char* callerFile, int32_t callerLine) {
    // A stride wider than the sample's values would step out of the block's memory.
    if (!sample || stride <= 0 || stride > sample->si_BytesPerSample) {
        TraceLog("%s(%ld) CreateVPointer ERROR: stride %ld for values of %ld bytes\n", callerFile, callerLine,
                 stride, sample ? sample->si_BytesPerSample : 0);
        return nullptr;
    }
    // An empty sample ends here even for position 0, since 0 equals its size; that case is only
    // traced.
    if (position < 0 || position >= sample->si_Size) {
        if (position != sample->si_Size)
            ShowInternalError("AddressError in CreateVPointer", callerFile, callerLine);
        TraceAddress(position, sample->si_Size);
        return nullptr;
    }
    auto* p = static_cast<VPointer*>(CoreAlloc(static_cast<int32_t>(sizeof(VPointer)), MEMTYPE_POINTER));
    if (!p) {
        ShowInternalError("No memory for VPointer !", callerFile, callerLine);
        return nullptr;
    }
    // FreeVPointer decides what to give back by testing fields for null or zero, so a half-built
    // pointer can be released on every error path below.
    std::memset(static_cast<void*>(p), 0, sizeof(VPointer));
    p->vp_Sample = sample;
    // Linked before the first step that can fail, because FreeVPointer takes the node out of this
    // list whenever vp_Sample is set.
    ListAddTail(&sample->si_PointerList.list, &p->vp_Node, &sample->si_PointerList.count, 0);
    BlockEntry* block = FindBlockEntry(sample, position);
    if (!block) {
        ShowInternalError("No FindBlockEntry for adress in CreateVPointer", callerFile, callerLine);
        TraceAddress(position, sample->si_Size);
        // vp_Block is still null here, so the release skips both the overview builder and
        // FreePage.
        FreeVPointer(p, callerFile, callerLine);
        return nullptr;
    }
    p->vp_Block = block;
    p->vp_Projekt = FindProjektOfSample(sample);
    p->vp_Mode = mode;
    p->vp_Stride = stride;
    // Must come before SetWindow, which reads the block's memory address, and after vp_Block is
    // set, since the pointer is the call's only argument.
    if (!AllocPage(p)) {
        p->vp_Block = nullptr; // holds no page: nothing to give back
        FreeVPointer(p, callerFile, callerLine);
        return nullptr;
    }
    SetWindow(p, position);
    return p;
}

VPointer* CreateBytePointer(SampleInfo* sample, int64_t position, uint32_t mode, const char* callerFile,
                            int32_t callerLine) {
    return CreateTyped(sample, position, mode, 1, "Cannot allocate BytePointer for other sample", callerFile,
                       callerLine);
}

VPointer* CreateShortPointer(SampleInfo* sample, int64_t position, uint32_t mode, const char* callerFile,
                             int32_t callerLine) {
    return CreateTyped(sample, position, mode, 2, "Cannot allocate ShortPointer for other sample", callerFile,
                       callerLine);
}

VPointer* CreateFloatPointer(SampleInfo* sample, int64_t position, uint32_t mode, const char* callerFile,
                             int32_t callerLine) {
    return CreateTyped(sample, position, mode, 4, "Cannot allocate FloatPointer for other sample", callerFile,
                       callerLine);
}

VPointer* CreateVPointerOfSampleType(SampleInfo* sample, int64_t position, uint32_t mode,
                                     const char* callerFile, int32_t callerLine) {
    // A null sample gives null without an error message, unlike the typed creators above.
    if (!sample)
        return nullptr;
    return CreateVPointer(sample, position, mode, sample->si_BytesPerSample, callerFile, callerLine);
}

void FreeVPointer(VPointer* p, const char* callerFile, int32_t callerLine) {
    if (!p)
        return;
    // The last page never passes through SwitchBlock, so its overview values are built here, while
    // the page is still held and before vp_SubPointer is released.
    if (p->vp_Block)
        BuildSubSampleForPage(p, 0);
    // The pointer into the overview is a full pointer with its own page and list node, so it goes
    // through this same function.
    if (p->vp_SubPointer) {
        FreeVPointer(p->vp_SubPointer, __FILE__, __LINE__);
        p->vp_SubPointer = nullptr;
    }
    // Up to 200 overruns pass silently; the 201st makes the release report them. A pointer with
    // both mode bits is reported as a writer.
    if (p->vp_Overruns > VP_MAX_OVERRUNS) {
        const char* text = (p->vp_Mode & VP_WRITE)  ? "WriteErrors in NextPage"
                           : (p->vp_Mode & VP_READ) ? "ReadErrors in NextPage"
                                                    : "Bad Mode in NextPage";
        ShowInternalError(text, callerFile, callerLine);
        TraceLog("errors in NextPage %ld\n", p->vp_Overruns);
    }
    // A null vp_PageStart means the last block failed to load, so there is no page to return.
    if (p->vp_Block && p->vp_PageStart)
        FreePage(p);
    if (p->vp_Sample)
        ListRemove(&p->vp_Node, &p->vp_Sample->si_PointerList.count, 0);
    if (p->vp_ProgressFlag)
        EndStatusProgress();
    // Size and memory type match those given to CoreAlloc in CreateVPointer.
    CoreFree(p, static_cast<int32_t>(sizeof(VPointer)), MEMTYPE_POINTER);
}

// Expects vp_Current to have been stepped onto vp_PageEnd already, as StepVPointer does; at the
// sample's end, taking one stride back then lands on the last value. Both failures return 0, but
// vp_Current tells them apart: it stays set at the end of the sample and is null after a failed
// load.
int AdvanceVPointerPage(VPointer* p) {
    if (!p) {
        ShowInternalError("No BP in NextPage", kUnit, __LINE__);
        return 0;
    }
    BlockEntry* next = p->vp_Block ? CountedListNext(p->vp_Block) : nullptr;
    if (!next) {
        // Stays on the last value: further writes overwrite it, further reads repeat it.
        if (p->vp_Current)
            p->vp_Current -= p->vp_Stride;
        ++p->vp_Overruns;
        return 0;
    }
    return SwitchBlock(p, next, true);
}

// The mirror of AdvanceVPointerPage: it expects vp_Current one stride before vp_PageStart, so that
// at the sample's start adding a stride returns it to the first value.
int PrevPage(VPointer* p) {
    if (!p) {
        ShowInternalError("No BP in PrevPage", kUnit, __LINE__);
        return 0;
    }
    // The cast from list node to block entry holds only while be_Node is the first member of
    // BlockEntry.
    BlockEntry* prev = p->vp_Block ? reinterpret_cast<BlockEntry*>(ListPrev(&p->vp_Block->be_Node)) : nullptr;
    if (!prev) {
        if (p->vp_Current)
            p->vp_Current += p->vp_Stride;
        ++p->vp_Overruns;
        return 0;
    }
    return SwitchBlock(p, prev, false);
}

// A refused position or a missing block leaves the pointer where it was. A failed load leaves it
// on the new block without a page, and reads then return 0.
int MovePointer(VPointer* p, int64_t position) {
    if (!p || !p->vp_Sample || position > p->vp_Sample->si_Size)
        return 0;
    BlockEntry* block = FindBlockEntry(p->vp_Sample, position);
    if (!block) {
        ShowInternalError("No BlockEntry for adress in MovePointer", kUnit, __LINE__);
        return 0;
    }
    if (block != p->vp_Block) {
        // After an earlier failed load no page is held, and nothing may be given back.
        if (p->vp_PageStart)
            FreePage(p);
        p->vp_Block = block;
        if (!AllocPage(p)) {
            p->vp_PageStart = p->vp_PageEnd = p->vp_Current = nullptr;
            return 0;
        }
    }
    SetWindow(p, position);
    return 1;
}

// The inverse of SetWindow: 12 bytes into a block that starts at value 1000, with stride 2, gives
// 1006. Without a loaded page the result is -1.
int64_t VPointerPosition(const VPointer* p) {
    if (!p || !p->vp_Block || !p->vp_PageStart)
        return -1;
    return p->vp_Block->be_FirstSample + (p->vp_Current - p->vp_PageStart) / p->vp_Stride;
}

// Nothing is normalised: an 8-bit value comes out as -128 to 127, a 16-bit one as -32768 to 32767.
// Without a page it returns 0, which the caller can't tell from a stored zero.
float ReadSampleAsFloat(VPointer* p) {
    if (!p || !p->vp_Current)
        return 0.0f;
    float v;
    switch (p->vp_Stride) {
    case 1:
        v = static_cast<float>(static_cast<int8_t>(*p->vp_Current));
        break;
    case 2: {
        int16_t s;
        std::memcpy(&s, p->vp_Current, sizeof s);
        v = static_cast<float>(s);
        break;
    }
    default:
        std::memcpy(&v, p->vp_Current, sizeof v);
        break;
    }
    StepVPointer(p);
    return v;
}

int32_t ReadSampleAs16(VPointer* p) {
    if (!p || !p->vp_Current)
        return 0;
    int32_t v;
    switch (p->vp_Stride) {
    case 1:
        // Brings 8-bit values to 16-bit scale: -128 becomes -32768 and 127 becomes 32512.
        v = static_cast<int32_t>(static_cast<int8_t>(*p->vp_Current)) * 256;
        break;
    case 2: {
        int16_t s;
        std::memcpy(&s, p->vp_Current, sizeof s);
        v = s;
        break;
    }
    default: {
        float f;
        std::memcpy(&f, p->vp_Current, sizeof f);
        // Here 1.0 counts as full scale, so 0.5 gives 16384. Louder values aren't cut to 16 bits:
        // 2.0 gives 65536.
        const float scaled = f * 32768.0f;
        // Truncated toward zero; out-of-range floats give the nearest end instead of undefined
        // behaviour.
        v = !(scaled > -2147483648.0f) ? INT32_MIN
            : scaled >= 2147483647.0f  ? INT32_MAX
                                       : static_cast<int32_t>(scaled);
        break;
    }
    }
    StepVPointer(p);
    return v;
}

namespace {

// Only the 16-bit case looks at rounded; 8-bit values are always truncated toward zero, so 1.9 is
// stored as 1.
void StoreClamped(VPointer* p, float value, bool rounded) {
    switch (p->vp_Stride) {
    case 1: {
        float v = value > 127.0f ? 127.0f : value < -128.0f ? -128.0f : value;
        // NaN fails both clamp comparisons and comes through unchanged; casting it to an integer
        // would be undefined, so it becomes 0.
        if (!(v == v))
            v = 0.0f;
        *p->vp_Current = static_cast<uint8_t>(static_cast<int8_t>(v));
        break;
    }
    case 2: {
        // Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
        // Unrounded, the cast below drops the fraction.
        float v = rounded ? std::nearbyint(value) : value;
        v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
        if (!(v == v))
            v = 0.0f;
        const int16_t s = static_cast<int16_t>(v);
        std::memcpy(p->vp_Current, &s, sizeof s);
        break;
    }
    default:
        // Float samples take the value as it is, neither clamped nor checked for NaN.
        std::memcpy(p->vp_Current, &value, sizeof value);
        break;
    }
}

} // namespace

void WriteSampleFromFloat(VPointer* p, float value) {
    if (!p || !p->vp_Current)
        return;
    StoreClamped(p, value, false);
    StepVPointer(p);
}

void WriteSampleFromFloatRounded(VPointer* p, float value) {
    if (!p || !p->vp_Current)
        return;
    StoreClamped(p, value, true);
    StepVPointer(p);
}

void SkipSample(VPointer* p) {
    if (p && p->vp_Current)
        StepVPointer(p);
}

namespace {

// Values i = 0 .. count - 1 at from + i * step values, in the raw scale of the stride.
template <typename T> void ConvertRun(const uint8_t* from, float* out, int32_t count, int32_t step) {
    if (step == 1) {
        int32_t i = 0;
        if constexpr (sizeof(T) == 2) {
            // Eight 16-bit values a step, widened by sign.
            for (; i + 8 <= count; i += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(i) * 2));
                // Unpacking a register with itself puts each value in both halves of a 32-bit
                // lane; the arithmetic shift drops the lower copy and fills in the sign. For -2,
                // 0xFFFEFFFE becomes 0xFFFFFFFE.
                _mm_storeu_ps(out + i, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)));
                _mm_storeu_ps(out + i + 4, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)));
            }
        }
        // Finishes the up to seven values left over from the 16-bit loop, and does the whole run
        // for the other types.
        for (; i < count; ++i) {
            T v;
            std::memcpy(&v, from + size_t(i) * sizeof(T), sizeof v);
            out[i] = static_cast<float>(v);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, from + size_t(i) * size_t(step) * sizeof(T), sizeof v);
        out[i] = static_cast<float>(v);
    }
}

} // namespace

void ReadSamplesAsFloat(VPointer* p, float* out, int32_t count, int32_t step) {
    step = step < 1 ? 1 : step;
    for (int32_t done = 0; done < count;) {
        if (!p || !p->vp_Current) {
            std::memset(out + done, 0, size_t(count - done) * sizeof(float));
            return;
        }
        // Values whose read and skips leave the pointer inside its page go at once; the one
        // that reaches the page's end takes the single-value path, which moves on to the next.
        const int64_t left = (p->vp_PageEnd - p->vp_Current) / p->vp_Stride;
        // Using left - 1 stops the run short of vp_PageEnd. With 10 values left and step 3, the
        // run is 3: values 0, 3 and 6 are taken and the pointer rests on 9, the page's last. The
        // single read then takes 9 and crosses over, and two skips complete the step.
        const int32_t run = static_cast<int32_t>(std::min<int64_t>(count - done, (left - 1) / step));
        if (run > 0) {
            switch (p->vp_Stride) {
            case 1:
                ConvertRun<int8_t>(p->vp_Current, out + done, run, step);
                break;
            case 2:
                ConvertRun<int16_t>(p->vp_Current, out + done, run, step);
                break;
            default:
                ConvertRun<float>(p->vp_Current, out + done, run, step);
                break;
            }
            p->vp_Current += int64_t(run) * step * p->vp_Stride;
            done += run;
            continue;
        }
        // At the sample's end the pointer stays on the last value, so the rest of out repeats it
        // and each further step counts as an overrun.
        out[done++] = ReadSampleAsFloat(p);
        for (int32_t k = 1; k < step; ++k)
            SkipSample(p);
    }
}
