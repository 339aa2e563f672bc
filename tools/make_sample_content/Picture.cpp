#include "tools/make_sample_content/Picture.h"

#include "tools/make_sample_content/RecipeValues.h"
#include "tools/make_sample_content/TextPath.h"

#include <cmath>
#include <set>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

constexpr int kMaxSide = 4096;
constexpr int kMaxDepth = 8;
constexpr int kMaxRepeat = 256;
constexpr double kMaxBlur = 128;
constexpr double kMaxTextSize = 1024;

const std::set<std::string> kShapeKeys = {"rect", "ellipse", "circle", "polygon", "polyline", "path", "text", "use", "group"};
const std::set<std::string> kStepKeys = {"comment", "translate", "scale", "rotate", "about", "repeat", "opacity", "blur",
                                         "paint", "stroke", "cap", "join", "radius", "font", "size", "at", "align",
                                         "letter_spacing", "outline", "shadow", "clip"};

CPaint ReadPaint(const Json::Value& value, const std::string& where)
{
    CPaint paint;
    if (value.isString()) {
        if (!ParseColour(value.asString(), &paint.colour))
            throw std::runtime_error(where + ": \"" + value.asString() + "\" is not a colour (#rrggbb or #rrggbbaa)");
        return paint;
    }
    const Json::Value& linear = value.isObject() ? value["linear"] : Json::Value();
    if (!linear.isObject())
        throw std::runtime_error(where + ": a paint is a colour text or {\"linear\": {...}}");
    paint.gradient = true;
    paint.from = ReadPoint(linear["from"], where + " from");
    paint.to = ReadPoint(linear["to"], where + " to");
    const Json::Value& stops = linear["stops"];
    if (!stops.isArray() || stops.size() < 2)
        throw std::runtime_error(where + ": a gradient needs two stops or more");
    for (const Json::Value& stop : stops) {
        if (!stop.isArray() || stop.size() != 2 || !stop[0].isNumeric() || !stop[1].isString())
            throw std::runtime_error(where + ": a stop is [position, \"#colour\"]");
        CGradientStop read;
        read.at = stop[0].asDouble();
        if (!paint.stops.empty() && read.at < paint.stops.back().at)
            throw std::runtime_error(where + ": gradient stops go in increasing order");
        if (!ParseColour(stop[1].asString(), &read.colour))
            throw std::runtime_error(where + ": \"" + stop[1].asString() + "\" is not a colour");
        paint.stops.push_back(read);
    }
    return paint;
}

CAffine ReadTransform(const Json::Value& step, const std::string& where)
{
    const CPoint about = step.isMember("about") ? ReadPoint(step["about"], where + " about") : CPoint{};
    CAffine local;
    if (step.isMember("scale")) {
        const Json::Value& scale = step["scale"];
        const CPoint factors = scale.isNumeric() ? CPoint{scale.asDouble(), scale.asDouble()} : ReadPoint(scale, where + " scale");
        local = CAffine::Translate(about.x, about.y).After(CAffine::Scale(factors.x, factors.y).After(CAffine::Translate(-about.x, -about.y)));
    }
    if (step.isMember("rotate"))
        local = CAffine::Rotate(ReadNumber(step["rotate"], where + " rotate", -3600, 3600), about.x, about.y).After(local);
    if (step.isMember("translate")) {
        const CPoint by = ReadPoint(step["translate"], where + " translate");
        local = CAffine::Translate(by.x, by.y).After(local);
    }
    return local;
}

class CStepPainter {
public:
    CStepPainter(const CPictureContext& context, CCanvas& canvas) : m_context(context), m_canvas(canvas) {}

