/*
 * Keeps path text in one normal form and derives the ANSI and wide forms from it on request.
 * Constructors, assignments and joins convert their input to UTF-8, store it in `_text` and run
 * NormalizeSlashes over the part that may break the form; text cut from a path that is already
 * normal skips that step. A change of text also drops the cached forms, which the const getters
 * fill again. The component getters look for the path's current separator only, so they depend on
 * the text being normal.
 */
#include "gemkplatform/src/filesystem/Path.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/unicode/Convert.h"

#include <utility>

namespace gemk::filesystem {

namespace {

// A character that is neither slash gives '/', so even an odd separator gets a defined
// counterpart.
char OtherSlash(char slash)
{
    return slash == Path::SymbSlash ? Path::SymbBackSlash : Path::SymbSlash;
}

bool IsEitherSlash(char c)
{
    return c == Path::SymbSlash || c == Path::SymbBackSlash;
}

std::string AnsiToUtf8(const char* ansi)
{
    std::string utf8;
    unicode::AnsiToUtf8(ansi, utf8);
    return utf8;
}

std::string WideToUtf8(const char16_t* wide)
{
    std::string utf8;
    unicode::WStringToUtf8(wide, utf8);
    return utf8;
}

// The logger must outlive every path, also those with static storage.
void EnsureLogger()
{
    log::Logger::Instance();
}

} // namespace

Path::Path()
{
    EnsureLogger();
}

Path::Path(const Path& other)
    : _text(other._text), _validSlash(other._validSlash), _invalidSlash(OtherSlash(other._validSlash))
{
    EnsureLogger();
}

Path::Path(Path&& other) noexcept
    : _text(std::move(other._text)), _validSlash(other._validSlash), _invalidSlash(OtherSlash(other._validSlash))
{
    // A moved-from string has unspecified contents, so the source is emptied explicitly. Its
    // caches go too, or GetAnsiString would still return the old text for a path that is now
    // empty.
    other._text.clear();
    other.ClearCaches();
}

Path::Path(const std::string& utf8) : _text(utf8)
{
    EnsureLogger();
    NormalizeSlashes(0);
}

Path::Path(std::string&& utf8, bool normalize) : _text(std::move(utf8))
{
    EnsureLogger();
    if (normalize)
        NormalizeSlashes(0);
}

Path::Path(const char* ansi) : Path(AnsiToUtf8(ansi), true) {}

Path::Path(const char16_t* wide) : Path(WideToUtf8(wide), true) {}

Path& Path::operator=(const Path& other)
{
    if (this != &other) {
        _text = other._text;
        _validSlash = other._validSlash;
        _invalidSlash = OtherSlash(other._validSlash);
        ClearCaches();
    }
    return *this;
}

Path& Path::operator=(Path&& other) noexcept
{
    if (this != &other) {
        _text = std::move(other._text);
        _validSlash = other._validSlash;
        _invalidSlash = OtherSlash(other._validSlash);
        ClearCaches();
        other._text.clear();
        other.ClearCaches();
    }
    return *this;
}

Path& Path::operator=(const char* ansi)
{
    // The converted copy is complete before the text changes, so `ansi` may point into this path's
    // own cached form.
    ReplaceText(AnsiToUtf8(ansi));
    return *this;
}

Path& Path::operator=(const char16_t* wide)
{
    ReplaceText(WideToUtf8(wide));
    return *this;
}

void Path::ReplaceText(std::string&& utf8)
{
    _text = std::move(utf8);
    NormalizeSlashes(0);
}

void Path::SetValidSlash(char slash, bool normalize)
{
    _validSlash = slash;
    GEMK_CHECK(_validSlash == SymbSlash || _validSlash == SymbBackSlash, "Use only '\\' or '/'");
    _invalidSlash = OtherSlash(slash);
    // Without `normalize` the text keeps its old slashes, and GetParent and GetFileName do not see
    // them until NormalizeSlashes(0) has run.
    if (normalize)
        NormalizeSlashes(0);
}

void Path::SetSlash(char slash)
{
    SetValidSlash(slash, true);
}

// Works in place: "a//b/" turns into "a\b/" at byte 1, where the run is cut to one separator, and
// into "a\b" when the last byte proves to be trailing. Bytes before `start` must already be
// normal.
void Path::NormalizeSlashes(size_t start)
{
    size_t at = start;
    while (at < _text.size()) {
        if (_text[at] == _invalidSlash)
            _text[at] = _validSlash;
        // A separator at the start keeps what follows, so a leading pair survives.
        if (_text[at] != _validSlash || at == 0) {
            ++at;
            continue;
        }
        // The run is matched against both slashes because the bytes ahead have not been converted
        // yet. From "//" this removes the second byte as trailing, leaving "\".
        size_t runEnd = at + 1;
        while (runEnd < _text.size() && IsEitherSlash(_text[runEnd]))
            ++runEnd;
        _text.erase(at + 1, runEnd - at - 1);
        if (at + 1 == _text.size())
            _text.erase(at); // a trailing separator goes
        else
            ++at;
    }
    ClearCaches();
}

void Path::JoinUtf8(const std::string& name)
{
    // Normalising starts at the added separator, so slashes that begin the name merge into it: "a"
    // joined with "/b" is "a\/b" for a moment, then "a\b".
    const size_t junction = _text.size();
    const bool loneRoot = _text.size() == 1 && _text[0] == _validSlash;
    if (!_text.empty() && !name.empty() && !loneRoot)
        _text += _validSlash;
    _text += name;
    NormalizeSlashes(junction);
}

Path& Path::operator/=(const char* ansi)
{
    JoinUtf8(AnsiToUtf8(ansi));
    return *this;
}

Path& Path::operator/=(const char16_t* wide)
{
    JoinUtf8(WideToUtf8(wide));
    return *this;
}

Path& Path::operator/=(const std::string& utf8)
{
    JoinUtf8(utf8);
    return *this;
}

Path& Path::operator+=(const char* ansi)
{
    // On a non-empty path, appending just "/" changes nothing, since it counts as a trailing
    // separator and is removed.
    const size_t junction = _text.size();
    _text += AnsiToUtf8(ansi);
    NormalizeSlashes(junction);
    return *this;
}

Path Path::GetParent() const
{
    const size_t last = _text.rfind(_validSlash);
    if (last == std::string::npos)
        return Path();
    // The parent of "\" is "\" again, so a loop that climbs by GetParent needs a stop of its own.
    return Path(_text.substr(0, last == 0 ? 1 : last), false);
}

Path Path::GetFileName() const
{
    const size_t last = _text.rfind(_validSlash);
    if (last == std::string::npos)
        return *this;
    return Path(_text.substr(last + 1), false);
}

Path Path::GetExtension() const
{
    const size_t slash = _text.rfind(_validSlash);
    const size_t dot = _text.rfind('.');
    // A dot before the last separator belongs to a folder: "a.b\c" has no extension. A leading dot
    // counts, so ".cfg" gives "cfg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return Path();
    return Path(_text.substr(dot + 1), false);
}

// Compares bytes, not components: "\ab" starts with "\a". A test for "inside this folder" must
// also look at the byte after the prefix.
bool Path::StartsWith(const Path& prefix) const
{
    return !_text.empty() && _text.compare(0, prefix._text.size(), prefix._text) == 0;
}

std::vector<Path> Path::Split(char separator) const
{
    std::vector<Path> pieces;
    size_t begin = 0;
    if (!_text.empty() && _text[0] == separator) {
        pieces.emplace_back(std::string(1, separator));
        begin = 1;
    }
    // Two separators in a row give end == begin and no piece, so "\\srv\x" splits into "\", "srv"
    // and "x".
    while (begin < _text.size()) {
        size_t end = _text.find(separator, begin);
        if (end == std::string::npos)
            end = _text.size();
        if (end > begin)
            pieces.emplace_back(_text.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

const std::string& Path::GetAnsiString() const
{
    // An empty cache means "not made yet". A conversion that fails leaves it empty, so the next
    // call tries again.
    if (_ansi.empty() && !_text.empty())
        unicode::Utf8ToAnsi(_text.c_str(), _ansi);
    return _ansi;
}

const char* Path::GetAnsiCString() const
{
    return GetAnsiString().c_str();
}

const std::u16string& Path::GetWideString() const
{
    if (_wide.empty() && !_text.empty())
        unicode::Utf8ToWString(_text.c_str(), _wide);
    return _wide;
}

bool Path::operator==(const Path& other) const
{
    return _validSlash == other._validSlash && _text == other._text;
}

// Paths with equal text but different separators are unequal under operator==, yet count as the
// same key in a std::map.
bool Path::operator<(const Path& other) const
{
    // char_traits<char> compares as unsigned char.
    return _text.compare(other._text) < 0;
}

void Path::ClearCaches() const
{
    _ansi.clear();
    _wide.clear();
}

Path operator/(const Path& path, const char* ansi)
{
    Path joined(path);
    joined /= ansi;
    return joined;
}

Path operator/(const Path& path, const char16_t* wide)
{
    Path joined(path);
    joined /= wide;
    return joined;
}

Path operator/(const Path& path, const std::string& utf8)
{
    Path joined(path);
    joined /= utf8;
    return joined;
}

Path operator+(const Path& path, const char* ansi)
{
    Path appended(path);
    appended += ansi;
    return appended;
}

const std::string& LogText(const Path& path)
{
    return path.GetAnsiString();
}

log::Record& operator<<(log::Record& record, const Path& path)
{
    return record << path.GetAnsiString();
}

} // namespace gemk::filesystem
