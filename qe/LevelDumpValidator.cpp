/*
 * Checks a level dump by descending through it as its records nest: header, level record, scenes,
 * objects and the children of groups. Run takes m_total from the header, and after that offsets
 * count from the dump start and are bounded by that total or by the end of the enclosing scene or
 * group. Each record reports the offset where it stopped, the next one starts there, and the last
 * has to meet the enclosing end exactly. The first failed check stores its reason, and its false
 * result passes up through the callers.
 */
#include "qe/LevelDumpValidator.h"

#include "qe/LevelDump.h"

namespace qe::dump {

namespace {

// Walks the dump in 64-bit positions, so that no stored size can wrap a bound.
class CValidator {
public:
    CValidator(const uint8_t* bytes, uint64_t size) : m_bytes(bytes), m_size(size) {}

    bool Run()
    {
        if (m_size < kHeaderSize)
            return Fail("the file is shorter than the header");
        const CHeaderView header(m_bytes);
        if (header.Magic() != kMagic)
            return Fail("bad magic");
        m_total = header.Size();
        // From here on m_total is the bound instead of m_size, so bytes after the dump are ignored
        // and an offset below m_total lies inside the buffer.
        if (m_total > m_size)
            return Fail("total size past the end of the file");
        if (m_total % 4 != 0)
            return Fail("total size not a multiple of 4");
        if (m_total < kHeaderSize + kLevelRecordSize)
            return Fail("level record past the end");
        return Level();
    }

    const std::string& Reason() const { return m_reason; }

private:
    bool Fail(const char* reason)
    {
        m_reason = reason;
        return false;
    }
    bool Fail(const std::string& reason, uint64_t at)
    {
        m_reason = reason + " at offset " + std::to_string(at);
        return false;
    }

    bool Level()
    {
        const uint64_t at = kHeaderSize;
        if (!Key(at, kKeyCapacity, "level id") || !Key(at + kLevelPackagesAt, kPackagesKeyCapacity, "level packages"))
            return false;
        const CLevelRecordView level(m_bytes + at);
        if (level.Size() != m_total - kHeaderSize)
            return Fail("level size field does not match the total size");
        uint64_t cursor = at + kLevelRecordSize;
        const uint32_t count = level.SceneCount();
        // Dividing the bytes left, rather than multiplying the count, rejects a huge count before
        // the loop starts. Scenes vary in length, so Scene still checks the room for each one.
        if (count > (m_total - cursor) / kSceneRecordSize)
            return Fail("scene count past the end", at);
        for (uint32_t i = 0; i < count; ++i) {
            if (!Scene(cursor, &cursor))
                return false;
        }
        if (cursor != m_total)
            return Fail("scenes do not fill the level", cursor);
        return true;
    }

    bool Scene(uint64_t at, uint64_t* next)
    {
        if (m_total - at < kSceneRecordSize)
            return Fail("scene record past the end", at);
        if (!Key(at, kKeyCapacity, "scene id") || !Key(at + kScenePackagesAt, kPackagesKeyCapacity, "scene packages"))
            return false;
        const CSceneRecordView scene(m_bytes + at);
        const uint64_t size = scene.Size();
        // The last test keeps the cursor at or below m_total, so m_total - at cannot wrap for the
        // next scene.
        if (size < kSceneRecordSize || size % 4 != 0 || size > m_total - at)
            return Fail("scene size field out of range", at);
        const uint64_t end = at + size;
        if (!Objects(at + kSceneRecordSize, end, scene.ObjectCount(), 0))
            return false;
        *next = end;
        return true;
    }

    // count object records from at that must end exactly at end.
    bool Objects(uint64_t at, uint64_t end, uint32_t count, uint32_t depth)
    {
        if (count > (end - at) / kObjectHeaderSize)
            return Fail("object count past the end", at);
        for (uint32_t i = 0; i < count; ++i) {
            // The offset goes in by value and comes back through the pointer, so Object keeps
            // working on the old one while the next is stored.
            if (!Object(at, end, depth, &at))
                return false;
        }
        if (at != end)
            return Fail("children do not fill their scene or group", at);
        return true;
    }

