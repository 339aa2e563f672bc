/*
 * Checks that a Video element is parsed into a descriptor holding a video file and a mask file,
 * and that the descriptor survives a trip through its binary record. Load wraps the attributes
 * under test in a small document and runs it through the XML loader. The test then encodes the
 * result, decodes it into a fresh descriptor and compares the two.
 */
#include "engine/res/VideoAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"

#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace zj::res;
using namespace zj::res::test;

std::unique_ptr<CVideoAssetDesc> Load(const std::string& profile)
{
    // Same text as the profile id in the document below, so the requested profile is one the
    // document contains.
    const CAssetKey wanted = Key("xj");
    auto desc = std::make_unique<CVideoAssetDesc>(Key("Video"), EmptyKey(), &wanted);
    const std::string document = Xml("<Video id='intro'><profile id='xj' " + profile + "/></Video>");
    // EXPECT is used since ASSERT macros cannot return from a non-void function; after a failed
    // load the caller still gets the descriptor.
    EXPECT_EQ(CXmlAssetLoader::Load(BlockOf(document), desc.get()), zj::core::kResultOk);
    return desc;
}

TEST(VideoAssetDesc, FileAndMaskFillTheTwoSlotsAndRoundTripTheBaseRecord)
{
    auto desc = Load("file='video/intro.webm' mask='video/intro_alpha.webm' speed='2'");
    EXPECT_EQ(Text(desc->GetId()), "intro");
    EXPECT_EQ(Text(desc->GetVideoFile()), "video/intro.webm");
    EXPECT_EQ(Text(desc->GetMaskFile()), "video/intro_alpha.webm");
    EXPECT_EQ(desc->GetDescSize(), 504u);

    const std::vector<uint8_t> record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 504u);
    auto decoded = std::make_unique<CVideoAssetDesc>(Key("Video"), EmptyKey(), nullptr);
    std::string fault;
    ASSERT_TRUE(decoded->DecodeRecord(record.data(), record.size(), &fault)) << fault;
    EXPECT_EQ(Text(decoded->GetId()), "intro");
    EXPECT_EQ(Text(decoded->GetVideoFile()), "video/intro.webm");
    EXPECT_EQ(Text(decoded->GetMaskFile()), "video/intro_alpha.webm");
    // Comparing whole records also covers bytes that the three text checks above do not look at.
    EXPECT_EQ(decoded->EncodeRecord(), record);
    EXPECT_TRUE(decoded->IsEqual(*desc));
    DisposeDecodedDesc(decoded.release());

    auto plain = Load("file='clip.webm'");
    EXPECT_EQ(Text(plain->GetMaskFile()), "");
}

} // namespace
