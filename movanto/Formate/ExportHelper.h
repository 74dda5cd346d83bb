// Small operations around exports: one call that runs an arrangement's export, the questions to an
// exporter about its aspect ratio, and the warning about bottom-field-first captures.
#pragma once

#include "Formate/ExportJob.h"

// Runs a fresh job (range mode 0, output flags 0, the mode flags given, 0x800 with the switch)
// through a CExport.
HRESULT ExportArrangement(ProjektInfo* project, ExporterFactory factory, uint32_t titleId,
                          const char* extension, int32_t prepareMode, uint32_t exporterFlags,
                          const char* targetFile, bool switchFlag, uint32_t modeFlags,
                          IWOXUserInterfaceCallback* callback);

struct CExportHelper {
    // 1 when the exporter's automatic aspect ratio is off (the user may choose one), 0 when it is
    // on; an error without IWOXExportSettings or when the question fails.
    static HRESULT SupportAspectRatio(IWOXVideoExport* exporter);
    // Asks only: 0 when the exporter accepts the aspect ratio, 1 when not.
    static HRESULT SetAspectRatio(IWOXVideoExport* exporter, double ratio);
};

// A bottom-field-first exporter is offered the top field first ("Corriger"), remembered under
// "DONT_SHOW_AGAIN_CheckCaptureInterlaceAndShowWarning".
HRESULT CheckCaptureInterlaceAndShowWarning(IWOXVideoExport* exporter);
