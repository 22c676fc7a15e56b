#include "RecordDiff.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "OmfRecords.h"

namespace format {
namespace {

// How many records ahead the comparison looks for the place where the two
// files line up again after records that only one of them has.
constexpr std::size_t kLookAhead = 32;

// The records of one file, decoded as the comparison reaches them; no more
// than the look-ahead is held.
class RecordQueue {
public:
    RecordQueue(RecordReading& reading, int side)
        : reading_(reading), builder_(reading.format(), true), side_(side) {}

    // The record `n` places ahead, or null when the file ends before it.
    const DecodedRecord* at(std::size_t n) {
        while (held_.size() <= n && !ended_)
            readOne();
        return n < held_.size() ? &held_[n] : nullptr;
    }
    void pop() { held_.pop_front(); }

private:
    void readOne() {
        FramedRecord r;
        bool more = false;
        try {
            more = reading_.next(r, builder_);
        } catch (const std::runtime_error& why) {
            throw UnreadableSide(side_, why.what());
        }
        if (!more) {
            ended_ = true;
            return;
        }
        held_.push_back(builder_.take(r, reading_.fault(), reading_.expectedChecksum()));
        ended_ = r.truncated;
    }

    RecordReading& reading_;
    RecordBuilder builder_;
    int side_;
    std::deque<DecodedRecord> held_;
    bool ended_ = false;
};

// Whether the rules leave out this record's path, and with it its length
// and checksum, which depend on the path.
bool pathLeftOut(const DecodedRecord& d, const DiffRules& rules) {
    const auto type = static_cast<OmfRecord>(d.type);
    return rules.ignorePath && d.format == Format::Omf &&
           (type == OmfRecord::FileHeader || type == OmfRecord::FileEnd);
}

bool sameFields(const FieldList& a, const FieldList& b, bool withoutPath) {
    if (!withoutPath)
        return a.fields == b.fields;
    auto other = [](const Field& f) { return f.key != "path"; };
    std::vector<Field> left, right;
    std::copy_if(a.fields.begin(), a.fields.end(), std::back_inserter(left), other);
    std::copy_if(b.fields.begin(), b.fields.end(), std::back_inserter(right), other);
    return left == right;
}

bool checksumWrong(const DecodedRecord& d) { return d.hasChecksum && !d.checksumRight(); }

// A wrong checksum is named wherever it is, even in records that are
// otherwise the same, or that one file alone has: it is damage, not a
// difference of content.
bool checksumWrongInEither(const DecodedRecord& a, const DecodedRecord& b) {
    return checksumWrong(a) || checksumWrong(b);
}

// Whether two right checksums differ as the comparison counts them: with
// the path left out, a checksum that follows from the path does not count.
bool checksumsDiffer(const DecodedRecord& a, const DecodedRecord& b, bool withoutPath) {
    return !withoutPath && a.checksum != b.checksum;
}

bool same(const DecodedRecord& a, const DecodedRecord& b, const DiffRules& rules) {
    if (a.type != b.type || a.decoded != b.decoded || checksumWrongInEither(a, b))
        return false;
    if (!a.decoded) // then the length field says what the bytes cannot
        return a.reason == b.reason && a.raw == b.raw && a.hasLength == b.hasLength &&
               a.length == b.length;
    const bool withoutPath = pathLeftOut(a, rules);
    if (checksumsDiffer(a, b, withoutPath))
        return false;
    if (a.entriesKey != b.entriesKey || a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].fields != b.entries[i].fields)
            return false;
    return sameFields(a.fields, b.fields, withoutPath);
}

// Two places line up when both files end there or their records are the same.
bool linesUp(const DecodedRecord* a, const DecodedRecord* b, const DiffRules& rules) {
    return a && b ? same(*a, *b, rules) : a == b;
}

std::optional<Field> valueOf(const Field* f) {
    return f ? std::optional<Field>(*f) : std::nullopt;
}

// A value as a difference shows it: long byte fields cut after 16 bytes.
std::string shown(const std::optional<Field>& f) {
    if (!f || (f->kind == Field::Kind::Bytes && f->bytes.empty()))
        return "(none)";
    if (f->kind == Field::Kind::Bytes)
        return hexBytes(f->bytes.data(), f->bytes.size());
    return f->shown();
}

// Two runs of bytes: how many differ (a byte one has and the other lacks
// differs), the index of the first, and the lengths where they differ:
// "2 of 40 bytes differ, the first at byte 17 (0x4C / 0x4D)", or for code
// at an address.
std::string bytesDifference(const std::vector<std::uint8_t>& left,
                            const std::vector<std::uint8_t>& right, const Field* address) {
    const std::size_t longer = std::max(left.size(), right.size());
    std::size_t first = longer, count = 0;
    for (std::size_t i = 0; i < longer; ++i) {
        if (i < left.size() && i < right.size() && left[i] == right[i])
            continue;
        first = std::min(first, i);
        ++count;
    }
    std::string text = std::to_string(count) + " of " + std::to_string(longer) + " byte" +
                       (longer == 1 ? "" : "s") + " differ" + (count == 1 ? "s" : "") +
                       ", the first at ";
    if (address) {
        text += "address " + hex(static_cast<std::uint32_t>(address->number + first), 8);
    } else {
        auto at = [first](const std::vector<std::uint8_t>& bytes) {
            return first < bytes.size() ? hex(bytes[first]) : std::string("none");
        };
        text += "byte " + std::to_string(first) + " (" + at(left) + " / " + at(right) + ")";
    }
    if (left.size() != right.size())
        text += " (" + std::to_string(left.size()) + " / " + std::to_string(right.size()) +
                " bytes)";
    return text;
}

// The differences of one pair of records, in the order a reader of the
// records meets them.
class PairDifferences {
public:
    PairDifferences(const DecodedRecord& a, const DecodedRecord& b, const DiffRules& rules)
        : a_(a), b_(b), rules_(rules) {}

