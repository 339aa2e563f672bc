/*
 * Converts a level's settings document, and the scene XML files it names, into one binary level
 * dump. BuildLevelDump runs a converter that appends each record to a growing buffer in the order
 * it is to be read, then fills in fields by offset. Sizes, and counts found along the way, are
 * patched into their records once the contents have been written. Offsets are kept instead of
 * pointers because growth moves the bytes. Appended bytes start as zero, and the writers rely on
 * that for padding, terminators and absent parts. The block is taken only after the whole
 * conversion succeeded.
 */
#include "qe/LevelDumpWriter.h"

#include "engine/core/ColorText.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "qe/AttributeNumbers.h"
#include "qe/LevelDump.h"
#include "qe/LevelSceneList.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qe::dump {

namespace {

using zj::core::CKeyStringStorage;
using zj::core::CSettingsGroup;

// Element and attribute names looked up in the XML. Each storage size is larger than the number of
// letters: "objects" has 7 and uses 8, while "packages" has 8 and needs 16.
const CKeyStringStorage<8> kLevel("level");
const CKeyStringStorage<8> kId("id");
const CKeyStringStorage<16> kPackages("packages");
const CKeyStringStorage<8> kScene("scene");
const CKeyStringStorage<8> kGroup("group");
const CKeyStringStorage<8> kFlags("flags");
const CKeyStringStorage<8> kSize("size");
const CKeyStringStorage<16> kWorkArea("work_area");
const CKeyStringStorage<8> kGuid("guid");
const CKeyStringStorage<8> kObjects("objects");
const CKeyStringStorage<16> kObjectFlags("object_flags");
const CKeyStringStorage<8> kCtype("ctype");
const CKeyStringStorage<16> kProperties("properties");
const CKeyStringStorage<16> kProperty("property");
const CKeyStringStorage<8> kKey("key");
const CKeyStringStorage<8> kValue("value");
const CKeyStringStorage<8> kLabel("label");
const CKeyStringStorage<8> kColor("color");
const CKeyStringStorage<8> kOffset("offset");
const CKeyStringStorage<8> kAngle("angle");
const CKeyStringStorage<8> kFlipH("flip_h");
const CKeyStringStorage<8> kFlipV("flip_v");
const CKeyStringStorage<16> kImageId("image_id");
const CKeyStringStorage<16> kClipId("clip_id");
const CKeyStringStorage<16> kVideoId("video_id");
const CKeyStringStorage<16> kUseAlpha("use_alpha");
const CKeyStringStorage<16> kAnimationFlags("animation_flags");
const CKeyStringStorage<8> kPoint("point");
const CKeyStringStorage<8> kArea("area");
const CKeyStringStorage<8> kImage("image");
const CKeyStringStorage<8> kClip("clip");
const CKeyStringStorage<8> kVideo("video");

// FailAttribute hands the data of this view to a %s format, so the key's text has to end in a zero
// byte.
std::string_view Text(const zj::core::CKeyString& key)
{
    return zj::res::KeyText(key);
}

// The dump type code of an object element's name; 0 for any other name.
uint32_t TypeOfElement(const CSettingsGroup& element)
{
    const zj::core::CKeyString& name = element.GetName();
    if (name.Equals(zj::res::kNarrow, kGroup))
        return kTypeGroup;
    if (name.Equals(zj::res::kNarrow, kArea))
        return kTypeArea;
    if (name.Equals(zj::res::kNarrow, kImage))
        return kTypeImage;
    if (name.Equals(zj::res::kNarrow, kClip))
        return kTypeClip;
    if (name.Equals(zj::res::kNarrow, kVideo))
        return kTypeVideo;
    return 0;
}

// Writes one level and its scenes; the first fault is logged and stops the conversion.
class CLevelConverter {
public:
    CLevelConverter(std::u16string folder, std::string file) : m_folder(std::move(folder)), m_file(std::move(file)) {}

