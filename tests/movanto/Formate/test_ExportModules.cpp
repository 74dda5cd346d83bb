// The export modules' factories while no export module is installed: each gives null, and a
// module that is there but lacks the exporter class gives null too.
#include "Formate/ExportModules.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ExportModules, FactoriesGiveNullWithoutTheirModule) {
    setenv("MOVANTO_COMPONENT_DIR", "/nonexistent", 1);
    IWOXVideoExport* (*const factories[])() = {
        CreateWoxMp3sExporter,   CreateWoxExpExporterWmv, CreateWoxExpExporterAvi,  CreateWoxQtmExporter,
        CreateWoxExpExporterRm,  CreateWoxExpExporterBmp, CreateWoxExpExporterAvi2, CreateWoxMcmpegExporter,
    };
    for (auto factory : factories)
        EXPECT_EQ(factory(), nullptr);
    unsetenv("MOVANTO_COMPONENT_DIR");
}
