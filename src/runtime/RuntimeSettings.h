// Settings in the process's environment that the runtime cannot take. Its
// start-up ends the process over them (an abort, or an exit), and nothing
// can refuse them from outside once it runs, so they are looked at first.
#pragma once

#include <string>

namespace dni {

// Empty when the runtime's start-up can take the environment's settings;
// otherwise a text naming the first one it cannot, and why.
std::string SettingTheRuntimeRejects();

}  // namespace dni
