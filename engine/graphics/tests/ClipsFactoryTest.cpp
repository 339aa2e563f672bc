// The clips factory through the resource manager in live and binary mode, the binary
// content packed by zjpack, and clips of every kind played from both.
#include "engine/graphics/ClipsFactory.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/tests/ParticleTestSupport.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"
#include "engine/res/PackagesHolder.h"
#include "tools/pack/PackageWriter.h"
#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;
using zj::res::MakeKey;

using zj::test::Logged;

// Returns the compiled form of a clip document, or nothing when it does not parse. The first word
// of the block is its total size, header included, which tells how much to copy before the block
// is freed at return.
std::vector<uint8_t> Compiled(const std::string& document)
{
    const ClipBlock block = ParseClip(document);
    if (!block)
        return {};
    const uint32_t total = ReadAt<uint32_t>(block.get(), 0);
    return std::vector<uint8_t>(block.get(), block.get() + total);
}

// Hands bytes to the factory as the data of asset id read from file.
zj::core::Result Offer(zj::res::CClipsFactory& factory, const std::string& id, const std::string& bytes,
    const std::string& file, const char* type = "Clip")
{
    auto* desc = new zj::res::CCommonAssetDesc(MakeKey(type), MakeKey(id), nullptr);
    // The file name matters as much as the bytes: under a name starting with "_b_" the factory
    // takes them as compiled data, otherwise as XML.
    desc->SetFile(0, MakeKey(file));
    auto data = std::make_unique<zj::res::CAssetData>();
    data->blockCount = 1;
    // The block is marked below as a heap array, so the copy is made with new[] and bytes can go
    // out of scope.
    auto* copy = new uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    data->blocks[0] = {copy, static_cast<uint32_t>(bytes.size()), zj::fs::kBlockHeapArray};
    return factory.OnNewResource(desc, std::move(data));
}

// Copies by range so that zero bytes inside compiled data survive; building from a char pointer
// would stop at the first one.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Serves as live XML and as the source of the expected compiled bytes, so the tests can compare
// the two.
const std::string kInner = ClipXml(ImageAt("r", "red", 4, 4, 8, 8), 0, 0, 8, 8);

// Fills a content folder with clips and the assets they name, for the factory to load live.
// ClipsPackedTest builds on the same content, so a change to it reaches the packed tests as well.
class ClipsFactoryTest : public CClipContentTest {
protected:
    // "scene": an image running round a closed path it snaps to, with sounds at two of
    // its keypoints; a particle system; a clip-view of "badge"; a text object.
    void AddSceneContent()
    {
        // The colours are decimal ARGB: 4294901760 is 0xFFFF0000 and 4278255360 is 0xFF00FF00.
        // That puts green into the later frames, where the playback test counts it.
        AddParticle("fire", "tex_id=\"dot\" emiter_type=\"0\" emiter_size=\"30 20\" flags=\"4096\" emission=\"6\" "
                            "life_time_max=\"5000\" life_time_min=\"1000\" size=\"1 2 1 1 0.5\" "
                            "start_color=\"4294901760\" mid_color=\"4278255360\" max_life_particles=\"50\"");
        AddClip("badge", ClipXml(ImageAt("b", "red", 8, 8, 16, 16), 0, 0, 16, 16));
        const std::string path = "<path id=\"loop\" closed=\"1\" vis=\"true\" p=\"0 0\" py=\"0 0 64 0 64 64 0 64\">"
                                 "<p a=\"0.2 0.2\" p1=\"0.1 0.3\" p2=\"0.3 0.1\"/>"
                                 "<p a=\"0.8 0.2\" p1=\"0.7 0.1\" p2=\"0.9 0.3\"/>"
                                 "<p a=\"0.5 0.8\" p1=\"0.7 0.8\" p2=\"0.3 0.8\"/></path>";
        const std::string more = "itpl=\"true\"";
        // The keypoints at 0, 200 and 400 ms lead the runner to the start, the middle and the end
        // of the path. The sounds hang on the times 0 and 200, which the expected list of Play
        // calls depends on.
        const std::string runner = "<image id=\"runner\" i_id=\"red\" vis=\"true\" path=\"loop\" snap=\"true\" at=\"1\">" +
            Kp(0, 0, 0, 8, 8, 0, 0xFFFFFFFFu, "k=\"0\" " + more) + Kp(200, 0, 0, 6, 10, 0.5f, 0xFFFFFFFFu, "k=\"0.5\" " + more) +
            Kp(400, 0, 0, 8, 8, 0, 0xFFFFFFFFu, "k=\"1\"") + "<sd k=\"0\" id=\"chime\"/><sd k=\"200\" id=\"bell\"/></image>";
        const std::string particle = "<particle id=\"p\" p_id=\"fire\" vis=\"true\" p=\"40 40\" adv_time=\"100\">" +
            Kp(0, 40, 40, 30, 20) + "</particle>";
        // String 12 in the test font over a grey background.
        AddTestFont();
        AddStrings("strings", {{12, "AB"}});
        AddImage("grey", 6, 6, 0xFF404040u);
        // "$12" refers to string 12 of the table, which is "AB", so the drawn text depends on that
        // table being loaded.
        const std::string text = "<text id=\"t\" vis=\"true\" ft=\"test_font\" tx=\"$12\" bk=\"grey\" bnd=\"0 0 30 14\" "
                                 "p=\"40 12\" py=\"" + Corners(30, 14) + "\">" + Kp(0, 40, 12, 30, 14) + "</text>";
        AddClip("scene",
            ClipXml(path + runner + particle + ClipViewAt("v", "badge", 12, 52, 16, 16, 0.3f) + text, 0, 0, 64, 64));
    }

