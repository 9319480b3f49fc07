#!/bin/sh
# rc-lint accepts the classlib test resources and the fixtures in accept/, and
# refuses every fixture here: with its refusal (exit status 1) and the line
# that names the fault. Any other end (killed, crashed, a script it could not
# read: status 2) is no refusal.
# Usage: check.sh ROOT   (TESS_RC_LINT: the lint to run, for the harness's test)
root=$1
lint=${TESS_RC_LINT:-$root/scripts/rc-lint}
here=$root/classlib/tests/rc_lint
# Each fixture here and the fault rc-lint must name.
faults='duplicate_menu.rc MENU 128 defined twice
duplicate_mnemonic.rc menu 128: mnemonic N of "&Noise Reduction"
duplicate_string.rc string id 57345 defined twice
too_long.rc string id 1 is longer than 4095 characters'

accept() {
    "$lint" "$@"
    status=$?
    [ $status -eq 0 ] || { echo "not accepted (exit status $status): $*"; exit 1; }
}
accept -I "$root/classlib" "$root/classlib/tests/tests.rc"
# Includes <windows.h>: its C declarations are not resource blocks.
accept -I "$root/classlib" -I "$root/classlib/tests" "$root/classlib/tests/frame_tests.rc"
for f in "$here"/accept/*.rc; do
    accept -I "$root/classlib" "$f"
done
judged=0
for f in "$here"/*.rc; do
    [ -f "$f" ] || continue
    fault=$(printf '%s\n' "$faults" | sed -n "s/^${f##*/} //p")
    [ -n "$fault" ] || { echo "no fault named for the fixture $f"; exit 1; }
    said=$("$lint" -I "$root/classlib" "$f" 2>&1)
    status=$?
    if [ $status -ne 1 ]; then
        printf '%s\n' "$said"
        echo "not refused (exit status $status, not 1): $f"
        exit 1
    fi
    if ! printf '%s\n' "$said" | grep -qF "$fault"; then
        printf '%s\n' "$said"
        echo "refused without naming the fault \"$fault\": $f"
        exit 1
    fi
    judged=$((judged + 1))
done
# A fixture gone is a fault not tried.
listed=$(printf '%s\n' "$faults" | grep -c .)
[ "$judged" -eq "$listed" ] || { echo "judged $judged fixtures of the $listed named here"; exit 1; }
echo "rc-lint: all fixtures judged as expected"
