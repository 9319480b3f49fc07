# Sourced by the scripts that start a test program: under Wine (its display
# and desktop, below) and natively (cmake/test-run, for its end journal), and
# by scripts/test, which judges the programs' ends the same way.
#
# Under wine-ctest (TESS_DISPLAY_PER_PROGRAM=1) every test program gets an X
# server of its own. Without a window manager, whoever activates a window
# takes the X focus, so programs sharing one display took activation (and
# the keyboard state that comes with it) from each other; and each Wine
# server mirrors its clipboard into the display's selection, so a copy in one
# program emptied the clipboard of another between its copy and its paste.
# The screen is wider than the desktop (1024x768 at the top left) so that the
# pointer, which starts in the screen's middle, is outside it: under the
# pointer, each new window would get real mouse moves amid a test's clicks.
#
#   own_display_start DIR   DIR holds a scratch file while the server starts
#   own_display_stop        after the program's Wine server has gone
own_display_pid=
own_display_start() {
    [ "${TESS_DISPLAY_PER_PROGRAM:-}" = 1 ] || return 0
    own_display_file=$(mktemp "$1/wine-run-dpy.XXXXXX") || return 1
    # The screen's pixels in a file (an XWD image that the server keeps up to
    # date) for the tests that look at what the screen shows.
    own_display_fb=$(mktemp -d "$1/wine-run-fb.XXXXXX") || return 1
    # The server ends with the script that started it, however that ends: a
    # runner killed from outside (CTest's limit, a run cut short) runs no
    # cleanup, and its server stayed behind for good.
    setpriv --pdeathsig TERM \
        Xvfb -displayfd 3 -screen 0 2400x1024x24 -fbdir "$own_display_fb" -nolisten tcp 3>"$own_display_file" >/dev/null 2>&1 &
    own_display_pid=$!
    # A loaded machine can take many seconds to start one; a shared display
    # would bring back the faults above, so it is waited for while it lives.
    while [ ! -s "$own_display_file" ] && kill -0 $own_display_pid 2>/dev/null; do
        sleep 0.05
    done
    if [ -s "$own_display_file" ]; then
        DISPLAY=":$(head -n1 "$own_display_file")"
        TESS_SCREEN_FILE="$own_display_fb/Xvfb_screen0"
        export DISPLAY TESS_SCREEN_FILE
    else
        echo "wine-run: no X server of its own; using $DISPLAY" >&2
        kill $own_display_pid 2>/dev/null
        own_display_pid=
    fi
    rm -f "$own_display_file"
}
own_display_stop() {
    [ -n "$own_display_pid" ] && kill $own_display_pid 2>/dev/null
    own_display_pid=
    [ -n "${own_display_fb:-}" ] && rm -rf "$own_display_fb"
    own_display_fb=
}