    std::vector<Difference> find() {
        if (cutShortOfTheOther())
            cutShort();
        else if (!a_.decoded || !b_.decoded)
            undecoded();
        else
            decoded();
        return std::move(found_);
    }

private:
    void add(std::string key, std::optional<Field> left, std::optional<Field> right,
             std::string what) {
        Difference d;
        d.offsetA = a_.offset;
        d.offsetB = b_.offset;
        d.type = a_.type;
        d.typeName = a_.typeName();
        d.text = key + ": " + what;
        d.key = std::move(key);
        d.a = std::move(left);
        d.b = std::move(right);
        found_.push_back(std::move(d));
    }

    // "KEY: A / B"; byte fields longer than a dump line by where they
    // differ.
    void field(const std::string& key, const Field* left, const Field* right) {
        const bool bytes = left && right && left->kind == Field::Kind::Bytes;
        const bool code = key == "code";
        if (bytes && (code || std::max(left->bytes.size(), right->bytes.size()) > 16))
            add(key, *left, *right,
                bytesDifference(left->bytes, right->bytes,
                                code ? a_.fields.find("address") : nullptr));
        else
            add(key, valueOf(left), valueOf(right), shown(valueOf(left)) + " / " +
                                                        shown(valueOf(right)));
    }

    // The differences between the fields of two lists; `prefix` names the
    // entry they belong to.
    void fields(const FieldList& a, const FieldList& b, const std::string& prefix,
                bool withoutPath) {
        std::vector<std::string> keys;
        for (const FieldList* list : {&a, &b})
            for (const Field& f : list->fields)
                if (std::find(keys.begin(), keys.end(), f.key) == keys.end())
                    keys.push_back(f.key);
        for (const std::string& key : keys) {
            if (withoutPath && key == "path")
                continue;
            const Field* left = a.find(key);
            const Field* right = b.find(key);
            if (!(left && right && *left == *right))
                field(prefix + key, left, right);
        }
    }

    // A record cut short where the other file has it whole (a record that
    // the file ends inside, wherever, or one that decodes without the
    // checksum it lacks): not every byte differs, only the end is missing.
    bool cutShortOfTheOther() const {
        const DecodedRecord& cut = a_.cut ? a_ : b_;
        const DecodedRecord& whole = a_.cut ? b_ : a_;
        return a_.cut != b_.cut && a_.type == b_.type &&
               (!cut.hasLength || cut.length == whole.length);
    }

    // The record's bytes as its file holds them: the type, the length
    // field or as much of it as there is, the rest.
    static std::vector<std::uint8_t> held(const DecodedRecord& d) {
        std::vector<std::uint8_t> bytes{d.type};
        if (d.hasLength) {
            bytes.push_back(static_cast<std::uint8_t>(d.length));
            bytes.push_back(static_cast<std::uint8_t>(d.length >> 8));
        }
        bytes.insert(bytes.end(), d.raw.begin(), d.raw.end());
        return bytes;
    }

    // How much of the record the file cut short holds, and whether that
    // much is the same.
    void cutShort() {
        const std::vector<std::uint8_t> bytesA = held(a_), bytesB = held(b_);
        const std::string& name = a_.cut ? rules_.nameA : rules_.nameB;
        const std::size_t common = std::min(bytesA.size(), bytesB.size());
        const std::size_t differs = static_cast<std::size_t>(
            std::mismatch(bytesA.begin(), bytesA.begin() + common, bytesB.begin()).first -
            bytesA.begin());
        std::string text = "the file " + name + " ends inside the record, after " +
                           std::to_string(common) + " of its " +
                           std::to_string(std::max(bytesA.size(), bytesB.size())) + " bytes";
        text += differs == common ? ", which are the same in both"
                                  : "; they differ first at byte " + std::to_string(differs) +
                                        " (" + hex(bytesA[differs]) + " / " +
                                        hex(bytesB[differs]) + ")";
        add("cut", numberField(static_cast<std::uint32_t>(bytesA.size())),
            numberField(static_cast<std::uint32_t>(bytesB.size())), text);
    }

