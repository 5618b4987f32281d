#!/usr/bin/env python3
"""Our installer side by side with NSIS and with the floor: build times, setup sizes, silent installs, reinstalls and uninstalls.

Usage: tests/bench/bench.py [--build build] [--runs N] [--smoke] [--payloads small,large,many]

Makes the payloads deterministically ("small": 2,000 files of 4-16 KiB in 40
folders; "large": 8 x 16 MiB, half text-like, half random; "many", on request:
32,000 files of 4-16 KiB in 640 folders), builds each with build/bin/psbuild
(the optimised builder; once without any window, as NSIS's /S shows none, and
once with the progress and background windows) and with makensis (Debian
`nsis`), then runs the silent installations interleaved in one warm Wine
prefix of the bench's own (<build>/bench/wineprefix, never the tests'
prefix), together with the floor: build/bin/tools/floor.exe
(tests/bench/floor.cpp), the least any installer must do under Wine, which
writes the same tree from one uncompressed blob, and once more from one zlib
stream that it inflates first. Every installed tree is compared byte for byte
with its payload before its time counts: a fast installation that drops a
file is a failure, and the bench stops with an error. Each installation is
then run once more over the installed tree (a reinstall of the same version:
every file replaced), timed too. Then its silent uninstallation is timed:
ours runs the QuietUninstallString that the installation left under the
uninstall key (the engine's /a /u: form), NSIS's uninstaller runs with /S (it
copies itself to the temp folder and removes the tree from there). Both times
run from the start until the installation folder is gone, our uninstaller's
self-removal batch and NSIS's temp copy included: an uninstallation that
leaves a file is a failure too. One more run of each, outside the timed ones,
samples the installing process's memory. Prints a table of medians, minimums
and ratios (ours / NSIS, ours / floor, NSIS / floor).

--smoke makes tiny payloads and runs everything once, in <build>/bench-smoke:
the check that the bench keeps working, run by CTest. It exits with 77 when
makensis is missing.
"""
import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SKIP = 77

# name: (folders, files, smallest, largest) or (files of each half, size)
FULL = {"small": ("tree", 40, 2000, 4096, 16384), "large": ("halves", 4, 16 << 20),
        "many": ("tree", 640, 32000, 4096, 16384)}
SMOKE = {"small": ("tree", 3, 30, 1024, 3072), "large": ("halves", 1, 256 << 10), "many": ("tree", 4, 60, 512, 1024)}
# Timed runs of the 32,000-file payload at most: each one takes seconds.
MANY_RUNS = 3

WORDS_SEED = 1


# ---- Payloads

def vocabulary(rng):
    letters = "etaoinshrdlucmfwypvbgkjqxz"
    weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1]
    words = ["".join(rng.choices(letters, weights, k=rng.randint(1, 9))) for _ in range(3000)]
    return words + ["\n", "\n", ",", ".", "(", ")", "=", "{", "}", ";"]


