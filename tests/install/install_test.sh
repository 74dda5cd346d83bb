#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere and runs what was
# installed from there: nothing of it may need the build tree. Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "install test: $*" >&2
  exit 1
}

# Install, then copy the prefix to a second place and remove the first: the copy is what runs.
cmake --install "$build" --prefix "$work/first" >"$work/install.log"
cp -a "$work/first" "$work/moved"
rm -rf "$work/first"
P=$work/moved

for f in bin/movanto bin/hdauthor bin/hdmux bin/uidemo bin/movanto-play lib/libhdauthor.so lib/libmovanto_kernel.so \
         lib/libmovanto_window.so include/hdauthor.h \
         lib/pkgconfig/hdauthor.pc lib/movanto/ZIPDLL.DLL lib/movanto/UNZDLL.DLL \
         share/movanto/Bitmaps/woxgui.4.0/woxgui_templates.ini; do
  [ -e "$P/$f" ] || fail "$f is not installed"
done
# Nothing of the build's own goes along: no test programs, no static libraries.
extra=$(find "$P" -name '*.a' -o -name 'test_*' -o -name 'bench_*')
[ -z "$extra" ] || fail "build-only files installed: $extra"

# Our libraries are found beside bin/, never through a path into the build tree.
for f in bin/movanto bin/hdauthor bin/hdmux bin/uidemo bin/movanto-play lib/libhdauthor.so lib/libmovanto_kernel.so \
         lib/libmovanto_window.so; do
  runpath=$(readelf -d "$P/$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = '$ORIGIN/../lib' ] || fail "$f has the run path '$runpath'"
done
# Every program loads the platform's libraries from lib/; the disc library needs the kernel alone.
# (Outputs are taken whole before they are searched: a reader that stops early would make the
# writer fail under pipefail.)
loads() { # FILE LIBRARY: FILE loads LIBRARY from lib/ of the prefix
  local found
  found=$(ldd "$P/$1" | sed -n "s/^[[:space:]]*$2 => \(.*\) (0x.*/\1/p")
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$P/lib/$2")" ]
}
# hdmux is a client of the exports alone; the hdauthor tool carries the library's objects itself.
loads bin/hdmux libhdauthor.so || fail "bin/hdmux does not load lib/libhdauthor.so: $(ldd "$P/bin/hdmux")"
for f in bin/movanto bin/uidemo; do
  for l in libmovanto_kernel.so libmovanto_window.so; do
    loads "$f" "$l" || fail "$f does not load lib/$l: $(ldd "$P/$f")"
  done
done
# The components take the image library and the core services of the process from lib/.
loads lib/movanto/WoxJpx.dll libmovanto_imaging.so || fail "WoxJpx.dll does not load lib/libmovanto_imaging.so: $(ldd "$P/lib/movanto/WoxJpx.dll")"
loads lib/movanto/mp3util.DLL libmovanto_core.so || fail "mp3util.DLL does not load lib/libmovanto_core.so: $(ldd "$P/lib/movanto/mp3util.DLL")"
for f in bin/hdauthor bin/hdmux lib/libhdauthor.so; do
  loads "$f" libmovanto_kernel.so || fail "$f does not load lib/libmovanto_kernel.so: $(ldd "$P/$f")"
  needed=$(ldd "$P/$f")
  [[ "$needed" != *libmovanto_window* ]] || fail "$f loads the window library"
done

# The programs run in an empty home, with none of the folder overrides the test runs use.
mkdir -p "$work/home"
run() {
  env -u MOVANTO_PROGRAM_DIR -u MOVANTO_COMPONENT_DIR -u MOVANTO_SHARED_DIR \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" MOVANTO_HEADLESS=1 "$@"
}

# movanto starts headless, logs its start in the user's configuration folder and ends with 0: the
# installation's own folder is no place for an account's data, even where it could be written.
# (Without the single-instance check: another movanto of the machine may be running.)
run "$P/bin/movanto" -nocheck >"$work/movanto.out" 2>&1 || fail "movanto ended with $?: $(cat "$work/movanto.out")"
log=$work/home/.config/movanto/movanto.log
[ -f "$log" ] || fail "movanto wrote no log at $log: $(find "$work" -name '*.log')"
grep -q ': movanto [0-9.]* started' "$log" || fail "no start line in $log: $(head -3 "$log")"
grep -q ': movanto ended' "$log" || fail "no end line in $log: $(tail -3 "$log")"
kept=$(find "$P" -name movanto.log -o -name movanto.ini -o -name UsageCounters.ini)
[ -z "$kept" ] || fail "the account's data went into the installation: $kept"

# Another account runs the installation, which it cannot write: owned by root and run through
# setpriv as "nobody", or, when the test does not run as root, with the prefix made read-only. Its
# settings, recent files and log go to its own XDG folders, and its next start reads them back; so
# also when the machine-wide store is named but this account cannot write it.
user_home=$work/user-home
mkdir -p "$user_home/run" "$work/media" "$work/machine"
chmod 700 "$user_home/run"
for name in first second third; do
  python3 -c 'import sys, wave
