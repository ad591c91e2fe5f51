#include "tools/xscreensaver_file.h"

#include <cstddef>
#include <vector>

namespace tools {
namespace {

// XScreenSaver's own layout of a hack line: tabs to the command, the "\n" that ends the entry
// and the backslash that continues the resource.
const std::string VornelLine = "\t\t\t\t" + std::string(XScreenSaverCommand) + "\t\t\t\t    \\n\\\n";

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, stop - at));
    at = stop;
  }
  return lines;
}

// A line without its line break.
std::string_view WithoutLineBreak(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

bool ContinuesOnNextLine(std::string_view line) {
  const std::string_view bare = WithoutLineBreak(line);
  return !bare.empty() && bare.back() == '\\';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether one entry of the list runs vornel: after an optional "-" (disabled), a visual name
// with its colon ("GL:") and a quoted label, the first word, whatever folder it names.
bool RunsVornel(std::string_view entry) {
  std::size_t i = 0;
  auto skipBlanks = [&] { while (i < entry.size() && IsBlank(entry[i])) ++i; };
  skipBlanks();
  if (i < entry.size() && entry[i] == '-') ++i;
  skipBlanks();
  const std::size_t word = i;
  while (i < entry.size() && !IsBlank(entry[i]) && entry[i] != ':') ++i;
  if (i < entry.size() && entry[i] == ':') {
    ++i;
  } else {
    i = word;
  }
  skipBlanks();
  if (i < entry.size() && entry[i] == '"') {
    const std::size_t close = entry.find('"', i + 1);
    i = close == std::string_view::npos ? entry.size() : close + 1;
    skipBlanks();
  }
  std::size_t end = i;
  while (end < entry.size() && !IsBlank(entry[end])) ++end;
  std::string_view program = entry.substr(i, end - i);
  if (const std::size_t slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
  return program == "vornel";
}

// The resource's value, its continuation lines joined, split at its "\n" separators.
bool ListsVornel(const std::vector<std::string_view>& lines, std::size_t first, std::size_t last,
                 std::size_t valueAt) {
  std::string value;
  for (std::size_t k = first; k <= last; ++k) {
    std::string_view bare = WithoutLineBreak(lines[k]);
    if (k == first) bare.remove_prefix(valueAt);
    if (!bare.empty() && bare.back() == '\\') bare.remove_suffix(1);
    value += bare;
  }
  std::size_t at = 0;
  for (;;) {
    const std::size_t sep = value.find("\\n", at);
    if (RunsVornel(std::string_view(value).substr(at, sep == std::string::npos ? std::string::npos : sep - at))) {
      return true;
    }
    if (sep == std::string::npos) return false;
    at = sep + 2;
  }
}

// Where the resource named name (with the colon) starts among the lines, and its last line.
struct Resource {
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t ValueAt = 0;  ///< in the first line, just after the colon
};

std::optional<Resource> FindResource(const std::vector<std::string_view>& lines, std::string_view name) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (line.substr(i, name.size()) != name) continue;
    Resource r{k, k, i + name.size()};
    while (r.Last + 1 < lines.size() && ContinuesOnNextLine(lines[r.Last])) ++r.Last;
    return r;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProgramsEdit> AddToPrograms(std::string_view text, std::string_view defaults) {
  const std::vector<std::string_view> lines = Lines(text);
  std::string out;
  if (const auto r = FindResource(lines, "programs:")) {
    if (ListsVornel(lines, r->First, r->Last, r->ValueAt)) return ProgramsEdit{std::string(text), false};
    for (std::size_t k = 0; k < r->First; ++k) out += lines[k];
    // The name's line ends in a backslash and holds no entry (XScreenSaver's own layout): the
    // new line goes just after it. Otherwise the name gets a line of its own, and what followed
    // it moves to the next line.
    std::string_view first = lines[r->First];
    const std::string_view value = WithoutLineBreak(first).substr(r->ValueAt);
    std::size_t blank = 0;
    while (blank < value.size() && IsBlank(value[blank])) ++blank;
    if (value.substr(blank) == "\\") {
      out += first;
      out += VornelLine;
    } else {
      out += std::string(WithoutLineBreak(first).substr(0, r->ValueAt)) + "\t\t\t\t\t\t\t\t      \\\n";
      out += VornelLine;
      out += "\t\t\t\t" + std::string(value.substr(blank)) + "\n";
    }
    for (std::size_t k = r->First + 1; k < lines.size(); ++k) out += lines[k];
    return ProgramsEdit{out, true};
  }
  // No list of the user's: XScreenSaver runs its defaults' one, which is copied here with Vornel
  // in front, so that every hack the user had stays.
  const std::vector<std::string_view> defaultLines = Lines(defaults);
  const auto d = FindResource(defaultLines, "*programs:");
  if (!d) return std::nullopt;
  out = std::string(text);
  if (!out.empty() && out.back() != '\n') out += '\n';
  // The app-defaults file names it "*programs:"; the user's file, "programs:".
  const std::string_view first = WithoutLineBreak(defaultLines[d->First]);
  const std::string_view value = first.substr(d->ValueAt);
  out += "programs:\t\t\t\t\t\t\t\t      \\\n";
  out += VornelLine;
  std::size_t blank = 0;
  while (blank < value.size() && IsBlank(value[blank])) ++blank;
  if (value.substr(blank) != "\\") out += "\t\t\t\t" + std::string(value.substr(blank)) + "\n";
  for (std::size_t k = d->First + 1; k <= d->Last; ++k) {
    out += WithoutLineBreak(defaultLines[k]);
    out += "\n";
  }
  return ProgramsEdit{out, true};
}

}  // namespace tools
