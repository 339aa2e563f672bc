// Shader and file assets of a live content tree, and the same content packed by zjpack
// and loaded from its binary package.
#include "engine/core/AppSettings.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/res/FilesFactory.h"
#include "engine/res/Package.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#ifndef ZJPACK_PROGRAM
#error "the build names the zjpack program"
#endif

namespace zj::graphics {
namespace {

using zj::res::MakeKey;
using test::Rgba;

using zj::test::Logged;

using test::kCollection;

// The swizzle swaps red and blue before the tint is applied, so one drawn pixel shows both that
// the program ran and which tint it got.
const std::string kTint = "float4 tint;\nfloat4 main(float4 c : COLOR0) : COLOR { return c.bgra * tint; }\n";
const std::string kMove = "float4 offset;\nfloat4 main(float4 p : POSITION) : POSITION { return p + offset; }\n";
// The explicit length keeps the bytes after the embedded zero; 16 counts the 15 written characters
// and the literal's own terminator. The space before data ends the hex escape, which would
// otherwise swallow the letters d and a.
const std::string kData("config\0\x01\x02 data\xff", 16);

class ShaderContentTest : public test::CContentTest {
protected:
    void SetUp() override
    {
        // Registered first, so that a loader is in place before the factories exist and a test
        // asks them for a shader.
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        StartWindowed(64, 64, 64, 64);
        WriteContent();
        MakeFactories();
    }

    void TearDown() override
    {
        zj::res::DestroyShadersFactory();
        zj::res::DestroyFilesFactory();
    }

    // Called again after the packed test destroys the factories, because m_shaders and m_files are
    // plain pointers that would still name the destroyed objects.
    void MakeFactories()
    {
        m_shaders = zj::res::CreateShadersFactory();
        m_files = zj::res::CreateFilesFactory();
    }

    // A fragment-only shader, one with both programs and a file.
    void WriteContent() const
    {
        Write("project/assetprofiles.xml", test::OneProfileDocument());
        Write(std::string(kCollection) + "collection.xml",
              test::XmlDocument("<collection id=\"main\"><res id=\"tint\"/><res id=\"moved\"/><res id=\"data\"/></collection>"));
        Write("packages/main.xml", test::XmlDocument("<package id=\"main\"><res id=\"tint\" collection=\"main\"/>"
                                                     "<res id=\"moved\" collection=\"main\"/>"
                                                     "<res id=\"data\" collection=\"main\"/></package>"));
        // tint names no entry points or versions and so loads on the defaults, while moved below
        // spells some of them out and reuses tint.ps as its fragment program.
        Write(std::string(kCollection) + "tint.xml",
              test::XmlDocument("<Shader id=\"tint\"><profile id=\"xj\" fragment_src=\"tint.ps\"/></Shader>"));
        Write(std::string(kCollection) + "moved.xml",
              test::XmlDocument("<Shader id=\"moved\"><profile id=\"xj\" vertex_src=\"move.vs\" fragment_src=\"tint.ps\" "
                                "vertex_version=\"vs_2_0\" fragment_entry=\"main\" fragment_version=\"ps_2_0\"/></Shader>"));
        Write(std::string(kCollection) + "data.xml",
              test::XmlDocument("<File id=\"data\"><profile id=\"xj\" file=\"data.bin\"/></File>"));
        Write(std::string(kCollection) + "tint.ps", kTint);
        Write(std::string(kCollection) + "move.vs", kMove);
        Write(std::string(kCollection) + "data.bin", kData);
    }

    // Looked up on each call rather than stored, since the packed test destroys the manager and
    // creates another.
    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    // Both shaders over quads of a colour: the fragment-only one at the left, the
    // other one moved down by its vertex program.
    test::CImage DrawShaders()
    {
        // The factory hands out weak pointers; the locked copies keep both shaders alive until the
        // frame is drawn.
        auto tint = m_shaders->GetShader(MakeKey("tint")).lock();
        auto moved = m_shaders->GetShader(MakeKey("moved")).lock();
        EXPECT_NE(tint, nullptr);
        EXPECT_NE(moved, nullptr);
        // ASSERT macros need a function returning void, so a missing shader is reported by EXPECT
        // and ends here with an empty image.
        if (!tint || !moved)
            return {};
        EXPECT_EQ(tint->GetVertexShaderObject(), nullptr);
        EXPECT_NE(moved->GetVertexShaderObject(), nullptr);
        return DrawFrame([&] {
            m_renderer.SetSimpleShaderForUntextured(false);
            // Both fragment programs come from tint.ps, so their tints share a register. Setting
            // both before either quad is drawn shows that each shader keeps its own value.
            SetShaderFloat4(tint.get(), "tint", 1, 0.5f, 1, 1);
            SetShaderFloat4(moved.get(), "tint", 0.5f, 1, 1, 1);
            // The offset is in the units of the quad corners: the right quad spans y 0 to 16 and
            // lands on 16 to 32, which ExpectShaders checks at (40, 8) and (40, 24).
            const float offset[4] = {0, 16, 0, 0};
            moved->GetVertexConstantTable()->SetFloatArray(Device(), moved->GetVertexConstantTable()->GetConstantByName(nullptr, "offset"),
                offset, 4);
            const zj::misc::CVector2 left[4] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
            const zj::misc::CVector2 right[4] = {{32, 0}, {48, 0}, {48, 16}, {32, 16}};
            m_renderer.SetShader(tint);
            m_renderer.FillQuad(left, Rgba(200, 100, 50, 255));
            m_renderer.SetShader(moved);
            m_renderer.FillQuad(right, Rgba(200, 100, 50, 255));
            m_renderer.SetShader(nullptr);
        });
    }

