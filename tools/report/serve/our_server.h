// Whether a port is held by our own report server rather than another
// program: what a second start on a taken port needs to know.
#pragma once

#include <chrono>
#include <cstdint>

namespace vantrelo::report {

// Whether a vantrelo-report server answers on the local address and `port`:
// its JSON route answered 200 with a JSON object holding a `players` array.
// No (never an exception) when nothing listens, something else answers, or
// no answer comes within `timeout`.
bool ourServerAnswers(std::uint16_t port, std::chrono::milliseconds timeout =
                                              std::chrono::milliseconds{1500});

}  // namespace vantrelo::report
