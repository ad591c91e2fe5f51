// Prints a version record (a VS_VERSIONINFO resource, as wrestool extracts it raw) as lines of
// text: the fixed part's versions and file type, every string with its block, and the
// translations. Reads standard input. Built and run on the build machine by the file check.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

unsigned U16(const Bytes& b, std::size_t at) { return at + 1 < b.size() ? b[at] | (b[at + 1] << 8) : 0; }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16); }
std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// UTF-16 up to a terminating zero (ASCII is all a version record here holds); *end is set past it.
std::string Utf16z(const Bytes& b, std::size_t at, std::size_t limit, std::size_t* end) {
  std::string s;
  while (at + 1 < limit) {
    const unsigned c = U16(b, at);
    at += 2;
    if (c == 0) break;
    s += c < 0x80 ? static_cast<char>(c) : '?';
  }
  if (end != nullptr) *end = at;
  return s;
}

struct Node {
  std::size_t Start, End, ValueStart;
  unsigned ValueLength, Type;
  std::string Key;
};

Node ReadNode(const Bytes& b, std::size_t at) {
  Node n{};
  n.Start = at;
  n.End = at + U16(b, at);
  n.ValueLength = U16(b, at + 2);
  n.Type = U16(b, at + 4);
  std::size_t keyEnd = 0;
  n.Key = Utf16z(b, at + 6, n.End, &keyEnd);
  n.ValueStart = Align4(keyEnd);
  return n;
}

// The children of a node begin after its value.
std::size_t ChildrenStart(const Node& n, std::size_t valueBytes) { return Align4(n.ValueStart + valueBytes); }

}  // namespace

int main() {
  const Bytes b((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (b.size() < 6) {
    std::fprintf(stderr, "no version record\n");
    return 1;
  }
  const Node root = ReadNode(b, 0);
  std::printf("root %s\n", root.Key.c_str());
  if (root.ValueLength >= 52 && U32(b, root.ValueStart) == 0xFEEF04BD) {
    const std::size_t f = root.ValueStart;
    std::printf("fixed file %u.%u.%u.%u product %u.%u.%u.%u type %u\n", U16(b, f + 10), U16(b, f + 8),
                U16(b, f + 14), U16(b, f + 12), U16(b, f + 18), U16(b, f + 16), U16(b, f + 22), U16(b, f + 20),
                static_cast<unsigned>(U32(b, f + 36)));
  }
  for (std::size_t at = ChildrenStart(root, root.ValueLength); at < root.End;) {
    const Node info = ReadNode(b, at);
    if (info.End <= at) break;
    for (std::size_t t = ChildrenStart(info, info.Type == 1 ? info.ValueLength * 2 : info.ValueLength); t < info.End;) {
      const Node table = ReadNode(b, t);
      if (table.End <= t) break;
      if (info.Key == "StringFileInfo") {
        for (std::size_t s = ChildrenStart(table, 0); s < table.End;) {
          const Node str = ReadNode(b, s);
          if (str.End <= s) break;
          // The value's length counts UTF-16 units, with the terminating zero where there is one.
          const std::string value = Utf16z(b, str.ValueStart, str.ValueStart + 2 * str.ValueLength, nullptr);
          std::printf("string %s %s=%s\n", table.Key.c_str(), str.Key.c_str(), value.c_str());
          s = Align4(str.End);
        }
      } else if (info.Key == "VarFileInfo") {
        for (std::size_t v = table.ValueStart; v + 3 < table.ValueStart + table.ValueLength; v += 4)
          std::printf("translation %s %04X %u\n", table.Key.c_str(), U16(b, v), U16(b, v + 2));
      }
      t = Align4(table.End);
    }
    at = Align4(info.End);
  }
  return 0;
}
