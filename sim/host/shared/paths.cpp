/*
 * Settles which names a shared system may have and where its socket and lock file lie. The folder
 * is made on demand and checked each time it is asked for; the paths are then joined from folder
 * and name without further checks, so a name has to pass name_problem first.
 */
#include "host/shared/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/systems.h"

namespace zelt::sim::shared {

std::string name_problem(const std::string &name) {
  if (name == PRIVATE_SYSTEM)
    return "'private' names the boards of one process, not a shared system";
  // With no slash allowed and no leading dot, a name cannot lead out of the folder or be "." or
  // "..".
  bool ok = !name.empty() && name.size() <= NAME_MAX_LEN && name[0] != '.';
  for (const char c : name)
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
  if (ok) return "";
  return "'" + name.substr(0, NAME_MAX_LEN + 1) +
         "' is no system name (1 to 64 letters, digits, '.', '_' or '-', not starting with '.')";
}

std::string folder(std::string &why) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative XDG_RUNTIME_DIR is passed over, as the folder would then depend on the working
  // directory.
  const std::string dir = runtime && runtime[0] == '/'
                              ? std::string(runtime) + "/zelt-sim"
                              : "/tmp/zelt-sim-" + std::to_string(geteuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = dir + ": " + std::strerror(errno);
    return "";
  }
  struct stat st;
  // lstat does not follow a symbolic link, so a link in the folder's place is refused. Mode 0750
  // leaves 050 under the mask and is refused too; 0700 leaves 0.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    why = dir + " is not a folder of this user's alone (mode 0700): remove it or fix its mode";
    errno = EACCES;
    return "";
  }
  return dir;
}

namespace {
constexpr std::string_view kSocket = ".sock";
}

std::string socket_path(const std::string &folder, const std::string &name) {
  return folder + "/" + name + std::string(kSocket);
}

std::vector<std::string> socket_names(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string_view file = e->d_name;
      // A bare ".sock" has no name in front and is skipped; "lab.sock" gives "lab".
      if (file.size() <= kSocket.size() || !file.ends_with(kSocket)) continue;
      std::string name(file.substr(0, file.size() - kSocket.size()));
      if (name_problem(name).empty()) names.push_back(std::move(name));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string lock_path(const std::string &folder, const std::string &name) {
  return folder + "/" + name + ".lock";
}

}  // namespace zelt::sim::shared
