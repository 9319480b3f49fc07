/* Preloaded into the compilers and linkers of scripts/test's builds: their
 * large anonymous mappings (GCC's garbage-collected heap, which malloc's
 * glibc.malloc.hugetlb=1 does not reach) are marked for transparent huge
 * pages. A compiler touches a few hundred megabytes once; on a virtual
 * machine every 4 KiB page of that was a fault of its own, up to a third of
 * the compiler's processor time. GCC's precompiled headers (100 to 160 MB,
 * mapped privately and written to) are read into such memory instead of
 * being faulted in, and copied, page by page: a second of each 32-bit unit's
 * processor time. Outputs do not change. Where the kernel's huge pages are
 * off ("never") the advice is ignored. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

enum { kLarge = 1 << 20 };

typedef void *(*MapFn)(void *, size_t, int, int, int, off_t);

static void *Advised(void *p, size_t len, int flags) {
    if (p != MAP_FAILED && (flags & MAP_ANONYMOUS) && len >= kLarge)
        madvise(p, len, MADV_HUGEPAGE);
    return p;
}

/* Whether fd is a GCC precompiled header. */
static int IsPrecompiledHeader(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 4) return 0;
    path[n] = 0;
    return strcmp(path + n - 4, ".gch") == 0;
}

static void *Map(MapFn real, void *addr, size_t len, int prot, int flags, int fd, off_t off) {
    if (fd >= 0 && len >= kLarge && (flags & MAP_PRIVATE) && (prot & PROT_WRITE) && IsPrecompiledHeader(fd)) {
        void *p = real(addr, len, prot, flags | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return p;
        madvise(p, len, MADV_HUGEPAGE);
        for (size_t done = 0; done < len;) {
            ssize_t got = pread(fd, (char *)p + done, len - done, off + (off_t)done);
            if (got <= 0) break;  /* past the end: zeros, where the file's mapping would fault */
            done += (size_t)got;
        }
        return p;
    }
    return Advised(real(addr, len, prot, flags, fd, off), len, flags);
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off) {
    static MapFn real;
    if (!real) real = (MapFn)dlsym(RTLD_NEXT, "mmap");
    return Map(real, addr, len, prot, flags, fd, off);
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off_t off) {
    static MapFn real;
    if (!real) real = (MapFn)dlsym(RTLD_NEXT, "mmap64");
    return Map(real, addr, len, prot, flags, fd, off);
}
