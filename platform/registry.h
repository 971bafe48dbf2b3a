#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sn {

// The values the programs keep under the system's registry key, in one INI-style text file:
// "name=value" lines, values of the top key first, then one "[subkey]" section per subkey
// ("[SNService]" holds the launcher options). Readers take the file as it stands; writers
// take an flock on it, change one value and rename a new file over it, so a reader never
// sees a half-written file and two writers never lose each other's change. Lines the store
// does not understand are kept as they are.
class Registry {
 public:
  // The top key's values ("path", the service's start type) have no section.
  static constexpr const char* kTopKey = "";
  // The service's key: the launcher options "startwithconsole" and "trey".
  static constexpr const char* kServiceKey = "SNService";
  // The console's key ("TempData").
  static constexpr const char* kConsoleKey = "SNConsole";

  // $SONARO_REGISTRY when set and not empty, otherwise /etc/Sonaro4/registry.conf.
  static std::string DefaultFile();

  explicit Registry(std::string file = DefaultFile()) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }

  // Empty when the file, the key or the value is missing.
  std::optional<std::string> ReadText(const std::string& key, const std::string& name) const;
  // A 32-bit number kept as decimal text; empty when missing or not such a number.
  std::optional<std::uint32_t> ReadNumber(const std::string& key, const std::string& name) const;
  // A missing value, or one that is not a number, reads as 0 (as the launcher options do).
  std::uint32_t ReadNumberOrZero(const std::string& key, const std::string& name) const;

  // Create the key and the value when missing. The file is created (mode 0644) when missing;
  // its folder is not. A name or key with "=", "[", "]" or a line end, or a value with a line
  // end, is refused.
  bool WriteText(const std::string& key, const std::string& name, const std::string& value,
                 std::string* error = nullptr);
  bool WriteNumber(const std::string& key, const std::string& name, std::uint32_t value,
                   std::string* error = nullptr);
  // A value that is not there counts as removed.
  bool Remove(const std::string& key, const std::string& name, std::string* error = nullptr);

 private:
  bool Change(const std::string& key, const std::string& name, const std::string* value,
              std::string* error);

  std::string file_;
};

}  // namespace sn
