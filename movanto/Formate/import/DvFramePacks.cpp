/*
 * Turns a pack number into a pointer inside the caller's frame, copying nothing.
 */
#include "Formate/import/DvFramePacks.h"

#include "Formate/import/DvVauxPacks.h"

bool FindDvVauxPack(const uint8_t* frame, uint32_t n, const uint8_t** pack) {
    if (!pack || !frame || n >= dvvaux::kPacks)
        return false;
    *pack = dvvaux::Pack(frame, n);
    return true;
}