    void SetUp() override
    {
        AddImage("red", 8, 8, kRed);
        AddImage("dot", 2, 2, kGreen);
        AddParticle("sparks", "tex_id=\"dot\" emission=\"3\" max_life_particles=\"16\"");
        AddClip("inner", kInner);
        // The sound has to sit inside the image element: the 8 characters of "</image>" are
        // replaced by the sd element followed by the same tag. The position is found in a second
        // ImageAt string, so both calls must produce the same text.
        AddClip("deps", ClipXml(ImageAt("a", "red", 0, 0, 8, 8, "", 0).replace(
                                    ImageAt("a", "red", 0, 0, 8, 8).find("</image>"), 8, "<sd k=\"0\" id=\"chime\"/></image>") +
                ClipViewAt("v", "inner", 0, 0, 8, 8) +
                "<particle id=\"p\" p_id=\"sparks\" vis=\"true\">" + Kp(0, 0, 0, 8, 8) + "</particle>" +
                "<text id=\"t\" vis=\"true\" ft=\"test_font\" tx=\"A\">" + Kp(0, 0, 0, 8, 8) + "</text>",
            0, 0, 64, 64));
        // Breaks off inside a tag, so the XML cannot be parsed.
        AddClip("broken", "<?xml version=\"1.0\"?><Clip><image", false);
        // Moves in a straight line from x = 16 to x = 48 within 100 ms, which puts it at 32 after
        // 50 ms.
        AddClip("mover", ClipXml("<image id=\"m\" i_id=\"red\" vis=\"true\">" +
                Kp(0, 16, 32, 8, 8, 0, 0xFFFFFFFFu, "itpl=\"true\"") + Kp(100, 48, 32, 8, 8) + "</image>",
            0, 0, 64, 64));
        AddSceneContent();
        // A live asset whose file is a dump, as packing makes them.
        WriteAsset("Clip", "dumped", "file=\"_b_dumped.clip.xml\">");
        // The file holds the compiled form of kInner, so "dumped" must load with the same total
        // size as compiling that document gives.
        Write(std::string(zj::graphics::test::kCollection) + "_b_dumped.clip.xml", Text(Compiled(kInner)));
        AddId("dumped");
        Publish();
        // Loaded up front because the text in the scene names its string by number.
        LoadAsset("strings");
    }
};

