// The lines of the main screen's effect area: the length edit (an object's length, or the length
// of the transition into it), the transition-length line, and the previous/next row under the
// effect pages with the object's name, its length and the effect menu.
#pragma once

#include "easyfx/NonModalObjectDialog.h"
#include "objects/BasePrevNextDialog.h"

#include "WOXEdit.h"

#include <string>

#define IDD_EASYFX_PREVNEXT_ROW 7827
#define IDD_EASYFX_FADES_LINE 7966

// A typed length in seconds ("2,5" reads as 2.5): trimmed, above 0; false otherwise.
bool ParseTypedSeconds(const char* text, double* seconds);
// A length as the edit shows it: "%0.0f s" when idle, "%0.1f" while it is edited.
std::string FormatLengthText(double seconds, bool idle);

class CZezaFx_LengthEdit : public CWOX_Edit {
public:
    enum Mode { kObjectLength = 0, kTransitionLength = 1 };
    explicit CZezaFx_LengthEdit(Mode mode) : m_mode(mode) {}

    void Bind(PlayListEntry* object, ProjektInfo* arrangement);
    void Unbind() { Bind(nullptr, nullptr); }
    // Sets the typed length; invalid text changes nothing. The display is refreshed in every case.
    bool CommitLength();
    void ShowLength(bool idleFormat);
    bool IsModified() const;
    // The length shown: the object's, or that of the transition into it (0 unbound).
    int32_t ShownSamples() const;
    // The clip whose transition leads into the object (null: none).
    static PlayListEntry* TransitionClip(PlayListEntry* object);
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    ProjektInfo* m_arrangement = nullptr;
    PlayListEntry* m_object = nullptr;
    std::string m_shownText;
    Mode m_mode;
};

// The transition-length line of the transition view.
class CZezaFx_LengthEditDialog : public CNonModalObjectDialog {
public:
    enum : UINT { IDC_LENGTH = 4442, IDC_LENGTH_DIALOG = 4471, IDC_REMOVE = 4571 };
    CZezaFx_LengthEditDialog();
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void BindObject(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag) override;
    void RefreshControls() override;
    void OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                       intptr_t parameter) override;
    CZezaFx_LengthEdit& LengthEdit() { return m_lengthEdit; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CZezaFx_LengthEdit m_lengthEdit{CZezaFx_LengthEdit::kTransitionLength};
};

// The previous/next row under the effect pages.
class CZezaFx_PrevNextRow : public CBasePrevNextDialog<CNonModalObjectDialog> {
public:
    enum : UINT {
        IDC_OBJECT_LENGTH = 8237,
        IDC_LENGTH = 1244,
        IDC_HIDE_OVERVIEW = 8979,
        IDC_SHOW_OVERVIEW = 8980,
        IDC_EFFECT_MENU = 9075
    };
    CZezaFx_PrevNextRow();
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void RefreshControls() override;
    BOOL MarkVisited(PlayListEntry* previous) override;
    BOOL InitPrevNext(ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask, uint32_t flags,
                      CMapPtrToPtr* visited) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // "Appliquer à tous": the first registered page copies its effects (asking first when more
    // than one object qualifies). False without a registered page.
    bool ApplyToAll();
    CZezaFx_LengthEdit& LengthEdit() { return m_lengthEdit; }

protected:
    // The row is part of the main screen: Enter and Escape do not close it.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void ShowEffectMenu();
    CZezaFx_LengthEdit m_lengthEdit{CZezaFx_LengthEdit::kObjectLength};
};