    // Works depth first: header and level record, then each listed scene with everything in it,
    // and last the totals. It is meant for one call per converter, since the header is expected at
    // offset 0 of m_out.
    bool Convert(const CSettingsGroup& document)
    {
        const CSettingsGroup* level = document.FindChild(kLevel, false);
        if (level == nullptr)
            return Fail("has no \"level\" element", m_file);
        size_t header = 0;
        size_t record = 0;
        // Both records are reserved before any scene so that they come first; their sizes and the
        // scene count are still unknown and are filled in at the end.
        if (!Append(kHeaderSize, &header) || !Append(kLevelRecordSize, &record))
            return false;
        m_out.PutU32(header, kMagic);
        if (!PutKey(record, *level, kId, kKeyCapacity, m_file) ||
            !PutKey(record + kLevelPackagesAt, *level, kPackages, kPackagesKeyCapacity, m_file))
            return false;
        std::vector<std::string> ids;
        std::string fault;
        if (!ListLevelScenes(*level, &ids, &fault))
            return Fail(fault.c_str(), m_file);
        for (const std::string& id : ids) {
            if (!WriteScene(id))
                return false;
        }
        const auto scenes = static_cast<uint32_t>(ids.size());
        m_out.PutU32(record + kLevelSceneCountAt, scenes);
        // The level size leaves out the header while the total below includes it, and the
        // validator compares the two on that basis. The casts to 32 bits rely on the buffer's size
        // limit.
        m_out.PutU32(record + kLevelSizeAt, static_cast<uint32_t>(m_out.GetSize() - kHeaderSize));
        m_out.PutU32(header + 4, static_cast<uint32_t>(m_out.GetSize()));
        return true;
    }

    zj::fs::CDataBlock TakeBlock() { return m_out.TakeBlock(); }

private:
    bool Fail(const char* what, const std::string& file)
    {
        zj::core::GetLog().Write("qe", 3, "Level file '%s' %s", file.c_str(), what);
        return false;
    }

    // Room for size more bytes at *at; a dump that would pass its size limit fails.
    bool Append(size_t size, size_t* at)
    {
        if (m_out.Append(size, at))
            return true;
        return Fail("gives a level dump larger than 4 GB", m_file);
    }

    bool FailAttribute(const zj::core::CKeyString& attribute, const char* what, const std::string& file)
    {
        zj::core::GetLog().Write("qe", 3, "Attribute '%s' %s in '%s'", Text(attribute).data(), what, file.c_str());
        return false;
    }

    // The attribute's text as a key string of capacity; a text that does not fit fails.
    bool PutKey(size_t at, const CSettingsGroup& node, const zj::core::CKeyString& attribute, uint16_t capacity,
                const std::string& file)
    {
        const std::string& text = node.GetAttribute(attribute);
        // One byte of the capacity is kept for the terminator, so a capacity of 88 takes 87 bytes
        // of text and refuses 88. The buffer's own PutKey does not check this.
        if (text.size() >= capacity)
            return FailAttribute(attribute, capacity == kKeyCapacity ? "is longer than 87 bytes"
                                                                     : "is longer than 247 bytes",
                                 file);
        m_out.PutKey(at, text, capacity);
        return true;
    }

    // Unlike the float pairs and flags, a decimal attribute that does not parse stops the
    // conversion.
    bool PutDecimal(size_t at, const CSettingsGroup& node, const zj::core::CKeyString& attribute,
                    const std::string& file, uint32_t* value = nullptr)
    {
        uint32_t number = 0;
        if (!ParseDecimal32(node.GetAttribute(attribute), &number))
            return FailAttribute(attribute, "is not a 32-bit decimal integer", file);
        m_out.PutU32(at, number);
        if (value != nullptr)
            *value = number;
        return true;
    }

    bool PutAngle(size_t at, const CSettingsGroup& node, const std::string& file)
    {
        float angle = 0;
        if (!ParseFloat(node.GetAttribute(kAngle), &angle))
            return FailAttribute(kAngle, "is not a number", file);
        m_out.PutF32(at, angle);
        return true;
    }

    // There is no failure path here: whatever ScanFloats makes of the text is written, and the
    // conversion goes on.
    void PutFloatPair(size_t at, const CSettingsGroup& node, const zj::core::CKeyString& attribute)
    {
        float pair[2];
        ScanFloats(node.GetAttribute(attribute), pair, 2);
        m_out.PutF32(at, pair[0]);
        m_out.PutF32(at + 4, pair[1]);
    }

