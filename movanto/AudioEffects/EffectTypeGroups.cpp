/*
 * Decides by a fixed table whether a type id falls under a search code: 0 accepts every id, 4
 * none, a group code its range with both ends included, and another code only itself.
 */
#include "AudioEffects/EffectTypeGroups.h"

bool MatchesEffectType(int32_t typeId, int32_t code) {
    auto in = [typeId](int32_t low, int32_t high) { return typeId >= low && typeId <= high; };
    switch (code) {
    case 0:
        return true;
    case 4:
        return false;
    // The group codes 20, 21, 80, 100, 170, 211 and 221 are not members of their own groups.
    case 20:
        return in(22, 58);
    case 21:
        return in(22, 38);
    case 40:
        return in(40, 58);
    case 60:
        return in(60, 78);
    case 80:
        return in(81, 98);
    case 100:
        return in(101, 118);
    case 120:
        return in(120, 138);
    case 140:
        return in(140, 169);
    case 170:
        // Id 235 counts here although it lies outside the range.
        return in(171, 188) || typeId == 235;
    case 211:
        return in(212, 219);
    case 221:
        return in(222, 229);
    default:
        return typeId == code;
    }
}
