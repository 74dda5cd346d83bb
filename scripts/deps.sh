#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: packages that are
# already installed are skipped, and nothing is fetched when everything is there.
set -euo pipefail

PACKAGES=(
  # the online-service client: HTTP(S) through libcurl, the user's sealed secrets through libsodium,
  # the browser through xdg-open; openssl makes the test service's certificate authority
  libcurl4-openssl-dev libsodium-dev xdg-utils openssl
  # toolchain and build
  build-essential cmake ninja-build ccache pkg-config git
  # test and benchmark frameworks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # sample-format peer for the conversion benchmark
  libswresample-dev libavutil-dev libswscale-dev
  # media probe of the filter graph (frame size, aspect ratio, rate)
  libavformat-dev libavcodec-dev
  # media utilities: JPEG (IJG interface and TurboJPEG for the benchmark peer), zip archives
  libjpeg62-turbo-dev libturbojpeg0-dev libzip-dev
  # window half of the platform: presenter, drawing, fonts, pictures
  libsdl2-dev libpixman-1-dev libcairo2-dev libfreetype-dev libfontconfig-dev libpng-dev
  fonts-liberation2 fonts-dejavu-core
  # the condensed face behind "Impact" of the mixer's skins (DejaVu Sans Condensed)
  fonts-dejavu-extra
  # metric-compatible faces for the dialog faces the templates are laid out in (Tahoma, MS Sans Serif)
  fonts-wine
  # a window manager for the frame and placement checks under Xvfb
  openbox
  # the broadcast's service information: libdvbpsi's reader (dvbinfo) and decoders beside the
  # program's parser, the fixtures' CRC_32
  dvbpsi-utils libdvbpsi-dev python3-crcmod
  # channels.conf lines of the VDR form beside the channel list import (dvb-format-convert)
  dvb-tools
  # outside checks run by the tests (xvfb-run needs xauth, which xvfb only recommends; strace shows
  # the multiplexer tool's writes)
  python3 python3-numpy python3-scipy python3-dateutil python3-mutagen libjpeg-turbo-progs zip unzip libbluray-bin libbluray-dev mediainfo sox ffmpeg xvfb xauth xdotool x11-apps imagemagick netpbm strace
  # a fixed wall clock for the dialog checks whose pictures show the time to the second
  faketime
  # the news rows' markup read back by an outside XML reader
  python3-lxml
  # profiler for the speed work
  linux-perf
  # real-time effect checks: picture reader, and the LADSPA peers of the equaliser and reverb benchmarks
  python3-pil swh-plugins cmt ladspa-sdk
  # the rich edit's RTF read back by an outside reader
  unrtf
  # the architecture scan of declared functions that no program code calls
  universal-ctags
  # the title picture benchmark's peer: Pango laying out and Cairo drawing the same text
  libpango1.0-dev
  # the audio plug-in host offers the installed LADSPA plug-ins (those above and these)
  tap-plugins
  # audio effect checks: JACK's ring buffer as the data buffer's benchmark peer, and the leak check
  # of the effect stress run (ladspa-sdk is above)
  libjack-jackd2-dev valgrind
  # time stretch of wave projects; tempo, and DVD title sets, of the mixdown and disc-copy checks
  librubberband-dev aubio-tools dvdauthor
  # the beat analysis's benchmark peer (aubio_tempo_do)
  libaubio-dev
  # the disc-maker component's images and burning, and the readers of the authored discs
  genisoimage xorriso growisofs lsdvd dvdbackup
  # Ogg Vorbis import (libvorbisfile) and its outside peers oggenc and oggdec
  libvorbis-dev vorbis-tools
  # the arrangement mix benchmark's peer: cblas_saxpy summing the same source blocks
  libopenblas-dev
  # MIDI: the synthesizer behind mdll32 with its GM sound font, and the outside SMF readers of the checks
  libfluidsynth-dev fluidsynth timgm6mb-soundfont python3-mido midicsv libsmf-dev
  # sanitizer and fuzzing runtime
  clang libclang-rt-14-dev
  # effect settings: zlib for compressed data lines; crudini and zlib-flate read them back in tests
  zlib1g-dev crudini qpdf
  # built-in effects: the FFT, resampler and tempo peers of their benchmarks, and the stretch reference
  libfftw3-dev libsamplerate0-dev libsoundtouch-dev rubberband-cli
  # wave-file chunks: sndfile-info and sndfile-metadata-set read and write them in the checks
  sndfile-programs
  # sound pools: libsndfile, beside libsamplerate, is the peer of the sound-pool benchmarks
  libsndfile1-dev
  # picture files: GIF and TIFF decoders; exiftool writes the Exif fixtures, jpeginfo checks JPEG streams
  libgif-dev libtiff-dev libimage-exiftool-perl jpeginfo
  # MPEG audio: libmpg123's feed decoder behind the MP3 components and readers, and the LAME
  # encoder that makes the gapless checks' files
  libmpg123-dev mpg123 lame
  # web-stream play lists: libxml2 reads and writes them, xmllint checks ours from outside
  libxml2-dev libxml2-utils
  # audio CDs: libcdio-paranoia behind the CD extraction component; cd-info reads the test images
  libcdio-paranoia-dev libcdio-utils
  # the video geometry checks: perspective transforms and point-in-polygon (opencv), polygon containment (shapely)
  python3-opencv python3-shapely
  # screen layout checks: xwininfo reads the windows' X geometry beside the layout demo
  x11-utils
  # the video benchmarks run ffmpeg's scale, overlay, rotate and perspective filters in process
  libavfilter-dev
  # JPEG 2000 side files: opj_compress makes the codestreams of the checks, opj_dump reads their size
  libopenjp2-tools
  # the disk cleaner checks: inotifywait watches the deletions, fuser names the files a peer holds
  inotify-tools psmisc
  # text read off screen shots (the effect curves dialog's categories): tesseract with its French data
  tesseract-ocr tesseract-ocr-fra
  # the menu templates' outside compiler: windres writes the .res files the menu loader reads
  binutils-mingw-w64-x86-64
  # file drops under Xvfb: a script acting as the desktop's drag source speaks XDND through Xlib
  python3-xlib
  # the explorer's file commands: trash-list reads the freedesktop trash, xclip the clipboard's
  # file lists, desktop-file-validate the desktop links
  trash-cli xclip desktop-file-utils
  # the explorer's list pictures are measured beside vipsthumbnail
  libvips-tools
  # the media database: Firebird's engine (run embedded from the user's data folder), its client,
  # headers for the isc_ API, and isql-fb, gbak and gfix for the checks
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev sqlite3
  # capture devices: v4l2-ctl lists the video nodes beside the program's device list; the screen
  # saver's state (xset, python3-xlib's MIT-SCREEN-SAVER query) while a capture graph runs
  v4l-utils x11-xserver-utils python3-xlib libxext-dev libxfixes-dev trayer
  # DV takes on a FAT32 drive: mkfs.vfat makes the loop-mounted capture folder of the check
  dosfstools
  # the user's territory (TV standard of new movies): the C library's locales, two of them generated
  locales
  # the programme guide's XMLTV fixtures are checked by tv_validate_file
  xmltv-util
)

# The locales the television-standard checks start the program under.
generate_locales() {
  local need=""
  for l in en_US de_DE fr_FR; do
    if ! locale -a 2>/dev/null | grep -qix "$l.utf8"; then
      $SUDO sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      grep -qx "$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
      need=1
    fi
  done
  if [ -n "$need" ]; then $SUDO locale-gen; fi
}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  generate_locales
  exit 0
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
generate_locales
