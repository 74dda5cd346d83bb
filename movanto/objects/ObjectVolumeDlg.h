// The volume popup: a small modeless window with one vertical slider and an "Off" box that sets
// the volume of one audio object, or of every audio object of an arrangement, while the slider
// moves, and closes itself as soon as it loses the activation. GUI thread.
#pragma once

#include "model/Forward.h"

#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"

#include <cstdint>

#define IDD_OBJECT_VOLUME 1013
#define IDC_OBJECT_VOLUME_FADER 810
#define IDC_OBJECT_VOLUME_OFF 988

namespace objectvolume {

// The slider runs from 0 (−40 dB) to 600 (+20 dB) in steps of 0.1 dB; 400 is 0 dB.
constexpr long kSliderMax = 600;
constexpr long kSliderUnity = 400;
// The object's "off" bit and the redraw bit set with it.
constexpr uint32_t kObjectOff = 0x20000u;
constexpr uint32_t kObjectNeedsRedraw = 0x800u;
// The sample kinds whose objects the popup changes.
constexpr uint32_t kAudioKinds = 0x2Bu;

// The level in dB of a stored volume (65535 = 0 dB; a stored 0 counts as 0 dB).
double DbFromVolume(int32_t volume);
// The slider position of a level: clamped to [−40, 20] dB, rounded half away from zero.
long SliderFromDb(double dB);
long SliderFromVolume(int32_t volume);
double DbFromSlider(long position);

} // namespace objectvolume

class CObjectVolumeDlg : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
public:
    // object: the one whose volume is shown; allObjects: the slider and the box act on every
    // audio object of the arrangement. (x, y): the top-left corner on the screen, −1 for none.
    CObjectVolumeDlg(ProjektInfo* arrangement, PlayListEntry* object, bool allObjects, bool showOff, int x, int y);
    ~CObjectVolumeDlg() override;

    BOOL OnInitDialog() override;
    INT_PTR DoModal() override;

    // What a move of the slider to the position does: the level on the popup's objects.
    void ApplySliderPosition(long position);
    // What the "Off" box does.
    void ApplyOff(bool off);

    CWOX_Fader* GetFader() const { return m_fader; }
    PlayListEntry* GetObject() const { return m_object; }
    bool IsAllObjects() const { return m_allObjects; }
    bool IsClosing() const { return m_closing; }
    // From now on the popup deletes itself once its window is gone.
    void SetSelfDelete() { m_selfDelete = true; }

    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnOffClicked();
    DECLARE_MESSAGE_MAP()

private:
    template <class F> void ForEachTarget(F f);
    void PlaceWindow();

    int m_off = 0;
    int m_x = -1;
    int m_y = -1;
    ProjektInfo* m_arrangement = nullptr;
    PlayListEntry* m_object = nullptr;
    CWOX_Fader* m_fader = nullptr;
    bool m_closing = false;
    bool m_modal = false;
    bool m_allObjects = false;
    bool m_showOff = true;
    bool m_selfDelete = false;
};

// Opens the popup for the object, or with a null object for every audio object of the
// arrangement (showing the first one's volume). (x, y) are client coordinates of the parent, or
// of the arrangement's frame window without parent. The popup, or null: without arrangement,
// without any audio object to show, or when its window or skin cannot be made.
CObjectVolumeDlg* OpenObjectVolumePopup(ProjektInfo* arrangement, PlayListEntry* object, CWnd* parent, int x, int y,
                                        bool showOff);
// The same answering 1 when the popup opened, else 0.
int ShowObjectVolumePopup(ProjektInfo* arrangement, PlayListEntry* object, CWnd* parent, int x, int y,
                          bool showOff);

// The arrangement's MDI child frame window, null when it has none.
HWND ArrangementFrameWindow(const ProjektInfo* arrangement);
