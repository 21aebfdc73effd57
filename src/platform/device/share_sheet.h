// The share sheet: hands a file with a subject and a text to whatever receives shared files.
//
// In a window the interface shows an overlay with the saved picture, the subject and the text,
// and two choices: "Copy path" (the file's path to the clipboard through SDL) and "Cancel"
// (service_overlay.h draws it). Headless the sheet stays open until choose() or cancel() is
// called. The result reaches the request's callback from the share service's own thread: Completed with the
// target "Copy path", Cancelled with an empty target, or Failed when the clipboard refused the
// text. Opening a sheet while one is open cancels the first. Call everything on the game thread.
//
// In the browser (a window in the browser build) the browser's own sheet takes the first file, the
// subject and the text (the Web Share API) where the browser can share files, and the request is
// Completed with the target "Web Share" or Cancelled as the player leaves it; where it cannot,
// the file is saved as a download and the request is Completed with the target "Download".
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/device/service_thread.h"

namespace ob {

enum class ShareResult { Completed, Cancelled, Failed };
const char* shareResultName(ShareResult r);   // "Completed", "Cancelled", "Failed"

struct SharedFile {
  std::string path;
  std::string contentType;   // Empty: left to the receiver
};

struct ShareRequest {
  std::vector<SharedFile> files;
  std::string subject;
  std::string text;
  std::function<void(ShareResult result, const std::string& target)> callback;   // Service thread

  ShareRequest& AddFile(std::string path, std::string contentType = {});
};

class ShareSheetService : public System {
 public:
  static constexpr const char* kCopyPath = "Copy path";
  static constexpr const char* kWebShare = "Web Share";   // The browser's share sheet took it
  static constexpr const char* kDownload = "Download";    // The browser saved the file instead

  explicit ShareSheetService(bool headless = true);
  ~ShareSheetService() override;


  void Open(ShareRequest request);
  bool isOpen() const { return open_.has_value(); }
  bool browserSheet() const;   // The browser shows the sheet (no overlay of ours)
  const ShareRequest* openRequest() const { return open_ ? &*open_ : nullptr; }   // Until it closes
  int openedCount() const { return opened_; }
  void choose(const std::string& target);   // Only "Copy path" is offered; anything else fails
  void cancel();
  const std::string& copiedText() const { return copied_; }   // What "Copy path" put on the clipboard

  void onUpdate(float dtSeconds) override;   // Moves the service clock to the real time
  bool runsWhileHeld() const override { return true; }
  void flush() { thread_.flush(); }

 private:
  void finish(ShareResult result, const std::string& target);
  void handToBrowser();
  void takeBrowserAnswer();
  const bool headless_;
  std::optional<ShareRequest> open_;
  int opened_ = 0;
  std::string copied_;
  ServiceThread thread_;
};

}  // namespace ob
