#!/usr/bin/env python3
"""Kills norvalis-cli at random moments of its actions and checks that nothing is lost.

For each action (trash, delete, link, hardlink, rename, and a move to another file
system when there is one), a tree of N pairs of duplicates is made; the command line is
started on it and killed with SIGKILL after a random delay inside the time the
action takes. After each kill the program is started again (which settles the
interrupted action from its journal), and the script checks:

  - every content that existed before exists somewhere after (tree, trash,
    move destination), by SHA-256;
  - no file stays under a private name of an action (".nrv-..."), and no partial
    copy at the destination;
  - every duplicate is either as it was, or fully acted on (gone into the trash
    with its record, a link or a hard link to its kept copy, renamed, moved),
    never between;
  - the trash holds no record without its file and no file without its record;
  - the last action can be undone, and the undo brings every file back (as a
    file of its own, not a name of its kept copy).

Usage: bench/kill_actions.py [--cli build/src/cli/norvalis-cli] [--pairs 2000]
                             [--kills 50] [--actions trash,delete,link,hardlink,rename,move]
Exit status 0 when every check held.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def contents(*roots):
    """SHA-256 of every regular file (not following links) below the roots."""
    found = {}
    for root in roots:
        for folder, _dirs, files in os.walk(root):
            for name in files:
                p = os.path.join(folder, name)
                if os.path.islink(p) or not os.path.isfile(p):
                    continue
                found.setdefault(sha(p), []).append(p)
    return found


def private_names(*roots):
    out = []
    for root in roots:
        for folder, dirs, files in os.walk(root):
            out += [os.path.join(folder, n) for n in files + dirs if n.startswith(".nrv-")]
    return out


class Run:
    def __init__(self, cli, base, action, pairs, dest):
        self.cli, self.base, self.action, self.pairs = cli, base, action, pairs
        self.tree = os.path.join(base, "tree")
        self.home = os.path.join(base, "home")
        self.dest = dest
        self.env = dict(os.environ)
        for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache")):
            self.env[var] = os.path.join(self.home, sub)
        self.trash = os.path.join(self.home, "data", "Trash")

    def make_tree(self):
        for p in (self.tree, self.home, self.dest):
            shutil.rmtree(p, ignore_errors=True)
        os.makedirs(os.path.join(self.tree, "a"))
        os.makedirs(os.path.join(self.tree, "b"))
        os.makedirs(self.dest)
        for i in range(self.pairs):
            # A few sizes, so that some files take longer than others.
            data = (f"content {i} " * (1 + (i % 7) * 300)).encode()
            for side in ("a", "b"):
                with open(os.path.join(self.tree, side, f"f{i}"), "wb") as f:
                    f.write(data)
        self.before = contents(self.tree)

    def command(self):
        keep = ["--select", "none", "--select", "keep-folder:" + os.path.join(self.tree, "b")]
        act = {"trash": ["--action", "trash"], "delete": ["--action", "delete"],
               "link": ["--action", "link"], "hardlink": ["--action", "hardlink"],
               "move": ["--action", "move:" + self.dest],
               "rename": ["--action", "rename-prefix:copy of "]}[self.action]
        return [self.cli, "scan", "--no-cache", "--quiet", "--format", "json", self.tree] + keep + act

    def cli_run(self, args):
        return subprocess.run([self.cli] + args, env=self.env, capture_output=True, text=True)

    def roots(self):
        # The trash's files, not its records.
        return [self.tree, os.path.join(self.trash, "files"), self.dest]

    def check(self, label):
        problems = []
        after = contents(*self.roots())
        for digest, paths in self.before.items():
            if digest not in after:
                problems.append(f"{label}: content lost ({paths[0]})")
        for digest, paths in after.items():
            if digest not in self.before:
                problems.append(f"{label}: a file that is no whole copy (partial?): {paths[0]}")
        for p in private_names(*self.roots()):
            problems.append(f"{label}: left under a private name: {p}")
        files, info = os.path.join(self.trash, "files"), os.path.join(self.trash, "info")
        if os.path.isdir(files):
            names = set(os.listdir(files))
            records = {n[:-len(".trashinfo")] for n in os.listdir(info)}
            for n in names - records:
                problems.append(f"{label}: trashed file without its record: {n}")
            for n in records - names:
                problems.append(f"{label}: trash record without its file: {n}")
            for n in records:
                if os.path.getsize(os.path.join(info, n + ".trashinfo")) == 0:
                    problems.append(f"{label}: empty trash record: {n}")
        adir = os.path.join(self.tree, "a")
        for i in range(self.pairs):
            p = os.path.join(adir, f"f{i}")
            kept = os.path.join(self.tree, "b", f"f{i}")
            if os.path.islink(p):
                if os.path.realpath(p) != os.path.realpath(kept):
                    problems.append(f"{label}: a link that does not lead to its kept copy: {p}")
            elif os.path.isfile(p):
                if sha(p) != sha(kept):
                    problems.append(f"{label}: a duplicate with other content: {p}")
        return problems

    def one_kill(self, window):
        proc = subprocess.Popen(self.command(), env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.0, window))
        killed = proc.poll() is None
        if killed:
            proc.send_signal(signal.SIGKILL)
        proc.wait()
        # The next start settles the interrupted action.
        history = self.cli_run(["history", "--limit", "1"])
        problems = self.check("after the kill")
        undo = self.cli_run(["undo"])
        if undo.returncode != 0:
            problems.append("undo failed: " + undo.stderr.strip()[-400:])
        problems += self.check("after the undo")
        # Every duplicate is back as it was.
        adir = os.path.join(self.tree, "a")
        missing = [i for i in range(self.pairs) if not os.path.isfile(os.path.join(adir, f"f{i}"))
                   or os.path.islink(os.path.join(adir, f"f{i}"))
                   or os.path.samefile(os.path.join(adir, f"f{i}"),
                                       os.path.join(self.tree, "b", f"f{i}"))]
        if missing:
            problems.append(f"after the undo: {len(missing)} duplicates not back, e.g. f{missing[0]}")
        return killed, problems, history.returncode


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=os.path.join(here, "..", "build", "src", "cli", "norvalis-cli"))
    ap.add_argument("--pairs", type=int, default=2000)
    ap.add_argument("--kills", type=int, default=50)
    ap.add_argument("--actions", default="trash,delete,link,hardlink,rename,move")
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    random.seed(seed)
    print(f"seed {seed}, {args.pairs} pairs, {args.kills} kills per action")
    base = tempfile.mkdtemp(prefix="nrv-kill-")
    # A move to another file system copies; /dev/shm is one where it exists.
    shm = "/dev/shm"
    other_fs = os.path.isdir(shm) and os.stat(shm).st_dev != os.stat(base).st_dev
    failures = 0
    try:
        for action in args.actions.split(","):
            dest = (tempfile.mkdtemp(prefix="nrv-kill-dest-", dir=shm) if action == "move" and other_fs
                    else os.path.join(base, "dest"))
            run = Run(os.path.abspath(args.cli), base, action, args.pairs, dest)
            run.make_tree()
            # How long the whole action takes: the window the kills fall in.
            start = time.monotonic()
            subprocess.run(run.command(), env=run.env, capture_output=True)
            window = time.monotonic() - start
            problems = run.check("full run")
            undo = run.cli_run(["undo"])
            if undo.returncode != 0:
                problems.append("undo of the full run failed: " + undo.stderr[-400:])
            kills = 0
            for _ in range(args.kills):
                killed, found, _ = run.one_kill(window)
                kills += killed
                problems += found
            where = "another file system" if dest.startswith(shm) else "the same file system"
            print(f"{action:7s} {args.kills} runs, {kills} killed mid-action "
                  f"(window {window:.2f} s{', to ' + where if action == 'move' else ''}): "
                  f"{'ok' if not problems else str(len(problems)) + ' problems'}")
            for p in problems[:20]:
                print("   ", p)
            failures += len(problems)
            if dest.startswith(shm):
                shutil.rmtree(dest, ignore_errors=True)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
