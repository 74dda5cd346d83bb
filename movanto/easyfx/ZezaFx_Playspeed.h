// The playback speed page: the speed of the current video object (and with it its length on the
// timeline) and reverse playback. A video grouped with its sound keeps the sound in step and gets
// the narrower speed range.
#pragma once

#include "easyfx/ZezaFx_Base.h"

#include "dialogs/SmpteEdit.h"

#include <array>

#define IDD_EASYFX_PLAYSPEED 8667

struct SpeedRange {
    float minimum, maximum;
    std::array<const char*, 5> labels; // under the fader: 9130, 9132, 9131, 9133, 9134
};
// The range with or without the audio partner.
const SpeedRange& PlaybackSpeedRange(bool withPartner);

class CZezaFxPlayspeedPage : public CZezaFx_Base_VideoFx {
public:
    enum : UINT {
        IDC_FADER = 8668,
        IDC_LENGTH = 8672,
        IDC_SPEED = 8673,
        IDC_REVERSE = 8704,
        IDC_RESET = 8971
    };
    CZezaFxPlayspeedPage();
    bool LoadSkin() override;
    BOOL OnInitDialog() override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                       intptr_t parameter) override;
    void ApplyExtrasToObject(PlayListEntry* object) override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;
    void OnSliderMoved(UINT faderId, long position) override;
    void OnSliderReleased(UINT faderId) override;
    void OnValueTyped(HWND edit, LPARAM value) override;

    // The speed typed in hundredths (negative: reverse). A speed of 0 is refused.
    bool TypeSpeed(LPARAM hundredths);
    // A length typed into the time-code edit (samples of the arrangement): the speed that gives
    // it. A length of 0 or less, or the object's own length, changes nothing.
    bool TypeLength(int64_t length);
    CSmpteEdit& LengthEdit() { return m_lengthEdit; }
    void ToggleReverse();
    void Reset();
    PlayListEntry* GetPartner() const { return m_partner; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Asks whether the sound partner goes; when told so, ungroups and deletes it. True without
    // partner afterwards.
    bool RemovePartnerForReverse();
    void EvaluatePartner();
    void SetSpeed(PlayListEntry* object, double speed);
    bool Usable() const;
    PlayListEntry* m_partner = nullptr;
    CZezaFxEditFloatValue m_speedEdit;
    // Binds the time-code edit to the arrangement and shows the object's length.
    void BindLengthEdit();
    int64_t ObjectLength() const;
    CSmpteEdit m_lengthEdit;
};
