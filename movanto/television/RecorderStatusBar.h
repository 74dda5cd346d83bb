// The recorder's status bar: the strip below the recorder's controls on which the recorder and
// its bars show texts (tool tips of the bar's buttons, the programme, the shuttle rate, the
// recording's progress). A main zone whose text can be lasting or temporary (gone 4 s after it
// was shown unless another replaced it) and two side zones; an empty zone shows " ", a text too
// wide for its zone is cut and ends with "..", a path loses its middle folders.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <functional>
#include <string>

#define IDD_VCR_STATUS_BAR 7079
#define IDC_STATUS_ZONE_MAIN 7060
#define IDC_STATUS_ZONE_EXTRA 7061
#define IDC_STATUS_ZONE_LEFT 7062
#define IDC_STATUS_ZONE_RIGHT 7063
constexpr UINT kStatusTemporaryTimer = 2071;
constexpr UINT kStatusTemporaryMs = 4000;

// The zones of SetText: 2 left, 3 right, 5 clears everything, any other the main zone.
constexpr int kStatusLeft = 2, kStatusRight = 3, kStatusMain = 4, kStatusClear = 5;
// Main-zone flags: lasting, temporary, shown only while no lasting or temporary text is, path.
constexpr int kStatusLasting = 1, kStatusTemporary = 2, kStatusIfFree = 4, kStatusPath = 8;

// The width of a text in pixels.
using StatusTextWidth = std::function<int(const std::string&)>;
// The text fitted to width: unchanged when it fits; else it loses its last 2 characters, gets ".."
// and then loses the character before ".." until it fits or only ".." is left (whole UTF-8
// characters).
std::string FitStatusText(const std::string& text, int width, const StatusTextWidth& measure);

// The texts of the zones and the temporary text's time-out, apart from any window.
class StatusBarTexts {
public:
    // A zone's text fitted to it (zone id, path flag).
    using Fit = std::function<std::string(const std::string& text, int zoneId, bool asPath)>;
    explicit StatusBarTexts(Fit fit) : m_fit(std::move(fit)) {}

    void SetText(std::string text, int zone, int flags);
    // Timer 2071 ran out.
    void TemporaryTimeOut();

    // What a zone shows (7060 to 7063).
    const std::string& Shown(int zoneId) const;
    const std::string& MainText() const { return m_main; }
    // Whether the 4 s time-out runs; the count of its starts (each start restarts it).
    bool TimerRunning() const { return m_timerRunning; }
    int TimerStarts() const { return m_timerStarts; }

private:
    Fit m_fit;
    std::string m_main, m_lasting, m_temporary;
    std::string m_shown[4] = {" ", " ", " ", " "};
    bool m_timerRunning = false;
    int m_timerStarts = 0;
};

class CRecorder;

// The bar's window (template 7079): three static zones in a child strip of the recorder.
class CVCRStatusBarCtrl : public CWOXRuvi_BeautyDialog {
public:
    CVCRStatusBarCtrl();
    static void RegisterTemplate();
    // Made as a child of parent; false when the window could not be made.
    bool Create(CWnd* parent);
    void SetText(std::string text, int zone, int flags);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void ShowZones();
    void PlaceZones(int width, int height);
    std::string Fit(const std::string& text, int zoneId, bool asPath);

    StatusBarTexts m_texts;
    int m_timerStarts = 0;
};
