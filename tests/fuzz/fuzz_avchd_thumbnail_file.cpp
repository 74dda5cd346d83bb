// The AVCHD thumbnail library on a card whose thumbnail file (AVCHDTN/THUMB.TDT) holds the input:
// the first byte chooses one to three clips, the rest is the file. Every thumbnail the library
// answers must be a whole picture taken from that file (the clips are empty, so no frame can stand
// in), its size must agree between the two calls, and a buffer one byte short must be refused.
#include "FuzzHexInput.h"
#include "FuzzModule.h"
#include "FuzzScratchFolder.h"

#include "avchdscan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each input is turned into a small card folder on disc and then read back through the functions
// of a loaded module. TheLibrary fetches those functions once, CardRoot makes or reuses the
// folder, and the entry point rewrites the thumbnail file before it creates an extractor. The
// calls then run in a fixed order: create, count, info and jpeg for each clip, release. A broken
// promise ends in abort, which the fuzzer records as a crash; a clip without a thumbnail is no
// failure.
struct Library {
    TbnCreateExtractorFn create = nullptr;
    TbnGetThumbCountFn count = nullptr;
    TbnGetThumbInfoFn info = nullptr;
    TbnGetJpegThumbFn jpeg = nullptr;
    TbnReleaseExtractorFn release = nullptr;
};

const Library& TheLibrary() {
    // Filled at the first call and kept for the whole run, so later inputs skip the load. The
    // module handle is not stored but never freed either, which keeps the function pointers valid.
    static const Library library = [] {
        HMODULE module = LoadFuzzModule(AVCHDSCAN_MODULE);
        Library l;
        l.create = FuzzModuleExport<TbnCreateExtractorFn>(module, "tbnCreateExtractor");
        l.count = FuzzModuleExport<TbnGetThumbCountFn>(module, "tbnGetThumbCount");
        l.info = FuzzModuleExport<TbnGetThumbInfoFn>(module, "tbnGetThumbInfo");
        l.jpeg = FuzzModuleExport<TbnGetJpegThumbFn>(module, "tbnGetJpegThumb");
        l.release = FuzzModuleExport<TbnReleaseExtractorFn>(module, "tbnReleaseExtractor");
        return l;
    }();
    return library;
}

// The card with `clips` empty clips; made once for each count.
std::string CardRoot(int clips) {
    namespace fs = std::filesystem;
    const std::string root = fuzzscratch::Folder("fuzz_avchd") + "card" + std::to_string(clips);
    // The folder's existence stands for its whole content, so anything added to the layout belongs
    // inside this block. With two clips, card2 gets 00000.MTS and 00001.MTS; the temporary stream
    // creates each one and closes it at zero length.
    if (!fs::exists(root)) {
        fs::create_directories(root + "/BDMV/STREAM");
        fs::create_directories(root + "/AVCHDTN");
        for (int i = 0; i < clips; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/BDMV/STREAM/%05d.MTS", i);
            std::ofstream(root + name, std::ios::binary);
        }
    }
    return root;
}

