// What the other parts of the program ask around the style wizard: the rule of template pairs
// (a transition video ".woxv" with a clip-effect file ".cfx" of the same name beside it, in the
// slide folder), whether the wizard is on screen and which objects its transitions may touch, the
// play position shown in it, the rectangle its preview is drawn into, and unique range names.
// GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <string>

// The slide folder the template rule looks in (empty: none); set from the settings at start-up
// and by tests.
void SetStyleSlideFolder(const char* folder);
const char* GetStyleSlideFolder();
// The image-effect folder and the second folder of user clip effects (empty: none).
void SetUserClipEffectFolders(const char* imageEffects, const char* other);

// Whether the path's folder part lies in the folder: a case-blind substring search, so
// sub-folders count. False for an empty folder.
bool FolderLiesIn(const char* path, const char* folder);
// The template-pair rule: the path has the expected extension (".cfx" with the clip-effect flag,
// else ".woxv"), lies in the slide folder and its twin exists beside it.
BOOL IsStyleFolderFile(const char* path, BOOL clipEffect);
// The folder lies in the slide folder and holds a ".cfx" that is one half of a template pair.
BOOL FolderHasStyleTemplates(const char* folder);
// A ".cfx" file of the image-effect folder or the second folder that belongs to no style.
BOOL IsUserClipEffectFile(const char* path);

// The open wizard as the hooks see it; the dialog registers itself while it exists.
class IStyleWizardView {
public:
    virtual HWND WizardWindow() const = 0;
    virtual ProjektInfo* WizardArrangement() const = 0;
    virtual bool HasPreviewDisplay() const = 0;
    virtual bool TransportBusy() const = 0;
    virtual void PreviewRange(int32_t* start, int32_t* end) const = 0;
    virtual void SetTimeDisplayText(const char* text) = 0;
    // Moves the position slider without telling anyone.
    virtual void SetPreviewFaderPosition(int32_t position) = 0;

protected:
    ~IStyleWizardView() = default;
};
void SetStyleWizardView(IStyleWizardView* wizard);
IStyleWizardView* GetStyleWizardView();

BOOL IsVideoStyleWizardVisible();
// Every object while the wizard is hidden; else only the material in range and combination points.
BOOL IsStyleWizardTransitionTarget(const PlayListEntry* object);
void ShowStyleWizardPosition(int32_t position);

// The program-wide rectangle the video output draws the wizard's preview into (wizard client
// coordinates); empty while no wizard shows one.
struct StyleWizardPreviewRecord {
    RECT rect{};
};
StyleWizardPreviewRecord& StyleWizardPreview();
BOOL SetStyleWizardPreviewRect(StyleWizardPreviewRecord* record, ProjektInfo* arrangement, int32_t left,
                               int32_t top, int32_t right, int32_t bottom);

BOOL IsRangeNameUsed(ProjektInfo* arrangement, const char* name);
// Makes the name (a buffer of 256 characters) unique: the letters up to the first other
// character, then " 2" ... " 99". False (name unchanged) when every candidate is taken.
BOOL MakeRangeNameUnique(ProjektInfo* arrangement, char* name);
