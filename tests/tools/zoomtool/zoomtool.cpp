// The zoom tool: test-only (never installed). A movie of one picture at the picture's size, a
// selection drawn on a monitor of the given size turned into the picture's zoom by the monitor's
// zoom tool, and the movie's frame rendered by the engine as the monitor shows it.
//
// zoomtool <picture.bmp> <out.ppm> <monitor width> <monitor height> <left> <top> <right> <bottom>
//          <free|keep>
#include "audio/samples/SbGlobals.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/MonitorTools.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ends the process with code 2, while a wrong argument count returns 1 from main. Being noreturn,
// it lets the code after each check rely on the condition having held.
[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "zoomtool: %s\n", text.c_str());
    std::exit(2);
}

// Takes decimal text only, and text left over after the digits is refused, as in "12x". The limit
// of 100000 either way fits a LONG, and negative values pass, so a selection may start outside the
// monitor.
LONG Number(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < -100000 || v > 100000)
        Fail(std::string("not a number: ") + text);
    return LONG(v);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "usage: zoomtool <picture.bmp> <out.ppm> <monitor w> <monitor h> <left> <top> "
                             "<right> <bottom> <free|keep>\n");
        return 1;
    }
    const std::string tool = argv[9];
    if (tool != "free" && tool != "keep")
        Fail("the tool is free or keep");
    const RECT monitor{0, 0, Number(argv[3]), Number(argv[4])};
    const RECT selection{Number(argv[5]), Number(argv[6]), Number(argv[7]), Number(argv[8])};
    if (InitSampleBase() != 1)
        Fail("no global base record");

    // The records built by hand here are static, so they start zeroed and only the fields that
    // matter are set. The sample list must be initialised before the track is added to it below.
    static ProjektInfo arrangement{};
    CountedListInit(&arrangement.pi_SampleInfoList);
    arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement.pi_Periods = 48000;
    arrangement.pi_VideoLevel = 32767;
    ProjektInfo* source = CreateBMPProject(argv[1], &arrangement, 0);
    if (!source)
        Fail(std::string("cannot read the picture ") + argv[1]);
    SIZE size{0, 0};
    GetBMPProjectSourceSize(&size, source);
    if (size.cx < 1 || size.cy < 1)
        Fail("the picture has no size");
    // The movie takes the picture's own size. The cast keeps the ratio from being an integer
    // division: 640 by 480 gives 1.333, not 1. The check above rules out a zero height.
    arrangement.pi_Res[0] = size.cx, arrangement.pi_Res[1] = size.cy;
    arrangement.pi_AspectRatio = double(size.cx) / size.cy;

    static SampleInfo track{}, media{};
    static PlayListEntry object{};
    CountedListInit(&track.si_PlayListEntryList);
    ListAddTail(&arrangement.pi_SampleInfoList.list, &track.si_Node, &arrangement.pi_SampleInfoList.count, 0);
    // The media record is in no list; the object reaches it through ple_Sample, and the picture's
    // project through ple_PI.
    media.si_Flags = SI_PICTURE;
    SetPlayListEntryConstants(&object);
    object.ple_Sample = &media;
    object.ple_PI = source;
    object.ple_StartZeit = 0;
    // At the arrangement's 48000 units per second the object lasts 60 seconds, up to 2880000. The
    // frame rendered below, at 48000, lies one second in and so falls on the picture.
    object.ple_EndZeit = object.ple_TempEndZeit = 48000 * 60;
    object.ple_EndSample = object.ple_OrigEndSample = 48000 * 60;
    object.ple_OrigSize[0] = size.cx, object.ple_OrigSize[1] = size.cy;
    SetNewObjectEffectDefaults(&object);
    // Set after the defaults, because the assignment replaces the whole flag word.
    object.ple_PictureFlags = GRAPHIC_SOLID;
    object.ple_TimeFactor = 1.0f;
    ListAddTail(&track.si_PlayListEntryList.list, &object.ple_Node, &track.si_PlayListEntryList.count, 0);

    // The tool as the zoom command arms it, then the selection.
    if (!ZoomObjectCommand(&object, &arrangement,
                           tool == "free" ? ID_ZOOM_FREE_SELECTION : ID_ZOOM_KEEP_ASPECT))
        Fail("the zoom command refused the picture");
    // Object and arrangement are the ones the command above armed, and the tool constant must
    // match the command's choice of free or keep. A selection that leaves the zoom as it was
    // counts as a failure.
    if (!ApplyZoomSelection(&object, &track, &arrangement, monitor, selection,
                            tool == "free" ? MONITOR_TOOL_FREE_ZOOM : MONITOR_TOOL_KEEP_ASPECT_ZOOM))
        Fail("the selection changed nothing");

    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, size, arrangement.pi_AspectRatio, 0);
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        Fail("no frame allocator");
    // The frame is taken after the zoom was applied, so it shows the result of the selection.
    IWOXVideoFrame* frame = GetVideoFrameFromVIP(&arrangement, 48000, &request, 0, allocator, nullptr);
    allocator->Release();
    // A missing frame gives a null header, so the one check below covers both cases. The height is
    // compared without its sign, since the sign only tells the row order.
    BITMAPINFOHEADER* header = frame ? frame->GetBitmapInfo() : nullptr;
    if (!header || header->biBitCount != 24 || header->biWidth != size.cx ||
        std::abs(header->biHeight) != size.cy)
        Fail("the engine gave no RGB24 frame of the movie's size");
    // A bottom-up BGR frame with rows padded to four bytes, written as a top-down RGB PPM.
    const BYTE* bits = frame->GetBits();
    // Rounds the row up to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t stride = (size_t(size.cx) * 3 + 3) & ~size_t(3);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        Fail(std::string("cannot write ") + argv[2]);
    std::fprintf(out, "P6\n%ld %ld\n255\n", long(size.cx), long(size.cy));
    std::vector<BYTE> row(size_t(size.cx) * 3);
    for (LONG y = 0; y < size.cy; ++y) {
        // A positive height means the bottom row is stored first, so output row 0 reads stored row
        // cy - 1; with a negative height the rows are read in order.
        const BYTE* line = bits + stride * size_t(header->biHeight > 0 ? size.cy - 1 - y : y);
        for (LONG x = 0; x < size.cx; ++x) {
            // Bytes 0 and 2 change places to turn BGR into RGB. The row buffer has no padding, as
            // PPM rows have none.
            row[size_t(x) * 3 + 0] = line[x * 3 + 2];
            row[size_t(x) * 3 + 1] = line[x * 3 + 1];
            row[size_t(x) * 3 + 2] = line[x * 3 + 0];
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(out);
    frame->Release();
    // The object is static, so only its curves are freed, and the picture's project it points to
    // is deleted after that.
    FreeAllObjectCurves(&object);
    DeleteProjekt(source);
    return 0;
}
