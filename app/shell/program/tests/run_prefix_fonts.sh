#!/bin/sh
# A Wine prefix made as scripts/run makes its own (a new prefix, then Wine's
# fonts put in by scripts/wine-fonts) has the fonts the program's windows are
# drawn with: the title-bar buttons' symbol font above all.
# Usage: run_prefix_fonts.sh BUILD_DIR FONT_CHECK_EXE
set -u
build=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../../scripts/own-display.sh"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
wine=wine
wineserver=wineserver
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
[ -x /usr/lib/wine/wineserver64 ] && wineserver=/usr/lib/wine/wineserver64
WINEPREFIX=$(mktemp -d "$build/run-prefix.XXXXXX") || exit 1
export WINEPREFIX
cleanup() {
    $wineserver -k >/dev/null 2>&1
    $wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    own_display_stop
}
trap cleanup EXIT
own_display_start "$build" || exit 1
$wine wineboot -i >/dev/null 2>&1
$wineserver -w
"$here/../../../../scripts/wine-fonts" "$WINEPREFIX" || exit 1
$wine "$check" Marlett Tahoma
