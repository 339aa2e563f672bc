#pragma once

// Call sites of the platform log. Every form first reads the logger's level mask; when
// the level is off nothing after it is evaluated: no record, no message, no item, no
// parameter, no check operand.
//
//   GEMK_LOG(gemk::log::Level::Warning).Message("Can't download item:") << name;
//   GEMK_LOG_ERROR_IF(!copied).AddParam(gemk::log::Param("copyResult", copied));
//   GEMK_CHECK_GT(res, 0, "conversion must give more than 0");
//   GEMK_CHECK(value.isNumeric(), "Requested value is not Numeric type")
//       .AddParam(gemk::log::Param("value.type()", value.type()));
//
// A failed comparison check logs "<message> (Expected: (<lhs>) <op> (<rhs>), actual: <l>
// vs <r>)", a failed condition check "<message> (Expected: <condition>)", both at the
// level Check. The operand texts of a comparison are taken after macro expansion (a
// constant such as Z_OK prints as its value); a condition keeps its source text.

#include "gemkplatform/src/common/LogRecord.h"
#include "gemkplatform/src/common/Logger.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace gemk::log::detail {

// Hands the finished record to the logger; the assignment binds after the whole chain of
// Message, << and AddParam calls.
struct CRecordWriter {
    void operator=(Record& record) const { Logger::Instance().Write(std::move(record)); }
};

Record ConditionRecord(const Site& site, const char* message, const char* condition);
// The part of a comparison record before the two values.
void StartComparison(Record& record, const char* message, const char* lhs, const char* op, const char* rhs);

template <class T>
constexpr bool kIsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Integer comparisons by value, also between signed and unsigned operands.
template <class L, class R>
constexpr bool Less(const L& lhs, const R& rhs)
{
    if constexpr (kIsInteger<L> && kIsInteger<R> && std::is_signed_v<L> != std::is_signed_v<R>) {
        if constexpr (std::is_signed_v<L>)
            return lhs < 0 || static_cast<std::make_unsigned_t<L>>(lhs) < rhs;
        else
            return rhs > 0 && lhs < static_cast<std::make_unsigned_t<R>>(rhs);
    } else {
        return lhs < rhs;
    }
}

template <class L, class R>
constexpr bool Equal(const L& lhs, const R& rhs)
{
    if constexpr (kIsInteger<L> && kIsInteger<R> && std::is_signed_v<L> != std::is_signed_v<R>)
        return !Less(lhs, rhs) && !Less(rhs, lhs);
    else
        return lhs == rhs;
}

struct SEqual {
    template <class L, class R>
    constexpr bool operator()(const L& lhs, const R& rhs) const { return Equal(lhs, rhs); }
};
struct SNotEqual {
    template <class L, class R>
    constexpr bool operator()(const L& lhs, const R& rhs) const { return !Equal(lhs, rhs); }
};
struct SLess {
    template <class L, class R>
    constexpr bool operator()(const L& lhs, const R& rhs) const { return Less(lhs, rhs); }
};
struct SLessEqual {
    template <class L, class R>
    constexpr bool operator()(const L& lhs, const R& rhs) const { return !Less(rhs, lhs); }
};
struct SGreater {
    template <class L, class R>
    constexpr bool operator()(const L& lhs, const R& rhs) const { return Less(rhs, lhs); }
};
struct SGreaterEqual {
    template <class L, class R>
    constexpr bool operator()(const L& lhs, const R& rhs) const { return !Less(lhs, rhs); }
};

// The comparison record when Compare(lhs, rhs) == when; nothing otherwise.
template <class Compare, class L, class R>
std::optional<Record> ComparisonRecord(bool when, uint32_t level, const Site& site, const char* message,
    const char* lhsText, const char* op, const char* rhsText, const L& lhs, const R& rhs)
{
    if (Compare()(lhs, rhs) != when)
        return std::nullopt;
    std::optional<Record> record(std::in_place, level, site);
    StartComparison(*record, message, lhsText, op, rhsText);
    *record << lhs << "vs" << rhs;
    record->Message(")");
    return record;
}

} // namespace gemk::log::detail

