// The freehand spectral filter's curves: preparation and resampling, the dialog's curve
// operations as a table of cases (gain 1.0 kept where the spectrum is 0), and the preset pair
// read back by Python's configparser (keys, order, formats) and struct (6 x N bytes), with short,
// missing and broken files.
#include "DspNew/SpectralFilterCurves.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/messagebox.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace spectral;

// Sets both resolutions to n, so the whole curve is shown. A refused n is recorded by EXPECT_TRUE
// and the unprepared curves still come back, so the calling test goes on running.
SpectralFilterCurves Prepared(int32_t n) {
    SpectralFilterCurves c;
    c.settings.Resolution = c.settings.displayResolution = n;
    EXPECT_TRUE(c.Prepare());
    return c;
}

// The refused lengths lie around the accepted range: 128 is a power of two but too short and
// 262144 too long, while 256 here and 131072 in the preset test are taken.
TEST(SpectralFilterCurves, PreparedForPowersOfTwoAndResampledOnAChange) {
    for (int64_t n : {0, 1, 128, 300, 262144, -1024}) {
        SpectralFilterCurves c;
        c.settings.Resolution = static_cast<int32_t>(n);
        EXPECT_FALSE(c.Prepare()) << n;
        EXPECT_FALSE(c.Ready());
    }
    SpectralFilterCurves c = Prepared(256);
    ASSERT_EQ(c.Bins(), 128);
    for (const SpectralCurveSet& s : c.sets) {
        EXPECT_EQ(s.A, std::vector<float>(128, 0.0f));
        EXPECT_EQ(s.G, std::vector<float>(128, 1.0f));
        EXPECT_EQ(s.R, std::vector<float>(128, 0.0f));
    }
    // A ramp gives each point its own index as value, so the resampled curve shows where a value
    // came from: at 256 points, G[2i] and G[2i + 1] both hold i, and G[255] is 127.
    for (int i = 0; i < 128; ++i)
        c.sets[0].G[i] = static_cast<float>(i);
    c.settings.Resolution = 512; // twice: every point repeated
    ASSERT_TRUE(c.Prepare());
    ASSERT_EQ(c.sets[0].G.size(), 256u);
    EXPECT_EQ(c.sets[0].G[0], 0.0f);
    EXPECT_EQ(c.sets[0].G[1], 0.0f);
    EXPECT_EQ(c.sets[0].G[255], 127.0f);
    // Points 10 and 11 both hold 5 after the doubling; their mean lands at point 5, which has its
    // old value again.
    c.settings.Resolution = 256; // half: pairs averaged
    ASSERT_TRUE(c.Prepare());
    ASSERT_EQ(c.sets[0].G.size(), 128u);
    EXPECT_EQ(c.sets[0].G[5], 5.0f);
    // Prepare resamples curves that exist. Release drops them, so the next Prepare has nothing to
    // carry over and point 5 is 1.0, not 5.0.
    c.Release();
    EXPECT_FALSE(c.Ready());
    ASSERT_TRUE(c.Prepare());
    EXPECT_EQ(c.sets[0].G[5], 1.0f) << "after a release the curves start afresh";
}

