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

# movanto starts headless, logs its start in the installed program folder and ends with 0.
# (Without the single-instance check: another movanto of the machine may be running.)
run "$P/bin/movanto" -nocheck >"$work/movanto.out" 2>&1 || fail "movanto ended with $?: $(cat "$work/movanto.out")"
log=$P/share/movanto/ORVEL/movanto/UserData/movanto.log
[ -f "$log" ] || fail "movanto wrote no log at $log: $(find "$P/share" -name '*.log')"
grep -q ': movanto [0-9.]* started' "$log" || fail "no start line in $log: $(head -3 "$log")"
grep -q ': movanto ended' "$log" || fail "no end line in $log: $(tail -3 "$log")"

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
