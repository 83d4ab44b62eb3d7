/*
 * Numbers each interface of each device as one hidraw node, in device order and then interface
 * order.
 */
#include "tools/fakehid/NodeLayout.h"

#include "device/HidDescriptor.h"

namespace fakehid {

std::vector<NodeLayout> LayOutNodes(const std::vector<std::shared_ptr<sim::Firmware>>& devices) {
    std::vector<NodeLayout> nodes;
    unsigned number = 0;
    for (size_t device = 0; device < devices.size(); ++device) {
        const auto& interfaces = devices[device]->Spec().interfaces;
        for (size_t i = 0; i < interfaces.size(); ++i) {
            // Ports count from 1: devices with two and one interfaces give nodes 0 and 1 on port 1
            // and node 2 on port 2.
            nodes.push_back(NodeLayout{number++, device, static_cast<unsigned>(device + 1), i,
                                       EncodeReportDescriptor(interfaces[i].collections)});
        }
    }
    return nodes;
}

}  // namespace fakehid
