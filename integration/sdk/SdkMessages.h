#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>

// The SDK wrapper's wire format: a request is styled JSON text and one NUL byte; a reply
// is JSON text, read up to its first NUL or the end of the message.
namespace orvane {

// The request text of one call, without its NUL: {"class", "method", "params"} written
// with a tab as the indentation, starting and ending with a line feed.
std::string WriteRequest(const std::string& className, const std::string& method, const Json::Value& params);

// Parses a reply of size bytes, never reading past them. Comments are accepted; a reply
// whose top level is not an object is refused.
bool ParseReply(const char* data, size_t size, Json::Value* result);

} // namespace orvane
