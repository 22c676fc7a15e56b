// The lines of a message as a message box shows them.
#ifndef TOLVANE_MESSAGE_LAYOUT_H
#define TOLVANE_MESSAGE_LAYOUT_H

#include <cstddef>
#include <string>

// `text` with every run of characters without a blank that is longer than
// `columns` broken over lines, after a path separator where there is one:
// message boxes wrap lines at blanks only, and a long path would otherwise
// make the box wider than the screen. Nothing else changes.
std::string breakLongWords(const std::string& text, std::size_t columns);

// `text` with every line that is longer than `columns` wrapped at its blanks
// (a blank that ends a line goes), and words longer than that broken as
// breakLongWords breaks them: for message boxes that wrap no line
// themselves and would otherwise be wider than the screen.
std::string wrapLines(const std::string& text, std::size_t columns);

// The longest line of a message box: about half the width of a small screen.
constexpr std::size_t kMessageColumns = 64;

#endif
