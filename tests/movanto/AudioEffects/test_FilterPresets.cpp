// The FFT filter's presets: the ".frf" keys read back by Python's configparser in the order
// written, the ".frfx" curve by Python's struct, the round trip through the effect, the reader's
// answers to missing, short, long and broken files, the file box asked for a name, and deleting.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FilterPresetFiles.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/SpectralEngine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/messagebox.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The caller owns the result and ends it with Release(). A type that is not this class gives null
// as well as a failed expectation, so callers assert before using it.
CCompoundDenoisDehiss* NewCompound(int32_t type) {
    auto* c = dynamic_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(type, nullptr, 0, nullptr));
    EXPECT_NE(c, nullptr) << type;
    return c;
}

std::vector<float> Floats(IAudioEffect* e, int32_t id) {
    // The size is in bytes. A negative answer, say -8, would divide to -2 and turn into a huge
    // size_t; it is held at 0 and gives an empty vector.
    std::vector<float> v(static_cast<size_t>(std::max(0, e->GetDataParameterSize(id) / 4)));
    if (!v.empty())
        ReadEffectFloats(e, id, v.data(), static_cast<int32_t>(v.size()));
    return v;
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// anyone reads it.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Takes the bits of each float and writes the lowest byte first, whatever the host's byte order:
// 1.0f is 0x3F800000 and becomes 00 00 80 3F.
std::vector<uint8_t> LittleEndian(const std::vector<float>& values) {
    std::vector<uint8_t> bytes;
    for (float v : values) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(u >> (8 * b)));
    }
    return bytes;
}

TEST(FilterPresets, TheEffectsPresetRoundTripsAndOutsideReadersAgree) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    // The filter belongs to the compound; only the compound is released at the end, and the filter
    // must not be used after that.
    IAudioEffect* f = c->FindFFTFilter();
    ASSERT_NE(f, nullptr);
    // Each value is nonzero, because the parameters are set to 0 before loading; a setting the
    // preset failed to restore would stay at 0 and be noticed.
    struct Setting {
        int32_t id;
        float value;
    } settings[] = {{1, 12.5f}, {30, 7.25f}, {7, -3.5f}, {9, 2.0f}, {17, 321}, {16, 4321},
                    {18, 99},   {19, 69},    {20, 2},    {21, 2},   {22, 1},   {23, 1}};
    for (const Setting& s : settings)
        f->SetParameterValueById(s.id, s.value, true, true);
    std::vector<float> curve = Floats(f, 10);
    // The curve must be longer than the 1024 values a file holds, or the part beyond the file
    // would go untested.
    ASSERT_GT(curve.size(), 1024u);
    // A slope, so that a shifted or swapped value shows. Index 1023 holds 0.5 + 1.023 = 1.523, the
    // last number the Python reader prints.
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = 0.5f + 0.001f * static_cast<float>(i);
    f->SetDataParameter(10, curve.data(), static_cast<int32_t>(curve.size() * 4), false);

    testsupport::ScopedTempDir dir;
    // Command 9 writes the corrected name back into this buffer, so it has to be writable and of
    // full path length.
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", dir.file("Mon filtre.ini").c_str());
    ASSERT_EQ(f->Command(9, path), 0);
    EXPECT_EQ(std::string(path), dir.file("Mon filtre.frf")) << "the extension becomes frf";

    // configparser: the keys in order with their written forms; struct: 1024 little-endian floats.
    std::string out;
    // optionxform=str keeps the case of the keys, which configparser would otherwise lower. The
    // companion's name is the preset's with an x added, and the path is quoted because it contains
    // a space.
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import configparser,struct,sys; c=configparser.ConfigParser(); "
                  "c.optionxform=str; c.read(sys.argv[1]); s=c['FFT-Filter-Parameter']; "
                  "print(','.join(k+'='+s[k] for k in s)); b=open(sys.argv[1]+'x','rb').read(); "
                  "v=struct.unpack('<%df' % (len(b)//4), b); print(len(b), '%.4f %.4f %.4f' % (v[0], v[1], "
                  "v[1023]))\" '" +
                      std::string(path) + "'",
                  &out),
              0);
    EXPECT_EQ(out, "UserSaved=1,SpectralSim=0,Mix=12.500000,Mixold=7.250000,LevelFigure=-3.500000,"
                   "Vol2old=2.000000,BypFilter=0,ScrollY=321,ScrollX=4321,ScrollYFilter=99,ZoomX=69,"
                   "Resolution=2048,Drawmode=2,ShowNotes=2,Freq_lin_vs_log=1,dB_lin_vs_log=1\n"
                   "4096 0.5000 0.5010 1.5230\n");

    // Changed and loaded again: the settings come back, the curve as far as the file holds it,
    // flat beyond.
    for (const Setting& s : settings)
        f->SetParameterValueById(s.id, 0, true, true);
    // 3.0 is neither a value of the saved part, which ends at 1.523, nor the fill value 1.0, so
    // any entry that loading leaves alone is noticed.
    std::vector<float> flat(curve.size(), 3.0f);
    f->SetDataParameter(10, flat.data(), static_cast<int32_t>(flat.size() * 4), false);
    // Command 8 loads the preset, both the keys and the companion curve.
    ASSERT_EQ(f->Command(8, path), 0);
    for (const Setting& s : settings)
        EXPECT_FLOAT_EQ(f->GetParameterValueById(s.id), s.value) << s.id;
    const std::vector<float> loaded = Floats(f, 10);
    ASSERT_EQ(loaded.size(), curve.size());
    // Index 1023 is the last one from the file; from 1024 on the old 3.0 must have been replaced
    // by 1.0.
    for (size_t i = 0; i < loaded.size(); ++i)
        ASSERT_FLOAT_EQ(loaded[i], i < 1024 ? curve[i] : 1.0f) << i;
    c->Release();
}

