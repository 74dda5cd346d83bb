// The movie properties: a movie's name, the event date and the preview picture kept in the
// current disc project (chosen automatically, from a picture file or from a position in the
// movie), with a preview. Modal through ShowMovieProperties, or the third page of the project
// properties.
#pragma once

#include "dialogs/ProjectDateField.h"

#include "WOXComboBox.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"

#include "frames/VideoFrame.h"

#include <afxwin.h>

#include <cstdint>

struct PictureDescription;
struct ProjektInfo;

#define IDD_EPISODE_PROPERTIES 7640
#define IDD_EPISODE_PROPERTIES_EXTENDED 7945
#define IDC_EP_NAME 7728
#define IDC_EP_DATE_EDIT 7650
#define IDC_EP_DATE_DISPLAY 7943
#define IDC_EP_DATE_LABEL 7775
#define IDC_EP_THUMB_AUTO 7724
#define IDC_EP_THUMB_FILE 7725
#define IDC_EP_THUMB_POSITION 7726
#define IDC_EP_PICTURE_PATH 7727
#define IDC_EP_CHOOSE_PICTURE 7866
#define IDC_EP_SLIDER 584
#define IDC_EP_PREVIEW 988
#define IDC_EP_PREVIEW_FRAME 4798
#define IDC_EP_HIDDEN_COMBO1 7641
#define IDC_EP_HIDDEN_COMBO2 7642
#define IDC_EP_HIDDEN_COMBO3 7643

#define IDS_EP_NAME_IN_USE 7730
#define IDS_EP_NAME_AUTOMATIC 7777
#define IDS_EP_CANCEL 1583
#define IDS_EP_PICTURE_TITLE 2699
#define IDS_EP_PICTURE_FILTER 6531
#define IDS_EP_TAB_TITLE 7769
#define IDC_EP_EXTENDED 7944
#define IDC_EP_IMPORT 7867
#define IDC_EP_IMPORT_COUNT 7946
#define IDC_EP_APPLY_STYLE 7949
#define IDC_EP_STYLES 7950
#define IDS_EP_IMPORT_FILTER 7868
#define IDS_EP_IMPORT_TITLE 7869
#define IDS_EP_IMPORT_QUESTION 7947
#define IDS_EP_IMPORT_COUNT 7948
#define IDS_EP_IMPORT_WITH_STYLE 7956
#define IDS_EP_IMPORT_WITHOUT_STYLE 7957

// Extra flag of a project: a missing thumbnail picture may lie in the explorer's episodes folder.
#define PI2_THUMBNAIL_SECOND_FOLDER 0x100000u

// The preview picture settings of a project record: the thumbnail frame last built for it, and
// where the picture comes from. The record owns one reference of its frame: it is released when
// the frame is dropped or replaced and when the record goes; a copy holds a reference of its own.
// A new record is all zero.
struct ProjectThumbnailInfo {
    IWOXVideoFrame* cachedFrame = nullptr;
    int32_t mode = 0; // 0 automatic, 1 picture file, 2 position in the movie
    char file[260] = {};
    int32_t position = 0; // in the movie's samples
    uint32_t flags = 0;   // THUMBNAIL_CHANGED_BY_USER

    ProjectThumbnailInfo() = default;
    ProjectThumbnailInfo(const ProjectThumbnailInfo& other);
    ProjectThumbnailInfo& operator=(const ProjectThumbnailInfo& other);
    ~ProjectThumbnailInfo();
    // Takes over the caller's reference of the frame (null: none) and releases the old one.
    void SetFrame(IWOXVideoFrame* frame);
    // Releases the frame and clears it.
    void DropFrame() { SetFrame(nullptr); }
};
// The picture source (mode, file, position) of a picture description in the record; the record's
// frame and flags stay.
void ThumbnailSourceFromPicture(const PictureDescription& picture, ProjectThumbnailInfo* info);
// Copies the record's mode, file and position into the description when any of them differs:
// true when something was copied.
bool StoreThumbnailSource(const ProjectThumbnailInfo& info, PictureDescription* picture);
// Frees a description's stored thumbnail picture (the next display builds it again); its
// source stays.
void DropPictureThumbnail(PictureDescription* picture);
#define THUMBNAIL_CHANGED_BY_USER 0x1u

// Registers template 7640 (once).
void RegisterEpisodePropertiesTemplate();

class CEpisodeProperties : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNAMIC(CEpisodeProperties)
public:
    explicit CEpisodeProperties(CWnd* parent = nullptr);
    CEpisodeProperties(UINT templateId, ProjektInfo* movie, CWnd* parent);
    ~CEpisodeProperties() override;

    BOOL CreatePage(CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    // The OK processing: 1 when accepted, 0 keeps the dialog open.
    int Apply();
    // Releases the movie's cached preview frame.
    void DropPreviewFrame();

    ProjektInfo* GetMovie() const { return m_pMovie; }
    const ProjectThumbnailInfo& GetThumbnail() const { return m_thumb; }
    int GetThumbnailChoice() const { return m_nThumbChoice; }
    ProjectDateField& GetDateField() { return m_date; }
    const CRect& GetPreviewRect() const { return m_previewRect; }
    IWOXVideoFrame* GetPreviewFrame() const { return m_pPreviewFrame; }

    afx_msg void OnThumbAuto();
    afx_msg void OnThumbFile();
    afx_msg void OnThumbPosition();
    afx_msg void OnChoosePicture();
    afx_msg void OnImportFiles();
    afx_msg void OnApplyStyle();
    afx_msg void OnExtended();

    // Appends chosen media files to the import list (the first choice asks whether the style is
    // to be applied), remembers the first file's folder and shows the count.
    void AddImportFiles(const CStringArray& files);
    const CStringArray& GetImportFiles() const { return m_importFiles; }
    // The import flags of the chosen files: 0x1000, or 0x9000 under the program's option
    // 0x10000000.
    static uint32_t MovieImportFlags();

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDateSetFocus();
    afx_msg void OnDateKillFocus();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void Reset();
    void EnableThumbControls(bool file, bool slider);
    void ShowPictureFile(const char* path);
    // Asks for a picture file; false when cancelled.
    bool ChoosePictureFile();
    void RebuildPreview();
    void PaintPreview(CDC* dc);
    int SliderPosition() const;
    void UpdateImportState();
    // Puts the chosen files into the movie, one by one, with one undo step.
    void ImportChosenFiles();
    // With the apply-style check: the selected style over the imported files' range.
    void ApplyStyleToImportedRange();

    ProjectDateField m_date;
    int m_nCombo[3] = {0, 0, 14};
    int m_nThumbChoice = 0;
    CString m_strName;
    CString m_strText7951;
    CWOX_ComboBox m_styles;
    CString m_strText8211;
    CRect m_previewRect;
    ProjektInfo* m_pMovie = nullptr;
    IWOXVideoFrame* m_pPreviewFrame = nullptr; // one reference
    ProjectThumbnailInfo m_thumb;
    UINT m_nTemplate = IDD_EPISODE_PROPERTIES;
    CStringArray m_importFiles;
    char m_szImportFolder[256] = {};
    int m_bAskOnce = 1;
    int m_bApplyStyle = 0;
};

// Shows the movie properties when forced, or when the movie has no date and neither flag of its
// date block is set; 0 when a shown dialog was not confirmed, else 1.
int ShowMovieProperties(ProjektInfo* movie, int force);
// Clears the project's episodes-folder flag of its thumbnail picture.
void ClearThumbnailSecondFolderFlag(ProjektInfo* project);
