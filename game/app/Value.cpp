/*
 * Implements a tagged union: m_type says which payload member is live, and text, lists and maps
 * sit on the heap behind a pointer. Empty containers may point at process-wide shared ones, so
 * writers go through OwnList or OwnMap, which swap in a private container first, and Clear frees
 * only what OwnsContainer confirms. Copying runs through CopyFrom and moving through TakeFrom.
 * Failed lookups return s_sharedNull, which assignment leaves untouched, so chained access needs
 * no checks. FromJsonValue and WriteJson recurse over the tree to convert it from jsoncpp values
 * and to text.
 */
#include "game/app/Value.h"

#include <json/json.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace game {

// Constant-initialised, so it exists before any other file's static initialiser runs.
Value Value::s_sharedNull;

// The shared empty containers are never written and never freed, so they outlive every
// Value, including those destroyed at exit.
const std::string& Value::SharedEmptyString()
{
    static const std::string* const text = new std::string();
    return *text;
}

const Value::List& Value::SharedEmptyList()
{
    static const List* const list = new List();
    return *list;
}

const Value::Map& Value::SharedEmptyMap()
{
    static const Map* const map = new Map();
    return *map;
}

// The const_cast only stores the pointer. Nothing may write through it: OwnList and OwnMap replace
// a shared container before the first change.
Value::Value(Type type) : m_type(type), m_int(0)
{
    switch (type) {
    case ValueTypeString: m_string = const_cast<std::string*>(&SharedEmptyString()); break;
    case ValueTypeArray: m_list = const_cast<List*>(&SharedEmptyList()); break;
    case ValueTypeObject: m_map = const_cast<Map*>(&SharedEmptyMap()); break;
    default: break;
    }
}

Value::Value(bool value) : m_type(ValueTypeBool), m_int(value ? 1 : 0) {}

Value::Value(int value) : m_type(ValueTypeInt), m_int(value) {}

// The wide member is zeroed first because TakeFrom and CopyFrom carry a float as m_int, including
// the bytes the float does not cover.
Value::Value(float value) : m_type(ValueTypeFloat), m_int(0)
{
    m_float = value;
}

Value::Value(const char* text) : m_type(ValueTypeString), m_string(new std::string(text ? text : "")) {}

Value::Value(const std::string& text) : m_type(ValueTypeString), m_string(new std::string(text)) {}

// Starting as null matters: CopyFrom fills a null Value directly but sends any other type through
// operator=, which would construct a copy again.
Value::Value(const Value& other) : Value()
{
    CopyFrom(other);
}

Value::Value(Value&& other) noexcept : Value()
{
    if (!other.IsSharedNull())
        TakeFrom(other);
}

Value::~Value()
{
    Clear();
}

Value Value::FromInt64(int64_t value)
{
    Value result;
    result.m_type = ValueTypeInt64;
    result.m_int = value;
    return result;
}

Value& Value::operator=(const Value& other)
{
    if (this == &other || IsSharedNull())
        return *this;
    // The copy is taken first: other may live inside this Value's tree.
    Value copy(other);
    // Clear may destroy other, so from here on only copy is read. TakeFrom then leaves copy null,
    // and its destructor frees nothing.
    Clear();
    TakeFrom(copy);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other || IsSharedNull())
        return *this;
    // The content is parked here because other may be a descendant, as in v = std::move(v["a"]),
    // and would be destroyed by Clear.
    Value taken;
    if (!other.IsSharedNull())
        taken.TakeFrom(other);
    Clear();
    TakeFrom(taken);
    return *this;
}

// Overwrites this Value's payload without freeing it, so callers must have made it null. Resetting
// other keeps one owner per pointer; otherwise both destructors would delete the same container.
void Value::TakeFrom(Value& other) noexcept
{
    m_type = other.m_type;
    m_int = other.m_int; // the widest member carries any payload
    other.m_type = ValueTypeNull;
    other.m_int = 0;
}

