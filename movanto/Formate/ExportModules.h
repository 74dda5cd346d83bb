// The exporters of the outside export modules, made by class through the pool of shared modules
// (host set, folder "RegModule"): each returns one new exporter, or null when the module is
// missing, cannot be loaded or refuses the class.
#pragma once

#include "Formate/ExportInterfaces.h"

IWOXVideoExport* CreateWoxMp3sExporter();
IWOXVideoExport* CreateWoxExpExporterWmv();
IWOXVideoExport* CreateWoxExpExporterAvi();
IWOXVideoExport* CreateWoxQtmExporter();
IWOXVideoExport* CreateWoxExpExporterRm();
IWOXVideoExport* CreateWoxExpExporterBmp();
IWOXVideoExport* CreateWoxExpExporterAvi2();
IWOXVideoExport* CreateWoxMcmpegExporter();
IWOXVideoExport* CreateWoxExpExporterWav();
IWOXVideoExport* CreateWoxMpeg4Exporter();
