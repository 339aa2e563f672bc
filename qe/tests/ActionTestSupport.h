#pragma once

// Timed action tests: an action that journals its operations, a recorder of completion
// callbacks, and a fixture of probes on a clock of stepped test time.
#include "engine/core/tests/SteppedTime.h"
#include "engine/res/KeyStringValue.h"
#include "qe/actions/Action.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qe::actions::test {

using CJournal = std::vector<std::string>;

// Finishes once over, like a delay, and journals its update, abort, end state and
// destruction under its name.
class CProbeAction : public CAction {
public:
    CProbeAction(std::string name, uint32_t ms, zj::core::CClock* clock, CJournal* journal)
        : m_name(std::move(name)), m_journal(journal)
    {
        SetDuration(ms);
        SetClock(clock);
    }
    ~CProbeAction() override { Note("destroyed"); }

    void Update() override
    {
        CAction::Update();
        Note("update");
        if (!IsFinished() && IsOver())
            Finish();
    }
    void Abort() override { Note("abort"); }
    void ApplyEnd() override { Note("end"); }

private:
    void Note(const std::string& what) const
    {
        if (m_journal != nullptr)
            m_journal->push_back(m_name + " " + what);
    }

    std::string m_name;
    CJournal* m_journal;
};

// A completion callback that journals "done" and the action's address, then runs then.
struct CCallbackRecorder {
    static void Callback(void* user, CAction* action)
    {
        auto* recorder = static_cast<CCallbackRecorder*>(user);
        recorder->done.push_back(action);
        if (recorder->then)
            recorder->then(action);
    }

    std::vector<CAction*> done;
    std::function<void(CAction*)> then;
};

// Probes on the clock "test" (under the root) of a stepped time manager.
class CActionClockTest : public ::testing::Test {
protected:
    zj::misc::CRefPtr<CProbeAction> Probe(const std::string& name, uint32_t ms)
    {
        return zj::misc::CRefPtr<CProbeAction>(new CProbeAction(name, ms, m_clock, &m_journal));
    }

    zj::test::CScopedTimeManager m_time;
    zj::core::CClock* m_clock = m_time.Get().CreateClock(zj::res::MakeKey("test"), nullptr);
    CJournal m_journal;
    CCallbackRecorder m_recorder;
};

} // namespace qe::actions::test
