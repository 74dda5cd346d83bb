// The object length dialog: one duration set with a time-code edit and a slider, either the
// display length of a photo or the length of the crossfade at the end of a visual object, for
// the current object, the other selected objects, the objects between the START and END markers
// or all objects of the first track. Everything done while it is open is one undo step. GUI
// thread.
#pragma once

#include "dialogs/SmpteEdit.h"
#include "objects/BasePrevNextDialog.h"
#include "objects/ObjectLength.h"

#include "WOXFader.h"

#define IDD_OBJECT_LENGTH 1021
#define IDC_OBJECT_LENGTH_SLIDER 584
#define IDC_OBJECT_LENGTH_EDIT 1244
#define IDC_OBJECT_LENGTH_APPLY_ALL 197
#define IDC_OBJECT_LENGTH_UNIT 4308
#define IDC_OBJECT_LENGTH_BETWEEN_MARKERS 8239
#define IDS_OBJECT_LENGTH_CROSSFADE_CAPTION 2726

// The mark the length editor of the effect pages leaves on an object it opened the dialog for.
#define PLE_EDIT_LENGTH_DIALOG 0x80000000u

class CObjectLengthDlg : public CObjectPrevNextDialog, public CWOX_FaderListener {
public:
    enum Mode { kPhotoLength = 0, kCrossfadeLength = 1 };

    explicit CObjectLengthDlg(Mode mode, CWnd* parent = nullptr);
    ~CObjectLengthDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    void ApplyToObject(PlayListEntry* other) override;
    BOOL HasChanges() override { return TRUE; }

    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

    // The edit's length; the slider's position (-1 without slider).
    int64_t GetLength();
    long GetSliderPosition() const { return m_fader ? m_fader->GetPos() : -1; }
    CSmpteEdit& Edit() { return m_edit; }
    const objectlength::Breakpoints& Breakpoints() const { return m_breakpoints; }
    Mode GetMode() const { return m_mode; }

    // What the edit's change and focus loss do: the slider follows the typed length.
    void OnEditChanged();
    // "Appliquer à tous".
    void OnApplyToAll();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Close(bool ok);
    int32_t SnappedLength(uint32_t request);

    CWOX_Fader* m_fader = nullptr;
    long m_sliderMax = objectlength::kSliderMax;
    long m_sliderMin = 0;
    bool m_modal = false;
    Mode m_mode;
    CSmpteEdit m_edit;
    objectlength::Breakpoints m_breakpoints{};
    bool m_syncing = false;
    int32_t m_okLength = -1; // the edit's length as OK read it
};

// The dialog for a photo: false without arrangement or object, or when the object is not a
// picture; else it ran (modally, the selected pictures in reach) and true.
bool OpenObjectLengthDialog(ProjektInfo* arrangement, PlayListEntry* object);
// The dialog for the crossfade at the end of a visual object: false without arrangement or object.
bool OpenTransitionLengthDialog(ProjektInfo* arrangement, PlayListEntry* object);
