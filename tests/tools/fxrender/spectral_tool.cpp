// The spectral engine's pieces on files, for the outside checks beside it (numpy, scipy, sox):
//   spectral_tool forward|inverse|radix <N> <in.f32> <out.f32>
//       blocks of N floats (forward, radix) or N + 2 floats (inverse) transformed one by one
//   spectral_tool stream <kind> <mode> <block> <in.f32> <out.f32> [<curve.f32> [<filter mode>]]
//       mono float samples through a stream of the processing kind (1 FFT filter with the curve,
//       one gain per bin; 4 none) and precision mode in blocks of <block>; prints "latency <n>"
//   spectral_tool dehiss <strength> <mix> <in.f32> <out.f32>
//       the denoiser kind with only its dehisser (a flat floor from the strength) on
//   spectral_tool morph <frames> <in.f32> <out.f32> <end.f32>
//       the FFT filter's morph from a flat start to the end curve over that many frames (mode 3)
#include "DspNew/FftLayer.h"
#include "DspNew/SpectralEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<float> Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

bool Write(const char* path, const std::vector<float>& v) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
    return static_cast<bool>(out);
}

int Fail(const char* what) {
    std::fprintf(stderr, "spectral_tool: %s\n", what);
    return 1;
}

int Transform(const char* how, int32_t n, const char* in, const char* out) {
    const std::vector<float> x = Read(in);
    const bool inverse = std::strcmp(how, "inverse") == 0;
    const size_t from = static_cast<size_t>(inverse ? n + 2 : n), to = static_cast<size_t>(inverse ? n : n + 2);
    if (n < 2 || x.size() % from != 0)
        return Fail("the input holds no whole blocks");
    std::vector<float> result, block(static_cast<size_t>(n) + 2);
    for (size_t at = 0; at < x.size(); at += from) {
        std::fill(block.begin(), block.end(), 0.0f);
        std::copy(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(at + from),
                  block.begin());
        if (inverse)
            spectral::CcsFftInverse(block.data(), n);
        else if (std::strcmp(how, "radix") == 0) {
            if (!spectral::RealFftRadix42(block.data(), n))
                return Fail("the radix FFT refused the size");
        } else
            spectral::RealFftForward(block.data(), n);
        result.insert(result.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return Write(out, result) ? 0 : Fail("the output cannot be written");
}

int Stream(spectral::SpectralEngine& e, int32_t block, const char* in, const char* out) {
    std::vector<float> x = Read(in);
    if (!e.Start(1, block))
        return Fail("the stream cannot start");
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
        const auto frames = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at));
        if (!e.ProcessStream(&x[at], frames, 1, true))
            return Fail("the stream refused a block");
    }
    std::printf("latency %d\n", e.Latency());
    return Write(out, x) ? 0 : Fail("the output cannot be written");
}

} // namespace

int main(int argc, char** argv) {
    using namespace spectral;
    if (argc == 5 && (!std::strcmp(argv[1], "forward") || !std::strcmp(argv[1], "inverse") ||
                      !std::strcmp(argv[1], "radix")))
        return Transform(argv[1], std::atoi(argv[2]), argv[3], argv[4]);
    if (argc >= 7 && !std::strcmp(argv[1], "stream")) {
        SpectralEngine e;
        if (!e.SetUp(ENGINE_COMPOUND, 1, 0, 2048))
            return Fail("the engine cannot be set up");
        e.settings.processingKind = std::atoi(argv[2]);
        e.settings.denoiserOff = e.settings.dehisserOff = e.settings.filterOff = 1;
        if (!e.SetPrecisionMode(std::atoi(argv[3])))
            return Fail("the precision mode is refused");
        const int32_t filterMode = argc >= 9 ? std::atoi(argv[8]) : 2;
        e.settings.filterMode = filterMode;
        if (argc >= 8) {
            // Mode 2 multiplies by the curve; mode 3 by the curve as target over a flat reference.
            const std::vector<float> curve = Read(argv[7]);
            const std::vector<float> flat(curve.size(), 1.0f);
            e.PublishCurve(filterMode == 3 ? CURVE_TARGET : CURVE_FILTER, curve.data(),
                           static_cast<int32_t>(curve.size()), 1.0f);
            e.PublishCurve(CURVE_ANALYSIS, flat.data(), static_cast<int32_t>(flat.size()), 1.0f);
        }
        return Stream(e, std::atoi(argv[4]), argv[5], argv[6]);
    }
    if (argc == 6 && !std::strcmp(argv[1], "dehiss")) {
        SpectralEngine e;
        if (!e.SetUp(ENGINE_COMPOUND, 1, 0, 2048))
            return Fail("the engine cannot be set up");
        e.settings.processingKind = KIND_DENOISER;
        e.settings.denoiserOff = e.settings.filterOff = 1;
        e.settings.dehisserOff = 0;
        e.settings.dehisserAmp = static_cast<float>(std::atof(argv[2]));
        e.settings.dehisserMix = static_cast<float>(std::atof(argv[3]));
        e.SetPrecisionMode(3);
        return Stream(e, 1024, argv[4], argv[5]);
    }
    if (argc == 6 && !std::strcmp(argv[1], "morph")) {
        SpectralEngine e;
        if (!e.SetUp(ENGINE_COMPOUND, 1, 0, 2048))
            return Fail("the engine cannot be set up");
        e.settings.processingKind = KIND_FFT_FILTER;
        e.settings.curveSource = 2;
        e.settings.filterVariant = 1;
        e.settings.morphLength = static_cast<float>(std::atof(argv[2]));
        const std::vector<float> end = Read(argv[5]);
        e.PublishCurve(CURVE_START_GAIN, nullptr, 0, 1.0f);
        e.PublishCurve(CURVE_END_GAIN, end.data(), static_cast<int32_t>(end.size()), 1.0f);
        e.SetPrecisionMode(3);
        return Stream(e, 1024, argv[3], argv[4]);
    }
    std::fprintf(stderr, "usage: spectral_tool forward|inverse|radix <N> <in> <out>\n"
                         "       spectral_tool stream <kind> <mode> <block> <in> <out> [<curve> [<filter mode>]]\n"
                         "       spectral_tool morph <frames> <in> <out> <end curve>\n");
    return 2;
}
