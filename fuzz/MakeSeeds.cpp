// Writes the fuzz targets' starting inputs into <folder>/<target>/: tiny pictures, videos
// and sounds from the real encoders, a package, a game pack, a level dump and string
// tables from the project's own writers, and the blocks the engine's own compilers make
// of small documents and shaders. Run by the build.
#include "engine/core/GlobalKeys.h"
#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileAccessProxy.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/tests/WebMFixture.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontXml.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/misc/anim/ClipData.h"
#include "engine/misc/anim/ClipXmlReader.h"
#include "engine/misc/imagelib/tests/ImageEncoders.h"
#include "engine/res/AssetData.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/StringTable.h"
#include "engine/sound/openal/tests/VorbisFixtures.h"
#include "gemkplatform/src/common/GZipUtils.h"
#include "integration/purchase/PurchaseItemFile.h"
#include "netlib/src/GZip.h"
#include "netlib/src/converters/TextConverters.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/testing/FrameReplayer.h"
#include "platform/d3dx9/D3DX9Shader.h"
#include "qe/LevelDumpWriter.h"
#include "qe/scripts/ScriptDumpWriter.h"
#include "tools/pack/GamePackWriter.h"
#include "tools/pack/tests/PackTestSupport.h"

#include <lzo1x.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace imagetest = zj::imagetest;

// The folder that holds one subfolder for each target. main sets it before the first maker runs
// and makes it absolute, since Levels moves the engine's current folder and a relative path would
// then lead elsewhere.
std::filesystem::path g_root;
// Set by a failing step and not cleared again. The makers carry on after a failure, so one run can
// report several refused seeds; main turns the flag into the exit code at the end.
bool g_failed = false;

// Writes one input file for a target, replacing an older one of the same name. The target's folder
// is made on demand, so a new target needs no other setup than a call with its name.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    // No bytes means that the maker of the seed failed. Callers therefore hand encoder and writer
    // results straight in without testing them; the seed is named on the error stream, no file is
    // written and the run ends with exit code 1.
    if (bytes.empty()) {
        std::cerr << "zj_fuzz_seeds: no bytes for " << target << "/" << name << "\n";
        g_failed = true;
        return;
    }
    // This throws if the folder can't be made, which ends the run; a failed open or write of the
    // file itself goes through g_failed instead.
    std::filesystem::create_directories(g_root / target);
    // Binary mode keeps the bytes as they are on platforms that translate line ends, and
    // truncation drops the tail of a longer seed left by an earlier run.
    std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers both steps: if the open failed, the stream is already in a failed state and
    // the write above did nothing.
    if (!out)
        g_failed = true;
}

// Copies the text without adding a terminator. A literal passed here turns into a std::string
// first and so ends at its first zero byte; seeds with zeros inside append them by hand or use a
// char array with sizeof.
Bytes BytesOfText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A width x height gradient, BGRA.
Bytes Gradient(uint32_t width, uint32_t height)
{
    Bytes bgra;
    // Rows run from y = 0 down and the pixels of a row from left to right with no padding, so the
    // result has width * height * 4 bytes: 48 for the 4 x 3 picture.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Each channel changes at its own rate, so swapped channels or axes show up. The pixel
            // at x = 3, y = 2 is 120, 80, 100 with alpha 225. The casts keep the low 8 bits: blue
            // would wrap at x = 7, where 280 becomes 24, which the small pictures made here don't
            // reach.
            const uint8_t pixel[4] = {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40),
                                      static_cast<uint8_t>((x + y) * 20), static_cast<uint8_t>(255 - x * 10)};
            bgra.insert(bgra.end(), pixel, pixel + 4);
        }
    }
    return bgra;
}

// Makes pictures for the five image targets. Each format comes in small sizes, and where it has
// quite different layouts (palette or true colour, progressive JPEG, bare or boxed JPEG 2000)
// there is one seed for each, so that mutation starts inside the different decoder paths.
void Pictures()
{
    Seed("png", "rgba.png", imagetest::EncodePngFromBgra(4, 3, Gradient(4, 3)));
    imagetest::SPngPicture palette;
    palette.width = 3;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // Interlacing splits the 3 x 2 picture into passes, some of which are empty at this size, a
    // case that the decoder must handle.
    palette.interlaced = true;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // One alpha value for each palette entry, in the same order: red is opaque, green about half
    // transparent and blue fully transparent.
    palette.transparency = {255, 128, 0};
    // One palette index for each pixel, three to a row: 0 1 2, then 2 1 0. An index must stay
    // below 3, the number of palette entries.
    palette.rows = {0, 1, 2, 2, 1, 0};
    Seed("png", "palette.png", imagetest::EncodePng(palette));

    Bytes rgb;
    // The steps are chosen to fit 64 pixels into a byte: at the last one, i = 63, red is 252 and
    // green is 3, so neither wraps.
    for (int i = 0; i < 8 * 8; ++i)
        rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 4), 90});
    Seed("jpeg", "rgb.jpg", imagetest::EncodeJpeg(8, 8, 3, JCS_RGB, rgb, 90));
    Seed("jpeg", "progressive.jpg", imagetest::EncodeJpeg(8, 8, 3, JCS_RGB, rgb, 75, true));

    imagetest::SGifPicture gif;
    gif.width = 4;
    gif.height = 2;
    // Two colours, so the frames below may use the indices 0 and 1.
    gif.globalMap = {{0, 0, 0}, {255, 255, 255}};
    for (int frame = 0; frame < 2; ++frame) {
        imagetest::SGifFrame f;
        f.width = 4;
        f.height = 2;
        // Eight indices fill the 4 x 2 frame. The last one is the frame number, so the second
        // frame differs from the first in one pixel; a third frame would need a third colour in
        // the map.
        f.indices = {0, 1, 0, 1, 1, 0, 1, static_cast<uint8_t>(frame)};
        f.control = true;
        f.delay = 10;
        gif.frames.push_back(f);
    }
    Seed("gif", "two_frames.gif", imagetest::EncodeGif(gif));

    imagetest::SBmpPicture bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bits = 24;
    // BMP rows are padded to a multiple of four bytes: two pixels of three bytes take 6, so each
    // row ends in two zero bytes and takes 8. Pixels are stored blue first, which makes the first
    // row red, green and the second blue, white.
    bmp.rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    Seed("bmp", "rgb24.bmp", imagetest::EncodeBmp(bmp));

    // The same picture is coded once as a bare codestream and once inside the JP2 container, so
    // both ways into the decoder have a valid start.
    for (OPJ_CODEC_FORMAT codec : {OPJ_CODEC_J2K, OPJ_CODEC_JP2}) {
        imagetest::SJ2kPicture j2k;
        j2k.width = 4;
        j2k.height = 4;
        j2k.codec = codec;
        j2k.colourSpace = OPJ_CLRSPC_SRGB;
        // JPEG 2000 keeps its components as separate planes, so each one gets its own 16 samples
        // for the 4 x 4 picture instead of interleaved pixels.
        for (int c = 0; c < 3; ++c) {
            imagetest::SJ2kComponent component;
            // The mask keeps samples in 8 bits: in the third component, c = 2, sample 9 is 144 +
            // 120 = 264 and is stored as 8.
            for (int i = 0; i < 16; ++i)
                component.samples.push_back((i * 16 + c * 60) & 255);
            j2k.components.push_back(component);
        }
        Seed("jpeg2k", codec == OPJ_CODEC_J2K ? "rgb.j2k" : "rgb.jp2", imagetest::EncodeJ2k(j2k));
    }
}

// Stores value with its low byte first, whatever the byte order of the machine. It overwrites in
// place and doesn't grow the vector, so bytes must already hold at + 4 bytes.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A legacy PVR file of 4 x 4 pixels of 16 bits, and the same behind LZO1X.
void Containers()
{
    // 52 bytes of header and 4 * 4 * 2 = 32 bytes of pixels, 84 in all. Everything starts as 0x5A;
    // the writes below then replace the whole header, and the fill stays as the pixels.
    Bytes pvr(52 + 4 * 4 * 2, 0x5A);
    PutU32(pvr, 0, 52);      // header size
    PutU32(pvr, 4, 4);       // height
    PutU32(pvr, 8, 4);       // width
    PutU32(pvr, 12, 0);      // mipmaps
    PutU32(pvr, 16, 0);      // pixel type ARGB 4444
    // The size of the pixels alone, without the header. It must agree with the width, height and
    // bits per pixel: 4 * 4 * 16 / 8 = 32.
    PutU32(pvr, 20, 32);     // data size
    PutU32(pvr, 24, 16);     // bits per pixel
    // The four remaining header fields are cleared, as they would otherwise keep the 0x5A fill and
    // read as huge values.
    for (size_t at : {28, 32, 36, 40})
        PutU32(pvr, at, 0);
    // With the low byte first this lands in the file as the letters P, V, R and !, in that order.
    PutU32(pvr, 44, 0x21525650); // "PVR!"
    PutU32(pvr, 48, 1);
    Seed("pvr", "argb4444.pvr", pvr);

    // LZO requires a successful lzo_init before its other functions are used.
    if (lzo_init() != LZO_E_OK) {
        g_failed = true;
        return;
    }
    // The compressor takes no limit for its output, so the buffer must have room for the worst
    // case, data that doesn't shrink: size + size / 16 + 64 + 3. The last 8 bytes are for the
    // trailer. For 84 bytes that makes 84 + 5 + 64 + 3 + 8 = 164.
    Bytes packed(pvr.size() + pvr.size() / 16 + 64 + 3 + 8);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint length = 0;
    lzo1x_1_compress(pvr.data(), pvr.size(), packed.data(), &length, work.data());
    // Cuts the buffer to the bytes really produced plus the trailer. The trailer follows the
    // stream directly: four zero bytes, then the unpacked size, here 84, in the last four bytes of
    // the file.
    packed.resize(length + 8);
    PutU32(packed, length, 0);
    PutU32(packed, length + 4, static_cast<uint32_t>(pvr.size()));
    Seed("lzo", "argb4444.pvrlzo", packed);
}

