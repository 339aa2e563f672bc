#pragma once

// Counts the named result events of one social request and calls a final function once
// when every expected one has come. Its copies share the wait list, so one request may
// listen under several names with one count.
#include "game/app/Value.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace game::helpers {

class CMultiCallback {
public:
    struct WaitItem {
        std::string name;
        // Results of that name still expected.
        int32_t count;
    };
    using Function = std::function<void(const Value&)>;

    // Items expecting nothing leave the list at once.
    CMultiCallback(std::shared_ptr<std::list<WaitItem>> wait, std::shared_ptr<Value> result, Function hook,
                   Function final);

    // The hook sees every event; the held result is the first event, replaced once by the
    // first successful one; the final function gets it when the list runs empty.
    void operator()(const Value& event);

    std::shared_ptr<Value> m_result;
    Function m_hook;
    Function m_final;
    std::shared_ptr<std::list<WaitItem>> m_wait;
};

} // namespace game::helpers
