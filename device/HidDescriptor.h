#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/HidReportModel.h"

// Our own HID report descriptor parser: the hidraw API hands over raw descriptor bytes, and what the
// transport needs of them (top-level collections, their usage, report ids, report lengths, button and
// value items with their bit positions) is a small part of what a general parser does.
//
// Descriptors come from devices and are untrusted: anything malformed, truncated, hostile or too
// deeply nested gives false with a one-line reason, never a crash or a read out of bounds.

inline constexpr size_t kHidMaxDescriptorSize = 4096;  // the kernel's limit for one descriptor

// One entry per top-level collection, in descriptor order (the n-th is "&col" n when there are several).
bool ParseReportDescriptor(std::span<const uint8_t> descriptor,
                           std::vector<HidCollectionDescription>& collections, std::string& error);

// The descriptor bytes that describe `collections` (used by the simulated hidraw nodes). Parsing the
// result gives the same descriptions back.
std::vector<uint8_t> EncodeReportDescriptor(std::span<const HidCollectionDescription> collections);