TEST_F(ClipsFactoryTest, LiveClipsCompileOnceAndAreSharedOwnedBuffers)
{
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("inner")));
    const std::shared_ptr<const ClipDataHeader> data = m_clips->GetResource(MakeKey("inner"));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(m_clips->IsLoaded(MakeKey("inner")));
    // The buffer is read in place through ClipDataHeader, whose words need an address divisible by
    // 4.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.get()) % 4, 0u);
    EXPECT_TRUE(ValidateClipData(data.get(), data->totalSize));
    EXPECT_EQ(data->w, 8);
    EXPECT_EQ(m_clips->GetResource(MakeKey("inner")), data) << "found without loading again";
    // A second offer under a loaded id is refused rather than swapped in: the 1 x 1 clip is
    // dropped and the 8 x 8 data keeps its address.
    EXPECT_EQ(Offer(*m_clips, "inner", ClipXml("", 0, 0, 1, 1), "inner.clip.xml"), zj::core::kErrorIdNotUnique);
    EXPECT_EQ(m_clips->GetResource(MakeKey("inner")), data);

    // Releasing drops the factory's entry, while the shared pointer held here keeps the buffer
    // alive. A second release finds no entry and reports that.
    EXPECT_EQ(m_clips->ReleaseResource(MakeKey("inner")), zj::core::kResultOk);
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("inner")));
    EXPECT_EQ(data->w, 8) << "the buffer lives while it is held";
    EXPECT_EQ(m_clips->ReleaseResource(MakeKey("inner")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_clips->GetResource(MakeKey("")), nullptr);
    EXPECT_EQ(m_clips->GetResource(MakeKey("absent")), nullptr);
}

TEST_F(ClipsFactoryTest, BadXmlAndWrongTypesAreRefusedWithoutAnEntry)
{
    EXPECT_EQ(m_clips->GetResource(MakeKey("broken")), nullptr);
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("broken")));
    // Well-formed XML with a different root element is refused just like XML that does not parse,
    // and leaves no entry behind.
    EXPECT_EQ(Offer(*m_clips, "bad", "<?xml version=\"1.0\"?><NotAClip/>", "bad.clip.xml"), zj::core::kErrorInvalidData);
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("bad")));

    const std::string line = "[res][3]: CClipsFactory::OnNewResource called with invalid asset: wrong";
    // The log may already hold such lines, so the test compares counts before and after instead of
    // looking for one occurrence.
    const size_t before = Logged(line);
    // The bytes are a valid clip, so the refusal can only come from the type "File".
    EXPECT_EQ(Offer(*m_clips, "wrong", ClipXml("", 0, 0, 1, 1), "w.xml", "File"), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("wrong")));
    EXPECT_EQ(m_clips->CreateDescription(MakeKey("x"), MakeKey("xj"), MakeKey("Image")), nullptr);
    // The unique_ptr takes over the description, which comes back as a raw pointer.
    std::unique_ptr<zj::res::CXmlAssetDesc> desc(m_clips->CreateDescription(MakeKey("x"), MakeKey("xj"), MakeKey("Clip")));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(std::string(desc->GetType().GetText()), "Clip");
}

TEST_F(ClipsFactoryTest, ABinDumpIsUsedAsItIsAndNeverCompiled)
{
    const std::vector<uint8_t> compiled = Compiled(kInner);
    // Compiled returns an empty vector on a parse error, which would make the comparison below
    // pointless.
    ASSERT_FALSE(compiled.empty());
    ASSERT_EQ(Offer(*m_clips, "packed", Text(compiled), "_b_packed.clip.xml"), zj::core::kResultOk);
    const std::shared_ptr<const ClipDataHeader> data = m_clips->GetResource(MakeKey("packed"));
    ASSERT_NE(data, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.get());
    // Equal byte for byte, so the dump went in as it was.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + data->totalSize), compiled);
    // XML under a dump name is not clip data.
    const std::string line = "[res][3]: packaged clip data of xml is damaged";
    const size_t before = Logged(line);
    EXPECT_EQ(Offer(*m_clips, "xml", ClipXml("", 0, 0, 1, 1), "_b_xml.clip.xml"), zj::core::kErrorInvalidData);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("xml")));

    // A live asset whose file is a dump loads the same way.
    const std::shared_ptr<const ClipDataHeader> dumped = m_clips->GetResource(MakeKey("dumped"));
    ASSERT_NE(dumped, nullptr);
    EXPECT_EQ(dumped->totalSize, compiled.size());
}

