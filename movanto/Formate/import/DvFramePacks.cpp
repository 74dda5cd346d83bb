#include "Formate/import/DvFramePacks.h"

bool FindDvVauxPack(const uint8_t* frame, uint32_t n, const uint8_t** pack) {
    if (!pack || !frame || n > 44)
        return false;
    // Block 3 starts at 240; each block is a 3-byte ID and 15 packs.
    *pack = frame + 243 + 80 * (n / 15) + 5 * (n % 15);
    return true;
}
