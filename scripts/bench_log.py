# A log for the benchmarks in the plugin's format and CR LF: sessions of 3
# to 12 matches in four playlists, ratings drifting, half a day between
# sessions (so that a million rows still end before 2262, where pandas'
# timestamps stop). The same rows for the same count, every run.
#
#   python3 scripts/bench_log.py ROWS PATH
import datetime, random, sys
rows, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(20240301)
playlists = [(11, "Ranked Doubles", 1, 1085), (13, "Ranked Standard", 1, 940),
             (10, "Ranked Duel", 1, 780), (6, "Casual Standard", 0, 1200)]
rating = [p[3] for p in playlists]
t = datetime.datetime(2020, 1, 1, 19, 0, 0)
left = 0
with open(path, "w", newline="") as f:
    f.write("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
            "Score,Shots,Timestamp,Win\r\n")
    for _ in range(rows):
        if left == 0:
            left = rng.randint(3, 12)
            t += datetime.timedelta(hours=rng.randint(10, 14),
                                    minutes=rng.randint(0, 59))
        left -= 1
        k = rng.choice((0, 0, 0, 1, 1, 2, 3))
        win = rng.random() < 0.52
        rating[k] += (1 if win else -1) * rng.randint(7, 12)
        t += datetime.timedelta(seconds=rng.randint(360, 660))
        pid, title, ranked, _ = playlists[k]
        goals = rng.randint(0, 3)
        f.write(f"{rng.randint(0, 2)},{int(rng.random() < 0.2)},{goals},"
                f"{rating[k]},{int(win and rng.random() < 0.3)},{title},{pid},"
                f"{ranked},{rng.randint(0, 3)},{rng.randint(150, 650)},"
                f"{goals + rng.randint(0, 3)},{t:%Y-%m-%d %H:%M:%S},{int(win)}\r\n")
