// Arrangements and wave projects of the object-editing tests: real projects made by NewProjekt,
// objects put on their tracks, sox-made WAVE files loaded as wave projects, and a dump of an
// arrangement's objects to compare states with.
#pragma once

#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "model/ModelWalk.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "project/ProjectLoader.h"

#include "ShownMessages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/messagebox.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace objectstest {

using ShownMessagesProbe = testsupport::ShownMessages;

// Declared ahead of the class because ToMemory calls it; the body follows the fixture.
std::vector<int32_t> WaveValues(const std::string& path, int width);

// Gives each test a fresh sample base and a temporary folder. Wave projects come from sox files
// through LoadWave, from sample memory through MemoryWave, or from both through ToMemory; Place
// puts them on the tracks of an arrangement. Values, Objects and Dump read the outcome back.
class ObjectsTest : public ::testing::Test {
protected:
    // The sample base comes first, since the next line writes through SampleBase. A failed ASSERT
    // leaves the set-up here. The thread running the test is entered as the GUI thread.
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        RegisterProjectLoaderServices();
        RegisterObjectServices();
    }
    void TearDown() override {
        UnregisterObjectServices();
        // Reads the head of the list anew each time, so the loop ends because DeleteProjekt takes
        // the project out of its list. Arrangements go before the projects of the second list, as
        // their objects may still point at wave projects there.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        SetCurrentArrangement(nullptr);
        // Last, because the loops above still read the lists in SampleBase.
        FreeSampleBase();
    }

    // The defaults make ten seconds: 480000 samples at 48000 Hz. The frame rate of 25 gives frames
    // of 1920 samples at that rate. The result is null when NewProjekt fails.
    ProjektInfo* NewArrangement(int32_t tracks, int32_t length = 480000, int32_t rate = 48000) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = length;
        d.pd_SampleRate = rate;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p) {
            p->pi_Size = length;
            p->pi_FrameRate = 25.0;
        }
        return p;
    }

    // Walks i steps from the first track; an index past the last track gives null.
    static SampleInfo* Track(ProjektInfo* p, int i) {
        SampleInfo* t = modelwalk::FirstTrack(p);
        while (t && i-- > 0)
            t = modelwalk::NextTrack(t);
        return t;
    }

    // Appends at the end of the track's list without sorting, so objects have to be added in the
    // order of their positions. The track must exist. The source span starts at 0: an object from
    // 1000 to 1500 plays samples 0 to 500. The result is null when no entry can be created.
    static PlayListEntry* AddObject(ProjektInfo* p, int track, int32_t start, int32_t end,
                                    uint32_t flags = 0) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        if (!o)
            return nullptr;
        o->ple_StartZeit = start;
        o->ple_EndZeit = end;
        o->ple_TempEndZeit = end;
        o->ple_StartSample = 0;
        o->ple_EndSample = end - start;
        o->ple_Flags = flags;
        SampleInfo* t = Track(p, track);
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    }

    // "start-end" of every object of the track, in list order.
    static std::vector<std::string> Objects(ProjektInfo* p, int track) {
        std::vector<std::string> out;
        for (PlayListEntry* o = modelwalk::FirstObject(Track(p, track)); o; o = modelwalk::NextObject(o))
            out.push_back(std::to_string(o->ple_StartZeit) + "-" + std::to_string(o->ple_EndZeit));
        return out;
    }

    // Everything the edits change, one line per object, tracks in order.
    static std::string Dump(ProjektInfo* p) {
        // Meant for comparing an arrangement before and after an edit or an undo. Wave projects
        // appear by file name and not by address, with "-" for an object without one, so that
        // equal states give equal texts.
        std::ostringstream s;
        s << "size " << p->pi_Size << "\n";
        int index = 0;
        // The index counts tracks without objects too; they write no line, but the numbers of the
        // tracks after them stay right.
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++index)
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                s << index << ": " << o->ple_StartZeit << "-" << o->ple_EndZeit << " src "
                  << o->ple_StartSample << "-" << o->ple_EndSample << " g " << o->ple_Group << "/"
                  << o->ple_PrevGroup << " v " << o->ple_Volume << " pi "
                  << (o->ple_PI ? o->ple_PI->pi_FileName : "-") << "\n";
        return s.str();
    }

    // With -n sox reads no input and the effects, such as synth, make the sound. The format
    // options stand before the path and so apply to the output file; the quotes keep a path with
    // spaces together. A failing sox marks the test as failed, but the path is still returned.
    std::string Sox(const std::string& name, const std::string& format, const std::string& effects) {
        const std::string path = dir.file(name);
        EXPECT_EQ(testsupport::RunCommand("sox -n " + format + " '" + path + "' " + effects), 0);
        return path;
    }

    ProjektInfo* LoadWave(const std::string& wav) {
        CProjectLoader loader(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        // EXPECT does not leave the function, so a failed load is reported here and the caller
        // gets whatever the loader left in w, null at the start.
        EXPECT_EQ(loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f), S_OK);
        return w;
    }

    // The wave project as an object on the track at the position.
    static PlayListEntry* Place(ProjektInfo* a, ProjektInfo* w, int32_t track, int32_t position) {
        // The wave project reaches InsertObjectForProjekt through this global and not as an
        // argument. It has to be set before the call and cleared after it, or a later insertion
        // could find a project that is not its own.
        SampleBase->sb_HandOverWaveProjekt = w;
        PlayListEntry* o = InsertObjectForProjekt(a, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                                  w->pi_FileName, nullptr, CREATE_UPDATE_LENGTH);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        return o;
    }

    // A wave project in sample memory of frames frames.
    ProjektInfo* MemoryWave(int32_t frames, int channels, int bits = 16, const char* name = "Mem.wav") {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = frames;
        d.pd_Sample.sd_Bits = bits;
        // Two channels give a stereo sample, any other number a mono one.
        d.pd_Sample.sd_Flags = SI_MEMORY | (channels == 2 ? SI_STEREO : SI_MONO);
        d.pd_SampleRate = 48000;
        d.pd_FileName = name;
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* p = NewProjekt(&d, 0);
        if (p)
            p->pi_Size = frames;
        return p;
    }

    // Every value of the sample (8-bit values widened as they are, signed).
    static std::vector<int32_t> Values(SampleInfo* s) {
        std::vector<int32_t> out;
        if (!s || s->si_Size <= 0)
            return out;
        VPointer* p = CreateVPointer(s, 0, VP_READ, s->si_BytesPerSample, "test", __LINE__);
        // The pointer is stepped only when another value follows, so it does not move past the end
        // of the sample. One byte per sample is read as signed; every other width is read as 16
        // bits.
        for (int64_t i = 0; p && i < s->si_Size; ++i) {
            out.push_back(s->si_BytesPerSample == 1 ? *reinterpret_cast<int8_t*>(p->vp_Current)
                                                    : *reinterpret_cast<int16_t*>(p->vp_Current));
            if (i + 1 < s->si_Size)
                StepVPointer(p);
        }
        FreeVPointer(p, "test", __LINE__);
        return out;
    }
    // The counterpart of Values: writes until the vector or the sample ends, whichever comes
    // first, and leaves the remaining values as they were. Each value is narrowed to the width of
    // the sample.
    static void SetValues(SampleInfo* s, const std::vector<int32_t>& v) {
        VPointer* p = CreateVPointer(s, 0, VP_WRITE, s->si_BytesPerSample, "test", __LINE__);
        for (size_t i = 0; p && i < v.size() && static_cast<int64_t>(i) < s->si_Size; ++i) {
            if (s->si_BytesPerSample == 1)
                *reinterpret_cast<int8_t*>(p->vp_Current) = static_cast<int8_t>(v[i]);
            else
                *reinterpret_cast<int16_t*>(p->vp_Current) = static_cast<int16_t>(v[i]);
            if (static_cast<int64_t>(i) + 1 < s->si_Size)
                StepVPointer(p);
        }
        FreeVPointer(p, "test", __LINE__);
    }

    // The WAVE file's values in a new wave project in sample memory (sox's files, read here).
    ProjektInfo* ToMemory(const std::string& wav, int channels, int bits = 16) {
        // The byte width comes from the bits: 16 gives 2, 8 gives 1. The file's values are
        // interleaved by channel, so 8 values of a stereo file make 4 frames. The counter gives
        // each project of a test its own name: m1.wav, m2.wav and so on.
        const std::vector<int32_t> v = WaveValues(wav, bits / 8);
        ProjektInfo* p = MemoryWave(static_cast<int32_t>(v.size() / channels), channels, bits,
                                    ("m" + std::to_string(++made) + ".wav").c_str());
        if (p)
            SetValues(Track(p, 0), v);
        return p;
    }
    static std::string Checks() {
        return std::string("/usr/bin/python3 '") + MOVANTO_SOURCE_DIR +
               "/tests/movanto/objects/outside_checks.py' ";
    }
    // The outside check passes (its words go to the failure message otherwise).
    static void Check(const std::string& args) {
        // The redirection brings the error output into the same text, so a Python traceback also
        // shows up in the failure message.
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(Checks() + args + " 2>&1", &out), 0) << args << ": " << out;
    }

    // As a member it goes after TearDown, when the projects with files in it are already closed.
    testsupport::ScopedTempDir dir;
    int made = 0;
};

