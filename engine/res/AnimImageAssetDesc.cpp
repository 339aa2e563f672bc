/*
 * Reads animated image descriptions from XML, completes them and converts them to and from a
 * fixed-size binary record. While parsing, "frames", "sequence" and "initial_frame_size" elements
 * are handed to members of the description, which fill themselves from their attributes and
 * children. Finalize then fills in missing sizes and computes texture rectangles and the total
 * time, which the record stores along with the parsed values. Frames and sequence items live in
 * fixed arrays with a count, and code that loops up to a count relies on it staying within the
 * array.
 */
#include "engine/res/AnimImageAssetDesc.h"

#include "engine/core/Log.h"
#include "engine/res/XmlNumbers.h"

namespace zj::res {

namespace {

// Animated record layout, after the image record.
constexpr size_t kImageReferenceAt = CImageAssetDesc::kRecordSize;
// Each offset builds on the one before, so changing one size moves everything after it. For
// example, 64 parts of 20 bytes starting at 680 end at 1960, where the rectangles begin.
constexpr size_t kPartsHeaderAt = kImageReferenceAt + kKeyRecordSize;
constexpr size_t kPartsAt = kPartsHeaderAt + 8;
constexpr size_t kPartSize = 20;
constexpr size_t kFrameRectsAt = kPartsAt + CXmlAnimPartsV2::kMaxParts * kPartSize;
constexpr size_t kRectSize = 16;
constexpr size_t kFrameSizeAt = kFrameRectsAt + CXmlAnimPartsV2::kMaxParts * kRectSize;
constexpr size_t kInitialFrameSizeAt = kFrameSizeAt + kPairRecordSize;
constexpr size_t kPartCountAt = kInitialFrameSizeAt + kPairRecordSize;
constexpr size_t kSequenceHeaderAt = kPartCountAt + 4;
constexpr size_t kItemsAt = kSequenceHeaderAt + 8;
constexpr size_t kItemSize = 12;
constexpr size_t kPlayTypeAt = kItemsAt + CXmlAnimSequence::kMaxItems * kItemSize;
constexpr size_t kItemCountAt = kPlayTypeAt + 2;
constexpr size_t kTotalTimeAt = kItemCountAt + 2;
constexpr size_t kAnimFinalizedAt = kTotalTimeAt + 4;
constexpr size_t kPerFrameSizeAt = kAnimFinalizedAt + 4;
// These checks pin the stored layout: a changed limit or field size stops the build instead of
// silently moving the fields of existing records.
static_assert(kImageReferenceAt == 576 && kPartsHeaderAt == 672 && kPartsAt == 680 && kFrameRectsAt == 1960);
static_assert(kFrameSizeAt == 2984 && kInitialFrameSizeAt == 2996 && kPartCountAt == 3008);
static_assert(kSequenceHeaderAt == 3012 && kItemsAt == 3020 && kPlayTypeAt == 6092 && kItemCountAt == 6094);
static_assert(kTotalTimeAt == 6096 && kAnimFinalizedAt == 6100 && kPerFrameSizeAt == 6104);
static_assert(kPerFrameSizeAt + 4 == CAnimImageAssetDescV3::kRecordSize);

// Offsets inside one stored frame part (after 8 bytes without data).
constexpr size_t kPartXAt = 8;
constexpr size_t kPartYAt = 10;
constexpr size_t kPartWidthAt = 12;
constexpr size_t kPartHeightAt = 14;
constexpr size_t kPartDrawXAt = 16;
constexpr size_t kPartDrawYAt = 18;
static_assert(kPartDrawYAt + 2 == kPartSize);

struct PlayTypeName {
    std::string_view name;
    AnimPlayType type;
};

constexpr PlayTypeName kPlayTypes[] = {
    {"once", kPlayOnce},
    {"loop", kPlayLoop},
    {"pingpong", kPlayPingPong},
    {"backward loop", kPlayBackwardLoop},
    {"backward pingpong", kPlayBackwardPingPong},
};

// Returns a reference so that SetImageDescLookup can assign through it and Finalize can read the
// same variable.
ImageDescLookup& Lookup()
{
    static ImageDescLookup lookup = nullptr;
    return lookup;
}

// Hands a child "frame" to the next of the items, cleared; past the last one the pass
// stops after message (with the limit).
template <typename Item, size_t N, typename Count>
bool TakeNextFrame(XmlElementStack stack, int depth, XmlHandlerEntry& out, Item (&items)[N], Count& count,
                   const char* message)
{
    // Other elements are accepted without a handler and use up no slot.
    if (ElementName(stack, depth) != "frame")
        return true;
    // With N = 64, the 64th frame arrives with count 63 and is stored; the 65th finds count 64 and
    // ends the pass.
    if (count >= N) {
        zj::core::GetLog().Write("res", 3, message, static_cast<int>(N));
        return false;
    }
    // The handler is a pointer into the caller's array, so the frame's attributes land directly in
    // their final place. The count goes up before they are read, so a frame without attributes
    // still counts, with default values.
    Item& item = items[count++];
    item = Item();
    out.Set(&item, "frame");
    return true;
}

// 0 is the default of a side that was never set, and 0xFFFF is what -1 becomes when it is cast to
// uint16_t.
bool IsMissingSide(uint16_t side)
{
    return side == 0 || side == 0xFFFF;
}

// Turns pixels into fractions of the image. A part with x 32 and width 32 in an image 128 wide
// gets left 0.25 and right 0.5. Neither side of the image may be 0, which FinalizeFrames checks
// before it calls this.
CTexRect FrameRect(const CXmlAnimPart& part, const CXmlSize& image)
{
    const float width = image.width;
    const float height = image.height;
    return CTexRect{part.x / width, part.y / height, (part.x + part.width) / width, (part.y + part.height) / height};
}

} // namespace

void SetImageDescLookup(ImageDescLookup lookup)
{
    Lookup() = lookup;
}

bool CXmlAnimPart::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    // The value is converted before the name is known, so unknown attributes are converted too and
    // then ignored. The casts below keep the low 16 bits: 70000 would be stored as 4464.
    const int32_t number = ReadXmlInteger(value);
    if (name == "x")
        x = static_cast<int16_t>(number);
    else if (name == "y")
        y = static_cast<int16_t>(number);
    else if (name == "width")
        width = static_cast<uint16_t>(number);
    else if (name == "height")
        height = static_cast<uint16_t>(number);
    else if (name == "draw_x")
        drawX = static_cast<int16_t>(number);
    else if (name == "draw_y")
        drawY = static_cast<int16_t>(number);
    return true;
}

