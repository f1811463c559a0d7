/* The physical floor of a launch: a program without any C library that makes the launch road's
 * system calls and nothing else (check the standard descriptors, ignore SIGPIPE, read the
 * own path, give SIGPIPE back its default, exec "vorn" beside the own file), and the one check
 * that no launcher beside its target can leave out: a "vorn" that is the very file this process
 * was executed by would start it again, endlessly. That check reads the whole of both paths and
 * walks past the environment to the auxiliary vector, as the launcher's road does, so that a
 * longer installation path or a larger environment costs both alike. Whatever a launch costs
 * beyond this program is the launcher's own start-up. No other checks, no report: any failure
 * ends it with status 126.
 *
 * Built with -nostdlib -static and its own _start, for x86_64 and aarch64 only. */

#define FLOOR_SIGPIPE 13
#define FLOOR_SIG_DFL 0
#define FLOOR_SIG_IGN 1
#define FLOOR_PATH_MAX 4096
#define FLOOR_AT_NULL 0
#define FLOOR_AT_EXECFN 31

#if defined(__x86_64__)

#define FLOOR_SYS_POLL 7
#define FLOOR_SYS_RT_SIGACTION 13
#define FLOOR_SYS_EXECVE 59
#define FLOOR_SYS_READLINK 89
#define FLOOR_SYS_EXIT_GROUP 231

/* The kernel hands over with the argument count at the stack pointer. The call keeps the stack
 * aligned as the ABI wants it at a function's entry. */
__asm__(
    ".text\n"
    ".globl _start\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call floor_start\n"
    "  hlt\n");

static long system_call(long number, long a, long b, long c, long d, long e) {
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                     : "rcx", "r11", "memory");
    return result;
}

#elif defined(__aarch64__)

#define FLOOR_SYS_PPOLL 73
#define FLOOR_SYS_READLINKAT 78
#define FLOOR_SYS_RT_SIGACTION 134
#define FLOOR_SYS_EXECVE 221
#define FLOOR_SYS_EXIT_GROUP 94
#define FLOOR_AT_FDCWD (-100)

__asm__(
    ".text\n"
    ".globl _start\n"
    "_start:\n"
    "  mov x29, #0\n"
    "  mov x30, #0\n"
    "  mov x0, sp\n"
    "  bl floor_start\n"
    "  brk #0\n");

static long system_call(long number, long a, long b, long c, long d, long e) {
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a;
    register long x1 __asm__("x1") = b;
    register long x2 __asm__("x2") = c;
    register long x3 __asm__("x3") = d;
    register long x4 __asm__("x4") = e;
    __asm__ volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
    return x0;
}

#else
#error "the floor exists for x86_64 and aarch64 only"
#endif

/* The kernel's struct sigaction for rt_sigaction, which is not the C library's. */
struct kernel_sigaction {
    unsigned long handler;
    unsigned long flags;
    unsigned long restorer;
    unsigned long mask;
};

struct poll_entry {
    int fd;
    short events;
    short revents;
};

/* Initializers are written out member by member: without optimisation, clang fills an
   aggregate through memset or memcpy, which there is no C library here to provide. */
static void set_sigpipe(unsigned long handler) {
    struct kernel_sigaction action;
    action.handler = handler;
    action.flags = 0;
    action.restorer = 0;
    action.mask = 0;
    system_call(FLOOR_SYS_RT_SIGACTION, FLOOR_SIGPIPE, (long)&action, 0, sizeof action.mask, 0);
}

static _Noreturn void exit_group(int status) {
    for (;;) {
        system_call(FLOOR_SYS_EXIT_GROUP, status, 0, 0, 0, 0);
    }
}

/* The file name the kernel was given for this process (AT_EXECFN), past the environment's
   null in the auxiliary vector. */
static const char* executed_as(char** environment) {
    while (*environment != 0) {
        ++environment;
    }
    for (unsigned long* entry = (unsigned long*)(environment + 1); entry[0] != FLOOR_AT_NULL;
         entry += 2) {
        if (entry[0] == FLOOR_AT_EXECFN) {
            return (const char*)entry[1];
        }
    }
    return 0;
}

static int same_bytes(const char* first, const char* second) {
    for (;; ++first, ++second) {
        if (*first != *second) {
            return 0;
        }
        if (*first == '\0') {
            return 1;
        }
    }
}

/* Called only from the entry stub's assembly, which the compiler does not read. */
__attribute__((used)) _Noreturn void floor_start(long* stack) {
    const long count = stack[0];
    char** arguments = (char**)(stack + 1);
    char** environment = arguments + count + 1;

    struct poll_entry standard[3];
    for (int fd = 0; fd < 3; ++fd) {
        standard[fd].fd = fd;
        standard[fd].events = 0;
        standard[fd].revents = 0;
    }
#if defined(__x86_64__)
    system_call(FLOOR_SYS_POLL, (long)standard, 3, 0, 0, 0);
#else
    long no_wait[2];
    no_wait[0] = 0;
    no_wait[1] = 0;
    system_call(FLOOR_SYS_PPOLL, (long)standard, 3, (long)no_wait, 0, 8);
#endif
    set_sigpipe(FLOOR_SIG_IGN);

    /* Room for "vorn" after the last slash of the longest path the kernel hands out. */
    char path[FLOOR_PATH_MAX + 8];
#if defined(__x86_64__)
    const long length =
        system_call(FLOOR_SYS_READLINK, (long)"/proc/self/exe", (long)path, FLOOR_PATH_MAX, 0, 0);
#else
    const long length = system_call(FLOOR_SYS_READLINKAT, FLOOR_AT_FDCWD, (long)"/proc/self/exe",
                                    (long)path, FLOOR_PATH_MAX, 0);
#endif
    long slash = length - 1;
    while (slash >= 0 && path[slash] != '/') {
        --slash;
    }
    if (length <= 0 || slash < 0 || count < 1) {
        exit_group(126);
    }
    const char name[] = "vorn";
    for (long i = 0; i < (long)sizeof name; ++i) {
        path[slash + 1 + i] = name[i];
    }
    const char* own = executed_as(environment);
    if (own != 0 && same_bytes(path, own)) {
        exit_group(126);
    }
    set_sigpipe(FLOOR_SIG_DFL);

    arguments[0] = path;
    system_call(FLOOR_SYS_EXECVE, (long)path, (long)arguments, (long)environment, 0, 0);
    exit_group(126);
}
