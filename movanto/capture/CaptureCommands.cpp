#include "capture/CaptureCommands.h"

#include "Formate/PlayOutEngine.h"
#include "Formate/import/vids_jpeg.h"
#include "audio/TransportServices.h"
#include "capture/CaptureDlg.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DVRecord.h"
#include "capture/DVTransmit.h"
#include "capture/RecordDecisionDlg.h"
#include "shell/MainFrameCommands.h"
#include "views/DocCommands.h"

namespace {

// The neighbour found when the entry was put in front (GUI thread only).
bool (*g_recordingBefore)(ProjektInfo*, UINT) = nullptr; // GUI thread only
bool g_connected = false;                                // GUI thread only
void (*g_recordChoiceBefore)() = nullptr;                // GUI thread only

bool CaptureRecordingCommand(ProjektInfo* arrangement, UINT id) {
    switch (id) {
    case 33049:
        ChooseDiscCopyMode();
        return true;
    // The DV camcorder.
    case 33311:
        return RunDvRecordDialog(arrangement) != 0;
    // How a movie is played out.
    case 33406:
        return ShowPlayoutChoice() != 0;
    // A DV file sent to the camcorder.
    case 34170:
        return TransmitDvFileToDevice(arrangement) != 0;
    default:
        if (g_recordingBefore)
            return g_recordingBefore(arrangement, id);
        NoteAbsentNeighbour("recording", id);
        return false;
    }
}

// The capture dialog while it is open: where a device's record button goes.
HWND OpenCaptureDialogWindow(bool* recording) {
    CCaptureDlg* dialog = GetOpenCaptureDialog();
    HWND window = dialog ? dialog->GetSafeHwnd() : nullptr;
    if (recording)
        *recording = window && dialog->IsRecording();
    return window;
}

// The controllers' table is shared with other registrations (the DVB controller's): only this
// entry changes.
void ConnectCaptureDialogHook(bool connect) {
    CaptureControllerHooks hooks = CaptureHooks();
    hooks.captureDialog = connect ? &OpenCaptureDialogWindow : nullptr;
    SetCaptureControllerHooks(&hooks);
}

} // namespace

void ConnectCaptureRecordingCommands(bool connect) {
    if (connect == g_connected)
        return;
    DocumentNeighbours n = GetDocumentNeighbours();
    if (connect) {
        g_recordingBefore = n.runRecordingCommand;
        n.runRecordingCommand = &CaptureRecordingCommand;
        // The transport's record key and the document's 33048 ask for the recording source.
        g_recordChoiceBefore = TransportNeighbours().showRecordChoiceDialog;
        TransportNeighbours().showRecordChoiceDialog = &ChooseRecordingSource;
        // The JPEG-frame reader reads a take still being written through the dialog's exporter.
        SetCurrentCaptureObjectSource(&GetCurrentCaptureExporter);
        ConnectCaptureDialogHook(true);
        // The export's transfer to the camcorder.
        SetDvTransferEntry(&TransmitExportToDevice);
        // "Transfert DV..." of the file menu, with or without a movie.
        SetMainFrameCommandHandler(ID_MAINFRAME_DV_TRANSFER, [] { TransmitDvFileToDevice(nullptr); });
        SetMainFrameCommandHandler(ID_MAINFRAME_PLAYOUT_CHOICE, [] { ShowPlayoutChoice(); });
    } else {
        SetMainFrameCommandHandler(ID_MAINFRAME_PLAYOUT_CHOICE, nullptr);
        SetMainFrameCommandHandler(ID_MAINFRAME_DV_TRANSFER, nullptr);
        SetDvTransferEntry(nullptr);
        ConnectCaptureDialogHook(false);
        SetCurrentCaptureObjectSource(nullptr);
        if (n.runRecordingCommand == &CaptureRecordingCommand)
            n.runRecordingCommand = g_recordingBefore;
        if (TransportNeighbours().showRecordChoiceDialog == &ChooseRecordingSource)
            TransportNeighbours().showRecordChoiceDialog = g_recordChoiceBefore;
    }
    SetDocumentNeighbourServices(&n);
    g_connected = connect;
}
