/*
 * Builds the surroundings a map test runs in and takes them down again. SetUp registers the
 * content, starts the popup host, writes a small level to the program folder, creates it through
 * the level registry and opens its scene; TearDown releases the level before its files and puts
 * the shared object registry and start snapshot back. The level and its clips are composed as XML
 * text by the string helpers. Tests then fill the profile with AnswerProfile, step time with
 * RunFrame and read the outcome through queries that accept a missing object.
 */
#include "MapTestSupport.h"

#include "engine/misc/anim/tests/ClipContentTestSupport.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/Profile.h"
#include "game/social/AvatarCache.h"
#include "game/ui/TypeRegistration.h"
#include "qe/ClipObject.h"
#include "qe/GroupObject.h"
#include "qe/Level.h"
#include "qe/LevelRegistry.h"
#include "qe/Scene.h"

#include <filesystem>
#include <stdlib.h>

namespace game::test {

namespace {

using zj::misc::anim::test::Corners;
using zj::misc::anim::test::Kp;

std::string ClipDoc(const std::string& body)
{
    return "<Clip x=\"0\" y=\"0\" w=\"40\" h=\"40\">" + body + "</Clip>";
}

// A 40 x 40 picture with a keypoint at each time.
std::string TimedImage(std::initializer_list<int> times)
{
    // The keypoints differ in time alone, so the picture stays still and the last time sets how
    // long the clip runs: {0, 300} gives 300 ms, {0} gives a clip with no length.
    std::string body = "<image id=\"picture\" i_id=\"px\" vis=\"true\" p=\"20 20\" py=\"" + Corners(40, 40) + "\">";
    for (int t : times)
        body += Kp(t, 20, 20, 40, 40);
    return body + "</image>";
}

std::string TextObject(const std::string& id)
{
    // A single keypoint at 0 is enough, as the text has a place but no motion; tx is left empty
    // for the code under test to fill.
    return "<text id=\"" + id + "\" ft=\"test_font\" tx=\"\" vis=\"true\" p=\"20 20\" py=\"" + Corners(40, 10) +
        "\">" + Kp(0, 20, 20, 40, 10) + "</text>";
}

std::string At(float x, float y)
{
    return "offset=\"" + std::to_string(x) + " " + std::to_string(y) + "\"";
}

std::string Image(const std::string& id, float x, float y)
{
    // The offset is the picture's centre, so an image at (100, 100) covers 80 to 120 on both axes.
    // The picture "px" has to be registered by the time the scene is loaded.
    return "<image id=\"" + id + "\" image_id=\"px\" color=\"#255 255 255 255\" " + At(x, y) + " size=\"40 40\"/>";
}

// A held clip child (not playing until asked).
std::string Clip(const std::string& id, const std::string& clip, float x, float y, const std::string& more = "")
{
    // Zero animation flags leave the kClipAnimation bit clear, which is the bit IsPlaying reads; a
    // test can therefore tell that the code under test started the clip.
    return "<clip id=\"" + id + "\" clip_id=\"" + clip + "\" " + At(x, y) + " size=\"40 40\" animation_flags=\"0\" " + more + "/>";
}

std::string Group(const std::string& id, const std::string& ctype, const std::string& children)
{
    // The group gets no offset of its own, so the children's offsets are written as places in the
    // scene.
    return "<group id=\"" + id + "\" ctype=\"" + ctype + "\">" + children + "</group>";
}

std::string MissionPrototype()
{
    std::string children = Image("close", 100, 100);
    for (const char* id : {"current", "open", "open_in_blocker", "new"})
        children += Clip(id, "map_clip_300", 100, 100);
    children += Clip("number", "map_number", 100, 130);
    // The stars stand 20 apart, at x = 100, 120 and 140, and the blue variant of a star shares its
    // place.
    for (int i = 1; i <= 3; ++i) {
        children += Clip("star_" + std::to_string(i), "map_clip_300", 80.0f + 20 * i, 70);
        children += Clip("star_" + std::to_string(i) + "_blue", "map_clip_300", 80.0f + 20 * i, 70);
    }
    children += Image("promo_image", 100, 60) + Image("promo_bubble", 100, 60);
    return Group("mission_state", "map_mission_class", children);
}

// Draws a scene as a widget, unscaled at the widget's place.
class CSceneWidget : public zj::gui::CWidget {
public:
    // The scene is borrowed, not owned: it has to outlive the widget. Null is accepted and draws
    // nothing.
    explicit CSceneWidget(qe::CScene* scene) : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0), m_scene(scene) {}
    void Render(zj::graphics::CRenderer& renderer) override
    {
        if (m_scene != nullptr)
            m_scene->Render(renderer);
    }
    zj::gui::CBaseWidget* Clone() override { return nullptr; }

private:
    qe::CScene* m_scene;
};

std::string Xml(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body; }

} // namespace

