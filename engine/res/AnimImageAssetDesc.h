#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/res/ImageAssetDesc.h"

#include <cstdint>

namespace zj::res {

// One frame of an animated image: where it lies in the image and where it is drawn.
class CXmlAnimPart : public CXmlSelfLoadedData {
public:
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool operator==(const CXmlAnimPart& other) const;

    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t drawX = 0;
    int16_t drawY = 0;
};

// The frames of an animated image (element "frames"): the common frame size, the
// initial frame size and up to kMaxParts frames with their computed rectangles.
class CXmlAnimPartsV2 : public CXmlSelfLoadedData {
public:
    static constexpr uint32_t kMaxParts = 64;

    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    // No frames and no frame size; the initial frame size stays.
    void Clear();
    bool IsEqual(const CXmlAnimPartsV2& other) const;

    CXmlSize frameSize;
    CXmlSize initialFrameSize;
    CXmlAnimPart parts[kMaxParts];
    uint32_t count = 0;
    CTexRect rects[kMaxParts];
};

// One step of the sequence: which frame, for how many milliseconds.
class CXmlAnimSequenceItem : public CXmlSelfLoadedData {
public:
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    uint16_t number = 0;
    uint16_t delay = 0;
};

// Play types of a sequence.
enum AnimPlayType : uint16_t {
    kPlayOnce = 1,
    kPlayLoop = 2,
    kPlayPingPong = 3,
    kPlayBackwardLoop = 4,
    kPlayBackwardPingPong = 5,
};

// The order the frames play in (element "sequence"): up to kMaxItems steps.
class CXmlAnimSequence : public CXmlSelfLoadedData {
public:
    static constexpr uint32_t kMaxItems = 256;

    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    // Type once, no items.
    void Clear();
    bool IsEqual(const CXmlAnimSequence& other) const;

    uint16_t type = kPlayOnce;
    CXmlAnimSequenceItem items[kMaxItems];
    uint16_t count = 0;
    uint32_t totalTime = 0;
};

// Finds the description of a loaded image asset by id, or null. The graphics factory
// installs it; without one no referenced image is found.
using ImageDescLookup = const CImageAssetDesc* (*)(const zj::core::CKeyString& id);
void SetImageDescLookup(ImageDescLookup lookup);

// The description of animated images (always typed "AnimatedImage.3"): an image, its
// frames and the sequence they play in. It may take its geometry from another image
// asset named by "image".
class CAnimImageAssetDescV3 : public CImageAssetDesc {
public:
    static constexpr uint32_t kRecordSize = 6108;
    // Used for a frame size that is missing.
    static constexpr uint16_t kDefaultFrameSide = 32;

    CAnimImageAssetDescV3(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                          const zj::core::CKeyString* wantedProfile);
    CAnimImageAssetDescV3(const CAnimImageAssetDescV3& other) = default;

    uint32_t GetDescSize() const override { return kRecordSize; }
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    bool OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    void ResetValues() override;
    bool IsEqual(const CXmlAssetDesc& other) const override;
    void Finalize() override;
    bool HasFrameParts() const override { return m_perFrameSize; }

    // Image and animation finalized.
    bool IsComplete() const { return IsFinalized() && m_animFinalized; }
    // Fills "frames", "sequence" and "initial_frame_size" from an "AnimationData"
    // document; its root attributes are ignored and the profile state stays as it was.
    bool LoadAnimationData(const zj::fs::CDataBlock& data);

    const zj::core::CKeyString& GetImageReference() const { return m_imageReference; }
    const CXmlAnimPartsV2& GetFrameParts() const { return m_frameParts; }
    const CXmlAnimSequence& GetSequence() const { return m_sequence; }

protected:
    void EncodeFields(CRecordWriter& writer) const override;
    void DecodeFields(CRecordReader& reader) override;

private:
    void FinalizeFrames(bool reported);

    CAssetKey m_imageReference;
    CXmlAnimPartsV2 m_frameParts;
    CXmlAnimSequence m_sequence;
    bool m_animFinalized = false;
    bool m_perFrameSize = false;
    bool m_loadingAnimationData = false;
};

} // namespace zj::res