// A small document with the parts of XML that a reader treats specially: a named entity, a numeric
// character reference, a comment, an empty element and a CDATA section that looks like markup. It
// also serves as plain content for the game pack and the gzip seed.
const char* const kDocument = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<settings>\n  <group name=\"window\">\n    <value name=\"width\" type=\"int\">800</value>\n"
                              "    <value name=\"title\">Meadow &amp; &#x263A;</value>\n  </group>\n"
                              "  <!-- a comment --><empty/><![CDATA[<raw>]]>\n</settings>\n";

// Used twice: as text for the XML reader, and compiled into the binary clip. It must stay a
// document that ParseClipXml accepts, or the run fails and the clip_data seed is missing. It has
// an image with key points, a text and a group with a nested image.
const char* const kClip = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Clip x=\"1.5\" y=\"-2\" w=\"640\" h=\"480\">"
                          "<image id=\"hero\" i_id=\"hero_png\"><kp t=\"40\" p=\"1 2\"/><kp t=\"80\" p=\"3 4\"/></image>"
                          "<text ft=\"big\" tx_fl=\"5\" bnd=\"1 2 3 4\" ins=\"5 6 7 8\" tx=\"hello\"><kp/></text>"
                          "<group><image id=\"leaf\"><path/></image></group></Clip>";

// Used as text and compiled, like the clip above. The character codes come in both notations, a
// letter and a hexadecimal number, and the pair refers to two of the characters defined before it.
const char* const kFont = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<Font Version='2' PixHeight='16' Baseline='12' Space='4' LineGap='2' SymbolGap='1'>"
                          "<Char Code='A' Rect='0 0 9 15' Offset='0 1' Advance='10'/>"
                          "<Char Code='V' Rect='10 0 9 15'/><Char Code='0x42A' Rect='20 0 9 15'/>"
                          "<Pair First='A' Second='V' Amount='-2'/></Font>";

// Makes the XML seeds and the two binary blocks compiled from XML, the clip and the font. The
// compiled blocks come from the engine's own compilers, so a change of their format reaches the
// seeds with the next run.
void Documents()
{
    for (const char* target : {"xml", "settings", "updater_xml"})
        Seed(target, "document.xml", BytesOfText(kDocument));
    // The document <a/> in UTF-16: the mark FF FE says that the low byte comes first, then each
    // character takes two bytes. This gives the reader's conversion path a valid start next to the
    // UTF-8 one.
    Seed("updater_xml", "utf16.xml", Bytes{0xFF, 0xFE, '<', 0, 'a', 0, '/', 0, '>', 0});

    Seed("clip_xml", "clip.xml", BytesOfText(kClip));
    unsigned char* clip = nullptr;
    // On success clip points to a new array that belongs to this function, hence the delete[]
    // after the copy; a refusal is reported and fails the run.
    if (zj::misc::anim::ParseClipXml(&clip, kClip, std::strlen(kClip))) {
        // The block starts with its own total size in bytes, counted from the block's first byte,
        // and that is the only source of its length here. memcpy reads it without assuming
        // alignment.
        uint32_t total = 0;
        std::memcpy(&total, clip, sizeof(total));
        Seed("clip_data", "clip.bin", Bytes(clip, clip + total));
        delete[] clip;
    } else {
        std::cerr << "zj_fuzz_seeds: the clip document was refused\n";
        g_failed = true;
    }

    Seed("font_xml", "font.xml", BytesOfText(kFont));
    Seed("vector_font_settings", "settings.xml",
        BytesOfText("<?xml version=\"1.0\" encoding=\"utf-8\"?><VectorFontSettings Id='big' CharHeight='24' "
                    "TexSpacer='1' CacheSize='300' TexFormat='BGRA8' Color='#255 255 0 0' PixHeight='28' "
                    "Baseline='6' SpaceWidth='7' Scale='2 3' EffectId='glow'/>"));
    // Nested boxes, a spacer and a box placed by an anchor, together with insets given as a named
    // object instead of attributes.
    Seed("widget_layout", "layout.xml",
        BytesOfText("<?xml version=\"1.0\"?><w orient=\"vertical\" pack=\"center\" width=\"300\">"
                    "<named_object name=\"insets\"><insets left=\"4\" top=\"2\"/></named_object>"
                    "<hbox align=\"center\"><box_widget id=\"a\" flex=\"1\" layer=\"2\"/>"
                    "<spacer flex=\"2\"/></hbox><box_widget id=\"b\" abs_pos=\"true\" anchor=\"center,center\""
                    " x=\"5\" height=\"20\" hidden=\"true\"/></w>"));
    // Widgets name their templates by id, and templates name further ones: the combobox uses c, c
    // uses the button template b, and b uses the label template l. The templates stand after the
    // widgets that use them, so they can't be resolved in one pass from top to bottom.
    Seed("widget_layout", "templates.xml",
        BytesOfText("<?xml version=\"1.0\"?><w><button_widget id=\"b\" button_template=\"b\" text=\"go\"/>"
                    "<combobox_widget combobox_template=\"c\"/><edit_widget edit_template=\"e\" horz_scroll=\"true\"/>"
                    "<templates><label_template id=\"l\"/><button_template id=\"b\" label_template=\"l\">"
                    "<box_widget width=\"3\"/></button_template><combobox_template id=\"c\" button_template=\"b\"/>"
                    "<edit_template id=\"e\"><named_object name=\"horizontal_scroll\"><horizontal_scroll/>"
                    "</named_object></edit_template></templates></w>"));
    // Scrolling widgets with values at the edge of their ranges: a content height of 0, a
    // threshold of 0 and an anchor limit of -1.
    Seed("widget_layout", "views.xml",
        BytesOfText("<?xml version=\"1.0\"?><w><view_widget width=\"200\" height=\"100\" content_size=\"400 0\""
                    " min_scale=\"0.5 1\" max_scale=\"2 2\" scale_type=\"scale\" work_area=\"0 0 50 50\">"
                    "<box_widget id=\"c\"/></view_widget><drag_box_widget width=\"100\" height=\"50\""
                    " stick_mode=\"byway\" threshold=\"0\" anchor_limit=\"-1\"><inner_box><box_widget"
                    " orient=\"horizontal\"><box_widget width=\"100\"/></box_widget></inner_box>"
                    "<box_widget width=\"60\"/></drag_box_widget></w>"));
    // Here the window and its templates are siblings below a common root, while the layout seeds
    // above keep the templates inside the widget. The window finds its look through template t,
    // which in turn names label l; the insets include a negative side.
    Seed("window_layout", "window.xml",
        BytesOfText("<?xml version=\"1.0\"?><doc><w window_template=\"t\" packages=\"p\" moveable=\"true\">"
                    "<box_widget id=\"b\" tool_tip_text=\"hint\" width=\"40\"/></w><templates>"
                    "<label_template id=\"l\"/><window_template id=\"t\" background=\"bg\" tile_step_x=\"16\""
                    " tile_step_y=\"7\" label_template=\"l\" tool_tip_background=\"tb\" multi_string_flag=\"true\""
                    " label_width=\"80\"><named_object name=\"tool_tip_background_insets\"><i left=\"-2\"/>"
                    "</named_object></window_template></templates></doc>"));
    // A form to type into, then input: a press on the field, typed text, keys with Ctrl,
    // a drag and a released capture (the target's own byte code).
    Bytes form = BytesOfText("<?xml version=\"1.0\"?><doc><w moveable=\"true\"><edit_widget id=\"e\" "
                             "edit_template=\"e\" text=\"hello\" width=\"200\" height=\"20\"/><slider_widget "
                             "y=\"40\" width=\"100\" height=\"10\"/><button_widget y=\"60\" button_template=\"b\"/></w>"
                             "<templates><edit_template id=\"e\"/><button_template id=\"b\" label_template=\"l\"/>"
                             "<label_template id=\"l\"/></templates></doc>");
    // The zero byte ends the document and starts the input part. It can't be mistaken for text, as
    // XML can't contain a zero character, and it has to be added by hand because BytesOfText
    // writes no terminator.
    form.push_back(0);
    for (uint8_t byte : {0, 31, 37, 2, 0, 3, 0, 7, 4, 7, 6, 5, 23, 5, 0, 6, 0, 6, 23, 8, 0, 7, 5, 0, 50, 50, 2, 0, 1,
             90, 60, 9, 1, 100, 100, 10, 4, 2})
        form.push_back(byte);
    Seed("widget_input", "form.bin", form);
    // The layout and the templates, split at a zero byte; each file with the declaration
    // that a GUI file must have to be loaded.
    Bytes gui = BytesOfText("<?xml version=\"1.0\"?><GUI><window id=\"w\" window_template=\"t\"/><gui_group><gui_group>"
                            "<widget id=\"label_widget\" x=\"3\"/></gui_group><widget id=\"w\" y=\"1\"/></gui_group>"
                            "<button_widget id=\"button_widget\" button_template=\"b\" text=\"ok\"/>"
                            "<combobox_widget id=\"combobox_widget\" combobox_template=\"c\" list_height=\"40\"/>"
                            "<window id=\"form\"><edit_widget edit_template=\"e\" vert_scroll=\"true\"/></window></GUI>");
    // Splits the input in two, the layout before the zero and the templates after it. The ids in
    // the layout (t, b, c, e) are those defined in the templates, so both halves must be changed
    // together.
    gui.push_back(0);
    const Bytes templates = BytesOfText(
        "<?xml version=\"1.0\"?><GUITemplates><window_template id=\"t\" background=\"bg\" open_sound=\"s\" "
        "label_template=\"l\"/><label_template id=\"l\"/><button_template id=\"b\" label_template=\"l\" "
        "image=\"btn\"><box_widget width=\"4\"/></button_template><combobox_template id=\"c\" button_template=\"b\" "
        "label_template=\"l\"/><edit_template id=\"e\"><named_object name=\"vertical_scroll\"><vertical_scroll "
        "scroll_template=\"v\"/></named_object></edit_template><scroll_template id=\"v\"/></GUITemplates>");
    gui.insert(gui.end(), templates.begin(), templates.end());
    Seed("gui_asset", "gui.bin", gui);
    // Compiling a font needs a font that already has a texture, so an empty surface is made for
    // it. The size given to the descriptor below is that of the surface, 128 x 64; keep the two
    // equal when changing either.
    zj::graphics::CSurface surface(128, 64, 0, zj::graphics::PixelFormatBGRA8);
    auto* desc = new zj::res::CImageAssetDesc(zj::core::kAssetKindImage, zj::res::MakeKey(""), nullptr);
    desc->SetImageSize(zj::res::CXmlSize(128, 64));
    zj::fonts::CFont font;
    font.SetTexture(std::make_shared<zj::graphics::CTexture>(&surface, desc, nullptr));
    // Both tests are needed before the block is read: the document must be accepted and the font
    // must then hold a data block.
    if (zj::fonts::CompileFontXml(font, kFont, std::strlen(kFont)) && font.GetData() != nullptr) {
        uint32_t total = 0;
        // Here the total size stands four bytes into the block, not at its start as in the clip.
        // The block stays with the font, so it is copied out and not freed here.
        std::memcpy(&total, font.GetData() + 4, sizeof(total));
        Seed("font_data", "font.bin", Bytes(font.GetData(), font.GetData() + total));
    } else {
        std::cerr << "zj_fuzz_seeds: the font document was refused\n";
        g_failed = true;
    }
}

