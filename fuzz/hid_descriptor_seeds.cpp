// fuzz-sources: device/HidDescriptor.cpp device/HidReportModel.cpp device/KeyboardLayout.cpp
// fuzz-sources: sim/DeviceSpec.cpp sim/TestIdentities.cpp
//
// Writes the seed inputs of hid_descriptor_fuzz into the folder given: the descriptors of every
// simulated interface, and a few items the simulated devices never use.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/HidDescriptor.h"
#include "sim/DeviceSpec.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Push and pop, an extended usage, a delimiter set, a long item, an array over a usage list.
const std::vector<uint8_t> kOddItems = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0xA4, 0x75, 0x10, 0x95, 0x01, 0x0B, 0x01,
    0x00, 0x0C, 0x00, 0x81, 0x02, 0xB4, 0xA9, 0x01, 0x09, 0x30, 0x09, 0x31, 0xA9, 0x00, 0x75,
    0x08, 0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x35, 0x00, 0x46, 0xE8, 0x03, 0x81, 0x06, 0xFE,
    0x02, 0x10, 0x00, 0x00, 0x05, 0x0C, 0x19, 0x01, 0x29, 0x03, 0x09, 0xE9, 0x15, 0x01, 0x25,
    0x04, 0x75, 0x04, 0x95, 0x02, 0x81, 0x00, 0xA1, 0x02, 0x09, 0x01, 0xB1, 0x02, 0xC0, 0xC0,
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    for (const DeviceKind kind :
         {DeviceKind::Keyboard, DeviceKind::Mouse, DeviceKind::MousePad, DeviceKind::Headset}) {
        for (const sim::SimInterface& interface : sim::MakeDeviceSpec(kind).interfaces) {
            const std::vector<uint8_t> bytes = EncodeReportDescriptor(interface.collections);
            const std::string name =
                "sim-" + std::to_string(static_cast<int>(kind)) + "-" + std::to_string(interface.number);
            if (bytes.empty() || !Write(folder + "/" + name, bytes)) {
                std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
                return 1;
            }
            ++written;
        }
    }
    if (!Write(folder + "/odd-items", kOddItems)) {
        std::fprintf(stderr, "cannot write seed odd-items\n");
        return 1;
    }
    std::printf("%d seeds\n", written + 1);
    return 0;
}
