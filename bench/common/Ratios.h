#pragma once

#include <map>
#include <string>
#include <vector>

// How every benchmark program compares a run with its reference: a run named
// ".../ours..." is paired with the run of the same name with "reference" in place of
// "ours", both timed on the wall clock and taken as the median over the repetitions.
// The ratio is reference time / our time: above 1 means faster than the reference.
namespace zj::bench {

struct CRatio {
    std::string ours;
    std::string reference;
    double ratio = 0;
};

// The median of times (the mean of the middle two for an even count); 0 for none.
double MedianOf(std::vector<double> times);

// One ratio per ".../ours..." run that has its reference, in name order; runs without
// a reference or with a time of 0 give none.
std::vector<CRatio> PairRatios(const std::map<std::string, double>& times);

// The line printed for a ratio.
std::string FormatRatio(const CRatio& ratio);

} // namespace zj::bench
