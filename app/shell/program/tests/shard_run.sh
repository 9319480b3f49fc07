#!/bin/sh
# Runs one shard of the program's tests from a program folder of its own: the
# tests and the program they start keep their state beside the program
# ("Image.lst", the neutral settings file, the error log), so shards sharing
# bin/ would read each other's. The folder is a copy of bin/ without the other
# test programs, made afresh for each run; the run itself is
# fresh_prefix_run.sh's (a Wine prefix of its own). GTEST_SHARD_INDEX and
# GTEST_TOTAL_SHARDS pick the shard; TESS_BARE_DISPLAY=1 runs it without a
# desktop of Wine's own (fresh_prefix_run.sh) in a folder of its own.
# Usage: shard_run.sh BUILD_DIR PROGRAM [ARGS...]
set -u
build=$1
program=$2
shift 2
bin=$(dirname "$program")
folder="$build/program-shard-${GTEST_SHARD_INDEX:-0}${TESS_BARE_DISPLAY:+-bare}"
rm -rf "$folder"
mkdir -p "$folder" || exit 1
for f in "$bin"/*; do
    case "$(basename "$f")" in
        *_tests.exe|ErrorLog.txt|Image.lst|Neutral.set) ;;
        *) [ -f "$f" ] && cp "$f" "$folder/" ;;
    esac
done
cp "$program" "$folder/" || exit 1
"$(dirname "$0")/../../settings/tests/fresh_prefix_run.sh" "$build" "$folder/$(basename "$program")" "$@"
rc=$?
rm -rf "$folder"
exit $rc
