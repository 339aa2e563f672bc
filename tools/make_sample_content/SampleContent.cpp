/*
 * Turns a JSON recipe file into data files below an output folder. RunRecipes parses the file,
 * builds a CRun that registers the fonts, then hands it the entries of "outputs" in list order.
 * CRun checks the entry's path, finds the one recipe kind it holds, renders the result in memory
 * and only then writes it. Failures travel up as exceptions, gain the output's path on the way,
 * and end in RunRecipes as a message and a false return, so the first failure stops the run.
 */
#include "tools/make_sample_content/SampleContent.h"

#include "tools/make_sample_content/BitmapFont.h"
#include "tools/make_sample_content/OggFile.h"
#include "tools/make_sample_content/Picture.h"
#include "tools/make_sample_content/PngFile.h"
#include "tools/make_sample_content/RecipeValues.h"
#include "tools/pack/FileOutput.h"

#include <json/reader.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

namespace fs = std::filesystem;

// MakeKind searches for these names and then branches on the one it found, so a new kind needs
// both an entry here and a branch there. A name without a branch ends in the "no recipe" error.
constexpr const char* kKinds[] = {"picture", "strip", "click", "tune", "bitmap_font", "copy"};

Json::Value ReadRecipeFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the recipes \"" + file + "\"");
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["failIfExtra"] = true;
    // Without this JsonCpp keeps the last of two equal keys and drops the earlier one silently.
    builder["rejectDupKeys"] = true;
    Json::Value root;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors))
        throw std::runtime_error(file + ": " + errors);
    // The object test comes first because JsonCpp raises an error of its own when a name is looked
    // up in a list or a number.
    if (!root.isObject() || !root["outputs"].isArray())
        throw std::runtime_error(file + ": the recipes are an object with a list \"outputs\"");
    return root;
}

// The context passed to the drawing functions points at m_freetype and into m_root. The root must
// therefore outlive this object, and a copied CRun would still point at the original's FreeType.
class CRun {
public:
    CRun(const Json::Value& root, const std::string& outputFolder) : m_root(root), m_output(outputFolder)
    {
        m_context.freetype = &m_freetype;
        m_context.defs = &m_root["defs"];
        const Json::Value& fonts = m_root["fonts"];
        if (!fonts.isNull() && !fonts.isObject())
            throw std::runtime_error("\"fonts\" is an object of font files by name");
        // An absent "fonts" is a null value without member names, so the loop does nothing. A
        // listed font must exist even if no output names it, so a missing one stops the run before
        // anything is written.
        for (const std::string& name : fonts.getMemberNames()) {
            const std::string file = ReadText(fonts[name], "font " + name);
            if (!fs::is_regular_file(file))
                throw std::runtime_error("the font \"" + name + "\" needs \"" + file +
                                         "\", which is missing (Debian package fonts-dejavu-core)");
            m_context.fonts[name] = file;
        }
    }

    void MakeOutput(const Json::Value& output)
    {
        const std::string path = ReadText(output["path"], "output path");
        if (!IsSafeOutputPath(path))
            throw std::runtime_error("\"" + path + "\" is not a path inside the output folder");
        try {
            MakeKind(path, output);
        } catch (const std::exception& failure) {
            throw std::runtime_error(path + ": " + failure.what());
        }
    }

private:
    void MakeKind(const std::string& path, const Json::Value& output)
    {
        std::string kind;
        // The search goes on after a match so that an entry with both "click" and "tune" is
        // refused instead of one being ignored. With no match at all, the last branch below
        // throws.
        for (const char* candidate : kKinds) {
            if (output.isMember(candidate)) {
                if (!kind.empty())
                    throw std::runtime_error("both \"" + kind + "\" and \"" + candidate + "\"");
                kind = candidate;
            }
        }
        const Json::Value& recipe = output[kind];
        if (kind == "picture") {
            WritePicture(path, DrawPicture(m_context, recipe));
        } else if (kind == "strip") {
            WritePicture(path, DrawStrip(m_context, recipe));
        } else if (kind == "click" || kind == "tune") {
            const CSamples samples = kind == "click" ? RenderClick(recipe) : RenderTune(recipe);
            const auto quality = static_cast<float>(ReadNumber(recipe["quality"], kind + " quality", -0.1, 1));
            // The serial number identifies the stream within an Ogg file; taking it from the
            // recipe keeps the bytes the same in every run. The upper limit is the largest 32-bit
            // int, so the cast fits.
            const auto serial = static_cast<int>(ReadNumber(recipe["serial"], kind + " serial", 0, 0x7FFFFFFF));
            Write(path, EncodeOgg(samples, quality, serial));
        } else if (kind == "bitmap_font") {
            MakeBitmapFontFiles(path, recipe);
        } else if (kind == "copy") {
            Copy(path, ReadText(recipe, "copy"));
        } else {
            throw std::runtime_error("no recipe (picture, strip, click, tune, bitmap_font, copy)");
        }
    }

