#pragma once

#include <string>

// Message boxes. The box is drawn by a replaceable back end; until one is set, the
// default back end writes the caption and the text to the standard error stream.
namespace platform::msgbox {

// Flags of a box; the values are those of the system the callers were written for.
enum MessageBoxFlags : unsigned {
    kMessageBoxOk = 0, // one OK button
};

// What a box answers.
enum MessageBoxResult : int {
    kMessageBoxResultOk = 1,
};

class IMessageBoxBackend {
public:
    virtual ~IMessageBoxBackend() = default;
    // Shows text and caption (UTF-8) and blocks until the box is closed; the button chosen.
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// Shows a box through the current back end.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Makes backend the one that draws boxes (null: the default back end again) and
// returns the one it replaces (null when that was the default). The caller keeps
// ownership; a back end must outlive its use.
IMessageBoxBackend* SetMessageBoxBackend(IMessageBoxBackend* backend);

} // namespace platform::msgbox
