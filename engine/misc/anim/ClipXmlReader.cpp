/*
 * Turns clip XML into one contiguous block of binary records. The tokenizer calls three callbacks
 * that share a ClipParseState: an element start opens a record or an entry inside it, attributes
 * fill what is open, and the element end closes it. A record is built in place just past the
 * finished data and joins header->totalSize only when its element ends. Its variable parts must
 * arrive in a fixed order, path points, keypoints, sound points, then markers, because their
 * offsets are computed from the counts. A refusal sets failed, which ParseClipXml checks before it
 * copies the result out.
 */
#include "engine/misc/anim/ClipXmlReader.h"

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/core/Unicode.h"
#include "engine/diag/MessageBox.h"
#include "engine/res/XmlNumbers.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zj::misc::anim {

namespace {

using std::string_view;

// An attribute value is used up to one byte less than this, so at most 1023 bytes.
constexpr size_t kValueBufferSize = 1024;
constexpr ClipColor kOpaqueWhite{255, 255, 255, 255};

ClipParseState& State(void* state) { return *static_cast<ClipParseState*>(state); }

// The array is indexed by nesting depth, so the entry at depth is the element being handled.
string_view ElementName(const zj::core::CXmlElementRecord* elements, int depth)
{
    return string_view(elements[depth].name, elements[depth].nameLength);
}

// Ends the parse with a reason on "xml".
bool Refuse(ClipParseState& state, const char* reason)
{
    zj::core::GetLog().Write("xml", 3, "ClipsXmlParser - %s", reason);
    state.failed = true;
    return false;
}

// Ends the parse with one of the reader's limit messages in a message box.
bool RefuseLimit(ClipParseState& state, const char* message)
{
    zj::core::ShowMessageBox(3, "Error", "%s", message);
    state.failed = true;
    return false;
}

// True when the data, grown by more bytes and still to be terminated, fits the buffer.
bool Fits(const ClipParseState& state, uint32_t more)
{
    // An open record is not yet part of totalSize, so its size is added separately. The terminator
    // is reserved on each check, which lets the end of "Clip" write it without another test, and
    // the 64-bit sum cannot wrap.
    const uint64_t open = state.record != nullptr ? state.record->size : 0;
    return uint64_t{state.header->totalSize} + open + more + kClipTerminatorSize <= kClipWorkBufferSize;
}

bool RefuseSize(ClipParseState& state)
{
    return Refuse(state, "clip data larger than 1048576 bytes, aborting");
}

// At most one of the four is set at a time, because StartChild refuses a new entry while another
// is open.
bool ChildOpen(const ClipParseState& state)
{
    return state.keypoint != nullptr || state.soundPoint != nullptr || state.marker != nullptr
        || state.pathPoint != nullptr;
}

bool StartClip(ClipParseState& state)
{
    if (state.header != nullptr)
        return Refuse(state, "a second Clip element, aborting");
    // The buffer is still zero: it is value-initialised and only one "Clip" is read.
    state.header = reinterpret_cast<ClipDataHeader*>(state.buffer);
    // The total doubles as the write position, so the first record lands directly behind the
    // header.
    state.header->totalSize = kClipHeaderSize;
    state.clipOpen = true;
    return true;
}

// Sets the capacity alone. Text, length and hash rely on the bytes beneath being zero already,
// which makes the key an empty string with room for N - 1 bytes.
template <size_t N>
void InitKey(ClipKeyStringRecord<N>& key)
{
    key.capacity = N;
}

// Writes just the defaults that differ from zero and depends on untouched, zeroed buffer behind
// the finished data. A field without a default here, such as visible, therefore stays 0 unless its
// attribute is given.
void InitRecord(ClipObjectRecord* record, uint32_t kind)
{
    record->kind = kind;
    record->size = ClipRecordFixedSize(kind);
    InitKey(record->id);
    InitKey(record->path);
    record->color = kOpaqueWhite;
    // The keys behind the common part differ by kind, and each needs its capacity set even if its
    // attribute never appears. A path has no further key.
    switch (kind) {
    case kClipKindImage:
        InitKey(reinterpret_cast<ClipImageRecord*>(record)->imageId);
        break;
    case kClipKindParticle:
        InitKey(reinterpret_cast<ClipParticleRecord*>(record)->particleId);
        break;
    case kClipKindClip:
        InitKey(reinterpret_cast<ClipNestedClipRecord*>(record)->clipId);
        break;
    case kClipKindText: {
        auto* text = reinterpret_cast<ClipTextRecord*>(record);
        InitKey(text->font);
        InitKey(text->background);
        InitKey(text->text);
        text->backgroundColor = kOpaqueWhite;
        break;
    }
    default:
        break;
    }
}

bool StartObject(ClipParseState& state, uint32_t kind, int depth)
{
    // This test comes first because an open clip guarantees the header that Fits and the write
    // position below depend on.
    if (!state.clipOpen)
        return Refuse(state, "object element outside the Clip element, aborting");
    // Objects cannot nest: the open record is still growing at the end of the data, where a second
    // one would have to start.
    if (state.record != nullptr)
        return Refuse(state, "object element inside another object, aborting");
    if (!Fits(state, ClipRecordFixedSize(kind)))
        return RefuseSize(state);
    auto* record = reinterpret_cast<ClipObjectRecord*>(state.buffer + state.header->totalSize);
    InitRecord(record, kind);
    state.record = record;
    // Remembered so that attributes and the closing tag of deeper elements are not taken for the
    // object's own.
    state.recordDepth = depth;
    return true;
}

unsigned char* RecordBytes(ClipObjectRecord* record) { return reinterpret_cast<unsigned char*>(record); }

// A new cleared entry of size bytes at offset in the record, which grows by it.
unsigned char* AppendEntry(ClipObjectRecord* record, uint32_t offset, uint32_t size)
{
    // The offset must be the current end of the record, since size simply grows by the new entry.
    // The callers see to this by enforcing the order of entries, and they call Fits beforehand.
    unsigned char* entry = RecordBytes(record) + offset;
    std::memset(entry, 0, size);
    record->size += size;
    return entry;
}

constexpr const char* kKeypointLimit = "ClipsXmlParser - clip can't have more than 255 keypoints, aborting";
constexpr const char* kSoundPointLimit = "ClipsXmlParser - clip can't have more than 255 soundpoints, aborting";
constexpr const char* kPathPointLimit = "ClipsXmlParser - path can't have more than 255 points, aborting";

// Distance in bytes from the start of the record to its first keypoint, taken from
// GetClipRecordKeypoints so that the layout is not worked out a second time here.
uint32_t KeypointOffset(ClipObjectRecord* record)
{
    return static_cast<uint32_t>(
        reinterpret_cast<unsigned char*>(GetClipRecordKeypoints(record)) - RecordBytes(record));
}

bool StartKeypoint(ClipParseState& state)
{
    ClipObjectRecord* record = state.record;
    // Keypoints lie before both other lists, so a late one would be written over entries already
    // stored.
    if (record->soundPointCount != 0 || record->markerCount != 0)
        return Refuse(state, "kp after sd or kpid, aborting");
    if (record->keypointCount >= kClipMaxEntries)
        return RefuseLimit(state, kKeypointLimit);
    if (!Fits(state, sizeof(ClipKeypoint)))
        return RefuseSize(state);
    const uint32_t offset = KeypointOffset(record) + sizeof(ClipKeypoint) * record->keypointCount;
    state.keypoint = reinterpret_cast<ClipKeypoint*>(AppendEntry(record, offset, sizeof(ClipKeypoint)));
    ++record->keypointCount;
    return true;
}

// A sound point (marker false) or a marker, after the keypoints and the sound points.
bool StartTimedId(ClipParseState& state, bool marker)
{
    ClipObjectRecord* record = state.record;
    // Markers lie behind the sound points, so a sound point after a marker would be written over
    // the first marker.
    if (!marker && record->markerCount != 0)
        return Refuse(state, "sd after kpid, aborting");
    // The counts are single bytes, so the limit has to be tested before the increment or a full
    // count would wrap to 0.
    uint8_t& count = marker ? record->markerCount : record->soundPointCount;
    // Sound points and markers are counted separately, each up to the limit, but share one
    // message.
    if (count >= kClipMaxEntries)
        return RefuseLimit(state, kSoundPointLimit);
    if (!Fits(state, sizeof(ClipTimedId)))
        return RefuseSize(state);
    // Number of timed entries to skip. With two sound points and one marker stored, the next
    // marker skips three and takes the fourth slot.
    const uint32_t before = uint32_t{record->soundPointCount} + (marker ? record->markerCount : 0);
    const uint32_t offset = KeypointOffset(record) + sizeof(ClipKeypoint) * record->keypointCount
        + sizeof(ClipTimedId) * before;
    auto* entry = reinterpret_cast<ClipTimedId*>(AppendEntry(record, offset, sizeof(ClipTimedId)));
    // The new entry was just cleared, so its key has no capacity until this call.
    InitKey(entry->id);
    ++count;
    (marker ? state.marker : state.soundPoint) = entry;
    return true;
}

bool StartPathPoint(ClipParseState& state)
{
    ClipObjectRecord* record = state.record;
    // The cast below holds for path records only; other kinds have no point list.
    if (record->kind != kClipKindPath)
        return Refuse(state, "p in an object that is not a path, aborting");
    // Points lie between the fixed part of the path and its keypoints, so one added later would be
    // written over the entries that follow.
    if (record->keypointCount != 0 || record->soundPointCount != 0 || record->markerCount != 0)
        return Refuse(state, "p after kp, sd or kpid, aborting");
    auto* path = reinterpret_cast<ClipPathRecord*>(record);
    if (path->pointCount >= kClipMaxEntries)
        return RefuseLimit(state, kPathPointLimit);
    if (!Fits(state, sizeof(ClipPathPointRecord)))
        return RefuseSize(state);
    // With two points stored, the third starts two point sizes behind the fixed part of the path
    // record.
    const uint32_t offset = sizeof(ClipPathRecord) + sizeof(ClipPathPointRecord) * path->pointCount;
    state.pathPoint =
        reinterpret_cast<ClipPathPointRecord*>(AppendEntry(record, offset, sizeof(ClipPathPointRecord)));
    ++path->pointCount;
    return true;
}

bool StartChild(ClipParseState& state, string_view name, int depth)
{
    if (state.record == nullptr)
        return Refuse(state, "keypoint, sound, marker or path point outside an object, aborting");
    if (ChildOpen(state))
        return Refuse(state, "keypoint, sound, marker or path point inside another one, aborting");
    // Lets the attribute and end callbacks recognise the element that opened the entry. If the
    // start below is refused the whole parse fails, so the value left here does no harm.
    state.childDepth = depth;
    if (name == "kp")
        return StartKeypoint(state);
    if (name == "sd")
        return StartTimedId(state, false);
    if (name == "kpid")
        return StartTimedId(state, true);
    // What remains is "p", since the caller lets through only the four names of IsChildName.
    return StartPathPoint(state);
}

// The object kind an element starts, 0 for none.
uint32_t ObjectKind(string_view name, int depth)
{
    // The comparisons are case-sensitive, which keeps a nested "clip" object apart from the root
    // element "Clip".
    if (name == "image")
        return kClipKindImage;
    if (name == "particle")
        return kClipKindParticle;
    if (name == "clip")
        return kClipKindClip;
    if (name == "text")
        return kClipKindText;
    // At another depth a "path" element is no object and is skipped like an unknown one.
    if (name == "path" && depth == 1)
        return kClipKindPath;
    return 0;
}

bool IsChildName(string_view name) { return name == "kp" || name == "sd" || name == "kpid" || name == "p"; }

// Attribute values.

bool ReadBool(string_view value) { return value == "true"; }

// A colour: the 32-bit pattern of a signed or unsigned decimal (so -1 is white).
ClipColor ReadColor(string_view value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    uint64_t magnitude = 0;
    // Reading stops at the first character that is not a digit; without digits the pattern is 0.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(value[i] - '0');
        // Clamping on each round also keeps the 64-bit value from wrapping, however many digits
        // follow.
        if (magnitude > 0xFFFFFFFFu)
            magnitude = 0xFFFFFFFFu; // out of range holds at the largest pattern
    }
    // Unsigned negation gives the two's complement pattern: -16777216 becomes 0xFF000000.
    const uint32_t pattern = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude))
                                      : static_cast<uint32_t>(magnitude);
    return ClipColor::FromColor(zj::graphics::CColor(pattern));
}

