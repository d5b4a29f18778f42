"""The large generated trees (a million files and more), written as they are planned.

make_tree.py builds its small presets from a plan held whole in memory. At three
million files that plan alone would take gigabytes, so here only compact arrays
are kept (one number per file for the group it belongs to, one entry per group),
each folder's files are drawn and written in turn, and only the paths of the
duplicate groups' members are remembered for expected.txt.

What a tree holds (shares of the file count):
  duplicates   5 %    groups of 2 to 4 identical files, spread over the whole tree
  last byte    1 %    groups of 2 or 3 files of one size (17 B or more) whose content
                      differs in the last byte only: the hardest case for a byte-wise
                      comparison, and one that reading a first block cannot decide
  prefix       0.5 %  groups of 2 or 3 files of 4,097 to 8,192 bytes whose first
                      4 KiB are equal
  empty        0.5 %
  the rest            files of their own content
Sizes are 1 to 4,096 bytes: three in five drawn evenly over that range, the others
log-uniformly (many very small files), so every size is shared by many files, as
in real trees of small files. Content is injective in (size, identity): every
file starts with its identity, and identities are counted per size, so no two
files are equal unless the plan made them so. (A size of one byte has room for
256 different files, two bytes for 65,536; once a size is full, another is drawn.)

Folders: the files sit in folders 3 to 8 levels below the top (each depth about
as likely), 20 to 200 files per folder; the two levels above hold folders only.
Names are 8 to 40 bytes; about 4 % hold non-ASCII letters (UTF-8) and about 3 %
spaces.
"""

import array
import json
import os
import random
import shutil
import sys
import time

VERSION = 1
KIB = 1024
MIB = 1024 * KIB
PREFIX_BYTES = 4096
MARK = 16  # identity (8 bytes) and tag (8 bytes) at the start of every file
POOL_BYTES = 1 * MIB

PRESETS = {
    "m1": 1_000_000,
    "m3": 3_000_000,
}

DUP_SHARE, NEAR_SHARE, PREFIX_SHARE, EMPTY_SHARE = 0.05, 0.01, 0.005, 0.005
FILES_PER_FOLDER = (20, 200)
DEPTHS = (3, 8)  # levels below the top that hold files

KIND_DUP, KIND_NEAR, KIND_PREFIX = 0, 1, 2
SINGLE, EMPTY = -1, -2

ASCII_WORDS = [b"report", b"photo", b"IMG", b"scan", b"invoice", b"backup", b"notes", b"draft",
               b"summary", b"data", b"final", b"copy", b"holiday", b"budget", b"letter", b"v2",
               b"2019", b"2023", b"export", b"thumb", b"track", b"cache", b"page", b"index"]
OTHER_WORDS = ["Übersicht", "café", "фото", "写真", "naïve", "Größe", "résumé", "日記", "ñandú",
               "Ångström", "κείμενο", "çizim"]
OTHER_WORDS = [w.encode() for w in OTHER_WORDS]
EXTENSIONS = [b"txt", b"jpg", b"png", b"json", b"xml", b"c", b"h", b"py", b"html", b"css",
              b"svg", b"md", b"conf", b"ini", b"csv", b"log", b"po", b"mo", b"gz", b"so"]
TOKEN_DIGITS = b"0123456789abcdefghijklmnopqrstuvwxyz"


def capacity(size):
    """How many different files of this size the identity mark can tell apart."""
    return 256 ** size if size < 8 else 1 << 62


class Sizes:
    """Draws sizes and hands out identities counted per size."""

    def __init__(self, rng):
        self.rng = rng
        self.next_ident = array.array("q", [0] * (2 * PREFIX_BYTES + 1))

    def draw(self, smallest=1):
        while True:
            if self.rng.random() < 0.6:
                size = self.rng.randint(1, PREFIX_BYTES)
            else:
                size = int(PREFIX_BYTES ** self.rng.random())
            if size >= smallest and self.next_ident[size] < capacity(size):
                return size

    def ident(self, size):
        value = self.next_ident[size]
        if value >= capacity(size):
            return None
        self.next_ident[size] = value + 1
        return value


def split_groups(rng, count, smallest, largest):
    groups, left = [], count
    while left >= smallest:
        n = min(rng.randint(smallest, largest), left)
        if n < smallest:
            break
        groups.append(n)
        left -= n
    return groups


def token(value):
    out = bytearray()
    while True:
        value, digit = divmod(value, 36)
        out.append(TOKEN_DIGITS[digit])
        if value == 0:
            return bytes(reversed(out))


