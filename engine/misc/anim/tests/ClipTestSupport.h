#pragma once

// Clip data made by the real reader, and a message-box back end that records what the
// reader shows.
#include "engine/misc/anim/ClipXmlReader.h"
#include "platform/msgbox/MessageBox.h"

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

struct CShownBox {
    std::string text;
    std::string caption;
};

// Installed for its lifetime; the default back end comes back at its end.
class CRecordingMessageBoxes final : public platform::msgbox::IMessageBoxBackend {
public:
    CRecordingMessageBoxes() : m_previous(platform::msgbox::SetMessageBoxBackend(this)) {}
    ~CRecordingMessageBoxes() override { platform::msgbox::SetMessageBoxBackend(m_previous); }
    CRecordingMessageBoxes(const CRecordingMessageBoxes&) = delete;
    CRecordingMessageBoxes& operator=(const CRecordingMessageBoxes&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned) override
    {
        shown.push_back({text, caption});
        return platform::msgbox::kMessageBoxResultOk;
    }

    std::vector<CShownBox> shown;

private:
    platform::msgbox::IMessageBoxBackend* m_previous;
};

} // namespace zj::misc::anim::test
