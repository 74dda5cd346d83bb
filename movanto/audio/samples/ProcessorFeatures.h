// The processor's instruction-set extensions and which of them the program may use. One
// process-wide record, filled at first use (before any other thread exists) and read by every
// routine with processor-specific variants.
#pragma once

#include <windows.h>

#include <cstdint>

// Field order is the record's historical one; the AVX2 flag is ours, appended at the end.
struct ProcessorFeatures {
    BYTE pf_UseMMX;      // MMX variants may run (= pf_HasMMX)
    BYTE pf_HasMMX;      // the processor reports MMX
    BYTE pf_UseSSE;      // SSE variants may run (= pf_HasSSE, then the "usekatmai" setting)
    BYTE pf_HasSSE;      // the processor reports SSE
    BYTE pf_SSEUsable;   // an SSE instruction ran without fault
    uint32_t pf_HasSSE2; // the processor reports SSE2
    uint32_t pf_IsAMD;   // vendor "AuthenticAMD" (any case)
    uint32_t pf_IsAMDFamily6;
    uint32_t pf_Has64Bit; // the 64-bit flag of the processor record
    uint32_t pf_HasAVX2;  // AVX2 reported and its register state saved by the system
};

// The descriptive record of the crash report, all 32-bit words.
struct ProcessorInfo {
    uint32_t pi_Stepping;
    uint32_t pi_Model;
    uint32_t pi_Family;
    uint32_t pi_HasMMX;
    uint32_t pi_HasSSE;
    uint32_t pi_HasSSE2;
    uint32_t pi_Signature; // CPUID 1, EAX
    uint32_t pi_Features;  // CPUID 1, EDX
    char pi_Vendor[16];    // 12 characters and a terminating zero word
    char pi_Name[16];
    uint32_t pi_Has64Bit;
};
static_assert(sizeof(ProcessorInfo) == 8 * 4 + 16 + 16 + 4, "32-bit words and two texts");

// One CPUID query: regs receives EAX, EBX, ECX, EDX; false when the query faulted.
using TCpuidQuery = bool (*)(uint32_t leaf, uint32_t regs[4]);
// The probe that executes one SSE instruction; false when it faulted.
using TSseProbe = bool (*)();

// The process-wide record (filled on first call).
ProcessorFeatures& GetProcessorFeatures();

// Fills info (zeroed first; null: nothing at all) and sets pf_IsAMD and pf_IsAMDFamily6.
void DetectProcessor(ProcessorFeatures* features, ProcessorInfo* info);
// The same through a given CPUID query (tests feed recorded processors).
void DetectProcessorWith(ProcessorFeatures* features, ProcessorInfo* info, TCpuidQuery cpuid);

// What the start-up does: detection, the use flags and the SSE probe; hasAvx2 comes from the
// system's own check of the AVX register state.
void InitProcessorFeatures(ProcessorFeatures* features, TCpuidQuery cpuid, TSseProbe probe, bool hasAvx2);

// The settings loader: "usekatmai" of section "system" (default 1); 0 switches every SSE path off.
void ApplyUseKatmaiSetting(ProcessorFeatures* features, int useKatmai);
// Reads "usekatmai" into the process-wide record (done once at first use; the shell calls it
// again once the settings file is known, as it does ReloadFastMemorySettings).
void ReloadProcessorSettings();

// The variant gates.
inline bool IsMmxPathEnabled(const ProcessorFeatures& f) {
    return f.pf_UseMMX != 0;
}
inline bool IsSsePathEnabled(const ProcessorFeatures& f) {
    return f.pf_UseSSE != 0 && f.pf_SSEUsable != 0;
}
inline bool IsSse2Enabled(const ProcessorFeatures& f) {
    return IsSsePathEnabled(f) && f.pf_HasSSE2 != 0;
}
inline bool IsAvx2Enabled(const ProcessorFeatures& f) {
    return IsSse2Enabled(f) && f.pf_HasAVX2 != 0;
}

// The window message registered beside the detection at start-up.
UINT GetDisplayChangeNoTopmostMessage();
