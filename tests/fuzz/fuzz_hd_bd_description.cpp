// Blu-ray descriptions are written by hand or by other programs: any file must parse into a
// project or fail with a clean code, and a parsed project must build its navigation files.
#include "FuzzScratchFolder.h"
#include "bluray/BdDescription.h"
#include "bluray/BdProject.h"
#include "bluray/BdmvWriter.h"
#include "support/HdString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The folder is made on the first call only. Later calls give the same path, so each input
// overwrites the file of the one before.
const std::string& DescPath() {
    static const std::string path = fuzzscratch::Folder("fuzz_bd_desc") + "disc.ini";
    return path;
}

// One starting description for each disc type: BDMV with a menu and buttons, AVCHD with a single
// clip, and BDAV with thumbnails and a mark picture.
const char* const kSeeds[] = {
    "[COMMON]\ntype=BDMV\nversion=1.0\nmode=NTSC\nmarksize=160,90\n[root]\nmenus=1\nclips=2\n[FIRSTPLAY]"
    "\nclip=1\n"
    "[MENU_1]\nbackground=bg.m2v\nsubpicture=m.bmp\ntype=animated\nloop=3\ncolortable1=0,0,0\n"
    "colortable2=255,255,255,9\nbuttons=2\nbutton1=10,110,20,60,1,2,1,1,BD_CMD_MOVIE(1,2)\n"
    "button2=10,110,70,120,1,2,2,2,BD_CMD_MENU(1,0)\n"
    "[clip_1]\nsource=a.m2ts\nastreams=2\nacoding=ac3\nchannel=6\nacoding3=lpcm\nsamplerate3=96\n"
    "chapters=3\nchapter1=0\nchapter2=90000\nmarkname2=Two\npostcmd=next\n"
    "[clip_2]\nsource=b.m2ts\nresolution=1280X720\nprogmode=progressive\nfrmRate=59.939999\npostcmd=root\n"
    "postprm=1\n",
    "[COMMON]\ntype=AVCHD\nversion=1.0\n[root]\nclips=1\n[clip_1]\nsource=x.MTS\nvcoding=avc\n",
    "[COMMON]\ntype=BDAV\nversion=1.0\nproject=Rec\nthumbsize=160,120\n[root]\nclips=1\n[clip_1]\nsource=x\n"
    "clippic=p.bmp\nastreams=1\nacoding=layer2\nsamplerate=44\nchapters=1\nmarkpic1=m.bmp\npostcmd=loop\n",
};

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    *count = sizeof kSeeds / sizeof kSeeds[0];
    return kSeeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner block closes the stream, which flushes the bytes to disk before the parser
        // opens the file by name. Truncating keeps the tail of a longer earlier input out.
        std::ofstream out(DescPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring desc = hdauthor::Utf8ToWide(DescPath().c_str());
    BdProjectContext* project = nullptr;
    if (CreateBdProject(L"/nonexistent/out", L"", L"", nullptr, 0, &project) != 0)
        return 0;
    // Only a parsed project reaches the two builders, while FreeBdProject below runs whether
    // parsing worked or not.
    if (ReadBluRayDescription(project, desc.c_str()) == 0) {
        HdMemBlock block = nullptr;
        // An AVCHD project is built with 0 menus, whatever number its description gave.
        const uint32_t menus = project->discType == kBdDiscAvchd ? 0 : project->MenuCount();
        // A block is freed only after a 0 return, and the movie object block goes before the same
        // variable receives the index.
        if (BuildMovieObjectFile(project, menus, &block) == 0)
            HdMemFree(&block);
        if (BuildIndexFile(project, menus, &block) == 0)
            HdMemFree(&block);
    }
    FreeBdProject(&project);
    return 0;
}
