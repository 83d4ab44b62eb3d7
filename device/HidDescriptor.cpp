/*
 * Parses a HID report descriptor into one description per top-level application collection, and
 * writes descriptions back into descriptor bytes. Parser walks the items once. Global items update
 * a state that Push and Pop save and restore. Local usages gather until a main item resolves them
 * into button or value caps of the current application collection, and each data item advances a
 * bit position per report type and id. Run then derives each collection's report byte lengths from
 * those positions. Writer and EncodeType lay each report's fields out by bit offset with constant
 * padding in the gaps. EncodeReportDescriptor accepts its output only if parsing it gives back the
 * same descriptions.
 */
#include "device/HidDescriptor.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <optional>
#include <string_view>

// Written by hand because the hidraw API hands over only the raw descriptor bytes, and the transport
// needs just the top-level collections and the fields of their reports.

namespace {

// Bounds far above any real device; each keeps a hostile descriptor from costing unbounded memory.
constexpr size_t kMaxCollectionDepth = 32;
// Push items beyond this depth fail the parse.
constexpr size_t kMaxPushDepth = 16;
// Report Size above this many bits fails the data item.
constexpr uint32_t kMaxFieldBits = 256;
constexpr uint32_t kMaxReportBytes = 4096;  // as the transport moves it, report id byte included
constexpr size_t kMaxLocalUsages = 256;     // usages and usage ranges before one main item
// The transport keeps a usage list per button item as long as all the fields of its page: both
// bounds together keep that under 8 MB.
constexpr size_t kMaxCapsPerCollection = 256;
// Summed over the Report Count of every non-constant data item in the whole descriptor.
constexpr uint32_t kMaxDataFields = 16384;

// Item types taken from bits 2-3 of the prefix byte; 0xFE is the whole prefix of a long item.
constexpr uint8_t kMain = 0;
constexpr uint8_t kGlobal = 1;
constexpr uint8_t kLocal = 2;
constexpr uint8_t kLongItem = 0xFE;

// Main item tags.
constexpr uint8_t kInput = 8;
constexpr uint8_t kOutput = 9;
constexpr uint8_t kCollection = 10;
constexpr uint8_t kFeature = 11;
constexpr uint8_t kEndCollection = 12;
// Global item tags.
constexpr uint8_t kUsagePage = 0;
constexpr uint8_t kLogicalMin = 1;
constexpr uint8_t kLogicalMax = 2;
constexpr uint8_t kPhysicalMin = 3;
constexpr uint8_t kPhysicalMax = 4;
constexpr uint8_t kReportSize = 7;
constexpr uint8_t kReportId = 8;
constexpr uint8_t kReportCount = 9;
constexpr uint8_t kPush = 10;
constexpr uint8_t kPop = 11;
// Local item tags.
constexpr uint8_t kUsage = 0;
constexpr uint8_t kUsageMin = 1;
constexpr uint8_t kUsageMax = 2;
constexpr uint8_t kDelimiter = 10;

// Bits of a main item's data: bit 0 marks constant (padding) fields, bit 1 variable rather than
// array fields.
constexpr uint32_t kMainConstant = 0x01;
constexpr uint32_t kMainVariable = 0x02;
constexpr uint32_t kApplicationCollection = 1;

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// raw holds the data bytes little-endian and size is 0, 1, 2 or 4. Signed sign-extends by that
// size, so raw 0xFF of size 1 gives -1; size 0 gives 0.
struct ItemData {
    uint32_t raw = 0;
    uint8_t size = 0;

