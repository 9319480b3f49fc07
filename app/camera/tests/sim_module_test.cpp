/*
 * Drives the simulated camera module through SimHost, making the calls the program would make and
 * checking answers, events, completions and the module's trace. Opened builds a module from
 * scenario text, opens it and its camera as "source", and CaptureAndOpen shoots a picture and
 * opens its item and image objects. Each test then calls objects by name and compares what the
 * host recorded: blocks, progress, completions, events and requests. Scenario lines choose the
 * profile, block size, delivery mode, pictures, faults, injected results and completion timing.
 * Trace lines counted with CountLines show each call and each VIOLATION traced for a caller's
 * protocol error.
 */
#include "app/camera/tests/picture_fixtures.h"
#include "app/camera/tests/sim_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/camera/simulated/sim_module.h"
#include "app/camera/simulated/sim_pictures.h"
#include "app/camera/tests/module_files.h"
#include "port/tests/short_reads.h"

namespace {

using camera_test::CountLines;
using camera_test::SimHost;
using kavosim::CSimModule;

// Each scratch name gets the camera_ prefix before ScratchPageFile turns it into a path.
std::string Scratch(const std::string& stem) { return fileio_test::ScratchPageFile("camera_" + stem); }

// Forwards every host entry call to this module's Call with its arguments unchanged. The lambda
// holds sim by reference, so the module has to outlive the host.
SimHost::Entry Bind(CSimModule& sim)
{
    return [&sim](KavoObjectRecord* object, uint32_t command, uint32_t param, uint32_t dataType, void* data,
                  KavoCompletionProc completion, void* reference) {
        return sim.Call(object, command, param, dataType, data, completion, reference);
    };
}

// A module opened with the scenario, its camera opened as "source".
struct Opened {
    CSimModule sim;
    // Declared after sim, so sim exists when Bind captures it and outlives the host on
    // destruction.
    SimHost host{Bind(sim)};
    // Scenario errors are checked right after opening, because a rejected line is only reported
    // while the rest of the scenario still runs.
    explicit Opened(const std::string& scenario, bool openSource = true)
    {
        sim.SetScenarioText(scenario);
        EXPECT_EQ(0, host.OpenModule());
        EXPECT_TRUE(sim.ScenarioErrors().empty()) << sim.ScenarioErrors().front();
        if (openSource) {
            EXPECT_EQ(0, host.OpenChild("module", 1, "source"));
        }
    }
    const std::vector<std::string>& Trace() const { return sim.Trace(); }
    // Takes a picture and opens it and its image data object, listening on both.
    void CaptureAndOpen()
    {
        // Listening on source first lets the capture's child-added event reach the host.
        // items.back() is the newest id, the one the capture added.
        host.Listen("source");
        ASSERT_EQ(0, host.Call("source", kKavoStart, kKavoCapCapture, kKavoDataNone, nullptr));
        const std::vector<uint32_t> items = host.Children("source");
        ASSERT_FALSE(items.empty());
        ASSERT_EQ(0, host.OpenChild("source", items.back(), "item"));
        ASSERT_EQ(0, host.OpenChild("item", 1, "image"));
        host.Listen("image", true);
    }
};

// The module object has id 0 and a module reference. Enumerating lists one camera, id 1, and an
// unknown id 7 is refused with kSimNotFound. Each call shows up in the trace with its arguments
// and result, and closing in child-then-parent order traces no VIOLATION.
TEST(SimModule, OpensTheModuleAndItsCameraAndTracesEachCall)
{
    Opened m("", false);
    const KavoObjectRecord& module = m.host.Obj("module").record;
    EXPECT_EQ(uint32_t{kavosim::kSimModuleObject}, +module.type);
    EXPECT_EQ(0u, +module.id);
    EXPECT_NE(nullptr, +module.moduleReference);
    EXPECT_EQ("Simulated camera module", m.host.GetString("module", kKavoCapName));
    EXPECT_EQ(0, m.host.Call("module", kKavoEnumerate, 0, kKavoDataNone, nullptr));
    EXPECT_EQ(std::vector<uint32_t>{1}, m.host.Children("module"));
    ASSERT_EQ(0, m.host.OpenChild("module", 1, "source"));
    EXPECT_EQ(uint32_t{kavosim::kSimSourceObject}, +m.host.Obj("source").record.type);
    EXPECT_EQ(&m.host.Obj("source"), +m.host.Obj("source").record.clientReference);
    EXPECT_EQ(kavosim::kSimNotFound, m.host.OpenChild("module", 7, "stranger"));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"1 call module open 0x0 17 {type 1 id 0} -> 0"}));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"call module open 0x1 17 {type 2 id 1} -> 0"}));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"call module get 0x9 11 \"Simulated camera module\" -> 0"}));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"call module array 0x7 16 {type 2 count 1 current 0 default 0 bytes 4} -> 0"}));
    EXPECT_EQ(0, m.host.Close("source"));
    EXPECT_EQ(0, m.host.Close("module"));
    EXPECT_EQ(0u, CountLines(m.Trace(), {"VIOLATION"}));
}

// A scenario file that could not be read whole (reads that end early or give
// nothing, or no file under the name) would run a camera nobody asked for in
// place of the one it describes: the module does not open and says why.
TEST(SimModule, AScenarioFileNotReadWholeKeepsTheModuleShut)
{
    // One file is written for all cases. Only the ShortReads in place and whether the file exists
    // change from case to case.
    const std::string path = Scratch("unread_scenario");
    camera_test::WriteText(path, "profile M4X\nblock 700\n");
    camera_test::SetScenarioFile(path);
    const struct {
        const char* what;
        int64_t readEnd;  // -1: reads give the whole file
        bool there;
    } cases[] = {
        {"read whole", -1, true},
        {"reads give nothing", 0, true},
        {"reads end early", 10, true},
        {"no file", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.there)
            std::remove(path.c_str());
        // The ShortReads lives only for its case and is released when the iteration ends, so the
        // next case reads the file normally.
        std::unique_ptr<port_test::ShortReads> reads;
        if (c.readEnd >= 0)
            reads = std::make_unique<port_test::ShortReads>(path, c.readEnd);
        CSimModule sim;
        SimHost host{Bind(sim)};
        // Only the first case reads the whole file, and the M4X profile in it is what names the
        // camera.
        const bool whole = c.readEnd < 0 && c.there;
        if (whole) {
            EXPECT_EQ(0, host.OpenModule());
            EXPECT_TRUE(sim.ScenarioErrors().empty());
            ASSERT_EQ(0, host.OpenChild("module", 1, "source"));
            EXPECT_EQ("M4X", host.GetString("source", kKavoCapName));
            continue;
        }
        // Each failing case refuses OpenModule with kSimNotSupported, reports one reason naming
        // the file, and traces no successful module open.
        EXPECT_EQ(kavosim::kSimNotSupported, host.OpenModule());
        EXPECT_EQ(std::vector<std::string>{"the scenario file " + path + " could not be read whole"},
                  sim.ScenarioErrors());
        EXPECT_EQ(0u, CountLines(sim.Trace(), {"call module open 0x0 17 {type 1 id 0} -> 0"}));
    }
    camera_test::SetScenarioFile("");
}

