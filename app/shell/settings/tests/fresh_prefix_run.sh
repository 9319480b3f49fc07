#!/bin/sh
# Runs a Windows test program under Wine in a prefix of its own: copied for
# this run from the build tree's prefix (scripts/wine-prefix-copy), so that
# the registry holds only what the program writes, and removed afterwards. The program gets a 1024x768 virtual desktop, so its
# work area is known (none with TESS_BARE_DISPLAY=1). Its exit code is the script's.
# Usage: fresh_prefix_run.sh BUILD_DIR PROGRAM [ARGS...]
set -u
build=$1
program=$2
shift 2
. "$(dirname "$0")/../../../../scripts/own-display.sh"
# A run that the emulator's fault ended runs again (own-display.sh).
wine_fault_start "$build" "$program" "$@"
base="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d}"
wine=wine
wineserver=wineserver
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -x /usr/lib/wine/wineserver64 ] && wineserver=/usr/lib/wine/wineserver64

if [ ! -f "$base/system.reg" ]; then
    WINEPREFIX="$base" $wine wineboot -i >/dev/null 2>&1
    WINEPREFIX="$base" $wineserver -w
fi

fresh=$(mktemp -d "$build/fresh-prefix.XXXXXX") || exit 1
cleanup() {
    WINEPREFIX="$fresh" $wineserver -k >/dev/null 2>&1
    WINEPREFIX="$fresh" $wineserver -w >/dev/null 2>&1
    rm -rf "$fresh"
    own_display_stop
}
trap cleanup EXIT
"$(dirname "$0")/../../../../scripts/wine-prefix-copy" "$base" "$fresh" || exit 1
export WINEPREFIX="$fresh"
# Under wine-ctest, an X server of its own (see own-display.sh): the program
# tests' shards ran side by side on one display and emptied each other's
# clipboards.
own_display_start "$build" || exit 1

# The desktops go straight into the copied registry, before Wine starts: a
# "wine reg" for each was a Wine process of its own. With TESS_BARE_DISPLAY=1
# none: the windows are the X server's own, as on a display without a window
# manager.
name=$(basename "$program" .exe)
[ "${TESS_BARE_DISPLAY:-}" = 1 ] || {
printf '\n[Software\\\\Wine\\\\Explorer\\\\Desktops] 0\n"%s"="1024x768"\n' "$name" >>"$fresh/user.reg"
printf '\n[Software\\\\Wine\\\\AppDefaults\\\\%s.exe\\\\Explorer] 0\n"Desktop"="%s"\n' "$name" "$name" >>"$fresh/user.reg"
# The prefix's default desktop too: the 32-bit Wine reads no application's
# own, and put the program's windows on the bare X root, where with no window
# manager every top-level window it hid (a dialog closing, the frame at exit)
# waited two seconds for an answer that never came.
printf '\n[Software\\\\Wine\\\\Explorer] 0\n"Desktop"="%s"\n' "$name" >>"$fresh/user.reg"
}
own_desktop_wrap "$build" "$program"
own_program_watch "$build" "$program" || exit 1
if [ -n "$own_desktop_run" ]; then
    set -- "$own_desktop_run" "$own_desktop_program" "$@"
else
    set -- "$program" "$@"
fi
# Behind a pipe (CTest) its output also goes to a file, passed on as it
# grows: a program that did not finish leaves its report from it
# (run_report_keep).
if [ -p /dev/stdout ]; then
    out=$(mktemp "$build/wine-run.XXXXXX") || exit 1
    own_program_run $wine "$@" >"$out" 2>&1 </dev/null &
    running=$!
    tail -n +1 -s 0.5 -f --pid=$running "$out" &
    follower=$!
    wait $running
    rc=$(own_desktop_rc $?)
    wait $follower
    run_report_keep "$out" "$rc"
    rm -f "$out"
else
    own_program_run $wine "$@"
    rc=$(own_desktop_rc $?)
fi
wine_fault_after "$rc" "$0" cleanup
exit $wine_fault_rc
