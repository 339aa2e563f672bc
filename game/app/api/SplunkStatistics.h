#pragma once

namespace game::api {

// The mark of the statistics plug-ins that report to the statistics collector; it holds
// nothing and adds no operation.
class CSplunkStatistics {};

} // namespace game::api