// Up to count floats separated by blanks; the missing ones stay as they are (zero).
void ReadFloats(string_view value, float* out, size_t count)
{
    size_t at = 0;
    // For a count of 2, "10 20" fills both values, while "10" fills the first and returns with the
    // second untouched.
    for (size_t n = 0; n < count; ++n) {
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t' || value[at] == '\n' || value[at] == '\r'))
            ++at;
        if (at >= value.size())
            return;
        // Blanks are the only separators, so "1,2" would go to ReadXmlFloat as a single piece.
        size_t end = at;
        while (end < value.size() && value[end] != ' ' && value[end] != '\t' && value[end] != '\n' && value[end] != '\r')
            ++end;
        out[n] = zj::res::ReadXmlFloat(value.substr(at, end - at));
        at = end;
    }
}

// Assigns value (cut on a character boundary to the capacity) with its hash.
template <size_t N>
void StoreKey(ClipKeyStringRecord<N>& key, string_view value, string_view attribute)
{
    // An embedded zero byte ends the value, so the stored length agrees with the text read as a C
    // string.
    size_t count = value.size();
    if (const void* nul = std::memchr(value.data(), 0, count))
        count = static_cast<size_t>(static_cast<const char*>(nul) - value.data());
    // One byte of the capacity stays free for the terminating zero.
    if (count > N - 1) {
        count = zj::core::Utf8CutPoint(value.data(), count, N - 1);
        zj::core::GetLog().Write("xml", 2, "ClipsXmlParser - value of attribute \"%.*s\" cut to %zu bytes",
            static_cast<int>(attribute.size()), attribute.data(), count);
    }
    // Clearing the whole field supplies the terminator and removes the rest of a longer earlier
    // value.
    std::memset(key.text, 0, N);
    std::memcpy(key.text, value.data(), count);
    key.length = static_cast<uint16_t>(count);
    key.capacity = N;
    key.zero = 0;
    key.hash = 0;
    // Comes last because the text and length must be in place before the hash is computed. The
    // cast requires the record to keep the same layout as CKeyString.
    reinterpret_cast<zj::core::CKeyString*>(&key)->ComputeHash(zj::core::CKeyString::kNarrow);
}