TEST_F(ClipsFactoryTest, DependenciesNameEveryAssetTheClipNeeds)
{
    zj::res::CAssetIdList ids;
    // An empty id is an error of its own and not an empty list.
    EXPECT_EQ(m_clips->GetDependencies(&ids, MakeKey("")), zj::core::kErrorNotAvailable);
    EXPECT_EQ(m_clips->GetDependencies(&ids, MakeKey("deps")), zj::core::kResultOk);
    std::vector<std::string> names;
    for (const auto& id : ids)
        names.emplace_back(id.GetText());
    // The list goes depth first in the order of the objects: the image and its sound, the inner
    // clip and then its image, the particle system and its texture, the font and its glyphs. It is
    // not a set, so "red" appears once for each use.
    EXPECT_EQ(names, (std::vector<std::string>{"red", "chime", "inner", "red", "sparks", "dot", "test_font", "test_glyphs"}));
}

TEST_F(ClipsFactoryTest, PreparingForPackagesCompilesUnderADumpName)
{
    // The block below merely views this string, so the string has to outlive the call.
    const std::string document = ClipXml(ImageAt("r", "red", 4, 4, 8, 8), 0, 0, 8, 8);
    zj::res::CCommonAssetDesc desc(MakeKey("Clip"), MakeKey("inner"), nullptr);
    desc.SetFile(0, MakeKey("inner.clip.xml"));
    zj::res::CAssetData data;
    data.blockCount = 1;
    data.blocks[0] = zj::graphics::test::ViewBlock(document);
    ASSERT_EQ(m_clips->PrepareDataForPackaginge(&desc, &data, false), zj::core::kResultOk);
    // The new name marks the data as compiled, so the factory that later loads it from the package
    // does not parse it as XML.
    EXPECT_EQ(std::string(desc.GetFile(0).GetText()), "_b_inner.clip.xml");
    // The view has been replaced by a heap copy that belongs to data, which is why ReleaseBlocks
    // is called before the block is used again.
    EXPECT_EQ(data.blocks[0].kind, zj::fs::kBlockHeapArray);
    EXPECT_EQ(std::vector<uint8_t>(data.blocks[0].data, data.blocks[0].data + data.blocks[0].size), Compiled(document));
    data.ReleaseBlocks();

    const std::string bad = "<?xml version=\"1.0\"?><Clip><image";
    data.blockCount = 1;
    // A failed preparation must neither free nor replace the caller's block; the same pointer is
    // still there afterwards.
    data.blocks[0] = zj::graphics::test::ViewBlock(bad);
    EXPECT_EQ(m_clips->PrepareDataForPackaginge(&desc, &data, false), zj::core::kErrorInvalidData);
    EXPECT_EQ(data.blocks[0].data, reinterpret_cast<const uint8_t*>(bad.data())) << "left as it was";
}

