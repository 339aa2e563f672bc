/*
 * Converts numbers between JSON and typed leaves, and ties nodes to their parents. Load sends
 * numbers and booleans through Convert, which picks the integer or float conversion by type; Save
 * writes the value back in a JSON type wide enough for it. CSavableNode adds itself to its parent
 * when built and removes itself when destroyed.
 */
#include "qe/gamestate/Savable.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace gamestate {

namespace {

// jsoncpp's asInt and asInt64 throw outside their range, so a damaged saved state could
// end the program: numbers are converted here, saturating.
template <class T>
T ToInteger(const Json::Value& value)
{
    using Limits = std::numeric_limits<T>;
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    // Whole numbers are compared as 64-bit integers, because a double holds them exactly only up
    // to 2^53. For int32_t, 3000000000 becomes 2147483647.
    if (value.isInt64()) {
        const Json::Int64 number = value.asInt64();
        if (number < static_cast<Json::Int64>(Limits::min()))
            return Limits::min();
        if (number > static_cast<Json::Int64>(Limits::max()))
            return Limits::max();
        return static_cast<T>(number);
    }
    if (value.isUInt64()) // beyond the signed 64-bit range
        return Limits::max();
    const double number = value.asDouble();
    if (std::isnan(number))
        return 0;
    // Limits::max() + 1 is a power of two, so the comparison is exact in double.
    if (number >= -static_cast<double>(Limits::min()))
        return Limits::max();
    if (number <= static_cast<double>(Limits::min()))
        return Limits::min();
    // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2. The limits above must
    // come first, since casting a double outside T's range is undefined.
    return static_cast<T>(number);
}

float ToFloat(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool() ? 1.0f : 0.0f;
    const double number = value.asDouble();
    if (std::isnan(number))
        return 0.0f;
    constexpr double kMax = std::numeric_limits<float>::max();
    // Infinities are caught here too and become the largest finite float of their sign.
    if (number > kMax)
        return std::numeric_limits<float>::max();
    if (number < -kMax)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(number);
}

bool IsNumber(const Json::Value& value) { return value.isNumeric() || value.isBool(); }

template <class T>
T Convert(const Json::Value& value)
{
    if constexpr (std::is_floating_point_v<T>)
        return ToFloat(value);
    else
        return ToInteger<T>(value);
}

} // namespace

CSavableNode::CSavableNode(ISavable* parent, const zj::core::CKeyString& id) : m_parent(parent)
{
    SetId(id);
    // The derived part of this node does not exist yet, so the parent's Add may store the pointer
    // but must not call Load or Save on it.
    if (m_parent != nullptr)
        m_parent->Add(this);
}

CSavableNode::~CSavableNode()
{
    if (m_parent != nullptr)
        m_parent->Remove(this);
}

void CSavableNode::SetId(const zj::core::CKeyString& id)
{
    // GetId returns a reference to m_id, so a node can be handed its own id; the copy onto itself
    // is skipped.
    if (&id != &m_id)
        m_id.AssignN(zj::core::CKeyString::kNarrow, id.GetData(), id.GetLength());
}

template <class T>
bool CSavable<T>::Load(const Json::Value& value)
{
    m_value = IsNumber(value) ? Convert<T>(value) : T(0);
    return true;
}

template <class T>
void CSavable<T>::Save(Json::Value& out)
{
    // 64-bit values have their own branch because the cast to Json::Int would cut them to 32 bits.
    if constexpr (std::is_same_v<T, int64_t>)
        out = Json::Value(static_cast<Json::Int64>(m_value));
    else if constexpr (std::is_same_v<T, float>)
        out = Json::Value(static_cast<double>(m_value));
    else
        out = Json::Value(static_cast<Json::Int>(m_value));
}

// Load and Save are defined in this source file, so another T needs an instantiation here and an
// extern line in the header.
template class CSavable<int32_t>;
template class CSavable<float>;
template class CSavable<int64_t>;

} // namespace gamestate
