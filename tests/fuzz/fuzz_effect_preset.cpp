// Effect presets and object files of any content applied to an object: the object keeps working
// and every object placed can be freed, without a fault or a read outside the file.
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetFiles.h"
#include "project/PhysicalProjects.h"
#include "RuViCore/CoreLists.h"

#include <win32/messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Empties both project lists of SampleBase. Each pass asks for the first entry again instead of
// stepping to a next one, because the entry just handled has been deleted; the loops end only
// because DeleteProjekt takes the project off its list.
void CloseAll() {
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
        DeleteProjekt(p);
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
        DeleteProjekt(p);
}

// An arrangement of three tracks with one object on the first.
PlayListEntry* MakeTarget() {
    // The defaults go in first and the fields below overwrite some of them; the other way round
    // they would be lost.
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 3;
    d.pd_Sample.sd_Length = 480000;
    d.pd_FileName = "Ziel";
    // pd_Folder gets only a pointer into this string, so the string is static and outlives the
    // description.
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-effect-preset");
    d.pd_Folder = folder.c_str();
    // A null from any step here falls through to the single check on the object, and the caller
    // then loads nothing.
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    SampleInfo* track = a ? CountedListFirst<SampleInfo>(a->pi_SampleInfoList) : nullptr;
    PlayListEntry* o = track ? CreatePlayListEntry("fuzz", __LINE__, 0) : nullptr;
    if (!o)
        return nullptr;
    // The object covers 20000 up to 40000, well inside the arrangement's length of 480000, and has
    // its range before it joins the track.
    o->ple_StartZeit = 20000;
    o->ple_EndZeit = 40000;
    // The track's entry count is passed along with the list, so that both change together.
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process; if it fails, every later input returns at once as well.
    static const bool started = [] {
        // The last argument 0 keeps a value already set in the environment.
        setenv("MOVANTO_HEADLESS", "1", 0);
        // Questions get their default answer, so no input waits for a user.
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        return InitSampleBase() == 1;
    }();
    if (!started)
        return 0;
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-effect-preset") + "preset.cfx";
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t n) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        // An empty input still leaves an empty file, which is loaded like any other.
        if (n)
            std::fwrite(bytes, 1, n, f);
        // Closing flushes the buffered bytes; the loader opens the file by its path and must find
        // all of them.
        std::fclose(f);
        // The parity of the input's length picks this argument: 13 bytes pass 1, 12 bytes pass 0.
        if (PlayListEntry* target = MakeTarget())
            LoadObjectEffectsFromFile(path.c_str(), nullptr, target, static_cast<int>(n & 1), 0, 1,
                                      PPL_FLAG_UNATTENDED);
        // Stands outside the condition, so a project whose object could not be made is deleted
        // too, and the next input starts with empty lists.
        CloseAll();
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // An image preset with effect records, a curve and title chunks; a linked clip-effect set with
    // its placement and media list; a master-effect file.
    static const char* const seeds[] = {
        "H524946463a0100004b564f5253494658400000000000000000000000000000000000000080bb00000f0000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000004953424a040000006162630"
        "04c495354da0000006f626a736f656661280000000000000000000000000000000000000000000000070000000900000"
        "00000000000000000000000006f6566631400000020000000000000000000000000000000080000006f72756c3000000"
        "005000000ffffffff0100000000000000000000000000000000000000000000000000000000000000000000000000000"
        "06f72757020000000000000000000000064000000000000000500000000000000000000000000e03f7469746c1400000"
        "00000000000000000000000000000000000000000747478740500000068656c6c6f00",
        "H52494646200200004b564f5253434658400000000000000000000000000000000000000080bb00000f0000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000053434f49140000000000000"
        "002000000e8030000f82a00004d0000004c495354380100007068797366696c652c01000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "04c495354700000006f626a736f626a63640000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000",
        "H52494646220000004b564f524d414658000000004c4953540e0000004155465878787878020000003132",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    // The array is static, so the pointer stays valid for the caller.
    return seeds;
}
