#pragma once
// The manual page from its source: the numbers it quotes from the table of options are filled
// in by the build, so the page cannot drift from the program.

#include <optional>
#include <string>
#include <string_view>

namespace tools {

/// A placeholder that names no number option: its line (from 1) and what is wrong with it.
struct PlaceholderError {
  long Line = 0;
  std::string Message;
};

/// The page, or the first placeholder that cannot be filled.
struct FilledPage {
  std::string Text;
  std::optional<PlaceholderError> Error;
};

/// Replaces every "@RANGE(--option)@" and "@DEFAULT(--option)@" of a number option by the
/// table's range ("2 to 200") or default. Every "@" opens a placeholder that ends at the next
/// "@" on its line: the page has no other use for the character, so a misspelt one is an error
/// rather than text that reaches the reader.
FilledPage FillManPage(std::string_view source);

}  // namespace tools