// A bindump of a mask with runs and a uniform one, and the first as a cache file.
void AlphaMasks()
{
    // The lengths in the runs add up to the picture: 1 + 1 + 2 + 1 + 1 = 6 = 3 x 2. Runs go on
    // over the end of a row, so the 2 covers the last pixel of the first row and the first of the
    // second; the two entries with the top bit set are the middle column.
    zj::res::CAlphaMaskRecord column;
    column.id = zj::res::MakeKey("column");
    column.width = 3;
    column.height = 2;
    column.uniform = false;
    column.runs = {0x0001, 0x8001, 0x0002, 0x8001, 0x0001};
    // A uniform mask carries no runs: its single state stands for all 100 pixels.
    zj::res::CAlphaMaskRecord full;
    full.id = zj::res::MakeKey("full");
    full.width = 10;
    full.height = 10;
    full.state = 1;
    Seed("alpha_bindump", "masks.bin", zj::res::WriteAlphaBindump({column, full}));
    // The cache file is one record of fixed size followed directly by the runs. The encoder writes
    // into the buffer it is given, so the buffer must have the full record size before the call.
    Bytes cache(zj::res::kAlphaMaskRecordSize);
    zj::res::EncodeAlphaMaskRecord(column, 0, cache.data());
    // Each run is written with its low byte first: 0x8001 becomes 01 80.
    for (const uint16_t run : column.runs)
        cache.insert(cache.end(), {static_cast<uint8_t>(run), static_cast<uint8_t>(run >> 8)});
    Seed("alpha_bindump", "column_xj.alphabindump", cache);
}

