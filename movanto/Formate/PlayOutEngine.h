// Handing the files of an export on: to a new mail (through the desktop's mail composer), to the
// iTunes player's registered open command, to the DV camcorder (through the recording side's
// transfer), or (not available yet) full-screen play-out; and whether the wireless transfer wizards are there
// (never, on this desktop).
#pragma once

#include "Formate/ExportJob.h"

#include <windows.h>

#include <string>
#include <vector>

// ejp_TransferKind.
#define TRANSFER_DV 1u
#define TRANSFER_MAIL 8u
#define TRANSFER_FULL_SCREEN 256u
#define TRANSFER_ITUNES 4096u

class CPlayOutEngine {
public:
    // The transfer of the written files by the job's kind.
    static HRESULT PlayOut(const ExportJobParams* job, const std::vector<std::string>& names);
    // 0 started, 1 not started, or a failure; E_FAIL while the video monitor cannot take it.
    static HRESULT PlayOutShowFullScreen(const ExportJobParams* job, const std::vector<std::string>& names);
};

// The DV transfer of an export's written DV files to the camcorder, set by the recording side
// ("Transfert DV"); S_OK when its dialog ran, S_FALSE when the user declined.
using DvTransferEntry = HRESULT (*)(const ExportJobParams* job, const std::vector<std::string>& files);
void SetDvTransferEntry(DvTransferEntry entry);
// The files of a DV transfer job, in their order, sent through the entry: E_FAIL for another job,
// without files, or while no entry is set (logged; the files stay as written).
HRESULT PlayOutToDV(const ExportJobParams* job, const std::vector<std::string>& files);
// The play-state events 6 and 28 end a full-screen play-out.
void OnPlayOutProgramEvent(int event, void* arrangement);
// The play-out phase: 0 idle, 1 playing full screen, 2 finished.
int GetPlayOutPhase();

bool IsBluetoothTransferAvailable();
bool IsInfraredTransferAvailable();
bool IsDeviceTransferKind(uint32_t kind);

// A new mail with the file attached (xdg-email --attach); E_FAIL when the composer cannot start.
HRESULT SendFileByMail(const char* path);
// The file to the iTunes player's registered open command; E_FAIL without one.
HRESULT SendFileToITunes(const char* path);
// The command's words (double quotes group, backslashes kept), "%L" replaced by the path as one
// word of its own; empty for an empty command or an unclosed quote.
std::vector<std::string> SplitOpenCommand(const std::string& command, const std::string& path);
