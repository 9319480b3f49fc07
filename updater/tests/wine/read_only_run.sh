#!/bin/sh
# Runs a command with a read-only folder it can still fill: FOLDER/view shows
# FOLDER/files, which stays writable, read-only. The view is a bind mount in
# a mount namespace of the command's own, so it ends with the command and
# holds for root as well. The command finds both in TESS_FIXWELL_FILES and
# TESS_FIXWELL_VIEW.
# Usage: read_only_run.sh FOLDER COMMAND [ARGS...]
set -eu
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder/files" "$folder/view"
export TESS_FIXWELL_FILES="$folder/files" TESS_FIXWELL_VIEW="$folder/view"
# Inside the 32-bit root (a chroot, whose / is no mount) the mounts cannot be
# made private again; they already are (scripts/wine32-run).
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
exec unshare --mount --propagation $propagation /bin/sh -c '
    mount --bind "$TESS_FIXWELL_FILES" "$TESS_FIXWELL_VIEW" &&
    mount -o remount,bind,ro "$TESS_FIXWELL_VIEW" || exit 1
    exec "$@"' sh "$@"
