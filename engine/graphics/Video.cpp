/*
 * Picks the video class for the given data and loads it at once. The name serves only to refuse
 * one format and to label log lines; the choice between translucent and opaque rests on the alpha
 * data.
 */
#include "engine/graphics/Video.h"

#include "engine/core/Log.h"
#include "engine/graphics/WebMOpaqueVideo.h"
#include "engine/graphics/WebMTranslucentVideo.h"

#include <cstring>

namespace zj::graphics {

std::unique_ptr<CVideo> CreateVideo(const zj::core::CKeyString& fileName, const uint8_t* colour, uint32_t colourSize,
                                    const uint8_t* alpha, uint32_t alphaSize, bool* success)
{
    *success = true;
    const char* name = fileName.GetText();
    // Matches anywhere in the name and is case-sensitive, so "a.ogv.webm" is refused too.
    if (std::strstr(name, ".ogv") != nullptr) {
        zj::core::GetLog().Write("graphics", 3, "Video format is not supported: %s", name);
        *success = false;
        return nullptr;
    }
    std::unique_ptr<CVideo> video;
    // Both the pointer and the size must be set; otherwise the alpha arguments are ignored and the
    // video is opaque.
    if (alpha != nullptr && alphaSize != 0) {
        video = std::make_unique<CWebMTranslucentVideo>();
        if (!video->LoadWithMask(colour, colourSize, alpha, alphaSize)) {
            zj::core::GetLog().Write("graphics", 3, "Can't load translucent video: %s", name);
            *success = false;
        }
    } else {
        video = std::make_unique<CWebMOpaqueVideo>();
        if (!video->Load(colour, colourSize)) {
            zj::core::GetLog().Write("graphics", 3, "Can't load opaque video: %s", name);
            *success = false;
        }
    }
    return video;
}

} // namespace zj::graphics
