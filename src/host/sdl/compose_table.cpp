/*
 * Builds a small Compose table as text and arranges the environment so that the input method picks
 * it up. Static tables of accents, letters and symbols are expanded into lines of key names with a
 * Unicode result. One guard object writes that text to an in-memory file and points XCOMPOSEFILE
 * at it; the other sets LC_ALL to a UTF-8 locale when the environment's is ASCII. Both act in the
 * constructor and undo it in the destructor, so they must be alive while the input method starts.
 */
#include "host/sdl/compose_table.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace sdl {
namespace {

// An accent: its dead key, and the key that stands for it after the Compose key.
struct Accent {
  char mark;
  const char* dead;
  const char* key;
  uint32_t alone;    // what the dead key gives before a space
  uint32_t doubled;  // and pressed twice
  bool eitherOrder;  // the Compose key takes the letter before the accent too
};

// Windows-1252 has no spacing caron, so that row holds zeros and gets no entries for space or a
// double press.
constexpr Accent kAccents[] = {
    {'`', "dead_grave", "grave", 0x60, 0x60, true},
    {'\'', "dead_acute", "apostrophe", 0x27, 0xB4, true},
    {'^', "dead_circumflex", "asciicircum", 0x5E, 0x5E, true},
    {'~', "dead_tilde", "asciitilde", 0x7E, 0x7E, true},
    {'"', "dead_diaeresis", "quotedbl", 0x22, 0xA8, true},
    {'o', "dead_abovering", "o", 0xB0, 0xB0, false},
    {',', "dead_cedilla", "comma", 0xB8, 0xB8, true},
    {'v', "dead_caron", "c", 0, 0, false},
};

// The charset's accented letters: the character, its accent, its letter.
struct Letter {
  // The Unicode code point, not the Windows-1252 byte: S with caron is 0x160 here, not 0x8A.
  uint32_t code;
  char mark;
  char base;
};

constexpr Letter kLetters[] = {
    {0xC0, '`', 'A'}, {0xC1, '\'', 'A'}, {0xC2, '^', 'A'}, {0xC3, '~', 'A'}, {0xC4, '"', 'A'},
    {0xC5, 'o', 'A'}, {0xC7, ',', 'C'}, {0xC8, '`', 'E'}, {0xC9, '\'', 'E'}, {0xCA, '^', 'E'},
    {0xCB, '"', 'E'}, {0xCC, '`', 'I'}, {0xCD, '\'', 'I'}, {0xCE, '^', 'I'}, {0xCF, '"', 'I'},
    {0xD1, '~', 'N'}, {0xD2, '`', 'O'}, {0xD3, '\'', 'O'}, {0xD4, '^', 'O'}, {0xD5, '~', 'O'},
    {0xD6, '"', 'O'}, {0xD9, '`', 'U'}, {0xDA, '\'', 'U'}, {0xDB, '^', 'U'}, {0xDC, '"', 'U'},
    {0xDD, '\'', 'Y'}, {0xE0, '`', 'a'}, {0xE1, '\'', 'a'}, {0xE2, '^', 'a'}, {0xE3, '~', 'a'},
    {0xE4, '"', 'a'}, {0xE5, 'o', 'a'}, {0xE7, ',', 'c'}, {0xE8, '`', 'e'}, {0xE9, '\'', 'e'},
    {0xEA, '^', 'e'}, {0xEB, '"', 'e'}, {0xEC, '`', 'i'}, {0xED, '\'', 'i'}, {0xEE, '^', 'i'},
    {0xEF, '"', 'i'}, {0xF1, '~', 'n'}, {0xF2, '`', 'o'}, {0xF3, '\'', 'o'}, {0xF4, '^', 'o'},
    {0xF5, '~', 'o'}, {0xF6, '"', 'o'}, {0xF9, '`', 'u'}, {0xFA, '\'', 'u'}, {0xFB, '^', 'u'},
    {0xFC, '"', 'u'}, {0xFD, '\'', 'y'}, {0xFF, '"', 'y'}, {0x178, '"', 'Y'}, {0x160, 'v', 'S'},
    {0x161, 'v', 's'}, {0x17D, 'v', 'Z'}, {0x17E, 'v', 'z'},
};

// The charset's other characters made with the Compose key and two more keys.
struct Symbol {
  uint32_t code;
  const char* first;
  const char* second;
};

constexpr Symbol kSymbols[] = {
    {0xDF, "s", "s"},          {0xE6, "a", "e"},          {0xC6, "A", "E"},
    {0xF8, "o", "slash"},      {0xD8, "O", "slash"},      {0x153, "o", "e"},
    {0x152, "O", "E"},         {0xF0, "d", "minus"},      {0xD0, "D", "minus"},
    {0xFE, "t", "h"},          {0xDE, "T", "H"},          {0xA1, "exclam", "exclam"},
    {0xBF, "question", "question"}, {0xAB, "less", "less"}, {0xBB, "greater", "greater"},
    {0x2039, "period", "less"}, {0x203A, "period", "greater"}, {0xA3, "L", "minus"},
    {0xA5, "Y", "equal"},      {0x20AC, "C", "equal"},    {0xA2, "c", "slash"},
    {0xA4, "o", "x"},          {0xA9, "o", "c"},          {0xAE, "o", "r"},
    {0x2122, "T", "M"},        {0xB0, "o", "o"},          {0xB1, "plus", "minus"},
    {0xB5, "m", "u"},          {0xB6, "P", "exclam"},     {0xA7, "s", "o"},
    {0xBC, "1", "4"},          {0xBD, "1", "2"},          {0xBE, "3", "4"},
    {0xB9, "asciicircum", "1"}, {0xB2, "asciicircum", "2"}, {0xB3, "asciicircum", "3"},
    {0xAA, "a", "underscore"}, {0xBA, "o", "underscore"}, {0xAC, "minus", "comma"},
    {0xD7, "x", "x"},          {0xF7, "colon", "minus"},  {0x201C, "less", "quotedbl"},
    {0x201D, "greater", "quotedbl"}, {0x2018, "less", "apostrophe"},
    {0x2019, "greater", "apostrophe"}, {0x201E, "comma", "quotedbl"},
    {0x201A, "comma", "apostrophe"}, {0x2026, "period", "period"}, {0x2022, "period", "equal"},
    {0x2030, "percent", "o"},
};

// Null for an unknown mark. CharsetComposeTable uses the result unchecked, so each mark in
// kLetters needs its row in kAccents.
const Accent* AccentOf(char mark) {
  for (const Accent& a : kAccents) {
    if (a.mark == mark) return &a;
  }
  return nullptr;
}

// Appends one sequence: the keys dead_acute and e with code 0xE9 give "<dead_acute> <e> : U00E9".
// The buffer holds even eight hex digits.
void Line(std::string* out, std::initializer_list<const char*> keys, uint32_t code) {
  for (const char* k : keys) out->append("<").append(k).append("> ");
  char result[16];
  std::snprintf(result, sizeof result, ": U%04X\n", unsigned(code));
  out->append(result);
}

// Whether the player has a table of their own.
bool PlayerChoseTable() {
  // A variable that is set but empty counts as a choice too.
  if (std::getenv("XCOMPOSEFILE") != nullptr) return true;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return false;
  struct stat info {};
  return stat((std::string(home) + "/.XCompose").c_str(), &info) == 0;
}

}  // namespace

