// The soundtrack composer reads the names of a style arrangement's markers, which come with the
// style from the content folder or the online catalogue: any text must parse without reading
// past it, and every field it fills stays terminated within its size.
#include "wizards/composer/ComposerHelpers.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "e{Joie}", "e{Joie,ABBA,8,16} intro", "e{Joie,8,16}", "pont", "x, e{Joie} fin", "e{ , }", "e{"};
    *count = sizeof seeds / sizeof *seeds;
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SECAEmotion e;
    bool details = false, nameOnly = false;
    char word[30] = {};
    ParseTagDescriptor(text.c_str(), &e, details, nameOnly, word, kDescriptorSeparators);
    Check(std::memchr(e.name, 0, sizeof e.name) && std::memchr(e.sequence, 0, sizeof e.sequence) &&
          std::memchr(word, 0, sizeof word));
    Check(!(details && nameOnly));
    SECATrack track;
    CopyField(track.name, text.c_str());
    char value[32] = {};
    FindPrefixedValue(&track, value, "SO", "SV", "D", "_");
    Check(std::memchr(value, 0, sizeof value) && track.kind >= 0 && track.kind <= 3);
    return 0;
}