// Each profile names the camera after itself and offers some capability ids while lacking others.
// The minimal profile lists exactly these eight ids, in this order.
TEST(SimModule, ProfilesNameTheCameraAndOfferTheirCapabilities)
{
    struct Case {
        const char* profile;
        const char* model;
        std::vector<uint32_t> present, absent;
    } cases[] = {
        {"M4", "M4", {0x8112, 0x8137, 0x8160, 0x8124, 0x813f}, {0x8153, 0x8159}},
        {"M4H", "M4H", {0x8153, 0x8154, 0x815d, 0x815e}, {0x8137, 0x8159}},
        {"M4X", "M4X", {0x8153, 0x8159}, {0x8137}},
        {"Other", "Other", {0x8112, 0x8126}, {0x8137, 0x8153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Opened m(std::string("profile ") + c.profile);
        EXPECT_EQ(c.model, m.host.GetString("source", kKavoCapName));
        for (uint32_t cap : c.present)
            EXPECT_TRUE(m.host.HasCap("source", cap)) << std::hex << cap;
        for (uint32_t cap : c.absent)
            EXPECT_FALSE(m.host.HasCap("source", cap)) << std::hex << cap;
    }
    Opened minimal("profile minimal");
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 5, 7, 9, 12, 17}), minimal.host.CapIds("source"));
}

// Round-trips each data type: a boolean set and read back while its default stays 0, fixed int and
// double values, a uint set to 7, strings, and a date-time compared byte for byte. On the image
// object it does the same for a rect, a size and a point, whose defaults differ from the values
// set.
TEST(SimModule, ReadsAndWritesEveryValueType)
{
    Opened m("");
    SimHost& h = m.host;
    uint8_t flag = 0;
    EXPECT_EQ(0, h.CallValue("source", kKavoSet, 0x814d, kKavoDataBoolValue, 1));
    EXPECT_EQ(0, h.Call("source", kKavoGet, 0x814d, kKavoDataBool, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0, h.Call("source", kKavoGetDefault, 0x814d, kKavoDataBool, &flag));
    EXPECT_EQ(0, flag);

    int32_t level = 0;
    EXPECT_EQ(0, h.Call("source", kKavoGet, 0x8109, kKavoDataInt, &level));
    EXPECT_EQ(3, level);
    uint32_t value = 0;
    EXPECT_EQ(0, h.CallValue("source", kKavoSet, 45, kKavoDataUintValue, 7));
    EXPECT_EQ(0, h.Call("source", kKavoGet, 45, kKavoDataUint, &value));
    EXPECT_EQ(7u, value);
    double real = 0;
    EXPECT_EQ(0, h.Call("source", kKavoGet, 50, kKavoDataDouble, &real));
    EXPECT_EQ(1.5, real);

    char id[256] = "NEW ID";
    EXPECT_EQ(0, h.Call("source", kKavoSet, 0x8148, kKavoDataString, id));
    EXPECT_EQ("NEW ID", h.GetString("source", 0x8148));
    // A text that fills the buffer keeps 255 characters and its terminator.
    std::memset(id, 'A', sizeof(id));
    EXPECT_EQ(0, h.Call("source", kKavoSet, 0x8148, kKavoDataString, id));
    EXPECT_EQ(std::string(255, 'A'), h.GetString("source", 0x8148));

    // The record is compared byte for byte, so every field has to come back as it was set.
    KavoDateTime clock = {2027, 0, 31, 23, 59, 58, 999};
    EXPECT_EQ(0, h.Call("source", kKavoSet, 0x8124, kKavoDataDateTime, &clock));
    KavoDateTime back = {};
    EXPECT_EQ(0, h.Call("source", kKavoGet, 0x8124, kKavoDataDateTime, &back));
    EXPECT_EQ(0, std::memcmp(&clock, &back, sizeof(clock)));

    m.CaptureAndOpen();
    KavoRect rect = {1, 2, 300, 200}, rectBack = {};
    EXPECT_EQ(0, h.Call("image", kKavoSet, 0x22, kKavoDataRect, &rect));
    EXPECT_EQ(0, h.Call("image", kKavoGet, 0x22, kKavoDataRect, &rectBack));
    EXPECT_EQ(300, +rectBack.right);
    EXPECT_EQ(0, h.Call("image", kKavoGetDefault, 0x22, kKavoDataRect, &rectBack));
    EXPECT_EQ(640, +rectBack.right);
    KavoSize size = {};
    EXPECT_EQ(0, h.Call("image", kKavoGet, 0x2c, kKavoDataSize, &size));
    EXPECT_EQ(480, +size.height);
    KavoPoint point = {};
    EXPECT_EQ(0, h.Call("image", kKavoGetDefault, 0x20, kKavoDataPoint, &point));
    EXPECT_EQ(320, +point.x);

    // Operations the capability does not offer.
    EXPECT_EQ(kavosim::kSimNotSupported, h.Call("source", kKavoSet, 50, kKavoDataDouble, &real));
    EXPECT_EQ(kavosim::kSimNotSupported, h.Call("source", kKavoGet, 0x8146, kKavoDataBool, &flag));
    EXPECT_EQ(kavosim::kSimNotSupported, h.Call("source", kKavoGet, 0x7777, kKavoDataUint, &value));
    EXPECT_EQ(0u, CountLines(m.Trace(), {"VIOLATION"}));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"call src1 set 0x8124 12 2027-0-31 23:59:58.999 -> 0"}));
}

