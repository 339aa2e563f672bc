/*
 * Tests the generator from its parsers up to whole runs. The parsers are checked with accepted and
 * refused texts, masks by their covered area, pictures and strips by single pixels, and sounds by
 * their length and their ends. The Recipes fixture goes through RunRecipes with files in a
 * temporary folder, comparing the bytes of two runs and checking that a refused output leaves no
 * file behind.
 */
#include "tools/make_sample_content/Canvas.h"
#include "tools/make_sample_content/Geometry.h"
#include "tools/make_sample_content/Picture.h"
#include "tools/make_sample_content/PngFile.h"
#include "tools/make_sample_content/Rasterizer.h"
#include "tools/make_sample_content/SampleContent.h"
#include "tools/make_sample_content/Synth.h"

#include "engine/misc/imagelib/PngDecoder.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zj::tools::sample {
namespace {

namespace fs = std::filesystem;

// Must be installed for the tests to pass: a recipe below draws with it and also copies it byte
// for byte.
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Uses EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that returns a
// value. After a failed parse the test goes on with whatever was read.
Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

// A file that cannot be opened gives an empty string, so a caller comparing two files must also
// check that they are not empty.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One path text with the shape expected from it. Only the last contour is examined in detail.
struct CPathCase {
    const char* text;
    size_t contours;
    size_t segments; // of the last contour
    CPoint end;      // of the last segment
};

class PathData : public testing::TestWithParam<CPathCase> {};

TEST_P(PathData, ReadsTheAbsoluteCommands)
{
    CPath path;
    std::string error;
    ASSERT_TRUE(ParsePathData(GetParam().text, &path, &error)) << error;
    // Fatal, like the segment count below, because back() on an empty list is undefined.
    ASSERT_EQ(path.contours.size(), GetParam().contours);
    const CContour& last = path.contours.back();
    ASSERT_EQ(last.segments.size(), GetParam().segments);
    EXPECT_DOUBLE_EQ(last.segments.back().to.x, GetParam().end.x);
    EXPECT_DOUBLE_EQ(last.segments.back().to.y, GetParam().end.y);
}

// The closing Z adds no segment: the first case has two lines and still ends at (10, 10). H keeps
// the current y and V the current x, so "M1,2 H 8 V 9" ends at (8, 9). A curve counts as one
// segment, and a second M starts a new contour.
INSTANTIATE_TEST_SUITE_P(Commands, PathData,
    testing::Values(CPathCase{"M 0 0 L 10 0 L 10 10 Z", 1, 2, {10, 10}}, CPathCase{"M1,2 H 8 V 9", 1, 2, {8, 9}},
        CPathCase{"M 0 0 Q 5 -5 10 0", 1, 1, {10, 0}}, CPathCase{"M 0 0 C 1 1 2 2 3.5 -4.25", 1, 1, {3.5, -4.25}},
        CPathCase{"M 0 0 L 1 1 M 5 5 L 6 7 L 8 9", 2, 2, {8, 9}}));

// The texts are, in order: nothing at all, a line before any M, the arc command, a missing y, a
// letter in place of a number, and a cubic curve that lacks its third point. Each must fail with a
// message.
TEST(PathDataErrors, NameWhatTheyCannotRead)
{
    for (const char* text : {"", "L 1 1", "M 0 0 A 1 1 0 0 1 5 5", "M 0", "M 0 0 L x 1", "M 0 0 C 1 1 2 2"}) {
        CPath path;
        std::string error;
        EXPECT_FALSE(ParsePathData(text, &path, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(OutputPaths, StayBelowTheOutputFolder)
{
    // Dots and "#" are fine inside a name; only a part that is exactly "." or ".." is refused.
    for (const char* path : {"assets/start.col/start_background.png", "strings#en.xml", "a-b_c.d/e"})
        EXPECT_TRUE(IsSafeOutputPath(path)) << path;
    // Covers empty text, absolute paths, climbing, empty and "." parts, a trailing slash, and
    // characters outside the allowed set: a space, a backslash and the two bytes of a non-ASCII
    // letter.
    for (const char* path : {"", "/etc/passwd", "../x.png", "a/../../b", "a//b", "a/./b", "./a", "a/", "a b.png",
             "a\\b.png", "a/\xc3\xa9.png"})
        EXPECT_FALSE(IsSafeOutputPath(path)) << path;
}

TEST(Colours, AreSixOrEightHexDigits)
{
    CColour colour;
    ASSERT_TRUE(ParseColour("#ff8000", &colour));
    EXPECT_FLOAT_EQ(colour.r, 1.0f);
    // Hex 80 is 128, and the channels run from 0 to 1, so the expected value is 128 / 255, about
    // 0.502.
    EXPECT_NEAR(colour.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(colour.b, 0.0f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
    ASSERT_TRUE(ParseColour("#00000080", &colour));
    EXPECT_NEAR(colour.a, 128.0f / 255.0f, 1e-6);
    // Refused are a missing "#", four or seven digits, letters beyond f, colour names and empty
    // text.
    for (const char* text : {"ff8000", "#ff80", "#gg0000", "#ff80000", "red", ""})
        EXPECT_FALSE(ParseColour(text, &colour)) << text;
}

TEST(NoteNames, GiveMidiNumbers)
{
    // "C0" and "B8" are the lowest and highest natural notes that the single octave digit allows.
    // "F#3" is 4 * 12 + 5 + 1 = 54.
    const std::pair<const char*, int> cases[] = {{"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb5", 82}, {"C0", 12}, {"B8", 119}};
    for (const auto& [name, number] : cases) {
        int midi = -1;
        ASSERT_TRUE(ParseNoteName(name, &midi)) << name;
        EXPECT_EQ(midi, number) << name;
    }
    // "C" and "C#" lack the octave, "C-1" and "G9" have one outside 0 to 8, and "A44" has a digit
    // too many.
    for (const char* name : {"H4", "C", "", "4", "C#", "C-1", "G9", "A44"}) {
        int midi = -1;
        EXPECT_FALSE(ParseNoteName(name, &midi)) << name;
    }
}

TEST(Masks, CoverTheShapeWithSoftEdges)
{
    CFreeType freetype;
    // A rectangle on whole pixels, and one whose edges cut pixels in half.
    const CMask whole = FillPath(freetype, RectanglePath(10, 10, 20, 10, 0), 40, 30);
    EXPECT_NEAR(whole.At(15, 15), 1.0f, 0.01f);
    EXPECT_EQ(whole.At(5, 5), 0.0f);
    // The rectangle spans x from 10 to 30, and pixel 30 covers 30 to 31, so it lies just outside.
    EXPECT_EQ(whole.At(30, 15), 0.0f);
    // The edges at x = 10.5 and 20.5 cut pixels 10 and 20 in half. The coverage over the whole
    // mask must still add up to the area, 10 * 10.
    const CMask half = FillPath(freetype, RectanglePath(10.5, 10, 10, 10, 0), 40, 30);
    EXPECT_NEAR(half.At(10, 15), 0.5f, 0.05f);
    EXPECT_NEAR(half.At(20, 15), 0.5f, 0.05f);
    float area = 0;
    for (float coverage : half.coverage)
        area += coverage;
    EXPECT_NEAR(area, 100.0f, 1.5f);
    const CMask circle = FillPath(freetype, EllipsePath(20, 15, 10, 10), 40, 30);
    float disc = 0;
    for (float coverage : circle.coverage)
        disc += coverage;
    // Pi times the radius 10 squared.
    EXPECT_NEAR(disc, 314.16f, 3.0f);
    // A stroke of width 4 along a 20 pixel line: 4 x 20 plus its round caps.
    CPath line;
    line.MoveTo({10, 15}, false);
    line.LineTo({30, 15});
    // Butt caps end the band at the line's end points, so the expected area is 4 * 20 = 80. Round
    // caps would add a disc of radius 2, about 12.6, which is more than the tolerance.
    const CMask stroke = StrokePath(freetype, line, CStrokeStyle{4, ECap::kButt, EJoin::kRound}, 40, 30);
    float band = 0;
    for (float coverage : stroke.coverage)
        band += coverage;
    EXPECT_NEAR(band, 80.0f, 2.0f);
}

TEST(Pictures, ComeOutAsPngsThatDecodeToTheirPixels)
{
    CFreeType freetype;
    CPictureContext context;
    context.freetype = &freetype;
    context.fonts["sans"] = kSans;
    const Json::Value recipe = ParseJson(R"({"size": [16, 8], "steps": [
        {"rect": [0, 0, 8, 8], "paint": "#ff0000"},
        {"rect": [8, 0, 8, 8], "paint": {"linear": {"from": [8, 0], "to": [16, 0], "stops": [[0, "#0000ff"], [1, "#00ff00"]]}}}
    ]})");
    const CCanvas canvas = DrawPicture(context, recipe);
    const std::vector<uint8_t> png = EncodePng(canvas.Width(), canvas.Height(), canvas.ToRgba());
    zj::misc::imagelib::CPngDecoder decoder;
    zj::misc::imagelib::CDecodedImage image;
    // The namespace is written out because fs alone is the alias for std::filesystem here. The
    // block only points at the bytes, so png has to stay alive during the decoding.
    ASSERT_TRUE(decoder.Decode(zj::fs::CDataBlock{const_cast<uint8_t*>(png.data()), static_cast<uint32_t>(png.size()), 0}, &image));
    // The size checks are fatal because the pixel offsets below are worked out for a 16 x 8 image
    // and could otherwise lie outside it.
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    // Blue, green, red, alpha.
    const uint8_t* red = image.pixels + (4 * 16 + 3) * 4;
    EXPECT_EQ(red[0], 0);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[3], 255);
    const uint8_t* left = image.pixels + (4 * 16 + 8) * 4;
    const uint8_t* right = image.pixels + (4 * 16 + 15) * 4;
    // Pixels 8 and 15 are the ends of the gradient that runs from x = 8 to 16. Their centres lie
    // 1/16 of the way in from either end, so the limits leave room for some of the other colour.
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[1], 40);
    EXPECT_GT(right[1], 200);
    EXPECT_LT(right[0], 40);
}

TEST(Strips, SetTheirFramesSideBySide)
{
    CFreeType freetype;
    CPictureContext context;
    context.freetype = &freetype;
    const Json::Value recipe = ParseJson(R"({"size": [4, 4], "frames": [
        {"steps": [{"rect": [0, 0, 4, 4], "paint": "#808080"}]},
        {"steps": [{"rect": [0, 0, 4, 4], "paint": "#808080"}], "adjust": {"brightness": 1.5}},
        {"steps": [{"rect": [0, 0, 4, 4], "paint": "#808080"}], "adjust": {"alpha": 0.5}}
    ]})");
    const CCanvas strip = DrawStrip(context, recipe);
    // Three frames of width 4. The pixel lookup below uses this width of 12 for its row offset, so
    // the check is fatal.
    ASSERT_EQ(strip.Width(), 12);
    const std::vector<uint8_t> rgba = strip.ToRgba();
    const auto pixel = [&](int x) { return rgba.data() + static_cast<size_t>(2 * 12 + x) * 4; };
    // The columns 1, 5 and 9 lie in the first, second and third frame. Hex 80 is 128; brightness
    // 1.5 makes it 192, and alpha 0.5 of 255 rounds to 128.
    EXPECT_NEAR(pixel(1)[0], 128, 1);
    EXPECT_NEAR(pixel(5)[0], 192, 1);
    EXPECT_NEAR(pixel(9)[3], 128, 1);
}

TEST(Sounds, TheClickLastsItsLengthAndTheTuneJoinsItsStart)
{
    const CSamples click = RenderClick(ParseJson(R"({"rate": 44100, "length_ms": 60, "gain": 0.9,
        "tone": {"from_hz": 620, "to_hz": 380, "decay_ms": 14}, "partial": {"ratio": 2.3, "level": 0.5, "decay_ms": 6},
        "noise": {"length_ms": 4, "level": 0.6}})"));
    // 60 ms at 44100 samples per second are 2646 samples.
    EXPECT_EQ(click.values.size(), 2646u);
    // The last sample is 1/44100 s before the end, where the 2 ms fade leaves a factor of about
    // 0.011.
    EXPECT_LT(std::fabs(click.values.back()), 0.01f);
    // A note that rings past the end of the loop comes round to its start.
    const CSamples tune = RenderTune(ParseJson(R"({"rate": 8000, "seconds": 2, "beats_per_minute": 120, "gain": 0.8,
        "voices": [{"timbre": "pluck", "level": 0.5, "attack_ms": 4, "decay_ms": 450, "release_ms": 90,
                    "notes": [["A4", 3.5, 0.5]]}]})"));
    ASSERT_EQ(tune.values.size(), 16000u);
    float largestStep = 0;
    for (size_t i = 1; i < tune.values.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(tune.values[i] - tune.values[i - 1]));
    // A beat is 0.5 s, so the note sounds from 1.75 s to 2 s and its release falls wholly past the
    // end of the loop. Without wrapping, the first sample would be exactly zero.
    EXPECT_GT(std::fabs(tune.values.front()), 0.0f);
    // The step from the last sample back to the first may not exceed the largest step inside the
    // tune; a bigger one could be heard as a click at the join.
    EXPECT_LE(std::fabs(tune.values.front() - tune.values.back()), largestStep);
}

// A recipe file with one output of each kind, run twice into two folders.
class Recipes : public testing::Test {
protected:
    // Replaces the recipe file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before Run reads it.
    void Write(const std::string& text)
    {
        std::ofstream(m_folder / "recipes.json") << text;
    }

