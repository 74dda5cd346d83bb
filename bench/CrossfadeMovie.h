// What the cross-fade export benchmarks share: two ffmpeg-made MJPEG clips of a size and
// MOVANTO_BENCH_SECONDS seconds each, in a fresh folder, and a movie made with movanto-edit that
// places them one after the other with a one-second cross-fade.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

struct CrossfadeMovie {
    std::string folder, a, b, movie;
    int seconds = 10;
};

inline int RunCommand(const std::string& command) {
    return std::system(command.c_str());
}

// size: "WxH"; editTool: movanto-edit. False when a step fails.
inline bool MakeCrossfadeMovie(CrossfadeMovie* m, const char* size, int defaultSeconds,
                               const char* editTool) {
    m->seconds = defaultSeconds;
    if (const char* s = std::getenv("MOVANTO_BENCH_SECONDS"))
        m->seconds = std::max(2, std::atoi(s));
    char pattern[] = "/tmp/movanto_bench_xfadeXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    m->folder = pattern;
    m->a = m->folder + "/a.avi";
    m->b = m->folder + "/b.avi";
    m->movie = m->folder + "/film.ovq";
    const std::string d = std::to_string(m->seconds);
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=d=" + d + ":r=25:s=" + size +
                   " -c:v mjpeg -q:v 3 '" + m->a + "'") != 0 ||
        RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i smptehdbars=d=" + d + ":r=25:s=" + size +
                   " -c:v mjpeg -q:v 3 '" + m->b + "'") != 0)
        return false;
    const std::string script = m->folder + "/s.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fprintf(f, "place %s 0 0\nplace %s 0 %ds\ntransition 0:0 1 48000\n", m->a.c_str(), m->b.c_str(),
                     m->seconds);
        std::fclose(f);
    }
    return RunCommand(std::string("MOVANTO_HEADLESS=1 '") + editTool + "' --save '" + m->movie + "' new:1 '" +
                      script + "' >/dev/null") == 0;
}
