#include "MessageLayout.h"

#include <algorithm>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\n'; }
bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool continuesUtf8(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a word of more than `columns` characters is broken: after the last
// separator that leaves a first line of at most `columns`, or else after
// `columns` bytes, moved back to the start of a UTF-8 sequence that would
// be cut (so that a line of bytes that are single characters, as in the
// Windows code pages, may come out a little shorter).
std::size_t breakPoint(const std::string& word, std::size_t columns) {
    for (std::size_t end = columns; end > 0; --end)
        if (isSeparator(word[end - 1]))
            return end;
    std::size_t end = columns;
    while (end > 0 && continuesUtf8(word[end]))
        --end;
    return end > 0 ? end : columns;
}

} // namespace

std::string breakLongWords(const std::string& text, std::size_t columns) {
    std::string shown;
    std::size_t start = 0;
    while (start < text.size()) {
        if (isBlank(text[start])) {
            shown += text[start++];
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        std::string word = text.substr(start, end - start);
        while (word.size() > columns) {
            const std::size_t at = breakPoint(word, columns);
            shown += word.substr(0, at) + "\n";
            word.erase(0, at);
        }
        shown += word;
        start = end;
    }
    return shown;
}

std::string wrapLines(const std::string& text, std::size_t columns) {
    const std::string broken = breakLongWords(text, columns);
    std::string shown;
    std::size_t lineLength = 0; // of the line being filled
    std::size_t start = 0;
    while (start <= broken.size()) {
        const std::size_t end = std::min(broken.find_first_of(" \n", start), broken.size());
        const std::size_t length = end - start;
        if (lineLength > 0 && lineLength + 1 + length > columns) {
            shown += '\n';
            lineLength = 0;
        } else if (start > 0 && broken[start - 1] == ' ') {
            shown += ' ';
            ++lineLength;
        }
        shown.append(broken, start, length);
        lineLength += length;
        if (end < broken.size() && broken[end] == '\n') {
            shown += '\n';
            lineLength = 0;
        }
        start = end + 1;
    }
    return shown;
}
