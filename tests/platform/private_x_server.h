// An X server of a window test's own, for the tests that read back what a window shows.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// An X server of the test's own (Xvfb): what a window shows is read back from the server, and
// on the display the other window tests share (run side by side by CTest) their windows open
// over this one's, whose pixels the server then no longer holds.
class PrivateXServer {
public:
    // Starts it and waits until it says its display number (20 s at most); "" when it did not.
    // QUILLFEN_XVFB_ARGS adds arguments of its own, split on spaces, as private_xvfb.sh does
    // ("-extension MIT-SHM": a server without shared memory).
    std::string Start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return "";
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-noreset", "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"};
        if (const char* more = std::getenv("QUILLFEN_XVFB_ARGS")) {
            std::istringstream words(more);
            for (std::string w; words >> w;) args.push_back(w);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that crashed
            fcntl(fds[1], F_SETFD, 0);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 20000) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        return number.empty() ? "" : ":" + number;
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};