CMapTest::CMapTest()
{
    // Set here and not in SetUp, so that a derived fixture's constructor, which runs later, can
    // still change the list before SetUp registers it.
    strings = {{1625, "%d of %d"}};
}

void CMapTest::SetUp()
{
    AvatarCache::Clear();
    // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer of
    // the string's own. m_cache is assigned after the check, so it never holds the bare pattern.
    std::string cache = (std::filesystem::temp_directory_path() / "map-cache-XXXXXX").string();
    ASSERT_NE(mkdtemp(cache.data()), nullptr);
    m_cache = cache;
    // These are copies taken before RegisterMapClasses and the tests touch the shared objects;
    // TearDown writes them back so that one test's registrations and snapshot don't reach the
    // next.
    m_savedRegistry = qe::SceneObjectRegistry();
    m_savedSnapshot = GetLevelStartSnapshot();
    GetLevelStartSnapshot() = LevelStartSnapshot();
    AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    AddImage("promo_a", 4, 4, [](int, int) { return 0xFF00FF00u; });
    AddTestFont();
    // The clip names carry their length in milliseconds; the level's prototypes refer to them by
    // these names.
    AddClip("map_clip_300", ClipDoc(TimedImage({0, 300})));
    AddClip("map_clip_2000", ClipDoc(TimedImage({0, 2000})));
    AddClip("map_clip_0", ClipDoc(TimedImage({0})));
    AddClip("map_number", ClipDoc(TextObject("text")));
    // The picture is written before the text, so the clip's first object, whose time ClipTime
    // reads, is the one that runs for 300 ms.
    AddClip("map_progress", ClipDoc(TimedImage({0, 300}) + TextObject("blocker_progress")));
    AddStrings(strings);
    WriteProjectFile("sound.config",
        R"({"config": {"start_mission": "snd_start_mission", "click_close_mission": "snd_click_close"}})");
    // The cache folder has to exist before the host is made, because MakeApplication hands m_cache
    // to it.
    ui::test::CPopupTest::SetUp();
    RegisterMapClasses();
    audio = std::make_unique<zj::misc::anim::test::CRecordingAudioManager>();
    // The files come first: the registry can create the level by its id once WriteLevelFiles has
    // reloaded it. The map classes are registered by then, so the ctype names in the scene can be
    // resolved.
    WriteMapLevel();
    level = qe::GetLevelRegistry().CreateLevel(kLevelId);
    ASSERT_NE(level, nullptr);
    // The pointer is into the level, which the fixture keeps alive through its shared pointer; it
    // must not be used after the level is released.
    scene = level->FindScene(zj::res::MakeKey(kSceneId));
    ASSERT_NE(scene, nullptr);
    scene->Open();
    area.SetShown(true);
}

void CMapTest::TearDown()
{
    audio.reset();
    // The scene belongs to the level, so the raw pointer is cleared before the level goes.
    scene = nullptr;
    level.reset();
    // With an error code remove_all reports a failure instead of throwing, and a folder that was
    // never written doesn't fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(ProgramFolder() / "levels", ignored);
    // Reloading after the removal makes the registry forget the test's level.
    qe::GetLevelRegistry().ReloadLevels(true);
    ui::test::CPopupTest::TearDown();
    AvatarCache::Clear();
    // TearDown also runs when SetUp stopped at a failed assertion, and the path is still empty if
    // the folder could not be made.
    if (!m_cache.empty())
        std::filesystem::remove_all(m_cache, ignored);
    qe::SceneObjectRegistry() = m_savedRegistry;
    GetLevelStartSnapshot() = m_savedSnapshot;
}

std::unique_ptr<CTestGameApplication> CMapTest::MakeApplication()
{
    std::unique_ptr<CTestGameApplication> host = ui::test::CPopupTest::MakeApplication();
    host->downloadFile = &served;
    // Each byte becomes one UTF-16 unit, which gives the right path as long as the path is ASCII.
    host->cachePath = std::u16string(m_cache.begin(), m_cache.end());
    return host;
}

std::string SocialTestPicture(const std::string& name)
{
    return std::string(ZJ_SOCIAL_TEST_DATA) + "/" + name;
}

std::string MapImageXml(const std::string& id, float x, float y)
{
    return Image(id, x, y);
}