// A list is read as a header (element type, count, current index, bytes per element) and then the
// strings at 256 bytes each, so element 3 starts at byte 768 and holds "800". Setting index 3
// works, while 4, past a count of 4, is refused with kSimBadArgument.
TEST(SimModule, ListsArraysGroupsAndRangesRoundTrip)
{
    Opened m("");
    SimHost& h = m.host;
    KavoListRecord list;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(0, h.ReadList("source", 0x8117, &list, &bytes));
    EXPECT_EQ(uint32_t{kKavoListStrings}, +list.elementType);
    EXPECT_EQ(4u, +list.elementCount);
    EXPECT_EQ(1u, +list.currentIndex);
    EXPECT_EQ(256, +list.bytesPerElement);
    EXPECT_STREQ("800", reinterpret_cast<const char*>(bytes.data() + 3 * 256));
    EXPECT_EQ(0, h.CallValue("source", kKavoSet, 0x8117, kKavoDataUintValue, 3));
    list.currentIndex = 0;
    EXPECT_EQ(0, h.Call("source", kKavoGet, 0x8117, kKavoDataList, &list));
    EXPECT_EQ(3u, +list.currentIndex);
    EXPECT_EQ(bytes.data(), +list.data);  // the header leaves the caller's pointer alone
    EXPECT_EQ(kavosim::kSimBadArgument, h.CallValue("source", kKavoSet, 0x8117, kKavoDataUintValue, 4));
    list.currentIndex = 2;
    EXPECT_EQ(0, h.Call("source", kKavoSet, 0x8117, kKavoDataList, &list));

    // A packed block of strings counts its bytes.
    ASSERT_EQ(0, h.ReadList("source", 0x813d, &list, &bytes));
    EXPECT_EQ(uint32_t{kKavoListPackedStrings}, +list.elementType);
    // Five strings, each with its terminator, fill 12 bytes: 3 + 3 + 2 + 2 + 2.
    EXPECT_EQ(std::string("CH\0CL\0" "3\0" "2\0" "1\0", 12), std::string(bytes.begin(), bytes.end()));

    // An array is read in two steps. Get fills the header with the count and element size, then
    // GetArray, with data pointing at a buffer of that size, copies the elements.
    KavoArrayRecord array = {};
    ASSERT_EQ(0, h.Call("source", kKavoGet, kKavoCapByteArray, kKavoDataArray, &array));
    EXPECT_EQ(8u, +array.elementCount);
    EXPECT_EQ(1, +array.bytesPerElement);
    std::vector<uint8_t> elements(8);
    array.data = elements.data();
    ASSERT_EQ(0, h.Call("source", kKavoGetArray, kKavoCapByteArray, kKavoDataArray, &array));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}), elements);
    uint8_t three[3] = {9, 8, 7};
    KavoArrayRecord write = {2, 3, {3, 0, 0}, 1, 8, three};
    // Writing three one-byte elements leaves the array with three, as the following Get shows.
    ASSERT_EQ(0, h.Call("source", kKavoSet, kKavoCapByteArray, kKavoDataArray, &write));
    ASSERT_EQ(0, h.Call("source", kKavoGet, kKavoCapByteArray, kKavoDataArray, &array));
    EXPECT_EQ(3u, +array.elementCount);

    // A group is read the same two-step way, and its elements are capability ids.
    KavoArrayRecord group = {};
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8160, kKavoDataArray, &group));
    std::vector<uint32_t> members(group.elementCount);
    group.data = members.data();
    ASSERT_EQ(0, h.Call("source", kKavoGetArray, 0x8160, kKavoDataArray, &group));
    EXPECT_EQ((std::vector<uint32_t>{0x8112, 0x8113, 0x8117}), members);

    // The range has 13 steps over a span of 4 starting at -2, so its value is -2 + index * 4/12.
    // Index 9 gives -2 + 3 = 1.0. Index 13 is one past the last step and is refused.
    KavoRangeRecord range = {};
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8115, kKavoDataRange, &range));
    EXPECT_EQ(13u, +range.stepCount);
    EXPECT_EQ(6u, +range.valueIndex);
    range.valueIndex = 9;
    ASSERT_EQ(0, h.Call("source", kKavoSet, 0x8115, kKavoDataRange, &range));
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8115, kKavoDataRange, &range));
    EXPECT_DOUBLE_EQ(-2.0 + 9 * 4.0 / 12, +range.value);
    range.valueIndex = 13;
    EXPECT_EQ(kavosim::kSimBadArgument, h.Call("source", kKavoSet, 0x8115, kKavoDataRange, &range));
    EXPECT_EQ(0, h.CallValue("source", kKavoSet, 0x813e, kKavoDataUintValue, 4));
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x813e, kKavoDataRange, &range));
    EXPECT_DOUBLE_EQ(5.0, +range.value);

    // Resetting brings every value back, unless the scenario has it refused.
    ASSERT_EQ(0, h.Call("source", kKavoReset, 0, kKavoDataNone, nullptr));
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8115, kKavoDataRange, &range));
    EXPECT_EQ(6u, +range.valueIndex);
    ASSERT_EQ(0, h.Call("source", kKavoGet, kKavoCapByteArray, kKavoDataArray, &array));
    EXPECT_EQ(8u, +array.elementCount);
    // With refuse-reset in the scenario, Reset answers kSimNotSupported.
    Opened refusing("refuse-reset");
    EXPECT_EQ(kavosim::kSimNotSupported, refusing.host.Call("source", kKavoReset, 0, kKavoDataNone, nullptr));
    EXPECT_EQ(0u, CountLines(m.Trace(), {"VIOLATION"}));
}

// Each caller mistake is answered with kSimBadArgument or kSimNotSupported and leaves a VIOLATION
// line naming the object and the mistake. The mistakes are a wrong data type, an array fetched
// without its header or with a wrong element size, closing with callbacks set, calls on a closed
// object, an unknown command and opening the module twice.
TEST(SimModule, TracesEachProtocolErrorOfTheCallerAsAViolation)
{
    Opened m("");
    SimHost& h = m.host;
    uint32_t value = 0;
    double real = 0;
    KavoListRecord list = {};
    std::vector<uint8_t> bytes(4 * 256);

    EXPECT_EQ(kavosim::kSimBadArgument, h.Call("source", kKavoGet, 45, kKavoDataDouble, &real));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"VIOLATION src1 data type 7 does not match capability 0x2d of type 3"}));

    list = {kKavoListStrings, 4, 0, 0, 256, bytes.data()};
    EXPECT_EQ(kavosim::kSimBadArgument, h.Call("source", kKavoGetArray, 0x8117, kKavoDataList, &list));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"VIOLATION src1 array of capability 0x8117 fetched without its header"}));
    // The header Get fills the list, so the next GetArray is wrong only in the element size it
    // gives.
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8117, kKavoDataList, &list));
    list.bytesPerElement = 4;
    list.data = bytes.data();
    EXPECT_EQ(kavosim::kSimBadArgument, h.Call("source", kKavoGetArray, 0x8117, kKavoDataList, &list));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"VIOLATION src1 array of capability 0x8117 fetched with elements of 4 bytes"}));

    h.Listen("source");
    // The close succeeds even with callbacks set; only the trace records the violation.
    EXPECT_EQ(0, h.Close("source"));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"VIOLATION src1 close with callbacks set"}));
    EXPECT_EQ(kavosim::kSimBadArgument, h.Call("source", kKavoGet, 45, kKavoDataUint, &value));
    EXPECT_EQ(kavosim::kSimBadArgument, h.Close("source"));
    EXPECT_EQ(2u, CountLines(m.Trace(), {"VIOLATION - call on a closed object"}));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"call ? close 0x0 0 ? -> 150"}));

    EXPECT_EQ(kavosim::kSimNotSupported, h.Call("module", 12, 0, kKavoDataNone, nullptr));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"VIOLATION module unknown command 12"}));
    EXPECT_EQ(kavosim::kSimBadArgument, h.OpenModule());
    EXPECT_EQ(1u, CountLines(m.Trace(), {"VIOLATION module object opened twice"}));
}

// The scenario's poll interval, 0 or 250, is what both the module and the camera report for
// kKavoCapPollInterval.
TEST(SimModule, TheModuleAndTheCameraAskToBePolledAtTheScenariosInterval)
{
    for (uint32_t interval : {0u, 250u}) {
        Opened m("poll-interval " + std::to_string(interval));
        for (const char* name : {"module", "source"}) {
            uint32_t value = 99;
            EXPECT_EQ(0, m.host.Call(name, kKavoGet, kKavoCapPollInterval, kKavoDataUint, &value));
            EXPECT_EQ(interval, value) << name;
        }
    }
}

