// A DV AVI export of a movie of one 60-second ffmpeg-made PAL DV clip cut once in the middle (both
// halves on the first track, one after the other) through movanto-export, every frame copied as
// stored, beside `cp` of the source (target: within 4x); ffmpeg's stream copy of the same clip into
// an AVI is timed too, as the nearest outside program that also rewrites the file.
#include "CopyExportBench.h"

int main(int argc, char** argv) {
    return RunCopyExportBench({"dvcopy", ".avi", "-target pal-dv -aspect 4:3 -c:v dvvideo -c:a pcm_s16le -f avi",
                               "30s", "-c copy -f avi", "", "BM_MovantoExportDvCopy",
                               "DV export of a 60 s DV movie with one cut, copied", "ffmpeg -c copy"},
                              argc, argv);
}