// Makes the packages and the seeds for the targets that parse JSON, state files and server
// replies. Most texts are written out by hand, with values chosen at the limits of the types that
// read them; the packed ones go through the project's own writers.
void Packs()
{
    Seed("package", "three_images.pkg", zj::tools::test::Written(zj::tools::test::ThreeImages()));

    // Files are collected first and the pack is written as a whole at the end. The third file is
    // empty on purpose of the format: a pack may hold an entry of no bytes, while Seed would
    // refuse an empty seed.
    zj::tools::CGamePackWriter writer;
    std::string error;
    writer.AddFile(u"Project/Settings.xml", BytesOfText(kDocument), &error);
    writer.AddFile(u"images/tiny.png", imagetest::EncodePngFromBgra(2, 2, Gradient(2, 2)), &error);
    writer.AddFile(u"empty.txt", Bytes(), &error);
    Bytes pack;
    // A failure is printed here with the writer's reason; it is Seed that fails the run when the
    // pack it gets is empty.
    if (!writer.Write(&pack, &error))
        std::cerr << "zj_fuzz_seeds: game pack: " << error << "\n";
    Seed("gamepack", "three_files.pack", pack);

    // The path is escaped twice, once for C++ and once for JSON: four backslashes here are two in
    // the file and a single one in the parsed path.
    const std::string json = "{\"files\": [{\"path\": \"bin\\\\game.exe\", \"size\": 3, \"sha256\": "
                             "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"}]}";
    Seed("leftovers", "record.files", BytesOfText(json));
    // Has a member of every kind that the JSON target tells apart: integer, unsigned, real,
    // string, array and object. The number 18446744073709551615 is 2^64 - 1, the largest unsigned
    // 64-bit value, so it fits no signed type; an empty object and a null are nested further down.
    Seed("json", "answer.json",
         BytesOfText("{\"result\": 0, \"name\": \"me\\u00e9\", \"score\": 12.5, \"big\": 18446744073709551615, "
                     "\"data\": [\"AAEC\"], \"list\": [{\"a\": -1}, {\"b\": [true, null]}], \"deep\": {\"x\": {}}}"));

    // An unfinished download in two blocks, each with its current and end position. The ends
    // divide the 4096 bytes in halves, at 2048 and 4096, and each current position lies below its
    // end.
    const std::string state = "{\"version\":1,\"url\":\"http://127.0.0.1:8080/f\",\"length\":4096,\"written\":1000,"
                              "\"blocks\":[{\"cur_pos\":1000,\"end_pos\":2048},{\"cur_pos\":3000,\"end_pos\":4096}]}";
    Seed("resume_state", "two_blocks.fdstate", BytesOfText(state));
    // The finished form: written equals length and there is no list of blocks, so the reader must
    // accept the list being absent.
    Seed("resume_state", "complete.fdstate",
         BytesOfText("{\"version\":1,\"url\":\"http://127.0.0.1:8080/f\",\"length\":4096,\"written\":4096}"));
    // Numbers at or past the usual limits: 3000000000 is above the signed 32-bit maximum of
    // 2147483647, 1e300 is beyond the range of a float, 1099511627776 is 2^40, and 1073741826 is
    // 2^30 + 2, which has bits at both ends of the word.
    Seed("savable_state", "state.json",
         BytesOfText("{\"i\": 3000000000, \"f\": 1e300, \"l\": 1099511627776, \"group\": {\"x\": true}, "
                     "\"object\": {\"id\": 7, \"flags\": 1073741826, \"z\": -2.5}, \"savable_id\": 1}"));
    // The URL asked, then the first answer's headers.
    Seed("first_answer", "ranges_and_redirect.txt",
         BytesOfText("http://127.0.0.1:8080/d/f?x=1\nContent-Range: bytes 0-999/1000\nContent-Length: 1200\n"
                     "accept-ranges: bytes\nLocation: ../g/h#top\nContent-Type: text/plain\n"));
    // The value 4294967297 is 2^32 + 1, which would turn into 1 if it were cut to 32 bits. The
    // doubled backslash leaves the accent as an escape for the parser to decode.
    Seed("game_value", "profile.json",
         BytesOfText("{\"name\": \"me\\u00e9\", \"coins\": 12, \"big\": 4294967297, \"rate\": 0.5, "
                     "\"flags\": [true, false, null], \"farm\": {\"beds\": [{\"id\": 1}, {\"id\": -2}]}}"));
    // The entries differ in the members they carry: the first alone has a platform, and the last
    // has a star in place of a version.
    Seed("server_answer", "servers.json",
         BytesOfText("[{\"platform\": \"other\", \"version\": \"1.0\", \"url\": \"A\"}, "
                     "{\"version\": \"1.0.5\", \"url\": \"B\"}, {\"version\": \"*\", \"url\": \"C\"}]"));
    // Settings that need repair: a volume of 150, a volume that is a string, a number where a flag
    // belongs and a numeric login. The target traps if a volume is outside 0 to 100 after parsing,
    // so this seed exercises that rule from the first run. The member extra is unknown to the
    // settings.
    Seed("local_profile", "profile.local",
         BytesOfText("{\"settings\":{\"sound_volume\":150,\"music_volume\":\"x\",\"push_notifications\":0,"
                     "\"auto_login\":true,\"last_version\":\"1.2\"},\"profile\":{\"user_login\":7,"
                     "\"user_data\":{\"show_lives_full_window\":true}},\"extra\":[1]}"));
    // The static tables and the account's answer refer to each other by id: mission 2 has mission
    // 1 as its parent, and the answer's level and blocker ids are 1, which the tables define.
    // Change an id in one half and the lookup from the other half finds nothing.
    Seed("profile_sections", "dicts_and_answer.json",
         BytesOfText("{\"dicts\": {\"constants\": [{\"key\": \"life_time\", \"value\": 600}, "
                     "{\"key\": \"bear_attack_timeout\", \"value\": 1.5}], \"daily_bonuses\": [{\"day\": 1, "
                     "\"type\": 3, \"data\": 2, \"count\": 1}], \"missions\": [{\"mission_id\": 1, \"houses\": "
                     "[{\"type\": 3}], \"accelerators\": [-2, 4], \"animals\": [6], \"time_1\": 90}, "
                     "{\"mission_id\": 2, \"parent_mission_id\": 1, \"plane_product_id\": [7]}], "
                     "\"levels_blocker_info\": [{\"id\": 1, \"begin\": 1, \"end\": 3, \"requirements\": 5}]}, "
                     "\"answer\": {\"cash\": {\"stars\": 3, \"life\": 1, \"max_life\": 5, \"real_game\": 10, "
                     "\"real_money\": 5, \"time_last_life_create\": -1}, \"daily_bonus\": {\"last_day\": 1}, "
                     "\"levels\": {\"ids\": [1], \"stars\": [2], \"bestTime\": [30]}, \"blockers\": "
                     "[[{\"user_id\": 4, \"locked\": false}]], \"levels_blocker_info\": [{\"id\": 1, "
                     "\"current\": 2}]}}"));
    // Several lists run in parallel here: the quest has two tasks, so task_values, completed_tasks
    // and showed_starting_tasks have two entries each. The answer's quest 1 and sticker 2 are
    // defined in the tables, as are the dialog and the goal type that the quest names.
    Seed("profile_quests_stickers", "sections.json",
         BytesOfText("{\"dicts\": {\"quests\": [{\"id\": 1, \"quest_type\": 1, \"tasks\": [1, 2], "
                     "\"task_values\": [[3, 0, 5], [0, 2]], \"goal_types\": [4], \"dialog\": 1}], "
                     "\"quest_dialogs\": [{\"id\": 1, \"template\": 1, \"strings\": [1, 2, 3, 4], "
                     "\"images\": [\"a\", \"b\"]}], \"goal_types\": [{\"id\": 4, \"value\": 3}], "
                     "\"stickers\": [{\"id\": 2, \"chance\": 3, \"score\": 1}], \"packages\": {\"lifes\": "
                     "[{\"id\": 1, \"count\": 5, \"real\": 10, \"permanent\": 1}]}, \"reals\": [{\"id\": 101, "
                     "\"real\": 100, \"sum\": 199, \"mode\": \"best\", \"sum_android\": \"1.99\"}]}, "
                     "\"answer\": {\"quests\": [{\"quest_id\": 1, \"created\": 5, \"completed_tasks\": "
                     "[[0, 0, 5], [0]], \"showed_starting_tasks\": [1, 0]}], \"stickers\": [{\"sticker_id\": 2, "
                     "\"count\": 3}], \"flags\": {\"stickers_promo_show\": 1}}, \"leaderboard\": {\"id\": 5, "
                     "\"is_friends\": true, \"player\": {\"position\": 1, \"score\": 4}, \"list\": "
                     "[{\"user_id\": 2, \"position\": 2, \"score\": 3}]}, \"validation\": {\"sq\": 1}}"));
    // Purchased items name shop entries through dict_id. Animal 1, accelerator 2 and outbuilding 2
    // are in the shop lists; production 101 and transport 1 are not among the ids there, so the
    // readers meet ids both with and without a direct match.
    Seed("profile_shop", "shop.json",
         BytesOfText("{\"dicts\": {\"shops\": {\"productions\": [{\"id\": 3, \"level\": 1, \"input\": [1, 2], "
                     "\"count\": 2, \"output\": 4}, {\"id\": 100, \"level\": 1}], \"outbuildings\": [{\"id\": 1, "
                     "\"level\": 1}, {\"id\": 2, \"fill_price\": 3}], \"transports\": [{\"id\": 2, \"speed\": 2.5}], "
                     "\"pets\": [{\"id\": 5, \"level\": 1}], \"animals\": [{\"id\": 1, \"packs\": [{\"count\": 1}]}], "
                     "\"accelerators\": [{\"id\": 0}, {\"id\": 2}], \"hunters\": [{\"id\": 1, \"count_parts\": "
                     "2.7}]}, \"products\": [{\"id\": 4, \"special\": 1}], \"constants\": [{\"key\": "
                     "\"exchange_real_stars\", \"value\": 10}], \"buy_time\": [{\"id\": 1, \"star\": 1}]}, "
                     "\"answer\": {\"purchased_items\": {\"animals\": [{\"dict_id\": 1, \"count\": 4}], "
                     "\"accelerators\": [{\"dict_id\": 2, \"count\": 3}], \"productions\": [{\"dict_id\": 101, "
                     "\"level\": 3}], \"outbuildings\": [{\"dict_id\": 2, \"level\": 1}], \"transports\": "
                     "[{\"dict_id\": 1, \"level\": 2}]}}, \"tournament\": {\"id\": 3, \"inc_time\": [{\"type\": 0, "
                     "\"time\": 30}], \"scores_targets\": [{\"type\": 0, \"scores\": 5}]}, \"target\": {\"goals\": "
                     "[{\"type\": 7, \"val\": 3}]}, \"roulette\": [{\"id\": 1, \"chance\": 1}, {\"id\": 2, "
                     "\"chance\": 0}], \"seed\": 7}"));
    // Includes incomplete and unordered records: target 1 requires a target 2 that isn't listed,
    // the last prize has nothing but a type, the slots come with position 1 before 0, and one
    // score is negative.
    Seed("tournament_records", "tournament.json",
         BytesOfText("{\"tournament\": {\"id\": 31, \"start_money\": 100}, \"targets\": [{\"id\": 1, \"type\": 1, "
                     "\"goals\": [{\"type\": 6, \"val\": 10}], \"need_target_ids\": [2]}], \"prizes\": [{\"type\": 1, "
                     "\"score\": 500, \"prizes\": [{\"type\": 1, \"val\": 50}, {\"type\": 3, \"data\": 2, \"val\": 1}, "
                     "{\"type\": 5, \"val\": 1}]}, {\"type\": 3, \"position_from\": 1, \"position_to\": 10, \"prizes\": "
                     "[{\"type\": 6, \"val\": 3}, {\"type\": 4, \"data\": 1, \"val\": 2}]}, {\"type\": 0}], \"state\": "
                     "{\"id\": 7, \"type\": 31, \"best_score\": 400, \"slots\": [{\"id\": 9, \"level\": 2, \"pos\": 1}, "
                     "{\"id\": 4, \"level\": 1, \"pos\": 0}]}, \"scores\": [520, -3], \"upgrades\": [0, 5]}"));
    // The start time 2147483000 lies 647 below the signed 32-bit maximum, so adding the
    // tournament_time of 1000 goes past it. Prizes are given for tournament 2, which is defined,
    // and for 9, which isn't; roulette id 4 appears twice, told apart by its level.
    Seed("tournament_section", "section.json",
         BytesOfText("{\"dicts\": {\"constants\": [{\"key\": \"tournament_time\", \"value\": 1000}, "
                     "{\"key\": \"tournament_delay\", \"value\": 3600}, {\"key\": \"tournament_start_real\", "
                     "\"value\": -4}], \"tournaments\": [{\"id\": 2, \"start_money\": 100}], "
                     "\"tournaments_prizes\": [{\"tournament_id\": 2, \"type\": 3, \"position_from\": 1, "
                     "\"position_to\": 10, \"prizes\": [{\"type\": 1, \"val\": 7}]}, {\"tournament_id\": 9}], "
                     "\"tournaments_roulette\": [{\"id\": 4, \"chance\": 1, \"level\": 1}, {\"id\": 4, "
                     "\"level\": 2, \"real\": 5}, {\"id\": 9, \"chance\": 0, \"level\": 1}], "
                     "\"tournaments_time\": [{\"id\": 3, \"keys\": 30, \"time\": 15}, {\"id\": 1, \"keys\": -1}]}, "
                     "\"answer\": {\"tournament\": {\"have_tournament\": true, \"id\": 7, \"type\": 2, "
                     "\"start_time\": 2147483000, \"last_play_time\": 900, \"slots\": [{\"id\": 4, \"level\": 1, "
                     "\"pos\": 0}], \"tournament_reward\": {\"id\": 5, \"type\": 2, \"unclaimed\": [1, 3, 7]}}, "
                     "\"flags\": {\"tournament_promo_show\": 1}}, \"request\": {\"reward_type\": 3}, "
                     "\"leaderboard\": {\"id\": 5, \"player\": {\"position\": 2, \"score\": 10}, \"list\": "
                     "[{\"user_id\": 1, \"position\": 1, \"score\": 50}]}, \"upgrades\": [0, -1, 9], \"score\": 300}"));
    // The leading byte is the request kind: 4, a leaderboard.
    Seed("leaderboard_reply", "leaderboard.json",
         BytesOfText("\x04{\"Response\": {\"status\": 0, \"users\": [{\"id\": \"a\", \"gender\": \"male\", "
                     "\"progressFields\": {\"level\": 3}, \"score\": 1.5, \"position\": 2}, {\"id\": 7}]}}"));

    // The reply is followed by a comment and a zero byte. The zero is appended as a string of its
    // own because a literal ends at its first zero when it becomes a std::string. The 5 among the
    // purchases is a number where the entry before it is an object.
    Seed("sdk_reply", "update.json",
         BytesOfText(std::string("{\"return_value\": 0, \"return_params\": {\"purchaseData\": [{\"orderId\": \"o\", "
                                 "\"productId\": \"p\", \"purchaseTime\": 1700000000, \"purchaseState\": 2, "
                                 "\"purchaseToken\": \"t\"}, 5], \"productsDetails\": [{\"price\": \"$1\"}]}} // c\n")
                     + std::string(1, '\0')));
    Seed("sdk_reply", "avatar.json",
         BytesOfText("{\"return_value\": {\"width\": 180, \"height\": -1.5, \"url\": true}}"));
    // Made by the project's own writer, so the seed follows the file format when that changes. One
    // value is 600 characters long, the others short.
    const std::string item = purchase::WriteItemFile({{"billingData", std::string(600, 't')}, {"purchaseId", "9"},
                                                      {"saveDate", "1700000000:123"}});
    Seed("purchase_item", "item.purchase_save", BytesOfText(item));

    // A state with odd but readable content: a completed size of 5368709120, which is 5 * 2^30 and
    // needs more than 32 bits, a file marked completed with 2 of its 4 bytes downloaded, and item
    // a listed twice. The target stores it as config.xml and lets Init read it.
    Seed("item_state", "config.xml",
         BytesOfText("<?xml version=\"1.0\"?>\n<config>\n\t<item_manager update_state=\"1\">\n\t\t<downloader>\n"
                     "\t\t\t<item id=\"a\" version=\"v1\" is_completed=\"false\" completed_count=\"1\" "
                     "completed_size=\"5368709120\">\n\t\t\t\t<file rel_path=\"x\\\\y\" url=\"http://127.0.0.1:1/f.pak\" "
                     "hash=\"00\" size=\"4\" downloaded=\"2\" attr=\"\" temp_file=\"t\" completed=\"true\" />\n"
                     "\t\t\t\t<file rel_path=\"x\" url=\"http://127.0.0.1:1/g.pak\" hash=\"01\" size=\"9\" "
                     "downloaded=\"0\" attr=\"a\" temp_file=\"u\" />\n\t\t\t</item>\n\t\t</downloader>\n"
                     "\t\t<installer>\n\t\t\t<item id=\"b\" is_completed=\"false\" has_error=\"false\" "
                     "need_delete=\"false\">\n\t\t\t\t<file temp_name=\"t\" path=\"x\\\\b.pak\" attr=\"\" "
                     "need_delete=\"true\" is_completed=\"false\" />\n\t\t\t</item>\n\t\t</installer>\n"
                     "\t\t<item id=\"a\" />\n\t\t<item id=\"a\" />\n\t</item_manager>\n</config>\n"));

    // One item with a file and one without any, so the list reader also starts from an item that
    // has nothing to fetch.
    Seed("content_list", "list.xml",
         BytesOfText("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<downloadable_content version=\"3\" "
                     "min_client=\"1.0\" user_data=\"x\">\n\t<item id=\"farm\">\n\t\t<file rel_path=\"pics/a\" "
                     "url=\"https://127.0.0.1:1/files/a.pak\" hash=\"00\" size=\"4\" attr=\"k\" />\n\t</item>\n"
                     "\t<item id=\"empty\" />\n</downloadable_content>\n"));

    // The leading byte's flags: 2, the true signature. One package in the "gzip" form.
    const netlib::gzip::Result packed = netlib::gzip::Compress(netlib::NetworkData("{\"coins\": 1}"), 9);
    // The farm package travels compressed and then in Base64, as raw gzip bytes can't stand in a
    // JSON string; the barn package beside it is plain JSON. One reply thus covers both forms.
    Seed("profile_reply", "restore.json",
         BytesOfText("\x02{\"Response\": {\"status\": 0, \"data\": {\"farm\": {\"gzip\": [\""
                     + netlib::ToBase64String(packed.data) + "\"]}, \"barn\": {\"coins\": 3}, "
                     "\"package_versions\": {\"farm\": {\"02:00:00:00:00:0A\": 1, \"B\": \"x\"}}}, "
                     "\"version_info\": {\"version\": 7}}}"));
    // Unlike the netlib call above, this one is the platform library's own compressor. Its data
    // may be read once ok is set, and the length comes from size, since the output is binary and
    // may contain zeros.
    const gemk::common::gzip::Result gzip = gemk::common::gzip::Compress(kDocument, std::strlen(kDocument), 9);
    if (gzip.ok)
        Seed("gzip", "document.gz", Bytes(gzip.data.get(), gzip.data.get() + gzip.size));
    else
        g_failed = true;
}

