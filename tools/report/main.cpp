// vantrelo-report: summaries and a rating chart from Vantrelo match logs.
#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return vantrelo::report::runReport(argc, argv, std::cout, std::cerr);
}
