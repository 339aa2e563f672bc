/*
 * Reduces the repetitions of a benchmark to one median, pairs the medians of two runs by their
 * names and formats the pair's ratio as a line of text. The functions share no state; PairRatios
 * expects times already reduced to one per name.
 */
#include "bench/common/Ratios.h"

#include <algorithm>
#include <cstdio>

namespace zj::bench {

namespace {

constexpr const char* kOurs = "/ours";
constexpr const char* kReference = "/reference";

} // namespace

double MedianOf(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    // For the sorted times 1, 2, 3, 4 middle is 2, so the mean of 2 and 3 gives 2.5.
    const size_t middle = times.size() / 2;
    return times.size() % 2 != 0 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

std::vector<CRatio> PairRatios(const std::map<std::string, double>& times)
{
    std::vector<CRatio> ratios;
    for (const auto& [name, time] : times) {
        const size_t at = name.find(kOurs);
        if (at == std::string::npos)
            continue;
        std::string reference = name;
        // What follows stays in place: Sprites/ours/64 looks for Sprites/reference/64.
        reference.replace(at, std::char_traits<char>::length(kOurs), kReference);
        const auto found = times.find(reference);
        if (found == times.end() || found->second <= 0 || time <= 0)
            continue;
        ratios.push_back({name, reference, found->second / time});
    }
    return ratios;
}

std::string FormatRatio(const CRatio& ratio)
{
    char line[512];
    std::snprintf(line, sizeof(line), "ratio %-50s %8.3f  (reference / ours, wall clock, median; reference: %s)",
                  ratio.ours.c_str(), ratio.ratio, ratio.reference.c_str());
    return line;
}

} // namespace zj::bench