    bool Object(uint64_t at, uint64_t end, uint32_t depth, uint64_t* next)
    {
        if (end - at < kObjectHeaderSize)
            return Fail("object record past the end", at);
        if (!Key(at, kKeyCapacity, "object id") || !Key(at + kObjectCtypeAt, kKeyCapacity, "object ctype"))
            return false;
        const CObjectRecordView object(m_bytes + at);
        const uint64_t properties = object.PropertyCount();
        uint64_t cursor = at + kObjectHeaderSize;
        if (properties > (end - cursor) / kPropertySize)
            return Fail("property count past the record", at);
        // The cursor moves with the index, so after the loop it stands at the label, or at the
        // payload when the label size is 0.
        for (uint64_t i = 0; i < properties; ++i, cursor += kPropertySize) {
            if (!Key(cursor, kKeyCapacity, "property key") || !Key(cursor + kKeySize, kKeyCapacity, "property value"))
                return false;
        }
        const uint64_t label = object.LabelSize();
        if (label % 4 != 0)
            return Fail("label size not a multiple of 4", at);
        if (label > end - cursor)
            return Fail("label past the record", at);
        // The label text has to end inside its own bytes: a 5-byte text padded to 8 has zeros at
        // bytes 5 to 7. With size 0 there is no last byte to test.
        if (label != 0 && m_bytes[cursor + label - 1] != 0)
            return Fail("label without a zero byte", at);
        cursor += label;
        return Payload(object.Type(), at, cursor, end, depth, next);
    }

    bool Payload(uint32_t type, uint64_t record, uint64_t at, uint64_t end, uint32_t depth, uint64_t* next)
    {
        const uint64_t left = end - at;
        switch (type) {
        case kTypeGroup: {
            if (left < kGroupPayloadSize)
                return Fail("group payload past the end", record);
            // Objects directly in a scene have depth 0, so a group at depth 63 passes and one at
            // depth 64 fails. This also bounds the recursion through Objects, Object and Payload.
            if (depth + 1 > kMaxGroupDepth)
                return Fail("groups nested deeper than 64", record);
            const CGroupPayloadView group(m_bytes + at);
            const uint64_t size = group.Size();
            if (size < kGroupPayloadSize || size % 4 != 0 || size > left)
                return Fail("group size field out of range", record);
            *next = at + size;
            // The children get the group's own end as their bound, so they can neither reach into
            // the next object nor leave a gap before it.
            return Objects(at + kGroupPayloadSize, at + size, group.ChildCount(), depth + 1);
        }
        case kTypeArea: {
            if (left < kAreaPayloadSize)
                return Fail("area payload past the end", record);
            const uint64_t points = CAreaPayloadView(m_bytes + at).PointCount();
            // An area has no size field; its end follows from the point count, and this bound
            // keeps the product below within the bytes left.
            if (points > (left - kAreaPayloadSize) / kAreaPointSize)
                return Fail("point count past the end", record);
            *next = at + kAreaPayloadSize + points * kAreaPointSize;
            return true;
        }
        case kTypeImage:
            return Visual(record, at, left, kImagePayloadSize, next);
        case kTypeClip:
            return Visual(record, at, left, kClipPayloadSize, next);
        case kTypeVideo:
            return Visual(record, at, left, kVideoPayloadSize, next);
        default:
            return Fail("unknown object type code " + std::to_string(type), record);
        }
    }

    bool Visual(uint64_t record, uint64_t at, uint64_t left, uint64_t size, uint64_t* next)
    {
        if (left < size)
            return Fail("payload past the end", record);
        if (!Key(at, kKeyCapacity, "asset id"))
            return false;
        *next = at + size;
        return true;
    }

    // A key string record of capacity at at, whole inside the level dump: the capacity
    // word, a length below it and the terminator after the characters.
    bool Key(uint64_t at, uint16_t capacity, const char* what)
    {
        const uint64_t size = uint64_t{capacity} + 8;
        // Testing the offset first keeps the subtraction from wrapping. The bound is the whole
        // dump, so callers check the limits of their own record.
        if (at > m_total || m_total - at < size)
            return Fail(std::string(what) + " past the end", at);
        const uint8_t* key = m_bytes + at;
        if (ReadU16(key + 2) != capacity)
            return Fail(std::string(what) + " has capacity " + std::to_string(ReadU16(key + 2)), at);
        const uint16_t length = ReadU16(key);
        // The terminator read below stays inside the record only with this limit: capacity 88
        // makes a 96-byte record, and the longest text of 87 bytes puts the terminator at byte 95,
        // the last one.
        if (length >= capacity)
            return Fail(std::string(what) + " is as long as its capacity", at);
        if (key[8 + length] != 0)
            return Fail(std::string(what) + " lacks its terminator", at);
        return true;
    }

    const uint8_t* m_bytes;
    uint64_t m_size;
    uint64_t m_total = 0;
    std::string m_reason;
};

} // namespace

// A null reason is allowed when only the verdict matters, and on success *reason is left as it
// was.
bool ValidateLevelDump(const uint8_t* bytes, size_t size, std::string* reason)
{
    CValidator validator(bytes, size);
    if (validator.Run())
        return true;
    if (reason != nullptr)
        *reason = validator.Reason();
    return false;
}

} // namespace qe::dump
