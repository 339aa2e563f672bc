// Shared main of every benchmark program: runs the registered benchmarks and,
// for each run named ".../ours...", prints its time as a ratio of the run with
// the same name but "reference" in place of "ours", measured in the same process.
#include <benchmark/benchmark.h>

#include <cstdio>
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
            // Runs that asked for real (or manual) time are compared on it.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : m_times) {
            const auto pos = name.find("/ours");
            if (pos == std::string::npos)
                continue;
            std::string reference = name;
            reference.replace(pos, 5, "/reference");
            const auto it = m_times.find(reference);
            if (it == m_times.end() || it->second <= 0.0)
                continue;
            std::printf("ratio %-50s %8.3f  (ours / reference)\n", name.c_str(), time / it->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
