#include "support/IsolatedHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The widget tests own well-known names on their session bus (a status-area watcher, a file
// manager), and ctest runs them side by side, so each program gets a session bus of its own
// before Qt first looks for one. It runs on the tests' own configuration, so nothing installed
// on the machine can be activated on it. The daemon goes with the program, even when it crashes.
class OwnSessionBus {
public:
    OwnSessionBus()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(pipe[1], STDOUT_FILENO);
            ::execlp("dbus-daemon", "dbus-daemon", "--config-file=" LUMARO_TEST_SESSION_BUS_CONFIG,
                "--nofork", "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(pipe[1]);
        std::string address;
        char c = 0;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(pipe[0]);
        if (address.empty()) {
            std::fprintf(stderr, "dbus-daemon gave no address\n");
            std::abort();
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    ~OwnSessionBus()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

} // namespace

// The windows' tests drive real widgets on a QApplication under the session's X display, in
// a home folder of their own, as the application runs.
int main(int argc, char** argv)
{
    // The windows speak French, and their counts follow the French plural rules.
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::setenv("LANGUAGE", "fr", 1);
    std::setlocale(LC_ALL, "");
    lumaro::testing::IsolatedHome home;
    OwnSessionBus bus;
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
