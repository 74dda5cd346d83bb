# The layers as drawn in docs/ARCHITECTURE.md: each target, the folders its sources live in, and
# the targets it may use. A target may use what its row names and, through them, everything they
# may use; nothing else. Rows of targets still to come say where their subsystems go.
#
# At the end of configuring, movanto_check_layers() refuses any of our targets that links a target
# its row does not allow, and any of our targets without a row. It also writes layers.tsv into the
# build tree, from which tests/architecture/check_layers.py checks the includes of every source.
#
# movanto_layer(<target> [FOLDERS <folders or files>...] [USES <targets>...])
#
# The engines (the mix, the effects, the project files, the frame cache, the readers, the video
# engine) stand below the GUI library: their rows may not reach it, and no library they link,
# directly or through others, is it. Their windows and dialogs are the _ui libraries beside them.

set_property(GLOBAL PROPERTY MOVANTO_LAYER_TARGETS "")

function(movanto_layer target)
  cmake_parse_arguments(ML "" "" "FOLDERS;USES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY MOVANTO_LAYER_TARGETS ${target})
  set_property(GLOBAL PROPERTY MOVANTO_LAYER_FOLDERS_${target} "${ML_FOLDERS}")
  set_property(GLOBAL PROPERTY MOVANTO_LAYER_USES_${target} "${ML_USES}")
endfunction()

set(MOVANTO_ENGINE_TARGETS movanto_core movanto_RuViCore movanto_model_records movanto_audio_samples
    movanto_model movanto_AudioEffects movanto_project movanto_audio movanto_frames movanto_Formate_import
    movanto_video)
set(MOVANTO_GUI_TARGETS movanto_woxgui)
# The window and dialog headers no engine may include, directly or through other headers
# (tests/architecture/check_window_includes.py walks the build's recorded includes): the
# framework's window classes, and every header of the GUI library and of the targets on it.
set(MOVANTO_WINDOW_HEADERS "")
foreach(h afxwin afxwnd afxapp afxframe afxdocview afxdialog afxdlgs afxctl afxcmn afxcview afxext
        afxcontrolbar afxrich afxanimate afxmsgthunks)
  list(APPEND MOVANTO_WINDOW_HEADERS platform/mfc/include/${h}.h)
endforeach()
list(APPEND MOVANTO_WINDOW_HEADERS ${MOVANTO_GUI_TARGETS})

# ---- the platform, the resources and the components ------------------------------------------
movanto_layer(movanto_resources FOLDERS resources)
# platform/win32 holds both halves (split by file name); the kernel half holds platform/com's
# sources too (COM's registry is the kernel's).
movanto_layer(platform_kernel FOLDERS platform/win32 USES movanto_resources)
movanto_layer(platform_com FOLDERS platform/com USES platform_kernel)
movanto_layer(platform_window FOLDERS platform/win32 USES platform_kernel)
movanto_layer(platform_win32 FOLDERS platform/win32 USES platform_kernel platform_window platform_com)
movanto_layer(platform_mfc FOLDERS platform/mfc USES platform_win32)
movanto_layer(platform_imaging FOLDERS platform/imaging USES platform_win32)
# FFmpeg's libraries, opened on first use.
movanto_layer(platform_lazymedia FOLDERS platform/lazymedia)
# The sound half reads wave files through the imaging library's wave decoder.
movanto_layer(platform_audio FOLDERS platform/audio USES platform_win32 platform_imaging platform_lazymedia)
movanto_layer(platform_dshow FOLDERS platform/dshow USES platform_audio platform_imaging platform_lazymedia)
movanto_layer(zipdll_interface FOLDERS components/zipdll/include)
movanto_layer(ZIPDLL FOLDERS components/zipdll USES zipdll_interface)
movanto_layer(UNZDLL FOLDERS components/zipdll USES zipdll_interface)
movanto_layer(dxladspa FOLDERS components/dxladspa USES platform_dshow)
# The import modules compile against media import's reader interfaces (headers only).
movanto_layer(woxmpeg2 FOLDERS components/woxmpeg2 USES platform_dshow movanto_Formate_import)
movanto_layer(woxavireader FOLDERS components/woxavireader components/woxmpeg2 USES platform_dshow movanto_Formate_import)
movanto_layer(woxwmsync FOLDERS components/woxwmsync components/woxmpeg2 USES platform_dshow movanto_Formate_import)
movanto_layer(woxqtm FOLDERS components/woxqtm components/woxmpeg2 USES platform_dshow movanto_Formate_import exportkit movanto_Formate)
# The streaming reader of web streams: COM over libavformat, with media import's interface headers.
movanto_layer(woxstreamread FOLDERS components/woxstreamread USES platform_com movanto_Formate_import)
# The codec firm's filters of RegModule, over the graph's FFmpeg filters.
foreach(kit qzvrend2 ckmp4demux ckmpgdmx ckstdavcvd ckm4vd mcvideo)
  movanto_layer(${kit} FOLDERS components/codeckit USES platform_dshow)
endforeach()
movanto_layer(mpeg2props_interface FOLDERS components/mpeg2props/include USES platform_imaging)
movanto_layer(mpeg2props FOLDERS components/mpeg2props USES mpeg2props_interface platform_imaging platform_win32)
# The DV export's filters with the statistics tee, whose contract the capture code compiles
# against (headers only), as it does the frame grabber's and the record writer's.
movanto_layer(qzexport_interface FOLDERS components/qzexport/include USES platform_dshow)
movanto_layer(qzexport FOLDERS components/qzexport USES qzexport_interface platform_dshow movanto_Formate_import)
movanto_layer(framegrab_interface FOLDERS components/framegrab/include USES platform_dshow)
movanto_layer(dscapture_interface FOLDERS components/dscapture/include USES platform_dshow movanto_Formate_import)
# The capture graphs' modules of RegModule: the statistics tee, the frame grabber, the record
# writer (over the exporter interfaces of the export engine, headers only).
movanto_layer(qzmultee FOLDERS components/qzexport/QzMultee.cpp USES qzexport_interface platform_dshow movanto_Formate_import)
movanto_layer(framegrab FOLDERS components/framegrab USES framegrab_interface platform_dshow)
movanto_layer(dscapture FOLDERS components/dscapture USES dscapture_interface platform_dshow movanto_Formate)
movanto_layer(streamwriter FOLDERS components/dscapture/StreamWriter.cpp USES dscapture_interface platform_dshow movanto_Formate)
# The multiplex writer of the DVB recordings: its contract and its module.
movanto_layer(muxwriter_interface FOLDERS components/muxwriter/include USES platform_dshow movanto_Formate_import)
movanto_layer(muxwriter FOLDERS components/muxwriter USES muxwriter_interface dscapture_interface platform_dshow movanto_Formate)
# The wave writer of the recording graphs: its contract and its module.
movanto_layer(wavdest_interface FOLDERS components/wavdest/include USES platform_dshow)
movanto_layer(wavdest FOLDERS components/wavdest USES wavdest_interface platform_dshow)
# The display modes' video source filter and connector: their contracts, and the modules, which
# compile against the program's frame, status and callback interfaces (headers only).
movanto_layer(qzvideosource_interface FOLDERS components/qzvideosource/include USES platform_dshow)
movanto_layer(qzvideosource FOLDERS components/qzvideosource
  USES qzvideosource_interface platform_dshow movanto_Formate_import movanto_frames movanto_core)
movanto_layer(vmr9connector_interface FOLDERS components/vmr9connector/include USES platform_dshow)
movanto_layer(vmr9connector FOLDERS components/vmr9connector USES vmr9connector_interface platform_dshow)
movanto_layer(Wox3d_HardwareMixer FOLDERS components/wox3dmixer
  USES platform_imaging platform_com platform_win32 movanto_video)
movanto_layer(exportkit FOLDERS components/exportkit USES platform_win32 platform_lazymedia)
movanto_layer(woxmcmpeg FOLDERS components/woxmcmpeg USES exportkit platform_com movanto_Formate)
movanto_layer(woxmpeghwencexp_interface FOLDERS components/woxmpeghwencexp/include USES platform_win32)
movanto_layer(woxmpeghwencexp FOLDERS components/woxmpeghwencexp USES woxmpeghwencexp_interface exportkit platform_com movanto_Formate)
movanto_layer(woxexp FOLDERS components/woxexp USES exportkit platform_com movanto_Formate)
movanto_layer(woxmp3s FOLDERS components/woxmp3s USES exportkit platform_com movanto_Formate)
movanto_layer(woxmpeg4 FOLDERS components/woxmpeg4 USES exportkit platform_com movanto_Formate)
movanto_layer(woxdsread FOLDERS components/woxdsread USES platform_dshow movanto_Formate_import)
# The DSP effect libraries compile against the effect base, which the loading program exports.
foreach(n 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 18)
  movanto_layer(DSP_DLL_${n} FOLDERS components/dspdll USES movanto_AudioEffects)
endforeach()
movanto_layer(mdll32 FOLDERS components/mdll32 USES platform_imaging)
movanto_layer(x10bridge_interface FOLDERS components/x10bridge/include USES platform_com)
movanto_layer(x10bridge FOLDERS components/x10bridge USES x10bridge_interface platform_win32)
movanto_layer(msxml_interface FOLDERS components/msxml/include USES platform_com)
movanto_layer(msxml FOLDERS components/msxml USES msxml_interface platform_win32)
movanto_layer(avchdscan_interface FOLDERS components/avchdscan/include)
movanto_layer(avchdscan FOLDERS components/avchdscan USES avchdscan_interface platform_dshow platform_imaging)
movanto_layer(uidemo FOLDERS tools/uidemo USES platform_win32)
movanto_layer(mp3util_interface FOLDERS components/mp3util/include)
movanto_layer(mp3util FOLDERS components/mp3util USES mp3util_interface movanto_core)
movanto_layer(epgprovider_interface FOLDERS components/epgprovider/include)
movanto_layer(EPG FOLDERS components/epgprovider USES epgprovider_interface movanto_core platform_win32)
movanto_layer(l3codecp FOLDERS components/l3codecp USES platform_audio)
movanto_layer(Dac32 FOLDERS components/dac32)
movanto_layer(quorvane FOLDERS components/quorvane USES platform_mfc)
# The JPEG 2000 engine: its interface, its side-file reader, and the module, which compiles against
# the frame and allocator interfaces of the program (headers only).
movanto_layer(woxjpx_interface FOLDERS components/woxjpx/include USES platform_com)
movanto_layer(woxjpx_sidefile FOLDERS components/woxjpx)
movanto_layer(woxjpx FOLDERS components/woxjpx USES woxjpx_interface woxjpx_sidefile platform_imaging movanto_frames movanto_video)
# The video-effect plug-in modules and their binary interface (headers only).
movanto_layer(vfxplugins_interface FOLDERS components/vfxplugins/include USES platform_com)
foreach(m vfx_wipe vfx_tiles vfx_morph vfx_dissolve vfx_single)
  movanto_layer(${m} FOLDERS components/vfxplugins USES vfxplugins_interface)
endforeach()
movanto_layer(wox3dvfx_interface FOLDERS components/wox3dvfx/include)
movanto_layer(WOX3dVfx_Manager FOLDERS components/wox3dvfx USES wox3dvfx_interface)
# The disc-maker component and its records.
movanto_layer(discwright_interface FOLDERS components/discwright/include)
movanto_layer(discwright FOLDERS components/discwright USES discwright_interface platform_win32 hdauthor)
movanto_layer(woxcdr FOLDERS components/woxcdr)
movanto_layer(orvelrestart FOLDERS components/orvelrestart)
# The online-service client and its interface (headers only).
movanto_layer(orveloxu_interface FOLDERS components/orveloxu/include USES platform_com)
movanto_layer(orveloxu FOLDERS components/orveloxu USES orveloxu_interface platform_win32)

# ---- the program, in the order of building ----------------------------------------------------
# 1: core services and the audio-core support library.
movanto_layer(movanto_core FOLDERS movanto/core
  USES platform_mfc platform_imaging zipdll_interface)
movanto_layer(movanto_RuViCore FOLDERS movanto/RuViCore USES movanto_core)
# 2: the model's records, below the sample memory that stands on them, then the model.
movanto_layer(movanto_model_records FOLDERS movanto/model/records USES movanto_RuViCore)
# 4, below the model: the sample memory.
movanto_layer(movanto_audio_samples FOLDERS movanto/audio/samples
  USES movanto_model_records platform_imaging)
# The model asks the filter graph's probe what a media file holds when it places it.
movanto_layer(movanto_model FOLDERS movanto/model USES movanto_audio_samples platform_dshow)
# 5: audio effects, above the model and below the project files, which call them; the audio
# engine reaches them only through the interfaces it registers with them. The equaliser (designs,
# sections, band kernels) is theirs, with the mix's clip counters and the block kernels it shares
# with the mix. The effect window is the
# GUI library's skinned frame, in a library of its own above the effects.
movanto_layer(movanto_AudioEffects FOLDERS movanto/AudioEffects USES movanto_model)
movanto_layer(movanto_AudioEffects_ui
  FOLDERS movanto/AudioEffects/DspFXWindow.cpp movanto/AudioEffects/DspFXWindow.h
  USES movanto_AudioEffects movanto_woxgui)
# 3: project files; their missing-file question is a skinned dialog of the GUI library, in a
# library of its own above them.
movanto_layer(movanto_project FOLDERS movanto/project USES movanto_AudioEffects movanto_Formate_import)
movanto_layer(movanto_project_ui
  FOLDERS movanto/project/LoadFileMissingDlg.cpp movanto/project/LoadFileMissingDlg.h
  USES movanto_project movanto_woxgui)
# 4, above the model and the effects: the audio engine, and its windows above it.
movanto_layer(movanto_audio FOLDERS movanto/audio
  USES movanto_AudioEffects movanto_project platform_audio platform_dshow x10bridge_interface)
set(audio_windows "")
foreach(unit AudioWindows ReverbDialog PlugInEditorDialog PlugInPropertyWindow TransportWindow TransportBands)
  list(APPEND audio_windows movanto/audio/${unit}.cpp movanto/audio/${unit}.h)
endforeach()
movanto_layer(movanto_audio_ui FOLDERS ${audio_windows} movanto/audio/TransportWindowCommands.cpp
  USES movanto_audio movanto_woxgui movanto_SOLEN movanto_legacy)
movanto_layer(movanto_play FOLDERS tools/movanto-play USES movanto_audio movanto_DspNew)
movanto_layer(skindemo FOLDERS tools/skindemo USES movanto_woxgui)
movanto_layer(titledemo FOLDERS tools/titledemo USES movanto_titles)
movanto_layer(layoutdemo FOLDERS tools/layoutdemo USES movanto_layout)
# 6 and 7: bitmaps and frame cache; media import.
movanto_layer(movanto_frames FOLDERS movanto/frames USES movanto_audio_samples platform_imaging movanto_woxdib)
movanto_layer(movanto_frames_ui
  FOLDERS movanto/frames/bm_cdib.cpp movanto/frames/bm_cdib.h movanto/frames/BorderStretch.cpp
          movanto/frames/BorderStretch.h movanto/frames/CacheSettingsDialogs.cpp movanto/frames/CacheSettingsDialogs.h
          movanto/frames/CacheMonitor.cpp movanto/frames/CacheMonitor.h movanto/frames/WOXDebugDialog.cpp
          movanto/frames/WOXDebugDialog.h
  USES movanto_frames movanto_woxgui)
movanto_layer(movanto_Formate_import FOLDERS movanto/Formate/import
  USES movanto_frames movanto_audio_samples platform_dshow mp3util_interface mpeg2props_interface)
# 7, above the audio engine: audio extraction into wave projects, album files, audio-CD tracks.
movanto_layer(movanto_Formate_audioimport FOLDERS movanto/Formate/audioimport USES movanto_audio Dac32 movanto_woxgui)
# 8: the video engine.
movanto_layer(movanto_video FOLDERS movanto/video USES movanto_model movanto_Formate_import woxjpx_interface movanto_project)
# Its dialogs, above it and the frames' windows.
movanto_layer(movanto_video_ui
  FOLDERS movanto/video/CVideoEngineOptionsDialog.cpp movanto/video/CVideoEngineOptionsDialog.h
          movanto/video/PerformanceDialog.cpp movanto/video/PerformanceDialog.h
          movanto/video/VideoAllocatorDebugDlg.cpp movanto/video/VideoAllocatorDebugDlg.h
  USES movanto_video movanto_frames_ui)
movanto_layer(perfmonitor FOLDERS tools/perfmonitor USES movanto_video_ui)
# 9 to 13: the GUI library, over its bitmaps (no window among them, the frames use them); 27: the
# media database.
set(woxgui_bitmaps "")
foreach(file Forward.h WOXDIB.h WOXDIB.cpp WOXDIBBmp.cpp WOXDIBConvert.cpp WOXDIBCopy.cpp WOXDIBGdi.cpp
        WOXDIBJpeg.cpp WOXDIBList.h WOXDIBList.cpp WOXDIBLoaders.h WOXDIBModes.h WOXDIBPixels.h
        WOXDIBPixels.cpp WOXDIBPng.cpp WOXDIBResample.cpp)
  list(APPEND woxgui_bitmaps movanto/WOXGuiLibraries/woxgui/Source/${file})
endforeach()
movanto_layer(movanto_woxdib FOLDERS ${woxgui_bitmaps} USES movanto_core)
movanto_layer(movanto_woxgui FOLDERS movanto/WOXGuiLibraries/woxgui USES movanto_RuViCore movanto_woxdib msxml_interface)
movanto_layer(movanto_woxdba FOLDERS movanto/WOXGuiLibraries/woxdba USES movanto_RuViCore)
movanto_layer(movanto_mediadb FOLDERS tools/movanto-mediadb USES movanto_woxdba platform_dshow platform_lazymedia)
# 14 and 15: screen layout; requesters, settings and maintenance dialogs.
movanto_layer(movanto_layout FOLDERS movanto/layout USES movanto_woxgui)
movanto_layer(movanto_dialogs FOLDERS movanto/dialogs USES movanto_layout movanto_woxgui movanto_project quorvane)
movanto_layer(reqdemo FOLDERS tools/reqdemo USES movanto_dialogs)
movanto_layer(dirdemo FOLDERS tools/dirdemo USES movanto_dialogs)
movanto_layer(movanto_dialog FOLDERS tools/movanto-dialog USES movanto_dialogs movanto_vfx movanto_Formate_ui movanto_disc)
# 16: the application shell.
movanto_layer(movanto_shell FOLDERS movanto/shell
  USES movanto_audio movanto_video movanto_layout movanto_dialogs movanto_Formate_audioimport
       movanto_audio_ui movanto_SOLEN movanto_legacy movanto_AudioEffects_ui movanto_project_ui movanto_frames_ui movanto_video_ui)
# 17 to 22: views, preview, object editing, titles, video effects, effect pages.
movanto_layer(movanto_views FOLDERS movanto/views USES movanto_shell)
movanto_layer(movanto_preview FOLDERS movanto/preview USES movanto_shell qzvideosource_interface vmr9connector_interface)
movanto_layer(movanto_objects FOLDERS movanto/objects USES movanto_views)
movanto_layer(movanto_edit FOLDERS tools/movanto-edit USES movanto_objects movanto_vfx movanto_titles movanto_DspNew)
movanto_layer(movanto_scenes FOLDERS tools/movanto-scenes USES movanto_objects)
movanto_layer(movanto_style FOLDERS tools/movanto-style USES movanto_wizards movanto_DspNew)
movanto_layer(arrangerdemo FOLDERS tools/arrangerdemo USES movanto_objects)
movanto_layer(titletool FOLDERS tools/titletool USES movanto_titles)
movanto_layer(movanto_vfx FOLDERS movanto/vfx USES movanto_objects movanto_preview vfxplugins_interface wox3dvfx_interface)
# Titles stand on the plug-in host (their transitions call it), object editing and the video
# monitor (its size goes into new title records).
movanto_layer(movanto_titles FOLDERS movanto/titles USES movanto_vfx movanto_preview)
movanto_layer(movanto_easyfx FOLDERS movanto/easyfx USES movanto_titles)
movanto_layer(easyfxdemo FOLDERS tools/easyfxdemo USES movanto_easyfx)
# 23 and 24: export engine, writers, configuration and batch export.
movanto_layer(movanto_Formate FOLDERS movanto/Formate
  USES movanto_audio movanto_video movanto_dialogs qzexport movanto_capture_peaks)
# The export dialogs no engine source calls, above the export engine.
movanto_layer(movanto_Formate_ui FOLDERS movanto/Formate/DiscEncoderDialogs.cpp movanto/Formate/DiscEncoderDialogs.h
  USES movanto_Formate movanto_dialogs)
# The export tool loads movies with the shell's import services.
movanto_layer(movanto_export FOLDERS tools/movanto-export USES movanto_Formate movanto_shell movanto_DspNew)
# The DV templates are written at build time by the DV writer.
movanto_layer(make_dv_templates FOLDERS tools/make-dv-templates USES movanto_Formate)
# The document's export commands and the shell's entries of the export services.
movanto_layer(movanto_Formate_commands FOLDERS movanto/Formate/commands
  USES movanto_Formate movanto_views movanto_vfx movanto_shell)
# 25: disc authoring host.
movanto_layer(movanto_disc FOLDERS movanto/disc USES movanto_Formate_ui movanto_views movanto_shell movanto_titles movanto_preview discwright_interface Dac32)
movanto_layer(movanto_disc_tool FOLDERS tools/movanto-disc USES movanto_disc)
# 28 and 29: media explorer; explorer configurations.
# The XML document set-up and XPath text of the online services, which the explorer reads with.
movanto_layer(movanto_online_xml FOLDERS movanto/online/catalogue/XmlXPath.cpp movanto/online/catalogue/XmlXPath.h
  USES movanto_core msxml_interface)
movanto_layer(movanto_explorer FOLDERS movanto/explorer USES movanto_woxgui movanto_woxdba msxml_interface movanto_online_xml avchdscan_interface platform_imaging)
movanto_layer(movanto_ExplorerV3 FOLDERS movanto/ExplorerV3 USES movanto_views movanto_explorer)
movanto_layer(explorerdemo FOLDERS tools/explorerdemo USES movanto_ExplorerV3)
# 30 and 31: capture engine and dialogs; 32 to 34: DVB, programme guide, TV recorder.
movanto_layer(movanto_capture FOLDERS movanto/capture USES movanto_Formate movanto_preview movanto_views movanto_objects movanto_ExplorerV3 dscapture_interface woxmpeghwencexp_interface)
# The capture engine's peak-file writer and snapshot grabber, below the export engine's writers.
movanto_layer(movanto_capture_peaks FOLDERS movanto/capture/SubFileWriter.cpp movanto/capture/SubFileWriter.h
  USES movanto_Formate_import qzexport_interface framegrab_interface)
movanto_layer(movanto_television FOLDERS movanto/television USES movanto_capture movanto_shell muxwriter_interface epgprovider_interface)
# 35 to 37: spectral DSP, its dialogs, tempo tools (still to come).
movanto_layer(movanto_DspNew FOLDERS movanto/DspNew USES movanto_audio movanto_Formate_audioimport)
# The audio cleaning dialog over the object dialogs, the preview and the spectral engine.
movanto_layer(movanto_DspNew_dialogs FOLDERS movanto/DspNew/dialogs USES movanto_objects movanto_preview movanto_DspNew)
# 38: mixer and legacy skinned controls.
movanto_layer(movanto_SOLEN FOLDERS movanto/SOLEN USES movanto_woxgui movanto_frames_ui)
# The skinned menu, the menu bar's navigation, the TN controls, the owner-drawn buttons and the link.
movanto_layer(movanto_legacy FOLDERS movanto/legacy USES movanto_SOLEN movanto_layout movanto_frames_ui movanto_woxgui movanto_core)
movanto_layer(movanto_NewStyleMixer FOLDERS movanto/NewStyleMixer USES movanto_audio movanto_SOLEN movanto_dialogs movanto_layout)
# 39 and 40: production wizards; online services.
movanto_layer(movanto_wizards FOLDERS movanto/wizards USES movanto_video movanto_audio movanto_dialogs movanto_titles
  movanto_Formate movanto_objects movanto_DspNew movanto_ExplorerV3)
movanto_layer(movanto_online FOLDERS movanto/online USES movanto_shell movanto_Formate movanto_vfx movanto_legacy orveloxu_interface)
# The program links every folder of itself.
movanto_layer(movanto FOLDERS movanto/main.cpp
  USES movanto_shell movanto_views movanto_preview movanto_objects movanto_titles movanto_easyfx
       movanto_disc movanto_Formate_commands movanto_ExplorerV3 movanto_television movanto_DspNew movanto_DspNew_dialogs movanto_NewStyleMixer
       movanto_wizards movanto_online movanto_capture)

# ---- 26: the HD disc authoring library, on the kernel half of the platform alone -------------
movanto_layer(hdauthor_objects FOLDERS hdauthor USES platform_kernel)
movanto_layer(hdauthor_core USES hdauthor_objects)
movanto_layer(hdauthor USES hdauthor_objects)
movanto_layer(hdauthor_tool FOLDERS hdauthor/tools USES hdauthor_core)
movanto_layer(hdmux FOLDERS hdauthor/tools USES hdauthor)

# Everything a target may use, directly or through the rows it names.
function(movanto_layer_closure target out)
  set(done "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST done)
      continue()
    endif()
    list(APPEND done ${t})
    get_property(uses GLOBAL PROPERTY MOVANTO_LAYER_USES_${t})
    list(APPEND todo ${uses})
  endwhile()
  list(REMOVE_ITEM done ${target})
  set(${out} "${done}" PARENT_SCOPE)
endfunction()

# Every library a target links, directly or through the libraries it links.
function(movanto_link_closure target out)
  set(done "")
  set(todo ${target})
  # A target without links answers "...-NOTFOUND", which would end the walk as a false value:
  # only found lists are taken, and the walk goes on while items are left.
  list(LENGTH todo left)
  while(left GREATER 0)
    list(POP_FRONT todo t)
    list(LENGTH todo left)
    if(t IN_LIST done OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND done ${t})
    get_target_property(kind ${t} TYPE)
    set(items "")
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND items ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND items ${iface})
    endif()
    foreach(item ${items})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      list(APPEND todo ${item})
    endforeach()
    list(LENGTH todo left)
  endwhile()
  list(REMOVE_ITEM done ${target})
  set(${out} "${done}" PARENT_SCOPE)
endfunction()

function(movanto_collect_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subs})
    movanto_collect_targets(${sub} below)
    list(APPEND here ${below})
  endforeach()
  set(${out} "${here}" PARENT_SCOPE)
