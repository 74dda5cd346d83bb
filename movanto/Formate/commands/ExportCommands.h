// The project exporter in the program: the document's export commands (an export type, the DV
// export to the camcorder, the batch export of a type, the batch conversion) reach it, and the export code
// gets the shell's usage counters and the main window's export marks.
#pragma once

#include "Formate/ProjectExporter.h"

#include <string>

void RegisterExportCommands();
void UnregisterExportCommands();
// What the person is told when an export command ended: the written files, a cancel during the
// export, a folder that could not be made, or the failure with the target; empty when there is
// nothing to tell (a cancelled settings dialog, a cause the engine told itself).
std::string ExportEndMessage(HRESULT result, const ExportOutcome& outcome);
