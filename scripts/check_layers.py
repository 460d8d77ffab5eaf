#!/usr/bin/env python3
"""Checks the module order of the game.

Each module of src/ may use only the modules below it in ORDER; the demos may use every module
but the app; tools/ may use Engine, BrindleTools, Records and Songmaking only. The check reads every
#include of src/, demos/ and tools/ and every link declared in their CMakeLists.txt files, and
fails on any that runs upward or closes a cycle, naming the file, the line and both modules.
Nothing above Engine may include an SDL, GL, curl or libav header.

    python3 scripts/check_layers.py [--root DIR]

Exit status 0 when the tree keeps the order, 1 when it does not (every fault is printed).
"""

import argparse
import os
import re
import sys

# Bottom to top. A module may use those before it.
ORDER = [
    "Engine",
    "BrindleTools",
    "Art",
    "Records",
    "Catalogue",
    "Songmaking",
    "Profile",
    "Sound",
    "Panel",
    "Promotion",
    "Ads",
    "Run",
    "Screens",
    "Demos",
    "App",
]
RANK = {m: i for i, m in enumerate(ORDER)}
# The tools stand beside the game, on the bottom modules and the song making they share with it.
TOOLS_MAY_USE = {"Engine", "BrindleTools", "Records", "Songmaking"}

# CMake targets of each module, by name.
TARGET_PATTERNS = [
    (re.compile(r"^engine_"), "Engine"),
    (re.compile(r"^brindle_tools$"), "BrindleTools"),
    (re.compile(r"^game_art$"), "Art"),
    (re.compile(r"^game_records$"), "Records"),
    (re.compile(r"^game_catalogue$"), "Catalogue"),
    (re.compile(r"^game_songmaking(_|$)"), "Songmaking"),
    (re.compile(r"^game_profile$"), "Profile"),
    (re.compile(r"^game_sound$"), "Sound"),
    (re.compile(r"^game_panel$"), "Panel"),
    (re.compile(r"^game_promotion$"), "Promotion"),
    (re.compile(r"^game_ads$"), "Ads"),
    (re.compile(r"^game_run$"), "Run"),
    (re.compile(r"^game_screens$"), "Screens"),
    (re.compile(r"^(demo_|render_demo|dressing_)"), "Demos"),
    (re.compile(r"^(game_app|rhythmora)$"), "App"),
    (re.compile(r"^(rhythmora-content|rh_content_server|content_)"), "Tools"),
]

PLATFORM_HEADER = re.compile(r"#\s*include\s*<\s*(SDL|GL/|GLES|EGL/|KHR/|curl/|libav|libsw)")
QUOTED_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def module_of_path(rel):
    """The module a file of the tree belongs to, or None when the check does not cover it."""
    parts = rel.replace(os.sep, "/").split("/")
    if parts[0] == "src" and len(parts) > 2:
        return parts[1] if parts[1] in RANK else None
    if parts[0] == "demos":
        return "Demos"
    if parts[0] == "tools":
        return "Tools"
    return None


def module_of_include(path):
    head = path.split("/", 1)[0]
    if head == "demos":
        return "Demos"
    return head if head in RANK else None


def allowed(user, used):
    """Whether module `user` may include or link module `used`."""
    if user == used:
        return True
    if user == "Tools":
        return used in TOOLS_MAY_USE
    if used == "Tools":
        return False
    return RANK[used] < RANK[user]


def module_of_target(name):
    for pattern, module in TARGET_PATTERNS:
        if pattern.search(name):
            return module
    return None


class Report:
    def __init__(self):
        self.faults = []
        self.edges = {}  # (user, used) -> first place it was seen

    def edge(self, user, used, where):
        if user != used:
            self.edges.setdefault((user, used), where)

    def fault(self, text):
        self.faults.append(text)


def walk(root, top):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            yield os.path.join(dirpath, name)


def check_includes(root, report):
    for top in ("src", "demos", "tools"):
        for path in walk(root, top):
            if not path.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(path, root)
            user = module_of_path(rel)
            if user is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    if user != "Engine" and PLATFORM_HEADER.search(line):
                        report.fault(
                            f"{rel}:{lineno}: {user} includes a platform header "
                            f"({line.strip()}); only Engine may")
                    m = QUOTED_INCLUDE.search(line)
                    if not m:
                        continue
                    used = module_of_include(m.group(1))
                    if used is None:
                        continue
                    where = f"{rel}:{lineno}"
                    report.edge(user, used, where)
                    if not allowed(user, used):
                        report.fault(
                            f"{where}: {user} includes {m.group(1)} of {used}, "
                            f"which stands above {user} in the module order")


def cmake_commands(text):
    """(command, arguments, line) of every command in a CMakeLists.txt, comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b(rh_module|target_link_libraries|add_library|add_executable)\s*\(([^)]*)\)",
                         text):
        line = text.count("\n", 0, m.start()) + 1
        yield m.group(1), m.group(2).split(), line


def check_links(root, report):
    defined = {}  # target -> module of the folder declaring it
    commands = []
    for top in ("src", "demos", "tools"):
        for path in walk(root, top):
            if os.path.basename(path) != "CMakeLists.txt":
                continue
            rel = os.path.relpath(path, root)
            folder_module = module_of_path(rel) or ("Demos" if rel.startswith("demos") else None)
            text = open(path, encoding="utf-8", errors="replace").read()
            for command, args, line in cmake_commands(text):
                if not args:
                    continue
                commands.append((rel, folder_module, command, args, line))
                if command in ("rh_module", "add_library", "add_executable"):
                    defined[args[0]] = module_of_target(args[0]) or folder_module
    for rel, folder_module, command, args, line in commands:
        if command == "rh_module":
            links = [a for a in args[2:] if a not in ("LINKS", "PRIVATE_LINKS")]
        elif command == "target_link_libraries":
            links = [a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
        else:
            continue
        user = defined.get(args[0]) or module_of_target(args[0]) or folder_module
        if user is None:
            continue
        for target in links:
            used = defined.get(target) or module_of_target(target)
            if used is None:
                continue  # a system library
            where = f"{rel}:{line}"
            report.edge(user, used, where)
            if not allowed(user, used):
                report.fault(
                    f"{where}: {args[0]} ({user}) links {target} ({used}), "
                    f"which stands above {user} in the module order")


def check_cycles(report):
    graph = {}
    for (user, used) in report.edges:
        graph.setdefault(user, set()).add(used)
    seen, stack, on_stack = set(), [], set()
    cycles = []

    def visit(node):
        seen.add(node)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt in on_stack:
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in seen:
                visit(nxt)
        stack.pop()
        on_stack.discard(node)

    for node in sorted(graph):
        if node not in seen:
            visit(node)
    for cycle in cycles:
        steps = ", ".join(f"{a} -> {b} at {report.edges[(a, b)]}" for a, b in zip(cycle, cycle[1:]))
        report.fault(f"cycle {' -> '.join(cycle)}: {steps}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    report = Report()
    check_includes(root, report)
    check_links(root, report)
    check_cycles(report)
    if report.faults:
        for fault in report.faults:
            print(fault)
        print(f"module order broken: {len(report.faults)} fault(s); order, bottom to top: "
              + " < ".join(ORDER), file=sys.stderr)
        return 1
    print(f"module order kept: {len(report.edges)} module dependencies, all downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
