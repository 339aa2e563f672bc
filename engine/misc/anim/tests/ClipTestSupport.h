#pragma once

// Clip data made by the real reader, and a message-box back end that records what the
// reader shows.
#include "engine/misc/anim/ClipXmlReader.h"
#include "platform/msgbox/tests/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zj::misc::anim::test {

using ClipBlock = std::unique_ptr<unsigned char[]>;

// A document with the XML declaration and a "Clip" root around body.
inline std::string ClipDocument(const std::string& body, const std::string& clipAttributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Clip" + clipAttributes + ">" + body + "</Clip>";
}

// The clip data of xml; null (and a test failure) when the reader refuses it.
inline ClipBlock ParseClip(const std::string& xml)
{
    unsigned char* data = nullptr;
    if (!ParseClipXml(&data, xml.data(), xml.size())) {
        ADD_FAILURE() << "refused: " << xml;
        return nullptr;
    }
    // Everything the reader makes passes the validator.
    EXPECT_TRUE(ValidateClipData(data, *reinterpret_cast<const uint32_t*>(data))) << xml;
    return ClipBlock(data);
}

// A value of type T at offset of the data.
template <class T>
T ReadAt(const unsigned char* data, size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

inline const ClipObjectRecord* FirstRecord(const ClipBlock& block)
{
    return FirstClipRecord(reinterpret_cast<const ClipDataHeader*>(block.get()));
}

using platform::msgbox::test::CRecordingMessageBoxes;

} // namespace zj::misc::anim::test
