#!/usr/bin/env python3
"""Reads the logs of simhost's scenario runs with Python's csv module.

Plays every scenario the end-to-end tests play (each *.jsonl file, and the
bundled evening as "bundled") with the built simhost and module, keeps each
run's folder under --out, and reads every log it left back with the csv
module, strictly: each row 13 fields, the header first and once, a timestamp
of the right form, every other field as in the end-to-end tests' golden log
of the same name, and the bytes exactly what csv.writer makes of those rows
(RFC 4180 quoting only where needed, CR LF row ends). A scenario without a
golden folder must leave no log.
"""

import argparse
import csv
import io
import pathlib
import re
import shutil
import subprocess
import sys

COLUMNS = ["Assists", "Demos", "Goals", "MMR", "MVP", "Playlist",
           "Playlist ID", "Ranked", "Saves", "Score", "Shots", "Timestamp",
           "Win"]
TIMESTAMP = COLUMNS.index("Timestamp")
TIMESTAMP_FORM = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")
LOG_NAME = re.compile(r"Vantrelo-Matches-(0|[1-9][0-9]*)\.csv")


def read_rows(path):
    """The records of a CSV file, read strictly; raises csv.Error."""
    # newline="" hands line breaks inside quoted fields to the reader as they
    # are; surrogateescape keeps any byte that is not UTF-8.
    with open(path, encoding="utf-8", errors="surrogateescape",
              newline="") as f:
        return list(csv.reader(f, strict=True))


def written(rows):
    out = io.StringIO(newline="")
    csv.writer(out, lineterminator="\r\n").writerows(rows)
    return out.getvalue().encode("utf-8", errors="surrogateescape")


def check_log(path, golden, problems):
    """Checks one log; appends what is wrong to `problems`."""
    where = str(path)
    try:
        rows = read_rows(path)
    except csv.Error as error:
        problems.append(f"{where}: not CSV: {error}")
        return 0
    if not rows or rows[0] != COLUMNS:
        problems.append(f"{where}: first row is not the header: "
                        f"{rows[0] if rows else 'no rows'}")
        return 0
    for number, row in enumerate(rows[1:], start=1):
        if len(row) != len(COLUMNS):
            problems.append(f"{where}: row {number} has {len(row)} fields: "
                            f"{row!r}")
        elif not TIMESTAMP_FORM.fullmatch(row[TIMESTAMP]):
            problems.append(f"{where}: row {number} timestamp "
                            f"{row[TIMESTAMP]!r}")
        if row == COLUMNS:
            problems.append(f"{where}: row {number} is a second header")
    if path.read_bytes() != written(rows):
        problems.append(f"{where}: bytes differ from csv.writer's for the "
                        "same rows (quoting or line ends)")
    if golden is not None:
        expected = read_rows(golden)

        def masked(table):
            return [r[:TIMESTAMP] + r[TIMESTAMP + 1:] if len(r) == 13 else r
                    for r in table]

        if masked(rows) != masked(expected):
            problems.append(f"{where}: rows differ from {golden}:\n"
                            f"  got      {masked(rows)!r}\n"
                            f"  expected {masked(expected)!r}")
    return len(rows) - 1


def run_scenario(args, name, scenario):
    workdir = args.out / name
    shutil.rmtree(workdir, ignore_errors=True)
    command = [str(args.simhost), "--plugin", str(args.plugin),
               "--workdir", str(workdir)]
    if scenario is not None:
        command.append(str(scenario))
    run = subprocess.run(command, capture_output=True, timeout=300)
    if run.returncode != 0:
        return f"{name}: simhost exited {run.returncode}: " \
               f"{run.stderr.decode(errors='replace')}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--simhost", type=pathlib.Path, required=True)
    parser.add_argument("--plugin", type=pathlib.Path, required=True)
    parser.add_argument("--scenarios", type=pathlib.Path, required=True)
    parser.add_argument("--golden", type=pathlib.Path, required=True)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    args = parser.parse_args()
    args.out = args.out.resolve()

    runs = {"bundled": None}
    runs.update({p.stem: p.resolve()
                 for p in sorted(args.scenarios.glob("*.jsonl"))})
    problems = []
    for name, scenario in runs.items():
        failure = run_scenario(args, name, scenario)
        if failure:
            problems.append(failure)
            continue
        # Wherever the data folder ended up, hidden or not.
        logs = sorted((args.out / name / "bakkesmod").glob("*/*.csv"))
        golden_dir = args.golden / name
        expected = sorted(golden_dir.glob("*.csv"))
        if [p.name for p in logs] != [p.name for p in expected]:
            problems.append(f"{name}: logs {[str(p) for p in logs]}, "
                            f"expected {[p.name for p in expected]}")
            continue
        for log, golden in zip(logs, expected):
            if not LOG_NAME.fullmatch(log.name):
                problems.append(f"{log}: not a log name")
            rows = check_log(log, golden, problems)
            print(f"{name}: {log.name}: header and {rows} rows of 13 fields")
        if not logs:
            print(f"{name}: no log, as expected")

    for problem in problems:
        print(f"FAIL {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
