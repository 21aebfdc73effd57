/*
 * Turns a button press into a PNG on disk and a share request naming that file. The routine waits,
 * captures, writes and only then builds the request, so the sheet is never handed a file that
 * failed to save. A failed write or a missing share sheet ends it with a log line.
 */
#include "ads/share_script.h"

#include <filesystem>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/device/share_sheet.h"
#include "platform/render/capture.h"

namespace ob::game {
namespace {

// Captures the finished frame and writes it to path; the pixels go when this returns.
bool saveScreenshot(const std::string& path) {
  const RgbImage shot = captureFrame();
  return writePng(path, shot);
}

}  // namespace

void ShareScript::ShareButton() { startRoutine(TakeScreenshotAndShare()); }

Routine ShareScript::TakeScreenshotAndShare() {
  co_await waitEndOfFrame();
  const std::string path = (std::filesystem::path(Device::temporaryCachePath()) / kFileName).string();
  if (!saveScreenshot(path)) {
    log::info("Share: the screenshot could not be saved; nothing is shared");
    co_return;
  }
  ShareRequest request;
  request.AddFile(path);
  request.subject = kSubject;
  request.text = kText;
  // Captures nothing, so it can run after this routine and its component are gone.
  request.callback = [](ShareResult result, const std::string& target) {
    log::info("Share result: %s, selected app: %s", shareResultName(result), target.c_str());
  };
  // Looked up after the save, so the picture is written even when no sheet is running.
  ShareSheetService* sheet = Engine::current().system<ShareSheetService>();
  if (!sheet) {
    log::warning("Share: no share sheet is running");
    co_return;
  }
  sheet->Open(std::move(request));
}

MessageTable ShareScript::messages() const {
  static constexpr MessageEntry table[] = {message<&ShareScript::ShareButton>("ShareButton")};
  return table;
}

}  // namespace ob::game
