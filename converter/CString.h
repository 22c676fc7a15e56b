// The string type that crosses the boundary between Marlock and its callers.
//
// It holds 8-bit characters in the system code page, exactly as the caller
// passed them. Everything is defined inline so that the library and the
// dialog program agree on one layout without sharing any symbol.
#ifndef MARLOCK_CSTRING_H
#define MARLOCK_CSTRING_H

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

    CString& operator+=(const CString& more) { text_ += more.text_; return *this; }
    CString& operator+=(char c) { text_ += c; return *this; }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator!=(const CString& a, const CString& b) { return a.text_ != b.text_; }

private:
    std::string text_;
};

#endif
