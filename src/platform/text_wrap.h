// Word wrap of the multi-line edit fields and of wrapped texts, by the classic edit control's
// rules: a line breaks after a run of spaces when the next word would not fit; a word longer
// than the line is broken at the first character that no longer fits (every line holds at
// least one character); CR LF, a lone LF and a lone CR end a line wherever they stand. Spaces
// that reach past the right edge stay on their line (they show nothing there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels between an edit field's edges and its text, left and right: its lines wrap at the
// field's width less both.
constexpr int32_t kEditTextMargin = 2;

struct WrappedLine {
  size_t start;   // first byte of the line
  size_t length;  // bytes shown (the hard break that ends it is not counted)
  size_t next;    // where the next line starts (after the line's break, if any)
};

// Wraps `length` bytes of `text` into lines at most `width` pixels wide in the host font
// `font`. An empty text is one empty line; a text ending in a hard break has an empty last line.
std::vector<WrappedLine> WrapText(int font, const char* text, size_t length, int32_t width);
