#include "DumpCommand.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "Command.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include "RecordScanner.h"

namespace cli {
namespace {

const char* aomfRecordName(std::uint8_t type) {
    switch (type) {
    case 0xC4: return "file start";
    case 0xC0: return "module start";
    case 0xC8: return "module attribute";
    case 0xC6: return "module end";
    case 0x70: return "scope open";
    case 0x71: return "scope close";
    case 0x66: return "code";
    case 0x72: case 0x75: return "symbols";
    case 0x76: return "type definition";
    case 0x32: case 0x42: case 0x9A: case 0x9C: return "passed over";
    default: return "unknown";
    }
}

const char* omfRecordName(std::uint8_t type) {
    switch (type) {
    case 0xFF: return "file header";
    case 0x37: return "banner";
    case 0x04: return "file end";
    case 0x0A: return "scope";
    case 0x06: return "code";
    case 0x12: return "symbols";
    case 0x20: return "type definition";
    default: return "unknown";
    }
}

const char* scopeKindName(std::uint8_t kind) {
    static const char* const names[] = {"module start", "scope open", "scope open \"0\"",
                                        "module end", "scope close", "scope close \"0\""};
    return kind < 6 ? names[kind] : "unknown kind";
}

// The bytes left in the record, consumed and shown as hex. The count is taken
// before the bytes, since the order in which call arguments are evaluated is
// not fixed.
std::string restAsHex(ByteCursor& c, std::size_t limit = 16) {
    const std::size_t count = c.left();
    return hexBytes(c.take(count, "the rest of the record"), count, limit);
}

void showCode(ByteCursor& c, std::ostream& out) {
    const std::size_t count = c.left();
    out << "    " << count << " code byte" << (count == 1 ? "" : "s") << ": "
        << hexBytes(c.take(count, "code bytes"), count) << "\n";
}

// What the converter remembers between type definition records.
struct AomfState {
    std::uint32_t storedMembers = 0;
};

void dumpAomfSymbols(ByteCursor& c, std::ostream& out) {
    const std::uint8_t kind = c.byte("the kind");
    out << "    kind " << hex(kind) << "\n";
    if (kind == 0x00 || kind == 0x01) {
        while (c.left() > 0) {
            c.wordLE("an entry");
            const std::uint16_t space = c.wordLE("an entry's space");
            const std::uint32_t address = c.dwordBE("an entry's address");
            const std::uint16_t type = c.wordLE("an entry's type");
            const std::string symbol = c.name("an entry's name");
            out << "    space " << hex(space & 0xFF) << "  address " << hex(address, 8)
                << "  type " << hex(type, 4) << "  name " << cli::quoted(symbol) << "\n";
        }
    } else if (kind == 0x03) {
        c.take(4, "the kind 0x03 header");
        while (c.left() > 0) {
            const std::uint16_t number = c.wordLE("an entry's number");
            const std::uint32_t address = c.dwordBE("an entry's address");
            out << "    number " << number << "  address " << hex(address, 8) << "\n";
        }
    } else {
        throw ByteCursor::Short("symbol kind " + hex(kind) + " is not converted");
    }
}

void dumpAomfTypeDefinition(ByteCursor& c, std::ostream& out, AomfState& state) {
    const std::uint8_t kind = c.byte("the kind");
    out << "    kind " << hex(kind);
    switch (kind) {
    case 0x20: {
        const std::uint16_t count = c.wordLE("the member count");
        out << " (member list): stores " << count << " member" << (count == 1 ? "" : "s")
            << " for the next kind 0x23 or 0x25\n";
        for (std::uint32_t i = 0; i < count; ++i) {
            c.wordLE("a member");
            const std::uint16_t type = c.wordLE("a member's type");
            const std::uint32_t value = c.dwordBE("a member's value");
            const std::string member = c.name("a member's name");
            out << "      type " << hex(type, 4) << "  value " << hex(value, 8) << "  name "
                << cli::quoted(member) << "\n";
        }
        state.storedMembers = count;
        return;
    }
    case 0x21: {
        const std::uint16_t space = c.wordLE("the space");
        const std::uint16_t type = c.wordLE("the type");
        const std::uint8_t size = c.byte("the size byte");
        out << "  space " << hex(space & 0xFF) << "  type " << hex(type, 4) << "  byte "
            << hex(size) << "\n";
        return;
    }
    case 0x22: {
        const std::uint8_t count = c.byte("the value count");
        c.byte("the value count");
        const std::uint16_t element = c.wordLE("the element type");
        out << "  element type " << hex(element, 4) << "  " << unsigned(count) << " value"
            << (count == 1 ? "" : "s") << ":";
        for (unsigned i = 0; i < count; ++i)
            out << " " << hex(c.dwordBE("the values"), 8);
        out << "\n";
        return;
    }
    case 0x23: {
        const std::uint16_t leading = c.wordLE("the leading type");
        const std::uint16_t list = c.wordLE("the list code");
        out << "  leading type " << hex(leading, 4) << "  list code " << list << "  uses "
            << state.storedMembers << " stored member" << (state.storedMembers == 1 ? "" : "s")
            << (list == 11 ? " (not written: list code 11)" : "") << "\n";
        state.storedMembers = 0;
        return;
    }
    case 0x25: {
        const std::uint32_t value = c.dwordBE("the value");
        c.wordLE("the value");
        const std::string typeName = c.name("the name");
        out << "  value " << hex(value, 8) << "  name " << cli::quoted(typeName) << "  uses "
            << state.storedMembers << " stored member" << (state.storedMembers == 1 ? "" : "s")
            << "\n";
        state.storedMembers = 0;
        return;
    }
    case 0x26: {
        const std::uint16_t type = c.wordLE("the type");
        const std::uint8_t first = c.byte("the parameters");
        const std::uint8_t second = c.byte("the parameters");
        out << "  type " << hex(type, 4) << "  parameters " << hex(first) << " " << hex(second)
            << "\n";
        return;
    }
    default:
        out << "\n";
        throw ByteCursor::Short("type definition kind " + hex(kind) + " is not converted");
    }
}

void dumpAomfContent(const FramedRecord& r, ByteCursor& c, std::ostream& out, AomfState& state) {
    switch (r.type) {
    case 0xC0:
        out << "    module " << cli::quoted(c.name("the module name")) << "\n";
        break;
    case 0xC8: {
        const std::uint8_t first = c.byte("the first content byte");
        out << "    first content byte " << hex(first) << ": attribute " << (first == '0' ? 1 : 2)
            << "\n";
        break;
    }
    case 0x70:
        c.take(10, "the bytes before the name");
        out << "    scope " << cli::quoted(c.name("the scope name")) << "\n";
        break;
    case 0x66: {
        const std::uint16_t first = c.wordLE("the first word");
        c.wordLE("the ignored word");
        const std::uint32_t address = c.dwordBE("the address");
        out << "    first word " << hex(first, 4) << "  address " << hex(address, 8) << "\n";
        showCode(c, out);
        break;
    }
    case 0x72:
    case 0x75:
        dumpAomfSymbols(c, out);
        break;
    case 0x76:
        dumpAomfTypeDefinition(c, out, state);
        break;
    default:
        if (c.left() > 0)
            out << "    content: " << restAsHex(c) << "\n";
        return;
    }
    if (c.left() > 0)
        out << "    " << c.left() << " byte" << (c.left() == 1 ? "" : "s")
            << " after the fields: " << restAsHex(c) << "\n";
}

void dumpOmfTypeDefinition(ByteCursor& c, std::ostream& out) {
    const std::uint8_t inner = c.byte("the inner length");
    const std::uint8_t opening = c.byte("the opening byte");
    const std::uint16_t own = c.wordLE("the own type index");
    out << "    inner length " << unsigned(inner) << "  opening " << hex(opening)
        << "  own index " << hex(own, 4) << "\n";
    if (c.left() > 0)
        out << "    fields: " << restAsHex(c, 32) << "\n";
}

void dumpOmfSymbols(ByteCursor& c, std::ostream& out) {
    const std::uint8_t kind = c.byte("the kind");
    const std::uint8_t layout = c.byte("the layout byte");
    out << "    kind " << hex(kind) << "  layout " << hex(layout) << "\n";
    while (c.left() > 0) {
        c.wordLE("an entry");
        if (layout == 0x0A) {
            const std::uint32_t address = c.dwordBE("an entry's address");
            const std::uint32_t number = c.dwordLE("an entry's number");
            out << "    address " << hex(address, 8) << "  number " << number << "\n";
        } else {
            const std::uint8_t space = c.byte("an entry's space");
            const std::uint32_t address = c.dwordBE("an entry's address");
            const std::uint16_t index = c.wordLE("an entry's type index");
            const std::string symbol = c.name("an entry's name");
            out << "    space " << hex(space) << "  address " << hex(address, 8)
                << "  type index " << hex(index, 4) << "  name " << cli::quoted(symbol) << "\n";
        }
    }
}

void dumpOmfContent(const FramedRecord& r, ByteCursor& c, std::ostream& out) {
    switch (r.type) {
    case 0xFF:
        c.take(2, "the opening bytes");
        out << "    path " << cli::quoted(c.name("the path")) << "\n";
        break;
    case 0x04:
        out << "    path " << cli::quoted(c.name("the path")) << "\n";
        break;
    case 0x37:
        c.take(4, "the opening bytes");
        out << "    banner " << cli::quoted(c.name("the banner")) << "\n";
        break;
    case 0x0A: {
        c.byte("the opening byte");
        const std::uint8_t kind = c.byte("the scope kind");
        const std::uint8_t attribute = c.byte("the attribute");
        const std::string scope = c.name("the name");
        out << "    kind " << unsigned(kind) << " (" << scopeKindName(kind) << ")  attribute "
            << unsigned(attribute) << "  name " << cli::quoted(scope) << "\n";
        break;
    }
    case 0x06: {
        c.byte("the opening byte");
        const std::uint16_t first = c.wordLE("the first word");
        const std::uint32_t address = c.dwordBE("the address");
        out << "    first word " << hex(first, 4) << "  address " << hex(address, 8) << "\n";
        showCode(c, out);
        break;
    }
    case 0x12:
        dumpOmfSymbols(c, out);
        break;
    case 0x20:
        dumpOmfTypeDefinition(c, out);
        break;
    default:
        break;
    }
    if (c.left() > 0)
        out << "    " << c.left() << " byte" << (c.left() == 1 ? "" : "s")
            << " after the fields: " << restAsHex(c) << "\n";
}

void showRaw(const FramedRecord& r, const std::string& reason, std::ostream& out) {
    out << "    cannot decode: " << reason << "\n"
        << "    raw: " << hexBytes(r.body.data(), r.body.size(), 64) << "\n";
}

// Dumps the records after the first byte has told the format; stops early
// when standard output fails.
void dumpRecords(RecordScanner& scanner, bool omf, std::ostream& out) {
    AomfState state;
    FramedRecord r;
    while (out && scanner.next(r)) {
        out << "offset " << r.offset << "  type " << hex(r.type) << " ("
            << (omf ? omfRecordName(r.type) : aomfRecordName(r.type)) << ")";
        if (r.hasLength)
            out << "  length " << r.length;
        if (omf && !r.truncated && r.length > 0) {
            const std::uint8_t stored = r.body.back();
            const std::uint8_t sum = r.plainSum();
            out << "  checksum " << hex(stored)
                << (stored == sum ? " ok" : " wrong (expected " + hex(sum) + ")");
        }
        out << "\n";
        if (r.truncated) {
            showRaw(r, "the file ends inside the record", out);
            break;
        }
        if (r.length == 0) {
            showRaw(r, "the record has no checksum byte", out);
            continue;
        }
        ByteCursor c(r.body.data(), r.body.size() - 1);
        try {
            if (omf)
                dumpOmfContent(r, c, out);
            else
                dumpAomfContent(r, c, out, state);
        } catch (const ByteCursor::Short& why) {
            showRaw(r, why.what(), out);
        }
    }
}

// Dumps one file after its name and format, with an empty line before them
// when another file's dump came first. Returns 0, or 1 when the file cannot
// be read or is in neither format.
int dumpFile(InputFile& input, bool& dumpedBefore, std::ostream& out, const Reporter& report) {
    if (!input.isOpen()) {
        report.error(input.name(), input.openFailure());
        return 1;
    }
    try {
        RecordScanner scanner(input);
        const int first = scanner.firstByte();
        if (first != 0xC4 && first != 0xFF) {
            report.error(input.name(),
                         first < 0 ? "the file is empty"
                                   : "neither an AOMF nor an OMF XA file (first byte " +
                                         hex(std::uint32_t(first)) + ")");
            return 1;
        }
        const bool omf = first == 0xFF;
        if (dumpedBefore)
            out << "\n";
        dumpedBefore = true;
        out << printable(input.name()) << ": " << (omf ? "OMF XA" : "AOMF") << "\n";
        dumpRecords(scanner, omf, out);
        return 0;
    } catch (const InputFile::ReadError& why) {
        report.error(input.name(), why.what());
        return 1;
    }
}

// Whether the last write failed on a pipe whose reader has gone: Windows has
// no EPIPE for it, its C run time gives EINVAL.
bool closedPipe() {
#if defined(_WIN32)
    const DWORD error = GetLastError();
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
#else
    return false;
#endif
}

// Standard output cannot be written, on a full disk for instance: said once,
// in the system's words. A reader that has gone away (a closed pipe) needs no
// word; unless SIGPIPE is ignored, it has ended the process before this.
int outputFailed(const Reporter& report) {
    const int why = errno;
    if (why != EPIPE && !closedPipe())
        report.error("standard output", std::strerror(why));
    return 1;
}

} // namespace

int runDump(const std::vector<std::string>& paths, std::ostream& out, const Reporter& report) {
    int status = 0;
    bool dumpedBefore = false;
    for (const std::string& path : paths) {
        InputFile input(path);
        status |= dumpFile(input, dumpedBefore, out, report);
        if (!out.flush())
            return outputFailed(report);
    }
    return status;
}

Command addDumpCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App* parser = marlock.add_subcommand("dump", "Print every record of AOMF or OMF XA files");
    parser->add_option("FILE", *files, "Files to dump; - is standard input");
    addVerbosityFlags(*parser, verbosity);
    return {parser, files, [files](const Reporter& report) {
                if (files->empty())
                    return usageError("dump: name at least one file", "dump");
                return runDump(*files, std::cout, report);
            }};
}

} // namespace cli