    int64_t Signed() const {
        switch (size) {
            case 1:
                return static_cast<int8_t>(raw);
            case 2:
                return static_cast<int16_t>(raw);
            case 4:
                return static_cast<int32_t>(raw);
            default:
                return 0;
        }
    }
};

// A maximum is read as unsigned when its minimum is not negative: devices write 0..255 as one byte.
int32_t RangeMax(const ItemData& min, const ItemData& max) {
    // Example: minimum 0 and maximum 0xFF in one byte gives 255, not -1. Minimum -127 with maximum
    // 0x7F gives 127. Four-byte 0xFFFFFFFF after a non-negative minimum clamps to INT32_MAX.
    return ClampToInt32(min.Signed() < 0 ? max.Signed() : int64_t{max.raw});
}

// The global state in effect at each main item; Push copies all of it and Pop restores it whole.
// reportId 0 means no Report ID item has been seen.
struct Globals {
    uint32_t usagePage = 0;
    ItemData logicalMin;
    ItemData logicalMax;
    ItemData physicalMin;
    ItemData physicalMax;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// A usage as written: four bytes carry their own page, shorter ones take the page in effect at the
// main item, wherever the Usage Page item stands among the locals.
struct UsageRef {
    // The whole item data; when extended, the upper 16 bits are the page and the lower 16 the
    // usage.
    uint32_t value = 0;
    bool extended = false;
};

struct UsageEntry {
    UsageRef min;
    UsageRef max;  // equal to min for a single usage
};

// A usage range after its page has been settled at the main item.
struct UsageRange {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
};

struct Item {
    size_t offset = 0;
    uint8_t type = 0;
    uint8_t tag = 0;
    ItemData data;
};

// touched marks, per report type, the ids this collection placed bits in, constant padding
// included. caps counts the caps added, against kMaxCapsPerCollection.
struct Collection {
    HidCollectionDescription desc;
    std::bitset<256> touched[kHidReportTypeCount];  // report ids with bits in this collection
    size_t caps = 0;
};

class Parser {
  public:
    explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // On failure, out is left as it was. Report length is the bytes needed to reach the last bit
    // position, plus one for a report id. Example: id 2 ending at bit 20 gives (20 + 7) / 8 + 1 =
    // 4. usesReportIds is the same for every collection, since the flag is descriptor-wide.
    bool Run(std::vector<HidCollectionDescription>& out, std::string& error) {
        const bool ok = Parse();
        if (!ok) {
            error = error_;
            return false;
        }
        out.clear();
        for (Collection& c : collections_) {
            c.desc.usesReportIds = sawIdReports_;
            for (int t = 0; t < kHidReportTypeCount; ++t) {
                uint32_t longest = 0;
                for (uint32_t id = 0; id < 256; ++id) {
                    if (c.touched[t].test(id)) {
                        longest = std::max(longest, (positions_[t][id] + 7) / 8 + (id != 0 ? 1 : 0));
                    }
                }
                c.desc.reportByteLength[t] = static_cast<uint16_t>(longest);
            }
            out.push_back(std::move(c.desc));
        }
        return true;
    }

  private:
    bool Parse() {
        if (bytes_.empty()) {
            return Fail("empty descriptor");
        }
        if (bytes_.size() > kHidMaxDescriptorSize) {
            return Fail(
                fmt::format("descriptor of {} bytes, more than {}", bytes_.size(), kHidMaxDescriptorSize));
        }
        size_t pos = 0;
        while (pos < bytes_.size()) {
            const size_t left = bytes_.size() - pos;
            const uint8_t prefix = bytes_[pos];
            // A long item's byte 1 holds its data length and byte 2 its tag, so the whole item is
            // 3 + length bytes.
            if (prefix == kLongItem) {
                // No long item is defined; skip it whole.
                if (left < 3) {
                    return Fail(pos, "long item header runs past the end");
                }
                const size_t length = bytes_[pos + 1];
                if (left - 3 < length) {
                    return Fail(pos, "long item runs past the end");
                }
                pos += 3 + length;
                continue;
            }
            Item item;
            item.offset = pos;
            // The prefix holds the size code in bits 0-1 (3 means four bytes), the type in bits
            // 2-3 and the tag in bits 4-7. Example: 0x75 is tag 7, type 1, size 1, that is Report
            // Size.
            item.type = (prefix >> 2) & 3;
            item.tag = prefix >> 4;
            item.data.size = (prefix & 3) == 3 ? 4 : prefix & 3;
            if (left - 1 < item.data.size) {
                return Fail(pos, "item runs past the end");
            }
            for (uint8_t i = 0; i < item.data.size; ++i) {
                // Data bytes are little-endian.
                item.data.raw |= uint32_t{bytes_[pos + 1 + i]} << (8 * i);
            }
            pos += 1 + item.data.size;
            bool ok = true;
            switch (item.type) {
                case kMain:
                    ok = Main(item);
                    break;
                case kGlobal:
                    ok = Global(item);
                    break;
                case kLocal:
                    ok = Local(item);
                    break;
                default:
                    break;  // reserved item type: nothing to learn from it
            }
            if (!ok) {
                return false;
            }
        }
        // Open collections, an unpopped push or no application collection at all fail the whole
        // descriptor, even if every item parsed.
        if (depth_ != 0) {
            return Fail("collection not closed at the end");
        }
        if (!pushed_.empty()) {
            return Fail("push without pop");
        }
        if (collections_.empty()) {
            return Fail("no application collection");
        }
        return true;
    }

