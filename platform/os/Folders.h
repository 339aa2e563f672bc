#pragma once

#include <string>

// The folders that the program and the user own. Every folder this layer creates gets mode 0700.
namespace platform::os {

std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& path);

// The running program's file (/proc/self/exe).
std::string GetModulePath();

// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share (the home of the
// password entry when HOME is not absolute). No trailing "/"; empty when there is no home.
std::string GetUserDataRoot();

// $ZJ_SHARED_DATA_HOME when it names an absolute, existing folder owned by root or
// the user and not writable by group or others; otherwise empty (there is none).
std::string GetSharedDataRoot();

// The per-user temporary folder, with a trailing "/": $XDG_RUNTIME_DIR when it is a
// folder of the user with mode 0700, else ${TMPDIR:-/tmp}/zj-<uid>/ (created 0700,
// used only when it is a real folder of the user without group or other access),
// else a fresh mkdtemp folder there. A TMPDIR that is unset, empty, not absolute or
// where neither can be made gives way to /tmp, with the same checks.
// Formed once per process; empty when none can be made.
std::string GetUserTempFolder();

// The rule of GetUserTempFolder applied to the given values of XDG_RUNTIME_DIR and
// TMPDIR (nullptr when unset), with fallbackRoot standing for /tmp; forms, and when
// needed creates, the folder on each call.
std::string FormUserTempFolder(const char* runtimeDir, const char* tempDir, const char* fallbackRoot = "/tmp");

} // namespace platform::os
