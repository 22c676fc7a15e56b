#include "MapPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Json.h"
#include "Text.h"

namespace format {
namespace {

// Layout, in pixels.
constexpr double kScaleWidth = 960;   // the drawn address space
constexpr double kBreakWidth = 44;    // a shortened empty stretch
constexpr double kLeastSegment = 6;   // the narrowest stretch of code
constexpr double kLaneHeight = 18;
constexpr double kBarHeight = 12;
constexpr double kCharWidth = 7.3;    // of the 12-pixel monospace font
constexpr std::size_t kLongestLabel = 40;
constexpr std::size_t kMostBreaks = 24;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// "&", "<", ">" and quotes as XML has them; the rest of a name is escaped
// before, as a scope path, so that only printable ASCII reaches here.
std::string xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The length of the UTF-8 sequence at `at` of a character that XML allows
// (U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF); 0 if there is
// none there.
std::size_t xmlCharacter(const std::string& text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F ? 1 : 0;
    const std::size_t length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                               : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    std::uint32_t point = c & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool allowed = point >= least[length] &&
                         (point < 0xD800 || (point >= 0xE000 && point <= 0xFFFD) ||
                          (point >= 0x10000 && point <= 0x10FFFF));
    return allowed ? length : 0;
}

// A file's name as given: what XML allows stays, any other byte is
// escaped as \xNN, so that the document is well formed.
std::string fileTitle(const std::string& name) {
    std::string out;
    char escape[8];
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = xmlCharacter(name, i)) {
            out.append(name, i, length);
            i += length;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(name[i]));
            out += escape;
            ++i;
        }
    }
    return out;
}

std::string addressText(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// "284 bytes", "1.5 KiB", "3.75 GiB".
std::string sizeText(std::uint64_t bytes) {
    static const char* const units[] = {"KiB", "MiB", "GiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes);
    int unit = -1;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s",
                  value, units[unit]);
    return text;
}

// A colour per module, hues a golden angle apart so that neighbours differ;
// lightness alternates too, for many modules.
std::string colour(std::size_t index) {
    const double hue = std::fmod(static_cast<double>(index) * 137.508, 360.0);
    const double saturation = 0.65;
    const double lightness = index % 2 ? 0.38 : 0.52;
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double h = hue / 60;
    const double x = chroma * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) r = chroma, g = x;
    else if (h < 2) r = x, g = chroma;
    else if (h < 3) g = chroma, b = x;
    else if (h < 4) g = x, b = chroma;
    else if (h < 5) r = x, b = chroma;
    else r = chroma, b = x;
    const double m = lightness - chroma / 2;
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>((r + m) * 255 + 0.5),
                  static_cast<unsigned>((g + m) * 255 + 0.5),
                  static_cast<unsigned>((b + m) * 255 + 0.5));
    return text;
}

// The address scale: stretches of the address space drawn to scale, with
// the longest empty stretches between them shortened to a break.
class Scale {
public:
    struct Stretch {
        std::uint64_t start, end; // addresses
        double x, width;          // where it is drawn
    };
    struct Break {
        std::uint64_t bytes;
        double x;
    };

    explicit Scale(const MemoryMap& map) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> used;
        for (const MemoryMap::Module& m : map.modules())
            for (const MemoryMap::Run& r : m.runs)
                used.emplace_back(r.start, r.end);
        std::sort(used.begin(), used.end());
        std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
        for (const auto& u : used) {
            if (!merged.empty() && u.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, u.second);
            else
                merged.push_back(u);
        }
        if (merged.empty())
            return;
        // An empty stretch is shortened when it is longer than the code
        // around it could show beside it: longer than an eighth of all the
        // code, and among the longest.
        std::uint64_t code = 0;
        std::vector<std::uint64_t> gaps;
        for (std::size_t i = 0; i < merged.size(); ++i) {
            code += merged[i].second - merged[i].first;
            if (i > 0)
                gaps.push_back(merged[i].first - merged[i - 1].second);
        }
        std::vector<std::uint64_t> longest = gaps;
        std::sort(longest.rbegin(), longest.rend());
        const std::uint64_t least = std::max<std::uint64_t>(
            {code / 8, 16, longest.size() > kMostBreaks ? longest[kMostBreaks] + 1 : 0});
        std::vector<std::size_t> breakBefore; // stretches after a break
        Stretch current{merged[0].first, merged[0].second, 0, 0};
        for (std::size_t i = 1; i < merged.size(); ++i) {
            if (gaps[i - 1] >= least) {
                stretches_.push_back(current);
                breaks_.push_back({gaps[i - 1], 0});
                current = {merged[i].first, merged[i].second, 0, 0};
            } else {
                current.end = merged[i].second;
            }
        }
        stretches_.push_back(current);
        place();
    }

    bool empty() const { return stretches_.empty(); }
    const std::vector<Stretch>& stretches() const { return stretches_; }
    const std::vector<Break>& breaks() const { return breaks_; }

    // Where the addresses from `start` to before `end` are drawn, from x0
    // to x1; they lie in one stretch.
    void span(std::uint64_t start, std::uint64_t end, double& x0, double& x1) const {
        auto s = std::upper_bound(stretches_.begin(), stretches_.end(), start,
                                  [](std::uint64_t a, const Stretch& t) { return a < t.start; });
        if (s != stretches_.begin())
            --s;
        const double length = static_cast<double>(s->end - s->start);
        x0 = s->x + s->width * static_cast<double>(start - s->start) / length;
        x1 = s->x + s->width * static_cast<double>(end - s->start) / length;
    }