// The 16-bit values of a WAVE file's data chunk (sox's files and ours), through a plain walk of
// its chunks.
inline std::vector<int32_t> WaveValues(const std::string& path, int width);
inline std::vector<int32_t> WaveValues16(const std::string& path) {
    return WaveValues(path, 2);
}
// width 1: unsigned 8-bit values, given back signed.
inline std::vector<int32_t> WaveValues(const std::string& path, int width) {
    // Reads the whole file at once. A file shorter than the 12-byte header, one that does not
    // begin with RIFF, or one without a data chunk gives an empty vector.
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int32_t> out;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0)
        return out;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        // The size is stored low byte first: 10 27 00 00 in hex is 10000. The casts to uint8_t
        // keep bytes from 0x80 up from being widened as negative numbers, and the top byte is
        // shifted as unsigned to stay clear of the sign bit.
        const uint32_t size = static_cast<uint8_t>(bytes[at + 4]) | static_cast<uint8_t>(bytes[at + 5]) << 8 |
                              static_cast<uint8_t>(bytes[at + 6]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, "data") == 0) {
            // Eight-bit WAVE values have their middle at 128, so 0 becomes -128 and 255 becomes
            // 127. Both loops also stop at the end of the file, in case the chunk claims more
            // bytes than there are. In the 16-bit loop a last odd byte is left out.
            if (width == 1)
                for (size_t i = at + 8; i < at + 8 + size && i < bytes.size(); ++i)
                    out.push_back(static_cast<int32_t>(static_cast<uint8_t>(bytes[i])) - 128);
            else
                for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < bytes.size(); i += 2)
                    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                       static_cast<uint8_t>(bytes[i + 1]) << 8));
            return out;
        }
        // RIFF chunks start at even offsets: a chunk of 5 bytes is followed by a pad byte and
        // takes 8 + 5 + 1 = 14 in all.
        at += 8 + size + (size & 1);
    }
    return out;
}

} // namespace objectstest