// A capture adds the next item id and tells the source's listener with an event carrying that id,
// and the new item has children 1 and 8. The second capture has a listener call back into the
// module during the event. The third turns listening off, so its event is dropped.
TEST(SimModule, CaptureAnnouncesTheNewPictureToTheCamerasListener)
{
    Opened m("items 2");
    SimHost& h = m.host;
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), h.Children("source"));
    h.Listen("source");
    ASSERT_EQ(0, h.Call("source", kKavoStart, kKavoCapCapture, kKavoDataNone, nullptr));
    // The host records an event as object name, event number and data, here the new item's id 3.
    EXPECT_EQ(std::vector<std::string>{"source 0 3"}, h.events);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), h.Children("source"));
    ASSERT_EQ(0, h.OpenChild("source", 3, "item"));
    EXPECT_EQ(uint32_t{kavosim::kSimItemObject}, +h.Obj("item").record.type);
    EXPECT_EQ((std::vector<uint32_t>{1, 8}), h.Children("item"));
    ASSERT_EQ(0, h.OpenChild("item", 8, "thumb"));
    EXPECT_EQ(8u, +h.Obj("thumb").record.id);
    EXPECT_EQ(1u, CountLines(m.Trace(), {"callback event src1 0 0x3 -> 0"}));
    // The listener opens the new picture while the camera's call is still under way.
    h.onEvent = [&h](const std::string&, uint32_t event, uint32_t data) {
        if (event == kKavoEventChildAdded) {
            EXPECT_EQ(0, h.OpenChild("source", data, "nested"));
            EXPECT_EQ(std::string("SIM00004"), h.GetString("nested", kKavoCapName));
        }
    };
    ASSERT_EQ(0, h.Call("source", kKavoStart, kKavoCapCapture, kKavoDataNone, nullptr));
    EXPECT_EQ(4u, +h.Obj("nested").record.id);
    const auto& trace = m.Trace();
    // The search for the capture's line starts only after the nested get, so finding it shows the
    // capture's own line was traced later.
    const auto nested = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("call src1/item4 get 0x9 11 \"SIM00004\" -> 0") != std::string::npos;
    });
    const auto start = std::find_if(nested, trace.end(), [](const std::string& line) {
        return line.find("call src1 start 0x11 0 - -> 0") != std::string::npos;
    });
    EXPECT_NE(trace.end(), start);  // the nested calls are traced before the call that made the event
    h.onEvent = nullptr;
    // Without a listener the event is dropped, and traced as such.
    h.Listen("source", false, false);
    ASSERT_EQ(0, h.Call("source", kKavoStart, kKavoCapCapture, kKavoDataNone, nullptr));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"callback event src1 0 0x5 -> dropped"}));
}

struct TransferCase {
    uint32_t format;
    bool poll;
};

class SimTransfer : public testing::TestWithParam<TransferCase> {};

// Each format is written by the file library to a scratch file, named in the scenario with
// 1000-byte blocks, and delivered in sync or poll mode. The blocks must cover the file in order,
// each carrying the total and the format. Progress must run from 1000 up to the size, and the
// joined bytes must load again.
TEST_P(SimTransfer, DeliversThePictureInBlocksWithProgressAndOneCompletion)
{
    const TransferCase c = GetParam();
    const std::string path = Scratch("picture_" + std::to_string(c.format));
    ASSERT_TRUE(camera_test::WritePicture(c.format, path));
    const std::vector<uint8_t> file = fileio_test::ReadFile(path);
    const char* name = c.format == kKavoFormatJpeg ? "jpeg" : c.format == kKavoFormatTiff ? "tiff" : "raw";
    Opened m(std::string("block 1000\ndelivery ") + (c.poll ? "poll" : "sync") + "\npicture " + name + " " + path);
    m.CaptureAndOpen();
    SimHost& h = m.host;
    uint32_t size = 0;
    ASSERT_EQ(0, h.Call("image", kKavoGet, kKavoCapDataSize, kKavoDataUint, &size));
    EXPECT_EQ(file.size(), size);
    ASSERT_EQ(0, h.Call("image", kKavoStart, kKavoCapDeliver, kKavoDataNone, nullptr, true));
    // Rounds up: a 2500-byte file gives (2500 + 999) / 1000 = 3 blocks, the last of 500 bytes.
    const size_t blockCount = (file.size() + 999) / 1000;
    // In poll mode the start call delivers nothing, each poll adds exactly one block, and the one
    // completion arrives only with the last block.
    if (c.poll) {
        EXPECT_TRUE(h.blocks.empty());
        for (size_t i = 0; i < blockCount; ++i) {
            EXPECT_TRUE(h.completions.empty());
            ASSERT_EQ(0, h.Call("image", kKavoPoll, 0, kKavoDataNone, nullptr));
            EXPECT_EQ(i + 1, h.blocks.size());
        }
    }
    ASSERT_EQ(blockCount, h.blocks.size());
    ASSERT_EQ(1u, h.completions.size());
    EXPECT_EQ(std::make_pair(uint32_t{kKavoStart}, int32_t{0}), h.completions[0]);
    for (size_t i = 0; i < h.blocks.size(); ++i) {
        EXPECT_EQ(c.format, h.blocks[i].format);
        EXPECT_EQ(file.size(), h.blocks[i].total);
        EXPECT_EQ(1000 * i, h.blocks[i].offset);
    }
    ASSERT_EQ(blockCount, h.progress.size());
    EXPECT_EQ(std::make_pair(uint32_t(file.size()), uint32_t(file.size())), h.progress.back());
    EXPECT_EQ(std::make_pair(uint32_t{1000}, uint32_t(file.size())), h.progress.front());
    EXPECT_TRUE(h.picture == file);
    int32_t width = 0;
    EXPECT_EQ(0, camera_test::LoadPicture(h.picture, &width));
    // The expected widths match the second size argument WritePicture gives MakeImage for each
    // format.
    EXPECT_EQ(c.format == kKavoFormatRaw ? 40 : 48, width);
    // Polls after the end owe nothing more.
    ASSERT_EQ(0, h.Call("image", kKavoPoll, 0, kKavoDataNone, nullptr));
    EXPECT_EQ(1u, h.completions.size());
    EXPECT_EQ(blockCount, CountLines(m.Trace(), {"callback data src1/item1/data1 format"}));
}

// Sync mode is covered for JPEG and TIFF, and poll mode for JPEG and raw.
INSTANTIATE_TEST_SUITE_P(FormatsAndModes, SimTransfer,
                         testing::Values(TransferCase{kKavoFormatJpeg, false}, TransferCase{kKavoFormatJpeg, true},
                                         TransferCase{kKavoFormatTiff, false}, TransferCase{kKavoFormatRaw, true}));

