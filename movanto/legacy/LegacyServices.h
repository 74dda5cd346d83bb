// What the legacy menus and controls ask of the program shell. The shell fills both tables at
// start-up; every entry may stay null: a menu question then answers "shown", the shell services
// answer as their comments say. Set before any window exists, read on the GUI thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class CDIB;

namespace legacy {

// The questions of the menu filter (IsMenuCommandShown). A null entry lets the command be shown.
struct TMenuFilterServices {
    // The program carries the command itself (its own table or an owner's range): the list of
    // retired commands does not hide it.
    bool (*isCommandCarried)(UINT id);
    bool (*isTutorialVideoConfigured)(int n);
    bool (*commercialFileExists)(int n);
    bool (*isVideoMonitorFullScreen)();
    // The command is one of the monitor's size commands (asked with non-zero ids only).
    bool (*isMonitorSizeCommand)(UINT id);
    // -1 without a current arrangement, else whether it is in storyboard mode.
    int (*currentArrangementStoryboard)();
    // The sub-sample file of the current audio object can be made (34409).
    bool (*canMakeSubSampleFile)();
    // The current object is a sound of a reader of kind 4, 8192 or 0xA000000 (35092).
    bool (*currentObjectHasStreamChoice)();
    bool (*hasCreationLogo)();
    int (*countMainFrameSkins)();
    bool (*mainFrameSkinExists)(int n);
    bool (*canRestoreStandardLayout)();
    // The active screen layout carries flag bit 0 and no layout of its id flag bit 1 (34214).
    bool (*layoutHidesDefaultCommand)();
};
void SetMenuFilterServices(const TMenuFilterServices* services);
const TMenuFilterServices& MenuFilterServices();

// The shell's side of the menus and controls.
struct TLegacyShellServices {
    // The short program title for the About entry (null: "Movanto").
    const char* (*shortProgramTitle)();
    // The text with the command's keys after a tab (null: the text unchanged).
    std::string (*appendShortcutText)(const char* text, UINT id);
    // Starts or stops playback when a current arrangement exists (null: nothing).
    void (*togglePlayback)();
    // Opens the help topic (null: nothing is opened, which counts as a failure).
    bool (*openHelpTopic)(UINT context);
};
void SetLegacyShellServices(const TLegacyShellServices* services);
const TLegacyShellServices& LegacyShellServices();

// The service answers with their stand-ins.
const char* ShortProgramTitle();
std::string AppendShortcut(const char* text, UINT id);
// The file of the program folder's sub-folder, the active skin's variant when it exists.
std::string SkinnedProgramFile(const char* folder, const char* file);

// A picture file, the active skin's variant first; null when it does not load.
std::unique_ptr<CDIB> LoadSkinPicture(const char* path);

} // namespace legacy