    // Only the exact text "true" gives 1; "True", "1" or any other text gives 0.
    void PutFlag(size_t at, const CSettingsGroup& node, const zj::core::CKeyString& attribute)
    {
        m_out.PutU32(at, node.GetAttribute(attribute) == "true" ? 1 : 0);
    }

    // Loads the scene's own file, writes its record and then its objects, and patches the scene
    // size last, when the end is known.
    bool WriteScene(const std::string& id)
    {
        // This UTF-8 spelling is for messages only; the path that is opened is built from wide
        // text below. The id is joined directly to the folder, so "levels/" and "s01" give
        // "levels/s01.xml".
        const std::string file = zj::core::ToUtf8(m_folder) + id + ".xml";
        // The id was listed in the level document, so the fault is reported against the level file
        // and not the scene file.
        if (id.size() >= kKeyCapacity)
            return FailAttribute(kId, "of a scene is longer than 87 bytes", m_file);
        CSettingsGroup document;
        if (!zj::core::CSettings::LoadXml(document, zj::fs::CPath(m_folder + zj::core::AnsiToWide(id) + u".xml")))
            return Fail("cannot be read", file);
        // The file name alone is not enough: the scene element inside has to carry the same id.
        const CSettingsGroup* scene = document.FindChildByAttribute(kScene, kId, id, false);
        if (scene == nullptr)
            return Fail(("has no \"scene\" element of id '" + id + "'").c_str(), file);
        const CSettingsGroup& objects = *scene->GetChild(kObjects, false);

        const size_t start = m_out.GetSize();
        size_t record = 0;
        if (!Append(kSceneRecordSize, &record))
            return false;
        if (!PutKey(record, *scene, kId, kKeyCapacity, file) ||
            !PutKey(record + kScenePackagesAt, *scene, kPackages, kPackagesKeyCapacity, file) ||
            !PutDecimal(record + kSceneFlagsAt, *scene, kFlags, file))
            return false;
        m_out.PutU64(record + kSceneGuidAt, GuidTextToBits(scene->GetAttribute(kGuid)));
        int32_t size[2];
        ScanIntegers(scene->GetAttribute(kSize), size, 2);
        m_out.PutU32(record + kSceneWidthAt, static_cast<uint32_t>(size[0]));
        m_out.PutU32(record + kSceneHeightAt, static_cast<uint32_t>(size[1]));
        int32_t area[4];
        ScanIntegers(scene->GetAttribute(kWorkArea), area, 4);
        for (size_t i = 0; i < 4; ++i)
            m_out.PutU32(record + kSceneWorkAreaAt + 4 * i, static_cast<uint32_t>(area[i]));
        // The count can be written ahead of the loop because each child either becomes one object
        // record or fails the conversion.
        m_out.PutU32(record + kSceneObjectCountAt, static_cast<uint32_t>(objects.GetChildCount(zj::res::EmptyKey())));
        for (const CSettingsGroup* object = objects.GetFirstChild(); object != nullptr;
             object = object->GetNextSibling()) {
            if (!WriteObject(*object, file, 0))
                return false;
        }
        // The size runs from the scene record itself to the end of its last object, so the start
        // of a scene plus its size is where the next one begins.
        m_out.PutU32(record + kSceneSizeAt, static_cast<uint32_t>(m_out.GetSize() - start));
        return true;
    }

    // Writes the header, the properties, the label and then the payload, the order in which the
    // validator steps through an object. The header's offset is passed on so that the property
    // count and label size can be filled in later. Groups come back here for their children with a
    // greater depth.
    bool WriteObject(const CSettingsGroup& element, const std::string& file, uint32_t depth)
    {
        const uint32_t type = TypeOfElement(element);
        if (type == 0)
            return Fail(("has an element '" + std::string(Text(element.GetName())) + "' that is no object").c_str(),
                        file);
        size_t record = 0;
        if (!Append(kObjectHeaderSize, &record))
            return false;
        m_out.PutU32(record + kObjectTypeAt, type);
        if (!PutKey(record, element, kId, kKeyCapacity, file) ||
            !PutKey(record + kObjectCtypeAt, element, kCtype, kKeyCapacity, file) ||
            !PutDecimal(record + kObjectFlagsAt, element, kObjectFlags, file))
            return false;
        m_out.PutU64(record + kObjectGuidAt, GuidTextToBits(element.GetAttribute(kGuid)));
        if (!WriteProperties(record, element, file) || !WriteLabel(record, element))
            return false;
        switch (type) {
        case kTypeGroup:
            return WriteGroup(element, file, depth);
        case kTypeArea:
            return WriteArea(element, file);
        // Code 0 was refused above, so only image, clip and video reach this case.
        default:
            return WriteVisual(type, element, file);
        }
    }

