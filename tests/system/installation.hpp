// The launcher installed beside the probe, which stands in for vorn, and what the probe reports
// back: its arguments, environment, descriptors and signals.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "spawn.hpp"

namespace vorn::testing {

// What the probe found in its process.
struct Descriptor {
    int status_flags;      // F_GETFL
    int descriptor_flags;  // F_GETFD
    std::string target;    // the text of /proc/self/fd/N
};

struct Report {
    pid_t pid = 0;
    std::string working_directory;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::map<int, Descriptor> descriptors;
    std::uint64_t ignored_signals = 0;
    std::uint64_t blocked_signals = 0;
    std::vector<std::pair<int, int>> shared;  // standard descriptors on one open file description
};

// Whether descriptor `fd` is open on "/dev/null" for reading and writing and not closed at an
// exec: what the launcher opens in place of a closed standard descriptor.
bool on_dev_null_read_write(const Report& report, int fd);

// The numbers of the descriptors the probe found open, in ascending order.
std::vector<int> descriptor_numbers(const Report& report);

// A fresh directory holding the launcher as "vorn-cli" and the probe as "vorn", removed at the
// end of the test.
class Installation {
  public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path launcher() const { return directory_ / "vorn-cli"; }
    std::filesystem::path target() const { return directory_ / "vorn"; }

    // Puts another copy of the launcher at `path`, with the probe as "vorn" beside it.
    void install_at(const std::filesystem::path& path) const;

    bool target_ran() const;
    // What the probe reported; a report that is missing or cut short fails the test.
    Report report() const;

  private:
    std::filesystem::path directory_;
};

// The installation's vorn made a symbolic link to the launcher beside it.
void link_vorn_to_the_launcher(const Installation& installation);

// Starts the launcher as a program would, with argv[0] "vorn-cli".
Start launch(const Installation& installation, std::vector<std::string> forwarded = {});

// The argument vector the target should receive: its own path, then the forwarded arguments.
std::vector<std::string> target_arguments(const Installation& installation,
                                          std::vector<std::string> forwarded);

// A signal's bit in the probe's ignored and blocked sets.
std::uint64_t signal_bit(int signal);

// A path of exactly `length` bytes for the launcher, inside `directory`, in components short
// enough for the file system; empty where `directory` leaves no room for one.
std::filesystem::path launcher_path_of_length(const std::filesystem::path& directory,
                                              std::size_t length);

}  // namespace vorn::testing
