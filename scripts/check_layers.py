#!/usr/bin/env python3
"""Checks that the folders stay layers: each folder includes only from the folders below it, and
only ui/ and app/ (with tests and benchmarks) use Qt's window modules. Prints every include that
breaks the rule and exits 1 when there is one.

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

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')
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


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    headers = qt_headers()
    problems = []
    for folder, allowed in ALLOWED.items():
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                where = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        project = PROJECT_INCLUDE.match(line)
                        if project and project.group(1) != folder and project.group(1) not in allowed:
                            problems.append(f"{where}:{number}: {folder}/ includes {project.group(1)}/")
                        qt = QT_INCLUDE.match(line)
                        if qt and headers and folder not in WINDOW_FOLDERS:
                            module = qt_module(headers, qt.group(1))
                            if module in WINDOW_MODULES:
                                problems.append(f"{where}:{number}: {folder}/ includes {module} <{qt.group(1)}>")
    for problem in problems:
        print(problem)
    if not headers:
        print("note: Qt's headers were not found; the Qt modules were not checked")
    print(f"layers: {len(problems)} include(s) against the rule")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
