// Start-up benchmark: time from process start to the first drawn frame of the application's root
// view, without a stored session (the sign-in screen) and with one (the splash), and the peak
// memory (VmHWM) at that frame, against a bare Qt Quick window. Each run is a fresh process;
// prints the medians of several runs and the ratios to the bare window.

#include "support/median.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using vudar::testing::median;

namespace {

struct Sample {
    double firstFrameMs = -1;
    long peakKb = 0;
    std::string screen;
};

// "VmHWM:   123456 kB" as printed by the program at its first frame.
long peakOf(const std::string &output)
{
    const size_t at = output.find("VmHWM:");
    return at == std::string::npos ? 0 : std::atol(output.c_str() + at + 6);
}

Sample runOnce(const char *program, const char *argument, const QByteArray &home)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("HOME", home.constData(), 1);
        setenv("XDG_RUNTIME_DIR", home.constData(), 1);
        execl(program, program, argument, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    Sample s;
    std::string seen;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        seen.append(buf, size_t(n));
        if (s.firstFrameMs < 0 && seen.find("first-frame") != std::string::npos)
            s.firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    close(out[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    s.peakKb = peakOf(seen);
    if (s.peakKb == 0)
        s.peakKb = usage.ru_maxrss;
    const size_t at = seen.find("first-frame");
    if (at != std::string::npos) {
        const size_t end = seen.find('\n', at);
        s.screen = seen.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
        s.screen.erase(0, s.screen.find_first_not_of(' '));
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QByteArray homePath = QFile::encodeName(home.path());

    struct Program {
        const char *name;
        const char *path;
        const char *argument;
        std::vector<double> ms;
        std::vector<long> kb;
        std::string screen;
    } programs[] = {{"bare Qt Quick", BARE_PROGRAM, nullptr, {}, {}, {}},
                    {"root, signed out", ROOT_VIEW_PROGRAM, nullptr, {}, {}, {}},
                    {"root, stored session", ROOT_VIEW_PROGRAM, "--stored-session", {}, {}, {}}};

    // Warm the page cache once so the first measured run is not an outlier.
    for (auto &p : programs)
        runOnce(p.path, p.argument, homePath);
    for (int i = 0; i < runs; ++i) {
        for (auto &p : programs) {
            const Sample s = runOnce(p.path, p.argument, homePath);
            if (s.firstFrameMs < 0) {
                std::fprintf(stderr, "%s drew no frame\n", p.name);
                return 1;
            }
            p.ms.push_back(s.firstFrameMs);
            p.kb.push_back(s.peakKb);
            p.screen = s.screen;
        }
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("xcb") : qgetenv("QT_QPA_PLATFORM");
    std::printf("platform: %s, runs: %d, each a fresh process (medians)\n", platform.constData(), runs);
    const Program &bare = programs[0];
    for (const auto &p : programs) {
        std::printf("%-22s first frame %8.1f ms   peak memory (VmHWM) %7.1f MiB", p.name, median(p.ms), median(p.kb) / 1024.0);
        if (&p != &bare)
            std::printf("   ratio %5.2f x time  %5.2f x memory   (%s)", median(p.ms) / median(bare.ms),
                        double(median(p.kb)) / double(median(bare.kb)), p.screen.c_str());
        std::printf("\n");
    }
    return 0;
}
