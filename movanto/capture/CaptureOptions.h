// "Édition après enregistrement" (template 5219): what happens to the objects of a finished
// recording - scene detection, the scenes kept as takes in a take folder or imported into the
// movie, commercials found and cut, chapters, and burning the project straight after. The choices
// are the program-wide post-recording option word ("VideoCapture" "CaptureOptionFlags"), the
// commercial mode, the burn bit of "VidRecFlags" and the direct-burn disc type
// ("DirectBurnTypeSetting"). The rules that need no window stand beside the dialog.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "dialogs/RemoteControlDialog.h"
#include "project/Forward.h"

#include <cstdint>
#include <functional>
#include <string>

#define IDD_CAPTURE_OPTIONS 5219

#define IDC_CAPOPT_BURN 3470
#define IDC_CAPOPT_DISC_TYPE 3471
#define IDC_CAPOPT_CHAPTER_SETTINGS 5220
#define IDC_CAPOPT_SCENES 980
#define IDC_CAPOPT_COMMERCIALS 3472
#define IDC_CAPOPT_CHAPTERS 3473
#define IDC_CAPOPT_SCENE_TAKES 3475
#define IDC_CAPOPT_SCENES_INTO_MOVIE 3476
#define IDC_CAPOPT_BURN_SETTINGS 5265
#define IDC_CAPOPT_SELECT_ONLY 5136 // the commercial mode's radio group: 0, 1, 2
#define IDC_CAPOPT_CUT 2244
#define IDC_CAPOPT_CUT_AND_REMOVE 2246

// The post-recording option word.
#define CAPTURE_POST_SCENES 0x1u
#define CAPTURE_POST_SCENE_TAKES 0x2u
#define CAPTURE_POST_SCENES_INTO_MOVIE 0x4u
#define CAPTURE_POST_COMMERCIALS 0x8u
#define CAPTURE_POST_CHAPTERS 0x10u
#define CAPTURE_POST_SCENES_OF_CAPTURE 0x20u // scene detection as the capture dialog chose it
// The burn bit of the recording option word ("VidRecFlags").
#define CAPTURE_REC_BURN_AFTER 0x10u
// The opener's mode value of the capture dialog.
#define CAPTURE_OPTIONS_FROM_CAPTURE 1

// The check boxes of the dialog.
struct CaptureOptionChecks {
    bool scenes = false, sceneTakes = false, scenesIntoMovie = false, commercials = false, chapters = false;
    bool operator==(const CaptureOptionChecks&) const = default;
};
// Which controls can be used for a state of the checks: chapters exclude scene detection and
// commercial removal; the scene choices follow scene detection, the commercial mode the removal.
struct CaptureOptionEnables {
    bool scenes = true, sceneTakes = true, scenesIntoMovie = true, commercials = true, commercialModes = true,
         chapters = true, chapterSettings = true;
    bool operator==(const CaptureOptionEnables&) const = default;
};

// The checks the dialog opens with (scene detection from bit 0x20 when the capture dialog opens
// it, else from bit 1).
CaptureOptionChecks CaptureOptionChecksOf(uint32_t word, int mode);
CaptureOptionEnables CaptureOptionEnablesOf(const CaptureOptionChecks& checks);
// The word OK keeps: the scene choices only with scene detection on; the other bits of the word
// as they were.
uint32_t CaptureOptionWordOf(uint32_t before, const CaptureOptionChecks& checks, int mode);

// The direct-burn disc types in the order of the combo: their names' string ids and their codes.
struct CaptureBurnDiscType {
    UINT text;
    int32_t code;
};
const CaptureBurnDiscType* CaptureBurnDiscTypes(int* count);

// The take folder for a recording named name (without invalid characters) in parent: the plain
// name, else the name with "%03ld" from 1 on, counting past 999 - never a folder that exists, so
// the takes of two recordings never mix. Empty without a name or a parent.
std::string ChooseTakeFolder(const std::string& parent, const std::string& name,
                             const std::function<bool(const std::string&)>& exists);

// The objects of a recording (sample flag 0x10) with scene detection run on them when asked and,
// when asked, kept as takes in a new take folder of the configured take folder: every scene inside
// the object's range as a take, else the whole object as "<file name>.tak". The number of take
// files written; 0 when nothing could be written (no folder, no objects).
int32_t SaveRecordingAsTakes(ProjektInfo* project, PlayListEntry** objects, int32_t count, bool detectScenes,
                             bool saveTakes);
// Scene detection over one object's source range, the scenes kept in its description file.
void DetectScenesOfObject(PlayListEntry* object);

// Taken by the remote control: its cursor keys move the focus spatially over the controls.
class CCaptureOptions : public CRemoteControlDialog<CWOXRuvi_BeautyDialog> {
public:
    CCaptureOptions(int mode, CWnd* parent);

    int32_t m_hintCount = 0;
    BOOL m_burnAfterRecording = FALSE;
    int32_t m_commercialMode = 2;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CaptureOptionChecks ReadChecks() const;
    void ApplyEnables();
    void ApplyBurnEnables();
    void ChooseDiscType();

    int m_mode;
    bool m_skinned = false;
};

// Registers template 5219 once.
void RegisterCaptureOptionsTemplate();
// The options of the capture dialog: the dialog run modally over parent, the program-wide values
// written on OK. IDOK or IDCANCEL.
INT_PTR RunCaptureOptions(int mode, CWnd* parent);
// The program-wide values the dialog works on.
uint32_t CapturePostOptionWord();
int32_t CaptureCommercialMode();
int32_t CaptureDirectBurnIndex();
