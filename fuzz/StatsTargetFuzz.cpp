// The statistics collector stand-in's check of a request target: the path's file name
// and the token after the last "&md5=", for the default key and for the input's first bytes.
#include "integration/StatisticsAppKey.h"
#include "services/stats_collector/StatsCollector.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string target(reinterpret_cast<const char*>(data), size);
    services::HasValidStatisticsToken(target, integration::kDefaultStatisticsAppKey);
    services::HasValidStatisticsToken(target, target.substr(0, 32));
    return 0;
}
