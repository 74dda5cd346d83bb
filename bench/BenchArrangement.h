// An empty arrangement of the model benchmarks, in a folder of its own that goes with it: the
// sample base is set up before and freed after, so each fixture starts from a clean model.
#pragma once

#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <string>

#include <unistd.h>

struct BenchArrangement {
    ProjektInfo* project = nullptr;
    std::string folder;

    explicit BenchArrangement(int tracks) {
        InitSampleBase();
        char pattern[] = "/tmp/movanto_bench_modelXXXXXX";
        if (const char* dir = mkdtemp(pattern))
            folder = dir;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_FileName = "Bench.OVQ";
        d.pd_Folder = folder.c_str();
        project = NewProjekt(&d, NP_NO_MASTER);
    }
    ~BenchArrangement() {
        if (project)
            DeleteProjekt(project);
        FreeSampleBase();
        if (!folder.empty())
            rmdir(folder.c_str());
    }
    BenchArrangement(const BenchArrangement&) = delete;
    BenchArrangement& operator=(const BenchArrangement&) = delete;
};
