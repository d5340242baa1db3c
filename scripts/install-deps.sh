#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quavertone
# needs. Quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache git
  # a fast linker (the build uses it when it is there)
  mold
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 for the platform layer and the programs
  qt6-base-dev libgl-dev
  # text fonts that scores name resolve to these
  fonts-liberation2 fonts-urw-base35
  # picture formats beyond the built-in ones (TIFF)
  qt6-image-formats-plugins
  # the music fonts are generated at build time
  python3-fontforge python3-fonttools
  # the edit-lock password hash
  libssl-dev
  # the fuzz target: clang with libFuzzer
  clang libclang-rt-14-dev
  # decoding the audio clips of sound items (WAV, MP3; WMA through FFmpeg)
  libsndfile1-dev libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  # XML: the MusicXML reader and writer
  libpugixml-dev
  # xmllint: the written MusicXML is validated against its schema
  libxml2-utils
  # another reader of the MIDI files the tests write
  python3-mido
  # playback: the SoundFont synthesiser and the General MIDI SoundFont (it
  # also installs Debian's /usr/share/sounds/sf3/default-GM.sf3, the file
  # the program's default device names), the audio devices, the MIDI ports,
  # resampling of sound clips
  libfluidsynth-dev timgm6mb-soundfont librtaudio-dev libasound2-dev librtmidi-dev libsamplerate0-dev
  # instrument plug-ins (LV2 through lilv); MP3 encoding
  liblilv-dev lv2-dev libmp3lame-dev
  # the mail password in the desktop's secret service
  qtkeychain-qt6-dev
  # pdfinfo and pdftoppm read the printed PDF files in the print tests
  poppler-utils
  # mail (SMTP), page uploads (FTP, HTTP) and the news fetcher (HTTPS);
  # the mail program is started through xdg-email; the tests' local SMTP
  # and FTP servers
  libcurl4-openssl-dev xdg-utils python3-aiosmtpd python3-pyftpdlib python3-openssl
  # page export: GIF pictures; the readers of the written WMF and EMF files
  # and a headless browser that draws the HTML5 page in the tests
  libgif-dev libwmf-bin emf2svg chromium xvfb
  # the viewer and the editor driven under a virtual X server in their
  # running-program tests: input, the window manager, window dumps and lists
  xdotool x11-apps x11-utils openbox
  # real input of the windowed tests through the X server (XTEST)
  libxtst-dev
  # the score-book viewer: PDF, web and media panes (GStreamer underneath)
  qt6-pdf-dev qt6-webengine-dev qt6-multimedia-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm fetches the music font sources; a machine that has it from elsewhere
# (a Node.js installation) keeps that one.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

# The default device plays Debian's default General MIDI SoundFont: a
# machine where no package provides it is told (the program says so too).
check_soundfont() {
  if [ ! -e /usr/share/sounds/sf3/default-GM.sf3 ]; then
    echo "warning: /usr/share/sounds/sf3/default-GM.sf3 is missing; the default device has no SoundFont" >&2
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  check_soundfont
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
check_soundfont
