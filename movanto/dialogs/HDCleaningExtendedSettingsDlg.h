// The deletion assistant's extended settings ("Assistant de suppression - Paramètres avancés"):
// the files to delete, the folders to search and whether their sub-folders are searched, edited
// in the assistant's settings group. "OK" writes the lists back; "Annuler" leaves the group as it
// was. Each list entry carries its full path; the text shown is the path shortened to the list.
#pragma once

#include "dialogs/HDCleaningSettings.h"

#include "WOXRuviBeautyDialog.h"

#define IDD_HDC_EXTENDED_SETTINGS 5326
#define IDC_HDC_EXT_FILES_LABEL 5313
#define IDC_HDC_EXT_FILES 5320
#define IDC_HDC_EXT_FILES_ADD 5309
#define IDC_HDC_EXT_FILES_REMOVE 5314
#define IDC_HDC_EXT_FOLDERS_LABEL 5311
#define IDC_HDC_EXT_FOLDERS 5312
#define IDC_HDC_EXT_FOLDERS_ADD 5310
#define IDC_HDC_EXT_FOLDERS_REMOVE 5316
#define IDC_HDC_EXT_SUBFOLDERS 5335
#define IDC_HDC_EXT_STANDARD 5489
// The radio buttons of the assistant's first page (not on this dialog's template).
#define IDC_HDC_MODE_CHOSEN_FILES 5304
#define IDC_HDC_MODE_OBSOLETE 5305

#define IDS_HDC_SELECT_FILE_TITLE 5314 // "Sélectionner le fichier à supprimer"
#define IDS_HDC_ALL_FILES_FILTER 1540  // "Tous les fichiers (*.*)|*.*||"
#define IDS_HDC_FOLDERS_FOR_FILES 5356
#define IDS_HDC_FOLDERS_FOR_OBSOLETE 5357
#define HDC_SELECT_FILES_FLAGS 0x40001000u

// Registers the dialog's template (once).
void RegisterHDCleaningExtendedSettingsTemplate();

class CHDCleaningExtendedSettingsDlg : public CWOXRuvi_BeautyDialog {
public:
    CHDCleaningExtendedSettingsDlg(HDCleaningSettings* settings, CWnd* parent);
    ~CHDCleaningExtendedSettingsDlg() override;

    BOOL OnInitDialog() override;
    // The lists into the settings group, in list order; then the check box and the end.
    void OnOK() override;

    HDCleaningSettings* GetSettings() const { return m_pSettings; }

protected:
    // The skin description and the caption's font; FALSE when the description is missing (the
    // dialog then keeps the template's plain look).
    virtual BOOL LoadSkin();
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnAddFiles();
    afx_msg void OnRemoveFiles();
    afx_msg void OnAddFolder();
    afx_msg void OnRemoveFolders();
    afx_msg void OnStandard();
    afx_msg void OnModeChanged();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FillLists();
    void ApplyEnablingRule();

    HDCleaningSettings* m_pSettings;
};
