// The dialogs of the image scene detection: CSceneRecognitionDialog (900) runs a detection over
// the object's detection range, lists the scenes found with their time codes, shows the frames
// around the selected cut in two monitors, deletes or corrects markers and cuts the object at
// the scenes automatically or one by one; CSceneFourReq (1008) is the question asked for each
// scene when cutting one by one. Both take their look from their skin descriptions; without a
// description the dialog is not shown.
#pragma once

#include "model/Forward.h"

#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"

#include "objects/SceneDetection.h"

#include <cstdint>
#include <string>

#define IDD_SCENE_RECOGNITION 900
#define IDD_SCENE_FOUR_REQ 1008

#define IDC_SCENEFIND_AUTO 399
#define IDC_SCENEFIND_MANUAL 406
#define IDC_SCENE_FIND 197
#define IDC_SR_CLEAR 403
#define IDC_DELETE_THIS 834
#define IDC_SR_CORRECTION 405
#define IDC_SR_ZOOM_OUT 401
#define IDC_SR_ZOOM_IN 402
#define IDC_SLIDER_SENSITIVITY 584
#define IDC_TEXT_SENSITIVITY 978
#define IDC_SR_TXT_MONITOR1 986
#define IDC_SR_TXT_MONITOR2 987
#define IDC_SR_MONITOR1 982
#define IDC_SR_MONITOR2 983
#define IDC_SR_TXT_EXPLAIN 985
#define IDC_TXT_COUNT_CHANGES 984
#define IDC_LIST_SCENES 859
#define IDC_PROG_FIND 979
#define IDC_SR_CHECK_RANGE 1001
#define IDC_SR_CHECK_CUT_SELECTED 1002
#define IDC_SR_CHECK_CUT_ALL 1003
#define IDC_SR_CHECK_CREATE_TAKES 1004
#define IDC_SR_CHECK_DV 8197
#define IDC_SR_HELP 57670
// CSceneFourReq's buttons and answers.
#define IDC_SFR_NEXT 1217
#define SCENE_ANSWER_CUT 10
#define SCENE_ANSWER_NEXT 11
#define SCENE_ANSWER_CUT_ALL 12

// The detection range from the object's timeline span [a, b], the arrangement's START d and
// END c and the range option: the range (timeline positions), the option's text and whether
// the option can be chosen.
struct SceneDetectionRange {
    int32_t from;
    int32_t to;
    UINT optionText;
    bool optionEnabled;
};
SceneDetectionRange ComputeSceneDetectionRange(int32_t a, int32_t b, int32_t d, int32_t c, bool rangeOption);

// A monitor's picture: a 180 x 144 rectangle around the area's centre, the picture fitted with
// the aspect (full width from 1.25 on, else full height), centred.
RECT SceneMonitorRect(const RECT& area, double aspect);
// The aspect a monitor uses: the source's when it lies in [0.1, 10], else width / height.
double SceneMonitorAspect(double sourceAspect, int32_t width, int32_t height);

// The sensitivity fader: position (11 - factor) x 10 in 20..90, the shown value 10 - factor.
long SensitivityFaderPosition(double factor);
double SensitivityFactorFromPosition(long position);
std::string SensitivityText(double factor);

// "%02d:%02d:%02d:%02d" of a sample position at the project's rate and the frame rate.
std::string SceneTimecode(int32_t position, int32_t sampleRate, double frameRate);