// As installed, the module shoots pictures of its own: the camera's raw or
// JPEG as its data format says, each shot's chart numbered (every one with
// the scenario's chart number, when it gives one); a scenario's picture still
// comes first.
TEST(SimModule, WithoutScenarioPicturesEachShotIsAChartOfItsOwnInTheCamerasDataFormat)
{
    // Blocks of 1048576 bytes.
    Opened m("block 1048576");
    m.sim.SetPictureMaker(kavosim::MakePicture);
    // The data format's entries by index: 1 (JPEG or TIFF), 2 (raw), 3.
    const auto shootWith = [](Opened& o, uint32_t dataFormat) {
        SimHost& h = o.host;
        EXPECT_EQ(0, h.CallValue("source", kKavoSet, 0x810f, kKavoDataUintValue, dataFormat));
        o.CaptureAndOpen();
        uint32_t size = 0;
        EXPECT_EQ(0, h.Call("image", kKavoGet, kKavoCapDataSize, kKavoDataUint, &size));
        h.picture.clear();
        h.blocks.clear();
        EXPECT_EQ(0, h.Call("image", kKavoStart, kKavoCapDeliver, kKavoDataNone, nullptr, true));
        EXPECT_EQ(size, h.picture.size());
        EXPECT_EQ(0, h.Close("image"));
        EXPECT_EQ(0, h.Close("item"));
        return std::make_pair(h.blocks.empty() ? 0u : h.blocks[0].format, h.picture);
    };
    const auto shoot = [&](uint32_t dataFormat) { return shootWith(m, dataFormat); };
    struct Case {
        uint32_t dataFormat, format;
        int32_t width, height;
    } cases[] = {{1, kKavoFormatRaw, kavosim::kRawWidth, kavosim::kRawHeight},
                 {0, kKavoFormatJpeg, kavosim::kJpegWidth, kavosim::kJpegHeight},
                 {2, kKavoFormatJpeg, kavosim::kJpegWidth, kavosim::kJpegHeight}};
    std::vector<std::vector<uint8_t>> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataFormat);
        const auto [format, picture] = shoot(c.dataFormat);
        EXPECT_EQ(c.format, format);
        int32_t width = 0, height = 0;
        EXPECT_EQ(0, camera_test::LoadPicture(picture, &width, &height));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        shots.push_back(picture);
    }
    // Shots two and three are both JPEG of the same size, so only their chart numbers can tell
    // them apart.
    EXPECT_NE(shots[1], shots[2]) << "each shot carries its own number";
    // Each shot made by the maker traces one "picture made" line.
    EXPECT_EQ(3u, CountLines(m.Trace(), {"picture made src1/item"}));

    // A scenario's chart number: every shot the same picture, as the second
    // shot above (its own number 2) was.
    Opened fixed("block 1048576\nchart-number 2");
    fixed.sim.SetPictureMaker(kavosim::MakePicture);
    // Both shots under chart-number 2 must match the second shot above byte for byte.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(shootWith(fixed, 0).second == shots[1]) << "shot " << i + 1;

    // A scenario picture takes precedence over the maker: the delivered bytes are the file's, and
    // the maker never runs.
    const std::string path = Scratch("own_override");
    ASSERT_TRUE(camera_test::WritePicture(kKavoFormatJpeg, path));
    Opened named("block 1048576\npicture jpeg " + path);
    named.sim.SetPictureMaker(kavosim::MakePicture);
    named.CaptureAndOpen();
    ASSERT_EQ(0, named.host.Call("image", kKavoStart, kKavoCapDeliver, kKavoDataNone, nullptr, true));
    EXPECT_TRUE(named.host.picture == fileio_test::ReadFile(path));
    EXPECT_EQ(0u, CountLines(named.Trace(), {"picture made"}));
}

// The rows the pictures are drawn from are the chart pixel by pixel, in any
// order of rows, whatever the size and the number of digits.
TEST(SimModule, ChartRowsAreTheChartPixelByPixel)
{
    // The cases vary size and digit count down to a 1x1 chart. Rows are fetched top to bottom and
    // then back up every third row, so ChartRows must give the same row whichever way it is asked;
    // height 7 gives 0 to 6, then 6, 3, 0. Each pixel's three bytes are compared with ChartColour.
    struct Case {
        int32_t width, height;
        const char* number;
    } cases[] = {{160, 120, "1"}, {97, 61, "7"}, {301, 203, "123"}, {640, 431, "45678"}, {6, 7, "90"}, {1, 1, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " shot " + c.number);
        kavosim::ChartRows rows(c.width, c.height, c.number);
        // Top to bottom, then every third row from the bottom up.
        std::vector<int32_t> order;
        for (int32_t y = 0; y < c.height; ++y)
            order.push_back(y);
        for (int32_t y = c.height - 1; y >= 0; y -= 3)
            order.push_back(y);
        for (int32_t y : order) {
            const uint8_t* row = rows.Row(y);
            for (int32_t x = 0; x < c.width; ++x) {
                uint8_t expected[3];
                kavosim::ChartColour(x, y, c.width, c.height, c.number, expected);
                // FAIL returns from the test at the first wrong pixel, so the message names a
                // single row and column.
                if (std::memcmp(expected, row + x * 3, 3) != 0)
                    FAIL() << "row " << y << " pixel " << x;
            }
        }
    }
}

// The module's JPEG is encoded in sRGB and records colour mode I, as the
// camera's files do: without it the file would be read as the M4 mode.
TEST(SimModule, TheOwnJpegRecordsTheSrgbColourModeItIsEncodedIn)
{
    // The module's own JPEG is loaded, and a null return from GetTagValue is taken as success; the
    // colour mode read must then be 1.
    const kavosim::MadePicture made = kavosim::MakePicture(kKavoFormatJpeg, 1, "M4");
    ASSERT_FALSE(made.bytes.empty());
    tiff_test::Pipeline pipeline;
    fileio_test::Store tags;
    const tiff_test::Loaded loaded = tiff_test::Load(pipeline, made.bytes, tags.tags);
    ASSERT_EQ(0, loaded.error);
    int32_t mode = 0;
    ASSERT_EQ(nullptr, tags.tags->GetTagValue(0x8008D, kTagTypeLongs, 4, &mode, 0));
    EXPECT_EQ(1, mode);
}