// The reader: defaults for what is missing or broken, "Range" over zoom and scroll, curves no
// longer than the curve, nothing read past a short file.
TEST(FilterPresets, MissingShortLongAndBrokenFilesReadAsFarAsTheyHold) {
    testsupport::ScopedTempDir dir;
    // Range overrides the zoom and scroll given beside it: with ZoomX=5 and ScrollX=7, Range=1
    // gives 1 and 1, Range=3 gives 26 and 1000. Range=4 is not known, so 5 and 7 stand.
    struct Case {
        const char* what;
        const char* keys;  // the .frf's text
        int32_t companion; // values in the .frfx; -1 none
        int32_t count;     // the curve's length
        // -1 means there was no companion file, 0 that one was there but held no values. The upper
        // limit is the smallest of file, curve and 1024: 2048 values into a curve of 100 read 100.
        int32_t read;      // values read
        int32_t zoom, scroll;
        double mix;
    } cases[] = {
        {"no companion: the curve stays flat", "[FFT-Filter-Parameter]\nMix=3.5\n", -1, 1024, -1, 0, 1, 3.5},
        {"a short companion is read as far as it goes", "[FFT-Filter-Parameter]\n", 371, 1024, 371, 0, 1,
         20.0},
        {"a longer companion stops at the curve", "[FFT-Filter-Parameter]\n", 2048, 100, 100, 0, 1, 20.0},
        {"and at 1024 values", "[FFT-Filter-Parameter]\n", 2048, 2050, 1024, 0, 1, 20.0},
        {"Range 1", "[FFT-Filter-Parameter]\nZoomX=5\nScrollX=7\nRange=1\n", 1024, 1024, 1024, 1, 1, 20.0},
        {"Range 2", "[FFT-Filter-Parameter]\nRange=2\n", 1024, 1024, 1024, 69, 1, 20.0},
        {"Range 3", "[FFT-Filter-Parameter]\nZoomX=5\nScrollX=7\nRange=3\n", 1024, 1024, 1024, 26, 1000,
         20.0},
        {"another Range changes nothing", "[FFT-Filter-Parameter]\nZoomX=5\nScrollX=7\nRange=4\n", 0, 1024, 0,
         5, 7, 20.0},
        {"bad numbers keep the defaults", "[FFT-Filter-Parameter]\nMix=abc\nZoomX=\n", 0, 1024, 0, 0, 1,
         20.0},
        {"another section", "[Other]\nMix=1\n", 0, 16, 0, 0, 1, 20.0},
    };
    int n = 0;
    for (const Case& k : cases) {
        // A new name for each case, so a companion written by an earlier one cannot be picked up.
        const std::string path = dir.file("p" + std::to_string(n++) + ".frf");
        std::ofstream(path) << k.keys;
        std::vector<float> stored;
        // Index 5 is not a number on purpose, to see that the reader replaces it. With -1 the loop
        // does not run, just as with 0; the difference is made below, where 0 still creates an
        // empty file.
        for (int32_t i = 0; i < k.companion; ++i)
            stored.push_back(i == 5 ? std::nanf("") : 0.25f * static_cast<float>(i));
        if (k.companion >= 0)
            WriteBytes(path + "x", LittleEndian(stored));
        FilterPresetValues v;
        ASSERT_TRUE(ReadFilterPresetValues(path.c_str(), &v)) << k.what;
        EXPECT_EQ(v.zoomX, k.zoom) << k.what;
        EXPECT_EQ(v.scrollX, k.scroll) << k.what;
        EXPECT_DOUBLE_EQ(v.mix, k.mix) << k.what;
        // No case writes these two keys, so they show the defaults in each of them, even where the
        // section is missing.
        EXPECT_EQ(v.drawMode, 1) << k.what;
        EXPECT_EQ(v.frequencyAxis, 2) << k.what;
        // The reader is told k.count, one less than the vector holds. The last element must keep
        // its -7, or the reader wrote too far.
        std::vector<float> curve(static_cast<size_t>(k.count) + 1, -7.0f); // one guard value
        EXPECT_EQ(ReadFilterPresetCurve(path.c_str(), curve.data(), k.count, 1.0f), k.read) << k.what;
        EXPECT_EQ(curve.back(), -7.0f) << k.what << ": written past the curve";
        for (int32_t i = 0; i < k.count; ++i) {
            // Values read are 0.25 x index; index 5 and the rest beyond the file are the fill
            // value 1. With 371 values read, index 370 is 92.5 and index 371 is 1.
            const float expect = i < k.read && i != 5 ? 0.25f * static_cast<float>(i) : 1.0f;
            ASSERT_EQ(curve[static_cast<size_t>(i)], expect) << k.what << " at " << i;
        }
    }
    FilterPresetValues v;
    // A value no preset here uses, to show that a failed read leaves the caller's struct alone and
    // does not reset it to defaults.
    v.mix = 99;
    EXPECT_FALSE(ReadFilterPresetValues(dir.file("absent.frf").c_str(), &v));
    EXPECT_EQ(v.mix, 99) << "a missing preset changes nothing";
}