void ApplyRootAttribute(ClipDataHeader* header, string_view name, string_view value)
{
    if (name == "absolute_transform") {
        // Only "true" sets the bit; another value leaves the flags as they are.
        if (ReadBool(value))
            header->flags |= kClipFlagAbsoluteTransform;
    } else if (name == "x") {
        header->x = zj::res::ReadXmlFloat(value);
    } else if (name == "y") {
        header->y = zj::res::ReadXmlFloat(value);
    } else if (name == "w") {
        header->w = zj::res::ReadXmlFloat(value);
    } else if (name == "h") {
        header->h = zj::res::ReadXmlFloat(value);
    }
}

void ApplyKeypointAttribute(ClipKeypoint* keypoint, string_view name, string_view value)
{
    if (name == "t") {
        keypoint->time = zj::res::ReadXmlInteger(value);
    } else if (name == "p") {
        // Starting from the current values means that a single number changes x and keeps y.
        float point[2] = {keypoint->x, keypoint->y};
        ReadFloats(value, point, 2);
        keypoint->x = point[0];
        keypoint->y = point[1];
    } else if (name == "k") {
        keypoint->pathParameter = zj::res::ReadXmlFloat(value);
    } else if (name == "py") {
        ReadFloats(value, keypoint->corners, 8);
    } else if (name == "a") {
        keypoint->angle = zj::res::ReadXmlFloat(value);
    } else if (name == "c") {
        keypoint->color = ReadColor(value);
    } else if (name == "fl") {
        keypoint->flip = zj::res::ReadXmlInteger(value);
    } else if (name == "cf") {
        keypoint->controlFlags = zj::res::ReadXmlInteger(value);
    } else if (name == "itpl") {
        keypoint->interpolate = ReadBool(value) ? 1 : 0;
    }
}

