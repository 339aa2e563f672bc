/*
 * Builds, places, draws and hit-tests an animated clip made of objects and the paths they follow.
 * Load takes a shared data block from the clips factory, creates the paths before the objects,
 * then sets time 0 and resumes. After that Update advances the objects and Draw paints them under
 * the clip's placement, box and colour. A flag in the data chooses between two modes. Normally the
 * objects stay in the clip's box space and Draw applies the placement; in absolute mode they hold
 * coordinates in the owner's space, so the setters push each change of placement into them.
 */
#include "engine/misc/anim/Clip.h"

#include "engine/core/Log.h"
#include "engine/core/Matrix3.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/ClipsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/misc/anim/ClipViewObject.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/misc/anim/ParticleObject.h"
#include "engine/misc/anim/TextObject.h"

#include <algorithm>
#include <cmath>

namespace zj::misc::anim {

using zj::misc::CMatrix3;
using zj::misc::CVector2;

namespace {

// The ids of the clips being loaded, outermost first: a clip-view naming one of them
// would nest without end. Clips load on the main thread only.
std::vector<zj::res::CAssetKey>& LoadingChain()
{
    static std::vector<zj::res::CAssetKey> chain;
    return chain;
}

// Keeps an id on the chain for as long as the object lives, so each way out of Load takes it off
// again. Nested loads finish before the outer one, so the last entry is the link's own. A copy
// would remove an entry twice.
class CLoadingLink {
public:
    explicit CLoadingLink(const zj::core::CKeyString& id)
    {
        LoadingChain().emplace_back();
        zj::res::CopyKey(LoadingChain().back(), id);
    }
    ~CLoadingLink() { LoadingChain().pop_back(); }
    CLoadingLink(const CLoadingLink&) = delete;
    CLoadingLink& operator=(const CLoadingLink&) = delete;
};

bool IsBeingLoaded(const zj::core::CKeyString& id)
{
    const std::vector<zj::res::CAssetKey>& chain = LoadingChain();
    return std::any_of(chain.begin(), chain.end(),
        [&](const zj::res::CAssetKey& key) { return key.Equals(zj::res::kNarrow, id); });
}

// A box side of 0 (a clip without "w" or "h") scales by 1 on that axis.
float Factor(float size, float side) { return side != 0 ? size / side : 1.0f; }

CVector2 Sub(const CVector2& a, const CVector2& b) { return {a.x - b.x, a.y - b.y}; }
CVector2 Add(const CVector2& a, const CVector2& b) { return {a.x + b.x, a.y + b.y}; }

// 255 leaves the channel as it is and smaller values darken it: 200 with 128 gives 200 * 128 / 255
// = 100.4, cut to 100.
int16_t Modulate(int16_t current, int16_t clip)
{
    return static_cast<int16_t>(std::trunc(static_cast<float>(current) * static_cast<float>(clip) / 255.0f));
}

} // namespace

// Finds a path of the clip by the id a record names.
class CClip::CPathResolver final : public CClipObject::LoadPathHelper {
public:
    explicit CPathResolver(CClip& clip) : m_clip(clip) {}
    CPathObject* FindPath(const zj::core::CKeyString& id) override { return m_clip.FindPathByRecordId(id); }

private:
    CClip& m_clip;
};

CClip::CClip() = default;

// The data block is shared, the paths are copied by value and the objects are cloned one by one in
// the body.
CClip::CClip(const CClip& other)
    : zj::res::IAssetDependencies(other)
    , m_paths(other.m_paths)
    , m_id(other.m_id)
    , m_position(other.m_position)
    , m_size(other.m_size)
    , m_angle(other.m_angle)
    , m_color(other.m_color)
    , m_flip(other.m_flip)
    , m_additive(other.m_additive)
    , m_muted(other.m_muted)
    , m_absolute(other.m_absolute)
    , m_data(other.m_data)
{
    std::copy(other.m_box, other.m_box + 4, m_box);
    // The copies follow this clip's paths, found by the ids of the ones they followed.
    const auto rebind = [this](CClipObject& object) {
        // Until this runs, a copy still points at a path inside the other clip and would be left
        // dangling when that clip is cleared.
        if (CPathObject* followed = object.GetPathObject())
            object.SetPath(FindPathByRecordId(followed->GetRecordId()));
    };
    for (CPathObject& path : m_paths)
        rebind(path);
    m_objects.reserve(other.m_objects.size());
    for (const std::unique_ptr<CClipObject>& object : other.m_objects) {
        m_objects.push_back(object->Clone());
        rebind(*m_objects.back());
    }
}

CClip::~CClip() { Clear(); }

// Drops the content but keeps the id, placement, colour and muted flag, so a Load without reset
// shows the new content in the old placement.
void CClip::Clear()
{
    // Objects go first: they may follow the paths.
    m_objects.clear();
    m_paths.clear();
    m_data.reset();
}

zj::core::Result CClip::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    for (const std::unique_ptr<CClipObject>& object : m_objects) {
        if (object->GetDependencies(list, zj::res::EmptyKey()) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return zj::core::kResultOk;
}

bool CClip::Load(const zj::core::CKeyString& id, bool reset)
{
    Clear();
    // The id may be this clip's own, which the load replaces.
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, id);
    if (IsBeingLoaded(key) || LoadingChain().size() >= kMaxNesting) {
        zj::core::GetLog().Write("res", 3, "clip %s nests in itself or deeper than %zu clips; left empty",
            key.GetText(), kMaxNesting);
        return false;
    }
    // The id stays on the chain while the records load, so a clip load started by one of them is
    // refused if it names this clip again.
    CLoadingLink link(key);
    zj::res::CClipsFactory* factory = zj::res::GetClipsFactory();
    std::shared_ptr<const ClipDataHeader> data = factory != nullptr ? factory->GetResource(key) : nullptr;
    if (data == nullptr)
        return false;
    m_data = std::move(data);
    m_id = key;
    m_absolute = (m_data->flags & kClipFlagAbsoluteTransform) != 0 ? 1 : 0;
    m_box[0] = m_data->x;
    m_box[1] = m_data->y;
    m_box[2] = m_data->w;
    m_box[3] = m_data->h;
    LoadRecords(m_data.get());
    // The fields are set directly because the setters would move the objects in absolute mode.
    // This has to come before SetTime, whose transform is built from the placement in that mode.
    if (reset) {
        m_size = {m_box[2], m_box[3]};
        m_color = zj::graphics::CColor(0xFFFFFFFFu);
        m_position = {0, 0};
        m_angle = 0;
        m_additive = 0;
        m_flip = 0;
    }
    SetTime(0);
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object)
        (*object)->Resume();
    return true;
}

