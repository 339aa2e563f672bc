// The command server plug-in's "servers" answer: a text parsed as the plug-in parses it,
// then the choice of the command server over whatever it holds.
#include "game/app/Value.h"
#include "game/app/Version.h"
#include "integration/ServerOrvane.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const game::Value answer = game::Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    game::api::extended::ChooseServer(answer, game::Version("1.1.0"), "http://127.0.0.1/");
    return 0;
}
