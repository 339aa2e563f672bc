#pragma once

// Every event the application transmits, kept whole with its parameters, for as long as
// the log lives; it joins the application's receivers when made and leaves when destroyed.
// Events reach the game on its main thread only: the thread that made the log.
#include "game/app/GameApplication.h"
#include "game/app/Value.h"
#include "game/app/api/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace integration::test {

class CEventLog : public game::api::IEvent {
public:
    CEventLog()
    {
        if (game::CGameApplication* application = game::CGameApplication::GetInstance())
            application->AddEventReceiver(this);
    }
    ~CEventLog() override
    {
        if (game::CGameApplication* application = game::CGameApplication::GetInstance())
            application->RemoveEventReceiver(this);
    }
    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;

    void Update() override {}
    void ReceiveEvent(const game::Value& event) override
    {
        EXPECT_EQ(std::this_thread::get_id(), m_thread) << event.ToString();
        m_events.push_back(event);
    }

    // The events of that id, in the order they came.
    std::vector<game::Value> Of(const std::string& id) const
    {
        std::vector<game::Value> found;
        for (const game::Value& event : m_events)
            if (event["id"].AsString() == id)
                found.push_back(event);
        return found;
    }
    size_t Size() const { return m_events.size(); }
    // The event that came as number index, from 0.
    const game::Value& At(size_t index) const { return m_events.at(index); }

private:
    const std::thread::id m_thread = std::this_thread::get_id();
    std::vector<game::Value> m_events;
};

} // namespace integration::test
