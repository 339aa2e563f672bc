#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gemk::log {
class Record;
}

namespace gemk::filesystem {

// A file-system path held as UTF-8 text with one separator character, the backslash unless
// chosen otherwise. The text is kept in a normal form: no other slash, no doubled
// separators except a leading pair (\\server\share), no trailing separator except when the
// text is one separator. The ANSI and wide forms are made on first request and kept until
// the text changes. A path object is not for concurrent use, since the getters fill the
// caches; threads exchange copies.
class Path {
public:
    static constexpr char SymbSlash = '/';
    static constexpr char SymbBackSlash = '\\';

    Path();
    Path(const Path& other);
    Path(Path&& other) noexcept;
    // UTF-8 text, normalised.
    Path(const std::string& utf8);
    // UTF-8 text taken over, normalised only when `normalize` is set.
    Path(std::string&& utf8, bool normalize);
    // ANSI text, normalised.
    Path(const char* ansi);
    // Wide text, normalised.
    Path(const char16_t* wide);

    // Takes the other's text and separator, without normalising.
    Path& operator=(const Path& other);
    Path& operator=(Path&& other) noexcept;
    // Replace the text and keep the separator; normalised.
    Path& operator=(const char* ansi);
    Path& operator=(const char16_t* wide);

    // Makes `slash` the separator (a character other than the two slashes is reported and
    // used all the same); with `normalize`, normalises the whole text.
    void SetValidSlash(char slash, bool normalize);
    void SetSlash(char slash);
    char GetSlash() const { return _validSlash; }

    // Brings the text from byte `start` on into the normal form.
    void NormalizeSlashes(size_t start);

    // Joins a name with the separator; none is added to an empty path or to a lone root
    // separator, and an empty name adds nothing.
    Path& operator/=(const char* ansi);
    Path& operator/=(const char16_t* wide);
    Path& operator/=(const std::string& utf8);
    // Appends text without a separator.
    Path& operator+=(const char* ansi);

    bool IsEmpty() const { return _text.empty(); }
    // The text before the last separator ("\" for "\a", empty when there is none).
    Path GetParent() const;
    // The text after the last separator; the whole path when there is none.
    Path GetFileName() const;
    // The text after the last dot of the last component; empty when it has none.
    Path GetExtension() const;
    // True when the text is not empty and begins with the other's text (bytes, case matters).
    bool StartsWith(const Path& prefix) const;
    // The components between occurrences of `separator`; a leading separator is a component
    // of its own, empty pieces are left out.
    std::vector<Path> Split(char separator) const;

    const std::string& GetAnsiString() const;
    const char* GetAnsiCString() const;
    const std::u16string& GetWideString() const;
    // The text itself, for joining and comparing texts and for the operating system.
    const std::string& GetUtf8String() const { return _text; }

    // Equal texts and equal separators.
    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }
    // By text alone, bytes as unsigned values, a proper prefix first.
    bool operator<(const Path& other) const;

private:
    void JoinUtf8(const std::string& name);
    void ReplaceText(std::string&& utf8);
    void ClearCaches() const;

    std::string _text;
    mutable std::string _ansi;
    mutable std::u16string _wide;
    char _validSlash = SymbBackSlash;
    char _invalidSlash = SymbSlash;
};

Path operator/(const Path& path, const char* ansi);
Path operator/(const Path& path, const char16_t* wide);
Path operator/(const Path& path, const std::string& utf8);
Path operator+(const Path& path, const char* ansi);

// A path in a log record, as an item or a parameter value, is its ANSI form.
const std::string& LogText(const Path& path);
log::Record& operator<<(log::Record& record, const Path& path);

} // namespace gemk::filesystem
