// Runs a program where no seccomp filter can be installed: it loads a filter of its own that
// refuses seccomp() and prctl(PR_SET_SECCOMP), then executes the program given. The tests run
// the reading worker this way to see that it refuses to read unconfined.
#include <seccomp.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter || seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0) != 0
        || seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP)) != 0
        || seccomp_load(filter) != 0) {
        std::perror("seccomp");
        return 2;
    }
    seccomp_release(filter);
    execv(argv[1], argv + 1);
    std::perror("execv");
    return 2;
}