    void DrawSteps(const Json::Value& steps, const CAffine& parent, float opacity, int depth, const std::string& where)
    {
        if (!steps.isArray())
            throw std::runtime_error(where + ": steps are a list");
        if (depth > kMaxDepth)
            throw std::runtime_error(where + ": \"use\" and \"group\" nest deeper than " + std::to_string(kMaxDepth));
        for (Json::ArrayIndex i = 0; i < steps.size(); ++i)
            DrawStep(steps[i], parent, opacity, depth, where + " step " + std::to_string(i + 1));
    }

private:
    void DrawStep(const Json::Value& step, const CAffine& parent, float opacity, int depth, const std::string& where)
    {
        if (!step.isObject())
            throw std::runtime_error(where + ": a step is an object");
        std::string shape;
        for (const std::string& key : step.getMemberNames()) {
            if (kShapeKeys.count(key) != 0) {
                if (!shape.empty())
                    throw std::runtime_error(where + ": both \"" + shape + "\" and \"" + key + "\"");
                shape = key;
            } else if (kStepKeys.count(key) == 0) {
                throw std::runtime_error(where + ": unknown key \"" + key + "\"");
            }
        }
        if (shape.empty())
            throw std::runtime_error(where + ": no shape (rect, ellipse, circle, polygon, polyline, path, text, use, group)");
        const CAffine local = ReadTransform(step, where);
        const float alpha = opacity * static_cast<float>(step.isMember("opacity") ? ReadNumber(step["opacity"], where + " opacity", 0, 1) : 1.0);
        int count = 1;
        CAffine each;
        if (step.isMember("repeat")) {
            const Json::Value& repeat = step["repeat"];
            if (!repeat.isObject())
                throw std::runtime_error(where + ": repeat is an object");
            count = static_cast<int>(ReadNumber(repeat["count"], where + " repeat count", 1, kMaxRepeat));
            each = ReadTransform(repeat, where + " repeat");
        }
        CAffine instance;
        for (int i = 0; i < count; ++i) {
            const CAffine full = parent.After(instance.After(local));
            if (shape == "use") {
                const std::string name = ReadText(step["use"], where + " use");
                if (m_context.defs == nullptr || !(*m_context.defs).isMember(name))
                    throw std::runtime_error(where + ": no definition \"" + name + "\"");
                DrawSteps((*m_context.defs)[name], full, alpha, depth + 1, where + " (" + name + ")");
            } else if (shape == "group" && step.isMember("clip")) {
                DrawClippedGroup(step, full, alpha, depth, where);
            } else if (shape == "group") {
                DrawSteps(step["group"], full, alpha, depth + 1, where);
            } else if (shape == "text") {
                DrawText(step, full, alpha, where);
            } else {
                DrawShape(step, ShapePath(step, shape, where), full, alpha, where);
            }
            instance = each.After(instance);
        }
    }

    // The group drawn on a layer of its own, which reaches the picture only inside the
    // clip's shape.
    void DrawClippedGroup(const Json::Value& step, const CAffine& full, float alpha, int depth, const std::string& where)
    {
        const Json::Value& clip = step["clip"];
        std::string shape;
        for (const char* kind : {"rect", "ellipse", "circle", "polygon", "path"}) {
            if (clip.isObject() && clip.isMember(kind))
                shape = kind;
        }
        if (shape.empty())
            throw std::runtime_error(where + ": a clip is an object with a rect, ellipse, circle, polygon or path");
        CCanvas layer(m_canvas.Width(), m_canvas.Height());
        CStepPainter(m_context, layer).DrawSteps(step["group"], full, 1.0f, depth + 1, where);
        const CMask mask = FillPath(*m_context.freetype, ShapePath(clip, shape, where + " clip").Transformed(full),
                                    m_canvas.Width(), m_canvas.Height());
        m_canvas.Composite(layer, mask, alpha);
    }

