#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// "debug light-frames": the frames one device kind's lighting computes for a mode, one line a frame,
// each light as RRGGBBLL (LL the brightness byte). The lighting starts fresh, the mode starts as a
// mode change starts it, no zone plays, and the clock moves by one frame interval (interval ticks of
// 2 ms) between frames, the first at 0 ms. Random choices use x = x * 48271 mod (2^31 - 1) seeded with
// --seed (default 1).
inline constexpr std::string_view kLightFramesUsage =
    "--kind mouse|keyboard|mousepad|headset --mode M [--brightness B] [--speed S] [--direction D] "
    "[--multicolour] [--colour RRGGBB] --frames N [--seed S]";
int RunLightFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ctl