    bool Fail(std::string_view reason) {
        error_ = std::string(reason);
        return false;
    }

    bool Fail(size_t offset, std::string_view reason) {
        error_ = fmt::format("byte {}: {}", offset, reason);
        return false;
    }

    bool Global(const Item& item) {
        const uint32_t raw = item.data.raw;
        switch (item.tag) {
            case kUsagePage:
                // Pages are 16 bits; a four-byte page above 0xFFFF is refused.
                if (raw > 0xFFFF) {
                    return Fail(item.offset, "usage page out of range");
                }
                globals_.usagePage = raw;
                break;
            case kLogicalMin:
                globals_.logicalMin = item.data;
                break;
            case kLogicalMax:
                globals_.logicalMax = item.data;
                break;
            case kPhysicalMin:
                globals_.physicalMin = item.data;
                break;
            case kPhysicalMax:
                globals_.physicalMax = item.data;
                break;
            case kReportSize:
                globals_.reportSize = raw;
                break;
            case kReportId:
                // Ids run 1 to 255; 0 stays reserved for reports without an id byte.
                if (raw == 0 || raw > 255) {
                    return Fail(item.offset, fmt::format("invalid report id {}", raw));
                }
                globals_.reportId = raw;
                break;
            case kReportCount:
                globals_.reportCount = raw;
                break;
            case kPush:
                if (pushed_.size() >= kMaxPushDepth) {
                    return Fail(item.offset, fmt::format("more than {} pushes", kMaxPushDepth));
                }
                pushed_.push_back(globals_);
                break;
            case kPop:
                if (pushed_.empty()) {
                    return Fail(item.offset, "pop without push");
                }
                globals_ = pushed_.back();
                pushed_.pop_back();
                break;
            default:
                break;  // units and reserved tags change nothing we keep
        }
        return true;
    }

    // Usage Minimum and Maximum may come in either order. The range is added once both are present
    // and then both are cleared; a second minimum before its maximum replaces the first.
    bool Local(const Item& item) {
        const UsageRef usage{item.data.raw, item.data.size == 4};
        switch (item.tag) {
            case kUsage:
                return AddUsages(item, UsageEntry{usage, usage});
            case kUsageMin:
                rangeMin_ = usage;
                break;
            case kUsageMax:
                rangeMax_ = usage;
                break;
            case kDelimiter:
                // Data 1 opens a delimiter set and 0 closes it. Opening while open, closing while
                // closed or any other value fails.
                if (item.data.raw > 1 || (item.data.raw == 1) == delimiterOpen_) {
                    return Fail(item.offset, "unbalanced delimiter");
                }
                delimiterOpen_ = item.data.raw == 1;
                delimiterTaken_ = false;
                break;
            default:
                break;  // designators and strings
        }
        if (rangeMin_ && rangeMax_) {
            const UsageEntry range{*rangeMin_, *rangeMax_};
            rangeMin_.reset();
            rangeMax_.reset();
            return AddUsages(item, range);
        }
        return true;
    }