// Packs the content with zjpack, then starts over in binary mode on the output with the
// package "main" (and more packages when given) loaded.
class ClipsPackedTest : public ClipsFactoryTest {
protected:
    // Turns the live content into packages and restarts the resource system on them. Clips and
    // data from the live run must not be expected to load again under the old folder. Whatever
    // goes into m_extraPackages has to be there before the call.
    void PackAndReload()
    {
        m_output = m_folder / "out";
        std::string printed;
        ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, m_output, "--profile", "xj"}, &printed),
            0)
            << printed;
        // These packages do not come from zjpack; they are written next to its output so that the
        // restarted manager can find them by id.
        for (const auto& writer : m_extraPackages) {
            std::string error;
            ASSERT_TRUE(writer.first.WriteFile(
                zj::fs::CPath(zj::core::Utf8ToWide(m_output + "/packages/" + writer.second + ".pkg")), &error))
                << error;
        }
        // Clips, particles and masks go first, then the factories beneath them, and the manager
        // last. The new set is built with the manager first, because the factories work through
        // it.
        m_masks.reset();
        m_clips.reset();
        m_particles.reset();
        zj::res::DestroyFontsFactory();
        zj::res::DestroyStringsFactory();
        zj::res::DestroyGraphicsFactory();
        zj::res::DestroyResourceManager();
        // Switched before the new manager exists, so it starts on the packed output and not on the
        // live content.
        UseFolder(m_output);
        zj::res::CreateResourceManager();
        m_factory = zj::res::CreateGraphicsFactory();
        m_strings = zj::res::CreateStringsFactory();
        m_fonts = zj::res::CreateFontsFactory();
        m_particles = std::make_unique<zj::res::CParticlesFactory>();
        m_clips = std::make_unique<zj::res::CClipsFactory>();
        m_masks = std::make_unique<zj::res::CAlphamasksFactory>();
        // The profile is the one given to zjpack above, and false selects binary mode.
        ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
        m_holder = std::make_unique<zj::res::CPackagesHolder>();
        m_holder->SetPackageIds("main");
        m_holder->LoadPackages(false);
    }

    void TearDown() override { m_holder.reset(); }

    std::string m_output;
    // Each writer is paired with the name of its package file, which is also the id used to load
    // it.
    std::vector<std::pair<zj::tools::CPackageWriter, std::string>> m_extraPackages;
    std::unique_ptr<zj::res::CPackagesHolder> m_holder;
};

// One way to spoil compiled data. name doubles as the asset id and appears in the expected log
// line, so it must be unique. damage changes a copy of the sound bytes in place.
struct CDamage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// The first object record follows the header directly, so offsets into it start here.
constexpr size_t kFirstRecord = kClipHeaderSize;

// memcpy spares the offset any alignment; the four bytes from offset on must lie inside the
// vector.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); }

TEST_F(ClipsPackedTest, DamagedPackagedClipsAreRefused)
{
    const std::vector<uint8_t> sound = Compiled(ClipXml(ImageAt("r", "red", 4, 4, 8, 8) + ImageAt("s", "red", 1, 1, 8, 8),
        0, 0, 8, 8));
    const size_t size = sound.size();
    // The damages hit the total size in word 0, then the first record: its size, its kind, its
    // keypoint count and the length of its id, and finally the closing word of the data, which has
    // to be 0. A record size of 0 would keep a walk over the records on the same spot, and
    // 0x7FFFFFF0 would lead it far past the end.
    const std::vector<CDamage> damages = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"total_past_block", [size](std::vector<uint8_t>& b) { PutWord(b, 0, static_cast<uint32_t>(size + 4)); }},
        {"total_short", [size](std::vector<uint8_t>& b) { PutWord(b, 0, static_cast<uint32_t>(size - 4)); }},
        {"record_size_zero", [](std::vector<uint8_t>& b) { PutWord(b, kFirstRecord, 0); }},
        {"record_past_end", [](std::vector<uint8_t>& b) { PutWord(b, kFirstRecord, 0x7FFFFFF0u); }},
        {"unknown_kind", [](std::vector<uint8_t>& b) { PutWord(b, kFirstRecord + 4, 9); }},
        {"keypoints_past_record", [](std::vector<uint8_t>& b) { b[kFirstRecord + offsetof(ClipObjectRecord, keypointCount)] = 200; }},
        {"id_longer_than_its_text", [](std::vector<uint8_t>& b) { b[kFirstRecord + offsetof(ClipObjectRecord, id)] = 200; }},
        {"no_terminator", [size](std::vector<uint8_t>& b) { PutWord(b, size - 4, 1); }},
    };
    zj::tools::CPackageWriter writer("bad");
    writer.AddProfile("xj");
    const zj::res::CAssetKey profile = MakeKey("xj");
    for (const CDamage& damage : damages) {
        // Each asset starts from a fresh copy, so it carries exactly one damage and a refusal can
        // be traced to it.
        std::vector<uint8_t> bytes = sound;
        damage.damage(bytes);
        zj::res::CCommonAssetDesc desc(MakeKey("Clip"), MakeKey(damage.name), &profile);
        desc.SetFile(0, MakeKey(std::string("_b_") + damage.name + ".clip.xml"));
        writer.AddAsset(desc, {bytes});
    }
    // The undamaged clip shares the package to show that refused neighbours do not keep it from
    // loading.
    zj::res::CCommonAssetDesc desc(MakeKey("Clip"), MakeKey("sound"), &profile);
    desc.SetFile(0, MakeKey("_b_sound.clip.xml"));
    writer.AddAsset(desc, {sound});
    // Handed over before the reload, which writes the package file. The writer is moved from and
    // not used again.
    m_extraPackages.emplace_back(std::move(writer), "bad");
    PackAndReload();

    // Counted after the restart and before the package "bad" is loaded, so an increase of one
    // belongs to that load.
    std::vector<size_t> before;
    for (const CDamage& damage : damages)
        before.push_back(Logged(std::string("[res][3]: packaged clip data of ") + damage.name + " is damaged"));
    zj::res::CPackagesHolder bad;
    bad.SetPackageIds("bad");
    bad.LoadPackages(false);
    for (size_t i = 0; i < damages.size(); ++i) {
        EXPECT_FALSE(m_clips->IsLoaded(MakeKey(damages[i].name))) << damages[i].name;
        EXPECT_EQ(Logged(std::string("[res][3]: packaged clip data of ") + damages[i].name + " is damaged"), before[i] + 1)
            << damages[i].name;
        // A clip must also fail to load afterwards, not just be absent from the factory.
        CClip clip;
        EXPECT_FALSE(clip.Load(MakeKey(damages[i].name), true)) << damages[i].name;
    }
    ASSERT_TRUE(m_clips->IsLoaded(MakeKey("sound")));
    CClip clip;
    EXPECT_TRUE(clip.Load(MakeKey("sound"), true));
    EXPECT_EQ(clip.GetObjects().size(), 2u);
}

