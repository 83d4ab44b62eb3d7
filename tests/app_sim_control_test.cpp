// The running program's side of "mousesorvekctl sim": each request against the program's own simulated
// bus, in the order a user plays them, with the answer line it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SimControl.h"
#include "platform/linux/HidrawBus.h"
#include "sim/SimBus.h"

namespace {

// One scripted step: the words handed to Handle and the answer expected back, compared in full
// unless `prefix` is set, in which case only the answer's opening characters must match.
struct Exchange {
    std::vector<std::string> request;
    std::string answer;  // exact, or its start when `prefix`
    bool prefix = false;
};

// Steps are played in list order against the same control, so each expected answer depends on what
// the earlier steps did; an unplug, for example, changes what a later press gets.
void Play(app::SimControl& control, const std::vector<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) {
        // The request words joined with a trailing space each, used only to label a failing
        // expectation.
        std::string joined;
        for (const auto& word : e.request) {
            joined += word + " ";
        }
        const std::string answer = control.Handle(e.request);
        if (e.prefix) {
            // substr from position 0 never throws: an answer shorter than the expected prefix is
            // compared whole and fails instead.
            EXPECT_EQ(answer.substr(0, e.answer.size()), e.answer) << joined << "-> " << answer;
        } else {
            EXPECT_EQ(answer, e.answer) << joined;
        }
    }
}

// The mouse and keyboard share one virtual bus, and SimControl drives the devices that bus made,
// so direct memory writes here are what the requests later read.
TEST(SimControlTest, PlaysTheProgramsOwnSimulatedDevices) {
    auto bus = sim::MakeVirtualBus({DeviceKind::Mouse, DeviceKind::Keyboard});
    const auto mouse = bus->DeviceOfKind(DeviceKind::Mouse);
    // Byte 19 starts at 4; after the first press-dpi it reads back 00, matching the stage 0 the
    // press reports.
    mouse->WriteMemory(19, std::vector<uint8_t>{4});
    // 0xFFFE and 0xFFFF are the last two readable bytes: the next test shows that 0xffff with
    // length 2 and 0x10000 with length 1 both run past the end.
    mouse->WriteMemory(0xFFFE, std::vector<uint8_t>{0xAB, 0xCD});
    // The control is built after the memory writes, and the writes are still what it reads.
    app::SimControl control(bus);
    Play(control,
         {
             {{"press-dpi", "mouse"}, "ok mouse resolution stage 0"},
             {{"read-mem", "mouse", "19", "0x1"}, "ok 00"},
             {{"read-mem", "mouse", "0xfffe", "2"}, "ok ab cd"},
             {{"press-dpi", "keyboard"}, "error the simulated keyboard has no resolution button"},
             {{"unplug", "mouse"}, "ok unplugged mouse"},
             {{"unplug", "mouse"}, "error the simulated mouse is already unplugged"},
             {{"press-dpi", "mouse"}, "error the simulated mouse is unplugged"},
             {{"read-mem", "mouse", "19", "1"}, "ok 00"},  // memory stays readable
             // never written: the factory codes it reports, one word a slot
             {{"read-keys", "mouse"},
              "ok 100100 100200 100400 101000 100800 130100 130200 a00200 000000 000000"},
             {{"read-area", "mouse", "macro"}, "ok "},  // never written: an empty line
             {{"read-area", "mouse", "flash"}, "error bad request: unknown area 'flash' (macro or recoil)"},
             {{"plug", "mouse"}, "ok plugged mouse"},
             {{"plug", "mouse"}, "error the simulated mouse is already plugged in"},
             {{"unplug", "headset"},
              "error the running program has no simulated headset (it simulates: mouse,keyboard)"},
         });
    // The last plug leaves the mouse plugged, and neither unplug nor plug reset byte 19, which
    // still holds the 0 set by the press.
    EXPECT_TRUE(mouse->IsPlugged());
    EXPECT_EQ(mouse->ReadMemory(19, 1)[0], 0);
}

