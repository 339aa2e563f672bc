/*
 * Turns each purchase notification into a short text with the item and the calling thread, and
 * appends it to one list in call order. The callback methods all record through Add; tests read
 * copies of the list with Texts or Events and empty it with Clear between steps. One mutex guards
 * the list, so recording and reading may happen on different threads.
 */
#pragma once

// A purchase callback that writes down what it is told, and on which thread.

#include "integration/purchase/PurchaseCallback.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace purchase::test {

class CRecordingCallback : public IPurchaseCallback {
public:
    struct Event {
        std::string text; // "success 1", "fail 1 5", "already 1", "info 1" (the item's name)
        Item item;
        std::thread::id thread;
    };

    void OnSuccessfull(const Item& item) override { Add("success " + item->GetName(), item); }
    // The error is written as its number: value 5 for item "1" gives "fail 1 5". An item without a
    // name leaves two spaces, as in "fail  1".
    void OnFail(const Item& item, PurchaseError error) override
    {
        Add("fail " + item->GetName() + " " + std::to_string(static_cast<int>(error)), item);
    }
    void OnAlreadyPurchased(const Item& item) override { Add("already " + item->GetName(), item); }
    void OnReceiveInfo(const Item& item) override { Add("info " + item->GetName(), item); }

    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> texts;
        for (const Event& event : m_events)
            texts.push_back(event.text);
        return texts;
    }
    // Returns a copy, so the caller can go through it without the lock while more events arrive.
    std::vector<Event> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    void Add(const std::string& text, const Item& item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({text, item, std::this_thread::get_id()});
    }

    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

} // namespace purchase::test
