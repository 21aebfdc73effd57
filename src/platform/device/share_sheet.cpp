/*
 * Keeps at most one share request open and passes its result to the request's callback on the
 * service thread. Open stores the request and, in the browser, hands it straight to the page;
 * elsewhere it waits for choose or cancel. These paths meet in finish, which closes the request
 * and posts the callback. onUpdate then polls the browser, moves the service clock and waits for
 * the posted callbacks.
 */
#include "platform/device/share_sheet.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <filesystem>

#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace ob {

const char* shareResultName(ShareResult r) {
  switch (r) {
    case ShareResult::Completed: return "Completed";
    case ShareResult::Cancelled: return "Cancelled";
    case ShareResult::Failed: return "Failed";
  }
  // Reached when a cast has produced a value outside the enumerators; the result is still a
  // printable name.
  return "Failed";
}

// Returns the request itself so that calls can be chained. Order matters: choose and handToBrowser
// use the first file.
ShareRequest& ShareRequest::AddFile(std::string path, std::string contentType) {
  files.push_back({std::move(path), std::move(contentType)});
  return *this;
}

#ifdef __EMSCRIPTEN__
namespace {
// The browser's own share sheet (the Web Share API) with the file where it can share files, else
// a download of the file. The answer comes later: ob_web_share_answer() reads 0 while it is
// pending, then 1 shared, 2 downloaded, 3 cancelled by the player, 4 failed (once; then 0 again).
constexpr std::size_t kMaxSharedBytes = std::size_t{64} << 20;   // A screenshot is a few megabytes at most
// HEAPU8.slice copies the bytes into the File, so the caller's buffer may be freed on return
// although the sheet is still up. Returns 0 where there is no page to share from, and 1 once an
// answer is set or will follow.
EM_JS(int, ob_web_share, (const unsigned char* bytes, int size, const char* name, const char* type, const char* subject, const char* text), {
  if (typeof window === 'undefined' || typeof document === 'undefined') return 0;
  const file = new File([HEAPU8.slice(bytes, bytes + size)], UTF8ToString(name), { type: UTF8ToString(type) });
  const title = UTF8ToString(subject), words = UTF8ToString(text);
  const answer = (value) => { Module.obShareAnswer = value; };
  Module.obShareAnswer = 0;
  const data = { files: [file], title: title, text: words };
  if (navigator.share && navigator.canShare && navigator.canShare(data)) {
    // Dismissing the browser's sheet rejects the promise with AbortError, which counts as a
    // cancel; another rejection is a failure.
    navigator.share(data).then(() => answer(1), (e) => answer(e && e.name === 'AbortError' ? 3 : 4));
    return 1;
  }
  // No sharing of files here: the picture is saved as a download.
  const link = document.createElement('a');
  link.href = URL.createObjectURL(file);
  link.download = file.name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  if (window.outbreak) window.outbreak.downloads = (window.outbreak.downloads || 0) + 1;
  answer(2);
  return 1;
});
// Reading clears the value, so one answer cannot close two requests.
EM_JS(int, ob_web_share_answer, (), {
  const value = Module.obShareAnswer || 0;
  Module.obShareAnswer = 0;
  return value;
});
}  // namespace
#endif

ShareSheetService::ShareSheetService(bool headless) : headless_(headless) {}

bool ShareSheetService::browserSheet() const {
#ifdef __EMSCRIPTEN__
  return !headless_;
#else
  return false;
#endif
}

// Callbacks still queued are dropped, not run.
ShareSheetService::~ShareSheetService() { thread_.stop(); }


void ShareSheetService::Open(ShareRequest request) {
  // The earlier request has to be answered before it is overwritten, or its caller would wait for
  // a result that cannot come.
  if (open_) finish(ShareResult::Cancelled, "");
  open_ = std::move(request);
  ++opened_;
  if (browserSheet()) handToBrowser();
}

#ifdef __EMSCRIPTEN__
void ShareSheetService::handToBrowser() {
  if (open_->files.empty()) {
    finish(ShareResult::Failed, "");
    return;
  }
  // Refers into open_, so it must not be used after finish, which destroys the request.
  const SharedFile& file = open_->files.front();
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!readRegularFile(file.path, bytes, kMaxSharedBytes, why)) {
    log::warning("Share: cannot read %s (%s)", file.path.c_str(), why.c_str());
    finish(ShareResult::Failed, "");
    return;
  }
  const std::string name = std::filesystem::path(file.path).filename().string();
  const std::string type = file.contentType.empty() && name.ends_with(".png") ? "image/png" : file.contentType;
  if (ob_web_share(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), type.c_str(), open_->subject.c_str(),
                   open_->text.c_str()) == 0)
    finish(ShareResult::Failed, "");
}

void ShareSheetService::takeBrowserAnswer() {
  if (!open_) return;
  switch (ob_web_share_answer()) {
    case 1: finish(ShareResult::Completed, kWebShare); break;
    case 2: finish(ShareResult::Completed, kDownload); break;
    case 3: finish(ShareResult::Cancelled, ""); break;
    case 4: finish(ShareResult::Failed, kWebShare); break;
    default: break;   // Still up
  }
}
#else
void ShareSheetService::handToBrowser() {}
void ShareSheetService::takeBrowserAnswer() {}
#endif

// Closes the sheet whatever the target: an unknown one, or a request without files, is answered
// with Failed.
void ShareSheetService::choose(const std::string& target) {
  if (!open_) return;
  if (target != kCopyPath || open_->files.empty()) {
    finish(ShareResult::Failed, target);
    return;
  }
  copied_ = open_->files.front().path;
  // Headless runs leave the system clipboard alone but still report Completed, with the path in
  // copiedText().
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

// Needs an open request. The callback is moved out before reset destroys it, and open_ is empty
// before the callback can run.
void ShareSheetService::finish(ShareResult result, const std::string& target) {
  auto callback = std::move(open_->callback);
  open_.reset();
  if (callback) thread_.post(0.0, [callback = std::move(callback), result, target] { callback(result, target); });
}

// Every answer due by now is given before the frame goes on, so the same frames give the same game.
void ShareSheetService::onUpdate(float) {
  // The browser's answer is taken first so that the job it posts is released by advanceTo below
  // and has run when flush returns, all in this frame.
  if (browserSheet()) takeBrowserAnswer();
  thread_.advanceTo(Time::realTime());
  thread_.flush();
}

}  // namespace ob
