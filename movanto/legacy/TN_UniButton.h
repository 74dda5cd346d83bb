// The skinned push or toggle button of the tempo dialogs: one of up to four pictures (normal,
// pressed, hover, disabled) and an optional caption; clicks go to the parent as WM_COMMAND like a
// Windows button's (click 0, right click 2, double click 5), optionally repeated while held; a
// help text shows in a static of the parent while the pointer is over it. GUI thread only.
#pragma once

#include <afxwin.h>

#include <memory>
#include <string>

class CDIB;

// Flags of the set-up record.
constexpr int TNB_TOGGLE = 0x0001;
constexpr int TNB_WINDOW_TEXT = 0x0002;
constexpr int TNB_EMBOSSED = 0x0004;
constexpr int TNB_IMAGE_SIZE = 0x0008;
constexpr int TNB_CLICK_ON_PRESS = 0x0010;
constexpr int TNB_DIRECT = 0x0020;
constexpr int TNB_DIRECT_BOTTOM = 0x0040;
constexpr int TNB_DIRECT_RIGHT = 0x0080;
constexpr int TNB_AUTOREPEAT = 0x0100;
constexpr int TNB_PASSIVE = 0x0200;
constexpr int TNB_STRETCHED = 0x0400;
constexpr int TNB_HELP_ARGUMENTS = 0x0800;
constexpr int TNB_KEEP_EXTRA = 0x1000;

struct TN_UniButtonParams {
    int controlId = 0;
    const CString* normalImage = nullptr;
    const CString* pressedImage = nullptr;
    const char* text = "";
    int flags = 0;
    int helpControlId = 0;
    int helpStringId = 0;
    const CString* disabledImage = nullptr;
    COLORREF textColour = 0;
    COLORREF pressedTextColour = 0;
    const char* soundPath = nullptr;
    const CString* hoverImage = nullptr;
    const char* const* helpArguments = nullptr;
    int extra = 0;
    int captionOffsetX = 0, captionOffsetY = 0;
};

// The help string with each "%s" replaced by the next argument; a "%s" without an argument is
// dropped (and told in the trace, once); surplus arguments are ignored.
std::string FormatHelpText(const char* help, const char* const* arguments, long objectId,
                           bool* tooFew = nullptr);

class TN_UniButton : public CStatic {
public:
    TN_UniButton();
    ~TN_UniButton() override;
    TN_UniButton(const TN_UniButton&) = delete;
    TN_UniButton& operator=(const TN_UniButton&) = delete;

    void Init(TN_UniButtonParams params);
    // 0 or 1 for a toggle button, -1 for a push button.
    int GetToggleState() const;
    const std::string& HelpText() const { return m_helpText; }
    const std::string& Caption() const { return m_caption; }
    bool DownLook() const { return m_downLook; }
    // The repeat timer's interval and the ticks before the first repeat.
    static constexpr UINT kRepeatMillis = 180;
    static constexpr int kRepeatFirstTick = 5;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Post(int code);
    void Paint();
    RECT DrawingRect() const;
    bool Inside(POINT p) const;
    void SetHelp(bool on);
    void Left();

    TN_UniButtonParams m_params;
    int m_flags = 0;
    bool m_pressed = false, m_rightPressed = false, m_downLook = false, m_checked = false;
    bool m_noPressedImage = false, m_enabled = true, m_hoverLook = false;
    bool m_soundPlaying = false, m_soundAvailable = false;
    int m_repeatCounter = 0;
    std::string m_caption, m_helpText, m_soundPath;
    std::unique_ptr<CDIB> m_normal, m_pressedImage, m_hover, m_disabled;
};