# Wine starts a desktop's explorer at a process's first window and waits ten
# seconds for it at most; on a loaded machine it came later, and then no
# window of the program could be made at all (scripts/desktop_run.cpp). So a
# test program with a Wine server of its own starts through its tree's
# desktop_run.exe, which has the desktop made first and waits for it as long
# as it takes.
#   own_desktop_wrap BUILD PROGRAM   sets own_desktop_run to desktop_run.exe
#                                    and own_desktop_program to PROGRAM as
#                                    Windows names it; both empty without one
#   own_desktop_rc RC                the program's exit code, given the exit
#                                    status of the Wine process that ran it
own_desktop_code=
own_desktop_wrap() {
    # (A runner that gave the program's arguments has prepared it already.)
    [ -n "$test_end_prepared" ] || test_end_prepare "$1" Z: "$2" || return 1
    own_desktop_run= own_desktop_program=
    [ -f "$1/bin/desktop_run.exe" ] && [ -f "$2" ] || return 0
    case "$2" in /*) own_desktop_program=$2 ;; *) own_desktop_program=$(pwd)/$2 ;; esac
    own_desktop_program="Z:$(printf '%s' "$own_desktop_program" | tr / '\\')"
    own_desktop_run=$1/bin/desktop_run.exe
    own_desktop_code=$(mktemp "$1/wine-run-rc.XXXXXX") || return 1
    case "$own_desktop_code" in /*) ;; *) own_desktop_code=$(pwd)/$own_desktop_code ;; esac
    TESS_EXIT_CODE_FILE="Z:$(printf '%s' "$own_desktop_code" | tr / '\\')"
    export TESS_EXIT_CODE_FILE
}
# The Wine server kills a process whose exit takes it more than a moment: on
# a loaded machine a test program that had passed every test, or
# desktop_run.exe after it, ended by SIGKILL. The code desktop_run.exe wrote
# down is the program's. That code is 0 for a program killed from outside or
# ended by a stack overflow, so the end of the program's own process counts
# too (own_program_watch), and a test program's code counts only with its
# end journal (test_end_verdict).
own_desktop_rc() {
    local rc=$1 code=
    [ -n "$own_desktop_code" ] && code=$(cat "$own_desktop_code" 2>/dev/null)
    [ -n "$own_desktop_code" ] && rm -f "$own_desktop_code"
    if [ "$rc" -eq 137 ] && [ -n "$code" ]; then
        rc=$((code % 256))
        [ "$code" -ne 0 ] && [ "$rc" -eq 0 ] && rc=1
    fi
    rc=$(own_program_verdict "$rc")
    test_end_verdict "$rc"
}

# The end of the program's own process, which neither its exit code under
# Wine nor the status of the Wine process a runner started shows: Wine
# starts a Windows process through a double fork, so the program that
# desktop_run.exe starts (and a builtin that `wine NAME` starts) is no one's
# child, and the code the Wine server keeps for it is 0 when it was killed
# from outside or, in the 64-bit Wine, when its stack overflowed. The runner
# runs Wine through reap-run (scripts/reap_run.c, in every Windows tree's
# bin), which takes in those orphans and writes down how the program's
# process ended.
#   own_program_watch BUILD PROGRAM   before the run: names the program
#   own_program_run COMMAND...        runs COMMAND (Wine) through reap-run
#   own_program_verdict RC            the exit status to end with, given the
#                                     code Wine gave: a program killed or
#                                     crashed is never 0, unless it showed
#                                     that it had ended first (its finished
#                                     end journal, or the exit mark named in
#                                     own_program_mark)
own_program_name= own_program_end= own_program_reaper= own_program_mark=
own_program_watch() {
    own_program_name= own_program_end= own_program_reaper=
    own_program_reaper=$1/bin/reap-run
    if [ ! -x "$own_program_reaper" ]; then
        echo "wine-run: $own_program_reaper is missing (build the tree): the program's end cannot be seen" >&2
        return 1
    fi
    own_program_name=${2##*/}
    case "$own_program_name" in *.[eE][xX][eE]) ;; *) own_program_name=$own_program_name.exe ;; esac
    own_program_end=$(mktemp "$1/wine-run-end.XXXXXX") || return 1
}
own_program_run() {
    if [ -n "$own_program_end" ]; then
        "$own_program_reaper" "$own_program_name" "$own_program_end" "$@"
    else
        "$@"
    fi
}
own_program_verdict() {
    local rc=$1 end= why= n
    if [ -z "$own_program_end" ]; then
        echo "$rc"
        return
    fi
    end=$(cat "$own_program_end" 2>/dev/null)
    rm -f "$own_program_end"
    own_program_end=
    [ "$rc" -eq 0 ] || { echo "$rc"; return; }
    case "$end" in
        "exit 0") ;;
        "exit "*) n=${end#exit }; why="its process ended with exit status $n"; rc=$n ;;
        "signal "*)
            n=${end#signal }
            # Killed once it had shown its end (the Wine server kills an exit
            # that takes it too long): the 0 stands.
            if [ -n "$test_end_journal" ] && [ -z "$(test_end_why "$test_end_results" "$test_end_journal")" ]; then
                :
            elif [ -n "$own_program_mark" ] && [ "$(cat "$own_program_mark" 2>/dev/null)" = exited ]; then
                :
            else
                why="its process was ended by signal $n ($(kill -l "$n"))"; rc=$((128 + n))
            fi ;;
        *) why="its process was not seen to end"; rc=1 ;;
    esac
    [ -z "$why" ] || echo "${own_program_name%.*}: Wine gave exit code 0, but $why" >&2
    echo "$rc"
}
# What the runner saw of a program's start, given the exit status of the
# Wine process that ran it, read before own_desktop_rc takes its files:
# "Wine ended exit code 1; desktop_run.exe wrote down exit code 1; its
# process ended with exit status 1".
own_start_seen() {
    local end= code=
    [ -n "$own_program_end" ] && end=$(cat "$own_program_end" 2>/dev/null)
    [ -n "$own_desktop_code" ] && code=$(cat "$own_desktop_code" 2>/dev/null)
    printf 'Wine ended %s' "$(exit_status_text "$1")"
    if [ -n "$own_desktop_code" ]; then
        if [ -n "$code" ]; then printf '; desktop_run.exe wrote down exit code %s' "$code"
        else printf '; desktop_run.exe wrote down no exit code'; fi
    fi
    case "$end" in
        "exit "*) printf '; its process ended with exit status %s' "${end#exit }" ;;
        "signal "*) printf '; its process was ended by signal %s' "${end#signal }" ;;
        *) [ -z "$own_program_end" ] || printf '; no process of its name was seen' ;;
    esac
}

