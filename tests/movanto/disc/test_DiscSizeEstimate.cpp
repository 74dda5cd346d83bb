// The smart-render part of a movie's estimate: the copied segments' lengths summed per source
// file, the file with the most picked.
#include "Formate/ExportSegmenter.h"
#include "disc/DiscSizeEstimate.h"
#include "model/PlayListEntry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Source {
    std::unique_ptr<ProjektInfo> project = std::make_unique<ProjektInfo>();
    std::unique_ptr<PlayListEntry> object = std::make_unique<PlayListEntry>();
    Source(const char* folder, const char* name, bool reader = true) {
        std::snprintf(project->pi_DirName, sizeof project->pi_DirName, "%s", folder);
        std::snprintf(project->pi_FileName, sizeof project->pi_FileName, "%s", name);
        // Not called by the pick: only its presence counts.
        project->pi_VideoReader = reader ? reinterpret_cast<IWOXVideoStream*>(project.get()) : nullptr;
        object->ple_PI = project.get();
    }
};

CExportSegment Segment(Source& s, int64_t start, int64_t end, int32_t mode = SEG_SMART_RENDER_MC) {
    CExportSegment seg;
    seg.es_Start = start;
    seg.es_End = end;
    seg.es_Mode = mode;
    seg.es_Source = s.object.get();
    return seg;
}

TEST(DiscSizeEstimate, TheSourceWithTheMostCopiedMaterialIsPicked) {
    Source a("/m/", "a.mpg"), b("/m/", "b.mpg"), a2("/m/", "a.mpg"), lower("/m/", "A.mpg"),
        noReader("/m/", "z.mpg", false);
    struct Case {
        const char* what;
        std::vector<CExportSegment> segments;
        std::string path;
        int64_t samples;
    } cases[] = {
        {"the larger total", {Segment(a, 0, 100), Segment(b, 100, 250), Segment(a, 250, 290)}, "/m/b.mpg", 150},
        {"one file in two projects counts once",
         {Segment(a, 0, 100), Segment(b, 100, 250), Segment(a2, 250, 350)}, "/m/a.mpg", 200},
        {"a tie keeps the first in path order", {Segment(b, 0, 100), Segment(a, 100, 200)}, "/m/a.mpg", 100},
        {"names differ by case", {Segment(a, 0, 100), Segment(lower, 100, 250)}, "/m/A.mpg", 150},
        {"rendered segments and sources without reader do not count",
         {Segment(a, 0, 100, SEG_RENDER), Segment(noReader, 100, 900), Segment(b, 900, 950)}, "/m/b.mpg", 50},
        {"nothing copied", {Segment(a, 0, 100, SEG_RENDER)}, "", 0},
        {"no segments", {}, "", 0},
    };
    for (const Case& c : cases) {
        const TSmartSource picked = PickSmartSource(c.segments);
        EXPECT_EQ(picked.path, c.path) << c.what;
        EXPECT_EQ(picked.samples, c.samples) << c.what;
        EXPECT_EQ(picked.reader != nullptr, !c.path.empty()) << c.what;
    }
}

TEST(DiscSizeEstimate, ManyFilesAndRunsOfOneFileAreSummedAlike) {
    // More files than the table keeps in place, each in two runs apart: the totals do not mix.
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<CExportSegment> segments;
    for (int i = 0; i < 12; ++i)
        sources.push_back(std::make_unique<Source>("/m/", ("clip" + std::to_string(i) + ".mpg").c_str()));
    int64_t at = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 12; ++i) {
            const int64_t length = 100 + (i == 9 ? 50 : 0);
            segments.push_back(Segment(*sources[static_cast<size_t>(i)], at, at + length));
            at += length + 1;
        }
    const TSmartSource picked = PickSmartSource(segments);
    EXPECT_EQ(picked.path, "/m/clip9.mpg");
    EXPECT_EQ(picked.samples, 300);
    // A second project of a file whose row lies beyond the ones kept in place adds to that row,
    // and the files after it keep their own.
    Source again("/m/", "clip10.mpg"), later("/m/", "later.mpg");
    segments.push_back(Segment(again, at, at + 200));
    segments.push_back(Segment(later, at + 200, at + 250));
    const TSmartSource both = PickSmartSource(segments);
    EXPECT_EQ(both.path, "/m/clip10.mpg");
    EXPECT_EQ(both.samples, 400);
    segments.push_back(Segment(later, at + 250, at + 650));
    EXPECT_EQ(PickSmartSource(segments).path, "/m/later.mpg");
    EXPECT_EQ(PickSmartSource(segments).samples, 450);
}

} // namespace