std::string MapGroupXml(const std::string& id, const std::string& ctype, const std::string& children)
{
    return Group(id, ctype, children);
}

std::string MapPrototypesXml()
{
    // The groups are set 200 apart along x: mission at 100, blocker at 300, levels blocker at 500,
    // avatar at 700. With 40 x 40 pictures they don't overlap in a drawn frame; the blocker's
    // cover 280 to 320, while the mission's last star ends at 160.
    const std::string blocker = Group("blocker", "map_blocker_class",
        Image("close", 300, 100) + Image("available", 300, 100) + Image("open", 300, 100) + Image("map_cloud", 300, 100));
    const std::string avatar = Group("avatar", "map_avatar_class",
        Image("icon", 700, 100) + Image("frame", 700, 100) + Image("multiframe_left", 700, 100) +
            Image("multiframe_right", 700, 100));
    const std::string levelsBlocker = Group("levels_blocker", "map_levels_blocker_class",
        Clip("close", "map_progress", 500, 100) + Clip("unlock", "map_progress", 500, 100) +
            Clip("disappearing", "map_progress", 500, 100));
    const std::string random = "<clip id=\"random_a\" ctype=\"random_play_clip\" clip_id=\"map_clip_2000\"/>"
                               "<clip id=\"random_b\" ctype=\"random_play_clip\" clip_id=\"map_clip_2000\"/>"
                               "<clip id=\"random_still\" ctype=\"random_play_clip\" clip_id=\"map_clip_0\"/>";
    // "path_to_blocker" is written beside the blocker group, not in it, so it is found through the
    // scene and not through Child.
    return MissionPrototype() + "<group id=\"level_path\">" + Image("path_5", 100, 150) + "</group>" + blocker +
        Image("path_to_blocker", 300, 150) + avatar + levelsBlocker + random;
}

void CMapTest::WriteLevelFiles(const std::string& levelId, const std::vector<SSceneFile>& scenes)
{
    std::string list;
    // The id listed here is also the name of the scene's file below, so the two loops have to use
    // the same id.
    for (const SSceneFile& file : scenes)
        list += "<scene id=\"" + file.id + "\"/>";
    WriteFile(ProgramFolder(), "levels/" + levelId + "/level.xml",
        Xml("<level id=\"" + levelId + "\" packages=\"\"><scenes>" + list + "</scenes></level>"));
    for (const SSceneFile& file : scenes) {
        WriteFile(ProgramFolder(), "levels/" + levelId + "/" + file.id + ".xml",
            Xml("<scene id=\"" + file.id + "\" size=\"" + file.size + "\"><objects>" + file.objects +
                "</objects></scene>"));
    }
    // Reloaded last, when level.xml and the scene files are all in place.
    qe::GetLevelRegistry().ReloadLevels(true);
}

void CMapTest::WriteMapLevel()
{
    WriteLevelFiles(kLevelId, {{kSceneId, "1200 600", MapPrototypesXml()}});
}

void CMapTest::RunFrame(uint32_t ms)
{
    // The application frame goes first because it is what takes the milliseconds; the updates
    // after it get no time of their own. The scene comes last and so sees what the level and the
    // area changed in this frame.
    ui::test::CPopupTest::RunFrame(ms);
    if (level)
        level->Update();
    area.Update();
    if (scene != nullptr)
        scene->Update();
}

qe::CSceneObject* CMapTest::FindObject(const char* id) const
{
    return scene != nullptr ? scene->FindObject(zj::res::MakeKey(id)) : nullptr;
}

std::unique_ptr<qe::CSceneObject> CMapTest::Clone(const char* id) const
{
    return scene != nullptr ? scene->ClonePrototype(zj::res::MakeKey(id)) : nullptr;
}

