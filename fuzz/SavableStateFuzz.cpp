// Saved game states: a JSON text loaded into a tree of groups, leaves of every number type
// and a scene object state, saved, and loaded once more; the second save gives the first.
#include "engine/res/KeyStringValue.h"
#include "qe/SceneObjectState.h"
#include "qe/gamestate/SavableGameState.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using zj::res::MakeKey;

// The tree the game might keep: {"i", "f", "l", "group": {"x"}, "object": state}.
struct CTree {
    gamestate::CSavableGameState root{nullptr, MakeKey("root")};
    gamestate::CSavable<int32_t> i{&root, MakeKey("i")};
    gamestate::CSavable<float> f{&root, MakeKey("f")};
    gamestate::CSavable<int64_t> l{&root, MakeKey("l")};
    gamestate::CSavableGameState group{&root, MakeKey("group")};
    gamestate::CSavable<int32_t> x{&group, MakeKey("x")};
    qe::CSceneObjectState object{&root, MakeKey("object")};
};

std::string Text(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    const char* text = reinterpret_cast<const char*>(data);
    try {
        if (!reader->parse(text, text + size, &value, &errors))
            return 0;
    } catch (const Json::Exception&) {
        return 0; // nesting past the limit
    }
    CTree tree;
    tree.root.Load(value);
    Json::Value saved;
    tree.root.Save(saved);
    CTree again;
    if (!again.root.Load(saved))
        __builtin_trap(); // a saved state is an object
    Json::Value resaved;
    again.root.Save(resaved);
    if (Text(saved) != Text(resaved))
        __builtin_trap(); // a saved state loads back unchanged
    return 0;
}