void CClip::LoadRecords(const ClipDataHeader* header)
{
    CPathResolver resolver(*this);
    // Objects point into the paths vector, so it is sized once and never grows.
    size_t pathCount = 0;
    for (const ClipObjectRecord* record = FirstClipRecord(header); record != nullptr; record = NextClipRecord(record))
        pathCount += record->kind == kClipKindPath ? 1 : 0;
    m_paths.reserve(pathCount);
    for (const ClipObjectRecord* record = FirstClipRecord(header); record != nullptr; record = NextClipRecord(record)) {
        if (record->kind != kClipKindPath)
            continue;
        // While a path loads, the resolver sees the paths up to this one, so a path cannot find
        // another whose record comes later.
        m_paths.emplace_back(nullptr);
        m_paths.back().LoadFromRecord(record, &resolver);
    }
    for (const ClipObjectRecord* record = FirstClipRecord(header); record != nullptr; record = NextClipRecord(record)) {
        if (record->visible == 0)
            continue;
        // Path records give null here, as do unknown kinds, and are skipped. The objects keep the
        // order of their records, which is also the drawing order, so later records cover earlier
        // ones.
        std::unique_ptr<CClipObject> object = CreateObject(record);
        if (object == nullptr)
            continue;
        object->LoadFromRecord(record, &resolver);
        m_objects.push_back(std::move(object));
    }
}

std::unique_ptr<CClipObject> CClip::CreateObject(const ClipObjectRecord* record)
{
    switch (record->kind) {
    case kClipKindImage:
        // The kind tells that the record is the start of a longer ClipImageRecord. An image needs
        // its id at construction; the other kinds start empty and are filled by LoadFromRecord.
        return std::make_unique<CImageObject>(reinterpret_cast<const ClipImageRecord*>(record)->imageId.View());
    case kClipKindParticle:
        return std::make_unique<CParticleObject>(zj::res::EmptyKey());
    case kClipKindClip:
        return std::make_unique<CClipViewObject>();
    case kClipKindText:
        return std::make_unique<CTextObject>();
    default:
        return nullptr;
    }
}

