// The settings dialog of the JPEG-frame video writer: resolution, frame rate, aspect ratio, field
// order, JPEG quality, sound (off, stereo or mono, sample rate) and the two recording corrections.
// A control-state record says per group whether it is shown and enabled (0), disabled (1) or
// hidden (2).
#pragma once

#include "Formate/JpegVideoExport.h"
#include "WOXComboBox.h"

#include <afxdialog.h>

#include <cstdint>

#define IDD_EXPORT_JPEG_CONFIG 1669
#define IDC_JPEG_RESOLUTION 1007
#define IDC_JPEG_RESOLUTION_MORE 3868
#define IDC_JPEG_FRAME_RATE 1006
#define IDC_JPEG_FRAME_RATE_MORE 3869
#define IDC_JPEG_ASPECT 1014
#define IDC_JPEG_ASPECT_MORE 3870
#define IDC_JPEG_FIELD_ORDER 1003
#define IDC_JPEG_JITTER 1015
#define IDC_JPEG_QUALITY_GROUP 949
#define IDC_JPEG_QUALITY_LABEL 945
#define IDC_JPEG_QUALITY 946
#define IDC_JPEG_NO_AUDIO 1013
#define IDC_JPEG_AUDIO_ENCODER 1036
#define IDC_JPEG_AUDIO_FORMAT 1024
#define IDC_JPEG_STEREO 4286
#define IDC_JPEG_MONO 4287
#define IDC_JPEG_SAMPLE_RATE 1008
#define IDC_JPEG_SAMPLE_RATE_MORE 3871
#define IDC_JPEG_SAMPLE_CORRECTION 1016
#define IDC_JPEG_DRIFT 6558
#define IDC_JPEG_DRIFT_HELP 6559

struct JpegConfigControlState {
    uint32_t size; // 20
    uint8_t state[16];
};
static_assert(sizeof(JpegConfigControlState) == 20, "the control-state record is 20 bytes");
// The record's byte offsets of the groups.
enum : int {
    kJpegStateResolution = 4,
    kJpegStateResolutionMore = 5,
    kJpegStateFrameRate = 6,
    kJpegStateFrameRateMore = 7,
    kJpegStateFieldOrder = 8,
    kJpegStateNoAudio = 12,
    kJpegStateSampleRate = 13,
    kJpegStateSampleRateMore = 14,
    kJpegStateChannels = 15,
    kJpegStateAudioEncoder = 16,
    kJpegStateJitter = 17,
    kJpegStateSampleCorrection = 18,
};
JpegConfigControlState DefaultJpegConfigControlState();
uint8_t& JpegConfigStateByte(JpegConfigControlState& record, int offset);

class CExportJpegConfigDlg : public CDialog {
public:
    explicit CExportJpegConfigDlg(CWnd* parent = nullptr);
    // On OK the settings come back edited; the modal result.
    INT_PTR EditSettings(JpegExportSettings* settings, const JpegConfigControlState* state);
    const JpegExportSettings& Settings() const { return m_settings; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnResolutionMore();
    afx_msg void OnFrameRateMore();
    afx_msg void OnAspectMore();
    afx_msg void OnSampleRateMore();
    afx_msg void OnNoAudio();
    afx_msg void OnChannels();
    afx_msg void OnCorrection();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    // Applies a state byte: out of range (or a forced disable of state 0) counts as 1.
    void SetControlState(int id, uint8_t state, bool enabled);
    void RefreshAudio();
    void RefreshCorrections();
    void ShowQuality();
    uint16_t Channels() const;
    uint32_t SampleRateOfSettings() const;

    JpegExportSettings m_settings;
    JpegConfigControlState m_state;
    CWOX_DataSortedComboBox m_resolution, m_frameRate, m_aspect, m_fieldOrder, m_sampleRate;
    int m_channelIndex = 0; // 0 stereo, 1 mono
};