// Ownership is decided by address, not by content: a private list that has become empty is still
// owned and must be deleted.
bool Value::OwnsContainer() const
{
    switch (m_type) {
    case ValueTypeString: return m_string != &SharedEmptyString();
    case ValueTypeArray: return m_list != &SharedEmptyList();
    case ValueTypeObject: return m_map != &SharedEmptyMap();
    default: return false;
    }
}

// Expects the type to be array already, since m_type is not set here. The first write to an array
// on the shared empty list allocates its own.
Value::List& Value::OwnList()
{
    if (!OwnsContainer())
        m_list = new List();
    return *m_list;
}

Value::Map& Value::OwnMap()
{
    if (!OwnsContainer())
        m_map = new Map();
    return *m_map;
}

Value& Value::operator[](const std::string& key)
{
    if (m_type != ValueTypeObject || key.empty())
        return s_sharedNull;
    // A missing key is inserted as null. Map nodes do not move, so the returned reference survives
    // later insertions, until the member is removed or the tree is replaced.
    return OwnMap()[key];
}

Value& Value::operator[](int index)
{
    if (m_type != ValueTypeArray)
        return s_sharedNull;
    List& list = OwnList();
    if (index >= 0 && static_cast<size_t>(index) < list.size())
        return *std::next(list.begin(), index);
    // The new element lands at the end whatever the index was: on an array of two, index 7 or -1
    // creates element 2.
    return list.emplace_back();
}

const Value& Value::operator[](const std::string& key) const
{
    if (m_type != ValueTypeObject)
        return s_sharedNull;
    // Reading allocates nothing and inserts nothing. The empty key needs no check, because neither
    // writing nor parsing stores one.
    auto found = m_map->find(key);
    return found == m_map->end() ? s_sharedNull : found->second;
}

const Value& Value::operator[](int index) const
{
    if (!IsValidIndex(index))
        return s_sharedNull;
    return *std::next(m_list->cbegin(), index);
}

bool Value::HasKey(const std::string& key) const
{
    return m_type == ValueTypeObject && !key.empty() && m_map->count(key) != 0;
}

bool Value::IsValidIndex(int index) const
{
    return m_type == ValueTypeArray && index >= 0 && static_cast<size_t>(index) < m_list->size();
}

// Counts direct children only; text and scalars give 0, whatever the length of the text.
int Value::Size() const
{
    if (m_type == ValueTypeArray)
        return static_cast<int>(m_list->size());
    if (m_type == ValueTypeObject)
        return static_cast<int>(m_map->size());
    return 0;
}

// The keys are copies in the map's byte order, so a caller can remove members while walking them.
std::list<std::string> Value::GetKeys() const
{
    std::list<std::string> keys;
    if (m_type == ValueTypeObject) {
        for (const auto& member : *m_map)
            keys.push_back(member.first);
    }
    return keys;
}

bool Value::AsBool() const
{
    switch (m_type) {
    case ValueTypeBool:
    case ValueTypeInt:
    case ValueTypeInt64: return m_int != 0;
    case ValueTypeFloat: return m_float != 0.0f; // a NaN compares unequal, so reads true
    // Text, arrays and objects read false even when they are not empty.
    default: return false;
    }
}

