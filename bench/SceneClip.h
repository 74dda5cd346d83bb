// The clip the scene benchmarks cut: a minute of MPEG-4 (720 x 576, 25 fps) that ffmpeg makes
// from three test sources of 5 s each, looped, so a scene starts every 5 s. Made in a temp
// folder of its own, removed with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

struct SceneClip {
    std::string folder, path;
    explicit SceneClip(const char* prefix) {
        std::string name = std::string("/tmp/") + prefix + ".XXXXXX";
        if (!mkdtemp(name.data()))
            std::abort();
        folder = name;
        path = folder + "/clip.avi";
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=5:r=25:s=720x576 -f lavfi -i "
            "smptebars=d=5:r=25:s=720x576 -f lavfi -i color=c=blue:d=5:r=25:s=720x576 -filter_complex "
            "\"[0][1][2]concat=n=3:v=1:a=0,loop=loop=3:size=375,trim=duration=60\" -c:v mpeg4 -q:v 3 " +
            path;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
    }
    ~SceneClip() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SceneClip(const SceneClip&) = delete;
    SceneClip& operator=(const SceneClip&) = delete;
};
