/*
 * Reads the processor's identity through CPUID and turns it into the gates that decide which
 * instruction-set variants may run. DetectProcessorWith decodes the raw registers into a
 * ProcessorInfo, InitProcessorFeatures condenses that into the flags, and the "usekatmai" setting
 * then narrows them. GetProcessorFeatures runs this chain once, on its first call, and keeps the
 * result in a function-local static. Whenever the gates are set, the image kernels are told the
 * matching level, so a new path that changes them has to publish as well. The CPUID query and the
 * SSE probe come in as function pointers, so detection also runs on supplied register values.
 */
#include "audio/samples/ProcessorFeatures.h"

#include "core/AppServices.h"
#include "imaging/ImageKernels.h"

#include <cstring>
#include <strings.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

bool HardwareCpuid(uint32_t leaf, uint32_t regs[4]) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
#else
    (void)leaf;
    (void)regs;
    return false;
#endif
}

// SSE is part of the x86-64 calling convention, so the system always saves its state; the
// instruction is still executed so that the probe means what it says.
bool HardwareSseProbe() {
#if defined(__x86_64__)
    __asm__ volatile("xorps %%xmm0, %%xmm0" ::: "xmm0");
    return true;
#else
    // Also the answer on 32-bit x86: the SSE gate stays closed there whatever CPUID reports.
    return false;
#endif
}

bool HardwareHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// Family 6 covers two names, told apart by SSE. An unlisted family gives an empty text, never
// null, because the caller copies the result with strcpy.
const char* NameOfFamily(uint32_t family, bool hasSse) {
    switch (family) {
    case 3:
        return "x386";
    case 4:
        return "x486";
    case 5:
        return "Pentium";
    case 6:
        return hasSse ? "Pentium III" : "Pentium II";
    case 15:
        return "Pentium 4";
    default:
        return "";
    }
}

// The image kernels detect what the processor runs themselves; the record only lowers that (the
// "usekatmai" setting), so they are told the level of its gates whenever they change.
void PublishImageKernelLevel(const ProcessorFeatures& f) {
    // Tested from the highest level down: an open AVX2 gate implies an open SSE2 gate, so the
    // reverse order would never reach Avx2.
    SetImageKernelLevel(IsAvx2Enabled(f)   ? TImageKernelLevel::Avx2
                        : IsSse2Enabled(f) ? TImageKernelLevel::Sse2
                                           : TImageKernelLevel::Plain);
}

} // namespace

void DetectProcessorWith(ProcessorFeatures* features, ProcessorInfo* info, TCpuidQuery cpuid) {
    if (!info)
        return;
    std::memset(info, 0, sizeof(*info));
    uint32_t regs[4] = {};
    bool ok = cpuid(0, regs);
    if (ok) {
        // The vendor text lies in EBX, EDX, ECX, in that order, hence indices 1, 3, 2. The memset
        // above supplies the terminating zero.
        std::memcpy(info->pi_Vendor, &regs[1], 4);
        std::memcpy(info->pi_Vendor + 4, &regs[3], 4);
        std::memcpy(info->pi_Vendor + 8, &regs[2], 4);
        ok = cpuid(1, regs);
    }
    if (ok) {
        info->pi_Signature = regs[0];
        info->pi_Features = regs[3];
        info->pi_Stepping = regs[0] & 0xF;
        info->pi_Model = (regs[0] >> 4) & 0xF;
        info->pi_Family = (regs[0] >> 8) & 0xF;
        info->pi_HasMMX = (regs[3] >> 23) & 1;
        info->pi_HasSSE = (regs[3] >> 25) & 1;
        info->pi_HasSSE2 = (regs[3] >> 26) & 1;
    } else {
        // Without CPUID data the processor counts as family 4, which the name table below turns
        // into "x486"; the feature flags stay 0.
        info->pi_Family = 4;
    }

    // The name goes by the base family alone, before any extension is added.
    std::strcpy(info->pi_Name, NameOfFamily(info->pi_Family, info->pi_HasSSE != 0));

    // Example: signature 0x000906EA has family 6, model 14 and extended model 9, so the model
    // becomes 14 + 9 * 16 = 158.
    const uint32_t extFamily = (info->pi_Signature >> 20) & 0xFF;
    const uint32_t extModel = (info->pi_Signature >> 16) & 0xF;
    if (strcasecmp(info->pi_Vendor, "AuthenticAMD") == 0) {
        if (features) {
            features->pf_IsAMD = 1;
            if (info->pi_Family == 6)
                features->pf_IsAMDFamily6 = 1;
        }
        // Signature 0x00800F12 gives family 15 + 8 = 23, model 1, stepping 2. On this branch the
        // 64-bit flag follows from base family 15, and the extended leaves are not asked.
        if (info->pi_Family == 15) {
            info->pi_Family += extFamily;
            info->pi_Model += extModel * 16;
            info->pi_Has64Bit = 1;
        }
        return;
    }
    if (info->pi_Family == 15)
        info->pi_Family += extFamily;
    if (info->pi_Family == 6 || info->pi_Family == 15)
        info->pi_Model += extModel * 16;
    // Leaf 0x80000000 returns the highest extended leaf, so 0x80000001 is asked only where it
    // exists. The flag keeps the masked bit, 0x20000000 rather than 1: test it for nonzero.
    if (cpuid(0x80000000u, regs) && regs[0] >= 0x80000001u && cpuid(0x80000001u, regs))
        info->pi_Has64Bit = regs[3] & 0x20000000u;
}