// Builds two documents from the records, the dictionaries that describe missions and ranges and
// the profile answer with the player's state in them, and passes both to the levels section as if
// the server had sent them.
void CMapTest::AnswerProfile(const std::vector<SMissionRecord>& missions, const std::vector<SRangeRecord>& ranges)
{
    Value dictionaries(Value::ValueTypeObject);
    Value answer(Value::ValueTypeObject);
    Value& rows = dictionaries["missions"];
    rows = Value(Value::ValueTypeArray);
    Value& results = answer["levels"];
    results = Value(Value::ValueTypeObject);
    // The answer holds columns, not rows: entry i of the three arrays belongs to the same mission.
    // Missions 5 with 3 stars and 6 with none give ids [5, 6], stars [3, 0] and bestTime [0, 0].
    for (const char* key : {"ids", "stars", "bestTime"})
        results[key] = Value(Value::ValueTypeArray);
    for (const SMissionRecord& mission : missions) {
        Value row(Value::ValueTypeObject);
        row["mission_id"] = mission.id;
        row["promo_id"] = mission.promoId;
        rows[rows.Size()] = row;
        results["ids"][results["ids"].Size()] = mission.id;
        results["stars"][results["stars"].Size()] = mission.stars;
        results["bestTime"][results["bestTime"].Size()] = 0;
    }
    Value& rangeRows = dictionaries["levels_blocker_info"];
    rangeRows = Value(Value::ValueTypeArray);
    Value& rangeStates = answer["levels_blocker_info"];
    rangeStates = Value(Value::ValueTypeArray);
    for (size_t i = 0; i < ranges.size(); ++i) {
        const SRangeRecord& range = ranges[i];
        Value row(Value::ValueTypeObject);
        // Range ids count from 1 in the order given. The same id goes into the state below, which
        // ties the player's progress to its range.
        row["id"] = static_cast<int>(i + 1);
        row["begin"] = range.begin;
        row["end"] = range.end;
        row["requirements"] = range.requirements;
        rangeRows[rangeRows.Size()] = row;
        Value state(Value::ValueTypeObject);
        state["id"] = static_cast<int>(i + 1);
        state["current"] = range.current;
        state["unlocked"] = range.unlocked;
        rangeStates[rangeStates.Size()] = state;
    }
    server.SetDictionaries(dictionaries);
    profile::CClientLevels& levels = *Profile().GetLevelsClient();
    // The dictionaries are read before the answer that refers to their ids. A failure here ends
    // this method but not the calling test.
    ASSERT_TRUE(levels.ReadDictionaries(dictionaries));
    levels.ProcessResponse(profile::CClientInfo::kProfileCommand, Value(), answer);
    // The section opens levels from their stars; a record states the flag the server's
    // state gives, whatever the stars.
    for (const SMissionRecord& mission : missions)
        const_cast<profile::LevelInfo*>(levels.FindLevel(mission.id))->open = mission.open;
}

void CMapTest::SetTapOffset(int x, int y, int w, int h)
{
    // The document is written whole, so it also carries the Wi-Fi and user agreement settings. The
    // four closing braces end tap_offset, map, config and the root.
    WriteProjectFile("misc.config",
        std::string(R"({"config": {"wifi_settings": {"check_connection": false}, "user_agreement_settings": {},)") +
            R"("map": {"tap_offset": {"x": )" + std::to_string(x) + ", \"y\": " + std::to_string(y) +
            ", \"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}}}}");
}

qe::CSceneObject* CMapTest::Child(const qe::CSceneObject& group, const char* id)
{
    const auto* parent = dynamic_cast<const qe::CGroupObject*>(&group);
    return parent != nullptr ? parent->FindChild(zj::res::MakeKey(id)) : nullptr;
}

bool CMapTest::IsHidden(const qe::CSceneObject* object)
{
    // A missing object counts as hidden. A false result thus proves that the object exists and is
    // shown; a true one doesn't prove that it exists.
    return object == nullptr || object->HasFlag(qe::CSceneObject::kFlagHidden);
}

bool CMapTest::IsPlaying(const qe::CClipObject* clip)
{
    return clip != nullptr && (clip->GetClipFlags() & qe::CClipObject::kClipAnimation) != 0;
}

int32_t CMapTest::ClipTime(const qe::CClipObject* clip)
{
    // -1 marks a missing or empty clip and can't be confused with 0, the time of a clip at its
    // start.
    if (clip == nullptr || clip->GetClip().GetObjects().empty())
        return -1;
    return clip->GetClip().GetObjects().front()->GetCurrentTime();
}

ui::test::CFrame CMapTest::DrawScene()
{
    // The reference pointer owns the widget for the length of the draw; the scene is lent to it.
    zj::misc::CRefPtr<CSceneWidget> widget(new CSceneWidget(scene));
    return Draw(widget);
}

std::vector<std::string> CMapTest::PlayedSounds() const
{
    std::vector<std::string> sounds;
    for (const std::string& call : audio->calls) {
        // Takes the text between "Play(" and the first comma. For "Play(snd_start_mission, ..."
        // the comma is at 22, so 22 - 5 = 17 characters are kept. Without a comma the length is
        // huge and substr stops at the end of the call.
        if (call.rfind("Play(", 0) == 0)
            sounds.push_back(call.substr(5, call.find(',') - 5));
    }
    return sounds;
}

} // namespace game::test
