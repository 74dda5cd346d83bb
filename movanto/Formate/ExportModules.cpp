/*
 * Makes one exporter object from a named module DLL for each of the create functions. Each of them
 * pairs a DLL name with a class identifier and leaves the work to FromModule, which asks for the
 * IWOXVideoExport interface. Several classes live in the same DLL, so the identifier and not the
 * file name decides which exporter comes back.
 */
#include "Formate/ExportModules.h"

#include "Formate/import/ImportModules.h"

namespace {

DEFINE_GUID(CLSID_WoxMp3sExporter, 0x6295AB64, 0xA05E, 0x43D2, 0x84, 0x55, 0x56, 0xF1, 0x66, 0x2E, 0xA7, 0xB7);
DEFINE_GUID(CLSID_WoxExpWmv, 0x779008D9, 0xBE3E, 0x4779, 0xA3, 0xDD, 0xFE, 0x63, 0xE6, 0xA7, 0x57, 0xBC);
DEFINE_GUID(CLSID_WoxExpAvi, 0x63CF667A, 0x1999, 0x4E86, 0xA3, 0x59, 0x1F, 0xF5, 0x15, 0x54, 0xA6, 0x35);
DEFINE_GUID(CLSID_WoxQtmExporter, 0x54C297F9, 0xC99F, 0x4D38, 0x8B, 0x61, 0x6E, 0x55, 0xA3, 0xB9, 0x68, 0xA8);
DEFINE_GUID(CLSID_WoxExpRm, 0x8279F406, 0x3300, 0x4721, 0xB2, 0xDF, 0xF5, 0x12, 0x3D, 0x53, 0xD7, 0xFD);
DEFINE_GUID(CLSID_WoxExpBmp, 0x357EBBB9, 0x8F38, 0x4279, 0xA7, 0xFF, 0x2C, 0xE9, 0x07, 0x60, 0x22, 0xDD);
DEFINE_GUID(CLSID_WoxExpAvi2, 0x788DF3BC, 0xE362, 0x4736, 0xB4, 0xF2, 0x40, 0x2A, 0x70, 0xF8, 0x2B, 0xAE);
DEFINE_GUID(CLSID_WoxMcmpegExporter, 0x13F8A732, 0x13FE, 0x4740, 0xAD, 0x44, 0xD2, 0xD9, 0x7C, 0x1A, 0x9B, 0xB2);
DEFINE_GUID(CLSID_WoxExpWav, 0x631266BC, 0xC6C2, 0x4D8D, 0x8A, 0xBB, 0x6C, 0x79, 0xB0, 0xB0, 0x28, 0x6C);
DEFINE_GUID(CLSID_WoxMpeg4Exporter, 0xDD1ADC3C, 0x62AE, 0x4F84, 0x8A, 0xF9, 0x8E, 0x42, 0xBE, 0xCB, 0x5F, 0x8C);

// Turns a failure code from the module loader into null, so callers test only the pointer and
// don't learn the reason. The cast from void* is right only because IID_IWOXVideoExport is the
// interface asked for; the two must change together.
IWOXVideoExport* FromModule(const char* file, REFCLSID clsid) {
    void* object = nullptr;
    if (FAILED(CreateInstanceFromModuleDll(file, clsid, IID_IWOXVideoExport, &object,
                                           MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, nullptr)))
        return nullptr;
    return static_cast<IWOXVideoExport*>(object);
}

} // namespace

IWOXVideoExport* CreateWoxMp3sExporter() { return FromModule("woxmp3s.dll", CLSID_WoxMp3sExporter); }
// The functions that load "woxexp.dll" differ only in the class identifier, so a wrong pairing
// here would still compile.
IWOXVideoExport* CreateWoxExpExporterWmv() { return FromModule("woxexp.dll", CLSID_WoxExpWmv); }
IWOXVideoExport* CreateWoxExpExporterAvi() { return FromModule("woxexp.dll", CLSID_WoxExpAvi); }
IWOXVideoExport* CreateWoxQtmExporter() { return FromModule("woxqtm.dll", CLSID_WoxQtmExporter); }
IWOXVideoExport* CreateWoxExpExporterRm() { return FromModule("woxexp.dll", CLSID_WoxExpRm); }
IWOXVideoExport* CreateWoxExpExporterBmp() { return FromModule("woxexp.dll", CLSID_WoxExpBmp); }
IWOXVideoExport* CreateWoxExpExporterAvi2() { return FromModule("woxexp.dll", CLSID_WoxExpAvi2); }
IWOXVideoExport* CreateWoxMcmpegExporter() { return FromModule("woxmcmpeg.dll", CLSID_WoxMcmpegExporter); }
IWOXVideoExport* CreateWoxExpExporterWav() { return FromModule("woxexp.dll", CLSID_WoxExpWav); }
IWOXVideoExport* CreateWoxMpeg4Exporter() { return FromModule("woxmpeg4.dll", CLSID_WoxMpeg4Exporter); }