// The clip holds its data: the asset released and its package unloaded, it plays and
// draws on (under the address sanitizer, any read of the package's mapping would show).
TEST_F(ClipsPackedTest, AClipOutlivesItsAssetAndItsPackage)
{
    PackAndReload();
    ASSERT_TRUE(m_clips->IsLoaded(MakeKey("mover")));
    CClip clip;
    ASSERT_TRUE(clip.Load(MakeKey("mover"), true));
    // Puts the 64 x 64 clip so that its coordinates match the pixels of the target: the image at
    // (16, 32) is seen at pixel (16, 32).
    clip.SetPosition({32, 32});
    // The copy holds the same data pointer as the clip, checked at the end after the package is
    // gone.
    const CClip copy(clip);
    EXPECT_EQ(Draw([&] { clip.Draw(m_renderer); }).At(16, 32), kRed);
    // The holder lets go of the package first; then the manager unregisters it, and the factory
    // loses its entry.
    m_holder.reset();
    ASSERT_EQ(Manager().UnregisterPackage(MakeKey("main"), true), zj::core::kResultOk);
    EXPECT_FALSE(m_clips->IsLoaded(MakeKey("mover")));
    m_time.Step(50);
    clip.Update();
    // Half of the 100 ms have passed: 16 + (48 - 16) / 2 = 32. The image has left x = 16, so that
    // pixel is black.
    EXPECT_NEAR(clip.GetObjects().front()->GetPosition().x, 32, 0.01);
    const CImage frame = Draw([&] { clip.Draw(m_renderer); });
    EXPECT_EQ(frame.At(32, 32), kRed);
    EXPECT_EQ(frame.At(16, 32), kBlack);
    EXPECT_EQ(copy.GetData(), clip.GetData());
}

// What one run produced: the pixels of each frame and the audio calls in order. Two runs are equal
// when both match.
struct CPlayed {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::string> calls;
};

