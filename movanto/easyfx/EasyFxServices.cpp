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

CDocumentNeighbourTakeover g_neighbours; // GUI thread only
int g_curveReaction = 0;                 // GUI thread only

bool VideoEffectCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == ID_INTERLACE_INTERPOLATION)
        return easyfx::ToggleInterlaceInterpolation(object);
    const auto before = g_neighbours.Before().videoEffectCommand;
    return before && before(arrangement, object, id);
}

int VideoEffectState(const PlayListEntry* object, UINT id) {
    if (id == ID_INTERLACE_INTERPOLATION)
        return easyfx::IsInterlaceInterpolationOn(object) ? 1 : 0;
    const auto before = g_neighbours.Before().videoEffectState;
    return before ? before(object, id) : 0;
}

void OpenEffectDialog(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == ID_EFFECT_CURVES)
        easyfx::OpenEffectCurvesDialog(object);
    else
        CallDocNeighbour(g_neighbours.Before().openEffectDialog, "effect dialogs", id, arrangement, object,
                         id);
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
    } else if (const auto before = g_neighbours.Before().explorerShowSubPage) {
        before(view, button);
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
    if (!g_neighbours.Take(&DocumentNeighbours::videoEffectCommand, &VideoEffectCommand,
                           &DocumentNeighbours::videoEffectState, &VideoEffectState,
                           &DocumentNeighbours::explorerShowSubPage, &ShowSubPage,
                           &DocumentNeighbours::openEffectDialog, &OpenEffectDialog))
        return;
    g_curveReaction = AddProgramEventReaction(PEK_OBJECT, &CurveDialogObjectEvent);
    // The effect copy and the preset writer let the user choose the effects.
    AdvancedEffectSelection::SetHook(&easyfx::ChooseEffectsWithDialog);
}

void UnregisterEasyFxServices() {
    if (!g_neighbours.GiveBack())
        return;
    RemoveProgramEventReaction(g_curveReaction);
    g_curveReaction = 0;
    AdvancedEffectSelection::SetHook(nullptr);
    easyfx::CloseEffectCurvesDialog();
    CEffectPageHost::Destroy();
}
