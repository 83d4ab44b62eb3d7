#pragma once

#include <span>
#include <string>
#include <vector>

#include "device/DeviceIdentity.h"

class CHidTransport;

// `rows` are the identity rows to match against (the shipped table, or a copy that also carries the
// identities of simulated devices); `slots` is the device list's working copy, whose in-use flags and
// paths change as devices come and go.

// True when some row has the path's VID, PID, interface and collection and a free slot has them too.
bool IsClaimCandidate(const std::string& path, std::span<const DeviceIdentityRow> rows,
                      std::span<const DeviceIdentityRow> slots);

// Probes a candidate path on `probe` (read, overlapped, shared; no write access) and claims the first
// free slot whose VID, PID, interface, collection, usage page and usage all match both the device and a
// row. Returns the slot's index, or -1 when nothing was claimed. The probe is closed in every case.
int ProbeAndClaim(CHidTransport& probe, const std::string& path, std::span<const DeviceIdentityRow> rows,
                  std::vector<DeviceIdentityRow>& slots);
