"""Reads zelt's public C headers: the declarations with the comment before
each, the plain structures, and the #define groups of the bit headers."""

from __future__ import annotations

import re
from typing import NamedTuple


class Param(NamedTuple):
    ctype: str
    name: str


class Function(NamedTuple):
    name: str
    returns: str
    params: tuple[Param, ...]
    comment: str  # the comment right before the declaration, as text
    prototype: str


class Variable(NamedTuple):
    name: str
    ctype: str
    comment: str


class Define(NamedTuple):
    name: str
    value: int
    comment: str


class Group(NamedTuple):
    name: str  # the first word after @name
    comment: str
    defines: tuple[Define, ...]


def comment_text(block: str) -> str:
    """The words of a /* */ block without its delimiters and left stars."""
    body = re.sub(r"^/\*+<?|\*/$", "", block.strip())
    lines = [re.sub(r"^\s*\*? ?", "", line).rstrip() for line in body.splitlines()]
    return "\n".join(lines).strip()


def _statements(text: str):
    """(comment before, statement) for each top-level statement or
    preprocessor line; the comment is the block that ends on the line just
    before, or "" when a blank line or other code stands between."""
    text = re.sub(r'^extern "C" \{$|^\}$', "", text, flags=re.M)  # C++ linkage only
    comment = ""
    pos = 0
    pattern = re.compile(r"\s*(/\*.*?\*/|#(?:[^\n]|\\\n)*|[^;{}/#]*(?:\{[^}]*\}[^;]*)?;)", re.S)
    while text[pos:].strip():
        m = pattern.match(text, pos)
        if not m:
            raise ValueError(f"cannot read the header from: {text[pos:pos + 60]!r}")
        gap = text[pos : m.start(1)]
        if gap.count("\n") > 1:
            comment = ""
        pos = m.end()
        piece = m.group(1)
        if piece.startswith("/*"):
            comment = comment_text(piece)
            continue
        yield comment, piece
        comment = ""


def _split_params(params: str) -> list[str]:
    out, depth, start = [], 0, 0
    for i, ch in enumerate(params):
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            out.append(params[start:i])
            start = i + 1
    out.append(params[start:])
    return [p.strip() for p in out if p.strip() and p.strip() != "void"]


def _param(text: str) -> Param:
    pointer = re.fullmatch(r"(.*)\(\s*\*\s*(\w+)\s*\)\s*(\(.*\))", text)
    if pointer:
        return Param(f"{pointer.group(1).strip()} (*){pointer.group(3)}", pointer.group(2))
    m = re.fullmatch(r"(.*?)\s*(\w+)", text, re.S)
    return Param(" ".join(m.group(1).split()), m.group(2))


_FUNCTION = re.compile(r"([\w\s\*]+?)\s*\b(\w+)\s*\((.*)\)\s*;", re.S)
_VARIABLE = re.compile(r"extern\s+([\w\s]+?)\s+(\w+)\s*;")


def functions(text: str) -> list[Function]:
    out = []
    for comment, statement in _statements(text):
        m = _FUNCTION.fullmatch(statement)
        if m and not statement.startswith(("#", "typedef", "extern")):
            prototype = " ".join(statement.rstrip(";").split())
            params = tuple(_param(p) for p in _split_params(m.group(3)))
            out.append(Function(m.group(2), " ".join(m.group(1).split()), params, comment,
                                prototype))
    return out


def variables(text: str) -> list[Variable]:
    out = []
    for comment, statement in _statements(text):
        m = _VARIABLE.fullmatch(statement)
        if m:
            out.append(Variable(m.group(2), " ".join(m.group(1).split()), comment))
    return out


class Member(NamedTuple):
    ctype: str
    name: str
    count: int  # elements of an array member; 0 for a plain one


def records(text: str) -> dict[str, tuple[Member, ...]]:
    """Structures of plain members (numbers and arrays of them): name ->
    members. Others, such as the register blocks, are left out."""
    out = {}
    for m in re.finditer(r"typedef struct (\w+) \{([^}]*)\} \1;", text):
        body = re.sub(r"/\*.*?\*/", "", m.group(2), flags=re.S)
        members: list[Member] = []
        for declaration in filter(None, (d.strip() for d in body.split(";"))):
            parts = re.fullmatch(r"((?:\w+ )*\w+) (\w+(?:\[\d+\])?(?:, \w+(?:\[\d+\])?)*)",
                                 " ".join(declaration.split()))
            if not parts:
                break
            for name in parts.group(2).split(", "):
                array = re.fullmatch(r"(\w+)\[(\d+)\]", name)
                members.append(Member(parts.group(1), *(
                    (array.group(1), int(array.group(2))) if array else (name, 0))))
        else:
            out[m.group(1)] = tuple(members)
    return out


def constants(text: str) -> dict[str, int | float]:
    """Every #define of a plain number: name -> value."""
    out: dict[str, int | float] = {}
    for m in re.finditer(r"^#define\s+(\w+)\s+(0[xX][0-9A-Fa-f]+|\d+\.\d*|\d+)u?\s*$", text, re.M):
        value = m.group(2)
        out[m.group(1)] = float(value) if "." in value else int(value, 0)
    return out


_DEFINE = re.compile(r"#define\s+(\w+)\s+(0[xX][0-9A-Fa-f]+|\d+)u?\s*(/\*\*<.*?\*/)?", re.S)


def groups(text: str) -> list[Group]:
    """The @name ... @{ ... @} groups of #define constants, in order."""
    out = []
    pattern = r"/\*\*\s*@name\s+(.*?)\*/(.*?)/\*\*\s*@\}\s*\*/"
    for m in re.finditer(pattern, text, re.S):
        head = comment_text("/*" + m.group(1) + "*/").replace("@{", "").strip()
        name, comment = re.match(r"(\w+)(.*)", head, re.S).groups()
        body = m.group(2).replace("\\\n", " ")
        defines = tuple(
            Define(d.group(1), int(d.group(2), 0), comment_text(d.group(3) or ""))
            for d in _DEFINE.finditer(body))
        out.append(Group(name, comment.strip(), defines))
    return out