class CSceneRecognitionDialog : public CWOXRuvi_BeautyDialog,
                                public CWOX_FaderListener,
                                public ISceneRecognitionListener {
public:
    CSceneRecognitionDialog(CWnd* parent, PlayListEntry* object);
    ~CSceneRecognitionDialog() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

    // ISceneRecognitionListener
    void OnSceneFrame(int32_t p, MarkerListEntry* sceneMarker) override;
    bool CancelRequested() override;

    // What the buttons do (also for the tests).
    void StartDetection();
    void DeleteAllScenes();
    void DeleteSelectedScene();
    void CutAutomatically();
    void CutManually();
    void Correct();
    void UpdateDetectionRange();
    void RefreshList();
    void SelectScene(int32_t position, int32_t index);
    void SetSensitivityPosition(long position);
    void ShowFrames(int32_t position);

    int32_t RangeFrom() const { return m_rangeFrom; }
    int32_t RangeTo() const { return m_rangeTo; }
    int32_t CurrentScene() const { return m_currentScene; }
    int32_t ListCount() const;
    int32_t ListPosition(int32_t index) const;
    bool IsRunning() const { return m_running; }
    bool IsChecked(int id) const;
    void RequestCancel() { m_cancel = true; }
    const RECT& MonitorRect(int i) const { return m_monitor[i]; }

protected:
    void OnOK() override;
    void PostNcDestroy() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnDestroy();
    afx_msg void OnStart() { StartDetection(); }
    afx_msg void OnClear() { DeleteAllScenes(); }
    afx_msg void OnDeleteThis() { DeleteSelectedScene(); }
    afx_msg void OnAuto() { CutAutomatically(); }
    afx_msg void OnManual() { CutManually(); }
    afx_msg void OnCorrection() { Correct(); }
    afx_msg void OnZoomIn() { Zoom(true); }
    afx_msg void OnZoomOut() { Zoom(false); }
    afx_msg void OnCutSelected();
    afx_msg void OnCutAll();
    afx_msg void OnRangeOption() { UpdateDetectionRange(); }
    afx_msg void OnDvOption() { EnableControls(true); }
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void RunImageDetection();
    void RunDvDetection();
    void EnableControls(bool on);
    void ComputeMonitorRects();
    void PaintMonitor(int i, int32_t position);
    void ClearMonitorLabels();
    void SetChecked(int id, bool on);
    void SetItemText(int id, const char* text);
    void SetItemText(int id, UINT textId);
    void Zoom(bool in);
    void PumpMessages();
    // The cut of the current piece at a timeline position (the manual and the automatic cut).
    void CutPiece(int32_t at);
    int32_t SelectedIndex() const;
    int32_t CountAfterRangeStart() const;

    PlayListEntry* m_object = nullptr;
    ProjektInfo* m_arrangement = nullptr;
    ProjektInfo* m_source = nullptr;
    CSceneRecognition m_recognition;
    CWOX_Fader* m_fader = nullptr;
    RECT m_monitor[2] = {};
    int32_t m_shown = -1;
    float m_samplesPerFrame = 1764.0f;
    double m_frameRate = 25.0;
    int64_t m_currentScene = -1;
    int32_t m_rangeFrom = 0;
    int32_t m_rangeTo = 0;
    bool m_running = false;
    bool m_cancel = false;
    bool m_suppressProgress = false;
    PlayListEntry* m_piece = nullptr;
    int32_t m_pieceNumber = 1;
};

class CSceneFourReq : public CWOXRuvi_BeautyDialog {
public:
    explicit CSceneFourReq(CWnd* parent);
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnCut() { EndDialog(SCENE_ANSWER_CUT); }
    afx_msg void OnNext() { EndDialog(SCENE_ANSWER_NEXT); }
    afx_msg void OnCutAll() { EndDialog(SCENE_ANSWER_CUT_ALL); }
    DECLARE_MESSAGE_MAP()
};

// The dialog registered with the templates; the one open now (the engine reports to it).
void RegisterSceneDetectionTemplates();
CSceneRecognitionDialog* GetOpenSceneDialog();
// Runs the dialog modally for the object: IDOK, IDCANCEL, or -1 when it could not be shown.
INT_PTR RunSceneRecognitionDialog(HWND parent, PlayListEntry* object);
// The answer a manual cut gets for each scene: the question dialog unless a test sets another.
using TSceneQuestion = INT_PTR (*)(CWnd* parent);
void SetSceneQuestionForTests(TSceneQuestion question); // null: the dialog
