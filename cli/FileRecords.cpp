#include "FileRecords.h"

#include "FileReading.h"
#include "Text.h"

namespace cli {

bool FileRecords::open() {
    std::string why;
    if (!input_.isOpen()) {
        why = input_.openFailure();
    } else {
        try {
            reading_ = marlock::openReading(input_, why);
        } catch (const InputFile::ReadError& error) {
            why = error.what();
        }
    }
    if (reading_)
        return true;
    report_.error(input_.name(), why);
    return false;
}

// The first of each sort is said by its offset, the rest counted; a fault
// or a refused checksum fails the file, a note is a warning.
void FileRecords::say(Sort sort, const std::string& text) {
    const bool fails = sort == Fault || (sort == Checksum && checksums_ == Checksums::Refuse);
    if (counts_[sort]++ > 0)
        return;
    if (fails) {
        report_.error(input_.name(), text);
        if (failure_.empty())
            failure_ = text;
    } else {
        report_.warning(input_.name(), text);
    }
}

void FileRecords::stop(const std::string& text) {
    stopped_ = true;
    if (failure_.empty())
        failure_ = text;
    report_.error(input_.name(), text);
}

bool FileRecords::next(format::RecordConsumer& consumer) {
    if (stopped_)
        return false;
    bool more = false;
    try {
        more = reading_->next(record_, consumer);
    } catch (const InputFile::ReadError& why) {
        stop(why.what());
        return false;
    }
    const format::Format format = reading_->format();
    if (!more) {
        // Where a record that does not decode is named, the file has failed
        // with it; what it then lacks as a whole is not said again.
        const auto& incomplete = reading_->incomplete();
        if (incomplete && counts_[Fault] == 0)
            stop(format::readErrorText(*incomplete, format));
        stopped_ = true;
        return false;
    }
    return true;
}

bool FileRecords::judge() {
    const format::Format format = reading_->format();
    const std::string offset = "offset " + std::to_string(record_.offset) + ": ";
    // The checksum of a record that does not decode says nothing more.
    if (!reading_->fault().empty()) {
        say(Fault, format::readErrorText({record_.offset, record_.type,
                                          "does not decode: " + reading_->fault()},
                                         format));
        if (faults_ == Faults::Stop) {
            stopped_ = true;
            return false;
        }
    } else if (!reading_->checksumRight()) {
        say(Checksum, offset + "checksum " + format::hex(record_.body.back()) +
                          " is wrong, expected " + format::hex(reading_->expectedChecksum()));
    }
    if (!reading_->note().empty())
        say(Note, offset + reading_->note());
    return true;
}

int FileRecords::finish() {
    const bool aomf = reading_ && reading_->format() == format::Format::Aomf;
    const char* const more[kSorts] = {
        " records do not decode",
        aomf ? " records have a wrong checksum"
             : " records have a wrong checksum; marlock check names them all",
        " records' length fields disagree with their fields",
    };
    for (int sort = 0; sort < kSorts; ++sort) {
        if (counts_[sort] <= 1)
            continue;
        const std::string text = std::to_string(counts_[sort]) + more[sort];
        if (sort == Note || (sort == Checksum && checksums_ == Checksums::Warn))
            report_.warning(input_.name(), text);
        else
            report_.error(input_.name(), text);
    }
    if (counts_[Checksum] > 0 && checksums_ == Checksums::Refuse)
        report_.error(input_.name(), refusal_);
    return failure_.empty() ? 0 : 1;
}

} // namespace cli
