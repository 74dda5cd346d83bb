/*
 * Hashes text keys as hash * 33 + byte; null gives 0.
 */
#include "afxtempl.h"

UINT HashTextKey(LPCSTR key) {
    UINT hash = 0;
    if (key)
        while (*key)
            hash = (hash << 5) + hash + static_cast<unsigned char>(*key++);
    return hash;
}