// Four bins: A = (2, 0, 4, 1) in every set unless a case says otherwise.
TEST(SpectralFilterCurves, TheDialogsOperations) {
    struct Case {
        const char* what;
        std::function<void(SpectralFilterCurves&)> act;
        std::vector<float> g1, r1; // set 1 afterwards
    } cases[] = {
        {"gain curve drawn: R = G x A",
         [](SpectralFilterCurves& c) {
             c.settings.Edit_Mode = 2;
             // R = (0.5 x 2, 3 x 0, 1 x 4, 2 x 1) = (1, 0, 4, 2). The drawn gain 3 stays although
             // the spectrum is 0 there.
             c.sets[0].G = {0.5f, 3, 1, 2};
             c.ApplyEditMode();
         },
         {0.5f, 3, 1, 2},
         {1, 0, 4, 2}},
        {"target drawn: G = R / A, 1.0 where A is 0, R = A where G is 1",
         [](SpectralFilterCurves& c) {
             c.settings.Edit_Mode = 3;
             // Bin 0: 1 / 2 = 0.5. Bin 1: A is 0, so the gain becomes 1 instead of a division by
             // zero and the drawn 5 stays. Bin 2: the gain was 1 on entry, so the drawn 9 gives
             // way to A = 4. Bin 3: 3 / 1 = 3.
             c.sets[0].G = {2, 2, 1, 2};
             c.sets[0].R = {1, 5, 9, 3};
             c.ApplyEditMode();
         },
         {0.5f, 1, 1, 3},
         {1, 5, 4, 3}},
        {"reset: G = 1, R = A",
         [](SpectralFilterCurves& c) {
             c.sets[0].G = {3, 3, 3, 3};
             c.ResetCurrent();
         },
         {1, 1, 1, 1},
         {2, 0, 4, 1}},
        {"+1 dB scales the gains by 10^0.05",
         [](SpectralFilterCurves& c) {
             // The results are scaled with the gains (2 becomes 2.244037), and the gain over the
             // empty bin 1 is scaled too.
             c.settings.Vol = 1;
             c.ApplyVolumeCorrection();
         },
         {1.1220185f, 1.1220185f, 1.1220185f, 1.1220185f},
         {2.244037f, 0, 4.488074f, 1.1220185f}},
        {"clipping prevented: the result's sum down to the spectrum's",
         [](SpectralFilterCurves& c) {
             // A sums to 2 + 0 + 4 + 1 = 7 and R to 14, so gains and results are scaled by 7 / 14
             // = 0.5.
             c.sets[0].G = {2, 2, 2, 2};
             c.sets[0].R = {4, 0, 8, 2};
             c.PreventClipping();
         },
         {1, 1, 1, 1},
         {2, 0, 4, 1}},
        {"clipping prevention never raises",
         [](SpectralFilterCurves& c) {
             // R sums to 3.5, below the spectrum's 7. The ratio 7 / 3.5 = 2 would double the gains
             // and must not be applied.
             c.sets[0].G = {0.5f, 0.5f, 0.5f, 0.5f};
             c.sets[0].R = {1, 0, 2, 0.5f};
             c.PreventClipping();
         },
         {0.5f, 0.5f, 0.5f, 0.5f},
         {1, 0, 2, 0.5f}},
        {"inverted twice gives the gain back",
         [](SpectralFilterCurves& c) {
             // The 4 sits over the empty bin 1, so it has to survive both calls although no
             // quotient R / A could give it back.
             c.sets[0].G = {1, 4, 1, 1};
             c.InvertCurrent();
             c.InvertCurrent();
         },
         {1, 4, 1, 1},
         {2, 0, 4, 1}},
        {"the spectrum as filter, kept from clipping",
         [](SpectralFilterCurves& c) { c.UseSpectrumAsFilter(); },
         {2.0f * 7 / 21, 1, 4.0f * 7 / 21, 1.0f * 7 / 21},
         {4.0f * 7 / 21, 0, 16.0f * 7 / 21, 1.0f * 7 / 21}},
    };
    // In the last case the gain starts as A, with 1 for the empty bin: (2, 1, 4, 1). R = G x A =
    // (4, 0, 16, 1) sums to 21 against the spectrum's 7, so both are scaled by 7 / 21, apart from
    // the empty bin, whose gain stays 1.
    for (const Case& k : cases) {
        SpectralFilterCurves c;
        c.settings.Resolution = 256;
        c.settings.displayResolution = 8; // four bins shown and worked on
        ASSERT_TRUE(c.Prepare());
        // Beyond the four bins spectrum and result are 0, so the sum of 7 used in the cases holds
        // whatever length is summed.
        for (SpectralCurveSet& s : c.sets) {
            s.A.assign(128, 0.0f);
            s.G.assign(128, 1.0f);
            s.R.assign(128, 0.0f);
            std::copy_n(std::vector<float>{2, 0, 4, 1}.begin(), 4, s.A.begin());
            std::copy_n(std::vector<float>{2, 0, 4, 1}.begin(), 4, s.R.begin());
        }
        k.act(c);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.sets[0].G[i], k.g1[i], 1e-5) << k.what << " G[" << i << "]";
            EXPECT_NEAR(c.sets[0].R[i], k.r1[i], 1e-5) << k.what << " R[" << i << "]";
        }
    }
}

