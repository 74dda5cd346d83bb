// The palette-map effect: 24-bit pictures recoloured through one of 260 colour ramps of 768
// entries, read from a 768 x 260 24-bit BMP in the program's Bitmaps folder. A pixel's sum of
// blue, green and red picks the entry (dark pixels the right end of the ramp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define PALETTE_RAMP_LENGTH 768
#define PALETTE_RAMP_COUNT 260

class CPalEffect {
public:
    // Loads "Bitmaps/<name>.bmp" below the program folder.
    explicit CPalEffect(const char* name);
    // Loads the file at the path as it stands.
    static CPalEffect FromPath(const std::string& path);
    virtual ~CPalEffect() = default;

    // Recolours the stored rows in place through ramp m_nPalette; nothing unless loaded.
    void Apply(BYTE* bits, LONG width, LONG height) const;

    bool IsLoaded() const { return m_bLoaded != 0; }
    void SetPalette(int32_t index);
    int32_t GetPalette() const { return m_nPalette; }
    // The blue, green and red bytes of colour number n (entry n mod 768 of ramp n / 768); null
    // unless loaded or for numbers outside the table.
    const BYTE* GetColour(int32_t number) const {
        if (!m_bLoaded || number < 0 || number >= PALETTE_RAMP_LENGTH * PALETTE_RAMP_COUNT)
            return nullptr;
        return m_table.data() + static_cast<size_t>(number) * 3;
    }

private:
    CPalEffect() = default;
    void Load(const std::string& path);

    int32_t m_bLoaded = 0;
    std::vector<BYTE> m_table; // 260 rows x 768 entries x 3 bytes, in file order
    int32_t m_nPalette = 0;
};

// The program's shared instance "Palette", made when absent, and its deletion.
CPalEffect* GetPaletteEffect();
void DeletePaletteEffect();
