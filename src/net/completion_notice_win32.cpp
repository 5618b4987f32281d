// The notification arrives with the HTTP client; until then nothing is sent.
#include "net/completion_notice.h"

namespace {

class Notice : public CompletionNotice {
 public:
  void Start(SetupState&, const String&) override {}
  void Finish() override {}
};

}  // namespace

CompletionNotice& SystemCompletionNotice() {
  static Notice notice;
  return notice;
}