bool CXmlAnimPart::operator==(const CXmlAnimPart& other) const
{
    return x == other.x && y == other.y && width == other.width && height == other.height && drawX == other.drawX &&
           drawY == other.drawY;
}

bool CXmlAnimPartsV2::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "width")
        frameSize.width = static_cast<uint16_t>(ReadXmlInteger(value));
    else if (name == "height")
        frameSize.height = static_cast<uint16_t>(ReadXmlInteger(value));
    return true;
}

bool CXmlAnimPartsV2::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    return TakeNextFrame(stack, depth, out, parts, count, "Too much frames, %d max");
}

// The initial frame size comes from an element of its own that may stand before "frames". Clearing
// it here would lose it, because OnDescChildElement calls this when "frames" opens.
void CXmlAnimPartsV2::Clear()
{
    frameSize = CXmlSize();
    // All slots are reset, not just the used ones, because EncodeFields writes every slot whatever
    // the count is.
    for (uint32_t i = 0; i < kMaxParts; ++i) {
        parts[i] = CXmlAnimPart();
        rects[i] = CTexRect();
    }
    count = 0;
}

// Compares used slots only. Equal counts are checked first, so the loop bound holds for both
// sides.
bool CXmlAnimPartsV2::IsEqual(const CXmlAnimPartsV2& other) const
{
    if (count != other.count)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(parts[i] == other.parts[i]))
            return false;
    }
    return true;
}

bool CXmlAnimSequenceItem::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "number")
        number = static_cast<uint16_t>(ReadXmlInteger(value));
    else if (name == "delay")
        delay = static_cast<uint16_t>(ReadXmlInteger(value));
    return true;
}

bool CXmlAnimSequence::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name != "type")
        return true;
    // The match is exact and case-sensitive. An unknown name leaves the type as it was, which is
    // kPlayOnce after Clear.
    for (const PlayTypeName& play : kPlayTypes) {
        if (play.name == value)
            type = play.type;
    }
    return true;
}

bool CXmlAnimSequence::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    return TakeNextFrame(stack, depth, out, items, count, "Too much frames in the sequence, %d max");
}