// The script is put in double quotes and the argument in single quotes, so a script must contain
// no double quote, dollar sign or backtick, and an argument no single quote. A script that fails
// is a test failure, but its output is still returned.
std::string Python(const std::string& script, const std::string& argument) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + argument + "'", &out), 0);
    return out;
}

TEST(SpectralFilterPreset, RoundTripAndTheOutsideReaders) {
    SpectralFilterCurves c = Prepared(2048);
    c.settings.Mode = 2;
    // Fractions show the number format: 12.75, -3.5 and 499.9 are written as 12, -3 and 499, cut
    // toward zero, while Volold keeps its fraction.
    c.settings.Scrollx = 12.75f;
    c.settings.Vol = -3.5f;
    c.settings.Volold = 0.668344f;
    c.settings.Zoomy_Filter = 499.9f;
    // Each set has its own offset and each bin its own step, so swapped sets or shifted bins show
    // up in the file: value 1023 is 0.25 + 1.023 = 1.273, value 1024 opens the second set with
    // 0.5, and value 3071 is 0.75 + 1.023 = 1.773.
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 1024; ++i)
            c.sets[m].G[i] = 0.25f * static_cast<float>(m + 1) + 0.001f * static_cast<float>(i);
    testsupport::ScopedTempDir dir;
    const std::string base = dir.file("fftfilt");
    ASSERT_TRUE(SaveSpectralFilterPreset(c, base));
    EXPECT_EQ(
        Python("import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
               "c.read(sys.argv[1]+'.tfi'); print(','.join(k+'='+v for k,v in "
               "c['Spektral-Filter-Parameter'].items()))",
               base),
        "Resolution=2048,Mode=2,Analyse_Precision=0,Morph_Mode=2,Drawmode=1,Notes_vs_kHz=1,Threshold=-120,"
        "Freq_lin_vs_log=2,dB_lin_vs_log=2,Edit_Mode=2,Max_Range=30,Min_Range=-114,Channels=3,Gitter=2,"
        "Number_Figures=2,Filter_Precision=3,Filter_Precision_Realtime=3,Analyse_Accuracy=1,Scrollx=12,"
        "Scrolly=600,Zoomx=0,Zoomy=600,Zoomy_Filter=499,Anal_Frames=1,Vol=-3,Volold=0.668344\n");
    EXPECT_EQ(Python("import struct,sys; b=open(sys.argv[1]+'.tfix','rb').read(); v=struct.unpack('<%df' % "
                     "(len(b)//4), b); "
                     "print(len(b), '%.3f %.3f %.3f %.3f' % (v[0], v[1023], v[1024], v[3071]))",
                     base),
              "12288 0.250 1.273 0.500 1.773\n");

    SpectralFilterCurves back;
    // Starting from another length proves that loading takes 2048 from the file and makes the
    // curves anew to fit. displayResolution follows although it has no key in the file.
    back.settings.Resolution = 256;
    const SpectralPresetRead r = LoadSpectralFilterPreset(back, base);
    EXPECT_TRUE(r.settingsFound);
    EXPECT_TRUE(r.curvesOpened);
    EXPECT_EQ(r.curveBytesRead, 12288);
    EXPECT_EQ(back.settings.Resolution, 2048);
    EXPECT_EQ(back.settings.displayResolution, 2048);
    EXPECT_EQ(back.settings.Mode, 2);
    EXPECT_EQ(back.settings.Scrollx, 12.0f);
    EXPECT_EQ(back.settings.Vol, -3.0f);
    EXPECT_NEAR(back.settings.Volold, 0.668344f, 1e-6);
    ASSERT_EQ(back.Bins(), 1024);
    // Compared without a tolerance, because the curve file holds the floats themselves and not
    // their decimal text.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(back.sets[m].G, c.sets[m].G) << m;
}

