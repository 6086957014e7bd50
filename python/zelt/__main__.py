"""python3 -m zelt [NODE ...]: the version, and the boards this process
sees: the simulated ones when the simulator is loaded, and the nodes given."""

from __future__ import annotations

import itertools
import sys

from . import Generator, Receiver, __version__, _library, sim


def _describe(node: str) -> str:
    """What the node is. A generator's window is the larger, so it is
    tried first."""
    try:
        with Generator(node):
            return "generator"
    except OSError:
        pass
    try:
        with Receiver(node) as r:
            return f"receiver, form factor {r.get_form_factor()}"
    except OSError as e:
        return e.strerror


def _simulated() -> list[str]:
    """The simulated system's nodes: the generator and each receiver."""
    if not sim.loaded():
        return []
    receivers = itertools.takewhile(_opens, (sim.evr_path(n) for n in itertools.count()))
    return [sim.evg_path(), *receivers]


def _opens(node: str) -> bool:
    try:
        Receiver(node).open().close()
        return True
    except OSError:
        return False


def main(argv: list[str]) -> int:
    print(f"zelt {__version__}, library {_library.path()}")
    nodes = _simulated() + argv
    for node in nodes:
        print(f"  {node}: {_describe(node)}")
    if not nodes:
        print("  no boards given: name their nodes, or preload the simulator:")
        print(f"  LD_PRELOAD={sim.library_path()} python3 -m zelt")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
