# Thin wrapper over CMake. `make test` and `make demo` start from a bare
# Debian machine: they install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build quiet-build test demo bench package clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

# The build's own make must not inherit this one's flags (directory noise).
build: configure
	@MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS)

# The same, with the compiler's output kept in a log unless something fails.
quiet-build: configure
	@MAKEFLAGS= cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; exit 1; }

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The virtual timing system on the simulated boards (ARGS=--help explains it).
demo: quiet-build
	@LD_PRELOAD=$(abspath $(BUILD))/sim/libzelt-sim.so $(BUILD)/examples/zelt-demo $(ARGS)

# Operation cost against a raw baseline, and the simulated boards' speed.
bench: build
	@bench/ops/run-bench $(BUILD)
	@$(BUILD)/bench/bench_sim

# A Debian package of the library, headers, simulator, tools and examples.
package: build
	@cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
