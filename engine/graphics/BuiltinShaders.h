#pragma once

// The six pixel programs of the render effects, found by their ids.
#include "engine/graphics/Shader.h"

namespace zj::graphics {

constexpr const char* kBlurShaderId = "__default_blur_shader__";
constexpr const char* kColorizeShaderId = "__default_colorize_shader__";
constexpr const char* kGrayscaleShaderId = "__default_grayscale_shader__";
constexpr const char* kOutlineShaderId = "__default_outline_shader__";
constexpr const char* kMaskShaderId = "__default_mask_shader__";
constexpr const char* kSaturationShaderId = "__default_saturation_shader__";

// The source record of a built-in program, or null for another id. Each record is
// made on first use and lives to the end of the process.
const CShaderSource* FindBuiltinShaderSource(const char* id);

} // namespace zj::graphics