// Outside absolute mode the objects get the identity, because Draw applies the placement through
// the renderer and a second one here would place them twice.
ClipTransform CClip::MakeTransform() const
{
    return m_absolute != 0 ? ClipTransform::FromClip(*this, m_box[0], m_box[1], m_box[2], m_box[3])
                           : ClipTransform::Identity();
}

void CClip::Update()
{
    const ClipTransform transform = MakeTransform();
    for (const std::unique_ptr<CClipObject>& object : m_objects) {
        object->Tick();
        object->Update(transform);
    }
}

void CClip::Draw(zj::graphics::CRenderer& renderer)
{
    renderer.PushState();
    const float x = m_box[0];
    const float y = m_box[1];
    const float w = m_box[2];
    const float h = m_box[3];
    // The box centre is moved to the origin, scaled and mirrored, turned, then placed.
    CMatrix3 matrix;
    CMatrix3 step;
    // The clip's position is therefore the centre of the placed box. With a box of 0,0,100,50, a
    // size of 200,50, a position of 300,200 and no angle, the corner 0,0 goes to -50,-25, then
    // -100,-25, then 200,175. Bit 1 of the flip mirrors x and bit 2 mirrors y; mirrored in x, the
    // same corner ends at 400,175.
    matrix.MakeTranslation(-(x + w / 2), -(y + h / 2));
    step.MakeScale(((m_flip & 1) != 0 ? -1.0f : 1.0f) * Factor(m_size.x, w),
        ((m_flip & 2) != 0 ? -1.0f : 1.0f) * Factor(m_size.y, h));
    matrix.MultiplyInPlace(step);
    CMatrix3::MakeRotation(step, m_angle);
    matrix.MultiplyInPlace(step);
    step.MakeTranslation(m_position.x, m_position.y);
    matrix.MultiplyInPlace(step);
    const CVector2 box[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    if (m_absolute != 0) {
        // Clipped to the placed box, but the objects are in the owner's space already.
        renderer.PushTransform();
        renderer.MultiplyTransform(matrix);
        renderer.ClipToRect(box);
        renderer.PopTransform();
    } else {
        renderer.MultiplyTransform(matrix);
        renderer.ClipToRect(box);
    }
    // The clip's colour is multiplied into the renderer's current one, so nested clips add up: an
    // alpha of 128 inside another of 128 draws at 64.
    zj::graphics::CColor color = renderer.GetColor();
    color.r = Modulate(color.r, m_color.r);
    color.g = Modulate(color.g, m_color.g);
    color.b = Modulate(color.b, m_color.b);
    color.a = Modulate(color.a, m_color.a);
    color.Clamp();
    renderer.SetColor(color);
    if (m_additive != 0)
        renderer.SetBlendMode(3);
    for (const std::unique_ptr<CClipObject>& object : m_objects)
        object->Draw(renderer);
    renderer.PopState();
}

// The point is in the space of the clip's objects. They are asked from first to last, and only
// visible images and nested clips can be hit; text and particles are passed over. A clip thinner
// than 0.1 on either axis is never hit.
bool CClip::HitTest(const CVector2& point)
{
    if (std::fabs(m_size.x) <= 0.1f || std::fabs(m_size.y) <= 0.1f)
        return false;
    for (const std::unique_ptr<CClipObject>& object : m_objects) {
        if (!object->IsVisible())
            continue;
        const char* type = object->GetTypeName();
        // This compares pointers and not text, so GetTypeName has to return the class's own
        // kTypeName for the casts below to be reached.
        if (type == CClipViewObject::kTypeName) {
            if (!object->HitTest(point))
                continue;
            CClip& nested = static_cast<CClipViewObject&>(*object).GetClip();
            const CVector2 size = nested.GetSize();
            if (std::fabs(size.x) <= 0.1f || std::fabs(size.y) <= 0.1f)
                continue;
            const float* box = nested.GetBox();
            // Back through the nested clip's placement, mirrored as it draws, into its box.
            const CVector2 turned = RotatePoint(Sub(point, nested.GetPosition()), -nested.GetAngle());
            const float sx = ((nested.GetFlip() & 1) != 0 ? -1.0f : 1.0f) * box[2] / size.x;
            const float sy = ((nested.GetFlip() & 2) != 0 ? -1.0f : 1.0f) * box[3] / size.y;
            // The reverse of the steps in Draw. With a nested box of 0,0,100,50, a size of 200,50
            // and a position of 300,200, the point 250,200 is -50,0 from the centre, scales to
            // -25,0 and lands at 25,25 in the box.
            const CVector2 inBox{turned.x * sx + box[0] + box[2] / 2, turned.y * sy + box[1] + box[3] / 2};
            if (nested.HitTest(inBox))
                return true;
        } else if (type == CImageObject::kTypeName) {
            bool final = false;
            const bool hit = HitImage(*object, point, &final);
            // An answer from an alpha mask ends the whole search even when it is a miss. Without a
            // mask, a miss goes on to the next object.
            if (hit || final)
                return hit;
        }
    }
    return false;
}

// Hit when the image is opaque at the point; final when an alpha mask answered.
bool CClip::HitImage(CClipObject& object, const CVector2& point, bool* final)
{
    if (!object.HitTest(point))
        return false;
    auto& image = static_cast<CImageObject&>(object);
    const ClipCorners corners = image.GetCorners();
    const float width = std::fabs(corners.points[2].x - corners.points[0].x);
    const float height = std::fabs(corners.points[2].y - corners.points[0].y);
    zj::graphics::CTexture* texture = image.GetTexture().get();
    if (texture == nullptr || width <= 0.1f || height <= 0.1f)
        return false;
    const int32_t frame = texture->GetFrameIndex(image.GetAnimationTime());
    const int textureWidth = texture->GetWidth();
    const int textureHeight = texture->GetHeight();
    const CVector2 turned = RotatePoint(Sub(point, image.GetPosition()), -image.GetAngle());
    // Turns the distance from the image's centre into texture pixels. For a texture 64 wide drawn
    // 128 wide, a point 10 to the right gives 32 + 10 * 64 / 128 = 37.
    const float px = static_cast<float>(textureWidth / 2) + turned.x * static_cast<float>(textureWidth) / width;
    const float py = static_cast<float>(textureHeight / 2) + turned.y * static_cast<float>(textureHeight) / height;
    if (const zj::res::CAlphamasksFactory* masks = zj::res::GetAlphamasksFactory()) {
        const int answer = masks->HitTest(texture, static_cast<int32_t>(std::lround(px)),
            static_cast<int32_t>(std::lround(py)));
        // 0 means that the mask has no answer and the pixels decide below; 2 is a hit and other
        // values are a miss.
        if (answer != 0) {
            *final = true;
            return answer == 2;
        }
    }
    const auto x = static_cast<int32_t>(std::trunc(px));
    const auto y = static_cast<int32_t>(std::trunc(py));
    const uint8_t* pixel = texture->GetPixelAddress(x, y, frame);
    // Read back only when there is no CPU copy yet: a point outside the image stays outside.
    const zj::graphics::CSurface* surface = texture->GetSurface();
    if (pixel == nullptr && surface != nullptr && surface->GetPixels() == nullptr) {
        texture->EnsurePixelBuffer();
        texture->ReadBack();
        pixel = texture->GetPixelAddress(x, y, frame);
    }
    // Any alpha above zero counts, so even a faint edge of the image is hit.
    return pixel != nullptr && pixel[3] != 0;
}

// Time changes, pausing, resuming and rewinding go from the last object to the first, while Update
// and Draw go from first to last.
void CClip::SetTime(int32_t ms)
{
    const ClipTransform transform = MakeTransform();
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object)
        (*object)->SetTime(ms, true, transform);
}

