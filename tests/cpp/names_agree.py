"""The C++ and the Python bindings name the operations alike: every public
method of zelt::Generator and zelt::Receiver is one of zelt.Generator and
zelt.Receiver, and the reverse, but for what each language does its own way
(Python's open and events, C++'s next_event)."""

import re
import sys

import zelt

OWN_WAY = {"open", "close", "events", "next_event"}


def cpp_methods(header: str) -> set[str]:
    public = open(header, encoding="utf-8").read().split("\n private:")[0]
    return set(re.findall(r"^  (?:[\w:<>,]+ )+(\w+)\(", public, re.M)) - OWN_WAY


def py_methods(cls: type) -> set[str]:
    return {n for n in dir(cls) if not n.startswith("_") and callable(getattr(cls, n))} - OWN_WAY


def main(include: str) -> int:
    wrong = 0
    for cls, part in ((zelt.Generator, "generator"), (zelt.Receiver, "receiver")):
        cpp, py = cpp_methods(f"{include}/zelt/cpp/{part}.hpp"), py_methods(cls)
        for name in sorted(cpp - py):
            print(f"zelt::{cls.__name__}::{name} has no zelt.{cls.__name__}.{name}")
        for name in sorted(py - cpp):
            print(f"zelt.{cls.__name__}.{name} has no zelt::{cls.__name__}::{name}")
        wrong += len(cpp ^ py)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
