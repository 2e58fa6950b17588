/*
 * Holds the process-wide prompts pointer. It starts at, and falls back to, a silent implementation
 * that discards messages and answers 0, so UserPrompts never returns through a null pointer.
 */
#include "base/prompts.h"

namespace {

class CSilentPrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string&) override {}
  int Ask(const std::string&, const std::vector<std::string>&) override { return 0; }
};

CSilentPrompts g_silent;
IUserPrompts* g_prompts = &g_silent;

}  // namespace

void SetUserPrompts(IUserPrompts* prompts) {
  g_prompts = prompts ? prompts : &g_silent;
}

IUserPrompts& UserPrompts() {
  return *g_prompts;
}
