// Vorbis comments of any content through the comment parser of the Ogg import: tags, markers
// and music-information fields stay inside their records. The input is split at NUL bytes into
// comments; each comment's stated length is its own.
#include "Formate/import/audi_OGG.h"

#include "FuzzHexInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t count) {
        std::vector<std::string> texts(1);
        for (size_t i = 0; i < count && texts.size() < 64; ++i) {
            if (bytes[i] == 0)
                texts.emplace_back();
            else
                texts.back().push_back(char(bytes[i]));
        }
        std::vector<const char*> comments;
        std::vector<int> lengths;
        for (const std::string& t : texts) {
            comments.push_back(t.c_str());
            lengths.push_back(int(t.size()));
        }
        OggCommentResult result;
        ParseOggComments(comments.data(), lengths.data(), int(comments.size()), &result);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "TITLE=Song\nARTIST=Band",
        "H5f4d61726b65724c69737456657273696f6e3d32004d61726b6572313d343431303020505120243030303300"
        "5f574f58525556495f42504d496e743d313230",
        "Marker1=88200 QUAR",
        "GENRE=17",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
