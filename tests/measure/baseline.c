/* The floor for a launcher built on the C library: read the own path, put "vorn" in place of
 * the file name, exec. No checks, no report, no process state. */
#define _GNU_SOURCE
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    char path[4096 + 8];
    const ssize_t length = readlink("/proc/self/exe", path, 4096);
    if (length <= 0 || argc < 1) {
        return 126;
    }
    char* slash = memrchr(path, '/', (size_t)length);
    memcpy(slash + 1, "vorn", 5);
    argv[0] = path;
    execvp(path, argv);
    return 126;
}