def text_like(rng, words, size):
    """Words and punctuation: compresses about as well as source or documentation."""
    out = bytearray()
    while len(out) < size:
        out += " ".join(rng.choices(words, k=max(16, (size - len(out)) // 5))).encode()
    return bytes(out[:size])


def make_payload(folder, layout, name):
    """Writes the payload once; a stamp with the layout keeps it for the next run."""
    stamp = os.path.join(folder, ".stamp")
    wanted = repr(layout)
    if os.path.exists(stamp) and open(stamp).read() == wanted:
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rng = random.Random(f"{name}:{layout}")
    words = vocabulary(random.Random(WORDS_SEED))
    if layout[0] == "tree":
        _, folders, files, lo, hi = layout
        for i in range(files):
            sub = os.path.join(folder, f"folder{i % folders:02d}")
            os.makedirs(sub, exist_ok=True)
            size = rng.randint(lo, hi)
            # One file in four is random (already compressed data, images).
            data = rng.randbytes(size) if i % 4 == 3 else text_like(rng, words, size)
            with open(os.path.join(sub, f"file{i:04d}.dat"), "wb") as f:
                f.write(data)
    else:
        _, half, size = layout
        for i in range(half):
            with open(os.path.join(folder, f"text{i}.txt"), "wb") as f:
                f.write(text_like(rng, words, size))
            with open(os.path.join(folder, f"random{i}.bin"), "wb") as f:
                f.write(rng.randbytes(size))
    with open(stamp, "w") as f:
        f.write(wanted)


def payload_files(folder):
    """Relative paths ("/"-separated) of every file of a tree, the stamp aside."""
    found = []
    for root, _, files in os.walk(folder):
        for n in files:
            rel = os.path.relpath(os.path.join(root, n), folder).replace(os.sep, "/")
            if rel != ".stamp":
                found.append(rel)
    return sorted(found)


# ---- Projects

def write_projects(work, name, payload, archive_at_end=False, windows=True):
    """Our project (with the progress and background windows, or without any, as NSIS's /S shows
    none) and NSIS's script for the payload; answers their paths."""
    tag = name if windows else f"{name}-quiet"
    flags = '"show-progress", "uninstaller"' if windows else '"uninstaller", "no-background-window"'
    ours = os.path.join(work, f"ours-{tag}.toml")
    with open(ours, "w") as f:
        f.write(f"""# Written by tests/bench/bench.py.
[product]
name = "Bench {tag}"
publisher = "Parnassel Bench"
version = "1.0"
install_dir = "Parnassel Bench\\\\ours-{tag}"
# Wine passes an argument with a space in quotes as a whole, which the
# engine's command line does not take: the key that /u: names has none.
uninstall_key = "Bench-{tag}"
flags = [{flags}]

[[files]]
source = "{payload}/**"
""")
        if archive_at_end:
            f.write("\n[build]\narchive_at_end = true\n")
    nsis = os.path.join(work, f"nsis-{name}.nsi")
    with open(nsis, "w") as f:
        f.write(f"""; Written by tests/bench/bench.py.
Unicode true
SetCompressor zlib
Name "Bench {name}"
OutFile "nsis-{name}.exe"
RequestExecutionLevel user
InstallDir "$PROGRAMFILES\\Parnassel Bench\\nsis-{name}"
Page directory
Page instfiles
Section
  SetOutPath "$INSTDIR"
  File /r "{payload}/*"
  WriteUninstaller "$INSTDIR\\uninstall.exe"
SectionEnd
Section "Uninstall"
  Delete "$INSTDIR\\uninstall.exe"
  RMDir /r "$INSTDIR"
SectionEnd
""")
    return ours, nsis


def write_blob(payload, files, path, compressed):
    """The floor program's input (tests/bench/floor.cpp): every folder, then every file with its
    size, date and bytes; compressed, one zlib stream behind the plain size."""
    import struct
    import zlib

    def name(rel):
        units = rel.replace("/", "\\").encode("utf-16-le")
        return struct.pack("<H", len(units) // 2) + units

    folders = sorted({"/".join(f.split("/")[:k]) for f in files for k in range(1, f.count("/") + 1)})
    out = bytearray(struct.pack("<I", len(folders)))
    for d in folders:
        out += name(d)
    out += struct.pack("<I", len(files))
    for rel in files:
        full = os.path.join(payload, rel)
        data = open(full, "rb").read()
        filetime = os.stat(full).st_mtime_ns // 100 + 116444736000000000
        out += name(rel) + struct.pack("<QQ", len(data), filetime) + data
    with open(path, "wb") as f:
        if compressed:
            f.write(struct.pack("<Q", len(out)) + zlib.compress(bytes(out), 6))
        else:
            f.write(out)


def wait_within(p, timeout):
    """Waits for p to end and notices the moment it does (Popen.wait with a
    timeout polls, and would round every time up by up to 50 ms); kills it
    after timeout seconds and answers False then."""
    fired = threading.Event()

    def kill():
        fired.set()
        p.kill()

    timer = threading.Timer(timeout, kill)
    timer.start()
    p.wait()
    timer.cancel()
    return not fired.is_set()


def timed(cmd, cwd=None, env=None, timeout=None):
    """Runs cmd; answers (wall seconds, CPU seconds of it and its children, exit code, rusage)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    timer = threading.Timer(timeout, p.kill) if timeout else None
    if timer:
        timer.start()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if timer:
        timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    return wall, usage.ru_utime + usage.ru_stime, p.returncode, usage, err


def build(cmd, cwd, what, runs):
    walls, cpus = [], []
    for _ in range(runs):
        wall, cpu, code, _, err = timed(cmd, cwd=cwd)
        if code != 0:
            sys.exit(f"{what} failed ({code}):\n{err}")
        walls.append(wall)
        cpus.append(cpu)
    return walls, cpus


# ---- Wine

class Wine:
    """A prefix and a wineserver of the bench's own, and a display when there is none."""

    def __init__(self, work):
        self.work = work
        self.prefix = os.path.join(work, "wineprefix")
        self.xvfb = None
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        # As root, Wine would write into read-only files: run it without
        # root's right to pass over file permissions, as the tests do.
        self.as_user = []
        if os.getuid() == 0 and shutil.which("setpriv"):
            self.as_user = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search",
                            "--inh-caps", "-dac_override,-dac_read_search"]

    def start(self):
        if not os.environ.get("DISPLAY"):
            r, w = os.pipe()
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                                          "-nolisten", "tcp"], pass_fds=(w,), stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(w)
            number = os.read(r, 16).decode().strip()
            os.close(r)
            if not number:
                sys.exit("Xvfb did not start")
            self.env["DISPLAY"] = ":" + number
        stamp = os.path.join(self.work, "wineprefix.stamp")
        if not os.path.exists(stamp):
            # The tests' own script, with the bench's folder as its build tree.
            subprocess.run([os.path.join(SOURCE, "scripts", "wine-prefix.sh"), self.work], check=True,
                           env=self.env, stdin=subprocess.DEVNULL)
            open(stamp, "w").close()
        subprocess.run(self.as_user + ["wineserver", "-p"], env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(self.as_user + ["wine", "wineboot"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()

    def unix_path(self, windows_dir):
        """C:\\a\\b in the prefix."""
        return os.path.join(self.prefix, "drive_c", *windows_dir[3:].split("\\"))

    def command(self, exe, args):
        return self.as_user + ["wine", exe] + args


def descendants(pid):
    found = [pid]
    i = 0
    while i < len(found):
        try:
            for t in os.listdir(f"/proc/{found[i]}/task"):
                with open(f"/proc/{found[i]}/task/{t}/children") as f:
                    found += [int(c) for c in f.read().split()]
        except OSError:
            pass
        i += 1
    return found


def image_range(exe):
    """[start, end) of the program's image in its process, from its PE header."""
    import struct
    with open(exe, "rb") as f:
        head = f.read(4096)
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    base, = struct.unpack_from("<I", head, pe + 24 + 28)
    size, = struct.unpack_from("<I", head, pe + 24 + 56)
    return base, base + size


def private_memory(pid, image):
    """Anonymous memory of the process: (outside the image, inside it)."""
    outside = inside = 0
    in_image = False
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(" ", 1)[0]
            if "-" in first and ":" not in first:
                lo, hi = (int(x, 16) for x in first.split("-"))
                in_image = lo < image[1] and hi > image[0]
            elif line.startswith("Anonymous:"):
                kib = int(line.split()[1]) << 10
                if in_image:
                    inside += kib
                else:
                    outside += kib
    return outside, inside


def sample_memory(pid, exe, stop, peak, prefix):
    """Peak private memory (apart from the image, which Wine may hold as
    private pages) and resident memory of the process running exe in the
    Wine prefix given (another bench on the machine runs a program of the
    same name in a prefix of its own)."""
    name = os.path.basename(exe).encode()
    image = image_range(exe)
    ours = b"WINEPREFIX=" + os.fsencode(prefix)
    while not stop.is_set():
        # The Windows process need not be a child of the one started: Wine
        # may start it anew. Any process running this program counts.
        pids = descendants(pid) + [int(d) for d in os.listdir("/proc") if d.isdigit()]
        for p in dict.fromkeys(pids):
            try:
                with open(f"/proc/{p}/cmdline", "rb") as f:
                    if name not in f.read():
                        continue
                with open(f"/proc/{p}/environ", "rb") as f:
                    if ours not in f.read().split(b"\0"):
                        continue
                outside, inside = private_memory(p, image)
                with open(f"/proc/{p}/status") as f:
                    rss = next(int(l.split()[1]) << 10 for l in f if l.startswith("VmRSS:"))
            except (OSError, StopIteration):
                continue
            peak["private"] = max(peak.get("private", 0), outside)
            peak["image"] = max(peak.get("image", 0), inside)
            peak["rss"] = max(peak.get("rss", 0), rss)
        stop.wait(0.01)


class Installer:
    """One installer of one payload: ours (with its windows or without), NSIS's, or the floor
    program (raw, or inflating one stream first), which has no uninstaller: its tree is removed."""

    def __init__(self, engine, payload, exe, target, args, label=None):
        self.engine, self.payload, self.exe, self.target, self.args = engine, payload, exe, target, args
        self.label = label or engine
        self.times = []
        self.reinstall_times = []  # over the same version: every file replaced
        self.uninstall_times = []  # (until the process ended, until the tree was gone)
        self.memory = {}
        # What the installation adds beside the payload: the uninstaller (and
        # our uninstall data).
        self.extras = {"ours": ["Uninstall.DAT", "uninstall.exe"], "NSIS": ["uninstall.exe"], "floor": []}[engine]
        self.key = None  # ours: the uninstall key's name (uninstall_key in write_projects)
        # The uninstaller's command: NSIS's is known, ours is read from the
        # uninstall key after the first installation.
        self.uninstall_command = [target + "\\uninstall.exe", "/S"] if engine == "NSIS" else None


def check_tree(installer, wine, expected):
    """Every file of the payload, byte for byte, the uninstaller's beside them, and nothing else."""
    root = wine.unix_path(installer.target)
    got = payload_files(root) if os.path.isdir(root) else []
    expected_all = sorted(expected + installer.extras)
    if got != expected_all:
        expected = expected_all
        missing = sorted(set(expected) - set(got))[:5]
        extra = sorted(set(got) - set(expected))[:5]
        return f"{len(got)} of {len(expected)} files; missing {missing}, extra {extra}"
    for rel in expected:
        a = os.path.join(installer.payload, rel)
        b = os.path.join(root, rel)
        if os.path.getsize(a) != os.path.getsize(b) or open(a, "rb").read() != open(b, "rb").read():
            return f"{rel} differs"
    return None


UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


def quiet_uninstall_command(wine, key):
    """The QuietUninstallString under the product's uninstall key, as program and arguments, or None."""
    r = subprocess.run(wine.command("reg", ["query", UNINSTALL_KEY + key, "/v", "QuietUninstallString"]),
                       env=wine.env, stdin=subprocess.DEVNULL, capture_output=True)
    if r.returncode != 0:
        return None
    line = next((l for l in r.stdout.decode(errors="replace").splitlines() if "QuietUninstallString" in l), "")
    value = line.split("REG_SZ", 1)[1].strip() if "REG_SZ" in line else ""
    # "C:\...\uninstall.exe" /a /u:"key": Wine would pass an argument that
    # holds quotes with them escaped, so the quotes go (the engine drops them too).
    if not value.startswith('"') or '"' not in value[1:]:
        sys.exit(f"QuietUninstallString of {key} is not a quoted program and its arguments: {value!r}")
    program, rest = value[1:].split('"', 1)
    args = [a.replace('"', "") for a in rest.split()]
    return [program] + args


def uninstall(installer, wine, timeout=600, settle=60):
    """Runs the silent uninstallation; answers (seconds until its process ended, until the tree was gone)."""
    root = wine.unix_path(installer.target)
    cmd = wine.command(installer.uninstall_command[0], installer.uninstall_command[1:])
    start = time.perf_counter()
    p = subprocess.Popen(cmd, env=wine.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    if not wait_within(p, timeout):
        sys.exit(f"{installer.label} {installer.name}: the uninstallation did not end within {timeout} s")
    ended = time.perf_counter() - start
    # Our uninstaller's batch removes it (and the folder) once it has ended;
    # NSIS's copy in the temp folder may outlive the program started.
    while os.path.exists(root) and time.perf_counter() - start < ended + settle:
        time.sleep(0.005)
    gone = time.perf_counter() - start
    if os.path.exists(root):
        left = payload_files(root)
        sys.exit(f"{installer.label} {installer.name}: the uninstallation (exit code {p.returncode}) left "
                 f"{len(left)} files within {settle} s: {left[:5]}")
    return ended, gone


def remove_leftover(installer, wine):
    """A run that ended early (or a hand-made experiment in the bench's prefix) can leave the
    product installed; the engine then reinstalls into that installation's folder, not the
    /d: folder, and the bench would find nothing where it looks. Its own uninstaller takes it
    away first; a key that outlives that goes with reg delete."""
    left = quiet_uninstall_command(wine, installer.key)
    if not left:
        return
    print(f"ours {installer.name}: an earlier installation is still registered; uninstalling it first", flush=True)
    p = subprocess.Popen(wine.command(left[0], left[1:]), env=wine.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_within(p, 600)
    if quiet_uninstall_command(wine, installer.key):
        subprocess.run(wine.command("reg", ["delete", UNINSTALL_KEY + installer.key, "/f"]), env=wine.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if quiet_uninstall_command(wine, installer.key):
        sys.exit(f"ours {installer.name}: cannot remove the earlier installation's key {installer.key}")


def install(installer, wine, expected, measure_memory=False, timeout=600, tries=1, fresh=True):
    """Times one installation (over an empty folder, or with fresh=False over the installed
    tree, which the installation replaces) and checks the tree it left."""
    if fresh:
        shutil.rmtree(wine.unix_path(installer.target), ignore_errors=True)
    cmd = wine.command(installer.exe, installer.args)
    start = time.perf_counter()
    p = subprocess.Popen(cmd, env=wine.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    stop = threading.Event()
    sampler = None
    if measure_memory:
        sampler = threading.Thread(target=sample_memory,
                                   args=(p.pid, installer.exe, stop, installer.memory, wine.prefix))
        sampler.start()
    if not wait_within(p, timeout):
        stop.set()
        sys.exit(f"{installer.label} {installer.name} did not end within {timeout} s (a message box?)")
    wall = time.perf_counter() - start
    stop.set()
    if sampler:
        sampler.join()
    problem = check_tree(installer, wine, expected)
    if problem:
        # What the installation said about it, when it got as far as its log.
        log = os.path.join(wine.unix_path(installer.target), "Install.LOG")
        if os.path.exists(log):
            with open(log, "rb") as f:
                problem += "; Install.LOG ends: " + f.read()[-400:].decode("latin-1").replace("\r\n", " | ")
    if problem and tries > 1:
        # The first start in a new prefix can meet Wine still settling in;
        # only the warm-up gets a second chance, never a timed run.
        print(f"{installer.label} {installer.name}: {problem}, exit code {p.returncode}; once more", flush=True)
        return install(installer, wine, expected, measure_memory, timeout, tries - 1, fresh)
    if problem:
        sys.exit(f"{installer.label} {installer.name}: the installed tree is wrong ({problem}); "
                 f"exit code {p.returncode}")
    return wall


def install_and_uninstall(installer, wine, expected, measure_memory=False, tries=1, reinstall=False):
    """Installs, with reinstall once more over the installed tree, and uninstalls, all timed:
    answers (install, reinstall or None, (until the uninstaller ended, until the tree was gone)
    or None for the floor, whose tree is simply removed). The first time also finds our
    uninstaller's command in the uninstall key and checks that the key is gone after the
    uninstallation."""
    took = install(installer, wine, expected, measure_memory=measure_memory, tries=tries)
    again = install(installer, wine, expected, fresh=False) if reinstall else None
    if installer.engine == "floor":
        shutil.rmtree(wine.unix_path(installer.target))
        return took, again, None
    first = installer.uninstall_command is None
    if first:
        installer.uninstall_command = quiet_uninstall_command(wine, installer.key)
        if not installer.uninstall_command:
            sys.exit(f"ours {installer.name}: no QuietUninstallString under {UNINSTALL_KEY + installer.key}")
    times = uninstall(installer, wine)
    if first and quiet_uninstall_command(wine, installer.key):
        sys.exit(f"ours {installer.name}: the uninstall key {installer.key} is still there after the uninstallation")
    return took, again, times


# ---- The table

def ratio(a, b):
    return f"{a / b:.2f} ×" if b else "—"


def mib(n):
    return f"{n / (1 << 20):.1f} MiB"


def scale(mib_wanted, work, psbuild, engine, archive_at_end):
    """A package near the engine's limit installs, with memory that does not grow with it."""
    name = f"scale{mib_wanted}"
    payload = os.path.join(work, "payload", name)
    make_payload(payload, ("halves", max(1, mib_wanted // 128), 64 << 20), name)
    files = payload_files(payload)
    ours_toml, _ = write_projects(work, name, os.path.relpath(payload, work).replace(os.sep, "/"), archive_at_end)
    exe = os.path.join(work, f"ours-{name}.exe")
    wall, cpu, code, _, err = timed([psbuild, "build", ours_toml, "-o", exe, "--engine", engine], cwd=work)
    if code != 0:
        print(f"psbuild refuses it: {err.strip()}")
        return
    size = os.path.getsize(exe)
    i = Installer("ours", payload, exe, f"C:\\bench\\ours-{name}", ["/a", f"/d:C:\\bench\\ours-{name}"])
    i.name = name
    i.key = f"Bench-{name}"
    wine = Wine(work)
    try:
        wine.start()
        remove_leftover(i, wine)
        took, _, (_, removed) = install_and_uninstall(i, wine, files, measure_memory=True)
    finally:
        wine.stop()
        os.remove(exe)
    print("| figure | ours |")
    print("|---|---|")
    total = sum(os.path.getsize(os.path.join(payload, f)) for f in files)
    print(f"| setup.exe of {len(files)} files, {mib(total)}{', archive at the end' if archive_at_end else ''} "
          f"| {size:,} B |")
    print(f"| build | {wall:.1f} s (CPU {cpu:.1f} s) |")
    print(f"| silent install, tree checked | {took:.1f} s |")
    print(f"| silent uninstall, until the tree is gone | {removed:.1f} s |")
    print(f"| peak private memory apart from the image | {mib(i.memory.get('private', 0))} |")
    print(f"| peak private memory in the image | {mib(i.memory.get('image', 0))} |")
    print(f"| peak resident memory | {mib(i.memory.get('rss', 0))} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"), help="the build tree (default: build)")
    parser.add_argument("--runs", type=int, default=7, help="timed installations of each (default 7)")
    parser.add_argument("--build-runs", type=int, default=3, help="builds of each (default 3)")
    parser.add_argument("--smoke", action="store_true", help="tiny payloads, everything once (for CI)")
    parser.add_argument("--payloads", default="small,large",
                        help="which payloads: small, large, many (32,000 files; at most %d timed runs) (default small,large)" % MANY_RUNS)
    parser.add_argument("--scale", type=int, metavar="MIB",
                        help="instead: one installer of about MIB MiB in 64 MiB files (ours alone), installed once "
                             "with its memory sampled; psbuild refuses one beyond the engine's limit (see README)")
    parser.add_argument("--archive-at-end", action="store_true",
                        help="with --scale: the package with build.archive_at_end (read block by block, not mapped)")
    parser.add_argument("--engine", help="another engine.exe to build ours with (default: the build's)")
    args = parser.parse_args()

    build_dir = os.path.abspath(args.build)
    psbuild = os.path.join(build_dir, "bin", "psbuild")
    engine = os.path.abspath(args.engine) if args.engine else os.path.join(build_dir, "bin", "engine.exe")
    for f in (psbuild, engine):
        if not os.path.exists(f):
            sys.exit(f"no {f}: build first (cmake --build {args.build})")
    makensis = shutil.which("makensis")
    if not makensis:
        print("makensis is missing: install the Debian package nsis (scripts/install-deps.sh)")
        sys.exit(SKIP)
    layouts = SMOKE if args.smoke else FULL
    runs, build_runs = (1, 1) if args.smoke else (args.runs, args.build_runs)
    work = os.path.join(build_dir, "bench-smoke" if args.smoke else "bench")
    os.makedirs(work, exist_ok=True)

    if args.scale:
        scale(args.scale, work, psbuild, engine, args.archive_at_end)
        return
    names = [n for n in args.payloads.split(",") if n]
    for n in names:
        if n not in layouts:
            sys.exit(f"no payload {n}: the payloads are {', '.join(layouts)}")
    floor_exe = os.path.join(build_dir, "bin", "tools", "floor.exe")
    if not os.path.exists(floor_exe):
        sys.exit(f"no {floor_exe}: build first (cmake --build {args.build})")
    rows = []
    installers = []
    blobs = []  # (payload folder, files, the blob's Windows path, compressed)
    for name in names:
        payload = os.path.join(work, "payload", name)
        print(f"payload {name} ...", flush=True)
        make_payload(payload, layouts[name], name)
        files = payload_files(payload)
        total = sum(os.path.getsize(os.path.join(payload, f)) for f in files)
        relative = os.path.relpath(payload, work).replace(os.sep, "/")
        ours_toml, nsi = write_projects(work, name, relative, windows=True)
        quiet_toml, _ = write_projects(work, name, relative, windows=False)
        ours_exe = os.path.join(work, f"ours-{name}.exe")
        quiet_exe = os.path.join(work, f"ours-{name}-quiet.exe")
        nsis_exe = os.path.join(work, f"nsis-{name}.exe")
        print(f"building {name} ...", flush=True)
        w_ours, c_ours = build([psbuild, "build", ours_toml, "-o", ours_exe, "--engine", engine], work,
                               "psbuild", build_runs)
        build([psbuild, "build", quiet_toml, "-o", quiet_exe, "--engine", engine], work, "psbuild", 1)
        w_nsis, c_nsis = build([makensis, "-V1", nsi], work, "makensis", build_runs)
        rows.append((f"build {name}: wall (median)", f"{statistics.median(w_ours):.2f} s",
                     f"{statistics.median(w_nsis):.2f} s", ratio(statistics.median(w_ours), statistics.median(w_nsis))))
        rows.append((f"build {name}: CPU (median)", f"{statistics.median(c_ours):.2f} s",
                     f"{statistics.median(c_nsis):.2f} s", ratio(statistics.median(c_ours), statistics.median(c_nsis))))
        rows.append((f"setup.exe {name} ({len(files)} files, {mib(total)})", f"{os.path.getsize(ours_exe):,} B",
                     f"{os.path.getsize(nsis_exe):,} B", ratio(os.path.getsize(ours_exe), os.path.getsize(nsis_exe))))
        for label, engine_kind, exe, switches in (
                ("ours", "ours", quiet_exe, ["/a", "/d:{}"]),
                ("ours with windows", "ours", ours_exe, ["/a", "/d:{}"]),
                ("NSIS", "NSIS", nsis_exe, ["/S", "/D={}"]),
                ("floor", "floor", floor_exe, [f"C:\\bench\\blobs\\{name}.raw", "{}"]),
                ("floor with one inflate", "floor", floor_exe, ["--inflate", f"C:\\bench\\blobs\\{name}.z", "{}"])):
            folder = {"ours": "ours-quiet", "ours with windows": "ours", "NSIS": "nsis", "floor": "floor",
                      "floor with one inflate": "floor-z"}[label]
            target = f"C:\\bench\\{folder}-{name}"
            i = Installer(engine_kind, payload, exe, target, [a.format(target) for a in switches], label)
            i.name = name
            i.files = files
            if engine_kind == "ours":
                i.key = f"Bench-{name}" if label == "ours with windows" else f"Bench-{name}-quiet"
            installers.append(i)
        blobs.append((payload, files, f"C:\\bench\\blobs\\{name}.raw", False))
        blobs.append((payload, files, f"C:\\bench\\blobs\\{name}.z", True))

    wine = Wine(work)
    try:
        wine.start()
        os.makedirs(wine.unix_path("C:\\bench\\blobs"), exist_ok=True)
        for payload, files, where, compressed in blobs:
            write_blob(payload, files, wine.unix_path(where), compressed)
        # A warm-up of each, then the timed runs, interleaved, in a turning order.
        for i in installers:
            if i.key:
                remove_leftover(i, wine)
            print(f"warm-up {i.label} {i.name} ...", flush=True)
            install_and_uninstall(i, wine, i.files, tries=2)
        for run in range(runs):
            timed_now = [i for i in installers if i.name != "many" or run < MANY_RUNS]
            order = timed_now[run % len(timed_now):] + timed_now[:run % len(timed_now)]
            for i in order:
                took, again, times = install_and_uninstall(i, wine, i.files, reinstall=True)
                i.times.append(took)
                i.reinstall_times.append(again)
                if times:
                    i.uninstall_times.append(times)
            print(f"run {run + 1} of {runs}: " + ", ".join(
                f"{i.label} {i.name} {i.times[-1]:.2f} s" for i in timed_now), flush=True)
        for i in installers:
            if i.engine != "floor" and i.name != "many":
                install_and_uninstall(i, wine, i.files, measure_memory=True)
    finally:
        wine.stop()

    # The install rows against the floor too: ours / floor and NSIS / floor.
    floor_rows = []
    for name in names:
        of = {i.label: i for i in installers if i.name == name}
        ours, windows, nsis = of["ours"], of["ours with windows"], of["NSIS"]
        floor, floor_z = of["floor"], of["floor with one inflate"]
        for what, pick in (("median", statistics.median), ("minimum", min)):
            for row, a, against in ((f"silent install {name}, no windows", ours.times, floor.times),
                                    (f"silent install {name}, with the windows", windows.times, floor.times),
                                    (f"silent install {name}, no windows, against the floor with one inflate",
                                     ours.times, floor_z.times),
                                    (f"reinstall {name} (every file replaced), no windows",
                                     ours.reinstall_times, floor.reinstall_times)):
                b = nsis.reinstall_times if row.startswith("reinstall") else nsis.times
                x, y, z = pick(a), pick(b), pick(against)
                floor_rows.append((f"{row}: {what}", f"{x:.3f} s", f"{y:.3f} s", ratio(x, y), f"{z:.3f} s",
                                   ratio(x, z), ratio(y, z)))
    for name in names:
        of = {i.label: i for i in installers if i.name == name}
        ours, windows, nsis = of["ours"], of["ours with windows"], of["NSIS"]
        for label, mine in (("no windows", ours), ("with the windows", windows)):
            for what, pick in (("until the tree is gone", 1), ("until the program ended", 0)):
                a = [t[pick] for t in mine.uninstall_times]
                b = [t[pick] for t in nsis.uninstall_times]
                rows.append((f"silent uninstall {name}, {label}, {what}: median", f"{statistics.median(a):.3f} s",
                             f"{statistics.median(b):.3f} s", ratio(statistics.median(a), statistics.median(b))))
                if pick == 1:
                    rows.append((f"silent uninstall {name}, {label}, {what}: minimum", f"{min(a):.3f} s",
                                 f"{min(b):.3f} s", ratio(min(a), min(b))))
        if name == "many":
            continue
        for label, mine in (("no windows", ours), ("with the windows", windows)):
            rows.append((f"peak private memory apart from the image, install {name}, {label}",
                         mib(mine.memory.get("private", 0)), mib(nsis.memory.get("private", 0)),
                         ratio(mine.memory.get("private", 0), nsis.memory.get("private", 0))))
        rows.append((f"peak private memory in the image, install {name}", mib(ours.memory.get("image", 0)),
                     mib(nsis.memory.get("image", 0)), ratio(ours.memory.get("image", 0), nsis.memory.get("image", 0))))
        rows.append((f"peak resident memory, install {name}", mib(ours.memory.get("rss", 0)),
                     mib(nsis.memory.get("rss", 0)), ratio(ours.memory.get("rss", 0), nsis.memory.get("rss", 0))))
    stub = os.path.join("/usr/share/nsis/Stubs", "zlib-x86-unicode")
    stub_size = os.path.getsize(stub) if os.path.exists(stub) else 0
    rows.append(("engine.exe / NSIS stub (zlib)", f"{os.path.getsize(engine):,} B", f"{stub_size:,} B",
                 ratio(os.path.getsize(engine), stub_size)))
    # The engine's own budget: 256 KiB with everything it does.
    budget = 256 << 10
    rows.append(("engine.exe / its budget of 256 KiB", f"{os.path.getsize(engine):,} B", f"{budget:,} B",
                 ratio(os.path.getsize(engine), budget)))

    print()
    print(f"{'smoke run' if args.smoke else f'{runs} timed runs each'}"
          f"{f' ({MANY_RUNS} of the 32,000 files)' if 'many' in names and not args.smoke else ''}, "
          f"{os.cpu_count()} cores; every installed tree checked byte for byte, every uninstalled one gone. "
          "\"ours\" has no windows, as NSIS's /S shows none; the floor writes the same tree from one "
          "uncompressed blob (tests/bench/floor.cpp)")
    print()
    print("| figure | ours | NSIS | ours / NSIS | floor | ours / floor | NSIS / floor |")
    print("|---|---|---|---|---|---|---|")
    for r in floor_rows:
        print("| " + " | ".join(r) + " |")
    for r in rows:
        print("| " + " | ".join(r) + " | | | |")


if __name__ == "__main__":
    main()
