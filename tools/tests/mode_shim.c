// Preloaded into the disc engine by its tests: each fchmod of a file that a job writes beside its
// target (".dvdinformation-...") first appends the mode that file had until then, in octal and a
// line feed, to the file PALODREM_MODE_LOG names.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int fchmod(int fd, mode_t mode)
{
    int (*real)(int, mode_t) = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    char const* log = getenv("PALODREM_MODE_LOG");
    char link[64], name[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t const length = readlink(link, name, sizeof name - 1);
    struct stat st;
    if (log && length > 0 && fstat(fd, &st) == 0) {
        name[length] = '\0';
        char const* base = strrchr(name, '/');
        if (base && strncmp(base + 1, ".dvdinformation-", 16) == 0) {
            FILE* out = fopen(log, "a");
            if (out) {
                fprintf(out, "%o\n", (unsigned)(st.st_mode & 07777));
                fclose(out);
            }
        }
    }
    return real(fd, mode);
}
