// Objects of older files: loading a 5,000-object arrangement whose header was patched to an old
// release beside loading the same file as written (goal: within 1.3), also with every object
// record patched to an old format (every object takes the whole conversion: new size and position
// values from its rectangle, defaults, resets, renumbering), and per object the release comparison with the
// step gates added to making the object from its stored record beside making it alone (goal: within 1.1).
// Printed: the ratios ours / peer (the load's the median over the runs, the gates' over rounds
// taking turns).
#include "BenchFolder.h"
#include "BenchWave.h"
#include "SideBySide.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "objects/ObjectCommands.h"
#include "objects/OldFileConversion.h"
#include "project/FileRecord.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 10;
constexpr int kObjects = 5000;

std::string g_folder;

[[noreturn]] void Fail(const char* what) {
    benchsupport::Fail("objects_old_file_load", what);
}

// Copies the four bytes instead of casting the pointer, since a field in a chunk need not be
// aligned for uint32_t. The caller must make sure that at + 4 lies within the data.
uint32_t Get32(const std::vector<char>& d, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &d[at], 4);
    return v;
}
void Put32(std::vector<char>& d, size_t at, uint32_t v) {
    std::memcpy(&d[at], &v, 4);
}

// The writer's release into the header (kind and fixed version block) and the format version
// into every object's effect record, walking the chunks.
void Patch(std::vector<char>& d, size_t at, size_t end, int32_t line, uint32_t ms, uint32_t ls,
           int32_t format) {
    // Goes on only while a whole 8-byte chunk head (four characters and a size) is left. Fewer
    // trailing bytes end the walk at this level.
    while (at + 8 <= end) {
        const std::string id(&d[at], 4);
        const size_t size = Get32(d, at + 4), body = at + 8;
        // A chunk that claims more than its parent holds ends the walk here, so the reads and
        // writes below stay inside the buffer.
        if (body + size > end)
            return;
        // A container's body opens with a four-character form type, so its children begin at body
        // + 4. The recursion is bounded by the container's own end, not the file's.
        if (id == "RIFF" || id == "LIST") {
            Patch(d, body + 4, body + size, line, ms, ls, format);
        } else if (id == "SVIP" && size >= 92) {
            // The size test of 92 covers both writes: this one ends at byte 24 of the body and the
            // six-word block below fills bytes 40 to 63.
            Put32(d, body + 20, static_cast<uint32_t>(line));
            const uint32_t block[] = {0xFEEF04BDu, 0x10000u, ms, ls, ms, ls};
            for (size_t i = 0; i < std::size(block); ++i)
                Put32(d, body + 40 + 4 * i, block[i]);
        } else if (id == "oeff" && size >= 224) {
            // The format is the four bytes at 220, which is why the record must have at least 224.
            // Shorter ones are left as they are.
            Put32(d, body + 220, static_cast<uint32_t>(format));
        }
        // RIFF chunks are padded to an even length, and the pad byte is not counted in the size. A
        // body of 5 bytes is followed by the next chunk at body + 6; without this the walk would
        // lose step after the first odd chunk.
        at = body + size + (size & 1);
    }
}

// Builds three files from one arrangement: as written, with an old release in the header and
// object format 8, and with the same release and object format 5. The medium stays open after
// construction because GatesPerObject makes its objects from it.
struct Fixture {
    std::string path, oldPath, oldFormatPath;
    ProjektInfo* medium = nullptr;