// The raw of the module's own making holds what the camera's sensor sees:
// linear 12-bit light in the camera's raw space (white at full scale), blue
// at even columns of even rows, red at odd columns of odd rows, green
// between, under the pattern tag of the camera's files. The expected levels
// come from the published sRGB and wide camera primaries, not the module's
// arithmetic.
TEST(SimModule, TheOwnRawHoldsLinearCameraLevelsInTheDemosaicsPhase)
{
    // Loads the module's own raw and checks its colour space and width, then reads the whole
    // eight-byte pattern tag 0xA302 and compares it.
    const kavosim::MadePicture made = kavosim::MakePicture(kKavoFormatRaw, 1, "M4");
    ASSERT_FALSE(made.bytes.empty());
    tiff_test::Pipeline pipeline;
    fileio_test::Store tags;
    const tiff_test::Loaded loaded = tiff_test::Load(pipeline, made.bytes, tags.tags);
    ASSERT_EQ(0, loaded.error);
    ASSERT_EQ(64, loaded.image.colorSpace);
    ASSERT_EQ(kavosim::kRawWidth, loaded.image.width);
    std::vector<uint8_t> cfa(tags.tags->GetTagSize(0xA302, 0));
    ASSERT_EQ(8u, cfa.size());
    ASSERT_EQ(nullptr, tags.tags->GetTagValue(0xA302, kTagTypeBytes, 8, cfa.data(), 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 2, 0, 2, 0, 1, 1, 2}), cfa);

    // Samples are 16-bit little-endian, two bytes per pixel in rows of the image's width, so (x=1,
    // y=0) starts at byte 2.
    const auto sample = [&loaded](int32_t x, int32_t y) {
        const uint8_t* at = &loaded.image.bytes[(static_cast<size_t>(y) * loaded.image.width + x) * 2];
        return at[0] | at[1] << 8;
    };
    // sRGB (Bradford to D50) and the camera's primaries, as published.
    const double toXyz[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                             0.0606169, 0.0139322, 0.0971045, 0.7141733};
    const double toCamera[9] = {1.3459433, -0.2556075, -0.0511118, -0.5445989, 1.5081673, 0.0205351, 0, 0, 1.2118128};
    // One channel's expected level: the 8-bit value is made linear with the sRGB curve, taken to
    // XYZ by the first matrix, to camera space by that channel's row of the second, and scaled to
    // 4095. White, 255 in every channel, is linear 1.0 each.
    const auto expected = [&](const int rgb[3], int channel) {
        double linear[3], xyz[3] = {};
        for (int c = 0; c < 3; ++c) {
            const double v = rgb[c] / 255.0;
            linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                xyz[r] += toXyz[r * 3 + c] * linear[c];
        double camera = 0;
        for (int c = 0; c < 3; ++c)
            camera += toCamera[channel * 3 + c] * xyz[c];
        return 4095.0 * camera;
    };
    struct Case {
        const char* where;
        int32_t x, y;  // an even column of an even row inside the area
        int rgb[3];
    } cases[] = {
        {"background grey", 20, 12, {118, 118, 118}},
        {"dark skin, the first patch", 338, 186, {115, 82, 68}},
        {"blue patch", 338, 912, {56, 61, 150}},
        {"white of the ramp's end", 4016, 1310, {255, 255, 255}},
    };
    // At an even column of an even row, the 2x2 block starting there is checked as blue, green,
    // green and red, each within 4 levels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_NEAR(expected(c.rgb, 2), sample(c.x, c.y), 4.0) << "blue";
        EXPECT_NEAR(expected(c.rgb, 1), sample(c.x + 1, c.y), 4.0) << "green";
        EXPECT_NEAR(expected(c.rgb, 1), sample(c.x, c.y + 1), 4.0) << "green";
        EXPECT_NEAR(expected(c.rgb, 0), sample(c.x + 1, c.y + 1), 4.0) << "red";
    }
}

// A 2500-byte file in 1000-byte blocks gives offsets 0, 1000 and 2000, and each fault changes that
// sequence or the total as the table shows. Disconnecting after two blocks ends the call with
// kSimNotFound. Every run completes once, and only ignored-first marks its first block as ignored.
TEST(SimModule, DeliveryFaultsBendTheBlocksTheScenarioNames)
{
    const std::string path = Scratch("faults.bin");
    camera_test::WriteText(path, std::string(2500, 'p'));
    struct Case {
        const char* fault;
        std::vector<uint32_t> offsets;
        uint32_t total;
        int32_t completion;
    } cases[] = {
        {"", {0, 1000, 2000}, 2500, 0},
        {"fault duplicate-first", {0, 0, 1000, 2000}, 2500, 0},
        {"fault out-of-order", {0, 2000, 1000}, 2500, 0},
        {"fault past-total", {0, 1000, 2000, 2500}, 2500, 0},
        {"fault total-zero", {0, 1000, 2000}, 0, 0},
        {"fault ignored-first", {0, 0, 1000, 2000}, 2500, 0},
        {"fault disconnect-after 2", {0, 1000}, 2500, kavosim::kSimNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Opened m(std::string("block 1000\npicture 2 ") + path + "\n" + c.fault);
        m.CaptureAndOpen();
        SimHost& h = m.host;
        const int32_t result = h.Call("image", kKavoStart, kKavoCapDeliver, kKavoDataNone, nullptr, true);
        EXPECT_EQ(c.completion, result);
        std::vector<uint32_t> offsets;
        for (const SimHost::Block& b : h.blocks) {
            offsets.push_back(b.offset);
            EXPECT_EQ(c.total, b.total);
        }
        EXPECT_EQ(c.offsets, offsets);
        ASSERT_EQ(1u, h.completions.size());
        EXPECT_EQ(c.completion, h.completions[0].second);
        const bool ignoredFirst = std::string(c.fault) == "fault ignored-first";
        for (size_t i = 0; i < h.blocks.size(); ++i)
            EXPECT_EQ(ignoredFirst && i == 0 ? 1u : 0u, h.blocks[i].ignore) << i;
    }
}

// Once the host's data callback answers -240, the module stops after the first block and completes
// with -240, which the call also returns.
TEST(SimModule, TheReceiversRefusalEndsTheDelivery)
{
    const std::string path = Scratch("refused.bin");
    camera_test::WriteText(path, std::string(3000, 'q'));
    Opened m("block 1000\npicture 1 " + path);
    m.CaptureAndOpen();
    m.host.dataResult = -240;
    EXPECT_EQ(-240, m.host.Call("image", kKavoStart, kKavoCapDeliver, kKavoDataNone, nullptr, true));
    EXPECT_EQ(1u, m.host.blocks.size());
    ASSERT_EQ(1u, m.host.completions.size());
    EXPECT_EQ(-240, m.host.completions[0].second);
}

// A complete rule holds back a queued call's completion for a number of polls: after 3 it arrives
// with the third poll, after 2 with the second, and with never not at all. A rule naming another
// command leaves this get completing within the call.
TEST(SimModule, CompletesEachQueuedCallOnceInTheCallAfterPollsOrNever)
{
    struct Case {
        const char* rule;
        size_t afterCall, afterTwoPolls, afterTenPolls;
    } cases[] = {
        {"", 1, 1, 1},
        {"complete after 3", 0, 0, 1},
        {"complete after 2", 0, 1, 1},
        {"complete never", 0, 0, 0},
        {"complete set after 3", 1, 1, 1},  // the rule names another command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Opened m(c.rule);
        uint32_t value = 0;
        ASSERT_EQ(0, m.host.Call("source", kKavoGet, 45, kKavoDataUint, &value, true));
        EXPECT_EQ(c.afterCall, m.host.completions.size());
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(0, m.host.Call("source", kKavoPoll, 0, kKavoDataNone, nullptr));
            if (i == 1) {
                EXPECT_EQ(c.afterTwoPolls, m.host.completions.size());
            }
        }
        EXPECT_EQ(c.afterTenPolls, m.host.completions.size());
    }
    // An abort completes what the object still owes, once.
    Opened m("complete after 5");
    uint32_t value = 0;
    ASSERT_EQ(0, m.host.Call("source", kKavoGet, 45, kKavoDataUint, &value, true));
    ASSERT_EQ(0, m.host.Call("source", kKavoAbort, 0, kKavoDataNone, nullptr));
    ASSERT_EQ(1u, m.host.completions.size());
    EXPECT_EQ(kavosim::kSimAborted, m.host.completions[0].second);
    // Polls after the abort bring no second completion.
    for (int i = 0; i < 6; ++i)
        m.host.Call("source", kKavoPoll, 0, kKavoDataNone, nullptr);
    EXPECT_EQ(1u, m.host.completions.size());
}

