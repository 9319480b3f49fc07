#!/bin/sh
# Runs a command with a small file system of its own at FOLDER (a tmpfs of
# SIZE, default 2m), which the command's tests fill to the last byte to see
# what a full disk does to a save. The mount is in a mount namespace of the
# command's own, so it ends with the command and others never see it; the
# command finds the folder in TESS_FULL_DISK.
# Usage: full_disk_run.sh FOLDER[:SIZE] COMMAND [ARGS...]
set -eu
folder=${1%%:*}
size=2m
case "$1" in *:*) size=${1#*:} ;; esac
shift
# A folder of this run's own: removing one that another run mounted over
# would take that run's file system away.
mkdir -p "$folder"
export TESS_FULL_DISK="$folder" TESS_FULL_DISK_SIZE="$size"
# Inside the 32-bit root (a chroot, whose / is no mount) the mounts cannot be
# made private again; they already are (scripts/wine32-run).
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
exec unshare --mount --propagation $propagation /bin/sh -c '
    mount -t tmpfs -o size="$TESS_FULL_DISK_SIZE" tessfull "$TESS_FULL_DISK" || exit 1
    exec "$@"' sh "$@"