w = wave.open(sys.argv[1], "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
w.writeframes(bytes(96000)); w.close()' "$work/media/$name.wav"
done
chmod -R a+rX "$work/media"
chmod 755 "$work"
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$user_home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod -R a-w "$P" "$work/machine"
  trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
  as_user=()
fi
run_as_user() { # [MOVANTO_SHARED_DIR] FILE: movanto headless on the file, as the other account
  env -u MOVANTO_PROGRAM_DIR -u MOVANTO_COMPONENT_DIR -u MOVANTO_SHARED_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
    -u XDG_CACHE_HOME ${1:+MOVANTO_SHARED_DIR=$1} HOME="$user_home" XDG_RUNTIME_DIR="$user_home/run" \
    MOVANTO_HEADLESS=1 "${as_user[@]}" "$P/bin/movanto" -nocheck "$2" >"$work/user.out" 2>&1 ||
    fail "movanto as another account ended with $?: $(cat "$work/user.out")"
}
recent() { # the settings' recent files, in order
  tr -d '\r' <"$user_home/.config/movanto/movanto.ini" | sed -n '/^\[Recent File List\]/,/^\[/s/^File[0-9]*=//p'
}
touch "$work/before"
sleep 1
run_as_user "" "$work/media/first.wav"
ini=$user_home/.config/movanto/movanto.ini
user_log=$user_home/.config/movanto/movanto.log
[ -f "$ini" ] || fail "no settings in the account's configuration folder: $(find "$user_home" -type f)"
[ "$(recent)" = "$work/media/first.wav" ] || fail "the recent files after the first start: $(recent)"
[ -d "$user_home/.local/share/movanto" ] || fail "no data folder of the account: $(find "$user_home" -type d)"
run_as_user "" "$work/media/second.wav"
[ "$(recent | tr '\n' ' ')" = "$work/media/second.wav $work/media/first.wav " ] ||
  fail "the second start did not keep the first one's recent files: $(recent)"
run_as_user "$work/machine" "$work/media/third.wav"
[ "$(recent | head -1)" = "$work/media/third.wav" ] ||
  fail "with a machine-wide store the account cannot write, the recent files were not kept: $(recent)"
[ "$(grep -c ': movanto [0-9.]* started' "$user_log")" = 3 ] ||
  fail "the account's log does not hold its three starts: $(cat "$user_log")"
[ "$(grep -c ': movanto ended' "$user_log")" = 3 ] || fail "the account's log does not hold three ends"
written=$(find "$P" "$work/machine" -newer "$work/before" -type f)
[ -z "$written" ] || fail "the other account wrote into the installation or the machine-wide store: $written"
if [ "$(id -u)" != 0 ]; then
  chmod -R u+w "$P" "$work/machine"
fi

# hdauthor refuses a wrong command line with its usage, and reports a broken description.
set +e
run "$P/bin/hdauthor" >"$work/usage.out" 2>&1
status=$?
set -e
[ $status -eq 2 ] || fail "hdauthor without arguments ended with $status"
grep -q 'DESCRIPTION OUTPUT_FOLDER' "$work/usage.out" || fail "no usage text: $(cat "$work/usage.out")"
printf '[COMMON]\ntype=BDMV\n' >"$work/bad.ini"
set +e
run "$P/bin/hdauthor" "$work/bad.ini" "$work/disc" -q >"$work/bad.out" 2>&1
status=$?
set -e
[ $status -eq 1 ] || fail "hdauthor on a description without version ended with $status"
grep -q '040103f1 Error 1009: no version number found' "$work/bad.out" ||
  fail "unexpected report: $(cat "$work/bad.out")"

# A C program builds against the installed header and library through pkg-config.
export PKG_CONFIG_PATH=$P/lib/pkgconfig
[ "$(pkg-config --modversion hdauthor)" != "" ] || fail "pkg-config knows no hdauthor"
cat >"$work/client.c" <<'C'
#include <hdauthor.h>
#include <stdio.h>

int main(void) {
    char text[256];
    if (ErrorToString(0x040103F1u, text, sizeof text) != 0)
        return 1;
    puts(text);
    return 0;
}
C
# A library built with the sanitizers needs their run time in the program that loads it.
sanitize=()
if [[ "$(readelf -d "$P/lib/libhdauthor.so")" == *libasan* ]]; then
  sanitize=(-fsanitize=address,undefined)
fi
# shellcheck disable=SC2046
cc -std=c11 -Wall -Werror "${sanitize[@]}" -o "$work/client" "$work/client.c" \
  $(pkg-config --cflags --libs hdauthor) -Wl,-rpath,"$(pkg-config --variable=libdir hdauthor)" ||
  fail "the C client does not build"
out=$("$work/client") || fail "the C client ended with $?"
[ "$out" = "Error 1009: no version number found" ] || fail "the C client printed '$out'"
echo "installed into a prefix that runs where it was moved"
