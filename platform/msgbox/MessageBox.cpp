/*
 * Routes every box through one process-wide atomic pointer, in which null stands for the built-in
 * standard error back end.
 */
#include "platform/msgbox/MessageBox.h"

#include "platform/msgbox/StderrMessageBox.h"

#include <atomic>

namespace platform::msgbox {

namespace {

std::atomic<IMessageBoxBackend*> g_backend{nullptr};

// Built on first use, so it is ready even for a box shown during static initialisation.
IMessageBoxBackend& DefaultBackend()
{
    static CStderrMessageBox backend;
    return backend;
}

} // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    // Loaded once, so the null test and the call see the same back end.
    IMessageBoxBackend* backend = g_backend.load();
    return (backend != nullptr ? *backend : DefaultBackend()).Show(text, caption, flags);
}

IMessageBoxBackend* SetMessageBoxBackend(IMessageBoxBackend* backend)
{
    return g_backend.exchange(backend);
}

} // namespace platform::msgbox
