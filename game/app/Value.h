#pragma once

// The game's one dynamic data type: a JSON-like variant that carries application events,
// configuration, scene parameters, server requests and answers, and the local profile.
// Reading never fails (a missing member, element or wrong type gives the shared null
// Value) and a write through a missing path is dropped. Copies are deep. Main thread only.
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace Json {
class Value;
}

namespace game {

class Value {
public:
    // The codes are compared by callers, so the numbering is fixed.
    enum ValueType : int32_t {
        ValueTypeNull = 0,
        ValueTypeBool = 1,
        ValueTypeInt = 2,
        ValueTypeInt64 = 3,
        ValueTypeFloat = 4,
        ValueTypeString = 5,
        ValueTypeArray = 6,
        ValueTypeObject = 7,
    };
    using Type = ValueType;
    using List = std::list<Value>;
    using Map = std::map<std::string, Value>;

    // Texts longer than this are not parsed: the profile and server answers stay far below.
    static constexpr size_t kMaxJsonBytes = 64u << 20;

    constexpr Value() noexcept : m_type(ValueTypeNull), m_int(0) {}
    // Codes 5, 6 and 7 give the empty text, array and object (the shared empty containers);
    // other codes give that type with a zero payload. Implicit, so that a code assigned to a
    // Value never turns into the int overload.
    Value(Type type);
    Value(bool value);
    Value(int value);
    Value(float value);
    // Type 5 with an own copy of the text, also when it is empty.
    Value(const char* text);
    Value(const std::string& text);
    Value(const Value& other);
    // The moved-from Value is null; the shared null Value is never moved from.
    Value(Value&& other) noexcept;
    ~Value();

    // Nothing on the shared null Value or on self-assignment. A descendant of the target
    // is copied before the target is cleared.
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    // For writing: an object's member (inserted when missing), the shared null Value for
    // the empty key or another type.
    Value& operator[](const std::string& key);
    // For writing: an array's element; any index outside it appends one null element.
    Value& operator[](int index);
    const Value& operator[](const std::string& key) const;
    const Value& operator[](int index) const;

    bool HasKey(const std::string& key) const;
    bool IsValidIndex(int index) const;
    int Size() const;
    std::list<std::string> GetKeys() const;
    Type GetType() const { return m_type; }

    // No reading converts text to numbers or numbers to text.
    bool AsBool() const;
    int AsInt() const;
    int64_t AsInt64() const;
    float AsFloat() const;
    const std::string& AsString() const;
    // The elements or members themselves, for walking them without the linear index walk;
    // the shared empty list or map for other types.
    const List& AsList() const;
    const Map& AsMap() const;

    void RemoveKey(const std::string& key);
    void RemoveAt(int index);
    // Frees the own text, list or map (never a shared one) and makes the Value null.
    void Clear();
    // Makes this Value a deep copy of other; nothing on the shared null Value.
    void CopyFrom(const Value& other);

    // The parsed text, or a null Value when it does not parse, nests too deeply or is too
    // long. Never throws.
    static Value FromJson(const std::string& text);
    static Value FromJsonValue(const Json::Value& json);
    // Appends the compact JSON text of value to out.
    static void WriteJson(std::string& out, const Value& value);
    std::string ToString() const;

    // The objects every Value shares.
    static Value& SharedNull() { return s_sharedNull; }
    static const std::string& SharedEmptyString();
    static const List& SharedEmptyList();
    static const Map& SharedEmptyMap();

private:
    static Value FromInt64(int64_t value);
    bool IsSharedNull() const { return this == &s_sharedNull; }

    static Value s_sharedNull;
    bool OwnsContainer() const;
    // Moves other's content into this null Value and leaves other null.
    void TakeFrom(Value& other) noexcept;
    List& OwnList();
    Map& OwnMap();

    Type m_type;
    union {
        int64_t m_int;
        float m_float;
        std::string* m_string;
        List* m_list;
        Map* m_map;
    };
};

} // namespace game