def make_name(rng, serial, ext):
    """A name of 8 to 40 bytes, unique through `serial` among its folder's entries."""
    length = rng.randint(8, 40)
    tail = b"_" + token(serial) + (b"." + ext if ext else b"")
    room = max(1, length - len(tail))
    separator = b" " if rng.random() < 0.03 else b"-"
    words = b""
    if rng.random() < 0.04:
        word = OTHER_WORDS[rng.randrange(len(OTHER_WORDS))]
        if len(word) <= room:
            words = word
    while len(words) < room:
        word = ASCII_WORDS[rng.randrange(len(ASCII_WORDS))]
        # Cut to the room left: only ASCII is ever cut, never a letter's bytes.
        words = (words + separator + word if words else word)[:room]
    return words + tail


class Content:
    """File contents: a 16-byte mark (identity, tag) and bytes from a seeded pool."""

    def __init__(self, seed):
        self.pool = random.Random(f"pool:{seed}").randbytes(POOL_BYTES + 2 * PREFIX_BYTES)

    def block(self, size, ident, tag=0):
        mark = ident.to_bytes(8, "little") + tag.to_bytes(8, "little")
        if size <= MARK:
            return mark[:size]
        start = (ident * 2654435761 + tag * 40503 + size * 97) % POOL_BYTES
        return mark + self.pool[start:start + size - MARK]


class Tree:
    """The folder tree: a list of (path, files) in an order that creates parents first."""

    def __init__(self, rng, n):
        counts = []
        left = n
        while left > 0:
            c = min(rng.randint(*FILES_PER_FOLDER), left)
            counts.append(c)
            left -= c
        folders_with_files = len(counts)
        top = max(2, round(folders_with_files ** (1 / 3) / 3))
        by_depth = {0: [b""]}
        self.folders = []  # (relative path, file count)
        serial = 0

        def add(parent, depth, files):
            nonlocal serial
            serial += 1
            name = make_name(rng, serial, None)
            path = parent + b"/" + name if parent else name
            by_depth.setdefault(depth, []).append(path)
            self.folders.append((path, files))

        for _ in range(top):
            add(b"", 1, 0)
        for parent in list(by_depth[1]):
            for _ in range(rng.randint(3, 12)):
                add(parent, 2, 0)
        for files in counts:
            depth = rng.randint(*DEPTHS)
            while not by_depth.get(depth - 1):
                depth -= 1
            parents = by_depth[depth - 1]
            add(parents[rng.randrange(len(parents))], depth, files)
        self.depths = {d: len(v) for d, v in sorted(by_depth.items()) if d > 0}


def plan_groups(rng, sizes, n):
    """The groups and, per file position, the group it belongs to (or SINGLE / EMPTY)."""
    kinds = bytearray()
    group_size = array.array("q")
    group_ident = array.array("q")
    members = []
    for kind, share, lo, hi in ((KIND_DUP, DUP_SHARE, 2, 4), (KIND_NEAR, NEAR_SHARE, 2, 3),
                                (KIND_PREFIX, PREFIX_SHARE, 2, 3)):
        for count in split_groups(rng, int(n * share), lo, hi):
            if kind == KIND_PREFIX:
                # The part after the shared 4 KiB holds a whole mark, so members differ.
                size = PREFIX_BYTES + MARK + 1 + rng.randrange(PREFIX_BYTES - MARK)
            else:
                size = sizes.draw(smallest=MARK + 1 if kind == KIND_NEAR else 1)
            kinds.append(kind)
            group_size.append(size)
            group_ident.append(sizes.ident(size))
            members.append(count)
    codes = array.array("q")
    for g, count in enumerate(members):
        codes.extend([g] * count)
    empties = int(n * EMPTY_SHARE)
    codes.extend([EMPTY] * min(empties, n - len(codes)))
    codes.extend([SINGLE] * (n - len(codes)))
    rng.shuffle(codes)
    return kinds, group_size, group_ident, codes


def check_room(path, n):
    """Refuses, with the figures, a tree the file system has no room for."""
    st = os.statvfs(path)
    free_bytes = st.f_bavail * st.f_frsize
    # Small files take a block each; folders a few more; a tenth to spare.
    need_bytes = int(n * 4 * KIB * 1.1) + 64 * MIB
    need_inodes = int(n * 1.02) + 1000
    problems = []
    if free_bytes < need_bytes:
        problems.append(f"{need_bytes / 2**30:.1f} GiB needed, {free_bytes / 2**30:.1f} GiB free")
    if st.f_files and st.f_favail < need_inodes:
        problems.append(f"{need_inodes:,} inodes needed, {st.f_favail:,} free")
    if problems:
        raise SystemExit(f"no room for {n:,} files under {path}: " + "; ".join(problems))


