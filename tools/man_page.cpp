#include "tools/man_page.h"

#include <algorithm>
#include <cstddef>

#include "settings/option_table.h"

namespace tools {
namespace {

// What one "@WHAT(--option)@" stands for, or nothing when it names no number option.
std::optional<std::string> PlaceholderValue(std::string_view what, std::string_view name) {
  const settings::OptionSpec* o = settings::FindOption(name);
  if (o == nullptr || !settings::TakesNumber(o->Kind)) return std::nullopt;
  if (what == "RANGE") return std::to_string(o->Low) + " to " + std::to_string(o->High);
  if (what == "DEFAULT") return std::to_string(o->DefaultNumber);
  return std::nullopt;
}

}  // namespace

FilledPage FillManPage(std::string_view source) {
  FilledPage page;
  std::size_t at = 0;
  for (std::size_t open; (open = source.find('@', at)) != std::string_view::npos;) {
    page.Text.append(source, at, open - at);
    const std::size_t end = source.find_first_of("@\n", open + 1);
    const bool closed = end != std::string_view::npos && source[end] == '@';
    const std::string_view token = source.substr(open + 1, end == std::string_view::npos ? end : end - open - 1);
    const std::size_t paren = token.find('(');
    std::optional<std::string> value;
    if (closed && paren != std::string_view::npos && token.ends_with(')')) {
      value = PlaceholderValue(token.substr(0, paren), token.substr(paren + 1, token.size() - paren - 2));
    }
    if (!value) {
      const long line = std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(open), '\n') + 1;
      page.Error = PlaceholderError{line, "\"@" + std::string(token) + (closed ? "@" : "") +
                                              "\" is not @RANGE(--option)@ or @DEFAULT(--option)@ of a number option"};
      return page;
    }
    page.Text += *value;
    at = end + 1;
  }
  page.Text.append(source, at);
  return page;
}

}  // namespace tools
