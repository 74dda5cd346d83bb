// "Indiquer départ / fin de l'enregistrement": the start and the end of a timed DV recording typed
// as track positions (300 a second) or as time codes, the second group read either as the end
// itself or as the recording's length. Run modally by the DV record dialog; GUI thread only.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <cstdint>

#define IDD_DV_RECORD_TIME 8548

#define IDC_DVTIME_START_ATN_RADIO 8551
#define IDC_DVTIME_START_TC_RADIO 8557
#define IDC_DVTIME_START_ATN 8528
#define IDC_DVTIME_START_HOURS 8530
#define IDC_DVTIME_START_MINUTES 8538
#define IDC_DVTIME_START_SECONDS 8539
#define IDC_DVTIME_START_FRAMES 8531
#define IDC_DVTIME_MODE 8534
#define IDC_DVTIME_END_ATN_RADIO 8552
#define IDC_DVTIME_END_TC_RADIO 8553
#define IDC_DVTIME_END_ATN 8535
#define IDC_DVTIME_END_HOURS 8536
#define IDC_DVTIME_END_MINUTES 8550
#define IDC_DVTIME_END_SECONDS 8555
#define IDC_DVTIME_END_FRAMES 8537

namespace dvtime {
// The second group's meaning, kept as the mode list's item data (the list is sorted, so its
// index says nothing).
constexpr int kEndMode = 0;
constexpr int kLengthMode = 1;
// A typed time-code field (0 hours, 1 minutes, 2 seconds, 3 frames) as it is kept: negatives 0,
// hours above 4 are 4, minutes and seconds above 59 are 59, frames from the whole frame rate on
// are the last frame.
int ClampTimecodeField(int field, int value, double frameRate);
} // namespace dvtime

class CDVRecordTime : public CWOXRuvi_BeautyDialog {
public:
    explicit CDVRecordTime(CWnd* parent);

    void SetStart(int32_t start) { m_start = start; }
    void SetEnd(int32_t end) { m_end = end; }
    void SetFrameRate(double rate) { m_frameRate = rate > 0 ? rate : 25.0; }
    int32_t GetStart() const { return m_start; }
    int32_t GetEnd() const { return m_end; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct Group {
        int atnRadio, tcRadio, atn, fields[4];
    };
    int Mode() const;
    // One group's position from its ATN or its time-code edits, the other edits rewritten.
    int32_t ReadGroup(const Group& group);
    void ShowUnits(const Group& group, int32_t units);
    void ShowTimecode(const Group& group, int32_t units);
    void UpdateStart();
    void UpdateSecond();
    void UpdateAll();

    int32_t m_start = 0;
    int32_t m_end = 0;
    double m_frameRate = 25.0;
    bool m_lengthShown = false;
    bool m_updating = false;
};