    CPath ShapePath(const Json::Value& step, const std::string& shape, const std::string& where) const
    {
        if (shape == "rect") {
            const std::vector<double> r = ReadNumbers(step["rect"], 4, where + " rect");
            const double radius = step.isMember("radius") ? ReadNumber(step["radius"], where + " radius", 0, kMaxSide) : 0;
            return RectanglePath(r[0], r[1], r[2], r[3], radius);
        }
        if (shape == "ellipse") {
            const std::vector<double> e = ReadNumbers(step["ellipse"], 4, where + " ellipse");
            return EllipsePath(e[0], e[1], e[2], e[3]);
        }
        if (shape == "circle") {
            const std::vector<double> c = ReadNumbers(step["circle"], 3, where + " circle");
            return EllipsePath(c[0], c[1], c[2], c[2]);
        }
        if (shape == "polygon" || shape == "polyline")
            return PolygonPath(ReadPoints(step[shape], where + " " + shape), shape == "polygon");
        CPath path;
        std::string error;
        if (!ParsePathData(ReadText(step["path"], where + " path"), &path, &error))
            throw std::runtime_error(where + " path: " + error);
        return path;
    }

    CMask Coverage(const Json::Value& step, const CPath& path, const std::string& where) const
    {
        const int w = m_canvas.Width();
        const int h = m_canvas.Height();
        if (!step.isMember("stroke"))
            return FillPath(*m_context.freetype, path, w, h);
        CStrokeStyle style;
        style.width = ReadNumber(step["stroke"], where + " stroke", 0.01, kMaxSide);
        if (step.isMember("cap"))
            style.cap = static_cast<ECap>(ReadChoice(step["cap"], {"butt", "round", "square"}, where + " cap"));
        if (step.isMember("join"))
            style.join = static_cast<EJoin>(ReadChoice(step["join"], {"round", "miter", "bevel"}, where + " join"));
        return StrokePath(*m_context.freetype, path, style, w, h);
    }

    void DrawShape(const Json::Value& step, const CPath& shape, const CAffine& full, float alpha, const std::string& where)
    {
        if (!step.isMember("paint"))
            throw std::runtime_error(where + ": no paint");
        const CPaint paint = ReadPaint(step["paint"], where + " paint").Transformed(full);
        CMask mask = Coverage(step, shape.Transformed(full), where);
        if (step.isMember("blur"))
            BlurMask(mask, static_cast<int>(std::lround(ReadNumber(step["blur"], where + " blur", 0, kMaxBlur))));
        m_canvas.Paint(mask, paint, alpha);
    }

    void DrawText(const Json::Value& step, const CAffine& full, float alpha, const std::string& where)
    {
        const std::string fontName = ReadText(step["font"], where + " font");
        const auto font = m_context.fonts.find(fontName);
        if (font == m_context.fonts.end())
            throw std::runtime_error(where + ": no font \"" + fontName + "\"");
        const double size = ReadNumber(step["size"], where + " size", 1, kMaxTextSize);
        const double spacing = step.isMember("letter_spacing") ? ReadNumber(step["letter_spacing"], where + " letter_spacing", -size, size) : 0;
        const CTextRun run = LayOutText(*m_context.freetype, font->second, DecodeUtf8(ReadText(step["text"], where + " text")), size, spacing);
        const CPoint at = ReadPoint(step["at"], where + " at");
        const int align = step.isMember("align") ? ReadChoice(step["align"], {"left", "center", "right"}, where + " align") : 0;
        const double startX = at.x - run.advance * align / 2.0;
        const CAffine place = full.After(CAffine::Translate(startX, at.y));
        const CPath glyphs = run.path.Transformed(place);
        const int w = m_canvas.Width();
        const int h = m_canvas.Height();

        CStrokeStyle outlineStyle;
        const Json::Value& outline = step["outline"];
        if (!outline.isNull())
            outlineStyle.width = ReadNumber(outline["width"], where + " outline width", 0.01, size);
        if (step.isMember("shadow")) {
            // The shadow falls from the whole lettering, its outline included.
            const Json::Value& shadow = step["shadow"];
            const CPoint offset = ReadPoint(shadow["offset"], where + " shadow offset");
            const CPath moved = glyphs.Transformed(CAffine::Translate(offset.x, offset.y));
            CMask mask = FillPath(*m_context.freetype, moved, w, h);
            if (!outline.isNull())
                Merge(mask, StrokePath(*m_context.freetype, moved, outlineStyle, w, h));
            if (shadow.isMember("blur"))
                BlurMask(mask, static_cast<int>(std::lround(ReadNumber(shadow["blur"], where + " shadow blur", 0, kMaxBlur))));
            m_canvas.Paint(mask, ReadPaint(shadow["paint"], where + " shadow paint").Transformed(place), alpha);
        }
        if (!outline.isNull()) {
            const CMask mask = StrokePath(*m_context.freetype, glyphs, outlineStyle, w, h);
            m_canvas.Paint(mask, ReadPaint(outline["paint"], where + " outline paint").Transformed(place), alpha);
        }
        if (!step.isMember("paint"))
            throw std::runtime_error(where + ": no paint");
        const CMask fill = FillPath(*m_context.freetype, glyphs, w, h);
        m_canvas.Paint(fill, ReadPaint(step["paint"], where + " paint").Transformed(place), alpha);
    }

