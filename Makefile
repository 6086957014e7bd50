# Thin wrapper over CMake. `make test` and `make demo` start from a bare
# Debian machine: they install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_TIME ?= 300
PREFIX ?= /usr/local
# The build's own make must not inherit this one's flags or level, or it
# prints every directory it enters.
SUBMAKE = MAKEFLAGS= MAKELEVEL=

.PHONY: all deps configure build quiet-build test demo bench check-sanitize fuzz docs install package clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@$(SUBMAKE) cmake --build $(BUILD) -j $(JOBS)

# The same, with the compiler's output kept in a log unless something fails;
# TARGETS builds only those and what they need.
quiet-build: configure
	@$(SUBMAKE) cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS)) \
	  >$(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A virtual timing system shared by separate programs (ARGS=--help explains
# it): only the library, the simulated boards, zelt-sim, zelt-evr and the
# demo are built.
demo:
	@echo "make demo: building zelt (library, simulated boards, zelt-sim, zelt-evr, demo) in $(BUILD)/, up to a minute the first time"
	@$(MAKE) --no-print-directory quiet-build TARGETS="zelt-sim zelt-sim-command zelt-evr zelt-demo"
	@scripts/demo $(BUILD) $(ARGS)

# Operation cost against a raw baseline, and the simulated boards' speed as
# ratios to the machine's fault round trip; both run whatever either reports.
# Instruction counts gate; time ratios are reported.
bench: build
	@status=0; bench/ops/run-bench $(BUILD) || status=1; \
	echo "make bench: the simulated boards against the machine's fault round trip, every row in turn, $${ZELT_BENCH_REPETITIONS:-5} repetitions (about a minute)"; \
	$(BUILD)/bench/bench_sim --benchmark_out=$(BUILD)/bench/bench_sim.json \
	  --benchmark_out_format=json || status=1; \
	python3 bench/sim_report.py $(BUILD)/bench/bench_sim.json || status=1; \
	$(BUILD)/bench/bench_net || status=1; \
	exit $$status

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# concurrency tests under ThreadSanitizer (build-asan, build-tsan).
check-sanitize:
	@JOBS=$(JOBS) ./scripts/check-sanitize

# Every operation fuzzed on the simulated boards for FUZZ_TIME seconds.
fuzz:
	@FUZZ_TIME=$(FUZZ_TIME) JOBS=$(JOBS) ./scripts/fuzz

# The API reference in HTML from the public headers (Doxygen, from
# scripts/deps-docs.txt); an undocumented declaration fails it.
docs: deps
	@./scripts/install-deps scripts/deps-docs.txt
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@$(SUBMAKE) cmake --build $(BUILD) --target docs
	@echo "API reference: $(abspath $(BUILD))/docs/html/index.html"

# Everything built, then installed under PREFIX.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the library, headers, simulator, tools, examples and
# the API reference.
package: docs build
	@$(SUBMAKE) cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