    void undecoded() {
        auto state = [](const DecodedRecord& d) {
            return d.decoded ? std::string("decoded") : "cannot decode (" + d.reason + ")";
        };
        auto length = [](const DecodedRecord& d) {
            return d.hasLength ? std::optional<Field>(numberField(d.length)) : std::nullopt;
        };
        if (a_.decoded != b_.decoded || a_.reason != b_.reason)
            add("content", textField(state(a_)), textField(state(b_)),
                state(a_) + " / " + state(b_));
        if (a_.hasLength != b_.hasLength || a_.length != b_.length)
            add("length", length(a_), length(b_), shown(length(a_)) + " / " + shown(length(b_)));
        if (a_.raw != b_.raw) {
            const Field left = bytesField(a_.raw), right = bytesField(b_.raw);
            field("raw", &left, &right);
        }
        if (checksumWrongInEither(a_, b_))
            checksum();
    }

    // The names of a record's fields, bytes after the fields aside, and of
    // its entries: where they differ, the two records are laid out
    // otherwise (another kind of type definition, say).
    static std::vector<std::string> layout(const DecodedRecord& d) {
        std::vector<std::string> keys{d.entriesKey};
        for (const Field& f : d.fields.fields)
            if (f.key != "after_fields")
                keys.push_back(f.key);
        return keys;
    }

    void decoded() {
        // Records laid out otherwise differ in the fields that choose the
        // layout (kind, layout); the rest cannot be set side by side.
        if (layout(a_) != layout(b_)) {
            for (const Field& f : a_.fields.fields)
                if (const Field* other = b_.fields.find(f.key); other && !(*other == f))
                    add(f.key, f, *other, shown(f) + " / " + shown(*other));
            if (!found_.empty())
                return;
        }
        const bool withoutPath = pathLeftOut(a_, rules_);
        fields(a_.fields, b_.fields, "", withoutPath);
        if (a_.entriesKey != b_.entriesKey) {
            add("entries", textField(a_.entriesKey), textField(b_.entriesKey),
                a_.entriesKey + " / " + b_.entriesKey);
        } else if (!a_.entriesKey.empty()) {
            const std::size_t common = std::min(a_.entries.size(), b_.entries.size());
            for (std::size_t i = 0; i < common; ++i)
                fields(a_.entries[i], b_.entries[i], a_.entriesKey + "[" + std::to_string(i) + "].",
                       false);
            if (a_.entries.size() != b_.entries.size())
                add(a_.entriesKey, numberField(std::uint32_t(a_.entries.size())),
                    numberField(std::uint32_t(b_.entries.size())),
                    std::to_string(a_.entries.size()) + " / " + std::to_string(b_.entries.size()) +
                        " entries");
        }
        // A checksum that follows from other differences says nothing new;
        // one that is wrong, or the only difference, does.
        if (checksumWrongInEither(a_, b_) ||
            (checksumsDiffer(a_, b_, withoutPath) && found_.empty()))
            checksum();
    }

    // "checksum: A / B", with what a wrong one should be.
    void checksum() {
        auto value = [](const DecodedRecord& d) {
            return d.hasChecksum ? std::optional<Field>(numberField(d.checksum, 2)) : std::nullopt;
        };
        std::string what = shown(value(a_)) + " / " + shown(value(b_));
        std::string wrong;
        for (const auto& [d, name] : {std::pair{&a_, &rules_.nameA}, std::pair{&b_, &rules_.nameB}})
            if (checksumWrong(*d))
                wrong += (wrong.empty() ? "" : "; ") + std::string("wrong in ") + *name +
                         ": expected " + hex(d->expectedChecksum);
        add("checksum", value(a_), value(b_), wrong.empty() ? what : what + " (" + wrong + ")");
        if (checksumWrong(a_))
            found_.back().expectedA = a_.expectedChecksum;
        if (checksumWrong(b_))
            found_.back().expectedB = b_.expectedChecksum;
    }

    const DecodedRecord& a_;
    const DecodedRecord& b_;
    const DiffRules& rules_;
    std::vector<Difference> found_;
};

// Gives the differences to the sink.
class Comparison {
public:
    Comparison(RecordQueue& a, RecordQueue& b, const DiffRules& rules, DifferenceSink& sink)
        : a_(a), b_(b), rules_(rules), sink_(sink) {}