namespace {

// Truncation toward zero, made total: NaN gives 0 and values outside the range saturate.
template <typename Int>
Int TruncateFloat(float value)
{
    if (std::isnan(value))
        return 0;
    constexpr float kLimit = -static_cast<float>(std::numeric_limits<Int>::min()); // 2^(bits-1), exact
    // The largest Int has no exact float, so the test uses the power of two above it: for int,
    // 2147483648.0 gives 2147483647. The minimum is exact and passes through to the cast, hence
    // the strict comparison below.
    if (value >= kLimit)
        return std::numeric_limits<Int>::max();
    if (value < -kLimit)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

} // namespace

int Value::AsInt() const
{
    switch (m_type) {
    case ValueTypeInt:
    // Keeps the low 32 bits instead of saturating as floats do: 4294967301, which is 2^32 + 5,
    // reads as 5.
    case ValueTypeInt64: return static_cast<int>(static_cast<uint32_t>(m_int));
    case ValueTypeFloat: return TruncateFloat<int>(m_float);
    default: return 0;
    }
}

int64_t Value::AsInt64() const
{
    switch (m_type) {
    case ValueTypeInt:
    case ValueTypeInt64: return m_int;
    case ValueTypeFloat: return TruncateFloat<int64_t>(m_float);
    default: return 0;
    }
}

float Value::AsFloat() const
{
    switch (m_type) {
    case ValueTypeInt:
    // Floats hold integers exactly only up to 2^24, so 16777217 reads as 16777216.
    case ValueTypeInt64: return static_cast<float>(m_int);
    case ValueTypeFloat: return m_float;
    default: return 0.0f;
    }
}

// The reference points into this Value and ends with the next assignment or Clear; the shared
// empty text has no such limit.
const std::string& Value::AsString() const
{
    return m_type == ValueTypeString ? *m_string : SharedEmptyString();
}

const Value::List& Value::AsList() const
{
    return m_type == ValueTypeArray ? *m_list : SharedEmptyList();
}

const Value::Map& Value::AsMap() const
{
    return m_type == ValueTypeObject ? *m_map : SharedEmptyMap();
}

void Value::RemoveKey(const std::string& key)
{
    if (HasKey(key))
        m_map->erase(key); // a present member means the map is this Value's own
}

void Value::RemoveAt(int index)
{
    // A valid index implies a list with elements, which cannot be the shared one. Later elements
    // move down by one index.
    if (IsValidIndex(index))
        m_list->erase(std::next(m_list->begin(), index));
}

void Value::Clear()
{
    // The type must still be the old one here, as it selects the delete. Deleting a list or map
    // runs the destructors of its elements, which frees the whole subtree.
    if (OwnsContainer()) {
        switch (m_type) {
        case ValueTypeString: delete m_string; break;
        case ValueTypeArray: delete m_list; break;
        case ValueTypeObject: delete m_map; break;
        default: break;
        }
    }
    m_type = ValueTypeNull;
    m_int = 0;
}

void Value::CopyFrom(const Value& other)
{
    if (this == &other || IsSharedNull())
        return;
    if (m_type != ValueTypeNull) {
        *this = other; // copies first, in case other lives inside this tree
        return;
    }
    // Empty containers are copied as the shared ones without an allocation. Others are cloned
    // element by element through the copy constructor, which comes back here for each level.
    m_type = other.m_type;
    switch (other.m_type) {
    case ValueTypeString:
        m_string = other.m_string->empty() ? const_cast<std::string*>(&SharedEmptyString())
                                           : new std::string(*other.m_string);
        break;
    case ValueTypeArray:
        m_list = other.m_list->empty() ? const_cast<List*>(&SharedEmptyList()) : new List(*other.m_list);
        break;
    case ValueTypeObject:
        m_map = other.m_map->empty() ? const_cast<Map*>(&SharedEmptyMap()) : new Map(*other.m_map);
        break;
    default: m_int = other.m_int; break;
    }
}

Value Value::FromJsonValue(const Json::Value& json)
{
    switch (json.type()) {
    case Json::intValue: {
        const int64_t v = json.asInt64();
        // The limits themselves already become Int64: 2147483646 is stored as an int, 2147483647
        // as Int64.
        return v >= 2147483647 || v <= -2147483647 - 1 ? FromInt64(v) : Value(static_cast<int>(v));
    }
    case Json::uintValue: {
        const uint64_t v = json.asUInt64();
        // Values from 2^63 up do not fit the signed payload and become floats, at the cost of
        // precision.
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Value(static_cast<float>(v));
        return v >= 2147483647u ? FromInt64(static_cast<int64_t>(v)) : Value(static_cast<int>(v));
    }
    case Json::realValue: {
        const double v = json.asDouble();
        // Narrowing a double beyond the float range is undefined, so give the infinity.
        if (std::fabs(v) > std::numeric_limits<float>::max())
            return Value(v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
        return Value(static_cast<float>(v));
    }
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // The begin and end pointers carry the length, so text containing zero bytes is kept
        // whole.
        json.getString(&begin, &end);
        Value result;
        result.m_type = ValueTypeString;
        result.m_string = begin ? new std::string(begin, end) : new std::string();
        return result;
    }
    case Json::booleanValue: return Value(json.asBool());
    case Json::arrayValue: {
        Value result(ValueTypeArray);
        if (json.empty())
            return result;
        List& list = result.OwnList();
        for (const Json::Value& element : json)
            list.push_back(FromJsonValue(element)); // each appended, as a write past the end does
        return result;
    }
    case Json::objectValue: {
        Value result(ValueTypeObject);
        if (json.empty())
            return result;
        Map& map = result.OwnMap();
        // jsoncpp keeps members in byte order too, so each insertion goes at the end. An
        // empty name is dropped, as a write through the empty key is.
        for (auto it = json.begin(); it != json.end(); ++it) {
            std::string name = it.name();
            if (!name.empty())
                map.emplace_hint(map.end(), std::move(name), FromJsonValue(*it));
        }
        // When every name was empty, as in {"":1}, the private map is given up for the shared one.
        // The reference map is dangling after this assignment.
        if (map.empty())
            result = Value(ValueTypeObject);
        return result;
    }
    default: return Value();
    }
}

Value Value::FromJson(const std::string& text)
{
    if (text.size() > kMaxJsonBytes)
        return Value();
    // The classic reader's defaults: comments allowed and dropped, any root value,
    // trailing text ignored, no trailing commas; jsoncpp's own nesting limit.
    Json::CharReaderBuilder builder;
    builder["allowTrailingCommas"] = false;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    builder["strictRoot"] = false;
    builder["failIfExtra"] = false;
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr))
            return Value();
        // Stays inside the try block because the conversion can throw as well as the parser.
        return FromJsonValue(root);
    } catch (const Json::Exception&) {
        // Nesting beyond the limit, or a number the conversion refuses: hostile or damaged text.
        return Value();
    }
}

