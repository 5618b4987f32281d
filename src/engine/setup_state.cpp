#include "engine/setup_state.h"

#include <new>

namespace {

// The state lives as long as the process, which ends through ExitProcess:
// it is never destroyed, so no destructor of its hundred-odd members is
// compiled in.
union Lifelong {
  SetupState state;
  // The state is built through an address the optimiser cannot see: it
  // would otherwise store each of the members' starting values to an
  // absolute address, some three hundred of them, each of which the loader
  // relocates (about 1 KB of the program).
  Lifelong() {
    SetupState* at = &state;
    __asm__("" : "+r"(at));
    new (at) SetupState();
  }
  ~Lifelong() {}
};
Lifelong gLifelong;

}  // namespace

SetupState& gSetup = gLifelong.state;
const char kEngineTitle[] = "Parnassel Setup";
