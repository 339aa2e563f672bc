// Shared main of every benchmark program: runs the registered benchmarks several times
// (5 repetitions unless the command line says otherwise) and, for each run named
// ".../ours...", prints the ratio of its reference's time to its own (Ratios.h).
#include "bench/common/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Every program is compared on the wall clock, whatever its runs display.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_repetitions[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::map<std::string, double> medians;
        for (const auto& [name, times] : m_repetitions)
            medians[name] = zj::bench::MedianOf(times);
        for (const zj::bench::CRatio& ratio : zj::bench::PairRatios(medians))
            std::printf("%s\n", zj::bench::FormatRatio(ratio).c_str());
    }

private:
    std::map<std::string, std::vector<double>> m_repetitions;
};

bool HasOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    if (!HasOption(argc, argv, "--benchmark_repetitions"))
        args.push_back(repetitions);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
