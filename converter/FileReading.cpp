#include "FileReading.h"

#include <optional>

#include "AomfFields.h"
#include "Converter.h"
#include "Conversion.h"
#include "OmfReading.h"
#include "Text.h"

namespace marlock {

using format::FramedRecord;
using format::ReadError;
using format::aomf::Next;

namespace {
// Held before each record: any record read by its length field, and a
// module start's look at the record after it.
constexpr std::size_t kRecordReach = 3 + 65535 + 3 + 255 + 3;
} // namespace

AomfReading::AomfReading(format::RecordScanner scanner)
    : RecordReading(format::Format::Aomf), scanner_(std::move(scanner)) {}

// The record is read without a conversion, into a state of its own: how
// far a record reaches depends on its bytes alone. Where it reads past the
// bytes held, more are held and it is read again.
Next AomfReading::reach(std::uint64_t& end, bool& whole) {
    std::size_t wanted = kRecordReach;
    for (;;) {
        scanner_.hold(wanted);
        in_.attach(scanner_.held(), scanner_.heldCount(), scanner_.offset(), !scanner_.ended());
        format::aomf::State scratch;
        format::aomf::ReadOn readOn;
        try {
            const Next next = format::aomf::readRecord(in_, readOn, scratch);
            end = in_.tellInput();
            // Only a module start reads on past its last byte, and goes back.
            // At the end nothing is held.
            whole = next == Next::End || !in_.inputAtEnd() ||
                    scanner_.held()[0] == static_cast<std::uint8_t>(format::AomfRecord::ModuleStart);
            return next;
        } catch (const CInputReader::NeedMore&) {
            wanted = scanner_.heldCount() * 2;
        } catch (const InternalFailure&) {
            end = 0;
            return Next::Record;
        } catch (const format::aomf::ReadOn::Stopped&) {
            end = 0;
            return Next::Record;
        }
    }
}

void AomfReading::frame(FramedRecord& record, std::size_t size, bool lastByteMissing) {
    const std::uint8_t* at = scanner_.held();
    record = FramedRecord();
    record.offset = scanner_.offset();
    record.type = at[0];
    record.hasLength = true;
    record.length = at[1] | at[2] << 8;
    record.body = format::ByteSpan(at + 3, size - 3);
    if (lastByteMissing) {
        lastRecord_.assign(record.body.begin(), record.body.end());
        lastRecord_.push_back(0xFF);
        record.body = format::ByteSpan(lastRecord_.data(), lastRecord_.size());
        record.lastByteMissing = true;
    }
}

// A record that is not read whole is shown as its length field frames it.
void AomfReading::frameByLength(FramedRecord& record) {
    const std::size_t held = scanner_.hold(3);
    const std::uint8_t* at = scanner_.held();
    record = FramedRecord();
    record.offset = scanner_.offset();
    record.type = at[0];
    if (held < 3) {
        record.body = format::ByteSpan(at + 1, held - 1);
        record.truncated = true;
        return;
    }
    record.hasLength = true;
    record.length = at[1] | at[2] << 8;
    const std::size_t whole = 3 + std::size_t{record.length};
    const std::size_t got = scanner_.hold(whole);
    record.body = format::ByteSpan(scanner_.held() + 3, got - 3);
    record.truncated = got < whole;
}

bool AomfReading::next(FramedRecord& record, format::RecordConsumer& consumer) {
    fault_.clear();
    readPastEnd_ = false;
    note_.clear();
    checksumRight_ = true;
    if (done_)
        return false;
    std::uint64_t end = 0;
    bool whole = true;
    switch (reach(end, whole)) {
    case Next::End:
        done_ = true;
        if (!incomplete_ && state_.structure.module() != format::ScopeTracker::kNoModule)
            incomplete_ = ReadError{scanner_.offset(), -1,
                                    "the file ends inside module " +
                                        format::quoted(state_.structure.moduleName()) +
                                        ", before its module end record 0xC6"};
        return false;
    case Next::Unknown:
        frameByLength(record);
        consumer.beginRecord(record);
        fault_ = "its type is unknown, and a conversion stops at it";
        converting_ = false;
        break;
    case Next::Record:
        if (end != 0)
            frame(record, static_cast<std::size_t>(end - scanner_.offset()), !whole);
        else
            frameByLength(record);
        read(record, consumer);
        break;
    }
    if (!fault_.empty()) {
        frameByLength(record);
        // What a record cut short is read as makes no sense of its own: the
        // end of the file is the reason. A module start reads the record
        // after it too, where the end of the file may lie.
        if (readPastEnd_ && record.truncated)
            fault_ = stopReason(InternalError::FileReading);
        else if (readPastEnd_ && stop_ == InternalError::FileReading)
            fault_ = "the file ends inside the record after it, which a conversion reads with it";
        if (record.truncated) {
            done_ = true;
            incomplete_ = ReadError{record.offset, record.type,
                                    "does not decode: the file ends inside the record"};
        }
    }
    judgeChecksum(record);
    if (fault_.empty()) {
        if (record.lastByteMissing)
            incomplete_ = ReadError{record.offset, record.type,
                                    "is cut one byte short: the file ends before its "
                                    "checksum, which a conversion reads as 0xFF"};
    }
    scanner_.consume(record.sizeInFile());
    return true;
}

// The record is converted, until a record stops the conversion, or else
// read on; then, where it can be read, its fields are read again for the
// consumer, from the state before it.
void AomfReading::read(FramedRecord& record, format::RecordConsumer& consumer) {
    consumer.beginRecord(record);
    format::aomf::State before;
    before.memberCount = state_.memberCount;
    const auto from = [this] {
        in_.attach(scanner_.held(), scanner_.heldCount(), scanner_.offset(), !scanner_.ended());
    };
    format::aomf::ReadOn readOn;
    format::aomf::Fields<format::aomf::ReadOn> fields(readOn, consumer);
    std::optional<InternalError> stop;
    try {
        from();
        if (converting_)
            format::aomf::readRecord(in_, conversion_, state_);
        else
            format::aomf::readRecord(in_, readOn, state_);
    } catch (const InternalFailure& failure) {
        stop = failure.error;
    } catch (const format::aomf::ReadOn::Stopped& stopped) {
        stop = stopped.error;
    }
    if (stop) {
        // The reading of its layout says why, where that is why; where the
        // reading ran into the end of the file, next() says so.
        readPastEnd_ = in_.inputAtEnd();
        std::optional<InternalError> layout;
        try {
            from();
            format::aomf::readRecord(in_, fields, before);
        } catch (const format::aomf::ReadOn::Stopped& stopped) {
            layout = stopped.error;
        } catch (const InternalFailure& failure) {
            layout = failure.error;
        }
        fault_ = layout == stop && !fields.reason().empty() ? fields.reason() : stopReason(*stop);
        stop_ = *stop;
        converting_ = false;
        return;
    }
    from();
    format::aomf::readRecord(in_, fields, before);
    consumer.endRecord(state_.structure);
    // Records 0xC0, 0xC6, 0x70 and 0x76 are read by their fields.
    const std::size_t size = record.sizeInFile() + (record.lastByteMissing ? 1 : 0);
    if (3 + std::size_t{record.length} != size)
        note_ = "the length field of record " + format::hex(record.type) + " says " +
                std::to_string(record.length) + " bytes, its fields take " +
                std::to_string(size - 3) + "; it is read by its fields, as convert reads it";
}

std::unique_ptr<format::RecordReading> openReading(format::ByteSource& source, std::string& why) {
    return openReading(format::RecordScanner(source), why);
}

std::unique_ptr<format::RecordReading> openReading(format::RecordScanner scanner,
                                                   std::string& why) {
    const int first = scanner.firstByte();
    format::Format format;
    if (!format::formatFromFirstByte(first, format)) {
        why = format::formatProblem(first);
        return nullptr;
    }
    return readingFrom(std::move(scanner), format);
}

std::unique_ptr<format::RecordReading> readingFrom(format::RecordScanner scanner,
                                                   format::Format format) {
    if (format == format::Format::Aomf)
        return std::make_unique<AomfReading>(std::move(scanner));
    return std::make_unique<format::OmfReading>(std::move(scanner));
}

} // namespace marlock
