// "Paramètres avancés": the capture driver's identification and the driver's own dialogs of the
// current capture device (its property pages, the capture pin's formats, the video and the
// sound crossbar, the tuner). It keeps no settings: every button hands the dialog's window to
// the controller. Opened modally by the capture dialog and the capture engine object.
#pragma once

#include "WOXRuviBeautyDialog.h"

class CDirectShowController;

class CCaptureAdv : public CWOXRuvi_BeautyDialog {
public:
    static constexpr UINT kTemplate = 1011;
    static constexpr const char* kSkinFile = "CCaptureAdv.ini";
    // The option bit that keeps "Format..." hidden (the capture engine's).
    static constexpr int kHideFormatButton = 0x1;
    enum : int {
        kDriverInfo = 1224,
        kPictureButton = 104,
        kFormatButton = 105,
        kVideoInputButton = 106,
        kAudioInputButton = 107,
        kTunerButton = 1449,
        kEncoderButton = 1450,
    };

    explicit CCaptureAdv(CWnd* parent = nullptr);
    ~CCaptureAdv() override;

    // Filled by the opener before DoModal.
    void SetController(CDirectShowController* controller) { m_controller = controller; }
    void SetOptions(int options) { m_options = options; }
    void SetOwnerDialog(CWnd* owner) { m_ownerDialog = owner; }

    BOOL OnInitDialog() override;
    // Escape leaves the dialog as "Annuler" does, also where a skinned control holds the focus
    // (those take every key from the dialog manager).
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPicture();
    void OnFormat();
    void OnVideoInput();
    void OnAudioInput();
    void OnTuner();
    void OnNothing() {}

    // The driver information as the edit shows it (line feeds as CR LF).
    static CString DriverInfoLines(const char* text);

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool IsVfw() const;
    template <typename Call> void AroundGraph(bool always, Call call);

    int m_options = 0;
    CWnd* m_ownerDialog = nullptr;
    CDirectShowController* m_controller = nullptr;
};

// The template of the dialog (registered once).
void RegisterCaptureAdvTemplate();
