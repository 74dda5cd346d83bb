/*
 * Feeds recorded CPUID answers to the processor detection and checks the decoded family, model,
 * name and vendor, then how the probe and the "usekatmai" setting gate the SSE paths. The fake
 * reads one shared record, which a test fills before it calls the detection. The last two tests
 * use the process-wide feature record of the real machine instead.
 */
#include "audio/samples/ProcessorFeatures.h"

#include "core/AppServices.h"
#include "imaging/ImageKernels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A recorded processor: vendor, CPUID 1 EAX/EDX, extended EDX of 0x80000001 (maxExt 0: none).
struct TFakeCpu {
    const char* vendor;
    uint32_t signature;
    uint32_t features;
    uint32_t maxExtended;
    uint32_t extendedEdx;
    bool faults;
};
TFakeCpu g_cpu;

// Fills regs in the order EAX, EBX, ECX, EDX. Leaves it does not know answer with zeros, and false
// stands for a CPUID that faults, in which case regs stays untouched.
bool FakeCpuid(uint32_t leaf, uint32_t regs[4]) {
    if (g_cpu.faults)
        return false;
    std::memset(regs, 0, 16);
    if (leaf == 0) {
        char v[12];
        // Copies exactly 12 bytes, so a vendor string needs at least that many; the empty one
        // belongs to the faulting case, which has returned by now.
        std::memcpy(v, g_cpu.vendor, 12);
        std::memcpy(&regs[1], v, 4);
        // CPUID spreads the vendor over EBX, EDX, ECX, hence index 3 before 2: "Genu", "ineI",
        // "ntel".
        std::memcpy(&regs[3], v + 4, 4);
        std::memcpy(&regs[2], v + 8, 4);
    } else if (leaf == 1) {
        regs[0] = g_cpu.signature;
        regs[3] = g_cpu.features;
    } else if (leaf == 0x80000000u) {
        regs[0] = g_cpu.maxExtended;
    } else if (leaf == 0x80000001u) {
        regs[3] = g_cpu.extendedEdx;
    }
    return true;
}
bool ProbeOk() {
    return true;
}
bool ProbeFaults() {
    return false;
}

constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;

// Packs the fields as CPUID leaf 1 returns them in EAX. Signature(6, 0xE, 3, 0, 9) gives 0x906E3,
// from which the detection must rebuild model (9 << 4) + 0xE = 0x9E. The fields are not masked, so
// a value too wide for its place would spill into the next one.
uint32_t Signature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t extFamily,
                   uint32_t extModel) {
    return stepping | (model << 4) | (family << 8) | (extModel << 16) | (extFamily << 20);
}

} // namespace