void CXmlAnimSequence::Clear()
{
    type = kPlayOnce;
    for (CXmlAnimSequenceItem& item : items)
        item = CXmlAnimSequenceItem();
    count = 0;
    totalTime = 0;
}

bool CXmlAnimSequence::IsEqual(const CXmlAnimSequence& other) const
{
    if (count != other.count || type != other.type || totalTime != other.totalTime)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        if (items[i].number != other.items[i].number || items[i].delay != other.items[i].delay)
            return false;
    }
    return true;
}

CAnimImageAssetDescV3::CAnimImageAssetDescV3(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                                             const zj::core::CKeyString* wantedProfile)
    : CImageAssetDesc(type, id, wantedProfile)
{
}

bool CAnimImageAssetDescV3::OnAttribute(XmlElementStack stack, int depth, std::string_view name,
                                        std::string_view value, bool utf8)
{
    // The root element of an animation data document carries nothing for the description.
    if (m_loadingAnimationData)
        return true;
    return CImageAssetDesc::OnAttribute(stack, depth, name, value, utf8);
}

// Both attributes handled here are still passed on to the base class, whose result decides whether
// parsing goes on.
bool CAnimImageAssetDescV3::OnDescAttribute(XmlElementStack stack, int depth, std::string_view name,
                                            std::string_view value, bool utf8)
{
    if (name == "file")
        ReadFile(0, value);
    else if (name == "image")
        ReadKeyStringValue(value, m_imageReference);
    return CImageAssetDesc::OnDescAttribute(stack, depth, name, value, utf8);
}

bool CAnimImageAssetDescV3::OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    const std::string_view name = ElementName(stack, depth);
    if (name == "frames") {
        // Clearing first means that a repeated element, or one from an animation data document,
        // replaces the earlier frames instead of adding to them.
        m_frameParts.Clear();
        out.Set(&m_frameParts, name);
    } else if (name == "sequence") {
        m_sequence.Clear();
        out.Set(&m_sequence, name);
    } else if (name == "initial_frame_size") {
        m_frameParts.initialFrameSize = CXmlSize();
        out.Set(&m_frameParts.initialFrameSize, name);
    } else if (!m_loadingAnimationData) {
        // In an animation data document other elements are skipped without a handler, so they
        // cannot change the image part of the description.
        return CImageAssetDesc::OnDescChildElement(stack, depth, out);
    }
    return true;
}

// The initial frame size needs its own reset because Clear on the frame parts leaves it alone.
void CAnimImageAssetDescV3::ResetValues()
{
    m_imageReference.Clear(kNarrow);
    m_frameParts.Clear();
    m_frameParts.initialFrameSize = CXmlSize();
    m_sequence.Clear();
    CImageAssetDesc::ResetValues();
}

// Parses a second document into this same object, with m_loadingAnimationData changing how
// OnAttribute and OnDescChildElement react. Handlers write straight into the members, so elements
// read before a failure stay. Call it before Finalize: once m_animFinalized is set, Finalize
// returns at once and new frames would get no rectangles.
bool CAnimImageAssetDescV3::LoadAnimationData(const zj::fs::CDataBlock& data)
{
    static const CAssetKey kRoot("AnimationData");
    const uint32_t savedFlags = GetFlags();
    m_loadingAnimationData = true;
    SetFlags(savedFlags | kReading);
    const zj::core::Result result = Load(*this, kRoot, data);
    // Flags and mode are put back before the result is checked, so a failed load leaves neither of
    // them changed.
    SetFlags(savedFlags);
    m_loadingAnimationData = false;
    if (result != zj::core::kResultOk) {
        LogError("Can not load animation data for asset '%s'.");
        return false;
    }
    return true;
}

// The order matters: geometry copied from the referenced image must be there before FinalizeImage,
// and FinalizeFrames needs the resulting image size to scale the rectangles. If no lookup is
// installed or the image is not found, the description's own geometry is used.
void CAnimImageAssetDescV3::Finalize()
{
    if (m_animFinalized)
        return;
    const ImageDescLookup lookup = Lookup();
    if (m_imageReference.GetLength() != 0 && lookup != nullptr) {
        if (const CImageAssetDesc* image = lookup(m_imageReference))
            CopyGeometry(*image);
    }
    // A true result keeps FinalizeFrames from logging the declaration error for a zero-sized
    // image.
    const bool reported = FinalizeImage();
    FinalizeFrames(reported);

    // Delays of 50, 50 and 100 give a total of 200. Even 256 items of 65535 add up to 16776960,
    // which fits easily in 32 bits.
    uint32_t total = 0;
    for (uint16_t i = 0; i < m_sequence.count; ++i)
        total += m_sequence.items[i].delay;
    m_sequence.totalTime = total;
    // A zero total is replaced by 100, all of it given to the first item so that delays and total
    // agree. Slot 0 exists even when the sequence is empty, so the write stays inside the array
    // while the count remains 0.
    if (total == 0) {
        LogError("Animated texture has wrong animation time: \"%s\"");
        m_sequence.totalTime = 100;
        m_sequence.items[0].delay = 100;
    }
    m_animFinalized = true;
}

