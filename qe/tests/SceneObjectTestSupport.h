#pragma once

// Scene objects over real content: PNG images, clip XML and WebM videos in a live content
// tree read through the real resource manager and factories, drawn on the software
// device (a 64 x 64 design on a 64 x 64 window), with a level written as XML and loaded
// through the level registry so that objects load from real object records and animate
// on the level's clock in the stepped test time.
#include "engine/graphics/VideosFactory.h"
#include "engine/graphics/tests/WebMFixture.h"
#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "qe/Level.h"
#include "qe/LevelDump.h"
#include "qe/LevelRegistry.h"
#include "qe/SceneObject.h"
#include "qe/tests/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test {

using zj::graphics::test::CImage;
using zj::misc::anim::test::kBlack;
using zj::misc::anim::test::kBlue;
using zj::misc::anim::test::kGreen;
using zj::misc::anim::test::kRed;
using zj::misc::anim::test::kWhite;

inline platform::POINT Pt(int32_t x, int32_t y) { return platform::POINT{x, y}; }

// An opaque white tint in the level files' colour text (alpha first).
inline constexpr const char* kOpaque = "color=\"#255 255 255 255\"";

// A 16 x 16 clip box whose red 8 x 8 image ("red") moves from the box's left half (t 0) to
// its right half (t 100), played once, with a sound ("s_a") at its start. Drawn at (32, 32)
// unscaled the image covers x 24 to 32 at the start and 32 to 40 at the end.
inline std::string MovingClip()
{
    using zj::misc::anim::test::ClipXml;
    using zj::misc::anim::test::Kp;
    return ClipXml("<image id=\"m\" i_id=\"red\" vis=\"true\" at=\"0\">" +
            Kp(0, 4, 8, 8, 8, 0, 0xFFFFFFFFu, "itpl=\"true\"") + Kp(100, 12, 8, 8, 8) +
            "<sd k=\"0\" id=\"s_a\"/></image>",
        0, 0, 16, 16);
}

class CSceneObjectTest : public zj::misc::anim::test::CClipContentTest {
protected:
    CSceneObjectTest() : m_videos(zj::res::CreateVideosFactory()) {}
    ~CSceneObjectTest() override
    {
        m_level.reset();
        m_registry.reset();
        zj::res::DestroyVideosFactory();
    }

    // A "Video" asset of a WebM file built from spec.
    void AddVideo(const std::string& id, const zj::test::SWebMSpec& spec)
    {
        WriteAsset("Video", id, "file=\"" + id + ".webm\">");
        WriteBytes(std::string(zj::graphics::test::kCollection) + id + ".webm", zj::test::BuildWebM(spec));
        AddId(id);
    }

    // Publishes the content, then writes the level "lvl" of one scene "s1" holding the
    // object elements and makes an instance of it.
    void MakeLevel(const std::string& objects, const std::string& sceneAttributes = "flags=\"0\"")
    {
        Publish();
        Write("levels/lvl/level.xml", LevelXml("lvl", {"s1"}));
        Write("levels/lvl/s1.xml", SceneXml("s1", sceneAttributes, objects));
        m_registry->ReloadLevels(true);
        m_level = m_registry->CreateLevel("lvl");
        ASSERT_NE(m_level, nullptr);
    }

    CScene& Scene() const { return *m_level->GetScene(0); }

    // The top-level object record at index of the scene.
    const uint8_t* Record(size_t index) const
    {
        const dump::CLevelRecordView level = dump::CLevelRecordView::OfDump(m_level->GetLevelDump());
        const uint8_t* record = dump::CSceneRecordView(level.FirstScene()).FirstObject();
        for (size_t i = 0; i < index; ++i)
            record = dump::NextObjectRecord(record);
        return record;
    }

    // An object of class T loaded from the record at index.
    template <class T>
    std::unique_ptr<T> Load(size_t index) const
    {
        auto object = std::make_unique<T>(Scene());
        object->LoadFromRecord(Record(index));
        return object;
    }

    // Loaded until ready, as opening a scene does.
    static void Finish(CSceneObject& object)
    {
        for (int i = 0; i < 1000 && !object.FinishLoading(); ++i) {
        }
    }

    // One frame of the object alone, rendered as its scene would.
    CImage DrawObject(CSceneObject& object)
    {
        return Draw([&] { object.Render(m_renderer); });
    }

    zj::res::CVideosFactory* m_videos;
    std::unique_ptr<CLevelRegistry> m_registry = std::make_unique<CLevelRegistry>();
    std::unique_ptr<CLevel> m_level;
};

} // namespace qe::test
