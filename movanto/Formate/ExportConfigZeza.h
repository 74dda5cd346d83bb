// The easy export configurator: turns a job that asks for configuration (mode flag 0x1000000)
// into a job with a ready exporter (mode flag 0x8000000). The exporter gets the state remembered
// from the last export of its kind (registry, HKCU Software\<company>\<internal
// name>\ExportConfigurator) or the job's preset; the user's choices are remembered there again.
#pragma once

#include "Formate/ExportInterfaces.h"
#include "Formate/ExportJob.h"

#include <cstdint>
#include <string>

// Job output flags read by the configurator.
#define EJO_ANTI_FLICKER 0x1u
#define EJO_NO_DIALOG_ITEMS 0x80u
#define EJO_NO_DIALOG 0x100u

// "exp-0x%x-0x%x" of an export type and sub-type.
std::string FormatExporterKeyName(uint32_t type, uint32_t subType);
// The configurator key; false (and nothing stored) when the company or internal name is empty.
bool GetExportConfiguratorKey(std::string* key);
bool GetDialogItemsKey(std::string* key);
HRESULT DeleteDialogItemsKey();
HRESULT DeleteExportConfiguratorKey();
// The remembered state of one type and sub-type and the dialog items go.
HRESULT ResetExporterSettingsKey(uint32_t type, uint32_t subType);
uint32_t ReadExportRange();
uint32_t ReadOverwrite();
std::string ReadLastFile();
bool WriteExportRange(uint32_t mode);
bool WriteOverwrite(uint32_t overwrite);
bool WriteLastFile(const char* path);

// The play-out mode a remembered value gives: the value when it is one of the single-bit modes
// up to 4096 and allowed; 0 for a value that is no mode; the current mode when it is not allowed.
uint32_t RememberedPlayOutMode(uint32_t value, uint32_t allowedMask, uint32_t current);

class CExportConfigZeza {
public:
    CExportConfigZeza();
    virtual ~CExportConfigZeza();
    CExportConfigZeza(const CExportConfigZeza&) = delete;
    CExportConfigZeza& operator=(const CExportConfigZeza&) = delete;

    // The out job is a copy of the in job with a ready exporter (one reference, the caller's).
    virtual HRESULT Configure(const ExportJobParams* in, ExportJobParams* out);
    virtual void SetTitlePrefix(const char* text);

protected:
    virtual void ResetMembers();
    virtual void CopyJob(const ExportJobParams* job);
    virtual void CreateExporter(const ExportJobParams* job);
    virtual void ReleaseExporter();
    virtual bool LoadExporterSettings();
    virtual void SaveExporterSettings();
    virtual void LoadSettings();
    virtual void LoadDialogItems();
    virtual void SaveSettings(bool withLastFile);
    virtual void SaveDialogItems(bool withLastFile);
    virtual bool RemembersPlayOut() const { return true; }
    virtual void ShowConfigurator();

    std::string ExporterKeyName() const;
    std::string DefaultKeyName() const;

    ExportJobParams m_job;
    ExporterStreamInfo m_info;
    bool m_overwrite = false;
    char m_lastPreset[MAX_PATH] = {};
    uint8_t* m_presetData = nullptr;
    uint32_t m_presetSize = 0;
    uint32_t m_defaultPlayOut = 0;
    IWOXVideoExport* m_exporter = nullptr;
    IWOXExportSettings* m_settings = nullptr;
    IWOXStatus* m_status = nullptr;
    std::string m_titlePrefix;
};

// The direct export's variant: works on the caller's job in place, the dialog only on request.
class CExportConfigZezaForDirectExport : public CExportConfigZeza {
public:
    HRESULT ConfigureDirect(char* targetPath, ExportJobParams* job, bool showDialog);
};