// Must run only once per description. A second pass would take the sizes filled in below for the
// frames' own and set m_perFrameSize, which the m_animFinalized check in Finalize prevents.
void CAnimImageAssetDescV3::FinalizeFrames(bool reported)
{
    CXmlSize& frameSize = m_frameParts.frameSize;
    // One missing side replaces both: 64 by 0 becomes 32 by 32, not 64 by 32.
    if (IsMissingSide(frameSize.width) || IsMissingSide(frameSize.height)) {
        LogError("Animated texture has incomplete declaration: \"%s\"");
        frameSize = CXmlSize(kDefaultFrameSide, kDefaultFrameSide);
    }
    // Fewer than two frames or two steps is only logged; the description is still completed.
    if (m_frameParts.count < 2 || m_sequence.count < 2)
        LogError("Animated texture has incomplete declaration: \"%s\"");
    // This comes after the repair above, so the fallback is never a size with a missing side.
    if (m_frameParts.initialFrameSize.IsEmpty())
        m_frameParts.initialFrameSize = frameSize;

    // Frames of a zero-sized image cannot be scaled: they cover the whole texture.
    const bool scalable = !GetImageSize().IsEmpty();
    if (!scalable && m_frameParts.count > 0 && !reported)
        LogDeclarationError();
    for (uint32_t i = 0; i < m_frameParts.count; ++i) {
        CXmlAnimPart& part = m_frameParts.parts[i];
        // A frame has its own size only if both sides are set; 10 by 0 takes the common size for
        // both. One such frame is enough to make HasFrameParts true for the whole image.
        if (part.width != 0 && part.height != 0) {
            m_perFrameSize = true;
        } else {
            part.width = frameSize.width;
            part.height = frameSize.height;
        }
        m_frameParts.rects[i] = scalable ? FrameRect(part, GetImageSize()) : CTexRect{0, 0, 1, 1};
    }
}

// A description that is not finalized or not owned equals nothing, not even itself, because
// rectangles, sizes and total time are settled only by Finalize. The cast gives null for other
// description types, which makes them unequal.
bool CAnimImageAssetDescV3::IsEqual(const CXmlAssetDesc& other) const
{
    const auto* anim = dynamic_cast<const CAnimImageAssetDescV3*>(&other);
    return anim != nullptr && m_animFinalized && anim->m_animFinalized && IsOwned() && anim->IsOwned() &&
           IsImageEqual(*anim) && m_perFrameSize == anim->m_perFrameSize &&
           m_frameParts.IsEqual(anim->m_frameParts) && m_sequence.IsEqual(anim->m_sequence) &&
           m_imageReference.Equals(kNarrow, anim->m_imageReference);
}

