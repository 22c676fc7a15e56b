// The string type that crosses the boundary between Marlock and its callers.
//
// It holds 8-bit characters in the system code page, exactly as the caller
// passed them. Everything is defined inline so that the library and the
// dialog program agree on one layout without sharing any symbol.
#ifndef MARLOCK_CSTRING_H
#define MARLOCK_CSTRING_H

#include <algorithm>
#include <cstddef>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}
    CString(std::string text) : text_(std::move(text)) {}

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }

    // Characters up to the first NUL, as C string functions would see them.
    const char* c_str() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

    // Character access and the substring helpers the dialog program uses.
    // Positions count 8-bit characters from 0; out-of-range arguments are
    // clamped as the framework's string class does, never undefined.
    char GetAt(int index) const { return text_.at(static_cast<std::size_t>(index)); }
    CString Left(int count) const { return text_.substr(0, clampCount(count)); }
    CString Right(int count) const {
        const std::size_t n = clampCount(count);
        return text_.substr(text_.size() - n);
    }
    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const {
        const std::size_t start = clampCount(first);
        return text_.substr(start, clampCount(count));
    }
    // Position of the first `c` (at or after `start`), or -1.
    int Find(char c, int start = 0) const { return toIndex(text_.find(c, clampCount(start))); }
    int Find(const char* sub, int start = 0) const {
        return toIndex(text_.find(sub ? sub : "", clampCount(start)));
    }
    // Position of the last `c`, or -1.
    int ReverseFind(char c) const { return toIndex(text_.rfind(c)); }

    CString& operator+=(const CString& more) { text_ += more.text_; return *this; }
    CString& operator+=(char c) { text_ += c; return *this; }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator!=(const CString& a, const CString& b) { return a.text_ != b.text_; }

private:
    std::size_t clampCount(int n) const {
        return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), text_.size());
    }
    static int toIndex(std::size_t pos) {
        return pos == std::string::npos ? -1 : static_cast<int>(pos);
    }

    std::string text_;
};

#endif
