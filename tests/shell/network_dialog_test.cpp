// What the network session dialog takes from its fields: the host's address (numbers or a
// name, never an address no host can have) and a port outside the system's own range.
#include "shell/network_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(NetworkDialogFields, HostAddressesAreNumbersOrNamesAndNeverNoHost) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t address;
  };
  const Case cases[] = {
      {"127.0.0.1", true, 0x7F000001},
      {"  192.168.0.2 ", true, 0xC0A80002},
      {"10.1.2.3", true, 0x0A010203},
      {"", false, 0},
      {"   ", false, 0},
      {"0.0.0.0", false, 0},          // no host has it
      {"255.255.255.255", false, 0},  // everybody's
      {"256.1.1.1", false, 0},
      {"1.2.3", false, 0},            // digits and dots are never a name to look up
      {"1.2.3.4.5", false, 0},
      {"1..2.3", false, 0},
      {"host name", false, 0},
      {"-start.example", false, 0},
      {"end-.example", false, 0},
      {"a..b", false, 0},
      {"semi;colon", false, 0},
      {"../../etc/passwd", false, 0},
      {"name.invalid", false, 0},     // a name nobody knows (RFC 2606's reserved top level)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(ParseHostAddress(c.text, &address), c.ok);
    EXPECT_EQ(address, c.ok ? c.address : 0xDEADBEEF) << "a refused address is left alone";
  }
  const std::string tooLong(300, 'a');
  uint32_t address = 0;
  EXPECT_FALSE(ParseHostAddress(tooLong, &address));
  EXPECT_FALSE(ParseHostAddress(std::string(64, 'b') + ".example", &address)) << "a label over 63";
}

TEST(NetworkDialogFields, PortsRunFrom1024To65535) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t port;
  };
  const Case cases[] = {
      {"28041", true, 28041}, {"1024", true, 1024},   {"65535", true, 65535},
      {" 4000 ", true, 4000}, {"1023", false, 0},     {"65536", false, 0},
      {"0", false, 0},        {"", false, 0},         {"-5", false, 0},
      {"12a", false, 0},      {"99999999999", false, 0}, {"+2000", false, 0},
      {"00002000", false, 0},  // more digits than a port has
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint16_t port = 7;
    EXPECT_EQ(ParseSessionPort(c.text, &port), c.ok);
    EXPECT_EQ(port, c.ok ? c.port : 7);
  }
}

TEST(NetworkDialogFields, AddressesAreShownAsTheyAreTyped) {
  for (const char* text : {"127.0.0.1", "192.168.0.2", "10.200.30.4"}) {
    uint32_t address = 0;
    ASSERT_TRUE(ParseHostAddress(text, &address));
    EXPECT_EQ(FormatIpv4Address(address), text);
  }
}

}  // namespace
