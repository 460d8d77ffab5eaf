#!/usr/bin/env python3
"""Wall time of a plain start of the game, from the process start to its first frame and to
entering the game scene (where the main menu opens), against the content tool's server on
loopback.

One data folder: a first launch accepts the privacy terms (by the script's tap) and fetches the
song lists; then RUNS second launches in a window and RUNS headless, each timed from just before
the process is made. The floor is the loading screen's 2.5 s plus the title's ad wait (1 s when a
full-screen ad is loaded at the first check, 6 s at most); a headless run counts those on its
virtual clock, so its wall time shows what the start-up itself costs.

    xvfb-run -a python3 bench/Launch/startup.py [--build build/release] [--runs 5] [--game EXE]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_FRAME = ("Startup: window shown", "behind the loading screen")
ENTERING = "LoginPanel: entering GameScene"


def serve(build, scratch):
    port_file = os.path.join(scratch, "port")
    proc = subprocess.Popen(
        [os.path.join(build, "bin", "rhythmora-content"), "serve", os.path.join(build, "content-server"),
         "--port", "0", "--port-file", port_file, "--max-seconds", "600"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return proc, int(open(port_file).read())
        time.sleep(0.01)
    proc.kill()
    sys.exit("the content server did not start")


def launch(game, data, script, headless):
    """Seconds from the process start to its first frame, to entering the game, to its exit."""
    args = [game, "--data-dir", data, "--input-script", script]
    if headless:
        args.insert(1, "--headless")
    env = dict(os.environ, RHYTHMORA_STARTUP_TRACE="1", RHYTHMORA_LOG="info")
    start = time.monotonic()
    proc = subprocess.Popen(args, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True,
                            bufsize=1)
    first = entered = None
    for line in proc.stderr:
        now = time.monotonic() - start
        if first is None and any(mark in line for mark in FIRST_FRAME):
            first = now
        if entered is None and ENTERING in line:
            entered = now
    proc.wait()
    if proc.returncode != 0:
        sys.exit(f"the game ended with {proc.returncode}")
    return first, entered, time.monotonic() - start


def report(name, runs):
    def col(i):
        vals = [r[i] * 1000 for r in runs if r[i] is not None]
        return f"{min(vals):.0f}-{max(vals):.0f} (median {statistics.median(vals):.0f})" if vals else "-"
    print(f"| {name} | {col(0)} | {col(1)} | {col(2)} |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--game", help="the game executable to time (default: the build's)")
    a = ap.parse_args()
    game = a.game or os.path.join(a.build, "bin", "rhythmora")
    with tempfile.TemporaryDirectory() as scratch:
        server, port = serve(a.build, scratch)
        try:
            data = os.path.join(scratch, "data")
            os.makedirs(data)
            with open(os.path.join(data, "config.json"), "w") as f:
                json.dump({"contentServer": f"http://127.0.0.1:{port}"}, f)
            first = os.path.join(scratch, "first.txt")
            with open(first, "w") as f:
                f.write('until object LoginPanel 10\ntap "Accept"\nuntil noobject LoginPanel 15\nquit\n')
            again = os.path.join(scratch, "again.txt")
            with open(again, "w") as f:
                f.write("until object LoginPanel 10\nuntil noobject LoginPanel 15\nquit\n")
            window = "DISPLAY" in os.environ
            print("| Launch | First frame (ms) | Entering the game (ms) | Process (ms) |")
            print("| --- | --- | --- | --- |")
            report("first, terms tapped" + (", window" if window else ", headless"),
                   [launch(game, data, first, not window)])
            if window:
                report("second, window", [launch(game, data, again, False) for _ in range(a.runs)])
            report("second, headless", [launch(game, data, again, True) for _ in range(a.runs)])
        finally:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main()
