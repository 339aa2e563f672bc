// The process's render effects library is made once and reads
// "properties/render_effects.xml" from the working folder of that moment. Before any
// test runs it is made from a test file with one effect, "green" (states only: the
// colour opaque green), so that every test of this binary, alone or all together, sees
// the same library.
#include "engine/graphics/RenderEffectLibrary.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class CRenderEffectsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string folder = (std::filesystem::temp_directory_path() / "zj-qe-effects-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        std::filesystem::create_directories(folder + "/properties");
        std::ofstream(folder + "/properties/render_effects.xml")
            << "<?xml version=\"1.0\"?><RenderEffects>"
               "<effect id=\"green\" class=\"basic\" color=\"#255 0 255 0\"/></RenderEffects>";
        {
            platform::os::test::CScopedCurrentFolder restore;
            ASSERT_EQ(::chdir(folder.c_str()), 0);
            zj::graphics::CRenderEffectLibrary::Instance();
        }
        std::filesystem::remove_all(folder);
    }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CRenderEffectsEnvironment);

} // namespace