    void run() {
        while (!sink_.done()) {
            const DecodedRecord* left = a_.at(0);
            const DecodedRecord* right = b_.at(0);
            if (!left && !right)
                return;
            if (!right) {
                onlyInA(*left);
                a_.pop();
            } else if (!left) {
                onlyInB(*right);
                b_.pop();
            } else if (same(*left, *right, rules_)) {
                a_.pop();
                b_.pop();
            } else if (left->type == right->type && linesUp(a_.at(1), b_.at(1), rules_)) {
                changed(*left, *right);
                a_.pop();
                b_.pop();
            } else if (const Extra extra = lineUpAgain(); extra.inA + extra.inB > 0) {
                for (std::size_t i = 0; i < extra.inA; ++i, a_.pop())
                    onlyInA(*a_.at(0));
                for (std::size_t i = 0; i < extra.inB; ++i, b_.pop())
                    onlyInB(*b_.at(0));
            } else {
                if (left->type == right->type) {
                    changed(*left, *right);
                } else {
                    onlyInA(*left);
                    onlyInB(*right);
                }
                a_.pop();
                b_.pop();
            }
        }
    }

private:
    // Records that one file has before the place where the two line up
    // again within the look-ahead: how many, and in which file; none when
    // they do not line up.
    struct Extra {
        std::size_t inA = 0;
        std::size_t inB = 0;
    };

    // First the nearest place where the next records are the same and the
    // records after them line up too; failing that, the nearest where the
    // next records are of one type (the first of them changed) and those
    // after them line up.
    Extra lineUpAgain() {
        const DecodedRecord& left = *a_.at(0);
        const DecodedRecord& right = *b_.at(0);
        for (std::size_t k = 1; k <= kLookAhead; ++k) {
            const DecodedRecord* laterB = b_.at(k);
            if (laterB && same(left, *laterB, rules_) && linesUp(a_.at(1), b_.at(k + 1), rules_))
                return {0, k};
            const DecodedRecord* laterA = a_.at(k);
            if (laterA && same(*laterA, right, rules_) && linesUp(a_.at(k + 1), b_.at(1), rules_))
                return {k, 0};
        }
        for (std::size_t k = 1; k <= kLookAhead; ++k) {
            const DecodedRecord* laterB = b_.at(k);
            if (laterB && laterB->type == left.type && linesUp(a_.at(1), b_.at(k + 1), rules_))
                return {0, k};
            const DecodedRecord* laterA = a_.at(k);
            if (laterA && laterA->type == right.type && linesUp(a_.at(k + 1), b_.at(1), rules_))
                return {k, 0};
        }
        return {};
    }

    void changed(const DecodedRecord& a, const DecodedRecord& b) {
        for (const Difference& d : PairDifferences(a, b, rules_).find())
            sink_.difference(d);
    }

    void onlyIn(Difference::Kind kind, const DecodedRecord& d, const std::string& name) {
        Difference only;
        only.kind = kind;
        (kind == Difference::Kind::OnlyInA ? only.offsetA : only.offsetB) = d.offset;
        only.type = d.type;
        only.typeName = d.typeName();
        only.text = "only in " + name;
        if (checksumWrong(d)) {
            only.text += " (its checksum " + hex(d.checksum) + " is wrong: expected " +
                         hex(d.expectedChecksum) + ")";
            (kind == Difference::Kind::OnlyInA ? only.expectedA : only.expectedB) =
                d.expectedChecksum;
        }
        sink_.difference(only);
    }
    void onlyInA(const DecodedRecord& a) { onlyIn(Difference::Kind::OnlyInA, a, rules_.nameA); }
    void onlyInB(const DecodedRecord& b) { onlyIn(Difference::Kind::OnlyInB, b, rules_.nameB); }

    RecordQueue& a_;
    RecordQueue& b_;
    const DiffRules& rules_;
    DifferenceSink& sink_;
};

} // namespace

void compareRecords(RecordReading& a, RecordReading& b, const DiffRules& rules,
                    DifferenceSink& sink) {
    RecordQueue queueA(a, 0), queueB(b, 1);
    Comparison(queueA, queueB, rules, sink).run();
}

Difference emptinessDifference(bool emptyIsA, const DiffRules& rules) {
    Difference d;
    d.kind = Difference::Kind::File;
    d.key = "content";
    d.a = textField(emptyIsA ? "empty" : "not empty");
    d.b = textField(emptyIsA ? "not empty" : "empty");
    d.text = emptyIsA ? rules.nameA + " is empty, " + rules.nameB + " is not"
                      : rules.nameB + " is empty, " + rules.nameA + " is not";
    return d;
}

std::string mismatchedFormats(Format a, Format b, const std::string& nameA) {
    return std::string("an ") + formatName(b) + " file, while " + nameA + " is an " +
           formatName(a) + " file: diff compares files of one format";
}

} // namespace format
