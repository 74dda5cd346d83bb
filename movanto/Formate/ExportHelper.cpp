/*
 * Runs an export from a plain argument list and puts single questions or changes to an exporter's
 * settings. The export path fills one job record and hands it to a local CExport. The settings
 * calls build a zeroed, sized ExportSettingValues and pass it to Ask, which borrows the settings
 * interface for one call and turns a CInfoException into its HRESULT. The field order warning
 * reads the exporter's description first and reaches Ask only when the user picks the first
 * button.
 */
#include "Formate/ExportHelper.h"

#include "Formate/ExportEngine.h"
#include "core/Exceptions.h"
#include "dialogs/FlexReq.h"

#include <cstring>

namespace {

// The exporter's settings interface, or the failure with its text.
IWOXExportSettings* SettingsOf(IWOXVideoExport* exporter) {
    // On success the caller owns one reference and must release it; the failures leave by
    // exception, so the result is never null.
    if (!exporter)
        throw CInfoException(E_FAIL, "NULL == pExporter");
    IWOXExportSettings* settings = nullptr;
    const HRESULT hr = exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings));
    if (FAILED(hr))
        throw CInfoException(hr, "QueryInterface failed!");
    if (!settings)
        throw CInfoException(E_FAIL, "NULL == pSettings");
    return settings;
}

// One DoWithSettings question: its result, or the failure with its text.
HRESULT Ask(IWOXVideoExport* exporter, ExportSettingValues* values, uint32_t mode) {
    try {
        IWOXExportSettings* settings = SettingsOf(exporter);
        const HRESULT hr = settings->DoWithSettings(values, mode);
        // Released before the result is tested, because the throw below would otherwise leak the
        // reference.
        settings->Release();
        if (FAILED(hr))
            throw CInfoException(hr, "pSettings->DoWithSettings failed!");
        // S_FALSE passes through as a success, so callers can still tell it from S_OK.
        return hr;
    } catch (const CInfoException& e) {
        e.Log(1, "CExportHelper::SupportAspectRatio failed!");
        return e.GetResult();
    }
}

} // namespace

HRESULT ExportArrangement(ProjektInfo* project, ExporterFactory factory, uint32_t titleId,
                          const char* extension, int32_t prepareMode, uint32_t exporterFlags,
                          const char* targetFile, bool switchFlag, uint32_t modeFlags,
                          IWOXUserInterfaceCallback* callback) {
    ExportJobParams job;
    // The defaults come first; the assignments below then replace only what the caller supplies.
    InitExportJobParams(&job);
    job.ejp_pProject = project;
    job.ejp_pfnCreateExporter = factory;
    job.ejp_TitleId = titleId;
    job.SetExtension(extension);
    job.ejp_PrepareMode = prepareMode;
    job.ejp_ExporterFlags = exporterFlags;
    job.SetTargetFile(targetFile);
    // The switch can only add its bit: with switchFlag false, an EJM_SWITCH already in modeFlags
    // stays set.
    job.ejp_ModeFlags = modeFlags | (switchFlag ? EJM_SWITCH : 0u);
    job.ejp_pUserInterface = callback;
    CExport run;
    return run.Run(&job);
}

HRESULT CExportHelper::SupportAspectRatio(IWOXVideoExport* exporter) {
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    const HRESULT hr = Ask(exporter, &v, ESV_CHECK | ESV_CAPABILITIES);
    if (FAILED(hr))
        return hr;
    // 0x400 in esv_AutoAspect gives S_OK, 0 gives S_FALSE. Both pass SUCCEEDED, so compare the
    // exact value.
    return (v.esv_AutoAspect & ESV_AUTO_ASPECT_ON) ? S_OK : S_FALSE;
}

HRESULT CExportHelper::SetAspectRatio(IWOXVideoExport* exporter, double ratio) {
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    v.esv_AspectRatio = ratio;
    // ESV_CHECK, not ESV_SET, goes with the aspect group: 1 | 1024 = 0x401.
    return Ask(exporter, &v, ESV_CHECK | ESV_ASPECT);
}

HRESULT CheckCaptureInterlaceAndShowWarning(IWOXVideoExport* exporter) {
    if (!exporter)
        return E_FAIL;
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_ALL;
    const HRESULT hr = exporter->GetExportInfo(&info, nullptr);
    if (FAILED(hr))
        return hr;
    // The two records number field orders differently: 2 here is bottom field first, while 2 in
    // esv_Interlace below is top field first.
    if (info.vsi_FieldOrder != 2)
        return S_OK;
    CFlexReq req(nullptr, 2);
    req.SetCheckMode(2, "DONT_SHOW_AGAIN_CheckCaptureInterlaceAndShowWarning");
    req.SetText(
        "La mauvaise qualité d'affichage (scintillement sur la TV) est due aux paramètres actuels. Raison : "
        "la zudir de demi-images est configurée avec l'option « Champ bas d'abord ». Cependant, la plupart "
        "des "
        "enregistreurs produisent du matériel vidéo avec l'option « Champ haut d'abord ». Cliquez sur "
        "« Corriger » pour ajuster la série de demi-images (recommandé) ou sur « Ignorer » pour continuer "
        "avec les paramètres actuels.");
    req.SetButtonText(0, "Corriger");
    req.SetButtonTextID(1, 1089);
    // Declining returns the same S_OK as an exporter that needed no warning.
    if (req.DoModal() != 0)
        return S_OK; // "Ignorer"
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    v.esv_Interlace = 2;
    return Ask(exporter, &v, ESV_SET | ESV_INTERLACE);
}
