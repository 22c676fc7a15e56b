// marlock: the command-line tool. Converts AOMF files to OMF XA files in
// build pipelines, dumps files of either format record by record, and checks
// OMF XA files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Command.h"
#include "MarlockVersion.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

// No shell expands wildcards on Windows: the C run time of mingw-w64 does it
// for the program when this is set.
int _dowildcard = -1;
#endif

namespace cli {

void addVerbosityFlags(CLI::App& parser, VerbosityFlags& flags) {
    parser.add_flag("-q,--quiet", flags.quiet, "Show errors only");
    parser.add_flag("-v,--verbose", flags.verbose, "Say what is done, file by file");
}

int usageError(const std::string& text, const std::string& command) {
    std::cerr << "marlock: " << text << "\nTry 'marlock " << command
              << (command.empty() ? "" : " ") << "--help' for more information.\n";
    return 2;
}

} // namespace cli

namespace {
constexpr int kUsageError = 2;


#if defined(_WIN32)
// The program gets its arguments in the system's code page. A character
// that the code page lacks arrives as '?' or as a look-alike ("a" for an
// alpha): the name would then be another file's, or no file's. Returns the
// first such argument, as the program got it; empty when there is none.
// `name` in the code page, with what it lacks replaced; false when nothing
// is lacking.
bool outsideCodePage(const std::wstring& name, std::string& ansi) {
    BOOL replaced = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr,
                                         0, nullptr, &replaced);
    if (size <= 0 || !replaced)
        return false;
    ansi.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, ansi.data(), size,
                        nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(size - 1));
    return true;
}

// The names a wildcard pattern matches, as the C run time expands it for
// the program: in the pattern's directory, which stays as given.
std::vector<std::wstring> matches(const std::wstring& pattern) {
    std::vector<std::wstring> found;
    const std::size_t slash = pattern.find_last_of(L"\\/:");
    const std::wstring directory = slash == std::wstring::npos ? L"" : pattern.substr(0, slash + 1);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            found.push_back(directory + name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// The program gets its arguments in the system's code page, wildcards
// expanded there. A character that the code page lacks arrives as '?' or as
// a look-alike ("a" for an alpha): the name would then be another file's,
// or no file's. Returns the first argument, or name a wildcard matches,
// that has such a character, as the program would get it; empty when there
// is none.
std::string argumentOutsideCodePage() {
    if (GetACP() == CP_UTF8)
        return {}; // every character has its bytes
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {};
    std::string found;
    for (int i = 1; i < count && found.empty(); ++i) {
        const std::wstring argument = wide[i];
        if (outsideCodePage(argument, found))
            break;
        if (argument.find_first_of(L"*?") == std::wstring::npos)
            continue;
        for (const std::wstring& name : matches(argument))
            if (outsideCodePage(name, found))
                break;
    }
    LocalFree(wide);
    return found;
}
#endif

// An option that takes one value takes the last one given, as in GNU tools:
// a script can add its own after a default.
void lastValueWins(CLI::App& app) {
    for (CLI::App* command : app.get_subcommands({}))
        for (CLI::Option* option : command->get_options())
            if (!option->get_positional() && option->get_type_size() > 0 &&
                option->get_items_expected_max() == 1)
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The command named among `args` (given in order), if any.
std::string commandNamed(CLI::App& app, const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        for (CLI::App* command : app.get_subcommands({}))
            if (arg == command->get_name())
                return arg;
    return "";
}

// A flag takes no value: "--strict=yes" is refused as "--strict=banana" is,
// not read as a yes. Returns the exit status of the usage error, or 0.
int flagWithValue(CLI::App& app, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) != 0 || equals == std::string::npos)
            continue;
        const std::string name = arg.substr(0, equals);
        std::vector<CLI::App*> apps = app.get_subcommands({});
        apps.push_back(&app);
        for (CLI::App* command : apps)
            for (const CLI::Option* option : command->get_options())
                if (!option->get_positional() && option->get_items_expected_max() == 0 &&
                    option->check_lname(name.substr(2)))
                    return cli::usageError(name + " takes no value",
                                           commandNamed(app, args));
    }
    return 0;
}

// No command, or none that the tool knows: the message, the usage and the
// list of commands.
int noCommand(CLI::App& app, const std::string& text) {
    std::cerr << "marlock: " << text << "\nUsage: marlock [-q|-v] COMMAND [OPTIONS] FILE...\n"
              << "Commands:\n";
    for (const CLI::App* command : app.get_subcommands({}))
        std::cerr << "  " << command->get_name()
                  << std::string(10 - std::min<std::size_t>(9, command->get_name().size()), ' ')
                  << command->get_description() << "\n";
    std::cerr << "Try 'marlock --help' or 'marlock COMMAND --help' for more information.\n";
    return kUsageError;
}

