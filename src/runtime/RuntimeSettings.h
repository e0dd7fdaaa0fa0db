// Settings in the process's environment that the runtime cannot take. Its
// start-up ends the process over them (an abort, or an exit), and nothing
// can refuse them from outside once it runs, so they are looked at first.
#pragma once

#include <string>

namespace dni {

// Empty when the runtime's start-up can take the environment's settings;
// otherwise a text naming the first one it cannot, and why.
std::string SettingTheRuntimeRejects();

// For the runtime's start-up, while it lives: preemptive thread suspend,
// unless the host chose a policy. Under the runtime's default (hybrid) every
// passage between native and managed code costs more, and threads on
// objects of their own hardly scale (docs/performance.md has the figures);
// a host thread blocked between calls is stopped with a signal for each
// collection under both.
// The policy can only be chosen through the environment before the runtime
// starts, for the whole process: the variable is set for the start-up and
// taken away again, so the host's environment stays as it was.
class PreemptiveSuspendUnlessChosen {
public:
    PreemptiveSuspendUnlessChosen();
    ~PreemptiveSuspendUnlessChosen();
    PreemptiveSuspendUnlessChosen(const PreemptiveSuspendUnlessChosen&) = delete;
    PreemptiveSuspendUnlessChosen& operator=(const PreemptiveSuspendUnlessChosen&) = delete;

private:
    bool m_chosenHere;
};

}  // namespace dni
