// Filling a rubber curve automatically: the creation dialog (a periodic pattern or the object's
// own audio level), its options dialog (levels, portions and phase of the pattern), the choices
// remembered for the rest of the run, and the generator that lays the curve from them.
// GUI thread.
#pragma once

#include "model/Forward.h"

#include <afxdialog.h>
#include <afxwin.h>

#include <cstdint>

struct RubberCurve;

#define IDD_CREATE_RUBBER 555
#define IDD_RUBBER_OPTIONS 535

// The creation dialog's controls.
#define IDC_RUBBER_KIND_PATTERN 610
#define IDC_RUBBER_KIND_AUDIO 609
#define IDC_RUBBER_SCALE_PEAK 449
#define IDC_RUBBER_SHAPE_FIRST 613 // 613, 240, 241, 242
#define IDC_RUBBER_PERIOD_FIRST 611 // 611, 239, 238, 612
#define IDC_RUBBER_OPTIONS 619
// The radio buttons of the shapes and of the periods, by index.
inline constexpr int kRubberShapeIds[4] = {613, 240, 241, 242};
inline constexpr int kRubberPeriodIds[4] = {611, 239, 238, 612};

// The options dialog's edits and spin controls.
#define IDC_RUBBER_FIRST_PORTION 187
#define IDC_RUBBER_SECOND_PORTION 618
#define IDC_RUBBER_HIGH_LEVEL 186
#define IDC_RUBBER_LOW_LEVEL 616
#define IDC_RUBBER_PHASE 190
#define IDC_RUBBER_SPIN_HIGH 615
#define IDC_RUBBER_SPIN_LOW 617
#define IDC_RUBBER_SPIN_PHASE 619

namespace rubbercreation {

// The nine choices of a creation dialog, in the order the dialog keeps them.
struct Choices {
    int32_t kind = 0;   // 0 pattern, 1 follow the audio level
    int32_t scaleToPeak = 0;
    int32_t shape = 0;  // 0 rectangle, 1 triangle, 2 rising saw, 3 falling saw
    int32_t period = 3; // 0 an eighth, 1 a quarter, 2 a half, 3 a whole bar
    int32_t lowLevel = 0;   // percent of full scale
    int32_t highLevel = 100;
    int32_t secondPortion = 0; // percent of the period
    int32_t firstPortion = 0;
    int32_t phaseOffset = 0; // percent of the period, -50 .. 50
};

// The curve value of a level in percent: 0 % is -32768, 100 % is 32767 (full scale both ways).
int32_t CurveValueOfLevel(int32_t percent);

// The remembered choices: filled by a confirmed creation dialog, empty at program start.
bool HasRememberedChoices();
const Choices& RememberedChoices();
void ForgetRememberedChoices();

// What an edit of one portion does to the other: when both add up to more than 100, the other
// one becomes 100 minus the edited one. True when the other one changed.
bool FitPortions(int32_t edited, int32_t& other);

// The pattern's period in samples: a whole bar of four beats at the tempo, divided by 8, 4, 2
// or 1 for the period choice 0 .. 3. 0 for a rate or tempo that is not positive.
int32_t PatternPeriodSamples(int32_t sampleRate, double bpm, int32_t periodChoice);

// One point of a generated curve: a point position relative to the start and a curve value.
struct CurvePoint {
    int32_t position;
    int32_t value;
};

// The points of the pattern over [0, length): period after period from the phase offset, each
// split into the first portion, the second portion and the rest (both portions 0: halves).
// Returns the number written, at most capacity.
int32_t LayPattern(const Choices& c, int32_t period, int32_t length, CurvePoint* out, int32_t capacity);

} // namespace rubbercreation

class CCreateRubberDialog : public CDialog {
public:
    CCreateRubberDialog(CWnd* parent, int audioAllowed);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    rubbercreation::Choices m_choices;
    int m_audioAllowed = 0;

protected:
    afx_msg void OnPatternClicked();
    afx_msg void OnAudioClicked();
    afx_msg void OnOptionsClicked();
    DECLARE_MESSAGE_MAP()
};

class CRubberOptionsDialog : public CDialog {
public:
    explicit CRubberOptionsDialog(CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    int m_firstPortion = 0;
    int m_secondPortion = 0;
    int m_highLevel = 0;
    int m_lowLevel = 0;
    int m_phaseOffset = 0;

protected:
    afx_msg void OnFirstPortionChanged();
    afx_msg void OnSecondPortionChanged();
    DECLARE_MESSAGE_MAP()

private:
    void FitOther(int editedId, int otherId);
    bool m_fitting = false;
};

// Registers templates 555 and 535 (once).
void RegisterRubberCurveTemplates();

// Runs the creation dialog for the object's curve and, on OK, fills the curve from the choices:
// the pattern over the object, or the object's audio level at 50 points a second. The audio
// choice is offered when the object's sample holds sound. True when the curve was filled.
bool GenerateRubberCurve(ProjektInfo* arrangement, PlayListEntry* object, RubberCurve* curve);
// The same without the dialog, from given choices (the generator's own entry).
bool FillRubberCurve(ProjektInfo* arrangement, PlayListEntry* object, RubberCurve* curve,
                     const rubbercreation::Choices& choices);
