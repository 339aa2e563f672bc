#pragma once

// Frames of the file download plug-in for tests that wait for its callbacks: between
// frames they sleep until the next download ends, never on a timer.
#include "integration/DownloadFileExtFileDownloader.h"

#include <chrono>
#include <functional>

namespace integration::test {

// Runs the plug-in's callbacks until done() holds; false when no download ends within
// bound while it does not.
inline bool UpdateUntil(game::api::extended::CDownloadFileExtFileDownloader& plugin, const std::function<bool()>& done,
                        std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    for (;;) {
        const uint64_t seen = plugin.GetFinishedCount();
        plugin.Update();
        if (done())
            return true;
        if (!plugin.WaitForFinish(seen, bound)) {
            plugin.Update();
            return done();
        }
    }
}

} // namespace integration::test
