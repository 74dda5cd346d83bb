// Batch files are written by hand: any text, also behind a valid head that names real movie
// files, loads into items whose targets fit, whose settings blocks are exactly as long as stated
// and whose encoders are of the list; nothing crashes and reading always ends.
#include "FuzzScratchFolder.h"
#include "Formate/BatchExporter.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (InitSampleBase() != 1)
            std::abort();
        SampleBase->sb_GuiThreadId = GetCurrentThreadId();
        return true;
    }();
    (void)ready;
    const std::string folder = fuzzscratch::Folder("fuzz_batch_file");
    const std::string path = folder + "input.bcf";
    // Two movie files and a project file that is no project (its movie list reads as empty).
    for (const char* name : {"a.OVQ", "b.OVQ", "p.MFI"})
        if (FILE* f = std::fopen((folder + name).c_str(), "ab"))
            std::fclose(f);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    // The first byte chooses a valid head before the rest, so that formats, patterns and Base64
    // blocks are reached; the base64 of the head's block is well formed when the rest is empty.
    if (size > 0 && (data[0] & 1))
        std::fprintf(f, "[input]\ncount=3\nfilename1=%s*.OVQ\nfilename2=%sa.OVQ,x\nfilename3=%sp.MFI::a.OVQ\n"
                        "[filename1]\ncount=3\nformat1=42\npresetlength1=3\npreset1=AQID\nformat2=58\n"
                        "filenameout2=o_*_x\nforce_inputresolution2=64x48\nforce_inputar2=4:3\n",
                     folder.c_str(), folder.c_str(), folder.c_str());
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    {
        CBatchExporter batch;
        const HRESULT n = batch.LoadBatchFile(path.c_str());
        if (n < 0 || n > 100000)
            std::abort();
        for (const SBatchConfig& item : batch.Items()) {
            if (strnlen(item.job.ejp_szTargetFile, sizeof item.job.ejp_szTargetFile) >= sizeof item.job.ejp_szTargetFile)
                std::abort();
            if ((item.encoder.data == nullptr) != (item.encoder.size == 0))
                std::abort();
            if (!GetEncoders().Find(item.encoder.id))
                std::abort();
        }
    }
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
        DeleteProjekt(p);
    return 0;
}
