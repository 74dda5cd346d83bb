// Aspects and fits on real media: clips made by ffmpeg with a display aspect, read by the
// platform's probe, judged against ffprobe's sample and display aspect ratios; fitted and
// covered rectangles against the white box of ffmpeg's own scale-and-pad (geometry_media_check.py).
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"

#include "TestSupport.h"
#include "dshow/MediaProbe.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstdio>

// Works in two passes over one text file: each clip is encoded, probed and written as an "A" line
// with two aspects, then each source and frame pair is written as an "F" line. Nothing is judged
// until the Python script has read the closed list, so only its exit code decides whether the
// numbers agree.
TEST(GeometryMedia, AspectsAndFitsAgreeWithFfmpeg) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg, ffprobe and python3 with numpy are needed";
    testsupport::ScopedTempDir dir;
    const std::string list = dir.file("ours.txt");
    std::FILE* f = std::fopen(list.c_str(), "w");
    ASSERT_TRUE(f);
    struct {
        int w, h;
        const char* dar;
    } clips[] = {{720, 576, "4/3"},  {720, 576, "16/9"},   {720, 480, "4/3"},
                 {720, 480, "16/9"}, {1440, 1080, "16/9"}, {1920, 1080, "16/9"}};
    int n = 0;
    for (const auto& c : clips) {
        // The unturned pass must come first, because the turned pass probes the file it wrote.
        // Even clip numbers are unturned, odd ones turned: at clip1.mkv n is already 2, so n - 2
        // names clip0.mkv.
        for (int turn : {0, 1}) {
            const std::string path = dir.file("clip" + std::to_string(n++) + ".mkv");
            // The display aspect is set before the transpose, so it describes the upright picture;
            // ffmpeg then swaps the sides and inverts the sample aspect itself.
            const std::string vf = std::string("setdar=") + c.dar + (turn ? ",transpose=1" : "");
            const std::string cmd = "ffmpeg -v error -y -f lavfi -i color=white:s=" + std::to_string(c.w) +
                                    "x" + std::to_string(c.h) + ":d=0.04 -vf " + vf + " -c:v ffv1 " + path;
            ASSERT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
            // The unturned clip's aspect, read by our probe, and the object turned by a quarter.
            const std::string source = turn ? dir.file("clip" + std::to_string(n - 2) + ".mkv") : path;
            dshow::MediaProbe probe;
            ASSERT_TRUE(dshow::ProbeMediaFile(source.c_str(), &probe));
            SampleInfo sample{};
            sample.si_Flags = SI_VIDEO;
            ProjektInfo project{};
            project.pi_Type = PI_TYPE_WAVE;
            project.pi_Res[0] = probe.width, project.pi_Res[1] = probe.height;
            project.pi_AspectRatio = probe.displayAspect;
            PlayListEntry o{};
            o.ple_Sample = &sample;
            o.ple_PI = &project;
            o.ple_OrigSize[0] = probe.width, o.ple_OrigSize[1] = probe.height;
            SetNewObjectEffectDefaults(&o);
            // Set after the defaults, so that whatever they put into the flags cannot replace the
            // turn.
            o.ple_FXFlags = uint32_t(turn);
            SIZE shown{probe.width, probe.height};
            if (turn)
                shown = SIZE{probe.height, probe.width};
            // For 720x576 shown at 4/3 the pixel aspect is 4/3 * 576/720 = 16/15, and a quarter
            // turn makes it 15/16.
            const double par =
                turn ? RotateAspect(CalcPixelAspect(SIZE{probe.width, probe.height}, probe.displayAspect), 1)
                     : CalcPixelAspect(shown, probe.displayAspect);
            std::fprintf(f, "A %s %.9f %.9f\n", path.c_str(), par, GetPLEDisplayAspect(&o));
        }
    }
    // Fit and cover of sources of each size into the usual frames.
    const SIZE sources[] = {{720, 576}, {1920, 1080}, {1080, 1920}, {640, 480}, {1000, 300}};
    const SIZE frames[] = {{720, 576}, {1920, 1080}, {1080, 1920}};
    for (SIZE s : sources)
        for (SIZE d : frames) {
            RECT fit, cover;
            // Both sides count as having square pixels here. For 1920x1080 in a 720x576 frame,
            // fitting inside gives 720x405 and covering gives 1024x576.
            FitRectToAspect(&fit, RECT{0, 0, d.cx, d.cy}, double(s.cx) / s.cy, FIT_INSIDE);
            FitRectToAspect(&cover, RECT{0, 0, d.cx, d.cy}, double(s.cx) / s.cy, FIT_COVER);
            // The fitted rectangle is written with its four edges, the covering one only as width
            // and height.
            std::fprintf(f, "F %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld\n", long(s.cx), long(s.cy), long(d.cx),
                         long(d.cy), long(fit.left), long(fit.top), long(fit.right), long(fit.bottom),
                         long(cover.right - cover.left), long(cover.bottom - cover.top));
        }
    // Closing flushes the buffered lines, which the script reads from another process.
    std::fclose(f);
    std::string out;
    const int rc = testsupport::RunCommand(
        python + " " MOVANTO_SOURCE_DIR "/tests/movanto/video/geometry_media_check.py " + list + " " +
            dir.str(),
        &out);
    EXPECT_EQ(rc, 0) << out;
}
