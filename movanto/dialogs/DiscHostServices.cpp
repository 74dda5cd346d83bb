/*
 * Keeps the current disc kind as the string id of its name, together with the kind number for the
 * disc maker. A selection must pass the table first and then the host's selectById, if one is
 * registered; only after both are the two stored values changed, so a refusal leaves them as they
 * were.
 */
#include "dialogs/DiscHostServices.h"

#include "core/ServiceSeams.h"

namespace {

struct TDiscKind {
    UINT stringId;
    int32_t kindNumber;
};

// The numbers do not follow the ids (2885 gives 2, 2886 gives 1) and 11 is absent, so they cannot
// be computed.
const TDiscKind kDiscKinds[] = {
    {IDS_DISC_KIND_DVD, 0},
    {IDS_DISC_KIND_VCD, 1},
    {IDS_DISC_KIND_SVCD, 2},
    {IDS_DISC_KIND_MINI_DVD, 3},
    {5225, 4},
    {5226, 5},
    {5227, 6},
    {5228, 7},
    {5842, 8},
    {6117, 9},
    {6942, 10},
    {7467, 12},
};

UINT g_currentKind = IDS_DISC_KIND_DVD; // GUI thread only
int32_t g_makerKind = 0;                // GUI thread only
TDiscTypeServices g_host{};             // GUI thread only

} // namespace

int32_t DiscKindNumberOfStringId(UINT stringId) {
    for (const TDiscKind& k : kDiscKinds)
        if (k.stringId == stringId)
            return k.kindNumber;
    return -1;
}

bool SelectDiscTypeByStringId(UINT stringId) {
    const int32_t number = DiscKindNumberOfStringId(stringId);
    if (number < 0)
        return false;
    if (g_host.selectById && !g_host.selectById(stringId))
        return false;
    g_currentKind = stringId;
    g_makerKind = number;
    return true;
}

bool GetCurrentDiscKindStringId(UINT* stringId, int flags) {
    // A registered getId answers alone; g_currentKind is then not consulted.
    if (g_host.getId)
        return g_host.getId(stringId, flags != 0);
    if (stringId)
        *stringId = g_currentKind;
    return true;
}

int32_t GetDiscMakerKindNumber() {
    return g_makerKind;
}

void SetDiscTypeServices(const TDiscTypeServices* services) {
    NoteServiceSeam("SetDiscTypeServices", services != nullptr);
    g_host = services ? *services : TDiscTypeServices{};
    NoteServiceTable("SetDiscTypeServices", &g_host);
}
