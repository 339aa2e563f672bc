#include "platform/crash/SignalStack.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace {

using platform::crash::CThreadSignalStack;

stack_t CurrentStack()
{
    stack_t current{};
    EXPECT_EQ(sigaltstack(nullptr, &current), 0);
    return current;
}

void DisableStack()
{
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    ASSERT_EQ(sigaltstack(&disabled, nullptr), 0);
}

// Each case runs on a fresh thread, whose signal stack state is its own.
template <typename Body>
void OnFreshThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

TEST(ThreadSignalStack, GivesTheThreadAStackAndTakesItDownAgain)
{
    OnFreshThread([] {
        DisableStack(); // a sanitizer runtime may have given the thread one
        {
            CThreadSignalStack stack;
            EXPECT_TRUE(stack.IsOwner());
            const stack_t current = CurrentStack();
            EXPECT_EQ(current.ss_flags & SS_DISABLE, 0);
            EXPECT_EQ(current.ss_size, platform::crash::kSignalStackSize);
        }
        EXPECT_NE(CurrentStack().ss_flags & SS_DISABLE, 0);
    });
}

TEST(ThreadSignalStack, AThreadThatHasAStackKeepsIt)
{
    OnFreshThread([] {
        DisableStack();
        CThreadSignalStack outer;
        const void* outerStack = CurrentStack().ss_sp;
        {
            CThreadSignalStack inner;
            EXPECT_FALSE(inner.IsOwner());
        }
        EXPECT_EQ(CurrentStack().ss_sp, outerStack);
        EXPECT_EQ(CurrentStack().ss_flags & SS_DISABLE, 0);
    });
}

TEST(ThreadSignalStack, EnsureLeavesTheThreadWithAStack)
{
    OnFreshThread([] {
        DisableStack();
        EXPECT_TRUE(platform::crash::EnsureThreadSignalStack());
        const stack_t first = CurrentStack();
        EXPECT_EQ(first.ss_flags & SS_DISABLE, 0);
        EXPECT_TRUE(platform::crash::EnsureThreadSignalStack());
        EXPECT_EQ(CurrentStack().ss_sp, first.ss_sp);
        // Switched off before the thread ends: a sanitizer runtime unmaps whatever stack a
        // finishing thread still has, with its own idea of the size.
        DisableStack();
    });
}

} // namespace
