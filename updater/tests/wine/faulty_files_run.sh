#!/bin/sh
# Runs a command beside files whose reads end early or fail, as a network or
# user-space file system's can: FOLDER/files is a file system of faulty_fs
# (a FUSE mount in a mount namespace of the command's own, so it ends with
# the command), and each folder FOLDER/cases/KIND-FAULT holds links to its
# file FAULT under the names KIND gives. The command finds the case folders
# in TESS_FAULTY_CASES and fills them.
#   marks    QRV3.dll.fixwell-old, Kolvex.dll.fixwell-none, Tessaline.exe.fixwell-new
#   copy     Fixwell.jnl.fixwell-new
#   record   Fixwell.jnl
#   source   Tessaline.chm (an update's file)
# Faults: every file reports 301 bytes; end0 and end100 give 0 and 100 of
# them, eio fails; the source's once-end100, once-eio and once-other are
# read whole once, then give 100 bytes, fail or give other bytes.
# Usage: faulty_files_run.sh FOLDER FAULTY_FS COMMAND [ARGS...]
set -eu
folder=$1
faulty_fs=$2
shift 2
rm -rf "$folder"
mkdir -p "$folder/files" "$folder/cases"
for fault in end0 end100 eio; do
    for name in QRV3.dll.fixwell-old Kolvex.dll.fixwell-none Tessaline.exe.fixwell-new; do
        mkdir -p "$folder/cases/marks-$fault"
        ln -s "$folder/files/$fault" "$folder/cases/marks-$fault/$name"
    done
    mkdir -p "$folder/cases/copy-$fault" "$folder/cases/record-$fault"
    ln -s "$folder/files/$fault" "$folder/cases/copy-$fault/Fixwell.jnl.fixwell-new"
    ln -s "$folder/files/$fault" "$folder/cases/record-$fault/Fixwell.jnl"
done
for fault in once-end100 once-eio once-other; do
    mkdir -p "$folder/cases/source-$fault"
    ln -s "$folder/files/$fault" "$folder/cases/source-$fault/Tessaline.chm"
done
export TESS_FAULTY_CASES="$folder/cases"
# Inside the 32-bit root (a chroot, whose / is no mount) the mounts cannot be
# made private again; they already are (scripts/wine32-run).
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
exec unshare --mount --propagation $propagation /bin/sh -c '
    files=$1; faulty_fs=$2; shift 2
    "$faulty_fs" "$files" 301 end0=0 end100=100 eio=eio once-end100=once:100 once-eio=once:eio \
        once-other=once:other &
    fs=$!
    until grep -q " $files fuse " /proc/self/mounts; do
        kill -0 $fs 2>/dev/null || exit 1
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill $fs
    wait $fs || true
    exit $status' sh "$folder/files" "$faulty_fs" "$@"
