// The record that describes one export: what to export, to which exporter and file, the range,
// how the engine works (mode flags) and what it produces (output flags).
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>

struct ProjektInfo;

// ejp_ModeFlags.
#define EJM_VIDEO_PREPASS 0x1u
#define EJM_AUDIO_PREPASS 0x2u
#define EJM_MODULE_40000 0x100u
#define EJM_QUIET 0x40u
#define EJM_NO_POST_ACTIONS 0x80u
#define EJM_REGISTER_FILE 0x200u
#define EJM_SWITCH 0x800u
#define EJM_SMART_COPY_OPTIONS 0x1000u
#define EJM_MONO_LEFT 0x2000u
#define EJM_MONO_RIGHT 0x4000u
#define EJM_NO_AUDIO 0x8000u
#define EJM_NO_VIDEO 0x10000u
#define EJM_NO_PROGRESS_FRAME 0x20000u
#define EJM_DV_SMART_COPY 0x40000u
#define EJM_DV_WHOLE_SEGMENTS 0x80000u
#define EJM_SINGLE_FRAME 0x100000u
#define EJM_MODULE_1000 0x400000u
#define EJM_REMEMBER_SETTINGS 0x800000u
#define EJM_EASY_PREPARE 0x1000000u
#define EJM_KEEP_ASPECT 0x2000000u
#define EJM_ESCAPE_AT_ONCE 0x4000000u
#define EJM_PREPARED 0x8000000u
#define EJM_NO_COLOR_ANNOUNCE 0x20000000u
#define EJM_NO_PROGRESS 0x40000000u
// ejp_OutputFlags.
#define EJO_RENDER_2064 0x1u
#define EJO_OVERWRITE 0x2u
#define EJO_NO_SPLIT_SIZE 0x8u
#define EJO_NO_FILE 0x10u
#define EJO_GOP_COPY 0x20u
#define EJO_CHAPTERS 0x200u
#define EJO_NUMBERED_NAME 0x2000u
// ejp_ExporterFlags added by the engine.
#define EJX_PREPARED 0x20000u
#define EJX_VIDEO_PREPASS 0x40000u
#define EJX_AUDIO_PREPASS 0x80000u
// ejp_RangeMode.
#define EJR_WHOLE 0
#define EJR_MARKERS 1
#define EJR_EXPLICIT 2
// ejp_EndAction.
#define EJE_SHUTDOWN_ON_SUCCESS 1u
#define EJE_SHUTDOWN_ON_FAILURE 2u
#define EJE_SHUTDOWN_ALWAYS 3u

struct ExportJobParams {
    ProjektInfo* ejp_pProject;
    ExporterFactory ejp_pfnCreateExporter;
    IWOXVideoExport* ejp_pExporter;
    uint32_t ejp_TitleId;
    char ejp_szTargetFile[260];
    IWOXUserInterfaceCallback* ejp_pUserInterface;
    char ejp_szExtension[256];
    char ejp_szProgressText[260];
    int32_t ejp_PrepareMode;
    uint32_t ejp_ExporterFlags;
    uint32_t ejp_ModeFlags;
    uint32_t ejp_OutputFlags;
    uint32_t ejp_DialogRestrictions;
    int32_t ejp_RangeMode;
    int64_t ejp_RangeStart;
    int64_t ejp_RangeLength;
    char ejp_Settings[3][260];
    uint32_t ejp_EndAction;
    uint32_t ejp_TransferKind;
    uint32_t ejp_TransferModes;
    char ejp_szAuxText1[260];
    char ejp_szAuxText2[260];
    uint64_t ejp_MaxFileSize;

    // Copy at most the field's length less one and terminate; null empties the field.
    void SetTargetFile(const char* path);
    void SetExtension(const char* text);
    void SetProgressText(const char* text);
    void SetAuxText2(const char* text);
};

void InitExportJobParams(ExportJobParams* job);
