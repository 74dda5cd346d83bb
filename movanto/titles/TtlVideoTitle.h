// The title editor: a modal skinned dialog that edits one title object of an arrangement, its
// rich text (face, size, style, colour, alignment), its position in the picture, its movement
// (roll or ticker), its shadow, outline and 3D, its editing background and its duration. It
// steps to the previous and next title, deletes the title, and everything done while it is open
// is one undo step. GUI thread.
#pragma once

#include "dialogs/SmpteEdit.h"
#include "objects/BasePrevNextDialog.h"

#include "titles/TtlPresetList.h"

#include "WOXFader.h"

#include <memory>
#include <string>

#define IDD_VIDEO_TITLE 876
#define IDC_TTL_APPLY_ALL 197
#define IDC_TTL_SAVE_TEMPLATE 198
#define IDC_TTL_DELETE 250
#define IDC_TTL_HIDDEN 251
#define IDC_TTL_PREVIEW 270
#define IDC_TTL_STOP_TEXT 271
#define IDC_TTL_ALIGN_CENTRE 352
#define IDC_TTL_FONT 399
#define IDC_TTL_COLOUR 400
#define IDC_TTL_AUDIO_INFO 402
#define IDC_TTL_EDIT 794
#define IDC_TTL_MOVE_NONE 802
#define IDC_TTL_ALIGN_LEFT 803
#define IDC_TTL_MOVE_UP 804
#define IDC_TTL_ALIGN_RIGHT 805
#define IDC_TTL_MOVE_DOWN 806
#define IDC_TTL_MOVE_LEFT 807
#define IDC_TTL_MOVE_RIGHT 808
#define IDC_TTL_FADER_VERTICAL 810
#define IDC_TTL_FADER_HORIZONTAL 811
#define IDC_TTL_CENTRE 820
#define IDC_TTL_SHADOW 833
#define IDC_TTL_OUTLINE 834
#define IDC_TTL_3D 835
#define IDC_TTL_LENGTH 1075
#define IDC_TTL_LENGTH_SPIN 1076
#define IDC_TTL_ADVANCED 4226
#define IDC_TTL_FRAME 4252
#define IDC_TTL_PRESET_AREA 4225
#define IDC_TTL_PRESET_GROUP 1247
#define IDC_TTL_FILE_INFO 6106
#define IDC_TTL_UNDO_STEP 6363

#define IDS_TTL_MOVEMENT_REFUSED 6218
#define IDS_TTL_LENGTH_QUESTION 6111
#define IDS_TTL_UNKNOWN_ARTIST 3613

// Timers of the dialog.
#define IDT_TTL_PLAY 1
#define IDT_TTL_TEXT_CHANGE 2

class CAnimateCtrl;

class CVideoTitle : public CObjectPrevNextDialog, public CWOX_FaderListener {
public:
    explicit CVideoTitle(CWnd* parent = nullptr);
    ~CVideoTitle() override;

    BOOL OnInitDialog() override;
    // Loads the current object into the controls; the object stepped away from takes the typed
    // length and becomes the last-used style.
    BOOL MarkVisited(PlayListEntry* previous) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

    // --- The handlers (also driven by tests) ---
    void OnTextChanged();
    void OnTextTimer();
    void OnLengthChanged();
    void OnMovement(UINT id);
    void OnAlignment(UINT id);
    void OnEffect(UINT id);
    void OnColour();
    void OnDelete();
    void OnUndoStep();
    // A template of the list applied to the title (its length question first).
    void ApplyPreset(const std::string& path);
    // The music under the title: its title, album and artist edited, and on request the title's
    // text made of them.
    void OnAudioInfo();
    // The advanced settings; on OK the effect boxes and the background follow them.
    void OnAdvanced();
    // The file information of the music under the title; on OK the length controls follow.
    void OnFileInfo();
    // The font dialog for the selection (or the whole text).
    void OnFont();
    // The title's style saved as a template file (the list filled again).
    void OnSaveTemplate();
    // OK, then every other title of the arrangement takes this one's style and keeps its text.
    void OnApplyToAll();
    // x and y each applied only within 0..1; the faders follow.
    void SetPosition(double x, double y, bool refresh);
    // The editing background: white or black; forced also when the flag word already says so.
    void SwitchBackground(bool white, bool force);

    // --- State ---
    const std::string& GetDisplayName() const { return m_displayName; }
    bool IsDeleted() const { return m_deleted; }
    bool IsTextChanged() const { return m_textChanged; }
    bool IsTextChangePending() const { return m_textPending; }
    int32_t GetSpinSeconds() const { return m_seconds; }
    int GetMovementChoice() const { return m_movementChoice; }
    int GetAlignmentChoice() const { return m_alignmentChoice; }
    bool IsPreviewAvailable() const { return m_previewAvailable; }
    // The times the text was stored into the record and re-rendered.
    int GetRenderCount() const { return m_renders; }
    // The colour the colour button holds (the selection's, or the one chosen for it).
    COLORREF GetButtonColour() const { return m_colour; }
    void SetButtonColour(COLORREF colour) { m_colour = colour; }
    CWnd* GetEdit() { return GetDlgItem(IDC_TTL_EDIT); }
    ttl::CTitlePresetList& Presets() { return m_presets; }
    // The movement clip beside a movement button (0 bottom to top, 1 top to bottom, 2 to the left,
    // 3 to the right), or null when it could not be made.
    CAnimateCtrl* Animation(int index) const { return index >= 0 && index < 4 ? m_animations[index].get() : nullptr; }
    CSmpteEdit& LengthEdit() { return m_length; }
    // The typed length in samples.
    int64_t GetTypedLength();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg LRESULT OnPresetNotify(WPARAM code, LPARAM data);
    afx_msg void OnSelectionNotify(NMHDR* header, LRESULT* result);
    void OnSelectionChanged();
    DECLARE_MESSAGE_MAP()

private:
    void LoadObjectIntoControls();
    void UpdateLengthControls();
    void SynchroniseFormatControls();
    void Refresh(bool reapplyPosition, bool play, bool middle);
    void StoreText();
    void StopPlayback();
    void SetWrapping(bool wrap);
    void EnableAlignment(bool enable);
    void ApplyToSelection(void (*apply)(HWND edit, void* context), void* context);
    void UpdateDisplayName();
    int Background() const;
    void CreateAnimations();
    void DestroyAnimations();

    ttl::CTitlePresetList m_presets;
    std::unique_ptr<CAnimateCtrl> m_animations[4];
    CWOX_Fader* m_vertical = nullptr;
    CWOX_Fader* m_horizontal = nullptr;
    CSmpteEdit m_length;
    bool m_previewAvailable = false;
    bool m_textChanged = true;
    bool m_loading = false;
    bool m_textPending = false;
    bool m_playing = false;
    bool m_deleted = false;
    bool m_guard = false;
    bool m_extended = false;
    int64_t m_baseLength = -1;
    int32_t m_seconds = -1;
    int m_movementChoice = 0;
    int m_alignmentChoice = 0;
    int m_frameCounter = 0;
    double m_frameRate = 25.0;
    int m_renders = 0;
    COLORREF m_colour = 0xFFFFFF;
    std::string m_displayName;
    std::string m_previewText, m_stopText;
};