endfunction()

# Test, benchmark, fuzz and compile-check programs stand above every layer and may use any.
set(MOVANTO_LAYER_FREE "^(test_|bench_|fuzz_|vfx_probe_|logformat_check_|movanto_testsupport$|movanto_rtcheck$|platform_probe$|movanto_data$)")

function(movanto_check_layers)
  get_property(rows GLOBAL PROPERTY MOVANTO_LAYER_TARGETS)
  movanto_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(errors "")
  foreach(t ${targets})
    if(t MATCHES "${MOVANTO_LAYER_FREE}")
      continue()
    endif()
    if(NOT t IN_LIST rows)
      get_target_property(kind ${t} TYPE)
      if(NOT kind STREQUAL "UTILITY")
        string(APPEND errors "\n  ${t} has no row in the layer table")
      endif()
      continue()
    endif()
    movanto_layer_closure(${t} allowed)
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    set(links "")
    foreach(item ${direct} ${iface})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      list(APPEND links ${item})
    endforeach()
    list(REMOVE_DUPLICATES links)
    foreach(item ${links})
      if(item IN_LIST rows AND NOT item IN_LIST allowed AND NOT item STREQUAL t)
        string(APPEND errors "\n  ${t} links ${item}, which its row does not allow")
      elseif(TARGET ${item} AND NOT item IN_LIST rows AND item MATCHES "^(movanto|platform|hdauthor)")
        string(APPEND errors "\n  ${t} links ${item}, which has no row in the layer table")
      endif()
    endforeach()
  endforeach()

  foreach(engine ${MOVANTO_ENGINE_TARGETS})
    if(NOT engine IN_LIST rows)
      continue()
    endif()
    movanto_layer_closure(${engine} allowed)
    set(linked "")
    if(TARGET ${engine})
      movanto_link_closure(${engine} linked)
    endif()
    foreach(gui ${MOVANTO_GUI_TARGETS})
      if(gui IN_LIST allowed)
        string(APPEND errors "\n  the engine ${engine} may use the GUI library ${gui} by its row")
      endif()
      if(gui IN_LIST linked)
        string(APPEND errors "\n  the engine ${engine} links the GUI library ${gui}")
      endif()
    endforeach()
  endforeach()

  set(tsv "# target\tfolders\tuses\tmay use (closure)\n")
  string(APPEND tsv "#engines\t${MOVANTO_ENGINE_TARGETS}\n#window headers\t${MOVANTO_WINDOW_HEADERS}\n")
  foreach(t ${rows})
    get_property(folders GLOBAL PROPERTY MOVANTO_LAYER_FOLDERS_${t})
    get_property(uses GLOBAL PROPERTY MOVANTO_LAYER_USES_${t})
    movanto_layer_closure(${t} allowed)
    string(APPEND tsv "${t}\t${folders}\t${uses}\t${allowed}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.tsv "${tsv}")

  if(errors)
    message(FATAL_ERROR "Layer table (cmake/MovantoLayers.cmake, docs/ARCHITECTURE.md):${errors}")
  endif()
endfunction()
