// The small dialogs in which the user types an export value the standard lists do not offer: a
// frame rate, an aspect ratio, a resolution and a sample rate. A value out of range is refused in
// two steps: the first OK only selects it, the second corrects it, a further OK accepts the
// corrected value. The pending correction belongs to one dialog and is cleared when it opens.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <afxdialog.h>

#include <cstdint>
#include <string>

#define IDD_EXPORT_FRAME_RATE 3937
#define IDD_EXPORT_ASPECT_RATIO 3940
#define IDD_EXPORT_RESOLUTION 3868
#define IDD_EXPORT_SAMPLE_RATE 3954
#define IDC_EXPORT_VALUE_EDIT 390
#define IDC_EXPORT_FRAME_RATE_UNIT 5248
#define IDC_EXPORT_WIDTH_EDIT 3869
#define IDC_EXPORT_HEIGHT_EDIT 363
#define IDC_EXPORT_WIDTH_LABEL 4797
#define IDC_EXPORT_HEIGHT_LABEL 4798
#define IDC_EXPORT_VALUE_BACKGROUND 1227
#define IDC_EXPORT_SAMPLE_RATE_BACKGROUND 1226

// What one OK does with a typed value.
enum class ExportValueStep { Accept, Select, Correct };
// The two-step rule: a valid value is accepted; an invalid one is selected when no correction is
// pending (which makes one pending) and corrected when one is (which clears it).
ExportValueStep NextExportValueStep(bool invalid, bool* correctionPending);

// The leading decimal digits of an edit's text (0 for none); false without the edit.
bool ReadDecimalFromEdit(HWND dialog, int id, int32_t* value);
void WriteDecimalToEdit(HWND dialog, int id, int32_t value);
// Gives the edit the focus with its whole text selected and in view.
void SelectEditText(HWND dialog, int id);

// Registers the four templates (done by the dialogs too).
void RegisterExportValueTemplates();

// A skinned dialog with one value edit: the frame-rate and aspect-ratio dialogs.
class CExportQuickConfValueDlg : public CWOXRuvi_BeautyDialog {
public:
    INT_PTR EditValue(double* value);
    double GetValue() const { return m_value; }

protected:
    CExportQuickConfValueDlg(UINT templateId, const char* description, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    virtual std::string Format(double value) const = 0;
    virtual double Parse(const char* text) const = 0;
    virtual bool IsInvalid(double value) const = 0;
    virtual void Correct(double* value) const = 0;

    double m_value = 0;
    bool m_correctionPending = false;
    const char* m_description;
};

class CExportQuickConfFrameRateDlg : public CExportQuickConfValueDlg {
public:
    explicit CExportQuickConfFrameRateDlg(CWnd* parent = nullptr);

protected:
    std::string Format(double value) const override;
    double Parse(const char* text) const override;
    bool IsInvalid(double value) const override;
    void Correct(double* value) const override;
};

class CExportQuickConfAspectRatioDlg : public CExportQuickConfValueDlg {
public:
    explicit CExportQuickConfAspectRatioDlg(CWnd* parent = nullptr);

protected:
    std::string Format(double value) const override;
    double Parse(const char* text) const override;
    bool IsInvalid(double value) const override;
    void Correct(double* value) const override;
};

class CExportQuickConfResDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CExportQuickConfResDlg(CWnd* parent = nullptr);
    INT_PTR EditValue(int32_t* width, int32_t* height);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int32_t m_width = 0, m_height = 0;
    int32_t m_entryWidth = 0, m_entryHeight = 0;
};

class CExportQuickConfSampleRateDlg : public CDialog {
public:
    explicit CExportQuickConfSampleRateDlg(CWnd* parent = nullptr);
    INT_PTR EditValue(uint32_t* rate);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    uint32_t m_rate = 0;
    bool m_correctionPending = false;
};