private:
    // Each stretch gets its share of the width by its size, but no less
    // than the narrowest a stretch is drawn.
    void place() {
        const double room = kScaleWidth - kBreakWidth * static_cast<double>(breaks_.size());
        std::uint64_t total = 0;
        for (const Stretch& s : stretches_)
            total += s.end - s.start;
        double x = 0;
        for (std::size_t i = 0; i < stretches_.size(); ++i) {
            Stretch& s = stretches_[i];
            s.x = x;
            s.width = std::max(kLeastSegment, room * static_cast<double>(s.end - s.start) /
                                                  static_cast<double>(total));
            x += s.width;
            if (i < breaks_.size()) {
                breaks_[i].x = x;
                x += kBreakWidth;
            }
        }
        // The narrowest stretches took more than their share: all shrink to fit.
        const double drawn = x;
        if (drawn > kScaleWidth) {
            const double factor = kScaleWidth / drawn;
            for (Stretch& s : stretches_)
                s.x *= factor, s.width *= factor;
            for (Break& b : breaks_)
                b.x *= factor;
            breakWidth_ = kBreakWidth * factor;
        }
    }

public:
    double breakWidth() const { return breakWidth_; }

private:
    std::vector<Stretch> stretches_;
    std::vector<Break> breaks_;
    double breakWidth_ = kBreakWidth;
};

struct Lane {
    std::string label;
    std::string name; // for the titles of its bars
    std::string colour;
    const MemoryMap::Module* module;
};

std::string label(const MemoryMap::Module& m) {
    std::string name = m.inModule ? scopePath(&m.name, {}) : "(outside any module)";
    if (name.size() > kLongestLabel)
        name = name.substr(0, kLongestLabel - 3) + "...";
    return name;
}

// A module's runs as bars at height `y`: runs that would be drawn within a
// pixel of each other make one bar, so that a module of many small runs
// stays a picture of a few thousand bars at most. Each bar's title tells
// its module, range, size and records.
void bars(std::string& svg, const Scale& scale, const MemoryMap::Module& module, double y,
          const std::string& fill, const std::string& name) {
    const auto& runs = module.runs;
    for (std::size_t i = 0; i < runs.size();) {
        double x0, x1;
        scale.span(runs[i].start, runs[i].end, x0, x1);
        std::uint64_t bytes = runs[i].size(), records = runs[i].records;
        std::size_t last = i;
        for (double next0, next1; last + 1 < runs.size(); ++last) {
            scale.span(runs[last + 1].start, runs[last + 1].end, next0, next1);
            if (next0 > std::max(x1, x0 + 1) + 1)
                break;
            x1 = next1;
            bytes += runs[last + 1].size();
            records += runs[last + 1].records;
        }
        const std::size_t count = last - i + 1;
        svg += "<rect x=\"" + number(x0) + "\" y=\"" + number(y) + "\" width=\"" +
               number(std::max(1.0, x1 - x0)) + "\" height=\"" + number(kBarHeight) +
               "\" fill=\"" + fill + "\"><title>" + xml(name) + ": " +
               (count > 1 ? std::to_string(count) + " runs from " : std::string()) +
               addressText(runs[i].start) + " to " + addressText(runs[last].end - 1) + ", " +
               sizeText(bytes) + ", " + std::to_string(records) +
               (records == 1 ? " record" : " records") + "</title></rect>\n";
        i = last + 1;
    }
}

} // namespace

