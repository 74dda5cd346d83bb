// An MPEG export with smart rendering of a movie of one 60-second ffmpeg-made closed-GOP DVD
// stream cut once in the middle (both halves on the first track, one after the other) through
// movanto-export --gop-copy: every GOP copied as stored but the one the cut goes through, encoded
// again, beside `cp` of the source (target: within 4x); ffmpeg's stream copy of the same stream
// into a DVD program stream is timed too, as the nearest outside program that also rewrites the
// packets. Two clips: the plain test picture (about 1.6 Mbit/s) and the same with grain, so that
// the stream runs at the rate a DVD's video has (about 6 Mbit/s).
#include "CopyExportBench.h"

int main() {
    CopyExportBench plain{"mpegsmart",
                          ".mpg",
                          "-target pal-dvd -aspect 4:3 -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000",
                          "30.2s",
                          "-c copy -f dvd",
                          "--gop-copy",
                          "BM_MovantoExportMpegSmart",
                          "MPEG smart rendering of a 60 s MPEG-2 movie with one cut",
                          "ffmpeg -c copy -f dvd"};
    plain.clipName = "plain picture";
    CopyExportBench grainy = plain;
    grainy.clipFilter = "noise=alls=12:allf=t";
    grainy.clipName = "grainy picture";
    return RunCopyExportBenches({plain, grainy});
}