// Every form is a for statement over an optional record: its body (the caller's chain)
// runs once when a record was made, and it has no else to capture a caller's else.
#define GEMK_DETAIL_WRITE_(start)                                                                    \
    for (std::optional<::gemk::log::Record> gemkRecord_ = start; gemkRecord_; gemkRecord_.reset())  \
        ::gemk::log::detail::CRecordWriter() = (*gemkRecord_)

#define GEMK_LOG_SITE ::gemk::log::Site(__PRETTY_FUNCTION__, __FILE__, __LINE__)

// A record at `level`, written at `site`; chain Message, << and AddParam onto it.
#define GEMK_LOG_AT(site, level)                                                                     \
    GEMK_DETAIL_WRITE_(::gemk::log::Logger::IsEnabled(level)                                        \
            ? std::optional<::gemk::log::Record>(std::in_place, (level), (site))                     \
            : std::nullopt)

#define GEMK_LOG(level) GEMK_LOG_AT(GEMK_LOG_SITE, level)

// Watches a result: when Error is enabled, a record at Error if `failed`, else at 0,
// which no sink takes.
#define GEMK_LOG_ERROR_IF(failed)                                                                    \
    GEMK_DETAIL_WRITE_(::gemk::log::Logger::IsEnabled(::gemk::log::Level::Error)                    \
            ? std::optional<::gemk::log::Record>(std::in_place,                                      \
                  (failed) ? static_cast<uint32_t>(::gemk::log::Level::Error) : 0u, GEMK_LOG_SITE)   \
            : std::nullopt)

#define GEMK_DETAIL_CHECK_(site, condition, text, message)                                           \
    GEMK_DETAIL_WRITE_((::gemk::log::Logger::IsEnabled(::gemk::log::Level::Check) && !(condition))  \
            ? std::optional<::gemk::log::Record>(::gemk::log::detail::ConditionRecord((site), (message), text)) \
            : std::nullopt)

#define GEMK_CHECK(condition, message) GEMK_DETAIL_CHECK_(GEMK_LOG_SITE, condition, #condition, message)

// Logs at `level` when Compare(lhs, rhs) equals `when`; each operand is evaluated once.
#define GEMK_DETAIL_COMPARE_(site, level, when, lhs, rhs, compare, op, message)                      \
    GEMK_DETAIL_WRITE_(::gemk::log::Logger::IsEnabled(level)                                        \
            ? ::gemk::log::detail::ComparisonRecord<::gemk::log::detail::compare>(                   \
                  (when), (level), (site), (message), #lhs, #op, #rhs, (lhs), (rhs))                 \
            : std::nullopt)

#define GEMK_DETAIL_CHECK_OP_(site, lhs, rhs, compare, op, message)                                  \
    GEMK_DETAIL_COMPARE_(site, ::gemk::log::Level::Check, false, lhs, rhs, compare, op, message)

// Comparison checks: log at Check when the comparison does not hold.
#define GEMK_CHECK_EQ(lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(GEMK_LOG_SITE, lhs, rhs, SEqual, ==, message)
#define GEMK_CHECK_NE(lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(GEMK_LOG_SITE, lhs, rhs, SNotEqual, !=, message)
#define GEMK_CHECK_LT(lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(GEMK_LOG_SITE, lhs, rhs, SLess, <, message)
#define GEMK_CHECK_LE(lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(GEMK_LOG_SITE, lhs, rhs, SLessEqual, <=, message)
#define GEMK_CHECK_GT(lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(GEMK_LOG_SITE, lhs, rhs, SGreater, >, message)
#define GEMK_CHECK_GE(lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(GEMK_LOG_SITE, lhs, rhs, SGreaterEqual, >=, message)
#define GEMK_CHECK_NE_AT(site, lhs, rhs, message) GEMK_DETAIL_CHECK_OP_(site, lhs, rhs, SNotEqual, !=, message)

// A failure reported in the comparison form: logs at `level` when lhs != rhs holds.
#define GEMK_LOG_IF_NE_AT(site, level, lhs, rhs, message)                                            \
    GEMK_DETAIL_COMPARE_(site, level, true, lhs, rhs, SNotEqual, !=, message)
#define GEMK_LOG_IF_NE(level, lhs, rhs, message) GEMK_LOG_IF_NE_AT(GEMK_LOG_SITE, level, lhs, rhs, message)