    // Within an open delimiter set only the first usage or range is kept.
    bool AddUsages(const Item& item, const UsageEntry& entry) {
        if (delimiterOpen_) {
            // Alternative usages of one control: the first stands for them all.
            if (delimiterTaken_) {
                return true;
            }
            delimiterTaken_ = true;
        }
        if (usages_.size() >= kMaxLocalUsages) {
            return Fail(item.offset, fmt::format("more than {} usages for one item", kMaxLocalUsages));
        }
        usages_.push_back(entry);
        return true;
    }

    // Runs after each Input, Output, Feature, Collection and End Collection, so locals never carry
    // past one of them.
    void ResetLocals() {
        usages_.clear();
        rangeMin_.reset();
        rangeMax_.reset();
        delimiterOpen_ = false;
        delimiterTaken_ = false;
    }

    // The usages of the coming main item with their pages.
    bool ResolveUsages(const Item& item, std::vector<UsageRange>& out) {
        if (rangeMin_ || rangeMax_) {
            return Fail(item.offset, "usage range without its other end");
        }
        if (delimiterOpen_) {
            return Fail(item.offset, "delimiter set not closed");
        }
        const auto pageOf = [&](const UsageRef& u) {
            return u.extended ? u.value >> 16 : globals_.usagePage;
        };
        for (const UsageEntry& e : usages_) {
            if (pageOf(e.min) != pageOf(e.max)) {
                return Fail(item.offset, "usage range spans two usage pages");
            }
            const uint16_t min = static_cast<uint16_t>(e.min.value);
            const uint16_t max = static_cast<uint16_t>(e.max.value);
            if (min > max) {
                return Fail(item.offset, "usage minimum above usage maximum");
            }
            out.push_back(UsageRange{static_cast<uint16_t>(pageOf(e.min)), min, max});
        }
        return true;
    }

    // A reserved main tag returns before ResetLocals, so its locals stay for the next main item.
    bool Main(const Item& item) {
        bool ok = true;
        switch (item.tag) {
            case kInput:
                ok = DataItem(item, HidReportType::Input);
                break;
            case kOutput:
                ok = DataItem(item, HidReportType::Output);
                break;
            case kFeature:
                ok = DataItem(item, HidReportType::Feature);
                break;
            case kCollection:
                ok = OpenCollection(item);
                break;
            case kEndCollection:
                if (depth_ == 0) {
                    return Fail(item.offset, "end collection without collection");
                }
                // Closing the outermost collection clears top_, so data items before the next
                // application collection fail.
                if (--depth_ == 0) {
                    top_.reset();
                }
                break;
            default:
                return true;  // reserved main item
        }
        ResetLocals();
        return ok;
    }

    // Only an application collection at depth 0 becomes a description. Nested collections and
    // other top-level kinds only change the depth; data items inside a non-application top-level
    // collection fail because top_ is empty.
    bool OpenCollection(const Item& item) {
        if (depth_ >= kMaxCollectionDepth) {
            return Fail(item.offset,
                        fmt::format("collections nested more than {} deep", kMaxCollectionDepth));
        }
        std::vector<UsageRange> usages;
        if (!ResolveUsages(item, usages)) {
            return false;
        }
        if (depth_ == 0 && item.data.raw == kApplicationCollection) {
            Collection c;
            if (!usages.empty()) {
                // The description takes the page and minimum of the collection's first usage.
                c.desc.usagePage = usages.front().page;
                c.desc.usage = usages.front().min;
            }
            collections_.push_back(std::move(c));
            top_ = collections_.size() - 1;
        }
        ++depth_;
        return true;
    }