def base_folder(root, preset, seed, files):
    if files is None or files == PRESETS[preset]:
        return os.path.join(root, f"{preset}-seed{seed}")
    return os.path.join(root, f"{preset}-n{files}-seed{seed}")


def remove(root, preset, seed, files=None):
    base = base_folder(root, preset, seed, files)
    if not os.path.exists(base):
        return None
    # Marked incomplete first, so that a removal cut short is never taken for a tree.
    try:
        os.remove(os.path.join(base, "stamp.json"))
    except FileNotFoundError:
        pass
    shutil.rmtree(base)
    return base


def build(preset, seed, root, files=None, force=False, quiet=False):
    n = PRESETS[preset] if files is None else files
    if n < 10:
        raise SystemExit("--files: at least 10 files")
    base = base_folder(root, preset, seed, files)
    tree_dir = os.path.join(base, "tree")
    stamp_path = os.path.join(base, "stamp.json")
    stamp = {"preset": preset, "seed": seed, "scale_version": VERSION, "files": n}
    if not force and os.path.exists(stamp_path):
        with open(stamp_path) as f:
            old = json.load(f)
        if all(old.get(k) == v for k, v in stamp.items()):
            return tree_dir
    if os.path.exists(base):
        remove(root, preset, seed, files)
    os.makedirs(root, exist_ok=True)
    check_room(root, n)
    os.makedirs(tree_dir)
    started = time.monotonic()
    rng = random.Random(f"{preset}:{n}:{seed}")
    sizes = Sizes(rng)
    kinds, group_size, group_ident, codes = plan_groups(rng, sizes, n)
    tree = Tree(rng, n)
    content = Content(seed)
    near_next = array.array("b", [0] * len(kinds))
    expected = {}  # duplicate group -> member paths
    tree_bytes = os.fsencode(tree_dir)
    total = position = 0
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    next_report = 200_000
    for rel, count in tree.folders:
        folder = tree_bytes + b"/" + rel
        os.mkdir(folder)
        if count == 0:
            continue
        dir_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            for i in range(count):
                code = codes[position]
                position += 1
                name = make_name(rng, i, EXTENSIONS[rng.randrange(len(EXTENSIONS))])
                if code == EMPTY:
                    data = b""
                elif code == SINGLE:
                    size = sizes.draw()
                    data = content.block(size, sizes.ident(size))
                else:
                    kind, size, ident = kinds[code], group_size[code], group_ident[code]
                    if kind == KIND_DUP:
                        data = content.block(size, ident)
                        expected.setdefault(code, []).append(folder + b"/" + name)
                    elif kind == KIND_NEAR:
                        data = bytearray(content.block(size, ident))
                        data[-1] = (data[-1] + near_next[code]) % 256
                        near_next[code] += 1
                    else:
                        data = (content.block(PREFIX_BYTES, ident, tag=1) +
                                content.block(size - PREFIX_BYTES, sizes.ident(size), tag=2))
                fd = os.open(name, flags, 0o644, dir_fd=dir_fd)
                try:
                    if data:
                        os.write(fd, data)
                finally:
                    os.close(fd)
                total += len(data)
        finally:
            os.close(dir_fd)
        if not quiet and position >= next_report:
            next_report += 200_000
            print(f"  {position:,} of {n:,} files, {time.monotonic() - started:.0f} s",
                  file=sys.stderr)
    groups = sorted(sorted(paths) for paths in expected.values())
    with open(os.path.join(base, "expected.txt"), "wb") as f:
        for g in groups:
            f.write(b"\n".join(g) + b"\n\n")
    stamp.update(folders=len(tree.folders), folders_by_depth=tree.depths, bytes=total,
                 groups=len(groups), group_members=sum(len(g) for g in groups),
                 seconds=round(time.monotonic() - started, 1))
    with open(stamp_path + ".part", "w") as f:
        json.dump(stamp, f, indent=1)
    os.replace(stamp_path + ".part", stamp_path)
    if not quiet:
        print(f"built {os.path.basename(base)}: {n:,} files in {len(tree.folders):,} folders, "
              f"{total / MIB:.0f} MiB, {len(groups):,} duplicate groups, {stamp['seconds']} s",
              file=sys.stderr)
    return tree_dir
