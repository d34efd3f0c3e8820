#include "platform/text_wrap.h"

#include "host/fonts.h"

namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// The length of the hard break at text[at] (0 when none): CR LF counts as one.
size_t BreakLength(const char* text, size_t length, size_t at) {
  if (at >= length) return 0;
  if (text[at] == '\r') return (at + 1 < length && text[at + 1] == '\n') ? 2 : 1;
  return text[at] == '\n' ? 1 : 0;
}

}  // namespace

std::vector<WrappedLine> WrapText(int font, const char* text, size_t length, int32_t width) {
  std::vector<WrappedLine> lines;
  if (text == nullptr) length = 0;
  std::vector<int32_t> positions;
  host::MeasureTextPositions(font, text, length, &positions);
  auto widthOf = [&](size_t from, size_t to) {  // pixels of text[from, to)
    if (to <= from) return int32_t(0);
    return positions[to - 1] - (from > 0 ? positions[from - 1] : 0);
  };
  size_t start = 0;
  for (;;) {
    size_t at = start;
    size_t breakAfterSpaces = 0;  // where a line may end (after a run of spaces), 0 none
    while (at < length && !IsBreak(text[at])) {
      if (text[at] == ' ') {
        // Spaces never push a line over: they hang at its end.
        while (at < length && text[at] == ' ') ++at;
        breakAfterSpaces = at;
        continue;
      }
      if (widthOf(start, at + 1) > width && at > start) {
        if (breakAfterSpaces > start) {
          at = breakAfterSpaces;
        }
        // Otherwise the word is broken here.
        break;
      }
      ++at;
    }
    const size_t hard = BreakLength(text, length, at);
    lines.push_back(WrappedLine{start, at - start, at + hard});
    if (hard == 0 && at >= length) break;
    start = at + hard;
    if (start >= length && hard == 0) break;
    if (start >= length) {
      // A text ending in a hard break has an empty line after it.
      lines.push_back(WrappedLine{start, 0, start});
      break;
    }
  }
  return lines;
}
