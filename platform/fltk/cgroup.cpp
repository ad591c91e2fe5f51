#include "platform/fltk/cgroup.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace platform::fltk {
namespace {

bool HasController(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::uint64_t> LeadingNumber(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

CgroupChain CgroupChainOf(std::string_view procSelfCgroup, std::string_view controller, const std::string& cgroupRoot) {
  std::optional<std::string> v1, v2;
  for (std::size_t at = 0; at < procSelfCgroup.size();) {
    const auto end = std::min(procSelfCgroup.find('\n', at), procSelfCgroup.size());
    const std::string_view line = procSelfCgroup.substr(at, end - at);
    at = end + 1;
    // hierarchy-ID:controller-list:path
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (HasController(controllers, controller)) {
      v1 = cgroupRoot + "/" + std::string(controller) + std::string(path);
    } else if (line.substr(0, first) == "0" && controllers.empty()) {
      v2 = cgroupRoot + std::string(path);
    }
  }
  // On a hybrid system the v1 hierarchy that has the controller is the one that limits.
  CgroupChain chain;
  chain.V1 = v1.has_value();
  const std::optional<std::string>& leaf = chain.V1 ? v1 : v2;
  if (!leaf) return chain;
  const std::string top = chain.V1 ? cgroupRoot + "/" + std::string(controller) : cgroupRoot;
  std::string folder = *leaf;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (;;) {
    // The root too: inside a cgroup namespace (Docker's and Podman's default on a v2 host) the
    // root shown is the container's own cgroup and holds its limits. The host's real v2 root
    // has no limit files, so there they are simply not found.
    chain.Folders.push_back(folder);
    if (folder.size() <= top.size()) break;
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash < top.size()) break;
    folder.erase(slash);
  }
  return chain;
}

}  // namespace platform::fltk
