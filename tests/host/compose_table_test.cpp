// The table of composed characters SDL's input method starts with: what each sequence makes must
// be a character the edit fields take, and no sequence may be given twice or begin another (the
// input method would keep one of them, or stop at the shorter).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/fonts.h"
#include "host/sdl/compose_table.h"

namespace {

TEST(ComposeTable, EverySequenceIsItsOwnAndMakesACharacterOfTheCharset) {
  std::istringstream table(sdl::CharsetComposeTable());
  std::set<std::string> sequences;
  std::string line;
  int entries = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE(line);
    const size_t colon = line.find(" : U");
    ASSERT_NE(colon, std::string::npos);
    const uint32_t code = uint32_t(std::strtoul(line.c_str() + colon + 4, nullptr, 16));
    EXPECT_GT(host::CharsetByte(code), 0) << "a character the edit fields drop";
    EXPECT_TRUE(sequences.insert(line.substr(0, colon)).second) << "given twice";
    ++entries;
  }
  for (const std::string& s : sequences) {
    for (const std::string& other : sequences) {
      if (other != s && other.compare(0, s.size() + 1, s + " ") == 0) {
        ADD_FAILURE() << s << " begins " << other;
      }
    }
  }
  // The dead keys and the Compose key for the accented letters, and the other characters.
  for (const char* needed : {"<dead_acute> <e>", "<Multi_key> <apostrophe> <e>",
                             "<Multi_key> <e> <apostrophe>", "<dead_acute> <space>",
                             "<dead_diaeresis> <u>", "<dead_caron> <s>", "<Multi_key> <s> <s>",
                             "<Multi_key> <C> <equal>"}) {
    EXPECT_EQ(sequences.count(needed), 1u) << needed;
  }
  EXPECT_GT(entries, 0);
}

}  // namespace
