// Transition presets of any content applied to an object: a transition or none, without a fault
// or a read outside the file.
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "project/TransitionPresetFile.h"

#include <win32/messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Writes each input to one preset file, reads it onto a newly created playlist object and frees
// the object again. The sample base is started once per process, and if that fails every input
// returns at once without being tried. No result is checked here, so a run fails only through a
// fault in the called code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The environment and the answer hook are set before InitSampleBase so that they already hold
    // while it runs. The last argument 0 of setenv keeps a MOVANTO_HEADLESS value the caller has
    // set, and the hook answers each question with its own default.
    static const bool started = [] {
        setenv("MOVANTO_HEADLESS", "1", 0);
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        return InitSampleBase() == 1;
    }();
    if (!started)
        return 0;
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-transition") + "preset.TRP";
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t n) {
        // Mode wb empties the file first, so an input of no bytes still leaves an empty preset to
        // read, not the one before it.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        if (n)
            std::fwrite(bytes, 1, n, f);
        // Closing flushes the buffered bytes; the reader opens the file by its path and could
        // otherwise see it cut short.
        std::fclose(f);
        PlayListEntry* o = CreatePlayListEntry("fuzz", __LINE__, 0);
        if (!o)
            return;
        ReadTransitionPresetFile(nullptr, o, path.c_str());
        // Freed whatever the reader answered, so objects do not pile up over many inputs.
        FreePlayListEntry(o);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A preset of kind 6 with the follower's data, and one whose record is cut at the mode.
    static const char* const seeds[] = {
        "H52494646900100004b564f5274726e73400000000000000000000000000000000000000080bb00000f0000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000074726e69300100000600000"
        "0000000000000000000406f400000000000005940612e626d70000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000407f400000000000407f40766678200300000061626300",
        "H52494646280100004b564f5274726e691c01000006000000000000000000000000406f400000000000005940612e626"
        "d70000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
