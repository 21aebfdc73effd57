#include "platform/device/share_sheet.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace ob {

const char* shareResultName(ShareResult r) {
  switch (r) {
    case ShareResult::Completed: return "Completed";
    case ShareResult::Cancelled: return "Cancelled";
    case ShareResult::Failed: return "Failed";
  }
  return "Failed";
}

ShareRequest& ShareRequest::AddFile(std::string path, std::string contentType) {
  files.push_back({std::move(path), std::move(contentType)});
  return *this;
}

ShareSheetService::ShareSheetService(bool headless) : headless_(headless) {}

ShareSheetService::~ShareSheetService() { thread_.stop(); }


void ShareSheetService::Open(ShareRequest request) {
  if (open_) finish(ShareResult::Cancelled, "");
  open_ = std::move(request);
  ++opened_;
}

void ShareSheetService::choose(const std::string& target) {
  if (!open_) return;
  if (target != kCopyPath || open_->files.empty()) {
    finish(ShareResult::Failed, target);
    return;
  }
  copied_ = open_->files.front().path;
  if (!headless_ && SDL_SetClipboardText(copied_.c_str()) != 0) {
    log::warning("Share: the clipboard refused the path (%s)", SDL_GetError());
    finish(ShareResult::Failed, target);
    return;
  }
  finish(ShareResult::Completed, target);
}

void ShareSheetService::cancel() {
  if (open_) finish(ShareResult::Cancelled, "");
}

void ShareSheetService::finish(ShareResult result, const std::string& target) {
  auto callback = std::move(open_->callback);
  open_.reset();
  if (callback) thread_.post(0.0, [callback = std::move(callback), result, target] { callback(result, target); });
}

// Every answer due by now is given before the frame goes on, so the same frames give the same game.
void ShareSheetService::onUpdate(float) {
  thread_.advanceTo(Time::realTime());
  thread_.flush();
}

}  // namespace ob
