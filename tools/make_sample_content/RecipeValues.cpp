/*
 * Reads checked values out of JSON recipes. Each reader takes a "where" text and puts it in front
 * of the message of the std::runtime_error it throws, so a mistake can be found in the recipe.
 * Lists of points go down through single points and number lists to ReadNumber, where the range is
 * checked.
 */
#include "tools/make_sample_content/RecipeValues.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

// Coordinates far outside any picture are a mistake in the recipe.
constexpr double kCoordinateLimit = 100000;

// A stream prints 100000 plainly, where std::to_string would add six decimals.
std::string Describe(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

// Both bounds are allowed values. NaN compares false with either, so it needs the isfinite test.
double ReadNumber(const Json::Value& value, const std::string& where, double low, double high)
{
    if (!value.isNumeric())
        throw std::runtime_error(where + ": a number is expected");
    const double number = value.asDouble();
    if (!std::isfinite(number) || number < low || number > high)
        throw std::runtime_error(where + ": " + Describe(number) + " is outside " + Describe(low) + " to " + Describe(high));
    return number;
}

std::vector<double> ReadNumbers(const Json::Value& value, size_t count, const std::string& where)
{
    if (!value.isArray() || value.size() != count)
        throw std::runtime_error(where + ": a list of " + std::to_string(count) + " numbers is expected");
    std::vector<double> numbers;
    for (const Json::Value& item : value)
        numbers.push_back(ReadNumber(item, where, -kCoordinateLimit, kCoordinateLimit));
    return numbers;
}

CPoint ReadPoint(const Json::Value& value, const std::string& where)
{
    const std::vector<double> xy = ReadNumbers(value, 2, where);
    return {xy[0], xy[1]};
}

std::vector<CPoint> ReadPoints(const Json::Value& value, const std::string& where)
{
    if (!value.isArray() || value.size() < 2)
        throw std::runtime_error(where + ": a list of two points or more is expected");
    std::vector<CPoint> points;
    // Points are counted from 1 in messages.
    for (Json::ArrayIndex i = 0; i < value.size(); ++i)
        points.push_back(ReadPoint(value[i], where + " point " + std::to_string(i + 1)));
    return points;
}

std::string ReadText(const Json::Value& value, const std::string& where)
{
    if (!value.isString())
        throw std::runtime_error(where + ": a text is expected");
    return value.asString();
}

// Returns the position in choices, so their order carries meaning: "round" among "butt", "round",
// "square" gives 1. The match is exact, including case.
int ReadChoice(const Json::Value& value, std::initializer_list<const char*> choices, const std::string& where)
{
    const std::string text = ReadText(value, where);
    int index = 0;
    std::string names;
    for (const char* choice : choices) {
        if (text == choice)
            return index;
        // By the time the loop runs out, names lists every choice for the message.
        names += (index == 0 ? "" : ", ") + std::string(choice);
        ++index;
    }
    throw std::runtime_error(where + ": \"" + text + "\" is none of " + names);
}

} // namespace zj::tools::sample
