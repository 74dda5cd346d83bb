// The main window's marks that the export code sets: an export runs, and newly connected
// camcorders are to be ignored by the device-arrival handling (a DV export to the camcorder runs).
#pragma once

void ExportRunningMark(bool running);
bool IsExportRunning();
void IgnoreNewCamcorders(bool ignore);
bool AreNewCamcordersIgnored();
