/*
 * Keeps the cleaning effects of a whole arrangement on one object of the master track and hands
 * that object to a registered renderer. EnsureMasterCleaningObject finds or loads the shared
 * picture, has CreateMasterCleaningObject insert it, and then takes the change count back. The
 * queries, the copy and the rendering all start from GetFirstMasterObject, so they work on
 * whatever object comes first there. The picture reaches the insertion through the shared field
 * sb_HandOverWaveProjekt, which has to be set before that call.
 */
#include "model/MasterCleaning.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"
#include "model/EffectParams.h"
#include "model/ModelFileServices.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <strings.h>

namespace {

CleaningEffectRenderer g_renderer = nullptr; // set at start-up (tests set it; the program never does)

// Load arguments of the picture: mode 5, no arrangement, flags 0x1000000 and 0, loader value -1,
// tempo 120.
constexpr int kLoadMode = 5;
constexpr DWORD kLoadFlags = 0x1000000u;

} // namespace

bool IsCleaningPictureProject(const ProjektInfo* project) {
    return project && strcasecmp(project->pi_FileName, CLEANING_PICTURE_FILE_NAME) == 0;
}

ProjektInfo* GetCleaningPictureProject() {
    if (!SampleBase)
        return nullptr;
    ProjektInfo* picture = nullptr;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p && !picture;
         p = CountedListNext(p))
        if (IsCleaningPictureProject(p))
            picture = p;
    if (!picture) {
        char path[MAX_PATH];
        GetProgramFolderPath(path, CLEANING_PICTURE_FOLDER, CLEANING_PICTURE_FILE_NAME, false);
        if (!path[0])
            return nullptr;
        picture = ImportLoadProjektFile(path, kLoadMode, nullptr, kLoadFlags, 0, -1, 120.0f);
        if (!picture)
            return nullptr;
    }
    // Set on an already open picture too, so both ways out return a project with the reserved
    // index.
    picture->pi_PhysIndex = CLEANING_PICTURE_SAVE_INDEX;
    return picture;
}

const CEffFlags& GetCleaningEffectSet() {
    // The lambda runs at the first call only; later calls return a reference to the same set.
    static const CEffFlags set = [] {
        CEffFlags s;
        for (int32_t id : {RFX_BRIGHTNESS, RFX_SATURATION, RFX_CONTRAST, RFX_BLUR, RFX_SHARPEN, RFX_RED,
                           RFX_GREEN, RFX_BLUE, FX_SEL_BLUR, FX_GAMMA_TYPE, FX_BRIGHT_GAMMA,
                           RFX_CLRCORR_ANGLE, RFX_CLRCORR_LEVEL, FX_COLOR_COMPRESSION})
            s.OrWith(CEffFlags::FromFlagNumber(id));
        return s;
    }();
    return set;
}

PlayListEntry* CreateMasterCleaningObject(ProjektInfo* arrangement, ProjektInfo* picture) {
    if (!arrangement || !picture || !SampleBase)
        return nullptr;
    // InsertObjectForProjekt gets no source project as an argument, so this field must hold the
    // picture before the call. It is cleared right after, even when the insertion failed, so that
    // no later insertion picks the picture up.
    SampleBase->sb_HandOverWaveProjekt = picture;
    // An arrangement in another editing layout keeps its length.
    const int32_t update = arrangement->pi_TrackLayoutKind != 0 ? -3 : -1;
    PlayListEntry* object =
        InsertObjectForProjekt(arrangement, 0, -1, 0xFFFFFFu, 0, 0, 0, nullptr, nullptr, update);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
    if (!object)
        return nullptr;
    // Replaces the active effects as a whole, and the empty curve set below leaves no effect
    // driven by a curve.
    object->ple_FXActive = GetCleaningEffectSet();
    object->ple_CurveActive = CEffFlags();
    return object;
}

PlayListEntry* EnsureMasterCleaningObject(ProjektInfo* arrangement) {
    if (!arrangement)
        return nullptr;
    ProjektInfo* picture = GetCleaningPictureProject();
    if (!picture)
        return nullptr;
    PlayListEntry* object = CreateMasterCleaningObject(arrangement, picture);
    if (object)
        DecProjektChangeCount(arrangement); // the object is no edit of the user's
    return object;
}

void CopyMasterCleaning(ProjektInfo* target, ProjektInfo* source) {
    PlayListEntry* to = GetFirstMasterObject(target);
    PlayListEntry* from = GetFirstMasterObject(source);
    // Two different master objects are needed; otherwise the target keeps its settings and its
    // option bits.
    if (!to || !from || to == from)
        return;
    to->ple_FXActive = from->ple_FXActive;
    to->ple_FXBypass = from->ple_FXBypass;
    to->ple_FXBypassGroups = from->ple_FXBypassGroups;
    std::memcpy(to->ple_FXValues, from->ple_FXValues, sizeof to->ple_FXValues);
    CopyObjectCurves(to, from, 0);
    // Only the bits of the mask change hands. With target flags 0x100001 and source flags 0x280000
    // the result is 0x280001: bit 0 stays, the option bits are the source's.
    target->pi_Flags2 =
        (target->pi_Flags2 & ~CLEANING_OPTION_BITS) | (source->pi_Flags2 & CLEANING_OPTION_BITS);
}

int IsCleaningActive(const PlayListEntry* object) {
    // One active effect of the set is enough; a null object counts as inactive.
    return object && object->ple_FXActive.Intersects(GetCleaningEffectSet()) ? 1 : 0;
}

int HasActiveMasterCleaning(ProjektInfo* arrangement) {
    return IsCleaningActive(GetFirstMasterObject(arrangement));
}

void SetCleaningEffectRenderer(CleaningEffectRenderer renderer) {
    g_renderer = renderer;
}

int32_t RenderMasterCleaning(ProjektInfo* arrangement, const MasterCleaningFrame* frame) {
    PlayListEntry* object = GetFirstMasterObject(arrangement);
    if (!object || !IsCleaningActive(object) || !g_renderer)
        return 0;
    return g_renderer(object, frame, 1);
}
