// The share sheet: hands a file with a subject and a text to whatever receives shared files.
//
// In a window the interface shows an overlay with the saved picture, the subject and the text,
// and two choices: "Copy path" (the file's path to the clipboard through SDL) and "Cancel"
// (service_overlay.h draws it). Headless the sheet stays open until choose() or cancel() is
// called. The result reaches the request's callback from the share service's own thread: Completed with the
// target "Copy path", Cancelled with an empty target, or Failed when the clipboard refused the
// text. Opening a sheet while one is open cancels the first. Call everything on the game thread.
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

  explicit ShareSheetService(bool headless = true);
  ~ShareSheetService() override;


  void Open(ShareRequest request);
  bool isOpen() const { return open_.has_value(); }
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
  const bool headless_;
  std::optional<ShareRequest> open_;
  int opened_ = 0;
  std::string copied_;
  ServiceThread thread_;
};

}  // namespace ob