# A test program passes only when it shows that it ran to its end: neither an
# exit code (Wine gives 0 for a process killed from outside) nor CTest's
# verdict can show that. A GoogleTest program (GTEST_OUTPUT names its results
# file) is given an end journal beside that file (TESS_TEST_END), which it
# writes as its tests begin, as each starts and once all have run
# (classlib/testing/test_end.cpp); a program whose journal has no end, or
# whose results file is missing or cut, that ran no test at all (a filter
# that matches none), that only listed its tests (--gtest_list_tests, on its
# command line or in a flag file), or whose filter holds a pattern that
# matches none of the tests it ran, fails whatever its exit code, and says
# why: "NAME ended without finishing its tests: WHY". A GoogleTest program
# run without GTEST_OUTPUT=xml:FILE.xml (none, or a folder) would be judged
# by its exit code alone, its tests counted by nobody: it is given a journal
# all the same, and one that writes it fails, saying so.
#   test_end_prepare SCRATCH PREFIX PROGRAM [ARGS...]
#                         before the program starts: removes what an earlier
#                         run left, names the journal and writes down the
#                         filter's patterns beside it; SCRATCH holds the
#                         journal of a program without a results file, which
#                         the program names with PREFIX ("Z:" under Wine)
#   test_end_verdict RC   after it: the exit status to end with
#   test_end_why RESULTS JOURNAL   why a program did not finish (empty: it did)
test_end_results= test_end_journal= test_end_probe= test_end_program= test_end_prepared=
exit_status_text() { # a shell's exit status, as a reason says it
    if [ "$1" -gt 128 ] && [ "$1" -lt 160 ]; then
        echo "ended by signal $(($1 - 128)) ($(kill -l $(($1 - 128))))"
    else
        echo "exit code $1"
    fi
}
# The host's path of a file a program names: under Wine (PREFIX "Z:")
# with either slash, its drive as Wine maps it (Z: is /, another letter the
# folder its link in the prefix's dosdevices names); natively as it is.
# Fails on a drive Wine does not map.
test_end_host_path() { # prefix, path
    local path=$2 drive link
    [ -n "$1" ] || { printf '%s\n' "$path"; return 0; }
    path=$(printf '%s' "$path" | tr '\\' /)
    case "$path" in
        [A-Za-z]:*)
            drive=$(printf '%s' "${path%%:*}" | tr A-Z a-z)
            path=${path#?:}
            if [ "$drive" = z ]; then
                link=
            else
                link=$(readlink -f "${WINEPREFIX:-$HOME/.wine}/dosdevices/$drive:") && [ -d "$link" ] || return 1
                [ "$link" != / ] || link=
            fi
            case "$path" in /*) ;; *) path=/$path ;; esac
            path=$link$path ;;
    esac
    printf '%s\n' "$path"
}
# The positive patterns of the filter the program takes, one a line, as
# GoogleTest reads its flags: GTEST_FILTER, then its arguments in order,
# a flag file's lines where it is named; nothing without a filter.
test_end_filter() { # prefix, args...
    local prefix=$1 filter=${GTEST_FILTER-} given=${GTEST_FILTER+1} a file line cr
    shift
    cr=$(printf '\r')
    for a; do
        case "$a" in
            --gtest_filter=*|-gtest_filter=*|/gtest_filter=*) filter=${a#*=}; given=1 ;;
            --gtest_flagfile=*|-gtest_flagfile=*|/gtest_flagfile=*)
                # A filter that cannot be read cannot be checked: the run
                # stops here (GoogleTest stops too).
                file=$(test_end_host_path "$prefix" "${a#*=}") && [ -f "$file" ] && [ -r "$file" ] || {
                    [ "$file" = "${a#*=}" ] && file= || file=" (${file:-on no drive})"
                    printf '%s\n' "the flag file ${a#*=}$file cannot be read: its filter would go unchecked" >&2
                    return 1
                }
                while IFS= read -r line || [ -n "$line" ]; do
                    line=${line%"$cr"}
                    case "$line" in
                        --gtest_filter=*|-gtest_filter=*|/gtest_filter=*) filter=${line#*=}; given=1 ;;
                    esac
                done <"$file" || return 1 ;;
        esac
    done
    [ -n "$given" ] || return 0
    filter=${filter%%-*}
    [ -n "$filter" ] || filter='*'
    printf '%s\n' "$filter" | tr ':' '\n' | grep .
}
test_end_prepare() {
    test_end_results= test_end_journal= test_end_probe= test_end_program= test_end_prepared=1
    local scratch=$1 prefix=$2 path
    shift 2
    test_end_program=${1##*/}
    test_end_program=${test_end_program%.exe}
    case "${GTEST_OUTPUT:-}" in
        xml:*.xml) path=${GTEST_OUTPUT#xml:} ;;
        *)
            # Not a results file: a GoogleTest program that writes this
            # journal shows itself.
            test_end_probe=$(mktemp "$scratch/test-end-probe.XXXXXX") || return 1
            case "$test_end_probe" in /*) ;; *) test_end_probe=$(pwd)/$test_end_probe ;; esac
            TESS_TEST_END=$prefix$test_end_probe
            export TESS_TEST_END
            return 0 ;;
    esac
    # The Windows trees name it as Wine sees it ("Z:/work/...").
    prefix=
    case "$path" in [A-Za-z]:/*) prefix=${path%%/*}; path=/${path#*/} ;; esac
    test_end_results=$path
    test_end_journal=${path%.xml}.end
    rm -f "$test_end_results" "$test_end_journal" "${path%.xml}.filter"
    shift
    test_end_filter "$prefix" "$@" >"${path%.xml}.filter" || return 1
    [ -s "${path%.xml}.filter" ] || rm -f "${path%.xml}.filter"
    TESS_TEST_END=$prefix$test_end_journal
    export TESS_TEST_END
}
# The first positive pattern of the filter written down beside RESULTS
# that matches none of the tests RESULTS holds (GoogleTest's patterns: "*"
# any text, "?" any character).
test_end_unmatched() { # results[, file of the patterns: the one beside it]
    local filter=${2:-${1%.xml}.filter}
    [ -s "$filter" ] || return 0
    awk '
        function attr(a,    v) {
            if (!match($0, " " a "=\"[^\"]*\"")) return ""
            v = substr($0, RSTART + length(a) + 3, RLENGTH - length(a) - 4)
            gsub(/&quot;/, "\"", v); gsub(/&apos;/, "\047", v); gsub(/&lt;/, "<", v); gsub(/&gt;/, ">", v)
            gsub(/&amp;/, "\\&", v)
            return v
        }
        FILENAME == ARGV[1] {
            re = $0; gsub(/[][\\^$.|(){}+]/, "\\\\&", re); gsub(/\*/, ".*", re); gsub(/\?/, ".", re)
            pattern[++n] = $0; regex[n] = "^" re "$"; next
        }
        /<testcase / { name[++tests] = attr("classname") "." attr("name") }
        END {
            for (i = 1; i <= n; i++) {
                hit = 0
                for (t = 1; t <= tests && !hit; t++) hit = name[t] ~ regex[i]
                if (!hit) { print pattern[i]; exit }
            }
        }' "$filter" "$1"
}
test_end_why() {
    local results=$1 journal=$2 last= unmatched=
    if [ ! -s "$journal" ]; then
        echo "it began no test (no end journal)"
        return
    fi
    last=$(grep '^test ' "$journal" | tail -n 1)
    last=${last#test }
    if ! tail -n 1 "$journal" | grep -q '^ended'; then
        if grep -q '^died: stack overflow$' "$journal"; then
            echo "a stack overflow${last:+ in $last}"
        elif [ -n "$last" ]; then
            echo "it stopped in $last"
        else
            echo "it stopped before its first test"
        fi
    elif ! tail -c 1 "$journal" | grep -q '^$'; then
        echo "its end journal is cut"
    elif tail -n 1 "$journal" | grep -q '^ended: listed its tests'; then
        # --gtest_list_tests: its results file lists the tests, none of them run.
        echo "it listed its tests and ran none"
    elif [ ! -s "$results" ]; then
        echo "no results file"
    elif ! tail -c 64 "$results" | grep -q '</testsuites>'; then
        echo "its results file is cut"
    elif tail -n 1 "$journal" | grep -q '^ended: ran 0 tests'; then
        # A filter or shard that matches nothing: it examined nothing.
        echo "it ran no test"
    elif ! unmatched=$(test_end_unmatched "$results"); then
        echo "its filter could not be checked against its results"
    elif [ -n "$unmatched" ]; then
        # The tests that pattern was to add did not run.
        echo "its filter's pattern '$unmatched' matches no test"
    fi
}
# A verdict on a line of its own: the program may have ended in the middle of
# a line (Wine cuts its own last message short when a process exits under a
# thread that is talking to its server), and a verdict run on from it is not
# read as one.
say_verdict() {
    printf '\n%s\n' "$1" >&2
}
test_end_verdict() {
    local rc=$1 why
    if [ -n "$test_end_journal" ]; then
        why=$(test_end_why "$test_end_results" "$test_end_journal")
        if [ -n "$why" ]; then
            say_verdict "$(basename "$test_end_results" .xml) ended without finishing its tests: $why ($(exit_status_text "$rc"))"
            [ "$rc" -ne 0 ] || rc=1
        fi
    elif [ -n "$test_end_probe" ]; then
        if [ -s "$test_end_probe" ]; then
            say_verdict "$test_end_program is a GoogleTest program run without GTEST_OUTPUT=xml:FILE.xml: its tests are counted by nobody ($(exit_status_text "$rc"))"
            [ "$rc" -ne 0 ] || rc=1
        fi
        rm -f "$test_end_probe"
    fi
    echo "$rc"
}

# An illegal instruction that the emulator reports where no instruction can
# raise it: the 32-bit Wine runs through qemu-i386, which on a loaded
# machine once reported one in msvcrt's strchr at `movzbl (%eax),%edx`. The
# program notes each illegal instruction in its end journal, where it stood
# and the code there (classlib/testing/test_end.cpp); a program that died of
# one (the journal's last line, its only fault, no test failed before it)
# at a plain integer instruction of a module, which every processor these
# programs run on has and which raises no such fault, is run again once,
# and the second run decides. Never rerun: an instruction that is illegal
# (ud2, LOCK on what is no read-modify-write of memory, a write to a
# segment register) or that a processor may lack (SIMD, system
# instructions, whatever is not on the list below), a fault raised by
# software, a fault outside every module, a second such fault, an
# assertion, a watchdog stop, any other crash. The rerun says so on its
# output and beside its results file (NAME.rerun), and the first run's
# report stays beside it (NAME.first-report); the count names both in the
# run's summary.
# The same holds for a test program that never showed a start, when nothing
# shows that Wine started it (wine_start_unseen): it printed nothing, left
# no end journal (which it opens before any test and before its first line
# of output), did not end 0, no process of its name was seen and no exit
# code of it written down. Wine, on a loaded machine, once gave exit code 1
# for a program that printed nothing (a clean machine's CI run, in a
# harness self-test that passes in every other run); an abort or exit in a
# constructor prints nothing either, and is the program's. The note says
# what the runner saw of that start (own_start_seen).
#   wine_fault_start ARGS...   at the runner's start: keeps its arguments
#   wine_fault_after RC SCRIPT CLEANUP [OUTPUT SEEN]
#                              after the verdict: runs SCRIPT again with the
#                              same arguments (after CLEANUP) when the run
#                              died of the emulator's fault, or never showed
#                              a start (OUTPUT: the file of all it printed;
#                              SEEN: own_start_seen's words); otherwise sets
#                              wine_fault_rc, the exit status to end with
wine_fault_args= wine_fault_first= wine_fault_rc=
wine_fault_start() {
    local a
    wine_fault_args=
    for a; do
        wine_fault_args="$wine_fault_args '$(printf '%s' "$a" | sed "s/'/'\\\\''/g")'"
    done
    # Not for what the program starts (another runner among its tests).
    wine_fault_first=${TESS_RERUN_OF:-}
    unset TESS_RERUN_OF
    [ -n "$wine_fault_first" ] || rm -f "$(wine_fault_note_file)" "$(wine_fault_note_file .first-report)"
}
# Where the rerun's note goes: beside the results file (NAME.rerun); with
# SUFFIX, the first run's report kept beside it (NAME.first-report).
wine_fault_note_file() { # [suffix]
    local path
    case "${GTEST_OUTPUT:-}" in xml:*.xml) path=${GTEST_OUTPUT#xml:} ;; *) return 0 ;; esac
    case "$path" in [A-Za-z]:/*) path=/${path#*/} ;; esac
    echo "${path%.xml}${1:-.rerun}"
}
# Whether what the runner saw of a start that showed none (own_start_seen's
# words) shows that Wine ran none of the program's code: no process of its
# name was seen (reap-run) and desktop_run.exe, when it started the program,
# got no exit code of it. A process of its name that ended, or an exit code
# of its own (1 from _Exit in a constructor, 3 from an abort there, neither
# printing a word under Wine), is the program's.
wine_start_unseen() { # what was seen
    case "$1" in *"; no process of its name was seen"*) ;; *) return 1 ;; esac
    case "$1" in *"desktop_run.exe wrote down exit code"*) return 1 ;; esac
    return 0
}
# objdump's listing of hex bytes as code; fails without an objdump.
wine_fault_listing() { # arch (i386, x86-64), bytes...
    local arch=$1 tool t file escaped= b
    shift
    [ "$arch" = x86-64 ] && arch=i386:x86-64
    tool=
    for t in objdump i686-w64-mingw32-objdump x86_64-w64-mingw32-objdump; do
        command -v "$t" >/dev/null 2>&1 && { tool=$t; break; }
    done
    [ -n "$tool" ] || return 1
    for b; do escaped="$escaped\\$(printf '%03o' "0x$b")"; done
    file=$(mktemp) || return 1
    printf "$escaped" >"$file"
    "$tool" -D -b binary -m "$arch" -M att "$file" 2>/dev/null
    rm -f "$file"
}
# The first instruction in hex bytes, in objdump's words ("movzbl (%eax),%edx").
wine_fault_decode() { # arch (i386, x86-64), bytes...
    local listing
    listing=$(wine_fault_listing "$@") || return 1
    printf '%s\n' "$listing" |
        awk -F'\t' '/^ +0:\t/ { sub(/ +$/, "", $3); gsub(/  +/, " ", $3); print $3; exit }'
    return 0
}
# What both judges of an instruction read of it, in awk: parse(LINE) sets
# repeated and locked from its prefixes, m (the mnemonic), ops (the operands'
# text) and op[1..count] (the operands, split at the commas outside
# parentheses); 0 when the line holds no mnemonic.
wine_fault_parse_awk='
        function parse(line,   w, n, i, j, k, c, depth, cur) {
            n = split(line, w, " ")
            repeated = 0; locked = 0
            for (i = 1; i <= n && w[i] ~ /^(lock|rep|repz|repe|repnz|repne|notrack|bnd|data16|addr32|[c-gs]s)$/; i++) {
                if (w[i] ~ /^rep/) repeated = 1
                if (w[i] == "lock") locked = 1
            }
            if (i > n) return 0
            m = w[i]; ops = ""
            for (j = i + 1; j <= n; j++) ops = ops " " w[j]
            sub(/^ /, "", ops)
            split("", op); count = 0; depth = 0; cur = ""
            for (k = 1; k <= length(ops); k++) {
                c = substr(ops, k, 1)
                if (c == "(") depth++
                if (c == ")") depth--
                if (c == "," && depth == 0) { op[++count] = cur; cur = ""; continue }
                cur = cur c
            }
            if (cur != "") op[++count] = cur
            return 1
        }'