    void MakeBitmapFontFiles(const std::string& path, const Json::Value& recipe)
    {
        const std::string fontName = ReadText(recipe["font"], "bitmap font font");
        const auto font = m_context.fonts.find(fontName);
        if (font == m_context.fonts.end())
            throw std::runtime_error("no font \"" + fontName + "\"");
        // The geometry file is a second output path, which MakeOutput has not looked at. It gets
        // the same check here, before the font is drawn and either file is written.
        const std::string geometry = ReadText(recipe["geometry"], "bitmap font geometry");
        if (!IsSafeOutputPath(geometry))
            throw std::runtime_error("\"" + geometry + "\" is not a path inside the output folder");
        const CBitmapFont made = MakeBitmapFont(m_freetype, font->second, recipe);
        Write(path, EncodePng(made.textureWidth, made.textureHeight, made.rgba));
        Write(geometry, std::vector<uint8_t>(made.xml.begin(), made.xml.end()));
    }

    void WritePicture(const std::string& path, const CCanvas& canvas)
    {
        Write(path, EncodePng(canvas.Width(), canvas.Height(), canvas.ToRgba()));
    }

    void Copy(const std::string& path, const std::string& source)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!zj::tools::ReadWholeFile(source, &bytes, &error))
            throw std::runtime_error(error + " (a file of the system this content is built from)");
        Write(path, bytes);
    }

    void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        const fs::path target = fs::path(m_output) / path;
        std::error_code failed;
        // create_directories also returns false for a folder that already exists, so the error
        // code is tested and not the result.
        fs::create_directories(target.parent_path(), failed);
        if (failed)
            throw std::runtime_error("cannot make the folder \"" + target.parent_path().string() + "\": " + failed.message());
        std::string error;
        if (!zj::tools::WriteFileReplacing(target.string(), bytes, &error))
            throw std::runtime_error(error);
    }

    const Json::Value& m_root;
    std::string m_output;
    CFreeType m_freetype;
    CPictureContext m_context;
};

} // namespace

bool IsSafeOutputPath(const std::string& path)
{
    // A leading slash would make the path absolute, and the join in Write would then drop the
    // output folder. The last character is tested here because getline gives no empty part after a
    // final slash: "a/" yields just "a".
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                                 c == '-' || c == '.' || c == '#';
            if (!allowed)
                return false;
        }
    }
    return true;
}

bool RunRecipes(const std::string& recipeFile, const std::string& outputFolder, std::ostream& err)
{
    try {
        const Json::Value root = ReadRecipeFile(recipeFile);
        // Keeps a reference to root, which is declared first and so is destroyed after it.
        CRun run(root, outputFolder);
        for (const Json::Value& output : root["outputs"])
            run.MakeOutput(output);
        return true;
    } catch (const std::exception& failure) {
        err << "make_sample_content: " << failure.what() << "\n";
        return false;
    }
}

} // namespace zj::tools::sample