TEST(SimControlTest, RefusesWhatItCannotDoAndBadRequests) {
    auto bus = sim::MakeVirtualBus({DeviceKind::Mouse});
    app::SimControl control(bus);
    // Builds a read-mem request for the mouse from an address and a length given as text, exactly
    // as a user types them.
    const auto memory = [&](std::string address, std::string length) {
        return std::vector<std::string>{"read-mem", "mouse", std::move(address), std::move(length)};
    };
    // Most cases check only the start of the error, since the messages go on past it.
    Play(control, {
                      {memory("0xffff", "2"), "error address 0xffff + length 2 is past the end", true},
                      {memory("0x10000", "1"), "error address 0x10000 + length 1 is past the end", true},
                      {memory("4294967295", "4096"), "error address 0xffffffff + length 4096 is past", true},
                      {memory("0", "0"), "error bad length 0: give 1 to 4096 bytes"},
                      {memory("0", "4097"), "error bad length 4097", true},
                      {memory("0", "4096"), "ok 00 ", true},
                      {memory("x", "1"), "error bad request", true},
                      {memory("0x", "1"), "error bad request", true},
                      {memory("-1", "1"), "error bad request", true},
                      {memory("4294967296", "1"), "error bad request", true},
                      {{}, "error bad request", true},
                      {{"frob", "mouse"}, "error bad request", true},
                      {{"unplug"}, "error bad request", true},
                      {{"unplug", "mouse", "now"}, "error bad request", true},
                      {{"unplug", "mouse,keyboard"}, "error bad request", true},
                      {{"unplug", "toaster"}, "error unknown device kind 'toaster'", true},
                  });
    // "ok " is 3 characters, and each of the 4096 bytes adds two hex digits and one space, less
    // the final space: 3 + 12288 - 1 = 12290.
    EXPECT_EQ(control.Handle(memory("0", "4096")).size(), 3 + 4096 * 3 - 1);
    // The refused unplug requests above, with a missing kind, extra words or a comma list, left
    // the mouse plugged.
    EXPECT_TRUE(bus->DeviceOfKind(DeviceKind::Mouse)->IsPlugged()) << "a refused request changes nothing";

    // On real hardware, or without a bus, there is nothing to play.
    for (const std::shared_ptr<IHidBus>& other : {std::shared_ptr<IHidBus>(), platform::MakeSystemHidBus()}) {
        app::SimControl none(other);
        EXPECT_EQ(none.Handle({"unplug", "mouse"}),
                  "error the running program has no simulated devices (start it with --virtual KINDS)");
    }
}

// The keyboard's own controls: a key at a picture position, its lighting-mode key in the active record,
// and bytes its buttons change, each followed by the report the program hears.
TEST(SimControlTest, PlaysTheKeyboardsKeysAndButtons) {
    // Both kinds are simulated, so the mouse can stand in for a device that reports no key
    // presses.
    auto bus = sim::MakeVirtualBus({DeviceKind::Mouse, DeviceKind::Keyboard});
    const auto keyboard = bus->DeviceOfKind(DeviceKind::Keyboard);
    // Byte 0 chooses the active record; with 1 there, press-mode changes byte 26 and leaves byte 1
    // as it was.
    keyboard->WriteMemory(0, std::vector<uint8_t>{1});  // record 1 active
    app::SimControl control(bus);
    // Positions run from 0 to 125, so 0x7d (125) is the last accepted one; 62 is in range but is
    // no key, and 126 fails the range check.
    Play(control,
         {
             {{"press-mode", "keyboard"}, "ok keyboard mode 2"},
             {{"read-mem", "keyboard", "26", "1"}, "ok 02"},
             {{"read-mem", "keyboard", "1", "1"}, "ok 01"},  // record 0 is left alone
             {{"press-key", "keyboard", "50"}, "ok keyboard key 50"},
             {{"press-key", "keyboard", "0x7d"}, "ok keyboard key 125"},
             {{"press-key", "keyboard", "62"}, "error position 62 of the simulated keyboard is not a key"},
             {{"press-key", "keyboard", "126"}, "error bad position '126': give 0 to 125"},
             {{"press-key", "mouse", "1"}, "error the simulated mouse reports no key presses"},
             {{"device-change", "keyboard", "47", "0102"}, "ok keyboard changed 2 bytes at 0x002f"},
             {{"read-mem", "keyboard", "47", "2"}, "ok 01 02"},
             {{"device-change", "keyboard", "0xffff", "0102"}, "error address 0xffff + 2 bytes", true},
             {{"device-change", "keyboard", "0", "1"}, "error bad request", true},
             {{"unplug", "keyboard"}, "ok unplugged keyboard"},
             {{"press-mode", "keyboard"}, "error the simulated keyboard is unplugged"},
             {{"press-key", "keyboard", "50"}, "error the simulated keyboard is unplugged"},
             {{"device-change", "keyboard", "47", "00"}, "error the simulated keyboard is unplugged"},
         });
    // The refused device-change of "00" while the keyboard was unplugged left the earlier 01 02 in
    // place.
    EXPECT_EQ(keyboard->ReadMemory(47, 2), (std::vector<uint8_t>{1, 2})) << "nothing written while unplugged";
}

}  // namespace