    bool DataItem(const Item& item, HidReportType type) {
        if (!top_) {
            return Fail(item.offset, "main item outside any application collection");
        }
        std::vector<UsageRange> usages;
        if (!ResolveUsages(item, usages)) {
            return false;
        }
        const uint32_t size = globals_.reportSize;
        if (size > kMaxFieldBits) {
            return Fail(item.offset, fmt::format("report size {} above {} bits", size, kMaxFieldBits));
        }
        const uint64_t bits = uint64_t{size} * globals_.reportCount;
        // An item of zero bits takes no position, marks no report and does not count for the id
        // check.
        if (bits == 0) {
            return true;
        }
        const uint32_t id = globals_.reportId;
        if (id == 0 ? sawIdReports_ : sawPlainReports_) {
            return Fail(item.offset, "reports with and without report id");
        }
        (id == 0 ? sawPlainReports_ : sawIdReports_) = true;
        const int t = static_cast<int>(type);
        uint32_t& pos = positions_[t][id];
        // The transport moves at most 4096 bytes, id byte included, so a report with an id has
        // 4095 × 8 = 32760 bits.
        const uint64_t limit = uint64_t{kMaxReportBytes - (id != 0 ? 1 : 0)} * 8;
        if (pos + bits > limit) {
            return Fail(item.offset, fmt::format("report {} longer than {} bytes", id, kMaxReportBytes));
        }
        Collection& c = collections_[*top_];
        // Marked for constant items too, so padding counts toward the report's length.
        c.touched[t].set(id);
        if ((item.data.raw & kMainConstant) == 0) {
            dataFields_ += globals_.reportCount;
            if (dataFields_ > kMaxDataFields) {
                return Fail(item.offset, fmt::format("more than {} data fields", kMaxDataFields));
            }
            if (usages.empty()) {
                // A data item without usages gets usage 0 of the current page.
                usages.push_back(UsageRange{static_cast<uint16_t>(globals_.usagePage), 0, 0});
            }
            // The bit offset counts the id byte. Example: id 3 with position 16 gives bitOffset
            // 24.
            const HidField field{static_cast<uint8_t>(id),
                                 pos + (id != 0 ? 8u : 0u),
                                 static_cast<uint16_t>(size),
                                 static_cast<uint16_t>(globals_.reportCount),
                                 ClampToInt32(globals_.logicalMin.Signed()),
                                 RangeMax(globals_.logicalMin, globals_.logicalMax)};
            const bool added = (item.data.raw & kMainVariable) != 0 ? AddVariable(c, type, usages, field)
                                                                    : AddArray(c, type, usages, field);
            if (!added) {
                return Fail(item.offset,
                            fmt::format("more than {} items in one collection", kMaxCapsPerCollection));
            }
        }
        pos += static_cast<uint32_t>(bits);
        return true;
    }

    // Every field of an array holds an index into the item's usages: usage list entry k answers the
    // indexes from the logical minimum plus the number of usages before it.
    bool AddArray(Collection& c, HidReportType type, const std::vector<UsageRange>& usages,
                  const HidField& field) {
        // Example: logical range 1-4 with usages 4-6 then 0x2A gives entries for indexes 1-3 and
        // 4. A third usage would start at index 5, past the maximum, and be dropped. The first
        // entry is always added, and the last keeps the field's maximum whatever its span.
        int64_t index = field.logicalMin;
        for (size_t k = 0; k < usages.size(); ++k) {
            if (k > 0 && index > field.logicalMax) {
                break;  // indexes the logical range never reaches
            }
            const UsageRange& u = usages[k];
            const int64_t span = int64_t{u.max} - u.min + 1;
            HidField part = field;
            part.logicalMin = static_cast<int32_t>(index);
            if (k + 1 < usages.size()) {
                part.logicalMax = static_cast<int32_t>(std::min<int64_t>(field.logicalMax, index + span - 1));
            }
            if (++c.caps > kMaxCapsPerCollection) {
                return false;
            }
            c.desc.Items(type).buttons.push_back(HidButtonCaps{u.page, u.min, u.max, true, part});
            index += span;
        }
        return true;
    }

