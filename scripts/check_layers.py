#!/usr/bin/env python3
"""Checks that the folders stay layers: each folder includes only from the folders below it, no
header includes itself through others, and only ui/ and app/ (with tests and benchmarks) use Qt's
window modules. Prints every include that breaks the rule and exits 1 when there is one.

    scripts/check_layers.py          the checkout this script lies in
"""
import os
import re
import subprocess
import sys

# Each folder with the folders it may include from, besides itself.
ALLOWED = {
    "core": set(),
    "formats": {"core"},
    "lists": {"core"},
    "analysis": {"core", "formats", "lists"},
    "packaging": {"core", "formats", "lists", "analysis", "sfx"},
    "session": {"core", "formats", "lists", "analysis", "packaging", "sfx"},
    "ui": {"core", "formats", "lists", "analysis", "packaging", "session", "sfx"},
    "cli": {"core", "formats", "lists", "analysis", "packaging", "session", "sfx"},
    "app": {"core", "formats", "lists", "analysis", "packaging", "session", "sfx", "ui"},
}
# Qt's modules of windows, pictures and sound: only for these folders.
WINDOW_MODULES = {"QtGui", "QtWidgets", "QtMultimedia", "QtMultimediaWidgets", "QtOpenGL",
                  "QtOpenGLWidgets", "QtPrintSupport"}
WINDOW_FOLDERS = {"ui", "app"}

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"(([a-z]+)/[^"]+)"')
QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[A-Za-z0-9]+)>")


def qt_headers():
    for query in (["qtpaths6", "--query", "QT_INSTALL_HEADERS"],
                  ["qmake6", "-query", "QT_INSTALL_HEADERS"]):
        try:
            path = subprocess.run(query, capture_output=True, text=True).stdout.strip()
        except OSError:
            continue
        if path and os.path.isdir(path):
            return path
    fallback = "/usr/include/x86_64-linux-gnu/qt6"
    return fallback if os.path.isdir(fallback) else None


def qt_module(headers, name, cache={}):
    if name not in cache:
        cache[name] = next((m for m in sorted(os.listdir(headers))
                            if os.path.isfile(os.path.join(headers, m, name))), None)
    return cache[name]


def include_loops(includes):
    """The loops among the project's headers: each as the chain of headers that closes it."""
    loops = []
    state = {}  # header -> 1 while its includes are walked, 2 when done

    def walk(header, chain):
        state[header] = 1
        for included in includes.get(header, []):
            if state.get(included) == 1:
                loops.append(chain[chain.index(included):] + [included])
            elif included not in state:
                walk(included, chain + [included])
        state[header] = 2

    for header in sorted(includes):
        if header not in state:
            walk(header, [header])
    return loops


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    headers = qt_headers()
    problems = []
    includes = {}  # header (as included, "core/messages.h") -> the project headers it includes
    for folder, allowed in ALLOWED.items():
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                where = os.path.relpath(path, root)
                included = includes.setdefault(where, []) if name.endswith(".h") else []
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        project = PROJECT_INCLUDE.match(line)
                        if project:
                            included.append(project.group(1))
                        if project and project.group(2) != folder and project.group(2) not in allowed:
                            problems.append(f"{where}:{number}: {folder}/ includes {project.group(2)}/")
                        qt = QT_INCLUDE.match(line)
                        if qt and headers and folder not in WINDOW_FOLDERS:
                            module = qt_module(headers, qt.group(1))
                            if module in WINDOW_MODULES:
                                problems.append(f"{where}:{number}: {folder}/ includes {module} <{qt.group(1)}>")
    for loop in include_loops(includes):
        problems.append("include loop: " + " -> ".join(loop))
    for problem in problems:
        print(problem)
    if not headers:
        print("note: Qt's headers were not found; the Qt modules were not checked")
    print(f"layers: {len(problems)} include(s) against the rule")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