void ApplyTimedIdAttribute(ClipTimedId* entry, string_view name, string_view value)
{
    // In these entries "k" is the time, whereas a keypoint takes its time from "t" and uses "k"
    // for the path parameter.
    if (name == "k")
        entry->time = zj::res::ReadXmlInteger(value);
    else if (name == "id")
        StoreKey(entry->id, value, name);
}

void ApplyPathPointAttribute(ClipPathPointRecord* point, string_view name, string_view value)
{
    if (name == "p1")
        ReadFloats(value, point->p1, 2);
    else if (name == "p2")
        ReadFloats(value, point->p2, 2);
    else if (name == "a")
        ReadFloats(value, point->anchor, 2);
}

// The attributes every object has; false when name is none of them.
bool ApplyCommonAttribute(ClipObjectRecord* record, string_view name, string_view value)
{
    // These names are tried before those of the particular kind, so a new kind-specific attribute
    // must not reuse one of them or it would never reach ApplyTailAttribute.
    if (name == "id")
        StoreKey(record->id, value, name);
    else if (name == "p")
        ReadFloats(value, record->position, 2);
    else if (name == "py")
        ReadFloats(value, record->corners, 8);
    else if (name == "a")
        record->angle = zj::res::ReadXmlFloat(value);
    else if (name == "c")
        record->color = ReadColor(value);
    else if (name == "flip")
        record->flip = zj::res::ReadXmlInteger(value);
    else if (name == "uflags")
        record->userFlags = zj::res::ReadXmlInteger(value);
    else if (name == "at")
        record->playMode = zj::res::ReadXmlInteger(value);
    else if (name == "ad")
        record->direction = zj::res::ReadXmlInteger(value);
    else if (name == "path")
        StoreKey(record->path, value, name);
    else if (name == "snap")
        record->snap = ReadBool(value) ? 1 : 0;
    else if (name == "add_b")
        record->additive = ReadBool(value) ? 1 : 0;
    else if (name == "vis")
        record->visible = ReadBool(value) ? 1 : 0;
    else
        return false;
    return true;
}

