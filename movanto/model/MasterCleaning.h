// The video cleaning of a whole arrangement: one picture object on the master track whose effect
// list carries the cleaning effects. Its source is the program's fixed cleaning picture, so the
// object has valid media although it is never shown. GUI thread only.
#pragma once

#include "model/Forward.h"
#include "model/records/EffFlags.h"

#include <windows.h>

#include <cstdint>

#define CLEANING_PICTURE_FILE_NAME "Z14EA941-A4B1.bmp"
#define CLEANING_PICTURE_FOLDER "Bitmaps"
// The save index that keeps the shared picture apart from the media projects of a file.
#define CLEANING_PICTURE_SAVE_INDEX 2147483647
// Option bits of pi_Flags2 that travel with the master object.
#define CLEANING_OPTION_BITS 0x380000u

// The project of the cleaning picture, known by its file name alone (any letter case).
bool IsCleaningPictureProject(const ProjektInfo* project);
// The open picture project, else the picture loaded from the program's "Bitmaps" folder; null
// when it cannot be had.
ProjektInfo* GetCleaningPictureProject();
// The picture as an object on the master track with every cleaning effect on; null on failure.
PlayListEntry* CreateMasterCleaningObject(ProjektInfo* arrangement, ProjektInfo* picture);
// The master object made without counting as a change of the arrangement; null without picture.
PlayListEntry* EnsureMasterCleaningObject(ProjektInfo* arrangement);
// The source master object's effect settings onto the target's, with the option bits.
void CopyMasterCleaning(ProjektInfo* target, ProjektInfo* source);

// The effects that make up the cleaning (built once, kept for the process).
const CEffFlags& GetCleaningEffectSet();
int IsCleaningActive(const PlayListEntry* object);
int HasActiveMasterCleaning(ProjektInfo* arrangement);

// The video engine renders the master object's effects into the frame; it registers itself.
struct MasterCleaningFrame {
    void* mcf_Frame;  // the frame rendered from
    void* mcf_Target; // the frame written
    RECT mcf_Rect;    // the part of the frame
};
typedef int32_t (*CleaningEffectRenderer)(PlayListEntry* object, const MasterCleaningFrame* frame,
                                          int32_t lastFlag);
void SetCleaningEffectRenderer(CleaningEffectRenderer renderer); // null: none
// The renderer's result; 0 without a master object, without an active cleaning effect, and
// while no video engine has registered its renderer (nothing is rendered).
int32_t RenderMasterCleaning(ProjektInfo* arrangement, const MasterCleaningFrame* frame);
