/*
 * Pairs a constant table of map places with the one routine that unpacks its shorthand. An entry
 * keeps its map objects as a single abbreviated string, and PlaceItems reads that string word by
 * word, carrying the last four-letter prefix forward to the bare numbers after it. The result is a
 * fresh vector built on each call; the table is never changed and nothing is cached, so calls may
 * come in any order.
 */
#include "editor/place_table.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

// The initialisers must match kPlaceCount: one too many does not compile, while one too few leaves
// a zeroed last entry whose name and items are null, and PlaceItems cannot read a null string.
const TheatrePlace kTheatrePlaces[kPlaceCount] = {
    {0, 0, 0, "", 0, PlaceType::TargetArea, 0, ""},
    {0, 0, 0, "U.S.S. Enterprise", 1, PlaceType::Carrier, 0, "CARR"},
    {61583, 255364, 0, "Tarsley airbase", 1, PlaceType::Airbase, 1498, "BLDG57"},
    {-233232, 164820, 0, "Brennick airbase", 1, PlaceType::Airbase, 1493, "BLDG54"},
    {-203054, 55584, 0, "Ostmar International", 1, PlaceType::Airbase, 1492, "BLDG53"},
    {-236235, 566845, 0, "Varro Ridge airbase", 0, PlaceType::Airbase, 1497, "BLDG78"},
    {-363750, 202284, 0, "Pellith airbase", 0, PlaceType::Airbase, 1496, "BLDG67"},
    {-183962, 293600, 0, "Dunmere airbase", 0, PlaceType::Airbase, 1495, "BLDG74"},
    {36466, 393953, 0, "Astel Ford airbase", 0, PlaceType::Airbase, 1494, "BLDG55"},
    {-188747, 83285, 0, "Skarra Isle bridge", 1, PlaceType::Bridge, 0, "BLDG97 98 99"},
    {-145323, 69805, 0, "Ostmar bridge", 1, PlaceType::Bridge, 0, "BLDG48 49"},
    {28382, 255570, 0, "Merrow bridge", 1, PlaceType::Bridge, 0, "BLDG92 93"},
    {-195980, 363288, 0, "Tolvane bridge", 0, PlaceType::Bridge, 0, "BLDG94 95 96"},
    {8000, 350200, 1, "Enemy railyard #2", 0, PlaceType::TargetArea, 1465, "BLDG01 02 05 06 09 11 12 13 14 15"},
    {160400, 358900, 2, "Enemy fuel depot", 0, PlaceType::TargetArea, 1466, "BLDG00 02 09"},
    {-45500, 392200, 4, "Enemy solar plant", 0, PlaceType::TargetArea, 0, "BLDG00 04 26 27 28 29"},
    {-184600, 340500, 5, "Enemy railyard #1", 0, PlaceType::TargetArea, 1468, "BLDG00 01 02"},
    {-131800, 433700, 6, "Enemy comm. facility", 0, PlaceType::TargetArea, 1469, "BLDG05 03 00 01 02"},
    {6900, 429000, 7, "Enemy encampment", 0, PlaceType::TargetArea, 1470, "BLDG01-08 11 21"},
    {-165800, 361000, 9, "Enemy village (Grisby)", 0, PlaceType::TargetArea, 1471, "BLDG00 01 02 03 05-10 13"},
    {-235400, 361400, 10, "Enemy supply depot", 0, PlaceType::TargetArea, 1472, "BLDG00 11 28 29 30 13 14 15"},
    {-393000, 300800, 12, "Enemy aircraft factory", 0, PlaceType::TargetArea, 1473, "BLDG00-09"},
    {-304400, 197300, 17, "Enemy village (Ulmet)", 0, PlaceType::TargetArea, 1474, "BLDG03 00 04 06 27 28 29 30"},
    {-378500, 219200, 19, "Enemy village (Fennick)", 0, PlaceType::TargetArea, 1475, "BLDG01 07 08 09"},
    {-76100, 669700, 21, "Enemy missile site", 0, PlaceType::TargetArea, 1476, "BLDG01 00"},
    {-174800, 518500, 25, "Enemy dam", 0, PlaceType::TargetArea, 1477, "FLOW00 FLOW01 BLDG00 01 02"},
    {-166800, 546300, 26, "Enemy nuclear plant", 0, PlaceType::TargetArea, 1478, "FLOW00 BLDG00-04"},
    {-569000, 465000, 27, "Enemy shipyard", 0, PlaceType::TargetArea, 1479, "BLDG13 15 18 00-04"},
    {-42300, 704600, 28, "Enemy space center", 0, PlaceType::TargetArea, 1480, "FLOW00 FLOW01 BLDG16 12 14 15"},
    {-148877, 82535, 0, "Friendly stadium", 1, PlaceType::FriendlySite, 1527, "BLDG47"},
    {-153671, 68392, 0, "Friendly shipyard", 1, PlaceType::FriendlySite, 1526, "BLDG58 36 37 38"},
    {-147992, 67481, 0, "Friendly factory", 1, PlaceType::TargetArea, 1524, "BLDG45 46 35 60"},
    {-144075, 80849, 0, "Downtown Ostmar", 1, PlaceType::FriendlySite, 1523, "BLDG42 43"},
    {-154200, 78000, 0, "Ostmar Muni. airport", 1, PlaceType::FriendlySite, 1525, "BLDG39 59 61"},
};

// An empty list gives an empty vector. For "FLOW00 BLDG00-04" the result is FLOW00, then BLDG00 to
// BLDG04: the second word replaces the prefix before its range is expanded.
std::vector<std::string> PlaceItems(const TheatrePlace& place) {
  std::vector<std::string> items;
  std::istringstream in(place.items);
  std::string word, prefix;
  // Pads to two digits so that a range yields the same spelling as a written number: 5 becomes
  // "05", 12 stays "12".
  auto number = [](int n) {
    std::string digits(n < 10 ? 1 : 0, '0');
    return digits += std::to_string(n);
  };
  auto joined = [](const std::string& a, const std::string& b) {
    std::string out = a;
    return out += b;
  };
  while (in >> word) {
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      // A word of four letters or fewer, such as "CARR", is a whole name; it goes out as it is and
      // leaves the prefix alone.
      if (word.size() <= 4) { items.push_back(word); continue; }
      prefix = word.substr(0, 4);
      word = word.substr(4);
    }
    const size_t dash = word.find('-');
    if (dash == std::string::npos) {
      items.push_back(joined(prefix, word));
    } else {
      // atoi reads decimal even with a leading zero, so "08" is 8. Both ends of the range are
      // included, and a range whose end is below its start adds nothing.
      const int from = std::atoi(word.substr(0, dash).c_str());
      const int to = std::atoi(word.substr(dash + 1).c_str());
      for (int n = from; n <= to; ++n) items.push_back(joined(prefix, number(n)));
    }
  }
  return items;
}