// The scene played for 600 ms in frames of 50 ms, at the same game times in every run.
CPlayed PlayScene(zj::graphics::CRenderer& renderer, zj::test::CScopedTimeManager& time,
    const std::function<CImage(const std::function<void()>&)>& draw)
{
    // Fixes the random numbers of the particles for the length of this run. Without it the live
    // and the packed frames would differ.
    zj::graphics::test::CScopedParticleSeed seed;
    CRecordingAudioManager audio;
    audio.types["chime"].length = 1;
    audio.types["bell"].length = 1;
    CPlayed played;
    CClip clip;
    EXPECT_TRUE(clip.Load(MakeKey("scene"), true));
    // The document has five elements, but the path only guides the runner and is not an object
    // itself.
    EXPECT_EQ(clip.GetObjects().size(), 4u);
    clip.SetPosition({32, 32});
    // 13 frames, at 0 to 600 ms. The first is drawn before time moves, so it shows the start of
    // the clip.
    for (int frame = 0; frame <= 12; ++frame) {
        if (frame > 0)
            time.Step(50);
        clip.Update();
        played.frames.push_back(draw([&] { clip.Draw(renderer); }).pixels);
    }
    played.calls = audio.Take(true);
    return played;
}

TEST_F(ClipsPackedTest, PackedContentPlaysAsLiveContentDoes)
{
    const auto draw = [this](const std::function<void()>& body) { return Draw(body); };
    // The live run has to come first, because PackAndReload destroys the factories that serve the
    // live content.
    const CPlayed live = PlayScene(m_renderer, m_time, draw);
    ASSERT_EQ(live.frames.size(), 13u);
    // Frame 4 is at 200 ms, when the runner has reached the middle of its path.
    EXPECT_NE(live.frames[0], live.frames[4]) << "the runner moves";
    // "AB": two glyphs of 6 x 10 white texels.
    EXPECT_EQ(std::count(live.frames[0].begin(), live.frames[0].end(), kWhite), 120);
    // The background measures 30 x 14 = 420 pixels and the glyphs cover 120 of them. That leaves
    // 300, and the bound of 200 allows for other objects drawn over it.
    EXPECT_GT(std::count(live.frames[0].begin(), live.frames[0].end(), 0xFF404040u), 200) << "the background";
    // The runner alone covers about 8 x 8 = 64 pixels at most, so more than that needs the badge
    // too.
    EXPECT_GT(std::count(live.frames[6].begin(), live.frames[6].end(), kRed), 64) << "runner and badge";
    const auto green = std::count_if(live.frames[6].begin(), live.frames[6].end(),
        [](uint32_t pixel) { return (pixel & 0x00FF00u) != 0 && (pixel & 0xFF0000u) == 0; });
    EXPECT_GT(green + std::count_if(live.frames[6].begin(), live.frames[6].end(),
        [](uint32_t pixel) { return pixel != kBlack && pixel != kRed; }), 0) << "the particles draw";
    std::vector<std::string> plays;
    // Keeps the Play calls and cuts each at its first comma, so just the sound's id is compared
    // here.
    for (const std::string& call : live.calls) {
        if (call.rfind("Play(", 0) == 0)
            plays.push_back(call.substr(0, call.find(',')));
    }
    // The clip repeats after 400 ms: chime at 0, bell at 200, chime again at 400 and bell at 600,
    // the last frame.
    EXPECT_EQ(plays, (std::vector<std::string>{"Play(chime", "Play(bell", "Play(chime", "Play(bell"}));

    PackAndReload();
    ASSERT_TRUE(m_clips->IsLoaded(MakeKey("scene")));
    const CPlayed packed = PlayScene(m_renderer, m_time, draw);
    // The lengths must match before the loop indexes both lists.
    ASSERT_EQ(packed.frames.size(), live.frames.size());
    // Compared pixel by pixel without tolerance, which works because both runs use the same seed
    // and the same time steps.
    for (size_t i = 0; i < live.frames.size(); ++i)
        EXPECT_EQ(packed.frames[i], live.frames[i]) << "frame " << i;
    EXPECT_EQ(packed.calls, live.calls);
}

} // namespace
