#pragma once

// The reader of clip XML: it builds binary clip data (ClipData.h) from a "Clip" document.
#include "engine/core/XmlParser.h"
#include "engine/misc/anim/ClipData.h"

#include <cstddef>
#include <cstdint>

namespace zj::misc::anim {

// The most clip data one document may produce, header and terminator included.
constexpr size_t kClipWorkBufferSize = 1048576;

// The work state of one parse: the buffer the data is built in and the open entries
// (each null when none is open).
struct ClipParseState {
    alignas(4) unsigned char buffer[kClipWorkBufferSize];
    ClipDataHeader* header;
    ClipObjectRecord* record;
    ClipKeypoint* keypoint;
    ClipSoundPoint* soundPoint;
    ClipMarker* marker;
    ClipPathPointRecord* pathPoint;
    // Depths of the open record and the open child, the clip's state, a refusal.
    int recordDepth;
    int childDepth;
    bool clipOpen;
    bool clipDone;
    bool failed;
};

// Reads length bytes of clip XML. On success *out gets a new array of exactly the data's
// total size (the caller frees it with delete[]) and the answer is true; otherwise *out
// is left as it was.
bool ParseClipXml(unsigned char** out, const char* text, size_t length);

// The tokenizer callbacks over a ClipParseState.
bool ClipsXmlParser(void* state, zj::core::CXmlElementRecord* elements, int depth);
bool OnClipXmlAttribute(void* state, zj::core::CXmlElementRecord* elements, int depth, const char* name,
    size_t nameLength, const char* value, size_t valueLength, bool utf8);
bool OnClipXmlElementEnd(void* state, zj::core::CXmlElementRecord* elements, int depth);

} // namespace zj::misc::anim
