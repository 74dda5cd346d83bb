// The effect pages' entries in the document's neighbour table.
#include "easyfx/EasyFxServices.h"

#include "easyfx/DynamicFXDlg.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/EffectSelection.h"
#include "easyfx/ZezaFx_Values.h"
#include "core/ProgramListeners.h"
#include "project/EffectPresetCommands.h"
#include "views/DocCommands.h"

#include <cstring>

namespace {

constexpr UINT ID_INTERLACE_INTERPOLATION = 36867;
constexpr UINT ID_EFFECT_CURVES = 33438;

DocumentNeighbours g_before{}; // GUI thread only
bool g_registered = false;     // GUI thread only
int g_curveReaction = 0;       // GUI thread only

bool VideoEffectCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == ID_INTERLACE_INTERPOLATION)
        return easyfx::ToggleInterlaceInterpolation(object);
    return g_before.videoEffectCommand && g_before.videoEffectCommand(arrangement, object, id);
}

int VideoEffectState(const PlayListEntry* object, UINT id) {
    if (id == ID_INTERLACE_INTERPOLATION)
        return easyfx::IsInterlaceInterpolationOn(object) ? 1 : 0;
    return g_before.videoEffectState ? g_before.videoEffectState(object, id) : 0;
}

void OpenEffectDialog(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == ID_EFFECT_CURVES)
        easyfx::OpenEffectCurvesDialog(object);
    else if (g_before.openEffectDialog)
        g_before.openEffectDialog(arrangement, object, id);
    else
        NoteAbsentNeighbour("effect dialogs", id);
}

// The effect curves dialog closes with its object and follows the object that is pressed.
void CurveDialogObjectEvent(TProgramEvent event, ProjektInfo* project, void* subject, intptr_t) {
    auto* object = static_cast<PlayListEntry*>(subject);
    if (event == PE_OBJECT_FREED)
        easyfx::OnCurveObjectGone(project, object);
    else if (event == PE_OBJECT_PRESSED)
        easyfx::OnCurveObjectSwitched(object);
}

void ShowSubPage(int32_t view, const char* button) {
    const char* page = EffectPageForExplorerButton(button);
    if (*page) {
        CEffectPageHost::Get().ShowFloating(page);
        CEffectPageHost::Get().SetView(view);
    } else if (g_before.explorerShowSubPage) {
        g_before.explorerShowSubPage(view, button);
    }
}

} // namespace

const char* EffectPageForExplorerButton(const char* button) {
    static const struct {
        const char* button;
        const char* page;
    } kPages[] = {
        {"IDC_BUTTON_SM_OPTIMIZE_SUB_PAGE", "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE"},
        {"IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE", "IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE"},
        {"IDC_BUTTON_SM_SHARPEN_SUB_PAGE", "IDC_DIALOG_SM_SHARPEN_SUB_PAGE"},
        {"IDC_BUTTON_SM_DISTORTION_SUB_PAGE", "IDC_DIALOG_SM_DISTORTION_SUB_PAGE"},
        {"IDC_BUTTON_SM_3DDIST_SUB_PAGE", "IDC_DIALOG_SM_3DDIST_SUB_PAGE"},
        {"IDC_BUTTON_SM_SIZEPOS_SUB_PAGE", "IDC_DIALOG_SM_SIZEPOS_SUB_PAGE"},
        {"IDC_BUTTON_SM_ARTFILTERS_SUB_PAGE", "IDC_DIALOG_SM_ARTFILTERS_SUB_PAGE"},
        {"IDC_BUTTON_SM_MOVE_SUB_PAGE", "IDC_DIALOG_SM_MOVE_SUB_PAGE"},
        {"IDC_BUTTON_SM_ROTATE_SUB_PAGE", "IDC_DIALOG_SM_ROTATE_SUB_PAGE"},
        {"IDC_BUTTON_SM_COLOR_SUB_PAGE", "IDC_DIALOG_SM_COLOR_SUB_PAGE"},
        {"IDC_BUTTON_SM_CHROMAKEY_SUB_PAGE", "IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE"},
        {"IDC_BUTTON_SM_DECORATE_SUB_PAGE", "IDC_DIALOG_SM_DECORATE_SUB_PAGE"},
    };
    for (const auto& p : kPages)
        if (button && std::strcmp(button, p.button) == 0)
            return p.page;
    return "";
}

void RegisterEasyFxServices() {
    if (g_registered)
        return;
    g_before = GetDocumentNeighbours();
    DocumentNeighbours n = g_before;
    n.videoEffectCommand = &VideoEffectCommand;
    n.videoEffectState = &VideoEffectState;
    n.explorerShowSubPage = &ShowSubPage;
    n.openEffectDialog = &OpenEffectDialog;
    SetDocumentNeighbourServices(&n);
    g_curveReaction = AddProgramEventReaction(PEK_OBJECT, &CurveDialogObjectEvent);
    // The effect copy and the preset writer let the user choose the effects.
    AdvancedEffectSelection::SetHook(&easyfx::ChooseEffectsWithDialog);
    g_registered = true;
}

void UnregisterEasyFxServices() {
    if (!g_registered)
        return;
    DocumentNeighbours n = GetDocumentNeighbours();
    n.videoEffectCommand = g_before.videoEffectCommand;
    n.videoEffectState = g_before.videoEffectState;
    n.explorerShowSubPage = g_before.explorerShowSubPage;
    n.openEffectDialog = g_before.openEffectDialog;
    SetDocumentNeighbourServices(&n);
    RemoveProgramEventReaction(g_curveReaction);
    g_curveReaction = 0;
    AdvancedEffectSelection::SetHook(nullptr);
    easyfx::CloseEffectCurvesDialog();
    CEffectPageHost::Destroy();
    g_registered = false;
}
