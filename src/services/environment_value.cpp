#include "services/environment_value.h"

namespace trund {

namespace {

class FirstWithName final : public platform::EnvironmentVisitor {
 public:
  explicit FirstWithName(std::string_view name) : name_(name) {}

  bool take(std::string_view entry) override {
    if (entry.size() <= name_.size() || !entry.starts_with(name_) || entry[name_.size()] != '=') return true;
    value = std::string(entry.substr(name_.size() + 1));
    return false;
  }

  std::optional<std::string> value;

 private:
  std::string_view name_;
};

}  // namespace

std::optional<std::string> environment_value(platform::Process& process, std::string_view name) {
  FirstWithName visitor(name);
  process.visit_environment(visitor);
  return visitor.value;
}

}  // namespace trund