    // Usage entry k covers the next fields, one per usage; the last one covers all fields left. A
    // one-bit field is button data, anything wider is a value.
    bool AddVariable(Collection& c, HidReportType type, const std::vector<UsageRange>& usages,
                     const HidField& field) {
        // Example: five fields with usages 1-3 then 10 give three fields for usages 1-3 and two
        // for usage 10. The last entry keeps its usage maximum and takes every field left. Usages
        // beyond the field count are dropped.
        uint32_t done = 0;
        for (size_t k = 0; k < usages.size() && done < field.reportCount; ++k) {
            const UsageRange& u = usages[k];
            const uint32_t span = uint32_t{u.max} - u.min + 1;
            const uint32_t left = field.reportCount - done;
            const uint32_t count = k + 1 < usages.size() ? std::min(span, left) : left;
            const uint16_t max = static_cast<uint16_t>(u.min + std::min(span, count) - 1);
            HidField part = field;
            part.bitOffset = field.bitOffset + done * field.bitSize;
            part.reportCount = static_cast<uint16_t>(count);
            if (++c.caps > kMaxCapsPerCollection) {
                return false;
            }
            HidReportItems& items = c.desc.Items(type);
            if (field.bitSize == 1) {
                items.buttons.push_back(HidButtonCaps{u.page, u.min, max, false, part});
            } else {
                items.values.push_back(
                    HidValueCaps{u.page, u.min, max, ClampToInt32(globals_.physicalMin.Signed()),
                                 RangeMax(globals_.physicalMin, globals_.physicalMax), part});
            }
            done += count;
        }
        return true;
    }

    // A view only; the bytes must outlive the Parser.
    std::span<const uint8_t> bytes_;
    std::string error_;
    Globals globals_;
    std::vector<Globals> pushed_;
    std::vector<UsageEntry> usages_;
    std::optional<UsageRef> rangeMin_;
    std::optional<UsageRef> rangeMax_;
    bool delimiterOpen_ = false;
    bool delimiterTaken_ = false;
    size_t depth_ = 0;
    std::optional<size_t> top_;  // the application collection the items belong to
    std::vector<Collection> collections_;
    // Bit position per report type and id, shared by every collection: a report may span several.
    std::array<std::array<uint32_t, 256>, kHidReportTypeCount> positions_{};
    // Together these reject descriptors that mix reports with and without ids.
    bool sawIdReports_ = false;
    bool sawPlainReports_ = false;
    uint32_t dataFields_ = 0;
};

// The size bits stay zero here; Put adds them.
uint8_t Prefix(uint8_t tag, uint8_t type) {
    return static_cast<uint8_t>(tag << 4 | type << 2);
}

// Writes short items, each global only when its value changes, as a device's descriptor does.
class Writer {
  public:
    std::vector<uint8_t> bytes;

    // Uses the fewest bytes that hold the value: 0x100 takes two.
    void Unsigned(uint8_t tag, uint8_t type, uint32_t value) {
        Put(Prefix(tag, type), value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4);
    }

    // Picks the smallest size that sign-extends back to the value. -1 is one byte 0xFF; 200 needs
    // two, since one byte would read back as -56.
    void Signed(uint8_t tag, uint8_t type, int32_t value) {
        const uint8_t size = value == static_cast<int8_t>(value)    ? 1
                             : value == static_cast<int16_t>(value) ? 2
                                                                    : 4;
        Put(Prefix(tag, type), static_cast<uint32_t>(value), size);
    }

    // Empty at first, so the first use always writes the item. The state carries across
    // collections and report types, as the parser's globals do.
    void Global(std::optional<uint32_t>& current, uint8_t tag, uint32_t value) {
        if (current != value) {
            Unsigned(tag, kGlobal, value);
            current = value;
        }
    }

    void GlobalSigned(std::optional<int32_t>& current, uint8_t tag, int32_t value) {
        if (current != value) {
            Signed(tag, kGlobal, value);
            current = value;
        }
    }

    // Usages of 16 bits are written in one or two bytes, so the parser takes their page from the
    // Usage Page global written just before.
    void UsageItems(uint16_t page, uint16_t min, uint16_t max) {
        Global(usagePage, kUsagePage, page);
        if (min == max) {
            Unsigned(kUsage, kLocal, min);
        } else {
            Unsigned(kUsageMin, kLocal, min);
            Unsigned(kUsageMax, kLocal, max);
        }
    }