// The scene of the level built in Levels and also the level_xml seed. Its id s1 must match the
// scene named in level.xml and the file name s1.xml. It has one object of each kind used here:
// image, clip, area and a group with a child and properties.
const char* const kScene = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<scene id=\"s1\" size=\"800 600\"><objects>"
                          "<image id=\"img\" object_flags=\"7\" label=\"abc\" image_id=\"pic\" color=\"#10 20 30 40\""
                          " offset=\"1.5 2.5\" angle=\"0.25\" size=\"10 20\" flip_h=\"true\"/>"
                          "<clip id=\"clp\" clip_id=\"anim\" color=\"#255 1 2 3\" animation_flags=\"3\"/>"
                          "<area id=\"ar\"><point offset=\"0 0\"/><point offset=\"10 0\"/><point offset=\"10 10\"/></area>"
                          "<group id=\"grp\" ctype=\"farm_bed\"><image id=\"g1\" image_id=\"a\"/>"
                          "<properties><property key=\"k\" value=\"v\"/></properties></group>"
                          "</objects></scene>";

// The script dump of a level whose scene runs trees of every command type, converted
// from files below folder, read through the working folder.
void ScriptSeed(const std::filesystem::path& folder)
{
    // Needs the state that Levels sets up: the tiny folder must exist, and the engine's current
    // folder and access list must lead to it, so the call has to come before Levels clears them
    // away. The scene's id is also its file name.
    std::ofstream(folder / "tiny" / "sc.xml")
        << "<?xml version=\"1.0\"?><scene id=\"sc\" guid=\"g\"><scripts>"
           "<auto_action_block id=\"a\" guid=\"a\"><commands><sequence><hide o=\"p\" t=\"10\"/><sleep t=\"5\"/>"
           "<parallel><show o=\"p\"/><play_sound a=\"3\" b=\"s\"/></parallel></sequence></commands>"
           "<unblock_inputs><i guid=\"e\"/></unblock_inputs></auto_action_block>"
           "<scene_event_block id=\"e\" guid=\"e\" event=\"open\"><commands><play_animation o=\"x\" t=\"2\"/>"
           "</commands></scene_event_block>"
           "<action_block id=\"t\" guid=\"t\" object=\"p\"><correct_commands><stop_video o=\"v\"/>"
           "</correct_commands><commands active_object=\"i\"><hide o=\"p\"/></commands></action_block>"
           "<minigame_block id=\"m\" guid=\"m\" minigame=\"g\"><arguments><a key=\"k\" value=\"v\"/>"
           "</arguments></minigame_block></scripts></scene>";
    // The level document is passed from memory; the scene that it names is what the converter
    // looks up below tiny/ through the access list.
    const std::string level =
        "<?xml version=\"1.0\"?><level id=\"sc\"><scenes><scene id=\"sc\"/></scenes></level>";
    zj::fs::CDataBlock out;
    // The block refers to the bytes of level without owning them. So level must live until the
    // conversion is over, and this block isn't released, while the output block is.
    const zj::fs::CDataBlock text{reinterpret_cast<const uint8_t*>(level.data()), static_cast<uint32_t>(level.size()),
                                  zj::fs::kBlockNotOwned};
    if (qe::scripts::ConvertScriptXml(text, u"tiny/", &out)) {
        // The seed copies the bytes, after which the converter's block is released here.
        Seed("script_dump", "tiny.scripts", Bytes(out.data, out.data + out.size));
        zj::fs::CDataBlock::Release(&out);
    } else {
        std::cerr << "zj_fuzz_seeds: the scripts were refused\n";
        g_failed = true;
    }
}

// A level of one scene, written to a private folder and converted by the level writer
// through the working folder, as the content tools do.
void Levels()
{
    // The process id in the name keeps two runs at the same time out of each other's folder, which
    // each of them deletes at the end.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zj_fuzz_seeds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "tiny");
    std::ofstream(folder / "tiny" / "level.xml")
        << "<?xml version=\"1.0\"?><level id=\"tiny\" packages=\"pk1\"><scenes><scene id=\"s1\"/></scenes></level>";
    std::ofstream(folder / "tiny" / "s1.xml") << kScene;
    // From here on the engine resolves relative paths below the private folder: tiny/level.xml is
    // found through the working folder, the one entry of the access list set next. The current
    // folder isn't set back afterwards.
    zj::fs::GetFileManager().SetCurrentFolder(zj::fs::CPath(zj::core::Utf8ToWide(folder.string())));
    zj::fs::CFileAccessList list;
    list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
    zj::fs::GetDefaultFileAccessList() = list;

    zj::core::CSettingsGroup document;
    zj::fs::CDataBlock block;
    // The order matters: the dump is built only from a document that was loaded, and the block is
    // read and released only after the build succeeded.
    if (zj::core::CSettings::LoadXml(document, zj::fs::CPath(u"tiny/level.xml")) &&
        qe::dump::BuildLevelDump(document, u"tiny/", "tiny/level.xml", &block)) {
        // That target has its own level file and takes the input as the scene s1, so its seed is
        // the scene alone.
        Seed("level_xml", "s1.xml", BytesOfText(kScene));
        // The reverse case: that target keeps the scene files s1 and s2 and takes the input as the
        // level, so the seed names exactly those two scenes.
        Seed("level_file", "level.xml",
             BytesOfText("<?xml version=\"1.0\"?><level id=\"tiny\" packages=\"pk1 pk2\"><scenes><scene id=\"s1\"/>"
                         "<scene id=\"s2\"/></scenes></level>"));
    Seed("level_dump", "tiny.dump", Bytes(block.data, block.data + block.size));
        zj::fs::CDataBlock::Release(&block);
        // Runs while the private folder and the access list are still in place, as the script
        // converter reads its scene through them.
        ScriptSeed(folder);
    } else {
        std::cerr << "zj_fuzz_seeds: the level was refused\n";
        g_failed = true;
    }
    // Cleared after the last reader, so that later makers don't inherit a list that leads to a
    // deleted folder.
    zj::fs::DestroyDefaultFileAccessList();
    std::filesystem::remove_all(folder);
}

// The localised texts in their three forms: a string file, its packed tables and a dump.
void Strings()
{
    // Covers the special cases of a string file: escaped angle brackets, Cyrillic letters of two
    // UTF-8 bytes each, an empty text with a negative id, and an element without an id.
    const std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\"?><strings><s id=\"1\">One</s>"
                             "<s id=\"2\">&lt;Two&gt; \xD0\xBC\xD0\xB8\xD1\x80</s><s id=\"-8\"/><t>minus</t></strings>";
    Seed("strings", "file.xml", BytesOfText(file));
    zj::res::StringFileTexts texts;
    // All packed forms below are made from these parsed texts, so without them there is nothing
    // more to seed.
    if (!zj::res::ParseStringFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &texts)) {
        g_failed = true;
        return;
    }
    // The flag chooses between the two table forms, named 16 and 32 in the seeds. The first is
    // kept because the dump below embeds it.
    const Bytes utf16 = zj::res::PackStringTable(texts, false);
    Seed("strings", "table16.bin", utf16);
    Seed("strings", "table32.bin", zj::res::PackStringTable(texts, true));
    // A dump holds one complete packed table for each language key; the same table serves for both
    // languages here.
    Seed("strings", "dump.bin",
         zj::res::BuildStringsDump({{zj::res::MakeKey("en"), utf16}, {zj::res::MakeKey("de"), utf16}}));
}

