#pragma once

// Checked reads of recipe values; each throws std::runtime_error naming where the value
// sits and what was expected.
#include "tools/make_sample_content/Geometry.h"

#include <json/value.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zj::tools::sample {

double ReadNumber(const Json::Value& value, const std::string& where, double low, double high);
std::vector<double> ReadNumbers(const Json::Value& value, size_t count, const std::string& where);
CPoint ReadPoint(const Json::Value& value, const std::string& where);
std::vector<CPoint> ReadPoints(const Json::Value& value, const std::string& where);
std::string ReadText(const Json::Value& value, const std::string& where);
// The position of the value's text among the choices.
int ReadChoice(const Json::Value& value, std::initializer_list<const char*> choices, const std::string& where);

} // namespace zj::tools::sample
