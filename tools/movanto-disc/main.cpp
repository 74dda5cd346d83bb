// movanto-disc: binds the disc-maker component as the program does, puts the movies on its disc
// and has it author the disc.
//   movanto-disc author <movies...> --type N --out <folder> [--image] [--buffer]
// Exit code 0 authored, 1 failed, 2 bad arguments or not available.
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: movanto-disc author <movies...> --type N --out <folder> [--image] [--buffer]\n");
    return 2;
}

struct TRelease {
    ~TRelease() {
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "author") != 0)
        return Usage();
    std::vector<std::string> movies;
    std::string out;
    long type = -1;
    uint32_t flags = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--type" && i + 1 < argc) {
            char* end = nullptr;
            type = std::strtol(argv[++i], &end, 10);
            if (!end || *end)
                return Usage();
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--image") {
            flags |= 1;
        } else if (a == "--buffer") {
            flags |= 2;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            movies.push_back(a);
        }
    }
    if (movies.empty() || out.empty() || type < 0 || type > 14)
        return Usage();
    if (!FindDiscTypeRow(static_cast<int32_t>(type)) ||
        FindDiscTypeRow(static_cast<int32_t>(type))->preset < 0) {
        std::fprintf(stderr, "movanto-disc: disc type %ld is not supported\n", type);
        return 2;
    }

    LoadDiscMakerComponent(nullptr);
    TRelease release;
    if (!IsDiscMakerLoaded()) {
        std::fprintf(stderr, "movanto-disc: the disc-maker component is not available\n");
        return 2;
    }
    const uint32_t disc = GetDiscProjectHandle(GetDiscProjectInfo());
    auto setType = DiscMakerExport<PFN_SetDiscType>("SetDiscType");
    auto addFile = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    auto author = DiscMakerExport<PFN_AuthorDisc>("DwAuthorDisc");
    auto lastError = DiscMakerExport<const char* (*)()>("DwAuthorError");
    if (!disc || !setType || !addFile || !author) {
        std::fprintf(stderr, "movanto-disc: the component cannot author discs\n");
        return 2;
    }
    // The host's type switch needs the disc encoder module; without it the component is told here.
    if (!SelectDiscType(static_cast<int32_t>(type)))
        std::fprintf(stderr, "movanto-disc: no disc encoder module for type %ld, the component converts\n",
                     type);
    setType(disc, static_cast<int32_t>(type));
    for (const std::string& m : movies)
        if (addFile(disc, m.c_str()) != 0) {
            std::fprintf(stderr, "movanto-disc: %s: cannot open the movie\n", m.c_str());
            return 1;
        }
    const int32_t result = author(disc, out.c_str(), flags);
    if (result != 0) {
        std::fprintf(stderr, "movanto-disc: %s\n", lastError ? lastError() : "authoring failed");
        return result == 2 ? 2 : 1;
    }
    std::printf("%s\n", (flags & 1) ? (out + ".iso").c_str() : out.c_str());
    if (auto bitrates = DiscMakerExport<void (*)(int64_t*, int64_t*)>("DwLastBitrates")) {
        int64_t video = 0, audio = 0;
        bitrates(&video, &audio);
        std::printf("video bitrate %lld audio bitrate %lld\n", static_cast<long long>(video),
                    static_cast<long long>(audio));
    }
    return 0;
}
