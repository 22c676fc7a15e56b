#include "CheckCommand.h"

#include <CLI/CLI.hpp>

#include "Command.h"

#include <bitset>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "RecordScanner.h"

namespace cli {
namespace {

class Checker {
public:
    Checker(const std::string& path, const Reporter& report) : path_(path), report_(report) {}

    void record(const FramedRecord& r, std::size_t index);
    void finish(std::uint64_t size);
    bool valid() const { return problems_ == 0; }

private:
    void problem(std::uint64_t offset, const std::string& text) {
        ++problems_;
        report_.error(path_, "offset " + std::to_string(offset) + ": " + text);
    }
    void checkContent(const FramedRecord& r);
    void checkScope(const FramedRecord& r, ByteCursor& c);

    const std::string& path_;
    const Reporter& report_;
    unsigned problems_ = 0;
    bool ended_ = false; // the latest record is an end record
    bool seenEnd_ = false;
    bool reportedAfterEnd_ = false;
    bool cutShort_ = false; // the file ends inside a record
    std::optional<std::string> headerPath_;
    bool moduleOpen_ = false;
    std::vector<std::string> openScopes_;
    std::bitset<65536> definedIndices_;
};

void Checker::record(const FramedRecord& r, std::size_t index) {
    if (seenEnd_ && !reportedAfterEnd_) {
        problem(r.offset, "record " + hex(r.type) + " after the end record");
        reportedAfterEnd_ = true; // one line for all that follow
    }
    ended_ = false;
    if (r.truncated) {
        cutShort_ = true;
        problem(r.offset, "the file ends inside a record of type " + hex(r.type));
        return;
    }
    if (index == 0 && r.type != 0xFF)
        problem(r.offset, "the file does not begin with a header record 0xFF");
    if (index == 1 && r.type != 0x37)
        problem(r.offset, "the header record is not followed by the banner record 0x37");
    if (index > 0 && r.type == 0xFF)
        problem(r.offset, "a second header record");
    if (index != 1 && r.type == 0x37)
        problem(r.offset, "a banner record out of place");
    if (r.length == 0) {
        problem(r.offset, "length 0 leaves no room for the checksum");
        return;
    }
    const std::uint8_t sum = r.plainSum();
    if (r.body.back() != sum)
        problem(r.offset, "checksum " + hex(r.body.back()) + " is wrong, expected " + hex(sum));
    checkContent(r);
    if (r.type == 0x04)
        ended_ = seenEnd_ = true;
}

void Checker::checkScope(const FramedRecord& r, ByteCursor& c) {
    c.byte("the opening byte");
    const std::uint8_t kind = c.byte("the scope kind");
    c.byte("the attribute");
    const std::string name = c.name("the name");
    switch (kind) {
    case 0:
        if (moduleOpen_)
            problem(r.offset, "a module starts before the previous one ended");
        moduleOpen_ = true;
        definedIndices_.reset();
        break;
    case 1:
    case 2:
        openScopes_.push_back(name);
        break;
    case 3:
        if (!moduleOpen_)
            problem(r.offset, "a module ends that was not started");
        if (!openScopes_.empty())
            problem(r.offset, "the module ends with " + std::to_string(openScopes_.size()) +
                                  " scope(s) still open");
        openScopes_.clear();
        moduleOpen_ = false;
        break;
    case 4:
    case 5:
        if (openScopes_.empty())
            problem(r.offset, "a scope closes that was not opened");
        else if (openScopes_.back() != name)
            problem(r.offset, "scope " + cli::quoted(name) + " closes while " +
                                  cli::quoted(openScopes_.back()) + " is open");
        if (!openScopes_.empty())
            openScopes_.pop_back();
        break;
    default:
        problem(r.offset, "unknown scope kind " + std::to_string(kind));
    }
}

void Checker::checkContent(const FramedRecord& r) {
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        switch (r.type) {
        case 0xFF:
            c.take(2, "the opening bytes");
            headerPath_ = c.name("the path");
            break;
        case 0x04: {
            const std::string path = c.name("the path");
            if (headerPath_ && *headerPath_ != path)
                problem(r.offset, "the end record's path " + cli::quoted(path) +
                                      " differs from the header's " + cli::quoted(*headerPath_));
            break;
        }
        case 0x37:
            c.take(4, "the opening bytes");
            c.name("the banner");
            break;
        case 0x0A:
            checkScope(r, c);
            break;
        case 0x06:
            c.take(7, "the fixed fields");
            if (c.left() == 0)
                problem(r.offset, "a code record without code bytes");
            c.take(c.left(), "");
            break;
        case 0x12:
            c.take(2, "the kind and layout bytes");
            c.take(c.left(), "");
            break;
        case 0x20: {
            const std::uint8_t inner = c.byte("the inner length");
            if (inner != ((r.length - 2) & 0xFF))
                problem(r.offset, "inner length " + std::to_string(inner) + " should be " +
                                      std::to_string((r.length - 2) & 0xFF));
            c.byte("the opening byte");
            const std::uint16_t own = c.wordLE("the own type index");
            if (definedIndices_.test(own))
                report_.warning(path_, "offset " + std::to_string(r.offset) + ": type index " +
                                           hex(own, 4) + " defined twice in one module");
            definedIndices_.set(own);
            c.take(c.left(), "");
            break;
        }
        default:
            problem(r.offset, "unknown record type " + hex(r.type));
            return;
        }
        if (c.left() > 0)
            problem(r.offset, "the length field leaves " + std::to_string(c.left()) +
                                  " byte(s) after the record's fields");
    } catch (const ByteCursor::Short& why) {
        problem(r.offset, std::string("the length field is too short: ") + why.what());
    }
}

void Checker::finish(std::uint64_t size) {
    // A file cut short has been reported as such; its missing end record
    // is the same problem.
    if (!ended_ && !cutShort_)
        problem(size, "the file does not end with an end record 0x04");
    if (moduleOpen_)
        problem(size, "the last module has no module end scope record");
    if (!openScopes_.empty())
        problem(size, std::to_string(openScopes_.size()) + " scope(s) never closed");
}

} // namespace

int runCheck(const std::string& path, const Reporter& report) {
    RecordScanner scanner(path);
    if (!scanner.isOpen()) {
        report.error(path, std::string("cannot open: ") + std::strerror(errno));
        return 1;
    }
    Checker checker(path, report);
    FramedRecord r;
    std::size_t index = 0;
    std::uint64_t end = 0;
    while (scanner.next(r)) {
        checker.record(r, index++);
        end = r.offset + 3 + r.body.size();
        if (r.truncated)
            break;
    }
    if (index == 0) {
        report.error(path, "the file is empty");
        return 1;
    }
    checker.finish(end);
    return checker.valid() ? 0 : 1;
}

int runCheck(const std::vector<std::string>& paths, const Reporter& report) {
    int status = 0;
    for (const std::string& path : paths)
        status |= runCheck(path, report);
    return status;
}

Command addCheckCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App* parser = marlock.add_subcommand(
        "check", "Validate OMF XA files; exit 0 when valid, 1 with one line per problem");
    parser->add_option("FILE", *files, "OMF XA files to check; - is standard input");
    addVerbosityFlags(*parser, verbosity);
    return {parser, files, [files](const Reporter& report) {
                if (files->empty())
                    return usageError("check: name at least one file", "check");
                return runCheck(*files, report);
            }};
}

} // namespace cli