// Bytes followed by junk without a capture pattern or an element id the reader knows,
// past the 8 KiB a scan back from the end reads in one step.
Bytes WithJunkTail(Bytes bytes)
{
    // A fixed start value makes the tail the same in every run, so the seeds don't change from
    // build to build.
    uint32_t state = 12345;
    // 12 * 1024 = 12288 bytes is more than one backward step of 8192, so a reader that searches
    // from the end has to take a second step to find real data.
    for (int i = 0; i < 12 * 1024; ++i) {
        // The product is meant to overflow; unsigned arithmetic wraps at 2^32, which is the
        // modulus of this generator.
        state = state * 1103515245u + 12345u;
        // Uses the top byte, as the low bits of such a generator repeat quickly. A top byte of 200
        // gives 200 % 26 = 18, the letter s. The result is a lower-case letter, so the tail can't
        // contain OggS with its capitals.
        bytes.push_back(static_cast<uint8_t>('a' + (state >> 24) % 26));
    }
    return bytes;
}

// Makes the videos and sounds. The two specifications are changed step by step and used again, so
// each later seed keeps the earlier settings; the order of the lines is part of the result.
void Media()
{
    zj::test::SWebMSpec video;
    video.frames = zj::test::MakeFrames(4, 40, 2);
    // Matches the four frames made above with a step of 40: 4 * 40 = 160.
    video.duration = 160;
    Seed("webm", "four_frames.webm", zj::test::BuildWebM(video));
    Seed("webm", "junk_tail.webm", WithJunkTail(zj::test::BuildWebM(video)));
    // The third video keeps the frames and the duration and adds block groups, lacing and an audio
    // track, the other ways in which a WebM file can store its blocks.
    video.blockGroups = true;
    video.laced = true;
    video.audioTrack = true;
    Seed("webm", "groups_laced.webm", zj::test::BuildWebM(video));

    zj::sound::test::CVorbisSpec sound;
    sound.seconds = 0.2;
    sound.pageFill = 512;
    Seed("ogg", "mono.ogg", zj::sound::test::EncodeVorbis(sound));
    Seed("ogg", "junk_tail.ogg", WithJunkTail(zj::sound::test::EncodeVorbis(sound)));
    // Length and page filling stay as set for the mono sound; the channels and the rate are what
    // changes.
    sound.channels = 2;
    sound.rate = 22050;
    Seed("ogg", "stereo.ogg", zj::sound::test::EncodeVorbis(sound));
}

// A pixel program as a source seed, and as the code the compiler makes of it.
void ShaderSeeds(const std::string& name, const std::string& source, const std::string& entry,
                 const std::string& profile)
{
    // The source is seeded before it is compiled, so the hlsl target gets it even if the compiler
    // then refuses it.
    Seed("hlsl", name + ".hlsl", BytesOfText(source));
    platform::ID3DXBuffer* code = nullptr;
    if (platform::D3DXCompileShader(source.data(), static_cast<platform::UINT>(source.size()), nullptr, nullptr,
                                    entry.c_str(), profile.c_str(), 0, &code, nullptr, nullptr) != platform::S_OK) {
        std::cerr << "zj_fuzz_seeds: the shader " << name << " was refused\n";
        g_failed = true;
        return;
    }
    // The pointer leads into the compiler's buffer, so the bytes must be copied out before Release
    // drops it.
    const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
    Seed("shader_code", name + ".code", Bytes(bytes, bytes + code->GetBufferSize()));
    code->Release();
}

// The built-in pixel programs; loops side by side that meet the run budget; a nest the
// compiler refuses.
void Shaders()
{
    // A missing or refused program marks the run as failed but doesn't stop the loop, so the other
    // programs still get their seeds.
    for (const char* id : {zj::graphics::kBlurShaderId, zj::graphics::kColorizeShaderId, zj::graphics::kGrayscaleShaderId,
                           zj::graphics::kOutlineShaderId, zj::graphics::kMaskShaderId, zj::graphics::kSaturationShaderId}) {
        const zj::graphics::CShaderSource* source = zj::graphics::FindBuiltinShaderSource(id);
        if (source == nullptr) {
            g_failed = true;
            continue;
        }
        ShaderSeeds(id, source->fragmentSource, source->fragmentEntry, source->fragmentVersion);
    }
    // Builds 60 loops of 1000 passes each, one after the other: no loop is large, but together
    // they run 60 * 1000 = 60000 passes. Each counter has its own name, i0 to i59.
    std::string budget = "float4 main() : COLOR\n{\n    float s = 0;\n";
    for (int i = 0; i < 60; ++i)
        budget += "    for (int i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < 1000; i" + std::to_string(i) +
            "++)\n        s += 1;\n";
    // This program must compile, as ShaderSeeds treats a refusal as a failure; its cost shows only
    // when it is run.
    ShaderSeeds("budget", budget + "    return float4(s, 0, 0, 1);\n}\n", "main", "ps_3_0");
    // Seeded as text without going through ShaderSeeds: the compiler is expected to refuse it,
    // which there would fail the whole run.
    Seed("hlsl", "nested.hlsl",
         BytesOfText("int n;\nfloat4 main() : COLOR\n{\n    float s = 0;\n    for (int i = 0; i < n; i++)\n"
                     "        for (int j = 0; j < n; j++)\n            s += 1;\n    return float4(s, 0, 0, 1);\n}\n"));
}


// The colours are decimal forms of 32-bit values: 4294901760 is 0xFFFF0000, 4278255360 is
// 0xFF00FF00 and 16711935 is 0x00FF00FF. The first two are above the signed 32-bit maximum, so
// they have to be read as unsigned.
const char* const kParticle = "<?xml version=\"1.0\"?><particle tex_id=\"dot\" emiter_type=\"1\" emiter_size=\"30 20\" "
                              "pos=\"32 32\" flags=\"33689600\" emission=\"60\" life_time_max=\"5000\" "
                              "life_time_min=\"1000\" size=\"1 2 1 1 0.5\" spin=\"0.1 0.2 0.3 0.1 0\" "
                              "start_color=\"4294901760\" mid_color=\"4278255360\" end_color=\"16711935\" "
                              "var_color=\"168430090\" start_speed_max=\"90\" start_speed_min=\"30\" spread=\"1.5\" "
                              "grav_max=\"40\" wind_max=\"5\" rad_acc_max=\"3\" tang_acc_min=\"-2\" "
                              "system_life_time=\"1500\" max_life_particles=\"200\"/>";

// A particle document, and the record the particles factory stores of it in packages.
void Particles()
{
    Seed("particle_xml", "particle.xml", BytesOfText(kParticle));
    zj::res::CParticlesFactory factory;
    zj::res::CCommonAssetDesc desc(zj::res::MakeKey("ParticlesSystem"), zj::res::MakeKey("fx"), nullptr);
    desc.SetFile(0, zj::res::MakeKey("fx.particle.xml"));
    zj::res::CAssetData data;
    data.blockCount = 1;
    // Block 0 is both input and output: it goes in as the document and comes back as the stored
    // record. It is marked as not owned because it points at a constant, which must not be freed.
    data.blocks[0] = {reinterpret_cast<const uint8_t*>(kParticle), static_cast<uint32_t>(std::strlen(kParticle)),
                      zj::fs::kBlockNotOwned};
    if (factory.PrepareDataForPackaginge(&desc, &data, false) != zj::core::kResultOk) {
        std::cerr << "zj_fuzz_seeds: the particle document was refused\n";
        g_failed = true;
        return;
    }
    // By now block 0 is the factory's record, no longer the document. It is copied into the seed
    // first, then ReleaseBlocks gives it back.
    Seed("particle_record", "fx.bin", Bytes(data.blocks[0].data, data.blocks[0].data + data.blocks[0].size));
    data.ReleaseBlocks();
}

// A render effects file with every class, groups, a composite and a loop.
void RenderEffects()
{
    // The composite ab names loop, and loop names ab, so following the references without a guard
    // would not end. The groups nest, one with a name and one without, and the composite refers to
    // effects defined inside and outside them.
    Seed("render_effects", "render_effects.xml",
         BytesOfText("<?xml version=\"1.0\" encoding=\"utf-8\"?><RenderEffects>"
                     "<effect id=\"tint\" class=\"colorize\" blend_color=\"#255 255 0 0\"/>"
                     "<group name=\"g\"><effect id=\"grey\" class=\"grayscale\"/>"
                     "<group><effect id=\"edge\" class=\"outline\" outline_mode=\"gradient\"/></group></group>"
                     "<effect id=\"add\" class=\"basic\" blendmode=\"additive\" mode=\"none\">"
                     "<transformations><offset dx=\"10\"/><rotate angle=\"90\"/><skew a=\"3\"/></transformations></effect>"
                     "<effect id=\"soft\" class=\"blurred_shadow\" scale=\"2 2\" offset=\"3 4\" refpoint=\"0.5 0.5\">"
                     "<blur k=\"0.25\" size=\"5\"/></effect>"
                     "<effect id=\"blur\" class=\"gaussian_blur\" k=\"0.5\" size=\"13\"/>"
                     "<effect id=\"sat\" class=\"saturation\" saturation=\"0.5\"/>"
                     "<effect id=\"mask\" class=\"render_mask\"/><effect id=\"drop\" class=\"shadow\"/>"
                     "<effect id=\"ab\" class=\"composite\" comp_mode=\"serial-last\"><effect id=\"tint\"/>"
                     "<effect id=\"grey\"/><effect id=\"loop\"/></effect>"
                     "<effect id=\"loop\" class=\"composite\"><effect id=\"ab\"/></effect></RenderEffects>"));
    // Composites naming the next level eight times over, nine levels deep.
    std::string multiplying = "<?xml version=\"1.0\"?><RenderEffects>";
    // Nine composites, a to i, each name the next letter eight times; j, added after the loop, is
    // a plain effect. The file has just 72 references, but expanding a in full would reach j 8^9 =
    // 134217728 times.
    for (char level = 'a'; level < 'j'; ++level) {
        multiplying += std::string("<effect id=\"") + level + "\" class=\"composite\">";
        // The cast is needed because level + 1 is an int, which would not be added to the string
        // as a letter.
        for (int n = 0; n < 8; ++n)
            multiplying += std::string("<effect id=\"") + static_cast<char>(level + 1) + "\"/>";
        multiplying += "</effect>";
    }
    Seed("render_effects", "multiplying.xml", BytesOfText(multiplying + "<effect id=\"j\" class=\"basic\"/></RenderEffects>"));
}

