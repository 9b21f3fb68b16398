// Start-up benchmark: time from process start to the first drawn frame, and peak memory,
// of the program against a bare Qt Quick window. Prints medians of several runs and ratios.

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
    long peakRssKb = 0;
};

Sample runOnce(const char *program, const QByteArray &home)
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
        setenv("VUDAR_REPORT_FIRST_FRAME", "1", 1);
        setenv("HOME", home.constData(), 1);
        setenv("XDG_RUNTIME_DIR", home.constData(), 1);
        execl(program, program, static_cast<char *>(nullptr));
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
    s.peakRssKb = usage.ru_maxrss;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QByteArray homePath = QFile::encodeName(home.path());

    struct Program {
        const char *name;
        const char *path;
        std::vector<double> ms;
        std::vector<long> kb;
    } programs[] = {{"vudar", VUDAR_PROGRAM, {}, {}}, {"bare Qt Quick", BARE_PROGRAM, {}, {}}};

    // Warm the page cache once so the first measured run is not an outlier.
    for (auto &p : programs)
        runOnce(p.path, homePath);
    for (int i = 0; i < runs; ++i) {
        for (auto &p : programs) {
            const Sample s = runOnce(p.path, homePath);
            if (s.firstFrameMs < 0) {
                std::fprintf(stderr, "%s drew no frame\n", p.name);
                return 1;
            }
            p.ms.push_back(s.firstFrameMs);
            p.kb.push_back(s.peakRssKb);
        }
    }
    std::printf("platform: %s, runs: %d (medians)\n", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData(), runs);
    for (auto &p : programs)
        std::printf("%-14s first frame %8.1f ms   peak memory %8.1f MiB\n", p.name, median(p.ms), median(p.kb) / 1024.0);
    std::printf("ratio          first frame %8.2f x    peak memory %8.2f x\n",
                median(programs[0].ms) / median(programs[1].ms),
                double(median(programs[0].kb)) / double(median(programs[1].kb)));
    return 0;
}
