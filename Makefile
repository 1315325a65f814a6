# make run   set the machine up, build, and open the client against the local core API
# make test  set the machine up, build, and run every test suite
# make bench run the benchmarks (figures in docs/benchmarks.md)
# make fuzz  run every fuzz target for FUZZ_SECONDS each (default 180; docs/reliability.md)
# make soak  the local core API under mixed traffic and kills for SOAK_MINUTES (default 30)
SHELL := /bin/bash
BUILD := build
JOBS := $(shell nproc)

.PHONY: all setup build run test bench fuzz soak install package clean

all: build

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTALVERO_WITH_HOST=ON -DTALVERO_WITH_DEVSERVER=ON >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: build
	tools/run.sh $(BUILD)

test:
	tools/test.sh

bench: build
	tools/setup.sh --bench
	tools/bench.sh $(BUILD)

fuzz:
	tools/setup.sh --fuzz
	fuzz/run.sh

soak: build
	node tests/soak/soak.mjs --build $(BUILD) --minutes $(or $(SOAK_MINUTES),30)

install: build
	cmake --install $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz dist test-results
