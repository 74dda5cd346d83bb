// A test-only tool: runs the colour, tone, blur and sharpen effects of the built-in chain on a
// raw picture so that outside tools (ffmpeg, numpy, opencv, scipy) can check the pixels.
//
//   tonetool <group> <width> <height> <in.bgr> <out.bgr> [id=value ...] [id~curve ...]
//            [gray] [ratio] [mask=<file>]
//
// The pictures are top-down rows of width × 3 bytes (ffmpeg's bgr24); the tool turns them into
// the bottom-up padded frames the effects take. Each id=value switches effect id on with that
// value; "gray" sets the black-and-white flag, "ratio" the luminance-by-ratio flag of the RGB
// shift, mask= reads 768 bytes of colour-mask tables. Groups: color (the colour group with the
// mask), pixel (palette, colour shifts, quantizers), blur (blur and sharpen), levels (prints the
// automatic levels stored back as "92=..." lines after the colour group).
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video4.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: tonetool <group> <width> <height> <in> <out> [id=value ...]\n");
        return 2;
    }
    const std::string group = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "bad size\n");
        return 2;
    }
    std::vector<char> in(size_t(width) * height * 3);
    std::ifstream input(argv[4], std::ios::binary);
    if (!input.read(in.data(), std::streamsize(in.size()))) {
        std::fprintf(stderr, "cannot read %s\n", argv[4]);
        return 1;
    }
    SampleInfo sample{};
    sample.si_Flags = 0x10;
    ProjektInfo source{};
    PlayListEntry o{};
    o.ple_Sample = &sample;
    o.ple_PI = &source;
    o.ple_EndZeit = 480000;
    o.ple_Volume = 65535;
    SetNewObjectEffectDefaults(&o);
    std::vector<unsigned char> mask;
    for (int i = 6; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "gray") {
            o.ple_PictureFlags |= GRAPHIC_GRAY;
        } else if (a == "ratio") {
            o.ple_PictureFlags2 |= GRAPHIC1_RGB_MODE2;
        } else if (a.rfind("mask=", 0) == 0) {
            mask.resize(768);
            std::ifstream m(a.substr(5), std::ios::binary);
            if (!m.read(reinterpret_cast<char*>(mask.data()), 768)) {
                std::fprintf(stderr, "cannot read the mask\n");
                return 1;
            }
            o.ple_Block768 = mask.data();
        } else if (const size_t eq = a.find('='); eq != std::string::npos) {
            const EffectParamId id = std::atoi(a.substr(0, eq).c_str());
            const int32_t value = int32_t(std::strtol(a.substr(eq + 1).c_str(), nullptr, 0));
            SFXSetValue(&o, id, value, 0);
            SFXSetActive(&o, id);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> bits(size_t(stride) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(bits.data() + size_t(height - 1 - y) * stride, in.data() + size_t(y) * width * 3,
                    size_t(width) * 3);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    const CEffFlags skip;
    if (group == "color" || group == "levels") {
        DoMaskedColorFX(&h, bits.data(), &o, &sample, 0, skip, 8, 0);
    } else if (group == "pixel") {
        DoPixelColorFX(&h, bits.data(), &o, &sample, 0, skip, 8, 0);
    } else if (group == "blur") {
        DoBlurSharpenFX(&h, bits.data(), nullptr, nullptr, &o, &sample, 0, skip, 8, 0);
    } else {
        std::fprintf(stderr, "unknown group %s\n", group.c_str());
        return 2;
    }
    if (group == "levels")
        for (EffectParamId id : {92, 93, 94})
            std::printf("%d=%d\n", id, LoadEffectValue(&o, id));
    std::vector<char> out(in.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(y) * width * 3, bits.data() + size_t(height - 1 - y) * stride,
                    size_t(width) * 3);
    std::ofstream output(argv[5], std::ios::binary);
    output.write(out.data(), std::streamsize(out.size()));
    o.ple_Block768 = nullptr;
    return output ? 0 : 1;
}
