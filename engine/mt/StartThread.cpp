#include "engine/mt/StartThread.h"

#include <chrono>
#include <thread>

namespace zj::mt {

namespace {

// What the new thread runs; it owns and frees the record.
struct CStartRecord {
    CThread::Function function;
    void* argument;
};

void RunRecord(void* argument)
{
    const std::unique_ptr<CStartRecord> record(static_cast<CStartRecord*>(argument));
    record->function(record->argument);
}

} // namespace

std::unique_ptr<CThread> StartThread(CThread::Function function, void* argument)
{
    if (function == nullptr)
        return nullptr;
    auto record = std::make_unique<CStartRecord>(CStartRecord{function, argument});
    auto thread = std::make_unique<CThread>();
    if (!thread->Start(RunRecord, record.get()))
        return nullptr;
    record.release(); // the thread frees it
    return thread;
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace zj::mt
