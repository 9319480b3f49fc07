/* Preloaded into the compilers and linkers of scripts/test's builds: their
 * large anonymous mappings (GCC's garbage-collected heap, which malloc's
 * glibc.malloc.hugetlb=1 does not reach) are marked for transparent huge
 * pages. A compiler touches a few hundred megabytes once; on a virtual
 * machine every 4 KiB page of that was a fault of its own, up to a third of
 * the compiler's processor time. Outputs do not change. Where the kernel's
 * huge pages are off ("never") the advice is ignored. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

enum { kLarge = 1 << 20 };

typedef void *(*MapFn)(void *, size_t, int, int, int, off_t);

static void *Advised(void *p, size_t len, int flags) {
    if (p != MAP_FAILED && (flags & MAP_ANONYMOUS) && len >= kLarge)
        madvise(p, len, MADV_HUGEPAGE);
    return p;
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off) {
    static MapFn real;
    if (!real) real = (MapFn)dlsym(RTLD_NEXT, "mmap");
    return Advised(real(addr, len, prot, flags, fd, off), len, flags);
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off_t off) {
    static MapFn real;
    if (!real) real = (MapFn)dlsym(RTLD_NEXT, "mmap64");
    return Advised(real(addr, len, prot, flags, fd, off), len, flags);
}