TEST(ProcessorDetection, FamiliesNamesAndVendors) {
    struct Case {
        TFakeCpu cpu;
        uint32_t family, model;
        const char* name;
        // The 64-bit value is not reduced to 0 or 1: the Intel case expects the raw bit 1 << 29 =
        // 0x20000000 from the extended EDX, the AMD family 23 case expects 1 although its extended
        // leaves are empty.
        uint32_t isAmd, isAmdFamily6, has64;
    };
    const Case cases[] = {
        // the name goes by family, whatever the vendor
        {{"AuthenticAMD", Signature(6, 8, 1, 0, 0), kMmx | kSse, 0, 0, false}, 6, 8, "Pentium III", 1, 1, 0},
        {{"GenuineIntel", Signature(6, 5, 0, 0, 0), kMmx, 0, 0, false}, 6, 5, "Pentium II", 0, 0, 0},
        // base 15 + extended 1 = 16, named from the base family
        {{"GenuineIntel", Signature(15, 2, 0, 1, 0), kMmx | kSse | kSse2, 0x80000008u, 1u << 29, false},
         16,
         2,
         "Pentium 4",
         0,
         0,
         0x20000000u},
        // Intel family 6 takes the extended model
        {{"GenuineIntel", Signature(6, 0xE, 3, 0, 9), kMmx | kSse | kSse2, 0x80000008u, 0, false},
         6,
         0x9E,
         "Pentium III",
         0,
         0,
         0},
        // AMD family 15: extended family and model, 64-bit set
        {{"AuthenticAMD", Signature(15, 1, 0, 8, 3), kMmx | kSse | kSse2, 0, 0, false},
         23,
         0x31,
         "Pentium 4",
         1,
         0,
         1},
        {{"GenuineIntel", Signature(5, 2, 0, 0, 0), kMmx, 0, 0, false}, 5, 2, "Pentium", 0, 0, 0},
        // CPUID faults: family 4 and nothing else
        {{"", 0, 0, 0, 0, true}, 4, 0, "x486", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is a plain function without a context argument, so the case has to be in the
        // global before the detection runs.
        g_cpu = c.cpu;
        ProcessorFeatures f{};
        ProcessorInfo info;
        DetectProcessorWith(&f, &info, FakeCpuid);
        EXPECT_EQ(info.pi_Family, c.family);
        EXPECT_EQ(info.pi_Model, c.model);
        EXPECT_STREQ(info.pi_Name, c.name);
        EXPECT_EQ(f.pf_IsAMD, c.isAmd);
        EXPECT_EQ(f.pf_IsAMDFamily6, c.isAmdFamily6);
        EXPECT_EQ(info.pi_Has64Bit, c.has64);
        // A faulting CPUID delivers no vendor, so there is nothing to compare.
        if (!c.cpu.faults) {
            EXPECT_EQ(std::string(info.pi_Vendor), c.cpu.vendor);
        }
    }
}

TEST(ProcessorDetection, UseFlagsProbeAndSetting) {
    // This record has no extended leaves, and the fake answers leaf 7 with zeros, so the AVX2
    // result below does not come from CPUID data.
    g_cpu = {"GenuineIntel", Signature(6, 0xE, 3, 0, 9), kMmx | kSse | kSse2, 0, 0, false};
    ProcessorFeatures f{};
    InitProcessorFeatures(&f, FakeCpuid, ProbeOk, true);
    EXPECT_EQ(f.pf_UseMMX, 1);
    EXPECT_EQ(f.pf_UseSSE, 1);
    EXPECT_EQ(f.pf_SSEUsable, 1);
    EXPECT_TRUE(IsAvx2Enabled(f));

    // "usekatmai" = 0 switches the SSE paths off, MMX stays; 1 restores them.
    ApplyUseKatmaiSetting(&f, 0);
    EXPECT_FALSE(IsSsePathEnabled(f));
    EXPECT_FALSE(IsAvx2Enabled(f));
    EXPECT_TRUE(IsMmxPathEnabled(f));
    ApplyUseKatmaiSetting(&f, 1);
    EXPECT_TRUE(IsSse2Enabled(f));

    // SSE reported, but the system does not save its state: no SSE path at all.
    ProcessorFeatures g{};
    InitProcessorFeatures(&g, FakeCpuid, ProbeFaults, true);
    // What the processor reports and what may be used are kept apart: the failed probe clears only
    // the usable flag.
    EXPECT_EQ(g.pf_HasSSE, 1);
    EXPECT_EQ(g.pf_SSEUsable, 0);
    EXPECT_FALSE(IsSsePathEnabled(g));
    EXPECT_FALSE(IsAvx2Enabled(g));
}

// The setting reaches the process-wide record, and with it the kernels fall back to the plain form.
TEST(ProcessorDetection, UseKatmaiSettingSwitchesTheKernels) {
    testsupport::ScopedTempDir dir;
    // The settings path is shared by the whole process, so it is kept here and put back before the
    // test ends.
    const CString previous = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    ASSERT_TRUE(CAppServices::WriteSettingInt("system", "usekatmai", 0));
    // Writing the setting alone is not relied on; the reload brings it into the process-wide
    // record.
    ReloadProcessorSettings();
    EXPECT_FALSE(IsSsePathEnabled(GetProcessorFeatures()));
    EXPECT_STREQ(ActiveImageKernels().name, "plain");
    ASSERT_TRUE(CAppServices::WriteSettingInt("system", "usekatmai", 1));
    // Reloaded while the temporary file is still the active one, so the record ends up with the
    // setting at 1.
    ReloadProcessorSettings();
    CAppServices::SetSettingsFile(previous);
    // Compared with the reported SSE flag rather than with true, so the expectation follows the
    // machine it runs on.
    EXPECT_EQ(IsSsePathEnabled(GetProcessorFeatures()), GetProcessorFeatures().pf_HasSSE != 0);
}

TEST(ProcessorDetection, ThisMachineReportsTheX86Baseline) {
#if defined(__x86_64__)
    const ProcessorFeatures& f = GetProcessorFeatures();
    EXPECT_EQ(f.pf_HasMMX, 1);
    // SSE2 is part of the x86-64 baseline, so these values hold on any processor that can run this
    // build.
    EXPECT_EQ(f.pf_HasSSE2, 1u);
    EXPECT_NE(f.pf_Has64Bit, 0u);
    EXPECT_TRUE(IsSse2Enabled(f));
#else
    GTEST_SKIP();
#endif
}
