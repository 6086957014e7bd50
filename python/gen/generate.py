"""Writes the modules of the zelt package that come from the C headers, so
that the headers stay their one source:

  generate.py api OUT egapi.h erapi.h         the operations (_api.py)
  generate.py bits OUT egbits.h erbits.h      enum.IntFlag classes (bits.py)
  generate.py constants OUT PREFIX header.h   plain #define numbers
"""

from __future__ import annotations

import os
import pprint
import sys

import cheader


def _banner(headers: list[str]) -> str:
    names = " and ".join(os.path.basename(h) for h in headers)
    return f"# Generated from {names} by python/gen/generate.py: edit the headers, not this file.\n"


def api(headers: list[str]) -> str:
    functions, records, variables = {}, {}, {}
    for h in headers:
        text = open(h, encoding="utf-8").read()
        for f in cheader.functions(text):
            params = tuple((p.ctype, p.name) for p in f.params)
            functions[f.name] = (f.returns, params, f.comment, f.prototype)
        records.update(cheader.records(text))
        variables.update({v.name: (v.ctype, v.comment) for v in cheader.variables(text)})
    used = {t.removeprefix("const ").removesuffix(" *") for f in functions.values() for t, _ in f[1]}
    records = {name: tuple(tuple(m) for m in members) for name, members in records.items()
               if name in used}
    out = [_banner(headers), '"""The C operations: name -> (returns, ((type, name), ...), comment,',
           "prototype); the structures they take: name -> ((type, member, array count), ...);",
           'the variables."""', ""]
    for name, value in (("FUNCTIONS", functions), ("RECORDS", records), ("VARIABLES", variables)):
        out.append(f"{name} = {pprint.pformat(value, width=100, sort_dicts=False)}\n")
    return "\n".join(out)


def _board(define: str) -> str:
    return define.split("_", 1)[0].capitalize()  # EVG_... -> Evg


def _docstring(text: str) -> str:
    return '"""' + text.replace("\\", "\\\\").replace('"""', r"\"\"\"").strip() + '\n"""'


def bits(headers: list[str]) -> str:
    out = [_banner(headers), '"""Bit names of the boards\' registers: one enum.IntFlag per register',
           "and board (EvrControl.MSEN is EVR_CONTROL_MSEN), and every constant of the",
           'headers under its C name."""', "", "import enum", ""]
    constants = []
    for h in headers:
        for group in cheader.groups(open(h, encoding="utf-8").read()):
            constants += group.defines
            if group.name == "Counts":
                continue
            board = _board(group.defines[0].name)
            prefix = f"{board.upper()}_{group.name.upper()}_"
            members = []
            for d in group.defines:
                if not d.name.startswith(prefix):
                    sys.exit(f"{h}: {d.name} stands in group {group.name}, whose names start {prefix}")
                if not d.name.endswith("_SHIFT"):
                    members.append(d)
            doc = [f"{group.name} {group.comment}", ""]
            doc += [f"{d.name[len(prefix):]}: {d.comment}" for d in members]
            out += ["", f"class {board}{group.name}(enum.IntFlag):"]
            out += [f"    {line}".rstrip() for line in _docstring("\n".join(doc)).splitlines()]
            out += [f"    {d.name[len(prefix):]} = {d.value:#010x}" for d in members]
            out.append("")
    out += ["", "# Every constant under its C name."]
    out += [f"{d.name} = {d.value}" for d in constants]
    return "\n".join(out) + "\n"


def constants(prefix: str, headers: list[str]) -> str:
    out = [_banner(headers)]
    for h in headers:
        for name, value in cheader.constants(open(h, encoding="utf-8").read()).items():
            if name.startswith(prefix):
                out.append(f"{name[len(prefix):]} = {value!r}")
    return "\n".join(out) + "\n"


def main(argv: list[str]) -> None:
    kind, out, *rest = argv
    text = {"api": lambda: api(rest), "bits": lambda: bits(rest),
            "constants": lambda: constants(rest[0], rest[1:])}[kind]()
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
