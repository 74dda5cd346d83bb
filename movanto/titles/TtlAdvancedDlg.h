// The advanced title settings: shadow, outline and 3D with their colours and sizes, the outline
// fill, font smoothing and the editing background of one title object. The object changes while
// the dialog is open; Cancel puts the values it had back. Also the defaults an effect gets when
// it is switched on. GUI thread.
#pragma once

#include "model/Forward.h"

#include "WOXRuviBeautyDialog.h"

#include <cstdint>
#include <string>

#define IDD_TITLE_ADVANCED 4170
#define IDC_TTLA_HIGH_RESOLUTION 2220
#define IDC_TTLA_SMOOTHING 832
#define IDC_TTLA_WHITE 814
#define IDC_TTLA_BLACK 815
#define IDC_TTLA_SHADOW 833
#define IDC_TTLA_OUTLINE 834
#define IDC_TTLA_3D 835
#define IDC_TTLA_SHADOW_COLOUR 840
#define IDC_TTLA_OUTLINE_COLOUR 841
#define IDC_TTLA_3D_COLOUR 842
#define IDC_TTLA_OUTLINE_WIDTH 843
#define IDC_TTLA_SHADOW_X 844
#define IDC_TTLA_SHADOW_Y 846
#define IDC_TTLA_3D_X 847
#define IDC_TTLA_3D_Y 848
#define IDC_TTLA_FILLED 854
#define IDC_TTLA_SPIN_SHADOW_X 957
#define IDC_TTLA_SPIN_SHADOW_Y 958
#define IDC_TTLA_SPIN_OUTLINE 959
#define IDC_TTLA_SPIN_3D_X 960
#define IDC_TTLA_SPIN_3D_Y 961

// Effect kinds of ApplyTitleEffectDefaults.
enum TitleEffectKind { kTitleShadow = 0, kTitleOutline = 1, kTitle3D = 2 };
// A colour equal to the editing background becomes its opposite, sizes of 0 get their default.
void ApplyTitleEffectDefaults(PlayListEntry* object, TitleEffectKind kind);

// A typed value cleaned and clamped: digits, and "+" or "-" first, stay. The value, and the text
// the edit is to show when it must change (empty: keep it). An empty text keeps `current`.
struct ClampedValue {
    int value;
    std::string rewrite;
};
ClampedValue ClampEditValue(const std::string& text, int min, int max, int current);
// Digits accumulate, a leading "-" makes the value negative, "." or "," ends it.
int ParseEditInt(const std::string& text);

class CVideoTitleAdvancedDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CVideoTitleAdvancedDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    PlayListEntry* m_object = nullptr;
    int m_background = 1; // 0 white, 1 black
    // The colours the three colour buttons hold.
    COLORREF m_buttonColour[3] = {};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillControls();
    void EnableEffect(int check);
    void OnValueEdited(int edit);
    int SpinPosition(int spin);

    struct Saved {
        uint32_t objectFlags = 0, recordFlags = 0;
        COLORREF shadow = 0, outline = 0, colour3D = 0;
        int32_t filled = 0, shadowX = 0, shadowY = 0, width = 0, x3D = 0, y3D = 0;
    } m_saved;
    bool m_filling = false;
};