void DetectProcessor(ProcessorFeatures* features, ProcessorInfo* info) {
    DetectProcessorWith(features, info, HardwareCpuid);
}

void InitProcessorFeatures(ProcessorFeatures* features, TCpuidQuery cpuid, TSseProbe probe, bool hasAvx2) {
    // Detection only ever sets the AMD flags to 1, so they are cleared here first.
    features->pf_IsAMD = 0;
    features->pf_IsAMDFamily6 = 0;
    features->pf_Has64Bit = 0;
    ProcessorInfo info;
    DetectProcessorWith(features, &info, cpuid);
    features->pf_HasMMX = info.pi_HasMMX ? 1 : 0;
    features->pf_HasSSE = info.pi_HasSSE ? 1 : 0;
    features->pf_HasSSE2 = info.pi_HasSSE2;
    features->pf_Has64Bit = info.pi_Has64Bit;
    features->pf_UseMMX = features->pf_HasMMX;
    features->pf_UseSSE = features->pf_HasSSE;
    features->pf_SSEUsable = 0;
    // The probe runs only when SSE is reported, since the instruction could fault otherwise.
    if (features->pf_HasSSE && probe())
        features->pf_SSEUsable = 1;
    features->pf_HasAVX2 = (hasAvx2 && features->pf_HasSSE2) ? 1 : 0;
}

void ApplyUseKatmaiSetting(ProcessorFeatures* features, int useKatmai) {
    // Starts from pf_HasSSE each time, so a later nonzero setting switches SSE on again. The SSE2
    // and AVX2 gates build on this flag and follow it; MMX is unaffected.
    features->pf_UseSSE = useKatmai != 0 ? features->pf_HasSSE : 0;
}

ProcessorFeatures& GetProcessorFeatures() {
    static ProcessorFeatures features = [] {
        ProcessorFeatures f{};
        InitProcessorFeatures(&f, HardwareCpuid, HardwareSseProbe, HardwareHasAvx2());
        ApplyUseKatmaiSetting(&f, CAppServices::ReadSettingInt("system", "usekatmai", 1));
        // Takes the local record: calling GetProcessorFeatures here would re-enter the
        // initialization of its own static.
        PublishImageKernelLevel(f);
        return f;
    }();
    return features;
}

void ReloadProcessorSettings() {
    // The record is changed in place, so references handed out earlier see the new gates.
    ProcessorFeatures& f = GetProcessorFeatures();
    ApplyUseKatmaiSetting(&f, CAppServices::ReadSettingInt("system", "usekatmai", 1));
    PublishImageKernelLevel(f);
}

UINT GetDisplayChangeNoTopmostMessage() {
    static const UINT message = RegisterWindowMessageA("WM_DISPLAYCHANGE_NO_TOPMOST");
    return message;
}
