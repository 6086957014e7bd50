"""The package's documentation: the name table of python/README.md is the
package's, and every method has type hints and says what its header says."""

from __future__ import annotations

import inspect
import pathlib

import pytest

import zelt
import zelt.sim
from zelt import _api, _docs, _names

README = pathlib.Path(__file__).resolve().parents[2] / "python" / "README.md"


def board_class(c_name):
    return zelt.Generator if c_name.startswith("Evg") else zelt.Receiver


def test_the_name_table_is_the_packages():
    rows = []
    for name in _api.FUNCTIONS:
        cls, method = board_class(name), _names.method(name)
        sig = inspect.signature(getattr(cls, method))
        args = ", ".join(list(sig.parameters)[1:])
        result = sig.return_annotation.replace(" | ", " or ")
        rows.append(f"| `{name}` | `{cls.__name__}.{method}({args})` | {result} |")
    table = [line for line in README.read_text().splitlines()
             if line.startswith(("| `Evg", "| `Evr"))]
    assert table == rows


@pytest.mark.parametrize("name", list(_api.FUNCTIONS))
def test_each_method_says_what_its_header_says(name):
    _returns, _params, comment, prototype = _api.FUNCTIONS[name]
    method = getattr(board_class(name), _names.method(name))
    doc = inspect.getdoc(method)
    if method.__module__ == "zelt._board":  # open and close, the same for both boards
        assert name in doc
    else:
        own = inspect.signature(method).parameters
        assert doc.endswith(f"C: {prototype}")
        assert doc.startswith(_docs.render(comment, own.__contains__) or doc[:1])


PUBLIC = [(cls, name) for cls in (zelt.Generator, zelt.Receiver)
          for name, _ in inspect.getmembers(cls, inspect.isfunction) if not name.startswith("_")]
PUBLIC += [(zelt.sim, name) for name in zelt.sim.__all__
           if inspect.isfunction(getattr(zelt.sim, name))]
PUBLIC += [(zelt.sim.trace, name) for name in ("list", "at", "count", "clear", "enable")]
PUBLIC += [(zelt.sim.shared, name) for name in ("start", "run", "running", "systems",
                                                "status", "advance", "stop", "attach")]


@pytest.mark.parametrize("owner,name", PUBLIC, ids=[f"{o.__name__}.{n}" for o, n in PUBLIC])
def test_type_hints_throughout(owner, name):
    fn = getattr(owner, name)
    sig = inspect.signature(fn)
    assert sig.return_annotation is not sig.empty
    for p in list(sig.parameters.values())[isinstance(owner, type):]:
        assert p.annotation is not p.empty, p.name
    assert inspect.getdoc(fn) or owner in (zelt.Generator, zelt.Receiver)
