// nv7bench startup: the time from starting nv7update to its main window's
// first paint, on Qt's offscreen platform, and the program's peak memory then.
#include <algorithm>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Benches.h"

namespace nv7bench {

namespace {

const char kUsage[] =
    "usage: nv7bench startup [--runs N]\n"
    "Starts nv7update N times (default 5) on the offscreen platform with\n"
    "NV7UPDATE_EXIT_ON_FIRST_PAINT set, so it ends once its main window has been\n"
    "painted, and prints the time from start to exit and the peak resident memory.";

}  // namespace

// Accepts either no arguments or exactly --runs N. Bad arguments give 2, a failed run gives 1, and
// 0 says only that the runs worked: the targets are printed, not enforced.
int runStartupBench(const QStringList& arguments) {
    int runs = 5;
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--runs")) {
        bool ok = false;
        runs = arguments[1].toInt(&ok);
        if (!ok || runs < 1) {
            printError(QString::fromLatin1(kUsage));
            return 2;
        }
    } else if (!arguments.isEmpty()) {
        printError(QString::fromLatin1(kUsage));
        return 2;
    }
    std::vector<double> times;
    double peak = 0;
    for (int run = 1; run <= runs; ++run) {
        // The program ends itself after its first paint, so the child's wall time serves as the
        // startup time; it also contains the shutdown.
        const ChildCost cost = runChild(programDirectory() + QStringLiteral("/nv7update"), {},
                                        {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                         QStringLiteral("NV7UPDATE_EXIT_ON_FIRST_PAINT=1")});
        // One failed run ends the bench without a summary, so the figures below come from complete
        // runs only.
        if (cost.exitStatus != 0) {
            printError(QStringLiteral("NG: nv7update ended with %1").arg(cost.exitStatus));
            return 1;
        }
        print(QStringLiteral("run %1: first window after %2 s (start to exit), peak resident "
                             "%3 MiB, CPU %4 s")
                  .arg(run)
                  .arg(fixed(cost.wallSeconds, 3), fixed(cost.peakResidentMiB, 1),
                       fixed(cost.cpuSeconds, 3)));
        times.push_back(cost.wallSeconds);
        peak = std::max(peak, cost.peakResidentMiB);
    }
    // Once sorted, the middle element is the median (the third smallest of four) and the last one
    // the maximum. Since runs is at least 1, the list is not empty here.
    std::sort(times.begin(), times.end());
    print(QStringLiteral("summary of %1 run(s): median %2 s, max %3 s (target < 0.3 s); "
                         "peak resident max %4 MiB (target < 80 MB)")
              .arg(runs)
              .arg(fixed(times[times.size() / 2], 3), fixed(times.back(), 3), fixed(peak, 1)));
    return 0;
}

}  // namespace nv7bench