// Tries every start at which the part still fits: 4 bytes in a file of 10 are compared at 0 to 6.
// An empty part counts as not found, since memcmp over zero bytes would report a match.
bool Contains(const std::vector<uint8_t>& file, const uint8_t* part, size_t size) {
    if (size == 0 || size > file.size())
        return false;
    for (size_t at = 0; at + size <= file.size(); ++at)
        if (std::memcmp(file.data() + at, part, size) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (n == 0)
            return;
        const Library& lib = TheLibrary();
        // Gives 1 to 3: a first byte of 0x01 makes two clips, 0x02 three.
        const int clips = 1 + bytes[0] % 3;
        const std::string root = CardRoot(clips);
        // Kept in memory as the reference for Contains. An input of one byte leaves it empty, and
        // then no answered thumbnail can pass.
        const std::vector<uint8_t> file(bytes + 1, bytes + n);
        {
            // The inner block closes the stream, so the bytes are on disc before the extractor is
            // created; truncation removes the tail of a longer earlier input.
            std::ofstream out(root + "/AVCHDTN/THUMB.TDT", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        void* extractor = nullptr;
        if (lib.create(root.c_str(), 0, &extractor) != 0 || !extractor)
            std::abort();
        int count = -1;
        // The count follows the clips on the card, not the pictures in the file, so damaged
        // content must not change it.
        if (lib.count(extractor, &count) != 0 || count != clips)
            std::abort();
        for (int i = 0; i < count; ++i) {
            uint32_t info[3] = {};
            if (lib.info(extractor, i, info) != 0)
                continue;
            // The lower bound also protects the code below: info[2] - 1 cannot wrap, and
            // picture[0] and picture[1] are bytes of the picture.
            if (info[0] == 0 || info[1] == 0 || info[2] < 4)
                std::abort();
            // One byte more than stated, so that the call has to correct the size. For a picture
            // of 300 bytes, 299 must be refused, then 301 is offered and must come back as 300.
            std::vector<uint8_t> picture(info[2] + 1);
            uint32_t room = info[2] - 1;
            if (lib.jpeg(extractor, i, &room, picture.data()) >= 0)
                std::abort();
            room = static_cast<uint32_t>(picture.size());
            if (lib.jpeg(extractor, i, &room, picture.data()) != 0 || room != info[2])
                std::abort();
            // FF D8 is the marker that starts a JPEG. The picture must also occur in the file as
            // one unbroken run of bytes.
            if (picture[0] != 0xFF || picture[1] != 0xD8 || !Contains(file, picture.data(), room))
                std::abort();
        }
        uint32_t info[3] = {};
        // The first index past the end and a negative one must both give a negative result; for a
        // valid index any nonzero result is accepted.
        if (lib.info(extractor, count, info) >= 0 || lib.info(extractor, -1, info) >= 0)
            std::abort();
        lib.release(extractor);
    });
    return 0;
}

// The driver mutates the hex text, not the decoded bytes: a character that is no hex digit ends
// the decoding at its pair, and a deleted digit shifts every pair after it.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // Two clips; an 8 x 8 and an 8 x 6 baseline JPEG with two bytes between them.
        "H01ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183"
        "123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb0043011"
        "112121815182f1a1a2f63423842636363636363636363636363636363636363636363636363636363636363636363636"
        "3636363636363636363636363636363ffc00011080008000803012200021101031101ffc400150001010000000000000"
        "0000000000000000005ffc40014100100000000000000000000000000000000ffc400150101010000000000000000000"
        "0000000000506ffc40014110100000000000000000000000000000000ffda000c03010002110311003f008a00b5e3ffd"
        "90011ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a1816161"
        "83123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb00430"
        "11112121815182f1a1a2f634238426363636363636363636363636363636363636363636363636363636363636363636"
        "363636363636363636363636363636363ffc00011080006000803012200021101031101ffc4001500010100000000000"
        "000000000000000000006ffc40014100100000000000000000000000000000000ffc4001501010100000000000000000"
        "000000000000406ffc40014110100000000000000000000000000000000ffda000c03010002110311003f008d01782bf"
        "fd9",
        // Three clips; the 8 x 6 picture inside an application segment of the 8 x 8 one.
        "H02ffd8ffe10121ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e12111013182"
        "81a181616183123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c65676"
        "3ffdb0043011112121815182f1a1a2f63423842636363636363636363636363636363636363636363636363636363636"
        "3636363636363636363636363636363636363636363ffc00011080006000803012200021101031101ffc400150001010"
        "0000000000000000000000000000006ffc40014100100000000000000000000000000000000ffc400150101010000000"
        "0000000000000000000000406ffc40014110100000000000000000000000000000000ffda000c03010002110311003f0"
        "08d01782bffd9ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181"
        "616183123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb0"
        "043011112121815182f1a1a2f63423842636363636363636363636363636363636363636363636363636363636363636"
        "3636363636363636363636363636363636363ffc00011080008000803012200021101031101ffc400150001010000000"
        "0000000000000000000000005ffc40014100100000000000000000000000000000000ffc400150101010000000000000"
        "0000000000000000506ffc40014110100000000000000000000000000000000ffda000c03010002110311003f008a00b"
        "5e3ffd9",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
