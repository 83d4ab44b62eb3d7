#pragma once

// A command report as the program puts it on the wire: report id 4, checksum over bytes 3..63, command,
// length, offset, data from byte 8.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace wiretest {

inline std::vector<uint8_t> Request(uint8_t command, uint8_t length = 0, uint16_t offset = 0,
                                    const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 4;
    r[3] = command;
    r[4] = length;
    r[5] = static_cast<uint8_t>(offset & 0xFF);
    r[6] = static_cast<uint8_t>(offset >> 8);
    std::copy(data.begin(), data.end(), r.begin() + 8);
    const unsigned sum = std::accumulate(r.begin() + 3, r.end(), 0u);
    r[1] = static_cast<uint8_t>(sum & 0xFF);
    r[2] = static_cast<uint8_t>(sum >> 8);
    return r;
}

}  // namespace wiretest