// A command line the parser refused, said in the tool's words: an unknown
// option, an argument where none goes, an option without its value, no
// command; with a hint to the help of the command given.
int parseFailure(CLI::App& app, const CLI::ParseError& e) {
    std::vector<CLI::App*> parsed = app.get_subcommands();
    CLI::App* command = parsed.empty() ? nullptr : parsed.front();
    const std::string name = command ? command->get_name() : "";
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        std::vector<std::string> extras = command ? command->remaining() : app.remaining();
        if (extras.empty())
            extras = app.remaining();
        const std::string first = extras.empty() ? "" : cli::printable(extras.front());
        if (first.rfind("-", 0) == 0 && first.size() > 1)
            return cli::usageError("unknown option '" + first + "'", name);
        if (!command)
            return noCommand(app, "unknown command '" + first + "'");
        return cli::usageError("unexpected argument '" + first + "'", name);
    }
    if (!command && dynamic_cast<const CLI::RequiredError*>(&e)) {
        const std::vector<std::string> words = app.remaining();
        if (words.empty())
            return noCommand(app, "name a command");
        const std::string first = cli::printable(words.front());
        return noCommand(app, (first.rfind("-", 0) == 0 ? "unknown option '" : "unknown command '") +
                                  first + "'");
    }
    // "--sort: 1 required ORDER missing": an option given without its value.
    const std::string what = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) &&
        what.find(" missing") != std::string::npos && what.find(':') != std::string::npos)
        return cli::usageError(what.substr(0, what.find(':')) + " needs a value", name);
    return cli::usageError(what, name);
}

// Help and the version that could not be written (on a full disk) are no
// success.
int afterWritingHelp(int status) {
    if (status == 0 && !(std::cout << std::flush)) {
        std::cerr << "marlock: standard output: " << std::strerror(errno) << "\n";
        return 1;
    }
    return status == 0 ? 0 : kUsageError;
}
} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts Raisonance AOMF object files (.aof) into OMF XA files (.abs)\n"
                 "for XA debuggers and emulators, and shows what either kind of file holds.",
                 "marlock"};
    app.set_version_flag("--version", "marlock " MARLOCK_VERSION);
    app.require_subcommand(1);
    cli::VerbosityFlags verbosity;
    cli::addVerbosityFlags(app, verbosity);
    const cli::Command commands[] = {cli::addConvertCommand(app, verbosity),
                                     cli::addDumpCommand(app, verbosity),
                                     cli::addCheckCommand(app, verbosity),
                                     cli::addDiffCommand(app, verbosity),
                                     cli::addSymbolsCommand(app, verbosity),
                                     cli::addMapCommand(app, verbosity),
                                     cli::addImageCommand(app, verbosity)};

    // "--" ends the options wherever it stands: all that follows it names
    // files, even a name that starts with '-'.
    std::vector<std::string> args(argv + 1, argv + argc);
#if defined(_WIN32)
    if (const std::string name = argumentOutsideCodePage(); !name.empty())
        return cli::usageError(cli::printable(name) + ": has characters that code page " +
                                   std::to_string(GetACP()) +
                                   " cannot hold; the program would not get the name right",
                               commandNamed(app, args));
#endif
    std::vector<std::string> afterDashes;
    if (const auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end()) {
        afterDashes.assign(dashes + 1, args.end());
        args.erase(dashes, args.end());
    }
    lastValueWins(app);
    if (const int status = flagWithValue(app, args))
        return status;
    std::reverse(args.begin(), args.end()); // the parser takes them last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) // --help and --version
            return afterWritingHelp(app.exit(e));
        return parseFailure(app, e);
    }
    cli::Reporter report;
    report.verbosity = verbosity.level();
    for (const cli::Command& command : commands)
        if (*command.parser) {
            command.files->insert(command.files->end(), afterDashes.begin(), afterDashes.end());
            // An empty name (from an unset variable, say) names no file.
            if (std::count(command.files->begin(), command.files->end(), "") > 0)
                return cli::usageError(command.parser->get_name() +
                                           ": an empty name names no file",
                                       command.parser->get_name());
            return command.run(report);
        }
    return kUsageError;
}
