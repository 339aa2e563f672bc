// The game's Value: a JSON text parsed, every member and element read as the type it
// reports, copied and written back, and the written text parsed again to the same text.
#include "game/app/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Read(const game::Value& value, int depth)
{
    if (depth > 64)
        return;
    switch (value.GetType()) {
    case game::Value::ValueTypeBool: value.AsBool(); break;
    case game::Value::ValueTypeInt: value.AsInt(); break;
    case game::Value::ValueTypeInt64: value.AsInt64(); break;
    case game::Value::ValueTypeFloat: value.AsFloat(); break;
    case game::Value::ValueTypeString: value.AsString(); break;
    case game::Value::ValueTypeArray:
        for (const game::Value& element : value.AsList())
            Read(element, depth + 1);
        value[value.Size() - 1];
        break;
    case game::Value::ValueTypeObject:
        for (const std::string& key : value.GetKeys())
            Read(value[key], depth + 1);
        break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const game::Value value = game::Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    Read(value, 0);
    game::Value copy;
    copy.CopyFrom(value);
    std::string text;
    game::Value::WriteJson(text, copy);
    if (value.GetType() == game::Value::ValueTypeArray || value.GetType() == game::Value::ValueTypeObject) {
        std::string again;
        game::Value::WriteJson(again, game::Value::FromJson(text));
        if (again != text)
            __builtin_trap(); // what the Value writes, it reads back as it was
    }
    return 0;
}
