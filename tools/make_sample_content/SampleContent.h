#pragma once

// The generator's run: every output of the recipe file ("content/generated.json")
// written below the output folder. The recipe file holds:
//   "fonts": {name: font file}, the faces pictures and bitmap fonts name;
//   "defs": {name: [steps]}, step lists that picture steps may "use";
//   "outputs": [{"path": relative path, and one of
//       "picture": {"size", "steps"}, "strip": {"size", "frames"},
//       "click": {...}, "tune": {...} (Ogg Vorbis, with "quality" and "serial"),
//       "bitmap_font": {"font", "size", ..., "geometry": path of the font XML},
//       "copy": a file to copy as it is}].
// Output depends on nothing but these inputs: no clock, no random seed.
#include <iosfwd>
#include <string>

namespace zj::tools::sample {

// False, with the reason on err, when any output could not be made; outputs made before
// the failure stay.
bool RunRecipes(const std::string& recipeFile, const std::string& outputFolder, std::ostream& err);

// A path below the output folder: relative, "/"-separated, with no empty, "." or ".."
// part, of letters, digits and "_-.#".
bool IsSafeOutputPath(const std::string& path);

} // namespace zj::tools::sample