std::string mapSvg(const MemoryMap& map, const std::string& title) {
    const Scale scale(map);
    std::vector<Lane> lanes;
    for (const MemoryMap::Module& m : map.modules())
        if (m.inModule || m.records > 0)
            lanes.push_back({label(m), m.inModule ? scopePath(&m.name, {}) : "outside any module",
                             colour(lanes.size()), &m});
    std::size_t widest = 12;
    for (const Lane& l : lanes)
        widest = std::max(widest, l.label.size() + 1 + sizeText(l.module->size).size());
    const double left = 40 + kCharWidth * static_cast<double>(widest);
    const double top = 120; // the title, then the address labels
    const double width = left + kScaleWidth + 24;
    const double height = top + kLaneHeight * static_cast<double>(lanes.size() + 1) + 24;

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " +
                      number(width) + " " + number(height) +
                      "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"12\">\n";
    const std::string heading = "Memory map of " + fileTitle(jsonFileName(title));
    svg += "<title>" + xml(heading) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
    svg += "<text x=\"12\" y=\"22\" font-size=\"14\" font-weight=\"bold\">" + xml(heading) +
           "</text>\n";
    svg += "<text x=\"12\" y=\"40\" fill=\"#444444\">" +
           xml(sizeText(map.size()) + " of code in " + std::to_string(map.records()) +
               (map.records() == 1 ? " record, " : " records, ") +
               std::to_string(lanes.size()) + (lanes.size() == 1 ? " module" : " modules")) +
           "</text>\n";
    if (!map.incomplete().empty())
        svg += "<text x=\"12\" y=\"58\" fill=\"#D00000\">" +
               xml("Incomplete: " + map.incomplete()) + "</text>\n";
    if (scale.empty()) {
        svg += "<text x=\"12\" y=\"" + number(top) + "\">No code.</text>\n</svg>\n";
        return svg;
    }

    // The scale: each stretch shaded behind the lanes, its first and last
    // address above it; each break as a zigzag with the size it leaves out.
    const double lanesTop = top + 6;
    const double lanesBottom = lanesTop + kLaneHeight * static_cast<double>(lanes.size() + 1);
    svg += "<g transform=\"translate(" + number(left) + ",0)\">\n";
    double lastLabel = -100;
    for (const Scale::Stretch& s : scale.stretches()) {
        svg += "<rect x=\"" + number(s.x) + "\" y=\"" + number(lanesTop) + "\" width=\"" +
               number(s.width) + "\" height=\"" + number(lanesBottom - lanesTop) +
               "\" fill=\"#F2F2F2\"/>\n";
        for (const auto& [address, x] : {std::pair{s.start, s.x}, {s.end - 1, s.x + s.width}}) {
            if (x - lastLabel < 14)
                continue;
            lastLabel = x;
            svg += "<text transform=\"translate(" + number(x + 4) + "," + number(top - 4) +
                   ") rotate(-90)\" fill=\"#444444\">" + addressText(address) + "</text>\n";
        }
    }
    for (const Scale::Break& b : scale.breaks()) {
        const double mid = b.x + scale.breakWidth() / 2;
        std::string zigzag;
        for (double y = lanesTop; y < lanesBottom; y += 8)
            zigzag += number(mid + (static_cast<int>((y - lanesTop) / 8) % 2 ? 3 : -3)) + "," +
                      number(y) + " ";
        svg += "<polyline points=\"" + zigzag + "\" fill=\"none\" stroke=\"#999999\"/>\n";
        svg += "<text transform=\"translate(" + number(mid + 4) + "," + number(top - 4) +
               ") rotate(-90)\" fill=\"#888888\" font-size=\"10\" font-style=\"italic\">" +
               xml(sizeText(b.bytes)) + "</text>\n";
        svg += "<rect x=\"" + number(b.x) + "\" y=\"" + number(lanesTop) + "\" width=\"" +
               number(scale.breakWidth()) + "\" height=\"" + number(lanesBottom - lanesTop) +
               "\" fill=\"#FFFFFF\" fill-opacity=\"0\"><title>" +
               xml(sizeText(b.bytes) + " without code, drawn shortened") + "</title></rect>\n";
    }
    svg += "</g>\n";

    // The first lane holds every module's runs; then a lane per module.
    auto laneY = [&](std::size_t i) { return lanesTop + kLaneHeight * static_cast<double>(i); };
    const double barOffset = (kLaneHeight - kBarHeight) / 2;
    svg += "<text x=\"28\" y=\"" + number(laneY(0) + 13) + "\" font-weight=\"bold\">all</text>\n";
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const Lane& l = lanes[i];
        const double y = laneY(i + 1);
        svg += "<rect x=\"12\" y=\"" + number(y + 4) + "\" width=\"10\" height=\"10\" fill=\"" +
               l.colour + "\"/>\n";
        svg += "<text x=\"28\" y=\"" + number(y + 13) + "\">" + xml(l.label) +
               " <tspan fill=\"#666666\">" + xml(sizeText(l.module->size)) + "</tspan></text>\n";
    }
    svg += "<g transform=\"translate(" + number(left) + ",0)\">\n";
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        bars(svg, scale, *lanes[i].module, laneY(0) + barOffset, lanes[i].colour, lanes[i].name);
        bars(svg, scale, *lanes[i].module, laneY(i + 1) + barOffset, lanes[i].colour,
             lanes[i].name);
    }
    // Overlaps in red across the first lane.
    for (const MemoryMap::Overlap& o : map.overlaps()) {
        double x0, x1;
        scale.span(o.start, o.end, x0, x1);
        svg += "<rect x=\"" + number(x0) + "\" y=\"" + number(laneY(0)) + "\" width=\"" +
               number(std::max(2.0, x1 - x0)) + "\" height=\"" + number(kLaneHeight) +
               "\" fill=\"#D00000\" fill-opacity=\"0.6\"><title>" +
               xml("overlap: " + overlapText(o)) + "</title></rect>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

} // namespace format