void CClip::SeekTime(int32_t ms)
{
    const ClipTransform transform = MakeTransform();
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object)
        (*object)->SeekTime(ms, true, transform);
}

void CClip::Pause()
{
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object)
        (*object)->Pause();
}

void CClip::Resume()
{
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object)
        (*object)->Resume();
}

void CClip::Rewind()
{
    for (auto object = m_objects.rbegin(); object != m_objects.rend(); ++object)
        (*object)->Rewind();
}

void CClip::StopSounds()
{
    for (const std::unique_ptr<CClipObject>& object : m_objects)
        object->StopAllSounds();
}

void CClip::SetMuted(bool muted)
{
    m_muted = muted ? 1 : 0;
    for (const std::unique_ptr<CClipObject>& object : m_objects)
        object->SetMuted(muted);
}

void CClip::ReloadAssets()
{
    for (const std::unique_ptr<CClipObject>& object : m_objects)
        object->ReloadAssets();
    for (CPathObject& path : m_paths)
        path.ReloadAssets();
}

int32_t CClip::GetDuration() const
{
    // Objects in other play modes are left out: play-once ends of 500 and 1200 beside a different
    // mode ending at 3000 give 1200. Without a play-once object the answer stays -1.
    int32_t duration = -1;
    for (const std::unique_ptr<CClipObject>& object : m_objects) {
        if (object->GetPlayMode() == CClipObject::kOnce)
            duration = std::max(duration, object->GetEndTime());
    }
    return duration;
}