// A font file as packages carry them.
void VectorFonts()
{
    // The path of the font is set by the build. If the file can't be opened, the read below yields
    // no bytes and Seed reports the failure, so no test is needed here.
    std::ifstream file(ZJ_FUZZ_FONT_FILE, std::ios::binary);
    Seed("vector_font", "DejaVuSans.ttf", Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

// Content folder XML, each behind the byte that picks its reader.
void AssetDescriptions()
{
    // The position in this list is the kind byte that selects the reader. Add new documents at the
    // place their reader's number demands: one inserted in the middle shifts all later ones to
    // other readers.
    const char* const documents[] = {
        "<Image id='img'><profile id='xj_ru' file='ru.png'/><profile id='xj' file='a.png' atlas='at' "
        "internal_format='DXT5' flags='7'><image_size width='4' height='2'/></profile></Image>",
        "<AnimatedImage id='anim'><profile id='xj' file='f.png' image='base'><frames width='8' height='4'>"
        "<frame x='1' y='2' width='3' height='4' draw_x='-5' draw_y='6'/><frame/></frames>"
        "<initial_frame_size width='16' height='8'/><sequence type='pingpong'><frame number='1' delay='40'/>"
        "<frame number='0' delay='60'/></sequence></profile></AnimatedImage>",
        "<Gui id='gui'><profile id='xj' file='layout.xml' templates_file='t.xml'/></Gui>",
        "<Sound id='snd'><profile id='xj' file='snd.ogg' type='music' volume='0.5' repeat_count='2' "
        "max_concurrent_sound_play='3' concurrent_sound_play_delay='100'/></Sound>",
        "<Font id='font'><profile id='xj' file='f.xml' image_asset_id='fi' marking_asset_id='fm' color='#255 1 2 3' "
        "scale='2 3' tex_width='256' tex_height='128' extra_fonts='a,b'/></Font>",
        "<Strings id='str'><profile id='xj'><string file='en.xml'/><string file='de.xml'/></profile></Strings>",
        "<Video id='vid'><profile id='xj' file='v.webm' mask='m.webm'/></Video>",
        "<Shader id='sh'><profile id='xj' fragment_src='f.ps' vertex_src='v.vs'/></Shader>",
        "<ParticlesSystem id='fx'><reference id='fire'/><profile id='xj' file='fx.particle.xml'/></ParticlesSystem>",
        "<package id='level'><res id='btn' collection='ui'/><res id='snd' collection='ui'/></package>",
        "<collection id='ui'><res id='c'/><res id='a'/><res id='b'/></collection>",
        "<Sound id='a'><profile id='xj'/><profile id='xj_ru'/><profile/></Sound>",
        "<Alphamasks id='masks'><res id='b'/><res id='a'/><other/></Alphamasks>",
        "<Profiles current_profile='xj_ru'><profile name='xj_ru' reference='xj'/><profile name='xj'/></Profiles>",
    };
    uint8_t kind = 0;
    for (const char* document : documents) {
        // With braces this is a vector of one element, the kind byte itself; with parentheses it
        // would be a vector of that many zeros.
        Bytes bytes{kind};
        // The XML declaration comes after the kind byte and at the very start of the text, the one
        // place where XML allows it.
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + document;
        bytes.insert(bytes.end(), text.begin(), text.end());
        Seed("asset_xml", "kind" + std::to_string(kind) + ".xml", bytes);
        ++kind;
    }
}

// What the stand-ins read: SDK requests, an update script, a batch of account commands, a
// statistics event target, and an updater command line.
void Services()
{
    // One request to a line, in the order of a session: a sale, then an update, then the
    // consumption of a purchase by its token.
    Seed("sdk_request", "session.txt",
         BytesOfText("{\"class\": \"SproutClientSDKUserInfo\", \"method\": \"GetFirstName\", \"params\": {}}\n"
                     "{\"class\": \"SproutClientSDKInAppBilling\", \"method\": \"GetProductDetails\", "
                     "\"params\": {\"products\": [\"seeds\", \"club\"]}}\n"
                     "{\"class\": \"SproutClientSDKInAppBilling\", \"method\": \"SellProduct\", "
                     "\"params\": {\"product\": \"seeds\"}}\n"
                     "{\"class\": \"SproutClientSDKInAppBilling\", \"method\": \"Update\", \"params\": {}}\n"
                     "{\"class\": \"SproutClientSDKInAppBilling\", \"method\": \"ConsumePurchase\", "
                     "\"params\": {\"purchaseToken\": \"token-1\"}}"));
    // The inner body is JSON inside a JSON string, so its quotes are escaped once for JSON and
    // again for C++. One file entry combines an error status with a cut and a pause.
    Seed("service_script", "script.json",
         BytesOfText("{\"next_update\": {\"default\": {\"status\": 200, \"body\": \"{}\"}, \"versions\": "
                     "{\"1.0\": {\"status\": 200, \"body\": \"{\\\"files\\\": []}\"}}}, \"files\": "
                     "{\"/pkg/a.zip\": {\"status\": 500, \"head_length\": 4096, \"cut_after\": 10, \"pause_ms\": 50}}}"));
    // Each batch brings its whole world along: the tables, the account's state and the list of
    // commands to run against them. The commands use ids that the tables define, such as mission
    // 2, and only the first has a creation time.
    Seed("account_commands", "batch.json",
         BytesOfText("{\"dicts\": {\"constants\": [{\"key\": \"life_time\", \"value\": 600}, "
                     "{\"key\": \"exchange_real_stars\", \"value\": 10}, {\"key\": \"blocker_key_cost\", "
                     "\"value\": 4}], \"daily_bonuses\": [{\"day\": 1, \"type\": 2, \"count\": 2}], "
                     "\"missions\": [{\"mission_id\": 2}], \"levels_blocker_info\": [{\"id\": 1, \"unlock\": 20}]}, "
                     "\"profile\": {\"cash\": {\"stars\": 4, \"life\": 2, \"max_life\": 5, "
                     "\"time_last_life_create\": 100, \"real_game\": 10, \"real_money\": 50}, "
                     "\"daily_bonus\": {\"last_day\": 1, \"accepted\": 0}, \"blockers\": [[{\"user_id\": 7}]]}, "
                     "\"list\": [{\"cmd\": 144, \"data\": {\"mission_id\": 2}, \"created\": 1900}, "
                     "{\"cmd\": 110, \"data\": {\"mission_id\": 2, \"stars\": 3, \"bestTime\": 70}}, "
                     "{\"cmd\": 124, \"data\": {}}, {\"cmd\": 142, \"data\": {\"life\": 1}}, "
                     "{\"cmd\": 153, \"data\": {\"count\": 2}}, {\"cmd\": 154, \"data\": {\"real\": 3}}, "
                     "{\"cmd\": 156, \"data\": {\"blocker_id\": 0}}, {\"cmd\": 163, \"data\": {\"id\": 1, "
                     "\"delta\": 2}}, {\"cmd\": 164, \"data\": {\"id\": 1, \"price\": 1}}, "
                     "{\"cmd\": 171, \"data\": {\"blocker_id\": 1}}]}"));
    // The commands refer to the state given with them: tournament 7 is the one in the profile,
    // roulette id 4 exists at the levels 1 and 2, and type 3 is among the unclaimed rewards of
    // tournament 5.
    Seed("account_commands", "tournament.json",
         BytesOfText("{\"dicts\": {\"constants\": [{\"key\": \"tournament_roulette_real\", \"value\": 6}], "
                     "\"tournaments_roulette\": [{\"id\": 4, \"level\": 1}, {\"id\": 4, \"level\": 2, \"real\": 5}], "
                     "\"tournaments_time\": [{\"id\": 1, \"keys\": 3}]}, \"profile\": {\"cash\": {\"real_game\": 20}, "
                     "\"tournament\": {\"have_tournament\": true, \"id\": 7, \"slots\": [], \"tournament_reward\": "
                     "{\"id\": 5, \"unclaimed\": [1, 3]}}}, \"list\": [{\"cmd\": 129, \"data\": {\"slots\": [4], "
                     "\"id\": 7, \"free\": false}}, {\"cmd\": 128, \"data\": {\"pos\": 0, \"dict_id\": 4, "
                     "\"level\": 2}}, {\"cmd\": 131, \"data\": {\"id\": 7}}, {\"cmd\": 159, \"data\": {\"id\": 7}, "
                     "\"created\": 40}, {\"cmd\": 161, \"data\": {\"id\": 1}}, {\"cmd\": 133, \"data\": {\"id\": 7}}, "
                     "{\"cmd\": 134, \"data\": {}}, {\"cmd\": 143, \"data\": {\"tournament_history_id\": 5, "
                     "\"type\": 3}}], \"score\": {\"id\": 7, \"score\": 300}}"));
    // The items asked for are in the shop lists with their prices, and the promo code spring10
    // stands both in the table of codes and in the request, so the lookups have something to find.
    Seed("account_commands", "shop.json",
         BytesOfText("{\"dicts\": {\"shops\": {\"transports\": [{\"id\": 1, \"level\": 1, \"crystals\": 5}], "
                     "\"accelerators\": [{\"id\": 2, \"price\": 7, \"packs\": [{\"count\": 3, \"price\": 9}]}]}, "
                     "\"products\": [{\"id\": 5, \"price_buy\": 7, \"special\": 1}], "
                     "\"buy_time\": [{\"id\": 1, \"price\": 4}], "
                     "\"missions\": [{\"mission_id\": 2, \"booster_discount_value\": 25}]}, "
                     "\"profile\": {\"cash\": {\"real_game\": 10, \"real_money\": 50}}, "
                     "\"list\": [{\"cmd\": 144, \"data\": {\"mission_id\": 2, \"dict_id\": 2, "
                     "\"building_type\": 4}}, {\"cmd\": 103, \"data\": {\"building_type\": 4, \"dict_id\": 2}}, "
                     "{\"cmd\": 104, \"data\": {\"building_type\": 4, \"dict_id\": 2, \"pack\": 3}}, "
                     "{\"cmd\": 105, \"data\": {\"building_type\": 7, \"dict_id\": 1, \"level\": 1}}, "
                     "{\"cmd\": 145, \"data\": {\"dict_type\": 1, \"dict_id\": 2}}, "
                     "{\"cmd\": 123, \"data\": {\"id\": 1}}, {\"cmd\": 147, \"data\": {\"products\": [5]}}, "
                     "{\"cmd\": 110, \"data\": {\"mission_id\": 2, \"upgrade_houses\": [{\"building_type\": 2, "
                     "\"dict_id\": 3, \"level\": 1}]}}], "
                     "\"promocodes\": {\"spring10\": {\"amount\": 30}}, \"promo\": {\"code\": \"spring10\"}}"));
    // The profile starts without quests, and all commands name quest 1, which the tables define
    // with a single task, hence the task index 0 throughout.
    Seed("account_commands", "quests.json",
         BytesOfText("{\"dicts\": {\"quests\": [{\"id\": 1, \"quest_type\": 3, \"tasks\": [2], "
                     "\"task_values\": [[0, 5]]}]}, \"profile\": {\"quests\": []}, "
                     "\"list\": [{\"cmd\": 107, \"data\": {\"quest_id\": 1}, \"created\": 1900}, "
                     "{\"cmd\": 121, \"data\": {\"quest_id\": 1, \"task_index\": 0}}, "
                     "{\"cmd\": 146, \"data\": {\"quest_id\": 1, \"task_index\": 0, \"values\": [0, 5]}}, "
                     "{\"cmd\": 120, \"data\": {\"quest_id\": 1, \"task_index\": 0}}, "
                     "{\"cmd\": 106, \"data\": {\"quest_id\": 1}}]}"));
    Seed("stats_target", "event.txt",
         BytesOfText("/haymazeinc_pc_xj2.log?event=Heart;timestamp=1;userId=0;st1=a%20b&c&md5=GzGNb6NuD19TwyGnwu3lZA"));
    // Past the JSON reader's nesting limit, which it reports by throwing.
    const Bytes nested(1100, '[');
    // The same brackets go to each of these targets, so that each meets the reader's exception
    // from its first run.
    for (const char* target : {"sdk_request", "service_script", "sdk_reply", "account_commands"})
        Seed(target, "nested.json", nested);
    // Arguments are separated by zero bytes. The literal is split before 5555 because an octal
    // escape takes up to three digits: written together, the zero would swallow the two digits
    // after it and become another character.
    const char arguments[] = "meadow\0farm_1\0" "5555\0/games/meadow\0https://127.0.0.1:8443/";
    // The array's size includes the zeros inside, which a string length would stop at; the one
    // subtracted is the terminator that the language adds.
    Seed("updater_arguments", "arguments.txt", Bytes(arguments, arguments + sizeof arguments - 1));
    const char commandLine[] = "x\0user_id=42;\0https://example.org/a?b=c";
    Seed("command_line", "arguments.txt", Bytes(commandLine, commandLine + sizeof commandLine - 1));
}

// A nine-slice layout: slices 10, 10, 10, 10 of a 30 x 30 source into 75 x 30 tiled,
// then two number texts.
void NineSlice()
{
    Bytes bytes;
    // Appends a value just as it lies in memory, so the numbers have the byte order of the machine
    // that makes the seeds. The values are written one by one, which leaves no padding between
    // them.
    const auto put = [&](const void* value, size_t size) {
        const auto* at = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), at, at + size);
    };
    // Four slice sizes, then the source's width and height: six floats, 24 bytes.
    for (const float value : {10.0f, 10.0f, 10.0f, 10.0f, 30.0f, 30.0f})
        put(&value, sizeof value);
    // The target size is stored in sixteenths: 75 * 16 = 1200 and 30 * 16 = 480. With these 4
    // bytes and the mode byte, the texts begin at byte 29.
    for (const uint16_t side : {uint16_t{75 * 16}, uint16_t{30 * 16}})
        put(&side, sizeof side);
    const uint8_t mode = 1;
    put(&mode, 1);
    // A line break separates the two texts. The second has leading spaces, more digits than a
    // 32-bit integer can hold and a letter at the end.
    const std::string texts = "{1;2;3;4}\n  -99999999999x";
    bytes.insert(bytes.end(), texts.begin(), texts.end());
    Seed("nine_slice", "tiled.bin", bytes);
}