namespace {

// Copies unescaped runs in one piece and interrupts them only for quotes, backslashes and control
// bytes. For a"b the run a is appended, then the escaped quote, and the tail b after the loop.
void AppendEscaped(std::string& out, const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0; // start of the run of bytes that need no escape
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters;
        // UTF-8 passes unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(text, plain, std::string::npos);
    out += '"';
}

template <typename Number>
void AppendInteger(std::string& out, Number value)
{
    // The longest 64-bit number, with its sign, takes 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// "%f" of the float widened to double, without the process locale. A non-finite float
// is written as 0.000000 so that the text stays JSON and reads back as a float.
void AppendFloat(std::string& out, float value)
{
    const double widened = std::isfinite(value) ? static_cast<double>(value) : 0.0;
    char buffer[64]; // the longest float, 3.4e38, takes 47 characters
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, widened, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

} // namespace

// Appends to out without clearing it, which lets the recursion build one string. Members come out
// in key order, so equal objects give equal text. Floats keep six decimals: 0.0000001 is written
// as 0.000000.
void Value::WriteJson(std::string& out, const Value& value)
{
    switch (value.m_type) {
    case ValueTypeBool: out += value.AsBool() ? "true" : "false"; break;
    case ValueTypeInt: AppendInteger(out, value.AsInt()); break;
    case ValueTypeInt64: AppendInteger(out, value.AsInt64()); break;
    case ValueTypeFloat: AppendFloat(out, value.m_float); break;
    case ValueTypeString: AppendEscaped(out, *value.m_string); break;
    case ValueTypeArray: {
        out += '[';
        bool first = true;
        for (const Value& element : *value.m_list) {
            if (!first)
                out += ',';
            first = false;
            WriteJson(out, element);
        }
        out += ']';
        break;
    }
    case ValueTypeObject: {
        out += '{';
        bool first = true;
        for (const auto& member : *value.m_map) {
            if (!first)
                out += ',';
            first = false;
            AppendEscaped(out, member.first);
            out += ':';
            WriteJson(out, member.second);
        }
        out += '}';
        break;
    }
    default: out += "null"; break;
    }
}

std::string Value::ToString() const
{
    std::string out;
    WriteJson(out, *this);
    return out;
}

} // namespace game
