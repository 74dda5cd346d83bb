// The composer's dialog: modeless, at most one open, on the current arrangement. It lists the
// installed styles and the emotions of the chosen one, places emotions at the START marker,
// creates the music through the engine and its bridge, plays an emotion's preview; "Appliquer"
// keeps the music as one step of the undo history, "Annuler" leaves the arrangement as it was.
// GUI thread only.
#pragma once

#include "WOXFader.h"
#include <afxcmn.h>
#include "WOXRuviBeautyDialog.h"

#include "model/Forward.h"

#include <memory>
#include <string>
#include <vector>

struct SStyleInfo;
class CECAWrapper;

#define IDD_COMPOSER 6351
#define IDC_ECA_STYLES 1002
#define IDC_ECA_EMOTIONS 1003
#define IDC_ECA_AUTO_PREVIEW 1004
#define IDC_ECA_PREVIEW 1005
#define IDC_ECA_VARY_SELECTED 1006
#define IDC_ECA_CREATE 3
#define IDC_ECA_ADD_EMOTION 5765
#define IDC_ECA_REMOVE_EMOTION 5766
#define IDC_ECA_POS_SLIDER 6048
#define IDC_ECA_POS_TEXT 6049
#define IDC_ECA_BETWEEN_MARKERS 6050
#define IDC_ECA_AUTO_ADJUST 6054
#define IDC_ECA_WAITING 6058

// The mark of the draw mode an arrangement shows while the composer is open on it (a bit of the
// draw-mode property table).
#define DRAWMODE_COMPOSER_OPEN 0x8ull

class CEmotionControlDlg : public CWOXRuvi_BeautyDialog {
public:
    CEmotionControlDlg(ProjektInfo* arrangement, CWnd* parent);
    ~CEmotionControlDlg() override;
    static void RegisterTemplate();

    ProjektInfo* Arrangement() const { return m_arrangement; }
    // The style names in list order, and the emotions shown for the chosen style.
    const std::vector<SStyleInfo*>& Styles() const { return m_styles; }
    // Fills the style list again from the style root.
    void FillStyleList();
    // The combo box's change: the emotions of the chosen style in the user's language.
    void OnStyleChanged();
    // The commands of the dialog's buttons.
    void OnAddEmotion();
    void OnRemoveEmotion();
    void OnCreate();
    void OnPreview();
    void OnAutoPreview();
    void OnEmotionChanged();
    bool PreviewPlaying() const { return m_previewPlaying; }
    void OnBetweenMarkers();
    void OnVarySelected();
    CECAWrapper* Bridge() const { return m_bridge; }
    bool Composed() const { return m_composed; }
    // The position fader (null before the window exists).
    CWOX_Fader* PositionFader() const { return m_fader; }
    // The fader moved by the user: the START marker goes there (playback stops at the end).
    void OnPositionFader(long position);
    // The fader and the time code follow the play position (a negative one changes nothing).
    void ShowPosition(int32_t position);
    BOOL PreTranslateMessage(MSG* msg) override;
    // While the dialog is open the arrangement's draw mode carries the composer's mark.
    void MarkDrawMode();
    int32_t MarkedDrawMode() const { return m_markedDrawMode; }
    // The program's icon the dialog shows (its window icons, the minimised picture, the drag
    // icon); null when the program has none.
    HICON Icon() const { return m_icon; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy();
    // Minimised, the dialog shows its icon centred on the icon's background; else painting only
    // validates (the skin paints the background).
    void OnPaint();
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    const SStyleInfo* ChosenStyle() const;
    int SelectedEmotion() const;
    void ApplySelectedStyle();
    void UpdateRange();
    // The limits of the selected emotion in the arrangement's samples, -1 where none.
    void EmotionLimits(int32_t* minimum, int32_t* maximum) const;
    void AutomaticPlacement();
    // After an emotion at the position (-1: at the cursor): the START marker goes on to the first
    // picture about a minute later, within the emotion's limits and the range.
    void MoveStartToNextEmotion(int32_t position);
    // Beside the media explorer: the bottom right corners meet when the explorer's lies further.
    void PlaceBesideExplorer();
    bool HasEmotions() const;
    void StopPreviewIfPlaying();

    struct FaderListener : CWOX_FaderListener {
        explicit FaderListener(CEmotionControlDlg* d) : dialog(d) {}
        void OnFaderPositionChanged(const CWOX_Sender&, long position, bool) override {
            dialog->OnPositionFader(position);
        }
        CEmotionControlDlg* dialog;
    };

    ProjektInfo* m_arrangement;
    CECAWrapper* m_bridge = nullptr;
    CToolTipCtrl m_toolTips;
    CWOX_Fader* m_fader = nullptr;          // the skin's, else m_ownFader
    std::unique_ptr<CWOX_Fader> m_ownFader; // without a skin description
    FaderListener m_faderListener{this};
    bool m_previewPlaying = false;
    bool m_autoPreview = false;
    bool m_emotionAdded = false;
    bool m_composed = false;
    int32_t m_rangeStart = 0;
    int32_t m_rangeEnd = 0;
    std::vector<SStyleInfo*> m_styles;
    int m_languageIndex = 0;
    int32_t m_markedDrawMode = -1; // the draw mode that carries the mark, -1 none
    HICON m_icon = nullptr;        // the program's, shared: never destroyed here
};

// Opens the composer on the arrangement (brings the open one to the front); false always, as
// the document's command expects.
bool OpenComposer(ProjektInfo* arrangement);
bool IsComposerOpen();
// The play position broadcast: the open composer's fader and time code follow its arrangement.
void UpdateComposerPosition(ProjektInfo* arrangement, int32_t position);
CEmotionControlDlg* GetComposerDialog();
// Closes the open composer without keeping anything.
void CloseComposer();
// Closes it when it is open on that arrangement's project; true then.
bool CloseComposerForProject(ProjektInfo* project);
