/*
 * Saves an arrangement in one program run and loads it in a second through the command line, then
 * starts once more with a broken file. The three runs follow one another in one process, each with
 * its own CApplicationLifeCycle that must exit before the next starts. The file opener is static
 * state shared by the runs: it is set before the second and cleared at the end.
 */
#include "shell/ProjectOpening.h"

#include "ShellTestFixture.h"
#include "audio/samples/SbGlobals.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectWriter.h"
#include "shell/ApplicationLifeCycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the program name in front, as argv has it; args is a copy, so the caller's list stays as it
// was.
BOOL Start(CApplicationLifeCycle& app, std::vector<const char*> args) {
    args.insert(args.begin(), "movanto");
    return app.InitInstance(static_cast<int>(args.size()), args.data());
}

// Matches part of the file name and returns the first hit, or null. It reads SampleBase, so the
// program must be running.
ProjektInfo* FindArrangement(const char* name) {
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
         p = CountedListNext(p))
        if (std::string(p->pi_FileName).find(name) != std::string::npos)
            return p;
    return nullptr;
}

} // namespace

TEST(ProjectOpening, TheFileNamedOnTheCommandLineIsLoaded) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("Vacances.OVQ");
    {
        // A first run saves an arrangement with a marker.
        CApplicationLifeCycle app;
        ASSERT_TRUE(Start(app, {"-nocheck"}));
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 8;
        d.pd_Sample.sd_Length = 96000;
        d.pd_FileName = "Vacances";
        // A named string, because pd_Folder takes a bare pointer that must stay valid until
        // NewProjekt has run.
        const std::string folder = dir.str();
        d.pd_Folder = folder.c_str();
        ProjektInfo* a = NewProjekt(&d, 0);
        ASSERT_NE(a, nullptr);
        MarkerDescriptor m = {4800, 4800, 0x7FFF, -0x8000, "Plage"};
        ASSERT_NE(NewCursorEntry(a, MT_GENERAL, &m, nullptr), nullptr);
        ASSERT_EQ(SaveProjektFile(a, path.c_str(), 1, 0), 1);
        DeleteProjekt(a);
        app.ExitInstance();
    }
    CApplicationLifeCycle::SetFileOpener(&OpenProjectFileForStartUp);
    {
        CApplicationLifeCycle app;
        ASSERT_TRUE(Start(app, {"-nocheck", path.c_str()}));
        ProjektInfo* loaded = FindArrangement("Vacances");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->pi_Type, PI_TYPE_ARRANGEMENT);
        EXPECT_EQ(loaded->pi_CursorList.count, 1);
        app.ExitInstance();
    }
    {
        // A file that is no project: the start-up goes on without it.
        testsupport::WriteFileText(dir.file("broken.OVQ"), "RIFF junk");
        CApplicationLifeCycle app;
        EXPECT_TRUE(Start(app, {"-nocheck", dir.file("broken.OVQ").c_str()}));
        app.ExitInstance();
    }
    CApplicationLifeCycle::SetFileOpener(nullptr);
    EXPECT_EQ(OpenProjectFile(nullptr), nullptr);
}
