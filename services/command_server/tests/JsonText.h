#pragma once

// The command server tests' reading of JSON texts.
#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>

namespace services::testing {

// The value of a JSON text; a text that is no JSON fails the test.
inline Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string error;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &error)) << text;
    return value;
}

} // namespace services::testing
