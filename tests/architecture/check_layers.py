#!/usr/bin/env python3
"""Checks that each source folder uses only folders below it.

The order is docs/architecture.md's, lowest first. A C# file uses another
folder when it names a type declared there; a C++ file when it includes a
header from there. Prints each upward use and exits 1 when there is one.
"""
import os
import re
import sys

CSHARP_LAYERS = ["platform", "managed_value", "interop", "convert", "reflection", "registry", "appdomain",
                 "invoker"]
NATIVE_LAYERS = ["value", "interop", "runtime", "invoker"]


def sources(root, folder, suffixes):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        return []
    return [os.path.join(path, f) for f in sorted(os.listdir(path)) if f.endswith(suffixes)]


def code_of(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//.*", "", text)
    return re.sub(r'"(?:\\.|[^"\\])*"', '""', text)


def csharp_problems(root):
    declared = {}
    for folder in CSHARP_LAYERS:
        for path in sources(root, folder, (".cs",)):
            for name in re.findall(r"\b(?:class|struct|enum|interface)\s+(\w+)", code_of(path)):
                declared.setdefault(name, folder)
    problems = []
    for rank, folder in enumerate(CSHARP_LAYERS):
        for path in sources(root, folder, (".cs",)):
            for word in sorted(set(re.findall(r"\b[A-Z]\w+\b", code_of(path)))):
                owner = declared.get(word)
                if owner and CSHARP_LAYERS.index(owner) > rank:
                    problems.append(f"{os.path.relpath(path, root)} uses {word} of {owner}/, a layer above")
    return problems


def native_problems(root):
    problems = []
    for rank, folder in enumerate(NATIVE_LAYERS):
        for path in sources(root, folder, (".cpp", ".h")):
            for included in re.findall(r'#include\s+"(\w+)/', open(path, encoding="utf-8").read()):
                if included in NATIVE_LAYERS and NATIVE_LAYERS.index(included) > rank:
                    problems.append(f"{os.path.relpath(path, root)} includes {included}/, a layer above")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    known = set(CSHARP_LAYERS) | set(NATIVE_LAYERS)
    unknown = [d for d in sorted(os.listdir(root)) if os.path.isdir(os.path.join(root, d)) and d not in known]
    problems = [f"{d}/ has no place in the layer order" for d in unknown]
    problems += csharp_problems(root) + native_problems(root)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(CSHARP_LAYERS)} managed and {len(NATIVE_LAYERS)} native folders use only the layers below them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