// Looks at this clip's own objects, not inside nested clips. Paths and records marked invisible
// are not among them, and the first of two equal ids wins. The clip owns the result, which Clear
// or Load destroys.
CClipObject* CClip::FindObject(const zj::core::CKeyString& id) const
{
    for (const std::unique_ptr<CClipObject>& object : m_objects) {
        if (object->GetRecordId().Equals(zj::res::kNarrow, id))
            return object.get();
    }
    return nullptr;
}

CPathObject* CClip::FindPath(const zj::core::CKeyString& id) { return FindPathByRecordId(id); }

CPathObject* CClip::FindPathByRecordId(const zj::core::CKeyString& id)
{
    // An empty id means no path; without this check it would match a path that has no id itself.
    if (id.GetLength() == 0)
        return nullptr;
    for (CPathObject& path : m_paths) {
        if (path.GetRecordId().Equals(zj::res::kNarrow, id))
            return &path;
    }
    return nullptr;
}

void CClip::SetPosition(const CVector2& position)
{
    if (m_absolute != 0) {
        // The shift needs the old position, so m_position is stored last. Moving from 10,10 to
        // 15,10 shifts the objects by 5,0.
        const CVector2 delta = Sub(position, m_position);
        for (const std::unique_ptr<CClipObject>& object : m_objects)
            object->SetPosition(Add(object->GetPosition(), delta));
    }
    m_position = position;
}

void CClip::SetAngle(float radians)
{
    if (m_absolute != 0) {
        const float delta = radians - m_angle;
        for (const std::unique_ptr<CClipObject>& object : m_objects) {
            object->SetAngle(object->GetAngle() + delta);
            // Turning the object alone would spin it in place, so its position also swings round
            // the clip's position by the same angle.
            object->SetPosition(Add(m_position, RotatePoint(Sub(object->GetPosition(), m_position), delta)));
        }
    }
    m_angle = radians;
}

void CClip::SetScale(const CVector2& size)
{
    if (m_absolute != 0) {
        // An axis of size 0 cannot be rescaled from; its new size is only stored.
        const float rx = m_size.x != 0 ? size.x / m_size.x : 1.0f;
        const float ry = m_size.y != 0 ? size.y / m_size.y : 1.0f;
        for (const std::unique_ptr<CClipObject>& object : m_objects) {
            // The corners lie along the object's own axes, but the scale runs along the clip's.
            // Each corner is turned into the clip's axes, scaled and turned back, so an object at
            // a quarter turn to the clip stretches along its own y when the clip grows in x. The
            // argument is the new size and not a factor: going from 100 to 150 gives 1.5 and moves
            // an offset of 20 to 30.
            const float turn = object->GetAngle() - m_angle;
            ClipCorners corners = object->GetCorners();
            for (CVector2& corner : corners.points) {
                const CVector2 inClip = RotatePoint(corner, turn);
                corner = RotatePoint({inClip.x * rx, inClip.y * ry}, -turn);
            }
            object->SetCorners(corners);
            const CVector2 offset = RotatePoint(Sub(object->GetPosition(), m_position), -m_angle);
            object->SetPosition(Add(m_position, RotatePoint({offset.x * rx, offset.y * ry}, m_angle)));
        }
    }
    m_size = size;
}

} // namespace zj::misc::anim
