// The program-stream multiplexer of the MPEG module fed blocks of any sizes and contents: each
// block is a stream type byte (bit 0: audio, bit 1: a type the multiplexer does not take), a length
// byte and the block. Whatever comes in, the multiplexer fails cleanly or hands out whole 2048-byte
// packs that each start with a pack header, and a stream type it does not take is refused.
#include "FuzzHexInput.h"
#include "FuzzModule.h"

#include "mpeg2props/XMuxer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// InitXMuxer comes first and hands out the muxer handle that the other two calls take. SetXMuxData
// then runs once for each block and ExitXMuxer ends the session.
struct Module {
    InitXMuxerFn init = nullptr;
    SetXMuxDataFn set = nullptr;
    ExitXMuxerFn exit = nullptr;
};

// The function-local static loads the module and looks up its exports on the first call only.
// Later inputs in the same process reuse the pointers, so an iteration costs no library load.
const Module& TheModule() {
    static const Module module = [] {
        HMODULE library = LoadFuzzModule(MPEG2_MODULE);
        Module m;
        m.init = FuzzModuleExport<InitXMuxerFn>(library, "InitXMuxer");
        m.set = FuzzModuleExport<SetXMuxDataFn>(library, "SetXMuxData");
        m.exit = FuzzModuleExport<ExitXMuxerFn>(library, "ExitXMuxer");
        return m;
    }();
    return module;
}

// Output callback given to init. The context is the address of the caller's byte counter, and
// abort is how a broken pack is reported, since the fuzzer takes it as a crash.
HRESULT TakePacks(const uint8_t* block, uint32_t length, void* context, uint32_t, uint32_t) {
    // This check has to come before the loop: once the length is a non-zero multiple of 2048,
    // reading four bytes at each pack start stays inside the block.
    if (length == 0 || length % 2048 != 0)
        std::abort();
    // Each pack must open with the start code 00 00 01 BA. For a length of 4096 the offsets 0 and
    // 2048 are tested.
    for (uint32_t at = 0; at < length; at += 2048)
        if (block[at] != 0 || block[at + 1] != 0 || block[at + 2] != 1 || block[at + 3] != 0xBA)
            std::abort();
    *static_cast<uint64_t*>(context) += length;
    return S_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        const Module& module = TheModule();
        uint64_t written = 0;
        void* muxer = nullptr;
        // No input byte has been used yet, so a failure here cannot come from the fuzzed data and
        // counts as an error in itself.
        if (module.init(&TakePacks, &written, &muxer) != S_OK || !muxer)
            std::abort();
        size_t at = 0;
        // Both header bytes must be present. This also keeps at no larger than n after the step of
        // 2, so n - at below cannot wrap around.
        while (at + 2 <= n) {
            const uint8_t type = bytes[at];
            const size_t length = bytes[at + 1];
            at += 2;
            // A block that claims more bytes than remain ends the loop but not the session: exit
            // still runs for the blocks already passed.
            if (length > n - at)
                break;
            // Bit 1 wins over bit 0 and the higher bits are ignored: 0 and 4 give video, 1 gives
            // audio, 2 and 3 give the refused type 7.
            const uint32_t stream = type & 2 ? 7u : type & 1 ? xmux::kAudio : xmux::kVideo;
            const HRESULT hr = module.set(muxer, bytes + at, static_cast<uint32_t>(length), stream);
            // Only the refused type has a fixed result, even for an empty block. Video and audio
            // blocks may succeed or fail depending on their content, so their result is left
            // alone.
            if (stream == 7u && hr != E_FAIL)
                std::abort();
            at += length;
        }
        // The counter's address went to init as the callback context, so it has to stay in scope
        // until the muxer has been closed.
        module.exit(muxer);
    });
    return 0;
}

// The string literals have no commas between them and so join into one seed; a further seed needs
// its own comma. The array is static, so the returned pointer stays valid after the call.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Three 32 x 32 MPEG-2 pictures (ffmpeg) and 50 ms of MPEG audio layer II, in blocks of 200 and
    // 250 bytes taking turns.
    static const char* const seeds[] = {
        "H00c8000001b302002013ffffe018000001b5148a00010000000001b80008004000000100000ffff8000001b58ffff34"
        "18000000101a3f0c0270dc5363f8e22fba44c0c2bbba3738fdb91efa4134be581526b98919846ff01d137ca0846875f5"
        "6054b4ecdbfd852a69462b933e701492c68b199b055fd64981a5a5dd29e27fe47ae01890ba364e7e8c7f1ce3ed242343"
        "af85a0ac1a82d093be600ff197e4e054a46efb6c2334929e8c4cd804a4b1a2c677c150000000102a3f505a3a00a90f70"
        "26e1dfff89d7c8484687501fafffd44c44222121011124a20000000b3fffffcc56572fe1dc62ce1d65d27c65da9d67d6"
        "bce9d2bd29b9ef7b6db6f9af9ad6b5ad6be6bdef6e36df35f35ad6b5ad7cd7b3a725b35148a961252212d3504e371b7c"
        "d7cd6b5ad6b5f37843ba336d71c08f236e0c81579c05936d0d6eb2aa8b9313c1c6426c6dab65d5487988207c8cf243cd"
        "b54a4cd50f314c0f8c7ba93a03095280b6360ab106025d62251e97884a48386d16c29bd4a19516c42200ec072913005b"
        "23229a79433b33a039f240000fffd44c44222131111124a20000000aaaaaaab325e32cf4d2fc36d75cf6cf1bb425d81b"
        "271b25529e485c173e0f2c4f18288ac9182c332d0e85000c8eac0760302ff77413c816c288492f2ba142481768152115"
        "d03786ec1d6457c4d03193c95c306a8f2491afd8908d0ebe08189c8c5a79db3f119efa301421a1be6480775c580c4a2b"
        "9bc4620fd7864d2196948c4867283eea21e4e031d1b978a1abc68d50740000001000057fffb80000001b5811ff341800"
        "0000101a28501b00f08f006c701d13e001ec0440370ffea1600380ee3c3873c003d8007abc471303680089f000000010"
        "2a28d0357ffc003d8007602da88000f601640338007e410b8000001000097fffb01fa35601d218324e5012adbb8143e0"
        "878c258c91acb02798ee70dd21cbd895a39194ae1bd646e8164a90576c571562d909528e390dc5b04af50dc8dcb6c554"
        "a4834387c960759135cc4595aa38dd71e9526e07d8140d5fa422a0dcdc797a0f1c9296f0385d1a5c27306e1287b202cd"
        "149ab23496a4cc13a3c1a7062d2c2ab4b1a791ecd0e438c00fffd44c44222021011124a2000000000000002d7f9473e7"
        "23f9da7e86cfa5b7e9f1fa5c3ea73fa7cbeaf3fa9cfeaf4facc3e56dcdb6dbe7cd6b5ad6b5f3497b36db6f9f35ad6b5a"
        "d7cc23b6da6dbe7cd6b5ad6b5f35487512011da16aa442532e7031a2205594698314e7bce01ef7b6db6f9f35a0018800"
        "00001b5811ff3418000000101a279c000000102a279c0014cd6c14d4807bdedb6dbe7cd6b5ad6b5f35ef7b6db6f9f35a"
        "d6b5ad7cd7bdedb6dbe7cd6b5ad6b5f35ef7b6db6f9f35ad6b5ad7cd7bdedb6dbe7cd6b5ad6b5f35ef7b6db6f9f35ad6"
        "b5ad7cd00",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
