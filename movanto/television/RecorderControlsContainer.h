// The controls container: the skinned window at the bottom of the recorder that hosts one bottom
// bar at a time (the page commands 6611 to 6616 choose it) and the place of the recorder's status
// bar (placeholder 6607). Its outline is cut to the shape of "vcr/BottomBarRegion.bmp": where the
// bitmap is magenta the window is not, and what lies behind shows; without the bitmap the
// container is rectangular.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <memory>

#define IDD_VCR_CONTROLS_CONTAINER 6608
#define IDC_CONTAINER_BAR_AREA 6608
#define IDC_CONTAINER_STATUS_AREA 6607
constexpr int kPageTv = 6611, kPageVcr = 6612, kPageVideos = 6613, kPagePhotos = 6614, kPageMusic = 6615,
              kPageOnline = 6616;

class CRecorder;
class CVideoRecorderBottomBar;

class CVCRControlsContainer : public CWOXRuvi_BeautyDialog {
public:
    CVCRControlsContainer();
    ~CVCRControlsContainer() override;
    static void RegisterTemplate();
    // Made as a child of the recorder; false when the window could not be made.
    bool Create(CWnd* recorder);

    // "vcr/CVCRControlsContainer.ini" and, once, the region of the shape bitmap; false when the
    // description cannot be loaded.
    bool LoadSkinDescription();
    void ApplyWindowRegion();
    // A page command: the page's bar hosted (the page shown again re-shows its bar).
    void OnPageCommand(int id);
    int CurrentPageId() const { return m_currentPageId; }
    CVideoRecorderBottomBar* HostedBar() const { return m_hostedBar.get(); }
    // The status bar's area in the container's client coordinates.
    RECT StatusArea() const;
    void Clear();

    // The bar's band height below the picture is the container's.
    static constexpr int kBarTop = 4, kStatusTop = 70, kStatusHeight = 22;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void PlacePlaceholders();
    void PlaceBar();

    CRecorder* m_recorder = nullptr; // the parent
    int m_currentPageId = 0;
    std::unique_ptr<CVideoRecorderBottomBar> m_hostedBar;
    HRGN m_region = nullptr;
};