    Fixture() {
        // The last argument 0 keeps a value that is already set in the environment.
        setenv("MOVANTO_HEADLESS", "1", 0);
        InitSampleBase();
        RegisterProjectLoaderServices();
        RegisterObjectServices();
        g_folder = benchsupport::MakeTempFolder("objects_old_file_load", "/tmp/movanto_bench_oldfileXXXXXX");
        const std::string wave = g_folder + "/son.wav";
        if (!WriteSilentWave(wave, 48000))
            Fail("cannot write the medium");
        CProjectLoader loader(wave.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (loader.Load(&medium, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !medium)
            Fail("cannot open the medium");
        SampleInfo* source = CountedListFirst<SampleInfo>(medium->pi_SampleInfoList);
        source->si_Flags |= SI_VIDEO; // objects with video effects keep an effect record
        path = g_folder + "/Film.OVQ";
        oldPath = g_folder + "/Old.OVQ";
        oldFormatPath = g_folder + "/OldFormat.OVQ";
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = kTracks;
        // 5000 / 10 * 1000 = 500000 samples per track. The last object on the last track ends at
        // 499000 + 9 + 800 = 499809, so it still fits.
        d.pd_Sample.sd_Length = kObjects / kTracks * 1000;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = g_folder.c_str();
        ProjektInfo* a = NewProjekt(&d, 0);
        if (!a)
            Fail("cannot make the arrangement");
        a->pi_Res[0] = 720, a->pi_Res[1] = 576;
        int track = 0;
        for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t;
             t = CountedListNext(t), ++track)
            for (int k = 0; k < kObjects / kTracks; ++k) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                if (!o)
                    Fail("no object");
                // Objects start 1000 apart and are 800 long, which leaves gaps of 200, and each
                // track is shifted by its own number. On track 2, object 1 runs from 1002 to 1802.
                o->ple_StartZeit = 1000 * k + track;
                o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + 800;
                o->ple_PI = medium;
                o->ple_Sample = LockSample(source);
                o->ple_EndSample = o->ple_OrigEndSample = 800;
                o->ple_FXValues[8] = -16384 + k; // a zoom to fold, a panorama to move
                o->ple_FXActive.AtomicSetBit(8);
                o->ple_FXValues[30] = k;
                o->ple_FXActive.AtomicSetBit(30);
                RubberCurve* c = FindRubberCurve(o, 3, 1);
                SetRubberCurveActive(o, 3);
                // The two points sit at 0 and 800, the two ends of the object's length.
                AppendRubberPoint(c, 0, 100, 0, 0.0);
                AppendRubberPoint(c, 800, -200, 0, 1.0);
                ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
            }
        {
            // The block ends the life of the save object before the file is read back. The
            // conditions run from left to right, so Commit is reached only after the writer has
            // reported success.
            CProjectSaveFile save(path.c_str());
            HMMIO f = save.Open();
            if (!f || WriteArrangementFile(a, path.c_str(), f, 0) != 1 || save.Commit() != 1)
                Fail("save failed");
        }
        DeleteProjekt(a);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        // Patch changes its buffer in place, so the copy has to be taken while bytes still holds
        // the file as written. The copy gets format 8, then bytes itself gets format 5. The
        // version word 3 << 16 has 3 in its upper half and 0 in its lower half.
        std::vector<char> copy = bytes;
        Patch(copy, 0, copy.size(), 15, (3u << 16), 0, 8);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a load opens the file.
        std::ofstream(oldPath, std::ios::binary).write(copy.data(), std::streamsize(copy.size()));
        Patch(bytes, 0, bytes.size(), 15, (3u << 16), 0, 5);
        std::ofstream(oldFormatPath, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // A complete round: open, load, close and delete, so the time measured includes taking the
    // project down again. A file that does not open leaves p null and ends in the same failure as
    // a load that returns nothing, and the handle is closed before that test.
    static void Load(const std::string& file) {
        HMMIO f = CoreFileOpen(file.c_str(), MMIO_READ | MMIO_ALLOCBUF, 1);
        ProjektInfo* p = f ? LoadRiffProjectFromFile(file.c_str(), f, 0, nullptr, 0, 0, 1,
                                                     PRF_DIRECT_CREATE | PRF_NO_TRACK_CHECK)
                           : nullptr;
        if (f)
            CoreFileClose(f);
        if (!p)
            Fail("load failed");
        DeleteProjekt(p);
    }
};

// Built on the first call and then shared, so whichever benchmark runs first makes the files,
// outside its timed parts.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void OldReleaseLoad(benchmark::State& state) {
    Fixture& f = TheFixture();
    std::vector<double> release, format;
    for (auto _ : state) {
        // The five loads mirror each other around the unpatched file, which cancels a steady
        // drift. If each load took 1 ms longer than the one before, a and e would average exactly
        // c's drift, and so would b and d.
        const double a = TimeMs([&] { Fixture::Load(f.oldPath); }, 1);
        const double b = TimeMs([&] { Fixture::Load(f.oldFormatPath); }, 1);
        const double c = TimeMs([&] { Fixture::Load(f.path); }, 1);
        const double d = TimeMs([&] { Fixture::Load(f.oldFormatPath); }, 1);
        const double e = TimeMs([&] { Fixture::Load(f.oldPath); }, 1);
        // The ratio is formed within the round, from loads made close together. The median over
        // the rounds then keeps one disturbed round from deciding the result.
        release.push_back((a + e) / 2 / c);
        format.push_back((b + d) / 2 / c);
    }
    state.counters["ratio"] = Median(release);
    state.counters["old_format_ratio"] = Median(format);
    std::printf("loading %d objects of an old release / as written: %.2f (goal within 1.3); with an old "
                "object format, every object converted: %.2f\n",
                kObjects, Median(release), Median(format));
}

void GatesPerObject(benchmark::State& state) {
    Fixture& f = TheFixture();
    SampleInfo* source = CountedListFirst<SampleInfo>(f.medium->pi_SampleInfoList);
    PlayListEntry* model = CreatePlayListEntry("bench", __LINE__, 0);
    if (!model)
        Fail("no object");
    model->ple_PI = f.medium;
    model->ple_Sample = LockSample(source);
    model->ple_EndZeit = model->ple_TempEndZeit = model->ple_EndSample = 800;
    CFileRecord record(FILE_OBJECT_SIZE);
    // The record is filled once, before the timing. Both sides only read it, so the cost of
    // writing it is in neither.
    if (!FillFileObject(record, model, 0, nullptr))
        Fail("no object record");
    const FileVersionRecord version = MakeFileVersionRecord(16, 3, 0, 0, 0);
    uint64_t sink = 0;
    // Hands the new object to the caller, who must give it back with ReleasePlayListEntry. Both
    // timed sides do so in the same call, so objects do not pile up over the repetitions.
    auto make = [&] {
        PlayListEntry* o = CreateObjectFromFileObject(nullptr, record, f.medium, nullptr);
        if (!o)
            Fail("no object from the record");
        return o;
    };
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            PlayListEntry* o = make();
            // These two calls are all that this side does beyond the other. Their results go into
            // sink, which is passed to DoNotOptimize later so that the compiler cannot drop them.
            sink += GetConversionSteps(o, 5, &version, 0);
            sink += CompareFileVersion(&version, 14, 2, 0, 0, 0) > 0;
            ReleasePlayListEntry(o);
        },
        [&] { ReleasePlayListEntry(make()); }, 2000);
    const double ratio = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    benchmark::DoNotOptimize(sink);
    ReleasePlayListEntry(model);
    state.counters["ratio"] = ratio;
    std::printf("the release comparison and step gates with making an object / making it alone: %.3f (goal "
                "within 1.1)\n",
                ratio);
}

} // namespace

BENCHMARK(OldReleaseLoad)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(GatesPerObject)->Iterations(5);
BENCHMARK_MAIN();