// Unused slots are written as well, so every field has the same offset in every record. Part 1
// starts at 680 + 20 = 700 and its x lies at 708; its rectangle starts at 1960 + 16 = 1976.
void CAnimImageAssetDescV3::EncodeFields(CRecordWriter& writer) const
{
    CImageAssetDesc::EncodeFields(writer);
    writer.PutKey(kImageReferenceAt, m_imageReference);
    for (uint32_t i = 0; i < CXmlAnimPartsV2::kMaxParts; ++i) {
        const CXmlAnimPart& part = m_frameParts.parts[i];
        const size_t at = kPartsAt + i * kPartSize;
        writer.PutI16(at + kPartXAt, part.x);
        writer.PutI16(at + kPartYAt, part.y);
        writer.PutU16(at + kPartWidthAt, part.width);
        writer.PutU16(at + kPartHeightAt, part.height);
        writer.PutI16(at + kPartDrawXAt, part.drawX);
        writer.PutI16(at + kPartDrawYAt, part.drawY);
        const CTexRect& rect = m_frameParts.rects[i];
        const size_t rectAt = kFrameRectsAt + i * kRectSize;
        writer.PutF32(rectAt, rect.left);
        writer.PutF32(rectAt + 4, rect.top);
        writer.PutF32(rectAt + 8, rect.right);
        writer.PutF32(rectAt + 12, rect.bottom);
    }
    writer.PutPair(kFrameSizeAt, m_frameParts.frameSize.width, m_frameParts.frameSize.height);
    writer.PutPair(kInitialFrameSizeAt, m_frameParts.initialFrameSize.width, m_frameParts.initialFrameSize.height);
    writer.PutU32(kPartCountAt, m_frameParts.count);
    for (uint32_t i = 0; i < CXmlAnimSequence::kMaxItems; ++i) {
        const size_t at = kItemsAt + i * kItemSize;
        writer.PutU16(at + kPairFirstAt, m_sequence.items[i].number);
        writer.PutU16(at + kPairSecondAt, m_sequence.items[i].delay);
    }
    writer.PutU16(kPlayTypeAt, m_sequence.type);
    writer.PutU16(kItemCountAt, m_sequence.count);
    writer.PutU32(kTotalTimeAt, m_sequence.totalTime);
    writer.PutU32(kAnimFinalizedAt, m_animFinalized ? 1 : 0);
    writer.PutU32(kPerFrameSizeAt, m_perFrameSize ? 1 : 0);
}

// Mirrors EncodeFields field by field, so a change to one needs the same change in the other. All
// slots are read before the counts are checked, which is fine because these loops run to the fixed
// limits.
void CAnimImageAssetDescV3::DecodeFields(CRecordReader& reader)
{
    CImageAssetDesc::DecodeFields(reader);
    reader.Key(kImageReferenceAt, m_imageReference);
    for (uint32_t i = 0; i < CXmlAnimPartsV2::kMaxParts; ++i) {
        CXmlAnimPart& part = m_frameParts.parts[i];
        const size_t at = kPartsAt + i * kPartSize;
        part.x = reader.I16(at + kPartXAt);
        part.y = reader.I16(at + kPartYAt);
        part.width = reader.U16(at + kPartWidthAt);
        part.height = reader.U16(at + kPartHeightAt);
        part.drawX = reader.I16(at + kPartDrawXAt);
        part.drawY = reader.I16(at + kPartDrawYAt);
        const size_t rectAt = kFrameRectsAt + i * kRectSize;
        m_frameParts.rects[i] =
            CTexRect{reader.F32(rectAt), reader.F32(rectAt + 4), reader.F32(rectAt + 8), reader.F32(rectAt + 12)};
    }
    m_frameParts.frameSize = CXmlSize(reader.PairFirst(kFrameSizeAt), reader.PairSecond(kFrameSizeAt));
    m_frameParts.initialFrameSize =
        CXmlSize(reader.PairFirst(kInitialFrameSizeAt), reader.PairSecond(kInitialFrameSizeAt));
    m_frameParts.count = reader.U32(kPartCountAt);
    for (uint32_t i = 0; i < CXmlAnimSequence::kMaxItems; ++i) {
        const size_t at = kItemsAt + i * kItemSize;
        m_sequence.items[i].number = reader.U16(at + kPairFirstAt);
        m_sequence.items[i].delay = reader.U16(at + kPairSecondAt);
    }
    m_sequence.type = reader.U16(kPlayTypeAt);
    m_sequence.count = reader.U16(kItemCountAt);
    m_sequence.totalTime = reader.U32(kTotalTimeAt);
    // A record stored as finalized brings its rectangles and total time with it, and Finalize then
    // leaves them as they are.
    m_animFinalized = reader.U32(kAnimFinalizedAt) != 0;
    m_perFrameSize = reader.U32(kPerFrameSizeAt) != 0;
    // Counts index the fixed arrays: a count past them is damage, not data.
    if (m_frameParts.count > CXmlAnimPartsV2::kMaxParts) {
        reader.Fail("frame part count " + std::to_string(m_frameParts.count) + " past the limit");
        // With the count at 0, loops such as those in Finalize and IsEqual stay inside the array
        // even if the object is used after the failure.
        m_frameParts.count = 0;
    }
    if (m_sequence.count > CXmlAnimSequence::kMaxItems) {
        reader.Fail("sequence item count " + std::to_string(m_sequence.count) + " past the limit");
        m_sequence.count = 0;
    }
}

} // namespace zj::res
