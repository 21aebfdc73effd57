/*
 * Reads a service setting as text or as a number, falling back to its test value when the stored
 * one is empty or unusable.
 */
#include "platform/device/service_settings.h"

#include <charconv>
#include <cmath>

#include "platform/core/log.h"
#include "platform/settings/settings.h"

namespace ob::services {
namespace {

// The whole text must be one finite number: "5s", " 5", "inf" and an empty text are all refused.
bool parse(std::string_view s, double& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::string text(const ServiceSetting& setting) {
  std::string value = Settings::getString(setting.key);
  if (value.empty()) value = setting.testValue;
  return value;
}

double number(const ServiceSetting& setting) {
  const std::string value = text(setting);
  double out = 0.0;
  if (parse(value, out)) return out;
  log::warning("Setting \"%.*s\" is not a number (\"%s\"); using %.*s", static_cast<int>(setting.key.size()),
               setting.key.data(), value.c_str(), static_cast<int>(setting.testValue.size()), setting.testValue.data());
  // Overwrites what the refused text may have left behind: "5s" has already put 5 in out.
  parse(setting.testValue, out);
  return out;
}

}  // namespace ob::services
