// What a disc project's files bring from outside: the movie list of a ".DIP" (any count, any
// paths) and the disc-project list of a movie file (its texts for the disc type, the encoder
// settings and the settings record, and the chapter data chunks). Nothing is asked, nothing
// crashes, no more than 1000 movies are listed, and no settings record of another size is taken.
#include "FuzzScratchFolder.h"
#include "disc/DiscEncoderSettings.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscTypes.h"
#include "project/MovieDiscLink.h"
#include "project/MovieReader.h"
#include "RuViCore/CoreFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string folder = fuzzscratch::Folder("fuzz_disc_project_files");
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        const std::string dip = folder + "input.DIP";
        std::ofstream(dip, std::ios::binary) << body;
        if (ReadDiscProjectMovieFiles(dip.c_str(), false).size() > 1000)
            std::abort();
        break;
    }
    case 1: {
        // Three texts separated by zeros: disc type, settings blob, settings record.
        const std::string file = folder + "texts.MFI";
        std::ofstream(file) << "RIFF";
        std::string texts[3];
        size_t at = 0;
        for (int i = 0; i < 3 && at <= body.size(); ++i) {
            const size_t end = body.find('\0', at);
            texts[i] = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? body.size() + 1 : end + 1;
        }
        LoadDiscEncoderSettings(file.c_str(), texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
        // A record of another size is never taken.
        if (CurrentDiscSettingsRecord().dsr_Size != sizeof(DiscSettingsRecord))
            std::abort();
        break;
    }
    default: {
        // A whole movie file: its reader keeps what it cannot hand on.
        const std::string movie = folder + "input.MFI";
        std::ofstream(movie, std::ios::binary) << body;
        if (HMMIO f = CoreFileOpen(movie.c_str(), MMIO_READ, 1)) {
            ReadMovieFile(movie.c_str(), f, 0, 0);
            CoreFileClose(f);
        }
        ResetDiscProjectInfo();
        break;
    }
    }
    return 0;
}
