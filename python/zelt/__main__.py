"""python3 -m zelt [NODE ...]: the version, and the boards this process
sees: the simulated ones when the simulator is loaded, and the nodes given.
Exits 1 when one of them does not open as a board, 2 for a wrong option."""

from __future__ import annotations

import argparse
import itertools
import sys

from . import Generator, Receiver, __version__, _library, sim

EPILOG = f"""\
Each node is opened as an event generator, then as an event receiver; a node
that opens as neither is listed with the reason, and the exit status is 1.
A node whose name starts with - comes after --.
Without the simulator, the simulated boards are not seen; preload it:
  LD_PRELOAD={sim.library_path()} python3 -m zelt"""


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m zelt", formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Prints the version of zelt, the library it uses and the boards it sees:\n"
                    "the simulated ones when the simulator is loaded, and the nodes given.",
        epilog=EPILOG)
    parser.add_argument("nodes", nargs="*", metavar="NODE",
                        help="a board's device node, such as /dev/zelt-sim/evr0")
    return parser


def _describe(node: str) -> tuple[bool, str]:
    """Whether the node opens as a board, and what it is, or why not. A
    generator's window is the larger, so it is tried first."""
    try:
        with Generator(node):
            return True, "generator"
    except OSError:
        pass
    try:
        with Receiver(node) as r:
            return True, f"receiver, form factor {r.get_form_factor()}"
    except OSError as e:
        return False, e.strerror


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
    nodes = _parser().parse_args(argv).nodes  # exits 0 after --help, 2 for a wrong option
    print(f"zelt {__version__}, library {_library.path()}")
    nodes = _simulated() + nodes
    failed = False
    for node in nodes:
        opened, what = _describe(node)
        failed |= not opened
        print(f"  {node}: {what}")
    if not nodes:
        print("  no boards given: name their nodes, or preload the simulator:")
        print(f"  LD_PRELOAD={sim.library_path()} python3 -m zelt")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
