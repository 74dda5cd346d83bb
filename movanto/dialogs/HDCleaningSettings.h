// What the deletion assistant searches for and where: the settings group that the assistant sets
// up on every start and that its extended settings dialog edits in place. Nothing of it is stored.
#pragma once

#include <afx.h>
#include <afxcoll.h>

// Bits of HDCleaningSettings::flags.
#define HDC_FLAG_SUBFOLDERS 0x1     // search the sub-folders of the search folders too
#define HDC_FLAG_FILES_FROM_BOX 0x2 // chosenFiles was filled by the file box on the way to the search

// Values of HDCleaningSettings::mode.
#define HDC_MODE_CHOSEN_FILES 0 // "Effacer certains fichiers": delete the chosen files
#define HDC_MODE_OBSOLETE 1     // "Chercher et effacer les fichiers superflus": search superfluous files

struct HDCleaningSettings {
    CStringArray chosenFiles;    // the files the user wants deleted
    CStringArray scanFolders;    // the folders to search
    CStringArray defaultFolders; // the folders "Standard" restores
    int flags = HDC_FLAG_SUBFOLDERS;
    int mode = HDC_MODE_CHOSEN_FILES;
};
