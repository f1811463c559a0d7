#include "labels.hpp"

#include <map>
#include <string>
#include <vector>

namespace vorn::testing {
namespace {

// Filled before main by the tests' static objects, in whatever order they are made.
std::map<std::string, std::vector<std::string>>& labels_by_test() {
    static std::map<std::string, std::vector<std::string>> labels;
    return labels;
}

}  // namespace

Labels::Labels(const char* suite, const char* name, std::initializer_list<const char*> labels) {
    std::vector<std::string>& own = labels_by_test()[std::string(suite) + "." + name];
    own.insert(own.end(), labels.begin(), labels.end());
}

void list_labels(std::ostream& out) {
    for (const auto& [test, labels] : labels_by_test()) {
        out << test << ' ';
        for (std::size_t i = 0; i < labels.size(); ++i) {
            out << (i == 0 ? "" : ",") << labels[i];
        }
        out << '\n';
    }
}

bool skipping_by_design() {
    // The report's property that cmake/SkipReasons.cmake looks for.
    ::testing::Test::RecordProperty("expected_skip", "by this build's design");
    return true;
}

}  // namespace vorn::testing
