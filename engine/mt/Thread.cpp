/*
 * Wraps std::thread with a validity flag that stays set after a join, and reports failures to
 * start or join as false instead of exceptions.
 */
#include "engine/mt/Thread.h"

#include "platform/crash/SignalStack.h"

#include <system_error>

namespace zj::mt {

namespace {

void RunThread(CThread::Function function, void* argument)
{
    // Lives in the new thread's outermost frame here, so it covers the whole call of function.
    platform::crash::CThreadSignalStack signalStack;
    function(argument);
}

} // namespace

CThread::~CThread()
{
    Close();
}

bool CThread::Start(Function function, void* argument)
{
    if (m_valid || function == nullptr)
        return false;
    try {
        m_thread = std::thread(RunThread, function, argument);
    } catch (const std::system_error&) {
        return false;
    }
    m_valid = true;
    return true;
}

bool CThread::Join()
{
    if (!m_valid)
        return false;
    // After an earlier join the thread is no longer joinable, and the call succeeds at once.
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            return false; // a thread cannot wait for itself
        try {
            m_thread.join();
        } catch (const std::system_error&) {
            return false;
        }
    }
    return true;
}

void CThread::Close()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    if (m_thread.joinable())
        m_thread.detach();
    m_valid = false;
}

} // namespace zj::mt
