#pragma once

#include "engine/mt/Thread.h"

#include <cstdint>
#include <memory>

namespace zj::mt {

// Starts function(argument) on a new thread and hands the thread to the caller, who
// joins it; null when no thread could be started.
std::unique_ptr<CThread> StartThread(CThread::Function function, void* argument);

// Puts the calling thread to sleep for ms milliseconds of real time.
void SleepMs(uint32_t ms);

} // namespace zj::mt
