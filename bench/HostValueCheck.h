// The check that the benchmark's host value classes keep to the interface.
#pragma once

#include <string>

namespace bench_host {

// Empty when HostValue and HostArgumentList answer as the contract says;
// otherwise each case that differs, with what each class answered.
std::string CheckHostValueContract();

}  // namespace bench_host
