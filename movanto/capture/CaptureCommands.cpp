#include "capture/CaptureCommands.h"

#include "Formate/import/vids_jpeg.h"
#include "audio/TransportServices.h"
#include "capture/CaptureDlg.h"
#include "capture/DVRecord.h"
#include "capture/RecordDecisionDlg.h"
#include "capture/CaptureSystemUtilities.h"
#include "core/Logger.h"
#include "model/FileImport.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "views/DocCommands.h"

#include <objbase.h>

namespace {

// The neighbour found when the entry was put in front (GUI thread only).
bool (*g_recordingBefore)(ProjektInfo*, UINT) = nullptr; // GUI thread only
bool g_connected = false;                                // GUI thread only
void (*g_recordChoiceBefore)() = nullptr;                // GUI thread only

bool CaptureRecordingCommand(ProjektInfo* arrangement, UINT id) {
    switch (id) {
    case 33405:
        return RunCaptureRecordDialog(IDD_CAPTURE_VIDEO, arrangement, 5, 5) != 0;
    case 35298:
        return RunCaptureRecordDialog(IDD_CAPTURE_VIDEO, arrangement, 50, 50) != 0;
    case 33049:
        ChooseDiscCopyMode();
        return true;
    // The DV camcorder.
    case 33311:
        return RunDvRecordDialog(arrangement) != 0;
    default:
        if (g_recordingBefore)
            return g_recordingBefore(arrangement, id);
        NoteAbsentNeighbour("recording", id);
        return false;
    }
}

} // namespace

int InsertCaptureTakes(CCaptureDlgBase* dialog, ProjektInfo* target, uint32_t loadFlags) {
    if (!dialog || !target)
        return 0;
    int loaded = 0;
    for (int i = dialog->GetTakeCount() - 1; i >= 0; --i) {
        RecordItem* take = nullptr;
        if (!dialog->GetTakeByIndex(i, &take) || !take)
            continue;
        take->AddRef();
        if (dialog->IsTakeReady(take)) {
            const uint32_t flags =
                ((take->Info().flags & 0x10004u) == 0x10004u ? 0x40A004u : 0x402004u) | loadFlags;
            for (const CPhysFile* file : take->PhysFiles()) {
                if (!file || file->path.empty())
                    continue;
                if (LoadFileIntoArrangement(file->path.c_str(), nullptr, 0, 0x7FFFFFFF, target, 2, 1, 0,
                                            flags, -1)) {
                    ++loaded;
                    GlobalLogPrintfOwnLevel("capture take inserted: %s", file->path.c_str());
                } else {
                    GlobalLogPrintfOwnLevel("capture take could not be loaded: %s", file->path.c_str());
                }
            }
        }
        take->Release();
    }
    if (loaded) {
        RedrawArrangement(target, 0);
        PushUndoProjekt(target);
    }
    return loaded;
}

int RunCaptureRecordDialog(int templateId, ProjektInfo* target, int32_t modeValue, int optionFlags) {
    if (!target)
        target = GetCurrentArrangement();
    if (!target || (templateId != IDD_CAPTURE_VIDEO && templateId != IDD_CAPTURE_SINGLE_FRAMES))
        return 0;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BOOL awake = FALSE;
    KeepSystemAwake(&awake);
    auto* dialog = new CCaptureDlg(templateId, nullptr, modeValue, optionFlags);
    dialog->SetTargetProject(target);
    const INT_PTR answer = dialog->RunModal();
    if (answer == IDOK && dialog->GetModeValue() != 35190) {
        InsertCaptureTakes(dialog, target, templateId == IDD_CAPTURE_SINGLE_FRAMES ? 0x1000000u : 0u);
    } else {
        // The takes stay on disk with their files.
        for (int i = dialog->GetTakeCount() - 1; i >= 0; --i) {
            RecordItem* take = nullptr;
            if (dialog->GetTakeByIndex(i, &take) && take) {
                take->AddRef();
                for (const CPhysFile* file : take->PhysFiles())
                    if (file)
                        GlobalLogPrintfOwnLevel("capture take kept on disk: %s", file->path.c_str());
                take->Release();
            }
        }
    }
    dialog->DestroyDialog();
    AllowSystemSleep(awake);
    if (SUCCEEDED(com))
        CoUninitialize();
    return 1;
}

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
    } else {
        SetCurrentCaptureObjectSource(nullptr);
        if (n.runRecordingCommand == &CaptureRecordingCommand)
            n.runRecordingCommand = g_recordingBefore;
        if (TransportNeighbours().showRecordChoiceDialog == &ChooseRecordingSource)
            TransportNeighbours().showRecordChoiceDialog = g_recordChoiceBefore;
    }
    SetDocumentNeighbourServices(&n);
    g_connected = connect;
}
