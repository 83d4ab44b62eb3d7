/*
 * Decides which HID device paths fill which slots of the device list, in two steps.
 * IsClaimCandidate checks only what the path itself encodes (VID, PID, interface and collection)
 * against the identity rows and the free slots. ProbeAndClaim then opens the device, takes VID and
 * PID from its attributes and usage page and usage from its caps, and claims the first free slot
 * matching on all six, marking it in use and storing the path. The guard closes the probe on every
 * return.
 */
#include "device/DeviceClaim.h"

#include "device/HidPath.h"
#include "device/HidTransport.h"

namespace {

struct Identity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t interfaceNumber = 0;
    uint16_t collection = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};

// Compares only the four values a path carries, since usage page and usage are known only once the
// device is open.
bool SamePathValues(const DeviceIdentityRow& row, const Identity& id) {
    return row.vendorId == id.vendorId && row.productId == id.productId &&
           row.interfaceNumber == id.interfaceNumber && row.collection == id.collection;
}

bool SameIdentity(const DeviceIdentityRow& row, const Identity& id) {
    return SamePathValues(row, id) && row.usagePage == id.usagePage && row.usage == id.usage;
}

// A slot counts as free only when its flag is clear and it holds no path.
bool IsFree(const DeviceIdentityRow& slot) {
    return slot.inUse == 0 && slot.path.empty();
}

Identity FromPath(const std::string& path) {
    Identity id;
    id.vendorId = ParseVid(path);
    id.productId = ParsePid(path);
    id.interfaceNumber = ParseInterface(path);
    id.collection = ParseCollection(path);
    return id;
}

// Closes the probe however the claim ends.
class ProbeGuard {
  public:
    explicit ProbeGuard(CHidTransport& probe) : probe_(probe) {}
    ~ProbeGuard() { probe_.Close(); }
    ProbeGuard(const ProbeGuard&) = delete;
    ProbeGuard& operator=(const ProbeGuard&) = delete;

  private:
    CHidTransport& probe_;
};

}  // namespace

bool IsClaimCandidate(const std::string& path, std::span<const DeviceIdentityRow> rows,
                      std::span<const DeviceIdentityRow> slots) {
    const Identity id = FromPath(path);
    bool known = false;
    for (const DeviceIdentityRow& row : rows) {
        known = known || SamePathValues(row, id);
    }
    if (!known) {
        return false;
    }
    for (const DeviceIdentityRow& slot : slots) {
        if (SamePathValues(slot, id) && IsFree(slot)) {
            return true;
        }
    }
    return false;
}

int ProbeAndClaim(CHidTransport& probe, const std::string& path, std::span<const DeviceIdentityRow> rows,
                  std::vector<DeviceIdentityRow>& slots) {
    ProbeGuard guard(probe);
    // The path check runs before opening, so a device with no matching row or no free slot is
    // never opened.
    if (!IsClaimCandidate(path, rows, slots)) {
        return -1;
    }
    if (!probe.Open(path, /*read=*/true, /*write=*/false, /*overlapped=*/true, /*exclusive=*/false)) {
        return -1;
    }
    // Interface and collection stay as the path gives them; only the four fields below come from
    // the device.
    Identity id = FromPath(path);
    // The device's own word counts over what its path says.
    id.vendorId = probe.Attributes().vendorId;
    id.productId = probe.Attributes().productId;
    id.usagePage = probe.Caps().usagePage;
    id.usage = probe.Caps().usage;

    bool known = false;
    for (const DeviceIdentityRow& row : rows) {
        known = known || SameIdentity(row, id);
    }
    if (!known) {
        return -1;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        DeviceIdentityRow& slot = slots[i];
        // Slots are tried in index order, so a second device with the same identity takes the next
        // free matching slot. When none is left, the result is -1 and no slot changes.
        if (SameIdentity(slot, id) && IsFree(slot)) {
            slot.inUse = 1;
            slot.path = path;
            return static_cast<int>(i);
        }
    }
    return -1;
}
