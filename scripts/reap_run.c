/* Runs a command and says how one process among its descendants ended, which
 * no shell around Wine can see. Wine starts a Windows process through a
 * double fork, so a test program started by desktop_run.exe (or a builtin
 * started by `wine NAME`) is no one's child, and the code its parent reads
 * from the Wine server is 0 for a program killed from outside (SIGKILL) and,
 * in the 64-bit Wine, for one whose stack overflowed. This process takes in
 * its descendants' orphans (a child subreaper), reaps them, and writes how
 * the earliest started one named NAME ended (the kernel's process name, which
 * Wine sets to the program file's name cut to 15 characters; a program's own
 * children of that name start after it) to FILE: "exit N" or "signal N",
 * nothing when none ended. It ends with the command's own status (128 + N
 * for a signal), once the command and that process have ended.
 *
 * Usage: reap-run NAME FILE COMMAND [ARGS...]
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/* The kernel's name of process `pid` and its start time (clock ticks after
 * boot); a zombie keeps both until it is reaped. */
static int read_stat(pid_t pid, char* name, size_t size, unsigned long long* start)
{
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return 0;
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    char* open = strchr(line, '(');
    char* close = strrchr(line, ')');
    if (!open || !close || close < open)
        return 0;
    snprintf(name, size, "%.*s", (int)(close - open - 1), open + 1);
    /* Fields after the name: state is the 3rd field, starttime the 22nd. */
    char* p = close + 2;
    for (int field = 3; field < 22; ++field) {
        p = strchr(p, ' ');
        if (!p)
            return 0;
        ++p;
    }
    *start = strtoull(p, NULL, 10);
    return 1;
}

/* Whether a living child of this process named `name` started no later than
 * `before` (any, when `before` is 0). */
static int waits_on(const char* name, unsigned long long before)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task/%d/children", (int)getpid(), (int)getpid());
    FILE* f = fopen(path, "r");
    if (!f)
        return 0;
    int pid = 0, found = 0;
    while (!found && fscanf(f, "%d", &pid) == 1) {
        char comm[64];
        unsigned long long start = 0;
        if (read_stat(pid, comm, sizeof comm, &start) && strcmp(comm, name) == 0 && (before == 0 || start <= before))
            found = 1;
    }
    fclose(f);
    return found;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: reap-run NAME FILE COMMAND [ARGS...]\n");
        return 2;
    }
    char name[16];
    snprintf(name, sizeof name, "%s", argv[1]);
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        perror("reap-run: PR_SET_CHILD_SUBREAPER");
        return 2;
    }
    pid_t command = fork();
    if (command < 0) {
        perror("reap-run: fork");
        return 2;
    }
    if (command == 0) {
        execvp(argv[3], argv + 3);
        fprintf(stderr, "reap-run: %s: %s\n", argv[3], strerror(errno));
        _exit(127);
    }
    int commandStatus = 0, commandEnded = 0, seen = 0, seenStatus = 0;
    unsigned long long seenStart = 0;
    for (;;) {
        siginfo_t info;
        memset(&info, 0, sizeof info);
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            break; /* no child left */
        }
        const pid_t pid = info.si_pid;
        char comm[64] = "";
        unsigned long long start = 0;
        const int known = read_stat(pid, comm, sizeof comm, &start);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (pid == command) {
            commandStatus = status;
            commandEnded = 1;
        }
        if (known && strcmp(comm, name) == 0 && (!seen || start < seenStart)) {
            seen = 1;
            seenStart = start;
            seenStatus = status;
        }
        if (commandEnded && !waits_on(name, seen ? seenStart : 0))
            break;
    }
    if (seen) {
        FILE* f = fopen(argv[2], "w");
        if (!f) {
            perror("reap-run: the end's file");
            return 2;
        }
        if (WIFSIGNALED(seenStatus))
            fprintf(f, "signal %d\n", WTERMSIG(seenStatus));
        else
            fprintf(f, "exit %d\n", WEXITSTATUS(seenStatus));
        if (fclose(f) != 0) {
            perror("reap-run: the end's file");
            return 2;
        }
    }
    if (WIFSIGNALED(commandStatus))
        return 128 + WTERMSIG(commandStatus);
    return WEXITSTATUS(commandStatus);
}
