// The dialog "Conversion par lot" in which the user shapes a batch before it runs: the list of
// pending exports, their output format, adding files, duplicating and removing entries, importing
// and exporting batch files, and the shutdown afterwards. Every change goes through the batch.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <afxdialog.h>

#include <cstdint>

class CBatchExporter;

#define IDD_BATCH_CONFIG 8339
#define IDC_BATCH_EXPORT_FILE 8474
#define IDC_BATCH_IMPORT_FILE 8473
#define IDC_BATCH_LIST 196
#define IDC_BATCH_ADD_FILES 8381
#define IDC_BATCH_REMOVE 8382
#define IDC_BATCH_DUPLICATE 8472
#define IDC_BATCH_FORMAT 8383
#define IDC_BATCH_ADVANCED 8391
#define IDC_BATCH_DESCRIPTION 8395
#define IDC_BATCH_SHUTDOWN 8397
#define WM_BATCH_EMPTY_START 0x826

class CBatchExportConfigDialog : public CWOXRuvi_BeautyDialog {
public:
    CBatchExportConfigDialog(CWnd* parent, CBatchExporter* batch);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateControlStates();
    void ShowSelectionFormat();
    void ShowSelectionInfo();
    void RefillList(bool select);
    void AddLinesAfter(int32_t lastBefore, int32_t lastNow);
    void OnFormatChanged();
    void OnAddFiles();
    void OnRemove();
    void OnDuplicate();
    void OnImport();
    void OnExport();
    void OnAdvancedSettings();
    // Pending paints are drawn while a long loop over the selection runs.
    void DispatchPaints();
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

    CBatchExporter* m_batch;
    int32_t m_widestLine = 0;
};