# Whether an instruction is a plain integer one, which every x86 processor
# has (as an i686 has it) and which no instruction stream makes illegal: no
# ud0/ud1/ud2, no SIMD, x87 or system instruction, no control register.
# The 32-bit Wine under qemu reports a bad memory access as an illegal
# instruction too (a write through null ends 0xC000001D): an instruction
# that touches memory is the emulator's fault only when REGISTERS (the
# journal's "fault memory:" line) show that memory there, whole, for what
# the instruction does with it (read, or written too), and the stack there
# for what pushes or pops. An operand it cannot place (a segment of the
# thread's own, an address taken from the instruction pointer, a repeated
# string operation) counts as the program's fault.
wine_fault_plain() { # instruction[, registers]
    ! wine_fault_refused "$1" || return 1
    printf '%s\n' "$1" | awk -v registers="${2:-}" "$wine_fault_parse_awk"'
        function hex(t,   v, i, c) {
            t = tolower(t); v = 0
            if (t !~ /^0x[0-9a-f]+$/) return -1
            for (i = 3; i <= length(t); i++) { c = index("0123456789abcdef", substr(t, i, 1)) - 1; v = v * 16 + c }
            return v
        }
        # The value of a register named in an operand, -1 when unknown.
        function reg(name,   wide) {
            sub(/^%/, "", name)
            if (name in value) return value[name]
            wide = name; sub(/^e/, "r", wide)
            if (name ~ /^e/ && (wide in value)) return value[wide] % 4294967296
            if (name ~ /^r[0-9]+d$/) { wide = substr(name, 1, length(name) - 1); if (wide in value) return value[wide] % 4294967296 }
            return -1
        }
        # Whether [address, address + size) lies in memory that a register
        # points into, readable (or also writable when write is 1).
        function there(address, size, write,   r) {
            if (address < 0) return 0
            for (r in value)
                if (access[r] != "-" && (!write || access[r] == "rw") && address >= low[r] && address + size <= high[r])
                    return 1
            return 0
        }
        # The address of a memory operand ("0x8(%ebp,%ecx,4)", "%ds:0x10",
        # "0x1234"), -1 when it cannot be placed.
        function place(o,   seg, disp, inside, parts, n, a, b, i) {
            if (o ~ /^%[a-z]s:/) {
                seg = substr(o, 2, 2); o = substr(o, 5)
                if (seg == "fs" || seg == "gs") return -1
            }
            i = index(o, "(")
            disp = i ? substr(o, 1, i - 1) : o
            a = 0
            if (disp != "") {
                if (disp ~ /^-0x/) a = -hex(substr(disp, 2)); else a = hex(disp)
                if (disp !~ /^-?0x[0-9a-fA-F]+$/) return -1
            }
            if (!i) return a
            inside = substr(o, i + 1); sub(/\)$/, "", inside)
            n = split(inside, parts, ",")
            if (parts[1] != "") { if (parts[1] == "%rip" || parts[1] == "%eip") return -1; b = reg(parts[1]); if (b < 0) return -1; a += b }
            if (n >= 2 && parts[2] != "") { b = reg(parts[2]); if (b < 0) return -1; a += b * (n >= 3 ? parts[3] + 0 : 1) }
            return a
        }
        BEGIN {
            n = split(registers, w, " ")
            for (i = 1; i <= n; i++) {
                if (split(w[i], f, /[=:]/) != 4) continue
                r = f[1]; value[r] = hex(f[2]); access[r] = f[3]
                split(f[4], range, "-"); low[r] = hex(range[1]); high[r] = hex(range[2])
            }
        }
        {
            if (!parse($0)) exit 1
            if (ops ~ /%([xyz]mm|mm|k[0-7]|st|cr|dr|tr)/) exit 1
            plain = 0
            if (m ~ /^(mov|movabs|movz[bw][wlq]?|movs[bw][wlq]?|movsl[q]?|lea|add|adc|sub|sbb|cmp|test|and|or|xor|not|neg|inc|dec|imul|mul|div|idiv|sh[lr]d?|sal|sar|ro[lr]|rc[lr]|push|pop|xchg|xadd|cmpxchg|bt[src]?|bs[fr]|bswap|lods|stos|scas|cmps|movs)[bwlq]?$/) plain = 1
            if (m ~ /^(call|jmp|ret|leave|enter)[lqw]?$/ || m ~ /^j[a-z]+$/ || m ~ /^cmovn?[a-z][a-z]?[wlq]?$/) plain = 1
            if (m ~ /^setn?(o|b|ae|e|z|be|a|s|p|pe|po|l|ge|le|g|c|na|nae|nb|nbe|nl|nle|ng|nge)$/) plain = 1
            if (m ~ /^(nop[wl]?|cltd|cwtl|cltq|cqto|cwtd|cbtw|cld|std|clc|stc|cmc|sahf|lahf|pushf[lqw]?|popf[lqw]?|cmpxchg8b|cmpxchg16b)$/) plain = 1
            if (!plain) exit 1
            branch = m ~ /^(call|jmp)[lqw]?$/ || m ~ /^j[a-z]+$/
            # The stack, for what pushes, pops, calls or returns.
            if (m ~ /^(push|pop|call|ret|leave|enter|pushf|popf)[lqw]?$/) {
                sp = ("rsp" in value) ? "rsp" : "esp"
                if (registers != "" && !there(reg(sp) - 16, 32, 1)) exit 1
            }
            if (m ~ /^(lea|nop)[lqw]?$/) exit 0
            size = 8
            if (m ~ /^movz[bw]|^movs[bw]/) size = substr(m, 5, 1) == "b" ? 1 : 2
            else if (m ~ /^movsl/) size = 4
            else if (m ~ /^cmpxchg16b$/) size = 16
            else if (m ~ /^cmpxchg8b$/) size = 8
            else if (m ~ /[bwlq]$/ && m !~ /^(sub|sbb|jb|setb|cmovb|setnb|cmovnb)$/) { t = substr(m, length(m), 1); size = t == "b" ? 1 : t == "w" ? 2 : t == "l" ? 4 : 8 }
            readonly = m ~ /^(cmp|test|bt|push|call|jmp|mul|div|idiv|lods|scas|cmps)[bwlq]?$/ || m ~ /^j[a-z]+$/ || (m ~ /^imul[bwlq]?$/ && count == 1)
            both = m ~ /^(xchg|xadd|cmpxchg|cmpxchg8b|cmpxchg16b)[bwlq]?$/
            for (k = 1; k <= count; k++) {
                o = op[k]
                if (o ~ /^\*/) o = substr(o, 2)
                else if (branch) continue
                if (o ~ /^\$/ || o ~ /^%[a-z0-9]+$/) continue
                if (registers == "" || repeated) exit 1
                write = both || (k == count && !readonly)
                if (!there(place(o), size, write)) exit 1
            }
            exit 0
        }'
}
# Whether an illegal instruction at WHERE ("module+0x... (Export+0x...)",
# "program+0x...", "no module"), INSTRUCTION with REGISTERS, is the
# emulator's fault: in a module, not in a function that raises an exception
# by software (RaiseException, RtlRaiseException, raise: a program can raise
# this one itself, and the address is then one of those functions', at a
# plain instruction), and a plain instruction (wine_fault_plain).
wine_fault_emulators() { # instruction, registers, where
    [ -n "$3" ] && [ "$3" != "no module" ] || return 1
    case "$(printf '%s' "$3" | tr A-Z a-z)" in *"("*raise*) return 1 ;; esac
    wine_fault_plain "$1" "$2"
}
# Whether every processor refuses an instruction, raising this fault
# itself: ud0/ud1/ud2, a LOCK prefix on anything but a read-modify-write of
# memory, a write to a segment register (%cs always; another may fault on
# its selector).
wine_fault_refused() { # instruction
    printf '%s\n' "$1" | awk "$wine_fault_parse_awk"'
        {
            if (!parse($0)) exit 1
            if (m ~ /^ud[012][bwlq]?$/) exit 0
            if (locked) {
                if (m !~ /^(add|adc|and|btc|btr|bts|cmpxchg|dec|inc|neg|not|or|sbb|sub|xor|xadd|xchg)[bwlq]?$/ &&
                    m !~ /^cmpxchg(8|16)b$/)
                    exit 0
                memory = 0
                for (k = 1; k <= count; k++)
                    if ((k == count || m ~ /^xchg/) && op[k] !~ /^\$/ && op[k] !~ /^%[a-z0-9]+$/) memory = 1
                if (!memory) exit 0
            }
            if (count && op[count] ~ /^%[c-gs]s$/ && m !~ /^push[lqw]?$/) exit 0
            exit 1
        }'
}
# Whether the code just before the fault ends in an instruction every
# processor refuses (wine_fault_refused): qemu-i386 reports a move to %cs at
# the instruction after it. Each tail of those bytes that is one whole
# instruction is judged.
wine_fault_refused_before() { # arch, bytes...
    local arch=$1 k tail insn
    shift
    for k in $(seq 1 $#); do
        # shellcheck disable=SC2046
        tail=$(printf '%s\n' "$@" | tail -n "$k" | tr '\n' ' ')
        # shellcheck disable=SC2086
        insn=$(wine_fault_decode_whole "$arch" $tail) || continue
        [ -n "$insn" ] && wine_fault_refused "$insn" && return 0
    done
    return 1
}
# The instruction that the hex bytes are, whole, in objdump's words; fails
# when they are not exactly one.
wine_fault_decode_whole() { # arch, bytes...
    local listing
    listing=$(wine_fault_listing "$@") || return 1
    printf '%s\n' "$listing" |
        awk -F'\t' '/^ +[0-9a-f]+:\t/ && NF >= 3 { n++; sub(/ +$/, "", $3); gsub(/  +/, " ", $3); insn = $3; at = $1 }
                    END { if (n != 1 || at !~ /^ +0:$/ || insn ~ /\(bad\)/) exit 1; print insn }'
}
# "WHERE, `INSTRUCTION`" when the journal shows a death by the emulator's
# fault; nothing otherwise.
wine_fault_judge() { # journal
    local journal=$1 line arch where code insn registers before
    [ -s "$journal" ] || return 0
    [ "$(grep -c '^fault: ' "$journal")" -eq 1 ] || return 0
    ! grep -q '^failed ' "$journal" || return 0
    line=$(tail -n 1 "$journal")
    case "$line" in "fault: illegal instruction ("*") at "*", code "*) ;; *) return 0 ;; esac
    arch=${line#*\(}; arch=${arch%%)*}
    where=${line#*) at }; where=${where%, code *}
    code=${line##*, code }
    [ "$where" != "no module" ] || return 0
    # shellcheck disable=SC2086
    insn=$(wine_fault_decode "$arch" $code) || return 0
    registers=$(grep '^fault memory: ' "$journal" | tail -n 1)
    [ -n "$insn" ] && wine_fault_emulators "$insn" "${registers#fault memory: }" "$where" || return 0
    before=$(grep '^fault code before: ' "$journal" | tail -n 1)
    # shellcheck disable=SC2086
    ! wine_fault_refused_before "$arch" ${before#fault code before: } || return 0
    echo "$where, \`$insn\`"
}
wine_fault_after() { # rc, script, cleanup function[, output, what was seen of the start]
    local rc=$1 script=$2 cleanup=$3 output=${4:-} seen=${5:-} fault= first= again= note
    wine_fault_rc=$rc
    if [ "$rc" -ne 0 ] && [ -n "$test_end_journal" ] && [ -n "$(test_end_why "$test_end_results" "$test_end_journal")" ]; then
        fault=$(wine_fault_judge "$test_end_journal")
        if [ -n "$fault" ]; then
            first="the first run died of an illegal instruction at $fault, which cannot raise one (the emulator's)"
            again="it died of an illegal instruction again, at $fault"
            case "$wine_fault_first" in "the first run died of an illegal instruction"*)
                again="it died the same way, at $fault" ;; esac
        elif [ -n "$output" ] && [ ! -s "$test_end_journal" ] && ! grep -q '[^[:space:]]' "$output" 2>/dev/null; then
            if wine_start_unseen "$seen"; then
                fault=unstarted
                first="the first run never showed a start: it printed nothing and began no test ($seen)"
                again="it again printed nothing and began no test ($seen)"
            else
                # What was seen, for the day Wine fails a start in a way
                # that shows the program's process.
                say_verdict "$test_end_program: it printed nothing and began no test ($seen): the program's own end, not run again"
            fi
        fi
    fi
    if [ -z "$wine_fault_first" ]; then
        [ -n "$fault" ] || return 0
        if [ "$fault" = unstarted ]; then
            say_verdict "$test_end_program: it printed nothing and began no test ($seen): no code of it is seen to have run; it runs again once, and the second run decides"
        else
            say_verdict "$test_end_program: an illegal instruction at $fault, which cannot raise one: the emulator's fault, not the program's; it runs again once, and the second run decides"
        fi
        # The first run's report stays, for the count to print under the
        # rerun's note: its fault, its stack, Wine's words.
        [ -z "$test_end_results" ] || [ ! -f "${test_end_results%.xml}.report" ] ||
            mv -f "${test_end_results%.xml}.report" "$(wine_fault_note_file .first-report)"
        "$cleanup"
        trap - EXIT
        TESS_RERUN_OF=$first
        export TESS_RERUN_OF
        eval "set -- $wine_fault_args"
        exec "$script" "$@"
    fi
    if [ -n "$fault" ]; then
        note="$wine_fault_first; run again, $again: failed"
    elif [ "$rc" -eq 0 ]; then
        note="$wine_fault_first; run again, it passed: the second run decided"
    else
        note="$wine_fault_first; run again, it failed ($(exit_status_text "$rc")): the second run decided"
    fi
    say_verdict "$test_end_program: $note"
    [ -z "$(wine_fault_note_file)" ] || printf '%s\n' "$note" >"$(wine_fault_note_file)"
}

# The hang report of a program that did not finish its tests (its
# watchdog's: the test, the windows open, every thread's stack; or how its
# output ended), kept beside its results file (NAME.report) for the count,
# which prints it in the run's output and its kept log: CTest's log may cut
# a long output, and the count printed 25 lines of it, which held neither
# the "hung:" line nor the first threads of a program with many. From the
# last "hung:" line on, or the output's last 40 lines (from its first
# illegal instruction's line when that is earlier: the code addresses on its
# stack follow it); at most 400 lines of 400 characters.
#   run_report_keep OUTPUT RC   OUTPUT: a file of all the program printed
run_report_keep() {
    local out=$1 rc=$2 report
    [ -n "$test_end_results" ] || return 0
    report=${test_end_results%.xml}.report
    rm -f "$report"
    [ -s "$out" ] || return 0
    [ "$rc" -ne 0 ] || [ -n "$(test_end_why "$test_end_results" "$test_end_journal")" ] || return 0
    tr -d '\r' <"$out" | awk '
        { line[NR] = substr($0, 1, 400) }
        /^hung: / { hung = NR }
        /^fault: illegal instruction / && !fault { fault = NR }
        END {
            from = hung ? hung : NR - 39
            if (!hung && fault && fault < from) from = fault
            if (from < 1) from = 1
            to = from + 399; if (to > NR) to = NR
            for (i = from; i <= to; i++) print line[i]
            if (to < NR) print "(" NR - to " more lines)"
        }' >"$report"
}
