#!/usr/bin/env python3
"""Times programs as users meet them, for the benchmark scripts.

Each command is run ROUNDS times under each schedule, the commands taking
turns within a round so that the machine's load falls on all of them alike:

  b2b    back to back: each run right after the one before;
  pause  after a pause: before each run, another process allocates MB
         megabytes in blocks of 4 to 256 KiB, touches them and frees them,
         and then nothing runs for PAUSE seconds, as on a desktop where a
         file is opened after other work (memory freed a while ago is what
         the kernel hands out next).

For every command and schedule it prints the best and the median wall time
and the system time of every run (wall/sys), then how many times faster each
command is than each peer (by best and by median), and the load average
before and after.

  timed_runs.py [--rounds N] [--schedules b2b,pause] [--pause S] [--churn-mb MB]
                [--peer LABEL]... [--unit s|ms] [--size-mb MB]
                [--setup LABEL=SHELL-COMMAND]... [--pty LABEL]...
                LABEL=COMMAND...

COMMAND is split into words as a shell would split it; leading NAME=VALUE
words go into its environment. --setup runs a shell command (untimed) before
every run of LABEL, e.g. to give it a fresh copy of its settings. --pty runs
LABEL in a pseudo-terminal of 160x50 cells (TERM=xterm-256color) whose output
is read and thrown away, as a terminal would show it. --size-mb adds the
peak resident memory and relates it to a file of that size (a child's peak
counts this script's own 15 MB or so, which it starts from).
"""
import argparse
import fcntl
import os
import pty
import shlex
import signal
import struct
import subprocess
import sys
import termios
import threading
import time

SCHEDULE_TITLES = {
    "b2b": "back to back",
    "pause": "after a pause ({pause:g} s, {churn} MB churned by another process first)",
}


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def churn(megabytes):
    """Another process takes megabytes of memory in blocks of varied size,
    writes them and frees them, half of them first, the rest in turn."""
    pid = os.fork()
    if pid == 0:
        try:
            blocks, total, seed = [], 0, 12345
            while total < megabytes << 20:
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                size = 4096 * (1 + seed % 64)
                blocks.append(b"\x01" * size)
                total += size
            del blocks[::2]
            blocks.clear()
        finally:
            os._exit(0)
    os.waitpid(pid, 0)


def split_command(text):
    words = shlex.split(text)
    env = dict(os.environ)
    while words and "=" in words[0] and not words[0].startswith("="):
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    if not words:
        sys.exit(f"timed_runs: no program in {text!r}")
    return words, env


def run_once(words, env, in_pty):
    """Runs one command to its end: (wall s, user s, sys s, peak KiB)."""
    master = None
    drain = None
    if in_pty:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 0, 0))
        env = dict(env, TERM="xterm-256color")
        streams = dict(stdin=slave, stdout=slave, stderr=slave, start_new_session=True)

        def read_all():
            try:
                while os.read(master, 65536):
                    pass
            except OSError:
                pass

        drain = threading.Thread(target=read_all, daemon=True)
        drain.start()
    else:
        streams = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.perf_counter()
    child = subprocess.Popen(words, env=env, **streams)
    if in_pty:
        os.close(slave)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if in_pty:
        drain.join(timeout=2)
        os.close(master)
    if child.returncode not in (0,):
        print(f"  note: {' '.join(words[:1])} ended with status {child.returncode}", file=sys.stderr)
    return wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--schedules", default="b2b,pause")
    ap.add_argument("--pause", type=float, default=10.0)
    ap.add_argument("--churn-mb", type=int, default=1024)
    ap.add_argument("--peer", action="append", default=[])
    ap.add_argument("--unit", choices=("s", "ms"), default="s")
    ap.add_argument("--size-mb", type=float)
    ap.add_argument("--setup", action="append", default=[])
    ap.add_argument("--pty", action="append", default=[])
    ap.add_argument("runs", nargs="+")
    args = ap.parse_intermixed_args()

    commands = []
    for run in args.runs:
        label, _, text = run.partition("=")
        if not text:
            sys.exit(f"timed_runs: expected LABEL=COMMAND, got {run!r}")
        commands.append((label, *split_command(text)))
    setups = dict(s.partition("=")[::2] for s in args.setup)
    width = max(len(label) for label, _, _ in commands)
    scale, unit = (1000.0, "ms") if args.unit == "ms" else (1.0, "s")
    digits = 1 if args.unit == "ms" else 3

    def show(seconds):
        return f"{seconds * scale:.{digits}f}"

    print(f"load average before: {load_average()} ({os.cpu_count()} processors)")
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for schedule in args.schedules.split(","):
        print(SCHEDULE_TITLES[schedule].format(pause=args.pause, churn=args.churn_mb) + ":")
        results = {label: [] for label, _, _ in commands}
        for _ in range(args.rounds):
            for label, words, env in commands:
                if label in setups:
                    subprocess.run(setups[label], shell=True, check=True)
                if schedule == "pause":
                    churn(args.churn_mb)
                    time.sleep(args.pause)
                results[label].append(run_once(words, env, label in args.pty))
        summary = {}
        for label, _, _ in commands:
            runs = results[label]
            walls = sorted(r[0] for r in runs)
            best, median = walls[0], walls[(len(walls) - 1) // 2]
            summary[label] = (best, median)
            peak = max(r[3] for r in runs) / 1024
            memory = f" peak {peak:.0f} MB ({peak / args.size_mb:.2f}x the file);" if args.size_mb else ""
            each = " ".join(f"{show(r[0])}/{show(r[2])}" for r in runs)
            print(f"  {label:<{width}}  best {show(best)} {unit}, median {show(median)} {unit};{memory}"
                  f" runs wall/sys {unit}: {each}")
        for peer in args.peer:
            peer_best, peer_median = summary[peer]
            for label, (best, median) in summary.items():
                if label not in args.peer:
                    print(f"  {label} against {peer}: {peer_best / best:.2f}x faster at best,"
                          f" {peer_median / median:.2f}x at the median")
    print(f"load average after: {load_average()}")


if __name__ == "__main__":
    main()