// Each line injects results for calls it matches. repeat n answers kKavoRepeat n times and then
// succeeds. fail gives the named or numbered result, on every call or only for the count given. A
// line for another object leaves the source's calls alone.
TEST(SimModule, InjectedResultsAnswerTheChosenCalls)
{
    struct Case {
        const char* line;
        uint32_t command, cap;
        std::vector<int32_t> results;  // of consecutive identical calls
    } cases[] = {
        {"repeat 2 source get 0x2d", kKavoGet, 45, {kKavoRepeat, kKavoRepeat, 0}},
        {"repeat 1 source count *", kKavoCapabilityCount, 0, {kKavoRepeat, 0}},
        {"fail busy source start 17", kKavoStart, 17, {148, 148}},
        {"fail notfound source get 0x2d 1", kKavoGet, 45, {134, 0}},
        {"fail battery source start 17 1", kKavoStart, 17, {147, 0}},
        {"fail card source start 17", kKavoStart, 17, {132}},
        {"fail 130 source start 17", kKavoStart, 17, {130}},
        {"fail private any get *", kKavoGet, 45, {0x7001}},
        {"fail busy image get *", kKavoGet, 45, {0}},  // another object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Opened m(c.line);
        for (int32_t expected : c.results) {
            uint32_t value = 0;
            // Start carries no data pointer; every other command gets a uint to fill.
            const bool pointer = c.command != kKavoStart;
            EXPECT_EQ(expected, m.host.Call("source", c.command, c.cap, pointer ? kKavoDataUint : kKavoDataNone,
                                            pointer ? &value : nullptr, true));
        }
        // A failed queued call still completes, with its result.
        ASSERT_EQ(c.results.size(), m.host.completions.size());
        EXPECT_EQ(c.results.front(), m.host.completions.front().second);
    }
}

// Each request line asks for an answer during the call, and since the camera has no listener, the
// module's listener answers. Ok or Yes lets the call succeed, while Cancel or No makes it return
// kSimDeclined. The kind and whether capabilities come along follow the line, and the detail is
// null unless text follows the bar.
TEST(SimModule, UserRequestsOfEachKindAskTheNearestListener)
{
    struct Case {
        const char* line;
        uint32_t answer;
        int32_t result;
        uint32_t kind;
        bool detailNull, capabilities;
    } cases[] = {
        {"request 0 1 source start 17 : Card full", kKavoAnswerOk, 0, 0, true, false},
        {"request 1 1 source start 17 : Go on? | The card is nearly full", kKavoAnswerCancel, kavosim::kSimDeclined, 1, false, false},
        {"request 2 3 source start 17 caps : Keep settings?", kKavoAnswerYes, 0, 2, true, true},
        {"request 3 4 source start 17 : Save? |", kKavoAnswerNo, kavosim::kSimDeclined, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Opened m(c.line);
        m.host.Listen("module");  // the camera has no listener: its parent answers
        m.host.answer = c.answer;
        EXPECT_EQ(c.result, m.host.Call("source", kKavoStart, 17, kKavoDataNone, nullptr));
        ASSERT_EQ(1u, m.host.requests.size());
        EXPECT_EQ(c.kind, m.host.requests[0].kind);
        EXPECT_EQ(c.detailNull, m.host.requests[0].detailNull);
        EXPECT_EQ(c.capabilities, m.host.requests[0].capabilities);
        EXPECT_EQ(1u, CountLines(m.Trace(), {"callback request module ", std::to_string(c.answer).c_str()}));
    }
    Opened m("request 1 1 source start 17 : Go on? | Details here");
    m.host.Listen("module");
    m.host.Call("source", kKavoStart, 17, kKavoDataNone, nullptr);
    ASSERT_EQ(1u, m.host.requests.size());
    EXPECT_EQ("Go on?", m.host.requests[0].prompt);
    EXPECT_EQ("Details here", m.host.requests[0].detail);
    EXPECT_EQ(1u, m.host.requests[0].defaultAnswer);
}

// After Disconnect, the module's listener hears event 1 with id 1, each open object answers
// kSimNotFound, and the module lists no children. Reconnect announces the camera under a new id,
// 2, which opens and answers normally, and no step counts as a VIOLATION.
TEST(SimModule, ADisconnectedCameraAnswersNotFoundUntilItComesBack)
{
    Opened m("items 1");
    SimHost& h = m.host;
    h.Listen("module");
    h.Listen("source");
    ASSERT_EQ(0, h.OpenChild("source", 1, "item"));
    m.sim.Disconnect();
    EXPECT_EQ(std::vector<std::string>{"module 1 1"}, h.events);
    uint32_t value = 0;
    EXPECT_EQ(kavosim::kSimNotFound, h.Call("item", kKavoGet, 12, kKavoDataUint, &value));
    EXPECT_EQ(kavosim::kSimNotFound, h.Call("source", kKavoGet, 45, kKavoDataUint, &value));
    EXPECT_TRUE(h.Children("module").empty());
    // The program can still let go of the objects cleanly.
    h.Listen("source", false, false);
    EXPECT_EQ(kavosim::kSimNotFound, h.Close("item"));
    EXPECT_EQ(kavosim::kSimNotFound, h.Close("source"));
    m.sim.Reconnect();
    EXPECT_EQ("module 0 2", h.events.back());
    EXPECT_EQ(std::vector<uint32_t>{2}, h.Children("module"));
    ASSERT_EQ(0, h.OpenChild("module", 2, "again"));
    EXPECT_EQ(0, h.Call("again", kKavoGet, 45, kKavoDataUint, &value));
    EXPECT_EQ(0u, CountLines(m.Trace(), {"VIOLATION"}));

    // While a request is shown, and when a chosen call arrives.
    Opened inRequest("request 2 3 source start 17 disconnect : Really?");
    inRequest.host.Listen("module");
    // The disconnect happens while the request is shown, so the call returns kSimNotFound after
    // exactly one request.
    EXPECT_EQ(kavosim::kSimNotFound, inRequest.host.Call("source", kKavoStart, 17, kKavoDataNone, nullptr));
    EXPECT_EQ(1u, inRequest.host.requests.size());
    EXPECT_EQ("module 1 1", inRequest.host.events.back());
    // This disconnect happens when the chosen get arrives, and that call's queued completion
    // carries kSimNotFound.
    Opened onCall("disconnect source get 0x2d");
    EXPECT_EQ(kavosim::kSimNotFound, onCall.host.Call("source", kKavoGet, 45, kKavoDataUint, &value, true));
    ASSERT_EQ(1u, onCall.host.completions.size());
    EXPECT_EQ(kavosim::kSimNotFound, onCall.host.completions[0].second);
}

// The owed completion is delivered at the disconnect with kSimNotFound, and no later poll delivers
// it again.
TEST(SimModule, AnOwedCompletionEndsOnceWhenTheCameraGoes)
{
    Opened m("complete after 10");
    uint32_t value = 0;
    ASSERT_EQ(0, m.host.Call("source", kKavoGet, 45, kKavoDataUint, &value, true));
    m.sim.Disconnect();
    ASSERT_EQ(1u, m.host.completions.size());
    EXPECT_EQ(kavosim::kSimNotFound, m.host.completions[0].second);
    for (int i = 0; i < 12; ++i)
        m.host.Call("module", kKavoPoll, 0, kKavoDataNone, nullptr);
    EXPECT_EQ(1u, m.host.completions.size());
}

// Each poll reads the inbox file's lines, raises the matching events on the listeners and empties
// the file. An event's data is the capability id in decimal, so 0x8112 shows as 33042. The unknown
// line wink is traced with a "?".
TEST(SimModule, TheInboxIsReadAndEmptiedAtEachPoll)
{
    const std::string inbox = Scratch("inbox.txt");
    const std::string trace = Scratch("trace.txt");
    camera_test::WriteText(inbox, "");
    Opened m("inbox " + inbox + "\ntrace " + trace);
    SimHost& h = m.host;
    h.Listen("module");
    h.Listen("source");
    camera_test::WriteText(inbox, "shutter\ndial 0x8112 4\nbattery 1\ncaplist 0x8157\nevent 77 5\nwink\n");
    ASSERT_EQ(0, h.Call("module", kKavoPoll, 0, kKavoDataNone, nullptr));
    EXPECT_EQ((std::vector<std::string>{"source 0 1", "source 6 33042", "source 6 33033", "source 4 33111",
                                        "source 77 5"}),
              h.events);
    EXPECT_TRUE(fileio_test::ReadFile(inbox).empty());
    KavoListRecord list = {};
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8112, kKavoDataList, &list));
    EXPECT_EQ(4u, +list.currentIndex);
    int32_t level = 0;
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8109, kKavoDataInt, &level));
    EXPECT_EQ(1, level);
    EXPECT_FALSE(h.HasCap("source", 0x8157));
    ASSERT_EQ(0, h.OpenChild("source", 1, "item"));
    h.Listen("item");
    // The second batch adds the capability back, removes child 8 of item 1 and then item 1, and
    // disconnects and reconnects, giving the last five events in that order.
    camera_test::WriteText(inbox, "caplist 0x8157\nremove 1 8\nremove 1\ndisconnect\nreconnect\n");
    ASSERT_EQ(0, h.Call("module", kKavoPoll, 0, kKavoDataNone, nullptr));
    EXPECT_EQ((std::vector<std::string>{"source 4 33111", "item 1 8", "source 1 1", "module 1 1", "module 0 2"}),
              std::vector<std::string>(h.events.end() - 5, h.events.end()));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"inbox ? wink"}));
    // The trace file holds what the module traced, line for line.
    EXPECT_EQ(m.Trace(), camera_test::ReadLines(trace));
}