void ApplyTextAttribute(ClipTextRecord* text, string_view name, string_view value)
{
    if (name == "ft") {
        StoreKey(text->font, value, name);
    } else if (name == "tx_fl") {
        text->textFlags = zj::res::ReadXmlInteger(value);
    } else if (name == "bnd") {
        ReadFloats(value, text->bounds, 4);
    } else if (name == "bk") {
        StoreKey(text->background, value, name);
    } else if (name == "bk_c") {
        text->backgroundColor = ReadColor(value);
    } else if (name == "ins") {
        ReadFloats(value, text->insets, 4);
    } else if (name == "tx") {
        // Of the text object's attributes only this one is converted. StoreKey copies the bytes,
        // so the local string may go away afterwards.
        const std::string ansi = zj::core::Utf8ToAnsi(value);
        StoreKey(text->text, ansi, name);
    }
}

void ApplyTailAttribute(ClipObjectRecord* record, string_view name, string_view value)
{
    // The kind decides which structure the bytes behind the common part hold, so each cast is
    // valid only under its own case. Names that do not belong to the kind are ignored.
    switch (record->kind) {
    case kClipKindPath:
        // Unlike the switches read with ReadBool, this one is a number: "1" closes the path and
        // "0" leaves it open.
        if (name == "closed")
            reinterpret_cast<ClipPathRecord*>(record)->closed = zj::res::ReadXmlInteger(value) != 0 ? 1 : 0;
        break;
    case kClipKindImage:
        if (name == "i_id")
            StoreKey(reinterpret_cast<ClipImageRecord*>(record)->imageId, value, name);
        break;
    case kClipKindParticle: {
        auto* particle = reinterpret_cast<ClipParticleRecord*>(record);
        if (name == "p_id")
            StoreKey(particle->particleId, value, name);
        else if (name == "adv_time")
            particle->advanceTime = zj::res::ReadXmlInteger(value);
        else if (name == "fix_emit")
            particle->fixedEmitter = ReadBool(value) ? 1 : 0;
        else if (name == "scale")
            particle->scale = ReadBool(value) ? 1 : 0;
        break;
    }
    case kClipKindClip:
        if (name == "clip_id")
            StoreKey(reinterpret_cast<ClipNestedClipRecord*>(record)->clipId, value, name);
        break;
    case kClipKindText:
        ApplyTextAttribute(reinterpret_cast<ClipTextRecord*>(record), name, value);
        break;
    default:
        break;
    }
}

} // namespace

// Handles the start of an element by its name alone, the root first, then objects, then their
// entries. ObjectKind gives 0 for a name that starts no object, which lets the entry names be
// tried next.
bool ClipsXmlParser(void* userData, zj::core::CXmlElementRecord* elements, int depth)
{
    ClipParseState& state = State(userData);
    const string_view name = ElementName(elements, depth);
    if (name == "Clip")
        return StartClip(state);
    if (const uint32_t kind = ObjectKind(name, depth))
        return StartObject(state, kind, depth);
    if (IsChildName(name))
        return StartChild(state, name, depth);
    return true; // other elements are ignored
}