    // Physical limits are not written here; only value caps need them.
    void Field(const HidField& f) {
        GlobalSigned(logicalMin, kLogicalMin, f.logicalMin);
        GlobalSigned(logicalMax, kLogicalMax, f.logicalMax);
        Global(reportSize, kReportSize, f.bitSize);
        Global(reportCount, kReportCount, f.reportCount);
    }

    // Whole bytes become 8-bit fields and anything else single-bit fields: 16 bits give count 2 of
    // size 8, and 12 bits count 12 of size 1. The parser creates no caps for these constant items,
    // but they advance the position.
    void Padding(uint8_t mainTag, uint32_t bits) {
        if (bits == 0) {
            return;
        }
        const bool bytesOnly = bits % 8 == 0;
        Global(reportSize, kReportSize, bytesOnly ? 8 : 1);
        Global(reportCount, kReportCount, bytesOnly ? bits / 8 : bits);
        Unsigned(mainTag, kMain, kMainConstant);
    }

    std::optional<uint32_t> usagePage;
    std::optional<int32_t> logicalMin;
    std::optional<int32_t> logicalMax;
    std::optional<int32_t> physicalMin;
    std::optional<int32_t> physicalMax;
    std::optional<uint32_t> reportSize;
    std::optional<uint32_t> reportCount;
    std::optional<uint32_t> reportId;