    static void ExpectShaders(const test::CImage& frame)
    {
        // Pixels are ARGB. The quad colour (200, 100, 50) is swizzled to (50, 100, 200), and the
        // tint halves green, giving 0x32, 0x32, 0xC8.
        EXPECT_EQ(frame.At(8, 8), 0xFF3232C8u);   // (50, 100 x 0.5, 200)
        EXPECT_EQ(frame.At(40, 8), 0xFF000000u);  // moved away
        EXPECT_EQ(frame.At(40, 24), 0xFF1964C8u); // (50 x 0.5, 100, 200)
    }

    std::string FileBytes(const char* id)
    {
        zj::res::SFileRecord record;
        EXPECT_EQ(m_files->GetFile(MakeKey(id), &record), zj::core::kResultOk);
        // Built from pointer and size, so zero bytes inside the data survive; a record without
        // data gives an empty string.
        return record.data.data ? std::string(reinterpret_cast<const char*>(record.data.data), record.data.size) : "";
    }

    zj::res::CShadersFactory* m_shaders = nullptr;
    zj::res::CFilesFactory* m_files = nullptr;
};

TEST_F(ShaderContentTest, LiveAssetsLoadOnDemand)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    EXPECT_FALSE(m_shaders->IsLoaded(MakeKey("tint")));
    ExpectShaders(DrawShaders());
    EXPECT_EQ(FileBytes("data"), kData);
    {
        zj::res::SFileRecord record;
        // tint exists in the collection but as a Shader, and the files factory answers for it just
        // as for an unknown id.
        EXPECT_EQ(m_files->GetFile(MakeKey("tint"), &record), zj::core::kErrorAssetNotFound);
        EXPECT_EQ(m_files->GetFile(MakeKey("nothing"), &record), zj::core::kErrorAssetNotFound);
    }
    // A built-in id is asked of the resource manager once, then kept.
    const std::string line = "Can not find asset '__default_blur_shader__'";
    // The expectation is one more line than before, not a total: the first load adds it and the
    // second, which returns the same shader, adds none.
    const size_t before = Logged(line);
    auto blur = m_shaders->LoadCustomShader(MakeKey(kBlurShaderId), *FindBuiltinShaderSource(kBlurShaderId)).lock();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(m_shaders->LoadCustomShader(MakeKey(kBlurShaderId), *FindBuiltinShaderSource(kBlurShaderId)).lock(), blur);
    EXPECT_EQ(Logged(line), before + 1);
}

TEST_F(ShaderContentTest, PackedAssetsGiveTheSameProgramsAndBytes)
{
    ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
    // Taken now because the factories and the manager behind it are destroyed before the packed
    // content is drawn.
    const test::CImage live = DrawShaders();
    ExpectShaders(live);
    const std::string output = m_folder / "out";
    std::string printed;
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0) << printed;
    ASSERT_TRUE(std::filesystem::exists(output + "/packages/main.pkg")) << printed;

    // The factories go before the manager, and the new manager exists before new factories are
    // made. The folder is switched in between, so the new objects work on the packed output.
    zj::res::DestroyShadersFactory();
    zj::res::DestroyFilesFactory();
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    MakeFactories();
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    // The fragment-only asset came with an empty vertex block and its fragment block.
    EXPECT_TRUE(m_shaders->IsLoaded(MakeKey("tint")));
    // Loading the package has already delivered the assets, whereas in the live tree IsLoaded
    // stays false until the first request.
    EXPECT_TRUE(m_files->IsLoaded(MakeKey("data")));
    EXPECT_EQ(DrawShaders().pixels, live.pixels);
    EXPECT_EQ(FileBytes("data"), kData);
    // The holder goes while the factories still exist; TearDown destroys them afterwards.
    holder.reset();
}

} // namespace
} // namespace zj::graphics