// A tutorial script with every kind of element the loaders understand.
void TutorialScript()
{
    // The raw string starts directly at the XML declaration, since nothing may stand before it.
    // The script mixes notations on purpose of the loaders: positions with a semicolon and with a
    // comma, a fraction and an exponent as numbers, and steps with several, one or no elements.
    Seed("tutorial_script", "script.xml", BytesOfText(R"(<?xml version="1.0" encoding="utf-8"?><root>
<tutorial id="a" dynamic="true" lazy_enemies="true"><steps>
<step><wait_for><event name="go"/><timer time="1"/></wait_for><add_money value="5"/></step>
<step><next_step/><notification text="hi"/></step>
<step><create_product type="egg" position="10;20"/><plant_grass mode="single" volume="7.9" position="1,2"/>
<add_booster type="candy" count="5"/><house_time_remains target="mill" value="1e9"/><lock control="money" lock="false"/>
<create_house type="well" level="2"/><add_money_for action="fill_well"/><drag_box_state id="box" disabled="true"/></step>
<step/></steps>
<prerequisites><meet_first_time house="mill"/><flag id="grass_tutorial_allowed" value="true"/>
<level_uncompleted/><contains booster="cat"/></prerequisites>
<start_conditions><condition><frame count="2"/></condition><other/></start_conditions></tutorial>
</root>)"));
}

// A hexadecimal past 32 bits, then a button's pixel amplitudes in braces.
void WidgetNumbers()
{
    // The first number needs 33 bits: it is 2^33 - 1, and its low 32 bits alone would be
    // 0xFFFFFFFF.
    const std::string text = "0x1FFFFFFFF\n{4;8}";
    Seed("widget_numbers", "hex.txt", Bytes(text.begin(), text.end()));
}

} // namespace

// A frame of a small device: a clear and a blended, textured quad, captured.
void FrameCaptures()
{
    using namespace platform;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    // The texture is asked for only once the device exists, as the second test is skipped when the
    // first fails.
    if (FAILED(d3d9test::CreateHeadlessDevice(8, 8, D3DFMT_X8R8G8B8, &direct3d, &device)) ||
        FAILED(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        std::cerr << "zj_fuzz_seeds: frame capture: no device\n";
        g_failed = true;
        return;
    }
    // The capture is requested before any state is set, so that the calls up to Present belong to
    // the captured frame.
    d3d9test::CaptureNextFrame(device);
    // The corners come in strip order, top left, top right, bottom left, bottom right, so the two
    // triangles share the diagonal. The quad covers 6 x 6 of the 8 x 8 target and leaves a border
    // of the clear colour; the alpha of 0x80 is about one half.
    const d3d9test::SCaptureVertex quad[4] = {{0, 0, 0, 1, 0x80FFFFFFu, 0, 0, 0}, {6, 0, 0, 1, 0x80FFFFFFu, 0, 1, 0},
        {0, 6, 0, 1, 0x80FFFFFFu, 0, 0, 1}, {6, 6, 0, 1, 0x80FFFFFFu, 0, 1, 1}};
    // The vertex format must describe SCaptureVertex, as the draw call below passes raw memory
    // with that structure's size as the stride.
    device->SetFVF(d3d9::capture::kVertexFvf);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 0, 0);
    // Two triangles of a strip use the four vertices.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0]));
    device->EndScene();
    // Present ends the frame, so the capture can be taken only after it.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    Bytes bytes;
    std::string error;
    if (d3d9test::TakeFrameCapture(device, &bytes, &error))
        Seed("frame_capture", "quad.zjframe", bytes);
    else
        std::cerr << "zj_fuzz_seeds: frame capture: " << error << "\n";
    // A bound texture is also held by the device. It is unbound first, then the objects are
    // released in the reverse order of their creation.
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
    direct3d->Release();
}

// Runs all makers in turn. The exit code is 2 for a wrong call, 1 if something set g_failed and 0
// otherwise, so the build can stop on a bad seed; seeds written before a failure stay in the
// folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zj_fuzz_seeds <folder>\n";
        return 2;
    }
    // Some seed makers start engine parts that change the working folder.
    g_root = std::filesystem::absolute(argv[1]);
    Pictures();
    Containers();
    Documents();
    AlphaMasks();
    Packs();
    Levels();
    Strings();
    Media();
    Shaders();
    Particles();
    RenderEffects();
    VectorFonts();
    AssetDescriptions();
    Services();
    NineSlice();
    TutorialScript();
    WidgetNumbers();
    FrameCaptures();
    return g_failed ? 1 : 0;
}
