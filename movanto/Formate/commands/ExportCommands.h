// The project exporter in the program: the document's export commands (an export type, the DV
// export to the camcorder, the batch export of a type, the batch conversion) reach it, and the export code gets the
// shell's usage counters and the main window's export marks.
#pragma once

void RegisterExportCommands();
void UnregisterExportCommands();
