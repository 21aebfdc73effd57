// The device: which addresses may be opened, reachability, vibration, the cache folder and the
// analytics files.
#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/device/service_settings.h"
#include "platform/settings/settings.h"
#include "support/engine_fixture.h"

namespace ob::test {
namespace {

// Drives the device through the static Device, Analytics and Settings calls, then checks the
// outcome on the DeviceSystem the fixture holds, in the warning count or on disk. Every test gets
// its own temporary folder, shared by the settings, the analytics files and, two levels down, the
// cache, so nothing carries over from one test to the next. Members are built in declaration order
// and before the constructor body, so the folder must stay first and the systems exist by the time
// the engine is given their addresses. Address and analytics failures run as tables of cases, each
// row with a fresh fixture.
class DeviceTest : public EngineTest {
 protected:
  DeviceTest() {
    engine.addSystem(&settings);
    engine.addSystem(&device);
  }
  std::string folder = makeTempDir();
  SettingsSystem settings{folder};
  // Neither level of the cache path exists yet; the test of its first use depends on that.
  DeviceSystem device{{.headless = true, .dataFolder = folder, .cacheFolder = folder + "/cache/outbreak"}};
};

struct AddressCase {
  const char* name;
  const char* address;
  bool opened;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

// Each refused row breaks one rule: the scheme is compared whole, so "httpsx" fails, but without
// regard to case; something must follow the colon; and a blank or line break at the start or
// inside refuses the address.
const AddressCase kAddressCases[] = {
    {"Https", "https://play.google.com/store/apps/details?id=com.outbreak.game", true},
    {"Market", "market://details?id=com.outbreak.game", true},
    {"SchemeInCapitals", "HTTPS://example.org/", true},
    {"PlainHttp", "http://example.org/", false},
    {"LocalFile", "file:///etc/passwd", false},
    {"Script", "javascript:alert(1)", false},
    {"SchemeOnly", "https:", false},
    {"Empty", "", false},
    {"LeadingBlank", " https://example.org/", false},
    {"BlankInside", "https://example.org/ --option", false},
    {"LineBreakInside", "https://example.org/\n;reboot", false},
    {"SchemeLookalike", "httpsx://example.org/", false},
};

class AddressTest : public DeviceTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, OnlyHttpsAndMarketAddressesAreOpened) {
  const AddressCase& c = GetParam();
  // The count runs on across tests in one process, so only the difference from here is compared.
  const int warnings = log::warningCount();
  EXPECT_EQ(Device::openUrl(c.address), c.opened);
  EXPECT_EQ(device.openedAddresses().size(), c.opened ? 1u : 0u);
  EXPECT_EQ(log::warningCount() - warnings, c.opened ? 0 : 1) << "a refusal is one warning";
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The store's address as its web page, where the browser has no store app to hand it to.
TEST(WebStoreAddressTest, StoreAddressesBecomeTheStoresWebPages) {
  // "search" goes straight under /store/, while "details" and "dev" go under /store/apps/. The
  // slashes after "market:" are optional and the scheme may be in capitals.
  const struct {
    const char* market;
    const char* web;
  } cases[] = {
      {"market://details?id=com.outbreak.game", "https://play.google.com/store/apps/details?id=com.outbreak.game"},
      {"MARKET://details?id=a.b", "https://play.google.com/store/apps/details?id=a.b"},
      {"market:details?id=a.b", "https://play.google.com/store/apps/details?id=a.b"},
      {"market://search?q=zombies", "https://play.google.com/store/search?q=zombies"},
      {"market://dev?id=123", "https://play.google.com/store/apps/dev?id=123"},
  };
  for (const auto& c : cases) {
    const std::string web = webStoreAddress(c.market);
    EXPECT_EQ(web, c.web) << c.market;
    // The rewritten address has to pass the address check too, or the browser would be handed
    // something the device refuses.
    EXPECT_TRUE(isSafeAddress(web)) << c.market;
  }
}

// The expected value is asked of the machine, so the test holds with or without a network. Setting
// the key back to "0" shows that its value counts, not merely its presence.
TEST_F(DeviceTest, ReachabilityFollowsTheNetworkUnlessForcedOff) {
  EXPECT_EQ(Device::networkReachable(), anyNetworkInterfaceUp());
  Settings::setString(services::kForceOffline.key, "1");
  EXPECT_FALSE(Device::networkReachable());
  Settings::setString(services::kForceOffline.key, "0");
  EXPECT_EQ(Device::networkReachable(), anyNetworkInterfaceUp());
}

// This second device is never added to the engine, so it is asked directly rather than through
// Device. Assuming the network up takes the machine's own interfaces out of the answer, leaving
// the forced-off setting as the one thing that changes it.
TEST_F(DeviceTest, AssumedNetworkIsReachableHeadlessUntilForcedOff) {
  DeviceSystem assumed{{.headless = true, .dataFolder = folder, .cacheFolder = {}, .networkAssumedUp = true}};
  EXPECT_TRUE(assumed.networkReachable());
  Settings::setString(services::kForceOffline.key, "1");
  EXPECT_FALSE(assumed.networkReachable());
}

TEST_F(DeviceTest, VibrationIsRecordedAndQuitEndsTheRun) {
  Device::vibrate();
  Device::vibrate();
  EXPECT_EQ(device.vibrations(), 2);
  EXPECT_FALSE(engine.quitRequested());
  Device::quit();
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(DeviceTest, CacheFolderIsMadeOnFirstUse) {
  const std::string expected = folder + "/cache/outbreak";
  // Building the device must not make the folder; the call below makes both missing levels.
  EXPECT_FALSE(std::filesystem::exists(expected));
  EXPECT_EQ(Device::temporaryCachePath(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST_F(DeviceTest, WriteFileReplacesAndReportsFailure) {
  const std::string path = folder + "/file.bin";
  // The longer content goes first: a write that did not truncate would leave 4 bytes in the file
  // instead of 1.
  const std::vector<std::uint8_t> longer{1, 2, 3, 4}, shorter{9};
  ASSERT_TRUE(Device::writeFile(path, longer));
  ASSERT_TRUE(Device::writeFile(path, shorter));
  EXPECT_EQ(std::filesystem::file_size(path), 1u);
  // A missing parent folder is not made on the way; the write returns false.
  EXPECT_FALSE(Device::writeFile(folder + "/missing/file.bin", shorter));
}

// Parses each line as a JSON document of its own, so an event spread over two lines, or a blank
// line, throws and fails the test. A file that is missing gives an empty list.
std::vector<nlohmann::json> readLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST_F(DeviceTest, EachAnalyticsServiceAppendsOneJsonLinePerEvent) {
  Analytics::logEvent("Menu");
  Analytics::recordCustomEvent("Player Dead");
  Analytics::recordCustomEvent("Kills => 12");
  // The quote and the backslash must be escaped in the file for this line to parse and give the
  // same text back.
  Analytics::logEvent("Quote \" and \\ stay text");
  const auto events = readLines(folder + "/" + std::string(Analytics::kEventsFile));
  const auto custom = readLines(folder + "/" + std::string(Analytics::kCustomFile));
  // The sizes are asserted before the indexing below, which would otherwise read past the end.
  ASSERT_EQ(events.size(), 2u);
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(events[0]["event"], "Menu");
  EXPECT_EQ(events[1]["event"], "Quote \" and \\ stay text");
  EXPECT_EQ(custom[0]["event"], "Player Dead");
  EXPECT_EQ(custom[1]["event"], "Kills => 12");
  for (const auto& e : events) EXPECT_TRUE(e["time"].is_string() && e["time"].get<std::string>().ends_with("Z"));
}

// A folder the analytics files cannot be written to fails every event: one warning for the run
// of failures, not one an event; once the files can be written again, events are kept again.
struct AnalyticsFailureCase {
  const char* name;
  void (*spoil)(const std::string& folder);    // Makes both files fail to be written
  // Leaves both files absent rather than restored, so the next event starts a new one.
  void (*mend)(const std::string& folder);
};
void PrintTo(const AnalyticsFailureCase& c, std::ostream* os) { *os << c.name; }

class AnalyticsFailureTest : public DeviceTest, public ::testing::WithParamInterface<AnalyticsFailureCase> {};

TEST_P(AnalyticsFailureTest, WarnsOnceUntilItCanWriteAgain) {
  const AnalyticsFailureCase& c = GetParam();
  c.spoil(folder);
  const int warnings = log::warningCount();
  // 80 failed events over both services, which share the single warning expected below.
  for (int i = 0; i < 40; ++i) {
    Analytics::logEvent("Menu");
    Analytics::recordCustomEvent("Kills => 1");
  }
  EXPECT_EQ(log::warningCount(), warnings + 1);
  c.mend(folder);
  Analytics::logEvent("Menu");
  Analytics::recordCustomEvent("Kills => 2");
  // One line each: the events that failed were dropped, not held back and written once the files
  // could be made again.
  EXPECT_EQ(readLines(folder + "/" + std::string(Analytics::kEventsFile)).size(), 1u);
  EXPECT_EQ(readLines(folder + "/" + std::string(Analytics::kCustomFile)).size(), 1u);
  // The successful writes ended the first run of failures, so these two failed events add one
  // warning, for a total of two.
  c.spoil(folder);
  Analytics::logEvent("Menu");
  Analytics::logEvent("Menu");
  EXPECT_EQ(log::warningCount(), warnings + 2) << "a new run of failures is told again";
  c.mend(folder);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture; they get the full path
// as their argument instead.
void forBothFiles(const std::string& folder, void (*act)(const std::filesystem::path&)) {
  for (std::string_view file : {Analytics::kEventsFile, Analytics::kCustomFile}) act(std::filesystem::path(folder) / file);
}

// The two rows fail at different moments: a folder in the file's place cannot be opened for
// writing, while the full disk lets the file open and then refuses the data. A check of the
// opening alone would miss the second.
const AnalyticsFailureCase kAnalyticsFailureCases[] = {
    {"FilesAreFolders",
     [](const std::string& f) { forBothFiles(f, [](const std::filesystem::path& p) { std::filesystem::remove(p), std::filesystem::create_directory(p); }); },
     [](const std::string& f) { forBothFiles(f, [](const std::filesystem::path& p) { std::filesystem::remove(p); }); }},
    {"FullDisk",
     [](const std::string& f) {
       // The old file is removed first because a symlink cannot be made over an existing path;
       // removing a missing one does no harm. Mending removes the link, not /dev/full itself.
       forBothFiles(f, [](const std::filesystem::path& p) { std::filesystem::remove(p), std::filesystem::create_symlink("/dev/full", p); });
     },
     [](const std::string& f) { forBothFiles(f, [](const std::filesystem::path& p) { std::filesystem::remove(p); }); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, AnalyticsFailureTest, ::testing::ValuesIn(kAnalyticsFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ob::test
