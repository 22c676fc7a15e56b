// The memory map as a picture (SVG 1.1): the address space from left to
// right, one lane per module with the runs of its code as bars in the
// module's colour, and a first lane with all of them together. Lanes are
// labelled with the module's colour, name and size, which make the legend.
// Long empty stretches are drawn shortened, as a break labelled with their
// size, so that code at 0x00000100 and at 0xF0000000 both show; every bar
// tells its module, range and size on hover (its title).
#ifndef MARLOCK_FORMAT_MAP_PICTURE_H
#define MARLOCK_FORMAT_MAP_PICTURE_H

#include <string>

#include "MemoryMap.h"

namespace format {

// The whole SVG document; `title` names the file it maps (in the system's
// code page on Windows, as file names come). A map of a file that could not
// be read to its end says so.
std::string mapSvg(const MemoryMap& map, const std::string& title);

} // namespace format

#endif
