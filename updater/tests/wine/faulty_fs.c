/* A file system whose files' reads end before the size it reports, or fail:
 * what a network or user-space file system can do to a reader. Each file
 * reports SIZE bytes of a text; the reads of NAME=END give END bytes and
 * then nothing, those of NAME=eio fail with EIO, those of NAME=other give
 * other bytes. With NAME=once:FAULT the file is read whole until a read has
 * reached its end, and has the fault from then on: a file that changes or
 * fails once it has been checked. Read-only, flat, served
 * over the kernel's FUSE device without a library; it runs until SIGTERM,
 * which unmounts it. A host program, static so that it runs in the 32-bit
 * Wine root too.
 *   faulty_fs MOUNTPOINT SIZE NAME=[once:]END|eio|other...
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_FILES 32
static const char kText[] = "A file of the user's own, not the update tool's.\r\n";

struct file {
    const char* name;
    long end;  /* -1: reads fail; -2: other bytes */
    int once;  /* the fault only once a read has reached the end */
    int armed;
};
static struct file files[MAX_FILES];
static int fileCount;
static uint64_t fileSize;
static const char* mountPoint;
static volatile sig_atomic_t stop;

static void OnTerm(int signal)
{
    (void)signal;
    stop = 1;
}

static void Reply(int fd, uint64_t unique, int error, const void* data, size_t size)
{
    struct fuse_out_header out = {(uint32_t)(sizeof out + size), -error, unique};
    char buffer[sizeof out + 65536];
    if (size > sizeof buffer - sizeof out)
        size = sizeof buffer - sizeof out;
    memcpy(buffer, &out, sizeof out);
    if (size)
        memcpy(buffer + sizeof out, data, size);
    if (write(fd, buffer, sizeof out + size) < 0 && errno != ENOENT)
        perror("faulty_fs: reply");
}

/* Node 1 is the folder, node 2 + i the i-th file. */
static void Attributes(uint64_t node, struct fuse_attr* attr)
{
    memset(attr, 0, sizeof *attr);
    attr->ino = node;
    attr->nlink = 1;
    if (node == FUSE_ROOT_ID) {
        attr->mode = S_IFDIR | 0755;
        attr->nlink = 2;
    } else {
        attr->mode = S_IFREG | 0644;
        attr->size = fileSize;
        attr->blocks = (fileSize + 511) / 512;
    }
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: faulty_fs MOUNTPOINT SIZE NAME=[once:]END|eio|other...\n");
        return 2;
    }
    mountPoint = argv[1];
    fileSize = strtoull(argv[2], NULL, 10);
    for (int i = 3; i < argc && fileCount < MAX_FILES; ++i) {
        char* equals = strchr(argv[i], '=');
        if (!equals)
            return 2;
        *equals = '\0';
        const char* fault = equals + 1;
        files[fileCount].name = argv[i];
        files[fileCount].once = strncmp(fault, "once:", 5) == 0;
        if (files[fileCount].once)
            fault += 5;
        files[fileCount].end = strcmp(fault, "eio") == 0 ? -1 : strcmp(fault, "other") == 0 ? -2 : atol(fault);
        ++fileCount;
    }
    /* Ends with the script that started it, however that ends. */
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        perror("faulty_fs: /dev/fuse");
        return 1;
    }
    char options[128];
    snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=0,group_id=0,allow_other", fd);
    if (mount("faulty_fs", mountPoint, "fuse", MS_NOSUID | MS_NODEV | MS_RDONLY, options) != 0) {
        perror("faulty_fs: mount");
        return 1;
    }

    static char request[FUSE_MIN_READ_BUFFER + 65536];
    while (!stop) {
        const ssize_t got = read(fd, request, sizeof request);
        if (got < 0) {
            if (errno == EINTR || errno == ENOENT || errno == EAGAIN)
                continue;
            break; /* ENODEV: unmounted */
        }
        if ((size_t)got < sizeof(struct fuse_in_header))
            continue;
        const struct fuse_in_header* in = (const struct fuse_in_header*)request;
        const char* body = request + sizeof *in;
        switch (in->opcode) {
        case FUSE_INIT: {
            const struct fuse_init_in* init = (const struct fuse_init_in*)body;
            struct fuse_init_out out;
            memset(&out, 0, sizeof out);
            out.major = FUSE_KERNEL_VERSION;
            out.minor = init->minor < FUSE_KERNEL_MINOR_VERSION ? init->minor : FUSE_KERNEL_MINOR_VERSION;
            out.max_readahead = init->max_readahead;
            out.max_write = 4096;
            Reply(fd, in->unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_LOOKUP: {
            int found = -1;
            for (int i = 0; i < fileCount && in->nodeid == FUSE_ROOT_ID; ++i)
                if (strcmp(files[i].name, body) == 0)
                    found = i;
            if (found < 0) {
                Reply(fd, in->unique, ENOENT, NULL, 0);
                break;
            }
            struct fuse_entry_out out;
            memset(&out, 0, sizeof out);
            out.nodeid = 2 + (uint64_t)found;
            Attributes(out.nodeid, &out.attr);
            Reply(fd, in->unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_GETATTR: {
            struct fuse_attr_out out;
            memset(&out, 0, sizeof out);
            Attributes(in->nodeid, &out.attr);
            Reply(fd, in->unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            struct fuse_open_out out;
            memset(&out, 0, sizeof out);
            /* Every read reaches this program as the reader asked it, past the page cache. */
            out.open_flags = in->opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0;
            Reply(fd, in->unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_READ: {
            const struct fuse_read_in* read = (const struct fuse_read_in*)body;
            if (in->nodeid < 2 || in->nodeid >= 2 + (uint64_t)fileCount) {
                Reply(fd, in->unique, EISDIR, NULL, 0);
                break;
            }
            struct file* file = &files[in->nodeid - 2];
            const int faulty = !file->once || file->armed;
            if (faulty && file->end == -1) {
                Reply(fd, in->unique, EIO, NULL, 0);
                break;
            }
            uint64_t end = faulty && file->end >= 0 && (uint64_t)file->end < fileSize ? (uint64_t)file->end : fileSize;
            const uint64_t shift = faulty && file->end == -2 ? 1 : 0;
            static char data[65536];
            size_t size = 0;
            for (uint64_t at = read->offset; at < end && size < read->size && size < sizeof data; ++at)
                data[size++] = kText[(at + shift) % (sizeof kText - 1)];
            if (read->offset + size >= fileSize)
                file->armed = 1;
            Reply(fd, in->unique, 0, data, size);
            break;
        }
        case FUSE_READDIR: {
            /* The files are reached by name only. */
            Reply(fd, in->unique, 0, NULL, 0);
            break;
        }
        case FUSE_STATFS: {
            struct fuse_statfs_out out;
            memset(&out, 0, sizeof out);
            out.st.bsize = out.st.frsize = 512;
            out.st.namelen = 255;
            Reply(fd, in->unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
            Reply(fd, in->unique, 0, NULL, 0);
            break;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            break;
        case FUSE_DESTROY:
            Reply(fd, in->unique, 0, NULL, 0);
            stop = 1;
            break;
        default:
            Reply(fd, in->unique, ENOSYS, NULL, 0);
            break;
        }
    }
    umount2(mountPoint, MNT_DETACH);
    return 0;
}
