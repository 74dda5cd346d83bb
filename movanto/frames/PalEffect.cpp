/*
 * Recolours 24-bit pictures through a table of colour ramps held in memory. Load fills the table
 * or leaves it empty, and m_bLoaded records which, so Apply on an unloaded effect changes nothing.
 * One shared instance is made on first request and lives until DeletePaletteEffect.
 */
#include "frames/PalEffect.h"

#include "core/ImageImport.h"
#include "core/ProgramPaths.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// 768 x 260 x 3 = 599040 bytes. A row of 2304 bytes is already a multiple of 4, so the file has no
// padding and one read takes the whole table.
constexpr size_t kTableBytes = size_t(PALETTE_RAMP_LENGTH) * PALETTE_RAMP_COUNT * 3;

std::mutex g_sharedLock;
std::unique_ptr<CPalEffect> g_shared;

uint32_t ReadU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

CPalEffect::CPalEffect(const char* name) {
    if (!name || !*name)
        return;
    char path[MAX_PATH + 1] = {};
    const std::string relative = std::string("Bitmaps/") + name + ".bmp";
    if (GetProgramFilePath(path, relative.c_str(), sizeof(path)) >= int(sizeof(path)))
        return;
    Load(path);
}

CPalEffect CPalEffect::FromPath(const std::string& path) {
    CPalEffect effect;
    effect.Load(path);
    return effect;
}

void CPalEffect::Load(const std::string& path) {
    m_bLoaded = 0;
    m_table.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    uint8_t head[14 + 44];
    bool ok = std::fread(head, 1, sizeof(head), f) == sizeof(head) && head[0] == 'B' && head[1] == 'M';
    if (ok) {
        BITMAPINFOHEADER info{};
        ReadBmpInfoHeader(head + 14, &info);
        // The height must be positive, so the file is bottom-up and ramp 0 is the lowest row of
        // the picture.
        ok = info.biSize >= 40 && info.biWidth == PALETTE_RAMP_LENGTH &&
             info.biHeight == PALETTE_RAMP_COUNT && info.biBitCount == 24 && info.biCompression == BI_RGB;
        ok = ok && std::fseek(f, long(ReadU32(head + 10)), SEEK_SET) == 0;
    }
    if (ok) {
        m_table.resize(kTableBytes);
        ok = std::fread(m_table.data(), 1, kTableBytes, f) == kTableBytes;
    }
    std::fclose(f);
    if (!ok)
        m_table.clear();
    m_bLoaded = ok ? 1 : 0;
}

// An index out of range is ignored, which keeps the ramp pointer in Apply inside the table.
void CPalEffect::SetPalette(int32_t index) {
    if (index >= 0 && index < PALETTE_RAMP_COUNT)
        m_nPalette = index;
}

void CPalEffect::Apply(BYTE* bits, LONG width, LONG height) const {
    if (!m_bLoaded || !bits || width <= 0 || height <= 0)
        return;
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    const BYTE* ramp = m_table.data() + size_t(m_nPalette) * PALETTE_RAMP_LENGTH * 3;
    for (LONG y = 0; y < height; ++y) {
        BYTE* p = bits + y * stride;
        for (LONG x = 0; x < width; ++x, p += 3) {
            // The sum runs from 0 to 765, so entries 2 to 767 are reached. Bytes 10, 20 and 30 sum
            // to 60 and pick entry 707.
            const BYTE* entry = ramp + size_t(767 - (p[0] + p[1] + p[2])) * 3;
            p[0] = entry[0];
            p[1] = entry[1];
            p[2] = entry[2];
        }
    }
}

CPalEffect* GetPaletteEffect() {
    // The lock covers creation and deletion, not use: the pointer is good only until
    // DeletePaletteEffect. An instance that failed to load is kept and not retried.
    std::lock_guard<std::mutex> lock(g_sharedLock);
    if (!g_shared)
        g_shared = std::make_unique<CPalEffect>("Palette");
    return g_shared.get();
}

void DeletePaletteEffect() {
    std::lock_guard<std::mutex> lock(g_sharedLock);
    g_shared.reset();
}
