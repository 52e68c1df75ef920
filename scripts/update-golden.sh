#!/usr/bin/env bash
# Rewrites the expected outputs of the report's log fixtures
# (tests/report/fixtures/<name>.out and .err) from what vantrelo-report
# prints today, then shows what changed. Run it after changing what the
# report prints, read the diff, and commit the files with the change.
# Neither the tests nor CI run it: the test compares against these files.
#
#   scripts/update-golden.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset ci >/dev/null
cmake --build build/ci --target report_unit_tests
VANTRELO_UPDATE_GOLDEN=1 build/ci/bin/report_unit_tests \
  --gtest_filter='Logs/LogFixture.*' --gtest_brief=1
git add --intent-to-add tests/report/fixtures
git diff --stat -- tests/report/fixtures
git diff -- tests/report/fixtures
