// Fills the data-sorted combo boxes of the export dialogs from the value reservoirs and reads the
// chosen values back. A fill that fails leaves the box empty and disabled and answers false.
#pragma once

#include "WOXComboBox.h"

#include <cstdint>

class CExportReservoirDlgHelper {
public:
    // The reservoirs' orders installed on a box of each kind.
    static void InstallResolutionOrder(CWOX_DataSortedComboBox* combo);
    static void InstallRealOrder(CWOX_DataSortedComboBox* combo, bool aspect);
    static void InstallSampleRateOrder(CWOX_DataSortedComboBox* combo);

    static bool FillResolutionCombo(CWOX_DataSortedComboBox* combo, int32_t width, int32_t height);
    static bool GetResolutionFromCombo(CWOX_DataSortedComboBox* combo, int32_t* width, int32_t* height);
    static bool FillFrameRateCombo(CWOX_DataSortedComboBox* combo, double rate);
    static bool FillAspectRatioCombo(CWOX_DataSortedComboBox* combo, double ratio);
    static bool GetRealFromCombo(CWOX_DataSortedComboBox* combo, double* value);
    static bool FillInterlaceCombo(CWOX_DataSortedComboBox* combo, int32_t mode);
    static bool GetInterlaceFromCombo(CWOX_DataSortedComboBox* combo, int32_t* mode);
    static bool FillSampleRateCombo(CWOX_DataSortedComboBox* combo, uint32_t rate);
    static bool GetSampleRateFromCombo(CWOX_DataSortedComboBox* combo, uint32_t* rate);
};