  private:
    // Size code 3 stands for four data bytes.
    void Put(uint8_t prefix, uint32_t value, uint8_t size) {
        bytes.push_back(static_cast<uint8_t>(prefix | (size == 4 ? 3 : size)));
        for (uint8_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
};

struct Placed {
    uint32_t start = 0;  // bit position in the report, after the id byte
    uint32_t bits = 0;
    const HidButtonCaps* button = nullptr;
    const HidValueCaps* value = nullptr;
};

// Indexed by report type cast to int, as the parser indexes its positions.
constexpr uint8_t kMainTags[kHidReportTypeCount] = {kInput, kOutput, kFeature};

// False when the items of one type cannot be written as a report layout (overlapping fields, fields
// of a report id the collection does not use, a report with no item to carry its id).
bool EncodeType(Writer& w, const HidCollectionDescription& desc, int t,
                std::array<std::array<uint32_t, 256>, kHidReportTypeCount>& positions) {
    // Bits taken by the id byte at the front of each report when ids are in use.
    const uint32_t idBits = desc.usesReportIds ? 8 : 0;
    std::array<std::vector<Placed>, 256> reports;
    const auto place = [&](const HidField& f, const HidButtonCaps* b, const HidValueCaps* v) {
        const uint64_t bits = uint64_t{f.bitSize} * f.reportCount;
        // A field is refused if its id presence differs from usesReportIds, it starts inside the
        // id byte, or it ends past 4096 bytes.
        if ((f.reportId != 0) != desc.usesReportIds || f.bitOffset < idBits ||
            f.bitOffset + bits > uint64_t{kMaxReportBytes} * 8) {
            return false;
        }
        reports[f.reportId].push_back(Placed{f.bitOffset - idBits, static_cast<uint32_t>(bits), b, v});
        return true;
    };
    for (const HidButtonCaps& b : desc.items[t].buttons) {
        if (!place(b.field, &b, nullptr)) {
            return false;
        }
    }
    for (const HidValueCaps& v : desc.items[t].values) {
        if (!place(v.field, nullptr, &v)) {
            return false;
        }
    }
    // The longest report carries the padding up to the stated length.
    const uint32_t statedBits =
        desc.reportByteLength[t] > idBits / 8 ? (desc.reportByteLength[t] - idBits / 8) * 8 : 0;
    std::optional<uint32_t> longest;
    uint32_t longestEnd = 0;
    for (uint32_t id = 0; id < 256; ++id) {
        std::vector<Placed>& fields = reports[id];
        // Sorted by start so the layout is written in order; stable, so equal starts keep their
        // input order.
        std::stable_sort(fields.begin(), fields.end(),
                         [](const Placed& a, const Placed& b) { return a.start < b.start; });
        // On equal ends the lower id stays the longest, since only a strictly later end replaces
        // it.
        if (!fields.empty() && (!longest || fields.back().start + fields.back().bits > longestEnd)) {
            longest = id;
            longestEnd = fields.back().start + fields.back().bits;
        }
    }
    // A stated length with no fields: without ids, report 0 is written as padding alone; with ids,
    // no report could carry the id, so encoding fails.
    if (!longest && statedBits > 0) {
        if (desc.usesReportIds) {
            return false;
        }
        longest = 0;
    }
    for (uint32_t id = 0; id < 256; ++id) {
        if (reports[id].empty() && longest != id) {
            continue;
        }
        if (desc.usesReportIds) {
            w.Global(w.reportId, kReportId, id);
        }
        // Positions are shared across collections, as in the parser, so a later collection's
        // fields of the same id must start after the earlier ones end.
        uint32_t& pos = positions[t][id];
        for (const Placed& p : reports[id]) {
            // A field starting before the previous one ends overlaps it, and no descriptor can
            // express that.
            if (p.start < pos) {
                return false;
            }
            w.Padding(kMainTags[t], p.start - pos);
            if (p.button) {
                w.UsageItems(p.button->usagePage, p.button->usageMin, p.button->usageMax);
                w.Field(p.button->field);
                w.Unsigned(kMainTags[t], kMain, p.button->isArray ? 0 : kMainVariable);
            } else {
                w.UsageItems(p.value->usagePage, p.value->usageMin, p.value->usageMax);
                w.Field(p.value->field);
                w.GlobalSigned(w.physicalMin, kPhysicalMin, p.value->physicalMin);
                w.GlobalSigned(w.physicalMax, kPhysicalMax, p.value->physicalMax);
                w.Unsigned(kMainTags[t], kMain, kMainVariable);
            }
            pos = p.start + p.bits;
        }
        // Each report ends on a byte boundary; the longest report is padded further up to the
        // stated length.
        uint32_t end = (pos + 7) / 8 * 8;
        if (longest == id) {
            end = std::max(end, statedBits);
        }
        w.Padding(kMainTags[t], end - pos);
        pos = end;
    }
    return true;
}

}  // namespace

// On failure error says why and collections is left unchanged.
bool ParseReportDescriptor(std::span<const uint8_t> descriptor,
                           std::vector<HidCollectionDescription>& collections, std::string& error) {
    return Parser(descriptor).Run(collections, error);
}

// Empty when the collections cannot be described exactly: the result is parsed back and compared, so
// whatever the simulated nodes serve reads as the collections they were built from.
std::vector<uint8_t> EncodeReportDescriptor(std::span<const HidCollectionDescription> collections) {
    Writer w;
    std::array<std::array<uint32_t, 256>, kHidReportTypeCount> positions{};
    for (const HidCollectionDescription& desc : collections) {
        // Each description is written as one application collection whose single usage is its page
        // and usage.
        w.UsageItems(desc.usagePage, desc.usage, desc.usage);
        w.Unsigned(kCollection, kMain, kApplicationCollection);
        for (int t = 0; t < kHidReportTypeCount; ++t) {
            if (!EncodeType(w, desc, t, positions)) {
                return {};
            }
        }
        w.bytes.push_back(Prefix(kEndCollection, kMain));
    }
    std::vector<HidCollectionDescription> parsed;
    std::string error;
    // Any difference after parsing back, such as a length the padding could not reproduce, yields
    // an empty result.
    if (!ParseReportDescriptor(w.bytes, parsed, error) ||
        !std::equal(parsed.begin(), parsed.end(), collections.begin(), collections.end())) {
        return {};
    }
    return std::move(w.bytes);
}
