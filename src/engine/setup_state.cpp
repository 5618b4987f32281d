#include "engine/setup_state.h"

namespace {

// The state lives as long as the process, which ends through ExitProcess:
// it is never destroyed, so no destructor of its hundred-odd members is
// compiled in.
union Lifelong {
  SetupState state;
  Lifelong() : state() {}
  ~Lifelong() {}
};
Lifelong gLifelong;

}  // namespace

SetupState& gSetup = gLifelong.state;
const char kEngineTitle[] = "Parnassel Setup";