// Sends an attribute to the innermost thing that is open: an entry if there is one, otherwise the
// object. Unknown names are dropped without failing the parse.
bool OnClipXmlAttribute(void* userData, zj::core::CXmlElementRecord* elements, int depth, const char* name,
    size_t nameLength, const char* value, size_t valueLength, bool)
{
    ClipParseState& state = State(userData);
    const string_view element = ElementName(elements, depth);
    const string_view attribute(name, nameLength);
    size_t kept = valueLength;
    // A value of 1024 bytes is the first to be cut. The cut is logged and the parse goes on with
    // the shortened text.
    if (kept >= kValueBufferSize) {
        kept = zj::core::Utf8CutPoint(value, valueLength, kValueBufferSize - 1);
        zj::core::GetLog().Write("xml", 2, "ClipsXmlParser - value of attribute \"%.*s\" cut to %zu bytes",
            static_cast<int>(nameLength), name, kept);
    }
    const string_view text(value, kept);

    if (element == "Clip") {
        // An open clip also means the header pointer is set.
        if (state.clipOpen)
            ApplyRootAttribute(state.header, attribute, text);
        return true;
    }
    // Reached for ignored elements that stand outside an object.
    if (state.record == nullptr)
        return true;
    if (ChildOpen(state)) {
        // Only the open child's own element takes attributes.
        if (depth != state.childDepth)
            return true;
        if (state.keypoint != nullptr)
            ApplyKeypointAttribute(state.keypoint, attribute, text);
        else if (state.soundPoint != nullptr)
            ApplyTimedIdAttribute(state.soundPoint, attribute, text);
        else if (state.marker != nullptr)
            ApplyTimedIdAttribute(state.marker, attribute, text);
        else
            ApplyPathPointAttribute(state.pathPoint, attribute, text);
        return true;
    }
    // An ignored element inside the object is deeper than it. With the object at depth 1, an "a"
    // attribute at depth 2 must not overwrite the object's angle.
    if (depth != state.recordDepth)
        return true;
    if (!ApplyCommonAttribute(state.record, attribute, text))
        ApplyTailAttribute(state.record, attribute, text);
    return true;
}

bool OnClipXmlElementEnd(void* userData, zj::core::CXmlElementRecord* elements, int depth)
{
    ClipParseState& state = State(userData);
    const string_view name = ElementName(elements, depth);
    if (IsChildName(name)) {
        // Only the element that opened the entry may close it. The resting value -1 matches no
        // real depth.
        if (depth == state.childDepth) {
            state.keypoint = nullptr;
            state.soundPoint = nullptr;
            state.marker = nullptr;
            state.pathPoint = nullptr;
            state.childDepth = -1;
        }
        return true;
    }
    if (ObjectKind(name, depth) != 0) {
        if (state.record != nullptr && depth == state.recordDepth) {
            // From here on the record counts as finished data, and the next one starts behind it:
            // a total of 200 and a record of 80 put the next record at offset 280.
            state.header->totalSize += state.record->size;
            state.record = nullptr;
            state.recordDepth = -1;
        }
        return true;
    }
    if (name == "Clip" && state.clipOpen) {
        if (state.record != nullptr)
            return Refuse(state, "Clip element closed inside an object, aborting");
        // Zero bytes mark the end of the records. Their room was set aside by each earlier Fits
        // check.
        std::memset(state.buffer + state.header->totalSize, 0, kClipTerminatorSize);
        state.header->totalSize += kClipTerminatorSize;
        // Objects that come after this point are refused by StartObject.
        state.clipOpen = false;
        state.clipDone = true;
    }
    return true;
}

bool ParseClipXml(unsigned char** out, const char* text, size_t length)
{
    if (out == nullptr || text == nullptr)
        return false;
    // Kept on the heap because the state contains the whole one-megabyte work buffer.
    auto state = std::make_unique<ClipParseState>(); // value-initialised: the buffer starts zero
    // Zero could be a real depth, so "nothing open" needs a value of its own.
    state->recordDepth = -1;
    state->childDepth = -1;
    const int read = zj::core::ParseXml(
        text, length, state.get(), ClipsXmlParser, OnClipXmlAttribute, nullptr, OnClipXmlElementEnd, nullptr);
    // The flag is tested besides the tokenizer's answer, so a refusal fails the parse whatever
    // that answer is.
    if (read == 0 || state->failed)
        return false;
    // A document may be read to its end without containing a "Clip" element, and then there is no
    // header to read the size from.
    if (!state->clipDone) {
        zj::core::GetLog().Write("xml", 3, "ClipsXmlParser - no complete Clip element in the document");
        return false;
    }
    const uint32_t total = state->header->totalSize;
    // Allocated after the last check, so the failing paths have no array to free.
    auto* block = new unsigned char[total];
    std::memcpy(block, state->buffer, total);
    *out = block;
    return true;
}

} // namespace zj::misc::anim
