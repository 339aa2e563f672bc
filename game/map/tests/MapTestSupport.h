#pragma once

// What the world map's tests share: the popups' test host (the real profile over the
// recording command server, the scripted social network, stepped time, the UI kit's
// content), the map's object classes registered, one map level written to the program
// folder and opened through the level registry, an area standing in for the map scene's,
// a recording audio manager, friends' pictures served by the social tests' download double
// into a cache folder of the test's own, and profile answers written from mission records.
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "game/map/MapSceneItem.h"
#include "game/social/tests/ServedDownload.h"
#include "game/ui/LevelStartSnapshot.h"
#include "game/ui/tests/PopupTestSupport.h"
#include "qe/SceneObjectRegistry.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qe {
class CClipObject;
class CLevel;
class CScene;
class CSceneObject;
} // namespace qe

namespace game::test {

// The map scene's area as the objects see it, with the first missions the test names.
class CTestMapArea : public CMapSceneItem {
public:
    bool IsFirstMission(int32_t level) const override { return firstMissions.count(level) != 0; }
    std::set<int32_t> firstMissions;
};

// One mission of the levels section: its stars and whether it is open.
struct SMissionRecord {
    SMissionRecord(int32_t missionId, int32_t missionStars, bool isOpen, std::string promo = "")
        : id(missionId), stars(missionStars), open(isOpen), promoId(std::move(promo))
    {
    }
    int32_t id;
    int32_t stars;
    bool open;
    std::string promoId;
};

// A levels blocker range with the player's progress in it.
struct SRangeRecord {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t requirements = 0;
    int32_t current = 0;
    bool unlocked = false;
};

// One scene file of a test level: its id, its size ("w h") and its objects.
struct SSceneFile {
    std::string id;
    std::string size;
    std::string objects;
};

// The prototypes of the map level's scene "area" (1200 x 600):
// - "mission_state" (map_mission_class): the 40 x 40 image "close" centred at (100, 100);
//   the clips "current", "open", "open_in_blocker", "new", "star_1".."star_3" and
//   "star_1_blue".."star_3_blue", each 300 ms and held; "number" with its text object
//   "text"; the images "promo_image" and "promo_bubble";
// - the group "level_path" with the image "path_5";
// - "blocker" (map_blocker_class): the 40 x 40 images "close", "available", "open" and
//   "map_cloud" at (300, 100), and the scene's image "path_to_blocker";
// - "avatar" (map_avatar_class): the images "icon", "frame", "multiframe_left" and
//   "multiframe_right" at (700, 100);
// - "levels_blocker" (map_levels_blocker_class): the 40 x 40 clips "close", "unlock" and
//   "disappearing" at (500, 100), each with its text object "blocker_progress";
// - the random-start clips "random_a" and "random_b" of 2000 ms and "random_still" of 0 ms.
class CMapTest : public ui::test::CPopupTest {
protected:
    static constexpr const char* kLevelId = "map_test";
    static constexpr const char* kSceneId = "area";

    CMapTest();
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<CTestGameApplication> MakeApplication() override;

    // One application frame, then the level, the area's actions and the scene.
    void RunFrame(uint32_t ms = 16);
    // The scene's object of that id as T; null when it is missing or of another class.
    template <class T>
    T* Find(const char* id) const
    {
        return dynamic_cast<T*>(FindObject(id));
    }
    qe::CSceneObject* FindObject(const char* id) const;
    // A new object from the scene's prototype, outside the scene.
    std::unique_ptr<qe::CSceneObject> Clone(const char* id) const;

    // The levels section as a profile answer with these missions and ranges would leave
    // it, the open flags as given.
    void AnswerProfile(const std::vector<SMissionRecord>& missions, const std::vector<SRangeRecord>& ranges = {});
    // misc.config "map" "tap_offset" for the configuration store.
    void SetTapOffset(int x, int y, int w, int h);

    // The child of a group, and the clip child's state.
    static qe::CSceneObject* Child(const qe::CSceneObject& group, const char* id);
    static bool IsHidden(const qe::CSceneObject* object);
    static bool IsPlaying(const qe::CClipObject* clip);
    // The time of the clip's first object.
    static int32_t ClipTime(const qe::CClipObject* clip);
    // The scene drawn alone at the root's origin, read back.
    ui::test::CFrame DrawScene();
    // The recorded Play calls, as the sound ids.
    std::vector<std::string> PlayedSounds() const;

    // Writes the level with the scenes into the program folder and reloads the registry.
    void WriteLevelFiles(const std::string& levelId, const std::vector<SSceneFile>& scenes);

    // The strings the test's content holds; a fixture may change them in its constructor.
    std::vector<std::pair<int, std::string>> strings;
    std::shared_ptr<qe::CLevel> level;
    qe::CScene* scene = nullptr;
    CTestMapArea area;
    std::unique_ptr<zj::misc::anim::test::CRecordingAudioManager> audio;
    // The host's download plug-in; pictures answer on its next update.
    CServedDownload served{1};

private:
    void WriteMapLevel();

    qe::CSceneObjectRegistry m_savedRegistry;
    LevelStartSnapshot m_savedSnapshot;
    std::string m_cache;
};

// Scene-file pieces: a 40 x 40 image at (x, y), a group, and the prototypes of "area".
std::string MapImageXml(const std::string& id, float x, float y);
std::string MapGroupXml(const std::string& id, const std::string& ctype, const std::string& children);
std::string MapPrototypesXml();

// A picture file of the social tests' fixtures.
std::string SocialTestPicture(const std::string& name);

} // namespace game::test
