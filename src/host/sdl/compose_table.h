// The table of composed characters the window system's input method reads when SDL starts.
//
// Its own table, for a UTF-8 locale, is half a megabyte of text, and parsing it is a good share
// of the game's start. The edit fields take only the characters of the game's charset
// (Windows-1252), so the game gives the input method a table of the sequences that make those:
// each accented letter by its dead key and by the Compose key, the spacing accents, and the
// other characters of the charset by the Compose key. A player who chose a table (XCOMPOSEFILE,
// or ~/.XCompose) keeps it.
#pragma once

#include <string>

namespace sdl {

// The table, in the window system's format, with keysym results (right in any locale).
std::string CharsetComposeTable();

// While it lives, XCOMPOSEFILE names the charset's table, unless the player chose one; the
// environment is as it was once it is gone. Only around SDL's start: nothing else reads it.
class ComposeTableForStart {
 public:
  ComposeTableForStart();
  ~ComposeTableForStart();
  ComposeTableForStart(const ComposeTableForStart&) = delete;
  ComposeTableForStart& operator=(const ComposeTableForStart&) = delete;
  // Whether the charset's table is named.
  bool active() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The input method takes its charset from the locale it finds in the environment as SDL starts.
// Where that is plain ASCII (no LANG, or C/POSIX), the window system falls back to Latin-1, and
// the charset's characters outside it (s caron, the euro sign, the curly quotes...) could not be composed. While
// it lives, LC_ALL names the C library's UTF-8 locale in that one case; the environment is as it
// was once it is gone.
class InputMethodLocaleForStart {
 public:
  InputMethodLocaleForStart();
  ~InputMethodLocaleForStart();
  InputMethodLocaleForStart(const InputMethodLocaleForStart&) = delete;
  InputMethodLocaleForStart& operator=(const InputMethodLocaleForStart&) = delete;
  // Whether LC_ALL was set for the start.
  bool active() const { return active_; }

 private:
  bool active_ = false;
  bool hadOwn_ = false;  // LC_ALL was set before, to ownValue_
  std::string ownValue_;
};

}  // namespace sdl