    // The output folder need not exist, since the run makes the folders it writes to. The errors
    // are replaced on each call, not appended.
    bool Run(const std::string& output, std::string* errors)
    {
        std::ostringstream err;
        const bool ran = RunRecipes((m_folder / "recipes.json").string(), (m_folder / output).string(), err);
        *errors = err.str();
        return ran;
    }

    platform::os::test::CTestFolder m_temporary;
    // Initialised from m_temporary, so it has to be declared after it.
    fs::path m_folder = m_temporary.Path();
};

// The recipe text starts with a comment, so the run also shows that comments are accepted. It
// mixes shapes, a repeated "use", outlined text and the other kinds; "tune" is not among them and
// is rendered in the Sounds test.
TEST_F(Recipes, GiveTheSameBytesOnEveryRun)
{
    Write(std::string(R"(// Comments are allowed.
    {"fonts": {"sans": ")") + kSans + R"("},
     "defs": {"dot": [{"circle": [0, 0, 3], "paint": "#ffffff"}]},
     "outputs": [
       {"path": "pictures/p.png", "picture": {"size": [32, 16], "steps": [
          {"rect": [0, 0, 32, 16], "radius": 4, "paint": "#336699"},
          {"use": "dot", "translate": [8, 8], "repeat": {"count": 3, "translate": [8, 0]}},
          {"text": "Hi", "font": "sans", "size": 12, "at": [2, 12], "paint": "#ffffff", "outline": {"width": 2, "paint": "#000000"}}]}},
       {"path": "pictures/s.png", "strip": {"size": [8, 8], "frames": [{"steps": [{"rect": [0, 0, 8, 8], "paint": "#ff0000"}]},
          {"steps": [{"rect": [0, 0, 8, 8], "paint": "#00ff00"}]}]}},
       {"path": "sounds/c.ogg", "click": {"rate": 22050, "length_ms": 30, "gain": 0.9, "quality": 0.2, "serial": 5,
          "tone": {"from_hz": 600, "to_hz": 400, "decay_ms": 10}, "partial": {"ratio": 2, "level": 0.5, "decay_ms": 5},
          "noise": {"length_ms": 3, "level": 0.5}}},
       {"path": "fonts/f.png", "bitmap_font": {"font": "sans", "size": 12, "texture_width": 128, "gap": 1, "line_gap": 2,
          "geometry": "fonts/f.font.xml", "ranges": [[65, 70]]}},
       {"path": "copied.ttf", "copy": ")" + kSans + R"("}
     ]})");
    std::string errors;
    ASSERT_TRUE(Run("one", &errors)) << errors;
    ASSERT_TRUE(Run("two", &errors)) << errors;
    // Six files from five outputs, because the bitmap font writes its texture and its geometry.
    for (const char* file : {"pictures/p.png", "pictures/s.png", "sounds/c.ogg", "fonts/f.png", "fonts/f.font.xml", "copied.ttf"}) {
        const std::string first = ReadAll(m_folder / "one" / file);
        // Two files that are both missing would compare as equal, so the content must also be
        // there.
        EXPECT_FALSE(first.empty()) << file;
        // With EXPECT_TRUE a mismatch reports the file's name; EXPECT_EQ would print both binary
        // contents.
        EXPECT_TRUE(first == ReadAll(m_folder / "two" / file)) << file;
    }
    // Every Ogg page starts with these four letters.
    EXPECT_EQ(ReadAll(m_folder / "one/sounds/c.ogg").substr(0, 4), "OggS");
    EXPECT_TRUE(ReadAll(m_folder / "one/copied.ttf") == ReadAll(kSans));
    // One "Char" per code of the ranges; "A" and "V"-like pairs are the font's to give.
    const std::string font = ReadAll(m_folder / "one/fonts/f.font.xml");
    size_t chars = 0;
    for (size_t at = font.find("<Char "); at != std::string::npos; at = font.find("<Char ", at + 1))
        ++chars;
    // The range [65, 70] includes both ends: the codes of A to F.
    EXPECT_EQ(chars, 6u);
}

// Two refusals: a path that leaves the folder, and a picture with faulty steps. Both messages must
// name the output's path.
TEST_F(Recipes, RefuseAnOutputOutsideTheFolderAndNameTheFault)
{
    Write(R"({"outputs": [{"path": "../escaped.png", "picture": {"size": [4, 4], "steps": []}}]})");
    std::string errors;
    EXPECT_FALSE(Run("out", &errors));
    EXPECT_NE(errors.find("../escaped.png"), std::string::npos) << errors;
    // Joined to the folder "out", the path would have landed here, beside the recipe file.
    EXPECT_FALSE(fs::exists(m_folder / "escaped.png"));

    Write(R"({"outputs": [{"path": "p.png", "picture": {"size": [4, 4], "steps": [{"rect": [0, 0, 4], "paint": "#fff"}]}}]})");
    EXPECT_FALSE(Run("out", &errors));
    EXPECT_NE(errors.find("p.png"), std::string::npos) << errors;
    // The picture is drawn completely before its file is written, so a fault in its steps leaves
    // no partial file.
    EXPECT_FALSE(fs::exists(m_folder / "out" / "p.png"));
}

} // namespace
} // namespace zj::tools::sample