// Bad files: the settings keep their values where a key is bad, a Resolution the curves cannot
// take is kept, a short curve file is read as far as it goes (and said so), values that are no
// numbers stay 1.0.
TEST(SpectralFilterPreset, ShortMissingAndBrokenFiles) {
    // At Resolution 256 the curve file should hold 3 x 128 = 384 values. With 200, the first set
    // is filled, the second gets 72 and the rest stays 1.0.
    struct Case {
        const char* what;
        const char* ini;     // null: no ".tfi"
        int32_t curveValues; // values in the ".tfix"; -1 none
        int32_t resolution;  // afterwards
        int32_t valuesRead;
        // True for a curve file that exists but ends early, even an empty one; where there is no
        // curve file, no message comes.
        bool told; // the read error shown
    } cases[] = {
        {"a resolution overrunning the curves is kept", "[Spektral-Filter-Parameter]\nResolution=1048576\n",
         1536, 1024, 1536, false},
        {"no power of two", "[Spektral-Filter-Parameter]\nResolution=1000\n", 1536, 1024, 1536, false},
        {"the largest", "[Spektral-Filter-Parameter]\nResolution=131072\n", 0, 131072, 0, true},
        {"short: 1487, what was read kept", "[Spektral-Filter-Parameter]\nResolution=256\n", 200, 256, 200,
         true},
        {"no curve file", "[Spektral-Filter-Parameter]\nResolution=512\n", -1, 512, 0, false},
        {"no settings file: the current ones", nullptr, 1536, 1024, 1536, false},
        {"bad keys", "[Spektral-Filter-Parameter]\nResolution=x\nMode=\nVol=abc\n", 1536, 1024, 1536, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        testsupport::ScopedTempDir dir;
        const std::string base = dir.file("p" + std::to_string(n++));
        if (k.ini)
            std::ofstream(base + ".tfi") << k.ini;
        if (k.curveValues >= 0) {
            std::ofstream f(base + ".tfix", std::ios::binary);
            for (int32_t i = 0; i < k.curveValues; ++i) {
                // 0.5 differs from the untouched gain 1.0, so the values that were read can be
                // counted afterwards. The NaN falls on bin 7 of the first set.
                const float v = i == 7 ? std::nanf("") : 0.5f;
                f.write(reinterpret_cast<const char*>(&v), 4);
            }
        }
        SpectralFilterCurves c;
        c.settings.Resolution = 1024;
        c.settings.Vol = 2;
        std::vector<std::string> told;
        win32::SetAnswerHook([&](const win32::Question& q) {
            told.push_back(q.text);
            return IDOK;
        });
        LoadSpectralFilterPreset(c, base);
        // The hook refers to told, which ends with this pass of the loop, so it has to be taken
        // out before then.
        win32::SetAnswerHook({});
        EXPECT_EQ(c.settings.Resolution, k.resolution) << k.what;
        EXPECT_EQ(c.settings.Mode, 1) << k.what;
        // A settings file that was found sets Vol to 0 when its key is missing or unreadable;
        // without a file the earlier 2 stays.
        EXPECT_EQ(c.settings.Vol, k.ini ? 0.0f : 2.0f) << k.what;
        ASSERT_TRUE(c.Ready()) << k.what;
        int32_t read = 0;
        for (const SpectralCurveSet& s : c.sets)
            for (float g : s.G)
                read += g == 0.5f;
        // The NaN was read but is held as 1.0, so the count misses it and one is added when the
        // file reaches past value 7: 199 + 1 = 200 in the short case.
        EXPECT_EQ(read + (k.valuesRead > 7 ? 1 : 0), k.valuesRead) << k.what;
        EXPECT_EQ(c.sets[0].G.size() > 7 ? c.sets[0].G[7] : 1.0f, 1.0f) << k.what;
        ASSERT_EQ(told.size(), k.told ? 1u : 0u) << k.what;
        if (k.told) {
            // rfind at position 0 tests the start of the text. The required size is in bytes, 6 x
            // Resolution: 1536 at 256, which is 384 floats. The size actually read comes after it
            // and is not compared.
            EXPECT_EQ(told[0].rfind("Erreur de lecture dans le fichier " + base + ".tfix\nRequis\u00a0: " +
                                        std::to_string(3 * k.resolution * 2) + " Actuel\u00a0: ",
                                    0),
                      0u)
                << testing::PrintToString(told[0]);
        }
    }
}

} // namespace
