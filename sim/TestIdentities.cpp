/*
 * Looks up a kind's test ids by a linear search of kTestIdentities and overwrites the vendor and
 * product ids of matching rows in place; unmatched rows keep theirs.
 */
#include "sim/TestIdentities.h"

namespace sim {

const TestIdentity* FindTestIdentity(DeviceKind kind) {
    for (const TestIdentity& identity : kTestIdentities) {
        if (identity.kind == kind) {
            return &identity;
        }
    }
    return nullptr;
}

void ApplyTestIdentities(std::vector<DeviceIdentityRow>& rows) {
    for (DeviceIdentityRow& row : rows) {
        if (const TestIdentity* identity = FindTestIdentity(row.kind)) {
            row.vendorId = identity->vendorId;
            row.productId = identity->productId;
        }
    }
}

}  // namespace sim
