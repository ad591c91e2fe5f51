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

// Where the resource named name (with the colon) starts among the lines, and its last line.
struct Resource {
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t ValueAt = 0;  ///< in the first line, just after the colon
};

// The resource's value: what follows its colon, its continuation lines joined.
std::string Value(const std::vector<std::string_view>& lines, const Resource& r) {
  std::string value;
  for (std::size_t k = r.First; k <= r.Last; ++k) {
    std::string_view bare = WithoutLineBreak(lines[k]);
    if (k == r.First) bare.remove_prefix(r.ValueAt);
    if (!bare.empty() && bare.back() == '\\') bare.remove_suffix(1);
    value += bare;
  }
  return value;
}

// The resource's value split at its "\n" separators, without the entries that hold only
// blanks: XScreenSaver skips those as it reads the list.
std::vector<std::string> Entries(const std::vector<std::string_view>& lines, const Resource& r) {
  const std::string value = Value(lines, r);
  std::vector<std::string> entries;
  std::size_t at = 0;
  for (;;) {
    const std::size_t sep = value.find("\\n", at);
    const std::string entry = value.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
    if (entry.find_first_not_of(" \t") != std::string::npos) entries.push_back(entry);
    if (sep == std::string::npos) return entries;
    at = sep + 2;
  }
}

// Every resource named name (with the colon), each with its continuation lines; a line that
// continues another resource is no resource's name, whatever it begins with.
std::vector<Resource> FindResources(const std::vector<std::string_view>& lines, std::string_view name) {
  std::vector<Resource> found;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::size_t last = k;
    while (last + 1 < lines.size() && ContinuesOnNextLine(lines[last])) ++last;
    std::string_view line = lines[k];
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (line.substr(i, name.size()) == name) found.push_back(Resource{k, last, i + name.size()});
    k = last;
  }
  return found;
}

std::optional<Resource> FindResource(const std::vector<std::string_view>& lines, std::string_view name) {
  const std::vector<Resource> found = FindResources(lines, name);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::optional<int> IndexOfVornel(const std::vector<std::string_view>& lines) {
  const auto r = FindResource(lines, "programs:");
  if (!r) return std::nullopt;
  const std::vector<std::string> entries = Entries(lines, *r);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (RunsVornel(entries[k])) return static_cast<int>(k);
  }
  return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<ProgramsEdit> AddToPrograms(std::string_view text, std::string_view defaults) {
  const std::vector<std::string_view> lines = Lines(text);
  std::string out;
  if (const auto r = FindResource(lines, "programs:")) {
    if (IndexOfVornel(lines)) return ProgramsEdit{std::string(text), false};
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

std::optional<int> VornelIndex(std::string_view text) { return IndexOfVornel(Lines(text)); }

std::optional<ProgramsEdit> SelectVornel(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  const auto index = IndexOfVornel(lines);
  if (!index) return std::nullopt;
  const std::size_t list = FindResource(lines, "programs:")->First;
  struct Wanted {
    std::string_view Name;
    std::string Value;
    std::vector<Resource> Found;
  };
  Wanted wanted[] = {{"mode:", "one", {}}, {"selected:", std::to_string(*index), {}}};
  // The file is read top to bottom and a later line wins, so every line of each is set, not
  // only the first; one that is missing goes before the list, where XScreenSaver writes it.
  std::vector<std::string> replaced(lines.size());
  std::vector<bool> dropped(lines.size(), false);
  std::string before;
  bool changed = false;
  for (Wanted& w : wanted) {
    w.Found = FindResources(lines, w.Name);
    if (w.Found.empty()) {
      before += std::string(w.Name) + "\t\t" + w.Value + "\n";
      changed = true;
    }
    for (const Resource& r : w.Found) {
      if (Trimmed(Value(lines, r)) == w.Value) continue;
      // The name as written (its indentation too), then XScreenSaver's own layout.
      replaced[r.First] = std::string(WithoutLineBreak(lines[r.First]).substr(0, r.ValueAt)) + "\t\t" + w.Value + "\n";
      for (std::size_t k = r.First + 1; k <= r.Last; ++k) dropped[k] = true;
      changed = true;
    }
  }
  if (!changed) return ProgramsEdit{std::string(text), false};
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k == list) out += before;
    if (dropped[k]) continue;
    out += replaced[k].empty() ? std::string(lines[k]) : replaced[k];
  }
  return ProgramsEdit{out, true};
}

}  // namespace tools