// An empty path asks the preset box (in the per-user "fx-preset", the simulator's proposing
// "Preset (Clone).frf"); cancelling writes nothing. Deleting asks and removes both files; a
// preset the user did not save is refused.
TEST(FilterPresets, TheBoxIsAskedForANameAndDeletingAsksFirst) {
    CCompoundDenoisDehiss* c = NewCompound(203);
    ASSERT_NE(c, nullptr);
    IAudioEffect* f = c->FindFFTFilter();
    testsupport::ScopedTempDir dir;
    // Chosen with another extension, so the written name also proves that the box's answer is
    // turned into .frf.
    const std::string chosen = dir.file("choisi.ini");
    struct Case {
        float simulator;
        int answer;
        const char* proposal;
        bool written;
    } cases[] = {{0, IDOK, "Preset.frf", true},
                 {1, IDOK, "Preset (Clone).frf", true},
                 {0, IDCANCEL, "Preset.frf", false}};
    for (const Case& k : cases) {
        // Removes the file of the round before; otherwise the cancelled round would find it and
        // look as if it had written.
        std::remove((dir.file("choisi.frf")).c_str());
        f->SetParameterValueById(29, k.simulator, true, true);
        std::string proposal, title;
        // The hook holds references to this round's strings, so it has to be taken out before they
        // go out of scope.
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind == "FileDialog" && q.pathAnswer) {
                proposal = q.text;
                title = q.caption;
                *q.pathAnswer = chosen;
            }
            return k.answer;
        });
        char path[MAX_PATH] = "";
        const int32_t r = f->Command(9, path);
        win32::SetAnswerHook({});
        EXPECT_EQ(r == 0, k.written);
        // The text carries the proposed path and, after a line break, the filter list. Only the
        // end of the path is compared, since the folder before it depends on the user.
        EXPECT_NE(proposal.find(std::string("fx-preset/") + k.proposal + "\n(*.frf)|*.frf|(*.*)|*.*||"),
                  std::string::npos)
            << proposal;
        EXPECT_EQ(title, "Nom du Fichier de Configuration d'Effets...");
        EXPECT_EQ(std::ifstream(dir.file("choisi.frf")).good(), k.written);
        if (k.written)
            EXPECT_EQ(std::string(path), dir.file("choisi.frf"));
        // With the simulator on, the saved file itself must say so, not only the proposed name.
        if (k.written && k.simulator > 0.5f) {
            FilterPresetValues v;
            ASSERT_TRUE(ReadFilterPresetValues(path, &v));
            EXPECT_EQ(v.spectralSim, 1);
        }
    }
    f->SetParameterValueById(29, 0, true, true);
    const std::string preset = dir.file("choisi.frf");
    char again[MAX_PATH];
    std::snprintf(again, sizeof again, "%s", preset.c_str());
    // Saves once more for the deletion below, as the last round above was cancelled and left no
    // file.
    ASSERT_EQ(f->Command(9, again), 0);
    // The refusal (2) has to come before the consent (1): it leaves both files in place for the
    // second pass to delete.
    for (int answer : {2, 1}) {
        std::vector<std::string> asked;
        win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return answer;
        });
        const int32_t r = f->Command(10, const_cast<char*>(preset.c_str()));
        win32::SetAnswerHook({});
        // Exactly one question per deletion; a second box would also be answered by the hook and
        // go unseen without this count.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Cette configuration sera supprimée. Confirmer?");
        EXPECT_EQ(r == 0, answer == 1);
        EXPECT_EQ(std::ifstream(preset).good(), answer != 1);
        EXPECT_EQ(std::ifstream(preset + "x").good(), answer != 1);
    }
    // Written by an older version, without "UserSaved": refused, kept.
    std::ofstream(preset) << "[FFT-Filter-Parameter]\nMix=3\n";
    std::vector<std::string> asked;
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        // Answers with consent, so that the preset survives because the command refuses and not
        // because the user declined.
        return 1;
    });
    EXPECT_NE(f->Command(10, const_cast<char*>(preset.c_str())), 0);
    win32::SetAnswerHook({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "You cannot delete a preset not created by spectral simulator.");
    EXPECT_TRUE(std::ifstream(preset).good());
    c->Release();
}

} // namespace
