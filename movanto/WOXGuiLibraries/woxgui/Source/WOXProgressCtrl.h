// The library's progress bar: a range, a step and a position, drawn as a filled bar on the skin's
// dark ground. Every change repaints at once, so a bar moved by a long loop on the GUI thread shows.
#pragma once

#include "afxwin.h"

#include <cstdint>

class CWOX_ProgressCtrl : public CStatic {
public:
    // high is taken as low + 1 when it is not above low; the position is clamped again.
    void SetRange32(int32_t low, int32_t high);
    // Answers the old step.
    int32_t SetStep(int32_t step);
    // Clamped to the range.
    void SetPos(int32_t position);
    // Adds the step when the position stays in the range.
    void StepIt();
    int32_t GetPos() const { return m_pos; }
    void GetRange(int32_t& low, int32_t& high) const {
        low = m_low;
        high = m_high;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Repaint();
    int32_t m_low = 0, m_high = 100, m_step = 10, m_pos = 0;
};