    bool WriteProperties(size_t record, const CSettingsGroup& element, const std::string& file)
    {
        const CSettingsGroup* properties = element.FindChild(kProperties, false);
        // The count field is already zero from Append, so an element without properties needs no
        // write.
        if (properties == nullptr)
            return true;
        uint32_t count = 0;
        for (const CSettingsGroup* child = properties->GetFirstChild(); child != nullptr;
             child = child->GetNextSibling()) {
            // Other elements are passed over and not counted, which is why the count is taken in
            // the loop and not from the number of children.
            if (!child->GetName().Equals(zj::res::kNarrow, kProperty))
                continue;
            size_t at = 0;
            if (!Append(kPropertySize, &at) || !PutKey(at, *child, kKey, kKeyCapacity, file) || !PutKey(at + kKeySize, *child, kValue, kKeyCapacity, file))
                return false;
            ++count;
        }
        m_out.PutU32(record + kObjectPropertyCountAt, count);
        return true;
    }

    // The label's bytes and zeros up to (length rounded down to a multiple of 4) + 4.
    bool WriteLabel(size_t record, const CSettingsGroup& element)
    {
        const std::string label = zj::core::Utf8ToAnsi(element.GetAttribute(kLabel));
        if (label.empty())
            return true;
        // At least one zero always follows the text: 3 bytes become 4, 4 become 8 and 5 become 8.
        // The length is that of the converted ANSI text, which can differ from the UTF-8 length.
        const size_t padded = label.size() / 4 * 4 + 4;
        size_t at = 0;
        if (!Append(padded, &at))
            return false;
        // Only the text is copied; the rest of the padded room keeps the zeros from Append. The
        // pointer is used at once, since a later Append may move the bytes.
        std::memcpy(m_out.At(at), label.data(), label.size());
        m_out.PutU32(record + kObjectLabelSizeAt, static_cast<uint32_t>(padded));
        return true;
    }

    bool WriteGroup(const CSettingsGroup& element, const std::string& file, uint32_t depth)
    {
        // The same limit as in the validator: a group at depth 63 is written and one at depth 64
        // is refused, so the recursion stays bounded.
        if (depth + 1 > kMaxGroupDepth)
            return Fail("nests groups deeper than 64", file);
        size_t payload = 0;
        if (!Append(kGroupPayloadSize, &payload))
            return false;
        // A properties element sits among the group's children but was already written by
        // WriteProperties. This count and the skip in the loop below have to agree, or the
        // validator would refuse the group.
        const size_t children =
            element.GetChildCount(zj::res::EmptyKey()) - element.GetChildCount(kProperties);
        m_out.PutU32(payload + 4, static_cast<uint32_t>(children));
        for (const CSettingsGroup* child = element.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (child->GetName().Equals(zj::res::kNarrow, kProperties))
                continue;
            if (!WriteObject(*child, file, depth + 1))
                return false;
        }
        // The group size starts at the payload, not at the object record, and covers the size and
        // count fields as well as all nested children.
        m_out.PutU32(payload, static_cast<uint32_t>(m_out.GetSize() - payload));
        return true;
    }

    bool WriteArea(const CSettingsGroup& element, const std::string& file)
    {
        size_t payload = 0;
        if (!Append(kAreaPayloadSize, &payload))
            return false;
        PutFloatPair(payload, element, kOffset);
        PutFloatPair(payload + 8, element, kSize);
        if (!PutAngle(payload + 16, element, file))
            return false;
        // Only point elements are counted and written, so a properties element beside them does no
        // harm. The count alone tells a reader where the area ends.
        m_out.PutU32(payload + 20, static_cast<uint32_t>(element.GetChildCount(kPoint)));
        for (const CSettingsGroup* child = element.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (!child->GetName().Equals(zj::res::kNarrow, kPoint))
                continue;
            size_t point = 0;
            if (!Append(kAreaPointSize, &point))
                return false;
            PutFloatPair(point, *child, kOffset);
        }
        return true;
    }