// Each malform line makes one kind of answer wrong: a huge capability count, strings with no
// terminator, a smaller element size, a larger list count, or an unknown capability type. The
// checks show the module writes only inside the buffers the caller gave.
TEST(SimModule, MalformedAnswersStayWithinTheCallersBuffers)
{
    Opened m("malform capcount 268435456 source\nmalform unterminated 0x8148\nmalform unterminated 0x8112\n"
             "malform elemsize 0x8117 16\nmalform listcount 0x8113 1000\nmalform captype 0x8112 99");
    SimHost& h = m.host;
    uint32_t count = 0;
    ASSERT_EQ(0, h.Call("source", kKavoCapabilityCount, 0, kKavoDataUint, &count));
    EXPECT_EQ(268435456u, count);
    // However large the count, the module fills only the records asked for.
    std::vector<tagQzKAVOCapInfo> two(2);
    // Although the count is 268435456, only the two records asked for are written.
    ASSERT_EQ(0, h.Call("source", kKavoCapabilityInfo, 2, kKavoDataCapInfo, two.data()));
    EXPECT_EQ(1u, +two[0].id);

    char text[256];
    ASSERT_EQ(0, h.Call("source", kKavoGet, 0x8148, kKavoDataString, text));
    // No zero byte in all 256 means the string fills the buffer with no terminator.
    EXPECT_EQ(nullptr, std::memchr(text, 0, sizeof(text)));
    KavoListRecord list;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(0, h.ReadList("source", 0x8112, &list, &bytes));
    EXPECT_EQ(nullptr, std::memchr(bytes.data(), 0, bytes.size()));
    ASSERT_EQ(0, h.ReadList("source", 0x8117, &list, &bytes));
    EXPECT_EQ(16, +list.bytesPerElement);
    // With 16-byte elements, the second string starts at byte 16.
    EXPECT_STREQ("200", reinterpret_cast<const char*>(bytes.data() + 16));
    ASSERT_EQ(0, h.ReadList("source", 0x8113, &list, &bytes));
    EXPECT_EQ(1000u, +list.elementCount);
    EXPECT_EQ(0, bytes[999 * 256]);

    // The info request is capped at 1000 records, so the buffer stays bounded however large the
    // count is.
    std::vector<tagQzKAVOCapInfo> all(count > 1000 ? 1000 : count);
    ASSERT_EQ(0, h.Call("source", kKavoCapabilityInfo, static_cast<uint32_t>(all.size()), kKavoDataCapInfo, all.data()));
    const auto shutter = std::find_if(all.begin(), all.end(), [](const tagQzKAVOCapInfo& c) { return c.id == 0x8112; });
    ASSERT_NE(all.end(), shutter);
    EXPECT_EQ(99u, +shutter->type);
    EXPECT_EQ(nullptr, std::memchr(shutter->description, 0, sizeof(shutter->description)));
    EXPECT_EQ(1u, CountLines(m.Trace(), {"get 0x8148 11 \"", "(unterminated) -> 0"}));
}

// Parsing keeps the lines it knows and records each one it rejects as written, after dropping a
// trailing comment and carriage return and skipping blank lines. block 0, a fail for an unknown
// object, an unknown fault and chart-number 0 are rejected, while the later chart-number 12 is
// kept.
TEST(SimScenario, UnknownLinesAreReportedAndTraced)
{
    const kavosim::Scenario s = kavosim::ParseScenario(
        "profile M4H  # a comment\n\nblock 0\nfail busy nowhere get 7\nrepeat 2 source get 0x8112\nfault sideways\r\n"
        "chart-number 0\nchart-number 12\n");
    EXPECT_EQ("M4H", s.profile);
    EXPECT_EQ((std::vector<std::string>{"block 0", "fail busy nowhere get 7", "fault sideways", "chart-number 0"}),
              s.errors);
    EXPECT_EQ(12u, s.chartNumber);
    ASSERT_EQ(1u, s.repeats.size());
    EXPECT_EQ(0x8112u, s.repeats[0].call.capability);
    EXPECT_EQ(uint32_t{kKavoGet}, s.repeats[0].call.command);

    // A module given only an unknown line still opens, and traces that line with a "?".
    CSimModule sim;
    SimHost host(Bind(sim));
    sim.SetScenarioText("teleport now");
    ASSERT_EQ(0, host.OpenModule());
    EXPECT_EQ(1u, CountLines(sim.Trace(), {"scenario ? teleport now"}));
}

}  // namespace