    static void Merge(CMask& into, const CMask& other)
    {
        if (other.Empty())
            return;
        for (size_t i = 0; i < into.coverage.size(); ++i)
            into.coverage[i] = std::max(into.coverage[i], other.coverage[i]);
        into.Include(other.minX, other.minY);
        into.Include(other.maxX, other.maxY);
    }

    const CPictureContext& m_context;
    CCanvas& m_canvas;
};

CPoint ReadSize(const Json::Value& value, const std::string& where)
{
    const std::vector<double> size = ReadNumbers(value, 2, where + " size");
    for (double side : size) {
        if (side < 1 || side > kMaxSide || side != std::floor(side))
            throw std::runtime_error(where + ": a picture side is a whole number from 1 to " + std::to_string(kMaxSide));
    }
    return {size[0], size[1]};
}

CAdjustment ReadAdjustment(const Json::Value& value, const std::string& where)
{
    CAdjustment adjustment;
    if (value.isNull())
        return adjustment;
    if (!value.isObject())
        throw std::runtime_error(where + ": adjust is an object");
    for (const std::string& key : value.getMemberNames()) {
        if (key != "brightness" && key != "saturation" && key != "alpha")
            throw std::runtime_error(where + ": unknown adjustment \"" + key + "\"");
    }
    if (value.isMember("brightness"))
        adjustment.brightness = static_cast<float>(ReadNumber(value["brightness"], where + " brightness", 0, 4));
    if (value.isMember("saturation"))
        adjustment.saturation = static_cast<float>(ReadNumber(value["saturation"], where + " saturation", 0, 4));
    if (value.isMember("alpha"))
        adjustment.alpha = static_cast<float>(ReadNumber(value["alpha"], where + " alpha", 0, 1));
    return adjustment;
}

} // namespace

CCanvas DrawPicture(const CPictureContext& context, const Json::Value& recipe)
{
    const CPoint size = ReadSize(recipe["size"], "picture");
    CCanvas canvas(static_cast<int>(size.x), static_cast<int>(size.y));
    CStepPainter(context, canvas).DrawSteps(recipe["steps"], CAffine(), 1.0f, 0, "picture");
    return canvas;
}

CCanvas DrawStrip(const CPictureContext& context, const Json::Value& recipe)
{
    const CPoint size = ReadSize(recipe["size"], "strip");
    const Json::Value& frames = recipe["frames"];
    if (!frames.isArray() || frames.empty())
        throw std::runtime_error("strip: frames are a list of one frame or more");
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    if (static_cast<double>(width) * frames.size() > kMaxSide)
        throw std::runtime_error("strip: wider than " + std::to_string(kMaxSide));
    CCanvas strip(width * static_cast<int>(frames.size()), height);
    for (Json::ArrayIndex i = 0; i < frames.size(); ++i) {
        const std::string where = "frame " + std::to_string(i + 1);
        CCanvas frame(width, height);
        CStepPainter(context, frame).DrawSteps(frames[i]["steps"], CAffine(), 1.0f, 0, where);
        frame.Adjust(ReadAdjustment(frames[i]["adjust"], where));
        strip.Place(frame, width * static_cast<int>(i), 0);
    }
    return strip;
}

} // namespace zj::tools::sample