    bool WriteVisual(uint32_t type, const CSettingsGroup& element, const std::string& file)
    {
        size_t payload = 0;
        // Videos share the clip's payload size here, while the validator measures them by
        // kVideoPayloadSize, so the two constants have to stay equal.
        if (!Append(type == kTypeImage ? kImagePayloadSize : kClipPayloadSize, &payload))
            return false;
        const zj::core::CKeyString& id = type == kTypeImage ? kImageId : type == kTypeClip ? kClipId : kVideoId;
        if (!PutKey(payload, element, id, kKeyCapacity, file))
            return false;
        const auto color = zj::graphics::CreateColorFromString(element.GetAttribute(kColor));
        m_out.PutI16(payload + kColorAt, color.r);
        m_out.PutI16(payload + kColorAt + 2, color.g);
        m_out.PutI16(payload + kColorAt + 4, color.b);
        m_out.PutI16(payload + kColorAt + 6, color.a);
        PutFloatPair(payload + kOffsetAt, element, kOffset);
        PutFloatPair(payload + kSizeAt, element, kSize);
        // The fields up to the size pair have common offsets for the three types; from byte 120
        // the layouts part. An image has the angle at 120 and the flips at 124 and 128.
        if (type == kTypeImage) {
            PutFlag(payload + 124, element, kFlipH);
            PutFlag(payload + 128, element, kFlipV);
            return PutAngle(payload + 120, element, file);
        }
        // Clips and videos both keep the flips at 132 and 136, but differ in the bytes from 120 to
        // 131.
        PutFlag(payload + 132, element, kFlipH);
        PutFlag(payload + 136, element, kFlipV);
        uint32_t animation = 0;
        if (type == kTypeClip) {
            PutFlag(payload + 124, element, kUseAlpha);
            // Without the attribute a clip animates; present and empty it does not.
            if (!element.HasAttribute(kAnimationFlags))
                animation = 1;
            else if (!ParseDecimal32(element.GetAttribute(kAnimationFlags), &animation))
                return FailAttribute(kAnimationFlags, "is not a 32-bit decimal integer", file);
            // Only the lowest bit is kept for a clip, so 3 is stored as 1 and 2 as 0.
            m_out.PutU32(payload + 128, animation & 1);
            return PutAngle(payload + 120, element, file);
        }
        // A video gets no default of 1 as a clip does; the attribute's text is parsed in any case.
        if (!ParseDecimal32(element.GetAttribute(kAnimationFlags), &animation))
            return FailAttribute(kAnimationFlags, "is not a 32-bit decimal integer", file);
        // A video splits the two lowest bits into separate words: 1 gives 1 and 0, 2 gives 0 and
        // 1, 3 gives 1 and 1. The angle therefore moves to 128.
        m_out.PutU32(payload + 120, animation & 1);
        m_out.PutU32(payload + 124, (animation >> 1) & 1);
        return PutAngle(payload + 128, element, file);
    }

    std::u16string m_folder;
    std::string m_file;
    // Holds the records written so far; after a failed conversion the partial contents are dropped
    // with the converter.
    CDumpBuffer m_out;
};

} // namespace

// A limit below the usual first capacity also caps the first allocation. The empty parentheses
// after the array set its bytes to zero.
CDumpBuffer::CDumpBuffer(size_t limit)
    : m_bytes(new uint8_t[std::min(kInitialCapacity, limit)]()), m_limit(limit), m_capacity(std::min(kInitialCapacity, limit))
{
}