std::string CharsetComposeTable() {
  std::string out = "# The characters the edit fields take, by dead keys and the Compose key.\n";
  // An e with acute gives three lines: the dead key, then Compose with the accent first and with
  // the letter first. An a with ring gives two.
  for (const Letter& l : kLetters) {
    const Accent* a = AccentOf(l.mark);
    // A plain Latin letter is its own key name, so a one-character string is enough.
    const char base[2] = {l.base, '\0'};
    Line(&out, {a->dead, base}, l.code);
    Line(&out, {"Multi_key", a->key, base}, l.code);
    if (a->eitherOrder) Line(&out, {"Multi_key", base, a->key}, l.code);
  }
  for (const Accent& a : kAccents) {
    if (a.alone == 0) continue;
    Line(&out, {a.dead, "space"}, a.alone);
    Line(&out, {a.dead, a.dead}, a.doubled);
  }
  for (const Symbol& s : kSymbols) Line(&out, {"Multi_key", s.first, s.second}, s.code);
  return out;
}

// Leaves fd_ at -1 unless the table is completely written and named, so the destructor undoes only
// what was really done.
ComposeTableForStart::ComposeTableForStart() {
  if (PlayerChoseTable()) return;
  const int fd = memfd_create("compose", MFD_CLOEXEC);
  if (fd < 0) return;
  const std::string table = CharsetComposeTable();
  const char* at = table.data();
  size_t left = table.size();
  // A write may take only part of the text. One that fails leaves `left` above zero, and the table
  // is then dropped below.
  while (left > 0) {
    const ssize_t n = write(fd, at, left);
    if (n <= 0) break;
    at += n;
    left -= size_t(n);
  }
  // Opening this path starts reading at offset 0, so the descriptor needs no rewind after the
  // writes. It must stay open for as long as the path is in use.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (left != 0 || setenv("XCOMPOSEFILE", path.c_str(), 1) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

ComposeTableForStart::~ComposeTableForStart() {
  if (fd_ < 0) return;
  // The constructor names a table only when the variable was not set, so removing it restores the
  // earlier state.
  unsetenv("XCOMPOSEFILE");
  close(fd_);
}

namespace {

// Whether a locale of that name, "" for the environment's, has the given character set.
bool LocaleCodesetIs(const char* name, const char* codeset) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t(0));
  if (locale == locale_t(0)) return false;
  // Compared before freelocale, since the name may belong to the locale object.
  const bool same = std::strcmp(nl_langinfo_l(CODESET, locale), codeset) == 0;
  freelocale(locale);
  return same;
}

// A locale the environment names but the C library lacks is taken as C, as the window system
// takes it.
bool EnvironmentLocaleIsAscii() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  if (locale == locale_t(0)) return true;
  freelocale(locale);
  // This is glibc's name for plain ASCII, the character set of its C and POSIX locales.
  return LocaleCodesetIs("", "ANSI_X3.4-1968");
}

}  // namespace

InputMethodLocaleForStart::InputMethodLocaleForStart() {
  // Without an installed C.UTF-8 there is nothing better to switch to, and the environment stays
  // untouched.
  if (!EnvironmentLocaleIsAscii() || !LocaleCodesetIs("C.UTF-8", "UTF-8")) return;
  // LC_ALL overrides LC_CTYPE and LANG, so it is the one variable to change. Its old value is
  // copied because setenv may invalidate the pointer from getenv.
  if (const char* own = std::getenv("LC_ALL")) {
    hadOwn_ = true;
    ownValue_ = own;
  }
  active_ = setenv("LC_ALL", "C.UTF-8", 1) == 0;
}

InputMethodLocaleForStart::~InputMethodLocaleForStart() {
  if (!active_) return;
  // An LC_ALL that was set but empty comes back as empty; hadOwn_ tells that case from one that
  // was not set.
  if (hadOwn_) {
    setenv("LC_ALL", ownValue_.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace sdl