bool CDumpBuffer::Append(size_t size, size_t* at)
{
    // The used size never exceeds the limit, so the subtraction cannot wrap, and a refused request
    // changes neither the buffer nor *at.
    if (size > m_limit - m_size)
        return false;
    *at = m_size;
    if (size > m_capacity - m_size) {
        size_t capacity = m_capacity;
        // Capacity doubles until the request fits, but above half the limit it goes straight to
        // the limit, so doubling can neither overflow nor pass it. With limit 100, capacity 40 and
        // 40 bytes used, a request for 50 goes through 80 to 100. The limit test above guarantees
        // that the loop ends.
        while (size > capacity - m_size)
            capacity = capacity > m_limit / 2 ? m_limit : capacity * 2;
        // The new array is zeroed as well, so bytes beyond the used size are zero after growth
        // too, as the writers expect.
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]());
        std::memcpy(grown.get(), m_bytes.get(), m_size);
        m_bytes = std::move(grown);
        m_capacity = capacity;
    }
    m_size += size;
    return true;
}

// Stores the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// Put methods do not check bounds, so the room has to be appended beforehand.
void CDumpBuffer::PutU32(size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void CDumpBuffer::PutU64(size_t at, uint64_t value)
{
    PutU32(at, static_cast<uint32_t>(value));
    PutU32(at + 4, static_cast<uint32_t>(value >> 32));
}

void CDumpBuffer::PutI16(size_t at, int16_t value)
{
    // Going through the unsigned type keeps the bit pattern and makes the shift plain: -2 becomes
    // 0xFFFE, stored as FE FF.
    const auto bits = static_cast<uint16_t>(value);
    m_bytes[at] = static_cast<uint8_t>(bits);
    m_bytes[at + 1] = static_cast<uint8_t>(bits >> 8);
}

void CDumpBuffer::PutF32(size_t at, float value)
{
    uint32_t bits;
    // Copying the bytes reads the float's bits without breaking the aliasing rules; 1.0f gives
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(at, bits);
}

// Writes length, capacity and hash as 16-bit words at 0, 2 and 4, and the text from byte 8. The
// text has to be shorter than the capacity, and the room freshly appended, because the terminator
// is not written but left over from the zeroed bytes.
void CDumpBuffer::PutKey(size_t at, std::string_view text, uint16_t capacity)
{
    uint16_t hash = 0;
    // Only keys of the common capacity get a hash; package lists keep 0 in that word.
    if (capacity == kKeyCapacity) {
        zj::res::CAssetKey key;
        key.AssignN(zj::res::kNarrow, text.data(), text.size());
        hash = key.ComputeHash(zj::res::kNarrow);
    }
    const auto length = static_cast<uint16_t>(text.size());
    m_bytes[at] = static_cast<uint8_t>(length);
    m_bytes[at + 1] = static_cast<uint8_t>(length >> 8);
    m_bytes[at + 2] = static_cast<uint8_t>(capacity);
    m_bytes[at + 3] = static_cast<uint8_t>(capacity >> 8);
    m_bytes[at + 4] = static_cast<uint8_t>(hash);
    m_bytes[at + 5] = static_cast<uint8_t>(hash >> 8);
    std::memcpy(&m_bytes[at + 8], text.data(), text.size());
}

zj::fs::CDataBlock CDumpBuffer::TakeBlock()
{
    // Ownership of the array passes to the block, whose kind marks it as a heap array. Its size is
    // the used part and not the capacity, so it is read before m_size is cleared.
    const zj::fs::CDataBlock block{m_bytes.release(), static_cast<uint32_t>(m_size), zj::fs::kBlockHeapArray};
    m_capacity = std::min(kInitialCapacity, m_limit);
    // A fresh zeroed array replaces the released one, so the buffer can be filled again from
    // offset 0.
    m_bytes.reset(new uint8_t[m_capacity]());
    m_size = 0;
    return block;
}

// The folder has to be empty or end in a separator, as FolderOf returns it, because scene names
// are appended directly. The file name serves only for log messages. On failure *out is not
// touched.
bool BuildLevelDump(const zj::core::CSettingsGroup& document, const std::u16string& folder, const std::string& file,
                    zj::fs::CDataBlock* out)
{
    CLevelConverter converter(folder, file);
    if (!converter.Convert(document))
        return false;
    *out = converter.TakeBlock();
    return true;
}

std::u16string FolderOf(const std::u16string& path)
{
    // Either kind of slash counts, and the last one is kept: "levels/a.xml" gives "levels/", while
    // "a.xml" gives an empty folder.
    const size_t separator = path.find_last_of(u"/\\");
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

} // namespace qe::dump
